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
