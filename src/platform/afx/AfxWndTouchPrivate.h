#pragma once
// Touch events of one window become its mouse messages and WM_GESTURE (see AfxGesture.h).
// Used by the window event filter and the default window procedure.

#include "afx/AfxGesture.h"
#include "afx/AfxWndPrivate.h"

#include <QPointF>
#include <QPointer>

#include <functional>

class CWndState;
class QMouseEvent;
class QTouchEvent;
class QWidget;

// Sends WM_GESTURE with a handle that is valid while the window handles it.
LRESULT AfxSendGesture(HWND hWnd, const GESTUREINFO& info);
// DefWindowProc's WM_GESTURE.
LRESULT AfxDefaultGesture(CWnd* pWnd, WPARAM wParam, LPARAM lParam);

class AfxTouchGestures
{
public:
    // The mouse path of the window, for one finger acting as the left button.
    using MouseSink = std::function<void(QMouseEvent*)>;

    // True when the window takes touch (it has set a gesture configuration); the event is
    // then used up.
    bool Event(CWndState* pState, QTouchEvent* pEvent, const MouseSink& mouse);

private:
    enum class Phase
    {
        Idle,    // no finger
        Held,    // one finger down, its press held back
        Mouse,   // one finger acting as the mouse
        Two,     // two fingers down, not yet moved
        Moving,  // two fingers moving: zoom and pan
        Ignored, // what is left of a finished gesture, until every finger is up
    };

    void Mouse(QTouchEvent* pEvent, int nType, const QPointF& global, const MouseSink& mouse, bool bDown);
    void Send(CWndState* pState, DWORD dwID, DWORD dwFlags, const QPointF& global, ULONGLONG ullArguments);
    void EndMoving(HWND hWnd);
    bool Wants(const CWndState* pState, DWORD dwID) const;

    QPointer<QWidget> m_pWidget;
    Phase m_phase = Phase::Idle;
    int m_nFirst = -1;
    int m_nSecond = -1;
    QPointF m_first0, m_first, m_second0, m_second; // global positions: at the press, now
    bool m_bZoomBegun = false;
    bool m_bPanBegun = false;
    ULONGLONG m_nLastSpread = 0;
    QPointF m_lastCentre;
    DWORD m_dwSequence = 0;
};
