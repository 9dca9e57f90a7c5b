// CWnd: a window with a message map over its widget.
#include "afx/AfxWnd.h"

#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxException.h"
#include "afx/AfxGdi.h"
#include "afx/AfxMenu.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndStatePrivate.h"
#include "afx/AfxWndTouchPrivate.h"
#include "win/WinCountedFailure.h"
#include "win/WinSystem.h"

#include <QApplication>
#include <QHash>
#include <QMetaProperty>
#include <QPointerEvent>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Ties handle numbers to window states. The lock lets threads look up handles at the same time,
// and because nNext only counts up, the handle of a destroyed window is not handed to a later one.
struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<uintptr_t, CWndState*> states;
    uintptr_t nNext = 16; // below are the placement markers of SetWindowPos
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

// Widget to window, on the user-interface thread only.
QHash<const QWidget*, CWndState*>& WidgetStates()
{
    // There is no lock here, unlike the handle table, so the map must stay on one thread. Every
    // window state has an entry from AfxAttachWidget until its release or the death of its widget.
    static QHash<const QWidget*, CWndState*> states;
    return states;
}

// Shared by the whole process. -1 is the resting value, to which AfxFailChildWindowsAfter also
// brings other negative counts.
std::atomic<long long> g_nChildWindowsAllowed{-1};

// Asked by CreateEx for child windows only, right before WM_CREATE; a true answer is turned into a
// memory exception there.
bool ChildWindowFailureDue()
{
    return AfxCountedFailureDue(g_nChildWindowsAllowed);
}

// The name is compared without regard to case. A null pfnFactory is allowed and leaves CreateEx to
// make a plain widget; pfnClassProc is what DefWindowProc asks before its own defaults.
struct ClassEntry
{
    CString strName;
    AfxWidgetFactory pfnFactory;
    AFX_CLASSPROC pfnClassProc;
};

const ClassEntry* FindClass(LPCTSTR lpszClassName);

std::vector<ClassEntry>& WidgetClasses()
{
    static std::vector<ClassEntry> classes;
    return classes;
}

// Innermost message being handled on this thread. The records lie on the stack in AfxCallWndProc
// and are chained through pPrev, so a nested SendMessage puts its record on top and takes it off
// again on return.
thread_local AfxMessageRecord* t_pCurrentMessage = nullptr;

// Gives null for a null object, for an object without a window and for a state that has lost its
// widget, so callers need a single test.
QWidget* WidgetOf(const CWnd* pWnd)
{
    return pWnd && pWnd->m_pState ? pWnd->m_pState->m_pWidget.data() : nullptr;
}

} // namespace

// The first window gets handle 16, the next 17. The table only refers to the state;
// AfxReleaseState removes the entry and then deletes the state.
HWND AfxNewWindowHandle(CWndState* pState)
{
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const uintptr_t nHandle = table.nNext++;
    table.states[nHandle] = pState;
    return reinterpret_cast<HWND>(nHandle);
}

// Null means the window is gone or never was. Code that has just run a handler calls this with a
// saved handle to learn whether the window survived. The lock covers the search only, not later
// use of the state.
CWndState* AfxLookupWindow(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.states.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == table.states.end() ? nullptr : it->second;
}

void AfxForgetWindowHandle(HWND hWnd)
{
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.states.erase(reinterpret_cast<uintptr_t>(hWnd));
}

// Starts at the widget itself and climbs, so an inner widget without a state of its own counts as
// part of the nearest window around it.
CWndState* AfxStateOfWidget(const QWidget* pWidget)
{
    for (; pWidget; pWidget = pWidget->parentWidget())
        if (CWndState* pState = WidgetStates().value(pWidget))
            return pState;
    return nullptr;
}

// Lists the nearest windows below pState. With window W holding a plain container that holds
// window C, the result for W is C. Windows found are not searched further, so what lies inside C
// is not listed.
void AfxChildWindows(const CWndState* pState, std::vector<CWndState*>& children)
{
    children.clear();
    QWidget* pWidget = pState ? pState->m_pWidget.data() : nullptr;
    if (!pWidget)
        return;
    // Breadth by breadth through widgets that are no windows of their own.
    std::vector<QWidget*> pending{pWidget};
    // Goes by index because the loop body appends to the vector, which may move its storage and
    // would break iterators.
    for (size_t i = 0; i < pending.size(); ++i) {
        for (QObject* pObject : pending[i]->children()) {
            auto* pChild = qobject_cast<QWidget*>(pObject);
            if (!pChild)
                continue;
            // A widget with a state is listed even if it is a top-level window parented to this
            // one, so callers wanting only controls must test WS_CHILD. A top-level widget without
            // a state is skipped together with its contents.
            if (CWndState* pChildState = WidgetStates().value(pChild))
                children.push_back(pChildState);
            else if (!pChild->isWindow())
                pending.push_back(pChild);
        }
    }
}

AfxMessageRecord* AfxCurrentMessageRecord()
{
    return t_pCurrentMessage;
}

// Runs one message through the window's WindowProc with a record of it on top of the chain, and
// takes the record off on every way out. pRecordOut receives a copy, which is how a caller that
// set bDeferDefault learns from bDefaultWanted that the widget's own processing was asked for.
LRESULT AfxCallWndProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, QEvent* pEvent, bool bDeferDefault,
                       bool bFromLoop, AfxMessageRecord* pRecordOut)
{
    AfxMessageRecord record{};
    record.msg.hwnd = pWnd->m_hWnd;
    record.msg.message = nMsg;
    record.msg.wParam = wParam;
    record.msg.lParam = lParam;
    // The position comes packed in two 16-bit halves that are read as signed numbers, so a half of
    // 0xFFF6 is -10, as on a screen left of the primary one.
    const DWORD dwPos = GetMessagePos();
    record.msg.pt = POINT{GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos)};
    record.pWnd = pWnd;
    record.pEvent = pEvent;
    record.bDeferDefault = bDeferDefault;
    record.pPrev = t_pCurrentMessage;
    t_pCurrentMessage = &record;
    LRESULT lResult = 0;
    // Two nested try blocks are needed: an exception thrown from a catch clause is not seen by the
    // other clauses of the same try, so the memory exception thrown below must be caught one level
    // further out.
    try {
        try {
            lResult = pWnd->WindowProc(nMsg, wParam, lParam);
        } catch (const std::bad_alloc&) {
            // Qt tells of memory it could not have with the standard exception; to the
            // program it is its own memory exception.
            AfxThrowMemoryException();
        }
    } catch (CException* e) {
        // A window that cannot have the memory for its contents is not made: its creator
        // takes it away again and is told why.
        if (nMsg == WM_CREATE && e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
            // The record dies with this stack frame, so it has to leave the chain before the
            // exception goes on.
            t_pCurrentMessage = record.pPrev;
            throw;
        }
        // Other program exceptions end here: the thread turns them into a result, or 0 stands in
        // without a thread. The record is still current meanwhile, and the exception is deleted
        // only after the thread has seen it.
        CWinThread* pThread = AfxGetThread();
        lResult = pThread ? pThread->ProcessWndProcException(e, &record.msg) : 0;
        e->Delete();
    } catch (...) {
        // Exceptions not derived from CException go on to a direct caller. When the call came from
        // the event loop the exception is stored instead and 0 returned, so that it does not
        // unwind through the loop's frames.
        t_pCurrentMessage = record.pPrev;
        if (!bFromLoop)
            throw;
        AfxSetEscapedException(std::current_exception());
        if (pRecordOut)
            *pRecordOut = record;
        return 0;
    }
    t_pCurrentMessage = record.pPrev;
    if (pRecordOut)
        *pRecordOut = record;
    return lResult;
}

// Registering a name again, in whatever case, replaces its factory and class procedure; names
// therefore stay unique and FindClass can stop at the first match.
void AfxRegisterWidgetClass(LPCTSTR lpszClassName, AfxWidgetFactory pfnFactory, AFX_CLASSPROC pfnClassProc)
{
    for (ClassEntry& entry : WidgetClasses())
        if (entry.strName.CompareNoCase(lpszClassName) == 0) {
            entry.pfnFactory = pfnFactory;
            entry.pfnClassProc = pfnClassProc;
            return;
        }
    WidgetClasses().push_back(ClassEntry{CString(lpszClassName), pfnFactory, pfnClassProc});
}

namespace {
// The result points into the vector of classes, so it must not be kept across the registration of
// a new class, which may move the entries.
const ClassEntry* FindClass(LPCTSTR lpszClassName)
{
    // A class given by atom (a small number) names no registered class here.
    if (!lpszClassName || (reinterpret_cast<ULONG_PTR>(lpszClassName) >> 16) == 0)
        return nullptr;
    for (const ClassEntry& entry : WidgetClasses())
        if (entry.strName.CompareNoCase(lpszClassName) == 0)
            return &entry;
    return nullptr;
}
} // namespace

// Null for an unknown name as well as for a class registered without a factory.
AfxWidgetFactory AfxFindWidgetClass(LPCTSTR lpszClassName)
{
    const ClassEntry* pEntry = FindClass(lpszClassName);
    return pEntry ? pEntry->pfnFactory : nullptr;
}

AFX_CLASSPROC AfxFindClassProc(LPCTSTR lpszClassName)
{
    const ClassEntry* pEntry = FindClass(lpszClassName);
    return pEntry ? pEntry->pfnClassProc : nullptr;
}

QWidget* AfxGetWidget(const CWnd* pWnd)
{
    return WidgetOf(pWnd);
}

QWidget* AfxWidgetFromHandle(HWND hWnd)
{
    CWndState* pState = AfxLookupWindow(hWnd);
    return pState ? pState->m_pWidget.data() : nullptr;
}

// The search ends at the nearest state. If that window's object was detached the answer is null,
// even when a window further out has an object.
CWnd* AfxWndFromWidget(const QWidget* pWidget)
{
    CWndState* pState = AfxStateOfWidget(pWidget);
    return pState ? pState->m_pWnd : nullptr;
}

HWND AfxHandleFromWidget(const QWidget* pWidget)
{
    CWndState* pState = AfxStateOfWidget(pWidget);
    return pState ? pState->m_hWnd : nullptr;
}

// The newest record of this window decides. Messages nested for other windows are passed over, but
// a plain SendMessage to the same window hides the event of an outer one, since its record has no
// event.
QEvent* AfxCurrentEvent(const CWnd* pWnd)
{
    for (AfxMessageRecord* pRecord = t_pCurrentMessage; pRecord; pRecord = pRecord->pPrev)
        if (pRecord->pWnd == pWnd)
            return pRecord->pEvent;
    return nullptr;
}

// Packs the control's id in the low word and the code in the high word: id 100 with code 0x0200
// gives wParam 0x02000064. The parent's OnCommand offers the message back to the control first;
// without a parent the control is asked here directly.
LRESULT AfxSendControlNotify(CWnd* pControl, UINT nCode)
{
    if (!pControl || !pControl->m_hWnd)
        return 0;
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(pControl->GetDlgCtrlID()), static_cast<WORD>(nCode));
    const LPARAM lParam = reinterpret_cast<LPARAM>(pControl->m_hWnd);
    if (CWnd* pParent = pControl->GetParent())
        return pParent->SendMessage(WM_COMMAND, wParam, lParam);
    LRESULT lResult = 0;
    pControl->OnChildNotify(WM_COMMAND, wParam, lParam, &lResult);
    return lResult;
}

// Sender handle and id are filled in here, so the caller sets the code and any further fields. The
// header is passed by address and has to live only until this returns.
LRESULT AfxSendNotify(CWnd* pControl, NMHDR* pHdr)
{
    if (!pControl || !pControl->m_hWnd || !pHdr)
        return 0;
    pHdr->hwndFrom = pControl->m_hWnd;
    pHdr->idFrom = static_cast<UINT_PTR>(pControl->GetDlgCtrlID());
    const LPARAM lParam = reinterpret_cast<LPARAM>(pHdr);
    if (CWnd* pParent = pControl->GetParent())
        return pParent->SendMessage(WM_NOTIFY, pHdr->idFrom, lParam);
    LRESULT lResult = 0;
    pControl->OnChildNotify(WM_NOTIFY, pHdr->idFrom, lParam, &lResult);
    return lResult;
}

DWORD AfxGetStyle(const CWnd* pWnd)
{
    return pWnd ? pWnd->GetStyle() : 0;
}

void AfxInstallEventFilter(CWndState* pState);
void AfxRemoveEventFilter(CWndState* pState);

// Makes the state that joins CWnd, handle and widget. pWnd must have no window yet and pWidget no
// state, as existing links would be overwritten. bOwnsWidget decides whether releasing the window
// also deletes the widget.
void AfxAttachWidget(CWnd* pWnd, QWidget* pWidget, bool bOwnsWidget, AFX_CLASSPROC pfnClassProc)
{
    // SendMessage gives 0 while there is no dispatcher, so it must exist before the first window
    // does.
    AfxEnsureMessageDispatcher();
    auto* pState = new CWndState;
    pState->m_pfnClassProc = pfnClassProc;
    pState->m_pWnd = pWnd;
    pState->m_pWidget = pWidget;
    pState->m_bOwnsWidget = bOwnsWidget;
    // Derives a style from the widget as it stands: a child that is not hidden gets WS_CHILD |
    // WS_VISIBLE, even if its parent is not on screen yet. CreateEx replaces this with the style
    // it was asked for.
    pState->m_dwStyle = (pWidget->isWindow() ? WS_OVERLAPPED : WS_CHILD) |
                        (pWidget->isVisibleTo(pWidget->parentWidget()) && !pWidget->isHidden() ? WS_VISIBLE : 0u);
    pState->m_hWnd = AfxNewWindowHandle(pState);
    WidgetStates().insert(pWidget, pState);
    pWnd->m_hWnd = pState->m_hWnd;
    pWnd->m_pState = pState;
    // Comes last, when handle, widget map and CWnd all lead to the complete state.
    AfxInstallEventFilter(pState);
}

// Lets go of the widget; deletes it when it belongs to the window.
static void AfxReleaseState(CWndState* pState)
{
    // Timers are found by handle, so they are ended while the state and its handle still exist.
    AfxKillWindowTimers(pState->m_hWnd);
    // Taken off before the widget is hidden below, so that hiding does not come back as a message
    // to a window being taken apart.
    AfxRemoveEventFilter(pState);
    // From here on AfxLookupWindow fails for this handle, which is the sign callers use to see
    // that the release has happened.
    AfxForgetWindowHandle(pState->m_hWnd);
    if (QWidget* pWidget = pState->m_pWidget.data()) {
        WidgetStates().remove(pWidget);
        // A grab left on a hidden widget would keep the mouse from the rest of the program.
        if (QWidget::mouseGrabber() == pWidget)
            pWidget->releaseMouse();
        if (pState->m_bOwnsWidget) {
            pWidget->hide();
            // Deletion waits for the event loop because this may run inside an event of the same
            // widget.
            pWidget->deleteLater();
        }
    }
    // The object may have been detached already. If not, it only loses its links; the CWnd itself
    // is not deleted here.
    if (pState->m_pWnd) {
        pState->m_pWnd->m_hWnd = nullptr;
        pState->m_pWnd->m_pState = nullptr;
    }
    delete pState;
}

// Qt deleted the widget before the window was destroyed (its parent went).
void AfxWidgetDestroyed(CWndState* pState, QObject* pWidget)
{
    // The pointer serves only as the key of the map; the widget behind it is no longer used.
    WidgetStates().remove(static_cast<QWidget*>(pWidget));
    // With the pointer cleared, handlers of the two messages below get no widget from WidgetOf,
    // and the release does not try to delete it a second time.
    pState->m_pWidget.clear();
    pState->m_bOwnsWidget = false;
    if (CWnd* pWnd = pState->m_pWnd) {
        // Copied because a handler may release the state. The checks afterwards compare the
        // pointer with what the handle finds and do not read through it.
        const HWND hWnd = pState->m_hWnd;
        AfxCallWndProc(pWnd, WM_DESTROY, 0, 0);
        if (AfxLookupWindow(hWnd) == pState)
            AfxCallWndProc(pWnd, WM_NCDESTROY, 0, 0);
        // OnNcDestroy normally has released the state by now; this covers a handler that replaced
        // it without calling it.
        if (AfxLookupWindow(hWnd) == pState)
            AfxReleaseState(pState);
    } else {
        AfxReleaseState(pState);
    }
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_pState(nullptr) {}

// For the placement markers. They carry a handle value but no state, and since the destructor
// looks at m_pState, it destroys nothing for them.
CWnd::CWnd(HWND hWndMarker) : m_hWnd(hWndMarker), m_nFlags(0), m_pState(nullptr) {}

// By this time the derived part of the object is gone, so virtual calls reach the versions of
// CWnd. A class whose own handlers or PostNcDestroy must run has to destroy its window earlier, at
// the latest in its own destructor.
CWnd::~CWnd()
{
    if (m_pState)
        DestroyWindow();
}

HWND CWnd::GetSafeHwnd() const
{
    // Read through a volatile so the compiler keeps the test for a null object.
    const CWnd* volatile pThis = this;
    return pThis ? pThis->m_hWnd : nullptr;
}

// No temporary object is made for a window without a CWnd: the answer is then null, as for an
// unknown handle.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    return FromHandlePermanent(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    CWndState* pState = AfxLookupWindow(hWnd);
    return pState ? pState->m_pWnd : nullptr;
}

// Takes only a window that has no object at present, and only if this object has no window. Unlike
// SubclassWindow it does not call PreSubclassWindow.
BOOL CWnd::Attach(HWND hWndNew)
{
    CWndState* pState = AfxLookupWindow(hWndNew);
    if (m_pState || !pState || pState->m_pWnd)
        return FALSE;
    pState->m_pWnd = this;
    m_hWnd = hWndNew;
    m_pState = pState;
    return TRUE;
}

// The window lives on without an object: its handle stays valid, but SendMessage returns 0 for it
// until another CWnd takes it. Destroying this object afterwards leaves the window alone.
HWND CWnd::Detach()
{
    const HWND hWnd = m_hWnd;
    if (m_pState)
        m_pState->m_pWnd = nullptr;
    m_hWnd = nullptr;
    m_pState = nullptr;
    return hWnd;
}

// Takes the window over even from another object, which loses its links but is neither deleted nor
// told. The new links are set before PreSubclassWindow, so an override can already use the window.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    CWndState* pState = AfxLookupWindow(hWnd);
    if (m_pState || !pState)
        return FALSE;
    if (CWnd* pOld = pState->m_pWnd) {
        pOld->m_hWnd = nullptr;
        pOld->m_pState = nullptr;
    }
    pState->m_pWnd = this;
    m_hWnd = hWnd;
    m_pState = pState;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // By handle: a control whose object was detached has none, and is still there to take over.
    HWND hWndControl = nullptr;
    if (pParent)
        pParent->GetDlgItem(static_cast<int>(nID), &hWndControl);
    if (!hWndControl)
        return FALSE;
    // The object the dialog made for the control gives way to this one, as in DDX_Control.
    CWnd* pMade = CWnd::FromHandlePermanent(hWndControl);
    // A null pMade gives false here, so a detached control is simply taken over.
    const bool bMadeByTemplate = dynamic_cast<AfxTemplateControl*>(pMade) != nullptr;
    if (!SubclassWindow(hWndControl))
        return FALSE;
    // Deleted only once the takeover has worked. SubclassWindow has cut its links by then, so its
    // destructor does not take the control down with it.
    if (bMadeByTemplate && pMade != this)
        delete pMade;
    return TRUE;
}

// Leaves the window without an object; it does not go back to the one that had it before
// SubclassWindow.
HWND CWnd::UnsubclassWindow()
{
    return Detach();
}

// WS_CHILD is added whatever the caller passes, so a parent with a widget is required and CreateEx
// returns FALSE without one.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

// Turns edges into position and size: left 10, top 20, right 110, bottom 70 becomes x 10, y 20,
// width 100, height 50. The id travels in the menu argument, which is read as an id only when the
// style has WS_CHILD.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// Makes the widget, attaches and places it, then calls PreSubclassWindow, sends WM_CREATE and
// shows the window, in that order. Failure is told by FALSE or by an exception; an object that
// deletes itself in PostNcDestroy may be gone after either.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_pState)
        return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    // The hook may change the fields of cs, so the code below reads cs and not the arguments.
    // PostNcDestroy runs on refusal so that an object which deletes itself there is not left over.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    const DWORD dwFinalStyle = static_cast<DWORD>(cs.style);
    const bool bChild = (dwFinalStyle & WS_CHILD) != 0;
    QWidget* pParentWidget = AfxWidgetFromHandle(cs.hwndParent);
    if (bChild && !pParentWidget)
        return FALSE;

    const ClassEntry* pClass = FindClass(cs.lpszClass);
    QWidget* pWidget = nullptr;
    // The widget comes from the first source that applies: the CreateWidget override, the factory
    // of the class, then a plain widget. A factory that returns null is not followed by a plain
    // widget; creation fails instead.
    try {
        pWidget = CreateWidget(cs, pParentWidget);
        if (!pWidget && pClass && pClass->pfnFactory)
            pWidget = pClass->pfnFactory(this, cs, pParentWidget);
        else if (!pWidget && AfxIsFramelessPopup(dwFinalStyle))
            pWidget = new QWidget(pParentWidget, AfxPopupWindowFlags(cs.dwExStyle));
        else if (!pWidget)
            pWidget = new QWidget(pParentWidget, bChild ? Qt::Widget : Qt::Window);
    } catch (...) {
        // No window was made: the object goes as after a refused PreCreateWindow.
        PostNcDestroy();
        throw;
    }
    if (!pWidget)
        return FALSE;
    if (pWidget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        pWidget->setAttribute(Qt::WA_ShowWithoutActivating);
    // A factory may hand over a widget that is already shown. It stays out of sight until the
    // ShowWindow call at the end, after its contents were made.
    pWidget->hide();
    AfxAttachWidget(this, pWidget, true, pClass ? pClass->pfnClassProc : nullptr);
    // WS_VISIBLE is held back because the widget is hidden at this point.
    m_pState->m_dwStyle = dwFinalStyle & ~WS_VISIBLE;
    m_pState->m_dwExStyle = cs.dwExStyle;
    // Two fields have a double meaning: for a child hMenu is the control id and the parent is
    // known through the widgets, while for a top-level window hMenu is a menu and hwndParent the
    // owner that GetParent falls back on.
    if (bChild)
        m_pState->m_nDlgCtrlID = static_cast<int>(reinterpret_cast<UINT_PTR>(cs.hMenu));
    else
        m_pState->m_hWndOwner = cs.hwndParent;

    if (!bChild && cs.x == CW_USEDEFAULT && cs.cx == CW_USEDEFAULT && !(dwFinalStyle & WS_POPUP)) {
        // An overlapped window whose size is left to the system reaches out to the edges of
        // the work area, as Windows makes it: a fixed small size would cut the layout of a
        // frame that has no placement of its own yet.
        const QScreen* pScreen = QGuiApplication::primaryScreen();
        const QRect area = pScreen ? pScreen->availableGeometry() : QRect(0, 0, 640, 480);
        pWidget->move(area.topLeft());
        pWidget->resize(area.size());
        AfxKeepOuterSize(pWidget, area.width(), area.height());
    } else if (!bChild && cs.x == CW_USEDEFAULT) {
        // Only the place is left open, or the window is a popup. Sizes that are not positive,
        // CW_USEDEFAULT among them, get the fallback: cx 800 with cy 0 gives 800 by 480.
        pWidget->resize(cs.cx > 0 ? cs.cx : 640, cs.cy > 0 ? cs.cy : 480);
    } else if (!bChild) {
        // A top-level window is placed and sized by its outside, as Windows does.
        pWidget->move(cs.x, cs.y);
        pWidget->resize(std::max(cs.cx, 0), std::max(cs.cy, 0));
        AfxKeepOuterSize(pWidget, cs.cx, cs.cy);
    } else {
        // Children are placed relative to their parent widget and have no outer frame to account
        // for. Negative sizes become 0.
        pWidget->setGeometry(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
    }
    // For a registered class the name is not applied here; its factory was handed cs and with it
    // the name.
    if (cs.lpszName && !pClass)
        pWidget->setWindowTitle(AfxQString(cs.lpszName));
    if (dwFinalStyle & WS_DISABLED)
        pWidget->setEnabled(false);

    // WM_CREATE handlers may destroy the window and even delete this object, so survival is tested
    // through this copy and not through a member.
    const HWND hWnd = m_hWnd;
    if (!bChild && cs.hMenu)
        SetMenu(CMenu::FromHandle(cs.hMenu));
    // As when a window is subclassed: the object sees its window before it is created.
    PreSubclassWindow();
    LRESULT lCreated = 0;
    try {
        // Thrown inside the try block so that the counted failure takes the same way out as a real
        // lack of memory.
        if (bChild && ChildWindowFailureDue())
            AfxThrowMemoryException();
        lCreated = AfxCallWndProc(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    } catch (...) {
        // Out of memory while making its contents: the window goes with what it made.
        if (AfxLookupWindow(hWnd))
            ::DestroyWindow(hWnd);
        throw;
    }
    // -1 is a WM_CREATE handler's way of refusing. The window may already be gone by then, hence
    // the lookup before destroying it.
    if (lCreated == -1) {
        if (AfxLookupWindow(hWnd))
            ::DestroyWindow(hWnd);
        return FALSE;
    }
    // A handler can also destroy the window and still return success; members must not be touched
    // in that case.
    if (!AfxLookupWindow(hWnd))
        return FALSE;
    if (dwFinalStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

// Sets the count that ChildWindowFailureDue hands to AfxCountedFailureDue; a negative number puts
// back the resting value -1.
void AfxFailChildWindowsAfter(long long nAllowed)
{
    g_nChildWindowsAllowed.store(nAllowed < 0 ? -1 : nAllowed);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

// Null means this class brings no widget of its own, and CreateEx goes on to the registered class
// and then to a plain widget. An override gets the parent widget as second argument.
QWidget* CWnd::CreateWidget(CREATESTRUCT&, QWidget*)
{
    return nullptr;
}

BOOL CWnd::IsFrameWnd() const
{
    return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PreSubclassWindow() {}

// The last call an object gets for its window. An override may delete the object, so callers in
// this file touch no member after it.
void CWnd::PostNcDestroy() {}

// Sends WM_DESTROY, destroys the child windows, sends WM_NCDESTROY and makes sure the state is
// released. Handle and state are copied first because handlers on the way may release the state or
// delete this object.
BOOL CWnd::DestroyWindow()
{
    CWndState* pState = m_pState;
    if (!pState)
        return FALSE;
    const HWND hWnd = m_hWnd;
    AfxCallWndProc(this, WM_DESTROY, 0, 0);
    // Listed after WM_DESTROY, so that children its handler closed or added are taken into
    // account.
    std::vector<CWndState*> children;
    AfxChildWindows(pState, children);
    for (CWndState* pChild : children) {
        // Children go before the parent's WM_NCDESTROY, each with its own pair of messages.
        const HWND hChild = pChild->m_hWnd;
        if (AfxLookupWindow(hChild) == pChild)
            ::DestroyWindow(hChild);
    }
    // A handler has already finished the destruction; the window is gone as asked, so this counts
    // as success.
    if (AfxLookupWindow(hWnd) != pState)
        return TRUE;
    // The object is read from the state again, since a handler may have detached it or passed the
    // window to another CWnd.
    if (pState->m_pWnd)
        AfxCallWndProc(pState->m_pWnd, WM_NCDESTROY, 0, 0);
    // OnNcDestroy lets go of the window; one that does not call it still loses it here.
    if (AfxLookupWindow(hWnd) == pState)
        AfxReleaseState(pState);
    return TRUE;
}

// A window with an object is destroyed through it and gets both messages. A detached one has
// nobody to receive them and is released without.
BOOL DestroyWindow(HWND hWnd)
{
    CWndState* pState = AfxLookupWindow(hWnd);
    if (!pState)
        return FALSE;
    if (pState->m_pWnd)
        return pState->m_pWnd->DestroyWindow();
    // A window whose CWnd let go of it: the children go, then it.
    std::vector<CWndState*> children;
    AfxChildWindows(pState, children);
    for (CWndState* pChild : children)
        ::DestroyWindow(pChild->m_hWnd);
    if (AfxLookupWindow(hWnd) == pState)
        AfxReleaseState(pState);
    return TRUE;
}

void CWnd::OnNcDestroy()
{
    CWinThread* pThread = AfxGetThread();
    // Losing the thread's main window ends the program's message loop. The pointer is cleared
    // first so that the thread does not keep a window that is going away.
    if (pThread && pThread->m_pMainWnd == this) {
        pThread->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    // Must come before the release: the class procedure is reached through m_pState and would miss
    // WM_NCDESTROY otherwise.
    Default();
    CWndState* pState = m_pState;
    if (pState)
        AfxReleaseState(pState);
    // Has to stay last, since an override may delete the object. m_hWnd is already null when it
    // runs.
    PostNcDestroy();
}

// The message map goes first; DefWindowProc runs only when OnWndMsg reports the message as not
// handled.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// The first matching entry decides. FALSE comes back both when there is none and when the entry's
// handler declines.
static BOOL FindAndDispatch(CWnd* pWnd, UINT nMessage, UINT nCode, AFX_MSGCALL& call, LRESULT* pResult)
{
    const AFX_MSGMAP_ENTRY* lpEntry =
        CCmdTarget::FindMessageHandler(static_cast<CCmdTarget*>(pWnd)->GetMessageMap(), nMessage, nCode, 0);
    return lpEntry ? pWnd->DispatchEntry(lpEntry, call, pResult) : FALSE;
}

static bool IsCtlColor(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// Sorts messages by the way they find a handler: WM_COMMAND and WM_NOTIFY through command routing,
// the colour messages through their one shared entry, the others by number in the map. *pResult is
// set only for a handled message on the routed paths.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // OnNotify reads the header without testing it, so a missing header or sender is turned
        // away here and falls to the default processing.
        if (!pNMHDR || !pNMHDR->hwndFrom || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
        *pResult = lResult;
        return TRUE;
    }
    if (IsCtlColor(message)) {
        // The control may answer for itself first.
        if (CWnd* pChild = FromHandle(reinterpret_cast<HWND>(lParam)))
            if (pChild != this && pChild->OnChildNotify(message, wParam, lParam, &lResult)) {
                *pResult = lResult;
                return TRUE;
            }
        // Seven consecutive messages share the WM_CTLCOLOR entry and differ by this kind:
        // WM_CTLCOLORMSGBOX gives 0, WM_CTLCOLORBTN 3 and WM_CTLCOLORSTATIC 6.
        const int nKind = static_cast<int>(message - WM_CTLCOLORMSGBOX);
        AFX_MSGCALL call{WM_CTLCOLOR, wParam, lParam, 0, nKind, nullptr, TRUE};
        return FindAndDispatch(this, WM_CTLCOLOR, 0, call, pResult);
    }
    AFX_MSGCALL call{message, wParam, lParam, 0, 0, nullptr, TRUE};
    return FindAndDispatch(this, message, 0, call, pResult);
}

// FALSE when the sender has no object, so the parent goes on by itself. pResult may be null, which
// OnCommand makes use of.
static BOOL ReflectTo(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    CWnd* pChild = CWnd::FromHandlePermanent(hWndChild);
    return pChild && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

// Without a control handle the command is from a menu or accelerator and gets the code CN_COMMAND.
// From a control, wParam 0x02000064 means id 100 and code 0x0200.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    const HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        if (nID == 0)
            return FALSE;
        // A menu item or accelerator whose command became disabled is not carried out.
        if (!AfxCommandEnabled(this, nID))
            return TRUE;
        nCode = CN_COMMAND;
    } else {
        // The control is asked before the id is tested, so one with id 0 can still handle its own
        // notification; only the routing to the parent needs an id.
        if (ReflectTo(hWndCtrl, WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectTo(pNMHDR->hwndFrom, WM_NOTIFY, wParam, lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, pNMHDR};
    // WM_NOTIFY in the high word keeps these codes apart from WM_COMMAND codes of the same number:
    // code -2 becomes 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(pNMHDR->idFrom), static_cast<int>(MAKELONG(pNMHDR->code, WM_NOTIFY)), &notify,
                    nullptr);
}

// Place for a control class to answer its own notifications in code; the base version only looks
// in the message map for reflected entries.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        // WM_REFLECT_BASE in the high word separates the control's own entry from one a parent has
        // for the same code. The id is 0 because the control is the only possible sender.
        const int nCode = static_cast<int>(MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND));
        // Named with CCmdTarget so that only this object is asked; an override of OnCmdMsg could
        // pass the notification on to other targets.
        if (CCmdTarget::OnCmdMsg(0, nCode, nullptr, nullptr)) {
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // The handler gets a place for its result even if the caller wants none.
        LRESULT lDummy = 0;
        AFX_NOTIFY notify{pResult ? pResult : &lDummy, pNMHDR};
        return CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify,
                                    nullptr);
    }
    LRESULT lResult = 0;
    BOOL bTaken = FALSE;
    if (IsCtlColor(message)) {
        const int nKind = static_cast<int>(message - WM_CTLCOLORMSGBOX);
        AFX_MSGCALL call{WM_CTLCOLOR + WM_REFLECT_BASE, wParam, lParam, 0, nKind, nullptr, TRUE};
        bTaken = FindAndDispatch(this, WM_CTLCOLOR + WM_REFLECT_BASE, 0, call, &lResult);
    } else {
        // The raised number matches none of the special cases in OnWndMsg and so goes straight to
        // the map lookup.
        bTaken = OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &lResult);
    }
    // A caller's result is left as it was when nobody took the message.
    if (bTaken && pResult)
        *pResult = lResult;
    return bTaken;
}

// Passes the message now being handled on to the child with its original parameters; outside a
// message there is nothing to pass and the answer is FALSE.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    const AfxMessageRecord* pRecord = AfxCurrentMessageRecord();
    if (!pRecord)
        return FALSE;
    return ReflectTo(hWndChild, pRecord->msg.message, pRecord->msg.wParam, pRecord->msg.lParam, pResult);
}

// Uses the parameters recorded when the message arrived, so values a handler changed in its own
// arguments have no effect here.
LRESULT CWnd::Default()
{
    const AfxMessageRecord* pRecord = AfxCurrentMessageRecord();
    if (!pRecord)
        return 0;
    return DefWindowProc(pRecord->msg.message, pRecord->msg.wParam, pRecord->msg.lParam);
}

// The pointer leads into a record on the stack of AfxCallWndProc and is good only while that
// message is being handled.
const MSG* CWnd::GetCurrentMessage()
{
    const AfxMessageRecord* pRecord = AfxCurrentMessageRecord();
    return pRecord ? &pRecord->msg : nullptr;
}

// Tells what kind of device is behind the current message. Messages without a pointer event and
// those from a mouse give 0; the touch value is the pen value with bit 0x80 added, 0xFF515780
// against 0xFF515700.
LPARAM GetMessageExtraInfo()
{
    const AfxMessageRecord* pRecord = AfxCurrentMessageRecord();
    if (!pRecord || !pRecord->pEvent || !pRecord->pEvent->isPointerEvent())
        return 0;
    const QPointingDevice* pDevice = static_cast<QPointerEvent*>(pRecord->pEvent)->pointingDevice();
    if (!pDevice)
        return 0;
    switch (pDevice->type()) {
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return static_cast<LPARAM>(0xFF515700u);
    case QInputDevice::DeviceType::TouchScreen:
        return static_cast<LPARAM>(0xFF515780u);
    case QInputDevice::DeviceType::Mouse:
    case QInputDevice::DeviceType::Unknown:
        return 0;
    default:
        return 1;
    }
}

// The widget's own processing of the event behind the current message, once.
static void RunWidgetDefault(CWnd* pWnd, UINT message)
{
    // The event is used only if the innermost record is for this very window and message. A
    // handler that calls DefWindowProc with another message number therefore does not feed the
    // event to the widget.
    AfxMessageRecord* pRecord = AfxCurrentMessageRecord();
    if (!pRecord || pRecord->pWnd != pWnd || pRecord->msg.message != message || !pRecord->pEvent ||
        pRecord->bDefaultDone)
        return;
    // The wish is only noted; whoever called AfxCallWndProc finds it in the copied record and acts
    // on it later.
    if (pRecord->bDeferDefault) {
        pRecord->bDefaultWanted = true;
        return;
    }
    // Set before the call because the widget's event function can lead back here, and the same
    // event would then run again without end.
    pRecord->bDefaultDone = true;
    if (QObject* pWidget = AfxGetWidget(pWnd))
        pWidget->event(pRecord->pEvent);
}

static QString WidgetText(QWidget* pWidget)
{
    const QMetaObject* pMeta = pWidget->metaObject();
    // The first writable property wins: a line edit answers through text, a group box through
    // title. Read-only ones are passed over, and a widget with none of them uses its window title.
    for (const char* pszName : {"plainText", "text", "title"}) {
        const int nIndex = pMeta->indexOfProperty(pszName);
        if (nIndex >= 0 && pMeta->property(nIndex).isWritable())
            return pMeta->property(nIndex).read(pWidget).toString();
    }
    return pWidget->windowTitle();
}

static void SetWidgetText(QWidget* pWidget, const QString& strText)
{
    const QMetaObject* pMeta = pWidget->metaObject();
    // Same names in the same order as in WidgetText, so that reading the text gives back what was
    // written. Change both lists together.
    for (const char* pszName : {"plainText", "text", "title"}) {
        const int nIndex = pMeta->indexOfProperty(pszName);
        if (nIndex >= 0 && pMeta->property(nIndex).isWritable()) {
            pMeta->property(nIndex).write(pWidget, strText);
            return;
        }
    }
    pWidget->setWindowTitle(strText);
}

// The class procedure has the first say. After that a case that returns keeps the message from the
// widget, while one that breaks ends in RunWidgetDefault, which gives the underlying event to Qt.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pState && m_pState->m_pfnClassProc) {
        BOOL bHandled = FALSE;
        const LRESULT lResult = m_pState->m_pfnClassProc(this, message, wParam, lParam, &bHandled);
        if (bHandled)
            return lResult;
    }
    QWidget* pWidget = WidgetOf(this);
    switch (message) {
    case WM_SETTEXT:
        if (!pWidget)
            return FALSE;
        SetWidgetText(pWidget, AfxQString(reinterpret_cast<LPCTSTR>(lParam)));
        return TRUE;
    case WM_GETTEXTLENGTH:
        // Counted in UTF-16 units without the terminating zero, so a caller has to add one for its
        // buffer.
        return pWidget ? WidgetText(pWidget).size() : 0;
    case WM_GETTEXT: {
        auto* pszBuffer = reinterpret_cast<LPTSTR>(lParam);
        if (!pWidget || !pszBuffer || wParam == 0)
            return 0;
        const QString strText = WidgetText(pWidget);
        // wParam is the buffer size including the zero: with 5 and the text "Window", four units
        // "Wind" and the zero are written and 4 is returned.
        const qsizetype nCopy = std::min<qsizetype>(strText.size(), static_cast<qsizetype>(wParam) - 1);
        std::copy_n(reinterpret_cast<const TCHAR*>(strText.utf16()), nCopy, pszBuffer);
        pszBuffer[nCopy] = 0;
        return nCopy;
    }
    case WM_SETREDRAW:
        if (pWidget)
            pWidget->setUpdatesEnabled(wParam != 0);
        return 0;
    case WM_MOUSEACTIVATE:
        // A child asks its parent first, as the window system does.
        if ((GetStyle() & WS_CHILD) && GetParent())
            if (const LRESULT lParent = GetParent()->SendMessage(WM_MOUSEACTIVATE, wParam, lParam))
                return lParent;
        return MA_ACTIVATE;
    case WM_CLOSE:
        // The object may have deleted itself when this returns, so nothing after it touches a
        // member.
        DestroyWindow();
        return 0;
    case WM_GESTURE:
        return AfxDefaultGesture(this, wParam, lParam);
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is still SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Goes through WM_CLOSE and not straight to DestroyWindow, so that a handler can
            // refuse or ask first.
            SendMessage(WM_CLOSE);
            break;
        case SC_MINIMIZE:
            ShowWindow(SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SETCURSOR:
        // The parent may set the cursor for its children.
        if ((GetStyle() & WS_CHILD) && GetParent())
            return GetParent()->SendMessage(WM_SETCURSOR, wParam, lParam);
        return FALSE;
    case WM_HELP:
        // Climbs from parent to parent until one handles the request; at the top the answer is
        // FALSE.
        if (CWnd* pParent = GetParent())
            return pParent->SendMessage(WM_HELP, wParam, lParam);
        return FALSE;
    case WM_KEYDOWN:
        // F1 without the tested modifiers becomes a help request that names the control with the
        // focus, or this window if there is none. It does not reach the widget; other keys do.
        if (wParam == VK_F1 && !(AfxCurrentKeyModifiers() & (MK_SHIFT | MK_CONTROL | 0x10000u))) {
            CWnd* pFocus = GetFocus();
            HELPINFO info{};
            info.cbSize = sizeof(info);
            info.iContextType = HELPINFO_WINDOW;
            info.iCtrlId = pFocus ? pFocus->GetDlgCtrlID() : GetDlgCtrlID();
            info.hItemHandle = pFocus ? static_cast<HANDLE>(pFocus->m_hWnd) : static_cast<HANDLE>(m_hWnd);
            GetCursorPos(&info.MousePos);
            SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            return 0;
        }
        break;
    case WM_GETFONT: {
        // The font SetFont gave the window (WM_SETFONT itself changes nothing by default).
        CFont* pFont = GetFont();
        return pFont ? reinterpret_cast<LRESULT>(pFont->m_hObject) : 0;
    }
    case WM_NCHITTEST: {
        // A point of the window's own frame is nowhere in particular, as over a plain border.
        const CWndState* pState = AfxLookupWindow(m_hWnd);
        // Only windows with a frame of their own need the test. For the others the whole area
        // counts as client, whatever the point.
        if (pState && AfxHasNonClient(pState)) {
            CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            ScreenToClient(&pt);
            CRect rcClient;
            GetClientRect(&rcClient);
            if (!rcClient.PtInRect(pt))
                return HTNOWHERE;
        }
        return HTCLIENT;
    }
    case WM_GETDLGCODE:
    case WM_NCDESTROY:
        return 0;
    case WM_SYSCHAR:
        // A character typed with Alt is for the menus; a text box does not type it (its
        // editing keys, as Alt+Backspace, still reach it).
        if (QChar(static_cast<char16_t>(wParam)).isPrint())
            return 0;
        break;
    default:
        if (IsCtlColor(message))
            return 0;
        break;
    }
    RunWidgetDefault(this, message);
    return 0;
}

// An object without a window may call this too: the null handle finds no state and the result is
// 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    CWnd* pChild = GetDlgItem(nID);
    return pChild ? pChild->SendMessage(message, wParam, lParam) : 0;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    std::vector<CWndState*> children;
    AfxChildWindows(m_pState, children);
    // Handles are gathered before the first message is sent, because a handler may destroy later
    // children; a handle can then still be looked up.
    std::vector<HWND> handles;
    for (CWndState* pChild : children)
        handles.push_back(pChild->m_hWnd);
    for (HWND hChild : handles) {
        CWnd* pChild = FromHandlePermanent(hChild);
        if (!pChild)
            continue;
        static_cast<void>(bOnlyPerm); // every CWnd here is permanent
        pChild->SendMessage(message, wParam, lParam);
        // Looked up again since the child may have been destroyed by the message it just got.
        if (bDeep && AfxLookupWindow(hChild))
            pChild->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

// Calls the window procedure directly and waits for its answer. 0 is returned for an unknown
// handle and for a window without an object, which cannot be told from a handler's 0.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    QObject* pDispatcher = AfxMessageDispatcher();
    if (!pDispatcher)
        return 0;
    // Windows belong to the dispatcher's thread, so the call is repeated there while this thread
    // blocks; that also keeps the captured references valid. The window thread must not be waiting
    // for the caller at that moment, or both stand still.
    if (QThread::currentThread() != pDispatcher->thread()) {
        LRESULT lResult = 0;
        QMetaObject::invokeMethod(
            pDispatcher, [&] { lResult = SendMessage(hWnd, Msg, wParam, lParam); }, Qt::BlockingQueuedConnection);
        return lResult;
    }
    CWndState* pState = AfxLookupWindow(hWnd);
    if (!pState || !pState->m_pWnd)
        return 0;
    return AfxCallWndProc(pState->m_pWnd, Msg, wParam, lParam);
}

// True for a detached window as well, although messages to it are not handled.
BOOL IsWindow(HWND hWnd)
{
    return AfxLookupWindow(hWnd) != nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return m_pState ? m_pState->m_nDlgCtrlID : 0;
}

int CWnd::SetDlgCtrlID(int nID)
{
    if (!m_pState)
        return 0;
    const int nOld = m_pState->m_nDlgCtrlID;
    m_pState->m_nDlgCtrlID = nID;
    return nOld;
}

// WS_CHILD is tested because AfxChildWindows also lists top-level windows parented here. If two
// controls share an id, the first in list order is taken.
static CWndState* ChildWithId(CWndState* pParent, int nID)
{
    std::vector<CWndState*> children;
    AfxChildWindows(pParent, children);
    for (CWndState* pChild : children)
        if (pChild->m_nDlgCtrlID == nID && (pChild->m_dwStyle & WS_CHILD))
            return pChild;
    return nullptr;
}

// Null also for a control that exists but has no object; the overload with a handle still finds
// that one.
CWnd* CWnd::GetDlgItem(int nID) const
{
    CWndState* pChild = ChildWithId(m_pState, nID);
    return pChild ? pChild->m_pWnd : nullptr;
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    CWndState* pChild = ChildWithId(m_pState, nID);
    *phWnd = pChild ? pChild->m_hWnd : nullptr;
}

// All direct children are compared before the search goes deeper, so a direct child wins over a
// nested window with the same id.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    std::vector<CWndState*> children;
    AfxChildWindows(m_pState, children);
    for (CWndState* pChild : children)
        if (pChild->m_nDlgCtrlID == nID && pChild->m_pWnd)
            return pChild->m_pWnd;
    for (CWndState* pChild : children)
        if (pChild->m_pWnd)
            if (CWnd* pFound = pChild->m_pWnd->GetDescendantWindow(nID, bOnlyPerm))
                return pFound;
    return nullptr;
}

// The nearest window around the parent widget comes first, so plain containers in between are not
// seen. Only when there is none does the stored owner count.
CWnd* CWnd::GetParent() const
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return nullptr;
    if (CWndState* pParent = AfxStateOfWidget(pWidget->parentWidget()))
        return pParent->m_pWnd;
    return FromHandlePermanent(m_pState->m_hWndOwner);
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return nullptr;
    CWnd* pOld = GetParent();
    // Qt hides a widget when its parent changes, so the state is noted now and the widget shown
    // again below.
    const bool bVisible = !pWidget->isHidden();
    const bool bChild = (GetStyle() & WS_CHILD) != 0;
    // A top-level window that gets a new parent must be given Qt::Window, or it would turn into a
    // part laid inside that parent.
    pWidget->setParent(WidgetOf(pWndNewParent), bChild || !pWndNewParent ? pWidget->windowFlags() : Qt::Window);
    if (bVisible)
        pWidget->show();
    return pOld;
}

// A stored owner goes before the parent here, the reverse of GetParent.
CWnd* CWnd::GetOwner() const
{
    if (m_pState && m_pState->m_hWndOwner)
        return FromHandlePermanent(m_pState->m_hWndOwner);
    return GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    // Kept as a handle and not as a pointer, so an owner destroyed later is found as null.
    if (m_pState)
        m_pState->m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr;
}

// Stops at the first window without WS_CHILD, which may be this one. A child with no parent to
// climb to is returned itself.
CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* pWnd = this;
    while (pWnd && (pWnd->GetStyle() & WS_CHILD)) {
        CWnd* pParent = pWnd->GetParent();
        if (!pParent)
            break;
        pWnd = pParent;
    }
    return const_cast<CWnd*>(pWnd);
}

CWnd* CWnd::GetTopWindow() const
{
    return GetWindow(GW_CHILD);
}

// Child and owner are answered at once; the sibling commands work on the parent's list and only
// for WS_CHILD windows. With siblings A, B, C, the next of B is C, the previous is A, and C has no
// next. A detached neighbour also gives null, so null does not prove the end.
CWnd* CWnd::GetWindow(UINT nCmd) const
{
    std::vector<CWndState*> windows;
    if (nCmd == GW_CHILD) {
        AfxChildWindows(m_pState, windows);
        return windows.empty() ? nullptr : windows.front()->m_pWnd;
    }
    if (nCmd == GW_OWNER)
        return m_pState ? FromHandlePermanent(m_pState->m_hWndOwner) : nullptr;
    CWnd* pParent = GetParent();
    if (!pParent || !(GetStyle() & WS_CHILD))
        return nullptr;
    AfxChildWindows(pParent->m_pState, windows);
    const auto it = std::find(windows.begin(), windows.end(), m_pState);
    if (windows.empty() || it == windows.end())
        return nullptr;
    switch (nCmd) {
    case GW_HWNDFIRST:
        return windows.front()->m_pWnd;
    case GW_HWNDLAST:
        return windows.back()->m_pWnd;
    case GW_HWNDNEXT:
        return it + 1 == windows.end() ? nullptr : (*(it + 1))->m_pWnd;
    case GW_HWNDPREV:
        return it == windows.begin() ? nullptr : (*(it - 1))->m_pWnd;
    default:
        return nullptr;
    }
}

CWnd* CWnd::GetNextWindow(UINT nFlag) const
{
    return GetWindow(nFlag);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    QWidget* pMine = WidgetOf(this);
    QWidget* pOther = WidgetOf(pWnd);
    // A window is not its own child. Qt's isAncestorOf looks only within one top-level window, so
    // a dialog parented to this window does not count.
    return pMine && pOther && pOther != pMine && pMine->isAncestorOf(pOther);
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : u""));
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpszStringBuf)));
}

void CWnd::GetWindowText(CString& rString) const
{
    const int nLength = GetWindowTextLength();
    // GetBuffer leaves room for the zero, which is why one more is passed on: "Open" has length 4,
    // the size given is 5 and 4 units are copied. The count really copied sets the final length.
    LPTSTR pszBuffer = rString.GetBuffer(nLength);
    const int nCopied = GetWindowText(pszBuffer, nLength + 1);
    rString.ReleaseBuffer(nCopied);
}

int CWnd::GetWindowTextLength() const
{
    return static_cast<int>(::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd* pChild = GetDlgItem(nID))
        pChild->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    CWnd* pChild = GetDlgItem(nID);
    if (!pChild) {
        // A missing control leaves an empty string in the buffer, so the caller does not read old
        // contents.
        if (lpStr && nMaxCount > 0)
            lpStr[0] = 0;
        return 0;
    }
    return pChild->GetWindowText(lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    if (CWnd* pChild = GetDlgItem(nID))
        pChild->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    CString strText;
    // The same bits read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295 when
    // not.
    if (bSigned)
        strText.Format(_T("%d"), static_cast<int>(nValue));
    else
        strText.Format(_T("%u"), nValue);
    SetDlgItemText(nID, strText);
}

// The text must be a number as a whole, apart from blanks around it: "12a" and "+5" give 0. As 0
// is also a proper value, only *lpTrans tells failure from zero.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    CString strText;
    GetDlgItemText(nID, strText);
    strText.Trim();
    // Set to FALSE at the start so that the early returns below report failure.
    if (lpTrans)
        *lpTrans = FALSE;
    const int nLength = strText.GetLength();
    int i = 0;
    bool bNegative = false;
    if (bSigned && i < nLength && strText[i] == u'-') {
        bNegative = true;
        ++i;
    }
    // Catches an empty text and a lone minus sign.
    if (i == nLength)
        return 0;
    uint64_t nValue = 0;
    for (; i < nLength; ++i) {
        if (strText[i] < u'0' || strText[i] > u'9')
            return 0;
        nValue = nValue * 10 + static_cast<uint64_t>(strText[i] - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow. Signed values reach
        // 2147483647, or 2147483648 after a minus.
        if (nValue > (bSigned ? (bNegative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull))
            return 0;
    }
    if (lpTrans)
        *lpTrans = TRUE;
    // Negated in 64 bits and then cut to 32: "-5" gives 0xFFFFFFFB, which the caller casts back to
    // int.
    return bNegative ? static_cast<UINT>(-static_cast<int64_t>(nValue)) : static_cast<UINT>(nValue);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    constexpr UINT kSetCheck = 0x00F1; // BM_SETCHECK
    SendDlgItemMessage(nIDButton, kSetCheck, nCheck, 0);
}

// A missing control gives 0, the same as an unchecked one.
UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    constexpr UINT kGetCheck = 0x00F0; // BM_GETCHECK
    return static_cast<UINT>(SendDlgItemMessage(nIDButton, kGetCheck, 0, 0));
}

// Visits each id from first to last inclusive, so a group needs consecutive ids. An nIDCheckButton
// outside the range clears the whole group.
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (int nID = nIDFirstButton; nID <= nIDLastButton; ++nID)
        CheckDlgButton(nID, nID == nIDCheckButton ? 1u : 0u);
}

// Returns the first button with a state other than 0; 0 means none is checked, so 0 cannot serve
// as the id of a button in the group.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (int nID = nIDFirstButton; nID <= nIDLastButton; ++nID)
        if (IsDlgButtonChecked(nID))
            return nID;
    return 0;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    static_cast<void>(lpszCaption); // the box takes the application's title
    return AfxMessageBox(lpszText, nType);
}

CWnd* AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}
