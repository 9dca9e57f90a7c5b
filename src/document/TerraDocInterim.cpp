// The answers of the document's style look-ups, label sizes, hover block, view-online link
// and geocache log commands until those are built: the document's own styles, then the
// application's types, by name without regard to case; the hover block and the commands
// do nothing.

#include "document/TerraDoc.h"
#include "geocaches/Geocache.h"
#include "shell/SolvantricApp.h"

#include <algorithm>

namespace {

template <class TStyle>
TStyle* FindStyleByName(const CTypedPtrList<CPtrList, TStyle*>& styles, const CString& strName)
{
    for (POSITION pos = styles.GetHeadPosition(); pos != nullptr;) {
        TStyle* pStyle = styles.GetNext(pos);
        if (pStyle->m_strName.CompareNoCase(strName) == 0)
            return pStyle;
    }
    return nullptr;
}

CString StyleName(const CString& strType)
{
    return strType.IsEmpty() ? CString(_T("Default")) : strType;
}

} // namespace

CWaypointStyle* CTerraDoc::GetWaypointStyle(CString strType, BOOL bSearchDocument)
{
    const CString strName = StyleName(strType);
    if (bSearchDocument)
        if (CWaypointStyle* pStyle = FindStyleByName(m_listWaypointStyles, strName))
            return pStyle;
    return g_pApp != nullptr ? g_pApp->FindWaypointType(strName) : nullptr;
}

CRouteStyle* CTerraDoc::GetRouteStyle(CString strType, BOOL bSearchDocument)
{
    const CString strName = StyleName(strType);
    if (bSearchDocument)
        if (CRouteStyle* pStyle = FindStyleByName(m_listRouteStyles, strName))
            return pStyle;
    return g_pApp != nullptr ? g_pApp->FindRouteType(strName) : nullptr;
}

CTrackStyle* CTerraDoc::GetTrackStyle(CString strType, BOOL bSearchDocument)
{
    const CString strName = StyleName(strType);
    if (bSearchDocument)
        if (CTrackStyle* pStyle = FindStyleByName(m_listTrackStyles, strName))
            return pStyle;
    return g_pApp != nullptr ? g_pApp->FindTrackType(strName) : nullptr;
}

double CTerraDoc::GetTextPointSize(int nSizeCode)
{
    if (nSizeCode == 0)
        return 0.0;
    const int nDetail = g_pApp != nullptr ? g_pApp->GetMapDetail() : 0;
    return std::max(0.0, 10.0 + 2.0 * (nSizeCode - 3) + nDetail);
}

CString CTerraDoc::GetFromActivePointText(CString& strText, double, double, double)
{
    strText.Empty();
    return strText;
}

void CTerraDoc::ViewWaypointOnline(double, double, double, const CString&, const CString&) {}

void CTerraDoc::GeocacheLogDecrypt(CGeocache*, int) {}

BOOL CTerraDoc::GeocacheLogAddNew(CGeocache*, int, int, int, int, const CString&, bool)
{
    return FALSE;
}
