/*
 * Builds a shortcut menu and opens it over a real frame window to check its items, the route of a
 * picked command and what happens without a main window. DoPopupMenu holds the test in the menu's
 * own loop, so the frame sends the keys from a timer it sets when the menu opens. The chosen
 * command then arrives as a message, which the test must still pump after the call has returned 0.
 */
#include "controls/choosers/ChoosersTestSupport.h"
#include "foundation/MessageLog.h"
#include "shell/SolvantricMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kCmdDisabled = 4120; // its string is "&Delete Note\tDelete"
constexpr UINT kCmdEdit = 4124;
constexpr UINT kCmdInSubMenu = 4125;
constexpr UINT_PTR kTimerKeys = 0x31;
constexpr UINT_PTR kTimerDeadline = 0x32;

// The main window: routes the menu's commands, updates its items as a frame does and, once
// the menu is open, picks an item with the keyboard.
class CMenuFrame : public CFrameWnd
{
public:
    std::vector<WORD> m_keys;
    std::vector<UINT> m_commands;
    int m_nInitMenuPopups = 0;

protected:
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
    {
        // The base class runs the update handlers here; without this call the items would keep the
        // state they were built with.
        CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
        // Opening a submenu sends this message again, so only the first popup starts the timers;
        // otherwise the keys would be sent twice.
        if (++m_nInitMenuPopups == 1) {
            SetTimer(kTimerKeys, 30, nullptr);
            SetTimer(kTimerDeadline, 3000, nullptr);
        }
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        KillTimer(nIDEvent);
        if (nIDEvent == kTimerKeys) {
            SendKeys(m_keys);
            return;
        }
        ADD_FAILURE() << "the menu was still open";
        // One Escape closes an open submenu and the second the menu itself, so DoPopupMenu returns
        // in either state.
        SendKeys({VK_ESCAPE, VK_ESCAPE});
    }
    afx_msg void OnEdit() { m_commands.push_back(kCmdEdit); }
    afx_msg void OnInSubMenu() { m_commands.push_back(kCmdInSubMenu); }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuFrame, CFrameWnd)
    ON_WM_INITMENUPOPUP()
    ON_WM_TIMER()
    ON_COMMAND(kCmdEdit, OnEdit)
    ON_COMMAND(kCmdInSubMenu, OnInSubMenu)
    ON_UPDATE_COMMAND_UI(kCmdDisabled, OnUpdateDisabled)
END_MESSAGE_MAP()

class ShortcutMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSolvantricApp& app = ChoosersApp();
        m_pFrame = new CMenuFrame;
        ASSERT_TRUE(m_pFrame->Create(nullptr, _T("host"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
        m_pFrame->ShowWindow(SW_SHOW);
        app.m_pMainWnd = m_pFrame;
    }
    void TearDown() override
    {
        ChoosersApp();
        // A CFrameWnd deletes itself once its window is gone, so m_pFrame is not deleted here and
        // must not be used afterwards.
        m_pFrame->DestroyWindow();
    }

    // The menu of a map-view object as the callers build it.
    static void Build(CSolvantricMenu& menu, CSolvantricMenu& sub)
    {
        menu.AppendCancelUndoRedo();
        menu.AppendMenuString(kCmdDisabled, 4767);
        menu.AppendMenuText(kCmdEdit, _T("&Edit Track\tEnter"));
        menu.AppendMenu(MF_SEPARATOR);
        sub.CreatePopupMenu();
        sub.AppendMenuText(kCmdInSubMenu, _T("&More"));
        menu.AppendSubMenuText(&sub, _T("&Other"));
    }

    CPoint Inside()
    {
        CPoint pt(20, 20);
        m_pFrame->ClientToScreen(&pt);
        return pt;
    }

    CMenuFrame* m_pFrame = nullptr;
};

CString ItemText(CMenu& menu, int nPos)
{
    CString text;
    menu.GetMenuString(UINT(nPos), text, MF_BYPOSITION);
    return text;
}

TEST_F(ShortcutMenuTest, ItemsKeepTheirOrderIdsAndTexts)
{
    CSolvantricMenu menu;
    CSolvantricMenu sub;
    Build(menu, sub);
    ASSERT_EQ(menu.GetMenuItemCount(), 8u);
    // Cancel Menu and the separators have id 0. The loop stops before position 7, since a submenu
    // item has no command id of its own; it is checked through GetSubMenu.
    const UINT ids[] = {0, 57643, 57644, 0, kCmdDisabled, kCmdEdit, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(menu.GetMenuItemID(i), ids[i]) << i;
    EXPECT_EQ(ItemText(menu, 0), CString(u"Cancel Menu\tEsc"));
    EXPECT_EQ(ItemText(menu, 2), CString(u"Redo\tCtrl+Y"));
    EXPECT_NE(menu.GetMenuState(3, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(ItemText(menu, 4), CString(u"&Delete Note\tDelete"));
    EXPECT_EQ(ItemText(menu, 5), CString(u"&Edit Track\tEnter"));
    ASSERT_NE(menu.GetSubMenu(7), nullptr);
    EXPECT_EQ(menu.GetSubMenu(7)->GetMenuItemID(0), kCmdInSubMenu);
    EXPECT_EQ(ItemText(menu, 7), CString(u"&Other"));
    EXPECT_EQ(menu.GetItems().size(), 8u);
}

TEST_F(ShortcutMenuTest, TheChosenCommandReachesTheMainFrameAfterTheItemsWereUpdated)
{
    const struct
    {
        std::vector<WORD> keys;
        std::vector<UINT> commands;
    } cases[] = {
        // Undo, Redo (no handler) and the disabled item are skipped on the way to Edit.
        {{VK_DOWN, VK_DOWN, VK_RETURN}, {kCmdEdit}},
        {{VK_DOWN, VK_RETURN}, {}}, // "Cancel Menu" sends command 0, which nobody takes
        {{VK_ESCAPE}, {}},
    };
    for (const auto& c : cases) {
        m_pFrame->m_commands.clear();
        m_pFrame->m_nInitMenuPopups = 0;
        m_pFrame->m_keys = c.keys;
        CSolvantricMenu menu;
        CSolvantricMenu sub;
        Build(menu, sub);
        EXPECT_EQ(menu.DoPopupMenu(Inside()), 0u);
        EXPECT_GE(m_pFrame->m_nInitMenuPopups, 1);
        EXPECT_NE(menu.GetMenuState(kCmdDisabled, MF_BYCOMMAND) & MF_GRAYED, 0u);
        // The frame has no handler for Undo (57643), and updating the menu grays such an item.
        EXPECT_NE(menu.GetMenuState(57643, MF_BYCOMMAND) & MF_GRAYED, 0u);
        EXPECT_EQ(menu.GetMenuState(kCmdEdit, MF_BYCOMMAND) & MF_GRAYED, 0u);
        // With a command expected, the pump stops as soon as one arrives, within 3 seconds. With
        // none expected it runs for 150 ms to let a stray command show up.
        PumpUntil([&] { return !m_pFrame->m_commands.empty(); }, c.commands.empty() ? 150 : 3000);
        EXPECT_EQ(m_pFrame->m_commands, c.commands) << c.keys.size();

        CString first, second;
        ASSERT_TRUE(g_pApp->GetMessageLog().GetLastCommandHelpMenu(1, first));
        EXPECT_EQ(first, CString(u"Learn more about Quickly accessing actions through Shortcut Menus"));
        // Nothing here clears the log between the cases, so from the second on this shows that
        // opening the menu again does not add the same topic twice in a row.
        if (g_pApp->GetMessageLog().GetLastCommandHelpMenu(2, second)) {
            EXPECT_NE(second, first);
        }
    }
}

TEST_F(ShortcutMenuTest, WithoutAMainWindowNothingIsShown)
{
    // The frame itself still exists, so Inside works and the popup counter can show that no menu
    // opened.
    ChoosersApp().m_pMainWnd = nullptr;
    CSolvantricMenu menu;
    menu.AppendMenuText(kCmdEdit, _T("&Edit"));
    EXPECT_EQ(menu.DoPopupMenu(Inside()), 0u);
    EXPECT_EQ(m_pFrame->m_nInitMenuPopups, 0);
}

} // namespace
