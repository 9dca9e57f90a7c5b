/*
 * Checks the built-in table of receiver models through its index-based lookups: row counts per
 * family, names, limits, capabilities and serial speeds. Most tests find a row by display name and
 * then ask for its properties by index. The index must be tested before it is used, since an
 * unknown name gives -1.
 */
#include "receivers/GPSModelTable.h"
#include "common/Utf8Text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

int Find(const char* pszName)
{
    return GPSModelTable::FindModelByName(AfxUtf8ToString(pszName));
}

} // namespace

// The twelve family counts add up to the 994 rows. Comparing whole maps also catches a row whose
// family is not in the list, because it would bring a key of its own.
TEST(GPSModelTableTest, EveryFamilyHasItsNumberOfRowsAndEveryRowHasOneMaker)
{
    ASSERT_EQ(GPSModelTable::GetModelCount(), 994);
    std::map<uint32_t, int> rows;
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
        ++rows[GPSModelTable::GetFamily(i)];
        EXPECT_NE(GPSModelTable::GetModelMakerNameID(i), 0u) << i;
        EXPECT_LE(GPSModelTable::GetRawModelName(i).GetLength(), 25) << i;
    }
    const std::map<uint32_t, int> expected = {
        {1, 429},  {2, 234},   {4, 10},   {8, 213},        {32, 14},        {128, 47},
        {512, 16}, {1024, 14}, {2048, 8}, {0x10000000, 2}, {0x20000000, 4}, {0x40000000, 3},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(GPSModelTable::GetManufacturerCount(), 13);
}

// A raw name is not what the user sees. The exclamation marks are dropped, the maker is put in
// front, and names such as "zumo" get their accented letters. The lookup wants the shown form to
// the letter: other case, a trailing blank or a missing accent finds nothing.
TEST(GPSModelTableTest, DisplayNamesAreFoundExactlyAndOnlyAsShown)
{
    struct Case
    {
        const char* pszName;
        const char* pszRaw; // nullptr: the name is not found
    };
    const Case cases[] = {
        {"Garmin GPSMAP 60CSx", "GPSMAP !!60CSx"},
        {"Lowrance HDS-10", "HDS-10"},
        {"Windows Generic NMEA GPS Receiver", "Generic NMEA GPS Receiver"},
        {"Garmin z\u016Bmo 395LM", "zumo 395LM"},
        {"Garmin d\u0113zl 580", "dezl 580"},
        {"Garmin f\u0113nix 5X", "fenix 5X"},
        {"Garmin n\u00FCvi 200", "n\u00FCvi !200"},
        {"Garmin nüvi  295W", "nüvi  295W"}, // two blanks kept
        {"Bryton Rider 450", "Rider 450"},
        {"B&G Zeus3 12", "Zeus3 12"},
        {"garmin gpsmap 60csx", nullptr},
        {"Garmin GPSMAP !!60CSx", nullptr},
        {"Garmin zumo 395LM", nullptr},
        {"Garmin GPSMAP 60CSx ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const int i = Find(c.pszName);
        if (!c.pszRaw) {
            EXPECT_EQ(i, -1);
            continue;
        }
        ASSERT_GE(i, 0);
        EXPECT_EQ(U8(GPSModelTable::GetRawModelName(i)), c.pszRaw);
        EXPECT_EQ(U8(GPSModelTable::GetDisplayName(i)), c.pszName);
    }
    // The generic model is the last of the 994 rows, counted from 0.
    EXPECT_EQ(Find("Windows Generic NMEA GPS Receiver"), 993);
}

// One display name can stand on two rows, here an outdoor and a marine model. A lookup by name
// gives the lower index, so the second row is reached by index alone.
TEST(GPSModelTableTest, TwinNamesResolveToTheFirstRow)
{
    const int i = Find("Garmin GPSMAP 76CSx");
    ASSERT_GE(i, 0);
    EXPECT_EQ(GPSModelTable::GetFamily(i), GPS_FAMILY_GARMIN_OUTDOORS);
    int nTwin = -1;
    for (int j = i + 1; j < GPSModelTable::GetModelCount() && nTwin < 0; ++j)
        if (GPSModelTable::GetDisplayName(j) == GPSModelTable::GetDisplayName(i))
            nTwin = j;
    ASSERT_GT(nTwin, i);
    EXPECT_EQ(GPSModelTable::GetFamily(nTwin), GPS_FAMILY_GARMIN_MARINE);
}

// The counts of waypoints, geocaches, routes and tracks are 0 where the model takes none. The last
// two columns can come back as -1, so a caller has to expect a negative number there.
TEST(GPSModelTableTest, LimitsTurnNoneIntoZeroWhereTheyCount)
{
    struct Case
    {
        const char* pszName;
        int nWaypoints, nGeocaches, nRoutes, nTracks, nSavedTrackPoints, nCommentLength;
    };
    const Case cases[] = {
        {"Windows Generic NMEA GPS Receiver", 0, 0, 0, 0, 0, 0}, {"Magellan eXplorist GC", 500, 200, 25, 2, -1, 45},
        {"Garmin n\u00FCvi 200", 500, 500, 0, 0, -1, 255},       {"Garmin GPSMAP 60CSx", 1000, 1000, 50, 21, 500, 30},
        {"Lowrance HDS-10", 5000, 5000, 200, 10000, 12000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const int i = Find(c.pszName);
        ASSERT_GE(i, 0);
        EXPECT_EQ(GPSModelTable::GetMaxWaypoints(i), c.nWaypoints);
        EXPECT_EQ(GPSModelTable::GetMaxGeocaches(i), c.nGeocaches);
        EXPECT_EQ(GPSModelTable::GetMaxRoutes(i), c.nRoutes);
        EXPECT_EQ(GPSModelTable::GetMaxTracks(i), c.nTracks);
        EXPECT_EQ(GPSModelTable::GetMaxSavedTrackPoints(i), c.nSavedTrackPoints);
        EXPECT_EQ(GPSModelTable::GetMaxCommentLength(i), c.nCommentLength);
    }
    const int nNMEA = Find("Windows Generic NMEA GPS Receiver");
    EXPECT_FALSE(GPSModelTable::HasCapability(nNMEA, GPS_CAN_SEND_WAYPOINTS));
    EXPECT_TRUE(GPSModelTable::HasCapability(nNMEA, GPS_CONNECTS_SERIAL));
}

TEST(GPSModelTableTest, SerialSpeedsFollowTheFamily)
{
    struct Case
    {
        const char* pszName;
        std::vector<UINT> rates;
    };
    const std::vector<Case> cases = {
        {"Garmin GPSMAP 60CSx", {9600}},
        {"Magellan eXplorist GC", {1200, 4800, 9600, 19200, 115200}},
        {"Simrad Cruise 9", {}},
        {"Windows Generic NMEA GPS Receiver", {1200, 4800, 9600, 19200, 38400, 57600, 76800, 115200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const int i = Find(c.pszName);
        ASSERT_GE(i, 0);
        // The leading 1 is a marker: it must survive the call, and the comparison therefore starts
        // at element 1. For the model without serial speeds the array keeps nothing but the
        // marker.
        CUIntArray rates;
        rates.Add(1); // appended to, never emptied
        GPSModelTable::GetBaudRates(i, rates);
        std::vector<UINT> got;
        for (INT_PTR n = 1; n < rates.GetSize(); ++n)
            got.push_back(rates[n]);
        EXPECT_EQ(got, c.rates);
        EXPECT_EQ(rates[0], 1u);
    }
}
