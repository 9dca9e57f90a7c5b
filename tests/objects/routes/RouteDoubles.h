/*
 * Lets route tests work on real waypoints and routes without a full document. The Add methods
 * build objects and hand out plain pointers while the vectors keep ownership. The undo overrides
 * just set the mark that permits a change, and the notices are counted or listed for the test to
 * check. Routes are detached from waypoints before either is freed, both on deletion and at the
 * end.
 */
#pragma once
// A small document that owns waypoints and routes, finds them by id and records undo
// states the way the real one does (mark 2), so that leg upkeep runs its real paths.

#include "afx/afx.h"
#include "document/TerraDoc.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "objects/objbase/ObjectDoubles.h"
#include "styles/RouteStyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CRouteTestDoc : public CQuietDoc
{
public:
    ~CRouteTestDoc() override
    {
        // This body runs before the members are destroyed, so all waypoints still exist while the
        // routes let go of them.
        for (auto& pRoute : routes)
            pRoute->UnlinkWaypoints(nullptr, 0);
    }

    // The returned pointer stays valid when the vector grows, as only the owning pointers move. It
    // ends with DeleteWaypoint or the document.
    CWaypoint* AddWaypoint(const CString& strLabel, double dLat, double dLon, float fEle = static_cast<float>(1e25))
    {
        waypoints.push_back(std::make_unique<CWaypoint>(dLat, dLon, fEle, 1e25, -1, CString(), strLabel, CString(),
                                                        strLabel, CString()));
        return waypoints.back().get();
    }
    CRoute* AddRoute(const CString& strName = CString(), const CString& strLabel = CString())
    {
        routes.push_back(std::make_unique<CRoute>(this, strName, CString(), CString(), strLabel));
        return routes.back().get();
    }
    void DeleteWaypoint(CWaypoint* pWaypoint, int nToken)
    {
        // Routes must drop the waypoint first, since erasing it below destroys it.
        pWaypoint->RemoveFromRoutes(this, nToken);
        for (auto it = waypoints.begin(); it != waypoints.end(); ++it)
            if (it->get() == pWaypoint) {
                // erase invalidates the iterator, so the loop must be left at once.
                waypoints.erase(it);
                return;
            }
    }

    // No state is saved; the mark alone satisfies the check that a change was recorded.
    void UndoPointModifyWaypoint(int, CWaypoint* p, int) override { p->SetUndoMark(kUndoMarkRecorded); }
    void UndoPointModifyRoute(int, CRoute* p, int) override
    {
        ++routeUndoRecords;
        p->SetUndoMark(kUndoMarkRecorded);
    }
    void SetWaypointsModified(CWaypoint*, int) override { ++waypointNotices; }
    void SetRoutesModified(CRoute*, int) override { ++routeNotices; }
    void AddChangedRoute(CRoute* p, int) override { changedRoutes.push_back(p); }
    CWaypoint* WaypointGetById(int64_t nId) override
    {
        for (auto& p : waypoints)
            if (p->GetId() == nId)
                return p.get();
        // An unknown id gives null.
        return nullptr;
    }
    CRoute* RouteGetById(int64_t nId) override
    {
        for (auto& p : routes)
            if (p->GetId() == nId)
                return p.get();
        return nullptr;
    }
    void RouteRemoveWaypoint(CRoute* pRoute, CWaypoint* pWaypoint, int nToken) override
    {
        pRoute->RemoveWaypoint(this, nToken, pWaypoint);
    }
    CRouteStyle* GetRouteStyle(const CString& strType, bool) override
    {
        // Only the type "Filled" has a style of its own, matched with case.
        return strType == _T("Filled") ? &filledStyle : nullptr;
    }
    CRouteStyle* GetDefaultRouteStyle() override { return &plainStyle; }
    // Leaves the text as it was.
    void GetFromActivePointText(CString&, double, double, double) override {}

    class CTestRouteStyle : public CRouteStyle
    {
    public:
        explicit CTestRouteStyle(int32_t nFill) : m_nFill(nFill) {}
        uint32_t GetColor() const override { return 0xFF0000FF; }
        int32_t GetFillPattern() const override { return m_nFill; }
        void StoreGPXStyle(MSXML2::IXMLDOMDocument*, MSXML2::IXMLDOMNode*, CTerraDoc*, DWORD*) const override {}
        int32_t m_nFill;
    };

    // Declared before routes and so destroyed after them.
    std::vector<std::unique_ptr<CWaypoint>> waypoints;
    std::vector<std::unique_ptr<CRoute>> routes;
    // Not owned, and a route appears once per notice, so repeats are possible.
    std::vector<CRoute*> changedRoutes;
    int routeUndoRecords = 0;
    int routeNotices = 0;
    int waypointNotices = 0;
    CTestRouteStyle plainStyle{0};
    CTestRouteStyle filledStyle{1};
};

// Metres on the distance sphere.
constexpr double kSphereRadius = 6366707.019;
