/*
 * Tests the Swiss oblique Mercator projection and its national grid variant in the same way as the
 * other conics: defaults, worked values, PROJ, error codes, cloning and catalogue rows. The class
 * defaults are not the Swiss grid but the Dutch numbers, so tests that need real Swiss coordinates
 * build their projection with the helper SwissGrid. The azimuth is stored, clamped and compared
 * but does not enter the computation. The inverse iterates for the latitude, so it needs a way to
 * give up, which one test forces.
 */
#include "projections/ProjectionSwiss.h"

#include "ConicsFixtures.h"

#include <cmath>

namespace {

// The Swiss grid of 1903 (LV03).
CProjectionSwissObliqueMercator SwissGrid(CDatum* pDatum)
{
    // The order is datum, metres per unit, origin latitude, central meridian, scale factor, false
    // easting, false northing and azimuth. The origin therefore maps to (600000, 200000).
    return CProjectionSwissObliqueMercator(pDatum, 1.0, 46.95240555555556, 7.439583333333333, 1.0, 600000, 200000, 90);
}

// The somerc projection of PROJ takes no azimuth, so the 90 passed in SwissGrid has no counterpart
// here.
const char* kSwissProj = "+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +k_0=1 +x_0=600000 "
                         "+y_0=200000 +ellps=bessel";

} // namespace

TEST(Swiss, DefaultsWithNothingStored)
{
    const auto pBessel = BesselEllipsoid();
    const CProjectionSwissObliqueMercator swiss(pBessel.get());
    EXPECT_EQ(swiss.GetOriginLatitude(), 52.15616055555555);
    EXPECT_EQ(swiss.GetCentralMeridian(), 5.38763888888889);
    EXPECT_EQ(swiss.GetFalseEasting(), 155000.0);
    EXPECT_EQ(swiss.GetFalseNorthing(), 463000.0);
    EXPECT_EQ(swiss.GetScaleFactor(), 0.9999079);
    EXPECT_EQ(swiss.GetAzimuth(), 90.0);
    EXPECT_EQ(swiss.GetUnitFactor(), 1.0);
    // The plain class already reports ngsw as its format code, the same as its national grid, and
    // only the projection code reads swis. The plain stereographic and polyconic classes use one
    // code for both.
    EXPECT_EQ(swiss.GetFormatCode(), LocationCode("ngsw"));
    EXPECT_EQ(swiss.GetProjectionCode(), LocationCode("swis"));
    EXPECT_EQ(Utf8(swiss.GetDescription()), "SwissObliqueMercator CM: 5.387639\r\n");
}

TEST(Swiss, WorkedValuesBothWays)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionSwissObliqueMercator defaults(pBessel.get());
    CProjectionSwissObliqueMercator swissGrid = SwissGrid(pBessel.get());
    struct Case
    {
        CProjectionSwissObliqueMercator* pProjection;
        double dLat, dLon, x, y, dTolerance;
    };
    // The first row uses the same parameters and position as the stereographic table but lands
    // about 2.1 m further east and 0.7 m further north, so the two projections cannot stand in for
    // each other. The last row is the origin and must give the false origin to within a
    // micrometre.
    const Case kCases[] = {
        {&defaults, 53, 6, 196107.373, 557058.466, 5e-4},
        {&swissGrid, 47, 8.5, 680638.831, 205835.831, 5e-4},
        {&swissGrid, 46.95240555555556, 7.439583333333333, 600000, 200000, 1e-6},
    };
    for (const Case& c : kCases) {
        double x = 0, y = 0;
        ASSERT_EQ(c.pProjection->ProjectCore(c.dLat * kToRadians, c.dLon * kToRadians, x, y), 0);
        EXPECT_NEAR(x, c.x, c.dTolerance) << c.dLat << "," << c.dLon;
        EXPECT_NEAR(y, c.y, c.dTolerance) << c.dLat << "," << c.dLon;
        double dLat = 0, dLon = 0;
        // The inverse gets the table's rounded values, hence 1e-10 radians, about 0.6 mm, in place
        // of a tighter bound.
        ASSERT_EQ(c.pProjection->UnprojectCore(c.x, c.y, dLat, dLon), 0);
        EXPECT_NEAR(dLat, c.dLat * kToRadians, 1e-10);
        EXPECT_NEAR(dLon, c.dLon * kToRadians, 1e-10);
    }
}

TEST(Swiss, AgreesWithProjBothWays)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionSwissObliqueMercator swissGrid = SwissGrid(pBessel.get());
    // Latitudes 40 to 54 in steps of 2 and longitudes -2 to 18 in steps of 4 make 48 points around
    // the origin, well beyond the country itself.
    ExpectAgreesWithProj(swissGrid, kSwissProj, 40, 54, 2, -2, 18, 4, 1e-3, 1e-9);
}

TEST(Swiss, TheAzimuthIsClampedAndChangesNoPosition)
{
    const auto pBessel = BesselEllipsoid();
    StoredDefaults stored(_T("SwissObliqueMercator"));
    // 400 is clamped to 360 and not wrapped to 40.
    stored.Set(_T("Azimuth"), _T("400"));
    CProjectionSwissObliqueMercator turned(pBessel.get());
    EXPECT_EQ(turned.GetAzimuth(), 360.0);
    // Written out in full so that the stored azimuth is not read; the other values repeat the
    // defaults, which leaves the azimuth as the only difference between the two objects.
    CProjectionSwissObliqueMercator plain(pBessel.get(), 1.0, 52.15616055555555, 5.38763888888889, 0.9999079, 155000,
                                          463000, 90);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(turned.ProjectCore(53 * kToRadians, 6 * kToRadians, x1, y1), 0);
    ASSERT_EQ(plain.ProjectCore(53 * kToRadians, 6 * kToRadians, x2, y2), 0);
    // Compared exactly: any use of the azimuth in the formulas would show as a difference.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    // Equality still counts the azimuth, although the positions are identical.
    EXPECT_FALSE(turned.IsEqual(&plain));
}

TEST(Swiss, TheForwardArrayReportsTheDatumShift)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionSwissObliqueMercator swissGrid = SwissGrid(pBessel.get());
    // The first latitude is out of range on purpose. One return code covers the whole batch, so a
    // non-zero result does not mean that no point was converted, and a caller has to look further
    // than the code.
    const double lat[] = {100, 47};
    const double lon[] = {8, 8.5};
    double x[2] = {}, y[2] = {};
    // The shift refuses the latitude (0x800); the second point is still converted.
    EXPECT_EQ(swissGrid.ForwardArray(2, lat, lon, x, y), 0x800);
    EXPECT_NEAR(x[1], 680638.831, 5e-4);
}

TEST(Swiss, AnInverseThatDoesNotSettleFails)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionSwissObliqueMercator swissGrid = SwissGrid(pBessel.get());
    double dLat = 7, dLon = 7;
    const double dInfinite = HUGE_VAL;
    // With an infinite easting the latitude steps can never come within the tolerance, so the
    // iteration has to end by its own limit and report it.
    EXPECT_EQ(swissGrid.UnprojectCore(dInfinite, 200000, dLat, dLon),
              CProjectionSwissObliqueMercator::SWISS_NO_CONVERGENCE_ERROR);
    EXPECT_EQ(dLat, 7);
    double dBackLat = 1, dBackLon = 1;
    CString error;
    EXPECT_FALSE(swissGrid.ToLatLon(dInfinite, 200000, dBackLat, dBackLon, error));
    // The core left its output at 7, but the degree call clears its own: the 1 set beforehand
    // becomes 0. The error text carries the core's code as four hex digits.
    EXPECT_EQ(dBackLat, 0);
    EXPECT_NE(Utf8(error).find("Error 0008."), std::string::npos) << Utf8(error);
}

TEST(Swiss, CloneAndEquality)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionSwissObliqueMercator swissGrid = SwissGrid(pBessel.get());
    std::unique_ptr<CProjection> pClone(swissGrid.Clone());
    ASSERT_NE(dynamic_cast<CProjectionSwissObliqueMercator*>(pClone.get()), nullptr);
    EXPECT_TRUE(swissGrid.IsEqual(pClone.get()));
    // One metre of false northing is enough to make the grids unequal.
    CProjectionSwissObliqueMercator moved(pBessel.get(), 1.0, 46.95240555555556, 7.439583333333333, 1.0, 600000, 200001,
                                          90);
    EXPECT_FALSE(swissGrid.IsEqual(&moved));
}

TEST(SwissNationalGrid, ReadsAnAddedRowAndFailsWithoutOne)
{
    CatalogueRows catalogue;
    const auto pBessel = BesselEllipsoid();
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionSwissObliqueMercatorNationalGrid(pBessel.get(), 21781); }));
    // Rows of this method name the origin Longitude_Of_Center and Latitude_Of_Center, unlike the
    // Central_Meridian and Latitude_Of_Origin of the polyconic and stereographic rows. Both have
    // to arrive as central meridian and origin latitude.
    catalogue.Add(LocationCode("ngsw"), 21781,
                  CatalogueWKT("Hotine_Oblique_Mercator_Azimuth_Center", "\"Bessel_1841\",6377397.155,299.1528128",
                               "PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"False_Northing\",200000.0],"
                               "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Azimuth\",90.0],"
                               "PARAMETER[\"Longitude_Of_Center\",7.439583333333333],"
                               "PARAMETER[\"Latitude_Of_Center\",46.95240555555556]"));
    // This row leaves out the azimuth and the centre but keeps the scale factor, without which no
    // object could be built.
    catalogue.Add(LocationCode("ngsw"), 990021,
                  CatalogueWKT("Hotine_Oblique_Mercator_Azimuth_Center", "\"Bessel_1841\",6377397.155,299.1528128",
                               "PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"Scale_Factor\",1.0]"));
    StoredDefaults stored(_T("SwissObliqueMercator"));
    // The stored 45 must lose against the 90 of the first row and be used for the second, which
    // has none.
    stored.Set(_T("Azimuth"), _T("45"));
    CProjectionSwissObliqueMercatorNationalGrid grid(pBessel.get(), 21781);
    EXPECT_EQ(grid.GetFormatCode(), LocationCode("ngsw"));
    EXPECT_EQ(grid.GetProjectionCode(), LocationCode("swis"));
    EXPECT_EQ(grid.GetCentralMeridian(), 7.439583333333333);
    EXPECT_EQ(grid.GetOriginLatitude(), 46.95240555555556);
    EXPECT_EQ(grid.GetAzimuth(), 90.0);
    EXPECT_EQ(Utf8(grid.GetDescription()), "EPSG 21781\r\n");
    double x = 0, y = 0;
    CString error;
    ASSERT_TRUE(grid.FromLatLon(47, 8.5, x, y, error)) << Utf8(error);
    EXPECT_NEAR(x, 680638.831, 5e-4);
    EXPECT_NEAR(y, 205835.831, 5e-4);
    // A row without an azimuth keeps the stored one.
    EXPECT_EQ(CProjectionSwissObliqueMercatorNationalGrid(pBessel.get(), 990021).GetAzimuth(), 45.0);

    std::unique_ptr<CProjection> pClone(grid.Clone());
    // The cast shows that Clone keeps the national grid class instead of returning the plain one.
    ASSERT_NE(dynamic_cast<CProjectionSwissObliqueMercatorNationalGrid*>(pClone.get()), nullptr);
    EXPECT_TRUE(grid.IsEqual(pClone.get()));
    CProjectionSwissObliqueMercatorNationalGrid withoutAzimuth(pBessel.get(), 990021);
    EXPECT_FALSE(grid.IsEqual(&withoutAzimuth));
}

TEST(SwissNationalGrid, ARowWithoutAScaleFactorLeavesNoObject)
{
    CatalogueRows catalogue;
    const auto pBessel = BesselEllipsoid();
    // The azimuth is missing as well, but row 990021 in the test above does without it, so the
    // refusal comes from the scale factor.
    catalogue.Add(LocationCode("ngsw"), 990022,
                  CatalogueWKT("Hotine_Oblique_Mercator_Azimuth_Center", "\"Bessel_1841\",6377397.155,299.1528128",
                               "PARAMETER[\"Longitude_Of_Center\",7.4],PARAMETER[\"Latitude_Of_Center\",46.9]"));
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionSwissObliqueMercatorNationalGrid(pBessel.get(), 990022); }));
    // A negative scale factor given directly is refused too. The factory's south-oriented
    // transverse Mercator row, by contrast, is built with -1.
    EXPECT_TRUE(
        ThrowsNotSupported([&] { CProjectionSwissObliqueMercator(pBessel.get(), 1.0, 46.9, 7.4, -1, 0, 0, 90); }));
}
