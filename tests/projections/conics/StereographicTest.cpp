/*
 * Tests the Gauss sphere mapping and the double stereographic projection, with its national grid
 * variant. The ellipsoid is first mapped conformally onto a sphere, which is then projected to the
 * plane, so the GaussSphere tests pin down the first step alone and the others check the whole
 * path against worked values and PROJ. Without stored values or arguments the projection takes the
 * Dutch grid's parameters, which several tests use as their reference. Stored values are clamped,
 * whereas a zero scale factor given directly, or a row without one, makes the constructor throw.
 */
#include "projections/ProjectionStereographic.h"

#include "ConicsFixtures.h"

#include <cmath>

namespace {

// These are the same numbers as the class defaults, so the two can be compared directly. The blank
// before the closing quote keeps +k and +x_0 apart when the literals are joined.
const char* kNetherlandsProj = "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 "
                               "+x_0=155000 +y_0=463000 +ellps=bessel";

} // namespace

TEST(GaussSphere, ASphereMapsOntoItself)
{
    double dChi0 = 0, dRadius = 0;
    // Inputs are the eccentricity and the origin latitude in radians; the latitude on the sphere
    // and the radius come back by reference. With eccentricity 0 nothing is distorted: exponent
    // and constant are 1 and the latitude stays 0.9. The radius is 1 because it is relative to the
    // semi-major axis, which is not passed in.
    const auto pSphere = CreateGaussSphere(0, 0.9, dChi0, dRadius);
    // A null result has to stop the test here, because the next lines dereference it.
    ASSERT_NE(pSphere, nullptr);
    EXPECT_EQ(pSphere->C, 1.0);
    EXPECT_DOUBLE_EQ(pSphere->K, 1.0);
    EXPECT_DOUBLE_EQ(dChi0, 0.9);
    EXPECT_EQ(dRadius, 1.0);
    double dLon = 0, dLat = 0;
    // The sphere functions take longitude before latitude, the reverse of ProjectCore.
    EllipsoidToGaussSphere(*pSphere, 0.3, 0.7, dLon, dLat);
    EXPECT_DOUBLE_EQ(dLon, 0.3);
    EXPECT_NEAR(dLat, 0.7, 1e-15);
}

TEST(GaussSphere, TheMappingIsConformalAtTheOriginAndReturns)
{
    // Eccentricity from the flattening f, as e = sqrt(2f - f * f). For 1/f = 299.1528128 this is
    // about 0.0817.
    const double e = std::sqrt(2.0 / 299.1528128 - 1.0 / (299.1528128 * 299.1528128));
    const double dOrigin = 52.15616055555555 * kToRadians;
    double dChi0 = 0, dRadius = 0;
    const auto pSphere = CreateGaussSphere(e, dOrigin, dChi0, dRadius);
    ASSERT_NE(pSphere, nullptr);
    EXPECT_GT(pSphere->C, 1.0);
    EXPECT_DOUBLE_EQ(pSphere->dRatioExponent, 0.5 * pSphere->C * e);
    // The origin maps to the sphere's origin latitude.
    double dSphereLon = 1, dSphereLat = 0;
    // Longitude counts from the origin's meridian, hence the 0. The output starts at 1 so that an
    // exact 0 shows it was written.
    EllipsoidToGaussSphere(*pSphere, 0, dOrigin, dSphereLon, dSphereLat);
    EXPECT_EQ(dSphereLon, 0);
    EXPECT_NEAR(dSphereLat, dChi0, 1e-15);
    // The function is ((1 - s) / (1 + s)) to the given power: (0.5 / 1.5) squared is 1/9.
    EXPECT_EQ(GaussPowerRatio(0.5, 2), 1.0 / 9.0);
    // The latitudes cover both hemispheres, the equator and 1.5 radians, about 86 degrees.
    // Longitude 3.5 is beyond pi and must come back as 3.5, which shows that the mapping scales
    // longitudes by C without wrapping them.
    for (const double dLat : {-1.2, -0.3, 0.0, 0.6, 0.91, 1.5}) {
        for (const double dLon : {-2.5, 0.2, 3.5}) {
            double dBackLon = 0, dBackLat = 0;
            EllipsoidToGaussSphere(*pSphere, dLon, dLat, dSphereLon, dSphereLat);
            EXPECT_DOUBLE_EQ(dSphereLon, pSphere->C * dLon);
            GaussSphereToEllipsoid(*pSphere, dSphereLon, dSphereLat, dBackLon, dBackLat);
            EXPECT_NEAR(dBackLat, dLat, 1e-14) << dLat;
            EXPECT_NEAR(dBackLon, dLon, 1e-15) << dLon;
        }
    }
}

TEST(Stereographic, DefaultsWithNothingStored)
{
    const auto pBessel = BesselEllipsoid();
    const CProjectionStereographic stereo(pBessel.get());
    EXPECT_EQ(stereo.GetOriginLatitude(), 52.15616055555555);
    EXPECT_EQ(stereo.GetCentralMeridian(), 5.38763888888889);
    EXPECT_EQ(stereo.GetFalseEasting(), 155000.0);
    EXPECT_EQ(stereo.GetFalseNorthing(), 463000.0);
    EXPECT_EQ(stereo.GetScaleFactor(), 0.9999079);
    EXPECT_EQ(stereo.GetUnitFactor(), 1.0);
    EXPECT_EQ(stereo.GetFormatCode(), LocationCode("ster"));
    EXPECT_EQ(Utf8(stereo.GetDescription()), "Stereographic CM: 5.387639\r\n");
}

TEST(Stereographic, StoredDefaultsAreClamped)
{
    const auto pBessel = BesselEllipsoid();
    StoredDefaults stored(_T("Stereographic"));
    stored.Set(_T("False Easting"), _T("-5"));
    stored.Set(_T("Scale Factor"), _T("0.1"));
    stored.Set(_T("Origin Latitude"), _T("91"));
    const CProjectionStereographic stereo(pBessel.get());
    // Each value moves to the nearest limit: -5 to 0, 0.1 to 0.3 and 91 to 90.
    EXPECT_EQ(stereo.GetFalseEasting(), 0.0);
    EXPECT_EQ(stereo.GetScaleFactor(), 0.3);
    EXPECT_EQ(stereo.GetOriginLatitude(), 90.0);
}

TEST(Stereographic, WorkedValueAndTheOriginBothWays)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionStereographic stereo(pBessel.get());
    struct Case
    {
        double dLat, dLon, x, y, dTolerance;
    };
    // The origin must give the false easting and northing themselves. Nothing in that row is
    // rounded, so its tolerance can be far finer than the half millimetre of the other.
    const Case kCases[] = {
        {53, 6, 196105.283, 557057.739, 5e-4},
        {52.15616055555555, 5.38763888888889, 155000, 463000, 1e-6},
    };
    for (const Case& c : kCases) {
        double x = 0, y = 0;
        ASSERT_EQ(stereo.ProjectCore(c.dLat * kToRadians, c.dLon * kToRadians, x, y), 0);
        EXPECT_NEAR(x, c.x, c.dTolerance);
        EXPECT_NEAR(y, c.y, c.dTolerance);
        double dLat = 0, dLon = 0;
        // This inverse starts from the table's values, which are rounded to a millimetre. The
        // tolerance of 1e-10 radians, about 0.6 mm on the ground, leaves room for that.
        ASSERT_EQ(stereo.UnprojectCore(c.x, c.y, dLat, dLon), 0);
        EXPECT_NEAR(dLat, c.dLat * kToRadians, 1e-10);
        EXPECT_NEAR(dLon, c.dLon * kToRadians, 1e-10);
    }
}

TEST(Stereographic, AgreesWithProjBothWays)
{
    const auto pBessel = BesselEllipsoid();
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    CProjectionStereographic netherlands(pBessel.get());
    // A southern origin in US survey feet.
    CProjectionStereographic south(pWgs84.get(), 0.3048006096012192, -33, 130, 1.0, 100000, 200000);
    // The points reach about 30 degrees of latitude and 45 of longitude to each side of the
    // origin. The position tolerance is in grid units, so 1e-3 means 1 mm here but only 0.3 mm for
    // the grid in feet.
    ExpectAgreesWithProj(netherlands, kNetherlandsProj, 22, 82, 7.5, -40, 50, 15, 1e-3, 1e-9);
    ExpectAgreesWithProj(south,
                         "+proj=sterea +lat_0=-33 +lon_0=130 +k=1 +x_0=30480.06096012192 +y_0=60960.12192024384 "
                         "+ellps=WGS84 +units=us-ft",
                         -63, -3, 7.5, 85, 175, 15, 1e-3, 1e-9);
}

TEST(Stereographic, ThePointOppositeTheOriginFails)
{
    const auto pSphere = MakeEllipsoid(6371000, 0);
    CProjectionStereographic stereo(pSphere.get(), 1.0, 40, 10, 1.0, 0, 0);
    double x = 7, y = 7;
    // The point opposite (40, 10) is (-40, 10 - 180). It has no place on the plane, because the
    // stereographic scale there divides by 1 + cos(180 degrees) = 0. The core returns before
    // writing, so x keeps its 7.
    EXPECT_EQ(stereo.ProjectCore(-40 * kToRadians, -170 * kToRadians, x, y),
              CProjectionStereographic::STEREO_ANTIPODE_ERROR);
    EXPECT_EQ(x, 7);
    CString error;
    EXPECT_FALSE(stereo.FromLatLon(-40, -170, x, y, error));
    // A longitude difference beyond half a turn is used as it is.
    double xWrapped = 0, yWrapped = 0;
    // The sphere matters here: its C is 1, so an extra turn of 2 pi stays a full turn after the
    // mapping and sine and cosine repeat. With C above 1 the turn would overshoot and the point
    // would shift.
    ASSERT_EQ(stereo.ProjectCore(20 * kToRadians, 10 * kToRadians + 6.283185307179586, xWrapped, yWrapped), 0);
    ASSERT_EQ(stereo.ProjectCore(20 * kToRadians, 10 * kToRadians, x, y), 0);
    EXPECT_NEAR(xWrapped, x, 1e-6);
    EXPECT_NEAR(yWrapped, y, 1e-6);
}

TEST(Stereographic, CloneAndEquality)
{
    const auto pBessel = BesselEllipsoid();
    CProjectionStereographic stereo(pBessel.get());
    std::unique_ptr<CProjection> pClone(stereo.Clone());
    ASSERT_NE(dynamic_cast<CProjectionStereographic*>(pClone.get()), nullptr);
    EXPECT_TRUE(stereo.IsEqual(pClone.get()));
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CString error;
    ASSERT_TRUE(stereo.FromLatLon(51, 4, x1, y1, error));
    ASSERT_TRUE(pClone->FromLatLon(51, 4, x2, y2, error));
    // Exact equality is right, since the clone must run the same arithmetic on the same constants.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    // Only the scale factor differs from the defaults, 1.0 against 0.9999079, so it alone makes
    // the objects unequal.
    CProjectionStereographic scaled(pBessel.get(), 1.0, 52.15616055555555, 5.38763888888889, 1.0, 155000, 463000);
    EXPECT_FALSE(stereo.IsEqual(&scaled));
}

TEST(StereographicNationalGrid, ReadsAnAddedRowAndFailsWithoutOne)
{
    CatalogueRows catalogue;
    const auto pBessel = BesselEllipsoid();
    // The code must be tried before Add, since the same number succeeds once the row exists.
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionStereographicNationalGrid(pBessel.get(), 28992); }));
    catalogue.Add(LocationCode("ngst"), 28992,
                  CatalogueWKT("Double_Stereographic", "\"Bessel_1841\",6377397.155,299.1528128",
                               "PARAMETER[\"False_Easting\",155000.0],PARAMETER[\"False_Northing\",463000.0],"
                               "PARAMETER[\"Central_Meridian\",5.38763888888889],PARAMETER[\"Scale_Factor\",0.9999079],"
                               "PARAMETER[\"Latitude_Of_Origin\",52.15616055555555]"));
    StoredDefaults stored(_T("Stereographic"));
    // A stored meridian of 20 would move every position, so the checks below also show that the
    // row's value wins.
    stored.Set(_T("Central Meridian"), _T("20"));
    CProjectionStereographicNationalGrid grid(pBessel.get(), 28992);
    EXPECT_EQ(grid.GetFormatCode(), LocationCode("ngst"));
    EXPECT_EQ(grid.GetProjectionCode(), LocationCode("ster"));
    EXPECT_EQ(grid.GetCentralMeridian(), 5.38763888888889);
    EXPECT_EQ(Utf8(grid.GetDescription()), "EPSG 28992\r\n");
    double x = 0, y = 0;
    CString error;
    ASSERT_TRUE(grid.FromLatLon(53, 6, x, y, error)) << Utf8(error);
    // The same position and result as in the worked table of the plain class: the row carries the
    // default parameters.
    EXPECT_NEAR(x, 196105.283, 5e-4);
    EXPECT_NEAR(y, 557057.739, 5e-4);

    std::unique_ptr<CProjection> pClone(grid.Clone());
    ASSERT_NE(dynamic_cast<CProjectionStereographicNationalGrid*>(pClone.get()), nullptr);
    EXPECT_TRUE(grid.IsEqual(pClone.get()));
    CProjectionStereographic plain(pBessel.get());
    EXPECT_FALSE(grid.IsEqual(&plain));
}

TEST(StereographicNationalGrid, ARowWithoutAScaleFactorLeavesNoObject)
{
    CatalogueRows catalogue;
    const auto pBessel = BesselEllipsoid();
    // The missing false easting and northing are not what fails, as the factory test builds a grid
    // from a row without them. The missing scale factor is.
    catalogue.Add(LocationCode("ngst"), 990028,
                  CatalogueWKT("Double_Stereographic", "\"Bessel_1841\",6377397.155,299.1528128",
                               "PARAMETER[\"Central_Meridian\",5.0],PARAMETER[\"Latitude_Of_Origin\",52.0]"));
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionStereographicNationalGrid(pBessel.get(), 990028); }));
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionStereographic(pBessel.get(), 1.0, 52, 5, 0, 0, 0); }));
}
