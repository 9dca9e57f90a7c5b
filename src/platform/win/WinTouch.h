#pragma once
// Synthesised touch input (InjectTouchInput). Each call is one frame that names every
// contact down: its first press, its moves and its lift. The contacts reach the window
// under the first of them as touch events when that window takes touch; otherwise the
// first contact acts as the left mouse button, as the window system promotes it, with the
// touch signature as the messages' extra information.

#include "afx/AfxGeometry.h"
#include "win/WinTypes.h"
#include "win/WinWindow.h"

#define TOUCH_FEEDBACK_DEFAULT 0x1u
#define TOUCH_FEEDBACK_INDIRECT 0x2u
#define TOUCH_FEEDBACK_NONE 0x3u

#define PT_POINTER 1
#define PT_TOUCH 2
#define PT_PEN 3
#define PT_MOUSE 4

#define POINTER_FLAG_NONE 0x00000000u
#define POINTER_FLAG_NEW 0x00000001u
#define POINTER_FLAG_INRANGE 0x00000002u
#define POINTER_FLAG_INCONTACT 0x00000004u
#define POINTER_FLAG_CANCELED 0x00008000u
#define POINTER_FLAG_DOWN 0x00010000u
#define POINTER_FLAG_UPDATE 0x00020000u
#define POINTER_FLAG_UP 0x00040000u

#define TOUCH_FLAG_NONE 0x00000000u
#define TOUCH_MASK_NONE 0x00000000u

typedef DWORD POINTER_INPUT_TYPE;
typedef UINT32 POINTER_FLAGS;

struct POINTER_INFO
{
    POINTER_INPUT_TYPE pointerType;
    UINT32 pointerId;
    UINT32 frameId;
    POINTER_FLAGS pointerFlags;
    HANDLE sourceDevice;
    HWND hwndTarget;
    POINT ptPixelLocation; // screen pixels
    POINT ptHimetricLocation;
    POINT ptPixelLocationRaw;
    POINT ptHimetricLocationRaw;
    DWORD dwTime; // milliseconds; 0 for now
    UINT32 historyCount;
    INT32 InputData;
    DWORD dwKeyStates;
    UINT64 PerformanceCount;
    int ButtonChangeType;
};

struct POINTER_TOUCH_INFO
{
    POINTER_INFO pointerInfo;
    UINT32 touchFlags;
    UINT32 touchMask;
    RECT rcContact;
    RECT rcContactRaw;
    UINT32 orientation;
    UINT32 pressure;
};

// At most maxCount contacts at once (1 to 256).
BOOL InitializeTouchInjection(UINT32 maxCount, DWORD dwMode);
// FALSE for a frame that names more contacts than allowed, a contact that is not down
// without its press, or no window under the first press.
BOOL InjectTouchInput(UINT32 count, const POINTER_TOUCH_INFO* contacts);
