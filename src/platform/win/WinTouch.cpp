// Synthesised touch input, and the pen and touch devices of synthesised input.
#include "win/WinTouch.h"

#include "win/WinInputInternal.h"
#include "win/WinTime.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>

#include <map>

namespace {

// One touch sequence, from the first contact down to the last one up. The target and the choice
// between touch and mouse are made at its start and hold until contacts is empty again.
struct TouchState
{
    // Still 0 before InitializeTouchInjection, which makes InjectTouchInput refuse everything
    // until then.
    UINT32 nMaxCount = 0;
    std::map<UINT32, QPointF> contacts; // down now, by id
    // Becomes null by itself if a handler destroys the widget, so it is tested again before use.
    QPointer<QWidget> pTarget;
    bool bTouch = false; // the target takes touch; else the first contact is the mouse
    // The id of the contact that began the sequence, the only one that can act as the mouse.
    UINT32 nPrimary = 0;
};

TouchState& State()
{
    static TouchState state;
    return state;
}

// Starts with the widget itself and climbs its parents; null when none of them takes touch.
QWidget* TouchTaker(QWidget* pWidget)
{
    for (; pWidget; pWidget = pWidget->parentWidget())
        if (pWidget->testAttribute(Qt::WA_AcceptTouchEvents))
            return pWidget;
    return nullptr;
}

void SendPromotedMouse(QEvent::Type type, const QPointF& global, quint64 nTime)
{
    TouchState& state = State();
    // A widget that has grabbed the mouse gets the event wherever the contact is, as with a real
    // mouse.
    QWidget* pTarget = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : state.pTarget.data();
    if (!pTarget)
        return;
    // button is the one that changed and buttons those held afterwards: a press has left in both,
    // a move only in buttons, a release only in button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pTarget->mapFromGlobal(global), pTarget->window()->mapFromGlobal(global), global, button,
                      buttons, AfxSyntheticModifiers(), AfxSyntheticTouchDevice());
    event.setTimestamp(nTime);
    QApplication::sendEvent(pTarget, &event);
}

} // namespace

const QPointingDevice* AfxSyntheticPenDevice()
{
    // Created on first use and kept for the life of the process, so events may go on pointing to
    // it.
    static QPointingDevice* pDevice =
        new QPointingDevice(QStringLiteral("synthesised pen"), 0x5E5E01, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return pDevice;
}

const QPointingDevice* AfxSyntheticTouchDevice()
{
    static QPointingDevice* pDevice =
        new QPointingDevice(QStringLiteral("synthesised touch screen"), 0x5E5E02, QInputDevice::DeviceType::TouchScreen,
                            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    return pDevice;
}

BOOL InitializeTouchInjection(UINT32 maxCount, DWORD dwMode)
{
    if (maxCount < 1 || maxCount > 256 || dwMode < TOUCH_FEEDBACK_DEFAULT || dwMode > TOUCH_FEEDBACK_NONE)
        return FALSE;
    State().nMaxCount = maxCount;
    return TRUE;
}

// Takes one frame of contacts: checks them all, updates the state, then sends a touch event or a
// mouse event for the first contact.
BOOL InjectTouchInput(UINT32 count, const POINTER_TOUCH_INFO* contacts)
{
    TouchState& state = State();
    if (!contacts || count == 0 || count > state.nMaxCount)
        return FALSE;
    // Checked in a loop of its own, so that a bad contact refuses the frame before any state has
    // changed.
    for (UINT32 i = 0; i < count; ++i) {
        const POINTER_INFO& info = contacts[i].pointerInfo;
        const bool bKnown = state.contacts.count(info.pointerId) != 0;
        // A contact going down must have an id not yet in use; a moving, lifted or cancelled one
        // must already be down.
        if ((info.pointerFlags & POINTER_FLAG_DOWN) ? bKnown : !bKnown)
            return FALSE;
    }
    // Noted now, because the loop below fills contacts.
    const bool bBegin = state.contacts.empty();
    const POINTER_INFO& first = contacts[0].pointerInfo;
    // A time of 0 means none was given. The first contact's time serves for the whole frame.
    const quint64 nTime = first.dwTime ? first.dwTime : GetTickCount64();
    if (bBegin) {
        const QPoint ptFirst(first.ptPixelLocation.x, first.ptPixelLocation.y);
        state.pTarget = QApplication::widgetAt(ptFirst);
        // Nothing of ours lies under the first contact. No contact has been recorded yet, so the
        // next frame can begin afresh.
        if (!state.pTarget)
            return FALSE;
        state.bTouch = false;
        state.nPrimary = first.pointerId;
    }
    QList<QEventPoint> points;
    bool bPrimaryDown = false, bPrimaryUp = false, bPrimaryMoved = false;
    QPointF primary;
    for (UINT32 i = 0; i < count; ++i) {
        const POINTER_INFO& info = contacts[i].pointerInfo;
        const QPointF global(info.ptPixelLocation.x, info.ptPixelLocation.y);
        QEventPoint::State pointState = QEventPoint::State::Updated;
        if (info.pointerFlags & POINTER_FLAG_DOWN)
            pointState = QEventPoint::State::Pressed;
        else if (info.pointerFlags & (POINTER_FLAG_UP | POINTER_FLAG_CANCELED))
            pointState = QEventPoint::State::Released;
        else if (state.contacts[info.pointerId] == global)
            pointState = QEventPoint::State::Stationary;
        if (info.pointerId == state.nPrimary) {
            primary = global;
            bPrimaryDown = pointState == QEventPoint::State::Pressed;
            bPrimaryUp = pointState == QEventPoint::State::Released;
            bPrimaryMoved = pointState == QEventPoint::State::Updated;
        }
        if (pointState == QEventPoint::State::Released)
            state.contacts.erase(info.pointerId);
        else
            state.contacts[info.pointerId] = global;
        // The point's position within the target's window. Without a target the global position
        // stands in.
        const QPointF scene = state.pTarget ? QPointF(state.pTarget->window()->mapFromGlobal(global)) : global;
        points.append(QEventPoint(static_cast<int>(info.pointerId), pointState, scene, global));
    }
    const bool bEnd = state.contacts.empty();
    // The target was destroyed during the sequence. The contacts have been updated all the same,
    // so once all are lifted a new sequence can choose a new target.
    if (!state.pTarget)
        return FALSE;
    if (bBegin && TouchTaker(state.pTarget.data())) {
        // The touch goes up to the first window that takes it; when none does, its first
        // contact becomes the mouse, as the window system falls back.
        QTouchEvent event(bEnd ? QEvent::TouchEnd : QEvent::TouchBegin, AfxSyntheticTouchDevice(),
                          AfxSyntheticModifiers(), points);
        event.setTimestamp(nTime);
        // A new event counts as accepted; clearing that lets the test below show whether a widget
        // took it.
        event.setAccepted(false);
        QApplication::sendEvent(state.pTarget.data(), &event);
        auto* pTaker = qobject_cast<QWidget*>(event.target());
        if (event.isAccepted() && pTaker) {
            state.bTouch = true;
            // Later frames go straight to the widget that took the first one, even when the
            // contacts leave it.
            state.pTarget = pTaker;
        }
    } else if (state.bTouch) {
        QTouchEvent event(bEnd ? QEvent::TouchEnd : QEvent::TouchUpdate, AfxSyntheticTouchDevice(),
                          AfxSyntheticModifiers(), points);
        event.setTimestamp(nTime);
        QApplication::sendEvent(state.pTarget.data(), &event);
    }
    // Reached also in the first frame when no widget took the touch, so the press is not lost. A
    // resting first contact, or a change in other contacts only, sends no mouse event.
    if (!state.bTouch && (bPrimaryDown || bPrimaryMoved || bPrimaryUp))
        SendPromotedMouse(bPrimaryDown    ? QEvent::MouseButtonPress
                          : bPrimaryMoved ? QEvent::MouseMove
                                          : QEvent::MouseButtonRelease,
                          primary, nTime);
    // Cleared only after the release has been sent, since SendPromotedMouse takes its receiver
    // from here.
    if (bEnd)
        state.pTarget.clear();
    return TRUE;
}
