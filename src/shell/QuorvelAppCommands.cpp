// The program's Preferences sheet and the pages of the maker's site it opens by command.

#include "shell/QuorvelApp.h"

#include "afx/AfxPropSheet.h"
#include "foundation/MakerIdentity.h"
#include "geodesy/CoordinateFormat.h"
#include "shell/PagePrefsCoordinateFormats.h"
#include "shell/PagePrefsGPSReceivers.h"
#include "shell/PagePrefsGeocachingUsername.h"
#include "shell/PagePrefsMapFolder.h"
#include "shell/PagePrefsUnits.h"

#include <memory>

// Runs the preference pages in one modal sheet and opens pages of the maker's site. The pages save
// their own settings; after OK the main window is sent a message and the map folder is made ready
// again if its setting changed. The site commands differ in page name alone and share
// OpenMakerPage, which builds the address.
void CQuorvelApp::OnAppPreferences()
{
    double dLatitude = 0;
    double dLongitude = 0;
    double dMetersPerPixel = 0;
    GetActiveMapCenter(dLatitude, dLongitude, dMetersPerPixel);
    auto pReceivers = std::make_unique<CPagePrefsGPSReceivers>();
    auto pUsername = std::make_unique<CPagePrefsGeocachingUsername>();
    auto pUnits = std::make_unique<CPagePrefsUnits>();
    auto pFormats = std::make_unique<CPagePrefsCoordinateFormats>(dLatitude, dLongitude, false);
    auto pMapFolder = std::make_unique<CPagePrefsMapFolder>();
    // Read before the sheet runs, because the folder page overwrites this setting when it saves.
    const CString strOldMapFolder = GetProfileString(_T("Storage"), _T("Map Folder"), CString());
    // Created after the pages so that it is destroyed before them: the sheet gets plain pointers,
    // and the page objects stay owned here.
    auto pSheet = std::make_unique<CPropertySheet>(2229u, nullptr, 0u);
    pSheet->m_psh.dwFlags |= PSH_NOAPPLYNOW;
    pSheet->AddPage(pReceivers.get());
    pSheet->AddPage(pUsername.get());
    pSheet->AddPage(pUnits.get());
    pSheet->AddPage(pFormats.get());
    pSheet->AddPage(pMapFolder.get());
    if (RunPreferencesSheet(*pSheet) != IDOK)
        return;
    // Posted rather than sent, so it is handled once this command has returned to the message
    // loop.
    if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->GetSafeHwnd())
        pMain->PostMessage(0x8001, 1, 0);
    if (GetProfileString(_T("Storage"), _T("Map Folder"), CString()) != strOldMapFolder)
        EnsureMapFolder();
}

// Virtual, so a derived application can replace the modal step and keep the work around it.
INT_PTR CQuorvelApp::RunPreferencesSheet(CPropertySheet& sheet)
{
    return sheet.DoModal();
}

void CQuorvelApp::OpenMakerPage(LPCTSTR lpszPage)
{
    if (!RequireWebSite())
        return;
    // Zeroed, so the buffer is a valid empty string even if nothing is written to it.
    char szCode[16] = {};
    GetUrlReferenceCode(szCode);
    CString strAddress;
    strAddress.Format(_T("%s/%s?rc=%s"), m_strWebSite.GetString(), lpszPage,
                      EncodeQueryText(AfxUtf8ToString(szCode)).GetString());
    ShellOpen(strAddress, SW_SHOW);
}

void CQuorvelApp::OnSpecialOffers()
{
    OpenMakerPage(_T("offers.asp"));
}

void CQuorvelApp::OnHomePage()
{
    OpenMakerPage(_T("default.asp"));
}

void CQuorvelApp::OnTellAFriend()
{
    OpenMakerPage(_T("tellafriend.asp"));
}
