#pragma once
// The state behind a window handle, the handle table, and the per-thread record of the
// message being handled. Shared by the AfxWnd*.cpp, AfxMenu.cpp and AfxWinApp.cpp files.

#include "afx/AfxGesture.h"
#include "afx/AfxWndPrivate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <map>

class AfxWndEventFilter;
class CWinThread;
class QWidget;

// One window: what Windows keeps for a handle. The CWnd that holds it may change
// (SubclassWindow), the state stays with the handle.
class CWndState
{
public:
    HWND m_hWnd = nullptr;
    CWnd* m_pWnd = nullptr;
    QPointer<QWidget> m_pWidget;
    bool m_bOwnsWidget = false;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    int m_nDlgCtrlID = 0;
    HWND m_hWndOwner = nullptr;
    CMenu* m_pMenu = nullptr;
    bool m_bAcceptFiles = false;
    AfxWndEventFilter* m_pFilter = nullptr;
    AFX_CLASSPROC m_pfnClassProc = nullptr;
    // What the window's WM_NCCALCSIZE keeps of its widget for a frame of its own (left, top,
    // right, bottom); all 0 for the usual window, whose client area is its whole widget.
    RECT m_rcNonClient{0, 0, 0, 0};
    // The gestures the window asked for; it takes touch once it has asked. The default
    // processing of WM_GESTURE keeps the spread of the last wheel notch and whether it
    // holds the middle button down for a pan.
    bool m_bGestureConfigSet = false;
    GESTURECONFIG m_gestures[CGestureConfig::kCount]{};
    double m_dGestureZoomSpread = 0.0;
    bool m_bGesturePanning = false;
};

// Asks the window for its client area (WM_NCCALCSIZE) after SWP_FRAMECHANGED or a new size.
void AfxRecalcNonClient(CWndState* pState);
inline bool AfxHasNonClient(const CWndState* pState)
{
    const RECT& rc = pState->m_rcNonClient;
    return rc.left || rc.top || rc.right || rc.bottom;
}

// The message being handled on this thread, innermost last.
struct AfxMessageRecord
{
    MSG msg;
    CWnd* pWnd;
    QEvent* pEvent;      // the event it came from, or null
    bool bDeferDefault;  // the event's own processing waits until the handlers are done
    bool bDefaultWanted; // Default asked for it (deferred)
    bool bDefaultDone;   // it ran already
    AfxMessageRecord* pPrev;
};

// Handles
HWND AfxNewWindowHandle(CWndState* pState);
CWndState* AfxLookupWindow(HWND hWnd);
void AfxForgetWindowHandle(HWND hWnd);
// The state of the nearest window at or above the widget.
CWndState* AfxStateOfWidget(const QWidget* pWidget);
// Child windows: the windows whose nearest window above is this one, in stacking order.
void AfxChildWindows(const CWndState* pState, std::vector<CWndState*>& children);

// Calls the window procedure as the message loop does: the message becomes the current one,
// a CException* goes to the thread's ProcessWndProcException, and with bFromLoop any other
// exception ends the running loop (CWinThread::Run rethrows it) instead of entering Qt.
LRESULT AfxCallWndProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, QEvent* pEvent = nullptr,
                       bool bDeferDefault = false, bool bFromLoop = false, AfxMessageRecord* pRecordOut = nullptr);
AfxMessageRecord* AfxCurrentMessageRecord();

// The message loop's hooks: the pre-translation chain for a message taken from the queue
// (the windows from the target up, then the thread), and the start of a new idle round.
BOOL AfxPreTranslate(MSG* pMsg);
void AfxNoteActivity();
// Grows with every input event, posted message and timer message.
unsigned AfxActivityCount();
// A PostQuitMessage that arrived while no loop ran; taken by the next Run.
bool AfxTakeQuitRequest(int* pnCode);
// Whether the running loop was told to end (what is still queued then waits).
bool AfxQuitRequested();
// An exception that escaped a handler of a queued message or event.
void AfxSetEscapedException(std::exception_ptr p);
std::exception_ptr AfxTakeEscapedException();
bool AfxRunLoopActive();
void AfxSetRunLoopActive(bool bActive);
// True once a signal from outside (a logout, a hang-up, Ctrl+C) ends the program: nothing is
// asked any more, and documents close without being saved.
bool AfxEndingWithoutQuestions();

// Windows sizes a top-level window by its outside, frame included, while the window system
// adds its frame only once the window is shown: the outside size asked for before that is
// kept, and the inside is fitted to it when the frame is first known (on a move or resize).
void AfxKeepOuterSize(QWidget* pWidget, int cx, int cy);
void AfxFitKeptOuterSize(QWidget* pWidget);

// The modifier keys at the key message being handled (MK_SHIFT, MK_CONTROL, and 0x10000
// for Alt), for accelerators.
UINT AfxCurrentKeyModifiers();
void AfxSetCurrentKeyModifiers(UINT nModifiers);

// The object that posted messages, timers and cross-thread sends go through; it lives on
// the user-interface thread. Null until the first window exists.
QObject* AfxMessageDispatcher();
QObject* AfxEnsureMessageDispatcher();

// The worker thread object of the calling thread (AfxBeginThread), or null.
CWinThread* AfxCurrentWorkerThread();

// Text conversions
inline QString AfxQString(LPCTSTR psz)
{
    return psz ? QString::fromUtf16(psz) : QString();
}
inline CString AfxCString(const QString& s)
{
    return CString(reinterpret_cast<LPCTSTR>(s.utf16()), static_cast<int>(s.size()));
}

// Whether a modal window that is not this window nor one of its owners is up: Windows
// disables the owners of a modal dialog, so such a window takes no input.
bool AfxIsBlockedByModal(HWND hWnd);

// Whether the update handlers leave the command enabled (a command without any is).
BOOL AfxCommandEnabled(CCmdTarget* pTarget, UINT nID);

// Timers of a window (killed with it).
void AfxKillWindowTimers(HWND hWnd);

// Menus shown for a window (WM_INITMENUPOPUP, WM_MENUSELECT, WM_COMMAND go to the owner).
QMenu* AfxBuildPopup(HMENU hMenu, HWND hWndOwner, QWidget* pParent);
