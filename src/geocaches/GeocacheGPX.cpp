// Geocaches read from and written to GPX in both listing forms.
#include "geocaches/Geocache.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLElementWriter.h"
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
    // Keeps references and bare pointers and owns none of them, so the geocache, the output and
    // the error text must outlive this object. The form chosen here fixes the namespace for the
    // listing elements.
    CCacheElementWriter(const CGeocache& cache, CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                        CString& strError, bool bGroundspeak)
        : m_cache(cache), m_out(out), m_pDoc(pDoc), m_pdwNamespaces(pdwNamespaces), m_strError(strError),
          m_bGroundspeak(bGroundspeak), m_dwNamespace(bGroundspeak ? GPX_NS_GROUNDSPEAK : GPX_NS_BRENMARROW_CACHE)
    {}

    // False when a log or travel bug could not be written; the others are written all the same.
    // The cache element is left open for the private extensions.
    bool Write()
    {
        // The attributes are set right after the element is opened, while it has no children yet.
        Container(_T("cache"));
        m_out.SetAttributeInt(_T("id"), m_cache.m_nCacheId);
        m_out.SetAttribute(_T("available"), TrueFalse(m_cache.m_bAvailable));
        m_out.SetAttribute(_T("archived"), TrueFalse(m_cache.m_bArchived));
        Text(_T("name"), m_cache.m_strName);
        Text(_T("placed_by"), m_cache.m_strPlacedBy);

        // Written step by step because it carries an id attribute, which the one-call Text helper
        // has no room for.
        TextElement(_T("owner"));
        m_out.SetAttributeInt(_T("id"), m_cache.m_owner.m_nId);
        m_out.AppendText(m_cache.m_owner.m_strName);
        m_out.EndElement();

        CString strDifficulty, strTerrain;
        FormatGeocacheRating(strDifficulty, m_cache.m_nDifficulty);
        FormatGeocacheRating(strTerrain, m_cache.m_nTerrain);
        Text(_T("type"), CGeocache::GetCacheTypeName(m_cache.m_nCacheType));
        Text(_T("container"), CGeocache::GetContainerName(m_cache.m_nContainer));
        Text(_T("difficulty"), strDifficulty);
        Text(_T("terrain"), strTerrain);
        Text(_T("country"), m_cache.m_strCacheCountry);
        Text(_T("state"), m_cache.m_strCacheState);
        Description(_T("short_description"), m_cache.m_strShortDescription, m_cache.m_bShortDescriptionIsHTML);
        Description(_T("long_description"), m_cache.m_strLongDescription, m_cache.m_bLongDescriptionIsHTML);
        // The reader stores the file's hint rotated; GPX 1.1 gives the file's form back.
        Text(_T("encoded_hints"), m_bGroundspeak ? m_cache.m_strHint : Rot13ExceptBrackets(m_cache.m_strHint));

        bool bOk = true;
        const CGeocacheLogList& logs = m_cache.GetLogs();
        // An empty list writes no container at all; the travel bugs below follow the same rule.
        if (!logs.IsEmpty()) {
            Container(_T("logs"));
            for (POSITION pos = logs.GetHeadPosition(); pos != nullptr;) {
                const CGeocacheLog* pLog = logs.GetNext(pos);
                // The log writers get the same error text as this object, so what they report
                // reaches the message that WriteCacheElement builds.
                const bool bLogOk = m_bGroundspeak
                                        ? pLog->WriteGroundspeakGPX(m_out, m_pDoc, m_pdwNamespaces, m_strError)
                                        : pLog->WriteGPX(m_out, m_pDoc, m_pdwNamespaces, m_strError);
                // The write has already been made when the results are combined. Calling it on the
                // right of "bOk &&" would skip every log after the first failure.
                bOk = bLogOk && bOk;
            }
            m_out.EndElement();
        }
        const CTravelBugList& travelBugs = m_cache.GetTravelBugs();
        if (!travelBugs.IsEmpty()) {
            Container(_T("travelbugs"));
            for (POSITION pos = travelBugs.GetHeadPosition(); pos != nullptr;) {
                const CTravelBug* pTravelBug = travelBugs.GetNext(pos);
                const bool bBugOk = m_bGroundspeak
                                        ? pTravelBug->WriteGroundspeakGPX(m_out, m_pDoc, m_pdwNamespaces, m_strError)
                                        : pTravelBug->WriteGPX(m_out, m_pDoc, m_pdwNamespaces, m_strError);
                // As with the logs, one failure is remembered while the remaining travel bugs are
                // still written.
                bOk = bBugOk && bOk;
            }
            m_out.EndElement();
        }
        return bOk;
    }

    // The user's own data inside the open cache element, which it ends, and the pocket query
    // date beside it.
    void WritePrivateExtensions()
    {
        const CGeocache& c = m_cache;
        // Avoids an empty extensions element. The test has to name each field written below: a new
        // one missing here would be lost whenever it was the only one set.
        if (c.m_nPuzzleState != 0 || c.m_nRating != 0 || c.m_bToDo || !c.m_strNotes.IsEmpty() ||
            !c.m_strNearestLocation.IsEmpty()) {
            Container(_T("extensions"));
            AddPrivate(_T("notes"), c.m_strNotes);
            AddPrivate(_T("nearest_location"), c.m_strNearestLocation);
            if (c.m_nRating != 0)
                m_out.AddElementText(m_pdwNamespaces, GPX_NS_BRENMARROW, _T("rating"), CNumberText::Int(c.m_nRating));
            if (c.m_bToDo)
                AddPrivate(_T("todo"), _T("true"));
            // States 1 and 2 are the ones that GetStr shows as Puzzle and Solved; any other state
            // writes no element.
            if (c.m_nPuzzleState == 1)
                AddPrivate(_T("puzzle_status"), _T("unsolved"));
            else if (c.m_nPuzzleState == 2)
                AddPrivate(_T("puzzle_status"), _T("solved"));
            m_out.EndElement();
        }
        // This ends the cache element begun in Write, which makes the date after it a sibling of
        // the cache and not a child. Moving the date above this line would change its place in the
        // file.
        m_out.EndElement();
        m_out.AddElementTime(m_pdwNamespaces, GPX_NS_BRENMARROW, _T("last_pocket_query_date"),
                             c.m_dLastPocketQueryDate);
    }

private:
    CString Name(LPCTSTR lpszName) const
    {
        // Only the name gets the prefix here; the namespace travels separately in m_dwNamespace,
        // and the two must agree on the form.
        return m_bGroundspeak ? CString(_T("groundspeak:")) + lpszName : CString(lpszName);
    }
    void Container(LPCTSTR lpszName) { m_out.BeginElement(m_pdwNamespaces, m_dwNamespace, Name(lpszName)); }
    // Leaves the element open so that attributes and text can be added, and the caller must end
    // it. Text, by contrast, writes a whole element in one call.
    void TextElement(LPCTSTR lpszName) { m_out.BeginElement(m_pdwNamespaces, m_dwNamespace, Name(lpszName), true); }
    void Text(LPCTSTR lpszName, const CString& strText)
    {
        m_out.AddElementString(m_pdwNamespaces, m_dwNamespace, Name(lpszName), strText);
    }
    void AddPrivate(LPCTSTR lpszName, const CString& strText)
    {
        // Uses the private namespace and the bare name whatever the form, so it bypasses Name.
        m_out.AddElementString(m_pdwNamespaces, GPX_NS_BRENMARROW, lpszName, strText);
    }
    void Description(LPCTSTR lpszName, const CString& strText, bool bHTML)
    {
        // An empty description writes no element, so its HTML flag is not written either.
        if (strText.IsEmpty())
            return;
        TextElement(lpszName);
        // One form always carries the attribute, as 1 or 0. The other writes "True" for HTML and
        // leaves the attribute out for plain text.
        if (m_bGroundspeak)
            m_out.SetAttributeInt(_T("html"), bHTML ? 1 : 0);
        else if (bHTML)
            m_out.SetAttribute(_T("html"), _T("True"));
        m_out.AppendText(strText);
        m_out.EndElement();
    }

    const CGeocache& m_cache;
    CXMLElementWriter& m_out;
    CTerraDoc* m_pDoc;
    DWORD* m_pdwNamespaces;
    CString& m_strError;
    const bool m_bGroundspeak;
    const DWORD m_dwNamespace;
};

// Runs the writer in the guarded block; a failure leaves what was written, complete, and the
// report in strError.
bool WriteCacheElement(const CGeocache& cache, CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                       CString& strError, bool bGroundspeak)
{
    bool bOk = true;
    const UINT nSourceLine = bGroundspeak ? kGroundspeakSourceLine : kGPX11SourceLine;
    // Taken before anything is opened, so that the clean-up below can return to exactly this level
    // and leave the caller's own elements open.
    const size_t nDepth = out.GetDepth();
    const bool bWritten = RunFormattingExceptions(bOk, strError, kGeocacheGPXSourceFile, nSourceLine, [&] {
        CCacheElementWriter writer(cache, out, pDoc, pdwNamespaces, strError, bGroundspeak);
        const bool bAllWritten = writer.Write();
        // Exactly one branch must run, since each ends the cache element that Write left open. The
        // private data goes into just one of the two forms.
        if (bGroundspeak)
            out.EndElement();
        else
            writer.WritePrivateExtensions();
        return bAllWritten;
    });
    // An exception can leave elements open at any depth; ending them down to the starting level
    // keeps the output well formed for whatever the caller writes next.
    out.EndElementsTo(nDepth);
    if (bWritten)
        return true;
    CString strName;
    cache.GetDisplayName(strName, -1);
    // strError is about to be both the target and a source of the formatting, so its earlier text
    // is copied first. The final message names the geocache and includes that earlier report.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_GEOCACHE_NOT_CONVERTED, strName, strPrevious);
    return false;
}

IXMLDOMElementPtr StoreCacheElement(const CGeocache& cache, IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent,
                                    CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError, bool bGroundspeak)
{
    // Runs the same writing code over a DOM writer, so the tree and the streamed output cannot
    // drift apart. On failure the caller gets a null pointer and the reason in strError.
    CXMLDomElementWriter out(pXmlDoc, pParent);
    if (!WriteCacheElement(cache, out, pDoc, pdwNamespaces, strError, bGroundspeak))
        return IXMLDOMElementPtr();
    return out.GetFirstElement();
}
} // namespace

// Builds DOM elements in the form that includes the private extensions and rotates the hint.
IXMLDOMElementPtr CGeocache::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                      DWORD* pdwNamespaces, CString& strError) const
{
    return StoreCacheElement(*this, pXmlDoc, pParent, pDoc, pdwNamespaces, strError, false);
}

// Builds DOM elements in the prefixed form, which has the hint as stored and no private
// extensions.
IXMLDOMElementPtr CGeocache::StoreGroundspeakGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                                 DWORD* pdwNamespaces, CString& strError) const
{
    return StoreCacheElement(*this, pXmlDoc, pParent, pDoc, pdwNamespaces, strError, true);
}

// Same content as StoreGPX, but sent to the writer that the caller supplies; the result is a plain
// success flag instead of an element.
bool CGeocache::WriteGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const
{
    return WriteCacheElement(*this, out, pDoc, pdwNamespaces, strError, false);
}

// The counterpart of StoreGroundspeakGPX for a supplied writer. On failure the elements begun here
// are still ended, so the caller can go on with the next geocache.
bool CGeocache::WriteGroundspeakGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                    CString& strError) const
{
    return WriteCacheElement(*this, out, pDoc, pdwNamespaces, strError, true);
}
