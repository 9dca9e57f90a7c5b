// The clipboard and drag data source over a view's supplier: the fixed formats, added
// formats, immediate and delayed rendering and the picture of the view.
#include "controls/OleDataSourceEx.h"

#include "afx/AfxDCWindow.h"
#include "afx/AfxException.h"

#include <cstring>
#include <set>

namespace {

// Before a drag or a copy, each wanted format is offered either as finished data in the cache or,
// when m_bDelayed is set, as a promise. Promises are kept later by OnRenderFileData and
// OnRenderData, which ask the same supplier as the immediate path. The supplier may go first: its
// destructor clears the pointer in every live source, and rendering then returns FALSE. Exceptions
// from rendering are caught and deleted here, so they do not reach OLE.
constexpr UINT kSharedFlags = GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT;
// Offering and rendering both register these names and compare the resulting numbers, so they must
// use the same strings.
const TCHAR kGPX[] = _T("GPX");
const TCHAR kCsv[] = _T("Csv");
const TCHAR kRTF[] = _T("Rich Text Format");

// The data sources alive now, so that a supplier going away leaves none pointing at it (a
// data source on the clipboard outlives the view that filled it).
std::set<COleDataSourceEx*>& LiveSources()
{
    // A static inside the function is built on first use, so the set is ready for even the
    // earliest data source.
    static std::set<COleDataSourceEx*> sources;
    return sources;
}

void WriteWideNull(CFile* pFile)
{
    // Two zero bytes are one UTF-16 terminator; the supplier's render functions need not write it
    // for the formats that get it here.
    const BYTE zeros[2] = {0, 0};
    pFile->Write(zeros, 2);
}

} // namespace

CRect COleDataSourceView::GetDragImageRect()
{
    CRect rect;
    if (CWnd* pWnd = GetDragWnd())
        pWnd->GetClientRect(&rect);
    return rect;
}

COleDataSourceView::~COleDataSourceView()
{
    // Only the address is compared, so this works although the derived part of the supplier is
    // already destroyed.
    COleDataSourceEx::ForgetSupplier(this);
}

void COleDataSourceEx::ForgetSupplier(COleDataSourceView* pSupplier)
{
    for (COleDataSourceEx* pSource : LiveSources())
        if (pSource->m_pSupplier == pSupplier)
            pSource->m_pSupplier = nullptr;
}

COleDataSourceEx::COleDataSourceEx(COleDataSourceView* pSupplier, BOOL bDelayed)
    : m_pSupplier(pSupplier), m_bDelayed(bDelayed)
{
    LiveSources().insert(this);
}

COleDataSourceEx::~COleDataSourceEx()
{
    LiveSources().erase(this);
    FreeBitmap();
    Empty();
    m_formats.clear();
}

int COleDataSourceEx::AddFormat(UINT nFormat)
{
    m_formats.push_back(nFormat);
    // The result is the zero-based position, 0 for the first format. Duplicates are kept, and
    // formats must be added before the offering starts.
    return static_cast<int>(m_formats.size()) - 1;
}

void COleDataSourceEx::FreeBitmap()
{
    delete m_pRenderedBitmap;
    m_pRenderedBitmap = nullptr;
}

void COleDataSourceEx::OfferAllFormats()
{
    OfferGPX();
    OfferCsv();
    OfferUnicodeText();
    OfferRTF();
    OfferDIB();
    OfferCustomFormats();
}

DROPEFFECT COleDataSourceEx::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource)
{
    OfferAllFormats();
    const DROPEFFECT effect = COleDataSource::DoDragDrop(dwEffects, lpRectStartDrag, pDropSource);
    // The drag is over when the base call returns, and the DIB holds its own copy of the pixels,
    // so the bitmap can go.
    FreeBitmap();
    return effect;
}

void COleDataSourceEx::CopyToClipboard()
{
    OfferAllFormats();
    // Promised formats are rendered only when somebody pastes, so the supplier must still exist
    // then for them to yield data.
    SetClipboard();
}

void COleDataSourceEx::OfferFile(int nFlag, LPCTSTR lpszFormat, CLIPFORMAT cfFixed, RenderFunction render,
                                 UINT nGrowBytes, bool bWideNull)
{
    // Only the lowest bit of the flag counts: 1 and 3 offer the format, 0 and 2 do not.
    if (!m_pSupplier || !(nFlag & 1))
        return;
    try {
        const auto cf = lpszFormat ? static_cast<CLIPFORMAT>(RegisterClipboardFormat(lpszFormat)) : cfFixed;
        // A promise carries only the format number; the render function passed in is not called on
        // this path.
        if (m_bDelayed) {
            DelayRenderFileData(cf);
            return;
        }
        CSharedFile file(kSharedFlags, nGrowBytes);
        // The length is tested before the terminator is added; otherwise empty text would count as
        // two bytes and be offered.
        if (!(m_pSupplier->*render)(&file) || file.GetLength() == 0)
            return;
        if (bWideNull)
            WriteWideNull(&file);
        // Detach takes the memory block out of the file, so the file's destructor does not free
        // what the cache now holds.
        CacheGlobalData(cf, file.Detach());
    } catch (CException* e) {
        // A failure costs only this format, and OfferAllFormats goes on with the next.
        e->Delete();
    }
}

void COleDataSourceEx::OfferGPX()
{
    // The supplier is checked here too, because its flag is read before OfferFile can make its own
    // check.
    if (m_pSupplier)
        OfferFile(m_pSupplier->GetGPXFormat(), kGPX, 0, &COleDataSourceView::RenderGPX, 1, true);
}

void COleDataSourceEx::OfferCsv()
{
    if (m_pSupplier)
        OfferFile(m_pSupplier->GetRenderOption0(), kCsv, 0, &COleDataSourceView::RenderCsv, 4096, false);
}

void COleDataSourceEx::OfferUnicodeText()
{
    if (m_pSupplier)
        OfferFile(m_pSupplier->GetUnicodeTextFormat(), nullptr, CF_UNICODETEXT, &COleDataSourceView::RenderUnicodeText,
                  1, true);
}

void COleDataSourceEx::OfferRTF()
{
    if (m_pSupplier)
        OfferFile(m_pSupplier->GetRTFFormat(), kRTF, 0, &COleDataSourceView::RenderRTF, 4096, false);
}

void COleDataSourceEx::OfferDIB()
{
    if (!m_pSupplier || !(m_pSupplier->GetDIBFormat() & 1))
        return;
    try {
        if (m_bDelayed) {
            // The picture is made as a whole memory block and not written to a file, so its
            // promise is answered by OnRenderData.
            DelayRenderData(CF_DIB);
            return;
        }
        if (HGLOBAL hDib = RenderDIBBlock())
            CacheGlobalData(CF_DIB, hDib);
    } catch (CException* e) {
        e->Delete();
    }
}

void COleDataSourceEx::OfferCustomFormats()
{
    // One try covers the whole loop: an exception ends the offering of the remaining formats,
    // while those already cached stay.
    try {
        for (UINT nFormat : m_formats) {
            const auto cf = static_cast<CLIPFORMAT>(nFormat);
            if (m_bDelayed) {
                DelayRenderFileData(cf);
                continue;
            }
            if (!m_pSupplier)
                continue;
            // The supplier gets a format description here as it does in OnRenderFileData, so one
            // RenderOtherFormat serves both paths.
            FORMATETC format{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            CSharedFile file(kSharedFlags, 4096);
            if (m_pSupplier->RenderOtherFormat(&format, &file) && file.GetLength() > 0)
                CacheGlobalData(cf, file.Detach());
        }
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL COleDataSourceEx::OnRenderFileData(LPFORMATETC lpFormatEtc, CFile* pFile)
{
    if (!m_pSupplier || !lpFormatEtc || !pFile)
        return FALSE;
    try {
        const CLIPFORMAT cf = lpFormatEtc->cfFormat;
        // Registering a known name again returns its existing number, so this works as a lookup.
        if (cf == RegisterClipboardFormat(kGPX)) {
            const BOOL bDone = m_pSupplier->RenderGPX(pFile);
            // The terminator is added just as in OfferFile, so delayed and immediate data are
            // alike.
            if (bDone)
                WriteWideNull(pFile);
            return bDone;
        }
        if (cf == RegisterClipboardFormat(kCsv))
            return m_pSupplier->RenderCsv(pFile);
        if (cf == CF_UNICODETEXT) {
            const BOOL bDone = m_pSupplier->RenderUnicodeText(pFile);
            if (bDone)
                WriteWideNull(pFile);
            return bDone;
        }
        if (cf == RegisterClipboardFormat(kRTF))
            return m_pSupplier->RenderRTF(pFile);
        // Formats from AddFormat arrive here, told apart by the supplier through cfFormat.
        return m_pSupplier->RenderOtherFormat(lpFormatEtc, pFile);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
}

BOOL COleDataSourceEx::OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium)
{
    // CF_DIB is taken out before the base class, which would try to render it through a file.
    if (lpFormatEtc && lpFormatEtc->cfFormat == CF_DIB)
        return RenderViewDIB(lpFormatEtc, lpStgMedium);
    return COleDataSource::OnRenderData(lpFormatEtc, lpStgMedium);
}

BOOL COleDataSourceEx::RenderViewDIB(LPFORMATETC, LPSTGMEDIUM lpStgMedium)
{
    if (!lpStgMedium)
        return FALSE;
    try {
        // The null third member of the STGMEDIUM leaves the receiver to free the block.
        HGLOBAL hDib = RenderDIBBlock();
        if (!hDib)
            return FALSE;
        *lpStgMedium = STGMEDIUM{TYMED_HGLOBAL, hDib, nullptr};
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
}

HGLOBAL COleDataSourceEx::RenderDIBBlock()
{
    if (!m_pSupplier)
        return nullptr;
    CWnd* pWnd = m_pSupplier->GetDragWnd();
    FreeBitmap();
    m_pRenderedBitmap = new CBitmap;
    CClientDC dc(pWnd);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return nullptr;
    const CRect rect = m_pSupplier->GetDragImageRect();
    // Compatibility is with the window's DC, since a new memory DC holds a monochrome bitmap and
    // would give a monochrome picture.
    if (!m_pRenderedBitmap->CreateCompatibleBitmap(&dc, rect.Width(), rect.Height()))
        return nullptr;
    CBitmap* pOld = memory.SelectObject(m_pRenderedBitmap);
    m_pSupplier->PrepareDrawDC(&memory, nullptr);
    // A new bitmap has no defined content, so the background is painted before the view draws.
    memory.FillSolidRect(&rect, RGB(255, 255, 255));
    m_pSupplier->DrawView(&memory);
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before the
    // conversion.
    memory.SelectObject(pOld);

    struct
    {
        LOGPALETTE header;
    } white{};
    // Windows expects version 0x300. LOGPALETTE has room for exactly one entry, which is white.
    white.header.palVersion = 0x300;
    white.header.palNumEntries = 1;
    white.header.palPalEntry[0] = PALETTEENTRY{255, 255, 255, PC_NOCOLLAPSE};
    CPalette palette;
    if (!palette.CreatePalette(&white.header))
        return nullptr;
    return DDBToDIB(m_pRenderedBitmap, &palette);
}

HGLOBAL COleDataSourceEx::DDBToDIB(CBitmap* pBitmap, CPalette* pPalette)
{
    BITMAP bm{};
    if (!pBitmap || !pBitmap->GetSafeHandle() || !pBitmap->GetBitmap(&bm))
        return nullptr;
    int nBits = bm.bmPlanes * bm.bmBitsPixel;
    // The depth is rounded up to one a DIB is written in here: 4 stays 4, while 16 and 32 become
    // 24.
    nBits = nBits <= 1 ? 1 : nBits <= 4 ? 4 : nBits <= 8 ? 8 : 24;

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(nBits);
    header.biCompression = BI_RGB;
    // Only depths up to 8 have a colour table: 8 bits give 40 + 256 * 4 = 1064 bytes before the
    // pixels, 24 bits just 40.
    const DWORD nColors = nBits <= 8 ? (1u << nBits) : 0;
    const SIZE_T nHeader = header.biSize + nColors * sizeof(RGBQUAD);

    HPALETTE hPalette = pPalette ? static_cast<HPALETTE>(pPalette->GetSafeHandle())
                                 : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HDC hDC = ::GetDC(nullptr);
    HPALETTE hOldPalette = SelectPalette(hDC, hPalette, TRUE);
    RealizePalette(hDC);
    // Once the screen DC is taken, failures leave through here, so that the palette is restored,
    // the DC released and the block freed.
    auto fail = [&](HGLOBAL hBlock) -> HGLOBAL {
        if (hBlock)
            GlobalFree(hBlock);
        SelectPalette(hDC, hOldPalette, FALSE);
        ::ReleaseDC(nullptr, hDC);
        return nullptr;
    };

    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nHeader);
    if (!hDib)
        return fail(nullptr);
    auto* pInfo = static_cast<BITMAPINFO*>(GlobalLock(hDib));
    std::memcpy(pInfo, &header, sizeof(header));
    // Without a pixel buffer GetDIBits only completes the header, including the image size needed
    // to enlarge the block.
    GetDIBits(hDC, static_cast<HBITMAP>(pBitmap->GetSafeHandle()), 0, static_cast<UINT>(header.biHeight), nullptr,
              pInfo, DIB_RGB_COLORS);
    std::memcpy(&header, pInfo, sizeof(header));
    GlobalUnlock(hDib);
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 units,
    // so 32 bytes a row.
    if (header.biSizeImage == 0)
        header.biSizeImage = static_cast<DWORD>(((header.biWidth * header.biBitCount + 31) / 32) * 4 * header.biHeight);

    // The block may move as it grows, so it is unlocked before and locked anew after. If growing
    // fails, the old block is still valid and has to be freed.
    HGLOBAL hGrown = GlobalReAlloc(hDib, nHeader + header.biSizeImage, 0);
    if (!hGrown)
        return fail(hDib);
    hDib = hGrown;
    pInfo = static_cast<BITMAPINFO*>(GlobalLock(hDib));
    // The pixels go directly behind the header and colour table; zero copied lines count as
    // failure.
    const int nLines =
        GetDIBits(hDC, static_cast<HBITMAP>(pBitmap->GetSafeHandle()), 0, static_cast<UINT>(header.biHeight),
                  reinterpret_cast<BYTE*>(pInfo) + nHeader, pInfo, DIB_RGB_COLORS);
    GlobalUnlock(hDib);
    if (nLines == 0)
        return fail(hDib);
    SelectPalette(hDC, hOldPalette, FALSE);
    RealizePalette(hDC);
    ::ReleaseDC(nullptr, hDC);
    // The block is returned unlocked and belongs to the caller.
    return hDib;
}
