// The application object: the message loop with idle processing, exceptions that leave it,
// the recent-file list in the profile and in the menu, and the command line.

#include "WndTestSupport.h"
#include "afx/AfxConv.h"
#include "afx/AfxException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs small applications built on CWinApp, or calls their members directly, and compares what
// they did with what was expected. CIdleApp is the common base: its OnIdle, its exception hook and
// the handlers of CLoopWnd append to one m_events vector, so the vector shows the order in which
// the loop did things. A test that calls Run needs something to post the quit: the idle override
// at the end of its second round, or the loss of the main window. The application must outlive its
// window, and m_pMainWnd must not be left pointing at a window that is gone. Strings pass through
// U8, so they are compared and printed as UTF-8.
std::string U8(const CString& s)
{
    return AfxStringToUtf8(s);
}

constexpr UINT kMsgPoke = WM_APP + 1;
constexpr UINT kMsgThrow = WM_APP + 2;
constexpr UINT kMsgThrowMfc = WM_APP + 3;

// Records the idle counts; at the end of the first idle round it posts a message (so a new
// round starts at 0), at the end of the second it quits with 5.
class CIdleApp : public CWinApp
{
public:
    CIdleApp() : CWinApp(_T("WndIdleTest")) {}

    std::vector<std::string> m_events;
    int m_nRounds = 0;
    bool m_bExitInstance = false;
    int m_nWndProcExceptions = 0;

    // One round is three calls: counts 0 and 1 return TRUE to ask for more, count 2 returns FALSE
    // and lets the loop wait. The base version is not called, so the events come from this
    // override alone.
    BOOL OnIdle(LONG lCount) override
    {
        m_events.push_back("idle:" + std::to_string(lCount));
        if (lCount < 2)
            return TRUE;
        // The round counter moves only at count 2. Round 1 needs m_pMainWnd for the post, so a
        // loop run with this class must have a main window before its first idle call.
        if (++m_nRounds == 1)
            m_pMainWnd->PostMessage(kMsgPoke);
        else if (m_nRounds == 2)
            AfxPostQuitMessage(5);
        return FALSE;
    }
    int ExitInstance() override
    {
        m_bExitInstance = true;
        return CWinApp::ExitInstance();
    }
    // Takes the place of the base's reporting: the message number is recorded and 0 becomes the
    // handler's result. pMsg may be null, which is recorded as message 0.
    LRESULT ProcessWndProcException(CException*, const MSG* pMsg) override
    {
        m_events.push_back("exception:" + std::to_string(pMsg ? pMsg->message : 0));
        ++m_nWndProcExceptions;
        return 0;
    }
};

class CLoopWnd : public CWnd
{
public:
    // Must be set before a poke can arrive, since OnPoke uses it without a check.
    CIdleApp* m_pApp = nullptr;

protected:
    afx_msg LRESULT OnPoke(WPARAM, LPARAM)
    {
        m_pApp->m_events.push_back("poke");
        return 0;
    }
    // An int is not a CException, so ProcessWndProcException cannot take it, and it has to travel
    // out through Run to the test's catch (int).
    afx_msg LRESULT OnThrow(WPARAM, LPARAM) { throw 42; }
    // Thrown by pointer, as MFC exceptions are, which is the form ProcessWndProcException
    // receives.
    afx_msg LRESULT OnThrowMfc(WPARAM, LPARAM) { throw new CNotSupportedException; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoopWnd, CWnd)
    ON_MESSAGE(kMsgPoke, OnPoke)
    ON_MESSAGE(kMsgThrow, OnThrow)
    ON_MESSAGE(kMsgThrowMfc, OnThrowMfc)
END_MESSAGE_MAP()

// An application with its main window, for one run of the loop.
struct LoopFixture
{
    // Declared before the window, so it is destroyed after it and the window's m_pApp stays valid
    // for the window's whole life.
    CIdleApp app;
    CLoopWnd wnd;

    LoopFixture()
    {
        // Set before CreateEx, so that no message handled during creation can meet a null m_pApp.
        wnd.m_pApp = &app;
        wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &wnd;
    }
    // The body runs before the members are destroyed, so the application has let go of the window
    // by the time the window goes.
    ~LoopFixture() { app.m_pMainWnd = nullptr; }
};

TEST(WinAppTest, RunCallsOnIdleWithRisingCountsUntilItSaysEnoughAndAgainAfterAMessage)
{
    LoopFixture f;
    CIdleApp& app = f.app;
    CLoopWnd& wnd = f.wnd;
    EXPECT_EQ(&app, AfxGetApp());
    EXPECT_EQ(&wnd, AfxGetMainWnd());

    EXPECT_EQ(5, app.Run());
    EXPECT_TRUE(app.m_bExitInstance);
    // The FALSE at count 2 ends round 1 and the loop waits; the posted poke wakes it, and the
    // count starts again at 0. The second count 2 posts quit code 5, which Run returns.
    EXPECT_EQ((std::vector<std::string>{"idle:0", "idle:1", "idle:2", "poke", "idle:0", "idle:1", "idle:2"}),
              app.m_events);
}

// Ends a loop that waits for nothing, and says so.
class CWatchedWnd : public CLoopWnd
{
protected:
    afx_msg void OnTimer(UINT_PTR)
    {
        // Killed first, so a second tick cannot add another event. Code 6 differs from the 5 of
        // the idle path, so a run ended by the timer fails on both the result and the events.
        KillTimer(1);
        m_pApp->m_events.push_back("timer");
        AfxPostQuitMessage(6);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWatchedWnd, CLoopWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// A window manager's late resize of the main window is news from outside, as a message is: the
// idle work runs again after it.
TEST(WinAppTest, IdleWorkRunsAgainAfterTheMainWindowIsResized)
{
    // Differs from CIdleApp in the end of round 1: it resizes the window and posts nothing, so a
    // second round can only come from the resize.
    class CResizedApp : public CIdleApp
    {
    public:
        BOOL OnIdle(LONG lCount) override
        {
            m_events.push_back("idle:" + std::to_string(lCount));
            if (lCount < 2)
                return TRUE;
            if (++m_nRounds == 1) {
                m_pMainWnd->MoveWindow(0, 0, 40, 30);
                m_events.push_back("resized");
            } else {
                AfxPostQuitMessage(5);
            }
            return FALSE;
        }
    };
    CResizedApp app;
    // Without the new round the loop would wait for ever: a late timer ends it, and is told.
    CWatchedWnd wnd;
    wnd.m_pApp = &app;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &wnd;
    // 60 * 1000 milliseconds is one minute, far longer than two idle rounds take, so the timer is
    // not expected in a passing run.
    wnd.SetTimer(1, 60 * 1000, nullptr);
    EXPECT_EQ(5, app.Run());
    app.m_pMainWnd = nullptr;
    EXPECT_EQ((std::vector<std::string>{"idle:0", "idle:1", "idle:2", "resized", "idle:0", "idle:1", "idle:2"}),
              app.m_events);
}

TEST(WinAppTest, RunEndsAtOnceWithoutAMainWindow)
{
    CIdleApp app;
    // With m_pMainWnd null, Run gives 0 and still passes through ExitInstance. The empty event
    // list shows that no idle call came first, which matters because OnIdle would use the null
    // pointer after its third call.
    EXPECT_EQ(0, app.Run());
    EXPECT_TRUE(app.m_bExitInstance);
    EXPECT_TRUE(app.m_events.empty());
}

TEST(WinAppTest, AnMfcExceptionInAHandlerIsReportedAndTheLoopGoesOn)
{
    LoopFixture f;
    // Posted before Run, so it is already queued when the loop starts and its exception is
    // recorded ahead of the first idle count, at index 0. The result 5 then proves that both idle
    // rounds still followed.
    f.wnd.PostMessage(kMsgThrowMfc);
    EXPECT_EQ(5, f.app.Run());
    EXPECT_EQ(1, f.app.m_nWndProcExceptions);
    EXPECT_EQ("exception:" + std::to_string(kMsgThrowMfc), f.app.m_events.at(0));
}

TEST(WinAppTest, AnyOtherExceptionLeavesRunWithoutExitInstance)
{
    LoopFixture f;
    f.wnd.PostMessage(kMsgThrow);
    try {
        f.app.Run();
        // Reached only if Run returns normally; without it a swallowed exception would let the
        // test pass this part.
        ADD_FAILURE() << "Run returned";
    } catch (int n) {
        EXPECT_EQ(42, n);
    }
    EXPECT_FALSE(f.app.m_bExitInstance);
}

TEST(WinAppTest, DestroyingTheMainWindowEndsTheLoop)
{
    CIdleApp app;
    class CClosingMain : public CWnd
    {
    public:
        // Sees the poke before it is dispatched. The close is posted, not sent, so the window is
        // not destroyed while the poke is still being handled; FALSE lets the poke go on to its
        // normal dispatch.
        BOOL PreTranslateMessage(MSG* pMsg) override
        {
            if (pMsg->message == kMsgPoke)
                PostMessage(WM_CLOSE);
            return FALSE;
        }
    };
    CClosingMain wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &wnd;
    // The first idle round pokes; the poke closes the window, which posts the quit.
    app.Run();
    // Both pointers are cleared by the destruction itself, so this test has no need to reset
    // m_pMainWnd at its end.
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(nullptr, app.m_pMainWnd);
}

// A bar-like child: at each idle update it asks its frame about command 300 for a button
// window of its own, as a toolbar does for its buttons.
class CUpdatingBar : public CWnd
{
public:
    CWnd m_button;
    int m_nUpdates = 0;

protected:
    // Fills a CCmdUI by hand and routes it to the parent. The frame's OnUpdate300 then calls
    // Enable and SetText, which act on m_button because m_pOther names it. The TRUE asks for the
    // element to be disabled if nobody handles the command.
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM)
    {
        ++m_nUpdates;
        CCmdUI state;
        state.m_nID = 300;
        state.m_pOther = &m_button;
        state.DoUpdate(GetParent(), TRUE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdatingBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

class CUpdatingFrame : public CWnd
{
public:
    BOOL m_bEnable = TRUE;

protected:
    afx_msg void OnUpdate300(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(m_bEnable);
        pCmdUI->SetText(m_bEnable ? _T("On") : _T("Off"));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdatingFrame, CWnd)
    ON_UPDATE_COMMAND_UI(300, OnUpdate300)
END_MESSAGE_MAP()

TEST(WinAppTest, IdleTimeUpdatesTheElementsOfTheMainWindowsBars)
{
    CIdleApp app;
    CUpdatingFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, _T("frame"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CUpdatingBar bar;
    ASSERT_TRUE(bar.Create(nullptr, _T("bar"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &frame, 59392));
    ASSERT_TRUE(bar.m_button.Create(nullptr, _T("?"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &bar, 300));
    app.m_pMainWnd = &frame;

    frame.m_bEnable = FALSE;
    // The qualified call passes over CIdleApp's override and runs the base's idle work once,
    // without a loop.
    EXPECT_TRUE(app.CWinApp::OnIdle(0));
    EXPECT_FALSE(bar.m_button.IsWindowEnabled());
    CString strText;
    bar.m_button.GetWindowText(strText);
    EXPECT_EQ("Off", U8(strText));
    frame.m_bEnable = TRUE;
    app.CWinApp::OnIdle(0);
    EXPECT_TRUE(bar.m_button.IsWindowEnabled());
    EXPECT_FALSE(app.CWinApp::OnIdle(1)); // the second call has no update and wants no more
    // Two updates for three idle calls: one for each call with count 0, none for count 1.
    EXPECT_EQ(2, bar.m_nUpdates);
    app.m_pMainWnd = nullptr;
}

TEST(WinAppTest, TheRecentFileListPutsTheLatestFirstAndKeepsItsSize)
{
    // Room for three. After a, b, c the order is c, b, a; adding a again moves it up to give a, c,
    // b. A is a different path, so the list becomes A, a, c with b lost, and d then pushes out c.
    CRecentFileList list(0, _T("Recent File List"), _T("File%d"), 3);
    for (const TCHAR* pszPath : {_T("/data/a.gpx"), _T("/data/b.gpx"), _T("/data/c.gpx"), _T("/data/a.gpx"),
                                 _T("/data/A.gpx"), _T("/data/d.gpx")})
        list.Add(pszPath);
    // Paths differ by case here; the oldest falls off.
    EXPECT_EQ("/data/d.gpx", U8(list[0]));
    EXPECT_EQ("/data/A.gpx", U8(list[1]));
    EXPECT_EQ("/data/a.gpx", U8(list[2]));
    // Removing the first entry moves the others up, so the last slot becomes empty.
    list.Remove(0);
    EXPECT_EQ("/data/A.gpx", U8(list[0]));
    EXPECT_TRUE(list[2].IsEmpty());
}

TEST(WinAppTest, TheRecentFileListIsKeptInTheProfile)
{
    CIdleApp app;
    app.SetRegistryKey(_T("Solvantric")); // the store keeps the maker's key
    app.LoadStdProfileSettings(4);
    app.AddToRecentFileList(_T("/trips/one.gpx"));
    app.AddToRecentFileList(_T("/trips/two.gpx"));
    app.ExitInstance(); // writes the list
    // The profile names count from 1 and the list from 0: File1 holds entry 0, the latest file.
    EXPECT_EQ("/trips/two.gpx", U8(app.GetProfileString(_T("Recent File List"), _T("File1"))));
    EXPECT_EQ("/trips/one.gpx", U8(app.GetProfileString(_T("Recent File List"), _T("File2"))));

    // A separate object with the same section, name format and size, so its entries can only have
    // come from the profile.
    CRecentFileList reread(0, _T("Recent File List"), _T("File%d"), 4);
    reread.ReadList();
    EXPECT_EQ("/trips/two.gpx", U8(reread[0]));
    EXPECT_EQ("/trips/one.gpx", U8(reread[1]));
    EXPECT_TRUE(reread[2].IsEmpty());
}

TEST(WinAppTest, RecentFileNamesAreShortenedForTheMenu)
{
    struct Case
    {
        const TCHAR* pszPath;
        const TCHAR* pszCurDir;
        int nMaxLength;
        const TCHAR* pszShown;
    };
    // The long path has 33 characters. With 25 allowed, "/home/.../summer/trip.gpx" fits exactly;
    // with 24 "summer" goes too, leaving 18 characters; with 17 only the name is left. The last
    // case shows that the name is not cut: its 25 characters stay although 12 are allowed. A file
    // in the current directory loses the directory part.
    const Case cases[] = {
        {_T("/home/u/trip.gpx"), _T("/other/"), 30, _T("/home/u/trip.gpx")},
        {_T("/home/u/trip.gpx"), _T("/home/u/"), 30, _T("trip.gpx")},
        {_T("/home/u/maps/2024/summer/trip.gpx"), _T("/x/"), 25, _T("/home/.../summer/trip.gpx")},
        {_T("/home/u/maps/2024/summer/trip.gpx"), _T("/x/"), 24, _T("/home/.../trip.gpx")},
        {_T("/home/u/maps/2024/summer/trip.gpx"), _T("/x/"), 17, _T("trip.gpx")},
        {_T("/home/u/maps/a-very-long-trip-name.gpx"), _T("/x/"), 12, _T("a-very-long-trip-name.gpx")},
    };
    for (const Case& c : cases) {
        CRecentFileList list(0, _T("Recent File List"), _T("File%d"), 1, c.nMaxLength);
        list.Add(c.pszPath);
        CString strShown;
        ASSERT_TRUE(list.GetDisplayName(strShown, 0, c.pszCurDir, CString(c.pszCurDir).GetLength()));
        EXPECT_EQ(U8(c.pszShown), U8(strShown)) << c.nMaxLength;
    }
}

TEST(WinAppTest, TheRecentFileMenuItemBecomesOneItemPerFile)
{
    CIdleApp app;
    app.LoadStdProfileSettings(4);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_FILE_NEW, _T("&New"));
    menu.AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, _T("Recent File"));
    menu.AppendMenu(MF_STRING, ID_APP_EXIT, _T("E&xit"));

    // With an empty list the placeholder stays as a single grey item, so the menu keeps its three
    // entries.
    AfxUpdateMenuCmdUI(&menu, &app, TRUE);
    ASSERT_EQ(3u, menu.GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), menu.GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);

    app.AddToRecentFileList(_T("/far/away/b&w.gpx"));
    app.AddToRecentFileList(_T("/far/away/trip.gpx"));
    AfxUpdateMenuCmdUI(&menu, &app, TRUE);
    // New, two files and Exit. The placeholder has become the first file, and the second took the
    // next id after it.
    ASSERT_EQ(4u, menu.GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(ID_FILE_MRU_FILE1), menu.GetMenuItemID(1));
    EXPECT_EQ(static_cast<UINT>(ID_FILE_MRU_FILE1 + 1), menu.GetMenuItemID(2));
    CString strFirst;
    CString strSecond;
    menu.GetMenuString(1, strFirst, MF_BYPOSITION);
    menu.GetMenuString(2, strSecond, MF_BYPOSITION);
    EXPECT_EQ("&1 /far/away/trip.gpx", U8(strFirst));
    // The ampersand of the name is doubled so that the menu shows it instead of taking it as a
    // mnemonic mark.
    EXPECT_EQ("&2 /far/away/b&&w.gpx", U8(strSecond));
    EXPECT_EQ(0u, menu.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(static_cast<UINT>(ID_APP_EXIT), menu.GetMenuItemID(3)); // enabled by the app's handler
    EXPECT_EQ(0u, menu.GetMenuState(ID_APP_EXIT, MF_BYCOMMAND) & MF_GRAYED);
    // CIdleApp has no handler for ID_FILE_NEW, so the update greys it.
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), menu.GetMenuState(ID_FILE_NEW, MF_BYCOMMAND) & MF_GRAYED);
}

// Makes its main window when asked for a new file, as a program's File New does.
class CShellApp : public CIdleApp
{
public:
    CWnd m_mainWnd;
    int m_nNewFiles = 0;

protected:
    afx_msg void OnNewFile()
    {
        ++m_nNewFiles;
        // m_pMainWnd is set only when the window exists, so a failed creation leaves the
        // application without a main window.
        if (m_mainWnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
            m_pMainWnd = &m_mainWnd;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CShellApp, CIdleApp)
    ON_COMMAND(ID_FILE_NEW, OnNewFile)
END_MESSAGE_MAP()

TEST(WinAppTest, TheShellCommandRunsFileNewOrOpensTheFile)
{
    CShellApp app;
    CCommandLineInfo info;
    // A fresh CCommandLineInfo asks for FileNew, which reaches OnNewFile through the message map.
    EXPECT_TRUE(app.ProcessShellCommand(info)); // FileNew made the main window
    EXPECT_EQ(1, app.m_nNewFiles);
    EXPECT_EQ(&app.m_mainWnd, app.m_pMainWnd);

    // No document template opens the file.
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = _T("/nowhere/trip.gpx");
    EXPECT_FALSE(app.ProcessShellCommand(info));
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
    EXPECT_TRUE(app.ProcessShellCommand(info));
    // Still 1: neither the failed open nor FileNothing fell back to a new file.
    EXPECT_EQ(1, app.m_nNewFiles);

    // File Exit closes the main window.
    EXPECT_TRUE(app.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(nullptr, app.m_mainWnd.m_hWnd);
    EXPECT_EQ(nullptr, app.m_pMainWnd);
    // Losing the main window asked the loop to end.
    EXPECT_TRUE(PumpUntil([] { return !AfxPumpMessage(); }));
}

TEST(WinAppTest, TheCommandLineNamesTheShellCommandAndTheFile)
{
    struct Case
    {
        std::vector<const TCHAR*> args;
        int nShellCommand;
        const TCHAR* pszFile;
        BOOL bEmbedded;
    };
    // The first bare argument names the file and later ones are ignored. A bare name turns the
    // default FileNew into FileOpen, but leaves the FilePrint set by -p alone. An unknown flag
    // changes nothing, and -Embedding sets only its own flag.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, _T(""), FALSE},
        {{_T("trip.gpx")}, CCommandLineInfo::FileOpen, _T("trip.gpx"), FALSE},
        {{_T("/home/u/trip.gpx")}, CCommandLineInfo::FileOpen, _T("/home/u/trip.gpx"), FALSE}, // a path, no flag
        {{_T("-p"), _T("trip.gpx")}, CCommandLineInfo::FilePrint, _T("trip.gpx"), FALSE},
        {{_T("-Embedding")}, CCommandLineInfo::FileNew, _T(""), TRUE},
        {{_T("first.gpx"), _T("second.gpx")}, CCommandLineInfo::FileOpen, _T("first.gpx"), FALSE},
        {{_T("-unknown"), _T("trip.loc")}, CCommandLineInfo::FileOpen, _T("trip.loc"), FALSE},
    };
    for (const Case& c : cases) {
        CIdleApp app;
        // Filled by hand, so ParseCommandLine reads these arguments and not those of the test
        // program.
        for (const TCHAR* pszArg : c.args)
            app.m_arguments.emplace_back(pszArg);
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(c.nShellCommand, static_cast<int>(info.m_nShellCommand)) << c.args.size();
        EXPECT_EQ(U8(c.pszFile), U8(info.m_strFileName));
        EXPECT_EQ(c.bEmbedded, info.m_bRunEmbedded);
    }
}

} // namespace
