// The help link label: colours, cursor, tooltip, fitting to its text and opening its page.
#include "controls/HyperLink.h"

#include "afx/AfxCursor.h"
#include "shell/SolvantricApp.h"

#include <algorithm>

namespace {

// Makes a static control behave as a link. PreSubclassWindow prepares the style, cursor and
// tooltip, and SetLink then supplies the text, tip and address. A click passes the address to
// OpenLink, which hands it to the application object, and marks the link visited, which changes
// the colour CtlColor picks. When fitting is enabled, FitWindowToText resizes the control around
// its current text.
constexpr UINT_PTR kToolId = 1;

struct OpenError
{
    int nCode;
    LPCTSTR pszText;
};

const OpenError kOpenErrors[] = {
    {0, _T("The operating system is out\r\nof memory or resources.")},
    {2, _T("The specified file was not found.")},
    {3, _T("The specified path was not found.")},
    {5, _T("The operating system denied\r\naccess to the specified file.")},
    {8, _T("There was not enough memory to complete the operation.")},
    {11, _T("The .EXE file is invalid\r\n(non-Win32 .EXE or error in .EXE image).")},
    {26, _T("A sharing violation occurred. ")},
    {27, _T("The filename association is\r\nincomplete or invalid.")},
    {28, _T("The DDE transaction could not\r\nbe completed because the request timed out.")},
    {29, _T("The DDE transaction failed.")},
    {30, _T("The DDE transaction could not\r\nbe completed because other DDE transactions\r\nwere being "
            "processed.")},
    {31, _T("There is no application associated\r\nwith the given filename extension.")},
    {32, _T("The specified dynamic-link library was not found.")},
};

} // namespace

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETCURSOR()
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink()
{
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.DestroyWindow();
}

void CHyperLink::SetLink(CString strText, CString strToolTip, CString strAddress)
{
    m_strAddress = strAddress;
    strToolTip.Replace(_T("Halvistor"), _T("Quorvel"));
    SetWindowText(strText);
    // Fitting reads the text back from the window, so the text has to be set first.
    FitWindowToText();
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.UpdateTipText(strToolTip, this, kToolId);
}

void CHyperLink::SetLinkByStringId(UINT nStringId, CString strToolTip, CString strAddress)
{
    CString strText;
    strText.LoadString(nStringId);
    SetLink(strText, strToolTip, strAddress);
}

void CHyperLink::SetLinkColors(COLORREF crLink, COLORREF crVisited)
{
    m_crLink = crLink;
    m_crVisited = crVisited;
    if (GetSafeHwnd())
        InvalidateRect(nullptr, TRUE);
}

void CHyperLink::FlagVisited(BOOL bVisited)
{
    m_bVisited = bVisited;
    if (GetSafeHwnd())
        InvalidateRect(nullptr, TRUE);
}

void CHyperLink::EnableUnderline(BOOL bUnderline)
{
    m_bUnderline = bUnderline;
    if (GetSafeHwnd())
        InvalidateRect(nullptr, TRUE);
}

void CHyperLink::EnableFitToText(BOOL bFit)
{
    m_bFitToText = bFit;
    FitWindowToText();
}

CString CHyperLink::GetToolTipText()
{
    CString strText;
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.GetText(strText, this, kToolId);
    return strText;
}

void CHyperLink::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse through to its
    // parent, so neither the click nor the cursor handler would run.
    ModifyStyle(0, SS_NOTIFY);
    FitWindowToText();
    m_hCursor = ::LoadCursor(nullptr, IDC_HAND);
    if (m_toolTip.Create(this)) {
        CRect rect;
        GetClientRect(&rect);
        // The address serves as the tip until SetLink replaces it.
        m_toolTip.AddTool(this, m_strAddress, &rect, kToolId);
    }
    CStatic::PreSubclassWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip learns of mouse movement only from the messages relayed to it here.
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT)
{
    pDC->SetTextColor(m_bVisited ? m_crVisited : m_crLink);
    if (m_bUnderline) {
        // The underlined font is a copy of the control's own, made at the first underlined paint
        // and then reused. It is a member because the control draws with it after this handler has
        // returned.
        if (!m_underlineFont.GetSafeHandle())
            if (CFont* pFont = GetFont()) {
                LOGFONT lf{};
                pFont->GetLogFont(&lf);
                lf.lfUnderline = TRUE;
                m_underlineFont.CreateFontIndirect(&lf);
            }
        if (m_underlineFont.GetSafeHandle())
            pDC->SelectObject(&m_underlineFont);
    }
    pDC->SetBkMode(TRANSPARENT);
    // The hollow brush and the transparent text mode let the parent's background show through.
    // Returning a brush also settles the reflected message here, so the parent isn't asked for
    // one.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(m_hCursor);
    // TRUE ends the handling of the message; otherwise the default would put the class cursor
    // back.
    return TRUE;
}

void CHyperLink::OnClicked()
{
    // A link without an address acts as a plain label and never becomes visited by a click.
    if (m_strAddress.IsEmpty())
        return;
    OpenLink(m_strAddress, SW_SHOW);
    FlagVisited(TRUE);
}

void CHyperLink::OpenLink(const CString& strAddress, int)
{
    if (strAddress.IsEmpty())
        return;
    CString strPage = strAddress;
    // "guide.htm" becomes "guide.htm?type=link", while "guide.htm?id=3" stays as it is.
    if (strPage.Find('?') < 0)
        strPage += _T("?type=link");
    if (g_pApp)
        g_pApp->OpenHelpPage(strPage, 0);
}

CString CHyperLink::OpenErrorText(int nCode)
{
    const auto it = std::find_if(std::begin(kOpenErrors), std::end(kOpenErrors),
                                 [nCode](const OpenError& e) { return e.nCode == nCode; });
    CString strText;
    // A code outside the table still gets a message: 7 gives "Unknown Error (7) occurred."
    if (it != std::end(kOpenErrors))
        strText = it->pszText;
    else
        strText.Format(_T("Unknown Error (%d) occurred."), nCode);
    return _T("Unable to open hyperlink:\r\n\r\n") + strText;
}

void CHyperLink::ShowOpenError(int nCode)
{
    AfxMessageBox(OpenErrorText(nCode), MB_ICONEXCLAMATION);
}

void CHyperLink::FitWindowToText()
{
    if (!m_bFitToText || !GetSafeHwnd())
        return;
    CWnd* pParent = GetParent();
    if (!pParent)
        return;
    CRect rect;
    GetWindowRect(&rect);
    // A child window is placed in its parent's client coordinates, not in screen coordinates.
    pParent->ScreenToClient(&rect);
    CString strText;
    GetWindowText(strText);
    CSize extent;
    {
        CClientDC dc(this);
        // A new client DC holds the system font, so the control's font is selected for a true
        // measure. The old one goes back before the DC is released at the end of the block.
        CFont* pOld = dc.SelectObject(GetFont());
        extent = dc.GetTextExtent(strText);
        dc.SelectObject(pOld);
    }
    const DWORD dwStyle = GetStyle();
    if (dwStyle & SS_CENTERIMAGE) {
        // Keeps the vertical middle: text 16 high in a control 20 high gives nGrow = -2, so the
        // top moves down by 2.
        const int nGrow = (extent.cy - rect.Height()) / 2;
        rect.top -= nGrow;
        rect.bottom = rect.top + extent.cy;
    } else {
        rect.bottom = rect.top + extent.cy;
    }
    // The alignment is a number in the low style bits, not a set of flags, so it is masked out and
    // compared whole.
    const DWORD dwType = dwStyle & SS_TYPEMASK;
    if (dwType == SS_CENTER) {
        // Keeps the horizontal middle: a control from 10 to 110 with text 60 wide gives nGrow =
        // -20 and ends up from 30 to 90, still centred on 60.
        const int nGrow = (extent.cx - rect.Width()) / 2;
        rect.left -= nGrow;
        rect.right = rect.left + extent.cx;
    } else if (dwType == SS_RIGHT) {
        rect.left = rect.right - extent.cx;
    } else {
        rect.right = rect.left + extent.cx;
    }
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The result tells only whether the key opened. If the value is absent or too long the buffer is
// left untouched, so a caller should clear it first. It needs room for 130 characters.
LONG ReadRegistryDefaultValue(HKEY hKeyRoot, LPCTSTR lpszSubKey, LPTSTR lpszValue)
{
    HKEY hKey = nullptr;
    const LONG nResult = ::RegOpenKeyEx(hKeyRoot, lpszSubKey, 0, KEY_QUERY_VALUE, &hKey);
    if (nResult != ERROR_SUCCESS)
        return nResult;
    TCHAR szData[130] = {};
    // One character is held back, so the zeroed array stays terminated even if the stored string
    // has no terminator of its own.
    DWORD cbData = sizeof(szData) - sizeof(TCHAR);
    if (::RegQueryValueEx(hKey, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(szData), &cbData) == ERROR_SUCCESS)
        std::copy_n(szData, cbData / sizeof(TCHAR) + 1, lpszValue);
    ::RegCloseKey(hKey);
    return nResult;
}
