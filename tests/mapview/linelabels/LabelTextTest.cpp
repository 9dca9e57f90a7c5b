#include "mapview/linelabels/LineLabelFixture.h"

using namespace Gdiplus;

namespace {
constexpr ARGB kClear = 0x00000000;

// Pixels of about the colour (alpha included), on a transparent picture.
int CountNear(const LabelCanvas& canvas, ARGB argb, int nTolerance = 10)
{
    const Color want(argb);
    int n = 0;
    for (int y = 0; y < canvas.side; ++y)
        for (int x = 0; x < canvas.side; ++x) {
            const Color c(canvas.At(x, y));
            n += std::abs(c.GetA() - want.GetA()) <= nTolerance && std::abs(c.GetR() - want.GetR()) <= nTolerance &&
                 std::abs(c.GetG() - want.GetG()) <= nTolerance && std::abs(c.GetB() - want.GetB()) <= nTolerance;
        }
    return n;
}

class LabelTextTest : public LineLabelFixture
{
protected:
    LabelCanvas clear{200, kClear};
};
} // namespace

// The halo is white behind a dark text and black behind a light one; a selected object's
// dark text gets a yellow halo and its light text turns yellow. Type 1 halves the halo's
// opacity; plain text has none.
TEST_F(LabelTextTest, HaloAndSelectionColours)
{
    const struct
    {
        const char* what;
        uint16_t nType;
        ARGB argbText;
        bool bTagged, bStroke, bFill;
        ARGB argbTextSeen, argbHaloSeen;
        ARGB argbAbsent;
    } cases[] = {
        {"dark text", LABEL_BACKGROUND_HALO, kBlack, false, true, true, kBlack, kWhite, kYellow},
        {"half halo", LABEL_BACKGROUND_HALF_HALO, kBlack, false, true, true, kBlack, 0x7FFFFFFF, kWhite},
        {"selected dark text", LABEL_BACKGROUND_HALO, kBlack, true, true, true, kBlack, kYellow, kWhite},
        {"selected light text", LABEL_BACKGROUND_HALO, kWhite, true, true, true, kYellow, kBlack, kWhite},
        {"light text", LABEL_BACKGROUND_HALO, kWhite, false, true, true, kWhite, kBlack, kYellow},
        {"plain text", LABEL_BACKGROUND_PLAIN, kBlack, true, true, true, kBlack, kBlack, kWhite},
        {"halo sweep only", LABEL_BACKGROUND_HALO, kBlack, false, true, false, kWhite, kWhite, kBlack},
        {"fill sweep only", LABEL_BACKGROUND_HALO, kBlack, false, false, true, kBlack, kBlack, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear.graphics.Clear(Color(kClear));
        view.DrawLabelText(c.bStroke, c.bFill, true, 0, c.nType, c.bTagged, _T("Harbour"), FontStyleBold,
                           &clear.graphics, c.argbText, 20, PointF(100, 100));
        EXPECT_GT(CountNear(clear, c.argbTextSeen), 15);
        EXPECT_GT(CountNear(clear, c.argbHaloSeen), 15);
        EXPECT_EQ(CountNear(clear, c.argbAbsent, 40), 0);
    }
}

// The text is centred on its origin.
TEST_F(LabelTextTest, TextIsCentredOnTheOrigin)
{
    for (uint16_t nType : {LABEL_BACKGROUND_PLAIN, LABEL_BACKGROUND_HALO}) {
        SCOPED_TRACE(nType);
        canvas.graphics.Clear(Color(kWhite));
        view.DrawLabelText(true, true, true, 0, nType, false, _T("HIH"), FontStyleBold, &canvas.graphics, kBlack, 24,
                           PointF(150, 220));
        const PixelSpread ink = Inked();
        ASSERT_GT(ink.n, 50);
        EXPECT_NEAR((ink.minX + ink.maxX + 1) / 2.0, 150, 2);
        EXPECT_NEAR((ink.minY + ink.maxY + 1) / 2.0, 220, 3);
    }
}

// The shadow pass draws only black copies at alpha 255 / (depth + 1), each k pixels right
// and down; a depth of 0 draws nothing.
TEST_F(LabelTextTest, ShadowPassDrawsOnlyFaintBlackCopies)
{
    for (uint16_t nType : {LABEL_BACKGROUND_PLAIN, LABEL_BACKGROUND_HALO}) {
        SCOPED_TRACE(nType);
        clear.graphics.Clear(Color(kClear));
        view.DrawLabelText(true, true, false, 0, nType, false, _T("Harbour"), FontStyleBold, &clear.graphics, kWhite,
                           20, PointF(100, 100));
        EXPECT_EQ(clear.Changed(), 0);

        view.DrawLabelText(true, true, false, 2, nType, false, _T("Harbour"), FontStyleBold, &clear.graphics, kWhite,
                           20, PointF(100, 100));
        int nInk = 0, nTooDark = 0, nColoured = 0;
        for (int y = 0; y < clear.side; ++y)
            for (int x = 0; x < clear.side; ++x) {
                const Color c(clear.At(x, y));
                if (c.GetA() == 0)
                    continue;
                ++nInk;
                // Two overlapping copies of 85 reach 141 at most; the halo type strokes and
                // fills each copy, four layers of 85 in all: 205.
                nTooDark += c.GetA() > (nType == LABEL_BACKGROUND_PLAIN ? 145 : 210);
                nColoured += c.GetR() > 10 || c.GetG() > 10 || c.GetB() > 10;
            }
        EXPECT_GT(nInk, 50);
        EXPECT_EQ(nTooDark, 0);
        EXPECT_EQ(nColoured, 0);
        EXPECT_GT(CountNear(clear, 0x55000000, 4), 10) << "a single copy at 255 / 3";
    }
}
