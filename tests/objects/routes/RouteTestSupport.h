#pragma once
// Waypoints and routes of a real document for the route tests: each is added in the open
// command, or in a command of its own when none is open, and the document owns it.

#include "afx/afx.h"
#include "document/TerraDoc.h"
#include "document/UndoState.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "objects/objbase/ObjectDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

template <class Add>
void AddInCommand(CTerraDoc& doc, Add add)
{
    if (doc.GetOpenCommand() != -1) {
        add(doc.GetOpenCommand());
        return;
    }
    CCommandTransaction command(&doc, kTestCommand);
    add(command.GetToken());
}

inline CWaypoint* AddTestWaypoint(CTerraDoc& doc, const CString& strLabel, double dLat, double dLon,
                                  float fEle = static_cast<float>(1e25))
{
    auto* pWaypoint = new CWaypoint(dLat, dLon, fEle, 1e25, -1, CString(), strLabel, CString(), strLabel, CString());
    AddInCommand(doc, [&](int nToken) { doc.WaypointAdd(__LINE__, pWaypoint, nToken); });
    return pWaypoint;
}

inline CRoute* AddTestRoute(CTerraDoc& doc, const CString& strName = CString(), const CString& strLabel = CString())
{
    auto* pRoute = new CRoute(&doc, strName, CString(), CString(), strLabel);
    AddInCommand(doc, [&](int nToken) { doc.RouteAdd(__LINE__, pRoute, nToken, TRUE); });
    return pRoute;
}

// The waypoint leaves its routes and the document, recorded as deleted in the open command.
inline void DeleteTestWaypoint(CTerraDoc& doc, CWaypoint* pWaypoint, int nToken)
{
    doc.UndoPointDeleteWaypoint(__LINE__, pWaypoint, nToken);
    pWaypoint->RemoveFromRoutes(&doc, nToken);
    pWaypoint->SetMarked(true);
    doc.WaypointCompactFilteredArray(1);
    doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(pWaypoint));
    doc.WaypointsChanged(pWaypoint, nToken);
    delete pWaypoint;
}

// The document's waypoints in list order.
inline std::vector<CWaypoint*> Waypoints(CTerraDoc& doc)
{
    std::vector<CWaypoint*> waypoints;
    for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;)
        waypoints.push_back(doc.m_pWaypointList->GetNext(pos));
    return waypoints;
}

// Metres on the distance sphere.
constexpr double kSphereRadius = 6366707.019;
