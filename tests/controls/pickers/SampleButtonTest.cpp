/*
 * Draws the sample button into a memory bitmap and judges the result by single pixels, colour
 * counts and bounds. Each test hands a line or point style to SetSample and then calls DrawItem
 * directly through the fixture's Draw, so the button needs no window. Line, label and background
 * have different colours, which lets a count of one colour stand for one part of the drawing. The
 * last test makes a style throw, to see which exceptions DrawItem reports and which it lets
 * through.
 */
#include "PickersTestSupport.h"
#include "common/ObjectDoubles.h"
#include "controls/RouteStyleSampleButton.h"
#include "foundation/Errors.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 64;
constexpr COLORREF kGreyField = RGB(0xCF, 0xCF, 0xCF);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBackground = RGB(255, 255, 255);
// Passed as the override when the line is to keep the colour of its style.
constexpr uint32_t kNoOverride = 0xF1F0F1;

class SampleButton : public ::testing::Test
{
protected:
    void Draw(CCanvas& canvas)
    {
        // The item has no window handle; the DC and the rectangle are what the drawing gets to
        // work with.
        DRAWITEMSTRUCT dis{
            ODT_BUTTON, 2074, 0, ODA_DRAWENTIRE, 0, nullptr, canvas.dc.GetSafeHdc(), {0, 0, kWidth, kHeight}, 0};
        button.DrawItem(&dis);
    }
    // Sets up a line sample without a point style. The empty text still yields a label, since the
    // button fills in its own sample text, and a text size of 0 suppresses it.
    void SetLine(CRouteStyle* pStyle, int8_t nTextSize, bool bDistances = false, uint32_t nOverride = kNoOverride)
    {
        button.SetSample(_T(""), pStyle, &doc, bDistances, nullptr, 0, nTextSize, nOverride, 255, 0.0);
    }

    CTerraDoc doc;
    CRouteStyleSampleButton button;
};

TEST_F(SampleButton, AnEmptyTextAndAMissingSymbolAreFilledIn)
{
    CWaypointStyle point;
    point.SetSymbolIndex(17);
    // A symbol of -1 means none given: the point style's 17 steps in, or -1 remains if there is no
    // style. A given symbol such as 3 wins over the style's 17.
    const struct
    {
        const char* name;
        LPCTSTR text;
        CWaypointStyle* style;
        int32_t symbol;
        const char16_t* shownText;
        int32_t shownSymbol;
    } cases[] = {
        {"empty text", _T(""), nullptr, 4, u"ABCxyz", 4},
        {"own text", _T("Ridge"), nullptr, 4, u"Ridge", 4},
        {"no symbol takes the style's", _T("Ridge"), &point, -1, u"Ridge", 17},
        {"no symbol without a style", _T("Ridge"), nullptr, -1, u"Ridge", -1},
        {"a symbol of its own", _T("Ridge"), &point, 3, u"Ridge", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button.SetSample(c.text, nullptr, &doc, false, c.style, c.symbol, 3, kNoOverride, 255, 0.0);
        EXPECT_EQ(button.GetSampleText(), CString(c.shownText));
        EXPECT_EQ(button.GetSymbolIndex(), c.shownSymbol);
    }
}

TEST_F(SampleButton, ADarkCasedLineGetsALightField)
{
    // Colours are written as alpha, red, green, blue from the high byte down, so 0xFF0000FF is
    // blue. A COLORREF has red in its low byte, so the two forms can't be compared directly.
    const struct
    {
        const char* name;
        uint32_t colour;
        bool cased;
        bool field;
    } cases[] = {
        {"black cased", 0xFF000000, true, true},
        {"dark blue cased", 0xFF0000FF, true, true},
        {"yellow cased", 0xFFFFFF00, true, false},
        {"black uncased", 0xFF000000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRouteStyle style;
        style.SetColor(c.colour);
        style.SetCased(c.cased);
        SetLine(&style, 0);
        CCanvas canvas(kWidth, kHeight, kBackground);
        Draw(canvas);
        // The corner pixel lies well outside the line, which starts near x = 20, so it shows the
        // field or the plain background.
        EXPECT_EQ(canvas.dc.GetPixel(1, 1) == kGreyField, c.field);
    }
}

TEST_F(SampleButton, TheLineRunsThroughTheFourCorners)
{
    CRouteStyle style;
    style.SetColor(0xFFFF0000);
    style.SetWidth(2.0f);
    SetLine(&style, 0);
    CCanvas canvas(kWidth, kHeight, kBackground);
    Draw(canvas);
    // Up from the lower left, across the top, down to the lower right: 1/8 and 7/8 of the
    // width, 2/8 and 6/8 of the height, widened by half the drawn line.
    const CRect bounds = canvas.Bounds(RGB(255, 0, 0));
    // In pixels the expected bounds are 20, 140, 16 and 48. The tolerance of 5 takes up the width
    // of the drawn line.
    EXPECT_NEAR(bounds.left, kWidth / 8, 5);
    EXPECT_NEAR(bounds.right, 7 * kWidth / 8, 5);
    EXPECT_NEAR(bounds.top, 2 * kHeight / 8, 5);
    EXPECT_NEAR(bounds.bottom, 6 * kHeight / 8, 5);
    // The point (80, 40) lies between the two legs and below the top stroke, so it stays
    // background as long as the figure is not filled.
    EXPECT_EQ(canvas.dc.GetPixel(kWidth / 2, 5 * kHeight / 8), kBackground);
    // An override colour replaces the style's.
    SetLine(&style, 0, false, 0xFF00FF00);
    CCanvas other(kWidth, kHeight, kBackground);
    Draw(other);
    EXPECT_EQ(other.Count(RGB(255, 0, 0)), 0);
    EXPECT_GT(other.Count(RGB(0, 255, 0)), 0);
}

TEST_F(SampleButton, OnlyAFillPatternFillsTheFigure)
{
    // Fill colour and opacity are set in both rounds, so the pattern alone decides. The first
    // probe is inside the figure, the second in the lower left corner outside it.
    for (int nFill : {0, 1}) {
        SCOPED_TRACE(nFill);
        CRouteStyle style;
        style.SetColor(0xFFFF0000);
        style.SetFillColor(0xFF0000FF);
        style.SetFillOpacity(255);
        style.SetFillPattern(nFill);
        SetLine(&style, 0);
        CCanvas canvas(kWidth, kHeight, kBackground);
        Draw(canvas);
        EXPECT_EQ(canvas.dc.GetPixel(kWidth / 2, 5 * kHeight / 8) == RGB(0, 0, 255), nFill != 0);
        EXPECT_EQ(canvas.dc.GetPixel(2, kHeight - 2), kBackground);
    }
}

TEST_F(SampleButton, TheLabelAndDistancesFollowTheTextSize)
{
    CRouteStyle style;
    style.SetColor(0xFFFF0000);
    const struct
    {
        const char* name;
        int8_t size;
        bool distances;
    } cases[] = {{"no label at size 0", 0, false},
                 {"no distances at size 0", 0, true},
                 {"label", 3, false},
                 {"label and distances", 3, true}};
    // Carries the label's pixel count from the third case to the fourth, so the order of the cases
    // matters: distances must add black pixels to those of the label alone.
    int nLabelOnly = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLine(&style, c.size, c.distances);
        CCanvas canvas(kWidth, kHeight, kBackground);
        Draw(canvas);
        // The line is red, so black pixels come from text.
        const int nText = canvas.Count(kBlack);
        if (c.size == 0)
            EXPECT_EQ(nText, 0);
        else if (!c.distances)
            EXPECT_GT(nLabelOnly = nText, 0);
        else
            EXPECT_GT(nText, nLabelOnly);
    }
}

TEST_F(SampleButton, NothingIsDrawnWithoutAStyleAndThePointSampleShowsItsLabel)
{
    button.SetSample(_T("Ridge"), nullptr, &doc, false, nullptr, -1, 3, kNoOverride, 255, 0.0);
    CCanvas empty(kWidth, kHeight, kBackground);
    Draw(empty);
    // Every one of the 160 x 64 pixels must still be background, which also rules out a label
    // without a style.
    EXPECT_EQ(empty.Count(kBackground), kWidth * kHeight);

    CWaypointStyle point;
    // With no symbol to draw, the black pixels counted below can come only from the label.
    point.SetSymbolType(SYMBOL_TYPE_NONE);
    button.SetSample(_T("Ridge"), nullptr, &doc, false, &point, -1, 3, kNoOverride, 255, 0.0);
    CCanvas labelled(kWidth, kHeight, kBackground);
    Draw(labelled);
    EXPECT_GT(labelled.Count(kBlack), 0);
}

} // namespace

namespace {

// Counts its living objects. MFC exceptions are thrown by pointer and must be freed by whoever
// catches them, so a count above zero after a drawing reveals a leak.
class CCountedException : public CException
{
public:
    CCountedException() { ++nLive; }
    ~CCountedException() override { --nLive; }
    static inline int nLive = 0;
};

// A line style whose colour cannot be read: the drawing fails at its first step.
class CFailingRouteStyle : public CRouteStyle
{
public:
    // The flag picks the exception: true throws the internal error that DrawItem passes on, false
    // the ordinary one that it reports.
    explicit CFailingRouteStyle(bool bInternal) : m_bInternal(bInternal) {}
    uint32_t GetColor() const override
    {
        if (m_bInternal)
            throw new CInternalErrorException(_T("RouteStyle.cpp"), 7, 1, 2);
        throw new CCountedException;
    }

private:
    bool m_bInternal;
};

} // namespace

TEST_F(SampleButton, AFailedDrawingIsReportedOnceAndAFailedCheckPassesOn)
{
    std::vector<CString> shown;
    // The lambda holds shown by reference, so the previous presenter has to be put back before
    // this test returns.
    const ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        shown.push_back(strMessage);
        return false;
    });
    CCanvas canvas(kWidth, kHeight, kBackground);

    CFailingRouteStyle failing(false);
    SetLine(&failing, 3);
    Draw(canvas);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(CCountedException::nLive, 0) << "the caught exception is freed";

    shown.clear();
    CFailingRouteStyle failedCheck(true);
    SetLine(&failedCheck, 3);
    bool bPassedOn = false;
    try {
        Draw(canvas);
    } catch (CInternalErrorException* e) {
        e->Delete();
        bPassedOn = true;
    }
    EXPECT_TRUE(bPassedOn);
    EXPECT_TRUE(shown.empty()) << "the check was reported where it failed";
    SetErrorReportPresenter(previous);
}
