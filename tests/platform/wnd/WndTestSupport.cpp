/*
 * Gives window tests a message loop they can run for a bounded time, a window that logs its
 * messages, and simulated mouse and key input. The input helpers only put events into the system's
 * input stream and return at once, so a test sends input, then calls PumpUntil or PumpFor, and
 * only then looks at m_seen or Messages().
 */
#include "WndTestSupport.h"

#include <algorithm>

namespace {

// Wakes the loop regularly so that PumpUntil can look at its condition.
class CTicker : public CWnd
{
public:
    CTicker()
    {
        CreateEx(0, nullptr, _T("ticker"), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
        SetTimer(1, 5, nullptr);
    }
};

bool Contains(const std::vector<UINT>& list, UINT nValue)
{
    return std::find(list.begin(), list.end(), nValue) != list.end();
}

void SendMouseInput(DWORD dwFlags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = dwFlags;
    SendInput(1, &input, sizeof(INPUT));
}

void SendKeyInput(WORD wVk, DWORD dwFlags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = wVk;
    input.ki.dwFlags = dwFlags;
    SendInput(1, &input, sizeof(INPUT));
}

} // namespace

bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs)
{
    // The condition is tested before the first pump, so one that already holds returns true
    // without handling a message.
    CTicker ticker;
    const DWORD dwEnd = GetTickCount() + dwTimeoutMs;
    while (!condition()) {
        if (GetTickCount() > dwEnd)
            return false;
        AfxPumpMessage();
    }
    return true;
}

void PumpFor(DWORD dwMs)
{
    const DWORD dwEnd = GetTickCount() + dwMs;
    // The extra 1000 ms keep PumpUntil's own timeout from ending the wait before the condition
    // does.
    PumpUntil([&] { return GetTickCount() >= dwEnd; }, dwMs + 1000);
}

bool GiveFocus(CWnd* pWnd)
{
    pWnd->SetFocus();
    return PumpUntil([&] { return CWnd::GetFocus() == pWnd; });
}

BOOL CRecordingWnd::CreateTopLevel(int cx, int cy)
{
    if (!CreateEx(0, nullptr, _T("recording"), WS_OVERLAPPED | WS_VISIBLE, 20, 20, cx, cy, nullptr, nullptr))
        return FALSE;
    // What is handled during this wait is recorded too, and m_seen is not cleared afterwards.
    PumpFor(20);
    return TRUE;
}

BOOL CRecordingWnd::CreateChild(CWnd* pParent, UINT nID, const RECT& rect)
{
    return Create(nullptr, _T("child"), WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

std::vector<UINT> CRecordingWnd::Messages() const
{
    std::vector<UINT> messages;
    for (const SeenMessage& seen : m_seen)
        messages.push_back(seen.nMsg);
    return messages;
}

LRESULT CRecordingWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recording comes before both filters, so a swallowed message still shows up in m_seen.
    m_seen.push_back(SeenMessage{message, wParam, lParam});
    if (Contains(m_swallow, message))
        return 0;
    // For WM_CHAR wParam is the character code, so single characters can be held back while others
    // pass.
    if (message == WM_CHAR && Contains(m_swallowChars, static_cast<UINT>(wParam)))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

void MouseMoveTo(CWnd* pWnd, CPoint ptClient)
{
    pWnd->ClientToScreen(&ptClient);
    SetCursorPos(ptClient.x, ptClient.y);
    SendMouseInput(MOUSEEVENTF_MOVE);
}

void Click(CWnd* pWnd, CPoint ptClient, DWORD dwDown, DWORD dwUp)
{
    MouseMoveTo(pWnd, ptClient);
    SendMouseInput(dwDown);
    SendMouseInput(dwUp);
}

void KeyDown(WORD wVk)
{
    SendKeyInput(wVk, 0);
}

void KeyUp(WORD wVk)
{
    SendKeyInput(wVk, KEYEVENTF_KEYUP);
}

void PressKey(WORD wVk)
{
    KeyDown(wVk);
    KeyUp(wVk);
}
