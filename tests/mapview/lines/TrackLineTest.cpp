// One track on a bitmap: its direction arrows, its selected stretch across segments, the
// thinned line of a winding track, and the rounded rectangle path.
#include "LineCanvas.h"

#include "styles/LinePattern.h"
#include "styles/RouteStyle.h"

#include <cmath>

namespace {
constexpr Gdiplus::ARGB kGrey = 0xFF808080;
constexpr Gdiplus::ARGB kTrackGreen = 0xFF00A000;
constexpr Gdiplus::ARGB kTrackDarkRed = 0xFF800000;
constexpr Gdiplus::ARGB kTrackWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBlack = 0xFF000000;
constexpr Gdiplus::ARGB kTrackYellow = 0xFFFFFF00;

std::vector<std::pair<double, double>> Row(double x0, double x1, double dStep, double y)
{
    std::vector<std::pair<double, double>> points;
    for (double x = x0; x <= x1 + 1e-9; x += dStep)
        points.emplace_back(x, y);
    return points;
}

int CountDifferent(const LineCanvas& a, const LineCanvas& b, int nTolerance)
{
    int n = 0;
    for (int y = 0; y < LineCanvas::kSide; ++y)
        for (int x = 0; x < LineCanvas::kSide; ++x)
            n += !NearWithin(a.At(x, y), b.At(x, y), nTolerance);
    return n;
}

// Pixels of the colour three pixels above or below a line along y = 100.5: only an arrow
// (about 10 pixels across) reaches there, not the line of 1.9 pixels.
int CountBesideTheLine(const LineCanvas& canvas, Gdiplus::ARGB color)
{
    int n = 0;
    for (int x = 0; x < LineCanvas::kSide; ++x)
        n += Near(canvas.At(x, 97), color) + Near(canvas.At(x, 103), color);
    return n;
}
} // namespace

class TrackLineTest : public LineLayersTest
{
protected:
    void Draw(LineCanvas& canvas, CTrack* pTrack, int nMode)
    {
        CTypedPtrList<CPtrList, CTrack*> list{10};
        list.AddHead(pTrack);
        map->m_pStyleCache = nullptr;
        const Gdiplus::RectF area(0, 0, 200, 200);
        map->DrawTracks(&list, false, &canvas.graphics, &doc, &area, 24000, 0, 0, nMode, 0, 2, 0, 0, false, 0, 0, 0,
                        pTrack->IsMarked());
    }
};

TEST_F(TrackLineTest, ArrowsTakeTheTrackColourTheSelectionYellowAndTheCasingsAContrast)
{
    AddTrackStyle(_T("Arrows"), kTrackDarkRed, 0.5f, true)->SetPattern(33);
    struct Case
    {
        const char* pszName;
        bool bTagged;
        int nMode;
        int32_t nOwnColor;
        bool bPlainBackground;
        Gdiplus::ARGB arrow;
    };
    const Case cases[] = {
        {"own colour", false, 2, static_cast<int32_t>(kTrackGreen), true, kTrackGreen},
        {"style colour", false, 2, kNoOwnColor, true, kTrackDarkRed},
        {"selected", true, 2, static_cast<int32_t>(kTrackGreen), true, kTrackYellow},
        {"selected casing (yellow is light)", true, 1, static_cast<int32_t>(kTrackGreen), true, kBlack},
        {"dark casing", false, 1, static_cast<int32_t>(kTrackDarkRed), true, kTrackWhite},
        {"white, drawn black on the plain map", false, 1, static_cast<int32_t>(kTrackWhite), true, kTrackWhite},
        {"white over tiles stays white", false, 1, static_cast<int32_t>(kTrackWhite), false, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTrack* pTrack = MakeTrack(_T("Arrows"), {Row(10, 190, 5, 100.5)}, c.nOwnColor);
        pTrack->SetMarked(c.bTagged);
        map->m_bPlainBackground = c.bPlainBackground;
        LineCanvas canvas(kGrey);
        Draw(canvas, pTrack, c.nMode);
        EXPECT_GE(CountBesideTheLine(canvas, c.arrow), 6);
    }
}

// A pattern other than the arrows draws the same line, so no arrow means the same pixels.
TEST_F(TrackLineTest, ArrowsStandOnlyOnOpenStretchesStraightForMoreThanTheirSpacing)
{
    AddTrackStyle(_T("Arrows"), kTrackDarkRed, 0.5f, true)->SetPattern(33);
    AddTrackStyle(_T("Plain"), kTrackDarkRed, 0.5f, true);
    auto there = Row(10, 190, 5, 100.5);
    auto back = there;
    back.insert(back.end(), there.rbegin() + 1, there.rend());
    std::vector<std::pair<double, double>> zigzag;
    for (int i = 0; i <= 18; ++i)
        zigzag.emplace_back(10 + 10 * i, i % 2 ? 90.5 : 100.5);
    struct Case
    {
        const char* pszName;
        std::vector<std::pair<double, double>> points;
        bool bArrows;
    };
    const Case cases[] = {
        {"straight", there, true},
        {"closed", back, false},
        {"turning every 14 pixels", zigzag, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTrack* pArrows = MakeTrack(_T("Arrows"), {c.points});
        CTrack* pPlain = MakeTrack(_T("Plain"), {c.points});
        LineCanvas withArrows, plain;
        Draw(withArrows, pArrows, 2);
        Draw(plain, pPlain, 2);
        EXPECT_EQ(CountDifferent(withArrows, plain, 0) > 0, c.bArrows);
    }
}

// Points every 10 pixels along y = 100.5 from x = 10; the highlight is 12 pixels wide with
// round ends, so 4 pixels beside the line it reaches 4.5 pixels beyond an end.
TEST_F(TrackLineTest, TheSelectedStretchIsHighlightedBetweenItsExactEndsInEachRun)
{
    AddTrackStyle(_T("Thin"), kTrackDarkRed, 0.5f, false);
    struct Case
    {
        const char* pszName;
        std::vector<std::vector<std::pair<double, double>>> segments;
        int nStartAfter, nEndAfter; // the selection ends lie halfway after these points
        std::vector<int> highlighted, clear;
        bool bGapDrawn;
    };
    const Case cases[] = {
        {"one segment", {Row(10, 190, 10, 100.5)}, 4, 11, {60, 90, 120}, {47, 131, 160}, true},
        {"two segments apart",
         {Row(10, 90, 10, 100.5), Row(110, 190, 10, 100.5)},
         4,
         12,
         {60, 85, 115, 140},
         {47, 100, 151},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTrack* pTrack = MakeTrack(_T("Thin"), c.segments);
        auto halfwayAfter = [&](int i) {
            return (pTrack->GetPoint(__LINE__, i)->GetCumulativeDistance() +
                    pTrack->GetPoint(__LINE__, i + 1)->GetCumulativeDistance()) /
                   2;
        };
        pTrack->SetSelectionStartAndEnd(__LINE__, halfwayAfter(c.nStartAfter), halfwayAfter(c.nEndAfter), false);
        LineCanvas canvas;
        Draw(canvas, pTrack, 2);
        for (int x : c.highlighted)
            EXPECT_PRED2(Near, canvas.At(x, 104), kHighlightOnWhite) << x;
        for (int x : c.clear)
            EXPECT_EQ(canvas.At(x, 104), kTrackWhite) << x;
        EXPECT_EQ(canvas.At(100, 100) != kTrackWhite, c.bGapDrawn);
    }
    EXPECT_TRUE(reports.empty());
}

// 20000 points, ten to a pixel, along a wave that crosses the view eleven times.
TEST_F(TrackLineTest, AThinnedWindingTrackLooksLikeItsEveryPointDrawn)
{
    CTrackStyle* pStyle = AddTrackStyle(_T("Line"), kTrackDarkRed, 1.0f, false);
    std::vector<std::pair<double, double>> wave;
    for (int i = 0; i < 20000; ++i) {
        const double t = i / 19999.0;
        wave.emplace_back(100 + 85 * std::sin(t * 35), 10 + 180 * t);
    }
    CTrack* pTrack = MakeTrack(_T("Line"), {wave});
    LineCanvas thinned, every;
    Draw(thinned, pTrack, 2);
    // At most one point per 2.24 pixels of a path some 1950 pixels long.
    EXPECT_GT(map->m_nLinePointsKept, 600);
    EXPECT_LT(map->m_nLinePointsKept, 900);

    std::vector<Gdiplus::PointF> points;
    for (int i = 0; i < pTrack->GetPointCount(); ++i) {
        const CTrackpointBase* p = pTrack->GetPoint(__LINE__, i);
        double x = 0, y = 0;
        CString strError;
        ASSERT_TRUE(map->LatLonToScreen(p->GetLatitude(), p->GetLongitude(), x, y, strError));
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    pStyle->DrawLine(&every.graphics, points.data(), static_cast<int>(points.size()), false, map->m_dMetersPerPixel,
                     pTrack->GetLength(), false, true, kNoOwnColor, 1.0);

    int nInk = 0;
    for (int y = 0; y < LineCanvas::kSide; ++y)
        for (int x = 0; x < LineCanvas::kSide; ++x)
            nInk += every.At(x, y) != kTrackWhite;
    ASSERT_GT(nInk, 3000);
    EXPECT_LT(CountDifferent(thinned, every, 96), nInk / 100);
}

// A long line is moved across the 180th meridian a block of its points at a time, as it is
// drawn: each block goes on from where the one before stopped.
TEST_F(TrackLineTest, ALineUnwrappedABlockAtATimeMovesAsWhenUnwrappedWhole)
{
    const double dPeriod = map->GetScreenPeriod();
    ASSERT_GT(dPeriod, 0);
    // Steps of up to most of the world either way, past half of it now and then.
    std::vector<Gdiplus::PointF> line;
    double x = -3.2 * dPeriod;
    for (int i = 0; i < 5000; ++i) {
        x += ((i * 7919) % 1000 / 1000.0 - 0.5) * 1.6 * dPeriod;
        line.emplace_back(static_cast<float>(x), static_cast<float>(i % 200));
    }
    for (const bool bNearCentre : {false, true})
        for (const bool bSteps : {false, true}) {
            std::vector<Gdiplus::PointF> whole = line;
            map->UnwrapLinePoints(whole.data(), static_cast<int>(whole.size()), bNearCentre, bSteps);
            for (const int nBlock : {1, 3, 64, 4999, 5000}) {
                SCOPED_TRACE(testing::Message() << bNearCentre << bSteps << " " << nBlock);
                std::vector<Gdiplus::PointF> blocks = line;
                CMapView::LineUnwrap state;
                for (int nFrom = 0; nFrom < static_cast<int>(blocks.size()); nFrom += nBlock)
                    map->UnwrapLinePoints(blocks.data() + nFrom,
                                          std::min(nBlock, static_cast<int>(blocks.size()) - nFrom), bNearCentre,
                                          bSteps, state);
                size_t nDifferent = 0;
                for (size_t i = 0; i < line.size(); ++i)
                    nDifferent += blocks[i].X != whole[i].X || blocks[i].Y != whole[i].Y;
                EXPECT_EQ(nDifferent, 0u);
            }
        }
}

TEST(RoundRectPath, CornersAreArcsOfTheGivenFractionOfTheSides)
{
    LineCanvas canvas;
    std::unique_ptr<Gdiplus::GraphicsPath> pPath(CreateRoundRectPath(20, 20, 180, 180, 0.5));
    const Gdiplus::SolidBrush brush{Gdiplus::Color(kBlack)};
    canvas.graphics.FillPath(&brush, pPath.get());
    // Corner ellipses of 80 x 80: a corner pixel lies outside, the sides' middles inside.
    for (const auto& [x, y] : {std::pair{22, 22}, {177, 22}, {177, 177}, {22, 177}})
        EXPECT_EQ(canvas.At(x, y), kTrackWhite) << x << "," << y;
    for (const auto& [x, y] : {std::pair{100, 21}, {178, 100}, {100, 178}, {21, 100}, {100, 100}, {35, 35}})
        EXPECT_EQ(canvas.At(x, y), kBlack) << x << "," << y;
}

// Thinning measures from a starting mark at (-100, -100): a first point next to it must not
// be dropped, or a line of two points would vanish.
TEST_F(TrackLineTest, TheFirstPointIsKeptWhereverItLies)
{
    AddTrackStyle(_T("Line"), kTrackDarkRed, 1.0f, false);
    for (const auto& [x, y] : {std::pair{-99.0, -99.0}, {-95.0, -100.0}}) {
        SCOPED_TRACE(x);
        CTrack* pTrack = MakeTrack(_T("Line"), {{{x, y}, {150.5, 150.5}}});
        LineCanvas canvas;
        Draw(canvas, pTrack, 2);
        // (100, 100) lies on both lines within half a pixel.
        EXPECT_PRED2(Near, canvas.At(100, 100), kTrackDarkRed);
    }
}
