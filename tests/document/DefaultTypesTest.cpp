// The types a new profile starts with: the first run's route and track types with the values
// their pattern presets leave, and the built-in waypoint types chosen by the receiver.
#include "document/DefaultTypes.h"
#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"
#include "shell/TypeRegistry.h"
#include "styles/RouteStyle.h"
#include "styles/SymbolRegistry.h"
#include "styles/SymbolTable.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr LPCTSTR kCommon = u"Software\\Solvantric\\Common";

// The names are collected in full before the first key is deleted, so no key disappears while its
// parent is being enumerated. Only the keys of single types go, while the three parent keys stay.
void DeleteStoredTypes()
{
    for (LPCTSTR lpszKind : {u"Waypoint Types", u"Route Types", u"Track Types"}) {
        CStringList names;
        EnumRegistrySubkeys(CString(kCommon) + u"\\" + lpszKind, names);
        for (POSITION pos = names.GetHeadPosition(); pos;)
            DeleteRegistryKeyTree(CString(kCommon) + u"\\" + lpszKind, names.GetNext(pos));
    }
}

// Works for waypoint, route and track styles alike and keeps the order of the list, which the
// tests compare as well as the names.
template <class TStyle>
std::vector<std::string> Names(CTypedPtrList<CPtrList, TStyle*>* pList)
{
    std::vector<std::string> names;
    for (POSITION pos = pList->GetHeadPosition(); pos;)
        names.push_back(U8(pList->GetNext(pos)->m_strName));
    return names;
}

// A fresh application (and so fresh type lists) over a profile without stored types, with a
// symbol registry of the newer Garmin handheld family and no receiver.
class DefaultTypesTest : public ::testing::Test
{
protected:
    // The first run stores its first coordinate formats, made from the catalogue's rows.
    static void SetUpTestSuite()
    {
        AfxTestEnsureDatumTable();
        BuildDynamicFormats();
    }
    void SetUp() override
    {
        // Stored types have to go before the application is made, or its lists could pick up what
        // an earlier test saved.
        DeleteStoredTypes();
        m_pPreviousApp = g_pApp;
        m_pApp = std::make_unique<CSolvantricApp>();
        g_pApp = m_pApp.get();
        // The call returns the registry that was in place, which TearDown needs to put back.
        m_pPreviousRegistry = SetSymbolRegistry(&m_registry);
        // The family is read without an object, so it is shared and not part of m_registry. It
        // must be saved before the next line changes it.
        m_nPreviousFamily = CSymbolRegistry::GetGPSFamily();
        m_registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
        m_pPreviousReceiver = SetCurrentGPSReceiver(nullptr);
    }
    void TearDown() override
    {
        // Creating the waypoint types also sets this entry, and deleting the stored types does not
        // reach it. It has to be cleared while the application that owns the preferences still
        // exists.
        m_pApp->GetPreferences().SetSettingString(u"LastWaypoint", u"Type", u"");
        SetCurrentGPSReceiver(m_pPreviousReceiver);
        m_registry.SetGPSFamily(m_nPreviousFamily);
        SetSymbolRegistry(m_pPreviousRegistry);
        // The application is destroyed while g_pApp still points to it, and only then does the
        // earlier pointer return. The stored types go last, so nothing the application did can
        // leave any behind.
        m_pApp.reset();
        g_pApp = m_pPreviousApp;
        DeleteStoredTypes();
    }
    // To be called after SetUp, which sets the current receiver to null. The fixture owns the
    // receiver and the application gets a bare pointer, so the object has to live until TearDown
    // has put the previous one back.
    void SelectReceiver(uint32_t nSymbolSet)
    {
        m_pReceiver = std::make_unique<CGPSReceiver>(nSymbolSet);
        m_pApp->SetGPSReceiver(m_pReceiver.get());
    }

    std::unique_ptr<CSolvantricApp> m_pApp;
    CSymbolRegistry m_registry;
    std::unique_ptr<CGPSReceiver> m_pReceiver;

private:
    // What SetUp found in place. A second SetUp without a TearDown between them would overwrite
    // these with the fixture's own objects, and the real ones could not be put back.
    CSolvantricApp* m_pPreviousApp = nullptr;
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
    uint32_t m_nPreviousFamily = 0;
    CGPSReceiver* m_pPreviousReceiver = nullptr;
};

struct LineTypeRow
{
    // Chooses the list to search. The name alone is not enough, as "Field" is both a track type
    // and a route type.
    bool bTrack;
    const char16_t* name;
    int nPattern;
    uint32_t nColor;
    // Compared with the width for display, not with the width as it is stored.
    double dShownWidth;
    bool bCased;
    uint32_t nFillColor;
    int nFillPattern;
};

// The values the types hold once the pattern presets have done their part: "Track" is not
// cased because "Dirt Road"'s preset cleared the flag of the shared style, "Park" and
// "Border" store the patterns 12 and 6 are drawn with, and the filled types keep their
// presets' widths.
const LineTypeRow kLineTypes[] = {
    {true, u"Highway", 16, 0xFFCB0017, 20, true, 0xF1F0F1, 0},
    {true, u"Road", 18, 0xFF000000, 20, true, 0xF1F0F1, 0},
    {true, u"Dirt Road", 20, 0xFF000000, 10, false, 0xF1F0F1, 0},
    {true, u"Hiking Trail", 27, 0xFFFF0000, 10, false, 0xF1F0F1, 0},
    {true, u"Dotted Line", 1, 0xFFFF00FF, 20, false, 0xF1F0F1, 0},
    {true, u"Bike Trail", 27, 0xFF0000FF, 10, false, 0xF1F0F1, 0},
    {true, u"Track", 0, 0xFFFF0000, 20, false, 0xF1F0F1, 0},
    {true, u"GPS Tracklog", 0, 0xFFFF6820, 20, false, 0xF1F0F1, 0},
    {true, u"Lake", 15, 0xFF0097A4, 4.8, false, 0xFFA7E2E2, 1},
    {true, u"Field", 23, 0xFF834225, 3, false, 0xFFCFA48E, 1},
    {true, u"Park", 2, 0xFF000000, 4.8, false, 0xFFC9EA9D, 1},
    {true, u"Border", 5, 0xFF000000, 9.6, false, 0xFFC9EA9D, 1},
    {false, u"Route", 0, 0xFF0000FF, 30, false, 0xF1F0F1, 0},
    {false, u"Field", 23, 0xFF834225, 3, false, 0xFFCFA48E, 1},
};

// The settings keep colours without their alpha and widths to three decimals of a 24th.
void ExpectLineType(const CRouteStyle* pStyle, const LineTypeRow& row, bool bReloaded = false)
{
    // A fatal check in a helper leaves only the helper: a missing type is reported and the caller
    // goes on with its next row.
    ASSERT_NE(pStyle, nullptr);
    EXPECT_EQ(U8(pStyle->GetType()), U8(row.name));
    EXPECT_EQ(pStyle->GetPattern(), row.nPattern);
    // Only the lower 24 bits can be compared after a reload: 0xFFCB0017 is checked as 0xCB0017.
    if (bReloaded)
        EXPECT_EQ(pStyle->GetColor() & 0xFFFFFF, row.nColor & 0xFFFFFF);
    else
        EXPECT_EQ(pStyle->GetColor(), row.nColor);
    // Three decimals of a 24th can be off by 0.0005, and 0.0005 times 24 is the 0.012 allowed
    // here. In memory nothing has been rounded to text, so the limit is much tighter.
    EXPECT_NEAR(pStyle->GetWidthForDisplay(), row.dShownWidth, bReloaded ? 0.012 : 1e-4);
    EXPECT_EQ(pStyle->IsCased(), row.bCased);
    EXPECT_EQ(pStyle->GetOpacity(), 255);
    // Unlike the line colour, the fill colour is compared whole even after a reload, so both
    // 0xFFA7E2E2 and 0xF1F0F1 have to come back with their top byte unchanged.
    EXPECT_EQ(pStyle->GetFillColor(), row.nFillColor);
    EXPECT_EQ(pStyle->GetFillOpacity(), 127);
    EXPECT_EQ(pStyle->GetFillPattern(), row.nFillPattern);
}
} // namespace

TEST_F(DefaultTypesTest, FirstRunLineTypesHoldThePresetValuesInMemoryAndInTheSettings)
{
    CreateDefaultLineTypes();
    EXPECT_EQ(Names(m_pApp->GetTrackTypes()),
              (std::vector<std::string>{"Highway", "Road", "Dirt Road", "Hiking Trail", "Dotted Line", "Bike Trail",
                                        "Track", "GPS Tracklog", "Lake", "Field", "Park", "Border"}));
    EXPECT_EQ(Names(m_pApp->GetRouteTypes()), (std::vector<std::string>{"Route", "Field"}));

    // A second registry shares no style objects with the application, so what it finds must have
    // come from the settings.
    CTypeRegistry stored;
    for (const LineTypeRow& row : kLineTypes) {
        // The suffix tells the two rows named "Field" apart in a failure message.
        SCOPED_TRACE(U8(row.name) + (row.bTrack ? " (track)" : " (route)"));
        if (row.bTrack) {
            const CTrackStyle* pInMemory = m_pApp->FindTrackType(row.name);
            ExpectLineType(pInMemory, row);
            ExpectLineType(stored.FindTrackType(row.name), row, true);
            EXPECT_EQ(U8(pInMemory->GetSection()), "Track Types");
        } else {
            ExpectLineType(m_pApp->FindRouteType(row.name), row);
            ExpectLineType(stored.FindRouteType(row.name), row, true);
        }
    }
}

TEST_F(DefaultTypesTest, FirstRunLineTypesOverwriteAUserTypeOfTheSameNameInItsPlace)
{
    m_pApp->GetTrackTypes();
    CTrackStyle mine;
    mine.SetName(u"my trail");
    m_pApp->SaveTrackType(&mine);
    // The same object is saved again under a second name and both types are then in the list, so
    // saving goes by the name and not by the object.
    mine.SetName(u"highway");
    // Colour and pattern both differ from the built-in "Highway", so a value that was not
    // overwritten shows up in the last check.
    mine.SetColor(0xFF123456);
    mine.SetPattern(3);
    m_pApp->SaveTrackType(&mine);

    CreateDefaultLineTypes();
    const std::vector<std::string> names = Names(m_pApp->GetTrackTypes());
    // 12 built-in types and "my trail" make 13. "highway" is matched without regard to case; if it
    // were not, there would be 14.
    ASSERT_EQ(names.size(), 13u);
    EXPECT_EQ(names[0], "my trail");
    // The type keeps its second place in the list but takes the spelling of the built-in name.
    EXPECT_EQ(names[1], "Highway");
    ExpectLineType(m_pApp->FindTrackType(u"Highway"), kLineTypes[0]);
}

TEST_F(DefaultTypesTest, TheFirstRunEndsByStoringTheLineTypes)
{
    m_pApp->FirstRun();
    // Rows 11 and 12 are the last track type and the first route type, so one type of each list is
    // checked.
    ExpectLineType(m_pApp->FindTrackType(u"Border"), kLineTypes[11]);
    ExpectLineType(m_pApp->FindRouteType(u"Route"), kLineTypes[12]);
}

namespace {
// An index outside the table gives "(none)" instead of a read past its end, and a type without a
// symbol then fails with a readable text.
std::string SymbolName(int32_t nIndex)
{
    return nIndex >= 0 && nIndex < kSymbolTableRowCount ? g_SymbolTable[nIndex].pszName : "(none)";
}

// Pairs each type with the table row its index points at, in list order. One comparison of the
// result therefore covers order, names and symbols.
std::vector<std::pair<std::string, std::string>> StoredWaypointTypes(CSolvantricApp& app)
{
    std::vector<std::pair<std::string, std::string>> types;
    CTypedPtrList<CPtrList, CWaypointStyle*>* pList = app.GetWaypointTypes();
    for (POSITION pos = pList->GetHeadPosition(); pos;) {
        const CWaypointStyle* pStyle = pList->GetNext(pos);
        types.emplace_back(U8(pStyle->m_strName), SymbolName(pStyle->GetSymbolIndex()));
    }
    return types;
}

// The type's name is on the left and the symbol's row name on the right. They often differ, as
// with "Food" and "Fast Food". The order counts, because the list in memory is compared pair by
// pair.
const std::vector<std::pair<std::string, std::string>> kGeneralTypes = {
    {"Airport", "Airport"},
    {"Anchor", "Anchor"},
    {"Boat Ramp", "Boat Ramp"},
    {"Bridge", "Bridge"},
    {"Building", "Building"},
    {"Buoy", "City (Small)"}, // the newer Garmin handhelds have no buoy: their default symbol
    {"Campground", "Campground"},
    {"Car", "Car"},
    {"Food", "Fast Food"},
    {"Fishing", "Fishing Area"},
    {"Flag", "Flag, Red"},
    {"Forest", "Forest"},
    {"Gas", "Gas Station"},
    {"Geocache", "Geocache"},
    {"Geocache Found", "Geocache Found"},
    {"Hunting", "Hunting Area"},
    {"Information", "Information"},
    {"Mine", "Mine"},
    {"Oil Field", "Oil Field"},
    {"Park", "Park"},
    {"Parking", "Parking Area"},
    {"Waypoint", "Pin, Red"},
    {"House", "Residence"},
    {"Restaurant", "Restaurant"},
    {"Photo", "Scenic Area"},
    {"Tower", "Tall Tower"},
    {"Danger", "Danger Area"},
    {"Summit", "Summit"},
    {"Trailhead", "Trail Head"},
};

// A list of its own and not a subset of the general one: "Deer" and "Wreck" occur only here, and
// the shared names point at other rows. "Campground" is in both lists, which the check of the last
// used type relies on.
const std::vector<std::pair<std::string, std::string>> kMarineTypes = {
    {"Waypoint", "diamond,blue"},
    {"Building", "house"},
    {"Car", "car"},
    {"Store", "store"},
    {"Gas", "gas"},
    {"Restaurant", "forkandspoon"},
    {"Airport", "plane"},
    {"Flag", "flag"},
    {"Summit", "mountains"},
    {"Campground", "campsite"},
    {"Deer", "deer"},
    {"Tracks", "deertracks"},
    {"Tree Stand", "treestand"},
    {"Bridge", "bridge"},
    {"Danger", "skullandcrossbones"},
    {"Fish", "fish"},
    {"Dive Site", "diveflag"},
    {"Wreck", "wreck"},
    {"Marina", "anchor"},
    {"Boat", "boat"},
    {"Boat Ramp", "boatramp"},
    {"Buoy", "flagbuoy"},
    {"Dam", "dam"},
    {"Dock", "pier"},
};
} // namespace

TEST_F(DefaultTypesTest, TheReceiverSymbolSetChoosesTheBuiltInList)
{
    const struct
    {
        const char* what;
        // When this is false the symbol set beside it is not used, and the family that SetUp put
        // into the registry decides.
        bool bReceiver;
        uint32_t nSymbolSet;
        const std::vector<std::pair<std::string, std::string>>* pExpected;
    } cases[] = {
        {"no receiver, family chosen at start-up", false, 0, &kGeneralTypes},
        {"a newer Garmin handheld", true, SYMBOL_FAMILY_GARMIN_NEWER, &kGeneralTypes},
        {"a marine receiver", true, SYMBOL_FAMILY_LOWRANCE, &kMarineTypes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new application and empty settings, so the fixture is taken down and
        // set up by hand. TearDown has to come first, since SetUp would otherwise save this
        // fixture's own application as the previous one.
        TearDown();
        SetUp();
        if (c.bReceiver)
            SelectReceiver(c.nSymbolSet);
        CreateDefaultWaypointTypes();
        EXPECT_EQ(StoredWaypointTypes(*m_pApp), *c.pExpected);
        CString strLastType;
        m_pApp->GetPreferences().GetSettingString(u"LastWaypoint", u"Type", strLastType);
        // The same type is preselected for both lists, although it stands seventh in the general
        // one and tenth in the marine one.
        EXPECT_EQ(U8(strLastType), "Campground");
        // Written to the settings as well: a fresh registry loads the same types.
        CTypeRegistry stored;
        std::vector<std::string> expectedNames;
        for (const auto& type : *c.pExpected)
            expectedNames.push_back(type.first);
        std::vector<std::string> storedNames = Names(stored.GetWaypointTypes());
        // Both sides are sorted, so this check covers which types were stored and leaves their
        // order open.
        std::sort(expectedNames.begin(), expectedNames.end());
        std::sort(storedNames.begin(), storedNames.end());
        EXPECT_EQ(storedNames, expectedNames);
    }
}

TEST_F(DefaultTypesTest, ASymbolTheFamilyLacksGivesTheFamilysDefaultSymbol)
{
    SelectReceiver(SYMBOL_FAMILY_MAGELLAN);
    CreateDefaultWaypointTypes();
    // The row is asked for and not written down, so the test does not depend on where it stands in
    // the table.
    const int32_t nDefault = m_registry.GetDefaultSymbolIndex(SYMBOL_FAMILY_MAGELLAN);
    CTypedPtrList<CPtrList, CWaypointStyle*>* pList = m_pApp->GetWaypointTypes();
    // All 29 general types are there: a type whose symbol the family lacks is kept and not
    // dropped.
    ASSERT_EQ(pList->GetCount(), static_cast<INT_PTR>(kGeneralTypes.size()));
    const struct
    {
        const char16_t* type;
        // "Airport" has a row in this family. "Pin, Red" and "Trail Head" have none, so both types
        // end at the same default.
        const char* symbol; // the row the type points at
    } cases[] = {
        {u"Airport", "Airport"},
        {u"Waypoint", "Default"},
        {u"Trailhead", "Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.type));
        const CWaypointStyle* pStyle = m_pApp->FindWaypointType(c.type);
        ASSERT_NE(pStyle, nullptr);
        EXPECT_EQ(SymbolName(pStyle->GetSymbolIndex()), c.symbol);
    }
    // The name of a row alone does not show which row it is. Comparing the index ties it to the
    // default of this family.
    EXPECT_EQ(m_pApp->FindWaypointType(u"Waypoint")->GetSymbolIndex(), nDefault);
}

TEST_F(DefaultTypesTest, AUserTypeOfABuiltInNameTakesEveryBuiltInValueInItsPlace)
{
    m_pApp->GetWaypointTypes();
    CWaypointStyle mine;
    // Not a built-in name, so this type has to survive unchanged at the head of the list.
    mine.SetName(u"Blind");
    m_pApp->SaveWaypointType(&mine);
    mine.SetName(u"waypoint");
    // Both the kind of symbol and the index are set away from the built-in values, so both have to
    // be replaced.
    mine.SetSymbolType(SYMBOL_TYPE_GLYPH);
    mine.SetSymbolIndex(5);
    m_pApp->SaveWaypointType(&mine);

    CreateDefaultWaypointTypes();
    const auto types = StoredWaypointTypes(*m_pApp);
    // 29 built-in types and "Blind" make 30, because "waypoint" was matched to "Waypoint" without
    // regard to case.
    ASSERT_EQ(types.size(), kGeneralTypes.size() + 1);
    EXPECT_EQ(types[0].first, "Blind");
    EXPECT_EQ(types[1], (std::pair<std::string, std::string>{"Waypoint", "Pin, Red"}));
    const CWaypointStyle* pWaypoint = m_pApp->FindWaypointType(u"Waypoint");
    // The pairs above look only at the index. A type that got the new index but stayed a glyph
    // would pass them, so the kind is checked on its own.
    EXPECT_EQ(pWaypoint->GetSymbolType(), SYMBOL_TYPE_SYMBOL);
}
