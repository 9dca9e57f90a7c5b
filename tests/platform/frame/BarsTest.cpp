/*
 * Checks a frame window's toolbar, rebar and status bar working together. The frame builds the
 * bars in OnCreate and handles their commands and update requests; tests change its fields, call
 * OnIdle to run the update handlers, and read the outcome from the bars. Mouse tests move the real
 * cursor and send system input, then let the events be processed, so a click travels from the
 * button to the command handler. The status bar subclass records clicks and shortens texts at the
 * end of the message path.
 */
#include "FrameTestSupport.h"

#include "afx/AfxBars.h"
#include "res/ToolbarResources.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

constexpr UINT kToolbarResource = 9200;
constexpr UINT kPaste = 4699;
constexpr UINT kReceive = 4734;
constexpr UINT kCut = 4964; // has neither a command nor an update handler
constexpr UINT kCoordinatePane = 9301;
constexpr UINT kScalePane = 9302;

// Sees what reaches the status bar's default processing: pane texts and mouse clicks.
class CWatchedStatusBar : public CStatusBar
{
public:
    struct Click
    {
        UINT message;
        CPoint point;
    };
    std::vector<Click> m_clicks;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only these two messages are recorded; they are still passed on like the others.
        if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN)
            m_clicks.push_back({message, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))});
        if (message == SB_SETTEXTW) {
            // The control shows the text up to a line feed, as the program's status bar wants.
            CString strText(reinterpret_cast<LPCTSTR>(lParam));
            int nNewLine = strText.Find(_T('\n'));
            // For "Grid 33U\nClick to change the grid" the line feed is at 8, so "Grid 33U" is
            // passed on. Left returns a temporary that lives until the call is over, which keeps
            // the pointer valid for it.
            if (nNewLine >= 0)
                return CStatusBar::DefWindowProc(
                    message, wParam, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(strText.Left(nNewLine))));
        }
        return CStatusBar::DefWindowProc(message, wParam, lParam);
    }
};

class CBarFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CBarFrame)
public:
    CToolBar m_toolBar;
    CReBar m_reBar;
    CWatchedStatusBar m_statusBar;
    BOOL m_bPasteEnabled = TRUE;
    CString m_strCoordinate = _T("47.5 N");
    int m_nPastes = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The base class comes first, and -1 from either part stops the creation of the frame.
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // The separator makes pane 0 the message pane; the coordinates are pane 1 and the scale is
        // pane 2, indexes that the tests also use directly.
        static const UINT indicators[] = {ID_SEPARATOR, kCoordinatePane, kScalePane};
        // The order counts: the toolbar needs its window before it loads buttons, and the rebar
        // must exist before it takes the toolbar in. The first failure skips the rest.
        if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP) ||
            !m_toolBar.LoadToolBar(kToolbarResource) || !m_reBar.Create(this) || !m_reBar.AddBar(&m_toolBar) ||
            !m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, int(std::size(indicators))))
            return -1;
        // CBRS_FLYBY makes the status bar show the prompt of the button under the mouse, which the
        // hover test relies on. The present style is kept by adding to it.
        m_toolBar.SetBarStyle(m_toolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
        return 0;
    }
    // Serves both kPaste and kReceive, so the count covers clicks on either button.
    void OnPaste() { ++m_nPastes; }
    void OnUpdatePaste(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bPasteEnabled); }
    void OnUpdateReceive(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    // Writes the pane at each update, so a text put there with SetPaneText lasts only until the
    // next one.
    void OnUpdateCoordinate(CCmdUI* pCmdUI) { pCmdUI->SetText(m_strCoordinate); }
    void OnUpdateScale(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CBarFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CBarFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(kPaste, OnPaste)
    ON_COMMAND(kReceive, OnPaste)
    ON_UPDATE_COMMAND_UI(kPaste, OnUpdatePaste)
    ON_UPDATE_COMMAND_UI(kReceive, OnUpdateReceive)
    ON_UPDATE_COMMAND_UI(kCoordinatePane, OnUpdateCoordinate)
    ON_UPDATE_COMMAND_UI(kScalePane, OnUpdateScale)
END_MESSAGE_MAP()

class BarsTest : public MdiFixture
{
protected:
    void SetUp() override
    {
        // The 0 becomes a separator, which counts as a button: four in all, with kReceive at index
        // 2. The array is static, so the pointer in the registered resource stays valid after
        // SetUp.
        static const uint32_t commands[] = {kPaste, 0, kReceive, kCut};
        res::RegisterToolbar({kToolbarResource, 24, 22, 0, commands, std::size(commands)});
        // Not deleted here, since MFC frame windows delete themselves when their window is
        // destroyed.
        m_pBarFrame = new CBarFrame;
        Start(nullptr, m_pBarFrame, 900, 600);
    }

    CString FirstPaneShows() const
    {
        TCHAR szText[256] = {};
        // Asks the control itself, because GetPaneText would give the text as it was set and not
        // as it is shown.
        m_pBarFrame->m_statusBar.SendMessage(SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(szText));
        return szText;
    }

    // The screen point at the middle of a toolbar button or a status pane.
    CPoint ButtonPoint(UINT nID) const
    {
        CRect rect;
        m_pBarFrame->m_toolBar.GetItemRect(m_pBarFrame->m_toolBar.CommandToIndex(nID), &rect);
        m_pBarFrame->m_toolBar.ClientToScreen(&rect);
        return rect.CenterPoint();
    }
    CPoint PanePoint(int nIndex) const
    {
        CRect rect;
        m_pBarFrame->m_statusBar.GetItemRect(nIndex, &rect);
        m_pBarFrame->m_statusBar.ClientToScreen(&rect);
        return rect.CenterPoint();
    }

    static void MouseTo(CPoint point)
    {
        SetCursorPos(point.x, point.y);
        INPUT input{};
        input.type = INPUT_MOUSE;
        // A move by 0 and 0 after SetCursorPos, so that a mouse move is put into the input at the
        // new place.
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof(INPUT));
        AfxTestProcessEvents();
    }
    static void Click(DWORD dwDown, DWORD dwUp)
    {
        // Acts wherever the cursor stands, so MouseTo has to come first. One SendInput call for
        // both keeps other input from getting between press and release.
        INPUT inputs[2] = {};
        inputs[0].type = inputs[1].type = INPUT_MOUSE;
        inputs[0].mi.dwFlags = dwDown;
        inputs[1].mi.dwFlags = dwUp;
        SendInput(2, inputs, sizeof(INPUT));
        AfxTestProcessEvents();
    }

    CBarFrame* m_pBarFrame = nullptr;
};

TEST_F(BarsTest, TheToolbarHasTheResourcesButtonsInItsRebar)
{
    CToolBar& toolBar = m_pBarFrame->m_toolBar;
    EXPECT_EQ(toolBar.GetCount(), 4);
    EXPECT_EQ(toolBar.GetItemID(1), UINT(ID_SEPARATOR));
    EXPECT_EQ(toolBar.CommandToIndex(kReceive), 2);
    // No button has the command 1, and -1 says so.
    EXPECT_EQ(toolBar.CommandToIndex(1), -1);
    // The frame was the parent at creation; AddBar moved the toolbar into the rebar. The frame is
    // still found by going further up.
    EXPECT_EQ(toolBar.GetParent(), &m_pBarFrame->m_reBar);
    EXPECT_EQ(toolBar.GetParentFrame(), m_pBarFrame);
    EXPECT_EQ(m_pBarFrame->GetMessageBar(), &m_pBarFrame->m_statusBar);
    EXPECT_EQ(m_pBarFrame->GetControlBar(AFX_IDW_TOOLBAR), &toolBar);
}

TEST_F(BarsTest, TheBarsStateSavedInTheProfileBringsAHiddenBarBack)
{
    // Has to exist before the state is saved and loaded, so that warnings from both are caught.
    AfxTestQtWarnings warnings;
    m_pApp->SetRegistryKey(u"Solvantric");
    CReBar& reBar = m_pBarFrame->m_reBar;
    m_pBarFrame->ShowControlBar(&reBar, FALSE, FALSE);
    AfxTestProcessEvents();
    m_pBarFrame->SaveBarState(u"Bars");
    // Shown again between saving and loading, so that only LoadBarState can account for the bar
    // being hidden at the end.
    m_pBarFrame->ShowControlBar(&reBar, TRUE, FALSE);
    AfxTestProcessEvents();
    ASSERT_TRUE(reBar.IsWindowVisible());

    m_pBarFrame->LoadBarState(u"Bars");
    AfxTestProcessEvents();
    EXPECT_FALSE(reBar.IsWindowVisible());
    EXPECT_TRUE(m_pBarFrame->m_statusBar.IsWindowVisible());
    // Bars without names are kept by their order only, which Qt warns of.
    EXPECT_FALSE(warnings.Holds("objectName"));
}

TEST_F(BarsTest, IdleUpdatesEnableCheckAndTextButtonsAndPanes)
{
    // Runs the update handlers; until then the bars do not reflect the frame's fields.
    m_pApp->OnIdle(0);
    CToolBarCtrl& ctrl = m_pBarFrame->m_toolBar.GetToolBarCtrl();
    EXPECT_TRUE(ctrl.IsButtonEnabled(kPaste));
    EXPECT_TRUE(ctrl.IsButtonChecked(kReceive));
    EXPECT_FALSE(ctrl.IsButtonEnabled(kCut)); // no handler at all: disabled
    CStatusBar& statusBar = m_pBarFrame->m_statusBar;
    EXPECT_EQ(statusBar.GetPaneText(statusBar.CommandToIndex(kCoordinatePane)), CString(u"47.5 N"));
    EXPECT_NE(statusBar.GetPaneStyle(statusBar.CommandToIndex(kScalePane)) & SBPS_DISABLED, 0u);
    EXPECT_EQ(statusBar.GetPaneStyle(statusBar.CommandToIndex(kCoordinatePane)) & SBPS_DISABLED, 0u);

    // Changing the fields alone alters nothing on the bars; the OnIdle call after it carries the
    // new state over.
    m_pBarFrame->m_bPasteEnabled = FALSE;
    m_pBarFrame->m_strCoordinate = _T("12.25 S");
    m_pApp->OnIdle(0);
    EXPECT_FALSE(ctrl.IsButtonEnabled(kPaste));
    EXPECT_EQ(statusBar.GetPaneText(1), CString(u"12.25 S"));
}

TEST_F(BarsTest, AClickedButtonSendsItsCommandToTheFrame)
{
    // Brings the buttons up to date first, because a disabled button would send no command.
    m_pApp->OnIdle(0);
    MouseTo(ButtonPoint(kPaste));
    Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    MouseTo(ButtonPoint(kReceive));
    Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(m_pBarFrame->m_nPastes, 2);
}

TEST_F(BarsTest, TheHoveredCommandsPromptIsShownInTheFirstPane)
{
    HMENU hMenu = m_pBarFrame->GetMenu()->GetSafeHmenu();
    // Stands for a highlighted menu item: the command is in the low word, the flags are in the
    // high word.
    m_pBarFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(kReceive, MF_STRING), reinterpret_cast<LPARAM>(hMenu));
    EXPECT_EQ(FirstPaneShows(), CString(u"&Receive Waypoints from GPS"));
    EXPECT_EQ(m_pBarFrame->m_nIDTracking, kReceive);

    // Flags of 0xFFFF without a menu mean that the menu was closed, so the prompt gives way to the
    // idle message.
    m_pBarFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(FirstPaneShows(), CString(u"Ready"));
    EXPECT_EQ(m_pBarFrame->m_nIDLastMessage, UINT(AFX_IDS_IDLEMESSAGE));

    // A toolbar button shows its prompt while the mouse is over it.
    MouseTo(ButtonPoint(kPaste));
    // The prompt appears as it is stored, with its ampersand and tab.
    EXPECT_EQ(FirstPaneShows(), CString(u"&Paste\tCtrl+V"));
    // Pane 1 lies outside the toolbar, so the button's prompt is taken down.
    MouseTo(PanePoint(1));
    EXPECT_EQ(FirstPaneShows(), CString(u"Ready"));
}

TEST_F(BarsTest, PaneTextsAndClicksPassThroughTheBarsDefaultProcessing)
{
    CWatchedStatusBar& statusBar = m_pBarFrame->m_statusBar;
    ASSERT_TRUE(statusBar.SetPaneText(1, _T("Grid 33U\nClick to change the grid")));
    // The bar keeps the whole text while the control shows only the part before the line feed.
    EXPECT_EQ(statusBar.GetPaneText(1), CString(u"Grid 33U\nClick to change the grid"));
    TCHAR szShown[128] = {};
    statusBar.SendMessage(SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(szShown));
    EXPECT_EQ(CString(szShown), CString(u"Grid 33U"));
    // There are only three panes, so index 7 is refused.
    EXPECT_FALSE(statusBar.SetPaneText(7, _T("nowhere")));
    EXPECT_EQ(statusBar.SendMessage(SB_GETPARTS, 0, 0), 3);

    UINT nID = 0;
    UINT nStyle = 0;
    int cxWidth = 0;
    // Reads the id and style first so that SetPaneInfo can hand them back and change only the
    // width.
    statusBar.GetPaneInfo(2, nID, nStyle, cxWidth);
    statusBar.SetPaneInfo(2, nID, nStyle, 80);
    AfxTestProcessEvents();
    CRect pane;
    statusBar.GetItemRect(2, &pane);
    EXPECT_GE(pane.Width(), 80);
    const CPoint inPane = pane.CenterPoint();
    // Sent straight to the bar in client coordinates, as GetItemRect gives them, so no conversion
    // to the screen is needed here.
    statusBar.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inPane.x, inPane.y));
    ASSERT_EQ(statusBar.m_clicks.size(), 1u);
    EXPECT_EQ(statusBar.m_clicks[0].message, UINT(WM_RBUTTONDOWN));
    EXPECT_TRUE(pane.PtInRect(statusBar.m_clicks[0].point));
}

} // namespace
