// Pictures over OLE picture objects, and bitmaps converted into packed DIBs.
#include "tiles/Picture.h"

#include "afx/AfxDCWindow.h"
#include "afx/AfxDocument.h"
#include "afx/AfxFile.h"
#include "afx/AfxImageList.h"
#include "afx/AfxOleMemory.h"
#include "afx/AfxResource.h"
#include "foundation/Errors.h"

#include <cstring>
#include <vector>

namespace {

// Loads pictures into an OLE picture object, measures and draws them, and turns bitmaps and
// image-list entries into packed DIBs. The Load overloads form a chain: a resource or path becomes
// a CFile, then a CArchive, then a memory stream that OleLoadPicture reads. m_pPicture holds the
// one reference that Free releases, and sizes are zero without it. ImageListToDIB draws an entry
// into a bitmap and passes it to DDBToDIB, whose result is a global memory handle that the caller
// must free.
constexpr UINT kArchiveBuffer = 4096;

// The rest of the file from its position.
std::vector<BYTE> ReadRest(CFile& file)
{
    std::vector<BYTE> bytes;
    BYTE buffer[kArchiveBuffer];
    for (;;) {
        const UINT nRead = file.Read(buffer, sizeof(buffer));
        if (nRead == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + nRead);
    }
    return bytes;
}

} // namespace

BOOL CPicture::Load(UINT nIDResource, LPCTSTR lpszResourceType)
{
    HINSTANCE hInstance = AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), lpszResourceType);
    HRSRC hResource = FindResource(hInstance, MAKEINTRESOURCE(nIDResource), lpszResourceType);
    if (!hResource)
        return FALSE;
    HGLOBAL hData = LoadResource(hInstance, hResource);
    if (!hData)
        return FALSE;
    auto* pBytes = static_cast<BYTE*>(LockResource(hData));
    const DWORD nSize = SizeofResource(hInstance, hResource);
    BOOL bLoaded = FALSE;
    if (pBytes) {
        // Reads the resource in place without copying it, so the load has to finish before
        // FreeResource.
        CMemFile file(pBytes, nSize);
        bLoaded = Load(file);
    }
    FreeResource(hData);
    return bLoaded;
}

BOOL CPicture::Load(LPCTSTR lpszPathName)
{
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    const BOOL bLoaded = Load(file);
    file.Close();
    return bLoaded;
}

BOOL CPicture::Load(CFile& file)
{
    CArchive ar(&file, CArchive::load);
    return Load(ar);
}

// Reads from the archive's file directly, not through the archive, so it starts at the file's
// position and misses data the archive has already buffered. A read error is treated as empty
// data.
BOOL CPicture::Load(CArchive& ar)
{
    CFile* pFile = ar.GetFile();
    std::vector<BYTE> bytes;
    if (pFile) {
        try {
            bytes = ReadRest(*pFile);
        } catch (CFileException* e) {
            e->Delete();
            bytes.clear();
        }
    }
    // The stream makes its own copy of the bytes.
    IStream* pStream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    const BOOL bLoaded = Load(pStream);
    pStream->Release();
    return bLoaded;
}

BOOL CPicture::Load(IStream* pStream)
{
    // The old picture goes first, so a failed decode leaves none rather than the previous one.
    Free();
    void* pPicture = nullptr;
    if (SUCCEEDED(OleLoadPicture(pStream, 0, FALSE, IID_IPicture, &pPicture)))
        m_pPicture = static_cast<IPicture*>(pPicture);
    return TRUE;
}

// Gives 0 for both sizes without a picture. m_hr keeps the last result, and the height is asked
// for only if the width succeeded.
void CPicture::GetHIMETRICSize(OLE_XSIZE_HIMETRIC& cx, OLE_YSIZE_HIMETRIC& cy) const
{
    cx = cy = 0;
    if (!m_pPicture)
        return;
    m_hr = m_pPicture->get_Width(&cx);
    if (SUCCEEDED(m_hr))
        m_hr = m_pPicture->get_Height(&cy);
}

// Converts from HIMETRIC, hundredths of a millimetre: 2540 units are one inch, or 96 pixels at 96
// dpi. Without a device context the screen's resolution is used.
CSize CPicture::GetImageSize(CDC* pDC) const
{
    if (!m_pPicture)
        return CSize(0, 0);
    OLE_XSIZE_HIMETRIC cx = 0;
    OLE_YSIZE_HIMETRIC cy = 0;
    GetHIMETRICSize(cx, cy);
    SIZE size{cx, cy};
    if (pDC) {
        AfxHimetricToDevice(pDC->GetSafeHdc(), size);
    } else {
        HDC hScreen = GetDC(nullptr);
        AfxHimetricToDevice(hScreen, size);
        ReleaseDC(nullptr, hScreen);
    }
    return CSize(size.cx, size.cy);
}

BOOL CPicture::Render(CDC* pDC, CRect rc, LPCRECT prcMFBounds) const
{
    if (!m_pPicture || !pDC)
        return FALSE;
    // An all-zero rectangle means natural size at the origin.
    if (rc.IsRectNull()) {
        const CSize size = GetImageSize(pDC);
        rc.right = size.cx;
        rc.bottom = size.cy;
    }
    OLE_XSIZE_HIMETRIC cx = 0;
    OLE_YSIZE_HIMETRIC cy = 0;
    GetHIMETRICSize(cx, cy);
    // The picture's vertical axis points up, so the source starts at cy and runs by -cy to come
    // out upright.
    const HRESULT hr =
        m_pPicture->Render(pDC->GetSafeHdc(), rc.left, rc.top, rc.Width(), rc.Height(), 0, cy, cx, -cy, prcMFBounds);
    if (FAILED(hr)) {
        CString strMessage;
        strMessage.Format(_T("An error occurred while rendering an image. (%X)"), static_cast<DWORD>(hr));
        ReportFatalError(static_cast<DWORD>(hr), __FILE__, __LINE__, strMessage);
    }
    return TRUE;
}

void CPicture::Free()
{
    if (m_pPicture) {
        m_pPicture->Release();
        m_pPicture = nullptr;
    }
}

// Builds one block of header, colour table and pixel bits. BI_BITFIELDS is refused because the
// layout reserves no room for colour masks.
HANDLE DDBToDIB(HBITMAP hBitmap, DWORD dwCompression, HPALETTE hPalette)
{
    if (!hBitmap || dwCompression == BI_BITFIELDS)
        return nullptr;
    if (!hPalette)
        hPalette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    BITMAP bm = {};
    if (!GetObject(hBitmap, sizeof(bm), &bm))
        return nullptr;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    header.biCompression = dwCompression;
    // A 4-bit bitmap gets 16 entries of 4 bytes, so its bits start at 40 + 64 = 104. Above 8 bits
    // there is no table.
    const size_t nColours = header.biBitCount <= 8 ? (size_t{1} << header.biBitCount) : 0;
    const size_t nHeaderSize = sizeof(BITMAPINFOHEADER) + nColours * sizeof(RGBQUAD);

    HGLOBAL hDib = GlobalAlloc(GMEM_FIXED, nHeaderSize);
    if (!hDib)
        return nullptr;
    HDC hScreen = GetDC(nullptr);
    auto* pInfo = static_cast<LPBITMAPINFO>(GlobalLock(hDib));
    std::memcpy(pInfo, &header, sizeof(header));
    // With no bit buffer this call only fills in the header, including the image size when the
    // driver gives one.
    const int nLines = GetDIBits(hScreen, hBitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, pInfo, DIB_RGB_COLORS);
    header = pInfo->bmiHeader;
    GlobalUnlock(hDib);
    if (!nLines) {
        GlobalFree(hDib);
        ReleaseDC(nullptr, hScreen);
        return nullptr;
    }
    if (header.biSizeImage == 0) {
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, rounded up to 128, or 16
        // bytes. Compressed data gets half as much again, as it may grow.
        header.biSizeImage = ((header.biWidth * header.biBitCount + 31) & ~31) / 8 * header.biHeight;
        if (dwCompression != BI_RGB)
            header.biSizeImage = header.biSizeImage * 3 / 2;
    }
    // The block may move, so pInfo is fetched again below. On failure the old block is still valid
    // and must be freed.
    HGLOBAL hGrown = GlobalReAlloc(hDib, nHeaderSize + header.biSizeImage, GMEM_MOVEABLE);
    if (!hGrown) {
        GlobalFree(hDib);
        ReleaseDC(nullptr, hScreen);
        return nullptr;
    }
    hDib = hGrown;
    auto* pBlock = static_cast<BYTE*>(GlobalLock(hDib));
    pInfo = reinterpret_cast<LPBITMAPINFO>(pBlock);
    const BOOL bRead =
        GetDIBits(hScreen, hBitmap, 0, static_cast<UINT>(header.biHeight), pBlock + nHeaderSize, pInfo, DIB_RGB_COLORS);
    GlobalUnlock(hDib);
    ReleaseDC(nullptr, hScreen);
    if (!bRead) {
        GlobalFree(hDib);
        return nullptr;
    }
    return hDib;
}

HANDLE ImageListToDIB(CImageList* pImageList, int nImage, CWnd* pWnd)
{
    if (!pImageList || !pImageList->GetSafeHandle())
        return nullptr;
    IMAGEINFO info = {};
    if (!pImageList->GetImageInfo(nImage, &info))
        return nullptr;
    const int nWidth = info.rcImage.right - info.rcImage.left;
    const int nHeight = info.rcImage.bottom - info.rcImage.top;
    CClientDC dcWindow(pWnd);
    CDC dcMemory;
    CBitmap bitmap;
    // Made compatible with the window, because a new memory context holds a monochrome bitmap and
    // would give a monochrome copy.
    if (!dcMemory.CreateCompatibleDC(&dcWindow) || !bitmap.CreateCompatibleBitmap(&dcWindow, nWidth, nHeight))
        return nullptr;
    CBitmap* pOld = dcMemory.SelectObject(&bitmap);
    const BOOL bDrawn = pImageList->Draw(&dcMemory, nImage, CPoint(0, 0), ILD_NORMAL);
    // GetDIBits needs a bitmap that is not selected into a device context.
    dcMemory.SelectObject(pOld);
    if (!bDrawn)
        return nullptr;

    CPalette palette;
    if (dcWindow.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
        constexpr int kEntries = 255;
        // LOGPALETTE already contains one entry, so room for only 254 more is added.
        std::vector<BYTE> block(sizeof(LOGPALETTE) + (kEntries - 1) * sizeof(PALETTEENTRY));
        auto* pLogPalette = reinterpret_cast<LOGPALETTE*>(block.data());
        pLogPalette->palVersion = 0x300;
        pLogPalette->palNumEntries =
            static_cast<WORD>(GetSystemPaletteEntries(dcWindow.GetSafeHdc(), 0, kEntries, pLogPalette->palPalEntry));
        if (pLogPalette->palNumEntries)
            palette.CreatePalette(pLogPalette);
    }
    return DDBToDIB(static_cast<HBITMAP>(bitmap.GetSafeHandle()), BI_RGB,
                    static_cast<HPALETTE>(palette.GetSafeHandle()));
}
