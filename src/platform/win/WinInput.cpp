// Synthesised keyboard and mouse input.
#include "win/WinInput.h"

#include "afx/AfxWndKeysPrivate.h"
#include "win/WinInputInternal.h"
#include "win/WinSystem.h"
#include "win/WinTime.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace {

// What the synthesised devices hold down, and where their pointer is.
struct InputState
{
    QPoint ptCursor;
    bool bHaveCursor = false;
    Qt::MouseButtons buttons;
    // The widget that took the press; it keeps receiving mouse events while a button is held, and
    // QPointer turns null if the widget is destroyed meanwhile.
    QPointer<QWidget> pPressTarget;
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;
    // The last press, to follow it with a double-click event as a window system does.
    Qt::MouseButton lastButton = Qt::NoButton;
    quint64 nLastPressTime = 0;
    QPoint ptLastPress;
    // Set when the last press completed a double click, so that a third quick press starts a new
    // pair instead of making another double.
    bool bLastWasDouble = false;
};

// The input being put in: its time (0 for now) and the device its extra information names.
struct CurrentInput
{
    quint64 nTime = 0;
    const QPointingDevice* pDevice = nullptr;
};
// Mouse fills this before it sends anything; InputTime and SendMouse read it, so they need no
// extra parameters.
CurrentInput g_current;

quint64 InputTime()
{
    return g_current.nTime ? g_current.nTime : GetTickCount64();
}

// Pen and touch drivers put their mouse input in with these signatures (low 7 bits free).
const QPointingDevice* DeviceOfExtraInfo(ULONG_PTR dwExtraInfo)
{
    // The mask drops the low 7 bits, leaving bit 7 to tell the two signatures apart: 0xFF515783
    // becomes 0xFF515780 and selects the touch device.
    switch (static_cast<uint32_t>(dwExtraInfo) & 0xFFFFFF80u) {
    case 0xFF515700u:
        return AfxSyntheticPenDevice();
    case 0xFF515780u:
        return AfxSyntheticTouchDevice();
    default:
        return QPointingDevice::primaryPointingDevice();
    }
}

// Seeds the tracked pointer from the real cursor on first use. From then on the position changes
// only through moves and SetCursorPos.
InputState& State()
{
    static InputState state;
    if (!state.bHaveCursor) {
        state.ptCursor = QCursor::pos();
        state.bHaveCursor = true;
    }
    return state;
}

Qt::KeyboardModifiers Modifiers()
{
    const InputState& state = State();
    Qt::KeyboardModifiers modifiers;
    if (state.bShift)
        modifiers |= Qt::ShiftModifier;
    if (state.bControl)
        modifiers |= Qt::ControlModifier;
    if (state.bAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// A widget that has grabbed the mouse comes first, then the pressed widget while a button is down,
// so a drag stays with it outside its bounds. Otherwise the widget under the pointer is taken,
// which is null when the point lies on no widget of this application.
QWidget* MouseTarget()
{
    InputState& state = State();
    if (QWidget* pGrabber = QWidget::mouseGrabber())
        return pGrabber;
    if (state.buttons != Qt::NoButton && state.pPressTarget)
        return state.pPressTarget.data();
    return QApplication::widgetAt(state.ptCursor);
}

// Delivers synchronously, so handlers have run by the time it returns. The event takes its held
// buttons from the state, so callers change that first: a press includes its own button there and
// a release no longer does.
bool SendMouse(QEvent::Type type, Qt::MouseButton button, quint64 nTimestamp)
{
    QWidget* pTarget = MouseTarget();
    if (!pTarget)
        return false;
    InputState& state = State();
    const QPointF ptGlobal(state.ptCursor);
    const QPointF ptLocal = pTarget->mapFromGlobal(ptGlobal);
    QMouseEvent event(type, ptLocal, pTarget->window()->mapFromGlobal(ptGlobal), ptGlobal, button, state.buttons,
                      Modifiers(), g_current.pDevice ? g_current.pDevice : QPointingDevice::primaryPointingDevice());
    event.setTimestamp(nTimestamp);
    QApplication::sendEvent(pTarget, &event);
    return true;
}

bool SendMouse(QEvent::Type type, Qt::MouseButton button)
{
    return SendMouse(type, button, InputTime());
}

bool Press(Qt::MouseButton button)
{
    InputState& state = State();
    state.buttons |= button;
    // Without a grabber each press picks its target anew; under a grabber an existing target is
    // kept.
    if (!state.pPressTarget || QWidget::mouseGrabber() == nullptr)
        state.pPressTarget = QApplication::widgetAt(state.ptCursor);
    const quint64 nNow = InputTime();
    const QStyleHints* pHints = QGuiApplication::styleHints();
    // With an interval of 400 ms, presses of one button at 1000 and 1300 on the same spot make a
    // double click, while a third at 1500 counts as single. An earlier time than the last press
    // wraps to a huge unsigned difference and so gives no double.
    const bool bDouble = button == state.lastButton && !state.bLastWasDouble &&
                         nNow - state.nLastPressTime <= static_cast<quint64>(pHints->mouseDoubleClickInterval()) &&
                         std::abs(state.ptCursor.x() - state.ptLastPress.x()) <= pHints->mouseDoubleClickDistance() &&
                         std::abs(state.ptCursor.y() - state.ptLastPress.y()) <= pHints->mouseDoubleClickDistance();
    // Recorded before the events go out, because a handler may itself put in more input before
    // SendMouse returns.
    state.lastButton = button;
    state.nLastPressTime = nNow;
    state.ptLastPress = state.ptCursor;
    state.bLastWasDouble = bDouble;
    // The double click carries its press's time, as the window system stamps both: windows
    // tell by it which press the double click belongs to.
    if (!SendMouse(QEvent::MouseButtonPress, button, nNow))
        return false;
    if (bDouble)
        SendMouse(QEvent::MouseButtonDblClick, button, nNow);
    return true;
}

bool Release(Qt::MouseButton button)
{
    InputState& state = State();
    // The release handler may destroy the widget; the QPointer is then null and the context menu
    // request below is skipped.
    QPointer<QWidget> pTarget = MouseTarget();
    state.buttons &= ~button;
    const bool bSent = SendMouse(QEvent::MouseButtonRelease, button);
    if (state.buttons == Qt::NoButton)
        state.pPressTarget.clear();
    // The right button's release asks for the context menu, as it does on Windows.
    if (bSent && button == Qt::RightButton && pTarget) {
        const QPoint ptLocal = pTarget->mapFromGlobal(state.ptCursor);
        QContextMenuEvent event(QContextMenuEvent::Mouse, ptLocal, state.ptCursor, Modifiers());
        QApplication::sendEvent(pTarget.data(), &event);
    }
    return bSent;
}

// nDelta goes out as the vertical angle delta, where 120 is one notch. A pressed widget gets no
// preference here: without a grabber the wheel goes to whatever lies under the pointer.
bool Wheel(int nDelta)
{
    InputState& state = State();
    QWidget* pTarget = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : QApplication::widgetAt(state.ptCursor);
    if (!pTarget)
        return false;
    const QPointF ptGlobal(state.ptCursor);
    QWheelEvent event(pTarget->mapFromGlobal(ptGlobal), ptGlobal, QPoint(), QPoint(0, nDelta), state.buttons,
                      Modifiers(), Qt::NoScrollPhase, false);
    event.setTimestamp(GetTickCount64());
    QApplication::sendEvent(pTarget, &event);
    return true;
}

bool Mouse(const MOUSEINPUT& input)
{
    g_current = CurrentInput{input.time, DeviceOfExtraInfo(input.dwExtraInfo)};
    InputState& state = State();
    bool bDelivered = true;
    // The move comes before buttons and wheel, so an entry that combines a move with a press
    // clicks at the new position.
    if (input.dwFlags & MOUSEEVENTF_MOVE) {
        if (input.dwFlags & MOUSEEVENTF_ABSOLUTE) {
            // 0..65535 spans the primary screen.
            const QRect rcScreen =
                QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1, 1);
            // On a screen 1920 pixels wide, dx 32768 gives 960 and 65535 gives 1919, so the result
            // stays on the screen.
            state.ptCursor = QPoint(rcScreen.left() + static_cast<int>(input.dx * rcScreen.width() / 65536),
                                    rcScreen.top() + static_cast<int>(input.dy * rcScreen.height() / 65536));
        } else {
            state.ptCursor += QPoint(input.dx, input.dy);
        }
        QCursor::setPos(state.ptCursor);
        bDelivered = SendMouse(QEvent::MouseMove, Qt::NoButton);
    }
    const struct
    {
        DWORD dwDown;
        DWORD dwUp;
        Qt::MouseButton button;
    } kButtons[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, Qt::LeftButton},
                    {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, Qt::RightButton},
                    {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, Qt::MiddleButton}};
    for (const auto& row : kButtons) {
        // Press and Release stand left of && so that they still run after an earlier step of the
        // entry has failed.
        if (input.dwFlags & row.dwDown)
            bDelivered = Press(row.button) && bDelivered;
        if (input.dwFlags & row.dwUp)
            bDelivered = Release(row.button) && bDelivered;
    }
    // mouseData is unsigned, and the signed cast recovers backward turns: 0xFFFFFF88 becomes -120.
    if (input.dwFlags & MOUSEEVENTF_WHEEL)
        bDelivered = Wheel(static_cast<int>(static_cast<int32_t>(input.mouseData))) && bDelivered;
    return bDelivered;
}

bool Keyboard(const KEYBDINPUT& input)
{
    InputState& state = State();
    const bool bUp = (input.dwFlags & KEYEVENTF_KEYUP) != 0;
    int nQtKey = 0;
    bool bKeypad = false;
    QString strText;
    // Here wScan holds one UTF-16 unit, not a scan code, and the Qt key stays 0. A character
    // outside the basic plane needs two entries.
    if (input.dwFlags & KEYEVENTF_UNICODE) {
        strText = QString(QChar(static_cast<char16_t>(input.wScan)));
    } else {
        nQtKey = AfxQtKeyFromVirtualKey(input.wVk, &bKeypad);
        // Modifier keys update the shared state and carry no text. This happens before Modifiers()
        // is read, so a Shift press reports Shift as held and its release does not.
        switch (nQtKey) {
        case Qt::Key_Shift:
            state.bShift = !bUp;
            break;
        case Qt::Key_Control:
            state.bControl = !bUp;
            break;
        case Qt::Key_Alt:
            state.bAlt = !bUp;
            break;
        default:
            strText = AfxTextOfVirtualKey(input.wVk, state.bShift, state.bControl);
            break;
        }
    }
    // An open popup (a menu) takes the keys, as the window system gives them to it.
    QWidget* pTarget = QApplication::activePopupWidget();
    if (pTarget && pTarget->focusWidget())
        pTarget = pTarget->focusWidget();
    if (!pTarget)
        pTarget = QApplication::focusWidget();
    if (!pTarget)
        pTarget = QApplication::activeWindow();
    // The modifier state has already changed by now, so later input sees it even though this key
    // reached no widget.
    if (!pTarget)
        return false;
    Qt::KeyboardModifiers modifiers = Modifiers();
    if (bKeypad)
        modifiers |= Qt::KeypadModifier;
    // The scan code as X11 gives it (evdev code + 8), so readers see a plausible value.
    const quint32 nScanCode = input.wScan ? input.wScan + 8u : 0u;
    QKeyEvent event(bUp ? QEvent::KeyRelease : QEvent::KeyPress, nQtKey, modifiers, nScanCode, input.wVk, 0, strText);
    event.setTimestamp(GetTickCount64());
    QApplication::sendEvent(pTarget, &event);
    return true;
}

} // namespace

Qt::KeyboardModifiers AfxSyntheticModifiers()
{
    return Modifiers();
}

// Entries run in order, and one that fails does not stop the rest; the result counts those
// delivered. A cbSize other than the size of INPUT rejects the whole batch, since the array could
// not be stepped through correctly.
UINT SendInput(UINT cInputs, LPINPUT pInputs, int cbSize)
{
    if (!pInputs || cbSize != static_cast<int>(sizeof(INPUT)))
        return 0;
    UINT nDelivered = 0;
    for (UINT i = 0; i < cInputs; ++i) {
        const INPUT& input = pInputs[i];
        const bool bDelivered = input.type == INPUT_MOUSE      ? Mouse(input.mi)
                                : input.type == INPUT_KEYBOARD ? Keyboard(input.ki)
                                                               : false;
        if (bDelivered)
            ++nDelivered;
    }
    return nDelivered;
}

// Moves the tracked pointer along with the real one, so later relative moves and clicks start
// here. It sends no move event of its own.
BOOL SetCursorPos(int X, int Y)
{
    InputState& state = State();
    state.ptCursor = QPoint(X, Y);
    QCursor::setPos(state.ptCursor);
    return TRUE;
}
