#pragma once
// What the benches that drive windows wait on: everything queued before has been handled.
#include "afx/afxwin.h"

namespace bench {

inline constexpr UINT kFlushMessage = WM_APP + 77;

// Handles what is queued: a message posted behind it arrives last.
class CFlushWnd : public CWnd
{
public:
    bool m_bArrived = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kFlushMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        m_bArrived = true;
        return 0;
    }
};

// Three rounds: what the handling of one round posts is handled in the next.
inline void ProcessEvents()
{
    CFlushWnd flush;
    if (!flush.CreateEx(0, nullptr, u"flush", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr))
        return;
    for (int i = 0; i < 3; ++i) {
        flush.m_bArrived = false;
        flush.PostMessage(kFlushMessage);
        while (!flush.m_bArrived && AfxPumpMessage())
            ;
    }
    flush.DestroyWindow();
}

} // namespace bench
