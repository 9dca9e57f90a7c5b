// CView: a window that shows a document.
#include "afx/AfxView.h"

#include "afx/AfxDCWindow.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxFrame.h"
#include "afx/AfxWndPrivate.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace {

// The view that holds the widget: the nearest at or above its window, within its top-level
// window.
CView* ViewOfWidget(const QWidget* pWidget)
{
    for (CWnd* pWnd = AfxWndFromWidget(pWidget); pWnd; pWnd = pWnd->GetParent()) {
        if (auto* pView = DYNAMIC_DOWNCAST(CView, pWnd))
            return pView;
        if (!(pWnd->GetStyle() & WS_CHILD))
            break;
    }
    return nullptr;
}

// A press anywhere in a pane, on the view or on any control inside it, makes the pane the
// frame's active view, and both panes hear of it before the press is handled. Focus changes
// do not: Qt moves the focus between panes on its own when a child window is shown or
// maximised.
class CViewActivator : public QObject
{
public:
    using QObject::QObject;

    static void Install()
    {
        static QPointer<CViewActivator> pActivator;
        if (!pActivator && qApp) {
            pActivator = new CViewActivator(qApp);
            qApp->installEventFilter(pActivator);
        }
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::MouseButtonPress || !pWatched->isWidgetType())
            return QObject::eventFilter(pWatched, pEvent);
        auto* pPressed = static_cast<QWidget*>(pWatched);
        CView* pView = ViewOfWidget(pPressed);
        CFrameWnd* pFrame = pView ? pView->GetParentFrame() : nullptr;
        if (!pFrame || pFrame->GetActiveView() == pView)
            return QObject::eventFilter(pWatched, pEvent);
        // The window system gives the pressed control the focus before the press comes here;
        // Windows activates the pane first and the press then focuses the control, so a focus
        // that the activation moves elsewhere goes back to it.
        QPointer<QWidget> pFocused = QApplication::focusWidget();
        const bool bPressFocused = pFocused && (pFocused == pPressed || pPressed->isAncestorOf(pFocused));
        pFrame->SetActiveView(pView);
        if (bPressFocused && pFocused && QApplication::focusWidget() != pFocused)
            pFocused->setFocus(Qt::MouseFocusReason);
        return QObject::eventFilter(pWatched, pEvent);
    }
};

} // namespace

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND(58116, OnPreviewPrint)
END_MESSAGE_MAP()

CView::CView() : m_pDocument(nullptr) {}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, CCreateContext* pContext)
{
    if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    if (QWidget* pWidget = AfxGetWidget(this)) {
        // A view's window is erased with the window colour (COLOR_WINDOW) before it draws.
        pWidget->setBackgroundRole(QPalette::Base);
        pWidget->setAutoFillBackground(true);
        pWidget->setFocusPolicy(Qt::StrongFocus);
        CViewActivator::Install();
    }
    return TRUE;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* pSender, LPARAM /*lHint*/, CObject* /*pHint*/)
{
    if (pSender != this)
        Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* /*pDeactiveView*/)
{
    if (bActivate && pActivateView == this) {
        CWnd* pFocus = GetFocus();
        if (pFocus != this && !IsChild(pFocus))
            SetFocus();
    }
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::PostNcDestroy()
{
    delete this;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    if (CFrameWnd* pFrame = GetParentFrame())
        if (pFrame->GetActiveView() == this)
            pFrame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}
