#include "shell/SolvantricMenu.h"

#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

void CSolvantricMenu::AppendMenuString(UINT nId, UINT nStringId)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nStringId);
    AppendMenuText(nId, strText);
}

void CSolvantricMenu::AppendMenuText(UINT nId, const CString& strText)
{
    m_items.push_back(Item{nId, strText, false});
}

BOOL CSolvantricMenu::AppendMenu(UINT nFlags, UINT_PTR nId, LPCTSTR lpszText)
{
    if (nFlags & MF_SEPARATOR)
        m_items.push_back(Item{0, CString(), true});
    else
        m_items.push_back(Item{static_cast<UINT>(nId), lpszText ? CString(lpszText) : CString(), false});
    return TRUE;
}

void CSolvantricMenu::AppendCancelUndoRedo()
{
    AppendMenuText(0, _T("Cancel Menu\tEsc"));
    AppendMenuText(57643, _T("Undo\tCtrl+Z"));
    AppendMenuText(57644, _T("Redo\tCtrl+Y"));
    AppendMenu(MF_SEPARATOR);
}

UINT CSolvantricMenu::DoPopupMenu(CPoint ptScreen)
{
    CShellServices* pServices = GetShellServices();
    const UINT nChosen = pServices ? pServices->TrackPopupMenu(*this, ptScreen) : 0;
    CString strLog;
    CStringUtils::Format(strLog, _T("DoPopupMenu returned %d"), static_cast<int>(nChosen));
    LogMessage(strLog);
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Quickly accessing actions through Shortcut Menus"),
                                                   _T("menu-shortcut.asp"));
    if (nChosen != 0 && pServices)
        pServices->RouteCommand(nChosen);
    return nChosen;
}
