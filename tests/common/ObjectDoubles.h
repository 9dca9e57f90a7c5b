#pragma once
// The neighbours the data objects' tests share: a document that answers every question
// with nothing (a test's own document records what it needs) and a shell that records.

#include "afx/afx.h"
#include "document/TerraDoc.h"
#include "geocaches/Geocache.h"
#include "objects/FileInfo.h"
#include "objects/Waypoint.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMenu.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

inline std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}

// Records nothing, finds nothing and has no styles; text sizes grow by 2 points a step
// from 10 at size 3 (0 for size 0).
class CQuietDoc : public CTerraDoc
{
public:
    void UndoPointModifyWaypoint(int, CWaypoint*, int) override {}
    void UndoPointModifyNote(int, CNote*, int) override {}
    void UndoPointModifyRoute(int, CRoute*, int) override {}
    void UndoPointModifyTrack(int, CTrack*, int) override {}
    void UndoPointModifyShape(int, CShape*, int) override {}
    void UndoPointModifyPhoto(int, CPhoto*, int) override {}
    void UndoPointModifyGeocache(int, CGeocache*, int) override {}
    void SetWaypointsModified(CWaypoint*, int) override {}
    void SetNotesModified(CNote*, int) override {}
    void SetRoutesModified(CRoute*, int) override {}
    void SetTracksModified(CTrack*, int) override {}
    void SetShapesModified(CShape*, int) override {}
    void SetPhotosModified(CPhoto*, int) override {}
    void SetGeocachesModified(CGeocache*, int) override {}
    bool GeocacheLogAdd(CGeocacheLog*, int) override { return true; }
    bool TravelBugAdd(CTravelBug*, int) override { return true; }
    void SetGeocacheLogsChanged(CGeocacheLog*, int) override {}
    void SetTravelBugsChanged(CTravelBug*, int) override {}
    void TravelBugDelete(const CTypedPtrList<CPtrList, CTravelBug*>&, int, bool) override {}
    void GeocacheDecryptLog(CGeocache*, int) override {}
    bool GeocacheLogAddNew(CGeocache*, int, int, int, int, const CString&, bool) override { return false; }
    double GetTextPointSize(int nSizeCode) override
    {
        return nSizeCode == 0 ? 0.0 : std::max(0, 10 + 2 * (nSizeCode - 3));
    }
    void AddChangedRoute(CRoute*, int) override {}
    CWaypoint* WaypointGetById(int64_t) override { return nullptr; }
    CRoute* RouteGetById(int64_t) override { return nullptr; }
    CPhoto* PhotoGetById(int64_t) override { return nullptr; }
    void RouteRemoveWaypoint(CRoute*, CWaypoint*, int) override {}
    CWaypointStyle* GetWaypointStyle(const CString&, bool) override { return nullptr; }
    CRouteStyle* GetRouteStyle(const CString&, bool) override { return nullptr; }
    CTrackStyle* GetTrackStyle(const CString&, bool) override { return nullptr; }
    CWaypointStyle* GetDefaultWaypointStyle() override { return nullptr; }
    CRouteStyle* GetDefaultRouteStyle() override { return nullptr; }
    CTrackStyle* GetDefaultTrackStyle() override { return nullptr; }
    void GetFromActivePointText(CString& strText, double, double, double) override { strText.Empty(); }
    void ViewWaypointOnline(double, double, double, const CString&, const CString&) override {}

    // Merges find nothing; what is added is kept until the document goes; styles are refused.
    ~CQuietDoc() override
    {
        while (!m_addedWaypoints.IsEmpty())
            delete m_addedWaypoints.RemoveHead();
    }
    void WaypointMerge(const CTypedPtrList<CPtrList, CWaypoint*>* pIncoming,
                       CTypedPtrList<CPtrList, CWaypoint*>* pAllResults, CTypedPtrList<CPtrList, CWaypoint*>* pNew,
                       int) override
    {
        for (POSITION pos = pIncoming ? pIncoming->GetHeadPosition() : nullptr; pos;) {
            CWaypoint* pWaypoint = pIncoming->GetNext(pos);
            if (pAllResults)
                pAllResults->AddTail(pWaypoint);
            pNew->AddTail(pWaypoint);
        }
    }
    void GeocacheMerge(const CTypedPtrList<CPtrList, CGeocache*>* pIncoming,
                       CTypedPtrList<CPtrList, CGeocache*>* pAllResults, CTypedPtrList<CPtrList, CGeocache*>* pNew,
                       int) override
    {
        for (POSITION pos = pIncoming ? pIncoming->GetHeadPosition() : nullptr; pos;) {
            CGeocache* pGeocache = pIncoming->GetNext(pos);
            if (pAllResults)
                pAllResults->AddTail(pGeocache);
            pNew->AddTail(pGeocache);
        }
    }
    void WaypointAddList(int, const CTypedPtrList<CPtrList, CWaypoint*>* pList, int) override
    {
        for (POSITION pos = pList ? pList->GetHeadPosition() : nullptr; pos;)
            m_addedWaypoints.AddTail(pList->GetNext(pos));
    }
    void GeocacheAddList(CTypedPtrList<CPtrList, CGeocache*>* pList, int) override
    {
        for (POSITION pos = pList ? pList->GetHeadPosition() : nullptr; pos;)
            m_addedWaypoints.AddTail(pList->GetNext(pos));
    }
    bool AddWaypointStyle(CWaypointStyle* pStyle) override
    {
        delete pStyle;
        return false;
    }
    bool AddRouteStyle(CRouteStyle* pStyle) override
    {
        delete pStyle;
        return false;
    }
    bool AddTrackStyle(CTrackStyle* pStyle) override
    {
        delete pStyle;
        return false;
    }
    CFileInfo* GetFileInfo() override { return &m_fileInfo; }

    // Waypoints and geocaches in the order they were added.
    CTypedPtrList<CPtrList, CWaypoint*> m_addedWaypoints;
    CFileInfo m_fileInfo;
};

// Records posts, launched links and routed commands; a menu chooses chosenCommand.
class CRecordingShell : public CShellServices
{
public:
    CRecordingShell() : m_pPrevious(SetShellServices(this)) {}
    ~CRecordingShell() override { SetShellServices(m_pPrevious); }

    void LaunchLink(const CString& strLink, CTerraDoc*) override { links.push_back(U8(strLink)); }
    void PostToMainFrame(UINT nMessage, WPARAM wParam, LPARAM lParam) override
    {
        posts.push_back({nMessage, wParam, lParam});
    }
    UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint) override
    {
        menus.push_back(menu.GetItems());
        return chosenCommand;
    }
    void RouteCommand(UINT nCommandId) override { routed.push_back(nCommandId); }
    BOOL SelectOnMapAndZoom(CDocument* pDoc, double dLat1, double dLon1, double dLat2, double dLon2,
                            const CMapObjectLists& objects, CString&, CString&, BOOL bActivate, CShape*) override
    {
        zooms.push_back({pDoc, {dLat1, dLon1, dLat2, dLon2}, true, objects, bActivate != FALSE});
        return TRUE;
    }
    BOOL ZoomMap(CDocument* pDoc, int, double dLat1, double dLon1, double dLat2, double dLon2, CString&, CString&,
                 BOOL bActivate) override
    {
        zooms.push_back({pDoc, {dLat1, dLon1, dLat2, dLon2}, false, {}, bActivate != FALSE});
        return TRUE;
    }

    struct Post
    {
        UINT nMessage;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<std::string> links;
    std::vector<Post> posts;
    std::vector<std::vector<CSolvantricMenu::Item>> menus;
    std::vector<UINT> routed;
    // The map services asked for: the corners, whether objects were to be selected, which.
    struct Zoom
    {
        CDocument* pDoc;
        std::array<double, 4> corners;
        bool bSelect;
        CMapObjectLists objects;
        bool bActivate;
    };
    std::vector<Zoom> zooms;
    UINT chosenCommand = 0;

private:
    CShellServices* m_pPrevious;
};
