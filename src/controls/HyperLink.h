#pragma once
// A static text that is a link to a help page of the maker's site: drawn in the link colour
// (the visited colour once used), with a hand cursor and a tooltip; a click opens the page.

#include "afx/afxwin.h"
#include "win/Registry.h"

class CHyperLink : public CStatic
{
public:
    CHyperLink();
    ~CHyperLink() override;

    // Every "Halvistor" in the tooltip reads "Quorvel".
    void SetLink(CString strText, CString strToolTip, CString strAddress);
    void SetLinkByStringId(UINT nStringId, CString strToolTip, CString strAddress);
    void SetLinkColors(COLORREF crLink, COLORREF crVisited);
    void FlagVisited(BOOL bVisited = TRUE);
    void EnableUnderline(BOOL bUnderline = TRUE);
    void EnableFitToText(BOOL bFit = TRUE);

    BOOL IsVisited() const { return m_bVisited; }
    CString GetAddress() const { return m_strAddress; }
    COLORREF GetTextColour() const { return m_bVisited ? m_crVisited : m_crLink; }
    CString GetToolTipText();

    // Opens the address as a help page, "?type=link" added when it holds no query; the show
    // command is not used.
    static void OpenLink(const CString& strAddress, int nShowCmd);
    // The warning for a code that opening a document answered.
    static void ShowOpenError(int nCode);
    static CString OpenErrorText(int nCode);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    void FitWindowToText();

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnClicked();
    DECLARE_MESSAGE_MAP()

    COLORREF m_crLink = RGB(0, 72, 127);
    COLORREF m_crVisited = RGB(85, 26, 139);
    BOOL m_bVisited = FALSE;
    BOOL m_bUnderline = FALSE;
    BOOL m_bFitToText = FALSE;
    CString m_strAddress;
    CFont m_underlineFont;
    HCURSOR m_hCursor = nullptr;
    CToolTipCtrl m_toolTip;
};

// Reads the default value of a key (at most 260 bytes) into the caller's buffer; the result
// of opening the key (0 when it opened).
LONG ReadRegistryDefaultValue(HKEY hKeyRoot, LPCTSTR lpszSubKey, LPTSTR lpszValue);
