// The application's commands on the user's coordinate formats and units.

#include "shell/SolvantricApp.h"

#include "coordinatedialogs/DlgEditCoordinatesSelector.h"
#include "receivers/DlgAddGPS.h"
#include "shell/PagePrefsGPSReceivers.h"
#include "shell/PagePrefsUnits.h"
#include "shell/SolvantricPropertyPage.h"

#include <memory>

namespace {

// Runs the dialogs that edit coordinate formats, units and GPS receivers, then tells the main
// window when the user has accepted a change. The news is posted, not sent, so the command
// finishes before the documents update. With no main window, or one whose handle is gone, the
// message is dropped.
void PostToMainFrame(UINT nMessage, WPARAM wParam)
{
    if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->GetSafeHwnd())
        pMain->PostMessage(nMessage, wParam, 0);
}

} // namespace

void CSolvantricApp::AddCoordinateFormat(bool)
{
    // The zeros give the dialog defined values even if no map centre is filled in.
    double dLatitude = 0;
    double dLongitude = 0;
    double dMetersPerPixel = 0;
    GetActiveMapCenter(dLatitude, dLongitude, dMetersPerPixel);
    GetCoordinateFormatList();
    if (AddCoordinateFormatFromDialog(dLatitude, dLongitude, nullptr))
        PostToMainFrame(kMessageUpdateAllDocuments, kHintCoordinateFormatListChanged);
}

void CSolvantricApp::OnAppPrefsAddCoordinateFormat()
{
    AddCoordinateFormat(false);
}

void CSolvantricApp::OnAppPrefsUnits()
{
    // The page is created before the sheet because locals are destroyed in reverse order: the
    // sheet, which holds a plain pointer to the page, must go first.
    auto pPage = std::make_unique<CPagePrefsUnits>();
    auto pSheet = std::make_unique<CSolvantricPropertySheet>(2229);
    // Removes the Apply button, so OK is the one point where changes are announced. The flag must
    // be set before DoModal builds the sheet.
    pSheet->m_psh.dwFlags |= PSH_NOAPPLYNOW;
    pSheet->AddPage(pPage.get());
    if (pSheet->DoModal() == IDOK)
        PostToMainFrame(kMessageUpdateAllDocuments, kHintCoordinateFormatListChanged);
}

bool CSolvantricApp::DoSelectGPSReceiverDialog()
{
    auto pPage = std::make_unique<CPagePrefsGPSReceivers>();
    auto pSheet = std::make_unique<CSolvantricPropertySheet>(2312);
    pSheet->m_psh.dwFlags |= PSH_NOAPPLYNOW;
    pSheet->AddPage(pPage.get());
    // Cancel returns false and posts nothing, so open documents are not refreshed.
    if (pSheet->DoModal() != IDOK)
        return false;
    PostToMainFrame(kMessageUpdateAllDocuments, 1);
    return true;
}

void CSolvantricApp::OnAppPrefsSelectGPSReceiver()
{
    // With no receiver object there is nothing to choose from, so the command leads to adding one.
    if (m_pGPS)
        DoSelectGPSReceiverDialog();
    else
        DoAddGPSReceiverDialog();
}

void CSolvantricApp::OnAppPrefsAddGPSReceiver()
{
    CDlgAddGPS dlg(nullptr);
    dlg.DoModal();
}
