// The map of a document window of the running program: files and data dropped on it, and
// fingers, pens and mice that the window system passes on in its own ways.
#include "afx/AfxSynthInput.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "foundation/Preferences.h"
#include "mapview/MapView.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "platform/imaging/JpegFixtures.h"
#include "win/WinInput.h"
#include "win/WinTouch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr ULONG_PTR kPen = 0xFF515700u;

// The Undo item as its update handler sets it.
struct CUndoTextCmdUI : public CCmdUI
{
    void SetText(LPCTSTR lpszText) override { text = AfxStringToUtf8(CString(lpszText)); }
    std::string text;
};

class MapWindowTest : public ProgramTest
{
protected:
    void OpenMap()
    {
        StartProgram(900, 700);
        app->OnFileNew();
        AfxTestProcessEvents();
        pDoc = frame->GetActiveTerraDoc();
        ASSERT_NE(pDoc, nullptr);
        pMap = ViewOf<CMapView>(pDoc);
        ASSERT_NE(pMap, nullptr);
        pMap->GetClientRect(&client);
        // The view's own pairing is not to hang on the speed of the machine.
        pMap->m_nDoubleClickTime = 3600 * 1000;
    }
    // A photo file with its own position, dropped from the desktop.
    void AddPhotoFile()
    {
        const std::string photo = AfxTestFreshFolder("map-drop") + "/harbour.jpg";
        MakePhoto(photo);
        CPoint middle = client.CenterPoint();
        pMap->ClientToScreen(&middle);
        SetCursorPos(middle.x, middle.y);
        const CString strPhoto(photo.c_str());
        LPCTSTR files[] = {strPhoto};
        pMap->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxMakeDropFiles(files, 1, POINT{middle.x, middle.y})),
                          0);
        AfxTestProcessEvents();
    }
    // A small JPEG file with a position of its own in its EXIF block.
    static void MakePhoto(const std::string& photo)
    {
        const std::string plain = photo + ".plain.jpg";
        jpegfixtures::MakeJpeg(plain, 40, 30);
        jpegfixtures::Blocks blocks;
        blocks.exif = [](HISEXIFWRITER w) {
            const BYTE version[4] = {2, 2, 0, 0};
            is6_EXIFWriterAddTag(w, 0, IS_EXIF_BYTE, 4, version, 4);
            jpegfixtures::AddAscii(w, 1, "N", 4);
            jpegfixtures::AddRationals(w, 2, {46, 1, 31, 1, 0, 1}, 4);
            jpegfixtures::AddAscii(w, 3, "E", 4);
            jpegfixtures::AddRationals(w, 4, {6, 1, 38, 1, 0, 1}, 4);
        };
        ASSERT_TRUE(jpegfixtures::AddBlocks(plain, photo, blocks));
        std::filesystem::remove(plain);
    }
    CPoint Screen(CPoint ptClient) const
    {
        pMap->ClientToScreen(&ptClient);
        return ptClient;
    }
    // Mouse input at a client point, at a time of its own, from the device the extra
    // information names.
    void Mouse(DWORD dwFlags, CPoint ptClient, DWORD dwTime, ULONG_PTR dwExtra = 0)
    {
        const CPoint screen = Screen(ptClient);
        SetCursorPos(screen.x, screen.y);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = dwFlags;
        input.mi.time = dwTime;
        input.mi.dwExtraInfo = dwExtra;
        ASSERT_EQ(SendInput(1, &input, sizeof(INPUT)), 1u);
    }
    void Click(CPoint ptClient, DWORD dwTime, ULONG_PTR dwExtra = 0)
    {
        Mouse(MOUSEEVENTF_LEFTDOWN, ptClient, dwTime, dwExtra);
        Mouse(MOUSEEVENTF_LEFTUP, ptClient, dwTime + 50, dwExtra);
    }
    bool Touch(std::initializer_list<std::pair<CPoint, POINTER_FLAGS>> contacts)
    {
        std::vector<POINTER_TOUCH_INFO> infos;
        UINT32 nId = 0;
        for (const auto& [point, flags] : contacts) {
            POINTER_TOUCH_INFO info{};
            info.pointerInfo.pointerType = PT_TOUCH;
            info.pointerInfo.pointerId = nId++;
            info.pointerInfo.pointerFlags = flags;
            info.pointerInfo.ptPixelLocation = Screen(point);
            infos.push_back(info);
        }
        return InjectTouchInput(static_cast<UINT32>(infos.size()), infos.data()) != FALSE;
    }
    // The data of one format as a drag carries it: UTF-16 text and its zero.
    static HGLOBAL GlobalText(const CString& strText)
    {
        const SIZE_T nBytes = static_cast<SIZE_T>(strText.GetLength() + 1) * sizeof(char16_t);
        HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, nBytes);
        std::memcpy(GlobalLock(hData), strText.GetString(), nBytes);
        GlobalUnlock(hData);
        return hData;
    }
    CPoint Pixel(double dLat, double dLon)
    {
        double x = 0, y = 0;
        CString strError;
        EXPECT_TRUE(pMap->LatLonToScreen(dLat, dLon, x, y, strError)) << AfxStringToUtf8(strError);
        return CPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
    void ExpectNoErrors()
    {
        EXPECT_EQ(reports, std::vector<std::string>{});
        EXPECT_EQ(app->commandErrors, std::vector<std::string>{});
    }

    CTerraDoc* pDoc = nullptr;
    CMapView* pMap = nullptr;
    CRect client;
};

TEST_F(MapWindowTest, APhotoFileDroppedOnTheMapIsAddedAndOneUndoTakesItBack)
{
    OpenMap();
    // A photo with its own position: the document adds only photos that have one.
    AddPhotoFile();
    EXPECT_EQ(pDoc->PhotoGetCount(), 1);
    pDoc->OnUndo();
    AfxTestProcessEvents();
    EXPECT_EQ(pDoc->PhotoGetCount(), 0);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(app->commandErrors, std::vector<std::string>{});
}

TEST_F(MapWindowTest, PhotosAndAFolderDraggedFromAFileManagerOntoTheMapAreAddedInOneUndoStep)
{
    OpenMap();
    const std::string folder = AfxTestFreshFolder("map-file-drag");
    std::filesystem::create_directories(folder + "/trip");
    MakePhoto(folder + "/quay.jpg");
    MakePhoto(folder + "/trip/pier.jpeg");
    AfxTestWriteFile(folder + "/trip/notes.txt", "not a photo");
    const std::vector<CString> dragged = {CString(AfxUtf8ToString(folder + "/quay.jpg")),
                                          CString(AfxUtf8ToString(folder + "/trip"))};
    CPoint middle = client.CenterPoint();
    pMap->ClientToScreen(&middle);
    SetCursorPos(middle.x, middle.y);
    EXPECT_NE(AfxDragFilesOnWindow(dragged, pMap, client.CenterPoint()), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    AfxTestProcessEvents();
    std::set<std::string> names;
    for (POSITION pos = pDoc->m_pPhotoList->GetHeadPosition(); pos != nullptr;)
        names.insert(AfxStringToUtf8(pDoc->m_pPhotoList->GetNext(pos)->m_strPath));
    EXPECT_EQ(names, (std::set<std::string>{folder + "/quay.jpg", folder + "/trip/pier.jpeg"}));
    CUndoTextCmdUI undo;
    pDoc->OnUpdateUndo(&undo);
    EXPECT_EQ(undo.text, "&Undo Add Photos\tCtrl+Z");
    pDoc->OnUndo();
    AfxTestProcessEvents();
    EXPECT_EQ(pDoc->PhotoGetCount(), 0);
    ExpectNoErrors();
}

TEST_F(MapWindowTest, DroppedGPXDataIsPastedAndDroppedPhotoDataMovesThePhotoToTheDropPointEachOneUndo)
{
    OpenMap();
    const auto cfGPX = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX")));
    const auto cfPhotos = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX_PHOTOS")));
    // Text without the GPX format is no data the map imports: refused, nothing added.
    {
        COleDataSource source;
        source.CacheGlobalData(CF_UNICODETEXT, GlobalText(_T("<gpx/>")));
        EXPECT_EQ(AfxDragDropOnWindow(&source, pMap, client.CenterPoint()), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    }
    const CString strGPX = _T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")
                           _T("<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n")
                           _T("<wpt lat=\"46.5\" lon=\"6.6\"><name>Quay</name></wpt>\r\n</gpx>\r\n");
    {
        COleDataSource source;
        source.CacheGlobalData(cfGPX, GlobalText(strGPX));
        AfxDragDropOnWindow(&source, pMap, client.CenterPoint());
    }
    AfxTestProcessEvents();
    ASSERT_EQ(pDoc->WaypointGetCount(), 1);
    pDoc->OnUndo();
    AfxTestProcessEvents();
    EXPECT_EQ(pDoc->WaypointGetCount(), 0);

    // A photo dragged from a list: the map's own GPX of it, with the photo format.
    AddPhotoFile();
    ASSERT_EQ(pDoc->PhotoGetCount(), 1);
    const double dLat0 = pDoc->m_pPhotoList->GetHead()->GetLatitude();
    const double dLon0 = pDoc->m_pPhotoList->GetHead()->GetLongitude();
    pMap->m_listSelPhotos.AddTail(pDoc->m_pPhotoList->GetHead());
    CString strPhotoGPX, strError;
    ASSERT_TRUE(pMap->GetSelectionGPXText(strPhotoGPX, strError)) << AfxStringToUtf8(strError);
    pMap->ClearSelection();
    const CPoint drop(client.left + client.Width() / 4, client.top + client.Height() / 3);
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(pMap->ScreenToLatLon(drop.x, drop.y, dLat, dLon, strError));
    ASSERT_GT(std::abs(dLat - dLat0) + std::abs(dLon - dLon0), 1e-6);
    {
        COleDataSource source;
        source.CacheGlobalData(cfGPX, GlobalText(strPhotoGPX));
        source.CacheGlobalData(cfPhotos, GlobalText(strPhotoGPX));
        AfxDragDropOnWindow(&source, pMap, drop);
    }
    AfxTestProcessEvents();
    ASSERT_EQ(pDoc->PhotoGetCount(), 1);
    EXPECT_NEAR(pDoc->m_pPhotoList->GetHead()->GetLatitude(), dLat, 1e-9);
    EXPECT_NEAR(pDoc->m_pPhotoList->GetHead()->GetLongitude(), dLon, 1e-9);
    pDoc->OnUndo();
    AfxTestProcessEvents();
    ASSERT_EQ(pDoc->PhotoGetCount(), 1);
    EXPECT_NEAR(pDoc->m_pPhotoList->GetHead()->GetLatitude(), dLat0, 1e-9);
    EXPECT_NEAR(pDoc->m_pPhotoList->GetHead()->GetLongitude(), dLon0, 1e-9);
    ExpectNoErrors();
}

TEST_F(MapWindowTest, APinchOfTwoFingersZoomsAboutItsCentreAndNoFingerActsAsTheMouse)
{
    OpenMap();
    ASSERT_TRUE(InitializeTouchInjection(2, TOUCH_FEEDBACK_NONE));
    constexpr POINTER_FLAGS kDown = POINTER_FLAG_DOWN | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
    constexpr POINTER_FLAGS kMove = POINTER_FLAG_UPDATE | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
    // The first tap is the window system's mouse: from it the map knows a finger and asks
    // for the gestures.
    const int nClicks = GetSettingInt(_T("Stats"), _T("Map Click"), 0);
    const CPoint tap(client.left + 60, client.top + 60);
    ASSERT_TRUE(Touch({{tap, kDown}}));
    ASSERT_TRUE(Touch({{tap, POINTER_FLAG_UP}}));
    ASSERT_EQ(GetSettingInt(_T("Stats"), _T("Map Click"), 0), nClicks + 1);

    const CPoint centre(client.left + client.Width() / 3, client.top + client.Height() / 3);
    double dLat = 0, dLon = 0;
    CString strError;
    ASSERT_TRUE(pMap->ScreenToLatLon(centre.x, centre.y, dLat, dLon, strError));
    const double dScale = pMap->GetScale();
    // 40 pixels apart to 80, in steps, about the same centre: twice as near.
    ASSERT_TRUE(Touch({{centre + CPoint(-20, 0), kDown}}));
    ASSERT_TRUE(Touch({{centre + CPoint(-20, 0), kMove}, {centre + CPoint(20, 0), kDown}}));
    for (int d = 22; d <= 40; d += 2)
        ASSERT_TRUE(Touch({{centre + CPoint(-d, 0), kMove}, {centre + CPoint(d, 0), kMove}}));
    ASSERT_TRUE(Touch({{centre + CPoint(-40, 0), POINTER_FLAG_UP}, {centre + CPoint(40, 0), POINTER_FLAG_UP}}));
    AfxTestProcessEvents();
    EXPECT_NEAR(pMap->GetScale(), dScale / 2, dScale * 1e-6);
    const CPoint after = Pixel(dLat, dLon);
    EXPECT_LE(std::abs(after.x - centre.x), 1);
    EXPECT_LE(std::abs(after.y - centre.y), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Map Click"), 0), nClicks + 1);
    EXPECT_FALSE(pMap->m_bMouseCaptured);
    ExpectNoErrors();
}

bool g_bMenuEnded = false;
CWnd* g_pTimerWnd = nullptr;
constexpr UINT_PTR kEndMenuTimer = 4711;

void EndMenuSoon(HWND, UINT, UINT_PTR, DWORD)
{
    g_pTimerWnd->KillTimer(kEndMenuTimer);
    g_bMenuEnded = EndMenu() != FALSE;
}

TEST_F(MapWindowTest, APensPressAndHoldSurvivesSmallMovesAndDropsThePointsOfItsPress)
{
    OpenMap();
    const HWND hWnd = pMap->GetSafeHwnd();
    const struct
    {
        const char* name;
        ULONG_PTR dwExtra;
        bool bHolds;
    } kCases[] = {{"pen", kPen, true}, {"mouse", 0, false}};
    DWORD dwTime = 100000;
    int nRow = 0;
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        pMap->OnSelectTool(4202);
        // Far apart in place and time: nothing pairs into a double click.
        const int x = client.left + 40, y = client.top + 100 + 200 * nRow++;
        Click(CPoint(x, y), dwTime += 10000, test.dwExtra);
        Click(CPoint(x + 80, y), dwTime += 10000, test.dwExtra);
        CTrack* pTrack = pMap->m_pDrawTrack;
        ASSERT_NE(pTrack, nullptr);
        const int nClicked = pTrack->GetPointCount();
        ASSERT_EQ(nClicked, 2);
        Mouse(MOUSEEVENTF_LEFTDOWN, CPoint(x + 80, y + 60), dwTime += 10000, test.dwExtra);
        EXPECT_EQ(pTrack->GetPointCount(), nClicked + 1);
        EXPECT_EQ(AfxGetTimerInterval(hWnd, 1022), 1000u);
        // Nine pixels in three moves: short of a drag, each far enough for a stroke point.
        for (int dx = 3; dx <= 9; dx += 3)
            Mouse(MOUSEEVENTF_MOVE, CPoint(x + 80 + dx, y + 60), dwTime += 20, test.dwExtra);
        EXPECT_GT(pTrack->GetPointCount(), nClicked + 1);
        EXPECT_EQ(AfxGetTimerInterval(hWnd, 1022) != 0, test.bHolds);
        if (test.bHolds) {
            // The hold shows the context menu, which is ended as soon as it waits.
            g_bMenuEnded = false;
            g_pTimerWnd = pMap;
            pMap->SetTimer(kEndMenuTimer, 0, EndMenuSoon);
            ASSERT_TRUE(AfxFireTimer(hWnd, 1022));
            EXPECT_TRUE(g_bMenuEnded);
            EXPECT_EQ(pMap->m_nUndoTransaction, -1);
            ASSERT_EQ(pDoc->TrackGetCount(), 1);
            EXPECT_EQ(pTrack->GetPointCount(), nClicked);
            Mouse(MOUSEEVENTF_LEFTUP, CPoint(x + 89, y + 60), dwTime += 20, test.dwExtra);
            EXPECT_EQ(pTrack->GetPointCount(), nClicked);
        } else {
            // A mouse's hold ends at its first move: the stroke stays when the tool changes.
            Mouse(MOUSEEVENTF_LEFTUP, CPoint(x + 89, y + 60), dwTime += 20, test.dwExtra);
            pMap->OnSelectTool(4180);
            ASSERT_EQ(pDoc->TrackGetCount(), 1);
            EXPECT_GT(pTrack->GetPointCount(), nClicked);
        }
        // One drawing, one step.
        pDoc->OnUndo();
        AfxTestProcessEvents();
        EXPECT_EQ(pDoc->TrackGetCount(), 0);
    }
    ExpectNoErrors();
}

// The hold's second runs from when the press was handled; on a busy machine the first moves of
// a drag can still wait in the queue when it runs out. The pointer has then left the press point.
TEST_F(MapWindowTest, AMouseHoldEndsTheDrawingOnlyWhileThePointerStaysWhereItWasPressed)
{
    OpenMap();
    const HWND hWnd = pMap->GetSafeHwnd();
    const struct
    {
        const char* name;
        CPoint pointerAtTimer; // from the press
        bool bHolds;
    } kCases[] = {{"held still", CPoint(0, 0), true}, {"moved, the move not handled yet", CPoint(40, 0), false}};
    DWORD dwTime = 100000;
    int nRow = 0;
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        pMap->OnSelectTool(4202);
        const CPoint first(client.left + 40, client.top + 100 + 200 * nRow++), press = first + CPoint(80, 60);
        Click(first, dwTime += 10000);
        Click(first + CPoint(80, 0), dwTime += 10000);
        CTrack* pTrack = pMap->m_pDrawTrack;
        ASSERT_NE(pTrack, nullptr);
        Mouse(MOUSEEVENTF_LEFTDOWN, press, dwTime += 10000);
        ASSERT_EQ(pTrack->GetPointCount(), 3);
        ASSERT_EQ(AfxGetTimerInterval(hWnd, 1022), 1000u);
        const CPoint pointer = Screen(press + test.pointerAtTimer);
        SetCursorPos(pointer.x, pointer.y);
        g_bMenuEnded = false;
        g_pTimerWnd = pMap;
        pMap->SetTimer(kEndMenuTimer, 0, EndMenuSoon);
        ASSERT_TRUE(AfxFireTimer(hWnd, 1022));
        pMap->KillTimer(kEndMenuTimer);
        EXPECT_EQ(g_bMenuEnded, test.bHolds) << "the hold's context menu";
        EXPECT_EQ(pMap->m_nUndoTransaction == -1, test.bHolds) << "the drawing ended";
        if (test.bHolds) {
            EXPECT_EQ(pTrack->GetPointCount(), 2) << "the press's point is dropped";
            Mouse(MOUSEEVENTF_LEFTUP, press, dwTime += 20);
            EXPECT_EQ(pTrack->GetPointCount(), 2);
        } else {
            // The drag goes on: its moves add the stroke, which stays when the tool changes.
            for (int dx = 10; dx <= 40; dx += 10)
                Mouse(MOUSEEVENTF_MOVE, press + CPoint(dx, 0), dwTime += 20);
            Mouse(MOUSEEVENTF_LEFTUP, press + CPoint(40, 0), dwTime += 20);
            EXPECT_GT(pTrack->GetPointCount(), 3);
            pMap->OnSelectTool(4180);
            EXPECT_EQ(pMap->m_nUndoTransaction, -1);
        }
        ASSERT_EQ(pDoc->TrackGetCount(), 1);
        // One drawing, one step.
        pDoc->OnUndo();
        AfxTestProcessEvents();
        EXPECT_EQ(pDoc->TrackGetCount(), 0);
    }
    ExpectNoErrors();
}

TEST_F(MapWindowTest, ASecondPressPairsIntoOneDoubleClickWhetherTheWindowSystemReportedItOrNot)
{
    OpenMap();
    pMap->OnSelectTool(4180);
    const int nDistance = GetSystemMetrics(SM_CYDOUBLECLK);
    ASSERT_GE(nDistance, 4);
    const struct
    {
        const char* name;
        CPoint offset;
        DWORD dwLater;
        int nSelectClicks; // the first release's and, once, the double click's
        int nMapClicks;    // releases not swallowed after a double click
    } kCases[] = {
        {"reported by the window system", CPoint(1, 0), 100, 2, 1},
        {"seen as one by the window system, not by its window", CPoint(4, 4), 100, 2, 1},
        {"too slow for the window system", CPoint(1, 1), 5000, 2, 1},
        {"too far for the map", CPoint(nDistance + 15, 0), 100, 2, 2},
    };
    DWORD dwTime = 100000;
    int nRow = 0;
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        const int nSelects =
            GetSettingInt(_T("Stats"), _T("Select"), 0) + GetSettingInt(_T("Stats"), _T("Select Miss"), 0);
        const int nClicks = GetSettingInt(_T("Stats"), _T("Map Click"), 0);
        const CPoint first(client.left + 20 + 25 * nRow++, client.top + 200);
        Click(first, dwTime += 100000);
        Click(first + test.offset, dwTime += test.dwLater);
        EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Select"), 0) + GetSettingInt(_T("Stats"), _T("Select Miss"), 0) -
                      nSelects,
                  test.nSelectClicks);
        EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Map Click"), 0) - nClicks, test.nMapClicks);
        EXPECT_EQ(AfxGetTimerInterval(pMap->GetSafeHwnd(), 1022), 0u);
    }
    ExpectNoErrors();
}

} // namespace

namespace {

// The pixels of the window around three points of a segment, from a quarter to three
// quarters of its length (away from the symbols at its ends): 3 x 3 each, as the view rounds
// the ends to its own pixels.
std::vector<COLORREF> PixelsAlong(CWnd* pWnd, CPoint from, CPoint to)
{
    CClientDC dc(pWnd);
    std::vector<COLORREF> pixels;
    for (int i = 1; i <= 3; ++i)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                pixels.push_back(
                    dc.GetPixel(from.x + (to.x - from.x) * i / 4 + dx, from.y + (to.y - from.y) * i / 4 + dy));
    return pixels;
}
// How many of the three points show an inverted pixel of what was there.
int InvertedPoints(const std::vector<COLORREF>& now, const std::vector<COLORREF>& plain)
{
    int nPoints = 0;
    for (size_t i = 0; i < now.size(); i += 9) {
        bool bInverted = false;
        for (size_t j = i; j < i + 9; ++j)
            bInverted = bInverted || now[j] == (~plain[j] & 0xFFFFFF);
        nPoints += bInverted;
    }
    return nPoints;
}

TEST_F(MapWindowTest, TheRubberLineOfARouteOrTrackFollowsThePointerAndIsDrawnAgainAfterAPaint)
{
    OpenMap();
    pMap->SwitchMapType(MAP_TYPE_WHITE, 0);
    // The map is the view the user works in: its hover runs.
    pMap->GetParentFrame()->SetActiveView(pMap);
    AfxTestProcessEvents();
    ASSERT_TRUE(pMap->m_bActive);
    // The map pane's left part lies on the screen, the frame being wider than it.
    ASSERT_GE(client.Width(), 130);
    ASSERT_GE(client.Height(), 560);
    const CPoint stop1(client.left + 20, client.top + 80), stop2(client.left + 110, client.top + 300);
    for (const CPoint stop : {stop1, stop2}) {
        double dLat = 0, dLon = 0;
        CString strError;
        ASSERT_TRUE(pMap->ScreenToLatLon(stop.x, stop.y, dLat, dLon, strError));
        ASSERT_NE(pDoc->WaypointNewAtLocation(__LINE__, dLat, dLon, 1e25, 1e25, _T("Stop"), true, 4204), nullptr);
    }
    AfxTestProcessEvents();
    const struct
    {
        const char* name;
        UINT nTool;
        CPoint first;
    } kCases[] = {
        {"route from a waypoint", 4188, stop1},
        {"track between presses", 4202, CPoint(client.left + 20, client.top + 450)},
    };
    DWORD dwTime = 100000;
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        pMap->OnSelectTool(test.nTool);
        Click(test.first, dwTime += 100000);
        AfxTestProcessEvents();
        // Drawing; over the waypoint just clicked the route's submode says so.
        ASSERT_TRUE(pMap->GetSubmode() == 111 || pMap->GetSubmode() == 104) << pMap->GetSubmode();
        const CPoint pointer1 = test.first + CPoint(90, -60), pointer2 = test.first + CPoint(60, 100);
        const std::vector<COLORREF> plain1 = PixelsAlong(pMap, test.first, pointer1);
        const std::vector<COLORREF> plain2 = PixelsAlong(pMap, test.first, pointer2);

        Mouse(MOUSEEVENTF_MOVE, pointer1, dwTime += 20);
        AfxTestProcessEvents();
        EXPECT_EQ(InvertedPoints(PixelsAlong(pMap, test.first, pointer1), plain1), 3);
        // A full paint wipes the line; it is drawn again at the pointer.
        // (A mark of the test's own in a corner shows that the paint ran.)
        const COLORREF kMark = RGB(1, 2, 3);
        CClientDC(pMap).FillSolidRect(client.left + 1, client.bottom - 4, 3, 3, kMark);
        pMap->Invalidate(FALSE);
        AfxTestProcessEvents();
        ASSERT_NE(CClientDC(pMap).GetPixel(client.left + 2, client.bottom - 3), kMark);
        EXPECT_EQ(InvertedPoints(PixelsAlong(pMap, test.first, pointer1), plain1), 3);
        // The next move leaves no copy of the line before.
        Mouse(MOUSEEVENTF_MOVE, pointer2, dwTime += 20);
        AfxTestProcessEvents();
        EXPECT_EQ(PixelsAlong(pMap, test.first, pointer1), plain1);
        EXPECT_EQ(InvertedPoints(PixelsAlong(pMap, test.first, pointer2), plain2), 3);
        pMap->FinishDrawing(__LINE__, true, false);
        AfxTestProcessEvents();
    }

    // Over a waypoint the route's line ends on it, not under the pointer.
    pMap->OnSelectTool(4188);
    Click(stop1, dwTime += 100000);
    AfxTestProcessEvents();
    const CPoint nearStop2 = stop2 + CPoint(0, 6);
    const std::vector<COLORREF> plain = PixelsAlong(pMap, stop1, stop2);
    Mouse(MOUSEEVENTF_MOVE, nearStop2, dwTime += 20);
    AfxTestProcessEvents();
    EXPECT_EQ(pMap->GetSubmode(), 104);
    ASSERT_FALSE(pMap->m_listSelRoutes.IsEmpty());
    EXPECT_EQ(pMap->m_dAnchorLat2, pDoc->m_pWaypointList->GetTail()->GetLatitude());
    EXPECT_EQ(pMap->m_dAnchorLon2, pDoc->m_pWaypointList->GetTail()->GetLongitude());
    EXPECT_EQ(InvertedPoints(PixelsAlong(pMap, stop1, stop2), plain), 3);
    pMap->FinishDrawing(__LINE__, true, false);
    AfxTestProcessEvents();
    ExpectNoErrors();
}

TEST_F(MapWindowTest, TheBackgroundChosenByItsKeyIsTheOneTheNextWindowOpensOn)
{
    OpenMap();
    const struct
    {
        UINT nKey;
        int nMapType;
    } kCases[] = {{'A', MAP_TYPE_AERIAL}, {'O', MAP_TYPE_STREET}, {'Q', MAP_TYPE_WHITE}};
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.nMapType);
        pMap->SendMessage(WM_KEYDOWN, test.nKey, 0);
        AfxTestProcessEvents();
        EXPECT_EQ(pMap->GetMapType(), test.nMapType);
        app->OnFileNew();
        AfxTestProcessEvents();
        CTerraDoc* pNext = frame->GetActiveTerraDoc();
        ASSERT_NE(pNext, pDoc);
        pMap = ViewOf<CMapView>(pNext);
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(pMap->GetMapType(), test.nMapType);
        pDoc = pNext;
    }
    ExpectNoErrors();
}

} // namespace
