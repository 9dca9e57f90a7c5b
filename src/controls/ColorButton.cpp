// The colour button: its swatch, drop-down arrow and the colour it reports.
#include "controls/ColorButton.h"

#include "controls/ColourPopup.h"
#include "controls/PickerMessages.h"

// Runs a push button that shows its colour and drives a popup for picking another. A click creates
// the popup, whose messages then arrive at the handlers here; they update m_color and inform the
// parent, adding the control id. m_popupOpen links the two: it is set before the popup is built
// and cleared by either end message. Meanwhile it blocks a second popup and keeps the button drawn
// as pressed.
IMPLEMENT_DYNCREATE(CColorButton, CButton)

BEGIN_MESSAGE_MAP(CColorButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
    ON_WM_CREATE()
    ON_MESSAGE(PKM_SELENDOK, OnSelEndOK)
    ON_MESSAGE(PKM_SELENDCANCEL, OnSelEndCancel)
    ON_MESSAGE(PKM_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

namespace {

// Exchanges the lowest and third bytes and leaves the other two alone: 0x00112233 becomes
// 0x00332211. Applying it twice gives the original, so both RGB accessors share it.
DWORD SwapRedBlue(DWORD value)
{
    return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}

} // namespace

CColorButton::CColorButton()
    : m_color(AUTOMATIC_COLOR), m_defaultColor(::GetSysColor(COLOR_APPWORKSPACE)), m_defaultText(_T("Automatic")),
      m_customText(_T("More Colors...")), m_popupOpen(FALSE), m_trackSelection(FALSE)
{}

void CColorButton::SetColor(COLORREF color)
{
    // Before the window exists only the value is stored; afterwards the repaint happens before
    // this call returns.
    m_color = color;
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

DWORD CColorButton::GetColorRGB() const
{
    return SwapRedBlue(m_color);
}

void CColorButton::SetColorRGB(DWORD rgb)
{
    SetColor(SwapRedBlue(rgb));
}

void DDX_ColorButton(CDataExchange* pDX, int nIDC, COLORREF& crColor)
{
    // The cast is unchecked, so the control must already be attached to a CColorButton object.
    auto* pButton = static_cast<CColorButton*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
    if (!pButton)
        return;
    if (pDX->m_bSaveAndValidate)
        crColor = pButton->GetColor();
    else
        pButton->SetColor(crColor);
}

void CColorButton::PreSubclassWindow()
{
    // Without the owner-draw style Windows would paint a standard button and DrawItem would not be
    // called.
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

int CColorButton::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    return CButton::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CColorButton::NotifyParent(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(nMessage, wParam, lParam);
}

BOOL CColorButton::OnClicked()
{
    if (m_popupOpen)
        return TRUE;
    m_popupOpen = TRUE;
    CRect rect;
    GetWindowRect(&rect);
    auto* pPopup = new CColourPopup(CPoint(rect.left, rect.bottom), m_color, this, m_defaultText, m_customText);
    // A popup without a window would never report back and leave the button dead.
    if (!pPopup->GetSafeHwnd()) {
        // Its window never came up, so the popup does not delete itself and is still owned here.
        delete pPopup;
        m_popupOpen = FALSE;
        Invalidate();
        return TRUE;
    }
    // The id travels in wParam and the colour in lParam here, the other way round from the
    // notifications below.
    NotifyParent(PKM_DROPDOWN, static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(m_color));
    return TRUE;
}

LRESULT CColorButton::OnSelEndOK(WPARAM wParam, LPARAM)
{
    const COLORREF color = static_cast<COLORREF>(wParam);
    m_popupOpen = FALSE;
    // Kept for the comparison below. With tracking on, OnSelChange has usually stored the colour
    // already, so old equals it and no further PKM_SELCHANGE follows.
    const COLORREF old = m_color;
    SetColor(color);
    const LPARAM id = static_cast<LPARAM>(GetDlgCtrlID());
    NotifyParent(PKM_CLOSEUP, color, id);
    NotifyParent(PKM_SELENDOK, color, id);
    if (m_color != old)
        NotifyParent(PKM_SELCHANGE, m_color, id);
    return TRUE;
}

LRESULT CColorButton::OnSelEndCancel(WPARAM wParam, LPARAM)
{
    const COLORREF color = static_cast<COLORREF>(wParam);
    m_popupOpen = FALSE;
    // The popup sends the colour it was opened with, which undoes whatever tracking had shown.
    SetColor(color);
    const LPARAM id = static_cast<LPARAM>(GetDlgCtrlID());
    NotifyParent(PKM_CLOSEUP, color, id);
    NotifyParent(PKM_SELENDCANCEL, color, id);
    return TRUE;
}

LRESULT CColorButton::OnSelChange(WPARAM wParam, LPARAM)
{
    const COLORREF color = static_cast<COLORREF>(wParam);
    // Without tracking the parent still hears of the move, but the button keeps its colour until
    // the popup ends.
    if (m_trackSelection)
        SetColor(color);
    NotifyParent(PKM_SELCHANGE, color, static_cast<LPARAM>(GetDlgCtrlID()));
    return TRUE;
}

void CColorButton::DrawArrow(CDC* pDC, const CRect& rect, BOOL bDisabled)
{
    const COLORREF color = bDisabled ? ::GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    const POINT points[3] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {(rect.left + rect.right) / 2, rect.bottom}};
    CBrush brush(color);
    CPen pen(PS_SOLID, 1, color);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->Polygon(points, 3);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    UINT nState = lpDrawItemStruct->itemState;
    CRect rect(lpDrawItemStruct->rcItem);
    // Must precede the two tests below, which read nState.
    if (m_popupOpen)
        nState |= ODS_SELECTED | ODS_FOCUS;
    const BOOL bSelected = (nState & ODS_SELECTED) != 0;
    const BOOL bDisabled = (nState & ODS_DISABLED) != 0;

    UINT nFrame = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | DFCS_FLAT;
    if (bSelected)
        nFrame |= DFCS_PUSHED;
    if (bDisabled)
        nFrame |= DFCS_INACTIVE;
    pDC->DrawFrameControl(&rect, DFC_BUTTON, nFrame);
    if (bSelected)
        rect.OffsetRect(1, 1);
    if (nState & ODS_FOCUS) {
        CRect focus(rect.left, rect.top, rect.right - 1, rect.bottom);
        pDC->DrawFocusRect(&focus);
    }
    const int cxEdge = ::GetSystemMetrics(SM_CXEDGE);
    rect.DeflateRect(cxEdge, ::GetSystemMetrics(SM_CYEDGE));

    // Works leftwards from the right edge. With rect.right at 80 and an edge of 2, the arrow spans
    // 75 to 79, the separator sits at 74 and the swatch ends at 69.
    CRect arrow;
    arrow.left = rect.right - 4 - cxEdge / 2;
    arrow.right = arrow.left + 4;
    arrow.top = (rect.top + rect.bottom) / 2 - 1;
    arrow.bottom = (rect.top + rect.bottom) / 2 + 1;
    DrawArrow(pDC, arrow, bDisabled);

    rect.right = arrow.left - cxEdge / 2;
    pDC->DrawEdge(&rect, EDGE_ETCHED, BF_RIGHT);
    rect.right -= 2 * cxEdge + 1;

    // A disabled button shows no swatch, just the frame's face.
    if (!bDisabled) {
        pDC->FillSolidRect(&rect, m_color == AUTOMATIC_COLOR ? m_defaultColor : m_color);
        pDC->FrameRect(&rect, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))));
    }
}
