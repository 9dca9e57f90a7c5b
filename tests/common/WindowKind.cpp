// How the window system is asked to show a top-level window, for the tests of window styles.
#include "common/TestSupport.h"

#include "afx/afxwin.h"

#include <QApplication>
#include <QWidget>

std::string AfxTestWindowKind(CWnd* pWnd)
{
    CRect rect;
    pWnd->GetWindowRect(&rect);
    QWidget* pWidget = QApplication::widgetAt(rect.CenterPoint().x, rect.CenterPoint().y);
    if (!pWidget)
        return "not shown";
    const Qt::WindowFlags flags = pWidget->window()->windowFlags();
    std::string kind;
    switch (pWidget->window()->windowType()) {
    case Qt::ToolTip:
        kind = "tip";
        break;
    case Qt::Popup:
        kind = "popup";
        break;
    case Qt::Tool:
        kind = "tool";
        break;
    case Qt::Window:
    case Qt::Dialog:
        kind = "window";
        break;
    default:
        kind = "other";
        break;
    }
    if (flags.testFlag(Qt::FramelessWindowHint))
        kind += " frameless";
    if (flags.testFlag(Qt::WindowDoesNotAcceptFocus) || pWidget->window()->testAttribute(Qt::WA_ShowWithoutActivating))
        kind += " unfocused";
    return kind;
}
