#pragma once
// Synthesised keyboard and mouse input: what SendInput puts into the queue reaches the
// windows as if the user had typed or clicked (the focus window gets keys; the window under
// the cursor, or the one with the capture, gets the mouse). A second click close in time
// and place becomes a double click, as the system makes it.

#include "win/WinTypes.h"

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1

#define MOUSEEVENTF_MOVE 0x0001u
#define MOUSEEVENTF_LEFTDOWN 0x0002u
#define MOUSEEVENTF_LEFTUP 0x0004u
#define MOUSEEVENTF_RIGHTDOWN 0x0008u
#define MOUSEEVENTF_RIGHTUP 0x0010u
#define MOUSEEVENTF_MIDDLEDOWN 0x0020u
#define MOUSEEVENTF_MIDDLEUP 0x0040u
#define MOUSEEVENTF_WHEEL 0x0800u
#define MOUSEEVENTF_ABSOLUTE 0x8000u

#define KEYEVENTF_EXTENDEDKEY 0x0001u
#define KEYEVENTF_KEYUP 0x0002u
#define KEYEVENTF_UNICODE 0x0004u

struct MOUSEINPUT
{
    LONG dx;
    LONG dy;
    DWORD mouseData; // the wheel's delta (multiples of WHEEL_DELTA) with MOUSEEVENTF_WHEEL
    DWORD dwFlags;
    DWORD time;            // the event's time in milliseconds, 0 for now
    ULONG_PTR dwExtraInfo; // 0xFF515700 for a pen, 0xFF515780 for a finger (GetMessageExtraInfo)
};

struct KEYBDINPUT
{
    WORD wVk;
    WORD wScan; // the character with KEYEVENTF_UNICODE
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct INPUT
{
    DWORD type;
    union
    {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
    };
};
typedef INPUT* LPINPUT;

// The number of events put in; an event with no window to receive it is not counted.
UINT SendInput(UINT cInputs, LPINPUT pInputs, int cbSize);
BOOL SetCursorPos(int X, int Y);
