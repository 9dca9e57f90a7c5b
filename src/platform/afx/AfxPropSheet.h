#pragma once
// Property sheets: pages built from their own templates on the tabs of one dialog. A page is
// made when it first becomes active; leaving it runs its exchange (OnKillActive), and OK
// applies every page that was made.

#include "afx/AfxDialog.h"

#include <vector>

#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_PROPSHEETPAGE 0x00000008u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u

#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u
#define PSP_USETITLE 0x00000008u
#define PSP_HASHELP 0x00000020u

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define ID_APPLY_NOW 0x3021
#ifndef IDHELP
#define IDHELP 9
#endif

struct PROPSHEETPAGE
{
    DWORD dwSize;
    DWORD dwFlags;
    UINT nIDTemplate;
    LPCTSTR pszTitle;
};

struct PROPSHEETHEADER
{
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    LPCTSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
};

class CPropertySheet;

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    // nIDCaption names the tab; 0 takes the template's caption.
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    PROPSHEETPAGE m_psp;

    // OnSetActive runs the load exchange the first time only through OnInitDialog, as the
    // framework does, and returns TRUE; OnKillActive runs the save exchange and may refuse.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    void OnOK() override;
    void OnCancel() override;

    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bChanged; }
    void CancelToClose();

    // The sheet that holds the page, or null.
    CPropertySheet* GetSheet() const { return m_pSheet; }
    CString GetTitle() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CString m_strCaption;
    BOOL m_bChanged;
    BOOL m_bFirstSetActive = TRUE;

private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet;
};

class CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    PROPSHEETHEADER m_psh;

    // The sheet neither owns nor deletes its pages.
    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    void EndDialog(int nEndID);
    BOOL PressButton(int nButton);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    // OK: the active page must let go, then every page that was made applies.
    BOOL ApplyAll();
    void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
    BOOL CreatePageWindow(int nPage);
    CString Caption() const;
    // Apply is enabled while a page says it has changes.
    void UpdateApplyButton();

    CString m_strCaption;
    CWnd* m_pParentWnd;
    int m_nModalResult;
    BOOL m_bEnded = FALSE;
    void* m_pImpl;

    DECLARE_MESSAGE_MAP()

private:
    friend class CPropertyPage;
    std::vector<CPropertyPage*> m_pages;
    int m_nActive;
};
