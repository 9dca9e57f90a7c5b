#pragma once
// A dialog whose controls follow its size: the grip, the minimum size of its first showing
// and the anchors of the layout; its rectangle can be kept in the profile.

#include "afx/AfxDialog.h"
#include "resizable/ResizableLayout.h"

class CResizableDialog : public CDialog,
                         public CResizableLayout,
                         public CResizableGrip,
                         public CResizableMinMax,
                         public CResizableState
{
    DECLARE_DYNAMIC(CResizableDialog)
public:
    CResizableDialog();
    explicit CResizableDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Restores the rectangle saved under pszSection when the dialog opens and saves it when
    // it closes.
    void EnableSaveRestore(LPCTSTR pszSection, BOOL bRectOnly = FALSE);

protected:
    CWnd* GetResizableWnd() const override { return const_cast<CResizableDialog*>(this); }

    BOOL OnInitDialog() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);

    DECLARE_MESSAGE_MAP()

private:
    CString m_strSection;
    BOOL m_bRectOnly;
    BOOL m_bEnableSaveRestore;
};
