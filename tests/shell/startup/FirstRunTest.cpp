// What the first start of a new user stores: the country, the map centre on its capital and
// the coordinate formats to begin with.
#include "ForgetSettings.h"
#include "afx/AfxBrowser.h"
#include "afx/afxwin.h"
#include "catalogue/DynamicFormats.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "shell/QuorvelApp.h"
#include "win/Registry.h"
#include "win/WinGdi.h"
#include "win/WinInput.h"
#include "win/WinShellLink.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads one stored setting through a fresh CPreferences. The result starts out empty, and the
// LastWaypoint checks rely on that: a value that was never stored must compare equal to CString().
CString Setting(LPCTSTR lpszSection, LPCTSTR lpszKey)
{
    CString strValue;
    CPreferences().GetSettingString(lpszSection, lpszKey, strValue);
    return strValue;
}

// One format a start should have created. The test compares the kind that GetDynamicFormatKind
// gives for a format's index, not the index itself, so it does not depend on the order in which
// formats were registered.
struct StoredFormat
{
    const char* pszLocation;
    UINT nKind;
};

// Each case starts the program in a home that holds nothing of it, with the user's locale
// naming the nation, and leaves the home as empty as it found it.
class FirstRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ForgetEverySetting();
        // The lambda captures the fixture, so TearDown must put the previous presenter back before
        // the fixture is destroyed. Returning false answers the report without showing anything.
        m_previousPresenter = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            m_reports.push_back(strMessage);
            return false;
        });
        // A start that opens a web page gets TRUE back, and no browser appears during the tests.
        m_previousOpener = AfxSetUrlOpener([](LPCTSTR) { return TRUE; });
    }
    void TearDown() override
    {
        // RunFirstStart resets the locale itself, but its ASSERT leaves early when InitInstance
        // fails, so the reset is repeated here for the tests that follow.
        setenv("LC_ALL", "C", 1);
        SetErrorReportPresenter(m_previousPresenter);
        AfxSetUrlOpener(m_previousOpener);
        ForgetEverySetting();
    }

    // The locale is set before the program object is built, because the start takes the nation
    // from it. A failed ASSERT returns from this helper only; the calling test goes on.
    void RunFirstStart(const char* pszLocale)
    {
        setenv("LC_ALL", pszLocale, 1);
        m_pApp = std::make_unique<CQuorvelApp>();
        ASSERT_TRUE(m_pApp->InitInstance());
        setenv("LC_ALL", "C", 1);
    }

    // SendMessage returns once the close has been handled, so the frame has dealt with it before
    // ExitInstance runs and the program object is destroyed. No message loop is needed.
    void EndProgram()
    {
        m_pApp->m_pMainWnd->SendMessage(WM_CLOSE);
        m_pApp->ExitInstance();
        m_pApp.reset();
    }

    std::unique_ptr<CQuorvelApp> m_pApp;
    std::vector<CString> m_reports;
    ErrorReportPresenter m_previousPresenter;
    AFX_URL_OPENER m_previousOpener = nullptr;
};

// Runs one complete start and end for each locale. The expected coordinates are worked out with
// FindCountryCapital, so a change in the table of capitals needs no change here.
TEST_F(FirstRunTest, TheFirstStartStoresTheCountryItsCapitalAndTheFirstFormats)
{
    struct Case
    {
        const char* pszLocale;
        const char* pszCountry;
        bool bCapitalKnown;
        std::vector<StoredFormat> formats;
    };
    // Two world formats are expected for each locale, and the United Kingdom adds its own grid as
    // a third. The C locale names no nation, so its country is unknown and has no capital.
    const Case cases[] = {
        {"en_GB.UTF-8",
         "United Kingdom",
         true,
         {{"World", LocationCode("equi")}, {"World", LocationCode("utm")}, {"United Kingdom", LocationCode("bng")}}},
        {"de_DE.UTF-8", "Germany", true, {{"World", LocationCode("equi")}, {"World", LocationCode("utm")}}},
        {"C", "Unknown Country", false, {{"World", LocationCode("equi")}, {"World", LocationCode("utm")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLocale);
        // SetUp empties the settings before the first case only. Without this, the second locale
        // would meet the country stored by the first.
        ForgetEverySetting();
        m_reports.clear();
        RunFirstStart(c.pszLocale);
        ASSERT_NE(m_pApp, nullptr);
        EXPECT_TRUE(m_reports.empty()) << (m_reports.empty() ? "" : AfxStringToUtf8(m_reports[0]));

        const CString strCountry = AfxUtf8ToString(c.pszCountry);
        EXPECT_EQ(Setting(_T("Stats"), _T("Country")), strCountry);
        EXPECT_EQ(Setting(_T("Map Center"), _T("Meters Per Pixel")), CString(_T("2048.0")));
        CString strCapital;
        double dLatitude = 0;
        double dLongitude = 0;
        ASSERT_EQ(FindCountryCapital(strCountry, strCapital, dLatitude, dLongitude), c.bCapitalKnown);
        // The centre expected when no capital is known. These texts keep seven decimals because
        // they are compared as they stand, while a capital is formatted with nine and ten: a
        // latitude of 51.5 becomes "51.500000000".
        CString strLatitude = _T("38.8951359");
        CString strLongitude = _T("-77.0365588");
        if (c.bCapitalKnown) {
            CStringUtils::Format(strLatitude, _T("%02.9f"), dLatitude);
            CStringUtils::Format(strLongitude, _T("%03.10f"), dLongitude);
        }
        EXPECT_EQ(Setting(_T("Map Center"), _T("Latitude")), strLatitude);
        EXPECT_EQ(Setting(_T("Map Center"), _T("Longitude")), strLongitude);
        // The capital is also the last waypoint; without one none is stored.
        EXPECT_EQ(Setting(_T("LastWaypoint"), _T("Latitude")), c.bCapitalKnown ? strLatitude : CString());
        EXPECT_EQ(Setting(_T("LastWaypoint"), _T("Longitude")), c.bCapitalKnown ? strLongitude : CString());

        CCoordinateFormatList& list = GetCoordinateFormatList();
        // The equal count and the search below together show that the list holds the expected
        // formats and no others, in whatever order.
        ASSERT_EQ(static_cast<size_t>(list.GetCount()), c.formats.size());
        for (const StoredFormat& expected : c.formats) {
            bool bFound = false;
            for (POSITION pos = list.GetHeadPosition(); pos && !bFound;) {
                CCoordinateFormat* pFormat = list.GetNext(pos);
                bFound = pFormat->GetLocation() == AfxUtf8ToString(expected.pszLocation) &&
                         GetDynamicFormatKind(pFormat->GetFormatIndex()) == expected.nKind;
            }
            EXPECT_TRUE(bFound) << expected.pszLocation << " " << expected.nKind;
        }
        EndProgram();
    }
}

// The second start uses a German locale on British settings. A start that chose its defaults again
// would store Germany and two formats instead of three.
TEST_F(FirstRunTest, ALaterStartKeepsWhatTheFirstStored)
{
    RunFirstStart("en_GB.UTF-8");
    EndProgram();
    // A value no first start here would write, so finding it again shows that the later start did
    // not recompute the centre.
    CPreferences().SetSettingString(_T("Map Center"), _T("Latitude"), _T("10.000000000"));
    RunFirstStart("de_DE.UTF-8");
    EXPECT_EQ(Setting(_T("Stats"), _T("Country")), CString(_T("United Kingdom")));
    EXPECT_EQ(Setting(_T("Map Center"), _T("Latitude")), CString(_T("10.000000000")));
    EXPECT_EQ(GetCoordinateFormatList().GetCount(), 3);
    EndProgram();
}

// The cases sit on both sides of each limit: 28 still gives 24 and 29 gives 32, then 42 and 43,
// then 56 and 57. The toolbar height follows from the menu height, not from the check mark, and
// menu heights 48 and 64 share 80.
TEST(ImageHeightTest, TheCheckMarkHeightChoosesTheMenuAndToolbarImages)
{
    struct Case
    {
        UINT nCheckMark;
        int nMenu;
        int nToolbar;
    };
    const Case cases[] = {
        {13, 24, 40},
        {28, 24, 40},
        {29, 32, 60},
        {42, 32, 60},
        {43, 48, 80},
        {56, 48, 80},
        {57, 64, 80},
        // A metric that came back negative is compared as the unsigned number it then is.
        {static_cast<UINT>(-1), 64, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCheckMark);
        EXPECT_EQ(CSolvantricApp::PickMenuImageHeight(c.nCheckMark), c.nMenu);
        EXPECT_EQ(CSolvantricApp::PickToolbarImageHeight(c.nMenu), c.nToolbar);
    }
}

TEST_F(FirstRunTest, StartUpLogsTheScreenMeasuresAndTheImageHeightsTheyGive)
{
    RunFirstStart("C");
    const int nCheckMark = GetSystemMetrics(SM_CYMENUCHECK);
    const int nMenu = CSolvantricApp::PickMenuImageHeight(static_cast<UINT>(nCheckMark));
    EXPECT_EQ(m_pApp->GetMenuImageHeight(), nMenu);
    EXPECT_EQ(m_pApp->GetToolbarImageHeight(), CSolvantricApp::PickToolbarImageHeight(nMenu));
    EXPECT_EQ(m_pApp->GetCursorHeight(), GetSystemMetrics(SM_CYCURSOR));
    // The cast cuts the fraction off: a multiplier of 1.25 gives 20, and 1.1 gives 17, not 18.
    EXPECT_EQ(m_pApp->GetIconSize(), static_cast<int>(16 * m_pApp->GetDpiMultiplier()));

    const CString strLog = ReadMessageLog();
    CString strLine;
    const std::pair<const TCHAR*, int> lines[] = {
        {_T("Windows Menu Height in Pixels: %d"), GetSystemMetrics(SM_CYMENU)},
        {_T("Windows Menu Checkmark Height in Pixels: %d"), nCheckMark},
        {_T("Windows Menu Button Height in Pixels: %d"), GetSystemMetrics(SM_CYMENUSIZE)},
        {_T("Windows Cursor Height in Pixels: %d"), GetSystemMetrics(SM_CYCURSOR)},
        {_T("ZOLX Menu Image Height in Pixels: %d"), m_pApp->GetMenuImageHeight()},
        {_T("ZOLX Cursor Image Height in Pixels: %d"), m_pApp->GetCursorHeight()},
        {_T("ZOLX Toolbar Image Height in Pixels: %d"), m_pApp->GetToolbarImageHeight()},
    };
    for (const auto& [pszFormat, nValue] : lines) {
        CStringUtils::Format(strLine, pszFormat, nValue);
        EXPECT_GE(strLog.Find(strLine), 0) << AfxStringToUtf8(strLine);
    }
    // For these three only the label is looked for, so the test does not depend on how their
    // values are written.
    for (const TCHAR* pszLabel : {_T("Msg: DPI "), _T("Msg: Icon size "), _T("Msg: DPI Multiplier ")})
        EXPECT_GE(strLog.Find(pszLabel), 0) << AfxStringToUtf8(pszLabel);
    EndProgram();
}

// Global because RecordPath is a plain function with no fixture to write to. The test clears it
// before each start.
std::vector<CString> g_openedPaths;
BOOL RecordPath(LPCTSTR lpszPath)
{
    g_openedPaths.push_back(lpszPath);
    return TRUE;
}

// Flags of 0 press the key and KEYEVENTF_KEYUP releases it, so a key stays held between two calls.
void SendKey(WORD wVk, DWORD dwFlags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = wVk;
    input.ki.dwFlags = dwFlags;
    SendInput(1, &input, sizeof(input));
}

// The pass without Shift comes second, so it also shows that the release took effect. The key goes
// up only after the start has returned, since the program must find it held while starting.
TEST_F(FirstRunTest, ShiftHeldAtStartOpensTheProgramDataFolder)
{
    const CString strFolder = AfxUtf8ToString(std::getenv("XDG_DATA_HOME")) + _T("/Solvantric");
    const AFX_PATH_OPENER previous = AfxSetLocalPathOpener(RecordPath);
    for (const bool bShift : {true, false}) {
        SCOPED_TRACE(bShift);
        g_openedPaths.clear();
        if (bShift)
            SendKey(VK_SHIFT, 0);
        RunFirstStart("C");
        if (bShift)
            SendKey(VK_SHIFT, KEYEVENTF_KEYUP);
        EXPECT_EQ(g_openedPaths.size(), bShift ? 1u : 0u);
        if (!g_openedPaths.empty()) {
            EXPECT_EQ(g_openedPaths[0], strFolder);
        }
        EndProgram();
    }
    AfxSetLocalPathOpener(previous);
}

} // namespace
