#pragma once
// OLE pictures over decoded images: IPicture with its size in HIMETRIC units (0.01 mm) and
// Render into a device context, a read-only memory IStream, OleLoadPicture of a stream and
// OleLoadPicturePath of a file. Pictures are PNG, JPEG, BMP or GIF, decoded once at load.

#include "msxml/ComBase.h"
#include "win/WinGdi.h"

#include <vector>

typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;
typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef DWORD OLE_COLOR;
typedef const char16_t* LPCOLESTR;

struct IStream : IUnknown
{
    // Up to cb bytes from the current position; S_FALSE when fewer were left.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
};
inline constexpr IID IID_IStream = AfxMakeIid(40);

// A stream over a copy of the bytes; the caller holds the one reference.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);

struct IPicture : IUnknown
{
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) = 0;
    // The source rectangle is in HIMETRIC with y up from the picture's bottom, so
    // (0, height, width, -height) is the whole picture upright. The bounds are not used.
    virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                           OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT pRcWBounds) = 0;
};
inline constexpr IID IID_IPicture = AfxMakeIid(41);

// lSize 0 reads the stream to its end. E_FAIL when the bytes are no picture.
HRESULT OleLoadPicture(IStream* pStream, LONG lSize, BOOL fRunmode, REFIID riid, LPVOID* ppvObj);
// A file path (no web address). E_FAIL when it cannot be read or is no picture.
HRESULT OleLoadPicturePath(LPCOLESTR szURLorPath, IUnknown* punkCaller, DWORD dwReserved, OLE_COLOR clrReserved,
                           REFIID riid, LPVOID* ppvRet);

// Device units of a HIMETRIC size on the device context's resolution.
void AfxHimetricToDevice(HDC hdc, SIZE& size);
