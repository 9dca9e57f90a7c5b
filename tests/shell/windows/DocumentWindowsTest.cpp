// The program started as main starts it, with its document template, child frames and panes.
#include "afx/AfxBrowser.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxFileDialog.h"
#include "afx/AfxUiThread.h"
#include "afx/AfxWndIcon.h"
#include "afx/afxwin.h"
#include "common/PaintCounter.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "lists/BaseListView.h"
#include "mapview/MapView.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/TrackpointBase.h"
#include "objects/Waypoint.h"
#include "receivers/TerraDocGPS.h"
#include "shell/QuorvelApp.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/QuorvelView.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/Registry.h"
#include "win/WinMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

// Turns a CString into UTF-8 so that expectations can compare it with plain string literals and a
// failed one prints readable text.
std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}

// The way back from U8. The tests build paths as UTF-8 strings, which std::filesystem takes as
// they are, and convert them just where the program wants a CString.
CString Path(const std::string& path)
{
    return AfxUtf8ToString(path);
}

// Expects the build to define QUORVEL_FIXTURES_DIR as text; the examples folder is reached by
// going two levels up from it. Tests work on copies made by CopyExample rather than on these
// paths.
std::string ExamplePath(const std::string& name)
{
    return std::string(QUORVEL_FIXTURES_DIR) + "/../../examples/" + name;
}

// What the next file dialog answers with. It is a global because the hook is a plain function
// without a context argument. The fixture does not reset it, so a test that fills it has to clear
// it after the command, or a later dialog in the same process would get the same files.
std::vector<CString> g_dialogAnswer;
// The filter the program asked the last dialog to start on, written by AnswerFileDialog so that a
// test can look at it after the command has returned.
int g_nDialogFilterIndex = 0;

// Takes the place of the file dialog, so no window waits for a user. An empty g_dialogAnswer
// counts as Cancel; one or more paths count as OK and reach the program through the request, which
// is how the tests tell a single open from an import of several files.
INT_PTR AnswerFileDialog(AfxFileDialogRequest& request)
{
    g_nDialogFilterIndex = request.nFilterIndex;
    request.paths = g_dialogAnswer;
    return g_dialogAnswer.empty() ? IDCANCEL : IDOK;
}

// Runs the whole program for each test. SetUp puts in the file dialog hook and starts the program;
// after that the inherited app, frame and docTemplate refer to the running instance. A test that
// needs another start ends this one first and must not use pointers to the old frames or documents
// afterwards.
class DocumentWindowsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The hook goes in before the program starts, so that a dialog opened during the start is
        // already answered by it.
        m_previousHook = AfxSetFileDialogHook(&AnswerFileDialog);
        Start();
    }
    void TearDown() override
    {
        // SetUp in reverse: the program ends while the hook is still in place, then the earlier
        // hook comes back, and the base class is last.
        End();
        AfxSetFileDialogHook(m_previousHook);
        ProgramTest::TearDown();
    }

    // Kept apart from SetUp so that a test can call End and then Start to get a new program for
    // each of its cases.
    void Start() { StartProgram(1200, 800); }
    void End() { EndProgram(); }

    // Goes through the document's first view, so a document with several windows yields the frame
    // that holds that view. The result is null when the document has no view or its frame is of
    // another class.
    static CQuorvelMDIChildWnd* FrameOf(CDocument* pDoc)
    {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pos ? DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, pDoc->GetNextView(pos)->GetParentFrame()) : nullptr;
    }
    // Null when no child window is active or the active one is of another class, which is why
    // tests assert on it before using it.
    CQuorvelMDIChildWnd* ActiveChild() const { return DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, frame->MDIGetActive()); }
    static CString TitleOf(CWnd* pWnd)
    {
        CString strText;
        pWnd->GetWindowText(strText);
        return strText;
    }
    // A copy of an example file in a fresh folder, under the name given.
    std::string CopyExample(const std::string& example, const std::string& name)
    {
        // The folder is made by the first copy and shared by the later ones of the same test, so
        // files placed in m_folder by hand need a CopyExample call, or an assignment to m_folder,
        // before them.
        if (m_folder.empty())
            m_folder = AfxTestFreshFolder("files");
        const std::string path = m_folder + "/" + name;
        // Overwriting matters to tests that copy the same name once per case: each case then
        // begins with the unchanged example and not with what the previous case saved.
        std::filesystem::copy_file(ExamplePath(example), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    void ExpectOpenedFileFillsTheMap(double dLeast);

    // The program started again, as from a command line with these arguments; its
    // application object is made once the one before has gone.
    template <class App = CProgramTestApp>
    App* StartWithArguments(const std::vector<CString>& arguments)
    {
        End();
        auto pApp = std::make_unique<App>();
        // app owns the object through its base type, so the derived pointer is kept for the
        // caller, who needs it to read what App recorded. It is good until the program is ended.
        App* pStarted = pApp.get();
        app = std::move(pApp);
        // Set between construction and InitInstance, because the start itself opens the files
        // named here.
        app->m_arguments = arguments;
        EXPECT_TRUE(app->InitInstance());
        // The inherited pointers still refer to the program that was ended, so frame and
        // docTemplate are taken anew from the started one.
        frame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app->m_pMainWnd);
        POSITION pos = app->GetFirstDocTemplatePosition();
        docTemplate = app->GetNextDocTemplate(pos);
        // Handles what the start has posted, so that the caller sees windows that have settled.
        AfxTestProcessEvents();
        return pStarted;
    }

    // Empty until CopyExample makes it or a test assigns a fresh folder of its own.
    std::string m_folder;

private:
    // What was installed before this test, put back by TearDown so that the hook does not outlast
    // the test.
    AfxFileDialogHook m_previousHook = nullptr;
};

TEST_F(DocumentWindowsTest, StartAndFileNewShowAMaximisedUntitledChildWithThreePanes)
{
    // A start without files makes a new document, as File New does.
    ASSERT_EQ(Documents().size(), 1u);
    // Sent rather than posted, so the command has run when the call returns; the event processing
    // after it handles what the command posted in turn.
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    const std::vector<CDocument*> documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    for (CDocument* pDoc : documents)
        EXPECT_TRUE(pDoc->IsKindOf(RUNTIME_CLASS(CTerraDocGPS)));
    // The number counts on from the document of the start, which is Untitled1.
    EXPECT_EQ(U8(documents[1]->GetTitle()), "Untitled2");

    CQuorvelMDIChildWnd* pChild = ActiveChild();
    ASSERT_EQ(pChild, FrameOf(documents[1]));
    BOOL bMaximized = FALSE;
    frame->MDIGetActive(&bMaximized);
    EXPECT_TRUE(bMaximized);
    EXPECT_EQ(U8(TitleOf(pChild)), "Untitled2");
    // A maximised child has its title put in brackets into the caption of the main frame, so this
    // line depends on the child being maximised as well as on its name.
    EXPECT_EQ(U8(TitleOf(frame)), "Quorvel - [Untitled2]");

    CUsefulResizableSplitterWnd& outer = pChild->GetSplitter();
    CUsefulResizableSplitterWnd& inner = pChild->GetInnerSplitter();
    // The splitters are nested: the outer one has two columns, with the inner splitter on the left
    // and the map on the right; the inner one has two rows, with the geocache page above the list.
    EXPECT_EQ(outer.GetPane(0, 0), &inner);
    EXPECT_TRUE(inner.GetPane(0, 0)->IsKindOf(GeocachePaneViewClass()));
    for (CWnd* pPane : {inner.GetPane(0, 0), inner.GetPane(1, 0), outer.GetPane(0, 1)}) {
        ASSERT_NE(pPane, nullptr);
        EXPECT_TRUE(pPane->IsKindOf(pPane == outer.GetPane(0, 1)   ? RUNTIME_CLASS(CMapView)
                                    : pPane == inner.GetPane(0, 0) ? GeocachePaneViewClass()
                                                                   : RUNTIME_CLASS(CBaseListView)));
        // With two documents open, a pane attached to the first of them would look the same but
        // show the wrong data.
        EXPECT_EQ(static_cast<CView*>(pPane)->GetDocument(), documents[1]);
    }
    EXPECT_EQ(pChild->GetListView(), inner.GetPane(1, 0));
    EXPECT_EQ(pChild->GetMapView(), outer.GetPane(0, 1));
    // The map's transforms centre on the middle of the pane as it was laid out.
    auto* pMap = static_cast<CMapView*>(pChild->GetMapView());
    CRect rcMap;
    pMap->GetClientRect(&rcMap);
    // A pane that was not laid out yet would have a width of 0 or 1, half of which is 0, and would
    // then agree with a centre that was left at 0. The check on the width rules that out.
    EXPECT_GT(rcMap.Width(), 1);
    EXPECT_EQ(pMap->m_nScreenCenterX, rcMap.Width() / 2);
    EXPECT_EQ(pMap->m_nScreenCenterY, rcMap.Height() / 2);
    EXPECT_EQ(U8(pChild->GetViewTitle()), "Quick Map");
    // Other tests reckon with this 8: the map column is what the client width leaves after the
    // list column and one bar.
    EXPECT_EQ(outer.GetBarWidth(), 8);
    EXPECT_EQ(outer.GetGapWidth(), 8);
}

TEST_F(DocumentWindowsTest, DocumentWindowsShowTheDocumentIconAndTheMainWindowTheProgramIcon)
{
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    const std::vector<CDocument*> documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    // The icon is read from the window class and not from the single window, so windows of the
    // same class are bound to agree on it.
    const auto iconOf = [](CWnd* pWnd) { return GetClassLongPtr(pWnd->GetSafeHwnd(), GCLP_HICON); };
    const ULONG_PTR program = iconOf(frame);
    const ULONG_PTR document = iconOf(FrameOf(documents[0]));
    // Both have to be nonzero before they are compared, or a class without an icon would count as
    // different from one that has an icon.
    EXPECT_NE(program, 0u);
    EXPECT_NE(document, 0u);
    EXPECT_NE(document, program);
    EXPECT_EQ(iconOf(FrameOf(documents[1])), document);
}

TEST_F(DocumentWindowsTest, WithoutSavedSizesTheListColumnAndPageTakeTheirDefaults)
{
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    CQuorvelMDIChildWnd* pChild = ActiveChild();
    ASSERT_NE(pChild, nullptr);
    int nCur = 0;
    int nMin = 0;
    // Fills in the current size and the minimum of a column. Column 0 of the outer splitter is the
    // list side, column 1 the map.
    pChild->GetSplitter().GetColumnInfo(0, nCur, nMin);
    EXPECT_EQ(nCur, 660);
    EXPECT_EQ(nMin, 140);
    CRect outer;
    pChild->GetSplitter().GetClientRect(&outer);
    pChild->GetSplitter().GetColumnInfo(1, nCur, nMin);
    // With a client width of 1180, for example, the map would get 1180 - 660 - 8 = 512.
    EXPECT_EQ(nCur, outer.Width() - 660 - 8) << "the map takes the rest";
    EXPECT_EQ(nMin, 40);
    // Row 0 of the inner splitter is the page above the list, so 480 is a height.
    pChild->GetInnerSplitter().GetRowInfo(0, nCur, nMin);
    EXPECT_EQ(nCur, 480);
    EXPECT_EQ(nMin, 20);
}

TEST_F(DocumentWindowsTest, PaneSizesAreKeptAtCloseAndReadBackWithinTheWindow)
{
    struct Case
    {
        const char* name;
        int nListWidth;
        int nPageHeight;
        int nExpectedListWidth; // -1: fitted to leave the map its minimum
        int nExpectedPageHeight;
    };
    // The window is 1200 wide, so 5000 cannot be met in either direction. For that case the fitted
    // sizes are not checked exactly, just that the map keeps at least 40 and the list row at least
    // 20.
    const Case cases[] = {
        {"sizes as saved", 400, 300, 400, 300},
        {"a negative page height reads as 0 and then takes its minimum", 400, -5, 400, 20},
        {"sizes larger than the window leave the other panes room", 5000, 5000, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes are written before the document is made, because a child frame takes them up
        // when it is created. Entry 10 is the width of the list column, entry 20 the height of the
        // page.
        SetSettingInt(_T("Frame"), _T("Splitter 10"), c.nListWidth);
        SetSettingInt(_T("Frame"), _T("Splitter 20"), c.nPageHeight);
        frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        AfxTestProcessEvents();
        CQuorvelMDIChildWnd* pChild = ActiveChild();
        ASSERT_NE(pChild, nullptr);
        // A size that held just for the first layout would be lost here, before it is measured.
        pChild->GetInnerSplitter().RecalcLayout(); // a second layout, as any resize makes
        AfxTestProcessEvents();

        int nCur = 0;
        int nMin = 0;
        int nMapCur = 0;
        pChild->GetSplitter().GetColumnInfo(0, nCur, nMin);
        pChild->GetSplitter().GetColumnInfo(1, nMapCur, nMin);
        if (c.nExpectedListWidth >= 0) {
            EXPECT_EQ(nCur, c.nExpectedListWidth);
        }
        EXPECT_GE(nMapCur, 40) << "the map column is still there";
        int nListCur = 0;
        pChild->GetInnerSplitter().GetRowInfo(0, nCur, nMin);
        pChild->GetInnerSplitter().GetRowInfo(1, nListCur, nMin);
        if (c.nExpectedPageHeight >= 0) {
            EXPECT_EQ(nCur, c.nExpectedPageHeight);
        }
        EXPECT_GE(nListCur, 20) << "the list row is still there";
        EXPECT_TRUE(pChild->GetListView()->IsWindowVisible());
        EXPECT_TRUE(pChild->GetMapView()->IsWindowVisible());
    }

    // What the user left is what the next document opens with.
    CQuorvelMDIChildWnd* pChild = ActiveChild();
    // SetColumnInfo and SetRowInfo just note the wanted size; the RecalcLayout after each of them
    // moves the panes. Without it the close would not find 333 and 222 on the screen.
    pChild->GetSplitter().SetColumnInfo(0, 333, 140);
    pChild->GetSplitter().RecalcLayout();
    pChild->GetInnerSplitter().SetRowInfo(0, 222, 20);
    pChild->GetInnerSplitter().RecalcLayout();
    // Closing the child is what writes the sizes to the settings, so they can be read back right
    // after it and by the next document.
    pChild->SendMessage(WM_CLOSE);
    AfxTestProcessEvents();
    EXPECT_EQ(GetSettingInt(_T("Frame"), _T("Splitter 10"), 0), 333);
    EXPECT_EQ(GetSettingInt(_T("Frame"), _T("Splitter 20"), 0), 222);
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    int nCur = 0;
    int nMin = 0;
    ActiveChild()->GetSplitter().GetColumnInfo(0, nCur, nMin);
    EXPECT_EQ(nCur, 333);
}

TEST_F(DocumentWindowsTest, OnlyALayoutShownAtTheWindowsSizeIsKeptAtClose)
{
    // What an earlier window left; a window closed while it was too narrow for the list's width
    // (as in the first layout of a start, or a session that shrinks it as it ends) or closed
    // while hidden must not leave the map at its minimum for every later window.
    const struct
    {
        // Entries 10 and 11 belong to the two columns of the outer splitter, 20 and 21 to the two
        // rows of the inner one. The order of this table is the order in which nCur is filled
        // below.
        LPCTSTR lpszEntry;
        int nValue;
    } kLeft[] = {
        {_T("Splitter 10"), 700}, {_T("Splitter 11"), 380}, {_T("Splitter 20"), 300}, {_T("Splitter 21"), 250}};
    struct Case
    {
        const char* name;
        int nFrameWidth; // of the main frame when the window closes
        bool bHidden;
        bool bColumnsKept;
        bool bRowsKept;
    };
    // The first case has room for its columns, since 700 + 8 + 380 = 1088 is less than 1200. At a
    // width of 600 the list's 700 cannot be shown, so the columns must stay as stored, while the
    // rows, whose height has not changed, are written as shown.
    const Case cases[] = {
        {"shown at its size: what it shows is kept", 1200, false, false, false},
        {"too narrow for the list: the columns stay as they were", 600, false, true, false},
        {"hidden: nothing of it is kept", 1200, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, since the close in an earlier case may have replaced the
        // values.
        for (const auto& left : kLeft)
            SetSettingInt(_T("Frame"), left.lpszEntry, left.nValue);
        // An earlier case may have left the frame narrow. It gets its full width back before the
        // child is created, so that each child is first laid out with the same room.
        frame->MoveWindow(0, 0, 1200, 800);
        frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        AfxTestProcessEvents();
        CQuorvelMDIChildWnd* pChild = ActiveChild();
        ASSERT_NE(pChild, nullptr);
        frame->MoveWindow(0, 0, c.nFrameWidth, 800);
        // Hiding the main frame is enough: a child whose parent is hidden does not count as
        // visible either.
        if (c.bHidden)
            frame->ShowWindow(SW_HIDE);
        AfxTestProcessEvents();
        // Read before the close, as the splitters are gone after it. Indexes 0 and 1 are the
        // columns, 2 and 3 the rows.
        int nCur[4] = {};
        int nMin = 0;
        pChild->GetSplitter().GetColumnInfo(0, nCur[0], nMin);
        pChild->GetSplitter().GetColumnInfo(1, nCur[1], nMin);
        pChild->GetInnerSplitter().GetRowInfo(0, nCur[2], nMin);
        pChild->GetInnerSplitter().GetRowInfo(1, nCur[3], nMin);
        pChild->SendMessage(WM_CLOSE);
        AfxTestProcessEvents();
        // Brings the frame back for the next case and for the end of the test.
        frame->ShowWindow(SW_SHOWNORMAL);
        for (int i = 0; i < 4; ++i) {
            const bool bKept = i < 2 ? c.bColumnsKept : c.bRowsKept;
            // The default of -1 makes an entry that has vanished fail, since neither a kept nor a
            // shown size is negative.
            EXPECT_EQ(GetSettingInt(_T("Frame"), kLeft[i].lpszEntry, -1), bKept ? kLeft[i].nValue : nCur[i])
                << AfxStringToUtf8(kLeft[i].lpszEntry);
        }
    }
}

TEST_F(DocumentWindowsTest, AStartAfterAFirstStartThatWasKilledShowsTheMapBesideTheList)
{
    // A first start that is killed has counted its run, so the next is no first start and is
    // not maximised, yet no close ever stored a placement or pane sizes.
    End();
    // This has to come after End, since ending the program can store a placement and pane sizes,
    // and the start under test must find none. The run count is then the one setting left.
    AfxTestForgetEverySetting();
    SetSettingInt(_T("Stats"), _T("Run"), 1);
    // Started by hand and not through Start, which asks for 1200 by 800: here the size the program
    // picks for itself is what counts.
    app = std::make_unique<CProgramTestApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    AfxTestProcessEvents();

    MONITORINFO info{};
    // GetMonitorInfo fails unless cbSize holds the size of the structure.
    info.cbSize = sizeof(info);
    const RECT rcOrigin{0, 0, 1, 1};
    // Takes the monitor at the origin, or the primary one if none covers that point. The frame is
    // expected to fill its work area, which leaves out the space taken by task bars.
    ASSERT_TRUE(GetMonitorInfo(MonitorFromRect(&rcOrigin, MONITOR_DEFAULTTOPRIMARY), &info));
    CRect rcFrame;
    frame->GetWindowRect(&rcFrame);
    EXPECT_EQ(rcFrame.Width(), info.rcWork.right - info.rcWork.left);
    EXPECT_EQ(rcFrame.Height(), info.rcWork.bottom - info.rcWork.top);

    CQuorvelMDIChildWnd* pChild = ActiveChild();
    ASSERT_NE(pChild, nullptr);
    int nList = 0;
    int nMap = 0;
    int nMin = 0;
    pChild->GetSplitter().GetColumnInfo(0, nList, nMin);
    pChild->GetSplitter().GetColumnInfo(1, nMap, nMin);
    EXPECT_EQ(nList, 660) << "the list column has its default width";
    EXPECT_GT(nMap, 40) << "the map is more than the strip of its minimum";
    EXPECT_TRUE(pChild->GetMapView()->IsWindowVisible());
}

TEST_F(DocumentWindowsTest, TitlesNameTheDocumentEachWindowAndTheModifiedMark)
{
    struct Case
    {
        const char* title;
        bool bModified;
        int nWindows;
        std::vector<std::string> expected;
    };
    // The third title has 25 characters; it is cut to its first 20 and three dots, and the
    // modified mark goes behind the dots so that it is not cut off. With several windows each
    // title also names its view after a colon, and just the first window carries the mark.
    const Case cases[] = {
        {"trip.gpx", false, 1, {"trip.gpx"}},
        {"trip.gpx", true, 1, {"trip.gpx*"}},
        {"A very long file name.gpx", true, 1, {"A very long file nam...*"}},
        // A further window is titled by its list, which reports what it shows last.
        {"trip.gpx", true, 2, {"trip.gpx:Quick Map*", "trip.gpx:Waypoint List"}},
        {"trip.gpx", false, 3, {"trip.gpx:Quick Map", "trip.gpx:Waypoint List", "trip.gpx:Waypoint List"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        AfxTestProcessEvents();
        CDocument* pDoc = Documents().back();
        pDoc->SetTitle(AfxUtf8ToString(c.title));
        // Starts at 1 because File New has already made the first window. CreateNewFrame builds
        // the frame and its views; InitialUpdateFrame then gives them their first update and shows
        // the frame.
        for (int i = 1; i < c.nWindows; ++i) {
            CFrameWnd* pOther = docTemplate->CreateNewFrame(pDoc, FrameOf(pDoc));
            ASSERT_NE(pOther, nullptr);
            docTemplate->InitialUpdateFrame(pOther, pDoc, TRUE);
        }
        static_cast<CTerraDoc*>(pDoc)->SetModified(c.bModified);
        // Numbers the document's windows again and refreshes their titles, which are read straight
        // after.
        pDoc->UpdateFrameCounts();
        std::vector<std::string> titles;
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos;) {
            CFrameWnd* pFrame = pDoc->GetNextView(pos)->GetParentFrame();
            // A frame holds several views, so walking the views meets it more than once. A title
            // is taken just when the frame's number exceeds the count so far: the first view of
            // window 1 gives 0 < 1 and is taken, its next view 1 < 1 and is skipped, then window 2
            // gives 1 < 2. A sole window can have a number below 1 and counts as 1.
            if (titles.size() < static_cast<size_t>(pFrame->m_nWindow < 1 ? 1 : pFrame->m_nWindow))
                titles.push_back(U8(TitleOf(pFrame)));
        }
        EXPECT_EQ(titles, c.expected);
        pDoc->OnCloseDocument();
    }
}

TEST_F(DocumentWindowsTest, ACommandThatModifiesTheDocumentMarksTheTitle)
{
    auto* pDoc = static_cast<CTerraDoc*>(Documents().front());
    {
        // The transaction lasts as long as this object, so the braces end it before the title is
        // read. The token ties the added waypoint to this command.
        CCommandTransaction command(pDoc, 4729);
        pDoc->WaypointAdd(__LINE__,
                          new CWaypoint(46.5, 6.6, 0.0f, 1e25, -1, CString(), _T("A"), CString(), _T("A"), CString()),
                          command.GetToken());
    }
    AfxTestProcessEvents();
    EXPECT_EQ(U8(TitleOf(FrameOf(pDoc))), "Untitled1*");
}

// Exit with a changed document, from the menu (0 in the high word) and from Ctrl+Q (1): the
// save question's Yes saves and quits, No quits and leaves the file as it was, Cancel stays.
TEST_F(DocumentWindowsTest, ExitWithAChangedDocumentAsksToSaveAndFollowsTheAnswer)
{
    struct Case
    {
        WORD nCode;
        int nAnswer;
        bool bQuits;
        // The example holds three waypoints and the test adds one, so 4 shows that the exit saved
        // the file and 3 that it did not.
        int nWaypointsInFile;
    };
    const Case cases[] = {
        {0, IDYES, true, 4}, {1, IDYES, true, 4},     {0, IDNO, true, 3},
        {1, IDNO, true, 3},  {0, IDCANCEL, false, 3}, {1, IDCANCEL, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.nCode << ", answer " << c.nAnswer);
        // Yes and No end the program, so each case runs in a program of its own, on a newly copied
        // file.
        End();
        Start();
        const std::string path = CopyExample("trip.gpx", "exit.gpx");
        auto* pDoc = static_cast<CTerraDoc*>(app->OpenDocumentFile(Path(path)));
        ASSERT_NE(pDoc, nullptr);
        {
            CCommandTransaction command(pDoc, 4729);
            pDoc->WaypointAdd(
                __LINE__, new CWaypoint(46.5, 6.6, 0.0f, 1e25, -1, CString(), _T("B"), CString(), _T("B"), CString()),
                command.GetToken());
        }
        AfxTestProcessEvents();
        // Without a change there would be no question to answer, and the rest of the case would
        // prove nothing.
        ASSERT_TRUE(pDoc->IsModified());
        // Cleared so that the comparison below covers this exit alone and a second question would
        // fail it.
        app->messageBoxes.clear();
        app->messageBoxAnswer = c.nAnswer;
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_EXIT, c.nCode), 0);
        AfxTestProcessEvents();
        EXPECT_EQ(app->messageBoxes, (std::vector<std::string>{"Save changes to exit.gpx?"}));
        // The program clears its main window pointer when it quits, which tells the two outcomes
        // apart without touching the frame.
        EXPECT_EQ(app->m_pMainWnd == nullptr, c.bQuits);
        if (!c.bQuits) {
            const auto documents = Documents();
            // After a Cancel the document should still be open. Looking for the pointer in the
            // list comes first, because the next line reads through it and must not do so if the
            // document has gone.
            ASSERT_NE(std::find(documents.begin(), documents.end(), pDoc), documents.end());
            EXPECT_TRUE(pDoc->IsModified());
            EXPECT_TRUE(frame->GetSafeHwnd());
        }
        CTerraDoc* pRead = nullptr;
        {
            // After a Cancel the document is still changed, and End may ask about it again. No
            // keeps that question from writing the file, so what is read next is what the exit
            // itself left on the disk.
            app->messageBoxAnswer = IDNO;
            End();
            Start();
            pRead = static_cast<CTerraDoc*>(app->OpenDocumentFile(Path(path)));
        }
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->WaypointGetCount(), c.nWaypointsInFile);
    }
}

// A document holding the given numbers of objects of each kind.
struct Counts
{
    // The order matters to the braced lists in the tests: {0, 3, 5, 0, 0} means three routes and
    // five tracks.
    int nWaypoints = 0, nRoutes = 0, nTracks = 0, nShapes = 0, nGeocaches = 0;
};

void Fill(CTerraDoc* pDoc, const Counts& counts)
{
    // One transaction covers the whole fill and ends when the function returns. Each object is
    // added under its token.
    CCommandTransaction command(pDoc, 4729);
    const int nToken = command.GetToken();
    // The second coordinate grows with the index, so no two waypoints share a position. Routes,
    // tracks and shapes are added empty, since the tests that use this look at the counts.
    for (int i = 0; i < counts.nWaypoints; ++i)
        pDoc->WaypointAdd(
            __LINE__, new CWaypoint(1, i, 0.0f, 1e25, -1, CString(), _T("W"), CString(), _T("W"), CString()), nToken);
    for (int i = 0; i < counts.nRoutes; ++i)
        pDoc->RouteAdd(__LINE__, new CRoute(pDoc, _T("R"), CString(), CString(), _T("R")), nToken, TRUE);
    for (int i = 0; i < counts.nTracks; ++i)
        pDoc->TrackAdd(__LINE__, new CTrack(_T("T"), CString(), CString(), _T("T"), 0), nToken, TRUE);
    for (int i = 0; i < counts.nShapes; ++i)
        pDoc->ShapeAdd(__LINE__, new CShape(CString(), _T("S"), CString(), 0), nToken, TRUE);
    for (int i = 0; i < counts.nGeocaches; ++i)
        pDoc->GeocacheAdd(new CGeocache(1, i, 1e25, 1e25, nullptr), nToken);
}

TEST_F(DocumentWindowsTest, TheFirstListIsTheSavedKindWhileThereIsSomethingToShow)
{
    struct Case
    {
        const char* name;
        int nSavedKind;
        Counts counts;
        int nExpectedListType;
    };
    // Saved kinds and list types are separate numbers: kind 8 leads to list type 7. In the first
    // case there are no waypoints for kind 1, and five tracks beat three routes, which gives 3. In
    // the fifth, shapes are the largest group with 9 but this frame does not choose them, so the 8
    // routes win over the 7 waypoints and give 2.
    const Case cases[] = {
        {"no waypoints: the kind with most objects", 1, {0, 3, 5, 0, 0}, 3},
        {"nothing at all: the saved kind", 1, {}, 1},
        {"the saved kind while it has objects", 2, {500, 1, 0, 0, 0}, 2},
        {"a saved kind 4 counts geocaches and keeps the list", 4, {7, 0, 0, 9, 2}, 1},
        {"a saved kind 4 without geocaches: the kind with most", 4, {7, 8, 0, 9, 0}, 2},
        {"geocaches", 8, {3, 0, 0, 0, 4}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSettingInt(_T("Initial View"), _T("List View"), c.nSavedKind);
        frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        auto* pDoc = static_cast<CTerraDoc*>(Documents().back());
        Fill(pDoc, c.counts);
        CQuorvelMDIChildWnd* pChild = FrameOf(pDoc);
        // The window was opened while its document was still empty, so the choice is asked for
        // again now that there is something to count.
        pChild->DoInitialListView(pDoc);
        EXPECT_EQ(pChild->GetListType(), c.nExpectedListType);
    }
}

TEST_F(DocumentWindowsTest, TheSharedFrameShowsTheShapesOrNotesItChose)
{
    SetSettingInt(_T("Initial View"), _T("List View"), 1);
    auto* pDoc = static_cast<CTerraDoc*>(Documents().front());
    Fill(pDoc, {0, 0, 0, 4, 0});
    // The counterpart to the test above: with four shapes and nothing else, this frame class does
    // settle on 4. The frame is a local object without a window, as just its choice is asked for.
    CSolvantricSplitterMDIChildWnd frameWithoutPage;
    frameWithoutPage.DoInitialListView(pDoc);
    EXPECT_EQ(frameWithoutPage.GetListType(), 4);
}

TEST_F(DocumentWindowsTest, TheFirstMapIsTheSavedTypeWhenTheFrameKnowsIt)
{
    // Pairs of the saved type and the one shown. 15 and -1 are not known to the frame and fall
    // back to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {6, 6}, {15, 0}, {-1, 0}};
    for (const auto& [nSaved, nExpected] : cases) {
        SCOPED_TRACE(nSaved);
        SetSettingInt(_T("Initial View"), _T("Map View"), nSaved);
        CQuorvelMDIChildWnd* pChild = ActiveChild();
        // The same window goes through all the pairs, so each case also changes away from the type
        // before it.
        pChild->DoInitialMapView(pChild->GetActiveDocument());
        // The frame and its map view each report a type, and the two have to agree.
        EXPECT_EQ(pChild->GetMapType(), nExpected);
        // The map view shows that type, named in the caption.
        EXPECT_EQ(static_cast<CMapView*>(pChild->GetMapView())->GetMapType(), nExpected);
        EXPECT_EQ(U8(pChild->GetViewTitle()), nExpected == 0 ? "Quick Map" : "OpenStreetMap");
    }
}

TEST_F(DocumentWindowsTest, AKindAskedForIsShownOnceTheAskingHandlerHasReturned)
{
    SetSettingInt(_T("Initial View"), _T("List View"), 3);
    CQuorvelMDIChildWnd* pChild = ActiveChild();
    // The map is made active first, so that finding the list active later shows that the request
    // moved the focus.
    pChild->ActivateMapPane();
    // DoListView just posts the request. The saved kind tells when it was carried out: it stays 3
    // until the events are processed and is 1 after that.
    pChild->DoListView(1);
    EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("List View"), 0), 3) << "posted, not yet shown";
    AfxTestProcessEvents();
    EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("List View"), 0), 1);
    EXPECT_EQ(pChild->GetListType(), 1);
    EXPECT_EQ(pChild->GetActiveView(), pChild->GetListView());

    // Photos asked for while geocaches are shown switch the list; kinds without a list of
    // this frame change nothing.
    pChild->DoListViewImmediate(8, FALSE);
    EXPECT_EQ(pChild->GetListType(), 7);
    pChild->DoListViewImmediate(7, FALSE);
    EXPECT_EQ(pChild->GetListType(), 6);
    pChild->DoListViewImmediate(9, FALSE);
    EXPECT_EQ(pChild->GetListType(), 6);
    // The setting holds the kind that was asked for, 7, and not the list type 6 it led to. The
    // refused kind 9 has not replaced it.
    EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("List View"), 0), 7);
}

TEST_F(DocumentWindowsTest, TheKindBoxListsTheFiveKindsWithTheirCounts)
{
    auto* pDoc = static_cast<CTerraDoc*>(Documents().front());
    Fill(pDoc, {12, 0, 0, 0, 0});
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), frame, 3000));
    CQuorvelMDIChildWnd* pChild = FrameOf(pDoc);
    // Leaves a single entry, for kind 3, in the box. GetListViews then replaces it by the full
    // set, and needs that entry to know which kind to choose again.
    pChild->InitializeListView(&combo, 3);
    ASSERT_EQ(combo.GetCount(), 1);
    pChild->GetListViews(&combo, pDoc);
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString strText;
        combo.GetLBText(i, strText);
        entries.push_back(U8(strText));
    }
    EXPECT_EQ(entries,
              (std::vector<std::string>{"Waypoints (12)", "Routes (0)", "Tracks (0)", "Photos (0)", "Geocaches (0)"}));
    // The choice is recognised by the item data and not by the position: Tracks stands at index 2
    // but carries the value 3.
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 3u) << "the current kind stays chosen";

    // A box with no entry chosen is a failed check that abandons the refill, not the program.
    combo.SetCurSel(-1);
    // Emptied first, so that a report found below must come from this call.
    reports.clear();
    pChild->GetListViews(&combo, pDoc);
    EXPECT_FALSE(reports.empty());
    // The five entries are still there, so the check comes before the box is emptied.
    EXPECT_EQ(combo.GetCount(), 5);
    combo.DestroyWindow();
}

TEST_F(DocumentWindowsTest, AMapColumnDraggedShutOpensAgainForAMapCommand)
{
    CQuorvelMDIChildWnd* pChild = ActiveChild();
    CUsefulResizableSplitterWnd& outer = pChild->GetSplitter();
    CRect rect;
    outer.GetClientRect(&rect);
    // Drag the bar to the right edge: no room is left for the map.
    outer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(663, 50));
    outer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rect.Width() - 10, 50));
    outer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rect.Width() - 10, 50));
    int nCur = 0;
    int nMin = 0;
    outer.GetColumnInfo(1, nCur, nMin);
    // The rest of the test needs a map column below its minimum; the drop 10 pixels from the right
    // edge has to have produced one.
    ASSERT_LT(nCur, nMin);

    pChild->ActivateMapPane();
    outer.GetColumnInfo(0, nCur, nMin);
    EXPECT_EQ(nCur, 0) << "the list column gives way";
    outer.GetColumnInfo(1, nCur, nMin);
    // The list column went down to 0, so the map gets the whole width except for the 8 of the bar.
    EXPECT_EQ(nCur, rect.Width() - 8);
    EXPECT_EQ(pChild->GetActiveView(), pChild->GetMapView());
    // The flags are read after UpdatePanes has brought them up to date. They give the index of the
    // active column or row, or -1 when the active pane is elsewhere: the map is column 1 of the
    // outer splitter, the list row 1 of the inner one.
    pChild->UpdatePanes();
    EXPECT_EQ(outer.GetActiveColumnFlag(), 1);
    EXPECT_EQ(pChild->GetInnerSplitter().GetActiveRowFlag(), -1);

    pChild->ActivateListPane();
    EXPECT_EQ(pChild->GetActiveView(), pChild->GetListView());
    EXPECT_TRUE(pChild->GetListView()->IsWindowVisible());
    pChild->UpdatePanes();
    EXPECT_EQ(pChild->GetInnerSplitter().GetActiveRowFlag(), 1);
    EXPECT_EQ(outer.GetActiveColumnFlag(), -1);
}

TEST_F(DocumentWindowsTest, ReplacingTheListPaneKeepsTheDocumentAndTheActivePane)
{
    CQuorvelMDIChildWnd* pChild = ActiveChild();
    CDocument* pDoc = pChild->GetActiveDocument();
    pChild->ActivateListPane();
    // Measured before the swap, because the old list's window is gone afterwards. The new view has
    // to fill the same space.
    CRect before;
    pChild->GetListView()->GetWindowRect(&before);
    CView* pNew = pChild->ReplaceSecondPane(RUNTIME_CLASS(CBaseListView));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew, pChild->GetListView());
    EXPECT_EQ(pNew->GetDocument(), pDoc);
    // Replacing a view commonly turns this flag off for a moment, so that losing a view does not
    // delete the document. Left off, it would keep the document in memory after its last window
    // had closed.
    EXPECT_TRUE(pDoc->m_bAutoDelete);
    EXPECT_EQ(pChild->GetActiveView(), pNew);
    CRect after;
    pNew->GetWindowRect(&after);
    EXPECT_EQ(after.Size(), before.Size());

    // A pane of another class than the accepted ones fails the check; nothing changes.
    reports.clear();
    CView* pMap = pChild->GetMapView();
    EXPECT_EQ(pChild->GetSplitter().ReplaceView(0, 1, RUNTIME_CLASS(CQuorvelView), RUNTIME_CLASS(CEdit), nullptr),
              nullptr);
    // A null result alone could have other causes; the report shows that the check was the one
    // that refused. The map view must then be the same object as before.
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(pChild->GetMapView(), pMap);
    EXPECT_EQ(Documents().size(), 1u);
}

TEST_F(DocumentWindowsTest, FileOpenOfOneFileOpensItAsItsOwnDocument)
{
    // Saved before the command, so that the hook can note which filter the dialog was asked to
    // start on.
    SetSettingInt(_T("Filetype"), _T("Open"), 2);
    const std::string path = CopyExample("trip.gpx", "trip.gpx");
    g_dialogAnswer = {Path(path)};
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    g_dialogAnswer.clear();
    AfxTestProcessEvents();
    EXPECT_EQ(g_nDialogFilterIndex, 2) << "the dialog starts on the filter chosen last";
    const std::vector<CDocument*> documents = Documents();
    ASSERT_EQ(documents.size(), 1u) << "the untouched new document made way";
    EXPECT_EQ(U8(documents[0]->GetPathName()), path);
    EXPECT_EQ(U8(TitleOf(FrameOf(documents[0]))), "trip.gpx");
    EXPECT_EQ(ActiveChild(), FrameOf(documents[0]));

    // Opened again, the file's window comes forward instead of a second copy.
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    // Shows that the new document is in front, without which the window coming forward below would
    // prove nothing.
    EXPECT_NE(ActiveChild(), FrameOf(documents[0]));
    // Returns the document that is already open for this path. The count stays at two: the file
    // and the new document.
    EXPECT_EQ(app->OpenDocumentFile(Path(path)), documents[0]);
    AfxTestProcessEvents();
    EXPECT_EQ(Documents().size(), 2u);
    EXPECT_EQ(ActiveChild(), FrameOf(documents[0]));
}

TEST_F(DocumentWindowsTest, FileOpenOfSeveralFilesImportsThemAllAsOneUndoStep)
{
    const std::string trip = CopyExample("trip.gpx", "trip.gpx");
    const std::string ridge = CopyExample("ridge.gpx", "ridge.gpx");
    const std::string caches = CopyExample("caches.loc", "caches.loc");
    // Breaks off inside an attribute, so it cannot be read. It stands second of four, which makes
    // the two files behind it show that the import goes on after a failure.
    const std::string broken = m_folder + "/broken.gpx";
    AfxTestWriteFile(broken, "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=");
    g_dialogAnswer = {Path(trip), Path(broken), Path(ridge), Path(caches)};
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    g_dialogAnswer.clear();
    AfxTestProcessEvents();

    const std::vector<CDocument*> documents = Documents();
    ASSERT_EQ(documents.size(), 2u) << "one new document beside the one of the start";
    auto* pDoc = static_cast<CTerraDoc*>(documents.back());
    // The import belongs to none of its files, so the document has no path of its own.
    EXPECT_TRUE(pDoc->GetPathName().IsEmpty());
    EXPECT_EQ(pDoc->WaypointGetCount(), 5) << "three of the trip and two of the ridge";
    EXPECT_EQ(pDoc->RouteGetCount(), 1);
    EXPECT_EQ(pDoc->TrackGetCount(), 2);
    EXPECT_EQ(pDoc->GeocacheGetCount(), 2);
    ASSERT_EQ(app->commandErrors.size(), 1u) << "one report after the others were read";
    EXPECT_NE(app->commandErrors[0].find("broken.gpx"), std::string::npos) << app->commandErrors[0];
    EXPECT_EQ(app->commandErrors[0].find("ridge.gpx"), std::string::npos) << app->commandErrors[0];

    // A single step for all the files: one undo has to take back the 5 waypoints, 1 route, 2
    // tracks and 2 geocaches together.
    ASSERT_EQ(pDoc->GetUndoList().GetCount(), 1);
    pDoc->OnUndo();
    EXPECT_EQ(pDoc->WaypointGetCount() + pDoc->RouteGetCount() + pDoc->TrackGetCount() + pDoc->GeocacheGetCount(), 0);
}

TEST_F(DocumentWindowsTest, HundredsOfFilesChosenAtOnceAllArrive)
{
    constexpr int kFiles = 300;
    const std::string folder = AfxTestFreshFolder("many");
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = folder + "/point-" + std::to_string(i) + ".gpx";
        AfxTestWriteFile(path, "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                               "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"" +
                                   std::to_string(i * 0.001) + "\"><name>P" + std::to_string(i) +
                                   "</name></wpt></gpx>");
        // Added straight to the dialog's answer, which relies on earlier tests having left it
        // empty.
        g_dialogAnswer.push_back(Path(path));
    }
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    g_dialogAnswer.clear();
    auto* pDoc = static_cast<CTerraDoc*>(Documents().back());
    // Each file holds one waypoint at a longitude of its own, from 0 to 0.299, so the count equals
    // the number of files that were read.
    EXPECT_EQ(pDoc->WaypointGetCount(), kFiles);
    EXPECT_EQ(pDoc->GetUndoList().GetCount(), 1);
    EXPECT_TRUE(app->commandErrors.empty());
}

TEST_F(DocumentWindowsTest, AnExampleFileOpensWithItsObjectsAndShowsTheirList)
{
    // Kind 8 asks for geocaches, of which the example has none, so the saved kind cannot be what
    // is shown.
    SetSettingInt(_T("Initial View"), _T("List View"), 8);
    CDocument* pOpened = app->OpenDocumentFile(Path(CopyExample("trip.gpx", "trip.gpx")));
    ASSERT_NE(pOpened, nullptr);
    auto* pDoc = static_cast<CTerraDoc*>(pOpened);
    EXPECT_EQ(pDoc->WaypointGetCount(), 3);
    EXPECT_EQ(pDoc->RouteGetCount(), 1);
    EXPECT_EQ(pDoc->TrackGetCount(), 1);
    EXPECT_FALSE(pDoc->IsModified());
    // No geocaches: the list the document has most of.
    EXPECT_EQ(FrameOf(pDoc)->GetListType(), 1);
    EXPECT_EQ(U8(TitleOf(FrameOf(pDoc))), "trip.gpx");
}

TEST_F(DocumentWindowsTest, AnOpenedFileFillsTheMapAtTheSizeTheWindowGetsBeforeItsFirstPaint)
{
    // Tiles are asked of a closed port here: nothing leaves this machine.
    for (LPCTSTR pszSection : {_T("Map Server\\OpenStreetMap\\0"), _T("Map Server\\OpenStreetMap\\1")})
        AfxGetApp()->WriteProfileString(pszSection, _T("Template"), _T("http://127.0.0.1:9/#SCALE/#X/#Y.png"));
    // Bare positions: the box alone is fitted, without room for symbols or labels.
    app->GetPreferences().m_MapSymbol.SetValue(0);
    app->GetPreferences().m_MapText.SetValue(0);
    // The street map shows the data at the nearest tile level that holds all of it.
    for (const auto& [nMapType, dLeast] : {std::pair{MAP_TYPE_WHITE, 0.8}, std::pair{MAP_TYPE_STREET, 0.4}}) {
        // Neighbouring tile levels differ by a factor of two in scale, so data that just misses
        // the closer level may fill little more than half of the map. That is why the street map
        // has to reach just 0.4 where the white map has to reach 0.8.
        SCOPED_TRACE(nMapType);
        SetSettingInt(_T("Initial View"), _T("Map View"), nMapType);
        ExpectOpenedFileFillsTheMap(dLeast);
        // Closes the documents but keeps the program, so the next map type is tried on a window
        // opened anew with the setting written for it.
        app->CloseAllDocuments(FALSE);
        AfxTestProcessEvents();
    }
}

// A void member and not part of the test body, so that it can run once per map type. Googletest's
// ASSERT macros return from the function they stand in, which needs a void one, and they end this
// check without ending the caller's loop.
void DocumentWindowsTest::ExpectOpenedFileFillsTheMap(double dLeast)
{
    CDocument* pOpened = app->OpenDocumentFile(Path(CopyExample("trip.gpx", "trip.gpx")));
    ASSERT_NE(pOpened, nullptr);
    auto* pDoc = static_cast<CTerraDoc*>(pOpened);
    // The map waited for its frame's layout to frame the data, and nothing is left waiting.
    if (CMapView* pMap = ViewOf<CMapView>(pDoc)) {
        EXPECT_FALSE(pMap->m_bInitialZoomHeld);
        EXPECT_FALSE(pMap->m_bInitialZoomPending);
        EXPECT_TRUE(pMap->m_bInitialZoomKept);
    }
    // The panes are laid out again before anything was painted: the map gets narrower.
    CQuorvelMDIChildWnd* pChild = FrameOf(pDoc);
    CRect rcChild;
    pChild->GetClientRect(&rcChild);
    // Leaves 260 for the bar and the map, so the map should end up about 252 wide. The assertion
    // on more than 200 below checks that this layout was applied.
    pChild->GetSplitter().SetColumnInfo(0, rcChild.Width() - 260, 10);
    pChild->GetSplitter().RecalcLayout();
    AfxTestProcessEvents();
    CMapView* pMap = ViewOf<CMapView>(pDoc);
    ASSERT_NE(pMap, nullptr);
    CRect rc;
    pMap->GetClientRect(&rc);
    ASSERT_GT(rc.Width(), 200);
    double dSouth = 0, dWest = 0, dNorth = 0, dEast = 0;
    BOOL bAny = FALSE, bExtent = FALSE;
    CString strError;
    ASSERT_TRUE(pDoc->GetBounds(dSouth, dWest, dNorth, dEast, bAny, bExtent, strError));
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The south-west and north-east corners are enough to span the box on the screen. Absolute
    // differences are used below because screen y grows downwards while latitude grows upwards.
    ASSERT_TRUE(pMap->LatLonToScreen(dSouth, dWest, x1, y1, strError));
    ASSERT_TRUE(pMap->LatLonToScreen(dNorth, dEast, x2, y2, strError));
    // The box fills the map in its tighter direction, inside the window.
    const double dFill = std::max(std::abs(x2 - x1) / rc.Width(), std::abs(y2 - y1) / rc.Height());
    // The larger of the two shares counts. A box of 225 by 90 in a map of 250 by 600 gives 0.9
    // across and 0.15 down, so 0.9.
    EXPECT_GT(dFill, dLeast) << "box " << x1 << "," << y1 << " - " << x2 << "," << y2 << " in " << rc.Width() << "x"
                             << rc.Height();
    // A share above 1 would mean a box larger than the window, with some of the data cut off.
    EXPECT_LE(dFill, 1.0);
}

TEST_F(DocumentWindowsTest, OnlyRegularFilesOfTheFourTypesAreTakenFromADrop)
{
    // Comes first because it also creates m_folder, which the files and links below are placed in.
    const std::string trip = CopyExample("trip.gpx", "trip.gpx");
    struct Case
    {
        const char* name;
        std::string path;
        bool bAccepted;
    };
    // The content is a single letter, as the outcome depends on the name and the kind of file and
    // not on what is in it.
    auto touch = [&](const std::string& name) {
        AfxTestWriteFile(m_folder + "/" + name, "x");
        return m_folder + "/" + name;
    };
    std::filesystem::create_directory(m_folder + "/folder.gpx");
    std::filesystem::create_symlink(trip, m_folder + "/trip-link");
    std::filesystem::create_symlink(m_folder + "/gone.gpx", m_folder + "/dangling.gpx");
    // The link has an accepted extension but its target has not, so it is refused once it has been
    // followed.
    std::filesystem::create_symlink(touch("notes.txt"), m_folder + "/notes.gpx");
    const Case cases[] = {
        {"gpx", trip, true},
        {"upper case", touch("TRIP.GPX"), true},
        {"mixed case zip", touch("walks.Zip"), true},
        {"gpz", touch("a.gpz"), true},
        {"loc", touch("caches.loc"), true},
        {"photo", touch("photo.jpg"), false},
        {"kmz", touch("earth.kmz"), false},
        {"fit", touch("ride.fit"), false},
        {"no extension", touch("trip"), false},
        {"desktop entry", touch("trip.desktop"), false},
        {"folder", m_folder + "/folder.gpx", false},
        {"missing", m_folder + "/missing.gpx", false},
        {"link to a gpx file", m_folder + "/trip-link", true},
        {"link to a missing file", m_folder + "/dangling.gpx", false},
        {"gpx link to a text file", m_folder + "/notes.gpx", false},
    };
    for (const Case& c : cases) {
        CString strName = Path(c.path);
        // Links are followed before the name is checked. So trip-link, which has no extension, is
        // accepted for its target trip.gpx. An empty result means there is nothing to follow, and
        // the name is used as it stands.
        const CString strTarget = CSolvantricMDIFrameWnd::ExpandShortcut(strName);
        if (!strTarget.IsEmpty())
            strName = strTarget;
        EXPECT_EQ(CSolvantricMDIFrameWnd::ValidatePathname(strName) != FALSE, c.bAccepted) << c.name;
    }
    EXPECT_EQ(U8(CSolvantricMDIFrameWnd::ExpandShortcut(Path(m_folder + "/trip-link"))), trip);
    EXPECT_TRUE(CSolvantricMDIFrameWnd::ExpandShortcut(Path(trip)).IsEmpty());
}

TEST_F(DocumentWindowsTest, ADropOpensEachAcceptedFileInTheOrderOfTheDrop)
{
    const std::string trip = CopyExample("trip.gpx", "trip.gpx");
    const std::string ridge = CopyExample("ridge.gpx", "ridge.GPX");
    const std::string photo = m_folder + "/photo.jpg";
    AfxTestWriteFile(photo, "x");
    // Opened through the link, the document is expected to carry the path of the target and not
    // that of the link.
    std::filesystem::create_symlink(ridge, m_folder + "/ridge-link");
    const CString strFiles[] = {Path(trip), Path(photo), Path(m_folder + "/ridge-link")};
    // These pointers lead into strFiles, which therefore has to stay alive until the message has
    // been handled.
    LPCTSTR files[] = {strFiles[0], strFiles[1], strFiles[2]};
    // Sent, so the drop has been taken in when the call returns. The photo in the middle must be
    // left out without stopping the link that follows it.
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxMakeDropFiles(files, 3, POINT{10, 10})), 0);
    AfxTestProcessEvents();
    std::vector<std::string> opened;
    for (CDocument* pDoc : Documents())
        opened.push_back(U8(pDoc->GetPathName()));
    EXPECT_EQ(opened, (std::vector<std::string>{trip, ridge}));
    EXPECT_EQ(ActiveChild(), FrameOf(Documents().back()));
}

TEST_F(DocumentWindowsTest, EveryFileOnTheCommandLineOpensInAWindowOfItsOwn)
{
    const std::string ridge = CopyExample("ridge.gpx", "ridge.gpx");
    const std::string caches = CopyExample("caches.loc", "caches.loc");
    // The files are written before this, since they are read during the start. The order of the
    // arguments is the order expected of the documents.
    StartWithArguments({Path(ridge), Path(caches)});
    std::vector<std::string> opened;
    for (CDocument* pDoc : Documents())
        opened.push_back(U8(pDoc->GetPathName()));
    EXPECT_EQ(opened, (std::vector<std::string>{ridge, caches})) << "no new document beside them";
    EXPECT_EQ(static_cast<CTerraDoc*>(Documents().front())->WaypointGetCount(), 2);
    EXPECT_EQ(ActiveChild(), FrameOf(Documents().back()));
}

// Records, with each error report, how many documents were open when it came.
class CCountingApp : public CProgramTestApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        // Counted before the base class handles the dialog, so the number is that of the moment
        // the report came.
        int nDocuments = 0;
        POSITION pos = GetFirstDocTemplatePosition();
        // Looks at the first template alone, the same one the fixture takes as docTemplate.
        // Without a template the count stays 0.
        if (CDocTemplate* pTemplate = pos ? GetNextDocTemplate(pos) : nullptr)
            for (POSITION doc = pTemplate->GetFirstDocPosition(); doc; pTemplate->GetNextDoc(doc))
                ++nDocuments;
        documentsAtReport.push_back(nDocuments);
        return CProgramTestApp::DoServiceDialog(dlg);
    }
    // One entry for each dialog, so its length also tells how many came.
    std::vector<int> documentsAtReport;
};

// Notes what an update handler says about a command, so its state can be asked for without a menu
// or toolbar.
class CUndoEnabledState : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override
    {
        bEnabled = bOn != FALSE;
        // DoUpdate looks at this flag to see whether a handler has decided. Were it not set,
        // DoUpdate would call Enable once more, by whether a handler for the command exists, and
        // overwrite the answer.
        m_bEnableChanged = TRUE;
    }
    bool bEnabled = false;
};

TEST_F(DocumentWindowsTest, ManyFilesOnTheCommandLineOpenInTheirOrderAndAFailedOneIsReportedAtItsTurn)
{
    m_folder = AfxTestFreshFolder("many");
    const std::string kGpx = "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                             "version=\"1.1\" creator=\"t\">";
    constexpr int kFiles = 12;
    // File 4 cannot be read, for want of its closing tags, and file 7 holds a waypoint and no
    // track. The others hold one track each.
    constexpr int kBroken = 4;
    constexpr int kWaypoints = 7;
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "file" + std::to_string(i) + ".gpx";
        std::string body;
        if (i == kBroken)
            body = "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>";
        else if (i == kWaypoints)
            body = "<wpt lat=\"46\" lon=\"7\"><name>Hut</name></wpt></gpx>";
        else {
            body = "<trk><name>Track " + std::to_string(i) + "</name><trkseg>";
            // File i gets i + 1 points, all at elevation 100 + i, so a track found in the wrong
            // document is noticed: file 5 has six points at 105.
            for (int j = 0; j <= i; ++j)
                body += "<trkpt lat=\"46." + std::to_string(j) + "\" lon=\"7\"><ele>" + std::to_string(100 + i) +
                        "</ele></trkpt>";
            body += "</trkseg></trk></gpx>";
        }
        paths.push_back(m_folder + "/" + name);
        AfxTestWriteFile(paths.back(), kGpx + body);
        if (i != kBroken)
            expected.push_back(paths.back());
    }
    std::vector<CString> arguments;
    for (const std::string& path : paths)
        arguments.push_back(Path(path));
    CCountingApp* pApp = StartWithArguments<CCountingApp>(arguments);

    std::vector<std::string> opened;
    for (CDocument* pDoc : Documents()) {
        opened.push_back(U8(pDoc->GetPathName()));
        EXPECT_NE(FrameOf(pDoc), nullptr) << opened.back();
    }
    ASSERT_EQ(opened, expected);
    for (size_t i = 0; i < expected.size(); ++i) {
        auto* pDoc = static_cast<CTerraDoc*>(Documents()[i]);
        // The broken file has no document, so from there on the positions lag by one: document 3
        // is file 3, but document 4 is file 5.
        const int nFile = static_cast<int>(i < kBroken ? i : i + 1);
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(U8(pDoc->GetTitle()), "file" + std::to_string(nFile) + ".gpx");
        EXPECT_FALSE(pDoc->IsModified());
        if (nFile == kWaypoints) {
            EXPECT_EQ(pDoc->WaypointGetCount(), 1);
            continue;
        }
        ASSERT_EQ(pDoc->TrackGetCount(), 1);
        const CTrack* pTrack = pDoc->m_pTrackList->GetHead();
        EXPECT_EQ(U8(pTrack->m_strName), "Track " + std::to_string(nFile));
        ASSERT_EQ(pTrack->GetPointCount(), nFile + 1);
        // The index nFile is that of the last point, since the track has nFile + 1 of them.
        EXPECT_EQ(pTrack->GetPoint(__LINE__, nFile)->GetElevation(), 100.0f + static_cast<float>(nFile));
    }
    ASSERT_EQ(app->commandErrors.size(), 1u);
    EXPECT_NE(app->commandErrors.front().find("file4.gpx"), std::string::npos) << app->commandErrors.front();
    // The report comes at the file's turn, while its own document is still being made.
    EXPECT_EQ(pApp->documentsAtReport, std::vector<int>{kBroken + 1});

    BOOL bMaximized = FALSE;
    EXPECT_EQ(frame->MDIGetActive(&bMaximized), FrameOf(Documents().back()));
    EXPECT_TRUE(bMaximized);
    CUndoEnabledState undo;
    undo.m_nID = 57643;
    // Sends the query through the frame, along the route a menu item would take.
    undo.DoUpdate(frame, TRUE);
    EXPECT_FALSE(undo.bEnabled) << "the read of a file is no step to undo";
}

// A file on the command line opens in a window of its own, several in front of one another;
// File Open of several files opens them in one. Opening from the command line paints the
// documents' windows no more often than File Open, and of them only the one in front.
TEST_F(DocumentWindowsTest, FilesOnTheCommandLinePaintTheirWindowsNoMoreOftenThanFileOpen)
{
    for (const int nFiles : {1, 10, 50}) {
        for (const bool bWaypoint : {false, true}) {
            SCOPED_TRACE(std::to_string(nFiles) + (bWaypoint ? " files with a waypoint" : " files"));
            const std::string folder = AfxTestFreshFolder("paints");
            std::vector<CString> paths;
            for (int i = 0; i < nFiles; ++i) {
                std::string text = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                                   "xmlns=\"http://www.topografix.com/GPX/1/1\">";
                if (bWaypoint)
                    text += "<wpt lat=\"45.5\" lon=\"7\"><name>Start " + std::to_string(i) + "</name></wpt>";
                text += "<trk><name>Track " + std::to_string(i) + "</name><trkseg>";
                for (int j = 0; j < 200; ++j)
                    text += "<trkpt lat=\"" + std::to_string(45.5 + i * 0.01 + j * 0.0001) + "\" lon=\"" +
                            std::to_string(7.0 + j * 0.0002) + "\"><ele>300</ele></trkpt>";
                text += "</trkseg></trk></gpx>";
                const std::string path = folder + "/track" + std::to_string(i) + ".gpx";
                AfxTestWriteFile(path, text);
                paths.push_back(Path(path));
            }

            int nFileOpen = 0;
            {
                // Counts for as long as it lives. The braces end it before the documents are
                // closed, so that closing them does not add to the number.
                AfxTestChildPaints paints;
                g_dialogAnswer = paths;
                frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
                g_dialogAnswer.clear();
                AfxTestProcessEvents();
                nFileOpen = paints.Count();
            }
            // Both ways start with no documents open, so the two counts can be compared.
            app->CloseAllDocuments(FALSE);
            AfxTestProcessEvents();

            // As a start does once its frame is on the screen.
            AfxTestChildPaints paints;
            app->m_arguments = paths;
            app->ProcessCommandLine();
            AfxTestProcessEvents();
            ASSERT_EQ(Documents().size(), static_cast<size_t>(nFiles));
            // A count of zero here would mean that the counter saw nothing, and the comparison
            // after it would say little.
            EXPECT_GT(nFileOpen, 0);
            EXPECT_LE(paints.Count(), nFileOpen);
            EXPECT_EQ(paints.Painted(), std::vector<HWND>{ActiveChild()->GetSafeHwnd()});
            app->CloseAllDocuments(FALSE);
            AfxTestProcessEvents();
        }
    }
}

// Records each message as it comes: what it says, how many documents were open then and
// whether it came on the user-interface thread.
class CMessageOrderApp : public CProgramTestApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        // The base class adds the text of an error report to commandErrors. If the list has grown,
        // the last entry is what this dialog said; for other dialogs the name of the type is
        // recorded instead.
        const size_t nBefore = commandErrors.size();
        const INT_PTR nAnswer = CProgramTestApp::DoServiceDialog(dlg);
        Record(commandErrors.size() > nBefore ? commandErrors.back() : std::string(typeid(dlg).name()));
        return nAnswer;
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nHelp) override
    {
        Record(U8(CString(lpszPrompt)));
        return CProgramTestApp::DoMessageBox(lpszPrompt, nType, nHelp);
    }
    void Record(const std::string& text)
    {
        // A message from another thread gets a prefix, which makes its line differ from one that
        // came on the user-interface thread.
        std::string line = AfxIsUserInterfaceThread() ? "" : "(on another thread) ";
        int nDocuments = 0;
        // The document list is walked on the user-interface thread alone; a message from elsewhere
        // is recorded with a count of 0.
        if (AfxIsUserInterfaceThread()) {
            POSITION pos = GetFirstDocTemplatePosition();
            if (CDocTemplate* pTemplate = pos ? GetNextDocTemplate(pos) : nullptr)
                for (POSITION doc = pTemplate->GetFirstDocPosition(); doc; pTemplate->GetNextDoc(doc))
                    ++nDocuments;
        }
        // Messages may come from more than one thread, so adding to the shared list is done under
        // the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        messages.push_back(line + std::to_string(nDocuments) + " open: " + text);
    }
    std::vector<std::string> messages;

private:
    std::mutex m_mutex;
};

TEST_F(DocumentWindowsTest, FilesOnTheCommandLineOpenAsTheyDoWhenReadOneByOne)
{
    m_folder = AfxTestFreshFolder("ahead");
    const std::string kGpx = "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                             "xmlns:o=\"http://www.topografix.com/GPX/gpx_overlay/0/5\" "
                             "xmlns:s=\"http://www.topografix.com/GPX/gpx_style/0/2\" "
                             "xmlns:x=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" version=\"1.1\" "
                             "creator=\"t\">";
    const std::string kTrack = "<trk><name>Walk</name><trkseg><trkpt lat=\"46.1\" lon=\"7\"><ele>500</ele>"
                               "<time>2024-05-01T08:00:00Z</time></trkpt><trkpt lat=\"46.2\" lon=\"7.1\"/></trkseg>"
                               "</trk>";
    // The kinds of file that take different ways through the reading. repair.xml has blank lines
    // before the XML declaration, which XML does not allow; fails.gpx lacks its closing tags;
    // late.gpx holds 23:00 on 31 December 9999 at five hours behind UTC, which is 04:00 UTC in the
    // year 10000.
    const struct
    {
        const char* name;
        std::string text;
        bool bFolder = false;
    } files[] = {
        {"plain.gpx", kGpx + kTrack + "</gpx>"},
        {"waypoint.gpx",
         kGpx + "<wpt lat=\"46\" lon=\"7\"><name>Hut</name><sym>Flag, Blue</sym></wpt>" + kTrack + "</gpx>"},
        {"route.gpx", kGpx + "<wpt lat=\"46\" lon=\"7\"><name>Hut</name></wpt><rte><name>Up</name>"
                             "<rtept lat=\"46\" lon=\"7\"><name>Hut</name></rtept>"
                             "<rtept lat=\"46.3\" lon=\"7.2\"><name>Top</name></rtept>"
                             "<rtept lat=\"46\" lon=\"7\"><name>Hut</name></rtept></rte></gpx>"},
        {"extensions.gpx",
         kGpx + "<wpt lat=\"46\" lon=\"7\"><name>Hut</name><extensions><o:label><o:sym>Anchor</o:sym></o:label>"
                "<x:WaypointExtension><x:Proximity>20</x:Proximity></x:WaypointExtension></extensions></wpt>"
                "<trk><name>Lined</name><type>Hike</type><extensions><o:point lat=\"46.15\" lon=\"7.05\"/><s:line>"
                "<s:color>ff0000</s:color></s:line></extensions><trkseg><trkpt lat=\"46.1\" lon=\"7\"/>"
                "<trkpt lat=\"46.2\" lon=\"7.1\"/></trkseg></trk></gpx>"},
        {"repair.xml", "\r\n\r\n  \n" + kGpx + "<wpt lat=\"46\" lon=\"7\"><name>Fixed</name></wpt></gpx>"},
        {"fails.gpx", kGpx + "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>"},
        {"late.gpx", kGpx + "<trk><trkseg><trkpt lat=\"46\" lon=\"7\"><time>9999-12-31T23:00:00-05:00</time>"
                            "</trkpt></trkseg></trk></gpx>"},
        {"folder.gpx", "", true},
        {"last.gpx", kGpx + kTrack + "</gpx>"},
    };
    std::vector<CString> arguments;
    for (const auto& file : files) {
        if (file.bFolder)
            std::filesystem::create_directory(m_folder + "/" + file.name);
        else
            AfxTestWriteFile(m_folder + "/" + file.name, file.text);
        arguments.push_back(Path(m_folder + "/" + file.name));
    }
    // The windows in their order, each document's objects as it saves them, the active window,
    // and the messages in the order they came.
    const auto opened = [&](CMessageOrderApp* pApp) {
        std::string text;
        for (CDocument* pDoc : Documents()) {
            auto* pTerraDoc = static_cast<CTerraDoc*>(pDoc);
            text += "window " + U8(TitleOf(FrameOf(pDoc))) + " " + U8(pDoc->GetPathName()) + " modified " +
                    std::to_string(pDoc->IsModified()) + "\n";
            // Each document is written out and its text added whole, so a difference in any saved
            // object shows up in the comparison. The second run writes over the first one's files,
            // whose text has already been read.
            const std::string saved = m_folder + "/saved/" + U8(pDoc->GetTitle());
            std::filesystem::create_directories(m_folder + "/saved");
            CString strError;
            EXPECT_TRUE(pTerraDoc->WriteGPXFile(Path(saved), strError)) << U8(strError);
            text += AfxTestReadFile(saved);
        }
        BOOL bMaximized = FALSE;
        CWnd* pActive = frame->MDIGetActive(&bMaximized);
        text += "active " + (pActive ? U8(TitleOf(pActive)) : std::string("none")) + " " + std::to_string(bMaximized) +
                "\n";
        for (const std::string& message : pApp->messages)
            text += "message " + message + "\n";
        for (const std::string& report : reports)
            text += "report " + report + "\n";
        return text;
    };

    // Emptied before each of the two runs, since the reports become part of the text that is
    // compared.
    reports.clear();
    const std::string ahead = opened(StartWithArguments<CMessageOrderApp>(arguments));
    reports.clear();
    // The second run gets just the first file from the command line and opens the others one call
    // after another, which gives the order that the first run must match.
    CMessageOrderApp* pApp = StartWithArguments<CMessageOrderApp>({arguments.front()});
    for (size_t i = 1; i < arguments.size(); ++i)
        app->OpenDocumentFile(arguments[i]);
    // Opening the files singly leaves this step out, so the test takes it by hand to bring both
    // runs to the same state.
    if (auto* pDoc = DYNAMIC_DOWNCAST(CTerraDoc, frame->GetActiveDocument()))
        pDoc->ViewLastCommandInList(kCommandOpenGPXFile);
    AfxTestProcessEvents();
    const std::string oneByOne = opened(pApp);
    // Equal texts alone would also result if both runs went wrong in the same way, so the lines
    // after this look for particular windows and messages.
    EXPECT_EQ(ahead, oneByOne);

    // What the table is for: each kind has its window, or its message at its turn.
    for (const char* part :
         {"window plain.gpx", "window route.gpx", "window extensions.gpx", "window repair.xml", "window last.gpx",
          "repaired problems", "fails.gpx", "outside the years", "folder.gpx is a folder, not a file."})
        EXPECT_NE(oneByOne.find(part), std::string::npos) << part << " in\n" << oneByOne;
    // A file that failed and a folder must leave no window behind, and the folder is to be named
    // as one and not reported as a refused access.
    for (const char* part : {"window fails.gpx", "window folder.gpx", "denied"})
        EXPECT_EQ(oneByOne.find(part), std::string::npos) << part << " in\n" << oneByOne;
}

} // namespace
