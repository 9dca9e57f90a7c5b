#pragma once
// The neighbours the data objects' tests share: a view that records a real document's
// hints, and a shell that records.

#include "afx/AfxView.h"
#include "afx/afx.h"
#include "common/Utf8Text.h"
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

// A view of a real document that records the update hints the document sends. The
// document is made not to delete itself when its last view goes.
class CHintRecorder : public CView
{
public:
    explicit CHintRecorder(CDocument& doc)
    {
        doc.m_bAutoDelete = FALSE;
        doc.AddView(this);
    }
    void OnUpdate(CView*, LPARAM lHint, CObject* pHint) override
    {
        hints.push_back(static_cast<int>(lHint));
        hintObjects.push_back(pHint);
    }
    void OnDraw(CDC*) override {}

    std::vector<int> hints;
    std::vector<CObject*> hintObjects;
};

// The command that the objects' tests open their changes in ("Edit Route").
constexpr int kTestCommand = 4802;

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
