/*
 * Checks configured receivers: the connection a new one starts with, its settings in the registry,
 * and the global list with its current receiver. The list is filled from the registry on first use
 * and again after DeleteGPSReceiverList, so a test that writes settings by hand drops the list
 * before reading it again. Settings are kept under a subkey named after the receiver's display
 * name, and the default receiver's name lies on the section itself. List, current receiver and
 * registry section are shared by the tests, hence the clearing before and after each one.
 */
#include "receivers/GPSReceiver.h"
#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TCHAR kSection[] = u"GPS Receivers";

// A missing model fails the test without stopping it, and -1 is passed on.
int Model(const char* pszName)
{
    const int i = GPSModelTable::FindModelByName(AfxUtf8ToString(pszName));
    EXPECT_GE(i, 0) << pszName;
    return i;
}

// The text starts as a marker, so a value stored as empty can be told from a read that leaves the
// text alone. The last test relies on this when it expects an empty default.
std::string Stored(const CString& strKey, LPCTSTR lpszValue)
{
    CString strText = u"<missing>";
    GetCommonSettingString(kSection, strKey, lpszValue, strText);
    return U8(strText);
}

// The empty key name addresses the section itself and not the subkey of a receiver.
std::string StoredDefault()
{
    return Stored(CString(), u"Default GPS");
}

// Gives what is stored, whether or not the model table knows the name, unlike ListedNames, which
// gives what was loaded.
std::vector<std::string> StoredKeys()
{
    CStringList keys;
    EnumRegistrySubkeys(u"Software\\Solvantric\\Common\\GPS Receivers", keys);
    std::vector<std::string> names;
    for (POSITION pos = keys.GetHeadPosition(); pos;)
        names.push_back(U8(keys.GetNext(pos)));
    return names;
}

std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    CGPSReceiverList& list = GetGPSReceiverList();
    for (POSITION pos = list.GetHeadPosition(); pos;)
        names.push_back(U8(list.GetNext(pos)->GetDisplayName()));
    return names;
}

void StoreValue(const char* pszKey, LPCTSTR lpszValue, LPCTSTR lpszText)
{
    SetCommonSettingString(kSection, AfxUtf8ToString(pszKey), lpszValue, lpszText);
}

class GPSReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // The current receiver is reset right after the list is deleted, as it may have pointed into
    // it. The registry section goes next, so that the second call on the list finds no stored
    // receivers to load.
    static void Clear()
    {
        DeleteGPSReceiverList(GetGPSReceiverList());
        SetCurrentGPSReceiver(nullptr);
        DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", kSection);
        DeleteGPSReceiverList(GetGPSReceiverList());
    }
};

} // namespace

// The connection follows from the model alone: a receiver without a serial connection starts with
// port -1, and the speed is 9600 for each model here. The text is not a plain reading of the
// flags, as the echoMAP shows: it connects via file, yet the text says USB.
TEST_F(GPSReceiverTest, ANewReceiverTakesTheModelsPreferredConnection)
{
    struct Case
    {
        const char* pszName;
        bool bUSB, bFile, bMTP;
        int nCOMPort;
        const char* pszText;
    };
    const Case cases[] = {
        {"Garmin GPSMAP 60CSx", true, false, false, -1, "Connect via USB."},
        {"Windows Generic NMEA GPS Receiver", false, false, false, 1, "Connect on COM1 at 9600 baud."},
        {"Garmin n\u00FCvi 55", false, false, true, -1, "Connect via MTP over USB."},
        {"Lowrance HDS-10", false, true, false, -1, "Read GPS data from file."},
        {"Garmin echoMAP 50s", false, true, false, -1, "Connect via USB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CGPSReceiver receiver(Model(c.pszName));
        EXPECT_EQ(receiver.ConnectsViaUSB(), c.bUSB);
        EXPECT_EQ(receiver.ConnectsViaFile(), c.bFile);
        EXPECT_EQ(receiver.ConnectsViaMTP(), c.bMTP);
        EXPECT_EQ(receiver.GetCOMPort(), c.nCOMPort);
        EXPECT_EQ(receiver.GetBaudRate(), 9600);
        EXPECT_EQ(U8(receiver.GetConnectionSettingsText()), std::string("Current connection settings: ") + c.pszText);
        EXPECT_EQ(U8(receiver.GetDisplayName()), c.pszName);
    }
}

// Setting a connection the model lacks has no effect. Port 0 and port -1 both count as no port,
// and a model with file transfer switched off falls back to the same text.
TEST_F(GPSReceiverTest, FlagsOnlyStickWhereTheModelHasTheConnection)
{
    CGPSReceiver nmea(Model("Windows Generic NMEA GPS Receiver"));
    nmea.SetUseUSB(true);
    nmea.SetUseFile(true);
    nmea.SetUseMTP(true);
    EXPECT_FALSE(nmea.ConnectsViaUSB() || nmea.ConnectsViaFile() || nmea.ConnectsViaMTP());
    for (int nPort : {0, -1}) {
        nmea.SetCOMPort(nPort);
        EXPECT_EQ(U8(nmea.GetConnectionSettingsText()), "Current connection settings: no serial port selected.");
    }
    CGPSReceiver lowrance(Model("Lowrance HDS-10"));
    lowrance.SetUseFile(false);
    EXPECT_EQ(U8(lowrance.GetConnectionSettingsText()), "Current connection settings: no serial port selected.");
}

TEST_F(GPSReceiverTest, StoredSettingsReadBackAndOldOrForeignValuesAreTamed)
{
    CGPSReceiver garmin(Model("Garmin GPSMAP 60CSx"));
    garmin.SetGeocacheNameSource(1);
    garmin.SetGeocacheCommentSource(2);
    garmin.SetGeocacheSymbol(77);
    garmin.SaveToRegistry();
    const CString strKey = garmin.GetDisplayName();
    EXPECT_EQ(Stored(strKey, u"COM Port"), "-1");
    EXPECT_EQ(Stored(strKey, u"Use USB"), "1");
    EXPECT_EQ(Stored(strKey, u"Use MTP"), "0");

    // Starts out as another model, so the equal index below shows that loading replaced the model
    // and not just the settings.
    CGPSReceiver loaded(Model("Windows Generic NMEA GPS Receiver"));
    ASSERT_TRUE(loaded.LoadFromRegistry(strKey));
    EXPECT_EQ(loaded.GetModelIndex(), garmin.GetModelIndex());
    EXPECT_TRUE(loaded.ConnectsViaUSB());
    EXPECT_EQ(loaded.GetCOMPort(), -1);
    EXPECT_EQ(loaded.GetGeocacheNameSource(), 1);
    EXPECT_EQ(loaded.GetGeocacheCommentSource(), 2);
    EXPECT_EQ(loaded.GetGeocacheSymbol(), 77);
    // This symbol was not set before saving, so it has to come back as the value a new receiver
    // has.
    EXPECT_EQ(loaded.GetGeocacheFoundSymbol(), garmin.GetGeocacheFoundSymbol());

    // Written before MTP was offered: the unit's storage is now reached by MTP.
    StoreValue("Garmin n\u00FCvi 55", u"Use File", u"1");
    CGPSReceiver nuvi(Model("Garmin n\u00FCvi 55"));
    ASSERT_TRUE(nuvi.LoadFromRegistry(AfxUtf8ToString("Garmin n\u00FCvi 55")));
    EXPECT_FALSE(nuvi.ConnectsViaFile());
    EXPECT_TRUE(nuvi.ConnectsViaMTP());

    // A USB flag on a model without the Garmin USB link, and numbers as loosely written.
    StoreValue("Lowrance HDS-10", u"Use USB", u"1");
    // Numbers are read as far as they go: leading blanks are skipped, the sign and digits are
    // taken and the rest is ignored, which makes -4800 of this text and 0 of "none".
    StoreValue("Lowrance HDS-10", u"Baud Rate", u"  -4800xyz");
    StoreValue("Lowrance HDS-10", u"Geocache Comment", u"none");
    CGPSReceiver lowrance(Model("Lowrance HDS-10"));
    ASSERT_TRUE(lowrance.LoadFromRegistry(u"Lowrance HDS-10"));
    EXPECT_FALSE(lowrance.ConnectsViaUSB());
    EXPECT_TRUE(lowrance.ConnectsViaFile());
    EXPECT_EQ(lowrance.GetBaudRate(), -4800);
    EXPECT_EQ(lowrance.GetGeocacheCommentSource(), 0);

    // The name is compared with its case, also when settings are stored under the other spelling.
    EXPECT_FALSE(lowrance.LoadFromRegistry(u"lowrance hds-10"));
}

TEST_F(GPSReceiverTest, TheListLoadsKnownModelsOnlyAndMakesTheStoredDefaultCurrent)
{
    // No stored receivers at all: the key is made and nothing is current.
    EXPECT_TRUE(ListedNames().empty());
    EXPECT_EQ(GetCurrentGPSReceiver(), nullptr);
    EXPECT_TRUE(StoredKeys().empty());
    // Drops the empty list that was just loaded; otherwise the values stored next would not be
    // seen.
    DeleteGPSReceiverList(GetGPSReceiverList());

    StoreValue("Garmin GPSMAP 60CSx", u"Baud Rate", u"9600");
    StoreValue("windows generic nmea gps receiver", u"Baud Rate", u"4800");
    StoreValue("Garmin Unknown 9000", u"Baud Rate", u"4800");
    StoreValue("Lowrance HDS-10", u"Baud Rate", u"4800");
    SetCommonSettingString(kSection, nullptr, u"Default GPS", u"Lowrance HDS-10");

    std::vector<std::string> names = ListedNames();
    // Sorted because the order in which stored receivers are loaded is not part of this check.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Garmin GPSMAP 60CSx", "Lowrance HDS-10"}));
    ASSERT_NE(GetCurrentGPSReceiver(), nullptr);
    EXPECT_EQ(U8(GetCurrentGPSReceiver()->GetDisplayName()), "Lowrance HDS-10");
    EXPECT_EQ(GetCurrentGPSReceiver()->GetBaudRate(), 4800);
    // Four names were stored and two were loaded. Loading skips the unknown name and the one in
    // small letters, but does not delete their settings.
    EXPECT_EQ(StoredKeys().size(), 4u) << "names the table does not know stay stored";
    EXPECT_EQ(FindGPSReceiverByName(u"lowrance hds-10"), nullptr);

    // A default that names no configured receiver leaves none current.
    DeleteGPSReceiverList(GetGPSReceiverList());
    SetCommonSettingString(kSection, nullptr, u"Default GPS", u"Garmin Unknown 9000");
    EXPECT_EQ(ListedNames().size(), 2u);
    EXPECT_EQ(GetCurrentGPSReceiver(), nullptr);
}

// Ownership moves with the list: adding hands the receiver over, and a receiver with the same
// model already in the list is deleted. Removing hands it back, so the test deletes what it
// removed. The replacement goes to the tail and does not take the old place.
TEST_F(GPSReceiverTest, AddingReplacesTheSameModelAndRemovingPassesTheCurrentOn)
{
    auto* pNmea = new CGPSReceiver(Model("Windows Generic NMEA GPS Receiver"));
    auto* pGarmin = new CGPSReceiver(Model("Garmin GPSMAP 60CSx"));
    auto* pLowrance = new CGPSReceiver(Model("Lowrance HDS-10"));
    for (CGPSReceiver* p : {pNmea, pGarmin, pLowrance})
        ASSERT_TRUE(p->AddToGPSReceiverList());
    auto* pNewGarmin = new CGPSReceiver(Model("Garmin GPSMAP 60CSx"));
    pNewGarmin->SetBaudRate(4800);
    ASSERT_TRUE(pNewGarmin->AddToGPSReceiverList()); // deletes pGarmin
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Windows Generic NMEA GPS Receiver", "Lowrance HDS-10",
                                                       "Garmin GPSMAP 60CSx"}));
    EXPECT_EQ(GetGPSReceiverList().GetTail(), pNewGarmin);
    EXPECT_EQ(Stored(u"Garmin GPSMAP 60CSx", u"Baud Rate"), "4800");

    // Creating the driver is what makes the receiver current and writes it as the default. The
    // driver itself is not needed and is deleted at once.
    delete pLowrance->CreateGPS();
    EXPECT_EQ(StoredDefault(), "Lowrance HDS-10");
    ASSERT_TRUE(RemoveGPSReceiver(pLowrance));
    EXPECT_FALSE(RemoveGPSReceiver(pLowrance));
    delete pLowrance;
    // The removed receiver was the current one, so the first of those left takes over, both in
    // memory and as the stored default.
    EXPECT_EQ(GetCurrentGPSReceiver(), pNmea);
    EXPECT_EQ(StoredDefault(), "Windows Generic NMEA GPS Receiver");
    EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"Garmin GPSMAP 60CSx", "Windows Generic NMEA GPS Receiver"}));

    // Removing one that is not current leaves the current one alone.
    ASSERT_TRUE(RemoveGPSReceiver(pNewGarmin));
    delete pNewGarmin;
    EXPECT_EQ(GetCurrentGPSReceiver(), pNmea);
    ASSERT_TRUE(RemoveGPSReceiver(pNmea));
    delete pNmea;
    EXPECT_EQ(GetCurrentGPSReceiver(), nullptr);
    // With no receiver left the default is stored as an empty text; a missing value would read as
    // the marker.
    EXPECT_EQ(StoredDefault(), "");
    EXPECT_EQ(StoredKeys(), std::vector<std::string>{});
}
