#pragma once
// The base of the program's resizable dialogs: as the fixed-size base, and the window
// rectangle kept under the dialog's display name from one opening to the next.

#include "resizable/ResizableDialog.h"

class CResizableSolvantricDialog : public CResizableDialog
{
public:
    CResizableSolvantricDialog(UINT nIDTemplate, int nNameStringId, CString strHelpPage, CWnd* pParentWnd);
    ~CResizableSolvantricDialog() override = default;

    INT_PTR DoModal() override;
    virtual void OnHelpButton();
    void ShowHelp();

    const CString& GetName() const { return m_strName; }
    int GetNameStringId() const { return m_nNameStringId; }
    const CString& GetHelpPage() const { return m_strHelpPage; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDestroy();
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

    CString m_strName;
    int m_nNameStringId;
    CString m_strHelpPage;
    CString m_strHelpReason;

    DECLARE_MESSAGE_MAP()
};
