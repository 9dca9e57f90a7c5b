// The owner-drawn button that can still be a dialog's default button.
#include "controls/OddButton.h"

// BS_OWNERDRAW occupies the same style bits as the button type, so the type and the default state
// live in members instead. PreSubclassWindow fills them, OnSetStyle follows the dialog manager's
// changes, and OnGetDlgCode reports them back to it.
BEGIN_MESSAGE_MAP(COddButton, CButton)
    ON_WM_GETDLGCODE()
    ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
END_MESSAGE_MAP()

void COddButton::PreSubclassWindow()
{
    m_nTypeStyle = GetStyle() & BS_TYPEMASK;
    m_bCanBeDefault = TRUE;
    // A default button is stored as a plain push button plus the flag, since the default can move
    // on while the type stays.
    if (m_nTypeStyle == BS_DEFPUSHBUTTON) {
        m_bDefault = TRUE;
        m_nTypeStyle = BS_PUSHBUTTON;
    }
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

UINT COddButton::OnGetDlgCode()
{
    UINT nCode = CButton::OnGetDlgCode();
    if ((m_nTypeStyle & 4) != 0 || (m_nTypeStyle & 9) == 9)
        nCode |= DLGC_RADIOBUTTON;
    else if (m_bCanBeDefault || m_bDefault)
        nCode |= m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    return nCode;
}

LRESULT COddButton::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    const UINT nNewType = static_cast<UINT>(wParam) & BS_TYPEMASK;
    if (nNewType == BS_DEFPUSHBUTTON)
        m_bDefault = TRUE;
    else if (nNewType == BS_PUSHBUTTON)
        m_bDefault = FALSE;
    // The type bits are replaced so that the button stays owner-drawn: a request for
    // BS_DEFPUSHBUTTON (1) sets m_bDefault but reaches Windows as BS_OWNERDRAW (11).
    return DefWindowProc(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW, lParam);
}

void COddButton::SetCanBeDefault(BOOL bCanBeDefault)
{
    m_bCanBeDefault = bCanBeDefault;
    if (bCanBeDefault || !m_bDefault || !GetSafeHwnd())
        return;
    // With its type bits cleared the style reads as BS_PUSHBUTTON (0), so OnSetStyle resets
    // m_bDefault.
    SendMessage(BM_SETSTYLE, GetStyle() & ~BS_TYPEMASK, TRUE);
    if (CWnd* pParent = GetParent()) {
        const auto dwDefId = static_cast<DWORD>(pParent->SendMessage(DM_GETDEFID));
        if (HIWORD(dwDefId) == DC_HASDEFID)
            pParent->SendMessage(DM_SETDEFID, LOWORD(dwDefId));
    }
}
