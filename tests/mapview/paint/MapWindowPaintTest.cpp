// The map view in a window of its own: the double buffer, the refresh timer after arrived
// tiles, the size hook and the click that closes a popup menu.
#include "afx/AfxMenu.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "mapview/paint/PaintTestSupport.h"
#include "mapview/status/PaneCmdUI.h"
#include "win/WinInput.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class WindowPaintTest : public PaintTest
{
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, _T("Frame"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                   nullptr, nullptr));
        ASSERT_TRUE(map->Create(nullptr, _T("Map"), WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 1, nullptr));
        frame.ShowWindow(SW_SHOWNORMAL);
        AfxTestProcessEvents();
    }
    void TearDown() override
    {
        doc.RemoveView(map.get());
        // The window's end deletes the view.
        if (map->GetSafeHwnd())
            map.release()->DestroyWindow();
        frame.DestroyWindow();
        DocumentTest::TearDown();
    }
    CWnd frame;
    long Paints() const { return std::count(map->calls.begin(), map->calls.end(), "background"); }
    // One paint of the window, through its paint message.
    void Repaint()
    {
        const long nBefore = Paints();
        map->Invalidate(TRUE);
        AfxTestProcessEvents();
        EXPECT_EQ(Paints(), nBefore + 1);
    }
};

} // namespace

TEST_F(WindowPaintTest, TheBufferIsKeptForTheSameSizeAndMadeAgainForAnother)
{
    Repaint();
    ASSERT_GT(Paints(), 0);
    CBitmap* pBitmap = map->m_pMemBitmap;
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(map->m_rcMemDC.Width(), 300);
    EXPECT_EQ(map->m_rcMemDC.Height(), 200);

    // The print bar that a closed preview asks for waits until the paint is over; the hover
    // drawn over the last picture is gone with it.
    map->m_bPrintPreviewPending = 1;
    map->m_dHoverLat = map->m_dHoverPointX = 5;
    map->m_nHoverLineId = 7;
    map->m_pMovePointsShown = new double[3][2];
    map->m_nMovePointsShown = 3;
    map->m_dAnchorLat = 1.5;
    Repaint();
    EXPECT_EQ(map->m_pMemBitmap, pBitmap);
    EXPECT_FALSE(map->m_bPrintPreviewPending);
    EXPECT_EQ(map->m_dHoverLat, 0);
    EXPECT_EQ(map->m_dHoverPointX, 0);
    EXPECT_EQ(map->m_nHoverLineId, 0);
    EXPECT_EQ(map->m_pMovePointsShown, nullptr);
    EXPECT_EQ(map->m_nMovePointsShown, 0);
    EXPECT_EQ(map->m_dAnchorLat2, 1.5);

    map->MoveWindow(0, 0, 320, 180);
    Repaint();
    EXPECT_EQ(map->m_rcMemDC.Width(), 320);
    EXPECT_EQ(map->m_rcMemDC.Height(), 180);
    BITMAP bm{};
    ASSERT_TRUE(map->m_pMemBitmap->GetBitmap(&bm));
    EXPECT_EQ(bm.bmWidth, 320);
    EXPECT_EQ(bm.bmHeight, 180);
    // The window shows the white map, and between paints the buffer is out of the DC.
    CClientDC dc(map.get());
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 255, 255));
    EXPECT_EQ(map->m_pPaintDC, nullptr);
}

// The window keeps what it shows: a map left alone gives its picture back, except to a paint
// under way, and the next paint makes it again.
TEST_F(WindowPaintTest, AMapLeftAloneGivesItsPictureBack)
{
    constexpr UINT_PTR kPictureTimer = 1024;
    Repaint();
    ASSERT_NE(map->m_pMemBitmap, nullptr);

    bool bFired = false;
    map->onBackground = [&](Gdiplus::Graphics*) {
        if (bFired)
            return;
        bFired = true;
        map->OnTimer(kPictureTimer);
        EXPECT_NE(map->m_pMemBitmap, nullptr);
        EXPECT_NE(map->m_pMemDC, nullptr);
    };
    Repaint();
    map->onBackground = nullptr;
    EXPECT_TRUE(bFired);
    ASSERT_NE(map->m_pMemBitmap, nullptr);

    map->OnTimer(kPictureTimer);
    EXPECT_EQ(map->m_pMemBitmap, nullptr);
    EXPECT_EQ(map->m_pMemDC, nullptr);
    {
        CClientDC dc(map.get());
        EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 255, 255));
    }
    // A second time, with nothing to give back, changes nothing.
    map->OnTimer(kPictureTimer);
    Repaint();
    ASSERT_NE(map->m_pMemBitmap, nullptr);
    EXPECT_EQ(map->m_rcMemDC.Width(), 300);
    EXPECT_EQ(map->m_rcMemDC.Height(), 200);
}

TEST_F(WindowPaintTest, ArrivedTilesGiveOneRepaintWhenTheRefreshTimerRunsOut)
{
    Repaint();
    ASSERT_TRUE(map->m_bRefreshTimerRunning);

    // Several tiles while the timer runs: one repaint when it runs out. The tile handed with
    // the notice is never looked at.
    for (int i = 0; i < 3; ++i)
        map->OnUpdate(nullptr, 81, reinterpret_cast<CObject*>(uintptr_t(0xDEAD0000 + i)));
    EXPECT_TRUE(map->m_bRefreshPending);
    map->calls.clear();
    AfxTestProcessEvents();
    EXPECT_EQ(Paints(), 0);
    map->OnTimer(1020);
    EXPECT_FALSE(map->m_bRefreshPending);
    AfxTestProcessEvents();
    EXPECT_EQ(Paints(), 1);

    // Nothing arrived: the timer runs out without a repaint.
    map->calls.clear();
    map->OnTimer(1020);
    EXPECT_FALSE(map->m_bRefreshTimerRunning);
    AfxTestProcessEvents();
    EXPECT_EQ(Paints(), 0);

    // A tile for a view whose timer has run out starts it again.
    map->OnUpdate(nullptr, 81, nullptr);
    EXPECT_TRUE(map->m_bRefreshPending);
    EXPECT_TRUE(map->m_bRefreshTimerRunning);
}

TEST_F(WindowPaintTest, AnUnknownTimerIsAFailedCheckAndThePaintsGoOn)
{
    map->OnTimer(4711);
    ASSERT_EQ(reports.size(), 1u);
    map->calls.clear();
    Repaint();
    EXPECT_GT(Paints(), 0);
}

TEST_F(WindowPaintTest, ASwitchOfTheBackgroundThatThrowsIsReportedAndTheMapStillPaints)
{
    struct Case
    {
        int nFrom, nTo;
    };
    for (const Case& c : {Case{MAP_TYPE_WHITE, MAP_TYPE_STREET}, Case{MAP_TYPE_STREET, MAP_TYPE_WHITE}}) {
        SCOPED_TRACE(c.nTo);
        map->SwitchMapType(c.nFrom, 0);
        reports.clear();
        map->onSetCenter = [] { AfxThrowNotSupportedException(); };
        map->SwitchMapType(c.nTo, 0);
        map->onSetCenter = nullptr;
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("An error occurred when switching between map types.\r\nLine 7, Map " +
                                  std::to_string(c.nTo) + "/" + std::to_string(c.nFrom) + "."),
                  std::string::npos)
            << reports[0];
        EXPECT_FALSE(map->m_bSwitchingMapType);
        map->calls.clear();
        Repaint();
        // The next switch works as ever.
        map->SwitchMapType(c.nFrom, 0);
        EXPECT_EQ(map->GetMapType(), c.nFrom);
        Repaint();
    }
}

TEST_F(WindowPaintTest, ARepaintWhileDrawingWithThePointerOffTheMapDrawsNoLineAndReportsNothing)
{
    // A track being drawn, between presses; the pointer lies where the map has no position.
    map->OnSelectTool(4202);
    map->SetSubmode(__LINE__, 111);
    map->m_dAnchorLat = 40.0;
    map->m_dAnchorLon = -105.0;
    map->bRefuseAboveTheWindow = true;
    CPoint pointer(40, -30);
    map->ClientToScreen(&pointer);
    SetCursorPos(pointer.x, pointer.y);
    reports.clear();
    Repaint();
    map->bRefuseAboveTheWindow = false;
    AfxTestProcessEvents();
    EXPECT_EQ(reports, std::vector<std::string>{});
    map->SetSubmode(__LINE__, 0);
}

TEST_F(WindowPaintTest, ReportsOfAWindowPaintAreShownAfterIt)
{
    map->onBackground = [](Gdiplus::Graphics*) { ReportFatalError(0, __FILE__, __LINE__, _T("while drawing")); };
    std::vector<bool> shownWhilePainting;
    auto previous = SetErrorReportPresenter([&](const CString&, const CString&) {
        shownWhilePainting.push_back(map->m_bInDraw || map->m_bInOnDraw);
        return true;
    });
    Repaint();
    map->onBackground = nullptr;
    AfxTestProcessEvents();
    SetErrorReportPresenter(previous);
    EXPECT_EQ(shownWhilePainting, std::vector<bool>{false});
}

TEST_F(WindowPaintTest, APaintAskedForDuringAPaintComesAfterItAndLeavesTheBufferAlone)
{
    Repaint();
    CBitmap* pBuffer = map->m_pMemBitmap;
    bool bNested = false;
    map->onBackground = [&](Gdiplus::Graphics*) {
        if (bNested)
            return;
        bNested = true;
        // As a message loop inside the paint would deliver it, on a DC of another size.
        MemoryCanvas other(50, 40, RGB(1, 2, 3));
        map->OnDraw(&other.dc);
        EXPECT_EQ(other.Count(RGB(1, 2, 3)), 50 * 40);
        EXPECT_EQ(map->m_pMemBitmap, pBuffer);
        EXPECT_EQ(map->m_rcMemDC.Width(), 300);
    };
    map->calls.clear();
    map->Invalidate(TRUE);
    AfxTestProcessEvents();
    EXPECT_TRUE(bNested);
    // The asked-for paint followed the running one.
    EXPECT_EQ(Paints(), 2);
    EXPECT_FALSE(map->m_bPaintAgain);
}

// Many windows keep one picture: only the map that painted last keeps its own, unless the
// other one is still at its paint.
TEST_F(WindowPaintTest, OnlyTheMapThatPaintedLastKeepsItsPicture)
{
    auto other = std::make_unique<CRecordingMapView>();
    doc.AddView(other.get());
    other->SetScreenCenter(100, 50);
    CString strError;
    ASSERT_TRUE(other->SetCenter(10, 20, strError, __FILE__, __LINE__));
    other->SetScale(1e-3);
    ASSERT_TRUE(other->Create(nullptr, _T("Other"), WS_VISIBLE, CRect(300, 0, 380, 100), &frame, 2, nullptr));
    auto repaint = [](CMapView& view) {
        view.Invalidate(TRUE);
        AfxTestProcessEvents();
    };

    repaint(*map);
    ASSERT_NE(map->m_pMemBitmap, nullptr);
    repaint(*other);
    EXPECT_EQ(map->m_pMemBitmap, nullptr);
    ASSERT_NE(other->m_pMemBitmap, nullptr);
    EXPECT_EQ(other->m_rcMemDC.Width(), 80);
    repaint(*map);
    EXPECT_EQ(other->m_pMemBitmap, nullptr);
    EXPECT_EQ(map->m_rcMemDC.Width(), 300);

    // The other map painted from inside this one's paint draws its own picture and keeps none.
    CBitmap* pBuffer = map->m_pMemBitmap;
    bool bNested = false;
    map->onBackground = [&](Gdiplus::Graphics*) {
        if (bNested)
            return;
        bNested = true;
        MemoryCanvas canvas(100, 100, RGB(1, 2, 3));
        other->OnDraw(&canvas.dc);
        EXPECT_EQ(canvas.Count(RGB(1, 2, 3)), 0);
        EXPECT_EQ(map->m_pMemBitmap, pBuffer);
    };
    repaint(*map);
    map->onBackground = nullptr;
    EXPECT_TRUE(bNested);
    EXPECT_EQ(map->m_pMemBitmap, pBuffer);
    EXPECT_EQ(other->m_pMemBitmap, nullptr);

    // A closed map that held the picture leaves nothing behind for the next paint.
    repaint(*other);
    doc.RemoveView(other.get());
    other.release()->DestroyWindow();
    repaint(*map);
    EXPECT_NE(map->m_pMemBitmap, nullptr);
    EXPECT_EQ(map->m_rcMemDC.Width(), 300);
}

TEST_F(WindowPaintTest, TheSizeSetsTheScreenCentreAndIsStored)
{
    map->OnSize(SIZE_RESTORED, 801, 401);
    EXPECT_EQ(map->m_nScreenCenterX, 400);
    EXPECT_EQ(map->m_nScreenCenterY, 200);
    EXPECT_EQ(GetSettingInt(_T("Map"), _T("Width"), 0), 800);
    EXPECT_EQ(GetSettingInt(_T("Map"), _T("Height"), 0), 400);
    // A minimised frame keeps the centre.
    map->OnSize(SIZE_MINIMIZED, 0, 0);
    EXPECT_EQ(map->m_nScreenCenterX, 400);
    EXPECT_EQ(map->m_nScreenCenterY, 200);
}

// A window manager gives a new frame its title bar after the first paint: the map's height
// shrinks by the bar. The view a new map started with stays: the centre and ground scale of an
// empty document keep their scale, and data are framed again at the size the map got.
TEST_F(WindowPaintTest, AWindowManagersLateResizeKeepsTheFirstScaleAndTheDataInView)
{
    CPreferences& prefs = app.GetPreferences();
    prefs.SetSettingString(_T("Map Center"), _T("Latitude"), _T("38.889"));
    prefs.SetSettingString(_T("Map Center"), _T("Longitude"), _T("-77.035"));
    prefs.SetSettingString(_T("Map Center"), _T("Meters Per Pixel"), _T("2048.0"));
    const auto scaleText = [&] {
        PaneCmdUI pane(1017);
        map->OnUpdateIndicatorScale(&pane);
        return U8(pane.strText);
    };
    const auto inView = [&](double dLat, double dLon) {
        double x = 0, y = 0;
        CString strError;
        EXPECT_TRUE(map->LatLonToScreen(dLat, dLon, x, y, strError));
        return x >= 0 && x <= 300 && y >= 0 && y <= 181;
    };
    for (const bool bData : {false, true}) {
        SCOPED_TRACE(bData ? "a file's data" : "an empty document");
        if (bData) {
            CCommandTransaction command(&doc, kTestCommand);
            doc.WaypointAdd(__LINE__, NewWaypoint(_T("South West"), 46.50, 6.60), command.GetToken());
            doc.WaypointAdd(__LINE__, NewWaypoint(_T("North East"), 46.55, 6.70), command.GetToken());
        }
        map->MoveWindow(0, 0, 300, 200);
        AfxTestProcessEvents();
        // As a new child frame makes its map: the first zoom, then the initial map type.
        map->OnInitialUpdate();
        ASSERT_TRUE(map->SwitchMapType(MAP_TYPE_STREET, 1030));
        Repaint();
        const std::string strFirst = scaleText();
        map->MoveWindow(0, 0, 300, 181);
        AfxTestProcessEvents();
        Repaint();
        if (bData) {
            EXPECT_TRUE(inView(46.50, 6.60));
            EXPECT_TRUE(inView(46.55, 6.70));
        } else {
            EXPECT_EQ(scaleText(), strFirst);
        }
    }
}

// A new frame lays out its panes after its views' initial update. A map held meanwhile frames
// its data and fits their labels once, at the size it ends up with, and shows what a map
// framed again at every size shows; a paint before the frame is done frames it first.
TEST_F(WindowPaintTest, AMapHeldThroughItsFramesLayoutFitsItsDataOnceAtTheLastSize)
{
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, NewWaypoint(_T("South West corner of the lake"), 46.50, 6.60), command.GetToken());
        doc.WaypointAdd(__LINE__, NewWaypoint(_T("North East"), 46.55, 6.70), command.GetToken());
    }
    struct View
    {
        double dLat = 0, dLon = 0, dScale = 0;
    };
    const auto layOut = [](CRecordingMapView& view) {
        view.MoveWindow(0, 0, 300, 200);
        AfxTestProcessEvents();
        view.OnInitialUpdate();
        // Sized as the frame's layout sizes it, before anything is painted.
        view.MoveWindow(0, 0, 260, 170);
        view.MoveWindow(0, 0, 240, 150);
        View shown;
        view.GetCenter(shown.dLat, shown.dLon);
        shown.dScale = view.GetScale();
        return shown;
    };
    const View framedAtEachSize = layOut(*map);

    auto held = std::make_unique<CRecordingMapView>();
    doc.AddView(held.get());
    ASSERT_TRUE(held->Create(nullptr, _T("Held"), WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 2, nullptr));
    held->HoldInitialZoom();
    layOut(*held);
    EXPECT_EQ(held->nInitialZooms, 0);
    held->ReleaseInitialZoom();
    EXPECT_EQ(held->nInitialZooms, 1);
    View shown;
    held->GetCenter(shown.dLat, shown.dLon);
    shown.dScale = held->GetScale();
    EXPECT_NEAR(shown.dLat, framedAtEachSize.dLat, 1e-9);
    EXPECT_NEAR(shown.dLon, framedAtEachSize.dLon, 1e-9);
    EXPECT_NEAR(shown.dScale, framedAtEachSize.dScale, 1e-9 * framedAtEachSize.dScale);
    // The fit is kept: a later resize frames the data again, as for a map never held.
    held->MoveWindow(0, 0, 220, 140);
    EXPECT_EQ(held->nInitialZooms, 2);

    // Painted while held: framed before its first picture, once.
    held->nInitialZooms = 0;
    held->HoldInitialZoom();
    held->OnInitialUpdate();
    held->calls.clear();
    held->Invalidate(TRUE);
    AfxTestProcessEvents();
    EXPECT_EQ(held->nInitialZooms, 1);
    EXPECT_GT(std::count(held->calls.begin(), held->calls.end(), "background"), 0);
    held->ReleaseInitialZoom();
    EXPECT_EQ(held->nInitialZooms, 1);
    doc.RemoveView(held.get());
    held.release()->DestroyWindow();
}

namespace {
LRESULT Activate(CWnd* pWnd)
{
    return pWnd->SendMessage(WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
}

CRecordingMapView* g_pMenuView = nullptr;
int g_nActivateWithMenu = 0;

void CheckWhileMenuIsOpen(HWND, UINT, UINT_PTR nId, DWORD)
{
    g_pMenuView->KillTimer(nId);
    g_nActivateWithMenu = static_cast<int>(Activate(g_pMenuView));
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_ESCAPE;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}
} // namespace

TEST_F(WindowPaintTest, TheClickThatClosesAPopupMenuIsEaten)
{
    EXPECT_EQ(Activate(map.get()), MA_ACTIVATE);

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, _T("Item"));
    g_pMenuView = map.get();
    g_nActivateWithMenu = 0;
    map->SetTimer(77, 50, &CheckWhileMenuIsOpen);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, 10, 10, map.get());
    EXPECT_EQ(g_nActivateWithMenu, MA_ACTIVATEANDEAT);
    EXPECT_EQ(Activate(map.get()), MA_ACTIVATE);
}

TEST_F(WindowPaintTest, LosingTheActivationEndsAPressInProgress)
{
    map->OnActivateView(TRUE, map.get(), nullptr);
    EXPECT_TRUE(map->m_bActive);
    map->m_bMouseCaptured = 1;
    // Activated again while active: nothing changes.
    map->OnActivateView(TRUE, map.get(), nullptr);
    EXPECT_TRUE(map->m_bMouseCaptured);
    map->OnActivateView(FALSE, nullptr, map.get());
    EXPECT_FALSE(map->m_bActive);
    EXPECT_FALSE(map->m_bMouseCaptured);
    EXPECT_TRUE(reports.empty());
}
