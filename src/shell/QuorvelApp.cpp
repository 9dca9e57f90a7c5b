// The program's own application object: its start-up and the guarded message loop.
#include "shell/QuorvelApp.h"

#include "document/TerraDoc.h"
#include "fileformats/SAXHandlers.h"
#include "fileformats/WaypointGPXWriter.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/SystemInformation.h"
#include "geodesy/Locations.h"
#include "geodesy/TimeUtils.h"
#include "lists/DlgPhotoViewer.h"
#include "receivers/GPSReceiver.h"
#include "shell/DlgAppAbout.h"
#include "shell/ErrorReportRelay.h"
#include "shell/PagePrefsMapFolder.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "tiles/HTTPThreadManager.h"
#include "tiles/InternetUtils.h"

// Carries the program from start-up to exit. InitInstance puts in the log writer, error relay,
// shell services and page factories before the shared start-up, then loads the geocaching user and
// handles the command line. Run wraps the message loop in handlers that report what escapes it,
// and OnIdle advances the downloads between messages. ExitInstance and the destructor take hooks
// out again, the services first of all because they are a member of this object.
BEGIN_MESSAGE_MAP(CQuorvelApp, CSolvantricApp)
    ON_COMMAND(4018, OnAppAbout)
    ON_COMMAND(4012, OnAppPreferences)
    ON_COMMAND(5718, OnSpecialOffers)
END_MESSAGE_MAP()

void CQuorvelApp::OnAppAbout()
{
    CDlgAppAbout dlg(_T("dlg-about-quorvel.asp"), nullptr);
    dlg.DoModal();
}

BOOL CQuorvelApp::InitInstance()
{
    g_pApp = this;
    m_strProgramName = _T("Quorvel");
    if (!m_strWebSite.IsEmpty())
        m_strSupportPage = m_strWebSite + _T("/support.asp");
    // The log opens first, and the hooks down to Register follow before the shared start-up, so
    // that it runs with all of them in place.
    OpenMessageLog(_T("Quorvel"));
    m_strMessageLogPath = GetMessageLogPath();
    SetLogExtraWriter(&CQuorvelApp::WriteProgramInformation);
    InstallErrorReportRelay();
    InstallSettingsSaveReport();
    SetShellServices(&m_shellServices);
    InstallWaypointGPXWriter();
    InstallPhotoViewer();
    CPagePrefsMapFolder::Register();
    if (!CSolvantricApp::InitInstance())
        return FALSE;
    ApplyOneShotSettings();
    InstallSymbolPictureFetcher();
    // The GPX reader reports namespaces it does not know to the maker's site of the build.
    SetUnknownSchemaReportSite(m_strWebSite, m_strVersionText);
    m_geocachingUser.m_nId = GetSettingInt(_T("Geocaching"), _T("UserID"), 0);
    GetPreferences().GetSettingString(_T("Geocaching"), _T("Username"), m_geocachingUser.m_strName);
    // A missing value reads as 0, so nothing but a stored 1 opens the page.
    if (GetSettingInt(_T("Stats"), _T("Run"), 0) == 1)
        OpenWelcomePage();
    ProcessCommandLine();
    return TRUE;
}

void CQuorvelApp::OpenWelcomePage()
{
    if (m_strWebSite.IsEmpty()) {
        LogMessage(_T("No web site was built in: the welcome page is not opened."));
        return;
    }
    // A failure while collecting the country or receiver drops the page without a message and lets
    // start-up go on.
    try {
        const CString strCountry = GetCountryNameFromGeoID(GetUserGeoID(GEOCLASS_NATION));
        const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
        const CString strReceiver = pReceiver ? pReceiver->GetDisplayName() : CString(_T("none"));
        ShellOpen(m_strWebSite + _T("/welcome/default.asp?geo=") + EncodeQueryText(strCountry) + _T("&gps=") +
                      EncodeQueryText(strReceiver),
                  SW_SHOW);
    } catch (CException* e) {
        e->Delete();
    }
}

void CQuorvelApp::ApplyOneShotSettings()
{
    SetSettingInt(_T("OneShots"), _T("GPS"), 4);
    // A nonzero flag means the map display values were applied before; skipping them keeps what
    // the user has chosen since.
    if (GetSettingInt(_T("OneShots"), _T("Map Display Options"), 0) != 0)
        return;
    // The opaque black bit pattern is above the largest int, so it is stored as the negative
    // number -16777216 with the same bits.
    const int nOpaqueBlack = static_cast<int>(0xFF000000u);
    SetSettingInt(_T("OpenStreetMap"), _T("Grid Color"), nOpaqueBlack);
    SetSettingInt(_T("OpenStreetMap"), _T("Scale Color"), nOpaqueBlack);
    SetSettingInt(_T("OpenStreetMap"), _T("Text Color"), nOpaqueBlack);
    SetSettingInt(_T("OpenStreetMap"), _T("Background Type"), 0);
    // Written last, so a start that breaks off earlier applies the values again next time.
    SetSettingInt(_T("OneShots"), _T("Map Display Options"), 1);
}

void CQuorvelApp::OnMainFrameClosing()
{
    StopTileDownloads();
    // The cast drops the unfinished minute: a run of 119 seconds adds 1.
    const int nMinutes = static_cast<int>((GetCurrentUnixTime() - m_dRunStartTime) / 60);
    SetSettingInt(_T("Stats"), _T("Runtime Mins"), GetSettingInt(_T("Stats"), _T("Runtime Mins"), 0) + nMinutes);
    SaveUninstallStatistics();
}

// Static, because the log takes a plain function and has no object to call it on. Without a main
// frame or an active document the program block is left out, but the preferences are still
// written.
void CQuorvelApp::WriteProgramInformation(FILE* pFile)
{
    if (!pFile)
        return;
    auto* pFrame = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd());
    CTerraDoc* pDoc = pFrame ? pFrame->GetActiveTerraDoc() : nullptr;
    CWinApp* pApp = AfxGetApp();
    if (pDoc && pApp) {
        // The format must hold exactly one %s, which receives the value as UTF-8.
        auto line = [pFile](const char* pszFormat, const CString& strValue) {
            std::fprintf(pFile, pszFormat, AfxStringToUtf8(strValue).c_str());
        };
        std::fputs("\r\nProgram Information:", pFile);
        line("\r\nApp Name:  %s", pApp->m_pszAppName ? CString(pApp->m_pszAppName) : CString());
        line("\r\nExe Name:  %s", pApp->m_pszExeName ? CString(pApp->m_pszExeName) : CString());
        line("\r\nCommand Line:  %s", pApp->m_lpCmdLine ? CString(pApp->m_lpCmdLine) : CString());
        line("\r\nErrorLog:  %s", GetMessageLogPath());
        // These are the date and time at which this source file was compiled, not those of the
        // whole program.
        std::fprintf(pFile, "\r\nBuilt on:  %s at %s", __DATE__, __TIME__);
        line("\r\nDocument:  %s", pDoc->GetPathName());
    }
    DumpPreferences(pFile);
}

CQuorvelApp::~CQuorvelApp()
{
    SetLogExtraWriter(nullptr);
    // The registered pointer refers to a member, so it must not outlive this object. The
    // comparison leaves services set by someone else in place, and does nothing when ExitInstance
    // has already cleared them.
    if (GetShellServices() == &m_shellServices)
        SetShellServices(nullptr);
}

BOOL CQuorvelApp::OnIdle(LONG lCount)
{
    // Tells a report which part failed, counted from lCount: with lCount 0, step 1 is the shared
    // idle work, 2 the map folder and 3 the download. With lCount 5 they are 6, 7 and 8.
    DWORD dwStep = static_cast<DWORD>(lCount);
    try {
        ++dwStep;
        const BOOL bMore = CSolvantricApp::OnIdle(lCount);
        ++dwStep;
        // Never inside a paint: no tile path is built until the folder is usable.
        if (!m_bMapFolderChecked) {
            // Set before the call, so a folder check that throws is not repeated at each idle
            // pass, and a message loop run inside it cannot start it again.
            m_bMapFolderChecked = true;
            EnsureMapFolder();
        }
        ++dwStep;
        RunDownloadThread();
        // Only the shared idle work decides whether more idle time is wanted; the download step
        // does not ask for it.
        return bMore;
    } catch (CException* e) {
        ReportExceptionA(dwStep, __FILE__, __LINE__, "CQuorvelApp::OnIdle", TRUE, e);
        e->Delete();
        return FALSE;
    }
}

int CQuorvelApp::ExitInstance()
{
    // Before the services below go: a download still running reports through them.
    FinishTileDownloads(this);
    if (GetShellServices() == &m_shellServices)
        SetShellServices(nullptr);
    RemoveSymbolPictureFetcher();
    RemoveErrorReportRelay();
    return CSolvantricApp::ExitInstance();
}

int CQuorvelApp::Run()
{
    // Exceptions of several unrelated types can leave the loop, so each has its own handler and
    // the catch-all must come last.
    try {
        return CSolvantricApp::Run();
    } catch (int nCode) {
        ReportFatalError(static_cast<DWORD>(nCode), "src/shell/QuorvelApp", __LINE__, _T("CQuorvel::Run"));
    } catch (const char* pszText) {
        ReportFatalError(static_cast<DWORD>(-1), "src/shell/QuorvelApp", __LINE__, AfxUtf8ToString(pszText));
    } catch (CMemoryException* e) {
        // The reserve is given up before the report is built, since reporting needs memory too.
        FreeMemoryReserve();
        ReportException(0, "src/shell/QuorvelApp", __LINE__, _T("Quorvel exceeded its 3GB process address space!"), e);
        e->Delete();
    } catch (_com_error& error) {
        CString strText;
        strText.Format(_T("A COM error %X occurred in Quorvel. %s"), static_cast<unsigned>(error.Error()),
                       CString(error.ErrorMessage()).GetString());
        ReportFatalError(0, "src/shell/QuorvelApp", __LINE__, strText);
    } catch (...) {
        CString strText;
        // At most 100 characters of recent log text are taken, because the whole message also
        // becomes part of the help page's address.
        strText.Format(_T("An error occurred in Quorvel.  To help us fix this error, please briefly describe what you "
                          "were doing when the error occurred.\r\n%s"),
                       GetMessageLog().GetRecentEvents(3500).Left(100).GetString());
        OpenHelpPage(_T("err-unexpected-error.asp?type=err&command=exception&file=quorvel.run&message=") + strText);
        ReportFatalError(0, "src/shell/QuorvelApp", __LINE__, strText);
    }
    // The loop is not entered again after a report; the program ends with code 0.
    return 0;
}
