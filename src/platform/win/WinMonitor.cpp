// The monitors of the desktop and their work areas.
#include "win/WinMonitor.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

// A RECT's right and bottom lie one past the last pixel, while QRect built from two corners
// includes both. {0, 0, 1920, 1080} becomes the corners (0, 0) and (1919, 1079), still 1920 wide.
QRect ToQRect(const RECT& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

RECT ToRect(const QRect& rect)
{
    return RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
}

// One above the screen's index, so the first screen's handle is not null and an index of -1 (not
// found) becomes the null handle.
HMONITOR HandleOf(qsizetype nIndex)
{
    return reinterpret_cast<HMONITOR>(static_cast<intptr_t>(nIndex + 1));
}

QScreen* ScreenOf(HMONITOR hMonitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const intptr_t nIndex = reinterpret_cast<intptr_t>(hMonitor) - 1;
    return nIndex >= 0 && nIndex < screens.size() ? screens[nIndex] : nullptr;
}

// An axis on which the rectangles overlap adds 0. The 64-bit casts come before the subtraction, so
// far-apart coordinates do not overflow an int.
qint64 DistanceSquared(const QRect& a, const QRect& b)
{
    const qint64 dx = std::max<qint64>({0, qint64(b.left()) - a.right(), qint64(a.left()) - b.right()});
    const qint64 dy = std::max<qint64>({0, qint64(b.top()) - a.bottom(), qint64(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags)
{
    if (!lprc || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    // With only a QCoreApplication there are no screens to ask for, hence the test above.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    const QRect rect = ToQRect(*lprc);
    qsizetype nBest = -1;
    qint64 nBestArea = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect overlap = screens[i]->geometry().intersected(rect);
        const qint64 nArea = qint64(overlap.width()) * overlap.height();
        // Strictly greater: of screens with equal overlap the first in the list wins. An empty
        // rectangle overlaps none and goes on to dwFlags.
        if (!overlap.isEmpty() && nArea > nBestArea) {
            nBest = i;
            nBestArea = nArea;
        }
    }
    if (nBest >= 0)
        return HandleOf(nBest);
    if (dwFlags == MONITOR_DEFAULTTOPRIMARY)
        return HandleOf(screens.indexOf(QGuiApplication::primaryScreen()));
    if (dwFlags != MONITOR_DEFAULTTONEAREST)
        return nullptr;
    qint64 nNearest = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const qint64 nDistance = DistanceSquared(screens[i]->geometry(), rect);
        if (nDistance < nNearest) {
            nNearest = nDistance;
            nBest = i;
        }
    }
    return HandleOf(nBest);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    // One pixel wide and high, since an empty rectangle would overlap no screen. With a screen of
    // x 0 to 1919, x = 1920 belongs to its right-hand neighbour.
    const RECT rect{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRect(&rect, dwFlags);
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    // The caller sets cbSize before the call; on every failure the structure is left as it was.
    if (!lpmi || lpmi->cbSize != sizeof(MONITORINFO) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return FALSE;
    QScreen* pScreen = ScreenOf(hMonitor);
    if (!pScreen)
        return FALSE;
    lpmi->rcMonitor = ToRect(pScreen->geometry());
    lpmi->rcWork = ToRect(pScreen->availableGeometry());
    lpmi->dwFlags = pScreen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
