// Symbol look-ups under several receiver families, the defaults, the supported list and the
// user's symbol-to-type map.

#include "SymbolTestSupport.h"
#include "common/TestSupport.h"

#include "foundation/Errors.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

namespace {

// Names and row numbers in these tests are tied to the fixed symbol table: inserting or moving a
// row shifts the expected numbers.
class SymbolRegistryTest : public SymbolRegistryFixture
{
protected:
    std::string NameOf(int32_t nIndex)
    {
        CString strName;
        registry.GetSymbolName(nIndex, strName);
        return Utf8(strName);
    }
};

TEST_F(SymbolRegistryTest, NamesResolveInTheCurrentFamilyFirst)
{
    // The whole name is tried in the current family, then in the table at large, ignoring case.
    // After that comes the part before the comma, and last the default. "Airport,Big" under
    // Lowrance isn't found whole, and "Airport" isn't a Lowrance name, so it ends at row 0.
    const struct
    {
        uint32_t family;
        const char16_t* name;
        int32_t row;
    } cases[] = {
        {SYMBOL_FAMILY_GARMIN_NEWER, u"Airport", 0},
        {SYMBOL_FAMILY_GARMIN_RINO, u"airport", 0},
        {SYMBOL_FAMILY_MAGELLAN, u"Airport", 244},
        {SYMBOL_FAMILY_MAGELLAN, u"PARK", 266},
        {SYMBOL_FAMILY_GARMIN_NEWER, u"Park", 84}, // Garmin's, not Magellan's
        {SYMBOL_FAMILY_LOWRANCE, u"cross,blue", 318},
        {SYMBOL_FAMILY_LOWRANCE_HDS, u"cross,blue", 313},
        {SYMBOL_FAMILY_GARMIN_NEWER, u"cross,blue", 313},    // no family has it: the first row
        {SYMBOL_FAMILY_GARMIN_NEWER, u"Water Hydrant", 130}, // in no family at all
        {SYMBOL_FAMILY_LOWRANCE, u"diamond,purple", 317},    // the part before the comma
        {SYMBOL_FAMILY_LOWRANCE, u"Airport,Big", 0},
        {SYMBOL_FAMILY_GARMIN_NEWER, u",blue", 31},           // default: City (Small)
        {SYMBOL_FAMILY_MAGELLAN, u"No Such Symbol", 240},     // default: Default
        {SYMBOL_FAMILY_GARMIN_NEWER, u"Active Waypoint", 31}, // outside every search
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.name)));
        registry.SetGPSFamily(c.family);
        EXPECT_EQ(c.row, registry.GetSymbolIndexFromName(c.name));
    }
    // An empty name gives -1, meaning no symbol, whereas an unknown name gives the default.
    EXPECT_EQ(-1, registry.GetSymbolIndexFromName(_T("")));
}

TEST_F(SymbolRegistryTest, SupportedNamesStayInTheCurrentFamily)
{
    // The supported look-up never leaves the family. "Water Hydrant" and "diamond" exist at rows
    // 130 and 317, but neither is Magellan's, so both names end at Magellan's default, row 240.
    // Here an empty name gives the default too, not -1.
    registry.SetGPSFamily(SYMBOL_FAMILY_MAGELLAN);
    EXPECT_EQ(244, registry.GetSupportedSymbolIndexFromName(_T("airport")));
    EXPECT_EQ(240, registry.GetSupportedSymbolIndexFromName(_T("Water Hydrant")));
    EXPECT_EQ(240, registry.GetSupportedSymbolIndexFromName(_T("diamond,purple")));
    EXPECT_EQ(240, registry.GetSupportedSymbolIndexFromName(_T("")));
}

TEST_F(SymbolRegistryTest, EachFamilyHasItsDefaultSymbol)
{
    // The last case is a value that isn't one of the known families; it gets "Waypoint" as well.
    const struct
    {
        uint32_t family;
        const char* name;
        uint16_t code;
    } cases[] = {
        {SYMBOL_FAMILY_MAGELLAN, "Default", 97},
        {SYMBOL_FAMILY_LOWRANCE_28, "Waypoint", 0},
        {SYMBOL_FAMILY_LOWRANCE_HDS_SUBSET, "diamond,blue", 10000},
        {SYMBOL_FAMILY_GARMIN_OLDER, "City (Small)", 8198},
        {SYMBOL_FAMILY_GARMIN_MARINE, "Waypoint", 18},
        {SYMBOL_FAMILY_GARMIN_AVIATION, "Waypoint", 18},
        {SYMBOL_FAMILY_LOWRANCE_HDS, "diamond,blue", 10000},
        {SYMBOL_FAMILY_LOWRANCE, "diamond,blue", 10000},
        {SYMBOL_FAMILY_GARMIN_NEWER, "City (Small)", 8198},
        {SYMBOL_FAMILY_GARMIN_RINO, "Waypoint", 18},
        {0x12345678, "Waypoint", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // The default is asked for by family, but the name look-up takes no family and falls back
        // to the current one, so both must be the same for the invalid indexes below. Row 402 is
        // the last valid one, so 403 is the first index past the table.
        registry.SetGPSFamily(c.family);
        const int32_t nDefault = registry.GetDefaultSymbolIndex(c.family);
        EXPECT_EQ(c.name, NameOf(nDefault));
        EXPECT_EQ(c.code, registry.GetGPSCodeFromSymbolIndex(nDefault, true, c.family));
        // Every invalid index stands for the default.
        for (int32_t nInvalid : {-1, -400, 403, 404, 100000})
            EXPECT_EQ(c.name, NameOf(nInvalid)) << nInvalid;
    }
}

TEST_F(SymbolRegistryTest, UidsPreferTheCurrentFamily)
{
    // Rows can share a uid, and then the current family decides: 356 is a fishing symbol for some
    // Garmin families and a letter for the marine and aviation ones.
    const struct
    {
        uint32_t family;
        int32_t uid;
        const char* name;
    } cases[] = {
        {SYMBOL_FAMILY_GARMIN_OLDER, 356, "Fishing Hot Spot Facility"},
        {SYMBOL_FAMILY_GARMIN_NEWER, 356, "Fishing Hot Spot Facility"},
        {SYMBOL_FAMILY_GARMIN_RINO, 356, "Fishing Hot Spot Facility"},
        {SYMBOL_FAMILY_GARMIN_MARINE, 356, "Letter A, Blue"},
        {SYMBOL_FAMILY_GARMIN_AVIATION, 356, "Letter A, Blue"},
        {SYMBOL_FAMILY_MAGELLAN, 356, "Fishing Hot Spot Facility"}, // neither: the first row
        {SYMBOL_FAMILY_MAGELLAN, 200, "Geocache"},
        {SYMBOL_FAMILY_MAGELLAN, 77777, "Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        registry.SetGPSFamily(c.family);
        const int32_t nIndex = registry.GetSymbolIndexFromUID(c.uid);
        EXPECT_EQ(c.name, NameOf(nIndex));
        // The unknown uid ends at the default symbol, which has a uid of its own, so the way back
        // can't be checked for it.
        if (c.uid != 77777) {
            EXPECT_EQ(c.uid, registry.GetUIDFromSymbolIndex(nIndex));
        }
    }
    EXPECT_NE(std::string::npos, Utf8(ReadMessageLog()).find("GetSymbolIndexFromUID unknown uid 77777"));
}

TEST_F(SymbolRegistryTest, ReceiverCodesFindTheFirstRowOfTheFamilyOrSayTheyAreNew)
{
    // The return value says whether the current family has the code. When it doesn't, the row
    // still comes from another family or, failing that, is the default: for Magellan, 8198 gives
    // row 31 and 4321 gives row 240.
    const struct
    {
        uint32_t family;
        int32_t code;
        bool inFamily;
        int32_t row;
    } cases[] = {
        {SYMBOL_FAMILY_GARMIN_NEWER, 16384, true, 0},
        {SYMBOL_FAMILY_GARMIN_NEWER, 8296, false, 146}, // the shared code reads as Circle, Blue
        {SYMBOL_FAMILY_GARMIN_AVIATION, 8296, true, 146},
        {SYMBOL_FAMILY_GARMIN_NEWER, 8282, false, 130},
        {SYMBOL_FAMILY_LOWRANCE, 10031, true, 319},
        {SYMBOL_FAMILY_LOWRANCE_HDS, 10031, true, 354},
        {SYMBOL_FAMILY_LOWRANCE, 10000, true, 316},
        {SYMBOL_FAMILY_LOWRANCE_HDS, 10000, true, 310},
        {SYMBOL_FAMILY_MAGELLAN, 24929, true, 266},
        {SYMBOL_FAMILY_MAGELLAN, 24929 + 65536, true, 266}, // compared as 16 bits
        {SYMBOL_FAMILY_MAGELLAN, 8198, false, 31},
        {SYMBOL_FAMILY_MAGELLAN, 4321, false, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        registry.SetGPSFamily(c.family);
        // -2 is a value that no case expects, so a match proves that the call wrote the index even
        // when it returned false.
        int32_t nIndex = -2;
        EXPECT_EQ(c.inFamily, registry.GetSymbolIndexFromGPSCode(c.code, nIndex));
        EXPECT_EQ(c.row, nIndex);
    }
    // The two failures are logged differently: "new" for a code that another family has, "unknown"
    // for one that no row has.
    const std::string log = Utf8(ReadMessageLog());
    EXPECT_NE(std::string::npos, log.find("new symbol 8198"));
    EXPECT_NE(std::string::npos, log.find("GetSymbolIndexFromGPSCode unknown symbol 4321"));
}

TEST_F(SymbolRegistryTest, LowranceFileIconsResolveWithinTheirFamily)
{
    // A Garmin family is current on purpose: the rows found below must come from the family passed
    // in or from the Lowrance ones, not from the current one.
    registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
    int32_t nIndex = -2;
    EXPECT_TRUE(registry.GetSymbolIndexFromLowranceUSR23(10031, SYMBOL_FAMILY_LOWRANCE_HDS, nIndex));
    EXPECT_EQ(354, nIndex);
    // 16384 is Airport's code in the Garmin family, so it isn't found among the HDS rows. The
    // fallback is the current family's default, City (Small) at row 31.
    EXPECT_FALSE(registry.GetSymbolIndexFromLowranceUSR23(16384, SYMBOL_FAMILY_LOWRANCE_HDS, nIndex));
    EXPECT_EQ(31, nIndex);

    // This format takes no family argument and searches the Lowrance rows whatever family is
    // current.
    EXPECT_TRUE(registry.GetSymbolIndexFromLowranceUSR45(2, nIndex));
    EXPECT_EQ(318, nIndex);
    EXPECT_TRUE(registry.GetSymbolIndexFromLowranceUSR45(0, nIndex)); // not row 1 with its own 0
    EXPECT_EQ(316, nIndex);
    EXPECT_FALSE(registry.GetSymbolIndexFromLowranceUSR45(107, nIndex)); // only a Garmin row has it
    EXPECT_EQ(31, nIndex);

    // The way back depends on the current family. Airport isn't a Lowrance symbol, so it gets the
    // code of "diamond,blue", which is 0.
    registry.SetGPSFamily(SYMBOL_FAMILY_LOWRANCE);
    EXPECT_EQ(2, registry.GetLowranceUSR45CodeFromSymbolIndex(318));
    EXPECT_EQ(0, registry.GetLowranceUSR45CodeFromSymbolIndex(0)); // Airport: the default's code
    EXPECT_EQ(69, registry.GetLowranceUSR45CodeFromSymbolIndex(402));
}

TEST_F(SymbolRegistryTest, CodesForAnotherFamilyUseTheSameNameOrTheDefault)
{
    // Without keep, a row outside the current family is replaced by the row of the same name in
    // it, or by the default if there is none; with keep, the row's own code is returned. Row 0
    // asked for Magellan under Garmin ends at 8198, the current family's default code, not at
    // Magellan's 97.
    const struct
    {
        uint32_t current;
        int32_t index;
        bool keep;
        uint32_t mask;
        uint16_t code;
    } cases[] = {
        {SYMBOL_FAMILY_MAGELLAN, 0, false, SYMBOL_FAMILY_MAGELLAN, 101}, // Airport's Magellan twin
        {SYMBOL_FAMILY_MAGELLAN, 8, false, SYMBOL_FAMILY_MAGELLAN, 97},  // Bank: none, the default
        {SYMBOL_FAMILY_MAGELLAN, 8, true, SYMBOL_FAMILY_MAGELLAN, 6},    // kept as it is
        {SYMBOL_FAMILY_GARMIN_NEWER, 244, false, SYMBOL_FAMILY_GARMIN_NEWER, 16384},
        {SYMBOL_FAMILY_GARMIN_NEWER, 244, false, 0, 16384},                   // 0: the current family
        {SYMBOL_FAMILY_GARMIN_NEWER, 0, false, SYMBOL_FAMILY_MAGELLAN, 8198}, // twin searched in current
        {SYMBOL_FAMILY_GARMIN_NEWER, 0, true, SYMBOL_FAMILY_MAGELLAN, 16384},
        {SYMBOL_FAMILY_GARMIN_NEWER, 130, false, SYMBOL_FAMILY_GARMIN_NEWER, 8198},
        {SYMBOL_FAMILY_GARMIN_NEWER, 130, true, SYMBOL_FAMILY_GARMIN_NEWER, 8282},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The mask alone doesn't settle the result, because names and defaults are looked up in
        // the current family.
        registry.SetGPSFamily(c.current);
        EXPECT_EQ(c.code, registry.GetGPSCodeFromSymbolIndex(c.index, c.keep, c.mask));
    }
}

TEST_F(SymbolRegistryTest, TheSupportedListHoldsTheFamilysRowsInOrder)
{
    // The last family matches no row, so its list is empty and the loop is skipped; even index 0
    // must then throw.
    const struct
    {
        uint32_t family;
        int32_t count;
    } cases[] = {{SYMBOL_FAMILY_MAGELLAN, 42},
                 {SYMBOL_FAMILY_GARMIN_AVIATION, 168},
                 {SYMBOL_FAMILY_GARMIN_NEWER, 154},
                 {SYMBOL_FAMILY_LOWRANCE, 70},
                 {0x00000001, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        registry.SetGPSFamily(c.family);
        ASSERT_EQ(c.count, registry.GetSupportedSymbolCount());
        // Starts at -1 so that row 0 can come first. Strictly rising rows prove both the order and
        // that there are no duplicates.
        int32_t nPrevious = -1;
        for (int32_t i = 0; i < c.count; ++i) {
            const int32_t nIndex = registry.GetSupportedSymbolIndex(i);
            EXPECT_GT(nIndex, nPrevious);
            // Row 130, Water Hydrant, belongs to no family, so it may not turn up in any list.
            EXPECT_NE(130, nIndex);
            EXPECT_TRUE(g_SymbolTable[nIndex].nFamilyMask & c.family);
            nPrevious = nIndex;
        }
        // The count is the first index past the end, and it throws instead of falling back to the
        // default.
        EXPECT_AFX_THROW(registry.GetSupportedSymbolIndex(c.count), CInternalErrorException*);
    }
}

TEST_F(SymbolRegistryTest, GeocacheSymbolsAreGarminsOrTheCurrentDefault)
{
    // The functions below are static, but their fallback depends on this current family.
    registry.SetGPSFamily(SYMBOL_FAMILY_MAGELLAN);
    for (uint32_t nSet : {SYMBOL_FAMILY_GARMIN_OLDER, SYMBOL_FAMILY_GARMIN_MARINE, SYMBOL_FAMILY_GARMIN_AVIATION,
                          SYMBOL_FAMILY_GARMIN_NEWER, SYMBOL_FAMILY_GARMIN_RINO}) {
        EXPECT_EQ(200, CSymbolRegistry::GetDefaultGeocacheSymbolUID(nSet));
        EXPECT_EQ(201, CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(nSet));
    }
    // Not the Lowrance default of the set asked about: Magellan's, which is current.
    EXPECT_EQ(149, CSymbolRegistry::GetDefaultGeocacheSymbolUID(SYMBOL_FAMILY_LOWRANCE));
    // Found and not found geocaches differ for Garmin alone, as 201 and 200; elsewhere both give
    // the same default.
    EXPECT_EQ(149, CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(SYMBOL_FAMILY_LOWRANCE));
}

TEST_F(SymbolRegistryTest, TypesFallBackToTheTableAndPersistUnderTheSymbolName)
{
    CString strType;
    // The user has set no type for this row, so the type comes from the table, where City (Small)
    // is a "Town".
    registry.GetTypeFromSymbol(31, strType);
    EXPECT_EQ("Town", Utf8(strType));

    // Changes the type of this one row in memory, and stores it in the profile under the symbol's
    // name, not its row number.
    registry.SetTypeForSymbol(0, _T("Runway"));
    registry.GetTypeFromSymbol(0, strType);
    EXPECT_EQ("Runway", Utf8(strType));
    EXPECT_EQ("Runway", Utf8(GetPreferenceProfile()->GetProfileString(_T("SymbolToType"), _T("Airport"))));
    registry.GetTypeFromSymbol(244, strType);
    EXPECT_EQ("Airport", Utf8(strType)); // until the next start

    registry.SetTypeForSymbol(313, _T("Crossing Point"));

    // The next start reads the type for both rows named "Airport" and both "cross,blue".
    CSymbolRegistry next;
    // Initialize reads the profile by name, so rows that share a name now share the type too,
    // which they didn't in the registry that set it.
    next.Initialize();
    for (int32_t nIndex : {0, 244}) {
        next.GetTypeFromSymbol(nIndex, strType);
        EXPECT_EQ("Runway", Utf8(strType)) << nIndex;
    }
    next.GetTypeFromSymbol(318, strType);
    EXPECT_EQ("Crossing Point", Utf8(strType));

    // An empty type removes the user's entry and brings back the table's. Together with the same
    // call for "cross,blue" at the end, it also keeps these entries from reaching later tests.
    next.SetTypeForSymbol(0, _T(""));
    next.GetTypeFromSymbol(0, strType);
    EXPECT_EQ("Airport", Utf8(strType));
    next.SetTypeForSymbol(313, _T(""));
}

TEST(SymbolRegistryBeforeInitialize, EveryIndexIsTheDefaultAndNoSymbolIsSupported)
{
    CSymbolRegistry registry;
    EXPECT_EQ(0, registry.GetSupportedSymbolCount());
    CString strName;
    registry.GetSymbolName(0, strName);
    // Before initialisation no row counts as valid, so even row 0 gives the default's name. The
    // expected text is read straight from the table to avoid the function under test.
    EXPECT_EQ(CString(g_SymbolTable[registry.GetDefaultSymbolIndex(CSymbolRegistry::GetGPSFamily())].pszName), strName);
    EXPECT_EQ(registry.GetSymbolIndexFromName(_T("Airport")) == 0, true); // the table itself is usable
}

TEST(SymbolRegistryWithoutMainWindow, InitializeReportsAndLoadsNothing)
{
    // The test depends on this: a main window left over from an earlier test would let Initialize
    // load everything.
    ASSERT_EQ(nullptr, AfxGetMainWnd());
    CSymbolRegistry registry;
    // Without a main window it doesn't throw. It writes to the log and leaves the registry as it
    // was, with no list and no strip, so row 0 still isn't "Airport".
    registry.Initialize();
    EXPECT_EQ(0, registry.GetSupportedSymbolCount());
    EXPECT_EQ(nullptr, registry.GetSymbolStripImage());
    CString strName;
    registry.GetSymbolName(0, strName);
    EXPECT_NE("Airport", Utf8(strName));
    EXPECT_NE(std::string::npos, Utf8(ReadMessageLog()).find("CSymbolRegistry::Initialize"));
}

TEST(SymbolRegistryWithoutMainWindow, TheCatalogueAloneKeepsNamesAndTheUsersTypes)
{
    CWinApp app{_T("SymbolTest")};
    ASSERT_EQ(nullptr, AfxGetMainWnd());
    {
        // The first registry stores the user's type and is gone before the second one starts, so
        // the value can reach the second only through the profile.
        CSymbolRegistry registry;
        registry.InitializeCatalogue();
        registry.SetTypeForSymbol(registry.GetSymbolIndexFromName(_T("Anchor")), _T("Harbour"));
    }
    CSymbolRegistry registry;
    // Set to another family first, to show that InitializeCatalogue puts the newer Garmin family
    // back.
    registry.SetGPSFamily(SYMBOL_FAMILY_MAGELLAN);
    registry.InitializeCatalogue();
    EXPECT_EQ(SYMBOL_FAMILY_GARMIN_NEWER, CSymbolRegistry::GetGPSFamily());
    EXPECT_GT(registry.GetSupportedSymbolCount(), 0);
    // The catalogue brings the names, types and supported list but no pictures, which is why it
    // needs no main window.
    EXPECT_EQ(nullptr, registry.GetSymbolStripImage());
    // The first two types come from the table and equal the names; the third is the one the
    // earlier registry stored.
    const struct
    {
        const char16_t* name;
        const char* type;
    } cases[] = {
        {u"Parking Area", "Parking Area"},
        {u"Scenic Area", "Scenic Area"},
        {u"Anchor", "Harbour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.name)));
        const int32_t nIndex = registry.GetSymbolIndexFromName(c.name);
        CString strText;
        registry.GetSymbolName(nIndex, strText);
        EXPECT_EQ(Utf8(CString(c.name)), Utf8(strText));
        registry.GetTypeFromSymbol(nIndex, strText);
        EXPECT_EQ(c.type, Utf8(strText));
    }
    // Removes the stored type, so that later tests find the table's own again.
    registry.SetTypeForSymbol(registry.GetSymbolIndexFromName(_T("Anchor")), _T(""));
}

TEST(SymbolRegistryInstall, TheInstalledRegistryIsFoundUntilReplaced)
{
    CSymbolRegistry registry;
    CSymbolRegistry* pPrevious = SetSymbolRegistry(&registry);
    EXPECT_EQ(&registry, GetSymbolRegistry());
    // Installing returns the registry that was replaced. The call both checks this and takes the
    // local registry out before it is destroyed.
    EXPECT_EQ(&registry, SetSymbolRegistry(pPrevious));
}

} // namespace
