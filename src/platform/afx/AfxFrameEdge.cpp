// Frame edge windows: the window rides in a fixed bar of the main window's toolbar area.
#include "afx/AfxFrameEdge.h"

#include "afx/AfxWnd.h"
#include "afx/AfxWndPrivate.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolBar>

namespace {

QToolBar* HostOf(QWidget* pWidget)
{
    return pWidget ? qobject_cast<QToolBar*>(pWidget->parentWidget()) : nullptr;
}

} // namespace

BOOL AfxPlaceAtFrameEdge(CWnd* pWnd, CWnd* pFrame, BOOL bTop)
{
    QWidget* pWidget = AfxGetWidget(pWnd);
    auto* pMain = qobject_cast<QMainWindow*>(AfxGetWidget(pFrame));
    if (!pWidget || !pMain)
        return FALSE;
    if (HostOf(pWidget))
        return TRUE;
    const Qt::ToolBarArea area = bTop ? Qt::TopToolBarArea : Qt::BottomToolBarArea;
    // A row of its own, so that it spans the frame whatever other bars share the area.
    pMain->addToolBarBreak(area);
    auto* pHost = new QToolBar(pMain);
    pHost->setMovable(false);
    pHost->setFloatable(false);
    pHost->setContentsMargins(0, 0, 0, 0);
    pHost->layout()->setContentsMargins(0, 0, 0, 0);
    pMain->addToolBar(area, pHost);
    pWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pHost->addWidget(pWidget);
    QObject::connect(pWidget, &QObject::destroyed, pHost, &QObject::deleteLater);
    pHost->hide();
    return TRUE;
}

void AfxShowAtFrameEdge(CWnd* pWnd, BOOL bShow, int nHeight)
{
    QWidget* pWidget = AfxGetWidget(pWnd);
    if (!pWidget)
        return;
    if (nHeight > 0)
        pWidget->setFixedHeight(nHeight);
    if (QToolBar* pHost = HostOf(pWidget))
        pHost->setVisible(bShow != FALSE);
    pWnd->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
}
