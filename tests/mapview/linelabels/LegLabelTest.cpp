/*
 * Draws lines across a small picture with the view's DrawRouteEdgeLabels and checks the label
 * boxes by counting pixels of exact colours. Draw puts the label flags on the shared style and
 * calls the view; Measure then projects the pixels of one colour onto the leg's own axes, so place
 * and slant are tested alike for a leg of any direction. The style, view and canvas live through
 * all the cases of a test, so each loop clears its picture and sets or puts back the view fields
 * it changes before the next case.
 */
#include "foundation/MathConstants.h"
#include "mapview/linelabels/LineLabelFixture.h"

#include <algorithm>

using namespace Gdiplus;

namespace {
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kGrey = 0xFF808080;

// The label kinds asked of a leg, in the order the braces in the case tables give them: {true,
// false, false} is the distance alone.
struct Flags
{
    bool bDistance, bBearing, bBack;
};

class LegLabelTest : public LineLabelFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it centres and scales the view, and without that MakeRoute
        // could not turn screen points into positions.
        LineLabelFixture::SetUp();
        // Text on this dark box is white, like the canvas, so blue pixels belong to the box and
        // not to its letters.
        style.SetColor(kBlue);
    }
    // Sets all three flags on each call, so none is left over from the case before. The style's
    // colour is not touched and stays as SetUp or the test left it.
    void Draw(CRoute* pRoute, Flags flags, bool bTagged = false, int nText = 1, int nImportance = 6)
    {
        style.SetDistanceLabel(flags.bDistance);
        style.SetBearingLabel(flags.bBearing);
        style.SetBackBearingLabel(flags.bBack);
        view.DrawRouteEdgeLabels(pRoute, nullptr, nullptr, &style, &doc, &canvas.graphics, bTagged, nImportance, nText,
                                 view.m_argbTextColor, true, 0, LABEL_BACKGROUND_HALO);
    }
    // The spread of the pixels of one colour along the leg from p (ahead) and across it.
    struct Along
    {
        int n = 0;
        // The limits start inverted so that the first matching pixel sets both; with no match they
        // stay at 1e9 and -1e9, so callers check n before they use them.
        double dMin = 1e9, dMax = -1e9, dMeanAcross = 0, dAxisDegrees = 0;
    };
    // The points p and q must differ, as their distance d is a divisor.
    Along Measure(ARGB argb, PointF p, PointF q) const
    {
        const double dx = q.X - p.X, dy = q.Y - p.Y, d = std::hypot(dx, dy);
        Along a;
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // The match is exact, so the blended pixels at smoothed edges are left out and the
                // limits can fall a little inside the drawn box.
                if (canvas.At(x, y) != argb)
                    continue;
                const double px = x + 0.5, py = y + 0.5;
                const double dAhead = ((px - p.X) * dx + (py - p.Y) * dy) / d;
                a.dMin = std::min(a.dMin, dAhead);
                a.dMax = std::max(a.dMax, dAhead);
                // Positive values lie below a leg that runs right, since y grows downward; a box
                // centred on the leg averages about 0.
                a.dMeanAcross += ((px - p.X) * -dy + (py - p.Y) * dx) / d;
                ++a.n;
                sx += px, sy += py, sxx += px * px, syy += py * py, sxy += px * py;
            }
        if (a.n) {
            a.dMeanAcross /= a.n;
            const double mx = sx / a.n, my = sy / a.n;
            // The direction of greatest spread, from the variances and covariance of the pixel
            // positions. It follows the leg only while the box is longer along it than across. A
            // level box has no covariance and more spread in x, giving 0 degrees; an upright one
            // gives 90.
            a.dAxisDegrees = 0.5 *
                             std::atan2(2 * (sxy / a.n - mx * my), (sxx / a.n - mx * mx) - (syy / a.n - my * my)) *
                             kDegreesPerRadian;
        }
        return a;
    }
    static double LegDegrees(PointF p, PointF q) { return std::atan2(q.Y - p.Y, q.X - p.X) * kDegreesPerRadian; }
    // Compares directions as undirected lines, so a leg and its reverse agree: -33.7 and 146.3
    // degrees differ by 180, which gives 0. Likewise 179 and 1 are 2 degrees apart, not 178.
    static double AxisGap(double a, double b)
    {
        double d = std::fmod(std::fabs(a - b), 180.0);
        return std::min(d, 180 - d);
    }

    CRouteStyle style;
};
} // namespace

// The distance box sits on the middle of the leg and is turned along it, whichever way the
// leg points; a leg pointing left has its text turned over, so it reads as the leg drawn
// the other way does.
TEST_F(LegLabelTest, DistanceBoxIsTurnedAlongTheLeg)
{
    const struct
    {
        PointF p, q;
    } cases[] = {
        {{80, 300}, {320, 140}},
        {{320, 140}, {80, 300}},
        {{200, 370}, {230, 40}},
        {{60, 200}, {340, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p.X);
        canvas.graphics.Clear(Color(kWhite));
        CRoute* pRoute = MakeRoute({c.p, c.q}, CString());
        Draw(pRoute, {true, false, false});
        const Along a = Measure(kBlue, c.p, c.q);
        ASSERT_GT(a.n, 100);
        const double d = std::hypot(c.q.X - c.p.X, c.q.Y - c.p.Y);
        // The first leg is 240 by 160 pixels, about 288.4 long, so its box has to be centred about
        // 144.2 pixels ahead of p.
        EXPECT_NEAR((a.dMin + a.dMax) / 2, d / 2, 1.5);
        EXPECT_NEAR(a.dMeanAcross, 0, 1.5);
        EXPECT_LT(AxisGap(a.dAxisDegrees, LegDegrees(c.p, c.q)), 3);
        EXPECT_FALSE(view.m_bBearingLabelsDrawn) << "a distance alone writes no bearing legend";
    }

    // The same leg drawn both ways gives the same picture.
    auto Picture = [&](PointF p, PointF q) {
        canvas.graphics.Clear(Color(kWhite));
        Draw(MakeRoute({p, q}, CString()), {true, false, false});
        std::vector<ARGB> pixels;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                pixels.push_back(canvas.At(x, y));
        return pixels;
    };
    const auto right = Picture({80, 300}, {320, 140});
    const auto left = Picture({320, 140}, {80, 300});
    const int nInk = static_cast<int>(std::count_if(right.begin(), right.end(), [](ARGB c) { return c != kWhite; }));
    int nDiffer = 0;
    for (size_t i = 0; i < right.size(); ++i)
        nDiffer += right[i] != left[i];
    // Smoothing may round a few edge pixels differently, so up to a twentieth of the inked count
    // may differ.
    EXPECT_LT(nDiffer, nInk / 20);
}

// The bearing box begins 20 pixels after the leg's first point, the back bearing's ends 20
// pixels before its last; either sets the flag for the bearing legend.
TEST_F(LegLabelTest, BearingBoxesStartTwentyPixelsFromTheirEnds)
{
    const PointF p{60, 320}, q{340, 120};
    // The leg is 280 by 200 pixels, about 344.1 long, so the back bearing's box should end near
    // 324.1.
    const double d = std::hypot(q.X - p.X, q.Y - p.Y);
    const struct
    {
        Flags flags;
        double dFirst, dLast; // expected ahead of p, or -1 where not checked
        bool bLegend;
    } cases[] = {
        {{false, true, false}, 20, -1, true},
        {{false, false, true}, -1, d - 20, true},
        {{true, true, true}, 20, d - 20, true},
    };
    for (const auto& c : cases) {
        canvas.graphics.Clear(Color(kWhite));
        // Cleared for each case, or a flag set by the case before would let this one pass.
        view.m_bBearingLabelsDrawn = 0;
        Draw(MakeRoute({p, q}, CString()), c.flags);
        const Along a = Measure(kBlue, p, q);
        ASSERT_GT(a.n, 100);
        if (c.dFirst >= 0) {
            EXPECT_NEAR(a.dMin, c.dFirst, 1.5);
        }
        if (c.dLast >= 0) {
            EXPECT_NEAR(a.dMax, c.dLast, 1.5);
        }
        EXPECT_LT(AxisGap(a.dAxisDegrees, LegDegrees(p, q)), 3);
        EXPECT_EQ(view.m_bBearingLabelsDrawn != 0, c.bLegend);
    }
}

// The first row draws a label and so proves that the setup can; the others take away one thing a
// label needs and expect a picture with no ink at all.
TEST_F(LegLabelTest, LegsWithoutRoomOrOutOfViewGetNoLabels)
{
    const struct
    {
        const char* what;
        Screen points;
        Flags flags;
        int nText;
        bool bTagged, bDragging, bOutOfView;
        int nImportance;
        bool bDrawn;
    } cases[] = {
        {"a long leg", {{60, 200}, {340, 200}}, {true, false, false}, 1, false, false, false, 6, true},
        {"text preference 0", {{60, 200}, {340, 200}}, {true, true, true}, 0, false, false, false, 6, false},
        {"a leg of 35 pixels", {{60, 200}, {95, 200}}, {true, false, false}, 1, false, false, false, 6, false},
        // The distance alone would fit; it is tested with the bearing beside it.
        {"too short for distance and bearing",
         {{60, 200}, {150, 200}},
         {true, false, false},
         1,
         false,
         false,
         false,
         6,
         false},
        {"first point out of view", {{60, 200}, {340, 200}}, {true, false, false}, 1, false, false, true, 6, false},
        {"selected while dragging", {{60, 200}, {340, 200}}, {true, false, false}, 1, true, true, false, 6, false},
        {"no flags", {{60, 200}, {340, 200}}, {false, false, false}, 1, false, false, false, 6, false},
        {"importance 0", {{60, 200}, {340, 200}}, {true, true, false}, 1, false, false, false, 0, false},
        {"a single point", {{60, 200}}, {true, true, true}, 1, false, false, false, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.graphics.Clear(Color(kWhite));
        view.m_bDragging = c.bDragging;
        // Moves the western bound to the longitude found at x = 100, which leaves the leg's first
        // point at x = 60 outside and its second at x = 340 inside.
        if (c.bOutOfView) {
            double dLat = 0, dLon = 0;
            At(100, 0, dLat, dLon);
            view.m_dBoundsWest = dLon;
        }
        Draw(MakeRoute(c.points, CString()), c.flags, c.bTagged, c.nText, c.nImportance);
        EXPECT_EQ(Inked().n > 0, c.bDrawn);
        // Both fields go back to their usual values, or the rows that follow would be drawn with a
        // narrowed view or during a drag.
        view.m_dBoundsWest = -180;
        view.m_bDragging = 0;
    }
}

// The text is white on a dark box and the view's text colour on a light one, black when
// both are light; a selected line's boxes are yellow.
TEST_F(LegLabelTest, BoxAndTextColours)
{
    // On grey, both white text and a yellow or pale box can be told from the background.
    LabelCanvas grey{kSide, kGrey};
    const struct
    {
        ARGB argbStyle;
        bool bTagged;
        ARGB argbViewText;
        // The half transparent blue style expects the opaque blue box, so the style's alpha must
        // not reach the picture. The pale green box expects black text even when the view's text
        // colour is white.
        ARGB argbBox, argbText;
    } cases[] = {
        {kBlue, false, kBlack, kBlue, kWhite},           {0x7F0000FF, false, kBlack, kBlue, kWhite},
        {0xFFC0FFC0, false, kBlack, 0xFFC0FFC0, kBlack}, {0xFFC0FFC0, false, kWhite, 0xFFC0FFC0, kBlack},
        {kBlue, true, kBlack, kYellow, kBlack},          {kBlue, true, 0xFF203040, kYellow, 0xFF203040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argbStyle);
        grey.graphics.Clear(Color(kGrey));
        // This canvas is the test's own, so the smoothing set on the fixture's canvas does not
        // apply to it.
        grey.graphics.SetSmoothingMode(SmoothingModeHighQuality);
        style.SetColor(c.argbStyle);
        style.SetDistanceLabel(true);
        view.m_argbTextColor = c.argbViewText;
        view.DrawRouteEdgeLabels(MakeRoute({{60, 200}, {340, 200}}, CString()), nullptr, nullptr, &style, &doc,
                                 &grey.graphics, c.bTagged, 6, 1, view.m_argbTextColor, true, 0, LABEL_BACKGROUND_HALO);
        EXPECT_GT(grey.Count(c.argbBox), 200);
        EXPECT_GT(grey.Count(c.argbText), 10);
    }
    view.m_argbTextColor = kBlack;
}

// A track's legs across a segment break get no labels; the legs either side do.
TEST_F(LegLabelTest, NoLabelsAcrossASegmentBreak)
{
    style.SetDistanceLabel(true);
    // Two segments, 150 and 140 pixels long, with 80 pixels between them that belong to neither.
    auto track = MakeTrack({{{20, 200}, {170, 200}}, {{250, 200}, {390, 200}}}, CString());
    view.DrawRouteEdgeLabels(nullptr, track.get(), nullptr, &style, &doc, &canvas.graphics, false, 6, 1, kBlack, true,
                             0, LABEL_BACKGROUND_HALO);
    // Sorts the box pixels by column: below 170 is the first segment, 170 to 249 the gap, and from
    // 250 on the second.
    int nLeft = 0, nGap = 0, nRight = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (canvas.At(x, y) == kBlue)
                (x < 170 ? nLeft : x < 250 ? nGap : nRight)++;
    EXPECT_GT(nLeft, 100);
    EXPECT_EQ(nGap, 0);
    EXPECT_GT(nRight, 100);
}
