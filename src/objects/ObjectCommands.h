#pragma once
// The commands that the objects' shortcut menus offer (the main frame's command ids).

#include "afx/afx.h"

constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_GPS_RECEIVE_ROUTES = 4052;
constexpr UINT ID_GPS_RECEIVE_TRACKS = 4054;
constexpr UINT ID_GPS_RECEIVE_WAYPOINTS = 4056;
constexpr UINT ID_GPS_SEND_SELECTED = 4059;
constexpr UINT ID_EDIT_DELETE_OBJECTS = 4120;
constexpr UINT ID_EDIT_OBJECTS = 4124;
constexpr UINT ID_VIEW_SHOW_ALL = 4138;
constexpr UINT ID_VIEW_ONLINE = 4144;
constexpr UINT ID_ROUTE_TOOL = 4188;
constexpr UINT ID_WAYPOINT_NEW_FROM_COORDINATES = 4673;
