// The column sets of the list kinds: what each offers and shows by default, the stored layout
// named by column titles, and the coordinate columns that follow the default format.
#include "afx/AfxConv.h"
#include "afx/AfxProfile.h"
#include "catalogue/DynamicFormats.h"
#include "columns/GeocacheColumn.h"
#include "columns/GeocacheLogColumn.h"
#include "columns/PhotoColumn.h"
#include "columns/RouteColumn.h"
#include "columns/TravelBugColumn.h"
#include "common/DatumFixtures.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Datum.h"
#include "geodesy/Locations.h"
#include "objects/WaypointColumn.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {
std::vector<int> Offered(const CColumn& set)
{
    std::vector<int> ids;
    for (int i = 0; i < set.GetColumnCount(); ++i)
        ids.push_back(set.GetColumnIdAt(i));
    return ids;
}

// Walks positions among the shown columns, so the result is in display order.
std::vector<int> Shown(const CColumn& set)
{
    std::vector<int> ids;
    for (int n = 0; n < set.GetVisibleCount(); ++n)
        ids.push_back(set.GetVisibleColumnId(n));
    return ids;
}

// Both ends are included: Range(23, 30) gives eight ids.
std::vector<int> Range(int nFirst, int nLast)
{
    std::vector<int> ids;
    for (int i = nFirst; i <= nLast; ++i)
        ids.push_back(i);
    return ids;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> ids;
    for (const std::vector<int>& part : parts)
        ids.insert(ids.end(), part.begin(), part.end());
    return ids;
}

// The set's stored titles become these alone.
void StoreShown(const CString& strSet, const std::vector<std::u16string>& titles)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    HKEY hKey = nullptr;
    const CString strKey = CString(u"Software\\Solvantric\\Common\\Views\\") + strSet;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, strKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &hKey, nullptr),
              ERROR_SUCCESS);
    // With a null subkey this empties the key but keeps it open, so titles from an earlier call do
    // not add to the new ones.
    EXPECT_EQ(RegDeleteTree(hKey, nullptr), ERROR_SUCCESS);
    const DWORD dwOne = 1;
    // Each shown column is a value named by its title; the order of the titles passed in carries
    // no meaning for the set that loads them.
    for (const std::u16string& title : titles)
        RegSetValueEx(hKey, title.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), sizeof dwOne);
    RegCloseKey(hKey);
}

// The default coordinate format for one test, by its catalogue row's kind and code.
class DefaultFormat
{
public:
    DefaultFormat(UINT nKind, UINT nCode) { Make(nKind, nCode); }
    // Runs before m_pFormat is destroyed, so the default is cleared while the format still exists.
    // It clears the default and does not bring back an earlier one, so two of these objects must
    // not overlap: the end of the inner one would leave the outer one without effect.
    ~DefaultFormat() { SetDefaultCoordinateFormat(nullptr, false); }

private:
    void Make(UINT nKind, UINT nCode)
    {
        // The datum table comes first, before the formats are built and before a datum is fetched
        // from it. The formats are built only when there are none, so later tests use the same
        // rows.
        AfxTestEnsureDatumTable();
        if (GetDynamicFormatCount() == 0)
            BuildDynamicFormats();
        const int nRow = FindDynamicFormat(nKind, nCode);
        // The British grid is paired with its own datum; the other kinds used here take WGS 84.
        CDatum* pDatum = nKind == LocationCode("bng") ? GetDatumOSGB36() : GetDatumWGS84();
        m_pFormat = std::make_unique<CCoordinateFormat>(u"World", nRow, pDatum);
        SetDefaultCoordinateFormat(m_pFormat.get(), false);
    }
    std::unique_ptr<CCoordinateFormat> m_pFormat;
};

class ColumnSetsTest : public ::testing::Test
{
protected:
    // Stored layouts live in the user's registry and outlast the set objects. Left in place, the
    // titles of one test would be loaded by the next, which may count on finding nothing stored.
    void TearDown() override
    {
        for (LPCTSTR lpszSet : {u"Waypoint", u"Route", u"Photo", u"Geocache"})
            DeleteRegistryKeyTree(u"Software\\Solvantric\\Common\\Views", lpszSet);
    }
};
} // namespace

TEST_F(ColumnSetsTest, EachKindOffersItsColumnsAndShowsItsDefaults)
{
    struct Case
    {
        std::unique_ptr<CColumn> pSet;
        const char* name;
        int nListKind;
        std::vector<int> offered;
        // Defaults in the order of the offered list. Where a default includes coordinates it is
        // the single column 23, or 140 for the camera, because SetDefaultColumns() is called here
        // without fitting them to a format.
        std::vector<int> shownInOfferedOrder;
    };
    Case cases[] = {
        {std::make_unique<CRouteColumn>(), "Route", 2, {0, 1, 2, 3, 4, 10, 51, 52, 46, 12}, {0, 1, 2, 3, 4, 46}},
        {std::make_unique<CPhotoColumn>(), "Photo", 6,
         Join({{59, 66, 2, 60, 65, 64, 63, 62, 61, 67, 68, 69, 70, 71},
               Range(23, 30),
               {7, 13, 14},
               Range(140, 145),
               {72, 73, 74, 75, 11, 12}}),
         Join({{59, 66, 2, 60, 65, 64, 63, 62, 61, 67, 23, 7, 13, 14, 140, 72, 73, 74, 75, 11, 12}})},
        {std::make_unique<CGeocacheColumn>(),
         "Geocache",
         7,
         Join({{98, 99, 111, 112, 119, 120, 3, 32}, Range(23, 30), {118, 103, 104}}),
         {98, 99, 111, 112, 119, 120, 3, 32, 23, 118, 103, 104}},
        {std::make_unique<CGeocacheLogColumn>(),
         "Geocache Log",
         8,
         Join({Range(125, 131), {98, 99}, Range(23, 30)}),
         {125, 126, 127, 128, 98, 99}},
        {std::make_unique<CTravelBugColumn>(),
         "Travel Bug",
         9,
         Join({Range(132, 138), {98, 139, 105}, Range(23, 30)}),
         {132, 133, 98, 139}},
    };
    // By reference, since a Case owns its set and cannot be copied, and the set is changed below.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxStringToUtf8(c.pSet->GetName()), c.name);
        EXPECT_EQ(c.pSet->GetListKind(), c.nListKind);
        EXPECT_EQ(Offered(*c.pSet), c.offered);
        // A new set shows nothing until defaults are set or a layout is loaded.
        EXPECT_EQ(c.pSet->GetVisibleCount(), 0);
        c.pSet->SetDefaultColumns();
        EXPECT_EQ(Shown(*c.pSet), c.shownInOfferedOrder);
        // The stored layout names columns by title, so one set's titles must differ.
        std::vector<CString> titles;
        for (int nColumn : c.offered) {
            const CString strTitle = CColumn::GetColumnTitle(nColumn, c.nListKind);
            EXPECT_FALSE(strTitle.IsEmpty()) << nColumn;
            for (const CString& strOther : titles)
                EXPECT_NE(strOther, strTitle) << nColumn;
            titles.push_back(strTitle);
        }
    }
}

TEST_F(ColumnSetsTest, TitlesComeFromTheStringTableAndColumnSixFollowsTheListKind)
{
    struct Case
    {
        int nColumn;
        int nListKind;
        const char* title;
    };
    // Column 6 takes its title from the list kind, and for kind 1 it reads "Label" just like
    // column 0. Columns 146 to 171 are the 26 letters A to Z, so 172 is the first id past them and
    // has an empty title.
    const Case cases[] = {
        {0, 1, "Label"},          {3, 1, "Name on GPS"},
        {4, 2, "Total Distance"}, {13, 1, "Distance to Active Point"},
        {6, 11, "Track Name"},    {6, 8, "Geocache ID"},
        {6, 10, "Route Name"},    {6, 12, "Shape Name"},
        {6, 1, "Label"},          {75, 6, "Time Photo Taken (Local)"},
        {146, 1, "Pro Data A"},   {171, 1, "Pro Data Z"},
        {145, 6, "Camera Zone"},  {172, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nColumn);
        EXPECT_EQ(AfxStringToUtf8(CColumn::GetColumnTitle(c.nColumn, c.nListKind)), c.title);
    }
    EXPECT_EQ(CColumn::GetColumnTitleId(0, 1), 2059u);
    EXPECT_EQ(CColumn::GetColumnTitleId(146, 1), 6040u);
}

TEST_F(ColumnSetsTest, LoadingShowsTheStoredTitlesOrTheDefaults)
{
    // Loading fits the coordinate columns to the default format, so the expected ids depend on
    // this one: decimal degrees give 24 and 25 where the plain default would be 23.
    DefaultFormat format(LocationCode("equi"), LocationCode("dd"));
    {
        // Nothing stored: the defaults, with the coordinates as the format wants them.
        CWaypointColumn set;
        set.LoadVisibleColumns();
        EXPECT_EQ(Shown(set), (std::vector<int>{0, 1, 31, 2, 3, 32, 24, 25, 7}));
    }
    {
        // Only names that are no title of the set: the defaults again.
        StoreShown(u"Route", {u"Not a column", u"Pro Data A"});
        CRouteColumn set;
        set.LoadVisibleColumns();
        EXPECT_EQ(Shown(set), (std::vector<int>{0, 1, 2, 3, 4, 46}));
    }
    {
        StoreShown(u"Route", {u"Ascent", u"Date Modified", u"Number of Waypoints"});
        CRouteColumn set;
        set.LoadVisibleColumns();
        // The order is that of the offered list (51, 52, 46, 12), not that of the stored titles,
        // where "Date Modified" (12) came before "Number of Waypoints" (46).
        EXPECT_EQ(Shown(set), (std::vector<int>{51, 46, 12}));
        EXPECT_EQ(set.GetVisibleColumnIndex(12), 2);
        EXPECT_EQ(set.GetVisibleColumnIndex(0), -1);
        // Three columns are shown, so position 3 is past the end and gives 172, an id without a
        // title, while a hidden column's index is -1.
        EXPECT_EQ(set.GetVisibleColumnId(3), 172);
    }
    // Names are found as the settings compare them: in any case, and as a letter outside ASCII
    // folds (the long s is an S).
    const struct
    {
        std::vector<std::u16string> stored;
        std::vector<int> shown;
    } cases[] = {
        {{u"ASCENT", u"number of waypoints"}, {51, 46}},
        {{u"ascent", u"\u00dcnknown", u"DATE MODIFIED"}, {51, 12}},
        {{u"A\u017fcent"}, {51}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.stored.front().c_str())));
        StoreShown(u"Route", c.stored);
        CRouteColumn set;
        set.LoadVisibleColumns();
        EXPECT_EQ(Shown(set), c.shown);
    }
}

// What one set saves, a set made later loads; hidden columns lose their stored value, and a
// set with nothing shown stores its first offered column.
TEST_F(ColumnSetsTest, SavedColumnsLoadInANewSet)
{
    DefaultFormat format(LocationCode("equi"), LocationCode("dd"));
    {
        CRouteColumn set;
        set.LoadVisibleColumns();
        // From the defaults 0, 1, 2, 3, 4, 46, hiding 3 and showing 12 leaves 0, 1, 2, 4, 46, 12,
        // which the next set must load.
        set.SetColumnVisible(3, false);
        set.SetColumnVisible(12, true);
        set.SaveVisibleColumns();
    }
    {
        CRouteColumn set;
        set.LoadVisibleColumns();
        EXPECT_EQ(Shown(set), (std::vector<int>{0, 1, 2, 4, 46, 12}));
        set.ResetColumns();
        // Saving an empty set also shows column 0 in the set itself, as the next line checks. An
        // empty stored layout would otherwise read as nothing stored and bring all the defaults
        // back on the next load.
        set.SaveVisibleColumns();
        EXPECT_EQ(Shown(set), (std::vector<int>{0}));
    }
    CRouteColumn set;
    set.LoadVisibleColumns();
    EXPECT_EQ(Shown(set), (std::vector<int>{0}));
}

TEST_F(ColumnSetsTest, WidthsAreKeptPerSetAndColumnWithinTheirLimits)
{
    CWaypointColumn waypoints;
    CRouteColumn routes;
    EXPECT_EQ(waypoints.GetColumnWidth(3), 80) << "nothing stored";
    const struct
    {
        int stored, read;
    } cases[] = {{120, 120}, {0, 10}, {5, 10}, {1500, 900}, {900, 900}, {10, 10}};
    // Widths are held to 10 through 900, both ends allowed: 5 reads as 10 and 1500 as 900. Zero
    // becomes 10 too and does not stand for the default of 80.
    for (const auto& c : cases) {
        waypoints.SetColumnWidth(3, c.stored);
        EXPECT_EQ(waypoints.GetColumnWidth(3), c.read) << c.stored;
    }
    // Reads what the last row above stored, so that row and this 10 change together. The entry is
    // "Waypoint Name" although column 3 is titled "Name on GPS", so entries cannot be derived from
    // titles. The fallback of 0 would expose a missing entry.
    EXPECT_EQ(GetPreferenceProfile()->GetProfileInt(u"Column Width 2.0", u"Waypoint Name", 0), 10u);
    EXPECT_EQ(routes.GetColumnWidth(3), 80) << "another set keeps its own";
    // A value written out of range by hand is limited when read.
    GetPreferenceProfile()->WriteProfileInt(u"Column Width 2.0", u"Route Name", 5000);
    EXPECT_EQ(routes.GetColumnWidth(3), 900);
}

TEST_F(ColumnSetsTest, CoordinateColumnsFollowTheDefaultFormat)
{
    struct Case
    {
        const char* what;
        UINT nKind;
        UINT nCode;
        std::vector<int> position; // shown of 23 ... 30
        std::vector<int> camera;   // shown of 140 ... 145
    };
    // Positions (23 to 30) and camera coordinates (140 to 145) are two families, each matched to
    // the format separately; the MGRS row is where they part.
    const Case cases[] = {
        {"degrees", LocationCode("equi"), LocationCode("dd"), {24, 25}, {141, 142}},
        {"UTM", LocationCode("utm"), LocationCode("utm"), {26, 27, 28}, {143, 144, 145}},
        // MGRS is a UTM projection in a grid style: one text column, but the camera keeps UTM.
        {"MGRS", LocationCode("utm"), LocationCode("mgrs"), {23}, {143, 144, 145}},
        {"British grid", LocationCode("bng"), 27700u, {23}, {140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each pass, so its destructor clears the default before the next format is
        // set.
        DefaultFormat format(c.nKind, c.nCode);
        CPhotoColumn set;
        set.SetColumnVisible(59, true);
        // Columns 25 and 28 belong to different formats, so either way something has to change:
        // degrees drop 28 and add 24, UTM drops 25 and adds 26 and 27. Column 59 is no coordinate
        // and must stay.
        set.SetColumnVisible(25, true);
        set.SetColumnVisible(28, true);
        set.SetColumnVisible(144, true);
        set.MatchCoordinateColumns();
        std::vector<int> expected = Join({{59}, c.position, c.camera});
        EXPECT_EQ(Shown(set), expected);
        // The count is checked apart from the ids, as Shown() itself relies on it.
        EXPECT_EQ(set.GetVisibleCount(), static_cast<int>(expected.size()));
    }
    // A family with no shown column is left alone.
    DefaultFormat format(LocationCode("utm"), LocationCode("utm"));
    CPhotoColumn set;
    set.SetColumnVisible(59, true);
    set.MatchCoordinateColumns();
    // Matching replaces coordinates that are already shown; it does not turn them on for a user
    // who has hidden them all.
    EXPECT_EQ(Shown(set), (std::vector<int>{59}));
}
