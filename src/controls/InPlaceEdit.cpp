// The in-place edit and drop-down list of a report list's cell.
#include "controls/InPlaceEdit.h"

#include "afx/AfxCtrlList.h"
#include "afx/AfxDCWindow.h"
#include "controls/EditKeys.h"
#include "win/WinSystem.h"

// Sends the edit's outcome to the list's parent, posing as the list: hwndFrom and WPARAM name the
// list, while idFrom carries the editor's own control id. Without a grandparent window nothing is
// sent.
void AfxSendInPlaceEnd(CWnd* pEditor, int iItem, int iSubItem, const CString& strText, BOOL bCancelled)
{
    CWnd* pList = pEditor->GetParent();
    CWnd* pOwner = pList ? pList->GetParent() : nullptr;
    if (!pOwner)
        return;
    // A local copy gives the record a writable buffer. SendMessage returns after the owner has
    // handled the notice, so both locals outlive its use of them.
    CString text = strText;
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = pList->GetSafeHwnd();
    info.hdr.idFrom = static_cast<UINT_PTR>(pEditor->GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = iItem;
    info.item.iSubItem = iSubItem;
    // A null pszText tells the owner that the edit was cancelled; an empty string is a real, empty
    // result.
    info.item.pszText = bCancelled ? nullptr : text.GetBuffer();
    info.item.cchTextMax = text.GetLength();
    pOwner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(pList->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
    if (!bCancelled)
        text.ReleaseBuffer();
}

// CInPlaceEdit

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
    ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(int iItem, int iSubItem, const CString& sInitText)
    : m_iItem(iItem), m_iSubItem(iSubItem), m_sInitText(sInitText)
{}

int CInPlaceEdit::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (CWnd* pList = GetParent())
        if (CFont* pFont = pList->GetFont())
            SetFont(pFont, TRUE);
    SetWindowText(m_sInitText);
    SetFocus();
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    // Set last, so that the EN_CHANGE raised by filling in the initial text doesn't make OnChange
    // resize the edit.
    m_bCreated = true;
    return 0;
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* pMsg)
{
    // Return, Delete, Escape and any key pressed with Ctrl go to the edit here, before the usual
    // translation could take them as dialog keys or accelerators. The 0x8000 bit means that Ctrl
    // is down.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd() &&
        (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_DELETE || pMsg->wParam == VK_ESCAPE ||
         (GetKeyState(VK_CONTROL) & 0x8000))) {
        AfxDispatchEditKey(this, pMsg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CInPlaceEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
        if (nChar == VK_ESCAPE)
            m_bESC = TRUE;
        // Moving the focus runs OnKillFocus at once, which reports the result, destroys the window
        // and deletes this object. So m_bESC must be set before, and no member may be touched
        // after.
        GetParent()->SetFocus();
        return;
    }
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

// The edit grows with its text up to the list's right edge; the text is measured once the
// edit holds it.
void CInPlaceEdit::OnChange()
{
    CWnd* pList = GetParent();
    if (!m_bCreated || !pList)
        return;
    CString text;
    GetWindowText(text);
    CWindowDC dc(this);
    // A window DC doesn't come with the control's font, so the list's font is selected for
    // measuring and put back before the DC goes.
    CFont* pOld = dc.SelectObject(pList->GetFont());
    const CSize size = dc.GetTextExtent(text);
    dc.SelectObject(pOld);
    const int cx = size.cx + 5;
    CRect rect, client;
    GetClientRect(&rect);
    if (rect.Width() >= cx)
        return;
    GetWindowRect(&rect);
    pList->ScreenToClient(&rect);
    pList->GetClientRect(&client);
    // With the left edge at 100, a text 80 wide and a list 150 wide, cx is 85 and the right edge
    // becomes min(185, 150) = 150.
    rect.right = std::min<LONG>(rect.left + cx, client.right);
    MoveWindow(&rect, TRUE);
}

void CInPlaceEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    CString text;
    GetWindowText(text);
    // The text is read and reported while the window still exists; DestroyWindow then leads to
    // PostNcDestroy and the end of the object.
    AfxSendInPlaceEnd(this, m_iItem, m_iSubItem, text, m_bESC);
    DestroyWindow();
}

void CInPlaceEdit::PostNcDestroy()
{
    CEdit::PostNcDestroy();
    // The editor owns itself, so it must be created with new and its creator must neither delete
    // it nor keep the pointer.
    delete this;
}

// CInPlaceList

BEGIN_MESSAGE_MAP(CInPlaceList, CComboBox)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
    ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseup)
END_MESSAGE_MAP()

CInPlaceList::CInPlaceList(int iItem, int iSubItem, const CStringList* plstItems, int nSel)
    : m_iItem(iItem), m_iSubItem(iSubItem), m_nSel(nSel)
{
    // A null list leaves the box without items.
    if (plstItems)
        m_lstItems.AddTail(const_cast<CStringList*>(plstItems));
}

int CInPlaceList::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CComboBox::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (CWnd* pList = GetParent())
        if (CFont* pFont = pList->GetFont())
            SetFont(pFont, TRUE);
    for (POSITION pos = m_lstItems.GetHeadPosition(); pos;)
        AddString(m_lstItems.GetNext(pos));
    // m_nSel is an index into the filled box, so it is applied after the strings are added; -1
    // selects nothing.
    SetCurSel(m_nSel);
    SetFocus();
    return 0;
}

BOOL CInPlaceList::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd() &&
        (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
        // The character is sent by hand because returning TRUE keeps the key from being translated
        // into one. It reaches OnChar, which ends the edit.
        SendMessage(WM_CHAR, pMsg->wParam == VK_RETURN ? 13 : 27, pMsg->lParam);
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

void CInPlaceList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
        if (nChar == VK_ESCAPE)
            m_bESC = TRUE;
        GetParent()->SetFocus();
        return;
    }
    CComboBox::OnChar(nChar, nRepCnt, nFlags);
}

void CInPlaceList::OnCloseup()
{
    // Closing the list ends the edit through OnKillFocus, as Return does.
    GetParent()->SetFocus();
}

void CInPlaceList::OnKillFocus(CWnd* pNewWnd)
{
    CComboBox::OnKillFocus(pNewWnd);
    // The drop-down's own window takes the focus here while it is open.
    if (GetDroppedState())
        return;
    CString text;
    GetWindowText(text);
    AfxSendInPlaceEnd(this, m_iItem, m_iSubItem, text, m_bESC);
    // Posted, not destroyed on the spot, so that the combo box can finish the message it is
    // handling before its window and this object go.
    PostMessage(WM_CLOSE);
}

void CInPlaceList::PostNcDestroy()
{
    CComboBox::PostNcDestroy();
    delete this;
}
