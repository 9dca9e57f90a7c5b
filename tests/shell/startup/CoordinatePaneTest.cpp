// The main frame's coordinate panes: their menu of the user's formats, the format commands,
// their prompts, and the frame's other small commands and traps.
#include "afx/AfxBrowser.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxView.h"
#include "afx/afxwin.h"
#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "projections/Projection.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/Registry.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives a real main frame with synthetic keys, mouse clicks and window messages, then compares
// pane texts, the default format and what two recorders caught. The fixture stores three formats
// before it creates the frame, so list positions 0 to 2 answer to command ids 7000 to 7002. Pages
// to open and error reports go to g_opened and m_reports instead of the desktop. A key sender has
// to exist before the click that opens a menu, because its timers do their work while the menu's
// own loop runs.
constexpr double kShownLatitude = 51.4778;
constexpr double kShownLongitude = -0.0014;

void PressKey(WORD wVk)
{
    // Flag 0 is the press and KEYEVENTF_KEYUP the release; without the second the key would stay
    // down for the input that follows.
    for (DWORD dwFlags : {0u, static_cast<unsigned>(KEYEVENTF_KEYUP)}) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        input.ki.dwFlags = dwFlags;
        SendInput(1, &input, sizeof(input));
    }
}

// Types keys into the menu that opens next, once its loop runs; a menu still open at the
// deadline is closed with Escape and fails the test.
class CMenuKeys : public CWnd
{
public:
    // The window is never shown and serves only to receive timers: number 1 types the keys after
    // 10 ms, number 2 is the deadline after 5000 ms.
    explicit CMenuKeys(std::vector<WORD> keys) : m_keys(std::move(keys))
    {
        CreateEx(0, nullptr, u"keys", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
        SetTimer(1, 10, nullptr);
        SetTimer(2, 5000, nullptr);
    }
    // Destroying the window here ends a deadline still pending, so it cannot fail a later step
    // once the menu has closed in time.
    ~CMenuKeys() override { DestroyWindow(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER)
            return CWnd::WindowProc(message, wParam, lParam);
        // A timer repeats until it is killed, so it goes first and each of the two acts once.
        KillTimer(wParam);
        if (wParam == 1) {
            for (WORD wVk : m_keys)
                PressKey(wVk);
        } else {
            // ADD_FAILURE records the failure without leaving the handler, so Escape still gets
            // sent and the menu's loop can return to the test.
            ADD_FAILURE() << "the menu was still open";
            PressKey(VK_ESCAPE);
        }
        return 0;
    }

private:
    std::vector<WORD> m_keys;
};

// Empty on purpose: the document template needs only a class that it can create through
// RUNTIME_CLASS.
class CPaneTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CPaneTestDoc)
};
IMPLEMENT_DYNCREATE(CPaneTestDoc, CDocument)

// Shows one position in the default format, as the map view does.
class CPaneTestView : public CView
{
    DECLARE_DYNCREATE(CPaneTestView)
public:
    void OnDraw(CDC*) override {}
    // Asks for the default format on every update, so a newly chosen format appears at the next
    // idle pass. The position and the last two arguments must stay the same as in ShownIn, which
    // builds the expected text.
    void OnUpdatePane(CCmdUI* pCmdUI)
    {
        CString strText;
        GetDefaultCoordinateFormat()->GetProjection()->FormatXY(strText, kShownLatitude, kShownLongitude, true, 3);
        pCmdUI->SetText(strText);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPaneTestView, CView)
BEGIN_MESSAGE_MAP(CPaneTestView, CView)
    ON_UPDATE_COMMAND_UI(1014, OnUpdatePane)
END_MESSAGE_MAP()

// A child whose reflected notification fails the first time it is handled.
class CFailingChild : public CWnd
{
public:
    // Counts the failing call too, so one failure and one repeat give 2.
    int m_nCalls = 0;

protected:
    // The count goes up before the throw, which makes the second call the first to reach the
    // result. The value 42 can therefore only come from a repeated call.
    afx_msg void OnClick(NMHDR*, LRESULT* pResult)
    {
        if (++m_nCalls == 1)
            AfxThrowNotSupportedException();
        *pResult = 42;
    }
    DECLARE_MESSAGE_MAP()
};
// Reflection means that the parent receives WM_NOTIFY and hands it back to the child that sent it;
// the child never handles a message sent to itself here.
BEGIN_MESSAGE_MAP(CFailingChild, CWnd)
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

class CRecordingCmdUI : public CCmdUI
{
public:
    // Stays -1 if the update handler never calls SetCheck, which keeps "left alone" apart from an
    // explicit 0.
    int m_nCheck = -1;
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
};

// RecordUrl is a free function and cannot reach the fixture, so the pages are kept here and SetUp
// clears them between tests.
std::vector<CString> g_opened;
BOOL RecordUrl(LPCTSTR lpszUrl)
{
    g_opened.push_back(lpszUrl);
    return TRUE;
}

void ForgetStoredFormats()
{
    HKEY hKey = nullptr;
    // If the parent key cannot be opened, as before anything was stored, there is nothing to
    // remove and the function just returns.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common", 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return;
    RegDeleteTree(hKey, kCoordinateFormatsSection);
    RegCloseKey(hKey);
}

void StoreFormat(const CString& strLocation, UINT nKind, UINT nCode, CDatum* pDatum)
{
    const int nRow = FindDynamicFormat(nKind, nCode);
    // A negative row means that no dynamic format has this kind and code. The assertion leaves
    // only this helper, so SetUp goes on after it; the count of three at its end then fails as
    // well.
    ASSERT_GE(nRow, 0);
    CCoordinateFormat format(strLocation, nRow, pDatum);
    format.Save();
}

// The application with three stored formats, its main frame and one document.
class CoordinatePaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        // The dynamic formats outlive a single test, so they are built only when no earlier test
        // has done so.
        if (GetDynamicFormatCount() == 0)
            BuildDynamicFormats();
        ForgetStoredFormats();
        StoreFormat(_T("World"), LocationCode("equi"), LocationCode("dd"), GetDatumWGS84());
        StoreFormat(_T("World"), LocationCode("utm"), LocationCode("utm"), GetDatumWGS84());
        StoreFormat(_T("United Kingdom"), LocationCode("bng"), 27700, GetDatumOSGB36());

        // The lambda holds a pointer to this fixture, so TearDown must put the previous presenter
        // back before the fixture is destroyed.
        m_previousPresenter = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            m_reports.push_back(strMessage);
            return true;
        });
        m_previousOpener = AfxSetUrlOpener(RecordUrl);
        g_opened.clear();
        m_pApp = std::make_unique<CSolvantricApp>();
        g_pApp = m_pApp.get();
        m_pApp->m_strWebSite = _T("https://maker.example");
        m_pApp->m_strHelpBase = _T("https://maker.example/help/");
        m_previousServices = SetShellServices(&m_services);
        // The template has to be registered before OnFileNew, which uses it to create the
        // document, its child frame and the view. The application owns it from here on.
        m_pApp->AddDocTemplate(new CMultiDocTemplate(1001, RUNTIME_CLASS(CPaneTestDoc), RUNTIME_CLASS(CMDIChildWnd),
                                                     RUNTIME_CLASS(CPaneTestView)));
        m_pFrame = new CSolvantricMDIFrameWnd;
        ASSERT_TRUE(m_pFrame->LoadFrame(1000));
        m_pApp->m_pMainWnd = m_pFrame;
        m_pFrame->ShowWindow(SW_SHOW);
        m_pApp->OnFileNew();
        AfxTestProcessEvents();
        ASSERT_EQ(GetCoordinateFormatList().GetCount(), 3);
    }
    void TearDown() override
    {
        // Documents close while the frame, services and recorders are still in place. The
        // application goes next, and only then are the earlier services, opener and presenter
        // restored.
        m_pApp->CloseAllDocuments(FALSE);
        m_pApp.reset();
        SetShellServices(m_previousServices);
        AfxSetUrlOpener(m_previousOpener);
        SetErrorReportPresenter(m_previousPresenter);
        ForgetStoredFormats();
    }

    CString Pane(UINT nID)
    {
        // Pane texts are set by update handlers that run at idle time; reading the bar without
        // this pass could return the text from before a change.
        m_pApp->OnIdle(0);
        AfxTestProcessEvents();
        CStatusBar& bar = m_pFrame->GetStatusBar();
        return bar.GetPaneText(bar.CommandToIndex(nID));
    }

    // A double click on the pane, as the user makes it.
    void DoubleClickPane(UINT nID)
    {
        CStatusBarACT& bar = m_pFrame->GetStatusBar();
        CRect rect;
        bar.GetItemRect(bar.CommandToIndex(nID), &rect);
        ASSERT_FALSE(rect.IsRectEmpty());
        // SetCursorPos takes screen coordinates, while the item's rectangle is relative to the
        // bar, hence the conversion.
        CPoint pt = rect.CenterPoint();
        bar.ClientToScreen(&pt);
        SetCursorPos(pt.x, pt.y);
        // One move followed by two press and release pairs at the same spot, which the system
        // joins into a double click.
        for (DWORD dw :
             {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = dw;
            SendInput(1, &input, sizeof(input));
        }
    }

    // The position counts from 0 in list order, the same order as the commands: position 1 is
    // command 7001.
    CCoordinateFormat* FormatAt(int nPosition)
    {
        CCoordinateFormatList& list = GetCoordinateFormatList();
        return list.GetAt(list.FindIndex(nPosition));
    }

    // The text the view should put in its pane if pFormat were the default.
    CString ShownIn(CCoordinateFormat* pFormat)
    {
        CString strText;
        pFormat->GetProjection()->FormatXY(strText, kShownLatitude, kShownLongitude, true, 3);
        return strText;
    }

    std::unique_ptr<CSolvantricApp> m_pApp;
    CSolvantricMDIFrameWnd* m_pFrame = nullptr;
    CSolvantricShellServices m_services;
    CShellServices* m_previousServices = nullptr;
    AFX_URL_OPENER m_previousOpener = nullptr;
    ErrorReportPresenter m_previousPresenter;
    std::vector<CString> m_reports;
};

TEST_F(CoordinatePaneTest, AClickOnTheCoordinatePaneChoosesTheFormatItShows)
{
    SetDefaultCoordinateFormat(FormatAt(0), false);
    const CString strBefore = Pane(1014);
    ASSERT_EQ(strBefore, ShownIn(FormatAt(0)));

    {
        // The formats come first; Down lands on the first, a second Down on the next.
        CMenuKeys keys({VK_DOWN, VK_DOWN, VK_RETURN});
        DoubleClickPane(1014);
    }
    EXPECT_EQ(GetDefaultCoordinateFormat(), FormatAt(1));
    const CString strAfter = Pane(1014);
    EXPECT_EQ(strAfter, ShownIn(FormatAt(1)));
    EXPECT_NE(strAfter, strBefore);
    // Position 1 is 7000 + 1, so the choice arrived as an ordinary format command.
    EXPECT_EQ(m_pApp->m_nCurrentCommandId, 7001u);
    EXPECT_TRUE(m_reports.empty());

    // The tick follows the default.
    for (UINT nID : {7000u, 7001u, 7002u}) {
        // A fresh item for each id starts at -1. The handler ticks 7001 with 1 and makes no call
        // for the other two, so these keep -1 and not 0.
        CRecordingCmdUI item;
        item.m_nID = nID;
        EXPECT_TRUE(item.DoUpdate(m_pFrame, FALSE));
        EXPECT_EQ(item.m_nCheck, nID == 7001u ? 1 : -1) << nID;
    }

    // Escape closes the menu of the other pane without a choice.
    {
        CMenuKeys keys({VK_ESCAPE});
        DoubleClickPane(1015);
    }
    EXPECT_EQ(GetDefaultCoordinateFormat(), FormatAt(1));
}

TEST_F(CoordinatePaneTest, FormatCommandsPastTheListChangeNothing)
{
    // Starts from the last format, so that a command wrongly falling back to the first would show.
    // Command 7003 means position 3, one past the end, and 7099 means position 99.
    SetDefaultCoordinateFormat(FormatAt(2), false);
    m_pFrame->SendMessage(WM_COMMAND, 7003, 0);
    m_pFrame->SendMessage(WM_COMMAND, 7099, 0);
    EXPECT_EQ(GetDefaultCoordinateFormat(), FormatAt(2));
    // A command within the list still works, which shows that the two before it were ignored for
    // their position and not because commands fail to arrive.
    m_pFrame->SendMessage(WM_COMMAND, 7000, 0);
    EXPECT_EQ(GetDefaultCoordinateFormat(), FormatAt(0));
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(CoordinatePaneTest, AHighlightedFormatItemNamesTheFormatAndItsDatum)
{
    for (int nPosition = 0; nPosition < 3; ++nPosition) {
        SCOPED_TRACE(nPosition);
        CCoordinateFormat* pFormat = FormatAt(nPosition);
        CString strName;
        pFormat->GetFormatName(strName, false);
        CString strDatum;
        pFormat->GetProjection()->GetDatum()->GetDisplayName(strDatum);
        // The low word carries the command id and the high word the menu flags. Pane 0 is
        // addressed by index, not by command id.
        m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(7000 + nPosition, MF_HILITE), 0);
        EXPECT_EQ(m_pFrame->GetStatusBar().GetPaneText(0),
                  _T("Display coordinates in the ") + strName + _T(" format using the ") + strDatum + _T(" datum"));
    }
    // An item past the list gets the frame's usual prompt.
    m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(7003, MF_HILITE), 0);
    EXPECT_EQ(m_pFrame->GetStatusBar().GetPaneText(0).Find(_T("Display coordinates")), -1);
}

TEST_F(CoordinatePaneTest, HelpTopicAndLogoOpenTheMakersPages)
{
    m_pFrame->ShowHelpTopic(0, 0);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].Find(_T("https://maker.example/help/")), 0) << "before any prompt: the help contents";
    EXPECT_GE(g_opened[0].Find(_T("index-quorvel")), 0);

    CString strPrompt;
    // Called for its side effect: the frame remembers this prompt, and the next ShowHelpTopic
    // builds its address from it.
    m_pFrame->GetStatusMessage(5814, strPrompt);
    m_pFrame->ShowHelpTopic(0, 0);
    ASSERT_EQ(g_opened.size(), 2u);
    // The whole prompt string, its tooltip part after the line break included.
    EXPECT_EQ(AfxStringToUtf8(g_opened[1]),
              "https://maker.example/tutorials/default.asp?cmd=Open%20the%20folder%20where"
              "%20the%20program%20keeps%20its%20data%0AOpen%20Program%20Data%20Folder");

    m_pFrame->SendMessage(WM_COMMAND, 2134, 0);
    ASSERT_EQ(g_opened.size(), 3u);
    // Find returning 0 means that the address begins with this text; whatever follows it is left
    // open.
    EXPECT_EQ(g_opened[2].Find(_T("https://maker.example")), 0);

    // A prompt without a text leads to the help contents, and nothing is reported.
    m_pFrame->GetStatusMessage(4711, strPrompt);
    m_pFrame->ShowHelpTopic(0, 0);
    ASSERT_EQ(g_opened.size(), 4u);
    EXPECT_GE(g_opened[3].Find(_T("index-quorvel")), 0);
    EXPECT_TRUE(m_reports.empty()) << (m_reports.empty() ? std::string() : AfxStringToUtf8(m_reports[0]));
}

TEST_F(CoordinatePaneTest, AFailedNotificationIsReportedAndHandledOnceMore)
{
    CFailingChild child;
    ASSERT_TRUE(child.Create(nullptr, _T("child"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_pFrame, 4711));
    // The first field names the child's window, by which the frame finds the control to reflect
    // the notification to.
    NMHDR header{child.GetSafeHwnd(), 4711, static_cast<UINT>(NM_CLICK)};
    const LRESULT nResult = m_pFrame->SendMessage(WM_NOTIFY, 4711, reinterpret_cast<LPARAM>(&header));
    // Call 1 throws and leaves one report; call 2 stores 42, which travels back as the result of
    // SendMessage.
    EXPECT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(child.m_nCalls, 2);
    EXPECT_EQ(nResult, 42);
    // Destroyed explicitly while the object is still whole and its parent exists, rather than in
    // the base class destructor.
    child.DestroyWindow();
}

} // namespace
