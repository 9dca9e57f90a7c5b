// The photo viewer on real JPEG files: the fit of its window to the photo, its keys, buttons
// and slide show, its options, pictures that arrive late or out of order, camera-sized photos,
// and the program's own route from a photo action to the viewer.
#include "EditDialogTestSupport.h"

#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "lists/DlgPhotoViewer.h"
#include "lists/DlgPhotoViewerOptions.h"
#include "photos/Photo.h"
#include "platform/imaging/JpegFixtures.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using jpegfixtures::MakeJpeg;

// The message carries the photo id in wParam and the action in lParam. The tests below expect 1
// for a step back, 2 for a step forward, 4 for Return or F2 and 5 for Delete; 0 with an id opens
// that photo.
constexpr UINT kPhotoAction = 0x8009;
constexpr WPARAM kRightEdge = 2; // the side of a WM_SIZING drag

// Runs the event loop until the condition holds; the deadline only turns a hang into a failure.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds returns at once
        // without a single message being handled. Callers that also need the queue emptied pump
        // once more themselves.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        AfxTestProcessEvents();
        // The short sleep gives the photo worker thread time to run instead of spinning on the
        // processor between two looks at the condition.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

CSize ClientSize(CWnd& wnd)
{
    CRect rect;
    wnd.GetClientRect(&rect);
    return rect.Size();
}

// Gives the window a client area of that size.
void SetClientSize(CWnd& wnd, int cx, int cy)
{
    CRect window;
    wnd.GetWindowRect(&window);
    // Window size minus client size is the thickness of the frame and caption, which is added to
    // the wanted client size. With a 210 x 430 window around a 200 x 400 client, asking for 500 x
    // 266 gives a 510 x 296 window. The top left corner stays where it is.
    const CSize client = ClientSize(wnd);
    wnd.MoveWindow(window.left, window.top, cx + window.Width() - client.cx, cy + window.Height() - client.cy);
}

// Holds back the worker's read of one file until the test releases it, as a slow disk or a
// large file would; whatever happens, the read is let go before the test ends.
class CHeldRead
{
public:
    explicit CHeldRead(const std::string& path) : m_path(CString(path.c_str()))
    {
        // The hook runs on the reading thread and compares the whole path, so the string given
        // here must be spelled exactly as the one given to AddPhoto. Reads of other files pass
        // straight through.
        m_previous = SetPhotoReadHook([this](const CString& strPath) {
            if (strPath != m_path)
                return;
            std::unique_lock<std::mutex> lock(m_mutex);
            // The wait checks the flag as well as the signal, so a read that starts after Release
            // goes through at once, and a spurious wake-up does not let it slip past early.
            m_released.wait(lock, [this] { return m_bRelease; });
        });
    }
    ~CHeldRead()
    {
        // Releasing comes first, so a read still blocked in the hook can go on even when a failed
        // assertion leaves the test early. A second Release after the test's own one changes
        // nothing.
        Release();
        SetPhotoReadHook(m_previous);
    }
    void Release()
    {
        // The flag changes under the mutex; otherwise the reader could test it, find it false and
        // go to sleep just after the notification had gone by.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRelease = true;
        m_released.notify_all();
    }

private:
    CString m_path;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bRelease = false;
    PhotoReadHook m_previous;
};

// Base classes are constructed before the members of the derived class, so inheriting from this
// puts the datum table in place before the fixture's application and document members are built.
struct DatumTableFirst
{
    DatumTableFirst() { AfxTestEnsureDatumTable(); }
};

class PhotoViewerTest : public ::testing::Test, protected DatumTableFirst
{
protected:
    void SetUp() override
    {
        // Settings are cleared both here and in TearDown, so neither an earlier test's delay or
        // font size reaches this one nor this one's the next.
        AfxTestForgetEverySetting();
        g_pApp = &app;
        InstallPhotoViewer();
        MakeJpeg(m_folder + "/wide.jpg", 60, 40);
        MakeJpeg(m_folder + "/tall.jpg", 40, 60);
        wide = AddPhoto("/wide.jpg", _T("Lake"), _T("Morning at the lake"));
        // The empty title is deliberate: the window must then fall back to its general caption,
        // which the landscape test checks.
        tall = AddPhoto("/tall.jpg", CString(), _T("The tower"));
        viewer = std::make_unique<CDlgPhotoViewer>(nullptr);
        // A failure here ends SetUp, and the test framework then skips the test body but still
        // calls TearDown, which copes with a viewer that was not fully made.
        ASSERT_TRUE(viewer->Create());
        viewer->ShowWindow(SW_SHOW);
        AfxTestProcessEvents();
    }
    void TearDown() override
    {
        // The viewer goes first, while the document and the global application pointer are still
        // there for it. One test has already reset it by this point, which is harmless.
        viewer.reset();
        g_pApp = nullptr;
        AfxTestForgetEverySetting();
    }

    CPhoto* AddPhoto(const std::string& name, const CString& strTitle, const CString& strDescription)
    {
        // Nothing here deletes the photo: the raw pointer is handed to the document, and the tests
        // keep using it to read back the pixel size. The file need not exist yet, since reading
        // starts when the photo is shown.
        auto* pPhoto = new CPhoto(CString((m_folder + name).c_str()));
        pPhoto->m_strTitle = strTitle;
        pPhoto->m_strDescription = strDescription;
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.PhotoAdd(__LINE__, pPhoto, command.GetToken());
        return pPhoto;
    }
    // Shows the photo and waits until its picture has been read.
    void ShowAndWait(CPhoto* pPhoto)
    {
        viewer->ShowPhoto(&doc, pPhoto->GetId());
        // The wait asks whether there is a picture, not whose it is. A failed ASSERT in this
        // helper returns from the helper alone, so the calling test goes on to its own checks.
        ASSERT_TRUE(PumpUntil([&] { return viewer->HasPicture() != FALSE; }));
        AfxTestProcessEvents();
    }
    std::vector<LPARAM> ActionsPosted() const
    {
        std::vector<LPARAM> actions;
        for (const CRecordingShell::Post& post : shell.posts)
            if (post.nMessage == kPhotoAction)
                actions.push_back(post.lParam);
        return actions;
    }

    // Members are built in this order and destroyed in reverse. The view recorder takes the
    // document, so it must stay below it.
    std::string m_folder = AfxTestFreshFolder("viewer");
    CSolvantricApp app;
    CTerraDoc doc;
    CHintRecorder view{doc};
    CRecordingShell shell;
    CPhoto* wide = nullptr;
    CPhoto* tall = nullptr;
    std::unique_ptr<CDlgPhotoViewer> viewer;
};

TEST(PhotoViewerGeometry, WindowTurnsToThePhotoAndEdgesKeepItsProportions)
{
    const CSize frame(10, 30);
    struct TurnCase
    {
        const char* what;
        CSize client;
        int pw, ph;
        BOOL bTurned;
        CRect expected;
    };
    // The longer client side becomes the photo's longer side and the other follows, rounded down:
    // a 100 x 200 client with a 300 x 200 photo becomes 200 wide and 200 * 200 / 300 = 133 high. A
    // client that already lies the photo's way is left alone, even if its proportions differ.
    const TurnCase turns[] = {
        {"landscape in a tall client", {100, 200}, 300, 200, TRUE, {5, 5, 5 + 200 + 10, 5 + 133 + 30}},
        {"portrait in a wide client", {200, 100}, 200, 300, TRUE, {5, 5, 5 + 133 + 10, 5 + 200 + 30}},
        {"square in a wide client", {300, 100}, 50, 50, TRUE, {5, 5, 5 + 300 + 10, 5 + 300 + 30}},
        {"landscape in a wide client", {300, 100}, 300, 200, FALSE, {5, 5, 315, 135}},
        {"portrait in a tall client", {100, 300}, 200, 300, FALSE, {5, 5, 115, 335}},
    };
    for (const TurnCase& c : turns) {
        // The rectangle starts at 5, 5 rather than at the origin, so a result that lost its top
        // left corner would show up.
        CRect rect(5, 5, 5 + c.client.cx + frame.cx, 5 + c.client.cy + frame.cy);
        EXPECT_EQ(CDlgPhotoViewer::TurnRectToPhoto(rect, c.client, frame, c.pw, c.ph), c.bTurned) << c.what;
        EXPECT_EQ(rect, c.expected) << c.what;
    }

    struct FitCase
    {
        const char* what;
        CRect dragged;
        CSize client;
        int pw, ph;
        CRect expected;
    };
    // The new side is worked out from the client size, not from the dragged rectangle: in the
    // first case 300 * 200 / 300 = 200 plus 30 of frame, although the rectangle is already 500
    // wide. A photo with a zero side has no proportions to follow, so the rectangle stays as it
    // was.
    const FitCase fits[] = {
        // The bottom edge follows a landscape photo, whichever edge is dragged.
        {"landscape, right edge dragged", {0, 0, 500, 100}, {300, 70}, 300, 200, {0, 0, 500, 200 + 30}},
        {"landscape, bottom edge dragged", {0, 0, 310, 400}, {300, 200}, 3, 2, {0, 0, 310, 200 + 30}},
        // The right edge follows a portrait or square photo.
        {"portrait, bottom edge dragged", {20, 20, 100, 420}, {90, 300}, 200, 300, {20, 20, 20 + 200 + 10, 420}},
        {"square, left edge dragged", {-50, 0, 100, 130}, {140, 100}, 64, 64, {-50, 0, -50 + 100 + 10, 130}},
        {"no size: unchanged", {0, 0, 99, 77}, {300, 200}, 0, 200, {0, 0, 99, 77}},
    };
    for (const FitCase& c : fits) {
        CRect rect = c.dragged;
        CDlgPhotoViewer::FitRectToPhoto(rect, c.client, frame, c.pw, c.ph);
        EXPECT_EQ(rect, c.expected) << c.what;
    }
}

TEST_F(PhotoViewerTest, LandscapePhotoTurnsATallWindowAndResizingKeepsItsProportions)
{
    SetClientSize(*viewer, 200, 400);
    ShowAndWait(wide);
    EXPECT_EQ(wide->m_nWidth, 60) << "the pixel size comes from the file";
    EXPECT_EQ(wide->m_nHeight, 40);
    // The tall 200 x 400 client turns: 400 becomes the width and 400 * 40 / 60 = 266 the height.
    EXPECT_EQ(ClientSize(*viewer), CSize(400, 266));
    CString strTitle;
    viewer->GetWindowText(strTitle);
    EXPECT_EQ(strTitle, _T("Lake"));
    EXPECT_EQ(viewer->GetCaptionText(), _T("Morning at the lake"));

    // A drag of the right edge: the bottom edge is what follows while it is dragged ...
    CRect window;
    viewer->GetWindowRect(&window);
    CRect dragged = window;
    dragged.right += 100;
    // The handler may change the rectangle through this pointer, so the message must be sent, not
    // posted. The window itself is still 400 x 266 inside, which already fits the photo, so the
    // bottom edge has no reason to move.
    viewer->SendMessage(WM_SIZING, kRightEdge, reinterpret_cast<LPARAM>(static_cast<LPRECT>(dragged)));
    EXPECT_EQ(dragged.right, window.right + 100);
    EXPECT_EQ(dragged.bottom, window.bottom);
    // ... and once the new size is set the height follows the new width.
    SetClientSize(*viewer, 500, 266);
    AfxTestProcessEvents();
    // 500 * 40 / 60 is 333, rounded down; the 266 asked for above is overruled.
    EXPECT_EQ(ClientSize(*viewer), CSize(500, 333));

    ShowAndWait(tall);
    EXPECT_EQ(ClientSize(*viewer), CSize(333, 500)) << "a portrait photo turns the wide window";
    CString strEmptyTitle;
    viewer->GetWindowText(strEmptyTitle);
    EXPECT_EQ(strEmptyTitle, _T("Photo Viewer"));
    SetClientSize(*viewer, 333, 450);
    AfxTestProcessEvents();
    // For a portrait photo the height leads: 450 * 40 / 60 = 300, so the width of 333 is not kept.
    EXPECT_EQ(ClientSize(*viewer), CSize(300, 450)) << "the right edge follows the height";
}

TEST_F(PhotoViewerTest, KeysAndButtonsPostTheirPhotoActions)
{
    ShowAndWait(wide);
    struct KeyCase
    {
        WORD wKey;
        LPARAM action;
    };
    const KeyCase keys[] = {{VK_UP, 1},    {VK_LEFT, 1},   {VK_DOWN, 2}, {VK_RIGHT, 2},
                            {VK_SPACE, 2}, {VK_RETURN, 4}, {VK_F2, 4},   {VK_DELETE, 5}};
    viewer->SetFocus();
    // SendInput delivers keys to whatever has the keyboard focus, so the test must not go on until
    // that is the viewer or one of its controls.
    ASSERT_TRUE(PumpUntil([&] { return viewer->IsChild(CWnd::GetFocus()) || CWnd::GetFocus() == viewer.get(); }));
    for (const KeyCase& key : keys) {
        shell.posts.clear();
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key.wKey;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        AfxTestProcessEvents();
        // This has to be an ASSERT: the next line reads the first post, which would not exist if
        // the key had posted nothing.
        ASSERT_EQ(ActionsPosted(), std::vector<LPARAM>{key.action}) << "key " << key.wKey;
        EXPECT_EQ(shell.posts[0].wParam, static_cast<WPARAM>(wide->GetId()));
    }

    shell.posts.clear();
    for (int nButton : {1212, 3154, 3157, 3247})
        viewer->SendMessage(WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), 0);
    EXPECT_EQ(ActionsPosted(), (std::vector<LPARAM>{1, 2, 4, 5}));
    viewer->SendMessage(WM_COMMAND, MAKEWPARAM(3156, BN_CLICKED), 0);
    EXPECT_EQ(shell.links, std::vector<std::string>{m_folder + "/wide.jpg"}) << "the outside viewer";
}

TEST_F(PhotoViewerTest, SlideShowStepsOnItsClockResumesAfterOptionsAndStopsOnClose)
{
    SetSettingInt(_T("Photo"), _T("Slideshow Delay"), 7);
    // The flag starts at 1 so that the 0 read after closing proves that closing wrote it. That
    // last read also has 1 as its default, so a lost setting would fail as well.
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 1);
    ShowAndWait(wide);
    const HWND hWnd = viewer->GetSafeHwnd();
    EXPECT_EQ(AfxGetTimerInterval(hWnd, CDlgPhotoViewer::kSlideshowTimer), 0u);
    viewer->SendMessage(WM_COMMAND, MAKEWPARAM(3155, BN_CLICKED), 0);
    EXPECT_EQ(AfxGetTimerInterval(hWnd, CDlgPhotoViewer::kSlideshowTimer), 7000u);
    EXPECT_TRUE(ActionsPosted().empty()) << "the first step comes after one interval";
    // The ticks are fired by hand, so the test does not wait seven seconds for each. The recording
    // shell just notes the posts.
    ASSERT_TRUE(AfxFireTimer(hWnd, CDlgPhotoViewer::kSlideshowTimer));
    ASSERT_TRUE(AfxFireTimer(hWnd, CDlgPhotoViewer::kSlideshowTimer));
    EXPECT_EQ(ActionsPosted(), (std::vector<LPARAM>{2, 2}));

    {
        CActiveDialogScripts run({[](CDialog& dlg) {
            ASSERT_NE(dynamic_cast<CDlgPhotoViewerOptions*>(&dlg), nullptr);
            dlg.GetDlgItem(3169)->SetWindowText(_T("2"));
            dlg.GetDlgItem(3170)->SetWindowText(_T("0"));
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }});
        // The viewer is an open dialog itself; it is left out so that the script is kept for the
        // options dialog.
        run.Ignore(*viewer);
        viewer->SendMessage(WM_COMMAND, MAKEWPARAM(3158, BN_CLICKED), 0);
        EXPECT_EQ(run.Remaining(), 0u) << "the options dialog ran";
    }
    // The fallback values 3 and 12 differ from the 2 and 0 typed into the dialog, so a setting
    // that was not saved cannot pass.
    EXPECT_EQ(GetSettingInt(_T("Photo"), _T("Slideshow Delay"), 3), 2);
    EXPECT_EQ(GetSettingInt(_T("Photo"), _T("Text Overlay Font Size"), 12), 0);
    EXPECT_EQ(viewer->GetCaptionText(), CString()) << "size 0 shows no caption";
    EXPECT_TRUE(viewer->IsSlideshowRunning());
    EXPECT_EQ(AfxGetTimerInterval(hWnd, CDlgPhotoViewer::kSlideshowTimer), 2000u) << "the new interval";

    viewer->SendMessage(WM_CLOSE);
    EXPECT_FALSE(viewer->IsSlideshowRunning());
    EXPECT_EQ(AfxGetTimerInterval(hWnd, CDlgPhotoViewer::kSlideshowTimer), 0u);
    EXPECT_FALSE(viewer->IsWindowVisible()) << "closing only hides it";
    EXPECT_TRUE(::IsWindow(hWnd));
    EXPECT_EQ(GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 1), 0);
}

TEST_F(PhotoViewerTest, SlowPictureNeverBlocksTheWindowAndOnlyTheNewestRequestCounts)
{
    MakeJpeg(m_folder + "/late.jpg", 30, 90);
    CPhoto* late = AddPhoto("/late.jpg", _T("Late"), _T("Arrives late"));
    {
        // The hold must be in place before ShowPhoto, or the worker could finish the read before
        // the checks on the waiting window.
        CHeldRead held(m_folder + "/late.jpg");
        viewer->ShowPhoto(&doc, late->GetId());
        AfxTestProcessEvents();
        EXPECT_FALSE(viewer->HasPicture());
        EXPECT_EQ(viewer->GetCaptionText(), CString()) << "no 'could not be found' while it is read";
        viewer->SendMessage(WM_COMMAND, MAKEWPARAM(3154, BN_CLICKED), 0);
        EXPECT_EQ(ActionsPosted(), std::vector<LPARAM>{2}) << "the window answers while the file waits";
        held.Release();
        ASSERT_TRUE(PumpUntil([&] { return viewer->HasPicture() != FALSE; }));
        EXPECT_EQ(late->m_nWidth, 30);
        EXPECT_EQ(late->m_nHeight, 90);
    }

    // The size from the first read is wiped, so a value other than 0 at the end would show that
    // the superseded read was still applied.
    late->m_nWidth = late->m_nHeight = 0;
    {
        CHeldRead held(m_folder + "/late.jpg");
        viewer->ShowPhoto(&doc, late->GetId());
        // This picture must arrive while the other file is still held, so one blocked read may not
        // hold up the next request.
        ShowAndWait(wide);
        // The release has to come before the reset: destroying the viewer waits for the read,
        // which would otherwise stay blocked in the hook with nobody left to free it.
        held.Release();
        viewer.reset(); // waits for the late read
    }
    AfxTestProcessEvents();
    EXPECT_EQ(late->m_nWidth, 0) << "a superseded picture is thrown away";
    EXPECT_EQ(wide->m_nWidth, 60);
}

TEST_F(PhotoViewerTest, CameraSizedPhotoShowsReducedToTheScreenAndAMissingFileIsSaid)
{
    CPhoto* camera = AddPhoto("/camera.jpg", _T("Camera"), _T("24 megapixels"));
    MakeJpeg(m_folder + "/camera.jpg", 6000, 4000);
    ShowAndWait(camera);
    // The photo keeps the full size of the file, although the bitmap checked below is reduced to
    // fit the screen.
    EXPECT_EQ(camera->m_nWidth, 6000);
    EXPECT_EQ(camera->m_nHeight, 4000);
    EXPECT_EQ(AfxStringToUtf8(viewer->GetCaptionText()), "24 megapixels");
    const BITMAPINFOHEADER& header = viewer->GetPicture().GetInfo()->bmiHeader;
    ASSERT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_LE(header.biWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(header.biHeight, GetSystemMetrics(SM_CYSCREEN));

    CPhoto* missing = AddPhoto("/missing.jpg", _T("Gone"), _T("Not there"));
    viewer->ShowPhoto(&doc, missing->GetId());
    const CString strFound = CString((m_folder + "/missing.jpg").c_str()) + _T(" could not be found.");
    ASSERT_TRUE(PumpUntil([&] {
        // Each round repaints at once before the caption is compared, so the text is read from a
        // freshly painted window.
        viewer->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return viewer->GetCaptionText() == strFound;
    }));
    EXPECT_FALSE(viewer->HasPicture());
}

class PhotoViewerProgramTest : public ProgramTest
{};

TEST_F(PhotoViewerProgramTest, PhotoActionsOfTheMainFrameReachTheViewerAndWrapAround)
{
    StartProgram(900, 700);
    const std::string folder = AfxTestFreshFolder("viewer-program");
    app->OnFileNew();
    AfxTestProcessEvents();
    CTerraDoc* pDoc = frame->GetActiveTerraDoc();
    ASSERT_NE(pDoc, nullptr);
    CPhoto* photos[2] = {};
    {
        // The transaction ends with this block, before the frame is asked to show either photo.
        CCommandTransaction command(pDoc, kCommandOpenGPXFile);
        for (int i = 0; i < 2; ++i) {
            const std::string path = folder + (i == 0 ? "/a.jpg" : "/b.jpg");
            // The widths come out as 40 and 50, so the stored width tells which of the two files
            // was read.
            MakeJpeg(path, 40 + i * 10, 30);
            photos[i] = new CPhoto(CString(path.c_str()));
            pDoc->PhotoAdd(__LINE__, photos[i], command.GetToken());
        }
    }
    // Posting takes the same way through the main frame's message queue as a real photo action.
    // The viewer is then waited for, as it may not exist until the message has been handled.
    frame->PostMessage(kPhotoAction, static_cast<WPARAM>(photos[1]->GetId()), 0);
    ASSERT_TRUE(PumpUntil([&] { return app->GetPhotoViewer() != nullptr; }));
    auto* pViewer = dynamic_cast<CDlgPhotoViewer*>(app->GetPhotoViewer()->GetWindow());
    ASSERT_NE(pViewer, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pViewer->IsWindowVisible() && pViewer->HasPicture(); }));
    EXPECT_EQ(pViewer->GetPhotoId(), photos[1]->GetId());

    // Next from the last photo wraps to the first.
    pViewer->SendMessage(WM_COMMAND, MAKEWPARAM(3154, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return pViewer->GetPhotoId() == photos[0]->GetId() && pViewer->HasPicture(); }));
    EXPECT_EQ(photos[0]->m_nWidth, 40);
    pViewer->SendMessage(WM_COMMAND, MAKEWPARAM(1212, BN_CLICKED), 0);
    // Previous from the first photo wraps round to the last, the other end of the same ring.
    ASSERT_TRUE(PumpUntil([&] { return pViewer->GetPhotoId() == photos[1]->GetId(); }));

    pViewer->SendMessage(WM_CLOSE);
    EXPECT_FALSE(pViewer->IsWindowVisible());
    frame->SendMessage(WM_COMMAND, 5719, 0);
    AfxTestProcessEvents();
    EXPECT_TRUE(pViewer->IsWindowVisible()) << "the Photo Viewer command shows it again";
    EXPECT_EQ(reports, std::vector<std::string>{});
}

} // namespace

namespace {

// The icons are the program's own resources: looked up under a null module they were the
// system's, none was found and every button painted an empty face.
TEST_F(PhotoViewerTest, EveryToolbarButtonPaintsItsIcon)
{
    ShowAndWait(wide);
    // The pixels are read back from the window below, so everything must have been painted before
    // the first button is looked at.
    viewer->RedrawWindow();
    AfxTestProcessEvents();
    for (int nButton : {1212, 3154, 3155, 3156, 3157, 3158, 3247}) {
        CWnd* pButton = viewer->GetDlgItem(nButton);
        ASSERT_NE(pButton, nullptr) << nButton;
        CRect rect;
        pButton->GetClientRect(&rect);
        CClientDC dc(pButton);
        std::set<COLORREF> colours;
        for (int y = 0; y < rect.Height(); ++y)
            for (int x = 0; x < rect.Width(); ++x)
                colours.insert(dc.GetPixel(x, y));
        // An empty face may still show two colours, so a third is needed as evidence that an icon
        // was drawn.
        EXPECT_GT(colours.size(), 2u) << "button " << nButton << " shows only its face";
    }
}

} // namespace
