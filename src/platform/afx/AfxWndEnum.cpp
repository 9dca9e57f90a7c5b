// The enumeration of a thread's top-level windows and the class names they answer. An open
// popup menu is a Qt menu without a window of its own, so it gets a handle of its own here.
#include "afx/AfxDialog.h"
#include "afx/AfxWndStatePrivate.h"
#include "win/WinSync.h"
#include "win/WinWindow.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct PopupHandle
{
    QPointer<QMenu> pMenu;
    uintptr_t nHandle;
};

// Far above the window handles, which count up from 1, so the two never meet.
constexpr uintptr_t kFirstPopupHandle = uintptr_t(1) << 30;

std::vector<PopupHandle>& PopupHandles()
{
    static std::vector<PopupHandle> handles;
    return handles;
}

HWND HandleOfPopup(QMenu* pMenu)
{
    static uintptr_t nNext = kFirstPopupHandle;
    std::vector<PopupHandle>& handles = PopupHandles();
    handles.erase(std::remove_if(handles.begin(), handles.end(), [](const PopupHandle& h) { return h.pMenu.isNull(); }),
                  handles.end());
    for (const PopupHandle& h : handles)
        if (h.pMenu == pMenu)
            return reinterpret_cast<HWND>(h.nHandle);
    handles.push_back({pMenu, nNext});
    return reinterpret_cast<HWND>(nNext++);
}

bool IsPopupHandle(HWND hWnd)
{
    for (const PopupHandle& h : PopupHandles())
        if (!h.pMenu.isNull() && h.pMenu->isVisible() && reinterpret_cast<HWND>(h.nHandle) == hWnd)
            return true;
    return false;
}

bool OnUserInterfaceThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

} // namespace

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam)
{
    if (!lpfn || !OnUserInterfaceThread() || dwThreadId != GetCurrentThreadId())
        return FALSE;
    std::vector<HWND> windows;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (auto* pMenu = qobject_cast<QMenu*>(pWidget)) {
            if (pMenu->isVisible())
                windows.push_back(HandleOfPopup(pMenu));
            continue;
        }
        CWndState* pState = AfxStateOfWidget(pWidget);
        if (pState && pState->m_pWidget == pWidget)
            windows.push_back(pState->m_hWnd);
    }
    // The procedure may close windows; each handle is looked at when its turn comes.
    for (HWND hWnd : windows) {
        if (!IsPopupHandle(hWnd) && !AfxLookupWindow(hWnd))
            continue;
        if (!lpfn(hWnd, lParam))
            return FALSE;
    }
    return TRUE;
}

int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount)
{
    if (!lpClassName || nMaxCount <= 0)
        return 0;
    const TCHAR* pszName = nullptr;
    if (IsPopupHandle(hWnd)) {
        pszName = u"#32768";
    } else if (CWndState* pState = AfxLookupWindow(hWnd)) {
        pszName = pState->m_pWnd && pState->m_pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) ? u"#32770" : u"AfxWnd";
    } else {
        lpClassName[0] = 0;
        return 0;
    }
    int n = 0;
    while (pszName[n] && n < nMaxCount - 1) {
        lpClassName[n] = pszName[n];
        ++n;
    }
    lpClassName[n] = 0;
    return n;
}
