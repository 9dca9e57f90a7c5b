// The combo box that completes what the user types from its list.
#include "controls/ComboCompletion.h"

// The key message decides whether to complete, and the edit notification that follows acts on that
// decision through m_autoComplete, taking a list entry and selecting the part that was added.
BEGIN_MESSAGE_MAP(CComboCompletion, CComboBox)
    ON_CONTROL_REFLECT(CBN_EDITUPDATE, OnEditUpdate)
END_MESSAGE_MAP()

BOOL CComboCompletion::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        m_autoComplete = TRUE;
        if (pMsg->wParam == VK_DELETE || pMsg->wParam == VK_BACK)
            m_autoComplete = FALSE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

void CComboCompletion::OnEditUpdate()
{
    if (!m_autoComplete)
        return;
    CString strText;
    GetWindowText(strText);
    const int nLength = strText.GetLength();
    const DWORD dwSelection = GetEditSel();
    const WORD nStart = LOWORD(dwSelection);
    const WORD nEnd = HIWORD(dwSelection);
    const bool bHaveSelection = dwSelection != static_cast<DWORD>(CB_ERR);

    if (SelectString(-1, strText) == CB_ERR) {
        SetWindowText(strText);
        if (bHaveSelection)
            SetEditSel(nStart, nEnd);
    }
    // With the caret inside the text the old selection is put back; otherwise "Lo" completed to
    // "London" leaves "ndon" selected.
    if (nEnd < nLength && bHaveSelection)
        SetEditSel(nStart, nEnd);
    else
        SetEditSel(nLength, -1);
}
