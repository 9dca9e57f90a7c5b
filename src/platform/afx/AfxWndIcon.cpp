// Window class icons over the widgets' window icons.
#include "afx/AfxWndIcon.h"

#include "afx/AfxGdiPrivate.h"
#include "afx/AfxWndPrivate.h"

#include <QApplication>
#include <QIcon>

#include <map>
#include <utility>

ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex)
{
    if (nIndex != GCLP_HICON && nIndex != GCLP_HICONSM)
        return 0;
    QWidget* pWidget = AfxWidgetFromHandle(hWnd);
    if (!pWidget)
        return 0;
    const QIcon icon = pWidget->windowIcon();
    if (icon.isNull())
        return 0;
    const int nSize = nIndex == GCLP_HICONSM ? 16 : 32;
    // One handle per picture and size, as a class holds one icon for all its windows.
    static std::map<std::pair<qint64, int>, HICON> handles;
    HICON& hIcon = handles[{icon.cacheKey(), nSize}];
    if (!hIcon)
        hIcon = AfxIconFromQIcon(icon, nSize);
    return reinterpret_cast<ULONG_PTR>(hIcon);
}

ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    QWidget* pWidget = AfxWidgetFromHandle(hWnd);
    if (!pWidget || (nIndex != GCLP_HICON && nIndex != GCLP_HICONSM))
        return 0;
    const ULONG_PTR previous = GetClassLongPtr(hWnd, nIndex);
    const AfxIconData* pIcon = AfxIconLookup(reinterpret_cast<HICON>(dwNewLong));
    pWidget->setWindowIcon(pIcon ? pIcon->icon : QIcon());
    return previous;
}
