// The full DIB section: loading, saving, colour tables, palettes and drawing.
#include "controls/DIBSectionLite.h"

#include "controls/BitmapFileHeader.h"

#include "afx/AfxCursor.h"
#include "afx/AfxFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The halftone colours: the ten static colours at each end, a cube of six levels and a
// grey ramp between them. Stored red, green, blue and read as stored.
struct StandardColours
{
    // Each entry is one colour, indexed as in the 256-colour palette that CreateStandardPalette
    // builds.
    BYTE rgb[256][3];

    StandardColours()
    {
        static const BYTE kFirst[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                           {192, 220, 192}, {166, 202, 240}};
        static const BYTE kLast[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                          {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                          {0, 255, 255},   {255, 255, 255}};
        static const BYTE kLevels[6] = {0, 44, 86, 135, 192, 255};
        int n = 0;
        for (const auto& c : kFirst)
            Put(n++, c[0], c[1], c[2]);
        for (BYTE r : kLevels)
            for (BYTE g : kLevels)
                for (BYTE b : kLevels)
                    Put(n++, r, g, b);
        // The ten first colours and the 6 * 6 * 6 = 216 of the cube fill entries 0 to 225. The
        // ramp fills 226 to 245 with twenty greys from 12 to 240, which leaves exactly ten places
        // for the last colours.
        for (int i = 1; n < 246; ++i) {
            const BYTE grey = static_cast<BYTE>(i * 12);
            Put(n++, grey, grey, grey);
        }
        for (const auto& c : kLast)
            Put(n++, c[0], c[1], c[2]);
    }

    void Put(int n, BYTE r, BYTE g, BYTE b)
    {
        rgb[n][0] = r;
        rgb[n][1] = g;
        rgb[n][2] = b;
    }
};

// The table is built once, on the first call, and shared by later ones.
const StandardColours& Standard()
{
    static const StandardColours colours;
    return colours;
}

// Returns the memory of a LOGPALETTE with room for the given number of entries. The buffer starts
// zeroed, so entries the caller does not fill are black. The caller must keep the vector alive for
// as long as it uses the pointer into it.
std::vector<BYTE> NewLogPalette(int nEntries)
{
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + static_cast<size_t>(nEntries) * sizeof(PALETTEENTRY));
    auto* pLog = reinterpret_cast<LOGPALETTE*>(buffer.data());
    pLog->palVersion = 0x300;
    pLog->palNumEntries = static_cast<WORD>(nEntries);
    return buffer;
}

} // namespace

CDIBSectionLite::CDIBSectionLite() = default;

CDIBSectionLite::~CDIBSectionLite()
{
    Clear();
}

// Gives the number of 4-byte entries that follow the header. The depth sets the upper limit and
// dwClrUsed can only lower it: at 8 bits, 16 used colours give 16, while 0 or 300 give 256. The
// result therefore fits the 256 entries of DibInfo.
int CDIBSectionLite::NumColorEntries(int nBitsPerPixel, DWORD dwCompression, DWORD dwClrUsed)
{
    int nColors = 0;
    switch (nBitsPerPixel) {
    case 1:
        nColors = 2;
        break;
    case 4:
        nColors = 16;
        break;
    case 8:
        nColors = 256;
        break;
    case 16:
    case 32:
        // With BI_BITFIELDS three colour masks stand where the table would be, and they are read,
        // stored and saved as if they were entries.
        nColors = dwCompression == BI_BITFIELDS ? 3 : 0;
        break;
    default:
        nColors = 0;
        break;
    }
    if (dwClrUsed > 0 && dwClrUsed < static_cast<DWORD>(nColors))
        nColors = static_cast<int>(dwClrUsed);
    return nColors;
}

int CDIBSectionLite::BytesPerLine(int nWidth, int nBitsPerPixel)
{
    return static_cast<int>(BitmapRowBytes(nWidth, nBitsPerPixel));
}

// Returns the object to its empty state and can be called on an empty one. The choice made with
// SetUseDrawDib is kept, so it outlasts the loading of another bitmap.
void CDIBSectionLite::Clear()
{
    // The memory device context may still hold the bitmap and the palette, and both must be
    // deselected before they are deleted.
    ReleaseMemoryDC(TRUE);
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_ppvBits = nullptr;
    m_Palette.DeleteObject();
    m_DIBinfo = DibInfo{};
    if (m_hDrawDib)
        ::DrawDibClose(m_hDrawDib);
    m_hDrawDib = nullptr;
    m_iColorDataType = DIB_RGB_COLORS;
    m_iColorTableSize = 0;
}

CSize CDIBSectionLite::GetSize() const
{
    return CSize(m_DIBinfo.bmiHeader.biWidth, m_DIBinfo.bmiHeader.biHeight);
}

LPVOID CDIBSectionLite::GetBits() const
{
    if (m_ppvBits)
        ::GdiFlush();
    return m_ppvBits;
}

BOOL CDIBSectionLite::LoadResource(UINT nIDResource)
{
    return LoadResource(MAKEINTRESOURCE(nIDResource));
}

BOOL CDIBSectionLite::LoadResource(LPCTSTR lpszResourceName)
{
    auto hBitmap = static_cast<HBITMAP>(
        ::LoadImage(AfxGetResourceHandle(), lpszResourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!hBitmap)
        return FALSE;
    // SetBitmapHandle copies the pixels into a section of its own, so the loaded handle is deleted
    // here whether or not the copy succeeds.
    const BOOL bResult = SetBitmapHandle(hBitmap, nullptr);
    ::DeleteObject(hBitmap);
    return bResult;
}

BOOL CDIBSectionLite::LoadFile(LPCTSTR lpszPath)
{
    CFile file;
    if (!lpszPath || !file.Open(lpszPath, CFile::modeRead))
        return FALSE;
    try {
        // A file refused by the checks in LoadFrom leaves the present bitmap as it was, since
        // SetBitmap comes last there. A read that throws ends with an empty object instead.
        return LoadFrom(file);
    } catch (CFileException* e) {
        e->Delete();
        Clear();
        return FALSE;
    }
}

// Reads from the current position of the file, so that offsets in the headers count from nStart
// and not from the beginning of the file. The steps are headers, colour table, size checks,
// pixels, and only then SetBitmap, which replaces the present bitmap.
BOOL CDIBSectionLite::LoadFrom(CFile& file)
{
    const ULONGLONG nStart = file.GetPosition();
    const ULONGLONG nLength = file.GetLength();
    BITMAPFILEHEADER fileHeader{};
    if (file.Read(&fileHeader, kBitmapFileHeaderSize) != kBitmapFileHeaderSize || fileHeader.bfType != kBitmapFileType)
        return FALSE;
    DibInfo info{};
    if (file.Read(&info.bmiHeader, kBitmapInfoHeaderSize) != kBitmapInfoHeaderSize ||
        !IsReadableBitmapHeader(info.bmiHeader))
        return FALSE;
    const BITMAPINFOHEADER& header = info.bmiHeader;
    const int nColors = NumColorEntries(header.biBitCount, header.biCompression, header.biClrUsed);
    const UINT nTableBytes = static_cast<UINT>(nColors) * sizeof(RGBQUAD);
    if (nColors > 0 && file.Read(info.bmiColors, nTableBytes) != nTableBytes)
        return FALSE;

    // The pixels as the headers describe them, all of them inside the file.
    const ULONGLONG nNeeded = BitmapPixelBytes(header);
    // The pixels may not begin inside the headers or the table. A full 8-bit table, for instance,
    // takes 256 * 4 = 1024 bytes after the two headers.
    if (fileHeader.bfOffBits < kBitmapFileHeaderSize + kBitmapInfoHeaderSize + nTableBytes ||
        fileHeader.bfSize <= fileHeader.bfOffBits)
        return FALSE;
    const ULONGLONG nPixels = std::min<ULONGLONG>(fileHeader.bfSize - fileHeader.bfOffBits, nNeeded);
    // Two separate limits apply: the size stated in the file header must cover the pixels, and the
    // real length of the file must reach their end.
    if (nPixels < nNeeded || nStart + fileHeader.bfOffBits + nPixels > nLength)
        return FALSE;
    std::vector<BYTE> pixels(static_cast<size_t>(nPixels));
    // The pixel offset may lie beyond the end of the table, so the position is set and not taken
    // from the last read.
    file.Seek(static_cast<LONGLONG>(nStart + fileHeader.bfOffBits), CFile::begin);
    if (file.Read(pixels.data(), static_cast<UINT>(nPixels)) != nPixels)
        return FALSE;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(nPixels);
    return SetBitmap(reinterpret_cast<const BITMAPINFO*>(&info), pixels.data());
}

BOOL CDIBSectionLite::SaveFile(LPCTSTR lpszPath)
{
    // An empty object is refused before the file is opened, so that a file already at that path is
    // not replaced.
    if (!m_hBitmap || !lpszPath || !*lpszPath)
        return FALSE;
    const BYTE* pBits = static_cast<const BYTE*>(GetBits());
    const DWORD nHeaderSize = kBitmapInfoHeaderSize + sizeof(RGBQUAD) * static_cast<DWORD>(m_iColorTableSize);
    const DWORD nImage = m_DIBinfo.bmiHeader.biSizeImage;
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kBitmapFileType;
    fileHeader.bfSize = nImage + nHeaderSize + kBitmapFileHeaderSize;
    fileHeader.bfOffBits = nHeaderSize + kBitmapFileHeaderSize;
    try {
        CFile file(lpszPath, CFile::modeCreate | CFile::modeWrite);
        file.Write(&fileHeader, kBitmapFileHeaderSize);
        // The table lies directly behind the header in DibInfo, so one write takes the header and
        // just the entries in use.
        file.Write(&m_DIBinfo, nHeaderSize);
        file.Write(pBits, nImage);
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// Replaces the bitmap with a new section of the described format and copies the pixels into it if
// there are any. Clear runs first, so neither argument may point into this object. Every failure
// after that leaves the object empty.
BOOL CDIBSectionLite::SetBitmap(const BITMAPINFO* lpBitmapInfo, const void* lpBits)
{
    Clear();
    if (!lpBitmapInfo)
        return FALSE;
    const BITMAPINFOHEADER& source = lpBitmapInfo->bmiHeader;
    m_iColorTableSize = NumColorEntries(source.biBitCount, source.biCompression, source.biClrUsed);
    m_DIBinfo.bmiHeader = source;
    // The stored table starts right after a plain header, and GDI finds the table by this size.
    m_DIBinfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    std::copy_n(lpBitmapInfo->bmiColors, m_iColorTableSize, m_DIBinfo.bmiColors);

    HDC hScreen = ::GetDC(nullptr);
    if (!hScreen) {
        Clear();
        return FALSE;
    }
    void* pBits = nullptr;
    m_hBitmap = ::CreateDIBSection(hScreen, reinterpret_cast<const BITMAPINFO*>(&m_DIBinfo), m_iColorDataType, &pBits,
                                   nullptr, 0);
    ::ReleaseDC(nullptr, hScreen);
    if (!m_hBitmap) {
        Clear();
        return FALSE;
    }
    m_ppvBits = static_cast<BYTE*>(pBits);
    // The section holds bytes per row times height; a header that claims more is not
    // copied past either buffer.
    m_DIBinfo.bmiHeader.biSizeImage = static_cast<DWORD>(BytesPerLine(source.biWidth, source.biBitCount)) *
                                      static_cast<DWORD>(source.biHeight < 0 ? -source.biHeight : source.biHeight);
    ::GdiFlush();
    // Without pixels the new section stays as GDI created it, for the caller to fill or draw on.
    if (lpBits)
        std::memcpy(m_ppvBits, lpBits, m_DIBinfo.bmiHeader.biSizeImage);
    if (!CreatePaletteFromColors()) {
        Clear();
        return FALSE;
    }
    return TRUE;
}

// Copies any GDI bitmap into a section of this object: describe the format, create the section,
// then let GDI transfer the pixels between two memory device contexts. The handle stays with the
// caller. It must not be this object's own bitmap, which Clear deletes, nor be selected into
// another device context during the call.
BOOL CDIBSectionLite::SetBitmapHandle(HBITMAP hBitmap, CPalette* pPalette)
{
    Clear();
    BITMAP bm{};
    if (!hBitmap || !::GetObject(hBitmap, sizeof(bm), &bm))
        return FALSE;
    bm.bmHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // GetDIBits writes what it knows; 24 bits keep every colour of a 32-bit bitmap.
    const int nBits =
        bm.bmBitsPixel == 1 || bm.bmBitsPixel == 4 || bm.bmBitsPixel == 8 || bm.bmBitsPixel == 24 ? bm.bmBitsPixel : 32;
    BITMAPINFOHEADER& header = m_DIBinfo.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(nBits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(BytesPerLine(bm.bmWidth, nBits) * bm.bmHeight);
    m_iColorTableSize = NumColorEntries(nBits, BI_RGB);

    HDC hScreen = ::GetDC(nullptr);
    if (!hScreen) {
        Clear();
        return FALSE;
    }
    // From here on the screen device context is held, so the failures below leave through this one
    // exit, which gives it back and empties the object.
    auto fail = [&]() {
        ::ReleaseDC(nullptr, hScreen);
        Clear();
        return FALSE;
    };
    // Without a pixel buffer no pixels are transferred; the call only fills in the description of
    // the bitmap.
    if (!::GetDIBits(hScreen, hBitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr,
                     reinterpret_cast<BITMAPINFO*>(&m_DIBinfo), m_iColorDataType))
        return fail();
    // The size can come back as zero for an uncompressed bitmap, and SaveFile later relies on it
    // as the number of pixel bytes.
    if (header.biSizeImage == 0)
        header.biSizeImage = static_cast<DWORD>(BytesPerLine(bm.bmWidth, nBits) * bm.bmHeight);
    // This must come before the section is created: SetPalette also writes the colours into the
    // stored table, and the section takes its table from there.
    if (pPalette)
        SetPalette(pPalette);
    HPALETTE hOldPalette = nullptr;
    if (m_Palette.GetSafeHandle()) {
        hOldPalette = ::SelectPalette(hScreen, m_Palette, FALSE);
        ::RealizePalette(hScreen);
    }
    void* pBits = nullptr;
    m_hBitmap = ::CreateDIBSection(hScreen, reinterpret_cast<const BITMAPINFO*>(&m_DIBinfo), m_iColorDataType, &pBits,
                                   nullptr, 0);
    if (hOldPalette)
        ::SelectPalette(hScreen, hOldPalette, FALSE);
    if (!m_hBitmap)
        return fail();
    m_ppvBits = static_cast<BYTE*>(pBits);
    // A palette derived from the bitmap has to wait until now, because it is read back from the
    // table of the finished section.
    if (!pPalette)
        CreatePaletteFromColors();

    // A blit needs both bitmaps selected at once, and a device context holds one bitmap, so there
    // is one for each side.
    HDC hSource = ::CreateCompatibleDC(hScreen);
    HDC hTarget = ::CreateCompatibleDC(hScreen);
    if (!hSource || !hTarget) {
        if (hSource)
            ::DeleteDC(hSource);
        if (hTarget)
            ::DeleteDC(hTarget);
        return fail();
    }
    if (m_Palette.GetSafeHandle()) {
        ::SelectPalette(hSource, m_Palette, FALSE);
        ::RealizePalette(hSource);
        ::SelectPalette(hTarget, m_Palette, FALSE);
        ::RealizePalette(hTarget);
    }
    ::GdiFlush();
    HGDIOBJ hOldSource = ::SelectObject(hSource, hBitmap);
    HGDIOBJ hOldTarget = ::SelectObject(hTarget, m_hBitmap);
    ::BitBlt(hTarget, 0, 0, bm.bmWidth, bm.bmHeight, hSource, 0, 0, SRCCOPY);
    ::SelectObject(hSource, hOldSource);
    ::SelectObject(hTarget, hOldTarget);
    // The default palette replaces m_Palette in both device contexts, so that m_Palette is no
    // longer in use when they are deleted.
    if (m_Palette.GetSafeHandle()) {
        auto hDefault = static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
        ::SelectPalette(hSource, hDefault, FALSE);
        ::SelectPalette(hTarget, hDefault, FALSE);
    }
    ::DeleteDC(hSource);
    ::DeleteDC(hTarget);
    ::ReleaseDC(nullptr, hScreen);
    ::GdiFlush();
    return TRUE;
}

// The other object must not be this one, since SetBitmap clears this object before it reads the
// source.
BOOL CDIBSectionLite::CopyFrom(const CDIBSectionLite& other)
{
    if (!SetBitmap(reinterpret_cast<const BITMAPINFO*>(&other.m_DIBinfo), other.GetBits()))
        return FALSE;
    // The result is not checked, because a bitmap without a colour table is refused here and is
    // still a complete copy.
    SetColorTable(static_cast<UINT>(other.m_iColorTableSize), other.m_DIBinfo.bmiColors);
    CreatePaletteFromColors();
    // GetUseDrawDib answers for the depth of the source as well, so a source of up to 8 bits per
    // pixel passes on FALSE.
    SetUseDrawDib(other.GetUseDrawDib());
    return TRUE;
}

// Changes the colours of the pixels without touching the pixel values. GDI sets the table of the
// bitmap selected into a device context, so the bitmap must not be selected elsewhere: call
// ReleaseMemoryDC first. The palette is not rebuilt; follow with CreatePaletteFromColors, as
// CopyFrom does.
BOOL CDIBSectionLite::SetColorTable(UINT nNumColors, const RGBQUAD* pColors)
{
    if (!m_hBitmap || !pColors || nNumColors == 0 || m_iColorTableSize == 0 || nNumColors > 256)
        return FALSE;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(nullptr, hScreen);
    if (!hMem)
        return FALSE;
    HGDIOBJ hOld = ::SelectObject(hMem, m_hBitmap);
    ::SetDIBColorTable(hMem, 0, nNumColors, pColors);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    // The stored table describes the bitmap as it now is.
    std::copy_n(pColors, std::min<UINT>(nNumColors, static_cast<UINT>(m_iColorTableSize)), m_DIBinfo.bmiColors);
    return TRUE;
}

BOOL CDIBSectionLite::CreateStandardPalette(CPalette& palette, int nColors)
{
    const int nEntries = nColors <= 2 ? 2 : nColors <= 16 ? 16 : 256;
    std::vector<BYTE> buffer = NewLogPalette(nEntries);
    auto* pLog = reinterpret_cast<LOGPALETTE*>(buffer.data());
    const auto& rgb = Standard().rgb;
    for (int i = 0; i < nEntries; ++i) {
        // Two and sixteen colours take the ends of the table, where the static colours are.
        const int n = i < nEntries / 2 ? i : 256 - nEntries + i;
        // For 16 colours, i = 7 takes entry 7 and i = 8 takes 256 - 16 + 8 = 248. For 2 colours
        // the entries are 0 and 255, black and white; for 256 each index maps to itself.
        pLog->palPalEntry[i] = PALETTEENTRY{rgb[n][0], rgb[n][1], rgb[n][2], 0};
    }
    palette.DeleteObject();
    return palette.CreatePalette(pLog);
}

// Takes the colours from the section itself and not from the copy in m_DIBinfo, so the palette
// matches what GDI draws. A bitmap without a table gets the 256 standard colours.
BOOL CDIBSectionLite::CreatePaletteFromColors()
{
    m_Palette.DeleteObject();
    if (!m_hBitmap)
        return FALSE;
    if (m_iColorTableSize == 0)
        return CreateStandardPalette(m_Palette, 256);
    std::vector<RGBQUAD> colors(static_cast<size_t>(m_iColorTableSize));
    UINT nRead = 0;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = hScreen ? ::CreateCompatibleDC(hScreen) : nullptr;
    if (hScreen)
        ::ReleaseDC(nullptr, hScreen);
    if (hMem) {
        HGDIOBJ hOld = ::SelectObject(hMem, m_hBitmap);
        nRead = ::GetDIBColorTable(hMem, 0, static_cast<UINT>(m_iColorTableSize), colors.data());
        ::SelectObject(hMem, hOld);
        ::DeleteDC(hMem);
    }
    // No entries come back when the device context could not be made or the section has no table.
    // The standard colours for that count then stand in.
    if (nRead == 0)
        return CreateStandardPalette(m_Palette, m_iColorTableSize);
    std::vector<BYTE> buffer = NewLogPalette(m_iColorTableSize);
    auto* pLog = reinterpret_cast<LOGPALETTE*>(buffer.data());
    for (UINT i = 0; i < nRead && i < static_cast<UINT>(m_iColorTableSize); ++i)
        pLog->palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    return m_Palette.CreatePalette(pLog);
}

// Copies the entries, so the caller keeps its palette. That palette must not be the one from
// GetPalette, which is deleted before the entries are read. A null pointer leaves this object
// without a palette.
BOOL CDIBSectionLite::SetPalette(CPalette* pPalette)
{
    m_Palette.DeleteObject();
    if (!pPalette)
        return FALSE;
    const int nColors = pPalette->GetEntryCount();
    if (nColors <= 0 || nColors > 256)
        return FALSE;
    std::vector<BYTE> buffer = NewLogPalette(nColors);
    auto* pLog = reinterpret_cast<LOGPALETTE*>(buffer.data());
    pPalette->GetPaletteEntries(0, static_cast<UINT>(nColors), pLog->palPalEntry);
    return SetLogPalette(pLog);
}

// Creates the palette and brings the stored colour table into line with it; the table inside an
// existing section is left alone, and SetColorTable is the way to change that. If the palette is
// refused, one is rebuilt from the bitmap's own colours and the result is still FALSE.
BOOL CDIBSectionLite::SetLogPalette(LOGPALETTE* pLogPalette)
{
    if (pLogPalette && pLogPalette->palNumEntries >= 1 && pLogPalette->palNumEntries <= 256) {
        m_Palette.DeleteObject();
        if (m_Palette.CreatePalette(pLogPalette)) {
            if (m_iColorTableSize > 0) {
                const BITMAPINFOHEADER& header = m_DIBinfo.bmiHeader;
                const UINT nTable = header.biClrUsed ? header.biClrUsed : (1u << (header.biBitCount * header.biPlanes));
                // The smallest count wins: a palette of 16 entries on an 8-bit bitmap replaces the
                // first 16 colours and leaves the other 240.
                const UINT n = std::min<UINT>({pLogPalette->palNumEntries, nTable, 256u});
                for (UINT i = 0; i < n; ++i) {
                    const PALETTEENTRY& e = pLogPalette->palPalEntry[i];
                    // RGBQUAD begins with blue and PALETTEENTRY with red, so 166, 202, 240 is
                    // stored as 240, 202, 166.
                    m_DIBinfo.bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                }
            }
            return TRUE;
        }
    }
    CreatePaletteFromColors();
    return FALSE;
}

// Lends out the one memory device context of this object with the bitmap selected into it. A
// second call releases the first, so only one borrower can use it at a time. The object keeps
// ownership; the borrower ends with ReleaseMemoryDC and does not delete it.
CDC* CDIBSectionLite::GetMemoryDC(CDC* pDC, BOOL bSelectPalette)
{
    ReleaseMemoryDC(TRUE);
    if (!m_MemDC.CreateCompatibleDC(pDC))
        return nullptr;
    m_bMemDC = TRUE;
    m_hOldBitmap = ::SelectObject(m_MemDC.GetSafeHdc(), m_hBitmap);
    if (bSelectPalette && (m_MemDC.GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) {
        if (!m_Palette.GetSafeHandle())
            CreatePaletteFromColors();
        if (m_Palette.GetSafeHandle()) {
            m_hOldPalette = ::SelectPalette(m_MemDC.GetSafeHdc(), m_Palette, FALSE);
            m_MemDC.RealizePalette();
        }
    }
    ::GdiFlush();
    return &m_MemDC;
}

// The argument has no effect. Without an open device context the call succeeds at once, which lets
// Clear and GetMemoryDC call it unconditionally.
BOOL CDIBSectionLite::ReleaseMemoryDC(BOOL)
{
    if (!m_bMemDC)
        return TRUE;
    ::GdiFlush();
    if (m_hOldBitmap)
        ::SelectObject(m_MemDC.GetSafeHdc(), m_hOldBitmap);
    if (m_hOldPalette)
        ::SelectPalette(m_MemDC.GetSafeHdc(), m_hOldPalette, FALSE);
    m_hOldBitmap = nullptr;
    m_hOldPalette = nullptr;
    m_bMemDC = FALSE;
    return m_MemDC.DeleteDC();
}

BOOL CDIBSectionLite::SetUseDrawDib(BOOL bUseDrawDib)
{
    m_bUseDrawDib = bUseDrawDib;
    // Only closing happens here; the DrawDib handle is opened by Stretch when it is first needed.
    if (!bUseDrawDib && m_hDrawDib) {
        ::DrawDibClose(m_hDrawDib);
        m_hDrawDib = nullptr;
    }
    return TRUE;
}

BOOL CDIBSectionLite::GetUseDrawDib() const
{
    // This is the setting as it takes effect: up to 8 bits per pixel the drawing goes through GDI
    // even when DrawDib was asked for.
    return m_bUseDrawDib && m_DIBinfo.bmiHeader.biBitCount > 8;
}

BOOL CDIBSectionLite::Draw(CDC* pDC, CPoint ptDest, BOOL bForceBackground)
{
    return Stretch(pDC, ptDest, CSize(0, 0), bForceBackground);
}

// A size of 0 by 0 means unscaled, which is how Draw uses it. One non-zero side is enough to
// stretch, and the other is then used as given, even if it is zero.
BOOL CDIBSectionLite::Stretch(CDC* pDC, CPoint ptDest, CSize size, BOOL bForceBackground)
{
    if (!m_hBitmap || !pDC)
        return FALSE;
    const bool bStretch = size.cx != 0 || size.cy != 0;
    if (bStretch)
        pDC->SetStretchBltMode(COLORONCOLOR);
    const CSize own = GetSize();
    // Rows stored top-down have a negative height in the header, while the drawing calls need the
    // number of rows.
    const int nHeight = own.cy < 0 ? -own.cy : own.cy;
    if (GetUseDrawDib()) {
        if (!m_hDrawDib)
            m_hDrawDib = ::DrawDibOpen();
        if (!m_hDrawDib)
            return FALSE;
        ::DrawDibSetPalette(m_hDrawDib, m_Palette);
        ::DrawDibRealize(m_hDrawDib, pDC->GetSafeHdc(), FALSE);
        return ::DrawDibDraw(m_hDrawDib, pDC->GetSafeHdc(), ptDest.x, ptDest.y, bStretch ? size.cx : own.cx,
                             bStretch ? size.cy : nHeight, &m_DIBinfo.bmiHeader, GetBits(), 0, 0, own.cx, nHeight, 0);
    }
    // No palette is selected into the memory device context, because the target takes it below.
    CDC* pMemDC = GetMemoryDC(pDC, FALSE);
    if (!pMemDC)
        return FALSE;
    CPalette* pOldPalette = nullptr;
    if (m_Palette.GetSafeHandle() && (pDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) {
        pOldPalette = pDC->SelectPalette(&m_Palette, bForceBackground);
        pDC->RealizePalette();
    }
    const BOOL bResult =
        bStretch ? pDC->StretchBlt(ptDest.x, ptDest.y, size.cx, size.cy, pMemDC, 0, 0, own.cx, nHeight, SRCCOPY)
                 : pDC->BitBlt(ptDest.x, ptDest.y, own.cx, nHeight, pMemDC, 0, 0, SRCCOPY);
    // The caller's palette goes back, so that its device context does not keep using one that this
    // object may delete.
    if (pOldPalette)
        pDC->SelectPalette(pOldPalette, FALSE);
    ReleaseMemoryDC();
    return bResult;
}
