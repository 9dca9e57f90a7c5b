// The shortcut menu built in code, shown at a point, and its command.
#include "shell/SolvantricMenu.h"

#include "afx/afxwin.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

// Every append ends in AppendMenu, which notes the item in m_items and then adds it to the Windows
// menu, so the list keeps the order of the calls. DoPopupMenu takes one of two roads: the shell
// services hand back an id that is routed here, while the main window gets the command from
// Windows itself.
IMPLEMENT_DYNAMIC(CSolvantricMenu, CMenu)

void CSolvantricMenu::EnsureMenu()
{
    if (!GetSafeHmenu())
        CreatePopupMenu();
}

void CSolvantricMenu::AppendMenuString(UINT nId, UINT nStringId)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nStringId);
    AppendMenuText(nId, strText);
}

void CSolvantricMenu::AppendMenuText(UINT nId, const CString& strText)
{
    AppendMenu(MF_STRING, nId, strText);
}

void CSolvantricMenu::AppendSubMenuString(CMenu* pSubMenu, UINT nStringId)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nStringId);
    AppendSubMenuText(pSubMenu, strText);
}

void CSolvantricMenu::AppendSubMenuText(CMenu* pSubMenu, const CString& strText)
{
    // With MF_POPUP the id argument carries the submenu's handle; AppendMenu casts it back to an
    // HMENU for the list.
    AppendMenu(MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(pSubMenu->GetSafeHmenu()), strText);
}

BOOL CSolvantricMenu::AppendMenu(UINT nFlags, UINT_PTR nId, LPCTSTR lpszText)
{
    EnsureMenu();
    if (nFlags & MF_SEPARATOR)
        m_items.push_back(Item{0, CString(), true});
    else if (nFlags & MF_POPUP)
        m_items.push_back(Item{0, lpszText ? CString(lpszText) : CString(), false, reinterpret_cast<HMENU>(nId)});
    else
        m_items.push_back(Item{static_cast<UINT>(nId), lpszText ? CString(lpszText) : CString(), false});
    return CMenu::AppendMenu(nFlags, nId, lpszText);
}

void CSolvantricMenu::AppendCancelUndoRedo()
{
    // Id 0 is also what DoPopupMenu takes for no choice, so with shell services "Cancel Menu"
    // routes nothing.
    AppendMenuText(0, _T("Cancel Menu\tEsc"));
    AppendMenuText(57643, _T("Undo\tCtrl+Z"));
    AppendMenuText(57644, _T("Redo\tCtrl+Y"));
    AppendMenu(MF_SEPARATOR);
}

UINT CSolvantricMenu::DoPopupMenu(CPoint ptScreen)
{
    EnsureMenu();
    UINT nChosen = 0;
    CShellServices* pServices = GetShellServices();
    if (pServices) {
        nChosen = pServices->TrackPopupMenu(*this, ptScreen);
    } else {
        CWinThread* pThread = AfxGetThread();
        CWnd* pOwner = pThread ? pThread->GetMainWnd() : nullptr;
        // A menu without an owner could send its command nowhere.
        if (pOwner && pOwner->GetSafeHwnd())
            TrackPopupMenu(static_cast<UINT>(GetSystemMetrics(SM_MENUDROPALIGNMENT)), ptScreen.x, ptScreen.y, pOwner);
    }
    CString strLog;
    // The logged number stays 0 when the main window owns the menu, whatever was chosen, since
    // only the services' road sets nChosen.
    CStringUtils::Format(strLog, _T("DoPopupMenu returned %d"), static_cast<int>(nChosen));
    LogMessage(strLog);
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Quickly accessing actions through Shortcut Menus"),
                                                   _T("menu-shortcut.asp"));
    // Routing comes last, so the log line and the help entry are in place before the command runs.
    if (nChosen != 0 && pServices)
        pServices->RouteCommand(nChosen);
    return nChosen;
}
