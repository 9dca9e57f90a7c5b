// The MDI main frame and its child frames.
#include "afx/AfxFrameMDI.h"

#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxMenu.h"
#include "afx/AfxView.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndStatePrivate.h"
#include "win/WinCountedFailure.h"
#include "win/WinLargeMemory.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <unordered_map>

namespace {

std::atomic<long long> g_nChildWindowsAllowed{-1};

bool ChildWindowFailureDue()
{
    return AfxCountedFailureDue(g_nChildWindowsAllowed);
}

// The activation signal of each frame's MDI area. The area can outlive its frame by a few
// events (its windows are deleted later), so the frame cuts the connection when it goes.
std::unordered_map<const CMDIFrameWnd*, QMetaObject::Connection>& ActivationConnections()
{
    static std::unordered_map<const CMDIFrameWnd*, QMetaObject::Connection> connections;
    return connections;
}

// The window that holds the child frames; it answers the MDI messages as Windows' MDI client does.
class CMDIClientWnd : public CWnd
{
public:
    QMdiArea* Area() const { return qobject_cast<QMdiArea*>(AfxGetWidget(this)); }

protected:
    QWidget* CreateWidget(CREATESTRUCT&, QWidget* pParent) override
    {
        auto* pArea = new QMdiArea(pParent);
        if (auto* pMain = qobject_cast<QMainWindow*>(pParent))
            pMain->setCentralWidget(pArea);
        return pArea;
    }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        QMdiArea* pArea = Area();
        if (!pArea)
            return CWnd::DefWindowProc(message, wParam, lParam);
        switch (message) {
        case WM_MDIACTIVATE:
            if (QMdiSubWindow* pSub = SubWindowOf(reinterpret_cast<HWND>(wParam)))
                pArea->setActiveSubWindow(pSub);
            return 0;
        case WM_MDIGETACTIVE: {
            QMdiSubWindow* pSub = pArea->currentSubWindow();
            if (!pSub || !pSub->isVisible())
                return 0;
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = pSub->isMaximized();
            CWnd* pChild = AfxWndFromWidget(pSub);
            return reinterpret_cast<LRESULT>(pChild ? pChild->GetSafeHwnd() : nullptr);
        }
        case WM_MDINEXT:
            if (lParam)
                pArea->activatePreviousSubWindow();
            else
                pArea->activateNextSubWindow();
            return 0;
        case WM_MDIMAXIMIZE:
            if (QMdiSubWindow* pSub = SubWindowOf(reinterpret_cast<HWND>(wParam)))
                pSub->showMaximized();
            return 0;
        case WM_MDIRESTORE:
            if (QMdiSubWindow* pSub = SubWindowOf(reinterpret_cast<HWND>(wParam)))
                pSub->showNormal();
            return 0;
        case WM_MDITILE:
            pArea->tileSubWindows();
            return 0;
        case WM_MDICASCADE:
            pArea->cascadeSubWindows();
            return 0;
        case WM_MDIDESTROY:
            if (CWnd* pChild = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)))
                pChild->DestroyWindow();
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
        }
    }

    void PostNcDestroy() override { delete this; }

private:
    static QMdiSubWindow* SubWindowOf(HWND hWnd)
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        return pWnd ? qobject_cast<QMdiSubWindow*>(AfxGetWidget(pWnd)) : nullptr;
    }
};

// A child frame's window. A maximised child's controls stand in the main window's menu bar;
// when a new child comes maximised in its place, Qt takes them out with a reparenting that
// walks the focus chain of every widget in the main window, which grows with each window
// open. They are deleted instead, which costs nothing of the kind, and made again with the
// child's next maximising.
class CMDIChildSubWindow : public QMdiSubWindow
{
public:
    // Before this maximised child is restored behind another.
    void DropMenuBarControls()
    {
        if (!isMaximized() || m_bControlsDropped)
            return;
        // The controls' container is the child's only plain object.
        QObject* pContainer = nullptr;
        int nPlain = 0;
        for (QObject* pChild : children())
            if (pChild->metaObject() == &QObject::staticMetaObject) {
                pContainer = pChild;
                ++nPlain;
            }
        if (nPlain != 1)
            return;
        m_pControlContainer = pContainer;
        delete maximizedButtonsWidget();
        delete maximizedSystemMenuIconWidget();
        m_bControlsDropped = true;
    }

protected:
    void changeEvent(QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::WindowStateChange && m_bControlsDropped &&
            (windowState() & Qt::WindowMaximized)) {
            m_bControlsDropped = false;
            delete m_pControlContainer;
            // The window's flags make a new container, with the buttons they allow.
            setWindowFlags(windowFlags());
        }
        QMdiSubWindow::changeEvent(pEvent);
    }

private:
    QPointer<QObject> m_pControlContainer;
    bool m_bControlsDropped = false;
};

} // namespace

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(nullptr), m_pMDIClient(nullptr), m_pLastActive(nullptr) {}

CMDIFrameWnd::~CMDIFrameWnd()
{
    const auto it = ActivationConnections().find(this);
    if (it == ActivationConnections().end())
        return;
    QObject::disconnect(it->second);
    ActivationConnections().erase(it);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* /*pContext*/)
{
    return CreateClient(lpcs, nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT /*lpCreateStruct*/, CMenu* /*pWindowMenu*/)
{
    if (m_pMDIClient || !qobject_cast<QMainWindow*>(AfxGetWidget(this)))
        return FALSE;
    auto* pClient = new CMDIClientWnd;
    if (!pClient->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST)) {
        delete pClient;
        return FALSE;
    }
    m_pMDIClient = pClient;
    m_hWndMDIClient = pClient->GetSafeHwnd();
    QMdiArea* pArea = pClient->Area();
    QObject::disconnect(ActivationConnections()[this]);
    ActivationConnections()[this] =
        QObject::connect(pArea, &QMdiArea::subWindowActivated, pArea, [this](QMdiSubWindow* pSub) {
            OnChildActivated(pSub ? DYNAMIC_DOWNCAST(CMDIChildWnd, AfxWndFromWidget(pSub)) : nullptr);
        });
    return TRUE;
}

void CMDIFrameWnd::PlaceClient()
{
    // The MDI client stays the central widget; the panes live in the children.
}

void CMDIFrameWnd::OnChildActivated(CMDIChildWnd* pActive)
{
    CMDIChildWnd* pOld = m_pLastActive;
    if (pOld == pActive)
        return;
    m_pLastActive = pActive;
    HWND hOld = pOld ? pOld->GetSafeHwnd() : nullptr;
    HWND hNew = pActive ? pActive->GetSafeHwnd() : nullptr;
    if (hOld)
        pOld->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld), reinterpret_cast<LPARAM>(hNew));
    if (hNew)
        pActive->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld), reinterpret_cast<LPARAM>(hNew));
    OnUpdateFrameMenu(nullptr);
    OnUpdateFrameTitle(TRUE);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (!m_pMDIClient)
        return nullptr;
    BOOL bMaximized = FALSE;
    auto hChild =
        reinterpret_cast<HWND>(m_pMDIClient->SendMessage(WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&bMaximized)));
    if (pbMaximized)
        *pbMaximized = hChild ? bMaximized : FALSE;
    return DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(hChild));
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    if (m_pMDIClient && pWndActivate)
        m_pMDIClient->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDINext()
{
    if (m_pMDIClient)
        m_pMDIClient->SendMessage(WM_MDINEXT, 0, 0);
}

void CMDIFrameWnd::MDIPrev()
{
    if (m_pMDIClient)
        m_pMDIClient->SendMessage(WM_MDINEXT, 0, 1);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd)
{
    if (m_pMDIClient && pWnd)
        m_pMDIClient->SendMessage(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    if (m_pMDIClient && pWnd)
        m_pMDIClient->SendMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDITile()
{
    if (m_pMDIClient)
        m_pMDIClient->SendMessage(WM_MDITILE, 0, 0);
}

void CMDIFrameWnd::MDICascade()
{
    if (m_pMDIClient)
        m_pMDIClient->SendMessage(WM_MDICASCADE, 0, 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* pActive = MDIGetActive();
    return pActive ? static_cast<CFrameWnd*>(pActive) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* pActive = MDIGetActive();
    return pActive ? pActive->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    // A maximised child's title is shown by the MDI area itself, as "Frame - [Child]".
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pActive = MDIGetActive(&bMaximized);
    if (bMaximized && pActive) {
        // The frame's own part is already shown before the child's: set again, the area would
        // add the child's title once more, and each change of the title goes to the screen.
        const QWidget* pSub = AfxGetWidget(pActive);
        const QWidget* pMain = AfxGetWidget(this);
        if (pSub && pMain && !pSub->windowTitle().isEmpty() &&
            pMain->windowTitle() == QMdiSubWindow::tr("%1 - [%2]").arg(AfxQString(m_strTitle), pSub->windowTitle()))
            return;
    }
    CDocument* pDocument = bAddToTitle && pActive && !bMaximized ? GetActiveDocument() : nullptr;
    UpdateFrameTitleForDocument(pDocument ? static_cast<LPCTSTR>(pDocument->GetTitle()) : nullptr);
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    if (CMDIChildWnd* pActive = MDIGetActive())
        pActive->OnUpdateFrameMenu(TRUE, pActive, hMenuAlt);
    else
        SetMenu(hMenuAlt ? CMenu::FromHandle(hMenuAlt) : m_pMenuDefault);
}

HACCEL CMDIFrameWnd::GetDefaultAccelerator()
{
    CMDIChildWnd* pActive = MDIGetActive();
    if (pActive && pActive->m_hAccelShared)
        return pActive->m_hAccelShared;
    return m_hAccelTable;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CMDIChildWnd* pActive = MDIGetActive())
        if (pActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CFrameWnd::PreTranslateMessage(pMsg))
        return TRUE;
    return m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg);
}

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() : m_pMenuShared(nullptr), m_hAccelShared(nullptr) {}

CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!pParentWnd)
        pParentWnd = AfxGetMainWnd();
    if (!DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd))
        return FALSE;
    m_nIDHelp = nIDResource;
    CString strFull;
    if (strFull.LoadString(nIDResource)) {
        int nNewLine = strFull.Find(_T('\n'));
        m_strTitle = nNewLine < 0 ? strFull : strFull.Left(nNewLine);
    }
    if (pContext)
        if (auto* pTemplate = DYNAMIC_DOWNCAST(CMultiDocTemplate, pContext->m_pNewDocTemplate)) {
            m_pMenuShared = pTemplate->m_pMenuShared;
            m_hAccelShared = pTemplate->m_hAccelTable;
        }
    // A child shows only when it is activated.
    dwDefaultStyle = (dwDefaultStyle | WS_CHILD) & ~WS_VISIBLE;
    if (!Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext))
        return FALSE;
    AfxSetFrameIcon(this, nIDResource);
    return TRUE;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CHILD;
    if (cs.x == CW_USEDEFAULT) {
        // Windows' cascade of new children: each a little below and right of the last one.
        auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(cs.hwndParent));
        QMdiArea* pArea =
            pFrame && pFrame->m_pMDIClient ? static_cast<CMDIClientWnd*>(pFrame->m_pMDIClient)->Area() : nullptr;
        int nChildren = pArea ? int(pArea->subWindowList().size()) : 0;
        QSize area = pArea ? pArea->viewport()->size() : QSize(640, 480);
        cs.x = cs.y = 24 * (nChildren % 8);
        cs.cx = std::max(area.width() * 3 / 4, 200);
        cs.cy = std::max(area.height() * 3 / 4, 150);
    }
    return CFrameWnd::PreCreateWindow(cs);
}

void AfxFailMDIChildWindowsAfter(long long nAllowed)
{
    g_nChildWindowsAllowed.store(nAllowed < 0 ? -1 : nAllowed);
}

QWidget* CMDIChildWnd::CreateWidget(CREATESTRUCT& cs, QWidget* /*pParent*/)
{
    auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(cs.hwndParent));
    if (!pFrame || !pFrame->m_pMDIClient)
        return nullptr;
    QMdiArea* pArea = static_cast<CMDIClientWnd*>(pFrame->m_pMDIClient)->Area();
    const QSize inside = pArea->viewport()->size();
    if (ChildWindowFailureDue() || !AfxAddressSpaceLeft(AfxWindowRoomBytes(inside.width(), inside.height())))
        throw std::bad_alloc();
    // A child that its area could not take in goes before the failure is passed on.
    auto pSub = std::make_unique<CMDIChildSubWindow>();
    pSub->setAttribute(Qt::WA_DeleteOnClose, false);
    pSub->setWindowTitle(AfxQString(cs.lpszName));
    pArea->addSubWindow(pSub.get());
    // The area adds a maximised child's title to the frame's on its own; the frame's title
    // leaves the document out then, and takes it back when the child is restored.
    const HWND hFrame = pFrame->GetSafeHwnd();
    QObject::connect(pSub.get(), &QMdiSubWindow::windowStateChanged, pSub.get(),
                     [hFrame](Qt::WindowStates before, Qt::WindowStates now) {
                         if ((before & Qt::WindowMaximized) == (now & Qt::WindowMaximized))
                             return;
                         if (auto* pMDIFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(hFrame)))
                             pMDIFrame->OnUpdateFrameTitle(TRUE);
                     });
    return pSub.release();
}

void CMDIChildWnd::PlaceClient()
{
    auto* pSub = qobject_cast<QMdiSubWindow*>(AfxGetWidget(this));
    CWnd* pPane = GetDlgItem(AFX_IDW_PANE_FIRST);
    if (!pSub || !pPane || pPane->GetParent() != this)
        return;
    QWidget* pPaneWidget = AfxGetWidget(pPane);
    if (pPaneWidget && pSub->widget() != pPaneWidget)
        pSub->setWidget(pPaneWidget);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg)
{
    return CWnd::PreTranslateMessage(pMsg);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, GetParentFrame());
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy()
{
    DestroyWindow();
}

void CMDIChildWnd::MDIMaximize()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIRestore(this);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pActive = pFrame ? pFrame->MDIGetActive(&bMaximized) : nullptr;
    const bool bOtherMaximized = pActive && pActive != this && bMaximized;
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = bOtherMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        else
            nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    }
    // A new child that comes maximised takes the place of the maximised one, which is restored
    // behind it. Restored first, before this one shows, it is not restored by the area from
    // inside this one's show, which also held every window's updates and maximised this one
    // twice: a cost that grew with the windows already open.
    if (nCmdShow == SW_SHOWMAXIMIZED && bOtherMaximized && !IsWindowVisible()) {
        if (auto* pActiveSub = dynamic_cast<CMDIChildSubWindow*>(AfxGetWidget(pActive)))
            pActiveSub->DropMenuBarControls();
        pFrame->MDIRestore(pActive);
    }
    ShowWindow(nCmdShow);
    MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (GetStyle() & FWS_ADDTOTITLE) {
        CDocument* pDocument = GetActiveDocument();
        CString strText;
        if (bAddToTitle && pDocument) {
            strText = pDocument->GetTitle();
            if (m_nWindow > 0) {
                CString strNumber;
                strNumber.Format(_T(":%d"), m_nWindow);
                strText += strNumber;
            }
        } else
            strText = m_strTitle;
        CString strOld;
        GetWindowText(strOld);
        if (strOld != strText)
            SetWindowText(strText);
    }
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnUpdateFrameTitle(bAddToTitle);
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (!pFrame)
        return;
    if (bActive) {
        CMenu* pMenu = hMenuAlt ? CMenu::FromHandle(hMenuAlt) : m_pMenuShared ? m_pMenuShared : pFrame->m_pMenuDefault;
        pFrame->SetMenu(pMenu);
    } else if (!pActivateWnd)
        pFrame->SetMenu(pFrame->m_pMenuDefault);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* /*pActivateWnd*/, CWnd* /*pDeactivateWnd*/)
{
    CView* pView = GetActiveView();
    if (!pView)
        return;
    if (bActivate)
        pView->OnActivateView(TRUE, pView, pView);
    else
        pView->OnActivateView(FALSE, nullptr, pView);
}

void CMDIChildWnd::OnDestroy()
{
    // Hidden, the child is no longer the active one; as on Windows the child active before
    // it takes its place, maximised if this one was, and the frame takes that child's menu,
    // or its own.
    auto* pSub = qobject_cast<QMdiSubWindow*>(AfxGetWidget(this));
    const bool bWasMaximized = pSub && pSub->isMaximized();
    QMdiArea* pArea = pSub ? pSub->mdiArea() : nullptr;
    if (pSub)
        pSub->hide();
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame && pFrame->m_pLastActive == this) {
        QMdiSubWindow* pNext = pArea ? pArea->activeSubWindow() : nullptr;
        if (pArea && (!pNext || pNext == pSub)) {
            pNext = nullptr;
            const QList<QMdiSubWindow*> history = pArea->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = history.rbegin(); it != history.rend() && !pNext; ++it)
                if (*it != pSub && (*it)->isVisible())
                    pNext = *it;
            if (pNext)
                pArea->setActiveSubWindow(pNext);
        }
        if (pNext && bWasMaximized && !pNext->isMaximized())
            pNext->showMaximized();
        pFrame->OnChildActivated(pFrame->MDIGetActive());
    }
    CFrameWnd::OnDestroy();
}
