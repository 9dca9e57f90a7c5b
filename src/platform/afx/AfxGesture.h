#pragma once
// Touch gestures of a window: which of them it wants (CGestureConfig, SetGestureConfig), the
// WM_GESTURE message made from touch events and the gesture information it carries.
//
// A window takes touch once it has set a gesture configuration; before that a finger acts
// as the window system's mouse. One finger is a mouse: its press is held back until it
// moves by the drag distance, lifts or a second finger comes, so that a gesture never
// starts inside a press. Two fingers make GID_BEGIN, then GID_ZOOM (finger distance) and
// GID_PAN (their centre) while they move, or GID_PRESSANDTAP (the second finger tapped
// beside a held first) or GID_TWOFINGERTAP, and GID_END. A third finger is not heard.
//
// Default processing (DefWindowProc) of WM_GESTURE: a zoom turns the wheel about its centre,
// a quarter notch for every 2^0.25 of spread; a pan is a middle-button drag of its centre;
// press-and-tap is a right click at the held finger; the rest does nothing.

#include "afx/AfxObject.h"
#include "win/WinTypes.h"
#include "win/WinWindow.h"

#define WM_GESTURE 0x0119
#define WM_GESTURENOTIFY 0x011A

#define GID_BEGIN 1
#define GID_END 2
#define GID_ZOOM 3
#define GID_PAN 4
#define GID_ROTATE 5
#define GID_TWOFINGERTAP 6
#define GID_PRESSANDTAP 7

#define GF_BEGIN 0x00000001u
#define GF_INERTIA 0x00000002u
#define GF_END 0x00000004u

#define GC_ALLGESTURES 0x00000001u
#define GC_ZOOM 0x00000001u
#define GC_PAN 0x00000001u
#define GC_PAN_WITH_SINGLE_FINGER_VERTICALLY 0x00000002u
#define GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY 0x00000004u
#define GC_PAN_WITH_GUTTER 0x00000008u
#define GC_PAN_WITH_INERTIA 0x00000010u
#define GC_ROTATE 0x00000001u
#define GC_TWOFINGERTAP 0x00000001u
#define GC_PRESSANDTAP 0x00000001u

#define GCF_INCLUDE_ANCESTORS 0x00000001u

struct GESTURECONFIG
{
    DWORD dwID;
    DWORD dwWant;
    DWORD dwBlock;
};
using PGESTURECONFIG = GESTURECONFIG*;

struct POINTS
{
    SHORT x;
    SHORT y;
};

struct HGESTUREINFO__;
using HGESTUREINFO = HGESTUREINFO__*;

struct GESTUREINFO
{
    UINT cbSize;
    DWORD dwFlags;
    DWORD dwID;
    HWND hwndTarget;
    POINTS ptsLocation; // screen coordinates
    DWORD dwInstanceID;
    DWORD dwSequenceID;
    ULONGLONG ullArguments;
    UINT cbExtraArgs;
};
using PGESTUREINFO = GESTUREINFO*;

// The information behind a WM_GESTURE's lParam; the handle lives as long as the message.
BOOL GetGestureInfo(HGESTUREINFO hGestureInfo, PGESTUREINFO pGestureInfo);
BOOL CloseGestureInfoHandle(HGESTUREINFO hGestureInfo);

// The gestures GID_ZOOM to GID_PRESSANDTAP that a window wants; an id not named keeps its
// setting. A window that never set one has the window system's defaults (zoom, pan with a
// single finger vertically, with gutter and inertia, two-finger tap, press-and-tap).
BOOL SetGestureConfig(HWND hWnd, DWORD dwReserved, UINT cIDs, PGESTURECONFIG pGestureConfig, UINT cbSize);
BOOL GetGestureConfig(HWND hWnd, DWORD dwReserved, DWORD dwFlags, PUINT pcIDs, PGESTURECONFIG pGestureConfig,
                      UINT cbSize);

class CGestureConfig : public CObject
{
public:
    // The window system's defaults.
    CGestureConfig();

    void EnableZoom(BOOL bEnable = TRUE);
    void EnableRotate(BOOL bEnable = TRUE);
    void EnableTwoFingerTap(BOOL bEnable = TRUE);
    void EnablePressAndTap(BOOL bEnable = TRUE);
    void EnablePan(BOOL bEnable = TRUE, DWORD dwFlags = GC_PAN_WITH_GUTTER | GC_PAN_WITH_INERTIA);

    BOOL IsZoomEnabled() const;
    BOOL IsRotateEnabled() const;
    BOOL IsTwoFingerTapEnabled() const;
    BOOL IsPressAndTapEnabled() const;
    BOOL IsPanAllEnabled() const;
    BOOL IsPanVerticalEnabled() const;
    BOOL IsPanHorizontalEnabled() const;
    BOOL IsPanWithGutterEnabled() const;
    BOOL IsPanWithInertiaEnabled() const;

    // The wanted (bWant) or blocked flags of one gesture id; FALSE from Modify for an id
    // outside GID_ZOOM to GID_PRESSANDTAP.
    DWORD Get(DWORD dwID, BOOL bWant = TRUE) const;
    BOOL Modify(DWORD dwID, DWORD dwWant = GC_ALLGESTURES, DWORD dwBlock = 0);

    GESTURECONFIG* GetConfigs() { return m_configs; }
    const GESTURECONFIG* GetConfigs() const { return m_configs; }
    static constexpr int kCount = GID_PRESSANDTAP - GID_ZOOM + 1;

private:
    GESTURECONFIG* Find(DWORD dwID);
    const GESTURECONFIG* Find(DWORD dwID) const;
    void Set(DWORD dwID, DWORD dwFlags, BOOL bEnable);

    GESTURECONFIG m_configs[kCount];
};
