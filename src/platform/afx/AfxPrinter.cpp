// Printers over Qt's printer information, the spooler's calls, and the print set-up dialog.
#include "afx/AfxPrinter.h"

#include "afx/AfxPrint.h"
#include "afx/AfxPrinterPrivate.h"
#include "afx/AfxWndPrivate.h"
#include "afx/AfxWndStatePrivate.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

// Keeps one list of printers behind a lock, built on first need, and answers the spooler-style
// calls, the page metrics and the Qt printer set-up from copies of its entries. A name is looked
// up without regard to case, the entry becomes a full device mode, and the caller's device mode is
// then merged into it field by field. The page metrics and the Qt set-up share that resolving step
// and the same quarter turn for landscape, so drawing and output agree on paper and borders. The
// set-up dialog is separate from the list: an installed hook answers it first, otherwise the
// presenter does.
constexpr WORD kDriverExtra = 8;
// Fills kDriverExtra exactly, closing zero included. OwnDevMode copies the whole array behind the
// public part, so array and count must change together.
constexpr char kDriverSignature[kDriverExtra] = {'Q', 'V', 'P', 'R', 'N', 'T', '1', 0};
constexpr LPCTSTR kPdfPrinterName = _T("PDF File");

struct PaperSize
{
    short nId;
    int nWidth; // thousandths of an inch, portrait
    int nHeight;
    QPageSize::PageSizeId qtId;
};

constexpr PaperSize kPapers[] = {
    {DMPAPER_LETTER, 8500, 11000, QPageSize::Letter},
    {DMPAPER_LEGAL, 8500, 14000, QPageSize::Legal},
    {DMPAPER_A3, 11693, 16535, QPageSize::A3},
    {DMPAPER_A4, 8268, 11693, QPageSize::A4},
};

// Null means the size is not in the table. MergeDevMode takes that as a reason to keep the
// printer's paper, while ResolvePrinter and RunQtPageSetup fall back to Letter.
const PaperSize* FindPaper(short nId)
{
    const auto it =
        std::find_if(std::begin(kPapers), std::end(kPapers), [&](const PaperSize& p) { return p.nId == nId; });
    return it == std::end(kPapers) ? nullptr : &*it;
}

// Built on first call, so it is ready even for a caller that runs during static initialisation.
// The mutex is not recursive: code that runs under it, such as Printers(), must not lock it again.
std::mutex& PrinterLock()
{
    static std::mutex lock;
    return lock;
}

AfxPrinterInfo PdfPrinter()
{
    AfxPrinterInfo pdf;
    pdf.strName = kPdfPrinterName;
    pdf.strDriver = _T("PDF");
    pdf.strPort = _T("FILE:");
    return pdf;
}

AfxPrinterInfo FromSystem(const QPrinterInfo& info)
{
    AfxPrinterInfo printer;
    printer.strName = AfxCString(info.printerName());
    printer.strDriver = _T("CUPS");
    printer.strPort = AfxCString(info.printerName());
    QPrinter qprinter(info, QPrinter::HighResolution);
    // A resolution of zero or less would make the later pixel sizes meaningless, so 600 stands in
    // for it.
    printer.nDpi = qprinter.resolution() > 0 ? qprinter.resolution() : 600;
    const QPageLayout layout = qprinter.pageLayout();
    const auto paper = std::find_if(std::begin(kPapers), std::end(kPapers),
                                    [&](const PaperSize& p) { return p.qtId == layout.pageSize().id(); });
    // The default paper may be one the table lacks; such a printer is listed with Letter.
    printer.nPaperSize = paper == std::end(kPapers) ? short(DMPAPER_LETTER) : paper->nId;
    const QMarginsF border = layout.minimumMargins(); // points
    // 72 points make an inch, so a border of 18 points becomes 18 * 1000 / 72 = 250 thousandths.
    printer.nBorderLeft = qRound(border.left() * 1000 / 72);
    printer.nBorderTop = qRound(border.top() * 1000 / 72);
    printer.nBorderRight = qRound(border.right() * 1000 / 72);
    printer.nBorderBottom = qRound(border.bottom() * 1000 / 72);
    return printer;
}

// Two kinds of emptiness differ here: no value means the system has yet to be asked, while an
// empty vector is a finished answer of no printers and is not filled again.
std::optional<std::vector<AfxPrinterInfo>>& PrinterList()
{
    static std::optional<std::vector<AfxPrinterInfo>> printers;
    return printers;
}

// With the lock held. The system's default printer comes first.
std::vector<AfxPrinterInfo>& Printers()
{
    auto& printers = PrinterList();
    if (!printers) {
        printers.emplace();
        const QPrinterInfo defaultInfo = QPrinterInfo::defaultPrinter();
        if (!defaultInfo.isNull())
            printers->push_back(FromSystem(defaultInfo));
        // The system's list can hold the default printer too, so it is skipped by name to avoid a
        // second entry.
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            if (info.printerName() != defaultInfo.printerName())
                printers->push_back(FromSystem(info));
        }
        printers->push_back(PdfPrinter());
    }
    return *printers;
}

// The result points into the vector. For the shared list it holds only while the lock is held, so
// callers copy the entry before they let go.
const AfxPrinterInfo* FindPrinter(const std::vector<AfxPrinterInfo>& printers, const CString& strName)
{
    const auto it = std::find_if(printers.begin(), printers.end(),
                                 [&](const AfxPrinterInfo& p) { return p.strName.CompareNoCase(strName) == 0; });
    return it == printers.end() ? nullptr : &*it;
}

// Cuts a long name and always ends it with a zero: with room for 32, at most 31 characters are
// copied. nRoom must be at least 1, since nRoom - 1 would wrap around at 0.
void CopyName(WCHAR* pTarget, size_t nRoom, const CString& strName)
{
    const size_t n = std::min<size_t>(nRoom - 1, size_t(strName.GetLength()));
    std::copy_n(strName.GetString(), n, pTarget);
    pTarget[n] = 0;
}

// The printer's own settings as its full device mode.
std::vector<BYTE> OwnDevMode(const AfxPrinterInfo& printer)
{
    // 220 + 8 = 228 bytes, zeroed so that the fields not set below read as 0.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + kDriverExtra, 0);
    auto* pDevMode = reinterpret_cast<DEVMODEW*>(bytes.data());
    CopyName(pDevMode->dmDeviceName, CCHDEVICENAME, printer.strName);
    pDevMode->dmSpecVersion = 0x0401;
    pDevMode->dmSize = sizeof(DEVMODEW);
    pDevMode->dmDriverExtra = kDriverExtra;
    // The orientation bit is left out for a printer that cannot rotate, which tells the caller
    // that dmOrientation is no choice there.
    pDevMode->dmFields = DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | (printer.bCanRotate ? DM_ORIENTATION : 0);
    pDevMode->dmOrientation = printer.nOrientation;
    pDevMode->dmPaperSize = printer.nPaperSize;
    pDevMode->dmPrintQuality = short(printer.nDpi);
    pDevMode->dmYResolution = short(printer.nDpi);
    pDevMode->dmCopies = 1;
    std::memcpy(bytes.data() + sizeof(DEVMODEW), kDriverSignature, kDriverExtra);
    return bytes;
}

// What of the input the printer takes: the fields it has and values it knows.
void MergeDevMode(DEVMODEW& target, const DEVMODEW& input, const AfxPrinterInfo& printer)
{
    // A value counts only when its bit in dmFields is set, so stale fields in the input are
    // ignored. An unknown orientation, or a printer that cannot rotate, leaves the target as it
    // was without reporting an error.
    if ((input.dmFields & DM_ORIENTATION) && printer.bCanRotate &&
        (input.dmOrientation == DMORIENT_PORTRAIT || input.dmOrientation == DMORIENT_LANDSCAPE))
        target.dmOrientation = input.dmOrientation;
    if ((input.dmFields & DM_PAPERSIZE) && FindPaper(input.dmPaperSize))
        target.dmPaperSize = input.dmPaperSize;
}

struct PrinterHandle
{
    AfxPrinterInfo printer;
};

// Atomic because the hook may be swapped on one thread while another opens the dialog.
std::atomic<AfxPrintSetupHook> g_printSetupHook{nullptr};

// Loads the request into a temporary QPrinter, shows Qt's dialog on it and reads the answer back.
// Cancelling returns before the first write, so the request is then unchanged.
INT_PTR RunQtPageSetup(AfxPrintSetupRequest& request, HWND hOwner)
{
    const CString strName = request.printers.empty() ? CString() : request.printers[size_t(request.nPrinter)];
    QPrinter printer(QPrinter::HighResolution);
    if (strName == kPdfPrinterName)
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(AfxQString(strName));
    const PaperSize* pPaper = FindPaper(request.nPaperSize);
    printer.setPageSize(QPageSize(pPaper ? pPaper->qtId : QPageSize::Letter));
    printer.setPageOrientation(request.nOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, AfxWidgetFromHandle(hOwner));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    request.nOrientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    const QPageSize::PageSizeId id = printer.pageLayout().pageSize().id();
    const auto paper =
        std::find_if(std::begin(kPapers), std::end(kPapers), [&](const PaperSize& p) { return p.qtId == id; });
    // A paper chosen outside the table has no number to report, so the request keeps its earlier
    // size while the new orientation still counts.
    if (paper != std::end(kPapers))
        request.nPaperSize = paper->nId;
    return IDOK;
}

} // namespace

void AfxSetPrinters(std::vector<AfxPrinterInfo> printers)
{
    std::lock_guard<std::mutex> guard(PrinterLock());
    // Handles that are already open hold their own copy of a printer and do not notice the new
    // list.
    PrinterList() = std::move(printers);
}

void AfxResetPrinters()
{
    std::lock_guard<std::mutex> guard(PrinterLock());
    // Only drops the list; the system is asked again at the next call that needs it.
    PrinterList().reset();
}

std::vector<AfxPrinterInfo> AfxGetPrinters()
{
    std::lock_guard<std::mutex> guard(PrinterLock());
    return Printers();
}

// The handle owns a copy of the printer's entry, so it outlives changes to the list and must be
// given back to ClosePrinter. An unknown name also sets the handle to null.
BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, PRINTER_DEFAULTSW*)
{
    if (!phPrinter || !pPrinterName)
        return FALSE;
    std::lock_guard<std::mutex> guard(PrinterLock());
    const AfxPrinterInfo* pPrinter = FindPrinter(Printers(), pPrinterName);
    if (!pPrinter) {
        *phPrinter = nullptr;
        return FALSE;
    }
    *phPrinter = new PrinterHandle{*pPrinter};
    return TRUE;
}

// Works on a fresh device mode for this call: first the size query, then the merge, then the copy
// out. Because the output is written last and from a separate block, input and output may be the
// same buffer.
LONG DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR, PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput, DWORD fMode)
{
    auto* pHandle = static_cast<PrinterHandle*>(hPrinter);
    if (!pHandle)
        return -1;
    std::vector<BYTE> own = OwnDevMode(pHandle->printer);
    if (fMode == 0)
        return LONG(own.size());
    auto* pMerged = reinterpret_cast<DEVMODEW*>(own.data());
    if (fMode & DM_IN_BUFFER) {
        if (!pDevModeInput)
            return -1;
        if (!pHandle->printer.bAcceptsSettings)
            return -1;
        MergeDevMode(*pMerged, *pDevModeInput, pHandle->printer);
    }
    if (fMode & DM_OUT_BUFFER) {
        if (!pDevModeOutput)
            return -1;
        // Writes all 228 bytes, the driver's part included, so the caller's buffer must have the
        // size that fMode 0 reports, not just sizeof(DEVMODEW).
        std::memcpy(pDevModeOutput, own.data(), own.size());
    }
    return IDOK;
}

BOOL ClosePrinter(HANDLE hPrinter)
{
    delete static_cast<PrinterHandle*>(hPrinter);
    return hPrinter != nullptr;
}

BOOL AfxMakePrinterHandles(const CString& strPrinter, const DEVMODEW* pDevMode, HGLOBAL& hDevMode, HGLOBAL& hDevNames)
{
    AfxPrinterInfo printer;
    {
        // The block ends the lock as soon as the entry is copied; the allocations below need no
        // shared state.
        std::lock_guard<std::mutex> guard(PrinterLock());
        const AfxPrinterInfo* pPrinter = FindPrinter(Printers(), strPrinter);
        if (!pPrinter)
            return FALSE;
        printer = *pPrinter;
    }
    std::vector<BYTE> own = OwnDevMode(printer);
    if (pDevMode)
        MergeDevMode(*reinterpret_cast<DEVMODEW*>(own.data()), *pDevMode, printer);
    hDevMode = GlobalAlloc(GMEM_MOVEABLE, own.size());
    std::memcpy(GlobalLock(hDevMode), own.data(), own.size());
    GlobalUnlock(hDevMode);

    const CString strNames[] = {printer.strDriver, printer.strName, printer.strPort};
    // Counts in characters, as the offsets do: the header first, then the three names with one
    // terminator apiece.
    size_t nChars = sizeof(DEVNAMES) / sizeof(TCHAR);
    for (const CString& str : strNames)
        nChars += size_t(str.GetLength()) + 1;
    hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nChars * sizeof(TCHAR));
    auto* pNames = static_cast<DEVNAMES*>(GlobalLock(hDevNames));
    auto* pChars = reinterpret_cast<TCHAR*>(pNames);
    WORD nAt = sizeof(DEVNAMES) / sizeof(TCHAR);
    WORD* pOffsets[] = {&pNames->wDriverOffset, &pNames->wDeviceOffset, &pNames->wOutputOffset};
    // With two-byte characters the header takes 4, so "PDF", "PDF File" and "FILE:" land at
    // offsets 4, 8 and 17 in a block of 23. The terminators are not copied; they are the zeros
    // from GMEM_ZEROINIT.
    for (size_t i = 0; i < std::size(strNames); ++i) {
        *pOffsets[i] = nAt;
        std::copy_n(strNames[i].GetString(), strNames[i].GetLength(), pChars + nAt);
        nAt = WORD(nAt + strNames[i].GetLength() + 1);
    }
    GlobalUnlock(hDevNames);
    return TRUE;
}

CString AfxDeviceNameOf(HGLOBAL hDevNames)
{
    const auto* pNames = static_cast<const DEVNAMES*>(GlobalLock(hDevNames));
    if (!pNames)
        return CString();
    const CString strName(reinterpret_cast<const TCHAR*>(pNames) + pNames->wDeviceOffset);
    GlobalUnlock(hDevNames);
    return strName;
}

namespace {

// The printer of that name with its own settings merged with the caller's, and their paper
// (Letter when the size is unknown). False when no such printer exists.
bool ResolvePrinter(LPCWSTR pwszDevice, const DEVMODEW* pDevMode, AfxPrinterInfo& printer, std::vector<BYTE>& own,
                    const PaperSize*& pPaper)
{
    if (!pwszDevice)
        return false;
    {
        std::lock_guard<std::mutex> guard(PrinterLock());
        const AfxPrinterInfo* pPrinter = FindPrinter(Printers(), pwszDevice);
        if (!pPrinter)
            return false;
        printer = *pPrinter;
    }
    // The bytes live in the caller's vector, and the caller reads the merged orientation from them
    // afterwards.
    own = OwnDevMode(printer);
    auto& settings = *reinterpret_cast<DEVMODEW*>(own.data());
    if (pDevMode)
        MergeDevMode(settings, *pDevMode, printer);
    // The printer's own paper may be outside the table, as the merge only checks the input's.
    // Letter is in the table, so pPaper is not null when the result is true.
    pPaper = FindPaper(settings.dmPaperSize);
    if (!pPaper)
        pPaper = FindPaper(DMPAPER_LETTER);
    return true;
}

} // namespace

std::shared_ptr<const AfxPrinterPage> AfxPrinterPageOf(LPCWSTR pwszDevice, const DEVMODEW* pDevMode)
{
    AfxPrinterInfo printer;
    std::vector<BYTE> own;
    const PaperSize* pPaper = nullptr;
    if (!ResolvePrinter(pwszDevice, pDevMode, printer, own, pPaper))
        return nullptr;
    const auto& settings = *reinterpret_cast<const DEVMODEW*>(own.data());
    const bool bLandscape = settings.dmOrientation == DMORIENT_LANDSCAPE;
    auto page = std::make_shared<AfxPrinterPage>();
    page->nDpiX = page->nDpiY = printer.nDpi;
    // Multiplies in 64 bits and cuts off the fraction: A4's 8268 at 600 dpi gives 4960.8, hence
    // 4960 pixels.
    const auto pixels = [&](int nThousandths) { return int(int64_t(nThousandths) * printer.nDpi / 1000); };
    // Turned a quarter to the left: the paper's top edge becomes the left edge.
    const int nWidth = bLandscape ? pPaper->nHeight : pPaper->nWidth;
    const int nHeight = bLandscape ? pPaper->nWidth : pPaper->nHeight;
    // The borders are stored for portrait, so they turn with the paper: top to left, right to top,
    // bottom to right and left to bottom.
    const int nLeft = bLandscape ? printer.nBorderTop : printer.nBorderLeft;
    const int nTop = bLandscape ? printer.nBorderRight : printer.nBorderTop;
    const int nRight = bLandscape ? printer.nBorderBottom : printer.nBorderRight;
    const int nBottom = bLandscape ? printer.nBorderLeft : printer.nBorderBottom;
    page->nPaperWidth = pixels(nWidth);
    page->nPaperHeight = pixels(nHeight);
    page->nOffsetX = pixels(nLeft);
    page->nOffsetY = pixels(nTop);
    // Letter at 600 dpi is 5100 pixels wide; borders of 250 thousandths take 150 on either side
    // and leave 4800.
    page->nPageWidth = page->nPaperWidth - page->nOffsetX - pixels(nRight);
    page->nPageHeight = page->nPaperHeight - page->nOffsetY - pixels(nBottom);
    return page;
}

bool AfxConfigurePrinter(QPrinter& qprinter, LPCWSTR pwszDevice, const DEVMODEW* pDevMode, const CString& strOutputFile)
{
    AfxPrinterInfo printer;
    std::vector<BYTE> own;
    const PaperSize* pPaper = nullptr;
    if (!ResolvePrinter(pwszDevice, pDevMode, printer, own, pPaper))
        return false;
    const auto& settings = *reinterpret_cast<const DEVMODEW*>(own.data());
    // An exact comparison is enough, because this is the name from the list and not the caller's
    // spelling.
    if (printer.strName == kPdfPrinterName) {
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(AfxQString(strOutputFile));
    } else {
        qprinter.setOutputFormat(QPrinter::NativeFormat);
        qprinter.setPrinterName(AfxQString(printer.strName));
    }
    qprinter.setResolution(printer.nDpi);
    qprinter.setFullPage(false);
    const bool bLandscape = settings.dmOrientation == DMORIENT_LANDSCAPE;
    // The same quarter turn as the page metrics: the paper's top edge becomes the left edge.
    const auto points = [](int nThousandths) { return nThousandths * 72.0 / 1000.0; };
    // Points keep their fraction here, unlike the pixel metrics: 250 thousandths give 18.0.
    const QMarginsF margins = bLandscape ? QMarginsF(points(printer.nBorderTop), points(printer.nBorderRight),
                                                     points(printer.nBorderBottom), points(printer.nBorderLeft))
                                         : QMarginsF(points(printer.nBorderLeft), points(printer.nBorderTop),
                                                     points(printer.nBorderRight), points(printer.nBorderBottom));
    // The last argument sets the minimum margins to zero, so the layout does not hold the borders
    // to a larger minimum.
    qprinter.setPageLayout(QPageLayout(QPageSize(pPaper->qtId),
                                       bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                                       QPageLayout::Point, QMarginsF()));
    return true;
}

int AfxPrinterDeviceCaps(const AfxPrinterPage& page, int nIndex)
{
    switch (nIndex) {
    case TECHNOLOGY:
        return 2; // a raster printer
    case HORZRES:
        return page.nPageWidth;
    case VERTRES:
        return page.nPageHeight;
    case HORZSIZE:
        // Millimetres from pixels, at 25.4 to the inch with both sides scaled by ten: 4800 pixels
        // at 600 dpi give 203. The resolution must not be zero.
        return int(int64_t(page.nPageWidth) * 254 / (page.nDpiX * 10));
    case VERTSIZE:
        return int(int64_t(page.nPageHeight) * 254 / (page.nDpiY * 10));
    case LOGPIXELSX:
        return page.nDpiX;
    case LOGPIXELSY:
        return page.nDpiY;
    case PHYSICALWIDTH:
        return page.nPaperWidth;
    case PHYSICALHEIGHT:
        return page.nPaperHeight;
    case PHYSICALOFFSETX:
        return page.nOffsetX;
    case PHYSICALOFFSETY:
        return page.nOffsetY;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    default:
        return 0;
    }
}

AfxPrintSetupHook AfxSetPrintSetupHook(AfxPrintSetupHook pHook)
{
    // Swaps in one step and hands back the old hook, so a test can restore it afterwards.
    return g_printSetupHook.exchange(pHook);
}

INT_PTR AfxRunPrintSetup(AfxPrintSetupRequest& request, HWND hOwner)
{
    const AfxPrintSetupHook pHook = g_printSetupHook.load();
    // The hook is read once above, so the pointer tested is the pointer called even if it is
    // replaced meanwhile. It gets no owner window.
    return pHook ? pHook(request) : AfxGetPrintPresenter().RunPrintSetup(request, hOwner);
}

INT_PTR AfxPrintPresenter::RunPrintSetup(AfxPrintSetupRequest& request, HWND hOwner)
{
    return RunQtPageSetup(request, hOwner);
}

bool AfxIsPdfPrinter(const CString& strDevice)
{
    // Ignores case as FindPrinter does, so a name that finds the PDF printer is also recognised
    // here.
    return strDevice.CompareNoCase(kPdfPrinterName) == 0;
}
