// One trackable item listed in a geocache: its fields, columns and GPX form.
#include "geocaches/TravelBug.h"

#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLElementWriter.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/GeocacheCodes.h"
#include "geodesy/TimeUtils.h"

namespace {
// Uses the geocache id conversion with the prefix TB. Column 133 and the link in GetHTML both take
// their code from here, so the two agree.
CString GetTrackableCode(int32_t nId)
{
    return GeocacheIdToCode(_T("TB"), nId);
}
} // namespace

// pGeocache must not be null, because its pocket query date is read here at once.
CTravelBug::CTravelBug(CGeocache* pGeocache)
    : m_pGeocache(pGeocache), m_dPocketQueryDate(pGeocache->GetLastPocketQueryDate()), m_nKey(MakeGeocacheItemKey())
{}

// The pointer to the cache stays null until SetGeocache is called. That has to happen before
// GetStr is asked for column 139 or for a column of the cache, since both go straight through
// m_pGeocache.
CTravelBug::CTravelBug(const CTravelBug& other) : m_pGeocache(nullptr), m_nKey(MakeGeocacheItemKey())
{
    CopyFrom(&other);
}

CTravelBug::~CTravelBug() = default;

void CTravelBug::CopyFrom(const CTravelBug* pOther)
{
    // Copying an object onto itself has to stop here: going on would give it a new key and lose
    // its array index.
    if (pOther == nullptr || pOther == this)
        return;
    m_nId = pOther->m_nId;
    m_dPocketQueryDate = pOther->m_dPocketQueryDate;
    m_dReleased = pOther->m_dReleased;
    m_strReference = pOther->m_strReference;
    m_strName = pOther->m_strName;
    m_strOwner = pOther->m_strOwner;
    m_strOrigin = pOther->m_strOrigin;
    m_strGoal = pOther->m_strGoal;
    m_strAbout = pOther->m_strAbout;
    m_bDeleted = pOther->m_bDeleted;
    // The key and the index belong to the object, not to the item it describes, so neither is
    // copied. The target gets a new key even if it had one already, and its index goes back to -1
    // until SetArrayIndex is called. m_pGeocache is left as it was.
    m_nKey = MakeGeocacheItemKey();
    m_nArrayIndex = -1;
}

// Without a document or with token 0 nothing is reported. A travel bug that has no cache yet
// reports only itself.
void CTravelBug::SetModified(CTerraDoc* pDoc, int nToken)
{
    if (pDoc == nullptr || nToken == 0)
        return;
    pDoc->TravelBugsChanged(this, nToken);
    // The cache's travel-bug column and page show it, so its views change too.
    if (m_pGeocache != nullptr)
        pDoc->GeocachesChanged(m_pGeocache, nToken);
}

// The reference position and bWithUnits matter only for the columns that are passed on to the
// cache.
void CTravelBug::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                        bool bWithUnits) const
{
    switch (nColumn) {
    // This is the date kept in the travel bug, so it does not follow a later change of the cache's
    // date.
    case 105:
        FormatDate(strText, m_dPocketQueryDate);
        break;
    case 132:
        strText = m_strName;
        break;
    case 133:
        strText = GetTrackableCode(m_nId);
        break;
    case 134:
        strText = m_strOwner;
        break;
    case 135:
        FormatDate(strText, m_dReleased);
        break;
    case 136:
        strText = m_strOrigin;
        break;
    case 137:
        strText = m_strGoal;
        break;
    case 138:
        strText = m_strAbout;
        break;
    // The cache knows this column as 99, so it needs a case of its own; the default would pass 139
    // on unchanged.
    case 139:
        m_pGeocache->GetStr(pDoc, 99, strText, dRefLat, dRefLon, bWithUnits);
        break;
    default:
        m_pGeocache->GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bWithUnits);
        break;
    }
}

double CTravelBug::GetDouble(int nColumn) const
{
    return GetGeocacheProjectedValue(m_pGeocache, nColumn);
}

// Wraps the DOM document in an element writer, so that WriteGPX alone decides which elements a
// travel bug has, whatever writer it is given.
bool CTravelBug::StoreGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                          DWORD* pdwNamespaces, CString& strError) const
{
    CXMLDomElementWriter out(pXMLDoc, pParent);
    return WriteGPX(out, pDoc, pdwNamespaces, strError);
}

bool CTravelBug::StoreGroundspeakGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                     DWORD* pdwNamespaces, CString& strError) const
{
    CXMLDomElementWriter out(pXMLDoc, pParent);
    return WriteGroundspeakGPX(out, pDoc, pdwNamespaces, strError);
}

// The attributes are set before the first child is added, and EndElement closes what BeginElement
// opened. strError is never filled.
bool CTravelBug::WriteGPX(CXMLElementWriter& out, CTerraDoc* /*pDoc*/, DWORD* pdwNamespaces,
                          CString& /*strError*/) const
{
    const DWORD dwNamespace = GPX_NS_BRENMARROW_CACHE;
    out.BeginElement(pdwNamespaces, dwNamespace, _T("travelbug"));
    out.SetAttributeInt(_T("id"), m_nId);
    out.SetAttribute(_T("ref"), m_strReference);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("name"), m_strName);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("owner"), m_strOwner);
    out.AddElementTime(pdwNamespaces, dwNamespace, _T("released"), m_dReleased);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("origin"), m_strOrigin);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("goal"), m_strGoal);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("about"), m_strAbout);
    out.EndElement();
    return true;
}

// The short form: owner, release date, origin, goal and description are left out, so they cannot
// be read back from it.
bool CTravelBug::WriteGroundspeakGPX(CXMLElementWriter& out, CTerraDoc* /*pDoc*/, DWORD* pdwNamespaces,
                                     CString& /*strError*/) const
{
    const DWORD dwNamespace = GPX_NS_GROUNDSPEAK;
    out.BeginElement(pdwNamespaces, dwNamespace, _T("travelbug"));
    out.SetAttributeInt(_T("id"), m_nId);
    out.SetAttribute(_T("ref"), m_strReference);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("name"), m_strName);
    out.EndElement();
    return true;
}

// Appends to strPage and keeps what is there. The numeric id names the anchor, while the link
// carries the TB code.
void CTravelBug::GetHTML(CString& strPage) const
{
    CString strPart;
    strPart.Format(_T("<a name=\"%d\"><p><b><p><a href=\"%s/track/details.aspx?tracker=%s\">"), m_nId,
                   (LPCTSTR)GetGeocachingSiteAddress(), (LPCTSTR)GetTrackableCode(m_nId));
    strPage += strPart;
    // The name is free text, and a "<" or "&" in it would otherwise be read as markup.
    strPage += CStringUtils::EscapeMarkup(m_strName);
    strPage += _T("</a></p>\r\n");
}

// The list holds bare pointers, so its items have to be deleted one by one. GetNext moves pos on
// before the delete, and RemoveAll then drops the pointers that no longer lead anywhere.
void DeleteTravelBugList(CTravelBugList& list)
{
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr)
        delete list.GetNext(pos);
    list.RemoveAll();
}
