/*
 * Gives the list tests a parent window and simulated input. CListHost answers the messages and
 * notifications a list sends to its parent and records them for the test to read; its public
 * settings decide the cell text, whether navigation is allowed and whether an edit may start. The
 * input functions go through SendInput, so the host has to be the foreground window, and they
 * process the resulting events before they return.
 */
#include "controls/lists/ListsTestSupport.h"

#include "common/TestSupport.h"
#include "win/WinInput.h"

#include <vector>

BEGIN_MESSAGE_MAP(CListHost, CWnd)
    ON_MESSAGE(WM_QUICKLIST_GETCELLINFO, OnCellInfo)
    ON_MESSAGE(WM_QUICKLIST_NAVIGATIONTEST, OnNavigationTest)
    ON_MESSAGE(WM_QUICKLIST_CLICK, OnCellClick)
    ON_MESSAGE(WM_QUICKLIST_EDITINGLOSTFOCUS, OnEditLostFocus)
    ON_MESSAGE(WM_QUICKLIST_HEADERRIGHTCLICK, OnHeaderRightClick)
END_MESSAGE_MAP()

BOOL CListHost::Make(int x, int y, int cx, int cy)
{
    if (!CreateEx(0, nullptr, _T("lists"), WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr))
        return FALSE;
    // SendInput delivers keys to the foreground window's focus, so without these two calls they
    // could go elsewhere.
    SetActiveWindow();
    SetForegroundWindow();
    AfxTestProcessEvents();
    return TRUE;
}

LRESULT CListHost::OnCellInfo(WPARAM, LPARAM lParam)
{
    // The structure belongs to the sender, and the answer is written into it. Without a fill
    // function the text names the cell: row 3, column 1 gives "r3c1".
    auto* pInfo = reinterpret_cast<CQuickListCellInfo*>(lParam);
    ++m_nCellRequests;
    if (m_fill)
        m_fill(*pInfo);
    else
        pInfo->m_strText.Format(_T("r%dc%d"), pInfo->m_nItem, pInfo->m_nSubItem);
    return 0;
}

LRESULT CListHost::OnNavigationTest(WPARAM, LPARAM lParam)
{
    auto* pTest = reinterpret_cast<CQuickListNavigationTest*>(lParam);
    // Copied before the answer is written, so the record keeps m_bAllowChange as the list sent it.
    m_navigation.push_back(*pTest);
    pTest->m_bAllowChange = m_bAllowNavigation;
    return 0;
}

LRESULT CListHost::OnCellClick(WPARAM, LPARAM lParam)
{
    m_clicks.push_back(*reinterpret_cast<CQuickListClick*>(lParam));
    return 0;
}

LRESULT CListHost::OnEditLostFocus(WPARAM, LPARAM)
{
    ++m_nLostFocusMessages;
    return 0;
}

LRESULT CListHost::OnHeaderRightClick(WPARAM, LPARAM lParam)
{
    m_headerClicks.push_back(*reinterpret_cast<CQuickListHeaderRightClick*>(lParam));
    return 0;
}

BOOL CListHost::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    if (pHdr->code == LVN_BEGINLABELEDITW) {
        auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pHdr);
        ++m_nBeginEdits;
        if (!m_strBeginRewrite.IsEmpty()) {
            // The text goes into the sender's buffer, cut to leave room for the null: with
            // cchTextMax 4 and "Bridge", n is 3 and the buffer gets "Bri".
            const int n = std::min(m_strBeginRewrite.GetLength(), pInfo->item.cchTextMax - 1);
            std::copy_n(m_strBeginRewrite.GetString(), n, pInfo->item.pszText);
            pInfo->item.pszText[n] = 0;
        }
        *pResult = m_bRefuseEdit;
        return TRUE;
    }
    if (pHdr->code == LVN_ENDLABELEDITW) {
        auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pHdr);
        // A null text means that the edit was cancelled. The flag keeps that apart from an edit
        // that ended with empty text, and the text is copied because the buffer is the sender's.
        m_ends.push_back(EndEdit{pInfo->item.iItem, pInfo->item.iSubItem, pInfo->item.pszText != nullptr,
                                 pInfo->item.pszText ? CString(pInfo->item.pszText) : CString()});
        *pResult = 0;
        return TRUE;
    }
    // The list's own reflected handlers come first.
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    // Reached only by notifications that nothing handled; the two label edit codes have returned
    // earlier and are not in this list.
    m_notifyCodes.push_back(pHdr->code);
    return FALSE;
}

namespace {

void Send(WORD wVk, WORD wScan, DWORD dwFlags)
{
    // The first round presses the key and the second releases it, with the same flags otherwise.
    for (DWORD dwUp : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        input.ki.wScan = wScan;
        input.ki.dwFlags = dwFlags | dwUp;
        SendInput(1, &input, sizeof(INPUT));
    }
    AfxTestProcessEvents();
}

} // namespace

void PressKey(WORD wVk)
{
    Send(wVk, 0, 0);
}

void TypeChar(TCHAR ch)
{
    // With KEYEVENTF_UNICODE the virtual key must be 0 and the scan code carries the UTF-16 unit,
    // so the character does not depend on the keyboard layout.
    Send(0, static_cast<WORD>(ch), KEYEVENTF_UNICODE);
}

void ClickAt(CWnd& wnd, CPoint client, bool bRight, int nClicks)
{
    CPoint screen = client;
    wnd.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    // One move and then a press and a release per click. A double click has five entries: the move
    // at 0, presses at 1 and 3, releases at 2 and 4. They are sent as one batch, so the clicks
    // follow each other closely.
    std::vector<INPUT> inputs(1 + 2 * static_cast<size_t>(nClicks));
    for (INPUT& i : inputs)
        i.type = INPUT_MOUSE;
    // The distance stays zero: the cursor is already in place, and this only adds a mouse move
    // ahead of the first press.
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    for (int n = 0; n < nClicks; ++n) {
        inputs[1 + 2 * n].mi.dwFlags = bRight ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
        inputs[2 + 2 * n].mi.dwFlags = bRight ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    AfxTestProcessEvents();
}
