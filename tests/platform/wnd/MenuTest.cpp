// Menus from resource records, their item operations, popup menus updated by their owner
// before they show, and accelerators.

#include "WndTestSupport.h"
#include "res/MenuResources.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kTestMenuId = 9100;
constexpr UINT kTestAccelId = 9101;

// The first number is the depth: an item belongs to the nearest popup above it that is one level
// shallower. File thus holds five items, and "Recent File" at depth 2 is the single item of
// Recent.
const res::MenuItemRecord kTestMenuItems[] = {
    {0, res::kMenuPopup, 0, u"&File"},
    {1, 0, 57600, u"&New\tCtrl+N"},
    {1, res::kMenuGrayed, 57601, u"&Open...\tCtrl+O"},
    {1, res::kMenuSeparator, 0, nullptr},
    {1, res::kMenuPopup, 0, u"&Recent"},
    {2, 0, 0xE110, u"Recent File"},
    {1, 0, 57665, u"E&xit"},
    {0, res::kMenuPopup, 0, u"&Units"},
    {1, res::kMenuChecked, 7101, u"&Knots"},
    {1, 0, 7102, u"km/&hr"},
};

const res::AcceleratorRecord kTestAccelerators[] = {
    {res::kAccelVirtualKey | res::kAccelControl, 'S', 4001},
    {res::kAccelVirtualKey, 0x70 /* F1 */, 0xE146},
};

// Must run before a test loads the menu or the accelerator table by its id. The arrays have static
// lifetime, so pointers to them stay valid for as long as the tests run.
void RegisterTestResources()
{
    res::RegisterMenu(res::MenuResource{kTestMenuId, kTestMenuItems, std::size(kTestMenuItems)});
    res::RegisterAcceleratorTable(
        res::AcceleratorResource{kTestAccelId, kTestAccelerators, std::size(kTestAccelerators)});
}

CString ItemText(CMenu* pMenu, UINT nPos)
{
    CString strText;
    pMenu->GetMenuString(nPos, strText, MF_BYPOSITION);
    return strText;
}

TEST(MenuTest, AMenuResourceBuildsPopupsSeparatorsAndTexts)
{
    RegisterTestResources();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kTestMenuId));
    ASSERT_EQ(2u, menu.GetMenuItemCount());
    EXPECT_EQ(CString(_T("&File")), ItemText(&menu, 0));
    EXPECT_EQ(static_cast<UINT>(-1), menu.GetMenuItemID(0)); // opens a popup

    CMenu* pFile = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, pFile);
    ASSERT_EQ(5u, pFile->GetMenuItemCount());
    struct Item
    {
        UINT nID;
        const TCHAR* pszText;
        UINT nState;
    };
    const Item items[] = {
        {57600, _T("&New\tCtrl+N"), MF_ENABLED},
        {57601, _T("&Open...\tCtrl+O"), MF_GRAYED},
        {0, _T(""), MF_SEPARATOR},
        {static_cast<UINT>(-1), _T("&Recent"), MF_POPUP},
        {57665, _T("E&xit"), MF_ENABLED},
    };
    for (UINT i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(items[i].nID, pFile->GetMenuItemID(static_cast<int>(i))) << i;
        EXPECT_EQ(CString(items[i].pszText), ItemText(pFile, i)) << i;
        // For a popup GetMenuState also returns the item count in the high byte, 0x100 for Recent,
        // so the state is masked down to the bits compared here.
        EXPECT_EQ(items[i].nState, pFile->GetMenuState(i, MF_BYPOSITION) & (MF_GRAYED | MF_SEPARATOR | MF_POPUP)) << i;
    }
    CMenu* pRecent = pFile->GetSubMenu(3);
    ASSERT_NE(nullptr, pRecent);
    EXPECT_EQ(0xE110u, pRecent->GetMenuItemID(0));
    // The bar itself has no item 7101; the search by command finds it inside Units.
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), menu.GetMenuState(7101, MF_BYCOMMAND) & MF_CHECKED);

    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(kTestMenuId + 50));
    EXPECT_EQ(nullptr, missing.m_hMenu);
}

TEST(MenuTest, ItemsChangeByCommandInSubmenusAndByPosition)
{
    RegisterTestResources();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kTestMenuId));
    // By command the search goes into the popups.
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), menu.EnableMenuItem(57601, MF_ENABLED));
    EXPECT_EQ(static_cast<UINT>(MF_ENABLED), menu.GetMenuState(57601, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    // EnableMenuItem returns the state an item had before, which is why enabling a greyed one gave
    // MF_GRAYED. The value -1 is kept for an id that is not found.
    EXPECT_EQ(static_cast<UINT>(-1), menu.EnableMenuItem(4242, MF_GRAYED));
    // Checks 7102 and clears the rest of the range, including 7101, which the resource had
    // checked.
    EXPECT_TRUE(menu.CheckMenuRadioItem(7101, 7102, 7102, MF_BYCOMMAND));
    EXPECT_EQ(0u, menu.GetMenuState(7101, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), menu.GetMenuState(7102, MF_BYCOMMAND) & MF_CHECKED);

    CMenu* pUnits = menu.GetSubMenu(1);
    // Units starts as 7101, 7102. Inserting at position 0 and then before 7102 gives 7100, 7101,
    // separator, 7102, and the change turns 7101 into 7105. Deleting 7105 through the bar leaves
    // three items.
    EXPECT_TRUE(pUnits->InsertMenu(0, MF_BYPOSITION | MF_STRING, 7100, _T("&MPH")));
    EXPECT_TRUE(pUnits->InsertMenu(7102, MF_BYCOMMAND | MF_SEPARATOR));
    EXPECT_TRUE(pUnits->ModifyMenu(7101, MF_BYCOMMAND | MF_STRING, 7105, _T("&Meters")));
    ASSERT_EQ(4u, pUnits->GetMenuItemCount());
    EXPECT_EQ(7100u, pUnits->GetMenuItemID(0));
    EXPECT_EQ(7105u, pUnits->GetMenuItemID(1));
    EXPECT_EQ(0u, pUnits->GetMenuItemID(2));
    EXPECT_EQ(CString(_T("&Meters")), ItemText(pUnits, 1));
    EXPECT_TRUE(menu.DeleteMenu(7105, MF_BYCOMMAND));
    EXPECT_FALSE(menu.DeleteMenu(7105, MF_BYCOMMAND));
    EXPECT_EQ(3u, pUnits->GetMenuItemCount());

    // A popup built in code, its submenu owned by it.
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 5564, _T("Add Coordinate Format..."));
    // Detach hands the handle over to popup, which destroys its submenus along with itself. If sub
    // kept the handle, both would destroy it.
    EXPECT_TRUE(popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), _T("Formats")));
    EXPECT_EQ(5564u, popup.GetSubMenu(0)->GetMenuItemID(0));
}

constexpr UINT kTimerPickItem = 1;

// Owns the popup menus: updates them as a frame does, and picks an item with the keyboard
// once a menu is open.
class CMenuOwnerWnd : public CRecordingWnd
{
public:
    // Pressed in this order once a menu opens, so a test fills it before it calls TrackPopupMenu.
    std::vector<WORD> m_keysToPress;
    std::vector<UINT> m_commands;
    int m_nInitMenuPopups = 0;

protected:
    // Runs inside TrackPopupMenu, which does not return until the menu closes, and before the menu
    // is visible. The keys therefore cannot be pressed here or after the call; the timer fires
    // while the menu's own loop is running.
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL)
    {
        ++m_nInitMenuPopups;
        // The TRUE lets the update disable items for which the owner has no command handler. That
        // greys 7100 in these tests.
        AfxUpdateMenuCmdUI(pPopupMenu, this, TRUE);
        SetTimer(kTimerPickItem, 20, nullptr);
    }
    afx_msg void OnTimer(UINT_PTR)
    {
        // A timer repeats until it is killed, and the keys must be pressed only once for each
        // opening.
        KillTimer(kTimerPickItem);
        for (WORD wVk : m_keysToPress)
            PressKey(wVk);
    }
    afx_msg void OnKnots() { m_commands.push_back(7101); }
    afx_msg void OnKmh() { m_commands.push_back(7102); }
    // Replaces whatever text the item was appended with, and makes H its letter. The tests rely on
    // both.
    afx_msg void OnUpdateKmh(CCmdUI* pCmdUI) { pCmdUI->SetText(_T("km/&hr\tK")); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOwnerWnd, CRecordingWnd)
    ON_WM_INITMENUPOPUP()
    ON_WM_TIMER()
    ON_COMMAND(7101, OnKnots)
    ON_COMMAND(7102, OnKmh)
    ON_UPDATE_COMMAND_UI(7102, OnUpdateKmh)
END_MESSAGE_MAP()

struct PopupFixture
{
    CMenuOwnerWnd owner;
    CMenu popup;

    PopupFixture()
    {
        owner.CreateTopLevel();
        popup.CreatePopupMenu();
        popup.AppendMenu(MF_STRING, 7100, _T("&MPH")); // no handler: disabled at the update
        popup.AppendMenu(MF_STRING, 7101, _T("&Knots"));
        popup.AppendMenu(MF_SEPARATOR);
        popup.AppendMenu(MF_STRING, 7102, _T("km/hr"));
    }

    // Opens the menu at a point inside the owner. With TPM_RETURNCMD the result is the chosen id,
    // or 0 for no choice; without it the result tells whether the call succeeded.
    BOOL Track(UINT nFlags)
    {
        CPoint pt(10, 10);
        owner.ClientToScreen(&pt);
        return popup.TrackPopupMenu(nFlags, pt.x, pt.y, &owner);
    }
};

TEST(MenuTest, APopupIsUpdatedByItsOwnerBeforeItShowsAndReturnsTheChoice)
{
    PopupFixture f;
    // The first item is disabled by the update, so Down lands on Knots.
    f.owner.m_keysToPress = {VK_DOWN, VK_RETURN};
    EXPECT_EQ(7101, f.Track(TPM_RETURNCMD));
    // A single popup without submenus asks for its update once.
    EXPECT_EQ(1, f.owner.m_nInitMenuPopups);
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED), f.popup.GetMenuState(7100, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(CString(_T("km/&hr\tK")), ItemText(&f.popup, 3));
    // With TPM_RETURNCMD nothing is sent.
    PumpFor(30);
    EXPECT_TRUE(f.owner.m_commands.empty());

    // Escape closes without a choice.
    f.owner.m_keysToPress = {VK_ESCAPE};
    EXPECT_EQ(0, f.Track(TPM_RETURNCMD));
}

// A letter shared by several items moves to the next enabled one of them at each press; a
// greyed first one ("&Edit" before "Pr&eferences") must not leave the later ones unreachable.
TEST(MenuTest, ALetterThatItemsShareMovesToTheNextEnabledOneOfThem)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<std::pair<UINT, const TCHAR*>> items;
        std::vector<WORD> keys;
        int nChosen;
    };
    // 7100 has no handler and is greyed by the update, while 7101 stays enabled. Both texts have E
    // as their letter.
    const std::vector<std::pair<UINT, const TCHAR*>> greyedFirst = {{7100, _T("&Edit")}, {7101, _T("Pr&eferences")}};
    // The update gives 7102 the text "km/&hr\tK".
    const std::vector<std::pair<UINT, const TCHAR*>> twoEnabled = {{7101, _T("&Hours")}, {7102, _T("")}};
    // A letter that several items share moves the selection without choosing, so those rows end in
    // Return. With two enabled items H goes to 7101, again to 7102 and a third time back to 7101.
    // K belongs to one item, which is chosen without Return.
    const Case cases[] = {
        {"one press passes over the greyed item", greyedFirst, {'E', VK_RETURN}, 7101},
        {"a second press stays on the one enabled item", greyedFirst, {'E', 'E', VK_RETURN}, 7101},
        {"presses go from one enabled item to the next", twoEnabled, {'H', 'H', VK_RETURN}, 7102},
        {"and back to the first after the last", twoEnabled, {'H', 'H', 'H', VK_RETURN}, 7101},
        {"a letter of one item chooses it at once", {{7100, _T("&Edit")}, {7101, _T("&Knots")}}, {'K'}, 7101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CMenuOwnerWnd owner;
        owner.CreateTopLevel();
        CMenu popup;
        popup.CreatePopupMenu();
        for (const auto& [nId, pszText] : c.items)
            popup.AppendMenu(MF_STRING, nId, pszText);
        // Escape ends a menu that the keys left open.
        owner.m_keysToPress = c.keys;
        owner.m_keysToPress.push_back(VK_ESCAPE);
        CPoint pt(10, 10);
        owner.ClientToScreen(&pt);
        // If the keys choose nothing, Escape makes this return 0, which differs from every nChosen
        // above.
        EXPECT_EQ(c.nChosen, popup.TrackPopupMenu(TPM_RETURNCMD, pt.x, pt.y, &owner));
    }
}

TEST(MenuTest, WithoutReturnCmdTheChoiceArrivesAsAMenuCommandAfterTheMenuCloses)
{
    PopupFixture f;
    // The first Down passes the greyed 7100 and lands on 7101; the second skips the separator and
    // lands on 7102.
    f.owner.m_keysToPress = {VK_DOWN, VK_DOWN, VK_RETURN};
    // Drops the messages of the window's creation, so the loop below sees those of the menu.
    f.owner.m_seen.clear();
    EXPECT_TRUE(f.Track(TPM_LEFTALIGN));
    EXPECT_TRUE(f.owner.m_commands.empty()); // posted, not yet handled
    ASSERT_TRUE(PumpUntil([&] { return !f.owner.m_commands.empty(); }));
    EXPECT_EQ(std::vector<UINT>{7102}, f.owner.m_commands);
    bool bSawCommand = false;
    bool bSawClose = false;
    bool bSawHover = false;
    for (const SeenMessage& m : f.owner.m_seen) {
        // Moving onto an item names it, its state and its menu.
        if (m.nMsg == WM_MENUSELECT && LOWORD(m.wParam) == 7102 &&
            m.lParam == reinterpret_cast<LPARAM>(f.popup.GetSafeHmenu())) {
            EXPECT_NE(0u, HIWORD(m.wParam) & MF_HILITE);
            bSawHover = true;
        }
        if (m.nMsg == WM_COMMAND) {
            EXPECT_EQ(MAKEWPARAM(7102, 0), m.wParam);
            EXPECT_EQ(0, m.lParam);
            EXPECT_TRUE(bSawClose); // the menu told its owner it closed first
            bSawCommand = true;
        }
        // A menu select with 0xFFFF in the high word and no menu handle means that the menu has
        // closed. As m_seen is in order of arrival, bSawClose is set at the command only if this
        // message came earlier.
        if (m.nMsg == WM_MENUSELECT && HIWORD(m.wParam) == 0xFFFF && m.lParam == 0)
            bSawClose = true;
    }
    EXPECT_TRUE(bSawCommand);
    EXPECT_TRUE(bSawHover);
}

// Translates its keys with an accelerator table, as a frame does.
class CAcceleratedWnd : public CRecordingWnd
{
public:
    // While this is null, keys pass untranslated.
    HACCEL m_hAccel = nullptr;
    // A nonzero result ends the handling of the key there, so a translated key reaches the window
    // as WM_COMMAND and not as WM_KEYDOWN.
    BOOL PreTranslateMessage(MSG* pMsg) override { return m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg); }
};

TEST(MenuTest, AcceleratorKeysArriveAsCommandsWithOneInTheHighWord)
{
    RegisterTestResources();
    CAcceleratedWnd wnd;
    wnd.m_hAccel = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(kTestAccelId));
    ASSERT_NE(nullptr, wnd.m_hAccel);
    // With no buffer given, the call returns the number of entries in the table.
    EXPECT_EQ(2, CopyAcceleratorTable(wnd.m_hAccel, nullptr, 0));
    ASSERT_TRUE(wnd.CreateTopLevel());
    // Keys go to the window with the focus, so without it none would be seen below.
    ASSERT_TRUE(GiveFocus(&wnd));
    wnd.m_seen.clear();

    KeyDown(VK_CONTROL);
    PressKey('S');
    KeyUp(VK_CONTROL);
    PressKey('S'); // without Ctrl it is a plain key
    PressKey(VK_F1);

    std::vector<WPARAM> commands;
    bool bPlainS = false;
    for (const SeenMessage& m : wnd.m_seen) {
        if (m.nMsg == WM_COMMAND)
            commands.push_back(m.wParam);
        if (m.nMsg == WM_KEYDOWN && m.wParam == 'S')
            bPlainS = true;
    }
    // The high word 1 tells an accelerator from a menu choice, which has 0 there: 0x1E146 is 1 in
    // the high word and command 0xE146 in the low one. The plain S is absent from the list because
    // its entry asks for Ctrl.
    EXPECT_EQ((std::vector<WPARAM>{MAKEWPARAM(4001, 1), 0x1E146}), commands);
    EXPECT_TRUE(bPlainS);
    EXPECT_TRUE(DestroyAcceleratorTable(wnd.m_hAccel));
    // No table was registered under this id, so there is nothing to load.
    EXPECT_EQ(nullptr, LoadAccelerators(nullptr, MAKEINTRESOURCE(kTestAccelId + 7)));
}

} // namespace
