#include "mapview/linelabels/LineLabelFixture.h"

#include "foundation/MathConstants.h"
#include <algorithm>

using namespace Gdiplus;

namespace {
constexpr ARGB kMarkerOrange = 0xFFFF6820;

class DirectionMarkerTest : public LineLabelFixture
{};
} // namespace

// At the map's true scale the arrowhead's tip lies 50 m at 1:24000 from the point, which is
// 50 x 96 / 0.0254 / 24000 (about 7.9) pixels at 96 dots per inch, whatever the zoom; the
// back corners are 144 degrees either side of the tip.
TEST_F(DirectionMarkerTest, ArrowheadPointsTheGivenWayAtOneSizeOnScreen)
{
    const double dTip = 50 * 96 / 0.0254 / 24000;
    const struct
    {
        double dScale;
        double dDirection;
    } cases[] = {{1e-5, 0}, {1e-5, kPi / 2}, {4e-5, kPi}, {4e-5, 3 * kPi / 2}, {2.5e-6, kPi / 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dDirection);
        canvas.graphics.Clear(Color(kWhite));
        view.SetScale(c.dScale);
        view.m_dMetersPerPixel = view.ComputeMetersPerPixel();
        const double dDenominator = view.m_dMetersPerPixel * 96 / 0.0254;
        double dLat = 0, dLon = 0;
        At(kSide / 2, kSide / 2, dLat, dLon);
        view.DrawMarker(false, &canvas.graphics, dDenominator, dLat, dLon, c.dDirection, 99);

        // The screen direction of the bearing, and across it.
        const double ux = std::sin(c.dDirection), uy = -std::cos(c.dDirection);
        double dAheadMax = -1e9, dAheadMin = 1e9, dAcrossMax = 0;
        int nOrange = 0, nDark = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const ARGB argb = canvas.At(x, y);
                // Only pixels mostly covered by the arrowhead, not its faint smoothed rim.
                if (Color(argb).GetG() > 160)
                    continue;
                nOrange += argb == kMarkerOrange;
                nDark += Color(argb).GetR() < 80;
                const double dx = x + 0.5 - kSide / 2, dy = y + 0.5 - kSide / 2;
                dAheadMax = std::max(dAheadMax, dx * ux + dy * uy);
                dAheadMin = std::min(dAheadMin, dx * ux + dy * uy);
                dAcrossMax = std::max(dAcrossMax, std::fabs(dx * -uy + dy * ux));
            }
        EXPECT_GT(nOrange, 10);
        EXPECT_GT(nDark, 10) << "a black outline";
        EXPECT_NEAR(dTip, dAheadMax, 1.3);
        EXPECT_NEAR(dTip * std::cos(0.8 * kPi), dAheadMin, 1.3);
        EXPECT_NEAR(dTip * std::sin(0.8 * kPi), dAcrossMax, 1.3);
    }
}

// Twice the scale denominator (a printed page at half the screen's scale) gives an arrowhead
// twice as long on the same map.
TEST_F(DirectionMarkerTest, SizeFollowsTheScaleDenominator)
{
    double dLat = 0, dLon = 0;
    At(kSide / 2, kSide / 2, dLat, dLon);
    const double dDenominator = view.m_dMetersPerPixel * 96 / 0.0254;
    view.DrawMarker(false, &canvas.graphics, 4 * dDenominator, dLat, dLon, kPi / 2, 1);
    const PixelSpread s = Inked();
    EXPECT_NEAR(kSide / 2 + 4 * 50 * 96 / 0.0254 / 24000, s.maxX + 1, 1.5);
}
