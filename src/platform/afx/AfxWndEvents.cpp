// Widget events become window messages; posted messages, timers and the quit request go
// through one dispatcher object on the user-interface thread.

#include "afx/AfxDialogPrivate.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxWnd.h"

#include "afx/AfxWinApp.h"
#include "afx/AfxWndKeysPrivate.h"
#include "afx/AfxWndStatePrivate.h"
#include "afx/AfxWndTouchPrivate.h"
#include "win/WinInputInternal.h"
#include "win/WinSystem.h"
#include "win/WinTime.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <map>

struct HDROP__
{
    std::vector<CString> files;
    POINT pt;
};

namespace {

constexpr QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D1);
constexpr QEvent::Type kQuitEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D2);
constexpr UINT kAltModifier = 0x10000u;

class PostedMessageEvent : public QEvent
{
public:
    PostedMessageEvent(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
        : QEvent(kPostedMessageEvent), m_hWnd(hWnd), m_nMsg(nMsg), m_wParam(wParam), m_lParam(lParam)
    {}
    HWND m_hWnd;
    UINT m_nMsg;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

class QuitEvent : public QEvent
{
public:
    explicit QuitEvent(int nCode) : QEvent(kQuitEvent), m_nCode(nCode) {}
    int m_nCode;
};

struct TimerEntry
{
    HWND hWnd;
    UINT_PTR nIDEvent;
    TIMERPROC pfnTimer;
    UINT nElapse;
};

std::atomic<QObject*> g_pDispatcher{nullptr};
std::atomic<unsigned> g_nActivity{0};
std::exception_ptr g_escapedException;
bool g_bRunLoopActive = false;
bool g_bQuitting = false;
bool g_bQuitPending = false;
int g_nQuitCode = 0;
thread_local UINT t_nKeyModifiers = 0;
QPointer<QWidget> g_pLastFocusLost;
QPoint g_ptLastMessage;
bool g_bHaveMessagePos = false;

UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT nFlags = 0;
    if (buttons & Qt::LeftButton)
        nFlags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        nFlags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        nFlags |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        nFlags |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        nFlags |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        nFlags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        nFlags |= MK_CONTROL;
    return nFlags;
}

UINT KeyModifiers(Qt::KeyboardModifiers modifiers)
{
    UINT nFlags = 0;
    if (modifiers & Qt::ShiftModifier)
        nFlags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        nFlags |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        nFlags |= kAltModifier;
    return nFlags;
}

LPARAM PointParam(const QPoint& pt)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(pt.x())), static_cast<WORD>(static_cast<short>(pt.y())));
}

UINT VirtualKeyOf(const QKeyEvent* pEvent)
{
    return AfxVirtualKeyFromQtKey(pEvent->key(), (pEvent->modifiers() & Qt::KeypadModifier) != 0);
}

bool IsExtendedKey(UINT nVirtualKey)
{
    switch (nVirtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

// The key message's lParam: repeat count, scan code, extended key, Alt held, previous state
// and transition, as Windows packs them.
LPARAM KeyParam(const QKeyEvent* pEvent, UINT nVirtualKey, bool bUp)
{
    DWORD dwParam = static_cast<DWORD>(std::max(1, pEvent->count())) & 0xFFFF;
    dwParam |= (pEvent->nativeScanCode() >= 8 ? ((pEvent->nativeScanCode() - 8) & 0xFF) : 0u) << 16;
    if (IsExtendedKey(nVirtualKey))
        dwParam |= 1u << 24;
    if (pEvent->modifiers() & Qt::AltModifier)
        dwParam |= 1u << 29;
    if (bUp || pEvent->isAutoRepeat())
        dwParam |= 1u << 30;
    if (bUp)
        dwParam |= 1u << 31;
    return static_cast<LPARAM>(dwParam);
}

UINT MouseMessage(Qt::MouseButton button, QEvent::Type type)
{
    const int nOffset = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button) {
    case Qt::LeftButton:
        return static_cast<UINT>(WM_LBUTTONDOWN + nOffset);
    case Qt::RightButton:
        return static_cast<UINT>(WM_RBUTTONDOWN + nOffset);
    case Qt::MiddleButton:
        return static_cast<UINT>(WM_MBUTTONDOWN + nOffset);
    default:
        return 0;
    }
}

HWND HandleOf(const QWidget* pWidget)
{
    return AfxHandleFromWidget(pWidget);
}

std::atomic<bool> g_bFailFocusLookups{false};
// A focus lookup that ran short of memory has been told of, until one succeeds again.
bool g_bFocusLookupShortTold = false;

// The application's widget that is the object. The web engine's Qt Quick items get focus
// events too, and their classes carry no type information, so a sanitized build's check of a
// call on one stops the program, and Qt's inline isWidgetType is such a call wherever it is
// inlined: the meta-object's cast is Qt's own code, out of line. The list of all widgets is no
// answer: without the memory for it Qt writes through a null pointer.
QWidget* WidgetOf(const QObject* pObject)
{
    return static_cast<QWidget*>(const_cast<QObject*>(QWidget::staticMetaObject.cast(pObject)));
}

// Qt is not made to carry exceptions through its event delivery: a window that lost the focus
// and cannot be remembered for want of memory is forgotten, and the shortage is told once.
void NoteFocusLost(const QObject* pObject)
{
    try {
        if (g_bFailFocusLookups.load())
            throw std::bad_alloc();
        if (QWidget* pWidget = WidgetOf(pObject))
            g_pLastFocusLost = pWidget;
        g_bFocusLookupShortTold = false;
        return;
    } catch (const std::bad_alloc&) {
        g_pLastFocusLost.clear();
    }
    if (g_bFocusLookupShortTold)
        return;
    g_bFocusLookupShortTold = true;
    try {
        if (CWinThread* pThread = AfxGetThread()) {
            CMemoryException exception(FALSE);
            const MSG msg{nullptr, WM_KILLFOCUS, 0, 0, 0, POINT{0, 0}};
            pThread->ProcessWndProcException(&exception, &msg);
        }
    } catch (...) {
        // A report that cannot be made either is not carried into Qt.
    }
}

class Dispatcher : public QObject
{
public:
    Dispatcher() { qApp->installEventFilter(this); }

    std::map<int, TimerEntry> m_timers;

protected:
    void customEvent(QEvent* pEvent) override
    {
        if (pEvent->type() == kQuitEvent) {
            const int nCode = static_cast<QuitEvent*>(pEvent)->m_nCode;
            if (g_bRunLoopActive) {
                g_bQuitting = true;
                QCoreApplication::exit(nCode);
            } else {
                g_bQuitPending = true;
                g_nQuitCode = nCode;
            }
            return;
        }
        if (pEvent->type() != kPostedMessageEvent)
            return;
        auto* pPosted = static_cast<PostedMessageEvent*>(pEvent);
        CWndState* pState = AfxLookupWindow(pPosted->m_hWnd);
        if (!pState || !pState->m_pWnd)
            return;
        AfxNoteActivity();
        MSG msg{pPosted->m_hWnd, pPosted->m_nMsg, pPosted->m_wParam, pPosted->m_lParam, 0, POINT{0, 0}};
        if (AfxPreTranslate(&msg))
            return;
        pState = AfxLookupWindow(pPosted->m_hWnd);
        if (pState && pState->m_pWnd)
            AfxCallWndProc(pState->m_pWnd, msg.message, msg.wParam, msg.lParam, nullptr, false, true);
    }

public:
    // The tick of one timer, as its interval ends.
    void Fire(int nTimerId)
    {
        const auto it = m_timers.find(nTimerId);
        if (it == m_timers.end())
            return;
        const TimerEntry entry = it->second;
        CWndState* pState = AfxLookupWindow(entry.hWnd);
        if (!pState || !pState->m_pWnd)
            return;
        AfxNoteActivity();
        if (entry.pfnTimer)
            entry.pfnTimer(entry.hWnd, WM_TIMER, entry.nIDEvent, GetTickCount());
        else
            AfxCallWndProc(pState->m_pWnd, WM_TIMER, entry.nIDEvent, 0, nullptr, false, true);
    }

protected:
    void timerEvent(QTimerEvent* pEvent) override { Fire(pEvent->timerId()); }

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::FocusOut:
            NoteFocusLost(pObject);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const QPoint pt = static_cast<QMouseEvent*>(pEvent)->globalPosition().toPoint();
            if (pEvent->type() != QEvent::MouseMove || !g_bHaveMessagePos || pt != g_ptLastMessage)
                AfxNoteActivity();
            g_ptLastMessage = pt;
            g_bHaveMessagePos = true;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            AfxNoteActivity();
            break;
        case QEvent::Resize:
            // A window manager frames a new window after it was shown: the size it gives comes
            // from outside, as a message would, and the idle updates follow it (the status bar
            // shows the map's scale at that size).
            if (pObject->isWidgetType() && static_cast<QWidget*>(pObject)->isWindow())
                AfxNoteActivity();
            break;
        default:
            break;
        }
        return false;
    }
};

Dispatcher* TheDispatcher()
{
    return static_cast<Dispatcher*>(g_pDispatcher.load());
}

} // namespace

// Turns the events of one window's widget into its messages.
class AfxWndEventFilter : public QObject
{
public:
    explicit AfxWndEventFilter(CWndState* pState) : m_pState(pState) {}

    CWndState* m_pState;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    // Input: the event is used up unless the window's processing handed it back to the
    // widget. A notification always reaches the widget as well.
    bool Dispatch(UINT nMsg, WPARAM wParam, LPARAM lParam, QEvent* pEvent, bool bNotification);
    bool Translate(UINT nMsg, WPARAM wParam, LPARAM lParam, QEvent* pEvent);
    bool KeyPress(QKeyEvent* pEvent);
    bool KeyRelease(QKeyEvent* pEvent);
    bool AltShortcutOverride(QKeyEvent* pEvent);
    bool MnemonicShortcutOverride(QKeyEvent* pEvent);
    bool Mouse(QMouseEvent* pEvent);
    bool Drop(QDropEvent* pEvent);

    AfxTouchGestures m_touch;

    // An Alt press already handed to the window at its shortcut override, and whether the
    // window swallowed it.
    bool m_bAltPressGiven = false;
    bool m_bAltPressSwallowed = false;
};

bool AfxWndEventFilter::Dispatch(UINT nMsg, WPARAM wParam, LPARAM lParam, QEvent* pEvent, bool bNotification)
{
    CWnd* pWnd = m_pState->m_pWnd;
    if (!pWnd)
        return false;
    AfxMessageRecord record{};
    AfxCallWndProc(pWnd, nMsg, wParam, lParam, pEvent, false, true, &record);
    if (record.bDefaultDone)
        return true;
    if (bNotification)
        return false;
    pEvent->accept();
    return true;
}

// A queued input message: the pre-translation chain may use it up first.
bool AfxWndEventFilter::Translate(UINT nMsg, WPARAM wParam, LPARAM lParam, QEvent* pEvent)
{
    MSG msg{m_pState->m_hWnd, nMsg, wParam, lParam, 0, POINT{0, 0}};
    GetCursorPos(&msg.pt);
    const HWND hWnd = m_pState->m_hWnd;
    if (AfxPreTranslate(&msg)) {
        pEvent->accept();
        return true;
    }
    if (!AfxLookupWindow(hWnd))
        return true;
    return Dispatch(msg.message, msg.wParam, msg.lParam, pEvent, false);
}

// The menu bar takes a lone Alt to itself at its shortcut override, before the key press
// reaches the window: so the window gets its WM_SYSKEYDOWN then, and a press it swallows (no
// default processing) never reaches the menu bar.
bool AfxWndEventFilter::AltShortcutOverride(QKeyEvent* pEvent)
{
    if (pEvent->key() != Qt::Key_Alt || pEvent->isAutoRepeat())
        return false;
    m_bAltPressGiven = false;
    m_bAltPressSwallowed = KeyPress(pEvent);
    m_bAltPressGiven = true;
    return m_bAltPressSwallowed;
}

// A letter that the dialog around the focus carries is the dialog's: the key press comes to
// the window, and no shortcut of the frame (a menu of the menu bar) takes it first.
bool AfxWndEventFilter::MnemonicShortcutOverride(QKeyEvent* pEvent)
{
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (pEvent->text().size() != 1 || (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier))
        return false;
    if (!AfxDialogCarriesMnemonic(m_pState->m_hWnd, pEvent->text().at(0).unicode(), modifiers == Qt::AltModifier))
        return false;
    pEvent->accept();
    return true;
}

bool AfxWndEventFilter::KeyPress(QKeyEvent* pEvent)
{
    if (m_bAltPressGiven && pEvent->key() == Qt::Key_Alt) {
        m_bAltPressGiven = false;
        if (m_bAltPressSwallowed)
            pEvent->accept();
        return m_bAltPressSwallowed;
    }
    m_bAltPressGiven = false;
    const HWND hWnd = m_pState->m_hWnd;
    const UINT nVirtualKey = VirtualKeyOf(pEvent);
    const bool bAlt = (pEvent->modifiers() & Qt::AltModifier) != 0;
    AfxSetCurrentKeyModifiers(KeyModifiers(pEvent->modifiers()));
    if (nVirtualKey == VK_SPACE)
        AfxSetSpaceKeyDown(true);
    const LPARAM lParam = KeyParam(pEvent, nVirtualKey, false);
    bool bWidgetDefault = true;
    // The widget handles the key as a whole, after every message has had its turn.
    auto dispatchDeferred = [&](UINT nMsg, WPARAM wParam) -> bool {
        MSG msg{hWnd, nMsg, wParam, lParam, 0, POINT{0, 0}};
        GetCursorPos(&msg.pt);
        if (AfxPreTranslate(&msg)) {
            // A character taken before the window saw it is not typed either.
            if (nMsg == WM_CHAR || nMsg == WM_SYSCHAR)
                bWidgetDefault = false;
            return false;
        }
        CWndState* pState = AfxLookupWindow(hWnd);
        if (!pState || !pState->m_pWnd)
            return false;
        AfxMessageRecord record{};
        AfxCallWndProc(pState->m_pWnd, msg.message, msg.wParam, msg.lParam, pEvent, true, true, &record);
        if (!record.bDefaultWanted)
            bWidgetDefault = false;
        return true;
    };
    if (nVirtualKey != 0) {
        const UINT nMsg = (bAlt || nVirtualKey == 0x79) ? WM_SYSKEYDOWN : WM_KEYDOWN; // F10 is the menu key
        if (!dispatchDeferred(nMsg, nVirtualKey)) {
            pEvent->accept();
            return true;
        }
    }
    const QString strText = pEvent->text();
    for (const QChar ch : strText)
        if (AfxLookupWindow(hWnd))
            dispatchDeferred(bAlt ? WM_SYSCHAR : WM_CHAR, ch.unicode());
    if (bWidgetDefault && AfxLookupWindow(hWnd))
        return false;
    pEvent->accept();
    return true;
}

bool AfxWndEventFilter::KeyRelease(QKeyEvent* pEvent)
{
    const UINT nVirtualKey = VirtualKeyOf(pEvent);
    if (nVirtualKey == 0)
        return false;
    AfxSetCurrentKeyModifiers(KeyModifiers(pEvent->modifiers()));
    if (nVirtualKey == VK_SPACE && !pEvent->isAutoRepeat())
        AfxSetSpaceKeyDown(false);
    const bool bAlt = (pEvent->modifiers() & Qt::AltModifier) || nVirtualKey == VK_MENU || nVirtualKey == 0x79;
    return Translate(bAlt ? WM_SYSKEYUP : WM_KEYUP, nVirtualKey, KeyParam(pEvent, nVirtualKey, true), pEvent);
}

// The last button press, to tell a double click as Windows does: the second press of the
// same button on the same window, soon and near enough, is the double click, and the
// widget's own double-click event that follows it makes no message.
namespace {

struct LastPress
{
    QPointer<QWidget> pWidget;
    Qt::MouseButton button = Qt::NoButton;
    quint64 nTimestamp = 0;
    QPoint pt;
    bool bWasDouble = false;
};
LastPress g_lastPress;

bool IsSecondClick(QWidget* pWidget, const QMouseEvent* pEvent)
{
    const QStyleHints* pHints = QGuiApplication::styleHints();
    const QPoint pt = pEvent->globalPosition().toPoint();
    return g_lastPress.pWidget == pWidget && g_lastPress.button == pEvent->button() && !g_lastPress.bWasDouble &&
           pEvent->timestamp() >= g_lastPress.nTimestamp &&
           pEvent->timestamp() - g_lastPress.nTimestamp <= static_cast<quint64>(pHints->mouseDoubleClickInterval()) &&
           (pt - g_lastPress.pt).manhattanLength() <= pHints->mouseDoubleClickDistance();
}

// A mouse message over the window's own frame, when the window has one and does not hold
// the mouse: WM_NCHITTEST, then the frame's message with the hit code (0 when not taken).
UINT NonClientMouse(CWndState* pState, const QMouseEvent* pEvent)
{
    QWidget* pWidget = pState->m_pWidget.data();
    if (!AfxHasNonClient(pState) || QWidget::mouseGrabber() == pWidget)
        return 0;
    const QPoint pt = pEvent->position().toPoint();
    const RECT& frame = pState->m_rcNonClient;
    const QRect client(static_cast<int>(frame.left), static_cast<int>(frame.top),
                       pWidget->width() - static_cast<int>(frame.left + frame.right),
                       pWidget->height() - static_cast<int>(frame.top + frame.bottom));
    if (client.contains(pt))
        return 0;
    UINT nMsg = 0;
    switch (pEvent->type()) {
    case QEvent::MouseMove:
        nMsg = WM_NCMOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
        nMsg = pEvent->button() == Qt::LeftButton ? WM_NCLBUTTONDOWN : 0;
        break;
    case QEvent::MouseButtonRelease:
        nMsg = pEvent->button() == Qt::LeftButton ? WM_NCLBUTTONUP : 0;
        break;
    case QEvent::MouseButtonDblClick:
        nMsg = pEvent->button() == Qt::LeftButton ? WM_NCLBUTTONDBLCLK : 0;
        break;
    default:
        break;
    }
    if (nMsg == 0)
        return 0;
    const QPoint global = pEvent->globalPosition().toPoint();
    const LPARAM lParam = PointParam(global);
    const HWND hWnd = pState->m_hWnd;
    const LRESULT nHit = SendMessage(hWnd, WM_NCHITTEST, 0, lParam);
    if (nHit == HTCLIENT || !AfxLookupWindow(hWnd))
        return 0;
    SendMessage(hWnd, nMsg, static_cast<WPARAM>(nHit), lParam);
    return nMsg;
}

} // namespace

bool AfxWndEventFilter::Mouse(QMouseEvent* pEvent)
{
    QWidget* pWidget = m_pState->m_pWidget.data();
    if (NonClientMouse(m_pState, pEvent) != 0) {
        pEvent->accept();
        return true;
    }
    UINT nMsg = WM_MOUSEMOVE;
    if (pEvent->type() == QEvent::MouseButtonDblClick) {
        // Some window systems send this in place of the second press, others after it; a
        // press already taken as the second click has made the message, and one given as a
        // plain press makes none: a press is never both.
        const bool bTaken = g_lastPress.pWidget && pWidget->isAncestorOf(g_lastPress.pWidget) &&
                            g_lastPress.button == pEvent->button() &&
                            (g_lastPress.bWasDouble || g_lastPress.nTimestamp == pEvent->timestamp());
        if (bTaken)
            return false;
        g_lastPress =
            LastPress{pWidget, pEvent->button(), pEvent->timestamp(), pEvent->globalPosition().toPoint(), true};
        nMsg = MouseMessage(pEvent->button(), QEvent::MouseButtonDblClick);
    } else if (pEvent->type() == QEvent::MouseButtonPress) {
        // A press that a child window left unhandled comes on to its parents; it is still the
        // child's press, which the next press is compared with.
        const bool bPassedOn =
            g_lastPress.pWidget && g_lastPress.pWidget != pWidget && pWidget->isAncestorOf(g_lastPress.pWidget) &&
            g_lastPress.nTimestamp == pEvent->timestamp() && g_lastPress.button == pEvent->button() &&
            g_lastPress.pt == pEvent->globalPosition().toPoint();
        const bool bDouble = bPassedOn ? g_lastPress.bWasDouble : IsSecondClick(pWidget, pEvent);
        if (!bPassedOn)
            g_lastPress =
                LastPress{pWidget, pEvent->button(), pEvent->timestamp(), pEvent->globalPosition().toPoint(), bDouble};
        nMsg = MouseMessage(pEvent->button(), bDouble ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress);
    } else if (pEvent->type() == QEvent::MouseButtonRelease) {
        nMsg = MouseMessage(pEvent->button(), QEvent::MouseButtonRelease);
    }
    if (nMsg == 0)
        return false;
    const HWND hWnd = m_pState->m_hWnd;
    if (nMsg == WM_LBUTTONDOWN || nMsg == WM_RBUTTONDOWN || nMsg == WM_MBUTTONDOWN) {
        // The window may take the click as its activation only (an open popup menu closing).
        const LRESULT lActivate =
            SendMessage(hWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(AfxHandleFromWidget(pWidget->window())),
                        MAKELPARAM(HTCLIENT, nMsg));
        if (!AfxLookupWindow(hWnd))
            return true;
        if (lActivate == MA_ACTIVATEANDEAT || lActivate == MA_NOACTIVATEANDEAT) {
            pEvent->accept();
            return true;
        }
    }
    if (nMsg == WM_MOUSEMOVE || nMsg == WM_LBUTTONDOWN || nMsg == WM_RBUTTONDOWN || nMsg == WM_MBUTTONDOWN) {
        if (!QWidget::mouseGrabber() || QWidget::mouseGrabber() == pWidget)
            SendMessage(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(HTCLIENT, nMsg));
        if (!AfxLookupWindow(hWnd))
            return true;
    }
    const WPARAM wParam = MouseKeyFlags(pEvent->buttons(), pEvent->modifiers());
    return Translate(nMsg, wParam, PointParam(pEvent->position().toPoint()), pEvent);
}

bool AfxWndEventFilter::Drop(QDropEvent* pEvent)
{
    auto* pDrop = new HDROP__;
    for (const QUrl& url : pEvent->mimeData()->urls())
        if (url.isLocalFile())
            pDrop->files.push_back(AfxCString(url.toLocalFile()));
    const QPoint pt = pEvent->position().toPoint();
    pDrop->pt = POINT{pt.x(), pt.y()};
    if (pDrop->files.empty()) {
        delete pDrop;
        return false;
    }
    pEvent->acceptProposedAction();
    return Translate(WM_DROPFILES, reinterpret_cast<WPARAM>(pDrop), 0, pEvent);
}

static bool HasLocalFiles(const QMimeData* pData)
{
    if (!pData || !pData->hasUrls())
        return false;
    for (const QUrl& url : pData->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

namespace {
QWidget* g_pPaintingNow = nullptr;
// WM_PAINT handlers running now: their painters stay open on the backing store until each ends.
int g_nPaintHandlers = 0;
} // namespace

AfxPaintNowScope::AfxPaintNowScope(QWidget* pWidget) : m_pPrevious(g_pPaintingNow)
{
    g_pPaintingNow = pWidget;
}

AfxPaintNowScope::~AfxPaintNowScope()
{
    g_pPaintingNow = m_pPrevious;
}

bool AfxPaintNowScope::Waits(const QWidget* pWidget)
{
    const QWidget* pNow = g_pPaintingNow;
    if (!pNow || !pWidget || pNow == pWidget || pNow->isAncestorOf(pWidget) || pWidget->isAncestorOf(pNow))
        return false;
    // A window over the one painting now is painted with it, or what lies beneath would cover it.
    const QWidget* pTop = pNow->window();
    if (pWidget->window() != pTop)
        return true;
    const QRect now(pNow->mapTo(pTop, QPoint(0, 0)), pNow->size());
    const QRect other(pWidget->mapTo(pTop, QPoint(0, 0)), pWidget->size());
    return !now.intersects(other);
}

void AfxPaintWidgetNow(QWidget* pWidget)
{
    // Qt flushes the whole top-level window after a repaint: from within another window's
    // WM_PAINT that would flush its half-painted backing store. What was invalidated is painted
    // at the next pass instead.
    if (!pWidget || g_nPaintHandlers > 0)
        return;
    AfxPaintNowScope scope(pWidget);
    pWidget->repaint();
}

bool AfxWndEventFilter::eventFilter(QObject* pObject, QEvent* pEvent)
{
    QWidget* pWidget = m_pState->m_pWidget.data();
    if (pObject != pWidget || !m_pState->m_pWnd)
        return false;
    const HWND hWnd = m_pState->m_hWnd;
    switch (pEvent->type()) {
    case QEvent::Paint: {
        if (AfxPaintNowScope::Waits(pWidget)) {
            // What it would have painted over stays until it paints, at the loop's next pass.
            const QRegion region = static_cast<QPaintEvent*>(pEvent)->region();
            QMetaObject::invokeMethod(
                pWidget, [pWidget, region] { pWidget->update(region); }, Qt::QueuedConnection);
            return true;
        }
        struct Handling
        {
            Handling() { ++g_nPaintHandlers; }
            ~Handling() { --g_nPaintHandlers; }
        } handling;
        const bool bHandled = Dispatch(WM_PAINT, 0, 0, pEvent, false);
        // A frame of the window's own is drawn over what the window painted.
        if (AfxLookupWindow(hWnd) && AfxHasNonClient(m_pState))
            SendMessage(hWnd, WM_NCPAINT, 1, 0);
        AfxDCPaintEnded(pWidget);
        return bHandled;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Mouse(static_cast<QMouseEvent*>(pEvent));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return m_touch.Event(m_pState, static_cast<QTouchEvent*>(pEvent),
                             [this](QMouseEvent* pMouse) { Mouse(pMouse); });
    case QEvent::Wheel: {
        auto* pWheel = static_cast<QWheelEvent*>(pEvent);
        const int nDelta = pWheel->angleDelta().y();
        if (nDelta == 0)
            return false;
        const WPARAM wParam = MAKEWPARAM(MouseKeyFlags(pWheel->buttons(), pWheel->modifiers()),
                                         static_cast<WORD>(static_cast<short>(nDelta)));
        return Translate(WM_MOUSEWHEEL, wParam, PointParam(pWheel->globalPosition().toPoint()), pEvent);
    }
    case QEvent::ShortcutOverride:
        return AltShortcutOverride(static_cast<QKeyEvent*>(pEvent)) ||
               MnemonicShortcutOverride(static_cast<QKeyEvent*>(pEvent));
    case QEvent::KeyPress:
        return KeyPress(static_cast<QKeyEvent*>(pEvent));
    case QEvent::KeyRelease:
        return KeyRelease(static_cast<QKeyEvent*>(pEvent));
    case QEvent::ContextMenu: {
        auto* pMenuEvent = static_cast<QContextMenuEvent*>(pEvent);
        const LPARAM lParam = pMenuEvent->reason() == QContextMenuEvent::Keyboard ? MAKELPARAM(0xFFFF, 0xFFFF)
                                                                                  : PointParam(pMenuEvent->globalPos());
        return Translate(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), lParam, pEvent);
    }
    case QEvent::Resize: {
        AfxFitKeptOuterSize(pWidget);
        const WPARAM nType = pWidget->isMaximized()   ? SIZE_MAXIMIZED
                             : pWidget->isMinimized() ? SIZE_MINIMIZED
                                                      : SIZE_RESTORED;
        if (AfxHasNonClient(m_pState))
            AfxRecalcNonClient(m_pState);
        return Dispatch(WM_SIZE, nType, MAKELPARAM(pWidget->width(), pWidget->height()), pEvent, true);
    }
    case QEvent::Move:
        AfxFitKeptOuterSize(pWidget);
        return Dispatch(WM_MOVE, 0, PointParam(pWidget->isWindow() ? pWidget->geometry().topLeft() : pWidget->pos()),
                        pEvent, true);
    case QEvent::Show:
        return Dispatch(WM_SHOWWINDOW, TRUE, 0, pEvent, true);
    case QEvent::Hide:
        return Dispatch(WM_SHOWWINDOW, FALSE, 0, pEvent, true);
    case QEvent::EnabledChange:
        return Dispatch(WM_ENABLE, pWidget->isEnabled() ? TRUE : FALSE, 0, pEvent, true);
    case QEvent::FocusIn:
        return Dispatch(WM_SETFOCUS, reinterpret_cast<WPARAM>(HandleOf(g_pLastFocusLost.data())), 0, pEvent, true);
    case QEvent::FocusOut:
        AfxSetSpaceKeyDown(false);
        return Dispatch(WM_KILLFOCUS, reinterpret_cast<WPARAM>(HandleOf(QApplication::focusWidget())), 0, pEvent, true);
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (!pWidget->isWindow())
            return false;
        return Dispatch(WM_ACTIVATE,
                        MAKEWPARAM(pEvent->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE,
                                   pWidget->isMinimized() ? 1 : 0),
                        0, pEvent, true);
    case QEvent::Leave:
        return Dispatch(WM_MOUSELEAVE, 0, 0, pEvent, true);
    case QEvent::Close:
        // The window decides; its default processing destroys it.
        pEvent->ignore();
        AfxCallWndProc(m_pState->m_pWnd, WM_CLOSE, 0, 0, nullptr, false, true);
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!m_pState->m_bAcceptFiles || !HasLocalFiles(static_cast<QDropEvent*>(pEvent)->mimeData()))
            return false;
        static_cast<QDropEvent*>(pEvent)->acceptProposedAction();
        return true;
    case QEvent::Drop:
        if (!m_pState->m_bAcceptFiles)
            return false;
        return Drop(static_cast<QDropEvent*>(pEvent));
    default:
        return false;
    }
}

void AfxWidgetDestroyed(CWndState* pState, QObject* pWidget);

void AfxInstallEventFilter(CWndState* pState)
{
    QWidget* pWidget = pState->m_pWidget.data();
    auto* pFilter = new AfxWndEventFilter(pState);
    pState->m_pFilter = pFilter;
    pWidget->setMouseTracking(true);
    pWidget->installEventFilter(pFilter);
    QObject::connect(pWidget, &QObject::destroyed, pFilter, [pFilter](QObject* pGone) {
        if (pFilter->m_pState)
            AfxWidgetDestroyed(pFilter->m_pState, pGone);
    });
}

void AfxRemoveEventFilter(CWndState* pState)
{
    AfxWndEventFilter* pFilter = pState->m_pFilter;
    if (!pFilter)
        return;
    pState->m_pFilter = nullptr;
    if (QWidget* pWidget = pState->m_pWidget.data()) {
        pWidget->removeEventFilter(pFilter);
        QObject::disconnect(pWidget, nullptr, pFilter, nullptr);
    }
    // It may be inside its own event handler now.
    pFilter->m_pState = nullptr;
    pFilter->deleteLater();
}

QObject* AfxMessageDispatcher()
{
    return g_pDispatcher.load();
}

QObject* AfxEnsureMessageDispatcher()
{
    if (!g_pDispatcher.load())
        g_pDispatcher.store(new Dispatcher);
    return g_pDispatcher.load();
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    QObject* pDispatcher = g_pDispatcher.load();
    if (!pDispatcher || !IsWindow(hWnd))
        return FALSE;
    QCoreApplication::postEvent(pDispatcher, new PostedMessageEvent(hWnd, Msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int nExitCode)
{
    if (QObject* pDispatcher = AfxEnsureMessageDispatcher())
        QCoreApplication::postEvent(pDispatcher, new QuitEvent(nExitCode));
}

bool AfxTakeQuitRequest(int* pnCode)
{
    if (!g_bQuitPending)
        return false;
    g_bQuitPending = false;
    *pnCode = g_nQuitCode;
    return true;
}

namespace {

// Until the program has seen a mouse event, the pointer's place is asked of the window system
// once per pass of the event loop rather than for every message: each ask is a round trip to
// the display.
QPoint PolledPointerPos()
{
    static QPointer<QAbstractEventDispatcher> s_pWatched;
    static bool s_bPolled = false;
    static QPoint s_pt;
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    if (!pDispatcher || !qApp || QThread::currentThread() != qApp->thread())
        return QCursor::pos();
    if (s_pWatched != pDispatcher) {
        s_pWatched = pDispatcher;
        s_bPolled = false;
        QObject::connect(pDispatcher, &QAbstractEventDispatcher::awake, pDispatcher, [] { s_bPolled = false; });
    }
    if (!s_bPolled) {
        s_pt = QCursor::pos();
        s_bPolled = true;
    }
    return s_pt;
}

} // namespace

DWORD GetMessagePos()
{
    const QPoint pt = g_bHaveMessagePos ? g_ptLastMessage : PolledPointerPos();
    return static_cast<DWORD>(PointParam(pt));
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    Dispatcher* pDispatcher = TheDispatcher();
    if (!m_pState || !pDispatcher)
        return 0;
    KillTimer(nIDEvent);
    const int nTimerId = pDispatcher->startTimer(static_cast<int>(std::max(nElapse, 1u)));
    if (nTimerId == 0)
        return 0;
    pDispatcher->m_timers[nTimerId] = TimerEntry{m_hWnd, nIDEvent, lpfnTimer, std::max(nElapse, 1u)};
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    Dispatcher* pDispatcher = TheDispatcher();
    if (!m_pState || !pDispatcher)
        return FALSE;
    for (auto it = pDispatcher->m_timers.begin(); it != pDispatcher->m_timers.end(); ++it)
        if (it->second.hWnd == m_hWnd && it->second.nIDEvent == nIDEvent) {
            pDispatcher->killTimer(it->first);
            pDispatcher->m_timers.erase(it);
            return TRUE;
        }
    return FALSE;
}

namespace {
int FindTimer(Dispatcher* pDispatcher, HWND hWnd, UINT_PTR nIDEvent)
{
    for (const auto& [nTimerId, entry] : pDispatcher->m_timers)
        if (entry.hWnd == hWnd && entry.nIDEvent == nIDEvent)
            return nTimerId;
    return 0;
}
} // namespace

UINT AfxGetTimerInterval(HWND hWnd, UINT_PTR nIDEvent)
{
    Dispatcher* pDispatcher = TheDispatcher();
    const int nTimerId = pDispatcher ? FindTimer(pDispatcher, hWnd, nIDEvent) : 0;
    return nTimerId ? pDispatcher->m_timers[nTimerId].nElapse : 0;
}

BOOL AfxFireTimer(HWND hWnd, UINT_PTR nIDEvent)
{
    Dispatcher* pDispatcher = TheDispatcher();
    const int nTimerId = pDispatcher ? FindTimer(pDispatcher, hWnd, nIDEvent) : 0;
    if (!nTimerId)
        return FALSE;
    pDispatcher->Fire(nTimerId);
    return TRUE;
}

void AfxKillWindowTimers(HWND hWnd)
{
    Dispatcher* pDispatcher = TheDispatcher();
    if (!pDispatcher)
        return;
    for (auto it = pDispatcher->m_timers.begin(); it != pDispatcher->m_timers.end();) {
        if (it->second.hWnd == hWnd) {
            pDispatcher->killTimer(it->first);
            it = pDispatcher->m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = FromHandlePermanent(hWnd))
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

BOOL AfxPreTranslate(MSG* pMsg)
{
    if (CWinThread* pThread = AfxGetThread())
        return pThread->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

void AfxNoteActivity()
{
    g_nActivity.fetch_add(1);
}

unsigned AfxActivityCount()
{
    return g_nActivity.load();
}

void AfxFailFocusLookupsForTesting(bool bFail)
{
    g_bFailFocusLookups.store(bFail);
}

void AfxSetEscapedException(std::exception_ptr p)
{
    if (!g_bRunLoopActive) {
        qWarning("An exception escaped a message handler outside the message loop; it is dropped.");
        return;
    }
    if (!g_escapedException)
        g_escapedException = p;
    g_bQuitting = true;
    QCoreApplication::exit(0);
}

std::exception_ptr AfxTakeEscapedException()
{
    std::exception_ptr p = g_escapedException;
    g_escapedException = nullptr;
    return p;
}

bool AfxRunLoopActive()
{
    return g_bRunLoopActive;
}

void AfxSetRunLoopActive(bool bActive)
{
    g_bRunLoopActive = bActive;
    g_bQuitting = false;
}

bool AfxQuitRequested()
{
    return g_bQuitting;
}

UINT AfxCurrentKeyModifiers()
{
    return t_nKeyModifiers;
}

void AfxSetCurrentKeyModifiers(UINT nModifiers)
{
    t_nKeyModifiers = nModifiers;
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch)
{
    if (!hDrop)
        return 0;
    if (iFile == 0xFFFFFFFFu)
        return static_cast<UINT>(hDrop->files.size());
    if (iFile >= hDrop->files.size())
        return 0;
    const CString& strFile = hDrop->files[iFile];
    const UINT nLength = static_cast<UINT>(strFile.GetLength());
    if (!lpszFile)
        return nLength;
    if (cch == 0)
        return 0;
    const UINT nCopy = std::min(nLength, cch - 1);
    std::copy_n(strFile.GetString(), nCopy, lpszFile);
    lpszFile[nCopy] = 0;
    return nCopy;
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt)
{
    if (!hDrop || !lppt)
        return FALSE;
    *lppt = hDrop->pt;
    return TRUE;
}

void DragFinish(HDROP hDrop)
{
    delete hDrop;
}

HDROP AfxMakeDropFiles(const LPCTSTR* ppszFiles, UINT nFiles, POINT pt)
{
    auto* pDrop = new HDROP__;
    for (UINT i = 0; i < nFiles; ++i)
        pDrop->files.emplace_back(ppszFiles[i]);
    pDrop->pt = pt;
    return pDrop;
}
