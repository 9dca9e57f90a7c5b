/*
 * Checks coordinate formats through their whole life: naming, storing, loading, listing, choosing
 * a default and falling back when there is none. A format joins a location, a row of the dynamic
 * format catalogue and a datum, and its long name serves as its key in the settings store.
 * GetCoordinateFormatList reads the store when the list has been deleted, so many tests save
 * formats first and then ask for the list. The list, the default, the fallback and the store are
 * shared by the whole process, so the fixture clears them before and after each test. The datum
 * table and the catalogue must exist before a format is built.
 */
#include "geodesy/CoordinateFormat.h"

#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Locations.h"
#include "projections/Projection.h"
#include "projections/ProjectionUTM.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

// Reads one stored value as text. The preset "<missing>" stays when there is no such value, which
// tells an absent value from a stored empty one. An empty subkey reads from the section itself.
CString Stored(const CString& strSubkey, LPCTSTR lpszValue)
{
    CString strText = u"<missing>";
    GetCommonSettingString(kCoordinateFormatsSection, strSubkey, lpszValue, strText);
    return strText;
}

// Packs the characters into a number, first character highest. "dd" gives 100 * 256 + 100 = 25700
// and "utm" gives 7697517, the decimal numbers that the stored settings below use. Four characters
// fill the 32 bits, and a fifth would push the first one out.
UINT Code(const char* text)
{
    UINT n = 0;
    for (; *text; ++text)
        n = (n << 8) | static_cast<unsigned char>(*text);
    return n;
}

// Looks up the catalogue index of a row from its two codes. Rows whose subcode is a plain number,
// such as 27700, must be looked up directly instead.
int Row(const char* kind, const char* code)
{
    return FindDynamicFormat(Code(kind), Code(code));
}

// Gives each test an empty list and an empty store, with the datum table and the catalogue ready.
class CoordinateFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        // The catalogue is built once and then kept for the following tests.
        if (GetDynamicFormatCount() == 0)
            BuildDynamicFormats();
        Clear();
    }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        // The default is dropped first, so that it never points to a deleted format. The stored
        // keys go last, because GetCoordinateFormatList may read them; if they stayed, the next
        // test's list would load this test's formats.
        SetDefaultCoordinateFormat(nullptr, false);
        DeleteCoordinateFormatList(GetCoordinateFormatList());
        DeleteFallbackCoordinateFormat();
        DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", kCoordinateFormatsSection);
    }

    // A new listed (and stored) format.
    static CCoordinateFormat* Add(LPCTSTR lpszLocation, int nRow, CDatum* pDatum)
    {
        // The list holds the format from here on. A test that takes it out again with
        // RemoveCoordinateFormat has to delete it itself.
        auto* pFormat = new CCoordinateFormat(lpszLocation, nRow, pDatum);
        pFormat->AddToFormatList();
        return pFormat;
    }

    static CString LongName(CCoordinateFormat* pFormat)
    {
        CString strName;
        pFormat->GetLongName(strName);
        return strName;
    }
    static CString ShortName(CCoordinateFormat* pFormat, bool bWithZone = false, bool bWithoutLocation = false)
    {
        CString strName;
        pFormat->GetShortName(strName, bWithZone, bWithoutLocation);
        return strName;
    }
};

} // namespace

// Builds each expected name from the catalogue row and the datum, so the test follows the tables
// and does not repeat their texts.
TEST_F(CoordinateFormatTest, NamesFollowTheRowTheDatumAndTheUnit)
{
    struct Case
    {
        const char* kind;
        const char* code;
        const char16_t* location;
        CDatum* (*datum)();
    } const cases[] = {
        {"equi", "dd", u"World", &GetDatumWGS84},
        {"utm", "utmf", u"United States", &GetDatumNAD83},
        {"bng", "", u"United Kingdom", &GetDatumOSGB36},
    };
    // The display names come from the datum table; the long name joins them with the row's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // An empty code marks the row whose subcode is a number and not packed letters.
        const int nRow = c.code[0] ? Row(c.kind, c.code) : FindDynamicFormat(Code(c.kind), 27700);
        ASSERT_GE(nRow, 0);
        CCoordinateFormat format(c.location, nRow, c.datum());
        CString strRow, strDatum, strRowShort;
        GetDynamicFormatLongName(nRow, strRow);
        GetDynamicFormatShortName(nRow, strRowShort);
        c.datum()->GetDisplayName(strDatum);
        std::string expected = Utf8(CString(c.location)) + " " + Utf8(strRow) + " " + Utf8(strDatum);
        // Only the row in feet adds its unit, and only to the long name; the short name below has
        // neither unit nor location.
        if (std::string(c.code) == "utmf")
            expected += " (US Survey Feet)";
        EXPECT_EQ(Utf8(LongName(&format)), expected);
        EXPECT_EQ(Utf8(ShortName(&format)), Utf8(c.datum()->GetShortName()) + " " + Utf8(strRowShort));
        CString strFormatName;
        format.GetFormatName(strFormatName);
        EXPECT_EQ(strFormatName, strRow);
    }
}

TEST_F(CoordinateFormatTest, UTMShortNameCarriesTheZoneOnlyWhenAsked)
{
    CCoordinateFormat format(u"World", Row("utm", "utm"), GetDatumWGS84());
    // The constructor has already built the projection on the given datum, so the zone can be set
    // on it directly.
    auto* pUTM = dynamic_cast<CProjectionUTM*>(format.GetProjection());
    ASSERT_NE(pUTM, nullptr);
    const CString strPlain = ShortName(&format);
    EXPECT_EQ(Utf8(strPlain), Utf8(GetDatumWGS84()->GetShortName()) + " UTM");
    // The sign of the zone is the hemisphere: 17 is shown as 17N, -34 as 34S.
    for (const auto& [zone, text] : {std::pair{17, " 17N"}, std::pair{-34, " 34S"}}) {
        ASSERT_TRUE(pUTM->SetZone(0, zone));
        EXPECT_EQ(Utf8(ShortName(&format, true)), Utf8(strPlain) + text);
        // The zone is still set on the projection here, so it is the argument alone that keeps it
        // out of the name.
        EXPECT_EQ(ShortName(&format, false), strPlain);
    }
}

TEST_F(CoordinateFormatTest, SaveAndLoadRoundTrip)
{
    struct Case
    {
        const char* kind;
        const char* code;
        const char16_t* location;
        CDatum* (*datum)();
        // The "Format Feet" value expected in the store. It is written as "1" for the row in feet
        // and left out for the others.
        const char16_t* feet;
    } const cases[] = {
        {"equi", "dms", u"World", &GetDatumWGS84, u"<missing>"},
        {"utm", "mgrs", u"United States", &GetDatumNAD27, u"<missing>"},
        {"utm", "utmf", u"United States", &GetDatumNAD83, u"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CCoordinateFormat saved(c.location, Row(c.kind, c.code), c.datum());
        saved.Save();
        const CString strKey = LongName(&saved);
        EXPECT_EQ(Stored(strKey, u"Location"), CString(c.location));
        // Codes are stored as decimal text: "equi" packs to 1701934441 and "utm" to 7697517.
        EXPECT_EQ(Stored(strKey, u"Format Code").GetString(),
                  std::u16string(u"") + (std::string(c.kind) == "equi" ? u"1701934441" : u"7697517"));
        EXPECT_EQ(Stored(strKey, u"Format Feet"), CString(c.feet));

        // With no datum the format has no projection until Load builds one from the stored values.
        CCoordinateFormat loaded(u"Dummy", 0, nullptr);
        EXPECT_EQ(loaded.GetProjection(), nullptr);
        // Load returns 1 for a loaded format, 2 when it has deleted the subkey, and 0 when it
        // loads nothing but keeps the subkey.
        ASSERT_EQ(loaded.Load(strKey), 1);
        EXPECT_EQ(LongName(&loaded), strKey);
        EXPECT_EQ(loaded.GetFormatIndex(), saved.GetFormatIndex());
        EXPECT_EQ(loaded.GetProjection()->GetDatum(), c.datum());
    }
}

TEST_F(CoordinateFormatTest, LoadDropsWhatCanNoLongerBeRebuilt)
{
    // Without a log of this run the skipped key's lines would go nowhere.
    if (GetMessageLogPath().IsEmpty())
        OpenMessageLog(u"Quorvel");
    // No catalogue row: the subkey goes.
    SetCommonSettingString(kCoordinateFormatsSection, u"Gone", u"Format Code", u"12345");
    SetCommonSettingString(kCoordinateFormatsSection, u"Gone", u"Datum EPSG", u"6326");
    // No datum: kept but not loaded.
    SetCommonSettingString(kCoordinateFormatsSection, u"NoDatum", u"Format Code", u"1701934441");
    // 25700 is the packed "dd", so this row exists and only the datum is missing.
    SetCommonSettingString(kCoordinateFormatsSection, u"NoDatum", u"Format Subcode", u"25700");
    // A key that no longer matches the rebuilt long name: the subkey goes, with two log lines.
    SetCommonSettingString(kCoordinateFormatsSection, u"Renamed", u"Location", u"World");
    // The values are all usable, but they rebuild the long name "World hddd.ddddd° WGS 1984",
    // which is not the key "Renamed".
    SetCommonSettingString(kCoordinateFormatsSection, u"Renamed", u"Format Code", u"1701934441");
    SetCommonSettingString(kCoordinateFormatsSection, u"Renamed", u"Format Subcode", u"25700");
    SetCommonSettingString(kCoordinateFormatsSection, u"Renamed", u"Datum EPSG", u"6326");

    struct Case
    {
        const char16_t* key;
        int result;
        const char16_t* location; // what is left of the subkey afterwards
    } const cases[] = {{u"Gone", 2, u"<missing>"}, {u"NoDatum", 0, u"<missing>"}, {u"Renamed", 2, u"<missing>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.key)));
        CCoordinateFormat format(u"Dummy", 0, nullptr);
        EXPECT_EQ(format.Load(c.key), c.result);
        CStringList keys;
        EnumRegistrySubkeys(u"Software\\Solvantric\\Common\\Coordinate Formats Quorvel", keys);
        // Looks for the subkey itself, because "NoDatum" is kept without ever having had a
        // location to read.
        EXPECT_EQ(keys.Find(CString(c.key)) != nullptr, c.result == 0);
    }
    const std::string log = Utf8(ReadMessageLog());
    // The second line names the long name rebuilt from the catalogue row's long name.
    EXPECT_NE(log.find("Loading Coordinate Formats.  Skipping Renamed\r\nExpected World hddd.ddddd° WGS 1984\r\n"),
              std::string::npos)
        << log;
}

// A stored format whose projection cannot be built on its datum (UTM on a sphere) is
// skipped with a log line; the formats after it and the stored default still load.
TEST_F(CoordinateFormatTest, AFormatWhoseProjectionFailsIsSkippedAndTheRestLoad)
{
    if (GetMessageLogPath().IsEmpty())
        OpenMessageLog(u"Quorvel");
    CDatum* pSphere = GetDatumWebMercatorSphere();
    ASSERT_NE(pSphere, nullptr);
    // Sorted before the good formats' keys, so it is read first.
    SetCommonSettingString(kCoordinateFormatsSection, u"Broken", u"Location", u"World");
    // Both codes are the packed "utm", a row that exists. Together with the sphere's real name and
    // code below, this leaves the projection as the only step that can fail.
    SetCommonSettingString(kCoordinateFormatsSection, u"Broken", u"Format Code", u"7697517");
    SetCommonSettingString(kCoordinateFormatsSection, u"Broken", u"Format Subcode", u"7697517");
    SetCommonSettingString(kCoordinateFormatsSection, u"Broken", u"Datum", pSphere->m_strDisplayName);
    SetCommonSettingString(kCoordinateFormatsSection, u"Broken", u"Datum EPSG",
                           AfxUtf8ToString(std::to_string(pSphere->m_nDatumCode)));
    CCoordinateFormat degrees(u"World", Row("equi", "dd"), GetDatumWGS84());
    CCoordinateFormat seconds(u"World", Row("equi", "dms"), GetDatumWGS84());
    // Save writes to the store without adding the format to the list, so the list below gets its
    // formats from loading alone.
    degrees.Save();
    seconds.Save();
    // The name of the default is stored in the section itself, not under a format's subkey.
    SetCommonSettingString(kCoordinateFormatsSection, nullptr, u"Default Coordinate Format", LongName(&seconds));

    CCoordinateFormatList& list = GetCoordinateFormatList();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_NE(FindCoordinateFormatByName(LongName(&degrees)), nullptr);
    ASSERT_NE(FindCoordinateFormatByName(LongName(&seconds)), nullptr);
    // The default must be the listed object itself, not a second format of the same name.
    EXPECT_EQ(GetDefaultCoordinateFormat(), FindCoordinateFormatByName(LongName(&seconds)));
    EXPECT_EQ(Stored(u"Broken", u"Location"), CString(u"World")) << "the stored format is kept";
    const std::string log = Utf8(ReadMessageLog());
    EXPECT_NE(log.find("Loading Coordinate Formats.  Skipping Broken\r\n"), std::string::npos) << log;
    // The general message would mean that the failure had escaped the single format and ended the
    // whole load.
    EXPECT_EQ(log.find("An error occurred while initializing the list of coordinate formats"), std::string::npos);
}

TEST_F(CoordinateFormatTest, FallbackIsDecimalDegreesOnWGS84AndStaysTheSame)
{
    SetDefaultProjectionSource(nullptr);
    CCoordinateFormat* pFallback = GetDefaultCoordinateFormat();
    ASSERT_NE(pFallback, nullptr);
    // The second call must return the same object and not build another one.
    EXPECT_EQ(GetDefaultCoordinateFormat(), pFallback);
    EXPECT_EQ(pFallback->GetFormatIndex(), 0);
    EXPECT_EQ(pFallback->GetLocation(), CString(u"World"));
    EXPECT_EQ(pFallback->GetFormatSubcode(), LocationCode("dd"));
    EXPECT_EQ(pFallback->GetProjection()->GetDatum(), GetDatumWGS84());
    // The fallback is not part of the list, so deleting the list does not free it; the fixture
    // deletes it separately.
    EXPECT_EQ(GetCoordinateFormatList().Find(pFallback), nullptr);
}

// The end of an application object deletes the datums; tests and a restarted application
// make a new list, and a fallback made on the old one must not be used.
TEST_F(CoordinateFormatTest, TheFallbackIsMadeAnewOnTheDatumsOfTheNextRun)
{
    // Only the text is kept from this run. The format and its projection depend on datums that are
    // deleted next.
    CString strBefore;
    GetDefaultCoordinateFormat()->GetProjection()->FormatXY(strBefore, 47.5, 8.25, true, -1);
    ASSERT_FALSE(strBefore.IsEmpty());

    DeleteDatumList();
    BuildDatumTable();

    // Grid north and the list columns ask through the projection source first.
    CProjection* pSourced = GetDefaultProjection();
    EXPECT_TRUE(pSourced == nullptr || pSourced->GetDatum() == GetDatumWGS84());

    CProjection* pProjection = GetDefaultCoordinateFormat()->GetProjection();
    // GetDatumWGS84 now returns the datum of the new table, so equality shows that the fallback
    // was rebuilt on it.
    EXPECT_EQ(pProjection->GetDatum(), GetDatumWGS84());
    CString strAfter;
    pProjection->FormatXY(strAfter, 47.5, 8.25, true, -1);
    EXPECT_EQ(Utf8(strAfter), Utf8(strBefore));
    // Once the fallback exists, the projection source must hand out that same projection.
    EXPECT_EQ(GetDefaultProjection(), pProjection);
}

TEST_F(CoordinateFormatTest, ChoosingTheDefaultStoresItAndFeedsGridNorth)
{
    CCoordinateFormat* pUTM = Add(u"World", Row("utm", "utm"), GetDatumWGS84());
    const int nBefore = GetSettingInt(u"Stats", u"Convert Coordinates", 0);
    // With true, the choice is written to the store and counted once in the statistics.
    SetDefaultCoordinateFormat(pUTM, true);
    EXPECT_EQ(GetDefaultCoordinateFormat(), pUTM);
    EXPECT_EQ(Stored(u"", u"Default Coordinate Format"), LongName(pUTM));
    EXPECT_EQ(GetSettingInt(u"Stats", u"Convert Coordinates", 0), nBefore + 1);
    EXPECT_EQ(GetDefaultProjection(), pUTM->GetProjection());

    // Restored from the store by the next load of the list.
    DeleteCoordinateFormatList(GetCoordinateFormatList());
    // Asking for the projection does not load the list, so there is none until
    // GetCoordinateFormatList is called.
    EXPECT_EQ(GetDefaultProjection(), nullptr);
    CCoordinateFormatList& list = GetCoordinateFormatList();
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(GetDefaultCoordinateFormat(), list.GetHead());
    // Restoring the default from the store is not a new choice and must not be counted.
    EXPECT_EQ(GetSettingInt(u"Stats", u"Convert Coordinates", 0), nBefore + 1);
}

TEST_F(CoordinateFormatTest, RemovingTheDefaultPassesItOnOrClearsIt)
{
    CCoordinateFormat* pFirst = Add(u"World", Row("equi", "dmm"), GetDatumWGS84());
    CCoordinateFormat* pSecond = Add(u"World", Row("equi", "dms"), GetDatumWGS84());
    SetDefaultCoordinateFormat(pSecond, false);
    // Read after the default was set, so that only the change caused by the removal is measured.
    const int nBefore = GetSettingInt(u"Stats", u"Convert Coordinates", 0);

    ASSERT_TRUE(RemoveCoordinateFormat(pSecond));
    // The second call finds nothing to remove and says so. It has to come before the delete, while
    // the pointer is still valid.
    EXPECT_FALSE(RemoveCoordinateFormat(pSecond));
    // Removal only takes the format out of the list and the store; the object is left to the
    // caller.
    delete pSecond;
    EXPECT_EQ(GetDefaultCoordinateFormat(), pFirst);
    EXPECT_EQ(Stored(u"", u"Default Coordinate Format"), LongName(pFirst));
    EXPECT_EQ(GetSettingInt(u"Stats", u"Convert Coordinates", 0), nBefore + 1);

    // The name is needed to look for the stored key after the format has been deleted.
    const CString strFirst = LongName(pFirst);
    ASSERT_TRUE(RemoveCoordinateFormat(pFirst));
    delete pFirst;
    EXPECT_TRUE(GetCoordinateFormatList().IsEmpty());
    // With no format left the default is stored as an empty text and not removed, so this does not
    // read "<missing>".
    EXPECT_EQ(Stored(u"", u"Default Coordinate Format"), CString(u""));
    EXPECT_EQ(Stored(strFirst, u"Location"), CString(u"<missing>"));
    EXPECT_EQ(GetDefaultCoordinateFormat()->GetFormatSubcode(), LocationCode("dd"));
}

TEST_F(CoordinateFormatTest, AddingTheSameNameInOtherLettersReplacesTheListedFormat)
{
    // The name is copied at once, because this format is replaced by the third Add.
    const CString strOld = LongName(Add(u"World", Row("equi", "dd"), GetDatumWGS84()));
    Add(u"Europe", Row("equi", "dd"), GetDatumWGS84());
    CCoordinateFormat* pNew = Add(u"WORLD", Row("equi", "dd"), GetDatumWGS84());
    CCoordinateFormatList& list = GetCoordinateFormatList();
    ASSERT_EQ(list.GetCount(), 2);
    // The old "World" entry is gone and its replacement went to the end, leaving Europe, then
    // WORLD.
    EXPECT_EQ(list.GetHead()->GetLocation(), CString(u"Europe"));
    EXPECT_EQ(list.GetTail(), pNew);
    EXPECT_EQ(FindCoordinateFormatByName(LongName(pNew)), pNew);
    // Adding ignores the case of the letters, but finding by name does not: the old spelling no
    // longer matches.
    EXPECT_EQ(FindCoordinateFormatByName(strOld), nullptr);
}

TEST_F(CoordinateFormatTest, TheLoadSortsByShortNameAndShowsCollidingLocations)
{
    // The three are temporaries that only write to the store, and the one expected last is not
    // saved last, so the order found below comes from the load.
    CCoordinateFormat(u"World", Row("utm", "utm"), GetDatumWGS84()).Save();
    CCoordinateFormat(u"World", Row("equi", "dd"), GetDatumWGS84()).Save();
    CCoordinateFormat(u"Europe", Row("equi", "dd"), GetDatumWGS84()).Save();

    CCoordinateFormatList& list = GetCoordinateFormatList();
    ASSERT_EQ(list.GetCount(), 3);
    CString strPrevious;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CCoordinateFormat* pFormat = list.GetNext(pos);
        const CString strShort = ShortName(pFormat, false, true);
        // The two degree formats have the same short name without their locations, so equal
        // neighbours are allowed.
        EXPECT_LE(strPrevious.Compare(strShort), 0);
        strPrevious = strShort;
        const bool bDegrees = pFormat->GetFormatSubcode() == LocationCode("dd");
        // Only formats whose short names collide show their location. The UTM format is alone with
        // its name and stays without one.
        EXPECT_EQ(pFormat->GetShowLocation(), bDegrees);
        if (bDegrees) {
            EXPECT_EQ(Utf8(ShortName(pFormat)), Utf8(strShort) + " (" + Utf8(pFormat->GetLocation()) + ")");
        }
    }
    // The flag stays after one of the pair is removed.
    CCoordinateFormat* pEurope = nullptr;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CCoordinateFormat* p = list.GetNext(pos); p->GetLocation() == CString(u"Europe"))
            pEurope = p;
    ASSERT_NE(pEurope, nullptr);
    ASSERT_TRUE(RemoveCoordinateFormat(pEurope));
    delete pEurope;
    for (POSITION pos = GetCoordinateFormatList().GetHeadPosition(); pos;) {
        CCoordinateFormat* p = list.GetNext(pos);
        // World is now the only degree format, yet it keeps showing its location.
        EXPECT_EQ(p->GetShowLocation(), p->GetFormatSubcode() == LocationCode("dd"));
    }
}

TEST_F(CoordinateFormatTest, BrokenGuardWordsAbandonTheOperation)
{
    CCoordinateFormat unloaded(u"Dummy", 0, nullptr);
    CString strName;
    bool bAbandoned = false;
    // The long name cannot do without a projection and throws. The exception is caught by pointer,
    // as MFC exceptions are, and must be released with Delete.
    try {
        unloaded.GetLongName(strName);
    } catch (CInternalErrorException* e) {
        bAbandoned = true;
        e->Delete();
    }
    EXPECT_TRUE(bAbandoned);
    // The short name reports and gives nothing instead.
    unloaded.GetShortName(strName, false, false);
    EXPECT_TRUE(strName.IsEmpty());
}
