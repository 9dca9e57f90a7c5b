// The grid picker button: its chosen cell, the arrow and the popup it opens.
#include "controls/GenericPicker.h"

#include "controls/GenericPickerPopup.h"
#include "controls/PickerMessages.h"

#include <algorithm>

// Shows one chosen cell of a grid on an owner-drawn button and keeps the parent told about it. A
// click sets m_popupOpen and creates the popup, which reports back through the PKM_ messages;
// their handlers store the new cell with SetValue and pass the news on with NotifyParent. The flag
// stays set until the popup reports an end, and DrawItem shows the arrow pressed for as long as it
// is.
IMPLEMENT_DYNAMIC(CGenericPicker, CButton)

BEGIN_MESSAGE_MAP(CGenericPicker, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(PKM_SELENDOK, OnSelEndOK)
    ON_MESSAGE(PKM_SELENDCANCEL, OnSelEndCancel)
    ON_MESSAGE(PKM_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CGenericPicker::CGenericPicker() : m_popupOpen(FALSE), m_column(-1), m_row(-1) {}

DWORD CGenericPicker::GetValue() const
{
    // The WORD casts keep the bit pattern of -1. Column 3 of row 2 gives 0x00020003, and no cell
    // gives 0xFFFFFFFF.
    return MAKELONG(static_cast<WORD>(m_column), static_cast<WORD>(m_row));
}

void CGenericPicker::SetValue(DWORD dwValue)
{
    // Going through short restores the sign: 0xFFFF becomes -1 again, not 65535.
    m_column = static_cast<short>(LOWORD(dwValue));
    m_row = static_cast<short>(HIWORD(dwValue));
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

BOOL CGenericPicker::IsCellValid(int, int)
{
    return TRUE;
}

void CGenericPicker::PreSubclassWindow()
{
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
    LayoutButton();
}

int CGenericPicker::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CButton::OnCreate(lpCreateStruct) == -1)
        return -1;
    LayoutButton();
    return 0;
}

void CGenericPicker::LayoutButton()
{
    const CSize margins(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
    const int nArrowWidth = std::max(::GetSystemMetrics(SM_CXHTHUMB), 5 * margins.cx);
    const int nArrowHeight = std::max(::GetSystemMetrics(SM_CYVTHUMB), 5 * margins.cy);
    const int nArrow = std::max(nArrowWidth, nArrowHeight);

    CRect rect;
    GetWindowRect(&rect);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rect);
    // With 2-pixel edges and a 17-pixel arrow the button is at least 38 by 21, and the arrow then
    // covers x from 19 to 36.
    const int nWidth = std::max<int>(rect.Width(), 2 * nArrow + 2 * margins.cx);
    const int nHeight = std::max<int>(rect.Height(), nArrow + 2 * margins.cy);
    MoveWindow(rect.left, rect.top, nWidth, nHeight, TRUE);

    m_arrowRect.SetRect(nWidth - nArrow - margins.cx, margins.cy, nWidth - margins.cx, nHeight - margins.cy);
}

void CGenericPicker::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    UINT nState = lpDrawItemStruct->itemState;
    CRect rect(lpDrawItemStruct->rcItem);
    if (m_popupOpen)
        nState |= ODS_SELECTED;

    UINT nFrame = DFCS_SCROLLDOWN;
    if (nState & ODS_SELECTED)
        nFrame |= DFCS_PUSHED;
    if (nState & ODS_DISABLED)
        nFrame |= DFCS_INACTIVE;
    CRect arrow = m_arrowRect;
    pDC->DrawFrameControl(&arrow, DFC_SCROLL, nFrame);

    pDC->DrawEdge(&rect, EDGE_SUNKEN, BF_RECT);
    rect.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
    // The edges are already taken off, so this ends the cell just where the arrow begins.
    rect.right -= m_arrowRect.Width();

    PickerCellInfo info{rect, pDC, m_row, m_column, 1};
    DrawCell(&info, 0);

    if (nState & ODS_FOCUS) {
        rect.DeflateRect(1, 1);
        pDC->DrawFocusRect(&rect);
    }
}

void CGenericPicker::NotifyParent(UINT nCode)
{
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), nCode),
                             reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// Returning TRUE from the reflected click keeps BN_CLICKED from reaching the parent, which gets
// PKM_DROPDOWN in its place once the popup is open.
BOOL CGenericPicker::OnClicked()
{
    // Set before the popup exists, because creating it takes the focus and so makes this button
    // repaint.
    m_popupOpen = TRUE;
    CRect rect;
    GetWindowRect(&rect);
    // No pointer is kept: a popup that has its window deletes itself when that window goes, so
    // only the failure branch deletes it here.
    auto* pPopup =
        new CGenericPickerPopup(GetRowCount(), GetColumnCount(), CPoint(rect.left, rect.bottom), GetValue(), this, 0);
    // A popup without a window would never report back and leave the button dead.
    if (!pPopup->GetSafeHwnd()) {
        delete pPopup;
        m_popupOpen = FALSE;
        Invalidate();
        return TRUE;
    }
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(PKM_DROPDOWN, GetValue(), static_cast<LPARAM>(GetDlgCtrlID()));
    return TRUE;
}

void CGenericPicker::OnKillFocus(CWnd* pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    Invalidate();
}

LRESULT CGenericPicker::OnSelEndOK(WPARAM wParam, LPARAM)
{
    m_popupOpen = FALSE;
    const DWORD dwOld = GetValue();
    SetValue(static_cast<DWORD>(wParam));
    NotifyParent(CBN_CLOSEUP);
    NotifyParent(CBN_SELENDOK);
    // OnSelChange has already stored the cells passed over while the popup was open, so this fires
    // only if the final cell differs from the last one reported.
    if (GetValue() != dwOld)
        NotifyParent(CBN_SELCHANGE);
    return TRUE;
}

LRESULT CGenericPicker::OnSelEndCancel(WPARAM wParam, LPARAM)
{
    m_popupOpen = FALSE;
    SetValue(static_cast<DWORD>(wParam));
    NotifyParent(CBN_CLOSEUP);
    NotifyParent(CBN_SELENDCANCEL);
    return TRUE;
}

LRESULT CGenericPicker::OnSelChange(WPARAM wParam, LPARAM)
{
    SetValue(static_cast<DWORD>(wParam));
    NotifyParent(CBN_SELCHANGE);
    return TRUE;
}
