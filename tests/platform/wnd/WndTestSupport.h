#pragma once
// What the window tests share: pumping the message loop for a while, windows that record
// the messages they get, and input sent through SendInput.

#include "afx/afxwin.h"
#include "win/WinInput.h"

#include <functional>
#include <vector>

// Handles messages until the condition holds or the time is up; whether it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 3000);
void PumpFor(DWORD dwMs);
// Focus on the window, once its top-level window has become active.
bool GiveFocus(CWnd* pWnd);

// One message as a recording window saw it.
struct SeenMessage
{
    UINT nMsg;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window (or a child, with a parent) that notes the mouse, key, focus and size
// messages it gets and then does their default processing.
class CRecordingWnd : public CWnd
{
public:
    BOOL CreateTopLevel(int cx = 300, int cy = 200);
    BOOL CreateChild(CWnd* pParent, UINT nID, const RECT& rect);

    std::vector<SeenMessage> m_seen;
    std::vector<UINT> Messages() const;
    // Keeps these messages from reaching the window's default processing.
    std::vector<UINT> m_swallow;
    std::vector<UINT> m_swallowChars;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Input at a window's client point, and keys to the focus window.
void MouseMoveTo(CWnd* pWnd, CPoint ptClient);
void Click(CWnd* pWnd, CPoint ptClient, DWORD dwDown = MOUSEEVENTF_LEFTDOWN, DWORD dwUp = MOUSEEVENTF_LEFTUP);
void KeyDown(WORD wVk);
void KeyUp(WORD wVk);
void PressKey(WORD wVk);
