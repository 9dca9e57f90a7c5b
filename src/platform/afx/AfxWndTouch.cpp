// Fingers on a window that takes touch: one is the left mouse button, two make gestures.
#include "afx/AfxWndTouchPrivate.h"

#include "afx/AfxWndStatePrivate.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWidget>

#include <cmath>

namespace {

// Turns the touch events of a window into left-button mouse events or gesture messages. Event
// follows up to two fingers and moves a phase along between calls: the first press holds, then a
// lift or a drag makes it a mouse, while a second finger makes it a pair that ends as a tap or
// starts moving as zoom and pan. After a lift the rest of the touch is ignored until it ends,
// which returns the phase to idle. Mouse events leave through the caller's sink and gestures
// through Send; either may close the window.
ULONGLONG Spread(const QPointF& a, const QPointF& b)
{
    return static_cast<ULONGLONG>(std::lround(std::hypot(a.x() - b.x(), a.y() - b.y())));
}

// Rounded to whole pixels so that Event can compare centres exactly without jitter below a pixel
// counting as a pan: 10 and 13 give 11.5, then 12.
QPointF Centre(const QPointF& a, const QPointF& b)
{
    return QPointF(std::round((a.x() + b.x()) / 2), std::round((a.y() + b.y()) / 2));
}

// Adds the horizontal and vertical distances: 6 across and 4 down count as 10, which reaches a
// drag distance of 10.
bool Moved(const QPointF& now, const QPointF& start)
{
    const QStyleHints* pHints = QGuiApplication::styleHints();
    return (now - start).manhattanLength() >= (pHints ? pHints->startDragDistance() : 10);
}

} // namespace

// Accepts a null state and answers false, so callers can pass a fresh lookup directly. The range
// test also keeps the index into m_gestures from going below zero.
bool AfxTouchGestures::Wants(const CWndState* pState, DWORD dwID) const
{
    if (!pState || dwID < GID_ZOOM || dwID > GID_PRESSANDTAP)
        return false;
    const GESTURECONFIG& config = pState->m_gestures[dwID - GID_ZOOM];
    return (config.dwWant & GC_ALLGESTURES) != 0;
}

void AfxTouchGestures::Send(CWndState* pState, DWORD dwID, DWORD dwFlags, const QPointF& global, ULONGLONG ullArguments)
{
    // The window may have closed during an earlier message; the gesture is then dropped and uses
    // up no sequence number.
    if (!pState)
        return;
    GESTUREINFO info{};
    info.dwID = dwID;
    info.dwFlags = dwFlags;
    info.ptsLocation = POINTS{static_cast<SHORT>(std::lround(global.x())), static_cast<SHORT>(std::lround(global.y()))};
    info.dwSequenceID = ++m_dwSequence;
    info.ullArguments = ullArguments;
    AfxSendGesture(pState->m_hWnd, info);
}

// bDown says whether the left button is held once the event has happened: true for a press or
// move, false for a release.
void AfxTouchGestures::Mouse(QTouchEvent* pEvent, int nType, const QPointF& global, const MouseSink& mouse, bool bDown)
{
    const QWidget* pWidget = m_pWidget.data();
    const QPointF local = pWidget ? QPointF(pWidget->mapFromGlobal(global)) : global;
    const QPointF scene = pWidget && pWidget->window() ? QPointF(pWidget->window()->mapFromGlobal(global)) : global;
    const Qt::MouseButtons buttons = bDown ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
    // Qt names no causing button for a move; the held one appears in buttons only.
    const Qt::MouseButton button = nType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(static_cast<QEvent::Type>(nType), local, scene, global, button, buttons, pEvent->modifiers(),
                      pEvent->pointingDevice());
    event.setTimestamp(pEvent->timestamp());
    // The event lives on the stack, so the sink must be finished with it when it returns.
    mouse(&event);
}

// Sends the last stored centre and spread, so Event must store the new ones first. Each Send gets
// a new lookup because the handler of the zoom's end may close the window.
void AfxTouchGestures::EndMoving(HWND hWnd)
{
    if (m_bZoomBegun)
        Send(AfxLookupWindow(hWnd), GID_ZOOM, GF_END, m_lastCentre, m_nLastSpread);
    if (m_bPanBegun)
        Send(AfxLookupWindow(hWnd), GID_PAN, GF_END, m_lastCentre, m_nLastSpread);
    m_bZoomBegun = m_bPanBegun = false;
}

bool AfxTouchGestures::Event(CWndState* pState, QTouchEvent* pEvent, const MouseSink& mouse)
{
    if (!pState || !pState->m_bGestureConfigSet)
        return false;
    // Qt sends no further updates of a touch whose begin was not accepted.
    pEvent->accept();
    // A handler may close the window: its state is looked up again after every message.
    const HWND hWnd = pState->m_hWnd;
    m_pWidget = pState->m_pWidget;
    auto state = [hWnd] { return AfxLookupWindow(hWnd); };
    // A cancelled touch counts as both fingers lifted, whatever its points say.
    bool bFirstUp = pEvent->type() == QEvent::TouchCancel, bSecondUp = bFirstUp;
    for (const QEventPoint& point : pEvent->points()) {
        const QPointF global = point.globalPosition();
        const bool bUp = point.state() == QEventPoint::State::Released;
        if (point.id() == m_nFirst && m_phase != Phase::Idle) {
            m_first = global;
            bFirstUp = bFirstUp || bUp;
        } else if (point.id() == m_nSecond && m_nSecond >= 0) {
            m_second = global;
            bSecondUp = bSecondUp || bUp;
        } else if (point.state() == QEventPoint::State::Pressed) {
            // Nothing is sent for the first press yet, since a second finger may still make it a
            // gesture.
            if (m_phase == Phase::Idle) {
                m_nFirst = point.id();
                m_first0 = m_first = global;
                m_phase = Phase::Held;
            } else if (m_phase == Phase::Held &&
                       (Wants(pState, GID_ZOOM) || Wants(pState, GID_PAN) || Wants(pState, GID_PRESSANDTAP) ||
                        Wants(pState, GID_TWOFINGERTAP) || Wants(pState, GID_ROTATE))) {
                m_nSecond = point.id();
                m_second0 = m_second = global;
                m_phase = Phase::Two;
                // pState is still valid, as no message has gone out during this call; from here on
                // only state() is used.
                Send(pState, GID_BEGIN, GF_BEGIN, Centre(m_first, m_second), Spread(m_first, m_second));
            }
        }
    }
    switch (m_phase) {
    case Phase::Held:
        if (bFirstUp) {
            // A lift while held is a tap: the press withheld so far is sent now, at the place
            // first touched, followed by its release.
            Mouse(pEvent, QEvent::MouseButtonPress, m_first0, mouse, true);
            if (m_first != m_first0 && state())
                Mouse(pEvent, QEvent::MouseMove, m_first, mouse, true);
            if (state())
                Mouse(pEvent, QEvent::MouseButtonRelease, m_first, mouse, false);
            m_phase = Phase::Ignored;
        } else if (Moved(m_first, m_first0)) {
            // The press goes to where the finger came down, so a drag picks up what was touched
            // and not what lies a drag distance away.
            Mouse(pEvent, QEvent::MouseButtonPress, m_first0, mouse, true);
            if (state())
                Mouse(pEvent, QEvent::MouseMove, m_first, mouse, true);
            m_phase = Phase::Mouse;
        }
        break;
    case Phase::Mouse:
        Mouse(pEvent, bFirstUp ? QEvent::MouseButtonRelease : QEvent::MouseMove, m_first, mouse, !bFirstUp);
        if (bFirstUp)
            m_phase = Phase::Ignored;
        break;
    case Phase::Two:
        // Tested before movement, so a lift in this phase makes a tap. The second finger lifted
        // alone is a press and tap; otherwise it is a two-finger tap.
        if (bFirstUp || bSecondUp) {
            if (bSecondUp && !bFirstUp) {
                if (Wants(state(), GID_PRESSANDTAP)) {
                    const QPointF offset = m_second - m_first;
                    // Packs the second finger's offset from the first, x in the low word and y in
                    // the high one; a negative offset keeps its 16-bit pattern.
                    Send(state(), GID_PRESSANDTAP, 0, m_first,
                         MAKELONG(static_cast<WORD>(std::lround(offset.x())),
                                  static_cast<WORD>(std::lround(offset.y()))));
                }
            } else if (Wants(state(), GID_TWOFINGERTAP)) {
                Send(state(), GID_TWOFINGERTAP, 0, Centre(m_first, m_second), Spread(m_first, m_second));
            }
            Send(state(), GID_END, GF_END, Centre(m_first, m_second), Spread(m_first, m_second));
            m_phase = Phase::Ignored;
            break;
        }
        if (!Moved(m_first, m_first0) && !Moved(m_second, m_second0))
            break;
        // The gestures start where the fingers were put down, each once its own measure
        // changes: a pinch about a still centre is no pan.
        m_phase = Phase::Moving;
        m_nLastSpread = Spread(m_first0, m_second0);
        m_lastCentre = Centre(m_first0, m_second0);
        // The event that passes the drag distance is itself reported as the first movement.
        [[fallthrough]];
    case Phase::Moving: {
        // Fingers at (100,100) and (200,100), the second moving to (220,100): spread goes from 100
        // to 120 and centre x from 150 to 160, so zoom and pan both begin with the old values and
        // then send the new ones.
        const ULONGLONG nSpread = Spread(m_first, m_second);
        const QPointF centre = Centre(m_first, m_second);
        if (nSpread != m_nLastSpread && Wants(state(), GID_ZOOM)) {
            if (!m_bZoomBegun) {
                m_bZoomBegun = true;
                Send(state(), GID_ZOOM, GF_BEGIN, m_lastCentre, m_nLastSpread);
            }
            Send(state(), GID_ZOOM, 0, centre, nSpread);
        }
        if (centre != m_lastCentre && Wants(state(), GID_PAN)) {
            if (!m_bPanBegun) {
                m_bPanBegun = true;
                Send(state(), GID_PAN, GF_BEGIN, m_lastCentre, m_nLastSpread);
            }
            Send(state(), GID_PAN, 0, centre, nSpread);
        }
        m_nLastSpread = nSpread;
        m_lastCentre = centre;
        if (bFirstUp || bSecondUp) {
            EndMoving(hWnd);
            Send(state(), GID_END, GF_END, centre, nSpread);
            m_phase = Phase::Ignored;
        }
        break;
    }
    case Phase::Idle:
    case Phase::Ignored:
        break;
    }
    // Closes what is still open when no tracked finger was reported as released; phases already
    // closed above are Ignored by now, so no end is sent twice.
    if (pEvent->type() == QEvent::TouchEnd || pEvent->type() == QEvent::TouchCancel) {
        if (m_phase == Phase::Mouse)
            Mouse(pEvent, QEvent::MouseButtonRelease, m_first, mouse, false);
        else if (m_phase == Phase::Moving || m_phase == Phase::Two) {
            EndMoving(hWnd);
            Send(state(), GID_END, GF_END, Centre(m_first, m_second), Spread(m_first, m_second));
        }
        m_phase = Phase::Idle;
        m_nFirst = m_nSecond = -1;
    }
    // Also true when nothing was sent, as while a finger is merely held.
    return true;
}
