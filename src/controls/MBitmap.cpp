// The bitmap file class: checked reading of .bmp files, writing them, and drawing.
#include "controls/MBitmap.h"

#include "controls/BitmapFileHeader.h"

#include "afx/AfxDocument.h"
#include "afx/AfxFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The smallest listed depth that holds nBits, so 15 gives 16; anything above 24 gives 32.
int RoundedDepth(int nBits)
{
    for (int nDepth : {1, 4, 8, 16, 24})
        if (nBits <= nDepth)
            return nDepth;
    return 32;
}

} // namespace

CMBitmap::CMBitmap() = default;

CMBitmap::~CMBitmap()
{
    Clear();
}

// Every loader and creator calls this first, because the base class can attach a new handle only
// to an empty object. The palette goes too, as it belongs to the old picture.
void CMBitmap::Clear()
{
    DeleteObject();
    m_palette.DeleteObject();
    m_bm = BITMAP{};
}

// The common last step of the creators: refreshes m_bm, from which Write and StretchDraw take
// their sizes, or leaves it zeroed after a failure. The result is passed through.
BOOL CMBitmap::Created(BOOL bResult)
{
    m_bm = BITMAP{};
    if (bResult)
        GetBitmap(&m_bm);
    return bResult;
}

BOOL CMBitmap::LoadBitmap(UINT nIDResource)
{
    Clear();
    return Created(CBitmap::LoadBitmap(nIDResource));
}

BOOL CMBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    Clear();
    return Created(CBitmap::LoadBitmap(lpszResourceName));
}

BOOL CMBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    Clear();
    return Created(CBitmap::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CMBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap)
{
    Clear();
    return Created(CBitmap::CreateBitmapIndirect(lpBitmap));
}

BOOL CMBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    Clear();
    return Created(CBitmap::CreateCompatibleBitmap(pDC, nWidth, nHeight));
}

BOOL CMBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight)
{
    Clear();
    // Makes an ordinary compatible bitmap.
    return Created(CBitmap::CreateCompatibleBitmap(pDC, nWidth, nHeight));
}

// Draws the picture instead of loading it: the ids in the table are mapped to scroll-bar controls
// and painted at 16 by 16 pixels. Any other id fails and leaves the object empty.
BOOL CMBitmap::LoadOEMBitmap(UINT nIDBitmap)
{
    Clear();
    struct Picture
    {
        UINT nId;
        UINT nState;
    };
    static const Picture kPictures[] = {{OBM_UPARROW, DFCS_SCROLLUP},
                                        {OBM_DNARROW, DFCS_SCROLLDOWN},
                                        {OBM_LFARROW, DFCS_SCROLLLEFT},
                                        {OBM_RGARROW, DFCS_SCROLLRIGHT},
                                        {OBM_COMBO, DFCS_SCROLLCOMBOBOX}};
    const auto* pPicture = std::find_if(std::begin(kPictures), std::end(kPictures),
                                        [nIDBitmap](const Picture& p) { return p.nId == nIDBitmap; });
    if (pPicture == std::end(kPictures))
        return Created(FALSE);
    constexpr int kSize = 16;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr) || !CBitmap::CreateBitmap(kSize, kSize, 1, 32, nullptr))
        return Created(FALSE);
    CBitmap* pOld = dc.SelectObject(this);
    CRect rect(0, 0, kSize, kSize);
    dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    const BOOL bDrawn = dc.DrawFrameControl(&rect, DFC_SCROLL, pPicture->nState);
    // Must come before DeleteObject, since a bitmap still selected into a DC can't be deleted.
    dc.SelectObject(pOld);
    if (!bDrawn)
        DeleteObject();
    return Created(bDrawn);
}

BOOL CMBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT, LPCOLORMAP lpColorMap, int nMapSize)
{
    Clear();
    if (!CBitmap::LoadBitmap(nIDBitmap))
        return Created(FALSE);
    BITMAP bm{};
    GetBitmap(&bm);
    // Colours are replaced in 32-bit pixels only; a bitmap of another depth is kept as loaded and
    // still counts as a success.
    if (bm.bmBitsPixel != 32)
        return Created(TRUE);
    COLORMAP standard[] = {{RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
                           {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
                           {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
                           {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)}};
    // Without a map from the caller, black, the two greys and white become the button colours of
    // the current system scheme.
    if (!lpColorMap || nMapSize <= 0) {
        lpColorMap = standard;
        nMapSize = static_cast<int>(std::size(standard));
    }
    // The size of all rows: 16 by 16 pixels at 32 bits are 64 * 16 = 1024 bytes.
    const DWORD nBytes = static_cast<DWORD>(bm.bmWidthBytes) * static_cast<DWORD>(bm.bmHeight);
    std::vector<BYTE> bits(nBytes);
    if (GetBitmapBits(nBytes, bits.data()) != nBytes)
        return Created(TRUE);
    // Rows hold blue, green, red and an unused byte per pixel.
    for (size_t i = 0; i + 3 < bits.size(); i += 4) {
        const COLORREF colour = RGB(bits[i + 2], bits[i + 1], bits[i]);
        for (int n = 0; n < nMapSize; ++n) {
            // Only an exact match is replaced, and the fourth byte plays no part.
            if (lpColorMap[n].from != colour)
                continue;
            bits[i] = GetBValue(lpColorMap[n].to);
            bits[i + 1] = GetGValue(lpColorMap[n].to);
            bits[i + 2] = GetRValue(lpColorMap[n].to);
            // The first match wins, and stopping here keeps a new colour from being mapped again
            // by a later entry.
            break;
        }
    }
    SetBitmapBits(nBytes, bits.data());
    return Created(TRUE);
}

// A failure is shown to the user but not passed on, so the caller's loading or saving continues.
void CMBitmap::Serialize(CArchive& ar)
{
    CFile* pFile = ar.GetFile();
    if (ar.IsStoring()) {
        if (!pFile || !Write(pFile))
            AfxMessageBox(_T("Error saving bitmap"), MB_OK);
    } else if (!pFile || !Read(pFile)) {
        AfxMessageBox(_T("Error loading bitmap"), MB_OK);
    }
}

BOOL CMBitmap::LoadFile(LPCTSTR lpszPath)
{
    CFile file;
    // If the file can't be opened, the present bitmap stays; once Read starts, it is gone.
    if (!file.Open(lpszPath, CFile::modeRead))
        return FALSE;
    return Read(&file);
}

BOOL CMBitmap::SaveFile(LPCTSTR lpszPath)
{
    CFile file;
    if (!file.Open(lpszPath, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    return Write(&file);
}

// Reads one bitmap from the file's current position. The object is emptied first and filled at the
// very end, so FALSE leaves it empty.
BOOL CMBitmap::Read(CFile* pFile)
{
    Clear();
    BITMAPFILEHEADER fileHeader{};
    try {
        if (pFile->Read(&fileHeader, kBitmapFileHeaderSize) != kBitmapFileHeaderSize ||
            fileHeader.bfType != kBitmapFileType)
            return FALSE;
        // The rest of the file as its header gives it, and no more than the file holds.
        const ULONGLONG nLeft = pFile->GetLength() - pFile->GetPosition();
        // The order matters: the first test makes sure that the unsigned subtraction in the second
        // can't wrap, and that the data will hold an info header. The size limit is checked before
        // the buffer is allocated.
        if (fileHeader.bfSize < kBitmapFileHeaderSize + kBitmapInfoHeaderSize ||
            fileHeader.bfSize - kBitmapFileHeaderSize > nLeft || fileHeader.bfSize > kMaxBitmapFileSize)
            return FALSE;
        std::vector<BYTE> data(fileHeader.bfSize - kBitmapFileHeaderSize);
        if (pFile->Read(data.data(), static_cast<UINT>(data.size())) != data.size())
            return FALSE;

        BITMAPINFOHEADER header{};
        std::memcpy(&header, data.data(), sizeof(header));
        if (!IsReadableBitmapHeader(header))
            return FALSE;
        const int nBits = header.biBitCount;
        // Zero in biClrUsed stands for the full number of colours, 256 at 8 bits.
        const ULONGLONG nColours = header.biClrUsed != 0 ? header.biClrUsed : (1ull << nBits);
        // Bytes between header and pixels. At 8 bits with 256 colours this is 1024; above 8 bits
        // it is the optional colour entries plus 12 bytes for the three BI_BITFIELDS masks.
        const ULONGLONG nTable =
            nBits <= 8 ? nColours * 4 : header.biClrUsed * 4ull + (header.biCompression == BI_BITFIELDS ? 12 : 0);
        const ULONGLONG nPixels = BitmapPixelBytes(header);
        // Summed in 64 bits, this makes sure that the table and pixels read below lie inside the
        // buffer. The pixels are taken to follow the table directly.
        if (kBitmapInfoHeaderSize + nTable + nPixels > data.size())
            return FALSE;

        const auto* pTable = reinterpret_cast<const RGBQUAD*>(data.data() + kBitmapInfoHeaderSize);
        if (nColours <= 256) {
            std::vector<BYTE> logical(sizeof(LOGPALETTE) + nColours * sizeof(PALETTEENTRY));
            auto* pLog = reinterpret_cast<LOGPALETTE*>(logical.data());
            pLog->palVersion = 0x300;
            pLog->palNumEntries = static_cast<WORD>(nColours);
            // Bounded by both the entry count and the table's bytes. The fields are copied by name
            // because RGBQUAD starts with blue and PALETTEENTRY with red.
            for (ULONGLONG i = 0; i < nColours && i * 4 < nTable; ++i)
                pLog->palPalEntry[i] = PALETTEENTRY{pTable[i].rgbRed, pTable[i].rgbGreen, pTable[i].rgbBlue, 0};
            m_palette.CreatePalette(pLog);
        }

        CClientDC screen(nullptr);
        CPalette* pOldPalette = m_palette.GetSafeHandle() ? screen.SelectPalette(&m_palette, FALSE) : nullptr;
        if (pOldPalette)
            screen.RealizePalette();
        // Converts the file's pixels into a bitmap that suits the screen, so m_bm afterwards tells
        // the screen's depth, not the file's. The palette is selected before, so that colours are
        // matched against it.
        const HBITMAP hBitmap =
            ::CreateDIBitmap(screen.GetSafeHdc(), &header, CBM_INIT, data.data() + kBitmapInfoHeaderSize + nTable,
                             reinterpret_cast<const BITMAPINFO*>(data.data()), DIB_RGB_COLORS);
        if (pOldPalette)
            screen.SelectPalette(pOldPalette, FALSE);
        if (!hBitmap) {
            m_palette.DeleteObject();
            return FALSE;
        }
        // The object now owns the handle; Clear at the top made sure that it held none.
        Attach(hBitmap);
        GetBitmap(&m_bm);
        return TRUE;
    } catch (CFileException* e) {
        // An MFC exception caught by pointer has to be freed by whoever catches it.
        e->Delete();
        Clear();
        return FALSE;
    }
}

// Writes an uncompressed file from the current picture, its depth taken from the bitmap and
// rounded up to one the format knows. Returns FALSE at once when there is no bitmap.
BOOL CMBitmap::Write(CFile* pFile)
{
    if (!GetSafeHandle())
        return FALSE;
    const int nDepth = RoundedDepth(m_bm.bmPlanes * m_bm.bmBitsPixel);
    // A table entry for each possible pixel value: 2 at 1 bit, 256 at 8 bits, none from 24 bits
    // up.
    const DWORD nEntries = nDepth < 24 ? (1u << nDepth) : 0;
    const DWORD nTableBytes = nEntries * sizeof(RGBQUAD);
    const DWORD nImage = BitmapRowBytes(m_bm.bmWidth, nDepth) * static_cast<DWORD>(m_bm.bmHeight);
    std::vector<BYTE> info(kBitmapInfoHeaderSize + nTableBytes + sizeof(RGBQUAD));
    auto* pHeader = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    pHeader->biSize = kBitmapInfoHeaderSize;
    pHeader->biWidth = m_bm.bmWidth;
    // A positive height asks GetDIBits for rows from the bottom up, the usual order in the file.
    pHeader->biHeight = m_bm.bmHeight;
    pHeader->biPlanes = 1;
    pHeader->biBitCount = static_cast<WORD>(nDepth);
    pHeader->biCompression = BI_RGB;
    pHeader->biClrUsed = nEntries;
    pHeader->biSizeImage = nImage;
    std::vector<BYTE> pixels(nImage);
    {
        CClientDC screen(nullptr);
        // Fills both the pixels and the colour table behind the header. The bitmap must not be
        // selected into a DC at this time, which is why the drawing methods take it out again.
        if (!::GetDIBits(screen.GetSafeHdc(), static_cast<HBITMAP>(GetSafeHandle()), 0,
                         static_cast<UINT>(m_bm.bmHeight), pixels.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                         DIB_RGB_COLORS)) {
            AfxMessageBox(_T("Failed"), MB_OK);
            return FALSE;
        }
    }
    // GetDIBits may have filled in what it wrote; what is written is what the header says.
    pHeader->biBitCount = static_cast<WORD>(nDepth);
    pHeader->biClrUsed = nEntries;
    pHeader->biSizeImage = nImage;
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kBitmapFileType;
    // For 16 by 16 pixels at 8 bits: 14 + 40 + 1024 + 256 = 1334 bytes, with the pixels starting
    // at 1078.
    fileHeader.bfSize = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + nTableBytes + nImage;
    fileHeader.bfOffBits = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + nTableBytes;
    try {
        pFile->Write(&fileHeader, kBitmapFileHeaderSize);
        pFile->Write(info.data(), kBitmapInfoHeaderSize + nTableBytes);
        pFile->Write(pixels.data(), nImage);
    } catch (CFileException* e) {
        // What was written before the failure stays in the file.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CMBitmap::Draw(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, DWORD dwRop)
{
    // Source and target get the same size, so nothing is scaled, and a zero means the bitmap's own
    // size for both.
    StretchDraw(pDC, x, y, cx, cy, xSrc, ySrc, cx, cy, dwRop);
}

void CMBitmap::StretchDraw(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                           DWORD dwRop)
{
    // An empty object draws nothing.
    if (!pDC || !GetSafeHandle())
        return;
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    CBitmap* pOld = memDC.SelectObject(this);
    CPalette* pOldPalette = nullptr;
    // A palette matters only on a device that has one; elsewhere the colours are drawn directly.
    if ((pDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) && m_palette.GetSafeHandle()) {
        pOldPalette = pDC->SelectPalette(&m_palette, FALSE);
        pDC->RealizePalette();
    }
    // Zeros are filled in before the sizes are compared. A bitmap 32 wide with cx 64 and cxSrc 0
    // is stretched from 32 to 64; with both 0 it is copied unscaled.
    cx = cx ? cx : m_bm.bmWidth;
    cy = cy ? cy : m_bm.bmHeight;
    cxSrc = cxSrc ? cxSrc : m_bm.bmWidth;
    cySrc = cySrc ? cySrc : m_bm.bmHeight;
    if (cx == cxSrc && cy == cySrc)
        pDC->BitBlt(x, y, cx, cy, &memDC, xSrc, ySrc, dwRop);
    else
        pDC->StretchBlt(x, y, cx, cy, &memDC, xSrc, ySrc, cxSrc, cySrc, dwRop);
    if (pOldPalette)
        pDC->SelectPalette(pOldPalette, FALSE);
    // Frees the bitmap for the next use, as it can be selected into one DC at a time.
    memDC.SelectObject(pOld);
}
