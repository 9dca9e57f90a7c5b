// The virtual list control: cell requests, colours, geometry, drawing, navigation, type-ahead
// and tips.
#include "controls/QuickList.h"

#include "afx/AfxDCWindow.h"
#include "afx/AfxImageList.h"
#include "controls/QuickEdit.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <iterator>
#include <vector>

// Shows a list whose cell contents live with the parent: drawing, measuring, searching and tips
// fetch them through GetCellInfo, which resets one shared record, enters the list's own state and
// lets the parent complete it by message. The geometry methods divide a cell from left to right
// into check box, image and text, and drawing, hit tests and invalidation share these rectangles.
// A navigation column, moved by clicks and arrow keys, picks the cell of the focused row where
// keyboard edits start. As the record is reused, a caller that may trigger another request before
// it has finished must copy it.
IMPLEMENT_DYNAMIC(CQuickList, CListCtrl)

namespace {

// A back colour of this value means that nothing is filled and what lies beneath stays visible. It
// differs in meaning from an unset colour, which falls back to a system colour.
constexpr COLORREF kNoFill = 0xFFFFFFFFu;
constexpr UINT kDefaultTextFormat = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
// Counts the terminator, so a tip shows at most 2999 characters.
constexpr int kTipBufferSize = 3000;

// Asks the system at the moment of use, so changed system colours show with the next painting.
COLORREF Pick(COLORREF field, int nSysColor)
{
    return field != kQuickListColorNotSet ? field : ::GetSysColor(nSysColor);
}

// Shared by every list, as the tip window keeps only the pointer.
TCHAR g_szTipBuffer[kTipBufferSize];

} // namespace

// The record passes from cell to cell, so a field that is not reset here would carry one cell's
// setting into the next. A new field needs its line here too.
void CQuickListCellInfo::Reset()
{
    m_strText.Empty();
    m_strTooltip.Empty();
    m_bNoSelection = false;
    m_bEditable = false;
    m_bBold = false;
    m_bItalic = false;
    m_nTextFormat = kDefaultTextFormat;
    m_nImage = -1;
    m_pImageList = nullptr;
    // Images and check boxes start out without the selection's back colour behind them; the parent
    // clears the flag to have it.
    m_bImageNoSelection = true;
    m_bImageCenter = false;
    m_nImageBlend = ILD_BLEND50;
    m_nCheckState = 0;
    m_bHasCheckBox = false;
    m_bCheckCenter = false;
    m_bCheckNoSelection = true;
    // A maximum of zero or less means the cell has no progress bar.
    m_nProgressMax = -1;
    m_nProgressValue = 0;
    m_clrProgressBar = kQuickListColorNotSet;
    m_clrProgressText = kQuickListColorNotSet;
    m_nProgressEdge = EDGE_SUNKEN;
    m_clrText = kQuickListColorNotSet;
    m_clrBack = kQuickListColorNotSet;
    m_clrHotText = kQuickListColorNotSet;
    m_clrSelectedText = kQuickListColorNotSet;
    m_clrSelectedBack = kQuickListColorNotSet;
    m_clrSelectedBackNoFocus = kQuickListColorNotSet;
    m_clrNavigationText = kQuickListColorNotSet;
    m_clrNavigationBack = kQuickListColorNotSet;
    m_nItem = 0;
    m_nSubItem = 0;
    m_bSelected = false;
    m_bHot = false;
}

BEGIN_MESSAGE_MAP(CQuickList, CListCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, OnGetDispInfo)
    ON_NOTIFY_REFLECT_EX(LVN_ODFINDITEMW, OnFindItem)
    ON_NOTIFY_REFLECT(LVN_HOTTRACK, OnHotTrack)
    ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnDblClick)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipText)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_KEYUP()
    ON_WM_MOUSEWHEEL()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CQuickList::CQuickList()
    : m_nFindColumn(-1), m_pEditor(nullptr), m_bEditOnEnter(true), m_bEditOnF2(true), m_bEditOnDblClick(true),
      m_bEditOnTyping(false), m_bEndEditOnLostFocus(true), m_nEndEditKey(0), m_bNavigation(true),
      m_nNavigationColumn(0), m_pCellInfo(new CQuickListCellInfo)
{}

CQuickList::~CQuickList()
{
    // The edit is cancelled while the record still exists, because OnEndEdit may measure the cell
    // once more through GetCellInfo.
    StopEdit(true);
    delete m_pCellInfo;
}

// Returns the shared record, whose contents hold until the next call. The defaults are entered
// before the parent is asked, so the parent can override them, the selected state and image list
// included. Without a parent they stand as they are.
CQuickListCellInfo* CQuickList::GetCellInfo(int nItem, int nSubItem)
{
    CQuickListCellInfo& info = *m_pCellInfo;
    info.Reset();
    info.m_nItem = nItem;
    info.m_nSubItem = nSubItem;
    info.m_bSelected = IsCellSelected(nItem, nSubItem);
    info.m_bHot = GetHotItem() == nItem;
    info.m_pImageList = GetImageList(LVSIL_SMALL);
    info.m_nTextFormat = kDefaultTextFormat | ColumnAlignment(nSubItem);
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_QUICKLIST_GETCELLINFO, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                             reinterpret_cast<LPARAM>(&info));
    return &info;
}

// Translates the header's alignment into the matching DrawText flag, which serves both the drawn
// text and the editor's style. A column without a readable header item is left-aligned.
UINT CQuickList::ColumnAlignment(int nSubItem) const
{
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    HDITEM item{};
    item.mask = HDI_FORMAT;
    if (!pHeader || !pHeader->GetItem(nSubItem, &item))
        return DT_LEFT;
    switch (item.fmt & HDF_JUSTIFYMASK) {
    case HDF_CENTER:
        return DT_CENTER;
    case HDF_RIGHT:
    // The mask covers two bits, so 3 can occur besides the named alignments; it counts as right.
    case 3:
        return DT_RIGHT;
    default:
        return DT_LEFT;
    }
}

int CQuickList::ColumnCount() const
{
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    return pHeader ? pHeader->GetItemCount() : 0;
}

void CQuickList::SetEndEditOnLostFocus(bool bEnd)
{
    m_bEndEditOnLostFocus = bEnd;
    // An edit that is already open follows the new setting as well.
    if (m_pEditor)
        m_pEditor->SetEndEditOnLostFocus(bEnd);
}

void CQuickList::SetEmptyListText(UINT nStringId)
{
    CString text;
    // A string that cannot be loaded leaves the text empty, and DrawEmptyText then draws nothing.
    if (!text.LoadString(nStringId))
        text.Empty();
    m_strEmptyText = text;
}

bool CQuickList::IsFocused() const
{
    // The cell editor is a window of its own, so the list counts as unfocused while a cell is
    // being edited.
    return GetSafeHwnd() && CWnd::GetFocus() == this;
}

bool CQuickList::IsFullRowSelect() const
{
    return (GetExtendedStyle() & LVS_EX_FULLROWSELECT) != 0;
}

// Tells whether the cell should look selected, which is narrower than the item's state. Without
// full-row selection this holds for column 0 alone, and without focus it needs the style that
// keeps the selection visible.
bool CQuickList::IsCellSelected(int nItem, int nSubItem) const
{
    if (!(GetItemState(nItem, LVIS_SELECTED) & LVIS_SELECTED))
        return false;
    if (nSubItem != 0 && !IsFullRowSelect())
        return false;
    return IsFocused() || (GetStyle() & LVS_SHOWSELALWAYS);
}

bool CQuickList::IsNavigationCell(const CQuickListCellInfo& info) const
{
    return m_bNavigation && info.m_nSubItem == m_nNavigationColumn;
}

// The first match wins: navigation cell of a selected row, selected cell, hot row, plain cell.
// bForceSelected gives the selected colour even where the selection is ignored.
COLORREF CQuickList::GetCellTextColor(const CQuickListCellInfo& info, bool bIgnoreSelection, bool bForceSelected) const
{
    const bool bFocused = IsFocused();
    const bool bSelected = (info.m_bSelected && !bIgnoreSelection) || bForceSelected;
    if (bSelected && IsNavigationCell(info) && bFocused)
        return Pick(info.m_clrNavigationText, COLOR_HIGHLIGHTTEXT);
    if (bSelected)
        return Pick(info.m_clrSelectedText, bFocused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    if (GetHotItem() == info.m_nItem)
        return Pick(info.m_clrHotText, COLOR_HOTLIGHT);
    return Pick(info.m_clrText, COLOR_WINDOWTEXT);
}

// Follows the order of the text colours, except that a hot row changes the back only when it is
// selected and navigation is off. A colour set by the parent for the current focus state goes
// before that hot colour. The result may be kNoFill, so callers test for it before filling.
COLORREF CQuickList::GetCellBackColor(const CQuickListCellInfo& info, bool bIgnoreSelection) const
{
    const bool bFocused = IsFocused();
    const bool bSelected = info.m_bSelected && !bIgnoreSelection;
    if (bSelected) {
        if (IsNavigationCell(info) && bFocused)
            return Pick(info.m_clrNavigationBack, COLOR_HOTLIGHT);
        if (bFocused && info.m_clrSelectedBack != kQuickListColorNotSet)
            return info.m_clrSelectedBack;
        if (!bFocused && info.m_clrSelectedBackNoFocus != kQuickListColorNotSet)
            return info.m_clrSelectedBackNoFocus;
        if (!m_bNavigation && info.m_bHot)
            return ::GetSysColor(COLOR_HOTLIGHT);
        return ::GetSysColor(bFocused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    return Pick(info.m_clrBack, COLOR_WINDOW);
}

// Geometry

BOOL CQuickList::GetCellRect(int nItem, int nSubItem, int nArea, CRect& rect)
{
    // A failed call leaves an empty rectangle.
    rect.SetRectEmpty();
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0 || nSubItem >= ColumnCount())
        return FALSE;
    if (!GetSubItemRect(nItem, nSubItem, nArea, rect))
        return FALSE;
    if (nSubItem == 0) {
        // Item 0's bounds span the row; the cell is the first column's part of it.
        CRect row, header;
        if (GetItemRect(nItem, &row, LVIR_BOUNDS) && GetHeaderCtrl()->GetItemRect(0, &header)) {
            // The header's item gives the column's place within the row, and row.left adds the
            // horizontal scrolling: a row at -50 and a header item from 0 to 120 give a cell from
            // -50 to 70. This holds too when the first column has been dragged elsewhere.
            rect.left = row.left + header.left;
            rect.right = row.left + header.right;
        }
    }
    return TRUE;
}

BOOL CQuickList::GetCheckBoxRect(int nItem, int nSubItem, CRect& rect, bool bInner)
{
    return GetCheckBoxRect(*GetCellInfo(nItem, nSubItem), rect, bInner);
}

// The inner rectangle is the box itself, used for its frame and for hits. The outer one reaches to
// the cell's left edge, so the background beside a centred box is filled too.
BOOL CQuickList::GetCheckBoxRect(const CQuickListCellInfo& info, CRect& rect, bool bInner)
{
    CRect cell;
    rect.SetRectEmpty();
    if (!info.m_bHasCheckBox || !GetCellRect(info.m_nItem, info.m_nSubItem, LVIR_BOUNDS, cell))
        return FALSE;
    const int h = cell.Height();
    if (info.m_bCheckCenter) {
        const int x = cell.CenterPoint().x;
        // The box is a square of the cell's height. Rounding the right half up keeps odd sizes
        // whole: height 17 spans x - 8 to x + 9.
        rect.SetRect(x - h / 2, cell.top, x + (h + 1) / 2, cell.bottom);
    } else {
        rect.SetRect(cell.left, cell.top, cell.left + h, cell.bottom);
    }
    if (!bInner)
        rect.left = cell.left;
    return TRUE;
}

BOOL CQuickList::GetImageRect(int nItem, int nSubItem, CRect& rect, bool bInner)
{
    // Works on a copy, so a further cell request cannot change the record during the measuring.
    CQuickListCellInfo info = *GetCellInfo(nItem, nSubItem);
    return GetImageRect(info, rect, bInner);
}

// The inner rectangle is where the picture is drawn and hit. The outer one covers the full row
// height from the end of the check box to the picture's right edge, which is also where the text
// starts.
BOOL CQuickList::GetImageRect(const CQuickListCellInfo& info, CRect& rect, bool bInner)
{
    rect.SetRectEmpty();
    CRect cell;
    if (info.m_nImage < 0 || !info.m_pImageList || !GetCellRect(info.m_nItem, info.m_nSubItem, LVIR_BOUNDS, cell) ||
        cell.Width() <= 0)
        return FALSE;
    int w = 0, h = 0;
    // An index past the end of the image list counts as no image, so the text moves into its
    // place.
    if (!ImageList_GetIconSize(info.m_pImageList->GetSafeHandle(), &w, &h) ||
        info.m_nImage >= info.m_pImageList->GetImageCount())
        return FALSE;
    CRect room = cell;
    CRect check;
    const bool bCheck = GetCheckBoxRect(info, check, false) != FALSE;
    // The outer check rectangle ends where the image's room begins.
    if (bCheck)
        room.left = check.right;
    int x = info.m_bImageCenter ? room.CenterPoint().x - w / 2 : room.left;
    // Leaves a pixel between the cell's edge and the picture when no check box separates them.
    if (!bCheck)
        x += 1;
    // A picture taller than the cell starts at the top edge and loses its lower part instead of
    // both ends.
    int y = std::max<int>(room.CenterPoint().y - h / 2, room.top);
    if (bInner) {
        const int cx = std::min<int>(w, room.Width());
        // One pixel of excess height is tolerated: in a room 16 high, a picture of 17 keeps its
        // height and one of 18 is cut to 16.
        const int cy = room.Height() + 1 < h ? room.Height() : h;
        rect.SetRect(x, y, x + cx, y + cy);
    } else {
        rect.SetRect(room.left, room.top, x + w, room.bottom);
    }
    return TRUE;
}

BOOL CQuickList::GetTextRect(int nItem, int nSubItem, CRect& rect)
{
    CQuickListCellInfo info = *GetCellInfo(nItem, nSubItem);
    return GetTextRect(info, rect);
}

BOOL CQuickList::GetTextRect(const CQuickListCellInfo& info, CRect& rect)
{
    if (!GetCellRect(info.m_nItem, info.m_nSubItem, LVIR_BOUNDS, rect))
        return FALSE;
    CRect part;
    // The image's outer rectangle already lies right of any check box, so the check box matters
    // just when there is no image.
    if (GetImageRect(info, part, false))
        rect.left = part.right;
    else if (GetCheckBoxRect(info, part, false))
        rect.left = part.right;
    return TRUE;
}

BOOL CQuickList::GetProgressRect(int nItem, int nSubItem, CRect& rect, bool bInner)
{
    CQuickListCellInfo info = *GetCellInfo(nItem, nSubItem);
    return GetProgressRect(info, rect, bInner);
}

// The bar takes the text's place, slightly inset, and its inner part leaves out the edge. A text
// area of 100 to 200 by 0 to 20 gives an outer bar of 101 to 198 by 1 to 19 and, with an edge, an
// inner one of 103 to 196 by 3 to 17.
BOOL CQuickList::GetProgressRect(const CQuickListCellInfo& info, CRect& rect, bool bInner)
{
    if (info.m_nProgressMax <= 0 || !GetTextRect(info, rect)) {
        rect.SetRectEmpty();
        return FALSE;
    }
    rect.left += 1;
    rect.top += 1;
    rect.bottom -= 1;
    rect.right -= 2;
    if (bInner && info.m_nProgressEdge != 0)
        rect.DeflateRect(2, 2);
    return TRUE;
}

BOOL CQuickList::HitTestCell(CPoint point, int& nItem, int& nSubItem, bool* pbOnCheck, bool* pbOnImage)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    SubItemHitTest(&hit);
    nItem = hit.iItem;
    nSubItem = hit.iSubItem;
    // On a miss the two flags are not written, so callers must initialise them.
    if (nItem < 0)
        return FALSE;
    // The parent is asked for the cell's contents just when the caller wants to know about its
    // parts.
    if (pbOnCheck || pbOnImage) {
        CQuickListCellInfo info = *GetCellInfo(nItem, nSubItem);
        CRect part;
        if (pbOnCheck)
            *pbOnCheck = GetCheckBoxRect(info, part, true) && part.PtInRect(point);
        if (pbOnImage)
            *pbOnImage = GetImageRect(info, part, true) && part.PtInRect(point);
    }
    return TRUE;
}

// Invalidation is cut to the visible rows.

void CQuickList::InvalidateCells(int nFirst, int nLast, int nSubItem, BOOL bErase)
{
    const int nTop = GetTopIndex();
    // The page count covers fully visible rows, so one more is included for a row cut off at the
    // bottom: with row 10 on top and 20 per page, rows 10 to 30 are covered. The last row of the
    // list limits it.
    const int nBottom = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int nItem = std::max(nFirst, nTop); nItem <= std::min(nLast, nBottom); ++nItem) {
        CRect rect;
        if (GetCellRect(nItem, nSubItem, LVIR_BOUNDS, rect))
            InvalidateRect(&rect, bErase);
    }
}

void CQuickList::InvalidateCheckBoxes(int nFirst, int nLast, int nSubItem, BOOL bErase)
{
    const int nTop = GetTopIndex();
    const int nBottom = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int nItem = std::max(nFirst, nTop); nItem <= std::min(nLast, nBottom); ++nItem) {
        CRect rect;
        // Whether a row has a check box is known only after asking its parent, so this costs one
        // request for each visible row in the range; rows without a box are passed over.
        if (GetCheckBoxRect(nItem, nSubItem, rect, false))
            InvalidateRect(&rect, bErase);
    }
}

void CQuickList::InvalidateImages(int nFirst, int nLast, int nSubItem, BOOL bErase)
{
    const int nTop = GetTopIndex();
    const int nBottom = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int nItem = std::max(nFirst, nTop); nItem <= std::min(nLast, nBottom); ++nItem) {
        CRect rect;
        // The outer rectangle is taken, so the background around the picture is repainted with it.
        if (GetImageRect(nItem, nSubItem, rect, false))
            InvalidateRect(&rect, bErase);
    }
}

void CQuickList::InvalidateTexts(int nFirst, int nLast, int nSubItem, BOOL bErase)
{
    const int nTop = GetTopIndex();
    const int nBottom = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int nItem = std::max(nFirst, nTop); nItem <= std::min(nLast, nBottom); ++nItem) {
        CRect rect;
        // The text's area includes a progress bar, so this also serves to show a changed progress
        // value.
        if (GetTextRect(nItem, nSubItem, rect))
            InvalidateRect(&rect, bErase);
    }
}

// Drawing

void CQuickList::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pDraw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // The stages build on each other: the answer to the first asks for the item stage, and that
    // one's answer asks for a call per cell. Without these answers the cells would be drawn by the
    // control.
    switch (pDraw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // The post-paint stage draws the text of an empty list over it.
        *pResult = CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        break;
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        // A copy, so the cell being drawn keeps its data if another request refills the shared
        // record.
        const CQuickListCellInfo info = *GetCellInfo(static_cast<int>(pDraw->nmcd.dwItemSpec), pDraw->iSubItem);
        // Cells are drawn in the list's font, not in whatever the context holds.
        CDC* pDC = CDC::FromHandle(pDraw->nmcd.hdc);
        CFont* pFont = GetFont();
        HGDIOBJ hOld = ::SelectObject(pDC->GetSafeHdc(), pFont ? static_cast<HGDIOBJ>(pFont->m_hObject)
                                                               : GetStockObject(DEFAULT_GUI_FONT));
        // The control's own drawing of the cell is skipped afterwards, so what DrawCell does not
        // paint keeps the pixels it had.
        DrawCell(pDC, info);
        ::SelectObject(pDC->GetSafeHdc(), hOld);
        *pResult = CDRF_SKIPDEFAULT;
        break;
    }
    case CDDS_POSTPAINT:
        DrawEmptyText(CDC::FromHandle(pDraw->nmcd.hdc));
        break;
    default:
        break;
    }
}

// Paints from left to right: check box, image, then either progress bar or text, and the focus
// frame last. Each part fills its own background, so parts may differ in whether they show the
// selection.
void CQuickList::DrawCell(CDC* pDC, const CQuickListCellInfo& info)
{
    const bool bFullRow = IsFullRowSelect();
    if (info.m_bHasCheckBox) {
        CRect outer, inner;
        if (GetCheckBoxRect(info, outer, false) && GetCheckBoxRect(info, inner, true)) {
            const COLORREF back = GetCellBackColor(info, info.m_bCheckNoSelection || info.m_bNoSelection);
            if (back != kNoFill)
                pDC->FillSolidRect(&outer, back);
            // The check state is handed on unchanged, so it holds the DFCS_ bits of
            // DrawFrameControl.
            pDC->DrawFrameControl(&inner, DFC_BUTTON, info.m_nCheckState);
        }
    }
    if (info.m_nImage != -1) {
        CRect outer, inner;
        if (GetImageRect(info, outer, false) && GetImageRect(info, inner, true)) {
            CImageList* pImages = info.m_pImageList;
            // The image list may serve other cells and windows, so its back colour is borrowed for
            // this picture and put back below.
            const COLORREF oldBack = pImages->GetBkColor();
            const COLORREF back = GetCellBackColor(info, info.m_bImageNoSelection || info.m_bNoSelection);
            pImages->SetBkColor(back == kNoFill ? CLR_NONE : back);
            if (back != kNoFill)
                pDC->FillSolidRect(&outer, back);
            UINT nStyle = ILD_NORMAL;
            COLORREF blend = CLR_DEFAULT;
            const COLORREF selectedBack = GetCellBackColor(info, false);
            // A selected picture is tinted with the selection's colour, unless the cell shows no
            // selection, blending is off or there is no colour to blend with.
            if (!info.m_bNoSelection && info.m_bSelected && info.m_nImageBlend != 0 && selectedBack != kNoFill) {
                nStyle = info.m_nImageBlend;
                blend = selectedBack;
            }
            pImages->DrawIndirect(pDC, info.m_nImage, inner.TopLeft(), inner.Size(), CPoint(0, 0), nStyle, SRCCOPY,
                                  CLR_DEFAULT, blend);
            pImages->SetBkColor(oldBack);
        }
    }
    CRect textRect;
    const bool bProgress = info.m_nProgressMax > 0;
    CRect progressOuter, progressInner;
    if (bProgress && GetProgressRect(info, progressOuter, false) && GetProgressRect(info, progressInner, true)) {
        const int nSaved = pDC->SaveDC();
        // Shields the bar's area, so the fill of the whole text area touches just the margin
        // around it.
        pDC->ExcludeClipRect(&progressOuter);
        CRect all;
        GetTextRect(info, all);
        // The selection colours the whole area just in full-row mode and when the cell allows it;
        // in other cases the plain back colour surrounds the bar.
        const COLORREF around = GetCellBackColor(info, !(bFullRow && !info.m_bNoSelection));
        if (around != kNoFill)
            pDC->FillSolidRect(&all, around);
        pDC->RestoreDC(nSaved);
        if (info.m_nProgressEdge != 0)
            pDC->DrawEdge(&progressOuter, info.m_nProgressEdge, BF_RECT);
        // The inside of the bar ignores the selection, which keeps the filled part distinguishable
        // in a selected row.
        const COLORREF inside = GetCellBackColor(info, true);
        if (inside != kNoFill)
            pDC->FillSolidRect(&progressInner, inside);
        if (info.m_nProgressValue > 0) {
            CRect filled = progressInner;
            // The filled width is proportional and rounded down: 30 of 120 in a bar 90 wide fills
            // 22 pixels. A value at or above the maximum fills the bar.
            filled.right = filled.left + (info.m_nProgressValue < info.m_nProgressMax
                                              ? progressInner.Width() * info.m_nProgressValue / info.m_nProgressMax
                                              : progressInner.Width());
            pDC->FillSolidRect(&filled, Pick(info.m_clrProgressBar, COLOR_HIGHLIGHT));
        }
        textRect = progressInner;
    } else if (!GetTextRect(info, textRect)) {
        // Without a text rectangle there is no place for a focus frame either.
        return;
    }

    // Remembers the full area, as textRect is indented before the text is drawn while the fill and
    // the focus frame need all of it.
    const CRect kept = textRect;
    // Outside full-row mode this is the plain back colour, and a selected cell then shows its
    // selection just behind the text itself.
    const COLORREF fillBack = GetCellBackColor(info, !(bFullRow && !info.m_bNoSelection));
    if (!info.m_strText.IsEmpty()) {
        // Declared at this level because the font must outlive its use in the context; it is
        // selected out again below before it is destroyed.
        CFont font;
        CFont* pOldFont = nullptr;
        if (info.m_bBold || info.m_bItalic) {
            LOGFONT lf{};
            // Bold and italic are derived from the font OnCustomDraw selected, so size and face
            // match the other cells. If the font cannot be made, the text appears in the plain
            // one.
            if (CFont* pCurrent = pDC->GetCurrentFont())
                pCurrent->GetLogFont(&lf);
            if (info.m_bBold)
                lf.lfWeight = FW_BOLD;
            if (info.m_bItalic)
                lf.lfItalic = TRUE;
            if (font.CreateFontIndirect(&lf))
                pOldFont = pDC->SelectObject(&font);
        }
        // The drawing keeps ampersands as they are.
        CString text = info.m_strText;
        // DrawText takes a single ampersand as an underline mark, so "A & B" is passed as "A && B"
        // and shows as typed.
        text.Replace(_T("&"), _T("&&"));
        if (bProgress && !progressInner.IsRectEmpty()) {
            pDC->SetBkMode(TRANSPARENT);
            // Repeats the width computed for the filled part; the two must agree, or the text
            // would change colour beside the bar's edge.
            const int nFilled = info.m_nProgressValue <= 0 ? 0
                                : info.m_nProgressValue < info.m_nProgressMax
                                    ? progressInner.Width() * info.m_nProgressValue / info.m_nProgressMax
                                    : progressInner.Width();
            CRect filled = progressInner;
            filled.right = filled.left + nFilled;
            int nSaved = pDC->SaveDC();
            // The text is drawn twice in the same place, once clipped to the filled part and once
            // to the rest. A letter that straddles the bar's end thus gets both colours and stays
            // readable on each side.
            pDC->IntersectClipRect(&filled);
            pDC->SetTextColor(Pick(info.m_clrProgressText, COLOR_HIGHLIGHTTEXT));
            pDC->DrawText(text, &textRect, info.m_nTextFormat);
            pDC->RestoreDC(nSaved);
            nSaved = pDC->SaveDC();
            pDC->ExcludeClipRect(&filled);
            // The rest of the bar was filled as unselected, so its text colour ignores the
            // selection too.
            pDC->SetTextColor(GetCellTextColor(info, true, false));
            pDC->DrawText(text, &textRect, info.m_nTextFormat);
            pDC->RestoreDC(nSaved);
        } else {
            textRect.left += 2;
            pDC->SetTextColor(GetCellTextColor(info, info.m_bNoSelection, false));
            if (fillBack != kNoFill)
                pDC->FillSolidRect(&kept, fillBack);
            // Taken apart from the fill because without full-row mode a selected cell has a plain
            // area with the selection colour behind its letters. For kNoFill the text is drawn
            // transparently.
            const COLORREF textBack = GetCellBackColor(info, info.m_bNoSelection);
            if (textBack == kNoFill) {
                pDC->SetBkMode(TRANSPARENT);
            } else {
                pDC->SetBkMode(OPAQUE);
                pDC->SetBkColor(textBack);
            }
            pDC->DrawText(text, &textRect, info.m_nTextFormat);
        }
        if (pOldFont)
            pDC->SelectObject(pOldFont);
    } else if (!bProgress && fillBack != kNoFill) {
        pDC->FillSolidRect(&kept, fillBack);
    }
    // The frame marks the one cell that has both the focused row and the navigation column. It is
    // drawn by inverting pixels, so it has to follow the fills.
    if (m_bNavigation && info.m_nSubItem == m_nNavigationColumn && IsFocused() &&
        GetNextItem(-1, LVNI_FOCUSED) == info.m_nItem) {
        CRect focus = kept;
        pDC->DrawFocusRect(&focus);
    }
}

void CQuickList::DrawEmptyText(CDC* pDC)
{
    if (GetItemCount() > 0 || m_strEmptyText.IsEmpty())
        return;
    const int nSaved = pDC->SaveDC();
    CRect rect;
    // The text is centred in the whole window, frame included, translated to client coordinates.
    GetWindowRect(&rect);
    ScreenToClient(&rect);
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    CRect header;
    // Starts below the header, which would otherwise cover the first line.
    if (pHeader && pHeader->GetItemRect(0, &header))
        rect.top += header.bottom;
    rect.top += 10;
    pDC->SetTextColor(GetTextColor());
    pDC->SetBkMode(TRANSPARENT);
    LOGFONT lf{};
    CSolvantricApp* pApp = g_pApp;
    // A positive height sets the height of the character cell; 16 is used when there is no
    // application object.
    lf.lfHeight = pApp ? pApp->GetIconSize() : 16;
    const CString face = pApp ? pApp->GetControlFontFaceName() : CString();
    // The structure is zeroed, so stopping one character short of the name's size leaves it
    // terminated.
    std::copy_n(face.GetString(), std::min<int>(face.GetLength(), LF_FACESIZE - 1), lf.lfFaceName);
    CFont font;
    if (font.CreateFontIndirect(&lf))
        pDC->SelectObject(&font);
    pDC->DrawText(m_strEmptyText, &rect, DT_CENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    // Also selects the previous font again, which has to happen before the local one is destroyed
    // on return.
    pDC->RestoreDC(nSaved);
}

// Notifications

void CQuickList::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    // Answers the control's own questions about a cell from the same record the drawing uses.
    auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    LVITEM& item = pInfo->item;
    *pResult = 0;
    if (!(item.mask & (LVIF_TEXT | LVIF_IMAGE)))
        return;
    const CQuickListCellInfo& info = *GetCellInfo(item.iItem, item.iSubItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        // Copies no more than the control's buffer holds and keeps one place for the terminator.
        const int n = std::min(info.m_strText.GetLength(), item.cchTextMax - 1);
        std::copy_n(info.m_strText.GetString(), n, item.pszText);
        item.pszText[n] = 0;
    }
    if (item.mask & LVIF_IMAGE) {
        item.iImage = info.m_nImage;
        if (info.m_bHasCheckBox) {
            item.mask |= LVIF_STATE;
            item.stateMask = LVIS_STATEIMAGEMASK;
            // State images count from 1: 1 is the empty box and 2 the checked one. The check state
            // is given along with an image request.
            item.state = INDEXTOSTATEIMAGEMASK((info.m_nCheckState & DFCS_CHECKED) ? 2 : 1);
        }
    }
}

// Looks for the row whose text begins with the given string, ignoring case, from nStart to the end
// and on from the top. The start row is tried first and the search ends on coming back to it. Each
// row tried costs a request to the parent, and an empty string matches at once.
int CQuickList::FindRow(int nStart, const CString& strFind)
{
    const int nCount = GetItemCount();
    if (nCount <= 0)
        return -1;
    // With -1 the search follows the navigation column.
    const int nColumn = m_nFindColumn == -1 ? m_nNavigationColumn : m_nFindColumn;
    // A start past the last row wraps to the top, as when a search continues from the end.
    if (nStart < 0 || nStart >= nCount)
        nStart = 0;
    const int n = strFind.GetLength();
    int nItem = nStart;
    do {
        const CString text = GetCellInfo(nItem, nColumn)->m_strText;
        if (text.Left(n).CompareNoCase(strFind) == 0)
            return nItem;
        nItem = nItem + 1 < nCount ? nItem + 1 : 0;
    } while (nItem != nStart);
    return -1;
}

BOOL CQuickList::OnFindItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    // With -2 the parent answers the search.
    if (m_nFindColumn == -2)
        return FALSE;
    auto* pFind = reinterpret_cast<NMLVFINDITEM*>(pNMHDR);
    *pResult = FindRow(pFind->iStart, pFind->lvfi.psz ? CString(pFind->lvfi.psz) : CString());
    // TRUE ends the handling here, so the parent does not receive the search as well.
    return TRUE;
}

// A nonzero answer keeps the list view from selecting the row the pointer rests on.
void CQuickList::OnHotTrack(NMHDR*, LRESULT* pResult)
{
    *pResult = -1;
}

BOOL CQuickList::OnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pActivate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    int nItem = -1, nSubItem = -1;
    bool bOnCheck = false, bOnImage = false;
    if (HitTestCell(CPoint(pActivate->ptAction), nItem, nSubItem, &bOnCheck, &bOnImage)) {
        // The column changes before the parent is told of the click, so the parent already finds
        // the new one unless it refused the change.
        TryNavigationColumn(nSubItem);
        CQuickListClick click{nItem, nSubItem, static_cast<BYTE>(bOnImage), static_cast<BYTE>(bOnCheck)};
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_QUICKLIST_CLICK, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                 reinterpret_cast<LPARAM>(&click));
    }
    *pResult = 0;
    // FALSE lets the ordinary click notification go on to the parent after the list's own message.
    return FALSE;
}

BOOL CQuickList::OnDblClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pActivate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    int nItem = -1, nSubItem = -1;
    bool bOnCheck = false, bOnImage = false;
    // A double click on the check box or image starts no edit, so quick repeated clicks there do
    // not open the editor.
    if (m_bEditOnDblClick && HitTestCell(CPoint(pActivate->ptAction), nItem, nSubItem, &bOnCheck, &bOnImage) &&
        !bOnCheck && !bOnImage)
        EditSubItem(nItem, nSubItem);
    *pResult = 0;
    return FALSE;
}

BOOL CQuickList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    // The header is a child of the list, so its right clicks arrive here and not at the parent;
    // they are recognised by the identifier 0.
    if (pHdr && pHdr->code == NM_RCLICK && pHdr->idFrom == 0 && pHeader) {
        const DWORD dwPos = GetMessagePos();
        CPoint screen(GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos));
        CPoint point = screen;
        pHeader->ScreenToClient(&point);
        // The column stays -1 for a click beside the last column, and the position goes out in
        // screen coordinates, ready for a menu.
        CQuickListHeaderRightClick click{-1, screen};
        CRect rect;
        // The loop ends when the header has no item of that index.
        for (int i = 0; pHeader->GetItemRect(i, &rect); ++i) {
            if (rect.PtInRect(point)) {
                click.m_nColumn = i;
                break;
            }
        }
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_QUICKLIST_HEADERRIGHTCLICK, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                 reinterpret_cast<LPARAM>(&click));
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

// Tips

INT_PTR CQuickList::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    // No tip may cover the cell while it is being edited.
    if (m_pEditor)
        return -1;
    LVHITTESTINFO hit{};
    hit.pt = point;
    const_cast<CQuickList*>(this)->SubItemHitTest(&hit);
    if (hit.iItem < 0 || hit.iSubItem < 0 || !(hit.flags & LVHT_ONITEM))
        return -1;
    // Each cell gets its own number, so moving to another cell brings a new tip: item 3, column 2
    // gives 3003. Adding 1 keeps the first cell from being 0. The numbers stay distinct for up to
    // 1000 columns.
    const INT_PTR id = static_cast<INT_PTR>(hit.iItem) * 1000 + hit.iSubItem + 1;
    if (pTI) {
        pTI->hwnd = GetSafeHwnd();
        pTI->uId = static_cast<UINT_PTR>(id);
        // The text is fetched just when the tip is about to show, through OnToolTipText.
        pTI->lpszText = LPSTR_TEXTCALLBACK;
        GetClientRect(&pTI->rect);
    }
    return id;
}

BOOL CQuickList::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    // OnToolHitTest numbers the cells from 1, so 0 stands for none of them.
    if (pNMHDR->idFrom == 0)
        return TRUE;
    // The cell is found again from the message's pointer position; the number is not decoded.
    const DWORD dwPos = GetMessagePos();
    CPoint point(GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos));
    ScreenToClient(&point);
    int nItem = -1, nSubItem = -1;
    if (!HitTestCell(point, nItem, nSubItem))
        return FALSE;
    const CString tip = GetCellInfo(nItem, nSubItem)->m_strTooltip;
    // FALSE leaves a cell without a tip to other handlers.
    if (tip.IsEmpty())
        return FALSE;
    auto* pInfo = reinterpret_cast<NMTTDISPINFO*>(pNMHDR);
    if (pNMHDR->code == TTN_NEEDTEXTA) {
        // The narrow form carries the code page's bytes in its own buffer.
        const std::string ansi = AfxStringToAnsi(tip);
        auto* pBytes = reinterpret_cast<char*>(pInfo->szText);
        // The buffer has 80 elements, so at most 79 bytes and the terminator are written.
        const size_t n = std::min<size_t>(ansi.size(), std::size(pInfo->szText) - 1);
        std::copy_n(ansi.data(), n, pBytes);
        pBytes[n] = 0;
    } else {
        // The tip window, when one asks, wraps long tips and shows their line breaks.
        if (pNMHDR->hwndFrom && pNMHDR->hwndFrom != GetSafeHwnd())
            ::SendMessage(pNMHDR->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 800);
        const int n = std::min(tip.GetLength(), kTipBufferSize - 1);
        std::copy_n(tip.GetString(), n, g_szTipBuffer);
        g_szTipBuffer[n] = 0;
        pInfo->lpszText = g_szTipBuffer;
    }
    *pResult = 0;
    return TRUE;
}

// Keys and navigation

void CQuickList::TryNavigationColumn(int nColumn)
{
    // An arrow key at either end asks for column -1 or one past the last; both are ignored here.
    if (!m_bNavigation || nColumn < 0 || nColumn >= ColumnCount())
        return;
    // The change is allowed beforehand, so a parent that does not handle the message lets it
    // happen.
    CQuickListNavigationTest test{m_nNavigationColumn, nColumn, 1};
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_QUICKLIST_NAVIGATIONTEST, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                             reinterpret_cast<LPARAM>(&test));
    if (test.m_bAllowChange)
        SetNavigationColumn(nColumn);
}

// Scrolls the column into view, repaints the cells whose look changes and then stores the column,
// without asking the parent; TryNavigationColumn does the asking.
void CQuickList::SetNavigationColumn(int nColumn)
{
    const int nOld = m_nNavigationColumn;
    const int nColumns = ColumnCount();
    if (nColumn >= 0 && nColumn < nColumns && GetItemCount() > 0) {
        CRect row;
        GetItemRect(0, &row, LVIR_BOUNDS);
        std::vector<int> order(static_cast<size_t>(nColumns));
        // Columns can be rearranged, so the position is the sum of the widths of those shown
        // before it. In the order 2, 0, 1 with widths 70 for column 2 and 50 for column 0, column
        // 1 starts at row.left + 120.
        GetHeaderCtrl()->GetOrderArray(order.data(), nColumns);
        int x = row.left;
        for (int i = 0; i < nColumns && order[static_cast<size_t>(i)] != nColumn; ++i)
            x += GetColumnWidth(order[static_cast<size_t>(i)]);
        CRect client;
        GetClientRect(&client);
        // Scrolls if either side is cut off, by the distance that brings the column's left edge to
        // the window's: a column from 300 to 380 in a client area 350 wide scrolls by 300. A
        // negative x scrolls back.
        if (x < 0 || x + GetColumnWidth(nColumn) > client.right) {
            Scroll(CSize(x, 0));
            Invalidate(FALSE);
            UpdateWindow();
        }
    }
    const int nTop = GetTopIndex();
    const int nBottom = std::min(nTop + GetCountPerPage(), GetItemCount() - 1);
    for (int nItem = nTop; nItem <= nBottom; ++nItem) {
        // Just selected rows colour their navigation cell differently, so others need no
        // repainting here.
        if (!IsCellSelected(nItem, 0))
            continue;
        InvalidateCells(nItem, nItem, nOld, FALSE);
        InvalidateCells(nItem, nItem, nColumn, FALSE);
    }
    // Invalidating merely marks the areas, so the painting that follows already sees the new
    // column.
    m_nNavigationColumn = nColumn;
}

void CQuickList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A new key press lets characters through to OnChar again.
    m_bDropChars = false;
    if (!m_bNavigation) {
        // Without navigation the control handles the key in its own way, and neither Return nor F2
        // starts an edit here.
        Default();
        return;
    }
    const int nFocused = GetNextItem(-1, LVNI_FOCUSED);
    const int nOld = m_nNavigationColumn;
    switch (nChar) {
    case VK_RETURN:
        if (m_bEditOnEnter) {
            EditSubItem(nFocused, m_nNavigationColumn);
            return;
        }
        break;
    case VK_F2:
        if (m_bEditOnF2) {
            EditSubItem(nFocused, m_nNavigationColumn);
            return;
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        TryNavigationColumn(m_nNavigationColumn + (nChar == VK_LEFT ? -1 : 1));
        // SetNavigationColumn repaints selected rows, but the focus frame can sit on a row that is
        // not selected, so the focused row is repainted as well.
        if (m_nNavigationColumn != nOld && nFocused >= 0) {
            InvalidateCells(nFocused, nFocused, nOld, FALSE);
            InvalidateCells(nFocused, nFocused, m_nNavigationColumn, FALSE);
        }
        // The arrow key ends here even when the column did not change; the control would use it to
        // scroll sideways.
        return;
    default:
        break;
    }
    CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQuickList::OnKeyUp(UINT, UINT, UINT)
{
    m_bDropChars = false;
    Default();
}

void CQuickList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_bDropChars)
        return;
    // Space and control characters go on to the control and do not start an edit.
    if (m_bEditOnTyping && nChar > 0x20) {
        CString typed;
        // A held key can arrive as one message with a repeat count, and the editor then starts
        // with that many characters appended to the cell's text.
        for (UINT i = 0; i < std::max(nRepCnt, 1u); ++i)
            typed += static_cast<TCHAR>(nChar);
        EditSubItem(GetNextItem(-1, LVNI_FOCUSED), m_nNavigationColumn, typed);
        return;
    }
    // The control gathers these characters for its type-ahead search, which comes back as a
    // request to OnFindItem.
    CListCtrl::OnChar(nChar, nRepCnt, nFlags);
}

BOOL CQuickList::PreTranslateMessage(MSG* pMsg)
{
    if (!m_bDialogKeys && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) &&
        pMsg->hwnd == GetSafeHwnd()) {
        // Sent straight to the list, so a surrounding dialog does not press its default or cancel
        // button. As the key is not translated, no character message follows it.
        SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

BOOL CQuickList::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // The editor is placed over its cell once, when it is created. The edit is therefore committed
    // before the rows move away beneath it.
    StopEdit(false);
    return CListCtrl::OnMouseWheel(nFlags, zDelta, pt);
}

void CQuickList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Commits the edit for the same reason as the wheel does, before the base class scrolls.
    StopEdit(false);
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CQuickList::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Sideways scrolling moves the columns from under the editor too, so the edit is committed
    // first.
    StopEdit(false);
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}
