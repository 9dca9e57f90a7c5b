// The application object's global state, start-up steps and exit.
#include "shell/SolvantricApp.h"

#include "afx/AfxBrowser.h"
#include "afx/AfxClipboard.h"
#include "afx/AfxDCWindow.h"
#include "catalogue/DynamicFormats.h"
#include "document/DefaultTypes.h"
#include "fileformats/GPXReadAhead.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemInformation.h"
#include "gdiplus/GdiplusImage.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "geodesy/Locations.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/TerraDocGPS.h"
#include "res/IconResources.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/QuorvelView.h"
#include "shell/ShellSite.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricMultiDocTemplate.h"
#include "styles/SymbolRegistry.h"
#include "tiles/HTTPThreadManager.h"
#include "win/Registry.h"
#include "win/WinCrtFaults.h"
#include "win/WinSeh.h"
#include "win/WinShell.h"
#include "win/WinSystem.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// Carries the program from its fault handlers through start-up, the files of the command line and
// the help pages to its exit. InitInstance works in an order its steps depend on; ExitInstance and
// then the destructor take things down. The runs are linked by the "Running" setting:
// UpdateRunStatistics reads what the last run left, InitInstance then sets it to 1, and the
// destructor clears it, so a 1 found at the next start means that the last run never got that far.
// The last error text has its own lock, and help addresses carry it while it is recent.
CSolvantricApp* g_pApp = nullptr;

// The version text of this build (there is no version resource to read it from).
#ifndef QUORVEL_FILE_VERSION
#define QUORVEL_FILE_VERSION _T("1.0.0.0")
#endif

void CCommandErrorDetail::Set(LONG nCode, const CString& strSourceFile, LONG nSourceLine)
{
    m_nCode = nCode;
    m_strSourceFile = strSourceFile;
    m_nSourceLine = nSourceLine;
}

// The command count starts at 100, far above the limit of 3 in GetHelpPageAddress, so no help
// address carries an error before one has been set.
CSolvantricApp::CSolvantricApp()
    : m_strWebSite(GetMakerSiteAddress()), m_nCurrentCommandId(0), m_nCommandsSinceLastError(100), m_pGPS(nullptr),
      m_dRunStartTime(0), m_nIconSize(16), m_nMapDetail(0), m_pPreferences(std::make_unique<CPreferences>()),
      m_pMessageLog(std::make_unique<CMessageLog>()), m_pMemoryReserve(new char[40000000])
{
    // Installed in the constructor, so that faults before InitInstance are reported too.
    std::signal(SIGABRT, &CSolvantricApp::OnAbortSignal);
    std::set_terminate(&CSolvantricApp::OnTerminate);
    _set_purecall_handler(&CSolvantricApp::OnPureCall);
    // Without a site the help base stays empty, which OpenHelpPage tests before it builds an
    // address.
    if (!m_strWebSite.IsEmpty())
        m_strHelpBase = m_strWebSite + _T("/help/");
    m_strFontFaceName = _T("Segoe UI");
    m_strSymbolFontFaceName = _T("Segoe UI Symbol");
    m_strControlFontFaceName = _T("Segoe UI");
}

CSolvantricApp::~CSolvantricApp()
{
    m_pPrintMapBar.reset();
    // When the close hook did not run, the download threads are still waited for here.
    StopTileDownloads();
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        m_pMainWnd->DestroyWindow();
    m_pMainWnd = nullptr;
    if (g_pApp == this)
        g_pApp = nullptr;
    // Withdrawn only when it is this object's registry, so one installed by somebody else stays.
    if (m_pSymbolRegistry && GetSymbolRegistry() == m_pSymbolRegistry.get())
        SetSymbolRegistry(nullptr);
    LogMessage(_T("The program exited normally."));
    // Reaching this line is what makes the run count as successful at the next start.
    SetSettingInt(_T("Stats"), _T("Running"), 0);
    DeleteCoordinateFormatList(m_CoordinateFormatList);
    delete m_pGPS;
    m_pGPS = nullptr;
    DeleteGPSReceiverList(m_GPSReceiverList);
    DeleteFallbackCoordinateFormat();
    for (POSITION pos = m_imageCache.GetStartPosition(); pos;) {
        CString strPath;
        void* pBitmap = nullptr;
        m_imageCache.GetNextAssoc(pos, strPath, pBitmap);
        delete static_cast<Gdiplus::Bitmap*>(pBitmap);
    }
    m_imageCache.RemoveAll();
}

namespace {

// The last error text of a fault handler, and the note of its fatal report.
void NoteFault(const char* pszText)
{
    // A fault can come while there is no application object; the report's note is set in either
    // case.
    if (g_pApp)
        g_pApp->SetLastErrorText(AfxUtf8ToString(pszText));
    AfxSetFatalFaultNote(pszText);
}

} // namespace

void CSolvantricApp::OnTerminate()
{
    NoteFault("Terminate error!");
    RaiseFatalFault();
}

void CSolvantricApp::OnPureCall()
{
    NoteFault("Purecall error!");
    RaiseFatalFault();
}

void CSolvantricApp::OnAbortSignal(int nSignal)
{
    // Inside a signal handler: a fixed buffer only, no allocation and no lock, so the last
    // error text is left alone and the report's note carries the text.
    char szText[32] = "Signal error ";
    char szDigits[12];
    int nDigits = 0;
    // A negative signal number is shown as 0.
    unsigned nValue = nSignal < 0 ? 0u : static_cast<unsigned>(nSignal);
    // Digits are collected last one first and copied back in reverse: 15 is stored as 5, 1 and
    // gives "Signal error 15". The loop body runs once even for 0, and the 13 characters of text,
    // ten digits and the end mark fit the 32 bytes.
    do {
        szDigits[nDigits++] = static_cast<char>('0' + nValue % 10);
        nValue /= 10;
    } while (nValue > 0 && nDigits < 11);
    size_t n = std::strlen(szText);
    while (nDigits > 0)
        szText[n++] = szDigits[--nDigits];
    szText[n] = 0;
    AfxSetFatalFaultNote(szText);
    RaiseFatalFault();
}

void CSolvantricApp::RaiseFatalFault()
{
    // The handlers above all end here, so that their faults take the same path through structured
    // exception handling as a real memory fault.
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}

CCoordinateFormatList& CSolvantricApp::GetCoordinateFormatList()
{
    RefreshCoordinateFormatList(m_CoordinateFormatList, m_bCoordinateFormatsLoaded);
    return m_CoordinateFormatList;
}

BEGIN_MESSAGE_MAP(CSolvantricApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNewCommand)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpenCommand)
    ON_COMMAND(5814, OnOpenProgramDataFolder)
    ON_COMMAND(5795, OnCheckForNewVersion)
    ON_COMMAND(5865, OnAutoCheckInterval)
    ON_UPDATE_COMMAND_UI(5865, OnUpdateAutoCheckInterval)
    ON_COMMAND(5813, OnContactSupport)
    ON_COMMAND(5875, OnGetHelp)
    ON_COMMAND(5564, OnAppPrefsAddCoordinateFormat)
    ON_COMMAND(5566, OnAppPrefsUnits)
    ON_COMMAND(57606, OnFilePrintSetup)
    ON_COMMAND(5898, OnAppPrefsSelectGPSReceiver)
    ON_COMMAND(5899, OnAppPrefsAddGPSReceiver)
END_MESSAGE_MAP()

namespace {

// Each start writes 0 for these names under "Toolbar", so what the last run saved for them does
// not carry over.
const TCHAR* const kClosedDialogBars[] = {
    _T("Project Waypoint"),    _T("Grid Builder"),    _T("Geotag Photos"), _T("Find Address"), _T("Photo Viewer"),
    _T("Map Display Options"), _T("Measure Options"), _T("Export Image"),  _T("Send Map"),     _T("Print"),
};

// One of the formats a new user starts with; a catalogue without its row is a failed check.
void StoreFirstFormat(const CString& strLocation, UINT nKind, UINT nCode, CDatum* pDatum, UINT nLine)
{
    const int nRow = FindDynamicFormat(nKind, nCode);
    std::unique_ptr<CCoordinateFormat> pFormat;
    if (nRow >= 0 && pDatum)
        pFormat = std::make_unique<CCoordinateFormat>(strLocation, nRow, pDatum);
    // Covers a missing catalogue row, a null datum and a format without a projection; none of them
    // is saved. The caller's line number in the report tells which format it was.
    if (!pFormat || !pFormat->GetProjection()) {
        ReportAssertion(0, 1, "src/shell/SolvantricApp", nLine);
        return;
    }
    pFormat->Save();
}

CString GetStatsString(CPreferences& preferences, LPCTSTR lpszKey)
{
    CString strValue;
    preferences.GetSettingString(_T("Stats"), lpszKey, strValue);
    return strValue;
}

} // namespace

BOOL CSolvantricApp::InitInstance()
{
    // Goes into the exception report to show how far the start came. The numbers only name steps;
    // they do not rise in order.
    int nStep = 10;
    try {
        // The high bit is set while the key is down, so holding Shift at the start opens the data
        // folder before anything else can fail.
        if (GetKeyState(VK_SHIFT) & 0x8000)
            OnOpenProgramDataFolder();
        AfxOleInit();
        AfxInitRichEdit();

        nStep = 20;
        // Has to come before the settings and the recent file list are read, since it decides
        // where they are kept.
        SetRegistryKey(_T("Solvantric"));
        GetPreferences().Initialize(this);
        LoadStdProfileSettings(9);
        MergeDefaultMapServerSettings();

        nStep = 30;
        for (size_t i = 0; i < res::FrameIconCount(); ++i)
            AfxRegisterIconResource(res::FrameIcons()[i].id, res::FrameIcons()[i].data, res::FrameIcons()[i].size);
        // The application's document manager owns the template from here on.
        AddDocTemplate(new CSolvantricMultiDocTemplate(
            1001, RUNTIME_CLASS(CTerraDocGPS), RUNTIME_CLASS(CQuorvelMDIChildWnd), RUNTIME_CLASS(CQuorvelView)));

        nStep = 40;
        for (const TCHAR* pszBar : kClosedDialogBars)
            SetSettingInt(_T("Toolbar"), pszBar, 0);
        SetSettingInt(_T("Map"), _T("Overlay Topo"), 0);
        BuildDatumTableOnFirstUse();
        BuildDynamicFormats();
        {
            Gdiplus::GdiplusStartupInput gdiplusInput;
            Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr);
        }

        nStep = 90;
        TCHAR szPath[MAX_PATH] = {};
        GetModuleFileName(nullptr, szPath, MAX_PATH);
        m_strProgramPath = szPath;
        // The folder keeps its final slash: "/opt/q/app" gives "/opt/q/". Without a slash
        // ReverseFind returns -1 and the folder is empty.
        m_strProgramFolder = m_strProgramPath.Left(m_strProgramPath.ReverseFind(_T('/')) + 1);
        LogMessage(m_strProgramPath);

        nStep = 100;
        m_strFileVersion = QUORVEL_FILE_VERSION;
        m_strVersionText = m_strProgramName + _T(" ") + m_strFileVersion;
        LogMessage(m_strFileVersion);
        MeasureScreen();
        LogMessage(m_strProgramPath);

        nStep = 120;
        // Must run before "Running" is set to 1 below, or each start would take the last run for a
        // failed one.
        UpdateRunStatistics();

        nStep = 130;
        // Set before SaveUninstallStatistics, which subtracts it from the present time.
        m_dRunStartTime = GetCurrentUnixTime();
        SaveUninstallStatistics();

        nStep = 45;
        auto* pFrame = new CSolvantricMDIFrameWnd;
        if (!pFrame->LoadFrame(1000, 0x00CF8000)) {
            delete pFrame;
            return FALSE;
        }
        m_pMainWnd = pFrame;

        nStep = 50;
        pFrame->DragAcceptFiles();
        nStep = 60;
        EnableShellOpen();

        nStep = 70;
        // Read once and kept: the first run is shown maximized here, gets its defaults from
        // FirstRun below, and the count goes up only after that.
        const int nRun = GetSettingInt(_T("Stats"), _T("Run"), 0);
        if (nRun == 0)
            m_nCmdShow = SW_SHOWMAXIMIZED;
        nStep = 71;
        pFrame->ShowWindow(m_nCmdShow);
        pFrame->UpdateWindow();
        nStep = 72;
        pFrame->InitializeMenus();

        nStep = 80;
        m_strDecimalSeparator = GetDecimalSymbol();
        // Where the comma is the decimal sign it cannot also part two coordinates, as in "38,5
        // 77,2", so only the space is left.
        m_strCoordinateSeparators = m_strDecimalSeparator.CompareNoCase(_T(",")) == 0 ? _T(" ") : _T(" ,");
        nStep = 150;
        SetSettingInt(_T("Stats"), _T("Running"), 1);
        // On disk at once, not with the start's other settings once the first event is handled:
        // a start that dies before then must still count as unsuccessful and keep its log.
        RegFlushKey(HKEY_CURRENT_USER);

        nStep = 160;
        CStringUtils::InitInvalidXmlChars();
        m_pSymbolRegistry = std::make_unique<CSymbolRegistry>();
        m_pSymbolRegistry->Initialize();
        if (nRun == 0)
            FirstRun();
        // Counted after FirstRun, so a start that dies before this line is treated as a first run
        // again.
        SetSettingInt(_T("Stats"), _T("Run"), nRun + 1);
        m_nMapDetail = GetSettingInt(_T("Map"), _T("Detail"), 0);

        nStep = 170;
        // Other code can reach the registry only from here on, when it has been initialized.
        SetSymbolRegistry(m_pSymbolRegistry.get());

        nStep = 180;
        LogSystemInformation();
        LogMemoryStatistics(_T("Startup"));

        nStep = 220;
        AfxEnableControlContainer();

        nStep = 230;
        GetGPSReceiverList();
        nStep = 232;
        // Other parts of the program name these models by their texts: a table without them is a broken build.
        for (LPCTSTR lpszModel :
             {_T("Lowrance HDS-10"), _T("Windows Generic NMEA GPS Receiver"), _T("Garmin GPSMAP 60CSx")})
            if (GPSModelTable::FindModelByName(lpszModel) < 0 &&
                ReportAssertion(-1, -1, "src/shell/SolvantricApp", __LINE__))
                ExitCurrentThread(-1);
        GetCoordinateFormatList();

        nStep = 240;
        CheckAutomaticUpdate();
        return TRUE;
    } catch (CException* e) {
        ReportExceptionA(nStep, "src/shell/SolvantricApp", __LINE__, "CSolvantricApp::InitInstance", e);
        e->Delete();
        return FALSE;
    }
}

// The limits themselves belong to the smaller size: a check mark of 28 gives 24, 29 gives 32, and
// 57 or more gives 64.
int CSolvantricApp::PickMenuImageHeight(UINT nCheckMarkHeight)
{
    if (nCheckMarkHeight > 56)
        return 64;
    if (nCheckMarkHeight > 42)
        return 48;
    if (nCheckMarkHeight > 28)
        return 32;
    return 24;
}

// Follows the menu image size: 24 gives 40, 32 gives 60, and both 48 and 64 give 80.
int CSolvantricApp::PickToolbarImageHeight(int nMenuImageHeight)
{
    if (nMenuImageHeight > 40)
        return 80;
    if (nMenuImageHeight > 30)
        return 60;
    return 40;
}

void CSolvantricApp::MeasureScreen()
{
    HDC hScreen = ::GetDC(nullptr);
    const int nDpi = hScreen ? GetDeviceCaps(hScreen, LOGPIXELSY) : 0;
    if (hScreen)
        ::ReleaseDC(nullptr, hScreen);
    // Without a usable resolution the earlier sizes stay, 16 for icons. At 144 DPI the icon size
    // is 16 * 144 / 96 = 24 and the multiplier 1.5; the icon size is cut to a whole number, the
    // multiplier is not.
    if (nDpi > 0) {
        m_nIconSize = 16 * nDpi / 96;
        m_dDpiMultiplier = nDpi / 96.0;
    }
    LogValueA("DPI", static_cast<DWORD>(nDpi));
    LogValueA("Icon size", static_cast<DWORD>(m_nIconSize));
    LogValueDouble("DPI Multiplier", m_dDpiMultiplier);

    const int nCheckMarkHeight = GetSystemMetrics(SM_CYMENUCHECK);
    m_nCursorHeight = GetSystemMetrics(SM_CYCURSOR);
    struct Measure
    {
        const TCHAR* pszFormat;
        int nValue;
    };
    const Measure measures[] = {
        {_T("Windows Menu Height in Pixels: %d"), GetSystemMetrics(SM_CYMENU)},
        {_T("Windows Menu Checkmark Height in Pixels: %d"), nCheckMarkHeight},
        {_T("Windows Menu Button Height in Pixels: %d"), GetSystemMetrics(SM_CYMENUSIZE)},
        {_T("Windows Cursor Height in Pixels: %d"), m_nCursorHeight},
    };
    for (const Measure& measure : measures) {
        CString strLine;
        CStringUtils::Format(strLine, measure.pszFormat, measure.nValue);
        LogMessage(strLine);
    }

    // The toolbar height is worked out from the menu height, so this line comes first.
    m_nMenuImageHeight = PickMenuImageHeight(static_cast<UINT>(nCheckMarkHeight));
    m_nToolbarImageHeight = PickToolbarImageHeight(m_nMenuImageHeight);
    const Measure choices[] = {
        {_T("ZOLX Menu Image Height in Pixels: %d"), m_nMenuImageHeight},
        {_T("ZOLX Cursor Image Height in Pixels: %d"), m_nCursorHeight},
        {_T("ZOLX Toolbar Image Height in Pixels: %d"), m_nToolbarImageHeight},
    };
    for (const Measure& choice : choices) {
        CString strLine;
        CStringUtils::Format(strLine, choice.pszFormat, choice.nValue);
        LogMessage(strLine);
    }
}

void CSolvantricApp::UpdateRunStatistics()
{
    const int nSuccessful = GetSettingInt(_T("Stats"), _T("Successful"), 0);
    const int nUnsuccessful = GetSettingInt(_T("Stats"), _T("Unsuccessful"), 0);
    // With no value stored this reads 0, so the very first start counts the run before it as
    // successful.
    if (GetSettingInt(_T("Stats"), _T("Running"), 0) != 0) {
        // After a failed run the old log stays on disk: its path is not read here and is replaced
        // below.
        SetSettingInt(_T("Stats"), _T("Unsuccessful"), nUnsuccessful + 1);
        LogMessage(_T("Last Run was Unsuccessful"));
    } else {
        SetSettingInt(_T("Stats"), _T("Successful"), nSuccessful + 1);
        LogMessage(_T("Last Run was Successful"));
        CString strOldLog;
        GetPreferences().GetSettingString(_T("Last"), _T("Error Log"), strOldLog);
        // Only a log in the program's own log folder is ever deleted.
        if (!strOldLog.IsEmpty() && strOldLog.Find(_T("/Solvantric/Error Logs/")) >= 0)
            ::DeleteFile(strOldLog);
    }
    // Written last, since the branch above still needs the path of the previous log.
    GetPreferences().SetSettingString(_T("Last"), _T("Error Log"), GetMessageLogPath());
}

void CSolvantricApp::CheckAutomaticUpdate()
{
    const int nDays = GetSettingInt(_T("Stats"), _T("Auto Check Days"), 21);
    if (nDays == 0)
        return;
    // Days are counted from 1970. With a last check on day 20000 and the default of 21, the next
    // falls due on day 20021.
    const int nToday = static_cast<int>(GetCurrentUnixTime() / 86400);
    // The first start only notes the day, so a new user is not asked about updates until the
    // interval has passed.
    const int nLast = GetSettingInt(_T("Stats"), _T("Auto Check Last"), 0);
    if (nLast == 0)
        SetSettingInt(_T("Stats"), _T("Auto Check Last"), nToday);
    else if (nToday >= nLast + nDays)
        CheckForNewVersion(true);
}

void CSolvantricApp::FirstRun()
{
    CString strNow;
    FormatDateTime(strNow, GetCurrentUnixTime(), true);
    // Stored outside the try block, so the date is kept even when a default below fails.
    // SaveUninstallStatistics later parses this text.
    GetPreferences().SetSettingString(_T("Stats"), _T("First Run"), strNow);
    // A failure in here is reported and the start goes on. What was stored before it stays, and
    // since the caller raises the run count all the same, the rest is not tried again.
    try {
        const CString strCountry = GetCountryNameFromGeoID(GetUserGeoID(GEOCLASS_NATION));
        GetPreferences().SetSettingString(_T("Stats"), _T("Country"), strCountry);
        GetPreferences().SetSettingString(_T("Map Center"), _T("Meters Per Pixel"), _T("2048.0"));
        // The map centre used when no capital is known for the user's country.
        CString strLatitude = _T("38.8951359");
        CString strLongitude = _T("-77.0365588");
        CString strCapital;
        double dLatitude = 0;
        double dLongitude = 0;
        if (FindCountryCapital(strCountry, strCapital, dLatitude, dLongitude)) {
            CStringUtils::Format(strLatitude, _T("%02.9f"), dLatitude);
            CStringUtils::Format(strLongitude, _T("%03.10f"), dLongitude);
            GetPreferences().SetLastWaypoint(dLatitude, dLongitude, kNoValue, true);
        }
        GetPreferences().SetSettingString(_T("Map Center"), _T("Latitude"), strLatitude);
        GetPreferences().SetSettingString(_T("Map Center"), _T("Longitude"), strLongitude);
        StoreFirstFormat(_T("World"), LocationCode("equi"), LocationCode("dd"), GetDatumWGS84(), __LINE__);
        StoreFirstFormat(_T("World"), LocationCode("utm"), LocationCode("utm"), GetDatumWGS84(), __LINE__);
        if (strCountry == _T("United Kingdom"))
            StoreFirstFormat(_T("United Kingdom"), LocationCode("bng"), 27700, GetDatumOSGB36(), __LINE__);
        struct MapColours
        {
            const TCHAR* pszSection;
            // Colours keep their 32 bits in a signed setting: 0xFF000000 is stored as -16777216,
            // and -1 is 0xFFFFFFFF.
            int nColour;
        };
        static const MapColours kMaps[] = {
            {_T("OpenStreetMap"), static_cast<int>(0xFF000000u)},
            {_T("Aerial Photo Map"), -1},
            {_T("Scanned Map"), static_cast<int>(0xFF000000u)},
        };
        for (const MapColours& map : kMaps) {
            SetSettingInt(map.pszSection, _T("Grid Color"), map.nColour);
            SetSettingInt(map.pszSection, _T("Scale Color"), map.nColour);
            SetSettingInt(map.pszSection, _T("Text Color"), map.nColour);
            SetSettingInt(map.pszSection, _T("Background Type"), 2);
        }
        CreateDefaultLineTypes();
    } catch (CException* e) {
        ReportExceptionA(0, "src/shell/SolvantricApp", __LINE__, "CSolvantricApp::FirstRun", e);
        e->Delete();
    }
}

void CSolvantricApp::SaveUninstallStatistics()
{
    const double dNow = GetCurrentUnixTime();
    // -1 stands for unknown and stays in both values while no first run has been stored.
    int nDays = -1;
    int nMinutes = -1;
    const CString strFirstRun = GetStatsString(GetPreferences(), _T("First Run"));
    if (!strFirstRun.IsEmpty()) {
        const double dFirst = ParseDateTimeText(strFirstRun);
        // A parsed time of 1e20 or more counts as unreadable and leaves -1. Otherwise whole days
        // are counted: 200000 seconds are 2 days.
        nDays = dFirst < 1e20 ? static_cast<int>((dNow - dFirst) / 86400) : -1;
        nMinutes = static_cast<int>((dNow - m_dRunStartTime) / 60);
    }
    CString strCountry = GetStatsString(GetPreferences(), _T("Country"));
    if (strCountry.IsEmpty())
        strCountry = GetCountryNameFromGeoID(GetUserGeoID(GEOCLASS_NATION));
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    const CString strReceiver = pReceiver ? pReceiver->GetDisplayName() : CString(_T("na"));
    CString strLine;
    // Seven fields parted by bars: version, days since the first run, successful and unsuccessful
    // runs, minutes of this run, receiver and country. Their order is part of the stored format.
    strLine.Format(_T("%s|%d|%d|%d|%d|%s|%s"), m_strFileVersion.GetString(), nDays,
                   GetSettingInt(_T("Stats"), _T("Successful"), 0), GetSettingInt(_T("Stats"), _T("Unsuccessful"), 0),
                   nMinutes, strReceiver.GetString(), strCountry.GetString());
    GetPreferences().SetSettingString(_T("Stats"), _T("Uninstall"), CStringUtils::UrlEncode(strLine));
    GetPreferences().SetSettingString(_T("Stats"), _T("Uninstall Version"), _T("4"));
}

void CSolvantricApp::OnMainFrameClosing() {}

int CSolvantricApp::ExitInstance()
{
    // Downloads are brought to an end before the tile lists and the other shared tables are freed.
    FinishTileDownloads(this);
    FreeImageTileLists();
    // Withdrawn before the object is freed, so GetSymbolRegistry cannot hand out a dead pointer.
    if (m_pSymbolRegistry && GetSymbolRegistry() == m_pSymbolRegistry.get())
        SetSymbolRegistry(nullptr);
    m_pSymbolRegistry.reset();
    // The token is 0 when the start failed before GDI+ was begun, and there is nothing to shut
    // down.
    if (m_gdiplusToken)
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
    FreeDynamicFormats();
    FreeGeoGCSTables();
    DeleteDatumList();
    LogMemoryStatistics(_T("Exit"));
    return CWinApp::ExitInstance();
}

LRESULT CSolvantricApp::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    // Work done outside any message (idle time) comes without one: it is reported as message 0.
    const MSG noMessage{};
    const MSG& msg = pMsg ? *pMsg : noMessage;
    CString strText;
    // The number in the text is that of the window message, 273 for WM_COMMAND; the command id is
    // then in the low word of wParam.
    strText.Format(_T("An error occurred during the command %d.\r\nwParam: %d, lParam: %d"),
                   static_cast<int>(msg.message), static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
    ReportException(msg.message, "src/shell/SolvantricApp", __LINE__, strText, e);
    // Counts the message as handled, so the program keeps running after the report.
    return 0;
}

BOOL CSolvantricApp::ProcessCommandLine()
{
    CCommandLineInfo cmdInfo;
    try {
        ParseCommandLine(cmdInfo);
        // The files are read ahead while the windows of those before them are made.
        std::unique_ptr<CGPXReadAhead> pReadAhead;
        bool bSeveral = false;
        if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
            // Arguments beginning with "-" are options. The opening loop below applies the same
            // test, so both see the same files in the same order.
            std::vector<CString> files;
            for (const CString& strArgument : m_arguments)
                if (!strArgument.IsEmpty() && strArgument[0] != u'-')
                    files.push_back(strArgument);
            bSeveral = files.size() > 1;
            // A single file is opened at once, so reading ahead would gain nothing.
            if (bSeveral)
                pReadAhead = std::make_unique<CGPXReadAhead>(files);
        }
        BOOL bProcessed = TRUE;
        OpenAsOneRun(
            [&] {
                bProcessed = ProcessShellCommand(cmdInfo);
                if (cmdInfo.m_nShellCommand != CCommandLineInfo::FileOpen)
                    return;
                // The desktop passes every file chosen, each to be opened as File Open opens one;
                // those after a first file that memory left unopened are named with it.
                const bool bOutOfMemory = !m_pFilesNotOpened->empty();
                if (!bProcessed && !bOutOfMemory)
                    return;
                // ProcessShellCommand has dealt with the first file, so it is passed over here.
                // With the arguments a.gpx, -x and b.gpx only b.gpx is opened by this loop.
                bool bFirst = true;
                for (const CString& strArgument : m_arguments) {
                    if (strArgument.IsEmpty() || strArgument[0] == u'-')
                        continue;
                    if (!bFirst)
                        OpenDocumentFile(strArgument);
                    bFirst = false;
                }
                // The message of files not opened needs memory: the reads still running ahead and
                // those of files that will not be opened give theirs back first.
                if (!m_pFilesNotOpened->empty())
                    pReadAhead.reset();
            },
            bSeveral);
        // Reached after the other files were tried, so a first file left out for want of memory
        // gives FALSE even when later ones opened.
        if (!bProcessed) {
            LogValue(_T("ProcessCommandLine failed"), static_cast<DWORD>(cmdInfo.m_nShellCommand));
            return FALSE;
        }
        if (auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pMainWnd))
            if (auto* pDoc = DYNAMIC_DOWNCAST(CTerraDoc, pFrame->GetActiveDocument()))
                pDoc->ViewLastCommandInList(kCommandOpenGPXFile);
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred processing the command line:\r\nCmd: %d\r\nFile: %s\r\nPrint: %s\r\n"),
                       static_cast<int>(cmdInfo.m_nShellCommand), cmdInfo.m_strFileName.GetString(),
                       cmdInfo.m_strPrinterName.GetString());
        // An exception is only reported and the result is still TRUE, unlike a command that fails
        // without one.
        ReportException(0, "src/shell/SolvantricApp", __LINE__, strText, e);
        e->Delete();
    }
    return TRUE;
}

void CSolvantricApp::SetLastErrorText(const CString& strText)
{
    std::lock_guard<std::mutex> lock(m_lastErrorMutex);
    // A report made soon after another ends with that one's text; keeping it would make each
    // error carry the whole chain of earlier ones.
    CString strOwn = strText;
    const CString strEarlier = _T("\r\n") + m_strLastErrorText;
    // With no earlier text strEarlier would be a bare line break, and the first one in the new
    // text would be cut out.
    if (!m_strLastErrorText.IsEmpty()) {
        // With "A" kept and "B\r\nA" coming in, only "B" is stored.
        const int nAt = strOwn.Find(strEarlier);
        if (nAt >= 0)
            strOwn.Delete(nAt, strEarlier.GetLength());
    }
    m_strLastErrorText = strOwn;
    // Starts the count that GetHelpPageAddress compares with 3.
    m_nCommandsSinceLastError = 0;
}

CString CSolvantricApp::GetLastErrorText() const
{
    // The text is copied while the lock is held, so the caller's string cannot change under it.
    std::lock_guard<std::mutex> lock(m_lastErrorMutex);
    return m_strLastErrorText;
}

void CSolvantricApp::CopyTextToClipboard(const CString& strText)
{
    AfxSetClipboardText(strText);
}

namespace {

bool IsFullWebAddress(const CString& strText)
{
    // Eight characters are enough for the longer of the two prefixes.
    CString strLower = strText.Left(8);
    strLower.MakeLower();
    return strLower.Find(_T("http://")) == 0 || strLower.Find(_T("https://")) == 0;
}

} // namespace

CString EncodeQueryText(const CString& strText)
{
    static const char kReserved[] = "%&#+=?\"<>\\^`{|}";
    const std::string strUtf8 = AfxStringToUtf8(strText);
    CString strEncoded;
    // Works on UTF-8 bytes, so a letter outside ASCII becomes several codes: "a é" gives
    // "a%20%C3%A9". The bytes must be unsigned, or those above 0x7F would turn negative and print
    // as longer codes.
    for (const unsigned char ch : strUtf8) {
        if (ch > 0x20 && ch < 0x7F && !std::strchr(kReserved, ch))
            strEncoded += static_cast<TCHAR>(ch);
        else
            strEncoded.AppendFormat(_T("%%%02X"), static_cast<unsigned>(ch));
    }
    return strEncoded;
}

CString CSolvantricApp::GetHelpPageAddress(const CString& strPage) const
{
    if (IsFullWebAddress(strPage))
        return strPage;

    CString strCoded = strPage;
    // Underscores have to go first, because the marks put in below contain some. "file_open.htm?x"
    // becomes "file-open.asp_QUESTION_x".
    strCoded.Replace(_T("_"), _T("-"));
    strCoded.Replace(_T(".htm"), _T(".asp"));
    strCoded.Replace(_T("?"), _T("_QUESTION_"));
    strCoded.Replace(_T("&"), _T("_AMP_"));
    strCoded.Replace(_T("#"), _T("_POUND_"));

    CString strVersion = m_strFileVersion;
    strVersion.Replace(_T(" "), _T("-"));
    CString strAddress =
        m_strHelpBase + _T("_help.asp?page=") + strCoded + _T("&version=") + EncodeQueryText(strVersion);
    strAddress.AppendFormat(_T("&run=%d"), GetSettingInt(_T("Stats"), _T("Run"), 0));
    // The error goes along only while the count is 0, 1 or 2, when the help asked for probably
    // concerns it.
    if (m_nCommandsSinceLastError < 3) {
        strAddress.AppendFormat(_T("&ago=%d"), m_nCommandsSinceLastError);
        CString strError = GetLastErrorText();
        strError.Replace(_T(" "), _T("-"));
        strAddress += _T("&err=") + EncodeQueryText(strError);
    }
    strAddress.Replace(_T(" "), _T("-"));
    return strAddress;
}

void CSolvantricApp::OpenHelpPage(const CString& strPage, int)
{
    // An address that could not be opened last time is tried first. It is cleared before the
    // attempt, so it gets one more try and no further ones. A call with an empty page does only
    // this.
    if (!m_strPendingHelpAddress.IsEmpty()) {
        const CString strPending = m_strPendingHelpAddress;
        m_strPendingHelpAddress.Empty();
        AfxOpenUrl(strPending);
    }
    if (strPage.IsEmpty())
        return;
    // A full web address needs no help base and opens even in a build without a site.
    if (!IsFullWebAddress(strPage) && m_strHelpBase.IsEmpty()) {
        RequireWebSite();
        return;
    }
    const CString strAddress = GetHelpPageAddress(strPage);
    // Kept for the next call; a later failure replaces it, so at most one address waits.
    if (!AfxOpenUrl(strAddress))
        m_strPendingHelpAddress = strAddress;
}

BOOL CSolvantricApp::RequireWebSite()
{
    // Silent when there is a site, so callers can use it as a plain test and stop on FALSE.
    if (!m_strWebSite.IsEmpty())
        return TRUE;
    CString strText;
    CStringUtils::Format(strText,
                         _T("This copy of %s was built without the address of its maker's web site, so its help, ")
                         _T("support and web pages cannot be opened."),
                         m_strProgramName.IsEmpty() ? CString(_T("Quorvel")) : m_strProgramName);
    LogMessage(strText);
    AfxMessageBox(strText, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

void CSolvantricApp::SetGPSReceiver(CGPSReceiver* pReceiver)
{
    delete m_pGPS;
    // Cleared before the new object is made, so a failure in CreateGPS leaves null and not a
    // deleted object.
    m_pGPS = nullptr;
    if (pReceiver == nullptr) {
        SetCurrentGPSReceiver(nullptr);
        return;
    }
    m_pGPS = pReceiver->CreateGPS();
    // The global registry is not installed until late in the start, so it may be null here.
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
        pRegistry->SetGPSFamily(pReceiver->GetSymbolSet());
}

CGPSReceiverList& CSolvantricApp::GetGPSReceiverList()
{
    // Each request goes through the loader with the loaded flag, so callers need not load the list
    // themselves. They get the member itself, which the destructor empties.
    LoadGPSReceiverList(m_GPSReceiverList, m_bGPSReceiversLoaded);
    return m_GPSReceiverList;
}

CGPSReceiver* CSolvantricApp::GetGPSReceiver() const
{
    return GetCurrentGPSReceiver();
}

CMapStringToString& CSolvantricApp::GetCustomSymbolFolders(CTerraDoc*)
{
    // The document plays no part: the same folders are returned for each one.
    return GetCustomSymbolFolderByAddress(CString());
}
