/*
 * Checks where callout labels and centred glyphs are placed, what gets painted and in which
 * colours. Most cases hand DrawCalloutLabel a box size, a label point and a placement code, then
 * compare the box it writes back, its result, the turned corners, or the canvas pixels that differ
 * from the background. The box serves as input and output, so each call needs a freshly sized one
 * where numbers matter. Labels drawn with a shared list see the boxes of those before them. Two
 * preferences steer placement and overlap, and the fixture puts them back after each test.
 */
#include "afx/AfxConv.h"
#include "foundation/Preferences.h"
#include "gdiplus/Gdiplus.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "mapview/labels/LabelCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace Gdiplus;

namespace {
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
// A background for the colour tests: it differs from white, black and yellow, so any of those
// found on the canvas was painted by the label.
constexpr ARGB kGrey = 0xFF808080;
constexpr ARGB kYellow = 0xFFFFFF00;

// A square of 240 pixels a side, so the tests' usual anchor at (100, 100) leaves room on all sides
// for a 42-pixel box. What is drawn stays on it, so tests that look at pixels row by row make a
// new canvas for each row.
struct Canvas : LabelCanvas
{
    explicit Canvas(ARGB background = kWhite) : LabelCanvas(240, background) {}
};

// GoogleTest builds a new fixture for each test, so canvas and font start fresh every time. They
// are constructed before SetUp runs and so must not depend on what CreateMapGlobals makes.
class CalloutTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateMapGlobals(); }
    void TearDown() override
    {
        // These settings outlive the fixture. Code 9 is expected to land on place 5, and the
        // overlap tests need hiding switched on, so a test that changes either value must not pass
        // it on. TearDown runs after a failed ASSERT too.
        SetSettingInt(_T("Map"), _T("Default Text Alignment"), 5);
        SetSettingInt(_T("Map"), _T("Hide Overlapping Text"), 1);
    }

    // The label's box after placement; the measured text is always 40 x 10.
    RectF Place(int nCode, const PointF& ptLabel, RectF rcSymbol, uint16_t nType = LABEL_BACKGROUND_HALO,
                double dRotation = 0, CPtrList* pList = nullptr, bool* pbOverflow = nullptr, bool* pbDrawn = nullptr)
    {
        // A fixed size instead of a measured one keeps the expected coordinates independent of the
        // font's metrics. The call overwrites it with the final box, which is what Place returns.
        // The symbol comes in by value, so a caller can't see the call clear it.
        RectF rc(0, 0, 40, 10);
        const bool bDrawn = DrawCalloutLabel(&canvas.graphics, kBlack, nType, 0, &font, rc, u"Hut", anchor, ptLabel,
                                             _T("Hut"), FontStyleBold, nCode, nullptr, false, 10, rcSymbol, true, false,
                                             1.0, dRotation, pList, pbOverflow);
        if (pbDrawn)
            *pbDrawn = bDrawn;
        return rc;
    }

    Canvas canvas;
    Font font{u"DejaVu Sans", 12, FontStyleBold, UnitPixel};
    const PointF anchor{100, 100};
};

// The box is 42 x 10.5 after growth; a 20-pixel symbol keeps 12 pixels clear straight out
// and 8 diagonally; 0.35 x 10 pixels of the box reach past the symbol's top or bottom.
TEST_F(CalloutTest, PlacementCodesAroundASymbol)
{
    // Code 0 traced: the right edge is 8 left of the anchor, so X = 100 - 8 - 42 = 50, and the
    // bottom is 8 above it but reaches 3.5 back down, so Y = 100 - 8 - 10.5 + 3.5 = 85. Code 5
    // starts at 100 + 12 = 112 and is centred in height, 100 - 5.25 = 94.75. Code 4 would cover
    // the symbol and gets the box of code 7; 9 takes the preference, and 14 falls back to 5.
    const struct
    {
        // Codes 0 to 8 count row by row from the top left, three to a row: code / 3 is the row and
        // code % 3 the column.
        int nCode;
        float fX, fY;
    } cases[] = {
        {0, 50, 85},     {1, 79, 81},     {2, 108, 85},     {3, 46, 94.75f},  {4, 79, 108.5f},   {5, 112, 94.75f},
        {6, 50, 104.5f}, {7, 79, 108.5f}, {8, 108, 104.5f}, {9, 112, 94.75f}, {14, 112, 94.75f},
    };
    for (const auto& c : cases) {
        const RectF rc = Place(c.nCode, anchor, RectF(0, 0, 20, 20));
        EXPECT_FLOAT_EQ(c.fX, rc.X) << c.nCode;
        EXPECT_FLOAT_EQ(c.fY, rc.Y) << c.nCode;
        EXPECT_FLOAT_EQ(42, rc.Width) << c.nCode;
        EXPECT_FLOAT_EQ(10.5f, rc.Height) << c.nCode;
    }
}

TEST_F(CalloutTest, CentredOnlyWithoutASymbolAndTheBoxTypeIsWider)
{
    // An empty rectangle means no symbol, so code 4 may sit right on the anchor: X = 100 - 42 / 2
    // = 79 and Y = 100 - 10.5 / 2 = 94.75.
    const RectF centred = Place(4, anchor, RectF());
    EXPECT_FLOAT_EQ(79, centred.X);
    EXPECT_FLOAT_EQ(94.75f, centred.Y);
    const RectF boxed = Place(4, anchor, RectF(), LABEL_BACKGROUND_BOX);
    // The extra width follows from the grown height: 42 + 2.625 + 0.5 = 45.125.
    EXPECT_FLOAT_EQ(42 + 10.5f / 4 + 0.5f, boxed.Width);
}

TEST_F(CalloutTest, TheDefaultAlignmentComesFromThePreference)
{
    const struct
    {
        int nPreference;
        float fX, fY;
    } cases[] = {
        {0, 50, 85},
        {4, 79, 108.5f},   // centred on a symbol is moved below it
        {11, 112, 94.75f}, // not a place: drawn like 5
    };
    for (const auto& c : cases) {
        // Must come before Place, whose code 9 makes the label take its place from this setting.
        SetSettingInt(_T("Map"), _T("Default Text Alignment"), c.nPreference);
        const RectF rc = Place(9, anchor, RectF(0, 0, 20, 20));
        EXPECT_FLOAT_EQ(c.fX, rc.X) << c.nPreference;
        EXPECT_FLOAT_EQ(c.fY, rc.Y) << c.nPreference;
    }
}

// Which of the nine places a box took round a label point with no symbol to keep clear of.
int PlaceOf(const RectF& rc, const PointF& pt)
{
    // The part of the box that reaches past the label point in the top and bottom rows: 0.35 of
    // the measured height of 10. It holds only for labels of that height.
    const float fBaseline = 3.5f;
    int nColumn = -1;
    // Left edge on the point means the right column, right edge the left column, middle the centre
    // column. A box kept 12 pixels clear of a symbol matches none of them, so the result is -1 and
    // the test fails.
    if (std::abs(rc.X - pt.X) < 0.01f)
        nColumn = 2;
    else if (std::abs(rc.GetRight() - pt.X) < 0.01f)
        nColumn = 0;
    else if (std::abs(rc.X + rc.Width / 2 - pt.X) < 0.01f)
        nColumn = 1;
    int nRow = -1;
    if (std::abs(rc.GetBottom() - (pt.Y + fBaseline)) < 0.01f)
        nRow = 0;
    else if (std::abs(rc.Y - (pt.Y - fBaseline)) < 0.01f)
        nRow = 2;
    else if (std::abs(rc.Y + rc.Height / 2 - pt.Y) < 0.01f)
        nRow = 1;
    // The same numbering as the placement codes: bottom row 2 and right column 2 give 2 * 3 + 2 =
    // 8.
    return nColumn < 0 || nRow < 0 ? -1 : nRow * 3 + nColumn;
}

TEST_F(CalloutTest, AMovedLabelFacesAwayFromItsAnchor)
{
    // Pairs of rows close in on the borders between places: 20 degrees still counts as right and
    // 30 as below right, 160 as left and 150 as below left. Y grows downwards, so -90 is straight
    // up. A label with rotation 90 runs up the screen, so what lies to the right of the anchor is
    // below in the label's own frame, hence place 7.
    const struct
    {
        double dDegrees; // direction from the anchor, clockwise from the right on the screen
        double dRotation;
        int nPlace;
    } cases[] = {
        {0, 0, 5},
        {-90, 0, 1},
        {20, 0, 5},
        {30, 0, 8},
        {160, 0, 3},
        {150, 0, 6},
        {90, 0, 7},
        {-135, 0, 0},
        {180, 0, 3},
        {-45, 0, 2},
        // A rotation adds to the direction, over any number of turns.
        {0, -90, 1},
        {0, 270, 1},
        {0, 630, 1},
        {0, 90, 7},
        {0, -270, 7},
    };
    for (const auto& c : cases) {
        const double a = c.dDegrees * std::numbers::pi / 180;
        // Forty pixels from the anchor, far enough for the label to count as moved. The place then
        // comes from the direction and not from the code 4 passed below.
        const PointF ptLabel(static_cast<REAL>(100 + 40 * std::cos(a)), static_cast<REAL>(100 + 40 * std::sin(a)));
        // Declared inside the loop because the call clears it; the next row needs a full symbol
        // again to show that.
        RectF rcSymbol(0, 0, 20, 20);
        RectF rc(0, 0, 40, 10);
        DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_HALO, 0, &font, rc, u"Hut", anchor, ptLabel,
                         _T("Hut"), FontStyleBold, 4, nullptr, false, 10, rcSymbol, true, false, 1.0, c.dRotation,
                         nullptr, nullptr);
        EXPECT_EQ(c.nPlace, PlaceOf(rc, ptLabel)) << c.dDegrees << " turned " << c.dRotation;
        EXPECT_EQ(0, rcSymbol.Width) << "a leader leaves no symbol to keep clear of";
        EXPECT_EQ(0, rcSymbol.Height);
    }
}

TEST_F(CalloutTest, SmallLabelsAndEmptyTexts)
{
    // Values other than zero, so that the check below can tell cleared corners from untouched
    // ones.
    Point corners[4] = {Point(1, 2), Point(3, 4), Point(5, 6), Point(7, 8)};
    RectF rc(0, 0, 40, 10);
    RectF rcSymbol;
    // Size 7 is refused even with 2.0 passed near the end. The result is false, the corners are
    // set to zero and nothing is painted.
    EXPECT_FALSE(DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_PLAIN, 0, &font, rc, u"Hut", anchor,
                                  anchor, _T("Hut"), FontStyleBold, 5, corners, false, 7, rcSymbol, true, false, 2.0, 0,
                                  nullptr, nullptr));
    for (const Point& p : corners)
        EXPECT_TRUE(p.Equals(Point(0, 0)));
    EXPECT_EQ(0, canvas.Changed());

    // An empty text is not a refusal: the result is true although no pixel changes. A caller can't
    // take true to mean that something is visible.
    EXPECT_TRUE(DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_PLAIN, 0, &font, rc, u"", anchor, anchor,
                                 CString(), FontStyleBold, 5, nullptr, false, 12, rcSymbol, true, false, 1.0, 0,
                                 nullptr, nullptr));
    EXPECT_EQ(0, canvas.Changed());

    // Size 8 at 1.0 is drawn. The box still holds what the earlier calls left in it, so only the
    // presence of paint inside it is checked, not its position.
    EXPECT_TRUE(DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_PLAIN, 0, &font, rc, u"Hut", anchor, anchor,
                                 _T("Hut"), FontStyleBold, 5, nullptr, false, 8, rcSymbol, true, false, 1.0, 0, nullptr,
                                 nullptr));
    EXPECT_GT(canvas.Changed(rc, true), 0);
}

TEST_F(CalloutTest, OverlappingLabelsAreDroppedAndFlagged)
{
    PlacedLabelList placed;
    bool bOverflow = false;
    bool bDrawn = false;
    const RectF first = Place(5, anchor, RectF(), LABEL_BACKGROUND_HALO, 0, &placed.list, &bOverflow, &bDrawn);
    EXPECT_TRUE(bDrawn);
    ASSERT_EQ(1, placed.list.GetCount());
    // The list holds untyped pointers, hence the cast. Its entry is the final box, (100, 94.75) to
    // (142, 105.25), not the 40 x 10 passed in.
    EXPECT_TRUE(static_cast<RectF*>(placed.list.GetHead())->Equals(first));
    EXPECT_FALSE(bOverflow);

    // This box would span (110, 98.75) to (152, 109.25) and cuts into the first. It is not drawn
    // and not listed, so it can't block later labels.
    Place(5, PointF(110, 104), RectF(), LABEL_BACKGROUND_HALO, 0, &placed.list, &bOverflow, &bDrawn);
    EXPECT_FALSE(bDrawn);
    EXPECT_TRUE(bOverflow);
    EXPECT_EQ(1, placed.list.GetCount());

    // A label that is drawn doesn't reset the flag, so it has to be cleared here to show that the
    // third one leaves it alone. That box starts at Y = 154.75, well below the first.
    bOverflow = false;
    Place(5, PointF(100, 160), RectF(), LABEL_BACKGROUND_HALO, 0, &placed.list, &bOverflow, &bDrawn);
    EXPECT_TRUE(bDrawn);
    EXPECT_FALSE(bOverflow) << "the flag is only ever set";
    EXPECT_EQ(2, placed.list.GetCount());
}

TEST_F(CalloutTest, WithOverlappingTextShownNothingIsListed)
{
    SetSettingInt(_T("Map"), _T("Hide Overlapping Text"), 0);
    PlacedLabelList placed;
    bool bOverflow = false;
    bool bDrawn = false;
    // Both labels take exactly the same box, the clearest overlap there is. The list is passed but
    // stays empty, and bDrawn tells of the second call only.
    Place(5, anchor, RectF(), LABEL_BACKGROUND_HALO, 0, &placed.list, &bOverflow, &bDrawn);
    Place(5, anchor, RectF(), LABEL_BACKGROUND_HALO, 0, &placed.list, &bOverflow, &bDrawn);
    EXPECT_TRUE(bDrawn);
    EXPECT_FALSE(bOverflow);
    EXPECT_EQ(0, placed.list.GetCount());
}

TEST_F(CalloutTest, MoreThanAThousandPlacedBoxesStopEveryCallout)
{
    // The limit lies between the rows: 1000 boxes already listed still allow a label, 1001 do not.
    // None of them touches it, so the count alone decides.
    const struct
    {
        int nBoxes;
        bool bDrawn;
    } cases[] = {{1000, true}, {1001, false}};
    for (const auto& c : cases) {
        PlacedLabelList placed;
        for (int i = 0; i < c.nBoxes; ++i)
            placed.list.AddTail(new RectF(1000, 1000, 1, 1)); // far from every label
        bool bOverflow = false;
        bool bDrawn = false;
        // A marker value. Unlike a label that is too small, which gets its corners cleared, one
        // dropped for the list's sake must leave them as they were.
        Point corners[4] = {Point(9, 9), Point(9, 9), Point(9, 9), Point(9, 9)};
        RectF rc(0, 0, 40, 10);
        RectF rcSymbol;
        bDrawn = DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_HALO, 0, &font, rc, u"Hut", anchor, anchor,
                                  _T("Hut"), FontStyleBold, 5, corners, false, 10, rcSymbol, true, false, 1.0, 0,
                                  &placed.list, &bOverflow);
        EXPECT_EQ(c.bDrawn, bDrawn) << c.nBoxes;
        EXPECT_EQ(!c.bDrawn, bOverflow) << c.nBoxes;
        if (!c.bDrawn) {
            EXPECT_TRUE(corners[0].Equals(Point(9, 9))) << "a dropped label leaves the corners alone";
        }
    }
}

TEST_F(CalloutTest, CornersTurnWithTheLabel)
{
    // The corners run top left, bottom left, bottom right, top right in the label's own frame and
    // keep that order when it turns. At 90 degrees an offset (dx, dy) from the anchor becomes (dy,
    // -dx): the bottom right (42, 5.25) goes to (5.25, -42), which is (105.25, 58).
    const struct
    {
        double dRotation;
        Point expected[4];
    } cases[] = {
        // The box of code 5 is (100, 94.75) to (142, 105.25).
        {0, {Point(100, 94), Point(100, 105), Point(142, 105), Point(142, 94)}},
        // A quarter turn back: what lay to the right now lies above.
        {90, {Point(94, 100), Point(105, 100), Point(105, 58), Point(94, 58)}},
    };
    for (const auto& c : cases) {
        Point corners[4];
        RectF rc(0, 0, 40, 10);
        RectF rcSymbol;
        DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_HALO, 0, &font, rc, u"Hut", anchor, anchor,
                         _T("Hut"), FontStyleBold, 5, corners, false, 10, rcSymbol, true, false, 1.0, c.dRotation,
                         nullptr, nullptr);
        for (int i = 0; i < 4; ++i) {
            // The corners are whole pixels and the box is not, so a difference of one from
            // truncating or rounding is allowed.
            EXPECT_NEAR(c.expected[i].X, corners[i].X, 1) << c.dRotation << " corner " << i;
            EXPECT_NEAR(c.expected[i].Y, corners[i].Y, 1) << c.dRotation << " corner " << i;
        }
    }
}

TEST_F(CalloutTest, ARotatedLabelIsDrawnInsideItsTurnedCorners)
{
    Canvas rotated;
    RectF rc;
    // Real glyphs must fit the box here, so the text is measured with the same font and format
    // instead of using 40 x 10.
    rotated.graphics.MeasureString(u"Hut", -1, &font, PointF(0, 0), g_pTypographicFormat, &rc);
    RectF rcSymbol;
    Point corners[4];
    ASSERT_TRUE(DrawCalloutLabel(&rotated.graphics, kBlack, LABEL_BACKGROUND_PLAIN, 0, &font, rc, u"Hut", anchor,
                                 anchor, _T("Hut"), FontStyleBold, 5, corners, false, 12, rcSymbol, true, false, 1.0,
                                 90, nullptr, nullptr));
    // After the quarter turn, corner 0 is the lower left on the screen and corner 2 the upper
    // right, so left and bottom come from the one and top from the other. One pixel is added on
    // each side for rounded corners and smoothed edges.
    const RectF turned(static_cast<REAL>(corners[0].X - 1), static_cast<REAL>(corners[2].Y - 1),
                       static_cast<REAL>(corners[1].X - corners[0].X + 2),
                       static_cast<REAL>(corners[0].Y - corners[2].Y + 2));
    EXPECT_GT(rotated.Changed(turned, true), 10);
    EXPECT_EQ(0, rotated.Changed(turned, false));
}

TEST_F(CalloutTest, TheTextLandsInItsBoxAndTheLeaderReachesTheAnchor)
{
    RectF rc;
    canvas.graphics.MeasureString(u"Hut", -1, &font, PointF(0, 0), g_pTypographicFormat, &rc);
    RectF rcSymbol;
    // Sixty pixels to the right at the same height, so the leader is a level line and can be told
    // from the text by its rows.
    const PointF ptLabel(160, 100);
    ASSERT_TRUE(DrawCalloutLabel(&canvas.graphics, kBlack, LABEL_BACKGROUND_PLAIN, 0, &font, rc, u"Hut", anchor,
                                 ptLabel, _T("Hut"), FontStyleBold, 5, nullptr, false, 12, rcSymbol, true, false, 1.0,
                                 0, nullptr, nullptr));
    EXPECT_FLOAT_EQ(160, rc.X);
    EXPECT_GT(canvas.Changed(rc, true), 10);
    // Outside the box only the leader from the anchor to the label point.
    int nStray = 0;
    // Pixels are tested at their centres. The leader lies on the edge between rows 99 and 100, so
    // both are allowed, from x = 99 to 160; paint anywhere else outside the box counts as stray.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            if (!rc.Contains(x + 0.5f, y + 0.5f) && !(y >= 99 && y <= 100 && x >= 99 && x <= 160) &&
                canvas.At(x, y) != kWhite)
                ++nStray;
    EXPECT_EQ(0, nStray);
    // Halfway along the leader one of its two possible rows must be painted, while ten pixels
    // beyond the anchor the canvas must still be blank.
    EXPECT_TRUE(canvas.At(130, 99) != kWhite || canvas.At(130, 100) != kWhite);
    EXPECT_EQ(kWhite, canvas.At(90, 100));
}

TEST_F(CalloutTest, HaloAndSelectionColours)
{
    // Each row names one colour that must turn up and one that must not. With a plain background
    // and a selected label, dark text gets the yellow halo, while light text turns yellow with no
    // pure black around it.
    const struct
    {
        ARGB argbText;
        uint16_t nType;
        bool bTagged;
        ARGB argbSeen;   // must appear
        ARGB argbAbsent; // must not
    } cases[] = {
        {kBlack, LABEL_BACKGROUND_HALO, false, kWhite, kYellow},
        {kBlack, LABEL_BACKGROUND_HALO, true, kYellow, kWhite}, // a dark text gets a yellow halo
        {kWhite, LABEL_BACKGROUND_HALO, true, kYellow, kWhite}, // a light one turns yellow on black
        {kWhite, LABEL_BACKGROUND_HALO, false, kBlack, kYellow},
        {kBlack, LABEL_BACKGROUND_PLAIN, true, kYellow, kWhite}, // plain, selected: a halo after all
        {kWhite, LABEL_BACKGROUND_PLAIN, true, kYellow, kBlack},
        {kBlack, 7, true, kBlack, kYellow}, // unknown: as passed, no selection colour
        {kBlack, LABEL_BACKGROUND_BOX, false, kWhite, kYellow},
    };
    for (const auto& c : cases) {
        Canvas grey(kGrey);
        RectF rc;
        grey.graphics.MeasureString(u"Hut", -1, &font, PointF(0, 0), g_pTypographicFormat, &rc);
        RectF rcSymbol;
        ASSERT_TRUE(DrawCalloutLabel(&grey.graphics, c.argbText, c.nType, 0, &font, rc, u"Hut", anchor, anchor,
                                     _T("Hut"), FontStyleBold, 5, nullptr, c.bTagged, 12, rcSymbol, true, false, 1.0, 0,
                                     nullptr, nullptr));
        // Only exact colours count. Smoothed edges give blends with the grey, so a few full pixels
        // are enough for the colour to be present.
        EXPECT_GT(grey.Count(c.argbSeen), 3) << std::hex << c.argbText << " type " << c.nType;
        EXPECT_EQ(0, grey.Count(c.argbAbsent)) << std::hex << c.argbText << " type " << c.nType;
    }
}

TEST_F(CalloutTest, ABoxIsFilledAndFramed)
{
    Canvas grey(kGrey);
    RectF rc(0, 0, 40, 10);
    RectF rcSymbol;
    // The text to paint is empty so that no glyph covers the middle of the box, where the fill is
    // read. The other string is not, unlike in the empty-text case above, where nothing appears at
    // all.
    DrawCalloutLabel(&grey.graphics, kBlack, LABEL_BACKGROUND_BOX, 0, &font, rc, u"", anchor, anchor, _T("x"),
                     FontStyleBold, 5, nullptr, false, 12, rcSymbol, true, false, 1.0, 0, nullptr, nullptr);
    EXPECT_EQ(kWhite, grey.At(static_cast<int>(rc.X + rc.Width / 2), static_cast<int>(rc.Y + rc.Height / 2)));
    const int x = static_cast<int>(rc.X + rc.Width / 2);
    // The top edge lies at 94.75, which truncates to row 94, so the frame may show in that row or
    // the next.
    const int y = static_cast<int>(rc.Y);
    EXPECT_TRUE(grey.At(x, y) == kBlack || grey.At(x, y + 1) == kBlack) << "the frame";
    EXPECT_EQ(kGrey, grey.At(x, static_cast<int>(rc.GetBottom() + 2)));
}

TEST_F(CalloutTest, TheShadowPassDrawsOnlyShiftedTranslucentCopies)
{
    const struct
    {
        uint16_t nDepth;
        bool bSomething;
    } cases[] = {{0, false}, {2, true}};
    for (const auto& c : cases) {
        Canvas shadow;
        RectF rc;
        shadow.graphics.MeasureString(u"Hut", -1, &font, PointF(0, 0), g_pTypographicFormat, &rc);
        RectF rcSymbol;
        // The first flag after the symbol is false here and true in the other tests; it selects
        // the shadow pass. With depth 0 that pass leaves the canvas untouched.
        DrawCalloutLabel(&shadow.graphics, kBlack, LABEL_BACKGROUND_HALO, c.nDepth, &font, rc, u"Hut", anchor, anchor,
                         _T("Hut"), FontStyleBold, 5, nullptr, false, 12, rcSymbol, false, false, 1.0, 0, nullptr,
                         nullptr);
        EXPECT_EQ(c.bSomething, shadow.Changed() > 0) << c.nDepth;
        EXPECT_EQ(0, shadow.Count(kBlack)) << "a shadow is never opaque";
    }
}

TEST(LabelColours, TheContrastRule)
{
    // A selected dark text keeps its colour and gets a yellow halo; a selected light one turns
    // yellow on black. The half halo is white at alpha 0x7F unless the opaque flag asks for full
    // white. Pure green counts as light and pure blue as dark, so the channels can't be weighed
    // equally.
    const struct
    {
        ARGB argbText;
        bool bTagged;
        uint16_t nType;
        bool bOpaque;
        ARGB argbExpectedText;
        ARGB argbExpectedHalo;
    } cases[] = {
        {kBlack, false, LABEL_BACKGROUND_HALO, false, kBlack, kWhite},
        {kWhite, false, LABEL_BACKGROUND_HALO, false, kWhite, kBlack},
        {kBlack, true, LABEL_BACKGROUND_HALO, false, kBlack, kYellow},
        {kWhite, true, LABEL_BACKGROUND_HALO, false, kYellow, kBlack},
        {kBlack, false, LABEL_BACKGROUND_HALF_HALO, false, kBlack, 0x7FFFFFFF},
        {kBlack, false, LABEL_BACKGROUND_HALF_HALO, true, kBlack, kWhite},
        {kBlack, true, LABEL_BACKGROUND_BOX, false, kBlack, kYellow},
        {0xFF7F7F7F, false, LABEL_BACKGROUND_HALO, false, 0xFF7F7F7F, kWhite}, // luminance 127: dark
        {0xFF808080, false, LABEL_BACKGROUND_HALO, false, 0xFF808080, kBlack}, // 128: light
        {0xFF00FF00, false, LABEL_BACKGROUND_HALO, false, 0xFF00FF00, kBlack}, // green weighs most
        {0xFF0000FF, true, LABEL_BACKGROUND_HALO, false, 0xFF0000FF, kYellow},
    };
    for (const auto& c : cases) {
        const LabelColors colors = GetLabelContrastColors(c.argbText, c.bTagged, c.nType, c.bOpaque);
        EXPECT_EQ(c.argbExpectedText, colors.argbText) << std::hex << c.argbText;
        EXPECT_EQ(c.argbExpectedHalo, colors.argbHalo) << std::hex << c.argbText;
    }
    // Depth 2 leaves a third of the alpha, 255 / 3 = 85, and depth 0 leaves it whole, as dividing
    // by depth + 1 gives.
    EXPECT_EQ(85, GetLabelShadowAlpha(255, 2));
    EXPECT_EQ(255, GetLabelShadowAlpha(255, 0));
}

TEST_F(CalloutTest, AGlyphIsCentredOnItsPoint)
{
    RectF rcBox;
    ASSERT_TRUE(DrawCenteredGlyph(&canvas.graphics, kBlack, LABEL_BACKGROUND_PLAIN, 0, anchor, _T("X"),
                                  FontStyleRegular, false, 20, rcBox, true, false, 1.0, 0));
    EXPECT_GT(rcBox.Width, 5);
    EXPECT_GT(rcBox.Height, 15);
    // Built from the anchor and the returned size alone, so paint that is off centre by more than
    // the one-pixel margin falls outside and fails the second check.
    const RectF around(anchor.X - rcBox.Width / 2 - 1, anchor.Y - rcBox.Height / 2 - 1, rcBox.Width + 2,
                       rcBox.Height + 2);
    EXPECT_GT(canvas.Changed(around, true), 20);
    EXPECT_EQ(0, canvas.Changed(around, false));

    // Measuring must agree with drawing, or a caller that reserves room first would get the wrong
    // size. The box background widens a glyph by the same quarter of its height plus 0.5 as it
    // does a callout.
    const RectF measured =
        MeasureCenteredGlyph(&canvas.graphics, LABEL_BACKGROUND_PLAIN, anchor, _T("X"), FontStyleRegular, 20, 1.0);
    EXPECT_FLOAT_EQ(rcBox.Width, measured.Width);
    EXPECT_FLOAT_EQ(rcBox.Height, measured.Height);
    const RectF boxed =
        MeasureCenteredGlyph(&canvas.graphics, LABEL_BACKGROUND_BOX, anchor, _T("X"), FontStyleRegular, 20, 1.0);
    EXPECT_FLOAT_EQ(rcBox.Width + rcBox.Height / 4 + 0.5f, boxed.Width);
}

TEST_F(CalloutTest, GlyphsOfNoSizeOrNoText)
{
    RectF rcBox(1, 2, 3, 4);
    // As with callouts, a size too small gives false and an empty text gives true, and neither
    // leaves a mark on the canvas.
    EXPECT_FALSE(DrawCenteredGlyph(&canvas.graphics, kBlack, LABEL_BACKGROUND_HALO, 0, anchor, _T("X"),
                                   FontStyleRegular, false, 0, rcBox, true, false, 1.0, 0));
    EXPECT_TRUE(DrawCenteredGlyph(&canvas.graphics, kBlack, LABEL_BACKGROUND_HALO, 0, anchor, CString(),
                                  FontStyleRegular, false, 12, rcBox, true, false, 1.0, 0));
    EXPECT_EQ(0, canvas.Changed());
}
} // namespace
