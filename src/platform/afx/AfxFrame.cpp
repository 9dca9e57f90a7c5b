// CFrameWnd: a top-level or MDI child window with menu, bars and a client pane.
#include "afx/AfxFrame.h"

#include "afx/AfxBars.h"
#include "afx/AfxCursor.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxMenu.h"
#include "afx/AfxProfile.h"
#include "afx/AfxView.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndStatePrivate.h"
#include "win/WinSystem.h"

#include <QAbstractSpinBox>
#include <QByteArray>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <iterator>
#include <vector>

// The search starts at the parent, so a frame asking for its parent frame never gets itself. The
// cast relies on IsFrameWnd being true only for classes derived from CFrameWnd.
CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* pParent = GetParent(); pParent; pParent = pParent->GetParent())
        if (pParent->IsFrameWnd())
            return static_cast<CFrameWnd*>(pParent);
    return nullptr;
}

// Begins with the window itself if it is a frame, then climbs from frame to frame until one has no
// frame above it. A window outside any frame gets null.
CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* pFrame = IsFrameWnd() ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
    while (pFrame) {
        CFrameWnd* pOuter = pFrame->GetParentFrame();
        if (!pOuter)
            break;
        pFrame = pOuter;
    }
    return pFrame;
}

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_MENUSELECT()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_nWindow(-1), m_nIDHelp(0), m_nIDLastMessage(0), m_nIDTracking(0), m_bAutoMenuEnable(TRUE),
      m_pViewActive(nullptr), m_pMenuDefault(nullptr), m_hAccelTable(nullptr), m_dwDockStyle(0)
{}

QWidget* CFrameWnd::CreateWidget(CREATESTRUCT& cs, QWidget* pParent)
{
    // Qt::Window makes this a window of its own even when it has a parent; the parent still owns
    // it in Qt's object tree.
    auto* pMain = new QMainWindow(pParent, Qt::Window);
    pMain->setWindowTitle(AfxQString(cs.lpszName));
    return pMain;
}

// The frame owns both the accelerator table from LoadFrame and the menu from Create.
CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
    delete m_pMenuDefault;
}

void AfxSetFrameIcon(CWnd* pFrame, UINT nIDResource)
{
    QWidget* pWidget = AfxGetWidget(pFrame);
    if (AfxIconData* pIcon = AfxIconLookup(AfxFindIconResource(nIDResource)); pIcon && pWidget)
        pWidget->setWindowIcon(pIcon->icon);
}

// Creates the window from the resource, then adds accelerators and icon. A string such as
// "Editor\nText" gives the title "Editor"; a missing string leaves m_strTitle as it was.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString strFull;
    if (strFull.LoadString(nIDResource)) {
        int nNewLine = strFull.Find(_T('\n'));
        m_strTitle = nNewLine < 0 ? strFull : strFull.Left(nNewLine);
    }
    if (!Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0,
                pContext))
        return FALSE;
    // A table set before this call is kept rather than replaced, which would lose its handle.
    if (!m_hAccelTable)
        m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(nIDResource));
    AfxSetFrameIcon(this, nIDResource);
    // With a context the initial update is left to the caller, which can send it through
    // InitialUpdateFrame once the document is ready.
    if (!pContext)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    m_strTitle = lpszWindowName ? lpszWindowName : _T("");
    // The menu is loaded at most once and must exist before CreateEx, which takes its handle.
    if (lpszMenuName && !m_pMenuDefault) {
        // A frame whose resource has no menu simply shows no menu bar.
        m_pMenuDefault = new CMenu;
        if (!m_pMenuDefault->LoadMenu(lpszMenuName)) {
            delete m_pMenuDefault;
            m_pMenuDefault = nullptr;
        }
    }
    // The default rectangle leaves the size to the window system too (CW_USEDEFAULT); its
    // width is not a difference of the corners.
    const bool bDefault = rect.left == CW_USEDEFAULT;
    // For rectDefault, 0 minus CW_USEDEFAULT would overflow an int, so the marker is passed on
    // instead. An ordinary rectangle 10, 20, 410, 320 gives 400 by 300.
    const int cx = bDefault ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = bDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                    pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                    m_pMenuDefault ? m_pMenuDefault->GetSafeHmenu() : nullptr, pContext);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

void CFrameWnd::PostNcDestroy()
{
    // The frame deletes itself once its window is gone, so it must be allocated with new, and
    // nothing may touch the object after this call.
    delete this;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The creation parameter is cast unchecked: whoever creates the window must pass a
    // CCreateContext or null. The client is made before RecalcLayout, which looks for its pane; -1
    // makes the window's creation fail.
    if (!OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams)))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext)
{
    // Having no view class is not an error: the frame is then created without a client pane.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    // The cast is unchecked, so the runtime class in the context must derive from CWnd.
    auto* pView = static_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
    if (!pView)
        return nullptr;
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr; // the view's window went, and with it the view
    return pView;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // No view is active while the old one is being told, so a command routed from its
    // OnActivateView cannot reach it through the frame. The new view is stored before it is told,
    // and GetActiveView then already returns it.
    m_pViewActive = nullptr;
    if (bNotify && pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    m_pViewActive = pViewNew;
    // When the frame's window is activated, the focus goes to the active view, not to
    // whichever pane Qt finds first.
    if (QWidget* pFrameWidget = AfxGetWidget(this))
        pFrameWidget->setFocusProxy(pViewNew ? AfxGetWidget(pViewNew) : nullptr);
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* pView = GetActiveView();
    return pView ? pView->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // The default depends on the present state: hidden becomes normal, minimized is restored, and
    // SW_SHOW leaves the size of a visible window alone, maximized or not.
    if (nCmdShow == -1)
        nCmdShow = !IsWindowVisible() ? SW_SHOWNORMAL : IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    // A command such as SW_HIDE leaves nothing to raise.
    if (IsWindowVisible())
        BringWindowToTop();
}

namespace {

// qobject_cast also accepts subclasses and gives null for a null pointer, so a handle without a
// widget is simply not a text box.
bool IsTextBox(HWND hWnd)
{
    const QWidget* pWidget = AfxWidgetFromHandle(hWnd);
    return qobject_cast<const QLineEdit*>(pWidget) || qobject_cast<const QPlainTextEdit*>(pWidget) ||
           qobject_cast<const QTextEdit*>(pWidget) || qobject_cast<const QAbstractSpinBox*>(pWidget);
}

// What a text box types or edits with: every key but the function keys, and with Ctrl the
// standard editing keys (select all, copy, cut, paste, undo, redo, word moves).
bool IsTextBoxKey(const MSG* pMsg)
{
    const UINT nModifiers = AfxCurrentKeyModifiers();
    const bool bControl = (nModifiers & MK_CONTROL) != 0;
    const bool bAlt = (nModifiers & 0x10000u) != 0;
    if (pMsg->message == WM_CHAR)
        return true;
    if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN)
        return false;
    const WPARAM nKey = pMsg->wParam;
    // With Alt, only Alt+Backspace belongs to the box. Ctrl and Alt together are refused, so such
    // key presses stay available as accelerators.
    if (bAlt)
        return !bControl && nKey == VK_BACK;
    // For example 'S' (0x53) stays with the box, while F5 (0x74) goes on to the accelerators.
    if (!bControl)
        return nKey < 0x70 || nKey > 0x87; // F1 to F24
    static constexpr WPARAM kControlKeys[] = {'A',     'C',       'V',     'X',      'Y',     'Z',   VK_INSERT,
                                              VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT, VK_HOME, VK_END};
    // So Ctrl+C stays in the box and Ctrl+S can still be a command of the frame.
    return std::find(std::begin(kControlKeys), std::end(kControlKeys), nKey) != std::end(kControlKeys);
}

} // namespace

namespace {

// The first view among the panes with the id of the first pane, looking into splitters.
CView* FindFirstPane(CWnd* pWnd)
{
    // Each step goes down to the child with the same id, as a splitter's first pane has it. The
    // walk ends at the first view or at a window without such a child.
    for (CWnd* pPane = pWnd->GetDlgItem(AFX_IDW_PANE_FIRST); pPane; pPane = pPane->GetDlgItem(AFX_IDW_PANE_FIRST))
        if (auto* pView = DYNAMIC_DOWNCAST(CView, pPane))
            return pView;
    return nullptr;
}

} // namespace

// Order matters here: choose the active view, let the views load their data, show the frame, then
// notify the view and set the title. When bMakeVisible is false, neither the initial update nor
// the activation is sent.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* pView = GetActiveView();
    if (!pView) {
        pView = FindFirstPane(this);
        // No notification yet: the view has not had its initial update, and the call to
        // OnActivateView below follows it.
        if (pView)
            SetActiveView(pView, FALSE);
    }
    if (bMakeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        int nCmdShow = -1;
        CWinApp* pApp = AfxGetApp();
        if (pApp && pApp->m_pMainWnd == this) {
            // The application's start-up show command is used once, by the main window. Resetting
            // it to -1 lets later calls choose by the window's state.
            nCmdShow = pApp->m_nCmdShow;
            pApp->m_nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        // Called directly because SetActiveView returns early for a view that is already active.
        if (pView)
            pView->OnActivateView(TRUE, pView, pView);
    }
    // The frames are counted before the title is built, because the title shows m_nWindow.
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Without FWS_ADDTOTITLE the caption is left entirely to the frame's owner.
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* pDoc = GetActiveDocument();
    UpdateFrameTitleForDocument(bAddToTitle && pDoc ? static_cast<LPCTSTR>(pDoc->GetTitle()) : nullptr);
}

// With title "Editor", document "Notes" and m_nWindow 2 the caption is "Notes:2 - Editor" under
// FWS_PREFIXTITLE and "Editor - Notes:2" otherwise. An empty title leaves "Notes:2"; a null name
// leaves the title alone. A window number of 0 or less adds nothing.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName)
{
    CString strText;
    if (!lpszDocName)
        strText = m_strTitle;
    else {
        CString strDoc = lpszDocName;
        if (m_nWindow > 0) {
            CString strNumber;
            strNumber.Format(_T(":%d"), m_nWindow);
            strDoc += strNumber;
        }
        if (m_strTitle.IsEmpty())
            strText = strDoc;
        else if (GetStyle() & FWS_PREFIXTITLE)
            strText = strDoc + _T(" - ") + m_strTitle;
        else
            strText = m_strTitle + _T(" - ") + strDoc;
    }
    CString strOld;
    GetWindowText(strOld);
    // An unchanged caption is not set again, which saves a needless repaint.
    if (strOld != strText)
        SetWindowText(strText);
}

CWnd* CFrameWnd::GetMessageBar()
{
    return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
}

// "Opens a file\nOpen" gives "Opens a file". An id without a string gives an empty prompt, since
// rMessage is cleared first.
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage.Empty();
    CString strFull;
    if (!strFull.LoadString(nID))
        return;
    int nNewLine = strFull.Find(_T('\n'));
    rMessage = nNewLine < 0 ? strFull : strFull.Left(nNewLine);
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    // SendMessage returns only after the text has been handled, so lpszText need not live longer
    // than this call.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

// Text in lParam wins over the string id in wParam, and with both zero the bar is cleared. The ids
// are recorded even when there is no bar. The result is the previous prompt's id, so a sender can
// put it back later.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    UINT nIDLast = m_nIDLastMessage;
    m_nFlags &= ~WF_NOPOPMSG;
    if (CWnd* pMessageBar = GetMessageBar()) {
        CString strMessage;
        if (lParam)
            strMessage = reinterpret_cast<LPCTSTR>(lParam);
        else if (wParam)
            GetMessageString(UINT(wParam), strMessage);
        pMessageBar->SetWindowText(strMessage);
        // The bar may belong to an outer frame, which then remembers the prompt too.
        CFrameWnd* pBarFrame = pMessageBar->GetParentFrame();
        if (pBarFrame && pBarFrame != this) {
            pBarFrame->m_nIDLastMessage = UINT(wParam);
            pBarFrame->m_nIDTracking = UINT(wParam);
        }
    }
    m_nIDLastMessage = UINT(wParam);
    m_nIDTracking = UINT(wParam);
    return nIDLast;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    // Flags of 0xFFFF with no menu handle are how Windows reports a closed menu. Separators and
    // submenus have no prompt of their own and give 0, which clears the bar; ids from
    // AFX_IDM_FIRST_MDICHILD upward share a single prompt.
    if (nFlags == 0xFFFF && !hSysMenu)
        m_nIDTracking = AFX_IDS_IDLEMESSAGE; // the menu closed
    else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP)))
        m_nIDTracking = 0;
    else if (nItemID >= AFX_IDM_FIRST_MDICHILD)
        m_nIDTracking = AFX_IDS_MDICHILD;
    else
        m_nIDTracking = nItemID;
    // Moving between items with the same prompt sends nothing.
    if (m_nIDTracking != m_nIDLastMessage)
        SendMessage(WM_SETMESSAGESTRING, m_nIDTracking, 0);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT /*nIndex*/, BOOL bSysMenu)
{
    // The system menu's items are not commands of this frame, so their state is not updated here.
    if (bSysMenu || !pPopupMenu)
        return;
    AfxUpdateMenuCmdUI(pPopupMenu, this, m_bAutoMenuEnable);
}

void CFrameWnd::RecalcLayout(BOOL /*bNotify*/)
{
    PlaceClient();
}

void CFrameWnd::PlaceClient()
{
    auto* pMain = qobject_cast<QMainWindow*>(AfxGetWidget(this));
    CWnd* pPane = GetDlgItem(AFX_IDW_PANE_FIRST);
    // Only a direct child may become the central widget, and only in a QMainWindow; a frame with
    // another kind of widget is left as it is.
    if (!pMain || !pPane || pPane->GetParent() != this)
        return;
    QWidget* pPaneWidget = AfxGetWidget(pPane);
    // QMainWindow takes ownership of its central widget and deletes the one it replaces, so a new
    // first pane ends the old pane's widget.
    if (pPaneWidget && pMain->centralWidget() != pPaneWidget)
        pMain->setCentralWidget(pPaneWidget);
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL /*bDelay*/)
{
    if (!pBar)
        return;
    // SW_SHOWNA shows the bar without activating it, so the focus stays where the user is working.
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD /*dwStyle*/)
{
    // Bars stay in their frame; floating only moves the bar's window where asked.
    if (!pBar)
        return;
    CRect rect;
    pBar->GetWindowRect(&rect);
    CPoint origin = point;
    // The point comes in screen coordinates, but a child is moved in its parent's. With the
    // parent's client area at 100, 50, the point 300, 200 becomes 200, 150. The bar's size is
    // kept.
    if (CWnd* pParent = pBar->GetParent())
        pParent->ScreenToClient(&origin);
    pBar->MoveWindow(origin.x, origin.y, rect.Width(), rect.Height());
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        // The list holds untyped pointers, so entries must have been added as CControlBar* for
        // this cast to be valid.
        auto* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (UINT(pBar->GetDlgCtrlID()) == nID)
            return pBar;
    }
    return nullptr;
}

namespace {

// Saving and loading both build the section name here and so must agree: "Main" becomes
// "Main-Summary".
CString SummarySection(LPCTSTR lpszProfileName)
{
    return CString(lpszProfileName) + _T("-Summary");
}

} // namespace

void CFrameWnd::SaveBarState(LPCTSTR lpszProfileName) const
{
    CWinApp* pApp = AfxGetApp();
    auto* pMain = qobject_cast<QMainWindow*>(AfxGetWidget(this));
    if (!pApp || !pMain)
        return;
    // Qt identifies toolbars and dock widgets in this state by objectName, so the names must be
    // unique and stay the same between runs.
    QByteArray state = pMain->saveState();
    pApp->WriteProfileBinary(SummarySection(lpszProfileName), _T("State"), reinterpret_cast<LPBYTE>(state.data()),
                             UINT(state.size()));
}

void CFrameWnd::LoadBarState(LPCTSTR lpszProfileName)
{
    CWinApp* pApp = AfxGetApp();
    auto* pMain = qobject_cast<QMainWindow*>(AfxGetWidget(this));
    if (!pApp || !pMain)
        return;
    BYTE* pData = nullptr;
    UINT nBytes = 0;
    // The buffer comes from GetProfileBinary and is ours to free. QByteArray makes its own copy,
    // so deleting it right after is fine. With no stored value the bars stay as they are.
    if (pApp->GetProfileBinary(SummarySection(lpszProfileName), _T("State"), &pData, &nBytes)) {
        pMain->restoreState(QByteArray(reinterpret_cast<const char*>(pData), int(nBytes)));
        delete[] pData;
    }
}

// A command goes to the active view, then to the frame, then to the application, and stops at the
// first that handles it. A view can therefore override a command that the frame also knows.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* pView = GetActiveView())
        if (pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // A text box keeps what it types and edits with, in this frame as in a modeless window:
    // the commands of those keys stay in the menus and the other panes. A key the box leaves
    // unused goes on to its parent, and from there to these.
    const bool bTextKey = IsTextBox(pMsg->hwnd) && IsTextBoxKey(pMsg);
    // In a text box Ctrl+C copies the selected text instead of firing the frame's command, while
    // F5 is still translated. Keys not turned into commands go on to the base class.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && !bTextKey)
        if (HACCEL hAccel = GetDefaultAccelerator())
            if (::TranslateAccelerator(m_hWnd, hAccel, pMsg))
                return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

HACCEL CFrameWnd::GetDefaultAccelerator()
{
    // Null means no accelerators, and PreTranslateMessage then skips translation. An override can
    // supply another table.
    return m_hAccelTable;
}

// Closing can be stopped twice, by the document's CanCloseFrame and, for the main window, by
// SaveAllModified. Nothing is destroyed before both questions are answered.
void CFrameWnd::OnClose()
{
    CDocument* pDocument = GetActiveDocument();
    if (pDocument && !pDocument->CanCloseFrame(this))
        return;

    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this) {
        // The main window closes every document first; the user may still say no.
        if (!pApp->SaveAllModified())
            return;
        pApp->CloseAllDocuments(FALSE);
        if (!GetSafeHwnd())
            return;
        // Every document went with its frames, the active child's one too.
        pDocument = nullptr;
    }

    if (pDocument && pDocument->m_bAutoDelete) {
        // The last frame of the document takes the document with it.
        BOOL bOtherFrame = FALSE;
        // Views are compared by their parent frame, so several panes of a splitter in this frame
        // do not count as another frame.
        for (POSITION pos = pDocument->GetFirstViewPosition(); pos;)
            if (pDocument->GetNextView(pos)->GetParentFrame() != this)
                bOtherFrame = TRUE;
        if (!bOtherFrame) {
            pDocument->PreCloseFrame(this);
            // Closing the document closes its frames too, so this frame must not be used
            // afterwards and DestroyWindow is not called again.
            pDocument->OnCloseDocument();
            return;
        }
        pDocument->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // The views go with the frame; none of them may stay the active one.
    m_pViewActive = nullptr;
    // The pointer is cleared before the base class runs, so GetActiveView returns null for the
    // rest of the teardown.
    CWnd::OnDestroy();
}
