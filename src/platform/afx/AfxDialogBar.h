#pragma once
// MFC's dialog bar: a control bar whose controls come from a dialog template. In a frame it
// sits in the frame's bar area of its side; its controls send their commands to the frame.

#include "afx/AfxBars.h"

class CDialogBar : public CControlBar
{
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    // Only templates named by id (MAKEINTRESOURCE); FALSE for a missing template.
    virtual BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

    int GetCount() const override { return 0; }
    // The controls are enabled and checked by the frame's update handlers of their ids.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CSize m_sizeDefault; // the template's size in pixels

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* pParent) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
