#pragma once
// The page of a printer context, for the drawing stand-in. Included only by its .cpp files.

#include "afx/AfxPrinter.h"

#include <memory>

struct AfxPrinterPage
{
    int nDpiX = 600;
    int nDpiY = 600;
    int nPaperWidth = 0; // device pixels
    int nPaperHeight = 0;
    int nOffsetX = 0; // the unprintable border on the left and at the top
    int nOffsetY = 0;
    int nPageWidth = 0;
    int nPageHeight = 0;
};

// The page the printer named by the device name prints with the device mode (its own
// settings where pDevMode is null); null when there is no such printer.
std::shared_ptr<const AfxPrinterPage> AfxPrinterPageOf(LPCWSTR pwszDevice, const DEVMODEW* pDevMode);
int AfxPrinterDeviceCaps(const AfxPrinterPage& page, int nIndex);

class QPainter;
class QPrinter;

// The document a printing context sends its pages to. The painter is open from the first
// page to the end of the document; between pages nothing is drawn.
struct AfxPrintJob
{
    AfxPrintJob();
    ~AfxPrintJob();
    AfxPrintJob(const AfxPrintJob&) = delete;
    AfxPrintJob& operator=(const AfxPrintJob&) = delete;

    std::unique_ptr<QPrinter> ownedPrinter;
    QPrinter* printer = nullptr; // the owned one, or a preview window's
    std::unique_ptr<QPainter> painter;
    CString strOutputFile;
    bool bInDoc = false;
    bool bInPage = false;
    bool bFailed = false;
};

// The painter of the page being drawn, or null outside a page.
QPainter* AfxPrintJobPainter(AfxPrintJob& job);

// Sets the Qt printer up as the printer named prints with the device mode: paper,
// orientation, resolution, and the printable area as the painter's origin; the PDF file
// printer writes strOutputFile. False when there is no such printer.
bool AfxConfigurePrinter(QPrinter& printer, LPCWSTR pwszDevice, const DEVMODEW* pDevMode, const CString& strOutputFile);
