#pragma once
// Cursors and icons: the standard ones by their Windows ids, the program's own registered
// by resource id, the wait cursor, and pictures loaded by LoadImage.

#include "afx/AfxGeometry.h"
#include "win/WinGdi.h"
#include "win/WinTypes.h"

#include <cstddef>

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_SHIELD MAKEINTRESOURCE(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// A null instance loads a standard cursor or icon; any instance loads the program's own
// registered picture of that id. Null when there is none. Loaded ones are shared: never
// destroyed.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName);
inline HCURSOR LoadCursorW(HINSTANCE hInstance, LPCTSTR lpCursorName)
{
    return LoadCursor(hInstance, lpCursorName);
}
HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName);
inline HICON LoadIconW(HINSTANCE hInstance, LPCTSTR lpIconName)
{
    return LoadIcon(hInstance, lpIconName);
}

// The program's own pictures as encoded image files (PNG, BMP ...); a cursor's hot spot is
// given, an icon's is its middle. FALSE when the bytes are not a picture.
BOOL AfxRegisterCursorResource(UINT nIDResource, const BYTE* pData, size_t nSize, int xHotspot, int yHotspot);
BOOL AfxRegisterIconResource(UINT nIDResource, const BYTE* pData, size_t nSize);

// The cursor shown over the window under the mouse; returns the previous one.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
HICON CopyIcon(HICON hIcon);
// The caller deletes the two bitmaps. The mask is white where the icon is transparent; the
// colour bitmap is black there.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
HICON CreateIconIndirect(PICONINFO piconinfo);

// The wait cursor over the whole program; calls nest.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();

class CWaitCursor
{
public:
    CWaitCursor() { AfxBeginWaitCursor(); }
    ~CWaitCursor() { AfxEndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again after something changed the cursor.
    void Restore();
};

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

// A bitmap, icon or cursor from a registered resource id or, with LR_LOADFROMFILE, from an
// image file; cx and cy 0 keep the picture's size. Null when it cannot be loaded.
HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad);
inline HANDLE LoadImageW(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    return LoadImage(hInst, name, type, cx, cy, fuLoad);
}
