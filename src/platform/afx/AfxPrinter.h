#pragma once
// Printers: the spooler's device modes and device names, the printer calls of the
// application object (see CWinApp) and the print set-up dialog. The printers are the
// system's, followed by a PDF file printer at 600 dpi that is always there; tests replace
// the list and answer the dialog through a hook.

#include "afx/AfxOleMemory.h"
#include "afx/AfxString.h"
#include "win/WinGdi.h"
#include "win/WinTypes.h"
#include "win/WinWindow.h"

#include <vector>

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PRINTQUALITY 0x00000400u
#define DM_YRESOLUTION 0x00002000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9

#define DM_OUT_BUFFER 2u
#define DM_IN_PROMPT 4u
#define DM_IN_BUFFER 8u

#define PRINTER_ACCESS_USE 0x00000008u

#define PD_RETURNDEFAULT 0x00000400u
#define PD_PRINTSETUP 0x00000040u

// The public part of a device mode, laid out as on Windows (220 bytes); a printer's own
// settings follow it (dmDriverExtra bytes).
struct DEVMODEW
{
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220, "the public part of a device mode is 220 bytes");
typedef DEVMODEW* LPDEVMODEW;
typedef DEVMODEW* PDEVMODEW;

// Offsets in characters from the start of the block to the driver, device and port names.
struct DEVNAMES
{
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};

struct PRINTDLGW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
};
typedef PRINTDLGW PRINTDLG;
typedef PRINTDLGW* LPPRINTDLG;

struct PRINTER_DEFAULTSW
{
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    DWORD DesiredAccess;
};

BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, PRINTER_DEFAULTSW* pDefault);
// fMode 0: the size of the printer's full device mode. DM_OUT_BUFFER: pDevModeOutput gets
// the printer's settings, with those of pDevModeInput merged in under DM_IN_BUFFER (the
// printer's own settings do not change). IDOK, or a negative number on failure.
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode);
BOOL ClosePrinter(HANDLE hPrinter);

// A printer as the stand-in knows it. Sizes in thousandths of an inch; the unprintable
// border is given for portrait paper.
struct AfxPrinterInfo
{
    CString strName;
    CString strDriver;
    CString strPort;
    int nDpi = 600;
    short nPaperSize = DMPAPER_LETTER;
    short nOrientation = DMORIENT_PORTRAIT;
    bool bCanRotate = true;
    // false: the printer refuses settings merged into its own.
    bool bAcceptsSettings = true;
    int nBorderLeft = 0;
    int nBorderTop = 0;
    int nBorderRight = 0;
    int nBorderBottom = 0;
};

// The printers from now on, the default first; an empty list means no printer. Tests.
void AfxSetPrinters(std::vector<AfxPrinterInfo> printers);
// The system's printers and the PDF file printer again.
void AfxResetPrinters();
std::vector<AfxPrinterInfo> AfxGetPrinters();

// A new device mode block and device names block for the printer (settings as given);
// the caller frees them with GlobalFree. False when there is no such printer.
BOOL AfxMakePrinterHandles(const CString& strPrinter, const DEVMODEW* pDevMode, HGLOBAL& hDevMode, HGLOBAL& hDevNames);
// The device name held by a device names block.
CString AfxDeviceNameOf(HGLOBAL hDevNames);

// The print set-up dialog's question and the user's answer.
struct AfxPrintSetupRequest
{
    std::vector<CString> printers;
    int nPrinter = 0;
    short nOrientation = DMORIENT_PORTRAIT;
    short nPaperSize = DMPAPER_LETTER;
};
// A hook answers the print set-up dialog in place of the user (IDOK or IDCANCEL); null
// shows the real dialog. Returns the previous hook.
using AfxPrintSetupHook = INT_PTR (*)(AfxPrintSetupRequest& request);
AfxPrintSetupHook AfxSetPrintSetupHook(AfxPrintSetupHook pHook);
INT_PTR AfxRunPrintSetup(AfxPrintSetupRequest& request, HWND hOwner);
