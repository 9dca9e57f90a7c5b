// The printer page metrics that map printing works in, Print Setup and the page orientation.
#include "afx/AfxDC.h"
#include "afx/AfxException.h"
#include "afx/AfxPrinter.h"
#include "afx/AfxWnd.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"

#include <cstring>
#include <vector>

namespace {

// Caches the printer's page size, resolution and margins for map printing, and changes the page
// orientation in the application's printer settings. The metrics are read from a printer DC and
// stay in members until Print Setup or an orientation change reads them again. Both commands
// refresh the metrics first and then post a hint, so the views redraw with the new values.
constexpr UINT kMsgUpdateAllViews = 0x8001;
constexpr WPARAM kHintPrintSettings = 73;
constexpr size_t kPublicDevModeBytes = 220;

void TellViewsPrintSettingsChanged()
{
    if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->GetSafeHwnd())
        pMain->PostMessage(kMsgUpdateAllViews, kHintPrintSettings, 0);
}

// The margin the program adds where the printer has no unprintable border of its own.
int ProgramMargin(int nPhysicalOffset, int nDpi, int nMargin96)
{
    // nMargin96 is in 96ths of an inch: at 600 dpi a margin of 24 gives 600 * 24 / 96 = 150
    // pixels, a quarter inch. A printer that reports its own offset gets 0, so the two borders do
    // not add up.
    return nPhysicalOffset != 0 ? 0 : nDpi * nMargin96 / 96;
}

} // namespace

void CSolvantricApp::OnFilePrintSetup()
{
    GetMessageLog().AddLastCommandHelp(_T("The Print Setup command"), _T("cmd-print-setup.asp"));
    CWinApp::OnFilePrintSetup();
    SetPrinterPageMargins();
    TellViewsPrintSettingsChanged();
}

void CSolvantricApp::OnFilePrintSetupOrientation(int nOrientation)
{
    try {
        SetPrinterOrientation(nOrientation == 2);
        SetPrinterPageMargins();
        TellViewsPrintSettingsChanged();
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricApp::OnFilePrintSetupOrientation", e);
        e->Delete();
    }
}

// Returns true only when the driver accepted the new orientation and it was copied back. False
// covers both a failure and an orientation that was already set.
bool CSolvantricApp::SetPrinterOrientation(bool bLandscape)
{
    PRINTDLGW pd{};
    pd.lStructSize = 120;
    if (!GetPrinterDeviceDefaults(&pd))
        return false;
    // The block belongs to the application, so writing through this pointer changes its current
    // printer settings. The lock must be released on each path out.
    auto* pDevMode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
    if (!pDevMode)
        return false;
    const short nWanted = bLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (pDevMode->dmOrientation == nWanted) {
        GlobalUnlock(pd.hDevMode);
        return false;
    }
    bool bChanged = false;
    auto* pNames = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, pDevMode, PRINTER_ACCESS_USE};
    // wDeviceOffset counts characters, not bytes, so the cast has to come before the addition.
    LPWSTR pszDevice = pNames ? reinterpret_cast<LPWSTR>(pNames) + pNames->wDeviceOffset : nullptr;
    if (pszDevice && OpenPrinterW(pszDevice, &hPrinter, &defaults)) {
        // With mode 0 the driver returns the bytes it needs for its whole DEVMODE, including
        // private data after the public part. A failure is negative and so fails the size test
        // too.
        const LONG nSize = DocumentPropertiesW(nullptr, hPrinter, pszDevice, nullptr, nullptr, 0);
        if (nSize >= LONG(kPublicDevModeBytes)) {
            std::vector<BYTE> full(size_t(nSize), 0);
            auto* pFull = reinterpret_cast<DEVMODEW*>(full.data());
            // The driver fills the full structure first, so its private part is valid. The
            // application's public settings are then laid over the start.
            if (DocumentPropertiesW(nullptr, hPrinter, pszDevice, pFull, nullptr, DM_OUT_BUFFER) == IDOK) {
                std::memcpy(pFull, pDevMode, kPublicDevModeBytes);
                if (pFull->dmFields & DM_ORIENTATION) {
                    pFull->dmOrientation = nWanted;
                    // The same buffer is input and output: the driver merges the request and
                    // writes back what it accepts.
                    if (DocumentPropertiesW(nullptr, hPrinter, pszDevice, pFull, pFull, DM_IN_BUFFER | DM_OUT_BUFFER) ==
                        IDOK) {
                        // Copies just the public part, leaving other bytes in the application's
                        // block untouched.
                        std::memcpy(pDevMode, pFull, kPublicDevModeBytes);
                        bChanged = true;
                    }
                }
            }
        }
        ClosePrinter(hPrinter);
    }
    GlobalUnlock(pd.hDevNames);
    GlobalUnlock(pd.hDevMode);
    return bChanged;
}

void CSolvantricApp::SetPrinterPageMargins()
{
    // The step number goes into the exception report and shows how far the reading got.
    int nStep = 1;
    try {
        CDC dc;
        // Without a printer DC the members keep their earlier values.
        if (!CreatePrinterDC(dc))
            return;
        nStep = 2;
        m_nPrinterPageWidth = dc.GetDeviceCaps(HORZRES);
        m_nPrinterPageHeight = dc.GetDeviceCaps(VERTRES);
        m_nPrinterDpiX = dc.GetDeviceCaps(LOGPIXELSX);
        m_nPrinterDpiY = dc.GetDeviceCaps(LOGPIXELSY);
        const int nOffsetX = dc.GetDeviceCaps(PHYSICALOFFSETX);
        const int nOffsetY = dc.GetDeviceCaps(PHYSICALOFFSETY);
        nStep = 3;
        const int nMargin = GetSettingInt(_T("Print"), _T("Margin"), 24);
        nStep = 4;
        m_nPrinterMarginX = ProgramMargin(nOffsetX, m_nPrinterDpiX, nMargin);
        m_nPrinterMarginY = ProgramMargin(nOffsetY, m_nPrinterDpiY, nMargin);
        nStep = 5;
        dc.DeleteDC();
    } catch (CException* e) {
        ReportExceptionA(DWORD(nStep), __FILE__, __LINE__, "CSolvantricApp::SetPrinterPageMargins", e);
        e->Delete();
    }
}

void CSolvantricApp::GetPrinterPixels(int& nPageWidth, int& nPageHeight, int& nDpiX, int& nDpiY, int& nMarginX,
                                      int& nMarginY)
{
    // Zero means the metrics have not been read yet, so the printer is queried on first use.
    if (m_nPrinterPageWidth == 0) {
        try {
            LogValueA("Initializing Print Settings...", 0);
            // A nonzero width is set before the query, so a missing printer or an exception does
            // not cause another attempt at each call. A successful read replaces it.
            m_nPrinterPageWidth = 5100;
            UpdatePrinterSelection(FALSE);
            SetPrinterPageMargins();
            LogValueA("Initialized Print Settings.", 1);
        } catch (CException* e) {
            ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricApp::GetPrinterPixels", e);
            e->Delete();
        }
    }
    nPageWidth = m_nPrinterPageWidth;
    nPageHeight = m_nPrinterPageHeight;
    nDpiX = m_nPrinterDpiX;
    nDpiY = m_nPrinterDpiY;
    nMarginX = m_nPrinterMarginX;
    nMarginY = m_nPrinterMarginY;
}
