// What the pickers' and colour button's popups tell the control that opened them.
#include "controls/PickerMessages.h"

#include "win/WinMonitor.h"

// Flips the popup above its control if it then fits entirely, and otherwise shifts it. The left
// and top edges are corrected last, so they win for a popup larger than the work area. Without
// monitor data it stays put.
CRect FitPopupToScreen(const CRect& rcPopup, const CRect& rcControl)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfo(MonitorFromRect(&rcControl, MONITOR_DEFAULTTONEAREST), &info))
        return rcPopup;
    const CRect work(info.rcWork);
    CRect rc = rcPopup;
    if (rc.bottom > work.bottom && rcControl.top - rc.Height() >= work.top)
        rc.OffsetRect(0, rcControl.top - rc.Height() - rc.top);
    if (rc.right > work.right)
        rc.OffsetRect(work.right - rc.right, 0);
    if (rc.left < work.left)
        rc.OffsetRect(work.left - rc.left, 0);
    if (rc.top < work.top)
        rc.OffsetRect(0, work.top - rc.top);
    return rc;
}
