// Keys handed straight to an in-place editor.
#include "controls/EditKeys.h"

#include "win/WinSystem.h"

// Sends the key-down straight to the edit and then supplies the character or edit command itself,
// because a sent WM_KEYDOWN does not pass through TranslateMessage and so produces no WM_CHAR. The
// letters are compared as virtual-key codes, so Shift and Caps Lock make no difference.
void AfxDispatchEditKey(CEdit* pEdit, const MSG* pMsg)
{
    const HWND hWnd = pEdit->GetSafeHwnd();
    pEdit->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    // Handling the key may destroy the editor, so the handle saved beforehand is tested before
    // pEdit is used again.
    if (!::IsWindow(hWnd))
        return;
    const bool bControl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (pMsg->wParam) {
    case VK_RETURN:
        pEdit->SendMessage(WM_CHAR, 13, pMsg->lParam);
        return;
    case VK_ESCAPE:
        pEdit->SendMessage(WM_CHAR, 27, pMsg->lParam);
        return;
    case VK_TAB:
        pEdit->SendMessage(WM_CHAR, 9, pMsg->lParam);
        return;
    case VK_DELETE:
        pEdit->SendMessage(WM_CLEAR);
        return;
    default:
        break;
    }
    if (!bControl)
        return;
    switch (pMsg->wParam) {
    case 'A':
        pEdit->SetSel(0, -1);
        break;
    case 'C':
        pEdit->SendMessage(WM_COPY);
        break;
    case 'V':
        pEdit->SendMessage(WM_PASTE);
        break;
    case 'X':
        pEdit->SendMessage(WM_CUT);
        break;
    case 'Z':
        pEdit->SendMessage(EM_UNDO);
        break;
    default:
        break;
    }
}
