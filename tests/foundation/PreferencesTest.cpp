/*
 * Exercises the settings layer against the actual settings store: the typed items of CPreferences,
 * the free helpers for numbers, text and binary blocks, and the calls that create, list and delete
 * keys. The fixture empties three keys before and after a test, so each test starts from defaults.
 * Most checks write by one route and read by another, usually the profile from
 * GetPreferenceProfile, which shows whether a value reached the store or only a cache. Because
 * CPreferences keeps what it has read, tests that need a stored value afresh build a second
 * object. The last test makes the settings folder unusable and has to put it back before it checks
 * anything.
 */
#include "foundation/Preferences.h"

#include "MessageLogFiles.h"
#include "afx/AfxProfile.h"
#include "afx/afxwin.h"
#include "common/Utf8Text.h"
#include "foundation/Errors.h"
#include "win/Registry.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every test starts from settings that hold nothing of the program's.
class PreferencesTest : public ::testing::Test
{
protected:
    // Clearing here as well as in TearDown covers leftovers of a run that ended before its
    // TearDown.
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    // The shared key and the program's key are kept apart, so each is emptied on its own.
    static void ClearSettings()
    {
        // The last path belongs to the test that installs a profile of its own, named Other.
        for (LPCTSTR path :
             {u"Software\\Solvantric\\Common", u"Software\\Solvantric\\Quorvel", u"Software\\Solvantric\\Other"}) {
            HKEY hKey = nullptr;
            // A key that cannot be opened, such as one not yet created, is skipped and the loop
            // goes on to the next path.
            if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
                continue;
            // With a null subkey the call removes the values and subkeys but leaves the key
            // itself, so the handle still has to be closed.
            RegDeleteTree(hKey, nullptr);
            RegCloseKey(hKey);
        }
    }

    static CString ProfileString(LPCTSTR lpszSection, LPCTSTR lpszKey)
    {
        // The marker text is the default, so a result of "<missing>" tells an entry that was not
        // written from one that holds text.
        return GetPreferenceProfile()->GetProfileString(lpszSection, lpszKey, u"<missing>");
    }

    // The raw value under the shared key, read past the helpers' 520-byte limit.
    static bool CommonValueExists(LPCTSTR lpszPath, LPCTSTR lpszValueName)
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, lpszPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        // With no data buffer the call reports just the size, so the length of the value cannot
        // make it fail.
        const bool exists = RegQueryValueEx(hKey, lpszValueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
        RegCloseKey(hKey);
        return exists;
    }
};

struct ItemRow
{
    // A pointer to member names the item without an object, so the same table can be applied to
    // two CPreferences objects in turn.
    CPreferenceItem CPreferences::*item;
    const char16_t* section;
    const char16_t* key;
    int defaultValue;
};

// Section and key together identify an entry: "Distance" stands under Precision with default 2 and
// under Units with default 0. A new item needs a row here to have its default and its entry
// checked.
const ItemRow kItems[] = {
    {&CPreferences::m_InternetConnect, u"Internet", u"Connect", 1},
    {&CPreferences::m_MapPrintZoomLevel, u"Map", u"Print Zoom Level", 0},
    {&CPreferences::m_MapAutoscroll, u"Map", u"Autoscroll", 0},
    {&CPreferences::m_MapGridLines, u"Map", u"Grid Lines", 3},
    {&CPreferences::m_MapScaleBar, u"Map", u"Scale Bar", 2},
    {&CPreferences::m_MapNorthArrow, u"Map", u"North Arrow", 0},
    {&CPreferences::m_MapMagneticNorthLines, u"Map", u"Magnetic North Lines", 0},
    {&CPreferences::m_MapCompassRose, u"Map", u"Compass Rose", 0},
    {&CPreferences::m_MapHover, u"Map", u"Hover", 1},
    {&CPreferences::m_MapText, u"Map", u"Text", 1},
    {&CPreferences::m_MapHideOverlappingText, u"Map", u"Hide Overlapping Text", 1},
    {&CPreferences::m_MapSymbol, u"Map", u"Symbol", 1},
    {&CPreferences::m_MapDefaultTextAlignment, u"Map", u"Default Text Alignment", 5},
    {&CPreferences::m_ColorCodeTrack, u"Color Code Track", u"Color Code", 0},
    {&CPreferences::m_FrameShow, u"Frame", u"show", -1},
    {&CPreferences::m_PrecisionBNG, u"Precision", u"BNG", 5},
    {&CPreferences::m_PrecisionMGRS, u"Precision", u"MGRS", 4},
    {&CPreferences::m_PrecisionXY, u"Precision", u"XY", 2},
    {&CPreferences::m_PrecisionDD, u"Precision", u"DD", 5},
    {&CPreferences::m_PrecisionDMM, u"Precision", u"DMM", 3},
    {&CPreferences::m_PrecisionDMS, u"Precision", u"DMS", 1},
    {&CPreferences::m_PrecisionArea, u"Precision", u"Area", 2},
    {&CPreferences::m_PrecisionDistance, u"Precision", u"Distance", 2},
    {&CPreferences::m_PrecisionBearing, u"Precision", u"Bearing", 2},
    {&CPreferences::m_PrecisionElevation, u"Precision", u"Elevation", 2},
    {&CPreferences::m_PrecisionTimestamp, u"Precision", u"Timestamp", 0},
    {&CPreferences::m_PrecisionDepth, u"Precision", u"Depth", 2},
    {&CPreferences::m_UnitsDistance, u"Units", u"Distance", 0},
    {&CPreferences::m_UnitsBearing, u"Units", u"Bearing", 0},
    {&CPreferences::m_UnitsElevation, u"Units", u"Elevation", 0},
    {&CPreferences::m_UnitsMagnetic, u"Units", u"Magnetic", 0},
    {&CPreferences::m_Units3DDistance, u"Units", u"3D Distance", 0},
    {&CPreferences::m_UnitsDepth, u"Units", u"Depth", 0},
    {&CPreferences::m_UnitsTemperature, u"Units", u"Temperature", 0},
    {&CPreferences::m_UnitsSpeed, u"Units", u"Speed", 0},
    {&CPreferences::m_UnitsArea, u"Units", u"Area", 0},
    {&CPreferences::m_UnitsGrade, u"Units", u"Grade", 0},
};

TEST_F(PreferencesTest, ItemsGiveTheirDefaultsOnAnEmptyStoreAndReadTheirOwnEntries)
{
    // This object keeps the defaults it reads here, which is why the second half builds another
    // one after the writes.
    CPreferences fresh;
    for (const ItemRow& row : kItems)
        EXPECT_EQ((fresh.*row.item).GetValue(), row.defaultValue) << U8(row.section) << "/" << U8(row.key);

    // A distinct stored value per entry shows that each item reads its own section and key.
    int value = 1000;
    // The values count up from 1000 in table order, so Internet/Connect gets 1000 and Map/Print
    // Zoom Level 1001. They lie well away from the defaults, which run from -1 to 5, so an unread
    // entry cannot pass by chance.
    for (const ItemRow& row : kItems)
        GetPreferenceProfile()->WriteProfileInt(row.section, row.key, value++);
    CPreferences stored;
    // The counter starts over so that the second pass meets the same numbers in the same order.
    value = 1000;
    for (const ItemRow& row : kItems)
        EXPECT_EQ((stored.*row.item).GetValue(), value++) << U8(row.section) << "/" << U8(row.key);
}

TEST_F(PreferencesTest, AnItemReadsTheProfileOnceAndWritesThrough)
{
    CPreferences prefs;
    EXPECT_EQ(prefs.m_PrecisionDD.GetValue(), 5);
    // This write goes straight to the profile, past the item. The item has already read its value,
    // so it goes on giving 5 and not 7.
    GetPreferenceProfile()->WriteProfileInt(u"Precision", u"DD", 7);
    EXPECT_EQ(prefs.m_PrecisionDD.GetValue(), 5);

    // SetValue has to change both the item's own copy and the profile; the default of 99 below
    // would show up if the entry had not been written.
    prefs.m_UnitsElevation.SetValue(1);
    EXPECT_EQ(prefs.m_UnitsElevation.GetValue(), 1);
    EXPECT_EQ(GetPreferenceProfile()->GetProfileInt(u"Units", u"Elevation", 99), 1u);
}

TEST_F(PreferencesTest, LastWaypointAndDeclinationStartFromTheirDefaults)
{
    CPreferences prefs;
    // The starting values of 1 differ from the results expected, which shows that the call
    // overwrites all three.
    double lat = 1, lon = 1, ele = 1;
    prefs.GetLastWaypoint(lat, lon, ele);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(ele, 1e25);

    // On an empty store Initialize replaces the 0, 0 position with the default one, while the
    // elevation stays at 1e25.
    prefs.Initialize(GetPreferenceProfile());
    prefs.GetLastWaypoint(lat, lon, ele);
    EXPECT_DOUBLE_EQ(lat, 38.889);
    EXPECT_DOUBLE_EQ(lon, -77.035);
    EXPECT_EQ(ele, 1e25);
    EXPECT_EQ(prefs.GetCustomDeclination(), 0.0);
}

TEST_F(PreferencesTest, LastWaypointIsStoredAsFixedDecimalsAndReadBackAtTheNextStart)
{
    {
        CPreferences prefs;
        // With false as the last argument the position is not written to the profile, so the entry
        // is still missing.
        prefs.SetLastWaypoint(12.5, 6.25, 100.0, false);
        EXPECT_EQ(U8(ProfileString(u"LastWaypoint", u"Latitude")), "<missing>");

        prefs.SetLastWaypoint(38.889, -77.035, 100.0, true);
        // Latitude is written with nine decimals and longitude with ten, and the text is compared
        // digit by digit.
        EXPECT_EQ(U8(ProfileString(u"LastWaypoint", u"Latitude")), "38.889000000");
        EXPECT_EQ(U8(ProfileString(u"LastWaypoint", u"Longitude")), "-77.0350000000");
        // The elevation is not written even when the position is; the object alone remembers it,
        // as the 100.0 read below shows.
        EXPECT_EQ(U8(ProfileString(u"LastWaypoint", u"Elevation")), "<missing>");
        double lat, lon, ele;
        prefs.GetLastWaypoint(lat, lon, ele);
        EXPECT_EQ(ele, 100.0);

        // This second position replaces the first, and it is the one the next object must find.
        prefs.SetLastWaypoint(-33.5, 151.25, 0.0, true);
        prefs.SetCustomDeclination(1.234567);
        // Six significant digits are kept, so 1.234567 becomes 1.23457.
        EXPECT_EQ(U8(ProfileString(u"Units", u"Custom Declination")), "1.23457");
    }
    // A new object has none of the first one's cached values, so what it returns comes from the
    // profile, as at a program start.
    CPreferences next;
    next.Initialize(GetPreferenceProfile());
    double lat, lon, ele;
    next.GetLastWaypoint(lat, lon, ele);
    EXPECT_DOUBLE_EQ(lat, -33.5);
    EXPECT_DOUBLE_EQ(lon, 151.25);
    // The declination comes back as the rounded 1.23457, since the stored text is all that
    // survives the first object.
    EXPECT_DOUBLE_EQ(next.GetCustomDeclination(), 1.23457);
}

TEST_F(PreferencesTest, StringSettingsAreCachedPerSectionAndKey)
{
    CPreferences prefs;
    CString text = u"default";
    // The last argument works both ways: it goes in as the default and comes out as the result.
    // Here nothing is stored, so the default itself is cached.
    prefs.GetSettingString(u"Storage", u"Map Folder", text);
    EXPECT_EQ(U8(text), "default");

    // Once cached, neither another default nor a change made behind the store is seen.
    GetPreferenceProfile()->WriteProfileString(u"Storage", u"Map Folder", u"/elsewhere");
    text = u"other default";
    prefs.GetSettingString(u"Storage", u"Map Folder", text);
    EXPECT_EQ(U8(text), "default");

    // A set replaces the cached text as well as the stored one, so the next read gives "/maps" and
    // no longer the cached "default".
    prefs.SetSettingString(u"Storage", u"Map Folder", u"/maps");
    text.Empty();
    prefs.GetSettingString(u"Storage", u"Map Folder", text);
    EXPECT_EQ(U8(text), "/maps");
    EXPECT_EQ(U8(ProfileString(u"Storage", u"Map Folder")), "/maps");

    // The same key name under another section has its own cache entry, so "/maps" must not turn up
    // here.
    text.Empty();
    prefs.GetSettingString(u"Stats", u"Map Folder", text);
    EXPECT_EQ(U8(text), "");
}

TEST_F(PreferencesTest, InitializeMakesTheGivenProfileTheStoreOfEveryHelper)
{
    // Declared outside the inner block so that it outlives the CPreferences object that is given
    // its address.
    CWinAppProfile other;
    other.SetProfileAppName(u"Other");
    other.SetRegistryKey(u"Solvantric");
    {
        CPreferences prefs;
        prefs.Initialize(&other);
        EXPECT_EQ(GetPreferenceProfile(), &other);
        // The helper takes no CPreferences argument, so it can reach this profile only through the
        // one Initialize installed.
        SetSettingInt(u"Stats", u"Run", 3);
        prefs.m_MapText.SetValue(0);
        EXPECT_EQ(other.GetProfileInt(u"Stats", u"Run", 0), 3u);
        EXPECT_EQ(other.GetProfileInt(u"Map", u"Text", 1), 0u);
    }
    // The store that installed the profile takes it away again when it goes.
    EXPECT_NE(GetPreferenceProfile(), &other);
    // The 3 was written into the other profile. The profile now in force has no such entry and
    // gives the default of 0.
    EXPECT_EQ(GetSettingInt(u"Stats", u"Run", 0), 0);
}

TEST_F(PreferencesTest, GetSettingIntHonoursTheCallersCacheAndTheWriteDefaultFlag)
{
    EXPECT_EQ(GetSettingInt(u"Route", u"Select Column", 4), 4);
    // Reading with a default stores nothing unless asked to, so the probe gets its own 99 back.
    EXPECT_EQ(GetPreferenceProfile()->GetProfileInt(u"Route", u"Select Column", 99), 99u);

    // With true as the last argument the default is also written, and the probe below then finds 4
    // in place of 99.
    EXPECT_EQ(GetSettingInt(u"Route", u"Select Column", 4, nullptr, true), 4);
    EXPECT_EQ(GetPreferenceProfile()->GetProfileInt(u"Route", u"Select Column", 99), 4u);

    SetSettingInt(u"Track", u"Select Column", 2);
    // A cache still at -1 leads to a read of the store, which fills it. From then on the cache
    // wins: the stored value moves on to 8, but the call still gives 2.
    int cache = -1;
    EXPECT_EQ(GetSettingInt(u"Track", u"Select Column", 0, &cache), 2);
    EXPECT_EQ(cache, 2);
    SetSettingInt(u"Track", u"Select Column", 8);
    EXPECT_EQ(GetSettingInt(u"Track", u"Select Column", 0, &cache), 2);

    // Given the cache, the setter updates it too; the call above without it left the cache at the
    // old value.
    SetSettingInt(u"Track", u"Select Column", 6, &cache);
    EXPECT_EQ(cache, 6);
}

TEST_F(PreferencesTest, DoublesAreStoredAsGTextAndParsedFromTheirLeadingNumber)
{
    EXPECT_EQ(GetSettingDouble(u"Units", u"Custom Declination", -2.5), -2.5);

    SetSettingDouble(u"Units", u"Custom Declination", 1.234567);
    EXPECT_EQ(U8(ProfileString(u"Units", u"Custom Declination")), "1.23457");

    // Leading spaces are skipped and the text after the number is ignored, so "  -3.25e2xyz" gives
    // -325. An entry that holds no number, such as "abc", gives 0 and not the default of 99,
    // because the default is for a missing entry.
    const struct
    {
        const char16_t* stored;
        double expected;
    } cases[] = {
        {u"12.5", 12.5}, {u"  -3.25e2xyz", -325.0}, {u"+7", 7.0}, {u"abc", 0.0}, {u"", 0.0},
    };
    for (const auto& c : cases) {
        GetPreferenceProfile()->WriteProfileString(u"Units", u"Custom Declination", c.stored);
        EXPECT_EQ(GetSettingDouble(u"Units", u"Custom Declination", 99.0), c.expected) << U8(c.stored);
    }
}

TEST_F(PreferencesTest, BinaryBlocksRoundTrip)
{
    // The zero byte in front and the bytes above 0x7F would be lost or changed if the block were
    // handled as text.
    const BYTE data[] = {0, 1, 2, 0xFE, 0xFF};
    ASSERT_TRUE(SetSettingBinary(u"Toolbar", u"Layout", data, sizeof(data)));
    BYTE* read = nullptr;
    UINT size = 0;
    // The helper allocates the block and hands it over; the caller must release it with delete[],
    // as below.
    ASSERT_TRUE(GetSettingBinary(u"Toolbar", u"Layout", &read, &size));
    EXPECT_EQ(std::vector<BYTE>(read, read + size), std::vector<BYTE>(data, data + sizeof(data)));
    delete[] read;
    EXPECT_FALSE(GetSettingBinary(u"Toolbar", u"Missing", &read, &size));
}

TEST_F(PreferencesTest, UsageCountersStartAtOne)
{
    // A counter with no entry counts as zero, so the first call returns 1. Each name has its own
    // count, kept as an integer under Stats.
    EXPECT_EQ(IncrementUsageCounter(u"Zoom"), 1);
    EXPECT_EQ(IncrementUsageCounter(u"Zoom"), 2);
    EXPECT_EQ(IncrementUsageCounter(u"Print"), 1);
    EXPECT_EQ(GetSettingInt(u"Stats", u"Zoom", 0), 2);
}

TEST_F(PreferencesTest, CommonSettingsRoundTripAndKeepTheDefaultWhenMissing)
{
    // The arguments are section, subkey, value name and text; the first two become nested keys
    // below the common key.
    SetCommonSettingString(u"GPS Receivers", u"eTrex", u"Port", u"COM3");
    CString text = u"COM1";
    EXPECT_TRUE(GetCommonSettingString(u"GPS Receivers", u"eTrex", u"Port", text));
    EXPECT_EQ(U8(text), "COM3");

    // A missing value returns false and leaves the caller's text alone, so a caller can put its
    // default in beforehand.
    text = u"kept";
    EXPECT_FALSE(GetCommonSettingString(u"GPS Receivers", u"eTrex", u"Baud", text));
    EXPECT_EQ(U8(text), "kept");

    SetCommonSettingString(u"GPS Receivers", u"eTrex", u"Baud", u"4800 baud");
    // The number is parsed from the front of the stored text, so "4800 baud" gives 4800. A missing
    // value gives 0, which a caller cannot tell from a stored zero.
    EXPECT_EQ(GetCommonSettingInt(u"GPS Receivers", u"eTrex", u"Baud"), 4800);
    EXPECT_EQ(GetCommonSettingInt(u"GPS Receivers", u"eTrex", u"Missing"), 0);
}

TEST_F(PreferencesTest, CommonValuesOf260CharactersOrMoreReadAsMissing)
{
    // 259 characters and the closing zero make 260 units of two bytes, exactly the 520 bytes the
    // helpers can read. One character more needs 522 bytes and no longer fits.
    const CString fits(u'x', 259);
    const CString tooLong(u'y', 260);
    SetCommonSettingString(u"Waypoint Types", u"Long", u"Fits", fits);
    SetCommonSettingString(u"Waypoint Types", u"Long", u"Too Long", tooLong);

    CString text = u"default";
    EXPECT_TRUE(GetCommonSettingString(u"Waypoint Types", u"Long", u"Fits", text));
    EXPECT_EQ(text.GetLength(), 259);
    text = u"default";
    EXPECT_FALSE(GetCommonSettingString(u"Waypoint Types", u"Long", u"Too Long", text));
    EXPECT_EQ(U8(text), "default");
    // The limit applies to reading: the value was written and is present, though the helper
    // reports it as missing.
    EXPECT_TRUE(CommonValueExists(u"Software\\Solvantric\\Common\\Waypoint Types\\Long", u"Too Long"));
}

TEST_F(PreferencesTest, AnEmptySubkeyWritesIntoTheSectionsOwnKey)
{
    SetCommonSettingString(u"Coordinate Formats Quorvel", u"", u"Location", u"us");
    // The raw lookup names the full path, so a setter and getter that agreed on a wrong key would
    // still be found out.
    EXPECT_TRUE(CommonValueExists(u"Software\\Solvantric\\Common\\Coordinate Formats Quorvel", u"Location"));
    CString text;
    EXPECT_TRUE(GetCommonSettingString(u"Coordinate Formats Quorvel", u"", u"Location", text));
    EXPECT_EQ(U8(text), "us");
}

TEST_F(PreferencesTest, KeysAreCreatedListedAndDeleted)
{
    // The keys are made out of order and in mixed case, so the list below shows sorting that
    // ignores case: A, b, C. By plain character codes b would come last.
    CreateCommonSettingKey(u"GPS Receivers", u"b unit");
    CreateCommonSettingKey(u"GPS Receivers", u"A unit");
    // Writing a value creates the keys on its path, so "C unit" needs no call of its own.
    SetCommonSettingString(u"GPS Receivers", u"C unit", u"Port", u"COM1");
    // This gives "C unit" a subkey, which makes the plain deletion refuse it later. It also must
    // not appear in the listing, which names direct subkeys alone.
    CreateCommonSettingKey(u"GPS Receivers\\C unit", u"Settings");

    CStringList names;
    // The enumeration adds to the list it is given, and this earlier entry must survive in front
    // of the sorted names.
    names.AddTail(CString(u"already there"));
    EnumRegistrySubkeys(u"Software\\Solvantric\\Common\\GPS Receivers", names);
    std::vector<std::string> listed;
    for (POSITION pos = names.GetHeadPosition(); pos;)
        listed.push_back(U8(names.GetNext(pos)));
    EXPECT_EQ(listed, (std::vector<std::string>{"already there", "A unit", "b unit", "C unit"}));

    std::vector<std::string> reports;
    const ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(U8(strMessage));
        return false;
    });
    const CString parent = u"Software\\Solvantric\\Common\\GPS Receivers";
    // Deleting a key that is not there, or whose parent is not there, counts as success and raises
    // no report; what matters is that the key is gone afterwards.
    EXPECT_TRUE(DeleteRegistryKey(parent, u"b unit", u"GPS receiver"));
    EXPECT_TRUE(DeleteRegistryKey(parent, u"never there", u"GPS receiver"));
    EXPECT_TRUE(DeleteRegistryKey(u"Software\\Solvantric\\No Such Parent", u"x", u"GPS receiver"));
    EXPECT_TRUE(reports.empty());

    // A key with subkeys is refused with a report; the tree deletion takes it.
    EXPECT_FALSE(DeleteRegistryKey(parent, u"C unit", u"GPS receiver"));
    // The presenter refers to the local vector, and a failing ASSERT leaves the test at once, so
    // the previous presenter goes back before the first ASSERT.
    SetErrorReportPresenter(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("An error occurred while deleting the GPS receiver C unit"), std::string::npos);
    EXPECT_TRUE(DeleteRegistryKeyTree(parent, u"C unit"));

    // Emptied by hand, since the enumeration would otherwise add to the names already listed.
    names.RemoveAll();
    EnumRegistrySubkeys(parent, names);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(U8(names.GetHead()), "A unit");
}

TEST_F(PreferencesTest, EnumeratingAMissingKeyCreatesItEmpty)
{
    CStringList names;
    EnumRegistrySubkeys(u"Software\\Solvantric\\Common\\Track Types", names);
    EXPECT_TRUE(names.IsEmpty());
    HKEY hKey = nullptr;
    // RegOpenKeyEx does not create keys, so its success proves that the enumeration did.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\Track Types", 0, KEY_READ, &hKey),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
}

TEST_F(PreferencesTest, ReadRegistryStringEmptiesTheTextWhenNothingIsThere)
{
    SetCommonSettingString(u"Projection Defaults", u"Polyconic", u"Central Meridian", u"-96");
    // The stale text shows whether the call really sets the result, on success and on failure
    // alike.
    CString text = u"stale";
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\Projection Defaults\\Polyconic",
                                   u"Central Meridian", text));
    EXPECT_EQ(U8(text), "-96");

    ScopedMessageLog log("read-registry-string");
    text = u"stale";
    // Unlike GetCommonSettingString, which keeps the caller's text on failure, this function
    // empties it.
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Solvantric\\No Such Key", u"Value", text));
    EXPECT_TRUE(text.IsEmpty());
    // Error 2 is the system's code for something not found. The comparison is exact, so a change
    // in the wording or line breaks of the report has to be made here too.
    EXPECT_EQ(log.Text(), u"An error occurred while reading a program setting.\r\n\r\nSetting: Value\r\nError 2, "
                          u"Key: Software\\Solvantric\\No Such Key\r\nDefault Value: \r\n");
    text = u"stale";
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\Projection Defaults\\Polyconic",
                                    u"Missing", text));
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace

TEST_F(PreferencesTest, AnUnsavableSettingsFolderIsToldOnceAndTheSettingsStayInForce)
{
    // The application object records message boxes instead of showing them, so the test can count
    // them and does not wait for a user.
    class CBoxApp : public CWinApp
    {
    public:
        CBoxApp() : CWinApp(u"Unsavable") {}
        int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
        {
            boxes.push_back(U8(lpszPrompt));
            return IDOK;
        }
        std::vector<std::string> boxes;
    } app;
    ScopedMessageLog log("unsavable");
    std::vector<std::string> reports;
    const ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(U8(strMessage));
        return false;
    });
    // A file where the folder should be refuses every save, also the superuser's.
    namespace fs = std::filesystem;
    const std::string folder = SettingsStore::Instance().Folder();
    const std::string aside = folder + ".aside";
    fs::create_directories(folder);
    // A folder left from a broken run would stand in the way of the rename.
    fs::remove_all(aside);
    // Renaming keeps the saved settings intact, so they can be put back at the end.
    fs::rename(folder, aside);
    std::ofstream(folder) << "not a folder";
    InstallSettingsSaveReport();

    // Five integers, one common string and one new key make seven changes that cannot be saved,
    // and a single message is expected for all of them.
    for (int i = 0; i < 5; ++i)
        SetSettingInt(u"Unsavable", (u"Value " + std::u16string(1, u'0' + i)).c_str(), i);
    SetCommonSettingString(u"GPS Receivers", u"Unit", u"Port", u"COM3");
    CreateCommonSettingKey(u"GPS Receivers", u"Other unit");
    // Read while the folder is still unusable, so these values can only come from what the program
    // holds in memory.
    const int nKept = GetSettingInt(u"Unsavable", u"Value 3", -1);
    CString strPort;
    const bool bPort = GetCommonSettingString(u"GPS Receivers", u"Unit", u"Port", strPort);

    // Everything is put back before the first check, because a failing ASSERT would leave the test
    // with the folder still replaced and the presenter still pointing at local variables.
    AfxSetSettingsSaveFailureHandler(nullptr);
    SetErrorReportPresenter(previous);
    // The file has to go first, since the folder cannot be renamed onto it.
    fs::remove(folder);
    fs::rename(aside, folder);
    // The changes held in memory are written now that the folder is usable; the result is checked
    // at the end.
    const LONG nSaved = SettingsStore::Instance().Flush();

    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(reports.empty()) << reports.front();
    ASSERT_EQ(app.boxes.size(), 1u) << "one message, however many writes";
    const std::string& box = app.boxes[0];
    EXPECT_NE(box.find("cannot be saved in the folder " + folder + "."), std::string::npos) << box;
    EXPECT_NE(box.find("cannot be locked: "), std::string::npos) << box;
    // The same message must also be in the log, not just in the box.
    EXPECT_NE(U8(CString(log.Text().c_str())).find("cannot be saved in the folder " + folder), std::string::npos);
    EXPECT_EQ(nKept, 3) << "the program goes on with the settings written";
    EXPECT_TRUE(bPort);
    EXPECT_EQ(U8(strPort), "COM3");
    EXPECT_EQ(nSaved, ERROR_SUCCESS) << "once the folder is back the changes are saved";
}
