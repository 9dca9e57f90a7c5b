/*
 * Tests the polyconic projection and its national grid variant against worked values, PROJ and
 * their own inverse. The cores ProjectCore and UnprojectCore work in radians and return a result
 * code, while FromLatLon and ForwardArray take degrees and show how such codes reach a caller.
 * Each test builds its own ellipsoid and projections, so no objects are shared between tests.
 * Stored defaults and catalogue rows have to be set before the object that reads them is built,
 * because the constructor takes them in.
 */
#include "projections/ProjectionPolyconic.h"

#include "ConicsFixtures.h"

#include <cmath>

namespace {

std::unique_ptr<CDatum> Wgs84Ellipsoid()
{
    // The arguments are the semi-major axis in metres and the inverse flattening. An inverse
    // flattening of 0 stands for a sphere, which the refusal test relies on.
    return MakeEllipsoid(6378137, 298.257223563);
}

} // namespace

TEST(Polyconic, DefaultsWithNothingStoredAndAStoredCentralMeridian)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    const CProjectionPolyconic plain(pWgs84.get());
    EXPECT_EQ(plain.GetCentralMeridian(), 0.0);
    EXPECT_EQ(plain.GetOriginLatitude(), 0.0);
    EXPECT_EQ(plain.GetFalseEasting(), 0.0);
    EXPECT_EQ(plain.GetFalseNorthing(), 0.0);
    EXPECT_EQ(plain.GetUnitFactor(), 1.0);
    EXPECT_EQ(plain.GetFormatCode(), LocationCode("poly"));
    EXPECT_EQ(Utf8(plain.GetDescription()), "Polyconic CM: 0.000000\r\n");

    StoredDefaults stored(_T("Polyconic"));
    stored.Set(_T("Central Meridian"), _T("-54.5"));
    EXPECT_EQ(CProjectionPolyconic(pWgs84.get()).GetCentralMeridian(), -54.5);
    // A stored value out of range is clamped to the nearest limit, not wrapped: -250 gives -180,
    // where wrapping would give 110. A new object is built after each Set to pick the value up.
    stored.Set(_T("Central Meridian"), _T("-250"));
    EXPECT_EQ(CProjectionPolyconic(pWgs84.get()).GetCentralMeridian(), -180.0);
}

TEST(Polyconic, WorkedValuesOfTheCoreBothWays)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    // After the datum come the metres per grid unit, the origin latitude and central meridian in
    // degrees, and the false easting and northing in grid units.
    CProjectionPolyconic poly(pWgs84.get(), 1.0, 0, 0, 0, 0);
    struct Case
    {
        double dLat, dLon, x, y;
    };
    // At latitude 30 the parallel is an arc of radius N cot(lat), about 11056513 m, turned by 10 *
    // sin(30) = 5 degrees. So x = 11056513 * sin(5) = 963638.6, and y is the meridian arc to 30
    // degrees plus 11056513 * (1 - cos(5)). On the equator that radius is infinite, so the second
    // row needs the separate rule x = a * longitude, y = 0.
    const Case kCases[] = {
        {30, 10, 963638.627, 3362186.769},
        {0, 10, 1113194.908, 0},
    };
    for (const Case& c : kCases) {
        double x = 0, y = 0;
        ASSERT_EQ(poly.ProjectCore(c.dLat * kToRadians, c.dLon * kToRadians, x, y), 0);
        EXPECT_NEAR(x, c.x, 5e-4) << c.dLat << "," << c.dLon;
        EXPECT_NEAR(y, c.y, 5e-4) << c.dLat << "," << c.dLon;
        double dLat = 0, dLon = 0;
        // The inverse starts from the computed x and y, not from the table. The table is rounded
        // to a millimetre, and half of that is already about 8e-11 radians, more than the 1e-11
        // allowed here.
        ASSERT_EQ(poly.UnprojectCore(x, y, dLat, dLon), 0);
        EXPECT_NEAR(dLat, c.dLat * kToRadians, 1e-11);
        EXPECT_NEAR(dLon, c.dLon * kToRadians, 1e-11);
    }
}

TEST(Polyconic, AgreesWithProjBothWays)
{
    // SAD69 Brazil Polyconic on the South American 1969 ellipsoid, and a grid in feet with a
    // northern origin. The meridian-arc series ends at e^6, PROJ's does not: 2 mm.
    const auto pSad69 = MakeEllipsoid(6378160, 298.25);
    const auto pWgs84 = Wgs84Ellipsoid();
    CProjectionPolyconic brazil(pSad69.get(), 1.0, 0, -54, 5000000, 10000000);
    CProjectionPolyconic inFeet(pWgs84.get(), 0.3048, 30, 100, 1000000, 500000);
    // The ranges are latitude from, to and step, then longitude likewise. Longitudes -114 to 6
    // reach 60 degrees to each side of the central meridian at -54.
    ExpectAgreesWithProj(brazil, "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +a=6378160 +rf=298.25", -50,
                         30, 10, -114, 6, 15, 2e-3, 1e-8);
    // PROJ takes its false origin in metres even when it writes feet, so 1000000 ft becomes
    // x_0=304800 and 500000 ft becomes y_0=152400. The 2 mm tolerance is divided by 0.3048 because
    // the results are compared in feet.
    ExpectAgreesWithProj(inFeet, "+proj=poly +lat_0=30 +lon_0=100 +x_0=304800 +y_0=152400 +ellps=WGS84 +units=ft", -10,
                         70, 10, 40, 160, 15, 2e-3 / 0.3048, 1e-8);
}

TEST(Polyconic, EquatorAndCentralMeridianInGridUnits)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    const double a = 6378137;
    CProjectionPolyconic poly(pWgs84.get(), 0.3048, 20, -60, 1000, 2000);
    double x = 0, y = 0;
    ASSERT_EQ(poly.ProjectCore(0, -50 * kToRadians, x, y), 0);
    // Metres are divided by the unit factor before the false easting is added: 1113194.908 /
    // 0.3048 + 1000 is about 3653214.3 ft. Adding first would scale the false easting as well.
    EXPECT_NEAR(x, a * 10 * kToRadians / 0.3048 + 1000, 1e-6);
    // The meridian arc from the equator to 20 degrees on WGS 84, in metres.
    const double dArc20 = 2212366.254;
    // The origin lies at 20 degrees north, so the equator is a whole arc below the false northing
    // and y is negative, about -7256419 ft.
    EXPECT_NEAR(y, 2000 - dArc20 / 0.3048, 1e-2);

    double dMeridianX = 0, dMeridianY = 0;
    ASSERT_EQ(poly.ProjectCore(35 * kToRadians, -60 * kToRadians, dMeridianX, dMeridianY), 0);
    // On the central meridian the longitude difference is 0, so x is the false easting at any
    // latitude.
    EXPECT_NEAR(dMeridianX, 1000, 1e-9);
    double dLat = 0, dLon = 0;
    ASSERT_EQ(poly.UnprojectCore(dMeridianX, dMeridianY, dLat, dLon), 0);
    EXPECT_NEAR(dLat, 35 * kToRadians, 1e-12);
    EXPECT_NEAR(dLon, -60 * kToRadians, 1e-12);
}

TEST(Polyconic, LongitudesBeyondAQuarterTurnAreWrittenButFlagged)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    CProjectionPolyconic centredOn0(pWgs84.get(), 1.0, 0, 0, 0, 0);
    CProjectionPolyconic centredOn170(pWgs84.get(), 1.0, 0, 170, 0, 0);
    struct Case
    {
        CProjectionPolyconic* pProjection;
        double dLon;
        int nCode;
    };
    // The limit is 90 degrees from the central meridian: 89 passes and 100 does not, and 175 is
    // only 5 from 170. Longitude -170 is flagged although it lies just 20 degrees from 170 the
    // short way round.
    const Case kCases[] = {
        {&centredOn0, 100, 0x100},
        {&centredOn0, -100, 0x100},
        {&centredOn0, 89, 0},
        // The difference is tested before it is wrapped: -340 degrees.
        {&centredOn170, -170, 0x100},
        {&centredOn170, 175, 0},
    };
    for (const Case& c : kCases) {
        const double dLat = 20;
        double x = -1, y = -1;
        EXPECT_EQ(c.pProjection->ForwardArray(1, &dLat, &c.dLon, &x, &y), c.nCode) << c.dLon;
        // The array call still writes a position for a flagged point, so the -1 set beforehand
        // must be gone.
        EXPECT_NE(x, -1);
        CString error;
        // The single-point call treats the same flag as a failure: it returns false, sets x to 0
        // and puts the code in the text as four hex digits, 0x100 as 0100.
        EXPECT_EQ(c.pProjection->FromLatLon(dLat, c.dLon, x, y, error), c.nCode == 0) << c.dLon;
        if (c.nCode != 0) {
            EXPECT_EQ(x, 0);
            EXPECT_NE(Utf8(error).find("Error 0100."), std::string::npos) << Utf8(error);
        }
    }
    double x = 0, y = 0;
    // Codes are bits that add up. 1.6 is beyond pi/2 and gives 1, 6.3 is beyond 2 pi and gives 2,
    // and a point with both coordinates out of range gives 3.
    EXPECT_EQ(centredOn0.ProjectCore(1.6, 0, x, y), 1);
    EXPECT_EQ(centredOn0.ProjectCore(0, 6.3, x, y), 2);
    EXPECT_EQ(centredOn0.ProjectCore(-1.6, -3.2, x, y), 3);
}

TEST(Polyconic, InverseLimitsAndTheEquatorBand)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    const double a = 6378137;
    CProjectionPolyconic poly(pWgs84.get(), 1.0, 10, 30, 500000, 0);
    double dLat = 7, dLon = 7;
    // The easting limits are offsets from the false easting and depend on the central meridian:
    // 19926190 m east is refused here with the meridian at 30, while the last test, with it at 0,
    // gets no code 4 at 2.0e7. The western value is just past half the equator, pi * a =
    // 20037508.3. Code 4 is the easting, 8 the northing, and 12 both.
    EXPECT_EQ(poly.UnprojectCore(500000 + 19926190, 0, dLat, dLon), 4);
    EXPECT_EQ(poly.UnprojectCore(500000 - 20037510, 0, dLat, dLon), 4);
    EXPECT_EQ(poly.UnprojectCore(500000, 1e9, dLat, dLon), 8);
    EXPECT_EQ(poly.UnprojectCore(1e9, -1e9, dLat, dLon), 12);
    // A failed inverse leaves its outputs alone, so the 7 survives all four calls.
    EXPECT_EQ(dLat, 7);

    // Within a metre of the equator's northing the latitude is exactly 0.
    double x = 0, dEquatorY = 0;
    // With the origin at 10 degrees north the equator has a negative northing, so it is taken from
    // the forward core instead of being assumed to be 0.
    ASSERT_EQ(poly.ProjectCore(0, 30 * kToRadians, x, dEquatorY), 0);
    ASSERT_EQ(poly.UnprojectCore(500000 + 200000, dEquatorY + 0.9, dLat, dLon), 0);
    EXPECT_EQ(dLat, 0);
    EXPECT_DOUBLE_EQ(dLon, 200000 / a + 30 * kToRadians);
}

TEST(Polyconic, RefusedEllipsoidsAndParameters)
{
    const auto pSphere = MakeEllipsoid(6378137, 0);
    const auto pWgs84 = Wgs84Ellipsoid();
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionPolyconic{pSphere.get()}; }));
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionPolyconic(pWgs84.get(), 1.0, 95, 0, 0, 0); }));
    CProjectionPolyconic poly(pWgs84.get(), 1.0, 0, 0, 0, 0);
    const double f = 1 / 298.257223563;
    // The setter takes radians and returns a code of its own for each refused value: 0x40 axis,
    // 0x80 flattening, 0x10 origin latitude, 0x20 central meridian. The constructors above throw
    // instead.
    EXPECT_EQ(poly.SetPolyconicParameters(-1, f, 0, 0, 0, 0), 0x40);
    EXPECT_EQ(poly.SetPolyconicParameters(6378137, 0, 0, 0, 0, 0), 0x80);
    EXPECT_EQ(poly.SetPolyconicParameters(6378137, f, 1.6, 0, 0, 0), 0x10);
    EXPECT_EQ(poly.SetPolyconicParameters(6378137, f, 0, 6.3, 0, 0), 0x20);
    CString error;
    // Changing the datum later reports a sphere by return value and text, with the same 0x80 as
    // the setter.
    EXPECT_FALSE(poly.SetDatum(pSphere.get(), error));
    EXPECT_EQ(Utf8(error), "Error 0080.");
}

TEST(Polyconic, CloneAndEquality)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    CProjectionPolyconic poly(pWgs84.get(), 1.0, 10, -54, 5000000, 10000000);
    std::unique_ptr<CProjection> pClone(poly.Clone());
    EXPECT_TRUE(poly.IsEqual(pClone.get()));
    CProjectionPolyconic moved(pWgs84.get(), 1.0, 10, -54, 5000000, 10000001);
    EXPECT_FALSE(poly.IsEqual(&moved));
}

TEST(PolyconicNationalGrid, ReadsAnAddedRowAndFailsWithoutOne)
{
    CatalogueRows catalogue;
    const auto pSad69 = MakeEllipsoid(6378160, 298.25);
    // This must run before the row is added, since it shows that a code unknown to the catalogue
    // throws.
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionPolyconicNationalGrid(pSad69.get(), 29101); }));
    catalogue.Add(LocationCode("ngpc"), 29101,
                  CatalogueWKT("Polyconic", "\"GRS_1967_Truncated\",6378160.0,298.25",
                               "PARAMETER[\"False_Easting\",5000000.0],PARAMETER[\"False_Northing\",10000000.0],"
                               "PARAMETER[\"Central_Meridian\",-54.0],PARAMETER[\"Latitude_Of_Origin\",0.0]"));
    StoredDefaults stored(_T("Polyconic"));
    // The stored 77 is a decoy: the row's -54 has to win.
    stored.Set(_T("Central Meridian"), _T("77"));
    CProjectionPolyconicNationalGrid grid(pSad69.get(), 29101);
    EXPECT_EQ(grid.GetFormatCode(), LocationCode("ngpc"));
    EXPECT_EQ(grid.GetProjectionCode(), LocationCode("poly"));
    EXPECT_EQ(grid.GetCentralMeridian(), -54.0);
    EXPECT_EQ(Utf8(grid.GetDescription()), "EPSG 29101\r\n");
    double x = 0, y = 0, px = 0, py = 0;
    CString error;
    ASSERT_TRUE(grid.FromLatLon(-15.8, -47.9, x, y, error)) << Utf8(error);
    ProjConversion("+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +a=6378160 +rf=298.25")
        .Forward(-15.8, -47.9, px, py);
    EXPECT_NEAR(x, px, 1e-3);
    EXPECT_NEAR(y, py, 1e-3);

    std::unique_ptr<CProjection> pClone(grid.Clone());
    ASSERT_NE(dynamic_cast<CProjectionPolyconicNationalGrid*>(pClone.get()), nullptr);
    EXPECT_TRUE(grid.IsEqual(pClone.get()));
    // All parameters equal those of the row, yet the objects differ, because equality also tells a
    // national grid from a plain projection.
    CProjectionPolyconic plain(pSad69.get(), 1.0, 0, -54, 5000000, 10000000);
    EXPECT_FALSE(grid.IsEqual(&plain));
}

TEST(Polyconic, TheInverseSettlesOverTheGridAndEndsWhereItCannot)
{
    const auto pWgs84 = Wgs84Ellipsoid();
    CProjectionPolyconic poly(pWgs84.get(), 1.0, 0, 0, 0, 0);
    // Steps of 5 and 7.5 are exact in binary, so both loops reach their end values and latitude 0
    // is hit exactly, where the equator rule takes over. That makes 35 * 17 = 595 points.
    for (double dLat = -85; dLat <= 85; dLat += 5) {
        for (double dLon = -60; dLon <= 60; dLon += 7.5) {
            double x = 0, y = 0, dBackLat = 0, dBackLon = 0;
            ASSERT_EQ(poly.ProjectCore(dLat * kToRadians, dLon * kToRadians, x, y), 0);
            ASSERT_EQ(poly.UnprojectCore(x, y, dBackLat, dBackLon), 0) << dLat << "," << dLon;
            EXPECT_NEAR(dBackLat, dLat * kToRadians, 1e-12) << dLat << "," << dLon;
            EXPECT_NEAR(dBackLon, dLon * kToRadians, 1e-11) << dLat << "," << dLon;
        }
    }
    // Near the equator far from the central meridian the steps run away from the start; they
    // stop at the bound and the point fails.
    double x = 0, y = 0, dLat = 7, dLon = 7;
    ASSERT_EQ(poly.ProjectCore(-3 * kToRadians, -85 * kToRadians, x, y), 0);
    EXPECT_EQ(poly.UnprojectCore(x, y, dLat, dLon), 8);
    EXPECT_EQ(dLat, 7);
    // Grid values that no position has still end, with a position or a failure.
    for (x = -2.0e7; x <= 2.0e7; x += 1.25e6) {
        for (y = -1.5e7; y <= 1.5e7; y += 1.25e6) {
            const int nCode = poly.UnprojectCore(x, y, dLat, dLon);
            EXPECT_TRUE(nCode == 0 || nCode == 8) << x << "," << y;
        }
    }
}
