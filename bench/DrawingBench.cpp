// Drawing a map's worth of primitives into a full-screen memory DC, through the CDC and the
// GDI+ stand-ins: line segments (long ones across the screen, and short ones in a row as
// tracks are drawn), masked symbol blits (the SRCAND/SRCPAINT pair) and text labels. Each benchmark is one block; "per_call" is the time of one call (one pair for
// the blits). The blits run into two target sizes: their time must follow the symbol's
// size, not the target's.
#include "afx/afxwin.h"
#include "gdiplus/Gdiplus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Each of these counts is both the length of a benchmark's inner loop and the divisor passed to
// PerCall, so the two have to change together.
constexpr int kLines = 100000;
constexpr int kBlits = 2000;
constexpr int kLabels = 2000;
constexpr int kSymbol = 16;

// The same pseudo-random positions on every run.
class Positions
{
public:
    Positions(int width, int height) : m_width(width), m_height(height) {}
    CPoint Next()
    {
        // A 64-bit linear congruential step; the unsigned product wraps modulo 2^64 by definition.
        // The low bits of such a state repeat after short periods, so both coordinates are taken
        // from shifted-down bits. They land in 0..width-1 and 0..height-1, which needs both sizes
        // to be above zero.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        const auto x = static_cast<int>((m_state >> 33) % static_cast<std::uint64_t>(m_width));
        const auto y = static_cast<int>((m_state >> 13) % static_cast<std::uint64_t>(m_height));
        return CPoint(x, y);
    }

    // A step of up to 12 pixels each way from the last point, kept inside: a track.
    CPoint Step()
    {
        // Only the remainder of the random point is used: d.x % 25 is 0..24, so the step is
        // -12..12. With d.x = 130 the remainder is 5 and the walk moves 7 pixels left. At an edge
        // the clamp holds the walk at 0 or at the last pixel.
        const CPoint d = Next();
        m_walk.x = std::clamp(m_walk.x + d.x % 25 - 12, 0, m_width - 1);
        m_walk.y = std::clamp(m_walk.y + d.y % 25 - 12, 0, m_height - 1);
        return m_walk;
    }

private:
    int m_width;
    int m_height;
    // The fixed seed makes each new object replay the same sequence. The benchmarks build one per
    // iteration, so all iterations draw the same picture.
    std::uint64_t m_state = 42;
    // Starts in the middle, (960, 540) for 1920x1080. The initializer reads m_width and m_height,
    // so it must stay declared after them.
    CPoint m_walk{m_width / 2, m_height / 2};
};

// A memory DC over a white bitmap of the given size.
struct Target
{
    Target(int width, int height) : width(width), height(height)
    {
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        // Made compatible with the screen, not with dc: a new memory DC holds a one-pixel
        // monochrome bitmap, and a bitmap compatible with that would be monochrome too.
        bitmap.CreateCompatibleBitmap(&screen, width, height);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    }
    // Members are destroyed in reverse order, bitmap before dc, so the bitmap has to be out of the
    // DC by then. The same holds for Symbol.
    ~Target() { dc.SelectObject(old); }
    int width;
    int height;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

// A round symbol: its colour picture on black and its mask (black inside, white outside).
struct Symbol
{
    Symbol()
    {
        CClientDC screen(nullptr);
        imageDC.CreateCompatibleDC(&screen);
        image.CreateCompatibleBitmap(&screen, kSymbol, kSymbol);
        oldImage = imageDC.SelectObject(&image);
        // Black outside the circle matters: ORing it in with SRCPAINT leaves the target's pixels
        // as they are.
        imageDC.FillSolidRect(0, 0, kSymbol, kSymbol, RGB(0, 0, 0));
        CBrush fill(RGB(200, 40, 40));
        CPen none(PS_NULL, 0, RGB(0, 0, 0));
        imageDC.SelectObject(&fill);
        imageDC.SelectObject(&none);
        imageDC.Ellipse(0, 0, kSymbol, kSymbol);
        // The stock objects push out fill and none, which are locals and go away at the end of
        // this constructor while imageDC lives on.
        imageDC.SelectStockObject(WHITE_BRUSH);
        imageDC.SelectStockObject(BLACK_PEN);

        maskDC.CreateCompatibleDC(&screen);
        // One plane at one bit per pixel. No initial bits are given, so the fill below has to set
        // every pixel.
        mask.CreateBitmap(kSymbol, kSymbol, 1, 1, nullptr);
        oldMask = maskDC.SelectObject(&mask);
        maskDC.FillSolidRect(0, 0, kSymbol, kSymbol, RGB(255, 255, 255));
        maskDC.SelectStockObject(BLACK_BRUSH);
        maskDC.SelectStockObject(NULL_PEN);
        // The same rectangle as the picture's ellipse, also without an outline, so that mask and
        // picture cover the same pixels.
        maskDC.Ellipse(0, 0, kSymbol, kSymbol);
    }
    ~Symbol()
    {
        imageDC.SelectObject(oldImage);
        maskDC.SelectObject(oldMask);
    }
    CDC imageDC;
    CDC maskDC;
    CBitmap image;
    CBitmap mask;
    CBitmap* oldImage = nullptr;
    CBitmap* oldMask = nullptr;
};

void PerCall(benchmark::State& state, int callsPerBlock)
{
    // The count is multiplied by the iterations and divided by the time, then inverted to seconds
    // per call. For 10 iterations of 100000 calls in 2 s: 1000000 / 2 = 500000 calls a second,
    // inverted 2 microseconds.
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(callsPerBlock),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CdcLines(benchmark::State& state)
{
    Target target(1920, 1080);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 160));
    CPen* old = target.dc.SelectObject(&pen);
    for (auto _ : state) {
        Positions at(target.width, target.height);
        for (int i = 0; i < kLines; ++i) {
            // MoveTo and LineTo together count as one call. As separate statements they take their
            // points in a fixed order.
            target.dc.MoveTo(at.Next());
            target.dc.LineTo(at.Next());
        }
    }
    // pen is destroyed before target, so it must leave the DC here.
    target.dc.SelectObject(old);
    PerCall(state, kLines);
}
BENCHMARK(BM_CdcLines)->Unit(benchmark::kMillisecond);

// Short segments one after the other, as a track is drawn.
void BM_CdcTrackSegments(benchmark::State& state)
{
    Target target(1920, 1080);
    CPen pen(PS_SOLID, 2, RGB(160, 0, 0));
    CPen* old = target.dc.SelectObject(&pen);
    for (auto _ : state) {
        Positions at(target.width, target.height);
        // This only sets the starting point; each LineTo then goes on from where the last one
        // ended, which gives exactly kLines segments.
        target.dc.MoveTo(at.Step());
        for (int i = 0; i < kLines; ++i)
            target.dc.LineTo(at.Step());
    }
    target.dc.SelectObject(old);
    PerCall(state, kLines);
}
BENCHMARK(BM_CdcTrackSegments)->Unit(benchmark::kMillisecond);

void BM_CdcMaskedBlits(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Target target(width, height);
    Symbol symbol;
    // A monochrome source is blitted to a colour target with its 1 bits in the background colour
    // and its 0 bits in the text colour. White and black thus make the AND keep the pixels outside
    // the symbol and clear those inside.
    target.dc.SetBkColor(RGB(255, 255, 255));
    target.dc.SetTextColor(RGB(0, 0, 0));
    for (auto _ : state) {
        // Keeps the whole symbol on the target, so no blit is clipped: at width 1920, x is at most
        // 1903 and the last column 1918.
        Positions at(width - kSymbol, height - kSymbol);
        for (int i = 0; i < kBlits; ++i) {
            const CPoint pt = at.Next();
            // The order matters: the AND first blackens the circle, then the OR puts RGB(200, 40,
            // 40) onto that black unchanged.
            target.dc.BitBlt(pt.x, pt.y, kSymbol, kSymbol, &symbol.maskDC, 0, 0, SRCAND);
            target.dc.BitBlt(pt.x, pt.y, kSymbol, kSymbol, &symbol.imageDC, 0, 0, SRCPAINT);
        }
    }
    PerCall(state, kBlits);
}
BENCHMARK(BM_CdcMaskedBlits)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_CdcLabels(benchmark::State& state)
{
    Target target(1920, 1080);
    LOGFONT lf{};
    // A negative height asks for the character height, without internal leading, rather than the
    // cell height.
    lf.lfHeight = -12;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = target.dc.SelectObject(&font);
    target.dc.SetBkMode(TRANSPARENT);
    target.dc.SetTextColor(RGB(0, 0, 0));
    const CString label(_T("Waypoint 0421"));
    for (auto _ : state) {
        Positions at(target.width - 100, target.height - 20);
        for (int i = 0; i < kLabels; ++i) {
            const CPoint pt = at.Next();
            target.dc.TextOut(pt.x, pt.y, label);
        }
    }
    target.dc.SelectObject(old);
    PerCall(state, kLabels);
}
BENCHMARK(BM_CdcLabels)->Unit(benchmark::kMillisecond);

void BM_GdiplusLines(benchmark::State& state)
{
    Target target(1920, 1080);
    // Declared after target, so it is destroyed before the bitmap leaves the DC.
    Gdiplus::Graphics graphics(target.dc.GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 160), 1.0f);
    for (auto _ : state) {
        Positions at(target.width, target.height);
        for (int i = 0; i < kLines; ++i) {
            // Two statements, because the order in which function arguments are evaluated is not
            // fixed. The segments are the same as in BM_CdcLines.
            const CPoint a = at.Next();
            const CPoint b = at.Next();
            graphics.DrawLine(&pen, a.x, a.y, b.x, b.y);
        }
    }
    PerCall(state, kLines);
}
BENCHMARK(BM_GdiplusLines)->Unit(benchmark::kMillisecond);

void BM_GdiplusTrackSegments(benchmark::State& state)
{
    Target target(1920, 1080);
    Gdiplus::Graphics graphics(target.dc.GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen pen(Gdiplus::Color(255, 160, 0, 0), 2.0f);
    for (auto _ : state) {
        Positions at(target.width, target.height);
        CPoint from = at.Step();
        for (int i = 0; i < kLines; ++i) {
            const CPoint to = at.Step();
            graphics.DrawLine(&pen, from.x, from.y, to.x, to.y);
            // DrawLine keeps no current position, so the end point is carried over by hand. The
            // path equals that of BM_CdcTrackSegments.
            from = to;
        }
    }
    PerCall(state, kLines);
}
BENCHMARK(BM_GdiplusTrackSegments)->Unit(benchmark::kMillisecond);

void BM_GdiplusLabels(benchmark::State& state)
{
    Target target(1920, 1080);
    Gdiplus::Graphics graphics(target.dc.GetSafeHdc());
    // The size is in points by default; 9 points are 12 pixels at 96 dpi, in line with the height
    // in BM_CdcLabels.
    Gdiplus::Font font(_T("Sans"), 9.0f);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0, 0, 0));
    const CString label(_T("Waypoint 0421"));
    for (auto _ : state) {
        Positions at(target.width - 100, target.height - 20);
        for (int i = 0; i < kLabels; ++i) {
            const CPoint pt = at.Next();
            graphics.DrawString(label.GetString(), label.GetLength(), &font,
                                Gdiplus::PointF(static_cast<Gdiplus::REAL>(pt.x), static_cast<Gdiplus::REAL>(pt.y)),
                                &brush);
        }
    }
    PerCall(state, kLabels);
}
BENCHMARK(BM_GdiplusLabels)->Unit(benchmark::kMillisecond);

// The picture's pixel format: 0 straight alpha (the default), 1 premultiplied.
void BM_GdiplusBitmapLines(benchmark::State& state)
{
    const Gdiplus::PixelFormat format =
        state.range(0) == 0 ? Gdiplus::PixelFormat32bppARGB : Gdiplus::PixelFormat32bppPARGB;
    Gdiplus::Bitmap bitmap(1920, 1080, format);
    // The smoothing mode is left at its default here, unlike in BM_GdiplusLines, so the two times
    // differ by more than the target.
    Gdiplus::Graphics graphics(&bitmap);
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 160), 1.0f);
    for (auto _ : state) {
        Positions at(1920, 1080);
        for (int i = 0; i < kLines; ++i) {
            const CPoint a = at.Next();
            const CPoint b = at.Next();
            graphics.DrawLine(&pen, a.x, a.y, b.x, b.y);
        }
    }
    PerCall(state, kLines);
}
BENCHMARK(BM_GdiplusBitmapLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The benchmarks run inside the application object, which brings up the windowing system
// they draw with.
class BenchApp : public CWinApp
{
public:
    BenchApp(int* pArgc, char** argv) : m_pArgc(pArgc), m_argv(argv) {}
    BOOL InitInstance() override
    {
        // Takes the flags it knows out of argv and lowers the count through the pointer, so the
        // check below sees only what is left. If anything is left, no benchmark runs.
        benchmark::Initialize(m_pArgc, m_argv);
        if (!benchmark::ReportUnrecognizedArguments(*m_pArgc, m_argv))
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // By MFC's convention FALSE ends the program without entering the message loop.
        return FALSE;
    }

private:
    int* m_pArgc;
    char** m_argv;
};

int main(int argc, char** argv)
{
    // Has to be set before the windowing system comes up, and replaces a value from the
    // environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    BenchApp app(&argc, argv);
    return AfxWinMain(argc, argv);
}
