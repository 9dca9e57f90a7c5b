/*
 * Runs a virtual report list inside a real, visible host window and checks its cell colours, cell
 * geometry, search, navigation, tips, editing and drawing. The host fills every cell record
 * through m_fill, so a test sets up its data by swapping that function and then reads back what
 * the list computes, paints or reports to the host. Input goes through real focus, keys and
 * clicks, so the message queue has to be handled before a result is read. The drawing tests reuse
 * the same fixture and compare pixels after a forced repaint.
 */
#include "controls/QuickList.h"
#include "afx/AfxDCWindow.h"
#include "afx/AfxImageList.h"
#include "common/TestSupport.h"
#include "controls/QuickEdit.h"
#include "controls/lists/ListsTestSupport.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr UINT kListId = 200;
constexpr UINT kOtherId = 201;

// Each test gets a fresh host, a list of 20 rows and three columns, and a plain edit box that
// exists to take the focus away from the list.
class QuickListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host comes first because it is the parent of both the list and the edit box.
        ASSERT_TRUE(m_host.Make());
        // LVS_OWNERDATA makes the list ask for cell contents instead of storing them, and
        // LVS_SHOWSELALWAYS keeps a selection visible while another window has the focus. Tests
        // that need the other behaviour change the style themselves.
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                                  CRect(5, 5, 405, 245), &m_host, kListId));
        // The three alignments differ on purpose: the cell record's text format and the editor's
        // style are checked against them. The widths add up to 240, so all three columns fit in
        // the 400 pixel wide list without scrolling.
        m_list.InsertColumn(0, _T("Name"), LVCFMT_LEFT, 80);
        m_list.InsertColumn(1, _T("Value"), LVCFMT_RIGHT, 70);
        m_list.InsertColumn(2, _T("Note"), LVCFMT_CENTER, 90);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        ASSERT_TRUE(m_other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(5, 250, 200, 272), &m_host, kOtherId));
        // Valid rows are 0 to 19; the bounds test uses 20 as the first row outside.
        m_list.SetItemCount(20);
        AfxTestProcessEvents();
    }
    void TearDown() override
    {
        // The list goes before its parent. The edit box has no call of its own, because destroying
        // the host destroys its child windows too.
        m_list.DestroyWindow();
        m_host.DestroyWindow();
    }

    // Moves the real keyboard focus and handles the queue, since the colours and the visible
    // selection depend on which window has the focus.
    void FocusList()
    {
        m_list.SetFocus();
        AfxTestProcessEvents();
        ASSERT_EQ(CWnd::GetFocus(), &m_list);
    }
    void FocusOther()
    {
        m_other.SetFocus();
        AfxTestProcessEvents();
        ASSERT_EQ(CWnd::GetFocus(), &m_other);
    }
    // Sets the focused and selected state of one row. It neither gives the list the keyboard focus
    // nor clears the selection of other rows.
    void FocusRow(int nItem) { m_list.SetItemState(nItem, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED); }
    // Gives an empty string when no editor is open, so callers first check that GetEditControl is
    // not null.
    CString EditorText() const
    {
        CString text;
        if (m_list.GetEditControl())
            m_list.GetEditControl()->GetWindowText(text);
        return text;
    }
    // Replaces the fill function, and so writes the "r<row>c<column>" text itself; row 1, column 2
    // gives "r1c2". The editing tests compare against exactly this text.
    void MakeEditable()
    {
        m_host.m_fill = [](CQuickListCellInfo& info) {
            info.m_strText.Format(_T("r%dc%d"), info.m_nItem, info.m_nSubItem);
            info.m_bEditable = true;
        };
    }

    CListHost m_host;
    CQuickList m_list;
    CEdit m_other;
};

// Five different colours, so the value that comes back tells which rule picked it.
constexpr COLORREF kNav = RGB(1, 2, 3);
constexpr COLORREF kSel = RGB(4, 5, 6);
constexpr COLORREF kSelNoFocus = RGB(7, 8, 9);
constexpr COLORREF kHot = RGB(10, 11, 12);
constexpr COLORREF kPlain = RGB(13, 14, 15);

// One row of the colour tables: the state of the cell and the control, then the colour expected
// for it.
struct ColourCase
{
    const char* name;
    bool selected, focused, navigationCell, navigationEnabled, hotRow;
    bool ignoreSelection, forceSelected;
    // When false, the record keeps its colours unset and the list has to fall back to a system
    // colour.
    bool setFields;
    // A system colour index, or -1 with the explicit colour.
    int sysColour;
    COLORREF colour;
};

// Builds the record by hand instead of asking the list for it, so a case can combine any states. A
// cell that is not the navigation cell is placed one column to the right of it.
CQuickListCellInfo Record(const ColourCase& c, int nNavigationColumn)
{
    CQuickListCellInfo info;
    // The same row that the text colour test makes hot with LVM_SETHOTITEM.
    info.m_nItem = 3;
    info.m_nSubItem = c.navigationCell ? nNavigationColumn : nNavigationColumn + 1;
    info.m_bSelected = c.selected;
    info.m_bHot = c.hotRow;
    if (c.setFields) {
        // Text and background share a colour within each pair, which lets both colour tests use
        // the same constants. Only the background has a separate colour for a selection without
        // focus.
        info.m_clrNavigationText = info.m_clrNavigationBack = kNav;
        info.m_clrSelectedText = info.m_clrSelectedBack = kSel;
        info.m_clrSelectedBackNoFocus = kSelNoFocus;
        info.m_clrHotText = kHot;
        info.m_clrText = info.m_clrBack = kPlain;
    }
    return info;
}

COLORREF Expected(const ColourCase& c)
{
    // The marker for an explicit colour is -1 because 0 is itself a valid system colour index.
    return c.sysColour >= 0 ? ::GetSysColor(c.sysColour) : c.colour;
}

TEST_F(QuickListTest, TextColourFollowsTheFirstRuleThatApplies)
{
    // The navigation colour needs navigation switched on and the focus in the list; without
    // either, the same cell falls back to the selected colour. Ignoring the selection also skips
    // the navigation colour, which lets the hot colour through. A forced selection gives the
    // selected colour to a cell whose record is not selected.
    const ColourCase cases[] = {
        {"navigation cell of a selected row", true, true, true, true, false, false, false, true, -1, kNav},
        {"navigation cell, no colour set", true, true, true, true, false, false, false, false, COLOR_HIGHLIGHTTEXT, 0},
        {"selected cell", true, true, false, true, false, false, false, true, -1, kSel},
        {"selected cell without focus", true, false, false, true, false, false, false, false, COLOR_WINDOWTEXT, 0},
        {"navigation cell without focus", true, false, true, true, false, false, false, true, -1, kSel},
        {"forced selection", false, false, false, true, false, false, true, true, -1, kSel},
        {"selection ignored on the hot row", true, true, false, true, true, true, false, true, -1, kHot},
        {"hot row, no colour set", false, true, false, true, true, false, false, false, COLOR_HOTLIGHT, 0},
        {"plain cell", false, true, false, true, false, false, false, true, -1, kPlain},
        {"plain cell, no colour set", false, true, false, true, false, false, false, false, COLOR_WINDOWTEXT, 0},
        {"navigation off", true, true, true, false, false, false, false, true, -1, kSel},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus is really moved for each case, because it is not part of the record.
        c.focused ? FocusList() : FocusOther();
        m_list.EnableNavigation(c.navigationEnabled);
        // The control is told about the hot row as well as the record; -1 clears the hot row left
        // by an earlier case.
        m_list.SendMessage(LVM_SETHOTITEM, c.hotRow ? 3 : -1);
        EXPECT_EQ(m_list.GetCellTextColor(Record(c, m_list.GetNavigationColumn()), c.ignoreSelection, c.forceSelected),
                  Expected(c));
    }
}

TEST_F(QuickListTest, BackgroundColourFollowsTheFirstRuleThatApplies)
{
    // The system fallbacks differ from those for text: an unset navigation background is
    // COLOR_HOTLIGHT, and a selection without focus falls back to COLOR_BTNFACE instead of
    // COLOR_HIGHLIGHT. Ignoring the selection gives the plain colour even in the navigation cell.
    const ColourCase cases[] = {
        {"navigation cell of a selected row", true, true, true, true, false, false, false, true, -1, kNav},
        {"navigation cell, no colour set", true, true, true, true, false, false, false, false, COLOR_HOTLIGHT, 0},
        {"selected cell", true, true, false, true, false, false, false, true, -1, kSel},
        {"selected cell without focus", true, false, false, true, false, false, false, true, -1, kSelNoFocus},
        {"navigation off, hot row", true, true, true, false, true, false, false, false, COLOR_HOTLIGHT, 0},
        {"selected, no colour set", true, true, false, true, false, false, false, false, COLOR_HIGHLIGHT, 0},
        {"selected without focus, no colour set", true, false, false, true, false, false, false, false, COLOR_BTNFACE,
         0},
        {"selection ignored", true, true, true, true, false, true, false, true, -1, kPlain},
        {"plain cell, no colour set", false, true, false, true, false, false, false, false, COLOR_WINDOW, 0},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.focused ? FocusList() : FocusOther();
        m_list.EnableNavigation(c.navigationEnabled);
        // The hot state reaches this call through the record alone; no hot item is set in the
        // control here.
        EXPECT_EQ(m_list.GetCellBackColor(Record(c, m_list.GetNavigationColumn()), c.ignoreSelection), Expected(c));
    }
}

TEST_F(QuickListTest, ACellLooksSelectedOnlyWhereTheSelectionShows)
{
    // Without full row selection only column 0 shows the selection. Without LVS_SHOWSELALWAYS it
    // shows only while the list has the focus, so column 0 of the unfocused list is expected to be
    // false in the fourth case.
    struct Case
    {
        bool fullRow, showAlways, focused;
        int column;
        bool expected;
    } cases[] = {
        {true, true, false, 2, true},   {false, true, false, 0, true}, {false, true, true, 1, false},
        {true, false, false, 0, false}, {true, false, true, 1, true},
    };
    // Only row 4 is selected; row 5 is asked in each case to show that the answer depends on the
    // row.
    m_list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "full row " << c.fullRow << ", always " << c.showAlways << ", focus "
                                        << c.focused << ", column " << c.column);
        m_list.SetExtendedStyle(c.fullRow ? LVS_EX_FULLROWSELECT : 0);
        // ModifyStyle takes the styles to remove first and those to add second, so exactly one of
        // the two arguments carries the flag.
        m_list.ModifyStyle(c.showAlways ? 0 : LVS_SHOWSELALWAYS, c.showAlways ? LVS_SHOWSELALWAYS : 0);
        c.focused ? FocusList() : FocusOther();
        EXPECT_EQ(m_list.IsCellSelected(4, c.column), c.expected);
        EXPECT_FALSE(m_list.IsCellSelected(5, c.column));
    }
}

TEST_F(QuickListTest, CellPartsAreLaidOutLeftToRight)
{
    CImageList images;
    // Two images of 16 by 16 come from one strip 32 pixels wide, so indexes 0 and 1 exist and
    // index 5 in the table does not.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 2, 0));
    CBitmap strip;
    {
        CClientDC screen(nullptr);
        ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 32, 16));
    }
    ASSERT_EQ(images.Add(&strip, static_cast<CBitmap*>(nullptr)), 0);
    ASSERT_EQ(images.GetImageCount(), 2);
    m_list.SetImageList(&images, LVSIL_SMALL);

    CRect cell;
    // Measured after the image list is set, because a small image list can change the row height
    // of a report list.
    ASSERT_TRUE(m_list.GetCellRect(2, 1, LVIR_BOUNDS, cell));
    // A check box is a square with the cell's height as its side. Centred, it runs from cx - h / 2
    // to cx + (h + 1) / 2, which keeps the full width for odd heights: for h = 17 that is 8 + 9.
    const int h = cell.Height();
    const int cx = cell.CenterPoint().x;
    const int cy = cell.CenterPoint().y;

    struct Case
    {
        const char* name;
        bool check, checkCentred;
        int image;
        bool imageCentred;
        int progressMax;
        bool hasCheck, hasImage;
        CRect checkInner, imageInner;
        int textLeft;
    };
    const CRect none;
    // An image is centred vertically but never starts above the cell. For a cell from 40 to 58,
    // the centre is 49 and the image runs from 41 to 57. It starts one pixel in from the cell's
    // left edge, or directly at the end of a check box.
    const Case cases[] = {
        {"text only", false, false, -1, false, 0, false, false, none, none, cell.left},
        {"check box", true, false, -1, false, 0, true, false, CRect(cell.left, cell.top, cell.left + h, cell.bottom),
         none, cell.left + h},
        {"centred check box", true, true, -1, false, 0, true, false,
         CRect(cx - h / 2, cell.top, cx + (h + 1) / 2, cell.bottom), none, cx + (h + 1) / 2},
        {"image", false, false, 1, false, 0, false, true, none,
         CRect(cell.left + 1, std::max(cy - 8, int(cell.top)), cell.left + 17,
               std::max(cy - 8, int(cell.top)) + std::min(16, h + 1 < 16 ? h : 16)),
         cell.left + 17},
        {"image after a check box", true, false, 0, false, 0, true, true,
         CRect(cell.left, cell.top, cell.left + h, cell.bottom),
         CRect(cell.left + h, std::max(cy - 8, int(cell.top)), cell.left + h + 16,
               std::max(cy - 8, int(cell.top)) + std::min(16, h + 1 < 16 ? h : 16)),
         cell.left + h + 16},
        {"unknown image", false, false, 5, false, 0, false, false, none, none, cell.left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.m_fill = [&](CQuickListCellInfo& info) {
            info.m_bHasCheckBox = c.check;
            info.m_bCheckCenter = c.checkCentred;
            info.m_nImage = c.image;
            info.m_bImageCenter = c.imageCentred;
        };
        CRect rect;
        EXPECT_EQ(m_list.GetCheckBoxRect(2, 1, rect, true) != FALSE, c.hasCheck);
        // A part that is absent must also leave an empty rectangle, not just return FALSE.
        EXPECT_EQ(rect, c.checkInner);
        if (c.hasCheck) {
            // The outer rectangle starts at the cell's left edge even when the box itself is
            // centred.
            m_list.GetCheckBoxRect(2, 1, rect, false);
            EXPECT_EQ(rect.left, cell.left);
        }
        EXPECT_EQ(m_list.GetImageRect(2, 1, rect, true) != FALSE, c.hasImage);
        // In the check box cases rect still holds the check box here, so an empty result shows
        // that GetImageRect cleared it.
        EXPECT_EQ(rect, c.imageInner);
        // The text takes whatever is left: it begins where the last part ends and reaches the
        // cell's right edge.
        ASSERT_TRUE(m_list.GetTextRect(2, 1, rect));
        EXPECT_EQ(rect.left, c.textLeft);
        EXPECT_EQ(rect.right, cell.right);
    }

    // A progress bar sits inside the text rectangle, and its edge takes two more pixels.
    m_host.m_fill = [](CQuickListCellInfo& info) { info.m_nProgressMax = 10; };
    CRect text, outer, inner;
    ASSERT_TRUE(m_list.GetTextRect(2, 1, text));
    ASSERT_TRUE(m_list.GetProgressRect(2, 1, outer, false));
    ASSERT_TRUE(m_list.GetProgressRect(2, 1, inner, true));
    // The margin is 1 pixel on each side except the right, where it is 2. Text from 100 to 170
    // gives an outer bar from 101 to 168 and an inner one from 103 to 166.
    EXPECT_EQ(outer, CRect(text.left + 1, text.top + 1, text.right - 2, text.bottom - 1));
    EXPECT_EQ(inner, CRect(outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2));
    // A maximum of 0 means that the cell has no progress bar.
    m_host.m_fill = [](CQuickListCellInfo& info) { info.m_nProgressMax = 0; };
    EXPECT_FALSE(m_list.GetProgressRect(2, 1, outer, false));
    // The image list is a local object that ends with this test, while the list window lives until
    // TearDown, so it is detached first.
    m_list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(QuickListTest, TheFirstColumnsCellIsItsHeaderItemsPartOfTheRow)
{
    CRect first, second;
    ASSERT_TRUE(m_list.GetCellRect(1, 0, LVIR_BOUNDS, first));
    ASSERT_TRUE(m_list.GetCellRect(1, 1, LVIR_BOUNDS, second));
    // For column 0 the Windows list control reports the bounds of the whole row. GetCellRect has
    // to narrow that to the width of the header item, which is 80 from SetUp.
    EXPECT_EQ(first.Width(), 80);
    EXPECT_EQ(first.right, second.left);
    EXPECT_EQ(first.top, second.top);

    // One step outside on each side: the row before the first and after the last, the column after
    // the last and before the first.
    struct Outside
    {
        int item, column;
    } outside[] = {{-1, 0}, {20, 0}, {0, 3}, {0, -1}};
    for (const Outside& o : outside) {
        // Starts non-empty, so an empty rectangle afterwards proves that the failing call cleared
        // it.
        CRect rect(1, 2, 3, 4);
        EXPECT_FALSE(m_list.GetCellRect(o.item, o.column, LVIR_BOUNDS, rect)) << o.item << "," << o.column;
        EXPECT_TRUE(rect.IsRectEmpty());
        EXPECT_FALSE(m_list.GetTextRect(o.item, o.column, rect));
    }

    // All four outputs start with values that would fail the checks below, so HitTestCell has to
    // write each of them.
    int nItem = -1, nSubItem = -1;
    bool bOnCheck = true, bOnImage = true;
    ASSERT_TRUE(m_list.HitTestCell(second.CenterPoint(), nItem, nSubItem, &bOnCheck, &bOnImage));
    EXPECT_EQ(nItem, 1);
    EXPECT_EQ(nSubItem, 1);
    EXPECT_FALSE(bOnCheck);
    EXPECT_FALSE(bOnImage);
}

TEST_F(QuickListTest, TheCellRecordCarriesWhatTheControlKnows)
{
    m_list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // With no fill function the host supplies its default text, and the remaining fields show what
    // the list filled in itself.
    m_host.m_fill = nullptr;
    // These flags are common to all columns; only the alignment follows the column's own format.
    const UINT base = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    struct Case
    {
        int column;
        UINT format;
    } cases[] = {{0, base | DT_LEFT}, {1, base | DT_RIGHT}, {2, base | DT_CENTER}};
    for (const Case& c : cases) {
        const CQuickListCellInfo& info = *m_list.GetCellInfo(2, c.column);
        EXPECT_EQ(info.m_nTextFormat, c.format);
        EXPECT_EQ(info.m_nItem, 2);
        EXPECT_EQ(info.m_nSubItem, c.column);
        EXPECT_TRUE(info.m_bSelected);
        CString expected;
        expected.Format(_T("r2c%d"), c.column);
        EXPECT_EQ(info.m_strText, expected);
    }
    // A parent that does not answer leaves the reset record.
    m_host.m_fill = [](CQuickListCellInfo&) {};
    // The requests before this one carried a text, so an empty text also shows that nothing is
    // carried over from cell to cell.
    const CQuickListCellInfo& silent = *m_list.GetCellInfo(3, 0);
    EXPECT_TRUE(silent.m_strText.IsEmpty());
    EXPECT_FALSE(silent.m_bEditable);
    EXPECT_EQ(silent.m_nImage, -1);
    EXPECT_EQ(silent.m_clrText, kQuickListColorNotSet);
}

TEST_F(QuickListTest, TypeAheadMatchesTheStartOfTheCellTextAndWraps)
{
    const CString texts[] = {_T("Alpha"), _T("beta"), _T("Gamma"), _T("alphabet"), _T("delta")};
    // The row count is reduced before the fill function is set, because that function indexes
    // texts by row and has only five entries.
    m_list.SetItemCount(5);
    m_host.m_fill = [&](CQuickListCellInfo& info) {
        info.m_strText = info.m_nSubItem == 0 ? texts[info.m_nItem] : CString(_T("x"));
    };
    // The start row is included in the search, and case is ignored. From row 1, "AL" passes beta
    // and Gamma and finds alphabet in row 3; from row 4, "al" wraps round to row 0. "eta" occurs
    // only inside beta and finds nothing. A start of 17, past the last row, still finds row 1.
    struct Case
    {
        int start;
        const TCHAR* find;
        int expected;
    } cases[] = {
        {0, _T("al"), 0},   {1, _T("AL"), 3}, {4, _T("al"), 0}, {4, _T("ALPHAB"), 3},
        {0, _T("eta"), -1}, {17, _T("b"), 1}, {2, _T("d"), 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_list.FindRow(c.start, c.find), c.expected) << c.start << " " << c.expected;

    // The find column picks the column searched; the navigation column by default.
    m_list.SetFindColumn(1);
    EXPECT_EQ(m_list.FindRow(0, _T("x")), 0);
    // -1 returns to following the navigation column. Column 1 holds only "x", so "al" is no longer
    // found once navigation moves there.
    m_list.SetFindColumn(-1);
    m_list.SetNavigationColumn(1);
    EXPECT_EQ(m_list.FindRow(0, _T("al")), -1);
    m_list.SetNavigationColumn(0);

    // Typed in the list, the search reaches the control as the list's find request.
    FocusList();
    FocusRow(0);
    TypeChar(_T('g'));
    // Row 2 is Gamma, the only text that begins with g.
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 2);

    // -2 leaves the request to the parent.
    m_list.SetFindColumn(-2);
    // The codes recorded so far are dropped, so the request found below must come from the next
    // key.
    m_host.m_notifyCodes.clear();
    TypeChar(_T('d'));
    // Only the arrival of the request is checked, not a row, because the control may join this
    // character to the one typed before it.
    EXPECT_NE(std::find(m_host.m_notifyCodes.begin(), m_host.m_notifyCodes.end(), UINT(LVN_ODFINDITEMW)),
              m_host.m_notifyCodes.end());

    m_list.SetItemCount(0);
    // Reset after the count is set to 0, to show that a search in an empty list returns without
    // asking the parent for a cell.
    m_host.m_nCellRequests = 0;
    EXPECT_EQ(m_list.FindRow(0, _T("a")), -1);
    EXPECT_EQ(m_host.m_nCellRequests, 0);
}

TEST_F(QuickListTest, LeftAndRightMoveTheNavigationColumnWhenTheParentAllows)
{
    FocusList();
    FocusRow(1);
    // The steps build on each other from column 0: Left stays at 0, two Rights reach 2, a third
    // stays there, a refused Left changes nothing and an allowed one gives 1.
    struct Step
    {
        WORD key;
        BYTE allow;
        int expected;
    } steps[] = {
        {VK_LEFT, 1, 0}, {VK_RIGHT, 1, 1}, {VK_RIGHT, 1, 2}, {VK_RIGHT, 1, 2}, {VK_LEFT, 0, 2}, {VK_LEFT, 1, 1},
    };
    for (const Step& s : steps) {
        m_host.m_bAllowNavigation = s.allow;
        PressKey(s.key);
        EXPECT_EQ(m_list.GetNavigationColumn(), s.expected);
        // The key is the list's: the focused row stays.
        EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 1);
    }
    // Column 0 and the last column send no request for a column outside the list.
    for (const CQuickListNavigationTest& t : m_host.m_navigation) {
        EXPECT_GE(t.m_nNewColumn, 0);
        EXPECT_LE(t.m_nNewColumn, 2);
    }

    // With navigation off, Right leaves the column at 1 although the parent would allow the move.
    m_list.EnableNavigation(false);
    m_host.m_bAllowNavigation = 1;
    PressKey(VK_RIGHT);
    EXPECT_EQ(m_list.GetNavigationColumn(), 1);
}

TEST_F(QuickListTest, AClickMovesTheNavigationColumnAndIsReported)
{
    CRect cell;
    ASSERT_TRUE(m_list.GetCellRect(3, 2, LVIR_BOUNDS, cell));
    ClickAt(m_list, cell.CenterPoint());
    EXPECT_EQ(m_list.GetNavigationColumn(), 2);
    ASSERT_EQ(m_host.m_clicks.size(), 1u);
    EXPECT_EQ(m_host.m_clicks[0].m_nItem, 3);
    EXPECT_EQ(m_host.m_clicks[0].m_nSubItem, 2);
    EXPECT_EQ(m_host.m_clicks[0].m_bOnCheckBox, 0);

    // A parent that refuses keeps the column where it is.
    m_host.m_bAllowNavigation = 0;
    ASSERT_TRUE(m_list.GetCellRect(3, 0, LVIR_BOUNDS, cell));
    ClickAt(m_list, cell.CenterPoint());
    EXPECT_EQ(m_list.GetNavigationColumn(), 2);
    // The refused click is still reported; the refusal concerns the column only.
    EXPECT_EQ(m_host.m_clicks.size(), 2u);
}

TEST_F(QuickListTest, ADoubleClickOnACheckBoxIsReportedButEditsNothing)
{
    m_host.m_fill = [](CQuickListCellInfo& info) {
        info.m_strText = _T("text");
        info.m_bEditable = true;
        // Only column 1 has a check box, and its cell is editable, so the position of the click
        // alone decides whether an edit starts.
        info.m_bHasCheckBox = info.m_nSubItem == 1;
    };
    CRect check;
    ASSERT_TRUE(m_list.GetCheckBoxRect(2, 1, check, true));
    ClickAt(m_list, check.CenterPoint(), false, 2);
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    ASSERT_FALSE(m_host.m_clicks.empty());
    EXPECT_EQ(m_host.m_clicks.back().m_bOnCheckBox, 1);
    // The parent is not even asked about an edit when the double click lands on the check box.
    EXPECT_EQ(m_host.m_nBeginEdits, 0);

    CRect text;
    ASSERT_TRUE(m_list.GetTextRect(2, 1, text));
    // Four pixels into the text rectangle, which begins to the right of the check box.
    ClickAt(m_list, CPoint(text.left + 4, text.CenterPoint().y), false, 2);
    EXPECT_NE(m_list.GetEditControl(), nullptr);
    m_list.StopEdit(true);
}

TEST_F(QuickListTest, ARightClickOnTheHeaderNamesTheColumn)
{
    CHeaderCtrl* pHeader = m_list.GetHeaderCtrl();
    CRect item;
    ASSERT_TRUE(pHeader->GetItemRect(1, &item));
    ClickAt(*pHeader, item.CenterPoint(), true);
    ASSERT_EQ(m_host.m_headerClicks.size(), 1u);
    EXPECT_EQ(m_host.m_headerClicks[0].m_nColumn, 1);
    // The item rectangle is in the header's client coordinates, so the header and not the list has
    // to convert it to the screen.
    CPoint screen = item.CenterPoint();
    pHeader->ClientToScreen(&screen);
    EXPECT_EQ(m_host.m_headerClicks[0].m_ptScreen.x, screen.x);
    EXPECT_EQ(m_host.m_headerClicks[0].m_ptScreen.y, screen.y);
}

TEST_F(QuickListTest, EachCellHasItsOwnTipCutToTheBuffer)
{
    CRect cell;
    ASSERT_TRUE(m_list.GetCellRect(4, 1, LVIR_BOUNDS, cell));
    // The tip id is row * 1000 + column + 1, so row 4, column 1 gives 4002. A different id for
    // each cell is what lets the tip change when the mouse goes from one cell to the next.
    EXPECT_EQ(m_list.OnToolHitTest(cell.CenterPoint(), nullptr), 4 * 1000 + 1 + 1);

    CString tip;
    // The function holds tip by reference, so each later assignment changes what the next request
    // returns.
    m_host.m_fill = [&](CQuickListCellInfo& info) { info.m_strTooltip = tip; };
    auto askTip = [&](CPoint client) {
        CPoint screen = client;
        m_list.ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        // A relative move by zero: it adds mouse input without shifting the cursor from the
        // position just set.
        INPUT move{};
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
        ::SendInput(1, &move, sizeof(INPUT));
        AfxTestProcessEvents();
        NMTTDISPINFO info{};
        info.hdr.hwndFrom = m_list.GetSafeHwnd();
        // The same id that OnToolHitTest gives for row 4, column 1.
        info.hdr.idFrom = 4 * 1000 + 2;
        info.hdr.code = TTN_NEEDTEXTW;
        m_list.SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? CString(info.lpszText) : CString(_T("<none>"));
    };
    tip = CString(_T('x'), 3500);
    // Of 3500 characters, 2999 remain, which together with the ending null make 3000.
    EXPECT_EQ(askTip(cell.CenterPoint()), CString(_T('x'), 2999));
    tip = _T("<b>plain & simple</b>");
    // Markup and ampersands must come through unchanged.
    EXPECT_EQ(askTip(cell.CenterPoint()), tip);
    tip.Empty();
    EXPECT_EQ(askTip(cell.CenterPoint()), _T("<none>"));

    MakeEditable();
    FocusList();
    ASSERT_NE(m_list.EditSubItem(4, 1), nullptr);
    // While an editor is open, the same point no longer yields a tip.
    EXPECT_EQ(m_list.OnToolHitTest(cell.CenterPoint(), nullptr), -1);
    m_list.StopEdit(true);
}

TEST_F(QuickListTest, AMillionRowsOpenAndScrollAskingOnlyForVisibleCells)
{
    const auto started = std::chrono::steady_clock::now();
    m_list.SetItemCount(1000000);
    AfxTestProcessEvents();
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_EQ(m_list.GetItemCount(), 1000000);
    // Counts only the rows that fit completely, hence the extra row in the limit below. With 10
    // rows per page, at most 33 cells may be requested.
    const int nPerPage = m_list.GetCountPerPage();
    // Every visible row, the one cut at the bottom included, in each of the three columns.
    const int nVisibleCells = (nPerPage + 1) * 3;

    m_host.m_nCellRequests = 0;
    ASSERT_TRUE(m_list.EnsureVisible(999999, FALSE));
    AfxTestProcessEvents();
    const auto scrolled = std::chrono::steady_clock::now();
    // The times are printed for information and not checked, as they depend on the machine.
    std::printf("1,000,000 rows: opened in %.1f ms, scrolled to the end in %.1f ms\n",
                std::chrono::duration<double, std::milli>(opened - started).count(),
                std::chrono::duration<double, std::milli>(scrolled - opened).count());
    // The last row has index 999999. FALSE in EnsureVisible asks for it to be shown completely.
    EXPECT_GE(m_list.GetTopIndex() + nPerPage, 999999);
    EXPECT_GT(m_host.m_nCellRequests, 0);
    EXPECT_LE(m_host.m_nCellRequests, nVisibleCells);

    // A full repaint at the end asks for each visible cell once.
    m_host.m_nCellRequests = 0;
    m_list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    AfxTestProcessEvents();
    // The lower limit leaves out the partly visible row; every complete row must be asked for in
    // all three columns.
    EXPECT_GE(m_host.m_nCellRequests, nPerPage * 3);
    EXPECT_LE(m_host.m_nCellRequests, nVisibleCells);
}

// Editing

TEST_F(QuickListTest, F2EditsOnlyEditableCellsAndTheParentMayRewriteOrRefuse)
{
    FocusList();
    FocusRow(2);
    PressKey(VK_F2);
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    // The default record is not editable, so F2 ends before the parent is asked.
    EXPECT_EQ(m_host.m_nBeginEdits, 0);

    MakeEditable();
    m_host.m_bRefuseEdit = true;
    PressKey(VK_F2);
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    // An editable cell does reach the parent, and its refusal keeps the editor closed.
    EXPECT_EQ(m_host.m_nBeginEdits, 1);

    m_host.m_bRefuseEdit = false;
    m_host.m_strBeginRewrite = _T("rewritten");
    PressKey(VK_F2);
    ASSERT_NE(m_list.GetEditControl(), nullptr);
    EXPECT_EQ(EditorText(), _T("rewritten"));
    m_list.StopEdit(true);
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    // Exactly one end is recorded, so the refused attempt did not send one. An edit ended with
    // StopEdit(true) is reported without a text.
    ASSERT_EQ(m_host.m_ends.size(), 1u);
    EXPECT_FALSE(m_host.m_ends[0].bHasText);
    // No key ended this edit, so the key is 0.
    EXPECT_EQ(m_list.GetEndEditKey(), 0);
}

TEST_F(QuickListTest, TheEditorsKeysEndTheEditWithTheirKey)
{
    MakeEditable();
    // Escape discards the text, while Tab and Return hand it over. The end key is the character
    // code of the key.
    struct Case
    {
        WORD key;
        bool hasText;
        int endKey;
    } cases[] = {{VK_ESCAPE, false, 27}, {VK_TAB, true, 9}, {VK_RETURN, true, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_host.m_ends.clear();
        ASSERT_NE(m_list.EditSubItem(1, 2), nullptr);
        // Handles the queue first, so that the editor has the focus when the character is typed.
        AfxTestProcessEvents();
        TypeChar(_T('!'));
        PressKey(c.key);
        EXPECT_EQ(m_list.GetEditControl(), nullptr);
        ASSERT_EQ(m_host.m_ends.size(), 1u);
        EXPECT_EQ(m_host.m_ends[0].bHasText, c.hasText);
        EXPECT_EQ(m_host.m_ends[0].nItem, 1);
        EXPECT_EQ(m_host.m_ends[0].nSubItem, 2);
        if (c.hasText) {
            // The typed character lands behind the existing text, so the caret starts at the end.
            EXPECT_EQ(m_host.m_ends[0].strText, _T("r1c2!"));
        }
        EXPECT_EQ(m_list.GetEndEditKey(), c.endKey);
        EXPECT_EQ(CWnd::GetFocus(), &m_list);
    }
}

TEST_F(QuickListTest, TypingStartsAnEditWithTheCharacterAfterTheText)
{
    MakeEditable();
    m_list.SetEditOnTyping(true);
    FocusList();
    FocusRow(5);
    m_list.SetNavigationColumn(1);
    TypeChar(_T('z'));
    CQuickEdit* pEditor = m_list.GetEditControl();
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(EditorText(), _T("r5c1z"));
    int nStart = -1, nEnd = -1;
    pEditor->GetSel(nStart, nEnd);
    // The text "r5c1z" has five characters; both ends at 5 mean a bare caret behind the z, so the
    // next character adds to the text instead of replacing it.
    EXPECT_EQ(nStart, 5);
    EXPECT_EQ(nEnd, 5);
    // The value column is right-aligned, and so is its editor.
    EXPECT_TRUE(pEditor->GetStyle() & ES_RIGHT);
    // StopEdit(false) commits: the end notification carries the text.
    m_list.StopEdit(false);
    ASSERT_EQ(m_host.m_ends.size(), 1u);
    EXPECT_EQ(m_host.m_ends[0].strText, _T("r5c1z"));
}

TEST_F(QuickListTest, LosingTheFocusCommitsOrTellsTheParent)
{
    MakeEditable();
    ASSERT_NE(m_list.EditSubItem(0, 0), nullptr);
    AfxTestProcessEvents();
    m_other.SetFocus();
    AfxTestProcessEvents();
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    ASSERT_EQ(m_host.m_ends.size(), 1u);
    EXPECT_TRUE(m_host.m_ends[0].bHasText);
    // A commit through loss of focus counts as ended without a key.
    EXPECT_EQ(m_list.GetEndEditKey(), 0);

    m_list.SetEndEditOnLostFocus(false);
    ASSERT_NE(m_list.EditSubItem(0, 0), nullptr);
    AfxTestProcessEvents();
    m_other.SetFocus();
    AfxTestProcessEvents();
    // With the option off, the editor stays open and the parent decides what happens next.
    EXPECT_NE(m_list.GetEditControl(), nullptr);
    // A count of 1 also shows that the first loss of focus, which committed the edit, sent no such
    // message.
    EXPECT_EQ(m_host.m_nLostFocusMessages, 1);
    EXPECT_EQ(m_host.m_ends.size(), 1u);
    m_list.StopEdit(true);
}

TEST_F(QuickListTest, ScrollingCommitsTheEditBeforeTheListMoves)
{
    MakeEditable();
    m_list.SetItemCount(500);
    int nTopAtEnd = -1;
    ASSERT_NE(m_list.EditSubItem(0, 1), nullptr);
    AfxTestProcessEvents();
    // Set after the editor is open. It records the top row at the first cell request that follows
    // the end notification, and ignores later requests.
    m_host.m_fill = [&](CQuickListCellInfo& info) {
        info.m_strText.Format(_T("r%dc%d"), info.m_nItem, info.m_nSubItem);
        if (!m_host.m_ends.empty() && nTopAtEnd < 0)
            nTopAtEnd = m_list.GetTopIndex();
    };
    m_list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    AfxTestProcessEvents();
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    ASSERT_EQ(m_host.m_ends.size(), 1u);
    EXPECT_TRUE(m_host.m_ends[0].bHasText);
    EXPECT_EQ(m_list.GetEndEditKey(), 0);
    // Still 0 at that request, so the edit ended while the list was at its old position; the check
    // after it shows that the scroll then took place.
    EXPECT_EQ(nTopAtEnd, 0);
    EXPECT_GT(m_list.GetTopIndex(), 0);
}

} // namespace

// Drawing

class QuickListDrawingTest : public QuickListTest
{
protected:
    // Repaints at once before reading, so the pixel reflects the current styles and records. The
    // point is in the list's client coordinates.
    COLORREF PixelAt(int x, int y)
    {
        m_list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        AfxTestProcessEvents();
        CClientDC dc(&m_list);
        return dc.GetPixel(x, y);
    }
    // A point of the cell's background, clear of its text.
    CPoint Background(int nItem, int nSubItem)
    {
        CRect cell;
        EXPECT_TRUE(m_list.GetCellRect(nItem, nSubItem, LVIR_BOUNDS, cell));
        return CPoint(cell.left + 4, cell.top + 2);
    }
};

TEST_F(QuickListDrawingTest, CellsAreDrawnInTheirSelectionColours)
{
    // A short text keeps the sampled corner of each cell clear, and the unset colours make the
    // list use the system ones.
    m_host.m_fill = [](CQuickListCellInfo& info) { info.m_strText = _T("x"); };
    FocusList();
    FocusRow(2);
    // Row 4 is selected too; it is not the focused row, over which the focus frame lies.
    m_list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    m_list.SetNavigationColumn(1);
    struct Case
    {
        const char* name;
        DWORD exStyle;
        int item, column;
        int sysColour;
    } cases[] = {
        {"navigation cell", LVS_EX_FULLROWSELECT, 4, 1, COLOR_HOTLIGHT},
        {"other cell, full row", LVS_EX_FULLROWSELECT, 4, 2, COLOR_HIGHLIGHT},
        {"other cell, first column only", 0, 4, 2, COLOR_WINDOW},
        {"unselected row", LVS_EX_FULLROWSELECT, 3, 2, COLOR_WINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same selected cell in column 2 changes from highlight to window colour when full row
        // selection is taken away.
        m_list.SetExtendedStyle(c.exStyle);
        const CPoint pt = Background(c.item, c.column);
        EXPECT_EQ(PixelAt(pt.x, pt.y), ::GetSysColor(c.sysColour));
    }
}

TEST_F(QuickListDrawingTest, AProgressCellFillsItsShareOfTheBar)
{
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_host.m_fill = [](CQuickListCellInfo& info) {
        if (info.m_nSubItem == 2) {
            info.m_nProgressMax = 4;
            // Out of a maximum of 4, row 1 has a quarter, row 2 has 9 and must stop at a full bar,
            // and the other rows have 0.
            info.m_nProgressValue = info.m_nItem == 1 ? 1 : info.m_nItem == 2 ? 9 : 0;
            info.m_clrProgressBar = RGB(0, 160, 0);
        }
    };
    struct Case
    {
        int item;
        double share; // where the bar is filled up to
    } cases[] = {{1, 0.25}, {2, 1.0}, {3, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CRect inner;
        ASSERT_TRUE(m_list.GetProgressRect(c.item, 2, inner, true));
        const int y = inner.CenterPoint().y;
        // Column 2 is 90 pixels wide, which leaves 83 inside the bar; a quarter of that is 20.75,
        // cut to 20. One pixel in must be filled, and two pixels past the end must not be.
        const int filledEnd = inner.left + static_cast<int>(inner.Width() * c.share);
        if (c.share > 0)
            EXPECT_EQ(PixelAt(inner.left + 1, y), RGB(0, 160, 0));
        if (c.share < 1)
            EXPECT_NE(PixelAt(std::max<int>(filledEnd + 2, inner.left + 1), y), RGB(0, 160, 0));
    }
}

TEST_F(QuickListDrawingTest, AnEmptyListShowsItsTextBelowTheHeader)
{
    CRect header;
    ASSERT_TRUE(m_list.GetHeaderCtrl()->GetItemRect(0, &header));
    CRect client;
    m_list.GetClientRect(&client);
    // Repaints and counts the pixels in a band below the header that differ from the background.
    // It samples every second pixel across, which is enough to tell whether any text is there.
    auto inkInBand = [&] {
        m_list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        AfxTestProcessEvents();
        CClientDC dc(&m_list);
        // The background is sampled near the bottom left corner, outside the band in which the
        // text is expected.
        const COLORREF back = dc.GetPixel(client.left + 2, client.bottom - 3);
        int nInk = 0;
        for (int y = header.bottom + 2; y < header.bottom + 40; ++y)
            for (int x = client.left + 4; x < client.right - 4; x += 2)
                nInk += dc.GetPixel(x, y) != back;
        return nInk;
    };
    m_list.SetEmptyListText(_T("There are no waypoints in this list."));
    m_list.SetItemCount(0);
    EXPECT_GT(inkInBand(), 0);
    m_list.SetEmptyListText(_T(""));
    EXPECT_EQ(inkInBand(), 0);
    m_list.SetEmptyListText(_T("There are no waypoints in this list."));
    m_list.SetItemCount(3);
    // The three rows have no text of their own, so any ink in the band would have to come from the
    // empty-list text, which is still set.
    m_host.m_fill = [](CQuickListCellInfo&) {};
    EXPECT_EQ(inkInBand(), 0);
}
