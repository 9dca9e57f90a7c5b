#pragma once
// The user's waypoint, route and track types that hold across documents: loaded from the
// shared settings on first use, found by name with the most recently used first, saved and
// deleted together with their settings keys.

#include "afx/afx.h"

class CWaypointStyle;
class CRouteStyle;
class CTrackStyle;

class CTypeRegistry
{
public:
    CTypeRegistry() = default;
    CTypeRegistry(const CTypeRegistry&) = delete;
    CTypeRegistry& operator=(const CTypeRegistry&) = delete;
    ~CTypeRegistry();

    CTypedPtrList<CPtrList, CWaypointStyle*>* GetWaypointTypes();
    CTypedPtrList<CPtrList, CRouteStyle*>* GetRouteTypes();
    CTypedPtrList<CPtrList, CRouteStyle*>* GetTrackTypes();

    // The type of that name (letter case aside), moved to the front; null for an empty or
    // unknown name. "Text Note" and "DXF Point" (exactly so) always give a waypoint type.
    CWaypointStyle* FindWaypointType(const CString& strName);
    CRouteStyle* FindRouteType(const CString& strName);
    CTrackStyle* FindTrackType(const CString& strName);

    // The caller keeps its style. True when a new type was added, false when the type of that
    // name took the style's values.
    bool SaveWaypointType(const CWaypointStyle* pStyle);
    bool SaveRouteType(const CRouteStyle* pStyle);
    bool SaveTrackType(const CRouteStyle* pStyle);

    // An empty name means "Default". True when a type was found and removed.
    bool DeleteWaypointType(const CString& strName);
    bool DeleteRouteType(const CString& strName);
    bool DeleteTrackType(const CString& strName);

private:
    // A window may still hold a removed type until it refills its list, so removed types
    // live until the registry goes.
    CTypedPtrList<CPtrList, CWaypointStyle*> m_waypointTypes;
    CTypedPtrList<CPtrList, CRouteStyle*> m_routeTypes;
    CTypedPtrList<CPtrList, CRouteStyle*> m_trackTypes;
    CTypedPtrList<CPtrList, CWaypointStyle*> m_removedWaypointTypes;
    CTypedPtrList<CPtrList, CRouteStyle*> m_removedLineTypes;
    bool m_bWaypointTypesLoaded = false;
    bool m_bRouteTypesLoaded = false;
    bool m_bTrackTypesLoaded = false;
};
