// Geocaches read from and written to GPX in both listing forms.
#include "geocaches/Geocache.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/ValueTexts.h"

using namespace MSXML2;

namespace {
const char kGeocacheGPXSourceFile[] = "GeocacheGPX.cpp";
constexpr UINT IDS_GEOCACHE_NOT_CONVERTED = 2820;
// The lines that error reports of the two forms name.
constexpr UINT kGPX11SourceLine = 1385;
constexpr UINT kGroundspeakSourceLine = 1492;

LPCTSTR TrueFalse(bool bValue)
{
    return bValue ? _T("True") : _T("False");
}

// The listing, logs and travel bugs, which both forms write in the same order; the forms
// differ in namespace, element prefix, the "html" attribute and the hint's cipher.
class CCacheElementWriter
{
public:
    CCacheElementWriter(const CGeocache& cache, IXMLDOMDocument* pXmlDoc, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                        CString& strError, bool bGroundspeak)
        : m_cache(cache), m_pXmlDoc(pXmlDoc), m_pDoc(pDoc), m_pdwNamespaces(pdwNamespaces), m_strError(strError),
          m_bGroundspeak(bGroundspeak), m_dwNamespace(bGroundspeak ? GPX_NS_GROUNDSPEAK : GPX_NS_BRENMARROW_CACHE)
    {}

    // False when a log or travel bug could not be written; the others are written all the same.
    bool Write(IXMLDOMNode* pParent, IXMLDOMElementPtr& pCache)
    {
        pCache = Container(pParent, _T("cache"));
        CXMLUtils::SetAttributeInt(m_pXmlDoc, pCache, _T("id"), m_cache.m_nCacheId);
        CXMLUtils::SetAttribute(m_pXmlDoc, pCache, _T("available"), TrueFalse(m_cache.m_bAvailable));
        CXMLUtils::SetAttribute(m_pXmlDoc, pCache, _T("archived"), TrueFalse(m_cache.m_bArchived));
        Text(pCache, _T("name"), m_cache.m_strName);
        Text(pCache, _T("placed_by"), m_cache.m_strPlacedBy);

        IXMLDOMElementPtr pOwner = TextElement(pCache, _T("owner"));
        CXMLUtils::SetAttributeInt(m_pXmlDoc, pOwner, _T("id"), m_cache.m_owner.m_nId);
        CXMLUtils::AppendText(m_pXmlDoc, pOwner, m_cache.m_owner.m_strName);

        CString strDifficulty, strTerrain;
        FormatGeocacheRating(strDifficulty, m_cache.m_nDifficulty);
        FormatGeocacheRating(strTerrain, m_cache.m_nTerrain);
        Text(pCache, _T("type"), CGeocache::GetCacheTypeName(m_cache.m_nCacheType));
        Text(pCache, _T("container"), CGeocache::GetContainerName(m_cache.m_nContainer));
        Text(pCache, _T("difficulty"), strDifficulty);
        Text(pCache, _T("terrain"), strTerrain);
        Text(pCache, _T("country"), m_cache.m_strCacheCountry);
        Text(pCache, _T("state"), m_cache.m_strCacheState);
        Description(pCache, _T("short_description"), m_cache.m_strShortDescription, m_cache.m_bShortDescriptionIsHTML);
        Description(pCache, _T("long_description"), m_cache.m_strLongDescription, m_cache.m_bLongDescriptionIsHTML);
        // The reader stores the file's hint rotated; GPX 1.1 gives the file's form back.
        Text(pCache, _T("encoded_hints"), m_bGroundspeak ? m_cache.m_strHint : Rot13ExceptBrackets(m_cache.m_strHint));

        bool bOk = true;
        const CGeocacheLogList& logs = m_cache.GetLogs();
        if (!logs.IsEmpty()) {
            IXMLDOMElementPtr pLogs = Container(pCache, _T("logs"));
            for (POSITION pos = logs.GetHeadPosition(); pos != nullptr;) {
                const CGeocacheLog* pLog = logs.GetNext(pos);
                const bool bLogOk =
                    m_bGroundspeak ? pLog->StoreGroundspeakGPX(m_pXmlDoc, pLogs, m_pDoc, m_pdwNamespaces, m_strError)
                                   : pLog->StoreGPX(m_pXmlDoc, pLogs, m_pDoc, m_pdwNamespaces, m_strError);
                bOk = bLogOk && bOk;
            }
        }
        const CTravelBugList& travelBugs = m_cache.GetTravelBugs();
        if (!travelBugs.IsEmpty()) {
            IXMLDOMElementPtr pTravelBugs = Container(pCache, _T("travelbugs"));
            for (POSITION pos = travelBugs.GetHeadPosition(); pos != nullptr;) {
                const CTravelBug* pTravelBug = travelBugs.GetNext(pos);
                const bool bBugOk =
                    m_bGroundspeak
                        ? pTravelBug->StoreGroundspeakGPX(m_pXmlDoc, pTravelBugs, m_pDoc, m_pdwNamespaces, m_strError)
                        : pTravelBug->StoreGPX(m_pXmlDoc, pTravelBugs, m_pDoc, m_pdwNamespaces, m_strError);
                bOk = bBugOk && bOk;
            }
        }
        return bOk;
    }

    // The user's own data inside the cache element and the pocket query date beside it.
    void WritePrivateExtensions(IXMLDOMNode* pParent, IXMLDOMElement* pCache)
    {
        const CGeocache& c = m_cache;
        if (c.m_nPuzzleState != 0 || c.m_nRating != 0 || c.m_bToDo || !c.m_strNotes.IsEmpty() ||
            !c.m_strNearestLocation.IsEmpty()) {
            IXMLDOMElementPtr pExtensions = Container(pCache, _T("extensions"));
            AddPrivate(pExtensions, _T("notes"), c.m_strNotes);
            AddPrivate(pExtensions, _T("nearest_location"), c.m_strNearestLocation);
            CXMLUtils::AddElementInt(m_pXmlDoc, pExtensions, m_pdwNamespaces, GPX_NS_BRENMARROW, _T("rating"),
                                     c.m_nRating);
            if (c.m_bToDo)
                AddPrivate(pExtensions, _T("todo"), _T("true"));
            if (c.m_nPuzzleState == 1)
                AddPrivate(pExtensions, _T("puzzle_status"), _T("unsolved"));
            else if (c.m_nPuzzleState == 2)
                AddPrivate(pExtensions, _T("puzzle_status"), _T("solved"));
        }
        CXMLUtils::AddElementTime(m_pXmlDoc, pParent, m_pdwNamespaces, GPX_NS_BRENMARROW, _T("last_pocket_query_date"),
                                  c.m_dLastPocketQueryDate);
    }

private:
    CString Name(LPCTSTR lpszName) const
    {
        return m_bGroundspeak ? CString(_T("groundspeak:")) + lpszName : CString(lpszName);
    }
    IXMLDOMElementPtr Container(IXMLDOMNode* pParent, LPCTSTR lpszName)
    {
        return CXMLUtils::CreateChildElement(m_pXmlDoc, pParent, m_pdwNamespaces, m_dwNamespace, Name(lpszName));
    }
    IXMLDOMElementPtr TextElement(IXMLDOMNode* pParent, LPCTSTR lpszName)
    {
        return CXMLUtils::CreateChildElement(m_pXmlDoc, pParent, m_pdwNamespaces, m_dwNamespace, Name(lpszName), true);
    }
    void Text(IXMLDOMNode* pParent, LPCTSTR lpszName, const CString& strText)
    {
        CXMLUtils::AddElementString(m_pXmlDoc, pParent, m_pdwNamespaces, m_dwNamespace, Name(lpszName), strText);
    }
    void AddPrivate(IXMLDOMNode* pParent, LPCTSTR lpszName, const CString& strText)
    {
        CXMLUtils::AddElementString(m_pXmlDoc, pParent, m_pdwNamespaces, GPX_NS_BRENMARROW, lpszName, strText);
    }
    void Description(IXMLDOMNode* pParent, LPCTSTR lpszName, const CString& strText, bool bHTML)
    {
        if (strText.IsEmpty())
            return;
        IXMLDOMElementPtr pElement = TextElement(pParent, lpszName);
        if (m_bGroundspeak)
            CXMLUtils::SetAttributeInt(m_pXmlDoc, pElement, _T("html"), bHTML ? 1 : 0);
        else if (bHTML)
            CXMLUtils::SetAttribute(m_pXmlDoc, pElement, _T("html"), _T("True"));
        CXMLUtils::AppendText(m_pXmlDoc, pElement, strText);
    }

    const CGeocache& m_cache;
    IXMLDOMDocument* m_pXmlDoc;
    CTerraDoc* m_pDoc;
    DWORD* m_pdwNamespaces;
    CString& m_strError;
    const bool m_bGroundspeak;
    const DWORD m_dwNamespace;
};

// Runs the writer in the guarded block; a failure leaves a null element and the report in
// strError.
IXMLDOMElementPtr StoreCacheElement(const CGeocache& cache, IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent,
                                    CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError, bool bGroundspeak)
{
    bool bOk = true;
    IXMLDOMElementPtr pCache;
    const UINT nSourceLine = bGroundspeak ? kGroundspeakSourceLine : kGPX11SourceLine;
    const bool bWritten = RunFormattingExceptions(bOk, strError, kGeocacheGPXSourceFile, nSourceLine, [&] {
        CCacheElementWriter writer(cache, pXmlDoc, pDoc, pdwNamespaces, strError, bGroundspeak);
        const bool bAllWritten = writer.Write(pParent, pCache);
        if (!bGroundspeak)
            writer.WritePrivateExtensions(pParent, pCache);
        return bAllWritten;
    });
    if (bWritten)
        return pCache;
    CString strName;
    cache.GetDisplayName(strName, -1);
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_GEOCACHE_NOT_CONVERTED, strName, strPrevious);
    return IXMLDOMElementPtr();
}
} // namespace

IXMLDOMElementPtr CGeocache::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                      DWORD* pdwNamespaces, CString& strError) const
{
    return StoreCacheElement(*this, pXmlDoc, pParent, pDoc, pdwNamespaces, strError, false);
}

IXMLDOMElementPtr CGeocache::StoreGroundspeakGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                                 DWORD* pdwNamespaces, CString& strError) const
{
    return StoreCacheElement(*this, pXmlDoc, pParent, pDoc, pdwNamespaces, strError, true);
}
