/*
 * Checks that menus, accelerators, command names, command texts and toolbar pictures come out of
 * the resources with the ids, order and wording listed in the tables here. The earlier tests load
 * resources directly and need no window. The later ones share a fixture that builds the
 * application and its main frame, read the toolbar, and send WM_INITMENUPOPUP themselves to see
 * how menus change when opened. Those menu tests put entries in the application's message log
 * first, because the help rows are filled from it.
 */
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "afx/AfxMenu.h"
#include "afx/afxwin.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "res/MenuResources.h"
#include "res/ToolbarResources.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads by position rather than by command, so rows that open a submenu and have no command id of
// their own can be read too.
CString MenuText(const CMenu& menu, int nPos)
{
    CString strText;
    menu.GetMenuString(static_cast<UINT>(nPos), strText, MF_BYPOSITION);
    return strText;
}

// Compares the whole text, ampersand included, so "&Edit" is found where "Edit" would not be.
// Gives null when no row matches. The popup belongs to the bar, so the bar must outlive its use.
CMenu* PopupByText(const CMenu& bar, const CString& strText)
{
    for (int i = 0; i < static_cast<int>(bar.GetMenuItemCount()); ++i)
        if (MenuText(bar, i) == strText)
            return bar.GetSubMenu(i);
    return nullptr;
}

// Every command of a loaded menu, submenus included.
void CollectCommands(const CMenu& menu, std::set<UINT>& ids)
{
    for (int i = 0; i < static_cast<int>(menu.GetMenuItemCount()); ++i) {
        // The submenu is tried first because GetMenuItemID gives -1 for a row that opens one, and
        // that value would end up in the set as an id. Separators give 0 and are left out.
        if (CMenu* pSub = menu.GetSubMenu(i))
            CollectCommands(*pSub, ids);
        else if (const UINT nID = menu.GetMenuItemID(i); nID != 0)
            ids.insert(nID);
    }
}

TEST(MenuResourcesTest, MenusLoadWithTheirPopupsInOrder)
{
    struct Case
    {
        UINT nMenu;
        std::vector<const char16_t*> popups;
    };
    const Case cases[] = {
        {1000, {u"&File", u"&Edit", u"&Help"}},
        {1001, {u"&File", u"&Edit", u"&Map", u"&Tools", u"&GPS", u"Geo&cache", u"&Window", u"&Help"}},
    };
    for (const Case& c : cases) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(c.nMenu)) << c.nMenu;
        // The count must match before the loop indexes by position; it also catches a popup that
        // the table does not list.
        ASSERT_EQ(menu.GetMenuItemCount(), c.popups.size()) << c.nMenu;
        for (size_t i = 0; i < c.popups.size(); ++i) {
            EXPECT_EQ(MenuText(menu, static_cast<int>(i)), CString(c.popups[i])) << c.nMenu;
            EXPECT_NE(menu.GetSubMenu(static_cast<int>(i)), nullptr) << c.nMenu;
        }
    }
}

TEST(MenuResourcesTest, ItemsCarryTheirCommandsAndTexts)
{
    struct Case
    {
        UINT nMenu;
        const char16_t* popup;
        int nPos;
        UINT nID;
        const char16_t* text;
    };
    // Positions count each row of the popup, separators included, so a row added in the middle
    // shifts those below it. In the Help popup of menu 1000, id 6007 is at position 3 and 6011 at
    // position 7, which leaves exactly the three rows between them for 6008 to 6010. Their texts
    // "1" and "5" are what the resource holds before a menu is opened; the frame tests below show
    // the first one replaced by a help topic.
    const Case cases[] = {
        {1000, u"&File", 0, 57600, u"&New\tCtrl+N"},
        {1000, u"&File", 1, 57601, u"&Open...\tCtrl+O"},
        {1000, u"&Edit", 0, 57643, u"&Undo\tCtrl+Z"},
        {1000, u"&File", 7, 57665, u"E&xit\tCtrl+Q"},
        {1000, u"&Help", 0, 57666, u"&Help Topics\tF1"},
        {1000, u"&Help", 1, 5875, u"&Get Help"},
        {1000, u"&Help", 3, 6007, u"1"},
        {1000, u"&Help", 7, 6011, u"5"},
        {1000, u"&Help", 15, 4018, u"&About Quorvel..."},
        {1001, u"&File", 11, 57609, u"Print Pre&view"},
        {1001, u"&File", 16, 57665, u"E&xit\tCtrl+Q"},
        {1001, u"&Help", 15, 4018, u"&About Quorvel..."},
        {1001, u"&File", 2, 57602, u"&Close"},
        {1001, u"&File", 3, 57603, u"&Save\tCtrl+S"},
        {1001, u"&File", 4, 57604, u"Save &As..."},
        {1001, u"&File", 5, 4036, u"File In&formation..."},
        {1001, u"&File", 7, 5797, u"I&mport Geocaches...\tCtrl+M"},
        {1001, u"&Edit", 3, 57635, u"Cu&t\tCtrl+X"},
        {1001, u"&Edit", 11, 4402, u"Set &Active Point"},
        {1001, u"&Edit", 12, 4014, u"Clear Acti&ve Point"},
        {1001, u"&Edit", 15, 4401, u"&Invert Selection"},
        {1001, u"&Edit", 16, 4138, u"Sho&w All"},
        {1001, u"&Map", 2, 4460, u"Show &White Background\tQ"},
        {1001, u"&Map", 4, 4676, u"Zoom &In\tNum +"},
        {1001, u"&Map", 5, 4678, u"Zoom &Out\tNum -"},
        {1001, u"&Map", 6, 5883, u"Refresh Map &Tiles\tCtrl+F5"},
        {1001, u"&Map", 8, 4673, u"&New Waypoint...\tF3"},
        {1001, u"&Tools", 0, 4180, u"&Move Map\tM"},
        {1001, u"&Tools", 5, 4202, u"&Track\tK"},
        {1001, u"&Tools", 8, 5745, u"Auto&Fit Columns"},
        {1001, u"&GPS", 1, 4050, u"&Receive from GPS..."},
        {1001, u"&GPS", 4, 5899, u"&Add GPS Receiver..."},
        {1001, u"&GPS", 5, 5898, u"Select GPS Recei&ver..."},
        {1001, u"Geo&cache", 0, 5681, u"&Log Your Geocache Find!"},
        {1001, u"&Window", 0, 57648, u"&New Window"},
        {1001, u"&Window", 8, 4465, u"&White Background Map View"},
        {1001, u"&Window", 10, 4467, u"&Aerial Photo Map View"},
    };
    for (const Case& c : cases) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(c.nMenu));
        CMenu* pPopup = PopupByText(menu, c.popup);
        ASSERT_NE(pPopup, nullptr) << c.nMenu << " popup " << c.nID;
        EXPECT_EQ(pPopup->GetMenuItemID(c.nPos), c.nID) << c.nID;
        EXPECT_EQ(MenuText(*pPopup, c.nPos), CString(c.text)) << c.nID;
    }
}

TEST(MenuResourcesTest, LastCommandHelpSitsInTheEditMenusSubmenuToo)
{
    for (UINT nMenu : {1000u, 1001u}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(nMenu));
        CMenu* pEdit = PopupByText(menu, u"&Edit");
        ASSERT_NE(pEdit, nullptr);
        // Taken from the count, since the submenu has to be the last row of Edit in both menus
        // whatever their lengths.
        const int nLast = static_cast<int>(pEdit->GetMenuItemCount()) - 1;
        EXPECT_EQ(MenuText(*pEdit, nLast), CString(u"Get Help with the &Last Command"));
        CMenu* pSub = pEdit->GetSubMenu(nLast);
        ASSERT_NE(pSub, nullptr);
        // These are the same five ids, 6007 to 6011, that the Help popup carries, so one command
        // can appear in two places.
        ASSERT_EQ(pSub->GetMenuItemCount(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(pSub->GetMenuItemID(i), 6007u + i);
    }
}

TEST(AcceleratorResourcesTest, EachKeyGivesItsCommand)
{
    struct Case
    {
        BYTE fVirt;
        WORD key;
        WORD cmd;
    };
    // Flags are part of the key: F5 alone gives 4144, while Ctrl+F5 gives 5883. Several keys may
    // share a command, as Ctrl+Z and Alt+Backspace do with 57643.
    const Case cases[] = {
        {FVIRTKEY | FCONTROL, 'N', 57600},
        {FVIRTKEY | FCONTROL, 'O', 57601},
        {FVIRTKEY | FCONTROL, 'S', 57603},
        {FVIRTKEY | FCONTROL, 'P', 4568},
        {FVIRTKEY | FCONTROL, 'M', 5797},
        {FVIRTKEY | FCONTROL, 'Q', 57665},
        {FVIRTKEY | FCONTROL, 'Z', 57643},
        {FVIRTKEY | FALT, VK_BACK, 57643},
        {FVIRTKEY | FCONTROL, 'Y', 57644},
        {FVIRTKEY | FCONTROL, 'X', 57635},
        {FVIRTKEY | FCONTROL, 'C', 57634},
        {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
        {FVIRTKEY | FCONTROL, 'V', 57637},
        {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
        {FVIRTKEY | FSHIFT, VK_DELETE, 4120},
        {FVIRTKEY | FCONTROL, 'A', 4399},
        {FVIRTKEY | FCONTROL, VK_BACK, 4138},
        {FVIRTKEY, VK_F5, 4144},
        {FVIRTKEY | FCONTROL, VK_F5, 5883},
        {FVIRTKEY | FCONTROL | FSHIFT, 'H', 5661},
        {FVIRTKEY, VK_F3, 4673},
        {FVIRTKEY, VK_ADD, 4676},
        {FVIRTKEY, VK_SUBTRACT, 4678},
        {FVIRTKEY, VK_F1, 57670},
        {FVIRTKEY, VK_F6, 57680},
        {FVIRTKEY | FSHIFT, VK_F6, 57681},
        {FVIRTKEY | FSHIFT, VK_F1, 57669},
    };
    HACCEL hAccel = LoadAccelerators(nullptr, MAKEINTRESOURCE(1000));
    ASSERT_NE(hAccel, nullptr);
    // With a null buffer CopyAcceleratorTable only returns the number of entries, which sizes the
    // vector for the second call.
    const int nCount = CopyAcceleratorTable(hAccel, nullptr, 0);
    std::vector<ACCEL> entries(static_cast<size_t>(nCount));
    ASSERT_EQ(CopyAcceleratorTable(hAccel, entries.data(), nCount), nCount);
    // Together with the search below this rules out extra keys: the sizes agree and each listed
    // key is found exactly once, so nothing is left over in the loaded table.
    EXPECT_EQ(static_cast<size_t>(nCount), std::size(cases));
    for (const Case& c : cases) {
        // Counting instead of stopping at the first match tells a missing key (0) from one that is
        // defined twice (2).
        int nFound = 0;
        for (const ACCEL& entry : entries)
            if (entry.fVirt == c.fVirt && entry.key == c.key) {
                ++nFound;
                EXPECT_EQ(entry.cmd, c.cmd) << "key " << c.key;
            }
        EXPECT_EQ(nFound, 1) << "key " << c.key << " flags " << int(c.fVirt);
    }
    DestroyAcceleratorTable(hAccel);
}

TEST(CommandNameResourcesTest, EveryMenuAndToolbarCommandHasAName)
{
    // A set, because the two menus and the toolbar share many commands and each needs checking
    // only once.
    std::set<UINT> ids;
    for (UINT nMenu : {1000u, 1001u}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(nMenu));
        CollectCommands(menu, ids);
    }
    const res::ToolbarResource* pToolbar = res::FindToolbar(res::kMainToolbar);
    ASSERT_NE(pToolbar, nullptr);
    // A 0 among the toolbar's commands marks a separator, not a command, so it needs no name.
    for (size_t i = 0; i < pToolbar->commandCount; ++i)
        if (pToolbar->commands[i] != 0)
            ids.insert(pToolbar->commands[i]);
    // The special-offer command, the About command's own id (the framework's About is 57664),
    // Get Help, the Window menu's three map views and the geocache page's printing have no row
    // in the table.
    const std::set<UINT> unnamed = {5718, 4018, 5875, 4465, 4466, 4467, 5969};
    for (UINT nID : ids) {
        CString strNumber;
        strNumber.Format(_T("%u"), nID);
        const CString strName = GetCommandName(nID);
        // For a command without a row GetCommandName gives the id itself as text, so 4018 must
        // come back as "4018". For the others, a result equal to the number means that the name is
        // missing.
        if (unnamed.count(nID))
            EXPECT_EQ(strName, strNumber) << nID;
        else
            EXPECT_TRUE(!strName.IsEmpty() && strName != strNumber) << nID;
    }
}

// Commands that the program and the framework give the main frame themselves: the frame names
// each one it is given, in its error reports and its log, so each must have a text.
TEST(CommandTextResourcesTest, EveryCommandThatTheProgramPostsItselfHasAText)
{
    struct Case
    {
        UINT nID;
        const char* sender;
    };
    // A vector, since the commands of the accelerator tables are appended to this list below.
    std::vector<Case> cases = {
        {57606, "the print bar's Print Setup"},
        {2983, "the print bar's Preview"},
        {57607, "the print bar's Print"},
        {58116, "the print bar's Print, for an open preview"},
        {4194, "the print bar closing"},
        {4460, "the child frame's white background"},
        {4587, "the list kind box: waypoints"},
        {4588, "the list kind box: routes"},
        {4589, "the list kind box: tracks"},
        {4593, "the list kind box and the photo list"},
        {4594, "the list kind box: geocaches"},
        {5719, "the photo viewer service"},
        {5796, "the geocache page's log of a find"},
        {6076, "the list's column layout"},
        {5765, "the document's frame title"},
    };
    // Reads the tables in the program's own data, so a key added there is covered without a change
    // to this test. A command with several keys is simply checked several times.
    for (size_t i = 0; i < res::kProgramAcceleratorCount; ++i) {
        const res::AcceleratorResource& table = res::kProgramAccelerators[i];
        for (size_t j = 0; j < table.entryCount; ++j)
            cases.push_back({table.entries[j].command, "a key of the accelerator table"});
    }
    std::vector<std::string> reports;
    // Catches error reports as UTF-8 text for the length of the test. The lambda refers to the
    // local vector, so the previous presenter has to be put back before the function returns; the
    // loop uses EXPECT, which does not return early, so a failed check still reaches that line.
    const ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(AfxStringToUtf8(strMessage));
        return false;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nID) + " from " + c.sender);
        // Emptied for each command, so a report is counted against the command that caused it.
        reports.clear();
        CString strText;
        CStringUtils::LoadString(__LINE__, strText, c.nID);
        EXPECT_FALSE(strText.IsEmpty());
        // A text alone is not enough: loading it must also have raised no error report.
        EXPECT_EQ(reports, std::vector<std::string>());
    }
    SetErrorReportPresenter(previous);
}

// The main frame as the application makes it.
class MainFrameResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApp = std::make_unique<CSolvantricApp>();
        g_pApp = m_pApp.get();
        // An MFC frame window deletes itself once its window is destroyed, so it is made with new
        // and kept here as a plain pointer, not in a smart pointer.
        m_pFrame = new CSolvantricMDIFrameWnd;
        ASSERT_TRUE(m_pFrame->LoadFrame(1000));
        m_pApp->m_pMainWnd = m_pFrame;
        m_pFrame->ShowWindow(SW_SHOW);
    }
    void TearDown() override { m_pApp.reset(); }

    // The colour at (x, y) of a picture drawn over magenta, where the picture is transparent.
    static COLORREF PixelOf(CImageList* pImages, int nImage, int x, int y)
    {
        // A new memory DC holds a bitmap of a single monochrome pixel, so a 32-bit one is selected
        // before drawing. At 48 by 46 it reaches the farthest point the test asks for, (47, 45).
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(48, 46, 1, 32, nullptr);
        CBitmap* pOld = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 48, 46, RGB(255, 0, 255));
        pImages->Draw(&dc, nImage, CPoint(0, 0), ILD_TRANSPARENT);
        const COLORREF crPixel = dc.GetPixel(x, y);
        // The bitmap is destroyed before the DC, being declared after it, and GDI does not delete
        // a bitmap that is still selected, so the old one goes back first.
        dc.SelectObject(pOld);
        return crPixel;
    }

    std::unique_ptr<CSolvantricApp> m_pApp;
    CSolvantricMDIFrameWnd* m_pFrame = nullptr;
};

TEST_F(MainFrameResourcesTest, ToolbarButtonsFollowTheResourceInOrder)
{
    // A 0 stands for a separator. The 17 entries hold three of them, which leaves 14 buttons.
    const UINT expected[] = {57600, 57601, 57603, 4568, 0,    4058, 4050, 0,   4180,
                             4206,  4194,  4204,  4188, 4202, 0,    4461, 4462};
    CToolBar& toolBar = m_pFrame->GetToolBar();
    // Asserted first, because the loop runs to the toolbar's count and would otherwise read past
    // the end of the table.
    ASSERT_EQ(toolBar.GetCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < toolBar.GetCount(); ++i)
        EXPECT_EQ(toolBar.GetItemID(i), expected[i]) << i;
    EXPECT_NE(toolBar.GetBarStyle() & CBRS_TOOLTIPS, 0u);
    CString strTitle;
    toolBar.GetWindowText(strTitle);
    EXPECT_EQ(strTitle, CString(u"Main"));
}

TEST_F(MainFrameResourcesTest, ToolbarPicturesAreTheStripsWithGreyMadeTransparent)
{
    CToolBarCtrl& ctrl = m_pFrame->GetToolBar().GetToolBarCtrl();
    // Setting an image list hands back the one in use, so each list is read by swapping in null
    // and then restored at once.
    CImageList* pNormal = ctrl.SetImageList(nullptr);
    ctrl.SetImageList(pNormal);
    CImageList* pDisabled = ctrl.SetDisabledImageList(nullptr);
    ctrl.SetDisabledImageList(pDisabled);
    ASSERT_NE(pNormal, nullptr);
    ASSERT_NE(pDisabled, nullptr);
    // One picture for each of the 14 buttons; separators take none, so image numbers run behind
    // toolbar positions after the first gap.
    EXPECT_EQ(pNormal->GetImageCount(), 14);
    EXPECT_EQ(pDisabled->GetImageCount(), 14);

    struct Case
    {
        CImageList* pImages;
        int nImage, x, y;
        COLORREF crExpected;
    };
    // Magenta means that the picture left the background untouched at that point. The other
    // samples fall on drawn parts, so a strip cut at the wrong place or in the wrong order would
    // show a different colour.
    const Case cases[] = {
        {pNormal, 0, 0, 0, RGB(255, 0, 255)},     // the grey around the page
        {pNormal, 0, 20, 20, RGB(236, 238, 244)}, // the new page
        {pNormal, 9, 16, 30, RGB(70, 70, 80)},    // the waypoint flag's pole
        {pNormal, 13, 47, 45, RGB(255, 0, 255)},  // last picture, last corner
        {pDisabled, 0, 0, 0, RGB(255, 0, 255)},
        {pDisabled, 0, 20, 20, RGB(207, 207, 207)}, // the page in shades of grey
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelOf(c.pImages, c.nImage, c.x, c.y), c.crExpected)
            << "image " << c.nImage << " at " << c.x << "," << c.y;
}

TEST_F(MainFrameResourcesTest, OpeningAMenuUpdatesItsItemsThroughTheFrame)
{
    CMenu* pBar = m_pFrame->GetMenu();
    ASSERT_NE(pBar, nullptr);
    CMenu* pHelp = PopupByText(*pBar, u"&Help");
    ASSERT_NE(pHelp, nullptr);
    // The log entry has to exist before the menu opens, as the rows are filled in when
    // WM_INITMENUPOPUP arrives.
    m_pApp->GetMessageLog().AddLastCommandHelp(_T("Using the Zoom tool"), _T("tool-zoom.asp"));

    // SendMessage returns only after the frame has handled the message, so the menu can be
    // examined on the next line. The last argument is the popup's position in the bar: 2 for Help,
    // 1 for Edit.
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(pHelp->GetSafeHmenu()), 2);

    // The first entry now names the help topic and can be chosen; the unused ones leave no rows.
    EXPECT_EQ(pHelp->GetMenuItemID(3), 6007u);
    EXPECT_EQ(MenuText(*pHelp, 3), CString(u"Learn more about Using the Zoom tool"));
    EXPECT_EQ(pHelp->GetMenuState(6007, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // GetMenuState gives -1 for an id that the menu does not contain, so this proves the rows were
    // removed and not just greyed.
    for (UINT nID = 6008; nID <= 6011; ++nID)
        EXPECT_EQ(pHelp->GetMenuState(nID, MF_BYCOMMAND), static_cast<UINT>(-1)) << nID;
    // No handler anywhere for Undo without a document: disabled.
    CMenu* pEdit = PopupByText(*pBar, u"&Edit");
    ASSERT_NE(pEdit, nullptr);
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(pEdit->GetSafeHmenu()), 1);
    EXPECT_NE(pEdit->GetMenuState(57643, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

} // namespace

// Takes the same menus from an empty log to two entries. The rows removed by the first opening
// must therefore come back later, in Help and in the submenu of Edit alike.
TEST_F(MainFrameResourcesTest, RecentCommandHelpShowsOnlyTheEntriesThereAre)
{
    CMenu* pBar = m_pFrame->GetMenu();
    ASSERT_NE(pBar, nullptr);
    CMenu* pHelp = PopupByText(*pBar, u"&Help");
    CMenu* pEdit = PopupByText(*pBar, u"&Edit");
    ASSERT_NE(pHelp, nullptr);
    ASSERT_NE(pEdit, nullptr);
    // The row that opens the submenu has no command id, so its state is asked for by position
    // further down.
    const int nSubmenu = static_cast<int>(pEdit->GetMenuItemCount()) - 1;
    CMenu* pSub = pEdit->GetSubMenu(nSubmenu);
    ASSERT_NE(pSub, nullptr);
    // Stands in for the user opening a popup. Edit and its submenu each get their own message, as
    // they would when opened one after the other.
    auto open = [&](CMenu* pPopup) {
        m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(pPopup->GetSafeHmenu()), 0);
    };
    // Collects the recent-help ids in menu order, so comparing the result checks both which rows
    // exist and their sequence. A row that opens a submenu gives -1, which as a UINT lies far
    // above 6011 and drops out.
    auto rows = [](CMenu* pPopup) {
        std::vector<UINT> ids;
        for (int i = 0; i < static_cast<int>(pPopup->GetMenuItemCount()); ++i)
            if (const UINT nID = pPopup->GetMenuItemID(i); nID >= 6007 && nID <= 6011)
                ids.push_back(nID);
        return ids;
    };

    // Nothing recorded yet: no rows, and the submenu of them cannot be opened.
    open(pHelp);
    open(pEdit);
    open(pSub);
    EXPECT_TRUE(rows(pHelp).empty());
    EXPECT_TRUE(rows(pSub).empty());
    EXPECT_NE(pEdit->GetMenuState(static_cast<UINT>(nSubmenu), MF_BYPOSITION) & MF_GRAYED, 0u);
    // Removing the rows must leave the rest of Help alone; Help Topics is still first.
    EXPECT_EQ(pHelp->GetMenuItemID(0), 57666u);

    // Entries come in the order the log keeps them, in both places, each time a menu opens.
    m_pApp->GetMessageLog().AddLastCommandHelp(_T("Using the Zoom tool"), _T("tool-zoom.asp"));
    m_pApp->GetMessageLog().AddLastCommandHelp(_T("Get help with the recent error"), _T("err.asp"));
    // Opening twice shows that rows are not added on top of those already there: the second pass
    // must again give 6007 and 6008, not four rows.
    for (int nOpen = 0; nOpen < 2; ++nOpen) {
        open(pHelp);
        open(pEdit);
        open(pSub);
        EXPECT_EQ(rows(pHelp), (std::vector<UINT>{6007, 6008}));
        EXPECT_EQ(rows(pSub), (std::vector<UINT>{6007, 6008}));
        EXPECT_EQ(pEdit->GetMenuState(static_cast<UINT>(nSubmenu), MF_BYPOSITION) & MF_GRAYED, 0u);
    }
    CString strFirst;
    // Entries are numbered from 1 here, so 1 belongs to id 6007. The expected text is asked of the
    // log itself, so the test does not depend on which of the two entries the log puts first.
    m_pApp->GetMessageLog().GetLastCommandHelpMenu(1, strFirst);
    // The first entry sits at position 3 in Help, as in the resource, but at 0 in the submenu,
    // which holds nothing before it.
    EXPECT_EQ(MenuText(*pHelp, 3), strFirst);
    EXPECT_EQ(MenuText(*pSub, 0), strFirst);
    // The rows after them stay where they were.
    EXPECT_EQ(pHelp->GetMenuItemID(static_cast<int>(pHelp->GetMenuItemCount()) - 1), 4018u);
}
