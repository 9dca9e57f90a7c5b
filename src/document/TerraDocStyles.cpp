// The document's side of styles: the look-up of a type's style across the document's own
// styles and the user's types, the document's style lists kept most recently used first,
// storing an edited style as the user's type, and a new waypoint with the last-used type.
#include "document/TerraDoc.h"

#include "document/TerraDocPrivate.h"

#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/TimeUtils.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

namespace {

// Keeps a list of styles for each of waypoints, routes and tracks, and resolves a type name to a
// style. Names are compared without regard to case, and an empty name counts as "Default". The Get
// methods go through LookUpStyle, which asks the document's list and the application in an order
// set by the file's m_bUseDocStyle. The lists own their styles, so removing one ends the life of
// pointers handed out earlier. A look-up that hits also reorders the list.
CString StyleLookupName(const CString& strName)
{
    return strName.IsEmpty() ? CString(_T("Default")) : strName;
}

// The two overloads let the list templates read the name from either style class. The reference is
// good only as long as the style lives.
const CString& StyleName(const CWaypointStyle* pStyle)
{
    return pStyle->m_strName;
}

const CString& StyleName(const CRouteStyle* pStyle)
{
    return pStyle->GetType();
}

template <class TStyle>
TStyle* FindStyle(CTypedPtrList<CPtrList, TStyle*>& list, const CString& strName)
{
    const CString strLookup = StyleLookupName(strName);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION posThis = pos;
        TStyle* pStyle = list.GetNext(pos);
        if (StyleLookupName(StyleName(pStyle)).CompareNoCase(strLookup) != 0)
            continue;
        // A hit moves to the head: finding C in A, B, C leaves C, A, B. Changing the list during
        // the walk does no harm, because the function returns at once.
        if (posThis != list.GetHeadPosition()) {
            list.RemoveAt(posThis);
            list.AddHead(pStyle);
        }
        return pStyle;
    }
    return nullptr;
}

// Takes over pStyle in both outcomes. If the name is already listed, the new style is deleted and
// the answer is FALSE, so the caller must not touch the pointer afterwards.
template <class TStyle>
BOOL AddStyle(CTypedPtrList<CPtrList, TStyle*>& list, TStyle* pStyle)
{
    const CString strLookup = StyleLookupName(StyleName(pStyle));
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        if (StyleLookupName(StyleName(list.GetNext(pos))).CompareNoCase(strLookup) == 0) {
            delete pStyle;
            return FALSE;
        }
    }
    list.AddHead(pStyle);
    return TRUE;
}

template <class TStyle>
BOOL RemoveStyle(CTypedPtrList<CPtrList, TStyle*>& list, const CString& strName)
{
    // A copy of the name, because strName may refer to the name inside the very style that is
    // deleted below.
    const CString strLookup = StyleLookupName(strName);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION posThis = pos;
        TStyle* pStyle = list.GetNext(pos);
        if (StyleLookupName(StyleName(pStyle)).CompareNoCase(strLookup) == 0) {
            list.RemoveAt(posThis);
            delete pStyle;
            return TRUE;
        }
    }
    return FALSE;
}

// With the document's styles first (the file asked for them), the application answers only
// when the caller does not search the document or the document has no such style; otherwise
// the document answers only for types the user has none of.
template <class TStyle, class TFindDocument, class TFindApplication>
TStyle* LookUpStyle(bool bUseDocStyle, BOOL bSearchDocument, const CString& strType, TFindDocument findDocument,
                    TFindApplication findApplication)
{
    const CString strLookup = StyleLookupName(strType);
    // With m_bUseDocStyle set and bSearchDocument false, only the application is asked. Without
    // m_bUseDocStyle the flag plays no part: the application comes first and the document is the
    // fallback.
    if (bUseDocStyle) {
        if (bSearchDocument) {
            if (TStyle* pStyle = findDocument(strLookup))
                return pStyle;
        }
        return findApplication(strLookup);
    }
    if (TStyle* pStyle = findApplication(strLookup))
        return pStyle;
    return findDocument(strLookup);
}

} // namespace

// With no application its look-up gives null, so the answer can come only from the document's
// list.
CWaypointStyle* CTerraDoc::GetWaypointStyle(CString strType, BOOL bSearchDocument)
{
    return LookUpStyle<CWaypointStyle>(
        m_fileInfo.m_bUseDocStyle, bSearchDocument, strType,
        [this](const CString& strName) { return FindWaypointStyle(strName); },
        [](const CString& strName) { return g_pApp ? g_pApp->FindWaypointType(strName) : nullptr; });
}

CRouteStyle* CTerraDoc::GetRouteStyle(CString strType, BOOL bSearchDocument)
{
    return LookUpStyle<CRouteStyle>(
        m_fileInfo.m_bUseDocStyle, bSearchDocument, strType,
        [this](const CString& strName) { return FindRouteStyle(strName); },
        [](const CString& strName) { return g_pApp ? g_pApp->FindRouteType(strName) : nullptr; });
}

CTrackStyle* CTerraDoc::GetTrackStyle(CString strType, BOOL bSearchDocument)
{
    return LookUpStyle<CTrackStyle>(
        m_fileInfo.m_bUseDocStyle, bSearchDocument, strType,
        [this](const CString& strName) { return FindTrackStyle(strName); },
        [](const CString& strName) { return g_pApp ? g_pApp->FindTrackType(strName) : nullptr; });
}

BOOL CTerraDoc::AddWaypointStyle(CWaypointStyle* pStyle)
{
    return AddStyle(m_listWaypointStyles, pStyle);
}

BOOL CTerraDoc::AddRouteStyle(CRouteStyle* pStyle)
{
    return AddStyle(m_listRouteStyles, pStyle);
}

BOOL CTerraDoc::AddTrackStyle(CTrackStyle* pStyle)
{
    return AddStyle(m_listTrackStyles, pStyle);
}

CWaypointStyle* CTerraDoc::FindWaypointStyle(const CString& strType)
{
    return FindStyle(m_listWaypointStyles, strType);
}

CRouteStyle* CTerraDoc::FindRouteStyle(const CString& strType)
{
    return FindStyle(m_listRouteStyles, strType);
}

CTrackStyle* CTerraDoc::FindTrackStyle(const CString& strType)
{
    return FindStyle(m_listTrackStyles, strType);
}

BOOL CTerraDoc::RemoveWaypointStyle(const CString& strType)
{
    return RemoveStyle(m_listWaypointStyles, strType);
}

BOOL CTerraDoc::RemoveRouteStyle(const CString& strType)
{
    return RemoveStyle(m_listRouteStyles, strType);
}

BOOL CTerraDoc::RemoveTrackStyle(const CString& strType)
{
    return RemoveStyle(m_listTrackStyles, strType);
}

// The document's own style of that name is removed first, so it no longer stands in front of the
// user's type. pStyle must not be the object in the document's list, since removal deletes that
// one. The answer is FALSE when there is no application or it does not store the type.
BOOL CTerraDoc::SaveWaypointStyle(CWaypointStyle* pStyle)
{
    RemoveWaypointStyle(StyleName(pStyle));
    return g_pApp && g_pApp->SaveWaypointType(pStyle) ? TRUE : FALSE;
}

BOOL CTerraDoc::SaveRouteStyle(CRouteStyle* pStyle)
{
    RemoveRouteStyle(StyleName(pStyle));
    return g_pApp && g_pApp->SaveRouteType(pStyle) ? TRUE : FALSE;
}

BOOL CTerraDoc::SaveTrackStyle(CTrackStyle* pStyle)
{
    RemoveTrackStyle(StyleName(pStyle));
    return g_pApp && g_pApp->SaveTrackType(pStyle) ? TRUE : FALSE;
}

// Returns a new waypoint that belongs to the caller; it is not added to the document here.
CWaypoint* CTerraDoc::CreateNewWaypoint(CString strType, double dLatitude, double dLongitude, double dElevation,
                                        double dTime)
{
    // If no last type is stored, the type stays empty and the style look-up below falls to
    // "Default".
    if (strType.IsEmpty())
        strType = GetDocumentSettingString(_T("LastWaypoint"), _T("Type"), _T(""));
    if (IsNoValue(dTime))
        dTime = GetCurrentUnixTime();
    // -1 stays as the symbol index when neither the document nor the user has a style for the
    // type.
    int32_t nSymbolIndex = -1;
    if (const CWaypointStyle* pStyle = GetWaypointStyle(strType, TRUE))
        nSymbolIndex = pStyle->GetSymbolIndex();
    auto* pWaypoint = new CWaypoint(dLatitude, dLongitude, static_cast<float>(dElevation), dTime, nSymbolIndex, strType,
                                    CString(), CString(), CString(), CString());
    const int nTextSize = GetSettingInt(_T("LastWaypoint"), _T("Text Size"), 3);
    // Only the low byte of the setting is used: 3 stays 3, and 259 also gives 3.
    pWaypoint->SetImportance(this, 0, static_cast<int8_t>(nTextSize & 0xFF));
    return pWaypoint;
}
