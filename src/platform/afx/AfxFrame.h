#pragma once
// CFrameWnd: a top-level (or MDI child) window around a client pane, with a menu,
// accelerators, control bars and the status bar's message pane; it tracks its active view
// and routes commands to it first.

#include "afx/AfxBars.h"
#include "afx/AfxColl.h"
#include "afx/AfxCtrlStyles.h"
#include "afx/AfxWnd.h"

class CControlBar;
class CDocument;
class CMenu;
class CView;
class QWidget;
struct CCreateContext;

// Frame styles (the low word of the window style).
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

#ifndef CW_USEDEFAULT
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))
#endif

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame from resource nIDResource: its title (the string up to the first
    // "\n"), menu and accelerator table.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    // Tells the old and the new view (OnActivateView) when bNotify.
    virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    // Shows the frame (nCmdShow -1: as it was, or normal when hidden) and brings it forward.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Makes the first view active, sends WM_INITIALUPDATE to the views and shows the frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }

    // The status bar (the child with id AFX_IDW_STATUS_BAR), or null.
    virtual CWnd* GetMessageBar();
    // The prompt of a command: its string-table text up to the first "\n".
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);

    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void EnableDocking(DWORD dwDockStyle);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    CControlBar* GetControlBar(UINT nID);
    // Keeps the bars' arrangement in the profile, as a binary value "State" of the section
    // lpszProfileName + "-Summary".
    void SaveBarState(LPCTSTR lpszProfileName) const;
    void LoadBarState(LPCTSTR lpszProfileName);

    // The frame's window is a main window (MDI children make their own kind).
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* pParent) override;
    BOOL IsFrameWnd() const override { return TRUE; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Keys of the frame's accelerator table become commands.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The accelerator table in use: the frame's own, or its active child's.
    virtual HACCEL GetDefaultAccelerator();

    int m_nWindow;         // the number of this frame among its document's frames; 0 when alone
    UINT m_nIDHelp;        // the resource id the frame was loaded from
    UINT m_nIDLastMessage; // the prompt shown last in the message pane
    UINT m_nIDTracking;    // the command the menu or toolbar points at
    BOOL m_bAutoMenuEnable;
    CPtrList m_listControlBars;
    static const CRect rectDefault;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // The window the frame's client is shown in: a new frame places the pane with id
    // AFX_IDW_PANE_FIRST there.
    virtual void PlaceClient();
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);

    CView* m_pViewActive;
    CString m_strTitle;
    CMenu* m_pMenuDefault; // the frame's own menu from its resource
    HACCEL m_hAccelTable;
    DWORD m_dwDockStyle;

    friend class CControlBar;

    DECLARE_MESSAGE_MAP()
};
