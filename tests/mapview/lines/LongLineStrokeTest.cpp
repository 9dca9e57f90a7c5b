// A long track's line is stroked in pieces (on several threads over a picture): it must look
// like the one stroke of the whole line, dashes running on across the pieces and a
// translucent line blending once.
#include "LineCanvas.h"

#include <cmath>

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
    };
    const Case cases[] = {
        {"opaque", 0xFFC00000, false},
        {"dashed", 0xFFC00000, true},
        {"translucent", 0x80C00000, false},
        {"translucent dashed", 0x80C00000, true},
    };
    const std::vector<Gdiplus::PointF> wave = Wave();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Gdiplus::Pen pen(Gdiplus::Color(c.color), 4.0f);
        pen.SetLineJoin(Gdiplus::LineJoinBevel);
        if (c.bDashed) {
            const Gdiplus::REAL dashes[] = {3, 2};
            pen.SetDashPattern(dashes, 2);
        }
        Picture pieces, whole;
        pieces.graphics.DrawLines(&pen, wave.data(), static_cast<int>(wave.size()));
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
