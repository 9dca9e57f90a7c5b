// How the window system is asked to show a top-level window, and where the modal window up
// is, for the tests of window styles and owners.
#include "common/TestSupport.h"

#include "afx/afxwin.h"

#include <QApplication>
#include <QWidget>

std::string AfxTestWindowKind(CWnd* pWnd)
{
    // The window is found by hit-testing the centre of its screen rectangle, so the result
    // describes whatever widget is on top at that point. A hidden window yields "not shown" only
    // when no other widget of the program lies there.
    CRect rect;
    pWnd->GetWindowRect(&rect);
    QWidget* pWidget = QApplication::widgetAt(rect.CenterPoint().x, rect.CenterPoint().y);
    if (!pWidget)
        return "not shown";
    // The hit widget may be a child; the flags that count are those of its top-level window.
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

bool AfxTestModalWindowRect(RECT* pRect)
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pModal || !pModal->isVisible())
        return false;
    const QRect rect = pModal->frameGeometry();
    *pRect = RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    return true;
}

bool AfxTestCloseModalWindow()
{
    QWidget* pModal = QApplication::activeModalWidget();
    // close() also returns false when the window refuses to close.
    return pModal && pModal->close();
}
