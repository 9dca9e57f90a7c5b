// The application's printer: chosen, asked for its handles and its context, and set up.
#include "afx/AfxDC.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxPrinter.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWnd.h"

#include <cstring>

namespace {

// Keeps the application's printer as two global handles, device mode and device names, which are
// replaced as a pair and belong to the application. UpdatePrinterSelection checks or picks the
// printer, and the defaults query and the set-up dialog call it first. CreatePrinterDC does not:
// it uses only a printer already chosen. Replacing frees the old pair, so handles given out
// earlier are no longer valid afterwards.
void ReplaceHandles(CWinApp& app, HGLOBAL hDevMode, HGLOBAL hDevNames)
{
    GlobalFree(app.m_hDevMode);
    GlobalFree(app.m_hDevNames);
    app.m_hDevMode = hDevMode;
    app.m_hDevNames = hDevNames;
}

bool ChoosePrinter(CWinApp& app, const CString& strName, const DEVMODEW* pDevMode)
{
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    // The new pair is made before the old one is freed, so a failure leaves the current printer as
    // it was.
    if (!AfxMakePrinterHandles(strName, pDevMode, hDevMode, hDevNames))
        return false;
    ReplaceHandles(app, hDevMode, hDevNames);
    return true;
}

} // namespace

void CWinApp::UpdatePrinterSelection(BOOL bForceDefaults)
{
    const std::vector<AfxPrinterInfo> printers = AfxGetPrinters();
    if (!bForceDefaults && m_hDevNames) {
        const CString strChosen = AfxDeviceNameOf(m_hDevNames);
        for (const AfxPrinterInfo& printer : printers) {
            // Still installed: the printer stays, together with its settings.
            if (printer.strName.CompareNoCase(strChosen) == 0)
                return;
        }
    }
    // Falls back to the first printer listed; without a usable one both handles become null, which
    // the other methods read as no printer.
    if (printers.empty() || !ChoosePrinter(*this, printers.front().strName, nullptr))
        ReplaceHandles(*this, nullptr, nullptr);
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGW* pPrintDlg)
{
    UpdatePrinterSelection(m_hDevNames == nullptr);
    if (!m_hDevNames || !pPrintDlg)
        return FALSE;
    // Lent, not handed over: the application still frees them.
    pPrintDlg->hDevMode = m_hDevMode;
    pPrintDlg->hDevNames = m_hDevNames;
    return TRUE;
}

BOOL CWinApp::CreatePrinterDC(CDC& dc)
{
    if (!m_hDevNames)
        return FALSE;
    const CString strDevice = AfxDeviceNameOf(m_hDevNames);
    const auto* pDevMode = static_cast<const DEVMODEW*>(GlobalLock(m_hDevMode));
    HDC hDC = ::CreateDCW(nullptr, strDevice, nullptr, pDevMode);
    // Unlocked only after CreateDCW has read the device mode through the pointer.
    GlobalUnlock(m_hDevMode);
    if (!hDC)
        return FALSE;
    // The old context goes only once the new one exists, so on failure dc is unchanged.
    dc.DeleteDC();
    dc.Attach(hDC);
    return TRUE;
}

void CWinApp::OnFilePrintSetup()
{
    UpdatePrinterSelection(m_hDevNames == nullptr);
    const std::vector<AfxPrinterInfo> printers = AfxGetPrinters();
    if (!m_hDevNames || printers.empty()) {
        AfxMessageBox(_T("No printers are installed."), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AfxPrintSetupRequest request;
    const CString strChosen = AfxDeviceNameOf(m_hDevNames);
    for (const AfxPrinterInfo& printer : printers) {
        // Taken before the name is added, so the size is this printer's index: 2 when two names
        // precede it.
        if (printer.strName.CompareNoCase(strChosen) == 0)
            request.nPrinter = int(request.printers.size());
        request.printers.push_back(printer.strName);
    }
    DEVMODEW settings{};
    if (const auto* pDevMode = static_cast<const DEVMODEW*>(GlobalLock(m_hDevMode))) {
        // Works on a copy, so cancelling the dialog leaves the current device mode untouched.
        std::memcpy(&settings, pDevMode, sizeof(settings));
        GlobalUnlock(m_hDevMode);
    }
    request.nOrientation = settings.dmOrientation;
    request.nPaperSize = settings.dmPaperSize;
    CWnd* pMain = AfxGetMainWnd();
    if (AfxRunPrintSetup(request, pMain ? pMain->GetSafeHwnd() : nullptr) != IDOK)
        return;
    if (request.nPrinter < 0 || size_t(request.nPrinter) >= request.printers.size())
        return;
    // dmFields marks which members count: only orientation and paper size carry over to the chosen
    // printer.
    settings.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    settings.dmOrientation = request.nOrientation;
    settings.dmPaperSize = request.nPaperSize;
    ChoosePrinter(*this, request.printers[size_t(request.nPrinter)], &settings);
}
