// Building single datums: the GEOGCS reader, the parameter texts, the row filters and the
// keep-or-drop decision of a transformation.

#include "common/Utf8Text.h"
#include "foundation/Errors.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "geodesy/DatumTableRows.h"
#include "geodesy/Locations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Seconds of arc in a radian, 648000 / pi. EXPECT_DOUBLE_EQ allows 4 units in the last place, so
// the decoder's factor has to agree with this one to nearly all its digits.
constexpr double kArcSecondsPerRadian = 206264.8062471;
// A negative value, because 0.0 is a legitimate inverse flattening in these cases (a sphere) and
// could not show that an output was left alone.
constexpr double kUnread = -1.0;

// The return value and the two outputs are checked separately, because the reader works through
// the children in order and fills a and rf as soon as it has read the datum. A later fault, such
// as a Paris meridian or a unit in grad, turns the result to false without undoing them.
TEST(GeoGCSReaderTest, AcceptsAndRejectsByStructure)
{
    struct
    {
        const char16_t* pszWKT;
        // False does not mean that a and rf are untouched; that depends on whether the fault comes
        // before or after the DATUM child.
        bool bAccepted;
        double a, rf; // kUnread: left as it was
    } const cases[] = {
        {u"GEOGCS[\"GCS_HD1909\",DATUM[\"D_Hungarian_Datum_1909\",SPHEROID[\"Bessel_1841\",6377397.155,"
         u"299.1528128]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
         true, 6377397.155, 299.1528128},
        {u"GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
         u"TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
         u"UNIT[\"degree\",0.01745329251994328,AUTHORITY[\"EPSG\",\"9122\"]]]",
         true, 6378137.0, 298.257223563},
        // Keywords in any case, the unit name in any case, no prime meridian or unit at all.
        {u"geogcs[\"G\",datum[\"D\",spheroid[\"S\",6378388.0,297.0]],unit[\"DEGREE\",1]]", true, 6378388.0, 297.0},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",6378388.0,297.0]]]", true, 6378388.0, 297.0},
        // Of several spheroids the last counts.
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"A\",1.0,2.0],SPHEROID[\"B\",6378160.0,298.25]]]", true, 6378160.0,
         298.25},
        {u"GEOGCS[\"Sphere\",DATUM[\"D\",SPHEROID[\"S\",6371000.0,0.0]],PRIMEM[\"Greenwich\",0.0]]", true, 6371000.0,
         0.0},
        // Not a GEOGCS, too few children, not splittable: nothing read.
        {u"PROJCS[\"P\",GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]]]]", false, kUnread, kUnread},
        {u"GEOGCS[\"G\"]", false, kUnread, kUnread},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",6378388.0,297.0]]", false, kUnread, kUnread},
        // A fault after the datum keeps the ellipsoid read before it.
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",6378249.2,293.4660212936265]],PRIMEM[\"Paris\",2.337229166666667],"
         u"UNIT[\"Degree\",0.0174532925199433]]",
         false, 6378249.2, 293.4660212936265},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",6378249.2,293.46]],PRIMEM[\"Greenwich\",0.0],"
         u"UNIT[\"Grad\",0.01570796326794897]]",
         false, 6378249.2, 293.46},
        // A fault before the datum: the datum is no longer read.
        {u"GEOGCS[\"G\",PRIMEM[\"Ferro\",-17.66666666666667],DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]]]", false, kUnread,
         kUnread},
        {u"GEOGCS[\"G\",AXIS[\"Lat\",NORTH],DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]]]", false, kUnread, kUnread},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",6378137.0]]]", false, kUnread, kUnread},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]],PRIMEM[\"Greenwich\"]]", false, 1.0, 2.0},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]],PRIMEM[\"Greenwich\",0,EXTENSION[\"a\",\"b\"]]]", false,
         1.0, 2.0},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]],UNIT[\"Degree\",0.01745,AUTHORITY[\"EPSG\",\"9122\",\"x\"]]]",
         false, 1.0, 2.0},
        {u"GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]],UNIT[\"Degree\"]]", false, 1.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.pszWKT));
        // Reset for each case, so that an ellipsoid read from the previous text cannot pass as the
        // result of this one.
        double a = kUnread, rf = kUnread;
        EXPECT_EQ(ParseGeoGCSEllipsoid(c.pszWKT, a, rf), c.bAccepted);
        // Exact comparison: the numbers are taken over from the text without arithmetic, so they
        // must be the same doubles as the literals.
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(rf, c.rf);
    }
}

TEST(DatumParameterTextTest, DecodesTheThreeMethods)
{
    // One second of arc in radians, about 4.848e-6.
    const double r = 1.0 / kArcSecondsPerRadian;
    struct
    {
        const char16_t* pszText;
        int nKind;
        double dx, dy, dz, rx, ry, rz, scale;
    } const cases[] = {
        {u"GT,1,2,3", kDatumThreeParameter, 1, 2, 3, 0, 0, 0, 0},
        {u"GT,0.0,0.0,0.0", kDatumThreeParameter, 0, 0, 0, 0, 0, 0, 0},
        {u"GT,-124.76,,466.79", kDatumThreeParameter, -124.76, 0, 466.79, 0, 0, 0, 0},
        {u"PV,1,2,3,0.1,0.2,0.3,4", kDatumSevenParameter, 1, 2, 3, -0.1 * r, -0.2 * r, -0.3 * r, 4e-6},
        {u"CF,1,2,3,0.1,0.2,0.3,4", kDatumSevenParameter, 1, 2, 3, 0.1 * r, 0.2 * r, 0.3 * r, 4e-6},
        {u"PV,0.0,0.0,0.0,0.0,0.0,0.0,0.0", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
        // Anything else: seven parameters, all 0.
        {u"GT,1,2", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
        {u"XX,1,2,3", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
        {u"gt,1,2,3", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
        {u"CF,1,2,3,0.1,0.2,0.3", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
        {u"GT,1,2,3,4,5,6,7", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
        {u"", kDatumSevenParameter, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.pszText));
        CDatum datum;
        datum.m_dx = datum.m_rx = datum.m_scale = 99; // stale values must not survive
        DecodeDatumShiftParameters(datum, c.pszText);
        EXPECT_EQ(datum.m_nKind, c.nKind);
        // Compared with a few units of rounding allowed, since multiplying by r here may round
        // differently from the decoder's own conversion.
        EXPECT_DOUBLE_EQ(datum.m_dx, c.dx);
        EXPECT_DOUBLE_EQ(datum.m_dy, c.dy);
        EXPECT_DOUBLE_EQ(datum.m_dz, c.dz);
        EXPECT_DOUBLE_EQ(datum.m_rx, c.rx);
        EXPECT_DOUBLE_EQ(datum.m_ry, c.ry);
        EXPECT_DOUBLE_EQ(datum.m_rz, c.rz);
        EXPECT_DOUBLE_EQ(datum.m_scale, c.scale);
    }
}

// The identity datum leaves the point at 0, 0 where it is, so the expected coordinates are
// themselves the deviation. 4e-6 still passes and 4.001e-6 fails, for longitude and latitude alike
// and in both directions.
TEST(DatumShiftCheckTest, ToleranceOfFourMillionthsOfADegreeIncluded)
{
    CDatum wgs84;
    wgs84.m_nKind = kDatumIdentity;
    // Takes longitude before latitude, the order of the row's fields; the look-ups and shifts of
    // CDatum take latitude first.
    auto test = [](double dExpectedLon, double dExpectedLat) {
        return DatumShiftTestRow{4326, 6326, 1, 0.0, 0.0, dExpectedLon, dExpectedLat, LocationCode("wrld"), "Null"};
    };
    EXPECT_TRUE(PassesDatumShiftTest(wgs84, test(0, 0)));
    EXPECT_TRUE(PassesDatumShiftTest(wgs84, test(4e-6, -4e-6)));
    EXPECT_FALSE(PassesDatumShiftTest(wgs84, test(4.001e-6, 0)));
    EXPECT_FALSE(PassesDatumShiftTest(wgs84, test(0, -4.001e-6)));
}

// Each test starts from empty arrays and an empty datum list and leaves them so.
class DatumTransformationTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    // The list and the row arrays are shared by the whole test program. A row left behind could be
    // bound by a later test's name search, and a leftover datum would upset the tests that expect
    // an empty list.
    static void Clear()
    {
        DeleteDatumList();
        FreeGeoGCSTables();
    }

    // D_X_2000 stands ahead of D_X, so a search for a name's beginning would bind D_X wrongly.
    static void AddRows()
    {
        // The # signs stand for quotation marks and are replaced when the row is stored. The
        // search for a datum name depends on that, as it looks for the name between real quotes.
        AddGeoGCSRow(5001, u"GCS_X_2000",
                     u"GEOGCS[#GCS_X_2000#,DATUM[#D_X_2000#,SPHEROID[#GRS_1980#,6378137.0,298.257222101]],"
                     u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
        AddGeoGCSRow(5002, u"GCS_X",
                     u"GEOGCS[#GCS_X#,DATUM[#D_X#,SPHEROID[#Bessel_1841#,6377397.155,299.1528128]],"
                     u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
        // An inverse flattening of 0.0 describes a sphere; DisplayNamesAndSpheres checks what
        // flattening the datum gets from it.
        AddGeoGCSRow(5003, u"GCS_Round",
                     u"GEOGCS[#GCS_Round#,DATUM[#Round_Earth#,SPHEROID[#Sphere#,6371000.0,0.0]],"
                     u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
        // The unit in grad makes the GEOGCS reader return false, but the row is stored all the
        // same and its ellipsoid is used.
        AddGeoGCSRow(5004, u"GCS_Abidjan",
                     u"GEOGCS[#GCS_Abidjan#,DATUM[#D_Abidjan#,SPHEROID[#Clarke_1880_RGS#,6378249.145,293.465]],"
                     u"PRIMEM[#Greenwich#,0.0],UNIT[#Grad#,0.01570796326794897]]");
        // A datum bound to GCS code 4055 is kept even if its transformation code would be dropped
        // with another GCS.
        AddGeoGCSRow(4055, u"GCS_Aux_Sphere",
                     u"GEOGCS[#GCS_Aux_Sphere#,DATUM[#D_Aux#,SPHEROID[#S#,6378137.0,0.0]],"
                     u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
        // Round_Earth, D_Abidjan and D_Aux get no authority row, so a datum built from one of them
        // has the datum code 0.
        AddDatumAuthorityRow(7001, u"D_X_2000");
        AddDatumAuthorityRow(7002, u"D_X");
    }

    // New datums are appended, so the tail is the one just added. A transformation that was
    // dropped leaves the previous tail in place, which is why tests for dropping compare the count
    // instead.
    static CDatum* Last() { return GetDatumList().IsEmpty() ? nullptr : GetDatumList().GetTail(); }

    // 1197 is trusted and has no check point.
    static constexpr int kTrusted = 1197;
};

TEST_F(DatumTransformationTest, GeoGCSRowsOfCode4261OrAnotherMeridianAreNotStored)
{
    // This text has the Greenwich meridian and a unit in degrees, so it is the code 4261 alone
    // that keeps it out.
    AddGeoGCSRow(4261, u"GCS_Merchich",
                 u"GEOGCS[#GCS_Merchich#,DATUM[#D_Merchich#,SPHEROID[#Clarke_1880_IGN#,6378249.2,293.4660212936265]],"
                 u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
    AddGeoGCSRow(4807, u"GCS_NTF_Paris",
                 u"GEOGCS[#GCS_NTF_Paris#,DATUM[#D_NTF#,SPHEROID[#Clarke_1880_IGN#,6378249.2,293.4660212936265]],"
                 u"PRIMEM[#Paris#,2.337229166666667],UNIT[#Grad#,0.01570796326794897]]");
    // The same datum name under another code is stored, and so D_Merchich can still be bound
    // further down.
    AddGeoGCSRow(104261, u"GCS_Merchich_Degree",
                 u"GEOGCS[#GCS_Merchich_Degree#,DATUM[#D_Merchich#,SPHEROID[#Clarke_1880_IGN#,6378249.2,"
                 u"293.4660212936265]],PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
    ASSERT_EQ(GeoGCSRowArray.GetCount(), 1);
    EXPECT_EQ(GeoGCSRowArray[0]->nCode, 104261);
    // The 37 characters end right after the opening quote and the D of the datum name, enough to
    // show that the # signs before it became quotes.
    EXPECT_EQ(U8(GeoGCSRowArray[0]->strWKT).substr(0, 37), "GEOGCS[\"GCS_Merchich_Degree\",DATUM[\"D");

    // The transformation code is one that is kept, but the row naming D_NTF was not stored;
    // without a GEOGCS row no datum is built.
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_NTF", u"NTF_To_WGS_1984", u"GT,-168,-60,320", u"France");
    EXPECT_TRUE(GetDatumList().IsEmpty());
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_Merchich", u"Merchich_To_WGS_1984", u"GT,31,146,47",
                           u"Morocco");
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->m_nGCSCode, 104261);
}

// Row 5001 comes first and contains D_X as the beginning of D_X_2000. Only a search for the name
// with both of its quotes passes over it and reaches row 5002.
TEST_F(DatumTransformationTest, BindsTheRowHoldingTheWholeQuotedName)
{
    AddRows();
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_X", u"X_To_WGS_1984", u"GT,1,2,3", u"Xland");
    ASSERT_NE(Last(), nullptr);
    const CDatum& x = *Last();
    EXPECT_EQ(x.m_nGCSCode, 5002);
    EXPECT_EQ(U8(x.m_strESRIGCSName), "GCS_X");
    EXPECT_EQ(x.m_nDatumCode, 7002);
    EXPECT_EQ(x.m_a, 6377397.155);
    // The row gives the inverse flattening, while the datum holds the flattening itself: 1 /
    // 299.1528128, about 0.0033428.
    EXPECT_EQ(x.m_f, 1 / 299.1528128);
    EXPECT_EQ(x.m_nKind, kDatumThreeParameter);
    EXPECT_EQ(x.m_dz, 3.0);
    // The prefix D_ is left out, and for the location 'wrld' no region follows in parentheses.
    EXPECT_EQ(U8(x.m_strDisplayName), "X");
    EXPECT_EQ(U8(x.m_strTransformationName), "X_To_WGS_1984");
    EXPECT_EQ(U8(x.m_strLocationText), "Xland");
    EXPECT_EQ(x.m_nTransformationCode, kTrusted);
    EXPECT_EQ(x.m_strWKT.Find(u'#'), -1);

    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_X_2000", u"", u"GT,0,0,0", u"");
    EXPECT_EQ(Last()->m_nGCSCode, 5001);
    EXPECT_EQ(Last()->m_nDatumCode, 7001);
    EXPECT_EQ(GetDatumList().GetCount(), 2);

    // No row quotes this name, so the call adds nothing and the count stays at 2.
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_Missing", u"", u"GT,0,0,0", u"");
    EXPECT_EQ(GetDatumList().GetCount(), 2);
}

// A datum name binds the first row holding it between quotes anywhere in its text, also one
// added after earlier look-ups; a name that spans quotes binds as a search of the text would.
// Its authority code is that of the first row naming it, also when added late.
TEST_F(DatumTransformationTest, BindsTheFirstRowQuotingTheNameAnywhere)
{
    AddRows();
    // The name is sought with a quote on either side, wherever that falls in the text. So
    // ",0.0],UNIT[" matches the stretch between the closing quote of Greenwich and the opening
    // quote of Degree, first in row 5001. X and D_X_ are mere parts of quoted names, and no text
    // has two quotes side by side for the empty name.
    struct
    {
        const char16_t* pszDatum;
        int nGCSCode; // 0: no row holds it
    } const cases[] = {
        {u"GRS_1980", 5001},
        {u"Greenwich", 5001},
        {u"Grad", 5004},
        {u"GCS_X", 5002},
        {u"X", 0},
        {u"D_X_", 0},
        {u"", 0},
        {u",0.0],UNIT[", 5001},
        {u"D_X_2000\",SPHEROID[\"GRS_1980", 5001},
        {u"D_X\",SPHEROID[", 5002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.pszDatum));
        // The list keeps growing through the cases, so each one is measured against the count just
        // before it.
        const INT_PTR nBefore = GetDatumList().GetCount();
        AddDatumTransformation(LocationCode("wrld"), kTrusted, c.pszDatum, u"T", u"GT,0,0,0", u"");
        // Stops the test on a mismatch, since Last() below would then return a datum from an
        // earlier case.
        ASSERT_EQ(GetDatumList().GetCount(), nBefore + (c.nGCSCode ? 1 : 0));
        if (c.nGCSCode) {
            EXPECT_EQ(Last()->m_nGCSCode, c.nGCSCode);
        }
    }

    // The look-ups above have already searched the rows. Anything they remembered about names must
    // take in this row and the authority rows that follow.
    AddGeoGCSRow(5005, u"GCS_Late",
                 u"GEOGCS[#GCS_Late#,DATUM[#D_Late#,SPHEROID[#GRS_1980#,6378137.0,298.257222101]],"
                 u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
    AddDatumAuthorityRow(7005, u"D_Late");
    // A second code for a name that already has one; 7002 must go on winning.
    AddDatumAuthorityRow(7006, u"D_X");
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_Late", u"T", u"GT,0,0,0", u"");
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->m_nGCSCode, 5005);
    EXPECT_EQ(Last()->m_nDatumCode, 7005);
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_X", u"T", u"GT,0,0,0", u"");
    EXPECT_EQ(Last()->m_nDatumCode, 7002); // the first row naming it
    // Row 5005 quotes GRS_1980 as well, but row 5001 stands ahead of it and keeps the binding.
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"GRS_1980", u"T", u"GT,0,0,0", u"");
    EXPECT_EQ(Last()->m_nGCSCode, 5001);
}

TEST_F(DatumTransformationTest, DisplayNamesAndSpheres)
{
    AddRows();
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"Round_Earth", u"", u"GT,0,0,0", u"");
    ASSERT_NE(Last(), nullptr);
    // Without a D_ prefix nothing is cut off; underscores become spaces.
    EXPECT_EQ(U8(Last()->m_strDisplayName), "Round Earth");
    EXPECT_EQ(Last()->m_nDatumCode, 0); // no authority row names it
    // An inverse flattening of 0.0 cannot be inverted, so the datum gets this tiny flattening
    // instead of the infinity that 1 / 0.0 would give.
    EXPECT_EQ(Last()->m_f, 1e-9);

    // A location without a name still gets its parentheses, with nothing between them.
    AddDatumTransformation(LocationCode("zzz"), kTrusted, u"D_X_2000", u"", u"GT,0,0,0", u"");
    EXPECT_EQ(U8(Last()->m_strDisplayName), "X 2000 ()");
    AddDatumTransformation(LocationCode("de"), kTrusted, u"D_X_2000", u"", u"GT,0,0,0", u"");
    // The first check ties the suffix to the locations table, the second pins the text itself, so
    // that an empty name on both sides could not pass.
    EXPECT_EQ(U8(Last()->m_strDisplayName), "X 2000 (" + U8(GetLocationName(LocationCode("de"))) + ")");
    EXPECT_EQ(U8(Last()->m_strDisplayName), "X 2000 (Germany)");
}

// Where a transformation code has a check point, the check point decides, even for a code that
// would be kept without one: 108053 with a shift of 100 is dropped. For 1470 a dz of 460.0 instead
// of 466.79 is 6.79 m off, while 4e-6 degrees of latitude is less than half a metre on the ground.
TEST_F(DatumTransformationTest, KeepsTestedTrustedAndAuxiliarySphereDatumsOnly)
{
    AddRows();
    struct
    {
        int nCode;
        const char16_t* pszDatum;
        const char16_t* pszParameters;
        bool bKept;
    } const cases[] = {
        {1470, u"D_Abidjan", u"GT,-124.76,53.0,466.79", true}, // meets its check point
        {1470, u"D_Abidjan", u"GT,-124.76,53.0,460.0", false},
        {108053, u"D_X_2000", u"GT,0.0,0.0,0.0", true}, // trusted, and its check point is tested
        {108053, u"D_X_2000", u"GT,100.0,0.0,0.0", false},
        {kTrusted, u"D_X", u"GT,500,500,500", true}, // trusted without a check point
        {424242, u"D_X", u"GT,0,0,0", false},        // neither tested nor trusted
        {424242, u"D_Aux", u"GT,0,0,0", true},       // the auxiliary sphere's GCS
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nCode) + " " + U8(c.pszParameters));
        const INT_PTR nBefore = GetDatumList().GetCount();
        AddDatumTransformation(LocationCode("wrld"), c.nCode, c.pszDatum, u"T", c.pszParameters, u"");
        // Counted rather than read from the tail, because after a dropped row the tail is still
        // the datum of an earlier case.
        EXPECT_EQ(GetDatumList().GetCount(), nBefore + (c.bKept ? 1 : 0));
        if (c.bKept) {
            EXPECT_EQ(Last()->m_nTransformationCode, c.nCode);
        }
    }
}

// The reader's fault (a unit in grad) does not stop the datum from being built and tested.
TEST_F(DatumTransformationTest, AGeoGCSTextOutsideTheRulesStillGivesItsEllipsoid)
{
    AddRows();
    AddDatumTransformation(LocationCode("wrld"), kTrusted, u"D_Abidjan", u"", u"GT,0,0,0", u"");
    ASSERT_NE(Last(), nullptr);
    // The reader had filled in both ellipsoid values before it reached the unit, and the datum is
    // built from them although the reader returned false.
    EXPECT_EQ(Last()->m_a, 6378249.145);
    EXPECT_EQ(Last()->m_f, 1 / 293.465);
}

TEST_F(DatumTransformationTest, FixedDatumsMissingFromTheListAreAFailedCheck)
{
    // The fixture has emptied the list, so none of the getters can find its datum. They must throw
    // then instead of returning a null pointer that callers would not expect.
    for (CDatum* (*pGetter)() :
         {GetDatumWGS84, GetDatumNAD27, GetDatumNAD83, GetDatumOSGB36, GetDatumWebMercatorSphere}) {
        try {
            pGetter();
            // Reached only when the getter returns normally; the loop then goes on to the next
            // getter.
            ADD_FAILURE() << "a missing fixed datum was not reported";
        } catch (CInternalErrorException* e) {
            EXPECT_EQ(e->m_nFirstValue, 0);
            EXPECT_EQ(e->m_nSecondValue, 1);
            // MFC exceptions are caught by pointer, and the handler that does not rethrow has to
            // delete them.
            e->Delete();
        }
    }
    // Unlike the fixed getters, a look-up by code treats a missing datum as an ordinary answer and
    // returns null.
    EXPECT_EQ(FindDatumByCode(6326, LocationCode("wrld")), nullptr);
}
} // namespace

namespace {
// "GCS_" is removed, European becomes ED, North_American becomes NAD, Definition becomes DEF, and
// underscores become spaces. Yoff gets the year 1972 unless the name already has it. If removing
// "GCS_" would leave nothing, the name is returned as it was. An empty GCS name falls back to the
// display name, which is passed on unchanged, underscores included.
TEST(DatumShortNameTest, AbbreviatesTheGCSName)
{
    struct
    {
        const char16_t* pszGCSName;
        const char16_t* pszDisplayName;
        const char* pszShortName;
    } const cases[] = {
        {u"GCS_European_1950", u"European 1950 (Europe)", "ED 1950"},
        {u"GCS_European_1950_ED77", u"", "ED 1950 ED77"},
        {u"GCS_North_American_1983", u"", "NAD 1983"},
        {u"GCS_North_American_1983_HARN", u"", "NAD 1983 HARN"},
        {u"GCS_Yoff", u"", "Yoff 1972"},
        {u"GCS_Yoff_1972", u"", "Yoff 1972"},
        {u"GCS_JGD_2011", u"", "JGD 2011"},
        {u"NAD83(CSRS)v6", u"", "NAD83(CSRS)v6"},
        {u"GCS_NAD_1927_GCS_Definition_1976", u"", "NAD 1927 DEF 1976"}, // every "GCS_" goes
        {u"GCS_", u"X", "GCS_"},
        {u"", u"North_American 1983 ()", "North_American 1983 ()"},
    };
    for (const auto& c : cases) {
        // A new datum for each case; the two names set here are all that the case gives
        // GetShortName to work from.
        CDatum datum;
        datum.m_strESRIGCSName = c.pszGCSName;
        datum.m_strDisplayName = c.pszDisplayName;
        EXPECT_EQ(U8(datum.GetShortName()), c.pszShortName) << U8(c.pszGCSName);
    }
}
} // namespace
