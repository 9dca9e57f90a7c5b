/*
 * Measures grid convergence on a plane grid whose turn from true north is known beforehand, so the
 * expected answer is simply that turn. The grid is either handed over directly or reached through
 * a default projection source, a function that returns a shared pointer. The fixture clears both
 * the source and the pointer after each test. Grid bearings, projections without a grid and
 * invalid positions are checked on the same basis.
 */
#include "geodesy/Geodesic.h"

#include "common/DatumFixtures.h"
#include "foundation/MathConstants.h"
#include "foundation/RecordedReports.h"
#include "projections/ProjectionEquirectangular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

double ConvergenceRadians(double dDegrees)
{
    return dDegrees * kPi / 180.0;
}

// A plane grid about 45N 7E, scaled by the ellipsoid's radii of curvature there, whose axes
// are turned clockwise from true north by a fixed angle: its convergence is that angle.
class CTurnedGrid : public CProjectionXY
{
public:
    CTurnedGrid(CDatum* pDatum, double dTurnDegrees)
        : CProjectionXY(pDatum, LocationCode("tm"), LocationCode("tm")), m_dTurn(ConvergenceRadians(dTurnDegrees))
    {
        // The eccentricity squared gives the two radii of curvature at the origin. The first,
        // shortened by the cosine of the latitude, is metres per radian of longitude, about
        // 4517590 at 45 degrees; the second is metres per radian of latitude, about 6367382.
        const double e2 = 0.0066943799901413800;
        const double w = 1.0 - e2 * std::sin(kOriginLat) * std::sin(kOriginLat);
        m_dEastRadius = 6378137.0 / std::sqrt(w) * std::cos(kOriginLat);
        m_dNorthRadius = 6378137.0 * (1.0 - e2) / (w * std::sqrt(w));
    }

    int ProjectCore(double dLat, double dLon, double& x, double& y) override
    {
        const double dEast = m_dEastRadius * (dLon - kOriginLon);
        const double dNorth = m_dNorthRadius * (dLat - kOriginLat);
        // A step due north lands at x = -sin, y = cos of the turn. With 10 degrees that is -0.174,
        // 0.985, so true north lies left of the y axis and grid north lies clockwise from it.
        x = dEast * std::cos(m_dTurn) - dNorth * std::sin(m_dTurn);
        y = dEast * std::sin(m_dTurn) + dNorth * std::cos(m_dTurn);
        return 0;
    }

    int UnprojectCore(double x, double y, double& dLat, double& dLon) override
    {
        // The opposite rotation of ProjectCore, followed by the division by the same radii; a
        // change to one method must be mirrored in the other.
        const double dEast = x * std::cos(m_dTurn) + y * std::sin(m_dTurn);
        const double dNorth = -x * std::sin(m_dTurn) + y * std::cos(m_dTurn);
        dLat = kOriginLat + dNorth / m_dNorthRadius;
        dLon = kOriginLon + dEast / m_dEastRadius;
        return 0;
    }

    // The constructor expects degrees while the member holds radians, so the turn is converted
    // back first.
    CProjection* Clone() const override { return new CTurnedGrid(m_pDatum, m_dTurn * 180.0 / kPi); }
    bool IsEqual(const CProjection* pOther) const override { return IsEqualBase(pOther); }

private:
    static constexpr double kOriginLat = 45.0 * std::numbers::pi / 180.0;
    static constexpr double kOriginLon = 7.0 * std::numbers::pi / 180.0;
    double m_dTurn;
    // Metres per radian of longitude and of latitude at the origin, in that order.
    double m_dEastRadius;
    double m_dNorthRadius;
};

// Does not own its target. A test points it at a local grid, so it is valid only while that test
// body runs.
CProjection* g_pSourceProjection = nullptr;

CProjection* TestProjectionSource()
{
    return g_pSourceProjection;
}

class GridConvergence : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Without this a later test that passes no projection would be led to a grid that no
        // longer exists.
        SetDefaultProjectionSource(nullptr);
        g_pSourceProjection = nullptr;
    }
};

TEST_F(GridConvergence, IsTheTurnOfTheGridsNorth)
{
    // The turn of 135 degrees checks that the quadrant survives, and -30 checks the sign.
    const double kTurns[] = {10.0, -30.0, 0.0, 135.0};
    for (double dTurn : kTurns) {
        CTurnedGrid grid(AfxTestDatumWGS84(), dTurn);
        // The plane grid bends away from the ellipsoid by about 0.005 degrees over the
        // 1000 m step that the convergence is measured on.
        EXPECT_NEAR(GetGridConvergence(45.0, 7.0, &grid), dTurn, 0.01) << dTurn;
    }
}

TEST_F(GridConvergence, LatitudeLongitudeAndMissingGridsHaveNone)
{
    CProjectionEquirectangular latLon(AfxTestDatumWGS84(), kLatLonStyleDD);
    EXPECT_EQ(GetGridConvergence(45.0, 7.0, &latLon), 0.0);
    // No projection is passed and no default source is set, so there is nothing to measure on.
    EXPECT_EQ(GetGridConvergence(45.0, 7.0, nullptr), 0.0);
    EXPECT_EQ(GetDeclinationForBearingType(45.0, 7.0, BEARING_GRID), 0.0);
}

TEST_F(GridConvergence, GridBearingsUseTheDefaultFormatsGrid)
{
    CTurnedGrid grid(AfxTestDatumWGS84(), 20.0);
    g_pSourceProjection = &grid;
    SetDefaultProjectionSource(&TestProjectionSource);

    // A null projection now falls back to the one supplied by the source.
    EXPECT_NEAR(GetGridConvergence(45.0, 7.0, nullptr), 20.0, 0.05);
    const double dTrue = GetBearing(45.0, 7.0, 45.1, 7.1, BEARING_TRUE);
    const double dGrid = GetBearing(45.0, 7.0, 45.1, 7.1, BEARING_GRID);
    // The convergence is subtracted from the true bearing, here roughly 35 degrees true and 15 on
    // the grid. Both stay clear of north, so the plain difference needs no wrapping.
    EXPECT_NEAR(dTrue - dGrid, ConvergenceRadians(20.0), ConvergenceRadians(0.05));
}

TEST_F(GridConvergence, AnInvalidPositionIsReportedAndGivesZero)
{
    CTurnedGrid grid(AfxTestDatumWGS84(), 10.0);
    // Has to exist before the call, so that the report is collected.
    RecordedReports reports;
    EXPECT_EQ(GetGridConvergence(95.0, 7.0, &grid), 0.0);
    // Stops the test before the element access below if nothing was recorded.
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_NE(reports.messages[0].find("95.00000,\t007.00000 are not valid lat/lon coordinates."), std::string::npos);
}

} // namespace
