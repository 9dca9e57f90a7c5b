/*
 * Checks an ellipsoidal Mercator projection in three ways: against fixed values, against PROJ, and
 * by projecting and unprojecting. The core methods work in radians around them, while FromLatLon
 * and ToLatLon take and give degrees and report failures as text. The screen variant also holds a
 * mode, centred on 0 or on 180, which CheckLatLon switches to suit the longitude it is given. That
 * makes CheckLatLon a call with a lasting effect: the x values that follow depend on it.
 */
#include "projections/ProjectionMercator.h"

#include "common/DatumFixtures.h"
#include "common/Utf8Text.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The ellipsoidal Mercator of PROJ, as an independent check.
class ProjMercator
{
public:
    explicit ProjMercator(const char* pszDefinition)
        : m_pContext(proj_context_create()), m_pProjection(proj_create(m_pContext, pszDefinition))
    {}
    ~ProjMercator()
    {
        // The projection was created in the context, so it has to go first.
        proj_destroy(m_pProjection);
        proj_context_destroy(m_pContext);
    }

    void Forward(double dLat, double dLon, double& x, double& y) const
    {
        // PROJ's Mercator wants radians with the longitude first; callers here pass degrees with
        // the latitude first.
        const PJ_COORD out = proj_trans(m_pProjection, PJ_FWD, proj_coord(proj_torad(dLon), proj_torad(dLat), 0, 0));
        x = out.xy.x;
        y = out.xy.y;
    }

    void Inverse(double x, double y, double& dLat, double& dLon) const
    {
        const PJ_COORD out = proj_trans(m_pProjection, PJ_INV, proj_coord(x, y, 0, 0));
        dLat = proj_todeg(out.lp.phi);
        dLon = proj_todeg(out.lp.lam);
    }

private:
    // Members are initialised in the order of declaration, and the projection is created from the
    // context, so the context must stay first.
    PJ_CONTEXT* m_pContext;
    PJ* m_pProjection;
};

CProjectionMercatorScreen MakeScreen(int nMode = CProjectionMercatorScreen::MODE_CENTERED_ON_0)
{
    return CProjectionMercatorScreen(AfxTestDatumWGS84(), nMode);
}

TEST(Mercator, WorkedValuesOnWgs84)
{
    struct Case
    {
        double lat, lon, x, y;
    };
    // At the equator x is the semi-major axis times the longitude in radians: 6378137 * 0.1745329
    // = 1113194.908 for 10 degrees. Longitude 180 gives half the circumference and not 0, which
    // shows that FromLatLon does not recentre by itself.
    const Case kCases[] = {
        {0, 10, 1113194.908, 0},   {45, 10, 1113194.908, 5591295.919}, {38.889, -77.035, -8575496.973, 4678954.429},
        {0, 180, 20037508.343, 0}, {0, -180, -20037508.343, 0},
    };
    CProjectionMercatorScreen screen = MakeScreen();
    for (const Case& c : kCases) {
        double x = 0, y = 0;
        CString error;
        ASSERT_TRUE(screen.FromLatLon(c.lat, c.lon, x, y, error)) << U8(error);
        EXPECT_NEAR(x, c.x, 5e-4) << c.lat << "," << c.lon;
        // The expected figures are rounded to a millimetre, hence half a millimetre of tolerance;
        // the 0 on the equator is exact and is held to 1e-6.
        EXPECT_NEAR(y, c.y, c.y == 0 ? 1e-6 : 5e-4) << c.lat << "," << c.lon;
    }
}

TEST(Mercator, AgreesWithProjBothWays)
{
    const ProjMercator proj("+proj=merc +ellps=WGS84");
    CProjectionMercatorScreen screen = MakeScreen();
    const double kLatitudes[] = {-85, -60.5, -10, 0.001, 33.3, 51.5, 70, 84.9};
    const double kLongitudes[] = {-179.9, -77.035, 0, 12.5, 89.99};
    for (double lat : kLatitudes) {
        for (double lon : kLongitudes) {
            double x = 0, y = 0, px = 0, py = 0;
            EXPECT_EQ(screen.FromLatLonCode(lat, lon, x, y), 0);
            proj.Forward(lat, lon, px, py);
            EXPECT_NEAR(x, px, 1e-4) << lat << "," << lon;
            EXPECT_NEAR(y, py, 1e-4) << lat << "," << lon;

            double backLat = 0, backLon = 0, projLat = 0, projLon = 0;
            CString error;
            // The inverse is fed PROJ's x and y and not the ones computed above, so an error in
            // the forward formula cannot be cancelled by a matching one in the inverse.
            ASSERT_TRUE(screen.ToLatLon(px, py, backLat, backLon, error)) << U8(error);
            proj.Inverse(px, py, projLat, projLon);
            EXPECT_NEAR(backLat, projLat, 1e-9) << lat << "," << lon;
            EXPECT_NEAR(backLon, projLon, 1e-9) << lat << "," << lon;
        }
    }
}

TEST(Mercator, CoreRoundTripKeepsTheLatitude)
{
    CProjectionMercatorScreen screen = MakeScreen();
    // The loop stops at 89 because y grows without limit towards the pole.
    for (int nDegrees = 0; nDegrees <= 89; ++nDegrees) {
        double x = 0, y = 0, lat = 0, lon = 0;
        ASSERT_EQ(screen.ProjectCore(DegreesToRadians(nDegrees), DegreesToRadians(-33.0), x, y), 0);
        ASSERT_EQ(screen.UnprojectCore(x, y, lat, lon), 0);
        // The four-term series in the conformal latitude is good to about 1.2e-10 degrees.
        EXPECT_NEAR(RadiansToDegrees(lat), nDegrees, 1.5e-10);
        EXPECT_NEAR(RadiansToDegrees(lon), -33.0, 1e-10);
    }
}

TEST(Mercator, LongitudesOutsideTheCoreRangeAreRefused)
{
    CProjectionMercatorScreen screen = MakeScreen();
    double x = 5, y = 6;
    // 7.0 is more than two pi (about 6.283) and -3.2 is less than minus pi (about -3.142). Refusal
    // leaves x and y as they were.
    EXPECT_EQ(screen.ProjectCore(0.1, 7.0, x, y), CProjectionMercator::MERCATOR_LONGITUDE_ERROR);
    EXPECT_EQ(screen.ProjectCore(0.1, -3.2, x, y), CProjectionMercator::MERCATOR_LONGITUDE_ERROR);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    // Up to two pi is accepted and read as west of the antimeridian.
    EXPECT_EQ(screen.ProjectCore(0.0, 3.0 * M_PI / 2.0, x, y), 0);
    EXPECT_NEAR(x, -20037508.343 / 2.0, 1e-3);
    EXPECT_EQ(U8(screen.GetErrorText(CProjectionMercator::MERCATOR_LONGITUDE_ERROR)), "Error 0002.");
}

TEST(Mercator, GridValuesBeyondTheRangeAreClamped)
{
    CProjectionMercatorScreen screen = MakeScreen();
    const double dHalfRange = 20037508.342789244 * 1.01;
    double latFar = 0, lonFar = 0, latFarther = 0, lonFarther = 0, latEdge = 0, lonEdge = 0;
    // 3.0e7 and 4.0e7 both lie beyond the limit of about 20237883, 1% past half the circumference,
    // so they must give exactly the same longitude. The edge value is computed here and need only
    // match closely.
    screen.UnprojectCore(3.0e7, 0, latFar, lonFar);
    screen.UnprojectCore(4.0e7, 0, latFarther, lonFarther);
    screen.UnprojectCore(dHalfRange, 0, latEdge, lonEdge);
    EXPECT_EQ(lonFar, lonFarther);
    EXPECT_NEAR(lonFar, lonEdge, 1e-12);
    EXPECT_GE(lonFar, -M_PI);
    EXPECT_LE(lonFar, M_PI);

    double latPole = 0, lonPole = 0;
    screen.UnprojectCore(0, 1e12, latPole, lonPole);
    EXPECT_LE(latPole, M_PI / 2.0);
    EXPECT_GT(RadiansToDegrees(latPole), 89.99);
}

TEST(MercatorScreen, RecentresAcrossTheAntimeridian)
{
    CProjectionMercatorScreen screen = MakeScreen();
    CString error;
    EXPECT_TRUE(screen.CheckLatLon(38.889, -90, error));
    EXPECT_EQ(screen.GetMode(), CProjectionMercatorScreen::MODE_CENTERED_ON_0);
    EXPECT_EQ(screen.GetCentralMeridian(), 0.0);

    EXPECT_TRUE(screen.CheckLatLon(0, 120, error));
    EXPECT_EQ(screen.GetMode(), CProjectionMercatorScreen::MODE_CENTERED_ON_180);
    EXPECT_EQ(screen.GetCentralMeridian(), 180.0);
    double x = 0, y = 0;
    EXPECT_TRUE(screen.FromLatLon(0, 120, x, y, error));
    // Measured from 180, longitude 120 is 60 degrees to the west, so x is negative. With the
    // centre on 0 it would be twice as far and positive.
    EXPECT_NEAR(x, -6679169.448, 5e-4);
    // Continuous across 180: just east and just west of it are neighbours.
    double xWest = 0, xEast = 0;
    // The points are 0.2 degrees apart, about 22264 metres. Centred on 0 they would lie at
    // opposite ends of the map, some 40 million metres apart.
    screen.FromLatLon(0, 179.9, xWest, y, error);
    screen.FromLatLon(0, -179.9, xEast, y, error);
    EXPECT_NEAR(xEast - xWest, 2 * 11131.949, 1e-2);

    // Checked one after the other: -90 <= lon < 90 centres on 0, anything else on 180.
    struct Step
    {
        double lon;
        int mode;
    };
    const Step kSteps[] = {
        {89.999, CProjectionMercatorScreen::MODE_CENTERED_ON_0},
        {90, CProjectionMercatorScreen::MODE_CENTERED_ON_180},
        {-90, CProjectionMercatorScreen::MODE_CENTERED_ON_0},
        {-90.5, CProjectionMercatorScreen::MODE_CENTERED_ON_180},
        {179, CProjectionMercatorScreen::MODE_CENTERED_ON_180},
        {0, CProjectionMercatorScreen::MODE_CENTERED_ON_0},
    };
    for (const Step& step : kSteps) {
        EXPECT_TRUE(screen.CheckLatLon(10, step.lon, error)) << step.lon;
        EXPECT_EQ(screen.GetMode(), step.mode) << step.lon;
        EXPECT_EQ(screen.GetCentralMeridian(),
                  step.mode == CProjectionMercatorScreen::MODE_CENTERED_ON_0 ? 0.0 : 180.0);
    }
    // The last step left the mode on 0, so this shows that a refused position can still move the
    // centre: NaN fails the -90 <= lon < 90 comparison and counts as anything else.
    EXPECT_FALSE(screen.CheckLatLon(0, NAN, error));
    EXPECT_EQ(screen.GetMode(), CProjectionMercatorScreen::MODE_CENTERED_ON_180);
}

TEST(Mercator, EllipsoidsOutsideItsRangeAreRefused)
{
    bool bRefused = false;
    // A constructor has no return value for the refusal, so it throws; SetDatum below returns
    // false with a text instead. MFC exceptions are thrown as pointers and must be released with
    // Delete().
    try {
        CProjectionMercatorScreen sphere(AfxTestDatumWebMercatorSphere(),
                                         CProjectionMercatorScreen::MODE_CENTERED_ON_0);
    } catch (CNotSupportedException* e) {
        bRefused = true;
        e->Delete();
    }
    EXPECT_TRUE(bRefused);

    CDatum noAxis;
    CProjectionMercatorScreen screen = MakeScreen();
    CString error;
    EXPECT_FALSE(screen.SetDatum(AfxTestDatumWebMercatorSphere(), error));
    EXPECT_EQ(U8(error), "Error 0080.");
    EXPECT_FALSE(screen.SetDatum(&noAxis, error));
    EXPECT_EQ(U8(error), "Error 00C0.");
    // A refused set-up leaves the WGS 84 constants in force.
    double x = 0, y = 0;
    EXPECT_EQ(screen.ProjectCore(0, DegreesToRadians(10), x, y), 0);
    EXPECT_NEAR(x, 1113194.908, 5e-4);
}

TEST(Mercator, ClonesAndEquality)
{
    CProjectionMercatorScreen screen = MakeScreen(CProjectionMercatorScreen::MODE_CENTERED_ON_180);
    std::unique_ptr<CProjection> pClone(screen.Clone());
    // Clone returns a base pointer; the cast proves that the copy is still the screen variant,
    // with its mode.
    auto* pScreenClone = dynamic_cast<CProjectionMercatorScreen*>(pClone.get());
    ASSERT_NE(pScreenClone, nullptr);
    EXPECT_EQ(pScreenClone->GetMode(), CProjectionMercatorScreen::MODE_CENTERED_ON_180);
    EXPECT_EQ(pScreenClone->GetCentralMeridian(), 180.0);
    EXPECT_TRUE(screen.IsEqual(pClone.get()));
    EXPECT_FALSE(screen.IsEqual(nullptr));

    CProjectionMercatorScreen other = MakeScreen(CProjectionMercatorScreen::MODE_CENTERED_ON_0);
    EXPECT_FALSE(screen.IsEqual(&other));

    CProjectionMercator plain(AfxTestDatumWGS84());
    std::unique_ptr<CProjection> pPlainClone(plain.Clone());
    EXPECT_TRUE(plain.IsEqual(pPlainClone.get()));
    EXPECT_TRUE(plain.IsEqual(&other)); // same parameters, centred on 0
    EXPECT_FALSE(plain.IsEqual(&screen));

    EXPECT_EQ(U8(screen.GetDescription()), "Mercator\r\n");
    EXPECT_EQ(screen.GetFormatCode(), 0x6D657270u);
    EXPECT_EQ(screen.GetProjectionCode(), 0x6D657263u);
    EXPECT_EQ(screen.GetUnitFactor(), 1.0);
}

} // namespace
