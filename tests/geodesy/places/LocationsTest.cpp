/*
 * Checks the location tree, the datum and format lists derived from it, the table of capitals, and
 * the lookups from the system locale to a nation. Some tests use fixed cases, others walk
 * g_LocationTable or g_CapitalTable row by row to prove rules that new rows must keep too. The
 * parts build on one another: a name leads to a code, a code to its parent, datums and formats,
 * and a nation's id to a name that may have a capital. The locale tests change environment
 * variables of the whole process, so they do it through a scoped object that restores them.
 */
#include "geodesy/Locations.h"

#include "common/Utf8Text.h"
#include "geodesy/PositionValidation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Starts from an empty array, so the result holds just what GetLocationDatumCodes adds, in the
// order in which it adds it.
std::vector<UINT> DatumCodes(UINT nLocationCode)
{
    CUIntArray arrCodes;
    GetLocationDatumCodes(arrCodes, nLocationCode);
    return std::vector<UINT>(arrCodes.GetData(), arrCodes.GetData() + arrCodes.GetSize());
}

TEST(LocationCode, PacksTheFirstLetterIntoTheHighestOccupiedByte)
{
    // The letters w, r, l and d are 0x77, 0x72, 0x6C and 0x64 and fill four bytes from the top
    // down. A shorter code leaves the upper bytes zero, so "de" is 0x6465 and not 0x64650000.
    EXPECT_EQ(LocationCode("wrld"), 0x77726C64u);
    EXPECT_EQ(LocationCode("afr"), 0x616672u);
    EXPECT_EQ(LocationCode("de"), 0x6465u);
}

TEST(LocationTable, IsATreeRootedAtTheWorldWithParentsFirst)
{
    EXPECT_EQ(U8(g_LocationTable[0].name), "World");
    EXPECT_EQ(g_LocationTable[0].parent, 0u);
    // Filled in table order while the loop runs, so a parent is found here only if its row came
    // earlier. Sorting the table by name or code could therefore break this test.
    std::set<UINT> seen;
    for (const LocationRecord& row : g_LocationTable) {
        SCOPED_TRACE(U8(row.name));
        // The world is the root and has parent 0, which is no row's code, so it is left out of the
        // parent check.
        if (row.code != LocationCode("wrld")) {
            EXPECT_TRUE(seen.count(row.parent) == 1) << "parent not listed before its child";
        }
        seen.insert(row.code);
        const bool bKnownKind = row.kind == LOCATION_KIND_WORLD || row.kind == LOCATION_KIND_REGION ||
                                row.kind == LOCATION_KIND_COUNTRY || row.kind == LOCATION_KIND_GRIDS;
        EXPECT_TRUE(bKnownKind);
        // Every row's datums can be listed: each location of the tree has a datum list.
        EXPECT_FALSE(DatumCodes(row.code).empty());
    }
}

struct ParentCase
{
    UINT code;
    UINT parent;
};

TEST(GetLocationParent, TakesTheFirstRowWithTheCode)
{
    // A result of 0 has two meanings: "wrld" gives it because it is the root, "usal" and 0 because
    // no parent is found for them. A caller that needs to tell these apart must look at the code
    // it passed in.
    const ParentCase kCases[] = {
        {LocationCode("am"), LocationCode("asia")},
        {LocationCode("tr"), LocationCode("asia")},
        {LocationCode("az"), LocationCode("asia")},
        {LocationCode("de"), LocationCode("eur")},
        {LocationCode("aus3"), LocationCode("aus")},
        {LocationCode("esca"), LocationCode("afr")},
        {LocationCode("nzch"), LocationCode("oce")},
        {LocationCode("afr"), LocationCode("wrld")},
        {LocationCode("wrld"), 0},
        {LocationCode("usal"), 0},
        {0, 0},
    };
    for (const ParentCase& c : kCases)
        EXPECT_EQ(GetLocationParent(c.code), c.parent) << U8(GetLocationName(c.code)) << " " << c.code;
}

TEST(GetLocationParent, EveryLocationClimbsToTheWorld)
{
    for (const LocationRecord& row : g_LocationTable) {
        UINT nCode = row.code;
        int nSteps = 0;
        // The limit of 10 steps keeps a cycle in the table from hanging the test, and a code of 0
        // ends the climb when a parent is missing. For example, "esca" goes to "afr" and then to
        // "wrld" in two steps.
        while (nCode != LocationCode("wrld") && nCode != 0 && nSteps < 10) {
            nCode = GetLocationParent(nCode);
            ++nSteps;
        }
        EXPECT_EQ(nCode, LocationCode("wrld")) << U8(row.name);
    }
}

TEST(GetLocationCodeFromName, MatchesTheWholeNameWithCase)
{
    // The match is exact: another case, a trailing space or a shortened name gives 0, just as an
    // empty name does.
    EXPECT_EQ(GetLocationCodeFromName(_T("Germany")), LocationCode("de"));
    EXPECT_EQ(GetLocationCodeFromName(_T("germany")), 0u);
    EXPECT_EQ(GetLocationCodeFromName(_T("Germany ")), 0u);
    EXPECT_EQ(GetLocationCodeFromName(_T("German")), 0u);
    EXPECT_EQ(GetLocationCodeFromName(_T("")), 0u);
    EXPECT_EQ(GetLocationCodeFromName(_T("Cote d'Ivoire")), LocationCode("ci"));
    EXPECT_EQ(GetLocationCodeFromName(_T("GDA 2020 Grids")), LocationCode("aus4"));
    EXPECT_EQ(GetLocationCodeFromName(_T("Turkey")), LocationCode("tr"));
}

TEST(GetLocationName, GivesTheRowsNameOrNothing)
{
    EXPECT_EQ(U8(GetLocationName(LocationCode("de"))), "Germany");
    EXPECT_EQ(U8(GetLocationName(LocationCode("gs"))), "South Georgia and the South Sandwich Islands");
    EXPECT_EQ(U8(GetLocationName(LocationCode("wrld"))), "World");
    EXPECT_EQ(U8(GetLocationName(LocationCode("xx"))), "");
    EXPECT_EQ(U8(GetLocationName(0)), "");
    // Saved formats keep the name; it must lead back to the same code.
    for (const LocationRecord& row : g_LocationTable)
        EXPECT_EQ(GetLocationCodeFromName(GetLocationName(row.code)), row.code) << U8(row.name);
}

// A location code and the datum codes it must list, in the exact order expected.
struct DatumListCase
{
    UINT code;
    std::vector<UINT> expected;
};

TEST(GetLocationDatumCodes, PerformsTheGroupAndOwnStepsInOrder)
{
    // The European list opens with the two codes of the world, 6326 and 6322, and adds four more.
    // Locations combine such a group with codes of their own: "de" is this list followed by six
    // own codes, "uspr" puts its own 6139 before the US group, and "esca" has own codes without a
    // group.
    const std::vector<UINT> kEurope = {6326, 6322, 6258, 6230, 6668, 6231};
    const std::vector<UINT> kUS = {6326, 6322, 6269, 6267};
    const DatumListCase kCases[] = {
        {LocationCode("wrld"), {6326, 6322}},
        {LocationCode("afr"), {6326, 6322}},
        {LocationCode("eur"), kEurope},
        {LocationCode("us"), kUS},
        {LocationCode("usal"), kUS},
        {LocationCode("nn"), kUS},
        {LocationCode("usak"), {6326, 6322, 6269, 6267, 6136, 6137, 6138}},
        {LocationCode("uspr"), {6139, 6326, 6322, 6269, 6267}},
        {LocationCode("esca"), {6728, 1035, 1286}},
        {LocationCode("jm"), {6326, 6322, 6258, 6230, 6668, 6231, 6758, 6241, 6242}},
        {LocationCode("de"), {6326, 6322, 6258, 6230, 6668, 6231, 1078, 6746, 6178, 6314, 6745, 1081}},
        {LocationCode("uk"), {6326, 6322, 6258, 6230, 6668, 6231, 6277}},
        {LocationCode("bz"), {1070, 1071, 6326, 6322, 6267}},
        {LocationCode("mm"), {6326, 6322, 900006, 6240}},
        {LocationCode("ca"), {6326, 6322, 6269, 6140, 6609, 6267}},
        {LocationCode("ca6"), {6140, 1192, 1193, 1194, 1195, 1196, 1197, 1198}},
        {LocationCode("se1"), {6326, 6322, 6258, 6230, 6668, 6231, 6308}},
        {LocationCode("aus2"), {6203}},
        {LocationCode("hk"), {6326, 6322}},
        {LocationCode("sj"), kEurope},
        {LocationCode("ad"), kEurope},
        {LocationCode("rw"), {6326, 6322}},
        {LocationCode("xx"), {}},
        {0, {}},
    };
    for (const DatumListCase& c : kCases) {
        // Some of the codes, such as "usal" and "xx", need not have a name in the tree, so the
        // number is printed too.
        SCOPED_TRACE(U8(GetLocationName(c.code)) + " " + std::to_string(c.code));
        EXPECT_EQ(DatumCodes(c.code), c.expected);
    }
}

TEST(GetLocationDatumCodes, AppendsToWhatTheArrayHoldsAndNeverRepeatsACode)
{
    CUIntArray arrCodes;
    // A value put in beforehand shows that the call appends: 4242 stays at index 0 and the two
    // codes of the world bring the size to 3.
    arrCodes.Add(4242);
    GetLocationDatumCodes(arrCodes, LocationCode("wrld"));
    ASSERT_EQ(arrCodes.GetSize(), 3);
    EXPECT_EQ(arrCodes[0], 4242u);

    for (const LocationRecord& row : g_LocationTable) {
        const std::vector<UINT> codes = DatumCodes(row.code);
        // A set drops repeats, so equal sizes mean that the list holds no code twice. This matters
        // where a location's own codes overlap with those of its group.
        EXPECT_EQ(std::set<UINT>(codes.begin(), codes.end()).size(), codes.size()) << U8(row.name);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0u), 0) << U8(row.name);
    }
}

TEST(GetLocationDatumCodes, GroupsOtherThanTheParentFollowTheirOwnGroup)
{
    // The Indian Ocean territories list the Oceania group; Tonga the Africa group.
    EXPECT_EQ(DatumCodes(LocationCode("io")).front(), 6326u);
    const std::vector<UINT> kz = DatumCodes(LocationCode("kz"));
    // Guards the iterator arithmetic below, which would run past the end of a shorter list.
    ASSERT_GE(kz.size(), 6u);
    EXPECT_EQ(std::vector<UINT>(kz.begin(), kz.begin() + 6), (std::vector<UINT>{6326, 6322, 6258, 6230, 6668, 6231}));
    const std::vector<UINT> la = DatumCodes(LocationCode("la"));
    ASSERT_GE(la.size(), 3u);
    EXPECT_NE(la.front(), 6326u); // own codes before the group
    // With the group added last, the two codes of the world form the tail of the list instead of
    // its head.
    EXPECT_EQ(std::vector<UINT>(la.end() - 2, la.end()), (std::vector<UINT>{6326, 6322}));
}

TEST(AddDatumCode, SkipsZero)
{
    CUIntArray arrCodes;
    // Zero is dropped without an entry, so after both calls the array holds just 6326.
    AddDatumCode(arrCodes, 0);
    AddDatumCode(arrCodes, 6326);
    ASSERT_EQ(arrCodes.GetSize(), 1);
    EXPECT_EQ(arrCodes[0], 6326u);
}

// Pairs of kind and subcode, in the order in which the formats are offered.
typedef std::vector<std::pair<UINT, UINT>> FormatList;

// Copies the choices into plain pairs that can be compared and deletes each one on the way, since
// the array holds bare pointers that the caller must free.
FormatList FormatsFor(UINT nLocationCode, bool bNoLatLon)
{
    CFormatChoiceArray arrFormats;
    GetFormatsForLocation(nLocationCode, arrFormats, bNoLatLon);
    FormatList formats;
    for (INT_PTR i = 0; i < arrFormats.GetSize(); ++i) {
        formats.emplace_back(arrFormats[i]->kind, arrFormats[i]->subcode);
        delete arrFormats[i];
    }
    return formats;
}

struct FormatsCase
{
    UINT code;
    bool noLatLon;
    FormatList expected;
};

TEST(GetFormatsForLocation, OffersTheGenericFormatsAndTheUSForms)
{
    const std::pair<UINT, UINT> dd{LocationCode("equi"), LocationCode("dd")};
    const std::pair<UINT, UINT> dmm{LocationCode("equi"), LocationCode("dmm")};
    const std::pair<UINT, UINT> dms{LocationCode("equi"), LocationCode("dms")};
    const std::pair<UINT, UINT> utm{LocationCode("utm"), LocationCode("utm")};
    const std::pair<UINT, UINT> mgrs{LocationCode("utm"), LocationCode("mgrs")};
    const std::pair<UINT, UINT> usng{LocationCode("utm"), LocationCode("usng")};
    const std::pair<UINT, UINT> utmf{LocationCode("utm"), LocationCode("utmf")};
    // The three equi formats are the ones that noLatLon takes away: "us" offers six formats
    // without the flag and three with it. The last entry depends on the place, with usng for "us"
    // and utmf for "nn" and "usvi". The Australian grid sets in the list offer no generic format,
    // whatever the flag says.
    const FormatsCase kCases[] = {
        {LocationCode("us"), false, {dd, dmm, dms, utm, mgrs, usng}},
        {LocationCode("us"), true, {utm, mgrs, usng}},
        {LocationCode("de"), false, {dd, dmm, dms, utm, mgrs}},
        {LocationCode("nn"), false, {dd, dmm, dms, utm, mgrs, utmf}},
        {LocationCode("usvi"), true, {utm, mgrs, utmf}},
        {LocationCode("aus3"), false, {}},
        {LocationCode("aus1"), true, {}},
        // Grid-set codes that are no row of the tree keep the generic formats.
        {LocationCode("blm"), false, {dd, dmm, dms, utm, mgrs}},
        {LocationCode("xx"), false, {dd, dmm, dms, utm, mgrs}},
    };
    for (const FormatsCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << U8(GetLocationName(c.code)) << " " << c.code << " " << c.noLatLon);
        EXPECT_EQ(FormatsFor(c.code, c.noLatLon), c.expected);
    }
}

TEST(GetFormatsForLocation, AppendsWithoutClearingAndNeverAddsAlbers)
{
    CFormatChoiceArray arrFormats;
    // Of the two choices added by hand, the Albers one leaves no entry. "aus4" then adds nothing
    // and "uk" without latitude and longitude adds utm and mgrs, so the count is 1 + 0 + 2 = 3,
    // with the bng choice still first.
    AddFormatChoice(arrFormats, LocationCode("albr"), LocationCode("us"));
    AddFormatChoice(arrFormats, LocationCode("bng"), LocationCode("l4"));
    GetFormatsForLocation(LocationCode("aus4"), arrFormats, false);
    GetFormatsForLocation(LocationCode("uk"), arrFormats, true);
    ASSERT_EQ(arrFormats.GetSize(), 3);
    EXPECT_EQ(arrFormats[0]->kind, LocationCode("bng"));
    EXPECT_EQ(arrFormats[1]->subcode, LocationCode("utm"));
    EXPECT_EQ(arrFormats[2]->subcode, LocationCode("mgrs"));
    for (INT_PTR i = 0; i < arrFormats.GetSize(); ++i)
        delete arrFormats[i];
}

struct CapitalCase
{
    LPCTSTR country;
    const char* capital;
    double latitude;
    double longitude;
};

TEST(FindCountryCapital, FindsCountriesExactlyAndContinentsInAnyCase)
{
    // "United States" and "world" give nearly the same point, but 38.895153 and 38.8951527 differ
    // enough for EXPECT_DOUBLE_EQ to tell which entry answered. Oceania appears in two spellings
    // because continents are matched without regard to case.
    const CapitalCase kCases[] = {
        {_T("United States"), "Washington DC", 38.895153, -77.036222},
        {_T("Germany"), "Berlin", 52.518364, 13.390076},
        {_T("Japan"), "Tokyo", 35.6833, 139.7667},
        {_T("Balkans"), "Balkans", 42.698676, 23.324970},
        {_T("Oceania"), "Hawaii", 20.4591025, -158.065385},
        {_T("OCEANIA"), "Hawaii", 20.4591025, -158.065385},
        {_T("world"), "Washington", 38.8951527, -77.036222},
        {_T("Antarctica"), "Pole", -76.4555873, -36.8418074},
        {_T("central america"), "Lima", -18.34799, -81.3564},
    };
    for (const CapitalCase& c : kCases) {
        SCOPED_TRACE(U8(c.country));
        CString strCapital;
        double dLat = 0, dLon = 0;
        ASSERT_TRUE(FindCountryCapital(c.country, strCapital, dLat, dLon));
        EXPECT_EQ(U8(strCapital), c.capital);
        EXPECT_DOUBLE_EQ(dLat, c.latitude);
        EXPECT_DOUBLE_EQ(dLon, c.longitude);
    }
}

TEST(FindCountryCapital, LeavesTheOutputsAloneForUnknownNames)
{
    // "united states" fails here although "United States" is found above, since country names are
    // compared with case. "Europe" fails as well, unlike the other continent names tested above.
    for (LPCTSTR pszName : {_T("Europe"), _T("united states"), _T("Korea"), _T("Unknown Country"), _T("")}) {
        SCOPED_TRACE(U8(pszName));
        // Preset values make a stray write visible: a failed lookup must leave all three outputs
        // as they were, so a caller can put its defaults there first.
        CString strCapital = _T("kept");
        double dLat = 1.5, dLon = 2.5;
        EXPECT_FALSE(FindCountryCapital(pszName, strCapital, dLat, dLon));
        EXPECT_EQ(U8(strCapital), "kept");
        EXPECT_EQ(dLat, 1.5);
        EXPECT_EQ(dLon, 2.5);
    }
}

TEST(FindCountryCapital, AreasWithoutACapitalNameStillHaveAPosition)
{
    // The preset text must be replaced by an empty one here. The return value decides whether a
    // place was found, and an empty capital name does not mean failure.
    CString strCapital = _T("kept");
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(FindCountryCapital(_T("Hong Kong"), strCapital, dLat, dLon));
    EXPECT_EQ(U8(strCapital), "");
    EXPECT_NEAR(dLat, 22.3, 0.3);
    EXPECT_NEAR(dLon, 114.2, 0.3);
}

TEST(CapitalTable, EveryCapitalIsValidAndInsideItsCountrysBox)
{
    for (const CapitalRecord& row : g_CapitalTable) {
        SCOPED_TRACE(U8(row.country));
        CString strMessage;
        EXPECT_TRUE(ValidateLatLon(row.capitalLatitude, row.capitalLongitude, strMessage, __FILE__, __LINE__));
        // Four zeros stand for a row without a box, so there is nothing to compare the capital
        // with. The capital's own position is checked before this skip.
        const bool bNoBox =
            row.minLatitude == 0 && row.minLongitude == 0 && row.maxLatitude == 0 && row.maxLongitude == 0;
        if (bNoBox)
            continue;
        EXPECT_LE(row.minLatitude, row.capitalLatitude);
        EXPECT_GE(row.maxLatitude, row.capitalLatitude);
        // A box that crosses 180 degrees has its western edge at the larger number. With edges 170
        // and -170, both 175 and -175 lie inside, and each meets just one of the two conditions,
        // so they are joined with "or" there and with "and" otherwise.
        const bool bAcrossTheAntimeridian = row.minLongitude > row.maxLongitude;
        if (bAcrossTheAntimeridian)
            EXPECT_TRUE(row.capitalLongitude >= row.minLongitude || row.capitalLongitude <= row.maxLongitude);
        else
            EXPECT_TRUE(row.capitalLongitude >= row.minLongitude && row.capitalLongitude <= row.maxLongitude);
    }
    // The island rows at the head are boxed by their capital alone.
    EXPECT_EQ(U8(g_CapitalTable[0].country), "Azores");
    EXPECT_EQ(g_CapitalTable[0].minLatitude, g_CapitalTable[0].capitalLatitude);
    EXPECT_EQ(g_CapitalTable[0].maxLongitude, g_CapitalTable[0].capitalLongitude);
}

TEST(CapitalTable, KnowsTheCountriesOfTheTreeButAFewSpelledOtherwise)
{
    // The first-run map centre falls back to its default for these names; the other
    // continents have anchor places.
    const std::set<std::string> kNotInTheCapitals = {
        "Europe",         "Christmas Island",  "Cook Islands",     "Nauru",
        "Niue",           "Northern Marianas", "Okinawa",          "Tokelau",
        "Monaco",         "Vatican City",      "Turks and Caicos", "ADG 1966 Grids",
        "ADG 1984 Grids", "GDA 1994 Grids",    "GDA 2020 Grids"};
    std::set<std::string> notFound;
    for (const LocationRecord& row : g_LocationTable) {
        CString strCapital;
        double dLat = 0, dLon = 0;
        if (!FindCountryCapital(row.name, strCapital, dLat, dLon))
            notFound.insert(U8(row.name));
    }
    // The whole set is compared, so the test fails when a listed name gains a capital as well as
    // when another name loses its own. A change to either table may call for a change to this
    // list.
    EXPECT_EQ(notFound, kNotInTheCapitals);
}

struct NationCase
{
    GEOID id;
    const char* name;
};

TEST(GetCountryNameFromGeoID, NamesTheNationsOfTheTable)
{
    // Ids without a nation, among them 0 and -1, give the text "Unknown Country" and not an empty
    // string.
    const NationCase kCases[] = {
        {244, "United States"}, {269, "Serbia"},         {15126, "Isle of Man"},     {7299303, "Timor-Leste"},
        {134, "Korea"},         {242, "United Kingdom"}, {2, "Antigua and Barbuda"}, {352, "Wallis and Futuna"},
        {0, "Unknown Country"}, {13, "Unknown Country"}, {-1, "Unknown Country"},
    };
    for (const NationCase& c : kCases)
        EXPECT_EQ(U8(GetCountryNameFromGeoID(c.id)), c.name) << c.id;
}

TEST(GetCountryNameFromGeoID, NamesThatTheCapitalsDoNotKnowLeaveTheCentreUnset)
{
    // Both a real nation with another spelling, such as 134 with "Korea", and the fallback text
    // for 0 must fail in the capital lookup.
    for (GEOID id : {134, 43, 7299303, 184, 0}) {
        CString strCapital;
        double dLat = 0, dLon = 0;
        EXPECT_FALSE(FindCountryCapital(GetCountryNameFromGeoID(id), strCapital, dLat, dLon)) << id;
    }
    CString strCapital;
    double dLat = 0, dLon = 0;
    // The counterpart that works: id 94 gives a name that the capital table knows, and so leads to
    // Berlin.
    ASSERT_TRUE(FindCountryCapital(GetCountryNameFromGeoID(94), strCapital, dLat, dLon));
    EXPECT_EQ(U8(strCapital), "Berlin");
}

TEST(GetGeoIDFromTerritory, MapsTwoLetterTerritoriesInAnyCase)
{
    EXPECT_EQ(GetGeoIDFromTerritory(_T("GB")), 242);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("gb")), 242);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("US")), 244);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("KR")), 134);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("TL")), 7299303);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("RS")), 269);
    // Unknown letters, one letter, three letters and an empty text all give GEOID_NOT_AVAILABLE.
    // "GBR" is not cut down to "GB".
    EXPECT_EQ(GetGeoIDFromTerritory(_T("XX")), GEOID_NOT_AVAILABLE);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("G")), GEOID_NOT_AVAILABLE);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("GBR")), GEOID_NOT_AVAILABLE);
    EXPECT_EQ(GetGeoIDFromTerritory(_T("")), GEOID_NOT_AVAILABLE);
}

// Sets the locale variables for one test and puts the old values back.
class ScopedLocaleVariables
{
public:
    // Reads all three old values before setting the first new one. A null argument removes the
    // variable for the length of the test, which is different from setting it to an empty text.
    ScopedLocaleVariables(const char* pszAll, const char* pszMessages, const char* pszLang)
    {
        for (const char* pszName : kNames) {
            const char* pszValue = std::getenv(pszName);
            // The value is copied into a string because the pointer from getenv may stop being
            // valid once setenv changes the environment. An empty optional records that the
            // variable was not set at all.
            m_saved.emplace_back(pszValue ? std::optional<std::string>(pszValue) : std::nullopt);
        }
        Set("LC_ALL", pszAll);
        Set("LC_MESSAGES", pszMessages);
        Set("LANG", pszLang);
    }
    // Restores by index, so m_saved must keep the order of kNames. A variable that was unset
    // before is removed again and not left empty.
    ~ScopedLocaleVariables()
    {
        for (size_t i = 0; i < 3; ++i)
            Set(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }

private:
    static void Set(const char* pszName, const char* pszValue)
    {
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> m_saved;
};

// The values of LC_ALL, LC_MESSAGES and LANG for one case, where null means unset, and the nation
// expected from them.
struct UserGeoCase
{
    const char* all;
    const char* messages;
    const char* lang;
    GEOID expected;
};

TEST(GetUserGeoID, TakesTheNationOfTheLocaleThatDecides)
{
    // The first variable that is set and not empty decides, in the order all, messages, lang. So
    // "en_GB.UTF-8" wins over the two after it, while two empty texts let "pt_BR" through.
    // Encoding and modifier are ignored, as "sr_RS.UTF-8@latin" still gives 269. A locale without
    // a two-letter territory, such as "en" or "es_419.UTF-8", gives no nation.
    const UserGeoCase kCases[] = {
        {"en_GB.UTF-8", "de_DE.UTF-8", "fr_FR", 242},
        {nullptr, "de_DE@euro", "fr_FR", 94},
        {"", "", "pt_BR", 32},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", 269},
        {"C", nullptr, "en_US.UTF-8", GEOID_NOT_AVAILABLE}, // the first variable set decides
        {nullptr, nullptr, "es_419.UTF-8", GEOID_NOT_AVAILABLE},
        {nullptr, nullptr, "en", GEOID_NOT_AVAILABLE},
        {nullptr, nullptr, nullptr, GEOID_NOT_AVAILABLE},
    };
    for (const UserGeoCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
                                        << (c.lang ? c.lang : "-"));
        ScopedLocaleVariables locale(c.all, c.messages, c.lang);
        EXPECT_EQ(GetUserGeoID(GEOCLASS_NATION), c.expected);
    }
    ScopedLocaleVariables locale("en_GB", nullptr, nullptr);
    // The locale names a nation, yet a request for another class than GEOCLASS_NATION is still
    // refused.
    EXPECT_EQ(GetUserGeoID(GEOCLASS_REGION), GEOID_NOT_AVAILABLE);
}

TEST(GetUserDefaultGeoName, TellsTheSizeAndRefusesShortBuffers)
{
    ScopedLocaleVariables locale("nl_be.ISO-8859-1", nullptr, nullptr);
    // A null buffer of size 0 asks for the size needed: two letters and the terminator make 3.
    EXPECT_EQ(GetUserDefaultGeoName(nullptr, 0), 3);
    // Filled with letters and no terminator, so the string built below ends correctly only if the
    // call writes its own terminator. The lower-case "be" of the locale must arrive as "BE".
    WCHAR szName[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(GetUserDefaultGeoName(szName, 2), 0);
    ASSERT_EQ(GetUserDefaultGeoName(szName, 3), 3);
    EXPECT_EQ(std::u16string(szName), u"BE");
}

} // namespace
