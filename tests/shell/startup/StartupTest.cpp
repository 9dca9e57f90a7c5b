/*
 * Runs the application in-process and checks how its frame routes commands and updates, what its
 * starts and ends record, and how its loop survives exceptions. The frame tests build an
 * application with two documents whose views record what reaches them, while the startup tests
 * take the whole program through InitInstance, WM_CLOSE and ExitInstance. The exception tests swap
 * the error report presenter for one that collects the messages. Settings, the g_pApp pointer and
 * the presenter are shared by the whole process, so the order of starting, closing and restoring
 * matters throughout.
 */
#include "afx/AfxBrowser.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxView.h"
#include "afx/afxwin.h"
#include "common/DatumFixtures.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "objects/Waypoint.h"
#include "shell/QuorvelApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "styles/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UINT kViewCommand = 4587;
constexpr UINT kThrowingCommand = 4588;

// A view that draws nothing and records the updates and commands that reach it, so a test can tell
// which document was addressed.
class CShellTestView : public CView
{
    DECLARE_DYNCREATE(CShellTestView)
public:
    void OnDraw(CDC*) override {}
    // The hint pointer is kept only to be compared, never followed, so it may outlive the object
    // it points to.
    void OnUpdate(CView*, LPARAM lHint, CObject* pHint) override { m_updates.push_back({lHint, pHint}); }
    void OnViewCommand() { ++m_nCommands; }
    void OnThrowingCommand() { AfxThrowNotSupportedException(); }
    void OnUpdatePane(CCmdUI* pCmdUI) { pCmdUI->SetText(_T("N 47")); }

    std::vector<std::pair<LPARAM, CObject*>> m_updates;
    int m_nCommands = 0;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CShellTestView, CView)
BEGIN_MESSAGE_MAP(CShellTestView, CView)
    ON_COMMAND(kViewCommand, OnViewCommand)
    ON_COMMAND(kThrowingCommand, OnThrowingCommand)
    ON_UPDATE_COMMAND_UI(1014, OnUpdatePane)
END_MESSAGE_MAP()

CShellTestView* ViewOf(CDocument* pDoc)
{
    // The cast is unchecked. It holds because the fixture's template creates its views from
    // CShellTestView; a document without a view would not do here.
    POSITION pos = pDoc->GetFirstViewPosition();
    return static_cast<CShellTestView*>(pDoc->GetNextView(pos));
}

class CStartupRecordingCmdUI : public CCmdUI
{
public:
    // Starts at -1 so that an item explicitly unticked with 0 can be told from one whose handler
    // never ran.
    int m_nCheck = -1;
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
};

// The shared application with the main frame and two documents, the second one active.
class FrameTest : public ::testing::Test
{
protected:
    // The application must be in g_pApp and own its template before the frame is loaded and
    // OnFileNew creates documents. Events are processed at the end so that nothing posted during
    // creation arrives in the middle of a test.
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        m_pApp = std::make_unique<CSolvantricApp>();
        g_pApp = m_pApp.get();
        // Handed to the application by AddDocTemplate; the fixture keeps plain pointers to the
        // template and the frame and deletes neither.
        m_pTemplate = new CMultiDocTemplate(1001, RUNTIME_CLASS(CTerraDoc), RUNTIME_CLASS(CMDIChildWnd),
                                            RUNTIME_CLASS(CShellTestView));
        m_pApp->AddDocTemplate(m_pTemplate);
        m_pFrame = new CSolvantricMDIFrameWnd;
        ASSERT_TRUE(m_pFrame->LoadFrame(1000));
        m_pApp->m_pMainWnd = m_pFrame;
        m_pFrame->ShowWindow(SW_SHOW);
        m_pApp->OnFileNew();
        m_pApp->OnFileNew();
        AfxTestProcessEvents();
        POSITION pos = m_pTemplate->GetFirstDocPosition();
        m_pFirst = m_pTemplate->GetNextDoc(pos);
        m_pSecond = m_pTemplate->GetNextDoc(pos);
        // The tests tell the active document from the other one by these pointers, so the second
        // must really be active before they begin.
        ASSERT_EQ(m_pFrame->GetActiveTerraDoc(), m_pSecond);
        // What the views saw of their own initial update is no concern here.
        ViewOf(m_pFirst)->m_updates.clear();
        ViewOf(m_pSecond)->m_updates.clear();
    }
    void TearDown() override
    {
        // Documents are closed while the application that holds their template still exists.
        m_pApp->CloseAllDocuments(FALSE);
        m_pApp.reset();
    }

    std::unique_ptr<CSolvantricApp> m_pApp;
    CMultiDocTemplate* m_pTemplate = nullptr;
    CSolvantricMDIFrameWnd* m_pFrame = nullptr;
    CDocument* m_pFirst = nullptr;
    CDocument* m_pSecond = nullptr;
};

// wParam arrives as the hint number and lParam as the hint object. The second message is checked
// with back(), because the active view still holds the update from the first.
TEST_F(FrameTest, UpdateMessagesReachTheActiveDocumentOrEveryDocument)
{
    CMenu hint; // any object: the frame passes it on untouched
    EXPECT_EQ(m_pFrame->SendMessage(WM_ZOLX_UPDATE_ALL_VIEWS, 73, reinterpret_cast<LPARAM>(&hint)), 0);
    ASSERT_EQ(ViewOf(m_pSecond)->m_updates.size(), 1u);
    EXPECT_EQ(ViewOf(m_pSecond)->m_updates[0].first, 73);
    EXPECT_EQ(ViewOf(m_pSecond)->m_updates[0].second, &hint);
    EXPECT_TRUE(ViewOf(m_pFirst)->m_updates.empty());

    EXPECT_EQ(m_pFrame->SendMessage(WM_ZOLX_UPDATE_ALL_DOCUMENTS, 2, 0), 0);
    for (CDocument* pDoc : {m_pFirst, m_pSecond}) {
        ASSERT_FALSE(ViewOf(pDoc)->m_updates.empty());
        EXPECT_EQ(ViewOf(pDoc)->m_updates.back().first, 2);
        EXPECT_EQ(ViewOf(pDoc)->m_updates.back().second, nullptr);
    }
}

// Posting leaves the command in the queue, so the count is still 0 until events are processed. The
// other view's count shows that only the active one was asked.
TEST_F(FrameTest, SentCommandIsRoutedToTheActiveViewAndRecorded)
{
    m_pFrame->PostMessage(WM_ZOLX_SEND_COMMAND, kViewCommand, 0);
    EXPECT_EQ(ViewOf(m_pSecond)->m_nCommands, 0) << "a posted command runs only after the poster returns";
    AfxTestProcessEvents();
    EXPECT_EQ(ViewOf(m_pSecond)->m_nCommands, 1);
    EXPECT_EQ(ViewOf(m_pFirst)->m_nCommands, 0);
    EXPECT_EQ(m_pApp->m_nCurrentCommandId, kViewCommand);
}

TEST_F(FrameTest, AfterARoutedCommandTheActiveDocumentShowsWhatItAddedInTheList)
{
    auto* pDoc = static_cast<CTerraDoc*>(m_pSecond);
    {
        // The transaction ends with this block, so the added waypoint belongs to a finished
        // command before the frame is sent the next one.
        CCommandTransaction command(pDoc, 4990);
        pDoc->WaypointAdd(__LINE__,
                          new CWaypoint(1, 2, 0.0f, 1e25, -1, CString(), _T("A"), CString(), _T("A"), CString()),
                          command.GetToken());
    }
    ASSERT_TRUE(pDoc->m_bViewLastCommandInList);
    // The command itself adds nothing. It serves to make the frame do its work after a routed
    // command, which clears the flag and offers the added waypoint in the help menu of the last
    // command.
    m_pFrame->SendMessage(WM_COMMAND, kViewCommand, 0);
    EXPECT_FALSE(pDoc->m_bViewLastCommandInList);
    CString strText;
    ASSERT_TRUE(m_pApp->GetMessageLog().GetLastCommandHelpMenu(1, strText));
    EXPECT_NE(AfxStringToUtf8(strText).find("View in List"), std::string::npos);
}

// A command that throws makes the message return 0 and one that is handled returns TRUE. Sending a
// good command afterwards shows that the exception did not escape or leave the frame stuck.
TEST_F(FrameTest, AThrowingCommandIsReportedAndTheFrameGoesOn)
{
    std::vector<CString> reports;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(strMessage);
        return true;
    });
    EXPECT_EQ(m_pFrame->SendMessage(WM_ZOLX_SEND_COMMAND, kThrowingCommand, 0), 0);
    // The presenter refers to the local vector, so it has to be replaced before this function
    // returns.
    SetErrorReportPresenter(previous);
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(m_pFrame->SendMessage(WM_ZOLX_SEND_COMMAND, kViewCommand, 0), TRUE);
    EXPECT_EQ(ViewOf(m_pSecond)->m_nCommands, 1);
}

// Each command is sent, then its menu item is asked for its state through the frame, as a menu
// does before it opens.
TEST_F(FrameTest, UnitsCommandsSetThePreferenceAndTickTheirItem)
{
    struct Case
    {
        UINT nCommand;
        CPreferenceItem CPreferences::*pItem;
        int nValue;
    };
    const Case cases[] = {
        {7101, &CPreferences::m_UnitsSpeed, 1},    {7105, &CPreferences::m_UnitsElevation, 1},
        {7110, &CPreferences::m_UnitsDistance, 4}, {7119, &CPreferences::m_UnitsMagnetic, 3},
        {7134, &CPreferences::m_UnitsArea, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCommand);
        m_pFrame->SendMessage(WM_COMMAND, c.nCommand, 0);
        EXPECT_EQ((m_pApp->GetPreferences().*(c.pItem)).GetValue(), c.nValue);

        CStartupRecordingCmdUI chosen;
        chosen.m_nID = c.nCommand;
        EXPECT_TRUE(chosen.DoUpdate(m_pFrame, FALSE));
        EXPECT_EQ(chosen.m_nCheck, 1);
        CStartupRecordingCmdUI other;
        // The neighbouring command must have an update handler as well: its mark has to move from
        // -1 to 0, which a missing handler would not do.
        other.m_nID = c.nCommand - 1;
        other.DoUpdate(m_pFrame, FALSE);
        EXPECT_EQ(other.m_nCheck, 0);
    }
    CStartupRecordingCmdUI rods;
    rods.m_nID = 7112;
    rods.DoUpdate(m_pFrame, FALSE);
    EXPECT_EQ(rods.m_nCheck, 0);

    // Every document redraws its lists after a change of units.
    ViewOf(m_pFirst)->m_updates.clear();
    // The inactive document is examined, since an update sent only to the active one would pass
    // unnoticed otherwise. Events are processed first in case the update is posted.
    m_pFrame->SendMessage(WM_COMMAND, 7100, 0);
    AfxTestProcessEvents();
    ASSERT_FALSE(ViewOf(m_pFirst)->m_updates.empty());
    EXPECT_EQ(ViewOf(m_pFirst)->m_updates.back().first, 1);
}

// The text comes from the view's OnUpdatePane, so finding it in the pane shows that idle work asks
// the active view and not just the frame.
TEST_F(FrameTest, ActiveViewFillsTheReadoutPaneAtIdleTime)
{
    m_pApp->OnIdle(0);
    AfxTestProcessEvents();
    CStatusBar& bar = m_pFrame->GetStatusBar();
    EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(1014)), CString(_T("N 47")));
}

// Both sides go through NormalizePaneFlags, so the comparison is between flags in the form the bar
// keeps them.
TEST_F(FrameTest, ReadoutPanesAreClickableWithTheirTips)
{
    CStatusBarACT& bar = m_pFrame->GetStatusBar();
    EXPECT_EQ(bar.GetPaneFlags(0), CStatusBarACT::NormalizePaneFlags(0));
    for (UINT nID : {1014u, 1015u, 1016u, 1017u})
        EXPECT_EQ(bar.GetPaneFlagsByID(nID), CStatusBarACT::NormalizePaneFlags(0x3207)) << nID;
    EXPECT_EQ(bar.GetPaneTooltip(bar.CommandToIndex(1017)), CString(_T("Click to change the map scale")));
    EXPECT_EQ(bar.GetPaneTooltip(0), CString(_T("Shows information about menus and buttons")));
}

// While a text is kept, asking for the idle message shows that text instead. ResetStatusText has
// to bring the prompt back by itself, as no further message is sent.
TEST_F(FrameTest, KeptStatusTextStandsForTheIdlePromptUntilReset)
{
    m_pFrame->SetStatusText(_T("1024 x 700"));
    m_pFrame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    EXPECT_EQ(m_pFrame->GetStatusBar().GetPaneText(0), CString(_T("1024 x 700")));
    m_pFrame->ResetStatusText();
    EXPECT_TRUE(m_pFrame->GetKeptStatusText().IsEmpty());
    EXPECT_EQ(m_pFrame->GetStatusBar().GetPaneText(0), CString(_T("Ready")));
}

// Starts the program as main does, without running the loop; its error reports are logged
// and answered, never shown.
std::unique_ptr<CQuorvelApp> StartProgram()
{
    SetErrorReportPresenter([](const CString&, const CString&) { return false; });
    AfxSetUrlOpener([](LPCTSTR) { return TRUE; });
    auto pApp = std::make_unique<CQuorvelApp>();
    // EXPECT instead of ASSERT, because a function that returns a value cannot use ASSERT. The
    // caller gets the program even if the start failed.
    EXPECT_TRUE(pApp->InitInstance());
    return pApp;
}

// The close message must come first, while the program can still record its end. The pointer is
// taken by reference, so the caller's own is null afterwards.
void EndProgram(std::unique_ptr<CQuorvelApp>& pApp)
{
    pApp->m_pMainWnd->SendMessage(WM_CLOSE);
    AfxTestProcessEvents();
    pApp->ExitInstance();
    pApp.reset();
}

// The fields of the stored "Uninstall" line: version, days since the first run, successful
// and unsuccessful runs, minutes of this run, receiver, country.
std::vector<std::string> UninstallFields()
{
    // Decoding comes before splitting, so a bar that was stored encoded separates fields too. An
    // empty field at the very end would not be counted: "a|b|" gives two.
    CString strLine;
    CPreferences().GetSettingString(_T("Stats"), _T("Uninstall"), strLine);
    std::vector<std::string> fields;
    std::stringstream line(AfxStringToUtf8(CStringUtils::UrlDecode(strLine)));
    for (std::string field; std::getline(line, field, '|');)
        fields.push_back(field);
    return fields;
}

// Three starts in a row: the first run is abandoned, the second closed properly, the third only
// looks back. A start judges the run before it, so the successful count reads 1, 1, 2 at the three
// starts and the unsuccessful count is 1 from the second.
TEST(StartupTest, RunStatisticsFollowNormalAndAbnormalEnds)
{
    // A first run, whichever tests ran before in this process.
    AfxTestForgetEverySetting();
    auto pFirst = StartProgram();
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Run"), -1), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Running"), -1), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Successful"), -1), 1);
    EXPECT_EQ(GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), -1), 0);
    EXPECT_EQ(GetSettingInt(_T("OneShots"), _T("GPS"), -1), 4);
    EXPECT_EQ(pFirst->m_nCmdShow, SW_SHOWMAXIMIZED) << "the first run opens maximised";
    EXPECT_NE(GetSettingInt(_T("Stats"), _T("Auto Check Last"), 0), 0);
    ASSERT_NE(pFirst->m_pMainWnd, nullptr);
    // Written before the first run's defaults: there is no first run to count from yet.
    std::vector<std::string> fields = UninstallFields();
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0], AfxStringToUtf8(pFirst->m_strFileVersion));
    EXPECT_EQ(fields[1], "-1");
    EXPECT_EQ(fields[2], "1");
    EXPECT_EQ(fields[3], "0");
    EXPECT_EQ(fields[4], "-1");
    EXPECT_EQ(fields[5], "na");
    CString strVersion;
    CPreferences().GetSettingString(_T("Stats"), _T("Uninstall Version"), strVersion);
    EXPECT_EQ(strVersion, CString(_T("4")));

    // A run that dies never gets to its destructor, which is what clears "Running".
    pFirst->m_pMainWnd->DestroyWindow();
    // The window is gone, and DestroyWindow sends no WM_CLOSE, so the close hook has recorded
    // nothing for this run.
    pFirst->m_pMainWnd = nullptr;
    AfxTestProcessEvents();
    // release() gives up ownership without destroying the program, which leaves the running mark
    // set for the next start to find.
    AfxTestAbandon(pFirst.release());

    auto pSecond = StartProgram();
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Unsuccessful"), -1), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Successful"), -1), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Run"), -1), 2);
    EXPECT_GE(ReadMessageLog().Find(_T("Last Run was Unsuccessful")), 0);
    CString strLastLog;
    CPreferences().GetSettingString(_T("Last"), _T("Error Log"), strLastLog);
    EXPECT_EQ(strLastLog, GetMessageLogPath());
    fields = UninstallFields();
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[1], "0") << "days since the first run";
    EXPECT_EQ(fields[3], "1");
    EXPECT_EQ(fields[4], "0") << "a run that has just started";

    // The close hook adds the run's whole minutes: 150 seconds are two.
    const int nMinutesBefore = GetSettingInt(_T("Stats"), _T("Runtime Mins"), 0);
    // Moves the start back instead of waiting. 150 seconds also leave half a minute for the test
    // itself before a third minute would be counted.
    pSecond->m_dRunStartTime -= 150;
    EndProgram(pSecond);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Runtime Mins"), -1), nMinutesBefore + 2);
    fields = UninstallFields();
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[4], "2");
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Running"), -1), 0);
    EXPECT_GE(ReadMessageLog().Find(_T("The program exited normally.")), 0);
    EXPECT_EQ(GetSettingInt(_T("Frame"), _T("Show"), -1) == 1 || GetSettingInt(_T("Frame"), _T("Show"), -1) == 3, true);

    auto pThird = StartProgram();
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Successful"), -1), 2);
    // The stored show value decides how a later run opens: only 3 maximises it, and a missing
    // value counts as 1.
    EXPECT_EQ(pThird->m_nCmdShow == SW_SHOWMAXIMIZED, GetSettingInt(_T("Frame"), _T("show"), 1) == 3);
    EndProgram(pThird);
}

// After the end only GetSymbolRegistry is asked again. The pointer fetched earlier must not be
// used once the program is gone.
TEST(StartupTest, StartUpPublishesTheSymbolRegistryAndExitWithdrawsIt)
{
    auto pApp = StartProgram();
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    ASSERT_NE(pRegistry, nullptr);
    EXPECT_GT(pRegistry->GetSupportedSymbolCount(), 0);
    EXPECT_NE(pRegistry->GetSymbolStripImage(), nullptr) << "the pictures are loaded once the frame exists";
    CString strName;
    pRegistry->GetSymbolName(pRegistry->GetDefaultSymbolIndex(0), strName);
    EXPECT_FALSE(strName.IsEmpty());
    EndProgram(pApp);
    EXPECT_EQ(GetSymbolRegistry(), nullptr);
}

} // namespace

namespace {

// An application whose idle work throws once, as a failing command-update handler does.
class CThrowingIdleApp : public CSolvantricApp
{
public:
    // The flag is set before the throw. Set after it, the line would never be reached and each
    // idle call would throw again.
    BOOL OnIdle(LONG lCount) override
    {
        ++m_nIdleCalls;
        if (!m_bThrown) {
            m_bThrown = true;
            AfxThrowNotSupportedException();
        }
        return CSolvantricApp::OnIdle(lCount);
    }
    int m_nIdleCalls = 0;
    bool m_bThrown = false;
};

// The presenter posts the close message, so Run returns only if the loop goes on after the
// exception. Exactly one report shows that the later idle calls went through normally.
TEST(IdleExceptionTest, AThrowingIdleHandlerIsReportedOnceAndTheLoopGoesOn)
{
    // A frame closed by an earlier test without a running loop leaves its quit request, which
    // would end this loop before its first idle time.
    AfxTestProcessEvents();
    CThrowingIdleApp app;
    g_pApp = &app;
    auto* pFrame = new CSolvantricMDIFrameWnd;
    ASSERT_TRUE(pFrame->LoadFrame(1000));
    app.m_pMainWnd = pFrame;
    pFrame->ShowWindow(SW_SHOW);
    std::vector<CString> reports;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(strMessage);
        // The loop is still running after the report: the next posted message ends it.
        AfxGetMainWnd()->PostMessage(WM_CLOSE);
        return true;
    });
    // Blocks until the frame has closed, so everything the loop needs, the presenter included, is
    // in place before this call.
    app.Run();
    SetErrorReportPresenter(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GE(reports[0].Find(_T("An error occurred during the command 867.")), 0) << AfxStringToUtf8(reports[0]);
    // The application lives on this function's stack, so the global pointer is cleared before it
    // is destroyed.
    g_pApp = nullptr;
}

// The same message is filled in for both cases but passed in only one. Without it the command and
// both parameters read 0; with it they are printed in decimal, WM_COMMAND as 273.
TEST(IdleExceptionTest, AnExceptionWithoutAMessageIsReportedAsMessageZero)
{
    CSolvantricApp app;
    g_pApp = &app;
    std::vector<CString> reports;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(strMessage);
        return true;
    });
    struct Case
    {
        bool bWithMessage;
        const TCHAR* pszExpected;
    };
    const Case cases[] = {
        {false, _T("An error occurred during the command 0.\r\nwParam: 0, lParam: 0")},
        {true, _T("An error occurred during the command 273.\r\nwParam: 4018, lParam: 7")},
    };
    for (const Case& c : cases) {
        reports.clear();
        MSG msg{};
        msg.message = WM_COMMAND;
        msg.wParam = 4018;
        msg.lParam = 7;
        CException* e = new CNotSupportedException;
        EXPECT_EQ(app.ProcessWndProcException(e, c.bWithMessage ? &msg : nullptr), 0);
        // The exception was created here and is released here, after ProcessWndProcException has
        // finished reading it.
        e->Delete();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_GE(reports[0].Find(c.pszExpected), 0) << AfxStringToUtf8(reports[0]);
    }
    SetErrorReportPresenter(previous);
    g_pApp = nullptr;
}

// The three errors follow one another at once, so each counts as soon after the last. The second
// report names the first error, and the third names the second but no longer the first.
TEST(ErrorChainTest, AReportNamesTheErrorBeforeItButNotTheWholeHistory)
{
    CSolvantricApp app;
    g_pApp = &app;
    std::vector<CString> reports;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(strMessage);
        return true;
    });
    for (const TCHAR* pszText : {_T("first failure"), _T("second failure"), _T("third failure")})
        ReportFatalError(0, __FILE__, __LINE__, pszText);
    SetErrorReportPresenter(previous);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_GE(reports[1].Find(_T("first failure")), 0) << "an error soon after another names it";
    EXPECT_GE(reports[2].Find(_T("second failure")), 0);
    EXPECT_LT(reports[2].Find(_T("first failure")), 0) << AfxStringToUtf8(reports[2]);
    // The remembered text is that of the third error alone. If it carried the error before it,
    // each new report would quote a longer history than the last.
    EXPECT_LT(app.GetLastErrorText().Find(_T("second failure")), 0);
    g_pApp = nullptr;
}

} // namespace
