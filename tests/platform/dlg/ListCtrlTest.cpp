/*
 * Drives a report list whose rows the parent supplies, and a plain list beside it, through real
 * windows in one modeless dialog. CListParent answers the lists' notifications and keeps what it
 * was told in public fields; ListFixture builds that dialog with two columns for each test, and
 * the tests compare the list's own answers with those records. The records grow from set-up
 * onward, so a test that judges one step clears the record just before it. Injected input and
 * painting are handled in an event loop, so a test runs AfxTestProcessEvents or a short modal
 * dialog before it reads the outcome.
 */
#include "afx/AfxCtrlList.h"
#include "afx/AfxDCWindow.h"
#include "afx/AfxDialog.h"
#include "common/TestSupport.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "win/WinInput.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum : UINT
{
    // The pause dialogs are made from this same template. Their lists carry the same control ids
    // but report to their own parent, so nothing they do lands in CListParent's records.
    kListDialog = 61020,
    kIdOwnerData = 1301,
    kIdPlain = 1302,
};

// The owner-data list has no LVS_SINGLESEL, which the tests with several selected rows rely on;
// the plain list does have it. Positions and sizes are in dialog units, so the tests ask the live
// window for pixels and do not compute them from here.
const res::DialogControl kListCtrlControls[] = {
    {u"SysListView32", u"", kIdOwnerData, 7, 7, 200, 100, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP,
     0},
    {u"SysListView32", u"", kIdPlain, 7, 110, 200, 60, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 215, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
};

const res::DialogTemplate kListCtrlTemplates[] = {
    {kListDialog, u"Lists", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 272, 176,
     kListCtrlControls, std::size(kListCtrlControls)},
};

// The parent that answers an owner-data list and records what it was told.
class CListParent : public CDialog
{
public:
    int m_nDispInfo = 0;
    // Gets one entry per request, so a row asked for twice stands here twice. Its length grows
    // together with m_nDispInfo until a test clears it.
    std::vector<int> m_askedRows;
    // An item of -1 stands for a change of every row at once.
    std::vector<std::pair<int, UINT>> m_changes; // item, new state
    std::vector<DWORD> m_stages;
    // CLR_DEFAULT leaves the row background to the list.
    COLORREF m_rowColour = CLR_DEFAULT;
    // Drawing in the stages: the first row's second cell changes the context's state and
    // lets the list draw; the second row's first cell is a rectangle of the handler's; the
    // first row gets a red bar after it is drawn.
    bool m_paintCells = false;
    // Adds the request for CDDS_POSTPAINT to the answer given in CDDS_PREPAINT; without it the
    // list's post-paint stage is not asked for and m_onListPostPaint is not called.
    bool m_listPostPaint = false;
    std::function<void()> m_onListPostPaint;
    // This and m_barredRow stay empty until a paint with m_paintCells on reaches their stages, so
    // an empty rectangle tells a test that the stage did not run.
    CRect m_drawnCell;
    CRect m_barredRow;

protected:
    // Answers a request for one cell with a text made from its indexes, so a test knows what any
    // cell must hold: item 5, subitem 1 gives "r5c1".
    afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
        ++m_nDispInfo;
        m_askedRows.push_back(pInfo->item.iItem);
        // A request may ask for something other than text; pszText is touched only when the mask
        // names it.
        if (pInfo->item.mask & LVIF_TEXT) {
            CString text;
            text.Format(_T("r%dc%d"), pInfo->item.iItem, pInfo->item.iSubItem);
            // cchTextMax counts the terminator too, so one place is kept for it. With room for 4,
            // "r5c1" is cut to n = 3: "r5c" is copied and the zero goes to index 3, the last one
            // in the buffer.
            int n = std::min(text.GetLength(), pInfo->item.cchTextMax - 1);
            std::copy_n(text.GetString(), n, pInfo->item.pszText);
            pInfo->item.pszText[n] = 0;
        }
        *pResult = 0;
    }
    afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pView = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        // LVN_ITEMCHANGED also reports changes of text or image; those are answered but not
        // recorded.
        if (pView->uChanged & LVIF_STATE)
            m_changes.emplace_back(pView->iItem, pView->uNewState);
        *pResult = 0;
    }
    // The answer to each stage decides which stages follow. The list's prepaint asks for the rows,
    // a row's prepaint asks for its cells and for a call after the row, and every stage is
    // recorded in the order it came.
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pDraw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
        m_stages.push_back(pDraw->nmcd.dwDrawStage);
        switch (pDraw->nmcd.dwDrawStage) {
        // Without CDRF_NOTIFYITEMDRAW here the row and cell stages would not be sent at all.
        case CDDS_PREPAINT:
            *pResult = CDRF_NOTIFYITEMDRAW | (m_listPostPaint ? CDRF_NOTIFYPOSTPAINT : 0);
            break;
        case CDDS_ITEMPREPAINT:
            pDraw->clrTextBk = m_rowColour;
            *pResult = CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            break;
        // A cell's stage is the row's prepaint value with CDDS_SUBITEM added, so it does not match
        // the case above and needs its own.
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            *pResult = m_paintCells ? PaintCell(*pDraw) : CDRF_DODEFAULT;
            break;
        case CDDS_ITEMPOSTPAINT:
            // The bar covers two pixel lines, top + 2 and top + 3, across the whole row. It is
            // drawn after the row's cells, so it lies over them.
            if (m_paintCells && pDraw->nmcd.dwItemSpec == 0) {
                m_barredRow = pDraw->nmcd.rc;
                CDC::FromHandle(pDraw->nmcd.hdc)
                    ->FillSolidRect(m_barredRow.left, m_barredRow.top + 2, m_barredRow.Width(), 2, RGB(255, 0, 0));
            }
            *pResult = CDRF_DODEFAULT;
            break;
        case CDDS_POSTPAINT:
            if (m_onListPostPaint)
                m_onListPostPaint();
            *pResult = CDRF_DODEFAULT;
            break;
        default:
            *pResult = CDRF_DODEFAULT;
            break;
        }
    }

    // Draws or disturbs two chosen cells and returns the code that tells the list whether to draw
    // the cell itself. The other cells are left to the list.
    LRESULT PaintCell(NMLVCUSTOMDRAW& draw)
    {
        CDC* pDC = CDC::FromHandle(draw.nmcd.hdc);
        if (draw.nmcd.dwItemSpec == 0 && draw.iSubItem == 1) {
            // Neither the brush nor the origin is put back. If they carried over to the next
            // stage, the rectangle in row 1 would be filled black and moved by 5 pixels each way,
            // which the pixel checks in the test would show.
            pDC->SelectStockObject(BLACK_BRUSH);
            pDC->SetViewportOrg(5, 5);
            return CDRF_DODEFAULT;
        }
        if (draw.nmcd.dwItemSpec == 1 && draw.iSubItem == 0) {
            m_drawnCell = draw.nmcd.rc;
            pDC->Rectangle(&m_drawnCell);
            // Keeps the list from drawing the cell's text and background over the rectangle.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    }

    // Reads the column's width while the notification is being handled. The stored pair therefore
    // shows whether the list had already fitted the column by the time its parent was told.
    afx_msg void OnDividerDoubleClick(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pHeader = reinterpret_cast<NMHEADER*>(pNMHDR);
        auto* pList = static_cast<CListCtrl*>(GetDlgItem(kIdOwnerData));
        m_fittedWidths.emplace_back(pHeader->iItem, pList->GetColumnWidth(pHeader->iItem));
        *pResult = 0;
    }

    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pView = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        m_drags.push_back({pView->iItem, CPoint(pView->ptAction)});
        *pResult = 0;
    }

    // A nonzero result refuses the edit. With m_nLocked at -1 no row matches, so every edit may
    // start.
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
    {
        *pResult = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item.iItem == m_nLocked;
    }
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
        // pszText is null when an edit is cancelled, so it is tested before a string is made from
        // it. The TRUE below accepts the new text into the item.
        m_edited = pInfo->item.pszText ? CString(pInfo->item.pszText) : CString(u"<cancelled>");
        *pResult = TRUE;
    }

public:
    // The point is where the button went down, in the list's client coordinates, not where the
    // pointer was when the drag was recognised.
    struct Drag
    {
        int nItem;
        CPoint ptAction;
    };
    std::vector<Drag> m_drags;
    int m_nLocked = -1;
    std::vector<std::pair<int, int>> m_fittedWidths; // column, width when told
    CString m_edited;

protected:
    DECLARE_MESSAGE_MAP()
};

// Entries are matched by code and control id together, so the plain list's changes and drawing are
// not recorded. The header's divider notification is matched under the owner-data list's id.
BEGIN_MESSAGE_MAP(CListParent, CDialog)
    ON_NOTIFY(LVN_BEGINLABELEDIT, kIdPlain, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, kIdPlain, OnEndLabelEdit)
    ON_NOTIFY(LVN_GETDISPINFO, kIdOwnerData, OnGetDispInfo)
    ON_NOTIFY(LVN_ITEMCHANGED, kIdOwnerData, OnItemChanged)
    ON_NOTIFY(LVN_BEGINDRAG, kIdOwnerData, OnBeginDrag)
    ON_NOTIFY(NM_CUSTOMDRAW, kIdOwnerData, OnCustomDraw)
    ON_NOTIFY(HDN_DIVIDERDBLCLICKW, kIdOwnerData, OnDividerDoubleClick)
END_MESSAGE_MAP()

class ListFixture : public ::testing::Test
{
protected:
    // The templates are registered before Create, which finds the dialog by its id. If Create
    // fails, the fatal assertion ends the set-up and the test body is skipped, so no test runs
    // with a null m_pList.
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kListCtrlTemplates, std::size(kListCtrlTemplates));
        ASSERT_TRUE(m_dlg.Create(kListDialog, nullptr));
        // Borrowed from the dialog, not owned: the pointer is of no use once TearDown has
        // destroyed the window.
        m_pList = static_cast<CListCtrl*>(m_dlg.GetDlgItem(kIdOwnerData));
        // The widths are pixels and add up to 140. The list starts without rows; each test sets
        // the count it needs.
        m_pList->InsertColumn(0, u"Name", LVCFMT_LEFT, 80);
        m_pList->InsertColumn(1, u"Value", LVCFMT_RIGHT, 60);
        m_pList->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    CListParent m_dlg;
    CListCtrl* m_pList = nullptr;
};

TEST_F(ListFixture, AnOwnerDataListAsksItsParentForEveryCell)
{
    EXPECT_TRUE(m_pList->IsKindOf(RUNTIME_CLASS(CListCtrl)));
    m_pList->SetItemCount(1000);
    EXPECT_EQ(m_pList->GetItemCount(), 1000);
    // The number of requests per cell is not fixed, so the test asks only that reading the two
    // texts raised the count.
    int before = m_dlg.m_nDispInfo;
    EXPECT_EQ(m_pList->GetItemText(5, 1), u"r5c1");
    EXPECT_EQ(m_pList->GetItemText(999, 0), u"r999c0");
    EXPECT_GT(m_dlg.m_nDispInfo, before);
    // Items cannot be added to a list whose parent holds the rows.
    EXPECT_EQ(m_pList->InsertItem(0, u"x"), -1);
    EXPECT_EQ(m_pList->GetItemCount(), 1000);
}

TEST_F(ListFixture, SelectionAndFocusAreReportedAndFound)
{
    m_pList->SetItemCount(50);
    // The third argument says which state bits to change and the second gives their new values;
    // bits outside the mask keep theirs.
    m_pList->SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_pList->SetItemState(8, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 2u);
    // The search begins after the row given, so -1 covers the list from row 0 and a row never
    // finds itself.
    EXPECT_EQ(m_pList->GetNextItem(-1, LVNI_SELECTED), 3);
    EXPECT_EQ(m_pList->GetNextItem(3, LVNI_SELECTED), 8);
    EXPECT_EQ(m_pList->GetNextItem(8, LVNI_SELECTED), -1);
    EXPECT_EQ(m_pList->GetNextItem(-1, LVNI_FOCUSED), 3);
    EXPECT_EQ(m_pList->GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_pList->GetItemState(4, LVIS_SELECTED), 0u);

    std::vector<int> selected;
    for (POSITION pos = m_pList->GetFirstSelectedItemPosition(); pos;)
        selected.push_back(m_pList->GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{3, 8}));

    // The parent may hear of selection and focus in one change or in several, and of other rows
    // between them. The flags gather what was seen whatever the order or number of entries.
    bool sawSelected3 = false, sawFocused3 = false, sawSelected8 = false;
    for (auto [item, state] : m_dlg.m_changes) {
        sawSelected3 = sawSelected3 || (item == 3 && (state & LVIS_SELECTED));
        sawFocused3 = sawFocused3 || (item == 3 && (state & LVIS_FOCUSED));
        sawSelected8 = sawSelected8 || (item == 8 && (state & LVIS_SELECTED));
    }
    EXPECT_TRUE(sawSelected3);
    EXPECT_TRUE(sawFocused3);
    EXPECT_TRUE(sawSelected8);

    m_dlg.m_changes.clear();
    // Row -1 addresses every row. State 0 under the mask LVIS_SELECTED clears the selection and
    // leaves the focus on row 3 alone.
    m_pList->SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 0u);
    EXPECT_FALSE(m_dlg.m_changes.empty());
}

// The count comes from the selection's ranges: rows selected one by one next to each other,
// a row selected twice and a gap cut out of Select All each count as the rows they cover.
TEST_F(ListFixture, TheSelectedCountCountsEachCoveredRowOnce)
{
    m_pList->SetItemCount(1000000);
    // Rows 10 to 12 form one run of three and row 14 a run of one; the second 11 adds nothing,
    // which makes 4.
    for (int row : {10, 11, 12, 14, 11})
        m_pList->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 4u);
    m_pList->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 1000000u);
    // Three rows leave a full selection: 1000000 - 3 = 999997. Putting 500 back gives 999998 and
    // leaves 501 as the only gap there, so the row found after 500 is 502.
    for (int row : {500, 501, 999999})
        m_pList->SetItemState(row, 0, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 999997u);
    m_pList->SetItemState(500, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 999998u);
    EXPECT_EQ(m_pList->GetNextItem(499, LVNI_SELECTED), 500);
    EXPECT_EQ(m_pList->GetNextItem(500, LVNI_SELECTED), 502);
}

TEST_F(ListFixture, SelectedAndFocusedRowsAreFoundAcrossALongList)
{
    m_pList->SetItemCount(1000000);
    EXPECT_EQ(m_pList->GetFirstSelectedItemPosition(), nullptr);
    EXPECT_EQ(m_pList->GetNextItem(-1, LVNI_FOCUSED), -1);
    // The rows are selected out of order and 400000 is dropped again, yet the walk must return the
    // remaining three in ascending order.
    for (int row : {999998, 10, 11, 400000})
        m_pList->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    m_pList->SetItemState(400000, 0, LVIS_SELECTED);
    m_pList->SetItemState(500000, LVIS_FOCUSED, LVIS_FOCUSED);
    std::vector<int> selected;
    for (POSITION pos = m_pList->GetFirstSelectedItemPosition(); pos;)
        selected.push_back(m_pList->GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{10, 11, 999998}));

    struct Case
    {
        int nAfter;
        int nFlags;
        int nFound;
    };
    // A search starts after nAfter, so focus on 500000 is found from 499999 but not from 500000.
    // Two flags must both hold: the focused row is not selected yet, which gives -1. LVNI_ALL
    // simply steps to the next row and ends at the last one, while LVNI_ABOVE steps up, from 42 to
    // 41.
    for (const Case& c :
         {Case{-1, LVNI_FOCUSED, 500000}, Case{499999, LVNI_FOCUSED, 500000}, Case{500000, LVNI_FOCUSED, -1},
          Case{-1, LVNI_FOCUSED | LVNI_SELECTED, -1}, Case{11, LVNI_SELECTED, 999998}, Case{999998, LVNI_SELECTED, -1},
          Case{41, LVNI_ALL, 42}, Case{999999, LVNI_ALL, -1}, Case{42, LVNI_ABOVE, 41}})
        EXPECT_EQ(m_pList->GetNextItem(c.nAfter, c.nFlags), c.nFound) << c.nAfter << " " << c.nFlags;
    // With the focused row selected as well, the search for both states that failed above now
    // finds it.
    m_pList->SetItemState(500000, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), 500000);
}

TEST_F(ListFixture, CellRectanglesAndHitTestsAgree)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(40);
    CRect cell, row;
    ASSERT_TRUE(m_pList->GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
    ASSERT_TRUE(m_pList->GetSubItemRect(2, 0, LVIR_BOUNDS, row));
    EXPECT_EQ(cell.Width(), m_pList->GetColumnWidth(1));
    EXPECT_EQ(row.top, cell.top);
    // Item 0's bounds are the whole row.
    EXPECT_EQ(row.Width(), m_pList->GetColumnWidth(0) + m_pList->GetColumnWidth(1));

    LVHITTESTINFO hit{};
    // The centre of the cell at row 2, column 1 must come back as that same row and column, which
    // ties the rectangles to the hit test.
    hit.pt = cell.CenterPoint();
    EXPECT_EQ(m_pList->SubItemHitTest(&hit), 2);
    EXPECT_EQ(hit.iSubItem, 1);
    EXPECT_TRUE(hit.flags & LVHT_ONITEM);

    // Rows start below the header.
    CRect first;
    ASSERT_TRUE(m_pList->GetSubItemRect(0, 0, LVIR_BOUNDS, first));
    CRect header;
    ASSERT_TRUE(m_pList->GetHeaderCtrl()->GetItemRect(0, &header));
    EXPECT_GE(first.top, header.bottom);
    EXPECT_EQ(m_pList->GetHeaderCtrl()->GetItemCount(), 2);

    EXPECT_EQ(m_pList->GetTopIndex(), 0);
    int perPage = m_pList->GetCountPerPage();
    EXPECT_GT(perPage, 0);
    // The page must be shorter than the 40 rows, or EnsureVisible would have nothing to scroll.
    EXPECT_LT(perPage, 40);
    EXPECT_TRUE(m_pList->EnsureVisible(39, FALSE));
    // With 8 rows to a page, for example, the top row must be past 30 once row 39 is in view.
    EXPECT_GT(m_pList->GetTopIndex(), 39 - perPage - 1);
}

TEST_F(ListFixture, CustomDrawAsksForTheListThenEachRowThenEachCell)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(3);
    m_dlg.m_rowColour = RGB(255, 0, 0);
    // Cleared after showing and filling the list, so that the record begins with the first stage
    // of a paint and not in the middle of earlier ones.
    m_dlg.m_stages.clear();
    m_pList->Invalidate();
    // Painting happens in the event loop; a short modal run gives it one.
    CScriptedDialog pause(kListDialog, [](CScriptedDialog& d) { d.EndDialog(IDOK); });
    pause.DoModal();
    ASSERT_FALSE(m_dlg.m_stages.empty());
    EXPECT_EQ(m_dlg.m_stages.front(), CDDS_PREPAINT);
    // Every paint asks once for the list, then once for each row and each of its cells, and
    // after each row that asked for it.
    int rows = 0, cells = 0, after = 0;
    // Three rows of two columns make 3 row stages, 6 cell stages and 3 calls after a row. The
    // counters go back to zero so that each paint is judged by itself.
    auto checkCycle = [&] {
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(cells, 6);
        EXPECT_EQ(after, 3);
        rows = cells = after = 0;
    };
    for (size_t i = 0; i < m_dlg.m_stages.size(); ++i) {
        DWORD stage = m_dlg.m_stages[i];
        // Each CDDS_PREPAINT after the first closes the cycle before it. At i = 0 no cycle has run
        // yet, and the check would fail on zero counts.
        if (stage == CDDS_PREPAINT && i > 0)
            checkCycle();
        rows += stage == CDDS_ITEMPREPAINT;
        cells += stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM);
        after += stage == CDDS_ITEMPOSTPAINT;
    }
    // The last cycle has no further CDDS_PREPAINT to close it, so it is checked here.
    checkCycle();
}

TEST_F(ListFixture, WhatStagesDrawShowsInTheirCellsAndNoStageLendsItsStateToTheNext)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(3);
    m_dlg.m_paintCells = true;
    m_pList->Invalidate();
    CScriptedDialog pause(kListDialog, [](CScriptedDialog& d) { d.EndDialog(IDOK); });
    pause.DoModal();
    const CRect cell = m_dlg.m_drawnCell;
    const CRect row = m_dlg.m_barredRow;
    // An empty rectangle would mean that the stage was not reached, and the pixels read below
    // would prove nothing.
    ASSERT_FALSE(cell.IsRectEmpty());
    ASSERT_FALSE(row.IsRectEmpty());
    CClientDC dc(m_pList);
    // The handler's rectangle: the context's own black pen and white brush, where it was
    // asked to draw.
    EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(cell.left, cell.CenterPoint().y));
    // GDI's Rectangle leaves out the right and bottom edges of its bounds, so the lower border
    // lies at bottom - 1.
    EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(cell.CenterPoint().x, cell.bottom - 1));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(cell.left + 3, cell.top + 3));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(cell.right - 3, cell.bottom - 3));
    // The bar after the first row, over its last cell.
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(row.right - 10, row.top + 2));
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(row.right - 10, row.top + 3));
    // The line just below the two-pixel bar must not be red: the bar is neither taller than asked
    // nor shifted down.
    EXPECT_NE(RGB(255, 0, 0), dc.GetPixel(row.right - 10, row.top + 4));
    m_dlg.m_paintCells = false;
}

// Without the memory for the picture its stages draw in, a list draws its rows as it would
// without the list's post-paint stage, which is left out of that paint.
TEST_F(ListFixture, AListWithoutMemoryForItsStagesPictureDrawsItsRowsWithoutThatStage)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(3);
    m_dlg.m_listPostPaint = true;
    m_dlg.m_stages.clear();
    // The switch is not part of the fixture, so TearDown does not reset it. No fatal assertion
    // stands between turning it on and off; one that returned early would leave it on for the
    // tests that follow.
    AfxFailListPicturesForTesting(true);
    m_pList->Invalidate();
    CScriptedDialog pause(kListDialog, [](CScriptedDialog& d) { d.EndDialog(IDOK); });
    pause.DoModal();
    AfxFailListPicturesForTesting(false);
    m_dlg.m_listPostPaint = false;
    // The handler asked for the post-paint stage, yet only the first stage may appear in the
    // record.
    EXPECT_NE(m_dlg.m_stages.end(), std::find(m_dlg.m_stages.begin(), m_dlg.m_stages.end(), CDDS_PREPAINT));
    EXPECT_EQ(m_dlg.m_stages.end(), std::find(m_dlg.m_stages.begin(), m_dlg.m_stages.end(), CDDS_POSTPAINT));
    CRect first;
    ASSERT_TRUE(m_pList->GetSubItemRect(0, 0, LVIR_LABEL, first));
    CClientDC dc(m_pList);
    bool bText = false;
    // Looks for one dark pixel in the first label, taking a red value below 128 as dark, and stops
    // both loops at the first hit. It proves that the text was drawn without depending on the
    // font's shapes.
    for (int x = first.left; x < first.right && !bText; ++x)
        for (int y = first.top; y < first.bottom && !bText; ++y)
            bText = GetRValue(dc.GetPixel(x, y)) < 128;
    EXPECT_TRUE(bText);
}

// The picture the lists' post-paint stages share goes when they are left alone, but never
// from under a stage drawing in it; the next paint makes it again.
TEST_F(ListFixture, TheListsStagePictureIsGivenBackButNotFromUnderAStage)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(3);
    m_dlg.m_listPostPaint = true;
    std::vector<bool> heldInStage;
    // Tries to release the picture from inside the stage that is drawing in it, then notes whether
    // it is still held.
    m_dlg.m_onListPostPaint = [&] {
        AfxReleaseIdleListPicture();
        heldInStage.push_back(AfxListPictureHeldForTesting());
    };
    // Marks the three rows for redrawing and then gives the event loop a run, so the stage has
    // been called by the time this returns.
    auto paint = [&] {
        m_pList->RedrawItems(0, 2);
        m_pList->UpdateWindow();
        CScriptedDialog pause(kListDialog, [](CScriptedDialog& d) { d.EndDialog(IDOK); });
        pause.DoModal();
    };
    paint();
    ASSERT_FALSE(heldInStage.empty());
    // How many paints took place is not fixed, so the expected list takes its length from the
    // record: every stage must have found the picture held.
    EXPECT_EQ(heldInStage, std::vector<bool>(heldInStage.size(), true));

    // From here the handler only looks. The release on the next line happens outside any stage,
    // and this time the picture must go.
    m_dlg.m_onListPostPaint = [&] { heldInStage.push_back(AfxListPictureHeldForTesting()); };
    AfxReleaseIdleListPicture();
    EXPECT_FALSE(AfxListPictureHeldForTesting());
    heldInStage.clear();
    m_dlg.m_stages.clear();
    paint();
    // The handler refers to this test's local variables, while the dialog that holds it lives on
    // into TearDown. It is removed before those variables end.
    m_dlg.m_onListPostPaint = nullptr;
    m_dlg.m_listPostPaint = false;
    ASSERT_FALSE(heldInStage.empty());
    EXPECT_TRUE(heldInStage.front());
}

// Queues one click, or several in a row, at a client point, with an optional key held down around
// them. It does not run the event loop: the caller does that before looking at the result.
void Click(CWnd& wnd, CPoint client, WORD wModifier = 0, int nClicks = 1)
{
    CPoint screen = client;
    wnd.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    std::vector<INPUT> inputs;
    auto key = [&](DWORD dwFlags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wModifier;
        input.ki.dwFlags = dwFlags;
        inputs.push_back(input);
    };
    if (wModifier)
        key(0);
    // The cursor is already in place, so the move carries no distance and the buttons act where
    // the cursor stands. A single click with VK_SHIFT gives five inputs: key down, move, button
    // down, button up, key up. They go out in one SendInput call, which keeps other input from
    // falling between them.
    std::vector<DWORD> mouse{MOUSEEVENTF_MOVE};
    for (int n = 0; n < nClicks; ++n)
        mouse.insert(mouse.end(), {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    for (DWORD dwFlags : mouse) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = dwFlags;
        inputs.push_back(input);
    }
    if (wModifier)
        key(KEYEVENTF_KEYUP);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Takes the label of column 0, so the point lies on the row's text area. The row must be in view
// for a click there to reach it.
CPoint RowCentre(CListCtrl& list, int nItem)
{
    CRect rc;
    EXPECT_TRUE(list.GetSubItemRect(nItem, 0, LVIR_LABEL, rc));
    return rc.CenterPoint();
}

// A long owner-data list is laid out by arithmetic: a count change and scrolling ask the
// parent for nothing, painting and AutoFit ask only for the rows in view, and clicks, keys and
// hit tests land on the rows that are shown there.
TEST_F(ListFixture, ALongListAsksOnlyForTheRowsInViewAndClicksAndKeysLandOnThem)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetFocus();
    // The changes go down by one row and up again; together with the scroll below they must leave
    // the parent's request count at zero.
    m_pList->SetItemCount(1000000);
    m_pList->SetItemCount(999999);
    m_pList->SetItemCount(1000000);
    EXPECT_TRUE(m_pList->EnsureVisible(600000, FALSE));
    const int nTop = m_pList->GetTopIndex();
    const int nPerPage = m_pList->GetCountPerPage();
    EXPECT_GT(nTop, 600000 - nPerPage - 1);
    EXPECT_LE(nTop, 600000);
    EXPECT_EQ(m_dlg.m_nDispInfo, 0);
    CRect client;
    m_pList->GetClientRect(&client);
    // Allows one row of slack on either side of the page, for a row that shows only in part. It
    // empties the record at the end so that the next step is judged alone; its fatal assertions
    // leave this lambda, not the test.
    const auto expectAskedOnlyInView = [&](const char* pszWhat) {
        ASSERT_FALSE(m_dlg.m_askedRows.empty()) << pszWhat;
        for (int row : m_dlg.m_askedRows)
            ASSERT_TRUE(row >= nTop - 1 && row <= nTop + nPerPage + 1)
                << pszWhat << ": row " << row << ", top " << nTop;
        m_dlg.m_askedRows.clear();
    };

    m_pList->Invalidate();
    CScriptedDialog pause(kListDialog, [](CScriptedDialog& d) { d.EndDialog(IDOK); });
    pause.DoModal();
    expectAskedOnlyInView("paint");
    m_pList->SetColumnWidth(0, LVSCW_AUTOSIZE);
    expectAskedOnlyInView("AutoFit");
    EXPECT_EQ(m_pList->GetTopIndex(), nTop);

    // A click on the second visible row and a Shift click on the fifth select nTop + 1 to nTop +
    // 4, four rows, with the focus on the last. The Ctrl click below takes nTop + 2 out again and
    // leaves three.
    Click(*m_pList, RowCentre(*m_pList, nTop + 1));
    Click(*m_pList, RowCentre(*m_pList, nTop + 4), VK_SHIFT);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pList->GetSelectedCount(), 4u);
    for (int row : {nTop + 1, nTop + 3, nTop + 4})
        EXPECT_EQ(m_pList->GetItemState(row, LVIS_SELECTED), LVIS_SELECTED) << row;
    EXPECT_EQ(m_pList->GetItemState(nTop + 5, LVIS_SELECTED), 0u);
    EXPECT_EQ(m_pList->GetItemState(nTop + 4, LVIS_FOCUSED), LVIS_FOCUSED);
    Click(*m_pList, RowCentre(*m_pList, nTop + 2), VK_CONTROL);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pList->GetSelectedCount(), 3u);
    EXPECT_EQ(m_pList->GetItemState(nTop + 2, LVIS_SELECTED), 0u);

    struct KeyCase
    {
        WORD wVk;
        int nFocused;
    };
    m_pList->SetFocus();
    // The cases build on one another: End goes to the last row, Up from there to 999998, Home to 0
    // and Down to 1. Changing their order changes the rows to expect.
    for (const KeyCase& c :
         {KeyCase{VK_END, 999999}, KeyCase{VK_UP, 999998}, KeyCase{VK_HOME, 0}, KeyCase{VK_DOWN, 1}}) {
        PressKey(c.wVk);
        AfxTestProcessEvents();
        EXPECT_EQ(m_pList->GetItemState(c.nFocused, LVIS_FOCUSED | LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED)
            << c.wVk;
        EXPECT_EQ(m_pList->GetSelectedCount(), 1u) << c.wVk;
        CRect row;
        ASSERT_TRUE(m_pList->GetItemRect(c.nFocused, &row, LVIR_BOUNDS));
        // The row must lie wholly inside the client area, which shows that the key scrolled the
        // list as well as moving the focus.
        EXPECT_GE(row.top, 0) << c.wVk;
        EXPECT_LE(row.bottom, client.bottom) << c.wVk;
        LVHITTESTINFO hit{};
        hit.pt = row.CenterPoint();
        EXPECT_EQ(m_pList->SubItemHitTest(&hit), c.nFocused) << c.wVk;
    }

    // Selecting every row reaches the parent as one change of every item, not one per row.
    m_dlg.m_changes.clear();
    m_pList->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_pList->GetSelectedCount(), 1000000u);
    EXPECT_EQ(m_dlg.m_changes, (std::vector<std::pair<int, UINT>>{{-1, LVIS_SELECTED}}));

    // A double click on a divider fits the column to the rows in view before the parent hears of it.
    m_pList->EnsureVisible(600000, FALSE);
    // Fits the column by call first, to have a width to compare with, and then narrows it to 8 so
    // that the double click has something to widen. The record is emptied in between, so the
    // requests made for this measurement are not counted.
    m_pList->SetColumnWidth(0, LVSCW_AUTOSIZE);
    const int nFitted = m_pList->GetColumnWidth(0);
    m_dlg.m_askedRows.clear();
    m_pList->SetColumnWidth(0, 8);
    CHeaderCtrl* pHeader = m_pList->GetHeaderCtrl();
    CRect heading;
    ASSERT_TRUE(pHeader->GetItemRect(0, &heading));
    // The heading's last pixel lies on the divider; two clicks sent together there make the double
    // click.
    Click(*pHeader, CPoint(heading.right - 1, heading.CenterPoint().y), 0, 2);
    AfxTestProcessEvents();
    ASSERT_EQ(m_dlg.m_fittedWidths.size(), 1u);
    EXPECT_EQ(m_dlg.m_fittedWidths[0].first, 0);
    EXPECT_GE(m_dlg.m_fittedWidths[0].second, nFitted);
    EXPECT_EQ(m_pList->GetColumnWidth(0), m_dlg.m_fittedWidths[0].second);
    // The list was at its top before EnsureVisible, so row 600000 came in at the bottom edge. The
    // rows asked for must be among the 20 that end with it.
    EXPECT_TRUE(std::all_of(m_dlg.m_askedRows.begin(), m_dlg.m_askedRows.end(),
                            [](int row) { return row > 600000 - 20 && row <= 600000; }));

    // Rows far past what a list of items could hold still have their places.
    m_pList->SetItemCount(100000000);
    // At 22 pixels a row, for example, the last row would lie about 2200000000 pixels down, more
    // than a 32-bit int holds. Its rectangle must still fall inside the client area, and its
    // centre must lead back to the same row.
    EXPECT_TRUE(m_pList->EnsureVisible(99999999, FALSE));
    CRect last;
    ASSERT_TRUE(m_pList->GetItemRect(99999999, &last, LVIR_BOUNDS));
    EXPECT_LE(last.bottom, client.bottom);
    LVHITTESTINFO hit{};
    hit.pt = last.CenterPoint();
    EXPECT_EQ(m_pList->SubItemHitTest(&hit), 99999999);
    EXPECT_GE(m_pList->GetTopIndex(), 99999999 - nPerPage);
}

// Moves the pointer to a client point, sends one mouse input and runs the event loop at once.
// Unlike Click, each step is handled before the next is sent, so a press and the moves after it
// reach the list one by one. With dwFlags 0 it is a plain move.
void MouseAt(CWnd& wnd, CPoint client, DWORD dwFlags)
{
    CPoint screen = client;
    wnd.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | dwFlags;
    ::SendInput(1, &input, sizeof(INPUT));
    AfxTestProcessEvents();
}

// A press on a row and a move past the drag distance tell the parent once, naming the row and
// the press; a shorter move, or a press beside the rows, starts no drag.
TEST_F(ListFixture, PressingOnARowAndMovingPastTheDragDistanceBeginsOneDragOfThatRow)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(5);
    AfxTestProcessEvents();
    const int nDistance = GetSystemMetrics(SM_CXDRAG);
    ASSERT_GT(nDistance, 0);
    CRect client;
    m_pList->GetClientRect(&client);
    CRect last;
    ASSERT_TRUE(m_pList->GetItemRect(4, &last, LVIR_BOUNDS));
    // The press beside the rows needs room: it goes nDistance below the last row and then moves
    // nDistance + 2 further. With a distance of 4 that is 10 pixels, inside the 12 asked for here.
    ASSERT_LT(last.bottom + 3 * nDistance, client.bottom) << "no room below the rows";

    const CPoint press = RowCentre(*m_pList, 2);
    MouseAt(*m_pList, press, MOUSEEVENTF_LEFTDOWN);
    MouseAt(*m_pList, press + CPoint(1, 0), 0);
    EXPECT_TRUE(m_dlg.m_drags.empty()) << "a move within the drag distance began a drag";
    // This move passes the drag distance. The one after it goes further with the button still down
    // and must not report a second drag.
    MouseAt(*m_pList, press + CPoint(nDistance + 2, 0), 0);
    MouseAt(*m_pList, press + CPoint(2 * nDistance + 4, 5), 0);
    MouseAt(*m_pList, press + CPoint(2 * nDistance + 4, 5), MOUSEEVENTF_LEFTUP);
    ASSERT_EQ(m_dlg.m_drags.size(), 1u);
    EXPECT_EQ(m_dlg.m_drags[0].nItem, 2);
    // The parent gets the point of the press, although the pointer had moved on by the time the
    // drag began.
    EXPECT_EQ(m_dlg.m_drags[0].ptAction, press);
    EXPECT_EQ(m_pList->GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);

    // A press beside the rows starts no drag.
    m_dlg.m_drags.clear();
    // Just below the last row, level with the earlier press. The move that follows is long enough
    // for a drag, so only the missing row can keep it from starting.
    const CPoint beside(press.x, last.bottom + nDistance);
    MouseAt(*m_pList, beside, MOUSEEVENTF_LEFTDOWN);
    MouseAt(*m_pList, beside + CPoint(0, nDistance + 2), 0);
    MouseAt(*m_pList, beside + CPoint(0, nDistance + 2), MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(m_dlg.m_drags.empty());
}

TEST_F(ListFixture, APlainListKeepsItsRowsAndWidensTheLastColumnToTheEdge)
{
    auto* pPlain = static_cast<CListCtrl*>(m_dlg.GetDlgItem(kIdPlain));
    pPlain->InsertColumn(0, u"Name", LVCFMT_LEFT, 50);
    pPlain->InsertColumn(1, u"Kind", LVCFMT_LEFT, 50);
    EXPECT_EQ(pPlain->InsertItem(0, u"beta"), 0);
    // Inserting at 0 moves "beta" down to row 1, which is why the text and the data below are set
    // on row 1. Deleting row 0 later brings it back up.
    EXPECT_EQ(pPlain->InsertItem(0, u"alpha"), 0);
    pPlain->SetItemText(1, 1, u"second");
    pPlain->SetItemData(1, 77);
    EXPECT_EQ(pPlain->GetItemCount(), 2);
    EXPECT_EQ(pPlain->GetItemText(0, 0), u"alpha");
    EXPECT_EQ(pPlain->GetItemText(1, 0), u"beta");
    EXPECT_EQ(pPlain->GetItemText(1, 1), u"second");
    EXPECT_EQ(pPlain->GetItemData(1), 77u);
    EXPECT_TRUE(pPlain->DeleteItem(0));
    EXPECT_EQ(pPlain->GetItemText(0, 0), u"beta");

    // Editing a label: the parent may refuse to start, and gets the new text at the end.
    pPlain->InsertItem(1, u"gamma");
    // OnBeginLabelEdit now refuses row 1, so EditLabel returns null for it, while row 0 can still
    // be edited.
    m_dlg.m_nLocked = 1;
    EXPECT_EQ(pPlain->EditLabel(1), nullptr);
    CEdit* pEdit = pPlain->EditLabel(0);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pPlain->GetEditControl(), pEdit);
    CString text;
    pEdit->GetWindowText(text);
    EXPECT_EQ(text, u"beta");
    pEdit->SetWindowText(u"renamed");
    // Row -1 ends the edit in progress and keeps its text: OnEndLabelEdit receives "renamed" and
    // accepts it, and the row shows it. The edit control is gone afterwards, so pEdit is not used
    // again.
    pPlain->EditLabel(-1);
    EXPECT_EQ(m_dlg.m_edited, u"renamed");
    EXPECT_EQ(pPlain->GetItemText(0, 0), u"renamed");
    EXPECT_EQ(pPlain->GetEditControl(), nullptr);

    CRect client;
    pPlain->GetClientRect(&client);
    // On the last column this value takes up the rest of the list's width. In a client area 300
    // wide, with 50 for column 0, column 1 must reach at least 246, given the 4 pixels of
    // tolerance.
    pPlain->SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GE(pPlain->GetColumnWidth(0) + pPlain->GetColumnWidth(1), client.Width() - 4);
}

// Columns rebuilt while the list's redraw is off are laid out when it comes back on, as those
// built with it on: the rows below the header, at the widths given, wide enough to scroll to.
TEST_F(ListFixture, ColumnsRebuiltWithRedrawOffAreLaidOutWhenItComesBackOn)
{
    m_dlg.ShowWindow(SW_SHOW);
    m_pList->SetItemCount(40);
    struct Layout
    {
        int nHeaderBottom, nFirstTop, nScrolledLeft;
        std::vector<int> widths;
    };
    // Replaces all columns, reads the layout back and scrolls sideways and home again, so that two
    // runs can be compared field by field.
    auto Rebuild = [this](bool bRedrawOff) {
        if (bRedrawOff)
            m_pList->SetRedraw(FALSE);
        // The remaining columns move down as each is deleted, so index 0 is right every time; the
        // loop ends when no column is left and DeleteColumn fails.
        while (m_pList->DeleteColumn(0)) {}
        const int widths[] = {170, 190, 140};
        for (int i = 0; i < 3; ++i)
            m_pList->InsertColumn(i, i == 1 ? u"A much longer heading" : u"Col", LVCFMT_LEFT, widths[i], i);
        // Redraw comes back on before anything is measured, since the layout is due at that point.
        if (bRedrawOff)
            m_pList->SetRedraw(TRUE);
        Layout layout{};
        CRect header, first;
        EXPECT_TRUE(m_pList->GetHeaderCtrl()->GetItemRect(0, &header));
        EXPECT_TRUE(m_pList->GetSubItemRect(0, 0, LVIR_BOUNDS, first));
        layout.nHeaderBottom = header.bottom;
        layout.nFirstTop = first.top;
        // Takes the widths from as many columns as the header reports, so a column left over from
        // before would make the list longer than the three expected.
        for (int i = 0; i < m_pList->GetHeaderCtrl()->GetItemCount(); ++i)
            layout.widths.push_back(m_pList->GetColumnWidth(i));
        // The columns are wider than the list: it scrolls sideways as far as they reach.
        m_pList->Scroll(CSize(150, 0));
        EXPECT_TRUE(m_pList->GetSubItemRect(0, 0, LVIR_BOUNDS, first));
        layout.nScrolledLeft = first.left;
        // Scrolls back by more than it went forward, so that the next rebuild starts from the left
        // edge.
        m_pList->Scroll(CSize(-1000, 0));
        return layout;
    };
    // First with redraw off, from columns narrower than the list, then as before.
    const Layout off = Rebuild(true);
    const Layout on = Rebuild(false);
    EXPECT_GT(off.nHeaderBottom, 0);
    EXPECT_GE(off.nFirstTop, off.nHeaderBottom);
    EXPECT_EQ(off.nHeaderBottom, on.nHeaderBottom);
    EXPECT_EQ(off.nFirstTop, on.nFirstTop);
    // The scroll must really have moved the rows left; otherwise the equal positions checked next
    // could both be zero and show nothing.
    EXPECT_LT(on.nScrolledLeft, 0);
    EXPECT_EQ(off.nScrolledLeft, on.nScrolledLeft);
    EXPECT_EQ(off.widths, (std::vector<int>{170, 190, 140}));
    EXPECT_EQ(off.widths, on.widths);
}

} // namespace
