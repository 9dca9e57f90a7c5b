#pragma once
// The base of the document child frames: a title made of the document's title, the name of
// what the child shows and the modified mark; the first child opens maximised; a view asks
// through it to be closed.

#include "afx/AfxFrameMDI.h"

// Rebuilds the active child's title (posted by a document whose modified state changed).
constexpr UINT kUpdateFrameTitleCommand = 5765;

class CSolvantricMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CSolvantricMDIChildWnd)
public:
    CSolvantricMDIChildWnd() = default;

    // Called when a pane's view changes what it shows; rebuilds the title.
    void SetViewTitle(const CString& strTitle);
    const CString& GetViewTitle() const { return m_strViewTitle; }
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void ActivateFrame(int nCmdShow = -1) override;
    // Posts WM_CLOSE to this child.
    virtual void RequestCloseView(CView* pView);

    // A text of more than 20 characters as its first 20 and "...".
    static CString ShortenTitle(const CString& strText);

    afx_msg void DoUpdateFrameTitle();

protected:
    // A child that will open maximised is made at the size it will have, so its panes are
    // first laid out in the room they get.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    CString m_strViewTitle;

    DECLARE_MESSAGE_MAP()
};
