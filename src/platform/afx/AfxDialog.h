#pragma once
// Dialogs built from their templates: controls made by their window class in dialog units of
// the template's font, modal runs in a nested event loop, Enter, Esc and the letters of the
// labels and buttons as the dialog manager handles them, and the data exchange that OK runs.

#include "afx/AfxCtrlMessages.h"
#include "afx/AfxCtrlStyles.h"
#include "afx/AfxDDX.h"
#include "afx/AfxWnd.h"

namespace res {
struct DialogTemplate;
}

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// Makes the controls of a dialog template inside an existing window (a form view), in dialog
// units of the template's font, which the window takes. FALSE without the template.
BOOL AfxCreateTemplateControls(CWnd* pParentWnd, UINT nIDTemplate);

class CDialog;
// Called with every modal dialog once it is initialised, just before it waits for the user
// (tests answer dialogs the program makes itself through it); null calls nothing. Returns the
// previous hook.
using AfxModalDialogHook = void (*)(CDialog& dlg);
AfxModalDialogHook AfxSetModalDialogHook(AfxModalDialogHook pHook);

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: builds the window from the template, runs OnInitDialog and shows it when the
    // template says WS_VISIBLE. FALSE when the template is missing or OnInitDialog destroyed it.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Modal: builds, initialises and shows the dialog, then waits in a nested event loop until
    // EndDialog; the window is destroyed before the result returns. -1 when the template is
    // missing.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // The default push button: its id in the low word and DC_HASDEFID in the high word.
    DWORD GetDefID() const;
    void SetDefID(UINT nID);
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void MapDialogRect(LPRECT lpRect) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp;
    LPCTSTR m_lpszTemplateName;
    UINT m_nIDTemplate;

protected:
    // Builds the window and its controls and runs OnInitDialog; with bModal the window is
    // not shown yet. bChild makes a child window whatever the template says (property pages).
    BOOL CreateFromTemplate(const res::DialogTemplate& tmpl, CWnd* pParentWnd, BOOL bModal, BOOL bChild = FALSE);
    // Escape gives IDCANCEL; Return the focused push button, else the default id. A
    // multi-line edit that takes the Return key, or an open drop-down list, keeps the key.
    BOOL HandleDialogKey(HWND hWndTarget, UINT vk);

    CWnd* m_pParentWnd;
    int m_nModalResult;
    BOOL m_bModal;
    BOOL m_bEnded;
    UINT m_nDefID;

    DECLARE_MESSAGE_MAP()
};
