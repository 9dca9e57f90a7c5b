/*
 * Compares transverse Mercator projections with PROJ to the millimetre and pins down their limits,
 * return codes, error texts, defaults and equality. One parameter record feeds both sides of a
 * comparison: it builds the projection under test and the PROJ definition string. The core calls
 * take radians and answer with a code of bit flags, while the calls that fill an error string take
 * degrees. The national grid tests take their parameters from a shared catalogue, which has to be
 * loaded before a row is looked up. Settings and the decimal symbol outlive a test, so the
 * fixtures that change them put them back.
 */
#include "projections/ProjectionTM.h"

#include "GridTestSupport.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/Datum.h"
#include "geodesy/Units.h"
#include "projections/ProjectionTMNationalGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Angles are in degrees and the false offsets in metres, the units PROJ expects as well. The tests
// fill this by position, so the order of the fields matters: {49.0, -2.0, 400000.0, -100000.0,
// 0.9996012717} is latitude, meridian, easting, northing, scale. The PROJ string puts the scale
// before the offsets, so the two orders must not be mixed up.
struct GridParameters
{
    double dOriginLatitude;
    double dCentralMeridian;
    double dFalseEasting;
    double dFalseNorthing;
    double dScaleFactor;
};

// A null datum means WGS84. The 1.0 is the number of metres in one grid unit, so every projection
// made here works in metres, which a direct comparison with PROJ needs.
CProjectionTransverseMercator MakeTM(const GridParameters& p, CDatum* pDatum = nullptr)
{
    return CProjectionTransverseMercator(pDatum ? pDatum : AfxTestDatumWGS84(), 1.0, p.dOriginLatitude,
                                         p.dCentralMeridian, p.dFalseEasting, p.dFalseNorthing, p.dScaleFactor);
}

std::string TMDefinition(const GridParameters& p, const char* pszEllipsoid)
{
    // Twelve significant digits are enough for these grids. The longest meridian,
    // 15.80827777777778, is written as 15.8082777778, which moves it by about 2e-11 degrees, or a
    // few micrometres on the ground, against a tolerance of one millimetre.
    char szDefinition[256];
    std::snprintf(szDefinition, sizeof szDefinition,
                  "+proj=tmerc +lat_0=%.12g +lon_0=%.12g +k=%.12g +x_0=%.12g +y_0=%.12g +ellps=%s", p.dOriginLatitude,
                  p.dCentralMeridian, p.dScaleFactor, p.dFalseEasting, p.dFalseNorthing, pszEllipsoid);
    return szDefinition;
}

// The series against PROJ's exact projection, on the datum's own latitude and longitude, up
// to 6 degrees either side of the central meridian, at latitudes from -80 to 80 that lie
// within 60 degrees of the origin (the inverse's window is a quarter meridian either way).
void ExpectSeriesAgreesWithProj(CProjectionTransverseMercator& projection, const GridParameters& p,
                                const char* pszEllipsoid)
{
    // The ellipsoid is named separately from the projection's datum, so the caller must pass the
    // name that matches that datum. Otherwise the two sides compute on different figures of the
    // Earth.
    const ProjOperation proj(TMDefinition(p, pszEllipsoid));
    // A failed ASSERT returns from this helper, not from the test that called it, so a caller's
    // loop goes on with its next grid.
    ASSERT_TRUE(proj.IsValid());
    for (double dLat = -80.0; dLat <= 80.0; dLat += 10.0) {
        // With an origin at 49 degrees, latitude -20 is 69 degrees away and skipped, while -10 is
        // 59 degrees away and tested.
        if (std::fabs(dLat - p.dOriginLatitude) > 60.0)
            continue;
        // The step of 1.5 is exact in binary, so the loop reaches 6.0 itself and runs nine
        // offsets, the central meridian among them.
        for (double dOffset = -6.0; dOffset <= 6.0; dOffset += 1.5) {
            const double dLon = p.dCentralMeridian + dOffset;
            double x = 0, y = 0, dExpectedX = 0, dExpectedY = 0;
            // The projection takes radians here and the PROJ wrapper takes degrees. A refused
            // point ends the sweep, because its x and y would have nothing to compare.
            ASSERT_EQ(projection.ProjectCore(DegreesToRadians(dLat), DegreesToRadians(dLon), x, y), 0)
                << dLat << " " << dLon;
            proj.Forward(dLat, dLon, dExpectedX, dExpectedY);
            EXPECT_NEAR(x, dExpectedX, 0.001) << dLat << " " << dLon;
            EXPECT_NEAR(y, dExpectedY, 0.001) << dLat << " " << dLon;

            double dBackLat = 0, dBackLon = 0;
            // The inverse is fed the projection's own x and y, not PROJ's, so this is a pure round
            // trip. An error of 1e-8 degrees of latitude is about one millimetre on the ground.
            ASSERT_EQ(projection.UnprojectCore(x, y, dBackLat, dBackLon), 0);
            EXPECT_NEAR(RadiansToDegrees(dBackLat), dLat, 1e-8) << dLat << " " << dLon;
            EXPECT_NEAR(RadiansToDegrees(dBackLon), dLon, 1e-8) << dLat << " " << dLon;
        }
    }
}

TEST(TransverseMercatorSeries, AgreesWithProjWithinSixDegreesOfTheCentralMeridian)
{
    // The rows differ in what they exercise: an origin on the equator, a negative false northing,
    // a southern origin with a large false northing, and a scale factor above one.
    const GridParameters grids[] = {
        {0.0, 9.0, 500000.0, 0.0, 0.9996},
        {49.0, -2.0, 400000.0, -100000.0, 0.9996012717},
        {-41.0, 173.0, 1600000.0, 10000000.0, 0.9996},
        {53.5, -8.0, 200000.0, 250000.0, 1.000035},
    };
    for (const GridParameters& p : grids) {
        CProjectionTransverseMercator projection = MakeTM(p);
        ExpectSeriesAgreesWithProj(projection, p, "WGS84");
    }
}

TEST(TransverseMercatorSeries, OtherEllipsoidsAgreeWithProj)
{
    // Both projections share these numbers, so a difference between them can come only from the
    // ellipsoid that the datum supplies.
    const GridParameters p{0.0, -87.0, 500000.0, 0.0, 0.9996};
    CProjectionTransverseMercator onClarke = MakeTM(p, AfxTestDatumNAD27());
    ExpectSeriesAgreesWithProj(onClarke, p, "clrk66");
    CProjectionTransverseMercator onAiry = MakeTM(p, AfxTestDatumOSGB36());
    ExpectSeriesAgreesWithProj(onAiry, p, "airy");
}

TEST(TransverseMercatorSeries, DefaultsPutTheOriginAtTheFalseOrigin)
{
    // With nothing but a datum, the other parameters come from the stored defaults. The position
    // projected below is the origin itself, 42 north and 114 west, where the offsets from the
    // origin are zero whatever the scale, so the result is just the false easting and northing.
    CProjectionTransverseMercator projection(AfxTestDatumWGS84());
    EXPECT_EQ(projection.GetCentralMeridian(), -114.0);
    double x = 0, y = 0;
    ASSERT_EQ(projection.ProjectCore(DegreesToRadians(42.0), DegreesToRadians(-114.0), x, y), 0);
    EXPECT_NEAR(x, 500000.0, 1e-9);
    EXPECT_NEAR(y, 100000.0, 1e-9);
}

TEST(TransverseMercatorSeries, GridUnitsDivideTheMetres)
{
    // This is the US survey foot in metres. The false easting is given in grid units too:
    // 1640416.6667 feet times this factor is 500000 metres, the value used for the metric
    // projection.
    const double dFoot = 0.3048006096012192;
    CProjectionTransverseMercator inFeet(AfxTestDatumWGS84(), dFoot, 0.0, 9.0, 1640416.6667, 0.0, 0.9996);
    CProjectionTransverseMercator inMetres = MakeTM({0.0, 9.0, 500000.0, 0.0, 0.9996});
    double xFeet = 0, yFeet = 0, xMetres = 0, yMetres = 0;
    inFeet.ProjectCore(DegreesToRadians(47.0), DegreesToRadians(11.0), xFeet, yFeet);
    inMetres.ProjectCore(DegreesToRadians(47.0), DegreesToRadians(11.0), xMetres, yMetres);
    EXPECT_NEAR(xFeet * dFoot, xMetres, 0.001);
    EXPECT_NEAR(yFeet * dFoot, yMetres, 0.001);
}

TEST(TransverseMercatorParameters, OriginLatitudeCentralMeridianAndEllipsoidLimits)
{
    // The real ellipsoid values are the valid baseline, so each refused row below fails only for
    // the value it changes.
    double a = 0, f = 0;
    GetWGS84Ellipsoid(a, f);
    struct Case
    {
        double a;
        double f;
        double dOriginLatitude;  // degrees
        double dCentralMeridian; // radians
        int nExpected;
    };
    // The codes are bit flags that add up. The last row breaks two rules, a latitude of 95 and a
    // flattening of 1/249, and gets 0x1010 | 0x1080 = 0x1090. The latitude limits are not
    // symmetric: -90 is accepted, while 89.995 in the north is refused. Central meridians may run
    // from -pi up to 2 pi inclusive, so both the -180 to 180 and the 0 to 360 habits fit.
    const Case cases[] = {
        {a, f, -90.0, 0.0, 0},
        {a, f, 89.9899, 0.0, 0},
        {a, f, 89.995, 0.0, 0x1010},
        {a, f, 90.0, 0.0, 0x1010},
        {a, f, 0.0, -kPi - 1e-9, 0x1020},
        {a, f, 0.0, 2.0 * kPi + 1e-9, 0x1020},
        {a, f, 0.0, 2.0 * kPi, 0},
        {0.0, f, 0.0, 0.0, 0x1040},
        {a, 0.0, 0.0, 0.0, 0x1080},
        {a, 1.0 / 249.0, 95.0, 0.0, 0x1090},
    };
    for (const Case& c : cases) {
        // A new projection for each row keeps an accepted row from changing the starting point of
        // the next.
        CProjectionTransverseMercator projection = MakeTM({0.0, 0.0, 500000.0, 0.0, 0.9996});
        EXPECT_EQ(projection.SetParameters(c.a, c.f, DegreesToRadians(c.dOriginLatitude), c.dCentralMeridian, 500000.0,
                                           0.0, 0.9996),
                  c.nExpected)
            << c.dOriginLatitude << " " << c.dCentralMeridian;
    }
}

TEST(TransverseMercatorParameters, RefusedParametersKeepThePreviousSetUp)
{
    CProjectionTransverseMercator projection = MakeTM({0.0, 9.0, 500000.0, 0.0, 0.9996});
    double x = 0, y = 0;
    projection.ProjectCore(DegreesToRadians(45.0), DegreesToRadians(10.0), x, y);
    // Both the axis and the flattening are zero, so both bits come back. The remaining arguments
    // are valid but differ from those in use, so taking over even some of them before the refusal
    // would move the point projected next.
    EXPECT_EQ(projection.SetParameters(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0), 0x1040 | 0x1080);
    double xAfter = 0, yAfter = 0;
    projection.ProjectCore(DegreesToRadians(45.0), DegreesToRadians(10.0), xAfter, yAfter);
    // Exact equality is right here, because the same input through unchanged parameters must
    // repeat the same arithmetic.
    EXPECT_EQ(xAfter, x);
    EXPECT_EQ(yAfter, y);
}

TEST(TransverseMercatorCore, LatitudeAndLongitudeLimits)
{
    struct Case
    {
        double dCentralMeridian;
        double dLat;
        double dLon;
        int nExpected;
        bool bWritten;
    };
    // The codes differ in what happens to the outputs. Too high a latitude (0x1001) or more than
    // 90 degrees from the meridian (0x1002) leaves them untouched, and both together give 0x1003.
    // Between 70 and 90 degrees the point is still projected and 0x1200 serves as a warning. The
    // last two rows are 20 degrees from their meridians across the antimeridian, although the
    // plain difference is 340.
    const Case cases[] = {
        {0.0, 89.9899, 0.0, 0, true},       {0.0, 89.991, 0.0, 0x1001, false},  {0.0, -89.991, 0.0, 0x1001, false},
        {0.0, 10.0, 70.0, 0, true},         {0.0, 10.0, 70.001, 0x1200, true},  {0.0, 10.0, -70.001, 0x1200, true},
        {0.0, 10.0, 90.001, 0x1002, false}, {0.0, 89.995, 95.0, 0x1003, false}, {170.0, 10.0, -170.0, 0, true},
        {-170.0, 10.0, 170.0, 0, true},
    };
    for (const Case& c : cases) {
        CProjectionTransverseMercator projection = MakeTM({0.0, c.dCentralMeridian, 500000.0, 0.0, 0.9996});
        // The -1 marks an output that was not written; the accepted points project to values far
        // from it.
        double x = -1, y = -1;
        EXPECT_EQ(projection.ProjectCore(DegreesToRadians(c.dLat), DegreesToRadians(c.dLon), x, y), c.nExpected)
            << c.dLat << " " << c.dLon;
        EXPECT_EQ(x != -1 && y != -1, c.bWritten) << c.dLat << " " << c.dLon;
    }
}

TEST(TransverseMercatorCore, TwentyDegreesAcrossTheAntimeridianMatchesTheSameOffsetElsewhere)
{
    CProjectionTransverseMercator acrossDateLine = MakeTM({0.0, 170.0, 500000.0, 0.0, 0.9996});
    CProjectionTransverseMercator atGreenwich = MakeTM({0.0, 0.0, 500000.0, 0.0, 0.9996});
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // From 170 to -170 the plain difference is -340 degrees, which must be wrapped to +20 to match
    // the second projection. The results are compared with a tolerance, since the two differences
    // are computed from different numbers and may round differently.
    acrossDateLine.ProjectCore(DegreesToRadians(30.0), DegreesToRadians(-170.0), x1, y1);
    atGreenwich.ProjectCore(DegreesToRadians(30.0), DegreesToRadians(20.0), x2, y2);
    EXPECT_NEAR(x1, x2, 1e-6);
    EXPECT_NEAR(y1, y2, 1e-6);
}

TEST(TransverseMercatorCore, InverseRefusesGridValuesOutsideItsWindow)
{
    CProjectionTransverseMercator projection = MakeTM({0.0, 9.0, 500000.0, 0.0, 0.9996});
    double dLat = -1, dLon = -1;
    // A quarter meridian is about 1.0e7 metres, so 2.0e7 lies well outside. Easting and northing
    // have a bit each, and the third call, outside in both, returns 0x1004 | 0x1008 = 0x100C.
    EXPECT_EQ(projection.UnprojectCore(500000.0 + 2.0e7, 0.0, dLat, dLon), 0x1004);
    EXPECT_EQ(projection.UnprojectCore(500000.0, 2.0e7, dLat, dLon), 0x1008);
    EXPECT_EQ(projection.UnprojectCore(-2.0e7, -2.0e7, dLat, dLon), 0x100C);
    // Still the starting values after three refusals, so a refused inverse writes neither output.
    EXPECT_EQ(dLat, -1);
    EXPECT_EQ(dLon, -1);
}

// The decimal symbol is shared by the whole process and one case here switches it to a comma.
// Resetting it before and after each test keeps the tests independent of their order.
class TransverseMercatorTexts : public ::testing::Test
{
protected:
    void SetUp() override { SetDecimalSymbol(_T(".")); }
    void TearDown() override { SetDecimalSymbol(_T(".")); }
};

TEST_F(TransverseMercatorTexts, ErrorTextsNameTheCentralMeridianForLongitudeCodes)
{
    struct Case
    {
        double dCentralMeridian;
        UINT nCode;
        LPCTSTR pszSymbol;
        const char* pszExpected;
    };
    // The meridian is shown as a hemisphere letter, three-digit degrees and minutes with three
    // decimals: 15.80827777777778 has 0.80827777777778 * 60 = 48.4967 minutes, shown as E015
    // 48.497. The sentence belongs to the exact codes 0x1002 and 0x1200. The combined code 0x1003
    // contains the longitude bit and still gets the bare number.
    const Case cases[] = {
        {-114.0, 0x1002, _T("."),
         "The longitude is too far away from the Central Meridian (W114 00.000) of this projection.\r\nError 1002."},
        {24.5, 0x1200, _T(","),
         "The longitude is too far away from the Central Meridian (E024 30,000) of this projection.\r\nError 1200."},
        {15.80827777777778, 0x1002, _T("."),
         "The longitude is too far away from the Central Meridian (E015 48.497) of this projection.\r\nError 1002."},
        {-114.0, 0x1004, _T("."), "\r\nError 1004."},
        {-114.0, 0x1003, _T("."), "\r\nError 1003."},
        {-114.0, 0x1010, _T("."), "\r\nError 1010."},
    };
    for (const Case& c : cases) {
        SetDecimalSymbol(c.pszSymbol);
        CProjectionTransverseMercator projection = MakeTM({0.0, c.dCentralMeridian, 500000.0, 0.0, 0.9996});
        EXPECT_EQ(Utf8(projection.GetErrorText(c.nCode)), c.pszExpected);
    }
}

TEST_F(TransverseMercatorTexts, FromLatLonPast70DegreesFailsWithTheLongitudeSentence)
{
    CProjectionTransverseMercator projection = MakeTM({0.0, 0.0, 500000.0, 0.0, 0.9996});
    double x = 1, y = 1;
    CString strError;
    // Exactly 70 degrees from the meridian is still accepted; the limit itself belongs to the
    // valid side.
    EXPECT_TRUE(projection.FromLatLon(10.0, 70.0, x, y, strError));
    EXPECT_FALSE(projection.FromLatLon(10.0, 70.001, x, y, strError));
    // The accepted call before left a large easting in x, so zero shows that the failed call
    // cleared it. This differs from the core call, which hands out coordinates along with 0x1200.
    EXPECT_EQ(x, 0.0);
    EXPECT_NE(Utf8(strError).find("The longitude is too far away from the Central Meridian (E000 00.000)"),
              std::string::npos)
        << Utf8(strError);
}

TEST_F(TransverseMercatorTexts, RecentringKeepsToTheOriginsHemisphereAnd45Degrees)
{
    struct Case
    {
        double dOriginLatitude;
        double dCentralMeridian;
        double dLat;
        double dLon;
        const char* pszMessage; // null when the position is accepted
    };
    // An origin on the equator accepts both hemispheres. An origin at 42 north accepts the equator
    // but refuses -0.5, and the southern case mirrors this. In longitude the limit of 45 degrees
    // is inclusive: 55 is exactly 45 from 10 and passes, 55.0001 does not. The messages give
    // positions with five decimals, so that last value reads E055.00010.
    const Case cases[] = {
        {0.0, -114.0, 30.0, -114.0, nullptr},
        {0.0, -114.0, -30.0, -114.0, nullptr},
        {42.0, -114.0, 0.0, -114.0, nullptr},
        {-42.0, -114.0, 0.0, -114.0, nullptr},
        {42.0, -114.0, -0.5, -114.0,
         "This Transverse Mercator map projection is only valid in the Northern Hemisphere. Recenter the map closer "
         "to N42.00000, W114.00000"},
        {-42.0, -114.0, 0.5, -114.0,
         "This Transverse Mercator map projection is only valid in the Southern Hemisphere. Recenter the map closer "
         "to S42.00000, W114.00000"},
        {42.0, 10.0, 30.0, 55.0, nullptr},
        {42.0, 10.0, 30.0, -35.0, nullptr},
        {42.0, 10.0, 30.0, 55.0001,
         "Could not recenter the Transverse Mercator map/grid on N30.00000, E055.00010. Recenter the map closer to "
         "N42.00000, E010.00000"},
        {42.0, 10.0, 30.0, -170.0,
         "Could not recenter the Transverse Mercator map/grid on N30.00000, W170.00000. Recenter the map closer to "
         "N42.00000, E010.00000"},
    };
    for (const Case& c : cases) {
        CProjectionTransverseMercator projection =
            MakeTM({c.dOriginLatitude, c.dCentralMeridian, 500000.0, 0.0, 0.9996});
        // The preset text shows that an accepted position leaves the caller's string alone, while
        // a refusal replaces it.
        CString strError(u"untouched");
        const bool bAccepted = projection.CheckLatLon(c.dLat, c.dLon, strError);
        EXPECT_EQ(bAccepted, c.pszMessage == nullptr) << c.dLat << " " << c.dLon;
        EXPECT_EQ(Utf8(strError), c.pszMessage ? c.pszMessage : "untouched") << c.dLat << " " << c.dLon;
    }
}

TEST(TransverseMercatorArrays, AFailedPointIsReportedAndKeepsItsOutputs)
{
    CProjectionTransverseMercator projection = MakeTM({0.0, 9.0, 500000.0, 0.0, 0.9996});
    // The first point lies far outside the inverse's window and the other two are valid. The code
    // of the failed point is returned, yet the points after it must still be converted.
    const double x[] = {500000.0 + 3.0e7, 500000.0, 600000.0};
    const double y[] = {0.0, 5000000.0, 5100000.0};
    double lat[] = {-1, -1, -1}, lon[] = {-1, -1, -1};
    EXPECT_EQ(projection.InverseArray(3, x, y, lat, lon), 0x1004);
    EXPECT_EQ(lat[0], -1);
    EXPECT_EQ(lon[0], -1);
    EXPECT_NEAR(lon[1], 9.0, 1e-9);
    EXPECT_GT(lat[2], lat[1]);
    EXPECT_GT(lon[2], 9.0);

    // Here the refused latitude sits in the middle, so the check on the last element shows that
    // the loop carried on past it.
    const double dLat[] = {45.0, 89.995, 46.0};
    const double dLon[] = {10.0, 10.0, 11.0};
    double px[] = {-1, -1, -1}, py[] = {-1, -1, -1};
    EXPECT_EQ(projection.ForwardArray(3, dLat, dLon, px, py), 0x1001);
    EXPECT_EQ(px[1], -1);
    EXPECT_GT(px[2], px[0]);
}

TEST(TransverseMercatorArrays, RoundTripOnAShiftedDatumReturnsTheInput)
{
    CProjectionTransverseMercator projection = MakeTM({0.0, -87.0, 500000.0, 0.0, 0.9996}, AfxTestDatumNAD27());
    // The points lie 3 degrees west, 1.75 degrees east, exactly on and 5 degrees east of the
    // central meridian, one of them close to the equator.
    const double points[][2] = {{30.0, -90.0}, {45.5, -85.25}, {0.5, -87.0}, {60.0, -82.0}};
    for (const auto& point : points)
        ExpectRoundTrip(projection, point[0], point[1]);
}

TEST(TransverseMercatorIdentity, CloneIsEqualAndParametersOrDatumTellApart)
{
    CProjectionTransverseMercator projection = MakeTM({10.0, 9.0, 500000.0, 0.0, 0.9996});
    // The clone belongs to the caller, hence the unique_ptr. Equality is asked from both sides, as
    // the second call goes through the base class pointer.
    std::unique_ptr<CProjection> clone(projection.Clone());
    EXPECT_TRUE(projection.IsEqual(clone.get()));
    EXPECT_TRUE(clone->IsEqual(&projection));
    // Each counterpart differs in one thing only, first the scale in its fourth decimal and then
    // the datum, so either alone must be enough to break equality.
    CProjectionTransverseMercator otherScale = MakeTM({10.0, 9.0, 500000.0, 0.0, 0.9997});
    EXPECT_FALSE(projection.IsEqual(&otherScale));
    CProjectionTransverseMercator otherDatum = MakeTM({10.0, 9.0, 500000.0, 0.0, 0.9996}, AfxTestDatumNAD27());
    EXPECT_FALSE(projection.IsEqual(&otherDatum));
}

// ---- Defaults from the settings ----------------------------------------------------------

class TransverseMercatorDefaults : public ::testing::Test
{
protected:
    // The settings are shared with the other tests. The test that projects the default origin
    // relies on 42.0 and -114.0, so these values must be put back whatever a test here has stored.
    void TearDown() override
    {
        Set(_T("Origin Latitude"), _T("42.0"));
        Set(_T("Central Meridian"), _T("-114.0"));
        Set(_T("Scale Factor"), _T("0.9996"));
    }
    static void Set(LPCTSTR pszName, LPCTSTR pszValue)
    {
        SetCommonSettingString(_T("Projection Defaults"), _T("Transverse Mercator"), pszName, pszValue);
    }
};

TEST_F(TransverseMercatorDefaults, ValuesAreReadAsLeadingNumbersAndClamped)
{
    struct Case
    {
        LPCTSTR pszScale;
        LPCTSTR pszMeridian;
        double dScale;
        double dMeridian;
    };
    // The scale is clamped to 0.3 to 3.0 and the meridian to -180 to 180. Text after a number is
    // ignored and leading blanks are skipped, so "  12.5 E" gives 12.5. Text without a number,
    // such as "abc", counts as zero, and for the scale that zero is then raised to 0.3.
    const Case cases[] = {
        {_T("5"), _T("200"), 3.0, 180.0},
        {_T("0.1"), _T("-200"), 0.3, -180.0},
        {_T("0.9999xyz"), _T("  12.5 E"), 0.9999, 12.5},
        {_T("abc"), _T(""), 0.3, 0.0},
    };
    for (const Case& c : cases) {
        Set(_T("Scale Factor"), c.pszScale);
        Set(_T("Central Meridian"), c.pszMeridian);
        // The settings are read while the projection is constructed, so it has to be made after
        // both have been stored.
        CProjectionTransverseMercator projection(AfxTestDatumWGS84());
        EXPECT_EQ(projection.GetScaleFactor(), c.dScale) << Utf8(c.pszScale);
        EXPECT_EQ(projection.GetCentralMeridian(), c.dMeridian) << Utf8(c.pszMeridian);
    }
}

TEST_F(TransverseMercatorDefaults, AnOriginAtThePoleStopsThePlainProjectionButNotTheNationalGrids)
{
    EnsureCatalogue();
    // A constructor cannot return a code, so a latitude that the parameter check refuses has to
    // surface as an exception.
    Set(_T("Origin Latitude"), _T("95"));
    bool bThrown = false;
    try {
        CProjectionTransverseMercator projection(AfxTestDatumWGS84());
    } catch (CNotSupportedException* e) {
        bThrown = true;
        // MFC exceptions are caught by pointer and must be released with Delete, not with the
        // delete operator.
        e->Delete();
    }
    EXPECT_TRUE(bThrown);

    // A national grid takes its origin from the catalogue row, so the unusable setting, still in
    // force here, must not stop it.
    const int nIndex = FindDynamicFormat(LocationCode("ngtm"), 2100);
    ASSERT_GE(nIndex, 0);
    CProjectionTransverseMercatorNationalGrid grid(GetDynamicFormatDatum(nIndex), 2100);
    EXPECT_EQ(grid.GetCentralMeridian(), 24.0);
}

// ---- National grids ----------------------------------------------------------------------

TEST(TransverseMercatorNationalGrid, SouthOrientedCodeRanges)
{
    // The numbers come in pairs, the first and last code of each range, for example 22275 to
    // 22293.
    const int southOriented[] = {102562, 102568, 102470, 102489, 22275, 22293, 2046, 2055, 29371, 29385, 9221, 9222};
    for (int nCode : southOriented)
        EXPECT_TRUE(CProjectionTransverseMercatorNationalGrid::IsSouthOrientedCode(nCode)) << nCode;
    // These are the codes just below and just above each of those ranges, plus 2100 as an ordinary
    // grid. Together the two lists catch a limit that is off by one.
    const int northUp[] = {102561, 102569, 102469, 102490, 22274, 22294, 2045, 2056, 29370, 29386, 9220, 9223, 2100};
    for (int nCode : northUp)
        EXPECT_FALSE(CProjectionTransverseMercatorNationalGrid::IsSouthOrientedCode(nCode)) << nCode;
}

TEST(TransverseMercatorNationalGrid, CatalogueRowsGiveTheirParameters)
{
    EnsureCatalogue();
    struct Case
    {
        int nCode;
        GridParameters parameters;
        const char* pszEllipsoid;
    };
    // The expected parameters are written out here instead of being read from the catalogue. They
    // define the PROJ side, so a wrong value in a catalogue row shows up as a difference in the
    // coordinates.
    const Case cases[] = {
        {2100, {0.0, 24.0, 500000.0, 0.0, 0.9996}, "GRS80"},
        {2157, {53.5, -8.0, 600000.0, 750000.0, 0.99982}, "GRS80"},
        {2193, {0.0, 173.0, 1600000.0, 10000000.0, 0.9996}, "GRS80"},
        {28600, {24.45, 51.21666666666667, 200000.0, 300000.0, 0.99999}, "intl"},
        {2400, {0.0, 15.80827777777778, 1500000.0, 0.0, 1.0}, "bessel"},
    };
    for (const Case& c : cases) {
        const int nIndex = FindDynamicFormat(LocationCode("ngtm"), static_cast<UINT>(c.nCode));
        // A negative index means no row was found. The test must stop there, because the index is
        // used next to fetch the datum.
        ASSERT_GE(nIndex, 0) << c.nCode;
        CProjectionTransverseMercatorNationalGrid grid(GetDynamicFormatDatum(nIndex), c.nCode);
        EXPECT_EQ(grid.GetFormatCode(), LocationCode("ngtm"));
        EXPECT_EQ(grid.GetProjectionCode(), LocationCode("tm"));
        EXPECT_TRUE(grid.IsGridNorthUp());
        char szDescription[32];
        std::snprintf(szDescription, sizeof szDescription, "EPSG %d\r\n", c.nCode);
        EXPECT_EQ(Utf8(grid.GetDescription()), szDescription);
        // The helper takes the base class by reference, so the same sweep runs on a grid whose
        // parameters came from the catalogue.
        ExpectSeriesAgreesWithProj(grid, c.parameters, c.pszEllipsoid);
    }
}

TEST(TransverseMercatorNationalGrid, PositionsOfTheirCountriesRoundTripThroughTheirDatums)
{
    EnsureCatalogue();
    // The tolerances are in degrees: 1e-8 is about a millimetre of latitude, and the 1e-6 of the
    // last row is about eleven centimetres.
    const struct
    {
        int nCode;
        double dLat;
        double dLon;
        double dTolerance;
    } cases[] = {
        {2100, 37.97, 23.72, 1e-8},
        {2100, 40.64, 22.94, 1e-8},
        {2157, 53.35, -6.26, 1e-8},
        {29903, 51.9, -8.47, 1e-8},
        {2193, -41.29, 174.78, 1e-8},
        {28600, 25.29, 51.53, 1e-8},
        {3006, 59.33, 18.07, 1e-8},
        // The Chatham Islands lie across the antimeridian, 10.5 degrees from the central
        // meridian, where the series keep to a few centimetres.
        {2193, -43.95, -176.56, 1e-6},
    };
    for (const auto& c : cases) {
        const int nIndex = FindDynamicFormat(LocationCode("ngtm"), static_cast<UINT>(c.nCode));
        ASSERT_GE(nIndex, 0) << c.nCode;
        CProjectionTransverseMercatorNationalGrid grid(GetDynamicFormatDatum(nIndex), c.nCode);
        ExpectRoundTrip(grid, c.dLat, c.dLon, c.dTolerance);
    }
}

TEST(TransverseMercatorNationalGrid, CodesWithoutACatalogueRowCannotBeMade)
{
    EnsureCatalogue();
    // 22275 is inside a south-oriented range, but being in a range is not enough; a grid needs a
    // catalogue row. This also relies on the temporary row for 22275 further down being removed
    // after use.
    for (int nCode : {27700, 22275, 32633}) {
        bool bThrown = false;
        try {
            CProjectionTransverseMercatorNationalGrid grid(AfxTestDatumWGS84(), nCode);
        } catch (CNotSupportedException* e) {
            bThrown = true;
            e->Delete();
        }
        EXPECT_TRUE(bThrown) << nCode;
    }
}

TEST(TransverseMercatorNationalGrid, EqualByDatumAndCode)
{
    EnsureCatalogue();
    CDatum* pDatum = GetDynamicFormatDatum(FindDynamicFormat(LocationCode("ngtm"), 2157));
    CProjectionTransverseMercatorNationalGrid grid(pDatum, 2157);
    std::unique_ptr<CProjection> clone(grid.Clone());
    EXPECT_TRUE(grid.IsEqual(clone.get()));
    EXPECT_EQ(Utf8(clone->GetDescription()), "EPSG 2157\r\n");
    // The same code on another datum and then another code on the same datum: both parts have to
    // match for two grids to be equal.
    CProjectionTransverseMercatorNationalGrid onOtherDatum(AfxTestDatumWGS84(), 2157);
    EXPECT_FALSE(grid.IsEqual(&onOtherDatum));
    CProjectionTransverseMercatorNationalGrid otherCode(pDatum, 29903);
    EXPECT_FALSE(grid.IsEqual(&otherCode));
}

// A south-oriented row of our own, for as long as a test needs it.
class SouthOrientedRow
{
public:
    // The row goes into the catalogue array that all tests share, under the kind "nglo" instead of
    // "ngtm". The scale factor of -1.0 in the definition is what makes the grid count southwards
    // and westwards.
    SouthOrientedRow()
    {
        auto* pRow = new CDynamicFormat;
        pRow->m_nKind = LocationCode("nglo");
        pRow->m_nCode = 22275;
        pRow->m_strWKT =
            u"PROJCS[\"Cape_Lo15\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
            u"298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
            u"\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
            u"PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",-1.0],PARAMETER["
            u"\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
        m_nIndex = static_cast<int>(DynamicFormatArray.Add(pRow));
    }
    // The array holds plain pointers, so the row is deleted through its slot before the slot is
    // dropped. The stored index stays right only while no earlier row is removed. Leaving the row
    // behind would let a grid with code 22275 be made in other tests.
    ~SouthOrientedRow()
    {
        delete DynamicFormatArray.GetAt(m_nIndex);
        DynamicFormatArray.RemoveAt(m_nIndex);
    }

private:
    int m_nIndex;
};

TEST(TransverseMercatorNationalGrid, ANegativeScaleFactorTurnsTheAxes)
{
    EnsureCatalogue();
    // Declared before the grid, so the row exists when the grid looks up its code and is destroyed
    // after the grid.
    SouthOrientedRow row;
    CProjectionTransverseMercatorNationalGrid grid(AfxTestDatumWGS84(), 22275);
    EXPECT_EQ(grid.GetFormatCode(), LocationCode("nglo"));
    EXPECT_FALSE(grid.IsGridNorthUp());
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CString strError;
    // The first point lies on the central meridian, so x is zero, and its distance south of the
    // equator counts as positive y. The second is one degree further east and one degree further
    // north, and on this grid both steps make the coordinates smaller.
    ASSERT_TRUE(grid.FromLatLon(-30.0, 15.0, x1, y1, strError)) << Utf8(strError);
    ASSERT_TRUE(grid.FromLatLon(-29.0, 16.0, x2, y2, strError)) << Utf8(strError);
    EXPECT_NEAR(x1, 0.0, 1e-6);
    EXPECT_GT(y1, 0.0);
    EXPECT_LT(x2, x1);
    EXPECT_LT(y2, y1);
    double dLat = 0, dLon = 0;
    // The inverse has to undo the turned axes as well; a sign handled in one direction only would
    // put the point in the wrong hemisphere.
    ASSERT_TRUE(grid.ToLatLon(x2, y2, dLat, dLon, strError)) << Utf8(strError);
    EXPECT_NEAR(dLat, -29.0, 1e-8);
    EXPECT_NEAR(dLon, 16.0, 1e-8);
}

} // namespace
