// In-place editing of the virtual list's cells: starting, the editor's keys and ending.
#include "controls/QuickEdit.h"

#include "controls/EditKeys.h"
#include "controls/QuickList.h"

#include <algorithm>
#include <vector>

namespace {

// Runs an edit of one cell from request to result. CQuickList::EditSubItem asks the parent for
// permission and a starting text, then lays a CQuickEdit over the cell. A key, the loss of focus
// or the list itself ends it through CQuickEdit::StopEdit, which destroys the window, reports to
// CQuickList::OnEndEdit and deletes the editor. The list holds one editor at a time in m_pEditor,
// which is cleared before the parent hears of the result.
constexpr UINT kEditorId = 1001;

} // namespace

BEGIN_MESSAGE_MAP(CQuickEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CQuickEdit::CQuickEdit(CQuickList* pList, int nItem, int nSubItem, const CString& strText, bool bEndOnLostFocus)
    : m_pList(pList), m_nItem(nItem), m_nSubItem(nSubItem), m_strInitText(strText), m_bEndOnLostFocus(bEndOnLostFocus)
{}

int CQuickEdit::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (CFont* pFont = m_pList->GetFont())
        SetFont(pFont, TRUE);
    SetWindowText(m_strInitText);
    SetFocus();
    // EditSubItem later replaces this selection with a caret at the end of the text.
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    return 0;
}

BOOL CQuickEdit::PreTranslateMessage(MSG* pMsg)
{
    // Takes these keys before a surrounding dialog can use them for its default button, its
    // cancelling or its tab order.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd()) {
        switch (pMsg->wParam) {
        case VK_RETURN:
        case VK_DELETE:
        case VK_F3:
        case VK_ESCAPE:
        case VK_TAB:
            AfxDispatchEditKey(this, pMsg);
            return TRUE;
        default:
            break;
        }
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CQuickEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar) {
    case 9:
    case 13:
        // StopEdit deletes this object, so nothing may touch a member after it returns.
        StopEdit(false, static_cast<int>(nChar));
        return;
    case 27:
        StopEdit(true, 27);
        return;
    default:
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        break;
    }
}

UINT CQuickEdit::OnGetDlgCode()
{
    // Keeps the arrow keys for the caret when the list sits in a dialog.
    return CEdit::OnGetDlgCode() | DLGC_WANTARROWS;
}

void CQuickEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    // Destroying the focused window in StopEdit brings this message again; the flag keeps the edit
    // from ending twice.
    if (m_bEnding)
        return;
    if (m_bEndOnLostFocus) {
        StopEdit(false, 0);
        return;
    }
    // Here the editor stays open, and the parent decides what the lost focus means.
    if (CWnd* pParent = m_pList->GetParent())
        pParent->SendMessage(WM_QUICKLIST_EDITINGLOSTFOCUS, reinterpret_cast<WPARAM>(m_pList->GetSafeHwnd()), 0);
}

// The order matters: the text is read while the window exists, and the object goes last because
// its item and column are still passed on. It must have been made with new.
void CQuickEdit::StopEdit(bool bCancel, int nKey)
{
    m_bEnding = true;
    CString text;
    GetWindowText(text);
    m_pList->m_pEditor = nullptr;
    DestroyWindow();
    m_pList->OnEndEdit(m_nItem, m_nSubItem, text, bCancel, nKey);
    delete this;
}

// The list's half.

CQuickEdit* CQuickList::EditSubItem(int nItem, int nSubItem, LPCTSTR lpszAppend)
{
    if (!EnsureVisible(nItem, TRUE))
        return nullptr;
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    // A column narrower than 5 pixels is treated as hidden and not edited.
    if (!pHeader || nSubItem < 0 || nSubItem >= pHeader->GetItemCount() || GetColumnWidth(nSubItem) < 5)
        return nullptr;
    const CQuickListCellInfo& info = *GetCellInfo(nItem, nSubItem);
    if (!info.m_bEditable)
        return nullptr;
    CString text = info.m_strText;

    // The parent may refuse the edit or rewrite the text it starts with.
    const size_t nBuffer = std::max<size_t>(4 * static_cast<size_t>(text.GetLength()), 2048);
    // The parent gets room to lengthen the text: 100 characters get a buffer of 2048, 1000 get one
    // of 4000.
    std::vector<TCHAR> buffer(nBuffer, 0);
    std::copy_n(text.GetString(), std::min<size_t>(static_cast<size_t>(text.GetLength()), nBuffer - 1), buffer.begin());
    NMLVDISPINFO begin{};
    begin.hdr.hwndFrom = GetSafeHwnd();
    begin.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    begin.hdr.code = LVN_BEGINLABELEDITW;
    begin.item.mask = LVIF_TEXT;
    begin.item.iItem = nItem;
    begin.item.iSubItem = nSubItem;
    begin.item.pszText = buffer.data();
    begin.item.cchTextMax = static_cast<int>(nBuffer);
    CWnd* pParent = GetParent();
    const LRESULT refused =
        pParent ? pParent->SendMessage(WM_NOTIFY, begin.hdr.idFrom, reinterpret_cast<LPARAM>(&begin)) : 0;
    // Ends the string even if the parent filled the whole buffer.
    buffer.back() = 0;
    text = buffer.data();
    if (refused)
        return nullptr;
    if (lpszAppend)
        text += lpszAppend;

    // Fetched anew and copied, as the parent may have caused other cell requests that refilled the
    // shared record.
    CQuickListCellInfo cell = *GetCellInfo(nItem, nSubItem);
    CRect rect, client;
    GetTextRect(cell, rect);
    GetClientRect(&client);
    rect.right = std::min(rect.right, client.right);
    rect.top -= 1;
    rect.bottom += 2;

    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    const UINT nAlign = ColumnAlignment(nSubItem);
    dwStyle |= nAlign == DT_CENTER ? ES_CENTER : nAlign == DT_RIGHT ? ES_RIGHT : ES_LEFT;

    // An edit still open elsewhere is committed first, since m_pEditor can hold just one.
    StopEdit(false);
    auto* pEditor = new CQuickEdit(this, nItem, nSubItem, text, m_bEndEditOnLostFocus);
    m_pEditor = pEditor;
    if (!pEditor->Create(dwStyle, rect, this, kEditorId)) {
        m_pEditor = nullptr;
        delete pEditor;
        return nullptr;
    }
    const int nLength = text.GetLength();
    pEditor->SetSel(nLength, nLength);
    pEditor->SendMessage(EM_SCROLLCARET);
    return pEditor;
}

void CQuickList::StopEdit(bool bCancel)
{
    if (m_pEditor)
        m_pEditor->StopEdit(bCancel, 0);
}

// Stores the ending key before notifying the parent, so it is already set while the parent handles
// the result; 0 means that no key ended the edit.
void CQuickList::OnEndEdit(int nItem, int nSubItem, const CString& strText, bool bCancel, int nKey)
{
    m_pEditor = nullptr;
    m_nEndEditKey = nKey;
    if (GetSafeHwnd())
        SetFocus();
    CString text = strText;
    NMLVDISPINFO end{};
    end.hdr.hwndFrom = GetSafeHwnd();
    end.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    end.hdr.code = LVN_ENDLABELEDITW;
    end.item.mask = LVIF_TEXT;
    end.item.iItem = nItem;
    end.item.iSubItem = nSubItem;
    // A null text tells the parent that the edit was cancelled.
    end.item.pszText = bCancel ? nullptr : text.GetBuffer();
    end.item.cchTextMax = text.GetLength();
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_NOTIFY, end.hdr.idFrom, reinterpret_cast<LPARAM>(&end));
    if (!bCancel)
        text.ReleaseBuffer();
    CRect rect;
    if (GetSafeHwnd() && GetTextRect(nItem, nSubItem, rect))
        InvalidateRect(&rect, FALSE);
}
