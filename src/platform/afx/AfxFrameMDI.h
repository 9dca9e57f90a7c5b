#pragma once
// The MDI frame (a main window whose client area holds child frames) and the MDI child
// frame. While a child is active the frame shows the menu of the child's document template
// instead of its own.

#include "afx/AfxFrame.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Creates the MDI client, the window that holds the child frames (m_hWndMDIClient).
    virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);

    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDINext();
    void MDIPrev();
    void MDIMaximize(CWnd* pWnd);
    void MDIRestore(CWnd* pWnd);
    void MDITile();
    void MDICascade();

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Shows the active child's template menu, or hMenuAlt, or the frame's own menu.
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The frame's and the views' keys, then the MDI client's (Ctrl+F4, Ctrl+F6).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    HWND m_hWndMDIClient;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void PlaceClient() override;
    HACCEL GetDefaultAccelerator() override;

private:
    // Called when the client's active child changes: tells both children and swaps the menu.
    void OnChildActivated(CMDIChildWnd* pActive);

    CWnd* m_pMDIClient;
    CMDIChildWnd* m_pLastActive;

    friend class CMDIChildWnd;

    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // The menu and accelerators of the template in pContext become the child's shared ones.
    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();

    // nCmdShow -1 follows the current children: maximised when the active one is.
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* pParent) override;

    CMenu* m_pMenuShared; // the template's menu; not owned
    HACCEL m_hAccelShared;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PlaceClient() override;
    // Keys go to the MDI frame, which routes every command.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    afx_msg void OnDestroy();

    friend class CMDIFrameWnd;

    DECLARE_MESSAGE_MAP()
};

// For tests: the next nAllowed child frames get their window and every one after them fails
// as Qt fails when it cannot have the memory (std::bad_alloc), until it is called again; a
// negative count lets all through.
void AfxFailMDIChildWindowsAfter(long long nAllowed);
