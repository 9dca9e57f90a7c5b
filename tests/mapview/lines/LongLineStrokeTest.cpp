// A long track's line is stroked in pieces (on several threads over a picture): it must look
// like the one stroke of the whole line, dashes running on across the pieces and a
// translucent line blending once, also where some or all of the threads cannot be had.
#include "LineCanvas.h"
#include "win/WinLargeMemory.h"

#include <cmath>
#include <string>

namespace {
constexpr int kSide = 400;

struct Picture
{
    Picture() : bitmap(kSide, kSide, Gdiplus::PixelFormat32bppARGB), graphics(&bitmap)
    {
        graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    }
    Gdiplus::ARGB At(int x, int y) const
    {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    Gdiplus::Bitmap bitmap;
    Gdiplus::Graphics graphics;
};

// A wave that crosses itself: 3000 points, so many pieces and every band of the picture.
std::vector<Gdiplus::PointF> Wave()
{
    std::vector<Gdiplus::PointF> points;
    for (int i = 0; i < 3000; ++i) {
        const double t = i / 2999.0;
        points.emplace_back(static_cast<float>(200 + 180 * std::sin(t * 40)),
                            static_cast<float>(20 + 360 * t + 30 * std::sin(t * 97)));
    }
    return points;
}
} // namespace

TEST(LongLineStroke, PiecesLookLikeOneStroke)
{
    struct Case
    {
        const char* pszName;
        Gdiplus::ARGB color;
        bool bDashed;
        bool bClosed;
    };
    const Case cases[] = {
        {"opaque", 0xFFC00000, false, false},      {"dashed", 0xFFC00000, true, false},
        {"translucent", 0x80C00000, false, false}, {"translucent dashed", 0x80C00000, true, false},
        {"closed", 0xFFC00000, false, true},       {"closed translucent", 0x80C00000, false, true},
        {"closed dashed", 0xFFC00000, true, true},
    };
    // Worker threads that start: all, none, the first only.
    for (long long nThreadsToBeHad : {-1, 0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE("worker threads to be had: " + std::to_string(nThreadsToBeHad));
            std::vector<Gdiplus::PointF> wave = Wave();
            // Closed sharply, so that a missing join shows.
            if (c.bClosed)
                wave.push_back(wave.front());
            SCOPED_TRACE(c.pszName);
            Gdiplus::Pen pen(Gdiplus::Color(c.color), 4.0f);
            pen.SetLineJoin(Gdiplus::LineJoinBevel);
            if (c.bDashed) {
                const Gdiplus::REAL dashes[] = {3, 2};
                pen.SetDashPattern(dashes, 2);
            }
            Picture pieces, whole;
            AfxFailWorkerThreadsAfter(nThreadsToBeHad);
            const Gdiplus::Status drawn = pieces.graphics.DrawLines(&pen, wave.data(), static_cast<int>(wave.size()));
            AfxFailWorkerThreadsAfter(-1);
            ASSERT_EQ(drawn, Gdiplus::Ok);
            // A second figure, off the picture, keeps the path in one stroke.
            Gdiplus::GraphicsPath path;
            path.AddLines(wave.data(), static_cast<int>(wave.size()));
            path.StartFigure();
            path.AddLine(-50.0f, -50.0f, -40.0f, -50.0f);
            whole.graphics.DrawPath(&pen, &path);

            int nInk = 0, nDifferent = 0;
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    nInk += whole.At(x, y) != 0xFFFFFFFF;
                    nDifferent += !NearWithin(pieces.At(x, y), whole.At(x, y), 40);
                }
            }
            ASSERT_GT(nInk, 10000);
            // Only the antialiased edges of the segment two pieces share may blend twice.
            EXPECT_LT(nDifferent, nInk / 200) << nDifferent << " of " << nInk;
        }
}

// A closed figure joins its last segment to its first: a wide mitred square corner.
TEST(LongLineStroke, AClosedFigureKeepsTheJoinWhereItCloses)
{
    std::vector<Gdiplus::PointF> figure;
    for (int x = 50; x <= 350; x += 3)
        figure.emplace_back(static_cast<float>(x), 100.0f);
    figure.insert(figure.end(), {{350.0f, 300.0f}, {50.0f, 300.0f}, {50.0f, 100.0f}});
    Gdiplus::Pen pen(Gdiplus::Color(0xFFC00000), 10.0f);
    pen.SetLineJoin(Gdiplus::LineJoinMiter);
    Picture pieces, whole;
    pieces.graphics.DrawLines(&pen, figure.data(), static_cast<int>(figure.size()));
    Gdiplus::GraphicsPath path;
    path.AddLines(figure.data(), static_cast<int>(figure.size()));
    path.StartFigure();
    path.AddLine(-50.0f, -50.0f, -40.0f, -50.0f);
    whole.graphics.DrawPath(&pen, &path);
    int nDifferent = 0;
    for (int y = 85; y < 115; ++y)
        for (int x = 35; x < 65; ++x)
            nDifferent += !NearWithin(pieces.At(x, y), whole.At(x, y), 80);
    // Edges drawn twice blend twice (within 80); a missing corner is white for red.
    EXPECT_LT(nDifferent, 4);
    EXPECT_EQ(whole.At(46, 96), 0xFFC00000); // inside the mitred corner
}
