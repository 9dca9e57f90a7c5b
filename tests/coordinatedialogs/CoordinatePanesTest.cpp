/*
 * Drives the coordinate entry panes through real windows and checks what they show, accept, refuse
 * and write back. Open builds a format, has its projection create a pane over pointers to the
 * fixture's latitude and longitude, and places it; tests then fill boxes and call Save. Refusals
 * surface in two ways: range messages reach the app's DoMessageBox and are collected in Boxes,
 * while a failed conversion opens a modal window that a timer closes and counts in g_errorBoxes. A
 * derived fixture tests the selector, whose combo box swaps one pane for another. The app object
 * outlives the single tests, so recorded state is reset in SetUp.
 */
#include "afx/AfxBrowser.h"
#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "coordinatedialogs/DlgEditCoordinates.h"
#include "coordinatedialogs/DlgEditCoordinatesGrid.h"
#include "coordinatedialogs/DlgEditCoordinatesSelector.h"
#include "coordinatedialogs/DlgEditCoordinatesUTM.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "projections/Projection.h"
#include "projections/ProjectionBNG.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The MGRS reference box in the pane has the same number, 1350. The two do not meet, because the
// placeholder is a child of the owner window and Type and Shown look only among the pane's
// children.
constexpr UINT IDC_PLACEHOLDER = 1350;

// A function-local static, so the list exists from the first call on. It is shared by all tests of
// the process and has to be cleared before messages are counted.
std::vector<CString>& Boxes()
{
    static std::vector<CString> boxes;
    return boxes;
}

class CBoxRecordingApp : public CSolvantricApp
{
public:
    CBoxRecordingApp() { SetRegistryKey(u"Solvantric"); }
    // Records the prompt instead of opening a window, so a refused value does not block the test.
    // Returning IDOK lets the caller go on as if the user had pressed OK.
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        Boxes().push_back(CString(lpszPrompt));
        return IDOK;
    }
};

void UseApp()
{
    // Created once and kept until the process ends; g_pApp only borrows it. Whatever a test
    // changes in the app, such as its format list, is still there for the next one.
    static std::unique_ptr<CSolvantricApp> app = std::make_unique<CBoxRecordingApp>();
    g_pApp = app.get();
}

// The error box of a position that does not convert is modal: a timer closes it once its
// loop runs and counts it; one still open at the deadline is closed too.
int g_errorBoxes = 0;
constexpr UINT_PTR kCloseTimer = 0x7B1;

// Timer callback on the owner window. WM_TIMER is delivered only while messages are dispatched, so
// during a Save that opens no modal box it does not run at all.
void CloseErrorBox(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    CWnd* pHost = CWnd::FromHandlePermanent(hWnd);
    CWnd* pActive = CWnd::GetActiveWindow();
    // Not the box yet: nothing is active, the owner itself is, or the active window has no OK
    // button. The timer keeps running and the next tick looks again.
    if (!pActive || pActive == pHost || !pActive->GetDlgItem(IDOK))
        return;
    // Stopped before the box is closed, because handling IDOK may dispatch further messages, and
    // another tick would count the same box twice.
    if (pHost)
        pHost->KillTimer(kCloseTimer);
    ++g_errorBoxes;
    pActive->SendMessage(WM_COMMAND, IDOK, 0);
}

// Finds the table row of a format by packing both names into integers, first character in the
// highest byte: "dd" becomes 0x64 << 8 | 0x64 = 0x6464. A UINT holds four characters; a longer
// name would lose its first ones. Callers check for a result of 0 or more, as a negative row means
// not found.
int Row(const char* kind, const char* code)
{
    auto text = [](const char* p) {
        UINT n = 0;
        for (; *p; ++p)
            n = (n << 8) | static_cast<unsigned char>(*p);
        return n;
    };
    return FindDynamicFormat(text(kind), text(code));
}

class CoordinatePanes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseApp();
        AfxTestEnsureDatumTable();
        // The table is built once per process; later tests find it filled and use the same rows.
        if (GetDynamicFormatCount() == 0)
            BuildDynamicFormats();
        RegisterCoordinateEntryPanes();
        Boxes().clear();
        g_errorBoxes = 0;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, _T("owner"), WS_POPUP | WS_VISIBLE, 20, 20, 500, 200, nullptr, nullptr));
        ASSERT_TRUE(placeholder.Create(_T(""), WS_CHILD | WS_DISABLED, CRect(10, 10, 60, 30), &owner, IDC_PLACEHOLDER));
    }
    void TearDown() override
    {
        // The pane can be missing, when a test stopped before Open or uses the selector instead,
        // or its window can already be gone, as at the end of most loops here.
        if (pane && pane->GetSafeHwnd())
            pane->DestroyWindow();
        // The pane was made by the format's projection, so it is released before the format, and
        // both before the owner window.
        pane.reset();
        format.reset();
        owner.DestroyWindow();
    }
    // The pane of a format for the owner's position, placed and initialised.
    void Open(int nRow, CDatum* pDatum, double dLatitude, double dLongitude)
    {
        latitude = dLatitude;
        longitude = dLongitude;
        format = std::make_unique<CCoordinateFormat>(_T("Test"), nRow, pDatum);
        ASSERT_NE(format->GetProjection(), nullptr);
        // The pane gets the addresses of the fixture's members, not copies. That is how a
        // successful Save becomes visible in latitude and longitude, and why a refused one must
        // leave them alone.
        pane.reset(format->GetProjection()->CreateEditDialog(&latitude, &longitude));
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(CRHGenericChildDialog::CreateAtPlaceholder(pane.get(), &owner, IDC_PLACEHOLDER, 0, nullptr));
    }
    void Type(UINT nID, LPCTSTR lpszText) { pane->SetDlgItemText(static_cast<int>(nID), lpszText); }
    CString Shown(UINT nID)
    {
        CString text;
        pane->GetDlgItemText(static_cast<int>(nID), text);
        return text;
    }
    // SetCurSel sends no CBN_SELCHANGE, so this only changes the selection that the pane reads
    // when it is saved.
    void Choose(UINT nCombo, int nItem)
    {
        static_cast<CComboBox*>(pane->GetDlgItem(static_cast<int>(nCombo)))->SetCurSel(nItem);
    }
    // Runs the pane's data exchange in the saving direction and returns FALSE when a value is
    // refused. The timer is armed first because UpdateData does not return while an error box is
    // open.
    BOOL Save()
    {
        owner.SetTimer(kCloseTimer, 10, CloseErrorBox);
        const BOOL bSaved = pane->UpdateData(TRUE);
        owner.KillTimer(kCloseTimer);
        return bSaved;
    }

    CWnd owner;
    CStatic placeholder;
    std::unique_ptr<CCoordinateFormat> format;
    std::unique_ptr<CDlgEditCoordinates> pane;
    double latitude = 0.0;
    double longitude = 0.0;
};

struct Format
{
    const char* name;
    int row;
    CDatum* datum;
};

TEST_F(CoordinatePanes, ConfirmingUntouchedValuesKeepsThePositionExactly)
{
    // Each entry pairs a table row with the datum its grid is opened in. The names serve only as
    // trace labels for a failing entry.
    std::vector<Format> formats = {
        {"dd", Row("equi", "dd"), GetDatumWGS84()},
        {"dmm", Row("equi", "dmm"), GetDatumWGS84()},
        {"dms", Row("equi", "dms"), GetDatumWGS84()},
        {"utm", Row("utm", "utm"), GetDatumWGS84()},
        {"mgrs", Row("utm", "mgrs"), GetDatumWGS84()},
        {"bng", FindDynamicFormat(LocationCode("bng"), 27700), GetDatumOSGB36()},
        {"irish grid", FindDynamicFormat(LocationCode("ngtm"), 2157), GetDatumWGS84()},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_GE(f.row, 0);
        Open(f.row, f.datum, 52.48624931, -1.89040112);
        EXPECT_TRUE(Save());
        // Compared for equality, not nearness. The text in the boxes is rounded and a grid
        // conversion there and back does not return the same bits, so a pane that recalculated
        // untouched values would fail here.
        EXPECT_EQ(latitude, 52.48624931);
        EXPECT_EQ(longitude, -1.89040112);
        pane->DestroyWindow();
    }
    EXPECT_EQ(g_errorBoxes, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CoordinatePanes, TypedDegreesBecomePositions)
{
    const struct
    {
        const char* name;
        const char* kind;
        // Box IDs with the text for each, typed in this order. Degrees come first, then minutes
        // and seconds where the format has them, latitude before longitude.
        std::vector<std::pair<UINT, LPCTSTR>> typed;
        // Combo index: 0 keeps the value positive (north or east), 1 negates it (south or west).
        // The boxes themselves take unsigned numbers.
        int latitudeHemisphere;
        int longitudeHemisphere;
        double latitude;
        double longitude;
    } cases[] = {
        {"dd", "dd", {{1412, _T("33.5")}, {1414, _T("151.25")}}, 1, 0, -33.5, 151.25},
        {"dd with a comma", "dd", {{1412, _T("12,125")}, {1414, _T("0")}}, 0, 1, 12.125, 0.0},
        {"dmm",
         "dmm",
         {{1416, _T("10")}, {1418, _T("30.5")}, {1420, _T("20")}, {1422, _T("15.25")}},
         0,
         1,
         10.0 + 30.5 / 60,
         -(20.0 + 15.25 / 60)},
        {"dms",
         "dms",
         {{1424, _T("10")}, {1426, _T("30")}, {1428, _T("30")}, {1430, _T("120")}, {1432, _T("5")}, {1434, _T("6.5")}},
         1,
         1,
         -(10.0 + (30.0 + 30.0 / 60) / 60),
         -(120.0 + (5.0 + 6.5 / 60) / 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 1, 1, a position that no case expects, so a Save that wrote nothing cannot
        // pass.
        Open(Row("equi", c.kind), GetDatumWGS84(), 1.0, 1.0);
        for (const auto& [nID, text] : c.typed)
            Type(nID, text);
        Choose(1702, c.latitudeHemisphere);
        Choose(1744, c.longitudeHemisphere);
        EXPECT_TRUE(Save());
        // For the dms case, 10° 30' 30" south is -(10 + 30.5 / 60), about -10.508333. The
        // tolerance covers only floating point error.
        EXPECT_NEAR(latitude, c.latitude, 1e-9);
        EXPECT_NEAR(longitude, c.longitude, 1e-9);
        pane->DestroyWindow();
    }
}

TEST_F(CoordinatePanes, DegreePanesShowUnsignedValuesAndTheirHemispheres)
{
    Open(Row("equi", "dd"), GetDatumWGS84(), -33.5, 151.25);
    EXPECT_EQ(Shown(1412), CString(_T("33.5")));
    EXPECT_EQ(Shown(1414), CString(_T("151.25")));
    EXPECT_EQ(Shown(1702), CString(_T("South")));
    EXPECT_EQ(Shown(1744), CString(_T("East")));
    pane->DestroyWindow();
    // The rounding of the minutes carries into the degrees instead of showing 60.
    Open(Row("equi", "dmm"), GetDatumWGS84(), 10.99999999, -0.5);
    // 0.99999999 of a degree is 59.9999994 minutes, which rounds to 60 at the shown precision. The
    // pane therefore has to show 11 degrees and 0 minutes.
    EXPECT_EQ(Shown(1416), CString(_T("11")));
    EXPECT_EQ(Shown(1418), CString(_T("0")));
    // -0.5 has 0 whole degrees, so the sign cannot be read from the degrees box; the hemisphere
    // alone carries it.
    EXPECT_EQ(Shown(1744), CString(_T("West")));
}

TEST_F(CoordinatePanes, GridPanesConvertWhatIsTyped)
{
    CString error;
    // UTM: zone 31 north, the central meridian at 500 km.
    Open(Row("utm", "utm"), GetDatumWGS84(), 10.0, 10.0);
    auto* pUTM = static_cast<CProjectionUTM*>(format->GetProjection());
    // The pane opened at longitude 10, which lies in zone 32, so zone, easting and northing all
    // change here.
    Type(2272, _T("31"));
    Choose(1614, 0);
    Type(1380, _T("500000"));
    Type(1826, _T("5000000"));
    EXPECT_TRUE(Save());
    // The central meridian of zone 31 is 31 * 6 - 183 = 3 degrees east, and an easting of 500000
    // lies exactly on it.
    EXPECT_NEAR(longitude, 3.0, 1e-9);
    double dLat = 0, dLon = 0;
    // The expected latitude comes from the projection itself, called with the typed numbers. The
    // test thus checks that the pane passes them on correctly, not the formula.
    ASSERT_TRUE(pUTM->ZoneToLatLon(31, 500000, 5000000, &dLat, &dLon, &error));
    EXPECT_NEAR(latitude, dLat, 1e-9);
    pane->DestroyWindow();

    // MGRS: a reference typed as shown for another place moves the position there.
    Open(Row("utm", "mgrs"), GetDatumWGS84(), 10.0, 10.0);
    CString reference;
    format->GetProjection()->FormatXY(reference, 45.0, 3.0, true, -1);
    Type(1350, reference);
    EXPECT_TRUE(Save());
    // A grid reference names a position only to a limited number of digits. 1e-4 degrees of
    // latitude is about 11 m, which leaves room for that.
    EXPECT_NEAR(latitude, 45.0, 1e-4);
    EXPECT_NEAR(longitude, 3.0, 1e-4);
}

TEST_F(CoordinatePanes, BNGShortNumbersCountFromTheLeftAndUntouchedOnesStay)
{
    const int nRow = FindDynamicFormat(LocationCode("bng"), 27700);
    // This first pane only provides a projection, used to work out the latitude and longitude of
    // TQ 05000 80000 for the panes opened below.
    Open(nRow, GetDatumOSGB36(), 51.5, -0.12);
    auto* pBNG = static_cast<CProjectionBNG*>(format->GetProjection());
    CString error;
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(pBNG->GridReferenceToLatLon("TQ", 5000, 80000, dLat, dLon, error));
    pane->DestroyWindow();

    // A place 5 km into its square shows 05000, and changing only the northing keeps it.
    Open(nRow, GetDatumOSGB36(), dLat, dLon);
    // Fetched again after each Open, because Open destroys the format that owned the earlier
    // projection.
    pBNG = static_cast<CProjectionBNG*>(format->GetProjection());
    // The leading zero matters: digits count from the left, so a box showing "5000" would be read
    // back as 50000.
    EXPECT_EQ(Shown(1380), CString(_T("05000")));
    Type(1826, _T("80100"));
    EXPECT_TRUE(Save());
    char letters[3] = {};
    int nEasting = 0, nNorthing = 0;
    // Returns 0 on success. The results are whole metres after a conversion there and back, hence
    // the tolerance of 1 below.
    ASSERT_EQ(pBNG->LatLonToGridReference(latitude, longitude, letters, nEasting, nNorthing), 0);
    EXPECT_STREQ(letters, "TQ");
    EXPECT_NEAR(nEasting, 5000, 1);
    EXPECT_NEAR(nNorthing, 80100, 1);
    pane->DestroyWindow();

    // "3" and "8" are read as 30000 and 80000.
    Open(nRow, GetDatumOSGB36(), dLat, dLon);
    pBNG = static_cast<CProjectionBNG*>(format->GetProjection());
    Type(1380, _T("3"));
    Type(1826, _T("8"));
    EXPECT_TRUE(Save());
    ASSERT_EQ(pBNG->LatLonToGridReference(latitude, longitude, letters, nEasting, nNorthing), 0);
    EXPECT_NEAR(nEasting, 30000, 1);
    EXPECT_NEAR(nNorthing, 80000, 1);
}

TEST_F(CoordinatePanes, BadValuesAreRefusedWithWhatIsAccepted)
{
    const struct
    {
        const char* name;
        const char* kind;
        const char* code;
        UINT box;
        LPCTSTR text;
        const char16_t* message;
    } cases[] = {
        {"latitude above 90", "equi", "dd", 1412, _T("91"), u"Enter a number between 0.00 and 90.00."},
        {"minutes of 60", "equi", "dmm", 1418, _T("60"), u"Enter a number from 0.00 up to, but not including, 60.00."},
        {"seconds of 60", "equi", "dms", 1428, _T("60"), u"Enter a number from 0.00 up to, but not including, 60.00."},
        {"minutes of 60 in whole minutes", "equi", "dms", 1426, _T("60"), u"Enter a number between 0 and 59."},
        {"zone 61", "utm", "utm", 2272, _T("61"), u"Enter a number between 1 and 60."},
        {"zone 0", "utm", "utm", 2272, _T("0"), u"Enter a number between 1 and 60."},
        {"easting too large", "utm", "utm", 1380, _T("10000000"), u"Enter a number between 0.00 and 9999999.99."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by the cases, and SetUp clears it only once per test.
        Boxes().clear();
        Open(Row(c.kind, c.code), GetDatumWGS84(), 10.0, 20.0);
        Type(c.box, c.text);
        EXPECT_FALSE(Save());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], CString(c.message));
        EXPECT_EQ(latitude, 10.0);
        EXPECT_EQ(longitude, 20.0);
        pane->DestroyWindow();
    }
}

TEST_F(CoordinatePanes, AConversionThatFailsShowsTheErrorBoxAndKeepsThePosition)
{
    Open(FindDynamicFormat(LocationCode("bng"), 27700), GetDatumOSGB36(), 51.5, -0.12);
    // Box 2272 holds the letters of the grid square in this pane and the zone number in the UTM
    // pane. "ZZ" is refused by the conversion, not by a range check, so the modal error box
    // appears.
    Type(2272, _T("ZZ"));
    EXPECT_FALSE(Save());
    EXPECT_EQ(g_errorBoxes, 1);
    EXPECT_EQ(latitude, 51.5);
    EXPECT_EQ(longitude, -0.12);
}

TEST_F(CoordinatePanes, APositionWithoutAUTMZoneIsNeverMovedToAFixedPlace)
{
    // Longitude 500 has no zone. Saving the untouched pane must succeed and leave the impossible
    // value in place rather than replace it with a substitute position.
    Open(Row("utm", "utm"), GetDatumWGS84(), 45.0, 500.0);
    EXPECT_TRUE(static_cast<CDlgEditCoordinatesUTM*>(pane.get())->HasNoZone());
    EXPECT_TRUE(Save());
    EXPECT_EQ(latitude, 45.0);
    EXPECT_EQ(longitude, 500.0);
    EXPECT_EQ(g_errorBoxes, 0);
    EXPECT_TRUE(Boxes().empty());
}

} // namespace

namespace {

// Reuses the owner, placeholder and position of the base fixture but leaves its pane null, since
// the selector creates and holds the pane itself.
class Selector : public CoordinatePanes
{
protected:
    void SetUp() override
    {
        CoordinatePanes::SetUp();
        CCoordinateFormatList& list = g_pApp->GetCoordinateFormatList();
        for (const char* code : {"dd", "dmm"}) {
            auto* pFormat = new CCoordinateFormat(_T("World"), Row("equi", code), GetDatumWGS84());
            pFormat->AddToFormatList();
        }
        auto* pUTM = new CCoordinateFormat(_T("World"), Row("utm", "utm"), GetDatumWGS84());
        pUTM->AddToFormatList();
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            CCoordinateFormat* pFormat = list.GetNext(pos);
            // Makes the dd format the default before the selector is created, which shows the
            // default's pane. An earlier test may have left another default in the shared app.
            // With several matches the last one wins.
            if (pFormat->GetFormatIndex() == Row("equi", "dd"))
                SetDefaultCoordinateFormat(pFormat, false);
        }
        latitude = 10.25;
        longitude = 20.5;
        selector = std::make_unique<CDlgEditCoordinatesSelector>(&latitude, &longitude);
        ASSERT_TRUE(CRHGenericChildDialog::CreateAtPlaceholder(selector.get(), &owner, IDC_PLACEHOLDER, 0, nullptr));
        combo = static_cast<CComboBox*>(selector->GetDlgItem(3030));
    }
    void TearDown() override
    {
        selector->DestroyWindow();
        selector.reset();
        CoordinatePanes::TearDown();
    }
    // Does what a user does in the combo box: selects the entry of the given row, then sends
    // CBN_SELCHANGE by hand, because SetCurSel does not notify the parent. The timer is needed as
    // in Save, since the switch first stores the values of the current pane.
    void ChooseFormat(int nRow)
    {
        for (int i = 0; i < combo->GetCount(); ++i)
            if (static_cast<CCoordinateFormat*>(combo->GetItemDataPtr(i))->GetFormatIndex() == nRow)
                combo->SetCurSel(i);
        owner.SetTimer(kCloseTimer, 10, CloseErrorBox);
        selector->SendMessage(WM_COMMAND, MAKEWPARAM(3030, CBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
        owner.KillTimer(kCloseTimer);
    }
    CString PaneText(UINT nID)
    {
        CString text;
        selector->GetPane()->GetDlgItemText(static_cast<int>(nID), text);
        return text;
    }

    std::unique_ptr<CDlgEditCoordinatesSelector> selector;
    CComboBox* combo = nullptr;
};

TEST_F(Selector, ShowsTheDefaultFormatsPaneAndEveryFormat)
{
    ASSERT_NE(selector->GetPane(), nullptr);
    EXPECT_EQ(selector->GetPane()->GetTemplateId(), 2326u);
    // Compared with the app's list and not with 3, because that list is not emptied between tests.
    EXPECT_EQ(combo->GetCount(), static_cast<int>(g_pApp->GetCoordinateFormatList().GetCount()));
    ASSERT_GE(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetItemDataPtr(combo->GetCurSel()), GetDefaultCoordinateFormat());
    EXPECT_EQ(PaneText(1412), CString(_T("10.25")));
}

TEST_F(Selector, ChoosingAFormatCarriesTheTypedPositionOver)
{
    // Typed but not saved; the switch to UTM has to store it first, or the new pane would open at
    // the old latitude 10.25.
    selector->GetPane()->SetDlgItemText(1412, _T("12.5"));
    ChooseFormat(Row("utm", "utm"));
    EXPECT_EQ(GetDefaultCoordinateFormat()->GetFormatIndex(), Row("utm", "utm"));
    ASSERT_NE(selector->GetPane(), nullptr);
    EXPECT_EQ(selector->GetPane()->GetTemplateId(), 2336u);
    EXPECT_EQ(latitude, 12.5);
    EXPECT_EQ(longitude, 20.5);
    EXPECT_TRUE(selector->UpdateData(TRUE));
    // Still exactly 12.5, as the UTM pane was not touched and so writes back nothing recalculated.
    EXPECT_EQ(latitude, 12.5);
}

TEST_F(Selector, AValueThatIsRefusedKeepsThePaneAndTheFormat)
{
    CCoordinateFormat* pShown = GetDefaultCoordinateFormat();
    selector->GetPane()->SetDlgItemText(1412, _T("95"));
    ChooseFormat(Row("equi", "dmm"));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(GetDefaultCoordinateFormat(), pShown);
    EXPECT_EQ(selector->GetPane()->GetTemplateId(), 2326u);
    // The combo box had already moved to the new entry when the notification came, so the selector
    // must put the old selection back.
    EXPECT_EQ(combo->GetItemDataPtr(combo->GetCurSel()), pShown);
    EXPECT_EQ(latitude, 10.25);
    // The refused 95 is still in the box, so saving the selector fails as well: its own UpdateData
    // includes the pane.
    EXPECT_FALSE(selector->UpdateData(TRUE));
}

} // namespace

namespace {

TEST_F(CoordinatePanes, GridRangesFollowTheBoxesMeaning)
{
    const int nIrish = FindDynamicFormat(LocationCode("ngtm"), 2157);
    ASSERT_GE(nIrish, 0);
    const struct
    {
        const char* name;
        // Selects the south-oriented pane, built by hand below over the same projection. Only
        // there may the first box be negative, and its second box has the smaller upper limit.
        bool southOriented;
        UINT box;
        LPCTSTR text;
        const char16_t* message; // null: accepted
    } cases[] = {
        {"negative easting", false, 1380, _T("-5"), u"Enter a number between 0.00 and 99999999.99."},
        {"negative northing", false, 1826, _T("-5"), u"Enter a number between 0.00 and 999999999.99."},
        {"negative westing", true, 1380, _T("-5"), nullptr},
        {"negative southing", true, 1826, _T("-5"), u"Enter a number between 0.00 and 99999999.99."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes().clear();
        Open(nIrish, GetDatumWGS84(), 53.35, -6.26);
        if (c.southOriented) {
            // The normal pane gives up its window first, because the replacement is created at the
            // same placeholder.
            pane->DestroyWindow();
            pane = std::make_unique<CDlgEditCoordinatesLo>(&latitude, &longitude, format->GetProjection());
            ASSERT_TRUE(CRHGenericChildDialog::CreateAtPlaceholder(pane.get(), &owner, IDC_PLACEHOLDER, 0, nullptr));
        }
        Type(c.box, c.text);
        const BOOL bSaved = Save();
        if (c.message) {
            EXPECT_FALSE(bSaved);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0], CString(c.message));
        } else {
            // Only the range check is tested here. Whether the accepted number also converts to a
            // position is left open, so bSaved is not looked at.
            EXPECT_TRUE(Boxes().empty());
        }
        pane->DestroyWindow();
    }
}

TEST_F(CoordinatePanes, UTMZonesStopAtTheirLatitudeLimitsAndGridReferencesNameTheirKind)
{
    const struct
    {
        const char* name;
        double latitude;
        // The latitude at which the expected zone is calculated: the limit itself, as 85 is
        // treated like 84 and -85 like -80.
        double zoneLatitude;
        const char16_t* hemisphere;
    } cases[] = {
        {"north of 84", 85.0, 84.0, u"Northern Hemisphere"},
        {"south of -80", -85.0, -80.0, u"Southern Hemisphere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Row("utm", "utm"), GetDatumWGS84(), c.latitude, 10.0);
        int nZone = 0;
        double dEasting = 0, dNorthing = 0;
        ASSERT_EQ(static_cast<CProjectionUTM*>(format->GetProjection())
                      ->LatLonToZone(c.zoneLatitude, 10.0, &nZone, &dEasting, &dNorthing),
                  0);
        CString zone;
        // Southern zones come back as negative numbers, while the box shows the number alone and
        // the hemisphere has its own control.
        zone.Format(_T("%d"), nZone < 0 ? -nZone : nZone);
        EXPECT_EQ(Shown(2272), zone);
        EXPECT_EQ(Shown(1614), CString(c.hemisphere));
        pane->DestroyWindow();
    }
    // The first element is spelled out as a pair so that the type of the list can be deduced; the
    // second is converted to it.
    for (const auto& [code, caption] :
         {std::pair<const char*, const char16_t*>{"mgrs", u"&MGRS:"}, {"usng", u"&USNG"}}) {
        SCOPED_TRACE(code);
        Open(Row("utm", code), GetDatumWGS84(), 40.0, -100.0);
        EXPECT_EQ(Shown(1238), CString(caption));
        pane->DestroyWindow();
    }
}

} // namespace
