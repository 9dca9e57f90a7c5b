// The Window menu's list of the open windows with many of them open: nine rows that always hold
// the active window, "More Windows..." past nine with its list of all, and the keys that go to
// the next and the previous window and close the active one.
#include "afx/AfxCtrl.h"
#include "afx/AfxMenu.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "shell/DlgSelectWindow.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kMoreWindows = AFX_IDM_FIRST_MDICHILD + 9;

// What the list of every window showed, and the row it chooses (-1: Cancel).
struct SelectWindowAnswer
{
    int nChoose = -1;
    bool bShown = false;
    std::vector<std::string> rows;
    int nSelected = LB_ERR;
};
SelectWindowAnswer g_answer;

void AnswerSelectWindow(CDialog& dlg)
{
    g_answer.bShown = dlg.m_nIDTemplate == CDlgSelectWindow::IDD;
    auto* pList = static_cast<CListBox*>(dlg.GetDlgItem(CDlgSelectWindow::kWindowListId));
    if (!g_answer.bShown || !pList) {
        dlg.EndDialog(IDCANCEL);
        return;
    }
    for (int i = 0; i < pList->GetCount(); ++i) {
        CString strRow;
        pList->GetText(i, strRow);
        g_answer.rows.push_back(AfxStringToUtf8(strRow));
    }
    g_answer.nSelected = pList->GetCurSel();
    if (g_answer.nChoose < 0) {
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        return;
    }
    pList->SetCurSel(g_answer.nChoose);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
}

// A key as the user presses it, modifiers held around it.
void PressKeys(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD wVk : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        inputs.push_back(input);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *--it;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    AfxTestProcessEvents();
}

class WindowMenuTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_previousHook = AfxSetModalDialogHook(&AnswerSelectWindow);
        g_answer = SelectWindowAnswer();
        StartProgram(1200, 800);
    }
    void TearDown() override
    {
        EndProgram();
        AfxSetModalDialogHook(m_previousHook);
        ProgramTest::TearDown();
    }

    // n new documents, each in its window, in place of those open; the last one is active.
    void OpenWindows(int n)
    {
        app->CloseAllDocuments(FALSE);
        AfxTestProcessEvents();
        windows.clear();
        for (int i = 0; i < n; ++i)
            app->OnFileNew();
        AfxTestProcessEvents();
        for (CDocument* pDoc : Documents()) {
            POSITION pos = pDoc->GetFirstViewPosition();
            windows.push_back(pDoc->GetNextView(pos)->GetParentFrame());
        }
        ASSERT_EQ(windows.size(), static_cast<size_t>(n));
        ASSERT_EQ(frame->MDIGetActive(), windows.back());
    }
    static std::string TitleOf(CWnd* pWnd)
    {
        CString strTitle;
        pWnd->GetWindowText(strTitle);
        return AfxStringToUtf8(strTitle);
    }
    // The rows the Window menu shows below New Window, as the frame makes them when it opens.
    struct Row
    {
        UINT nID;
        std::string text;
        bool bChecked;
    };
    std::vector<Row> WindowRows()
    {
        CMenu menu;
        EXPECT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, ID_WINDOW_NEW, _T("&New Window"));
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.GetSafeHmenu()), 0);
        std::vector<Row> rows;
        for (int i = 0; i < static_cast<int>(menu.GetMenuItemCount()); ++i) {
            const UINT nID = menu.GetMenuItemID(i);
            if (nID < AFX_IDM_FIRST_MDICHILD)
                continue;
            CString strText;
            menu.GetMenuString(static_cast<UINT>(i), strText, MF_BYPOSITION);
            rows.push_back({nID, AfxStringToUtf8(strText),
                            (menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0});
        }
        menu.DestroyMenu();
        return rows;
    }
    // The rows expected when the window at position nActive is active: the first nine, the
    // active one ninth when it stands later, then "More Windows..." past nine.
    std::vector<Row> ExpectedRows(size_t nActive) const
    {
        std::vector<Row> rows;
        for (size_t n = 0; n < windows.size() && n < 9; ++n) {
            const size_t nWindow = n == 8 && nActive >= 9 ? nActive : n;
            rows.push_back({AFX_IDM_FIRST_MDICHILD + static_cast<UINT>(n),
                            "&" + std::to_string(n + 1) + " " + TitleOf(windows[nWindow]), nWindow == nActive});
        }
        if (windows.size() > 9)
            rows.push_back({kMoreWindows, "&More Windows...", false});
        return rows;
    }
    void ExpectRows(size_t nActive)
    {
        SCOPED_TRACE("active window " + std::to_string(nActive + 1));
        const std::vector<Row> rows = WindowRows();
        const std::vector<Row> expected = ExpectedRows(nActive);
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].nID, expected[i].nID) << i;
            EXPECT_EQ(rows[i].text, expected[i].text) << i;
            EXPECT_EQ(rows[i].bChecked, expected[i].bChecked) << i;
        }
    }
    void Command(UINT nID)
    {
        frame->SendMessage(WM_COMMAND, nID, 0);
        AfxTestProcessEvents();
    }

    std::vector<CFrameWnd*> windows;

private:
    AfxModalDialogHook m_previousHook = nullptr;
};

TEST_F(WindowMenuTest, NineRowsHoldTheActiveWindowAndMoreWindowsListsThemAll)
{
    for (const int nWindows : {1, 9, 10, 12}) {
        SCOPED_TRACE(std::to_string(nWindows) + " windows");
        OpenWindows(nWindows);
        ASSERT_FALSE(HasFatalFailure());
        const size_t nLast = windows.size() - 1;
        ExpectRows(nLast);
        // Opened twice, the menu holds its rows once.
        ExpectRows(nLast);

        // A row activates the window it names; the rows then list the first nine again.
        Command(AFX_IDM_FIRST_MDICHILD);
        EXPECT_EQ(frame->MDIGetActive(), windows[0]);
        ExpectRows(0);
        if (nLast >= 8) {
            Command(AFX_IDM_FIRST_MDICHILD + 8);
            EXPECT_EQ(frame->MDIGetActive(), windows[8]);
        }
        if (nWindows <= 9) {
            EXPECT_FALSE(g_answer.bShown);
            continue;
        }

        // More Windows lists every window in order, the active one selected; Cancel changes
        // nothing, and the row chosen becomes the active window, ninth in the menu.
        g_answer = SelectWindowAnswer();
        Command(kMoreWindows);
        ASSERT_TRUE(g_answer.bShown);
        std::vector<std::string> titles;
        for (CFrameWnd* pWindow : windows)
            titles.push_back(TitleOf(pWindow));
        EXPECT_EQ(g_answer.rows, titles);
        EXPECT_EQ(g_answer.nSelected, 8);
        EXPECT_EQ(frame->MDIGetActive(), windows[8]);

        g_answer = SelectWindowAnswer();
        g_answer.nChoose = static_cast<int>(nLast);
        Command(kMoreWindows);
        ASSERT_TRUE(g_answer.bShown);
        EXPECT_EQ(frame->MDIGetActive(), windows[nLast]);
        ExpectRows(nLast);
        Command(AFX_IDM_FIRST_MDICHILD + 1);
        EXPECT_EQ(frame->MDIGetActive(), windows[1]);
        ExpectRows(1);
    }
    // Every row and More Windows say in the status bar what they do.
    for (const UINT nID : {static_cast<UINT>(AFX_IDM_FIRST_MDICHILD), kMoreWindows}) {
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(nID, MF_STRING), 0);
        CStatusBar& bar = frame->GetStatusBar();
        EXPECT_EQ(AfxStringToUtf8(bar.GetPaneText(0)), "Activate this window") << nID;
    }
    EXPECT_EQ(reports, std::vector<std::string>());
}

TEST_F(WindowMenuTest, CtrlF6GoesToTheNextAndPreviousWindowAndCtrlF4ClosesTheActiveOne)
{
    OpenWindows(3);
    ASSERT_FALSE(HasFatalFailure());
    frame->MDIGetActive()->GetActiveView()->SetFocus();
    AfxTestProcessEvents();
    const auto active = [this] { return static_cast<CFrameWnd*>(frame->MDIGetActive()); };

    PressKeys({VK_CONTROL, VK_F6});
    CFrameWnd* pNext = active();
    EXPECT_NE(pNext, windows[2]);
    PressKeys({VK_CONTROL, VK_SHIFT, VK_F6});
    EXPECT_EQ(active(), windows[2]);
    PressKeys({VK_CONTROL, VK_F6});
    EXPECT_EQ(active(), pNext);
    PressKeys({VK_CONTROL, VK_SHIFT, VK_F6});
    EXPECT_EQ(active(), windows[2]);

    // A changed document asks first: Cancel keeps its window, No closes it without saving.
    CDocument* pDoc = active()->GetActiveDocument();
    pDoc->SetModifiedFlag(TRUE);
    app->messageBoxAnswer = IDCANCEL;
    PressKeys({VK_CONTROL, VK_F4});
    ASSERT_EQ(app->messageBoxes.size(), 1u);
    EXPECT_EQ(Documents().size(), 3u);
    EXPECT_EQ(active(), windows[2]);
    app->messageBoxAnswer = IDNO;
    PressKeys({VK_CONTROL, VK_F4});
    EXPECT_EQ(app->messageBoxes.size(), 2u);
    EXPECT_EQ(Documents().size(), 2u);
    ASSERT_NE(active(), nullptr);
    EXPECT_NE(active(), windows[2]);

    // An unchanged one closes at once.
    active()->GetActiveView()->SetFocus();
    PressKeys({VK_CONTROL, VK_F4});
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(app->messageBoxes.size(), 2u);
    EXPECT_EQ(reports, std::vector<std::string>());
}

// A window chosen from the Window menu or from More Windows comes forward restored and
// active, the active one too when it is minimised; the next-window key goes round from the
// last window to a minimised first one.
TEST_F(WindowMenuTest, AChosenWindowComesForwardRestoredAndTheNextWindowKeyGoesRound)
{
    const auto active = [this] { return static_cast<CFrameWnd*>(frame->MDIGetActive()); };
    const struct
    {
        const char* what;
        int nWindows;
        size_t nMinimised; // active when it is minimised
        size_t nActive;    // active when the window is chosen
        UINT nCommand;
        int nChoose; // the row chosen in More Windows
        size_t nChosen;
    } cases[] = {
        {"the active window from More Windows", 12, 11, 11, kMoreWindows, 11, 11},
        {"the active window from its row", 12, 11, 11, AFX_IDM_FIRST_MDICHILD + 8, -1, 11},
        {"the active window of few from its row", 3, 1, 1, AFX_IDM_FIRST_MDICHILD + 1, -1, 1},
        {"another window from More Windows", 12, 4, 11, kMoreWindows, 4, 4},
        {"another window from its row", 12, 4, 11, AFX_IDM_FIRST_MDICHILD + 4, -1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindows(c.nWindows);
        ASSERT_FALSE(HasFatalFailure());
        frame->MDIActivate(windows[c.nMinimised]);
        AfxTestProcessEvents();
        windows[c.nMinimised]->ShowWindow(SW_MINIMIZE);
        AfxTestProcessEvents();
        frame->MDIActivate(windows[c.nActive]);
        AfxTestProcessEvents();
        ASSERT_TRUE(windows[c.nMinimised]->IsIconic());
        ASSERT_EQ(active(), windows[c.nActive]);

        g_answer = SelectWindowAnswer();
        g_answer.nChoose = c.nChoose;
        Command(c.nCommand);
        EXPECT_EQ(g_answer.bShown, c.nCommand == kMoreWindows);
        EXPECT_EQ(active(), windows[c.nChosen]);
        EXPECT_FALSE(windows[c.nChosen]->IsIconic());
        EXPECT_TRUE(windows[c.nChosen]->IsWindowVisible());
    }

    OpenWindows(3);
    ASSERT_FALSE(HasFatalFailure());
    windows[0]->ShowWindow(SW_MINIMIZE);
    frame->MDIActivate(windows[2]);
    AfxTestProcessEvents();
    frame->MDIGetActive()->GetActiveView()->SetFocus();
    AfxTestProcessEvents();
    PressKeys({VK_CONTROL, VK_F6});
    EXPECT_EQ(active(), windows[0]);
    EXPECT_FALSE(windows[0]->IsIconic());
    PressKeys({VK_CONTROL, VK_SHIFT, VK_F6});
    EXPECT_EQ(active(), windows[2]);
    EXPECT_EQ(reports, std::vector<std::string>());
}

} // namespace
