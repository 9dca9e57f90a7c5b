// The user's waypoint, route and track types that hold across documents.
#include "shell/TypeRegistry.h"

#include "foundation/Preferences.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

namespace {
// Three style lists are filled from registry subkeys on first use and then serve lookups from
// memory, while each save or delete also goes straight to the registry. Searches, saves and
// deletes reach a list through its Get method first, so loading comes before them. The lists own
// their styles. Deleting moves a style to a removed list rather than freeing it, and the
// destructor frees both sorts. Routes and tracks share the same templates because both lists hold
// CRouteStyle pointers.
constexpr LPCTSTR kWaypointTypesKey = _T("Software\\Solvantric\\Common\\Waypoint Types");
constexpr LPCTSTR kRouteTypesKey = _T("Software\\Solvantric\\Common\\Route Types");
constexpr LPCTSTR kTrackTypesKey = _T("Software\\Solvantric\\Common\\Track Types");

const CString& NameOf(const CWaypointStyle* pStyle)
{
    return pStyle->m_strName;
}

const CString& NameOf(const CRouteStyle* pStyle)
{
    return pStyle->GetType();
}

// Saving and deleting map an empty name to "Default" here; the Find methods don't, and answer null
// for it.
CString LookupName(const CString& strName)
{
    return strName.IsEmpty() ? CString(_T("Default")) : strName;
}

// TStyle is the pointer type the list holds and TMade the class really created. They differ for
// tracks, and the cast in FindTrackType depends on that.
template <class TStyle, class TMade>
void LoadTypes(CTypedPtrList<CPtrList, TStyle*>& list, bool& bLoaded, LPCTSTR lpszKey)
{
    // A flag is tested rather than an empty list, so a user without stored types causes one
    // enumeration only. Loading twice would append every type again.
    if (bLoaded)
        return;
    CStringList names;
    EnumRegistrySubkeys(lpszKey, names);
    for (POSITION pos = names.GetHeadPosition(); pos;) {
        auto* pStyle = new TMade;
        pStyle->LoadFromRegistry(names.GetNext(pos));
        list.AddTail(pStyle);
    }
    bLoaded = true;
}

// The first type of that name; bToFront moves it to the front of the list.
template <class TStyle>
TStyle* FindByName(CTypedPtrList<CPtrList, TStyle*>& list, const CString& strName, bool bToFront)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the entry's own position is kept for the removal below.
        const POSITION posThis = pos;
        TStyle* pStyle = list.GetNext(pos);
        if (NameOf(pStyle).CompareNoCase(strName) != 0)
            continue;
        // Only the order changes, not the object: finding C in A, B, C leaves C, A, B. Pointers
        // handed out earlier stay valid.
        if (bToFront && posThis != list.GetHeadPosition()) {
            list.RemoveAt(posThis);
            list.AddHead(pStyle);
        }
        return pStyle;
    }
    return nullptr;
}

// The first match leaves both the registry and the live list, but the object passes to the removed
// list, which owns it from then on.
template <class TStyle>
bool RemoveByName(CTypedPtrList<CPtrList, TStyle*>& list, const CString& strName,
                  CTypedPtrList<CPtrList, TStyle*>& removed)
{
    const CString strLookup = LookupName(strName);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION posThis = pos;
        TStyle* pStyle = list.GetNext(pos);
        if (NameOf(pStyle).CompareNoCase(strLookup) != 0)
            continue;
        pStyle->DeleteFromRegistry();
        list.RemoveAt(posThis);
        removed.AddTail(pStyle);
        return true;
    }
    return false;
}

// Track styles are deleted here through CRouteStyle pointers, which needs a virtual destructor in
// CRouteStyle.
template <class TStyle>
void FreeAll(CTypedPtrList<CPtrList, TStyle*>& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

// A known name is overwritten in place, so windows holding that pointer see the new values. Saving
// doesn't count as use: the entry keeps its place, and a new one goes to the tail.
template <class TMade>
bool SaveLineType(CTypedPtrList<CPtrList, CRouteStyle*>& list, const CRouteStyle* pStyle)
{
    if (CRouteStyle* pStored = FindByName(list, LookupName(pStyle->GetType()), false)) {
        pStored->Copy(pStyle);
        pStored->SaveToRegistry();
        return false;
    }
    auto* pNew = new TMade;
    pNew->Copy(pStyle);
    list.AddTail(pNew);
    pNew->SaveToRegistry();
    return true;
}
} // namespace

CTypeRegistry::~CTypeRegistry()
{
    FreeAll(m_waypointTypes);
    FreeAll(m_routeTypes);
    FreeAll(m_trackTypes);
    FreeAll(m_removedWaypointTypes);
    FreeAll(m_removedLineTypes);
}

// The list stays the registry's own, so callers must not delete its entries. A successful Find may
// reorder it, so don't keep a POSITION across one.
CTypedPtrList<CPtrList, CWaypointStyle*>* CTypeRegistry::GetWaypointTypes()
{
    LoadTypes<CWaypointStyle, CWaypointStyle>(m_waypointTypes, m_bWaypointTypesLoaded, kWaypointTypesKey);
    return &m_waypointTypes;
}

CTypedPtrList<CPtrList, CRouteStyle*>* CTypeRegistry::GetRouteTypes()
{
    LoadTypes<CRouteStyle, CRouteStyle>(m_routeTypes, m_bRouteTypesLoaded, kRouteTypesKey);
    return &m_routeTypes;
}

CTypedPtrList<CPtrList, CRouteStyle*>* CTypeRegistry::GetTrackTypes()
{
    LoadTypes<CRouteStyle, CTrackStyle>(m_trackTypes, m_bTrackTypesLoaded, kTrackTypesKey);
    return &m_trackTypes;
}

CWaypointStyle* CTypeRegistry::FindWaypointType(const CString& strName)
{
    if (strName.IsEmpty())
        return nullptr;
    if (CWaypointStyle* pStyle = FindByName(*GetWaypointTypes(), strName, true))
        return pStyle;
    // Reached only when no stored type matched, so a user's own "Text Note" wins. Unlike the
    // search above, these comparisons are case-sensitive.
    uint8_t nSymbolType = 0;
    if (strName == _T("Text Note"))
        nSymbolType = 0;
    else if (strName == _T("DXF Point"))
        nSymbolType = 1;
    else
        return nullptr;
    auto* pStyle = new CWaypointStyle;
    pStyle->SetName(strName);
    pStyle->SetSymbolType(nSymbolType);
    // The built-in type is added in memory without being saved. Later lookups find this entry
    // instead of making another.
    m_waypointTypes.AddTail(pStyle);
    return pStyle;
}

CRouteStyle* CTypeRegistry::FindRouteType(const CString& strName)
{
    return strName.IsEmpty() ? nullptr : FindByName(*GetRouteTypes(), strName, true);
}

CTrackStyle* CTypeRegistry::FindTrackType(const CString& strName)
{
    // Every entry of the track list was made as a track style.
    return strName.IsEmpty() ? nullptr : static_cast<CTrackStyle*>(FindByName(*GetTrackTypes(), strName, true));
}

bool CTypeRegistry::SaveWaypointType(const CWaypointStyle* pStyle)
{
    // The list must be loaded before the member is used directly. Otherwise a type saved now would
    // be read back by the later load as a second entry.
    GetWaypointTypes();
    if (CWaypointStyle* pStored = FindByName(m_waypointTypes, LookupName(NameOf(pStyle)), false)) {
        pStored->CopyFrom(pStyle);
        pStored->SaveToRegistry();
        return false;
    }
    auto* pNew = new CWaypointStyle(*pStyle);
    m_waypointTypes.AddTail(pNew);
    pNew->SaveToRegistry();
    return true;
}

bool CTypeRegistry::SaveRouteType(const CRouteStyle* pStyle)
{
    return SaveLineType<CRouteStyle>(*GetRouteTypes(), pStyle);
}

bool CTypeRegistry::SaveTrackType(const CRouteStyle* pStyle)
{
    return SaveLineType<CTrackStyle>(*GetTrackTypes(), pStyle);
}

bool CTypeRegistry::DeleteWaypointType(const CString& strName)
{
    return RemoveByName(*GetWaypointTypes(), strName, m_removedWaypointTypes);
}

bool CTypeRegistry::DeleteRouteType(const CString& strName)
{
    return RemoveByName(*GetRouteTypes(), strName, m_removedLineTypes);
}

bool CTypeRegistry::DeleteTrackType(const CString& strName)
{
    return RemoveByName(*GetTrackTypes(), strName, m_removedLineTypes);
}
