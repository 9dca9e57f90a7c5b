#pragma once
// A picture loaded from a file or a stream, drawn into device contexts, and the conversion
// of a device-dependent bitmap into a packed device-independent one.

#include "afx/AfxDC.h"
#include "afx/AfxOlePicture.h"

class CArchive;
class CFile;
class CImageList;
class CWnd;

class CPicture
{
public:
    CPicture() = default;
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    ~CPicture() { Free(); }

    // A resource of the program (bitmap resources are their encoded image files); FALSE
    // when there is none of that id and type.
    BOOL Load(UINT nIDResource, LPCTSTR lpszResourceType);
    // FALSE when the file cannot be opened; a file that holds no picture gives TRUE and
    // leaves the picture empty.
    BOOL Load(LPCTSTR lpszPathName);
    BOOL Load(CFile& file);
    BOOL Load(CArchive& ar);
    BOOL Load(IStream* pStream);

    // 0, 0 when empty; on the screen's resolution without a device context.
    CSize GetImageSize(CDC* pDC = nullptr) const;
    void GetHIMETRICSize(OLE_XSIZE_HIMETRIC& cx, OLE_YSIZE_HIMETRIC& cy) const;
    // An empty rectangle draws at the picture's own device size.
    BOOL Render(CDC* pDC, CRect rc, LPCRECT prcMFBounds = nullptr) const;
    void Free();
    bool IsEmpty() const { return m_pPicture == nullptr; }
    HRESULT GetLastResult() const { return m_hr; }

private:
    IPicture* m_pPicture = nullptr;
    mutable HRESULT m_hr = S_OK;
};

// The bitmap's pixels as a packed DIB (header, colour table, bits) in a global block, or
// null; BI_BITFIELDS is refused. A null palette is the default one.
HANDLE DDBToDIB(HBITMAP hBitmap, DWORD dwCompression, HPALETTE hPalette);
// One image of an image list drawn on a bitmap like the window's, as a packed DIB; null when
// any step fails.
HANDLE ImageListToDIB(CImageList* pImageList, int nImage, CWnd* pWnd);
