#include "geodesy/Units.h"
#include "mapview/linelabels/LineLabelFixture.h"

#include <algorithm>
#include <numbers>

using namespace Gdiplus;

namespace {
class LineNameTest : public LineLabelFixture
{
protected:
    void SetUp() override
    {
        LineLabelFixture::SetUp();
        view.m_listOnscreenLineTracks.RemoveAll();
    }
    // The track's name pass, as the paint runs it.
    void Label(CTrack* pTrack, CPtrList* pList)
    {
        CPtrList tracks;
        tracks.AddTail(pTrack);
        view.DrawTrackShapeLabels(&tracks, false, false, &canvas.graphics, &doc, nullptr, false, true, 0,
                                  LABEL_BACKGROUND_HALO, pList, 24000);
    }
    double Pixels(double dPixels) const { return MetersToRadians(dPixels * view.m_dMetersPerPixel); }

    // Bends 17 degrees up to the right at x = 230: the name starts at half the length, just
    // before the bend, and runs on round it.
    const Screen bent = {{10, 250}, {230, 250}, {380, 204}};
};

// Signed pixel distance of a point from the line through a and b, positive to its left as
// one walks from a to b (above a line running right).
double LeftOf(const PointF& a, const PointF& b, double x, double y)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return ((x - a.X) * dy - (y - a.Y) * dx) / std::hypot(dx, dy);
}
} // namespace

TEST_F(LineNameTest, NameFollowsABentLineOnItsLeftSide)
{
    auto track = MakeTrack({bent}, _T("Riverside Trail"));
    Placed placed;
    Label(track.get(), &placed.list);

    const PixelSpread ink = Inked();
    ASSERT_GT(ink.n, 200);
    EXPECT_NEAR(ink.minX, 198, 6) << "begins at half the line's length";
    EXPECT_GT(ink.maxX, 300) << "runs on past the bend";
    // Every inked pixel lies just beside the line, on its upper side: within the offset of
    // half a text height and a quarter line width plus the text's own half height.
    int nBeyond = 0, nFirstLeg = 0, nSecondLeg = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (canvas.At(x, y) == kWhite)
                continue;
            const bool bFirst = x < 228;
            const double d =
                bFirst ? LeftOf(bent[0], bent[1], x + 0.5, y + 0.5) : LeftOf(bent[1], bent[2], x + 0.5, y + 0.5);
            nBeyond += d < -1.5 || d > 26;
            (bFirst ? nFirstLeg : nSecondLeg) += x < 220 || x > 240;
        }
    EXPECT_EQ(nBeyond, 0);
    EXPECT_GT(nFirstLeg, 10);
    EXPECT_GT(nSecondLeg, 100);
    // The pieces beyond the bend are turned with the second leg: their centres keep one
    // distance from it.
    const auto boxes = placed.Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const RectF& box : boxes)
        if (box.X > 250) {
            EXPECT_NEAR(LeftOf(bent[1], bent[2], box.X + box.Width, box.Y + box.Height / 2), 10, 4);
        }
}

// Written from its later points toward its earlier ones, a line heading west carries its
// name where the same line drawn eastward does, reading left to right.
TEST_F(LineNameTest, WestwardLineGetsTheNameOfItsEastwardTwin)
{
    // Up 40 degrees and level again: the name goes round both bends.
    const Screen step = {{10, 250}, {200, 250}, {250, 208}, {390, 208}};
    auto east = MakeTrack({step}, _T("Riverside Trail"));
    auto west = MakeTrack({Screen(step.rbegin(), step.rend())}, _T("Riverside Trail"));
    Placed eastBoxes, westBoxes;
    Label(east.get(), &eastBoxes.list);
    const int nEastInk = Inked().n;
    canvas.graphics.Clear(Color(kWhite));
    Label(west.get(), &westBoxes.list);
    EXPECT_NEAR(Inked().n, nEastInk, nEastInk / 50);

    const auto a = eastBoxes.Boxes(), b = westBoxes.Boxes();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].X, b[i].X, 0.5) << i;
        EXPECT_NEAR(a[i].Y, b[i].Y, 0.5) << i;
    }
}

// A name is written whole or not at all, and a dropped name leaves the list of placed boxes
// as it was.
TEST_F(LineNameTest, NameThatCannotBePlacedWholeIsLeftOut)
{
    const Screen straight = {{10, 250}, {390, 250}};
    const struct
    {
        const char* what;
        std::vector<Screen> segments;
        double dStartPixels; // -1: half the length
        int nImportance;
        bool bDragging, bTagged, bBlocker;
        bool bDrawn, bOverflow;
    } cases[] = {
        {"a straight line", {straight}, -1, 6, false, false, false, true, false},
        {"dragging only selected names hide", {straight}, -1, 6, true, false, false, true, false},
        {"turning 90 degrees", {{{10, 250}, {300, 250}, {300, 20}}}, -1, 6, false, false, false, false, false},
        {"running off the end", {straight}, 330, 6, false, false, false, false, false},
        {"crossing a segment break",
         {{{10, 250}, {200, 250}}, {{203, 250}, {390, 250}}},
         150,
         6,
         false,
         false,
         false,
         false,
         false},
        {"too short on the screen", {{{150, 250}, {190, 250}}}, -1, 6, false, false, false, false, false},
        {"importance 0", {straight}, -1, 0, false, false, false, false, false},
        {"selected while dragging", {straight}, -1, 6, true, true, false, false, false},
        {"overlapping a placed label", {straight}, -1, 6, false, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.graphics.Clear(Color(kWhite));
        auto track = MakeTrack(c.segments, _T("Riverside Trail"));
        track->SetImportance(nullptr, 0, static_cast<int8_t>(c.nImportance));
        track->SetMarked(c.bTagged);
        if (c.dStartPixels >= 0)
            track->m_dLabelDistance = Pixels(c.dStartPixels);
        view.m_bDragging = c.bDragging;
        view.m_bLabelOverflow = 0;
        Placed placed;
        if (c.bBlocker)
            placed.list.AddHead(new RectF(300, 225, 10, 20));
        Label(track.get(), &placed.list);
        EXPECT_EQ(Inked().n > 100, c.bDrawn);
        EXPECT_EQ(view.m_bLabelOverflow != 0, c.bOverflow);
        if (!c.bDrawn) {
            EXPECT_EQ(placed.list.GetCount(), c.bBlocker ? 1 : 0);
        }
    }
    view.m_bDragging = 0;
}

// A name placed by the user begins where it was put.
TEST_F(LineNameTest, NameBeginsAtTheUsersDistance)
{
    auto track = MakeTrack({{{10, 250}, {390, 250}}}, _T("Ridge"));
    track->m_dLabelDistance = Pixels(40);
    Label(track.get(), nullptr);
    const PixelSpread ink = Inked();
    ASSERT_GT(ink.n, 50);
    EXPECT_NEAR(ink.minX, 50, 4);
}

// "Map"\"Text": 0 no name and no leg labels, 1 the label text, 2 the GPS name.
TEST_F(LineNameTest, TextPreferenceChoosesTheName)
{
    doc.m_defaultTrackStyle.SetDistanceLabel(true);
    const struct
    {
        int nText;
        const TCHAR* pszLabel;
        const TCHAR* pszName;
        bool bDrawn;
    } cases[] = {
        {1, _T("Ridge Walk"), _T(""), true},
        {1, _T(""), _T("Ridge Walk"), false},
        {2, _T(""), _T("Ridge Walk"), true},
        {2, _T("Ridge Walk"), _T(""), false},
        {0, _T("Ridge Walk"), _T("Ridge Walk"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nText);
        SetSettingInt(_T("Map"), _T("Text"), c.nText);
        canvas.graphics.Clear(Color(kWhite));
        auto track = MakeTrack({{{10, 250}, {390, 250}}}, c.pszLabel, c.pszName);
        Label(track.get(), nullptr);
        const PixelSpread ink = Inked();
        // Leg boxes sit on the line itself, the name above it.
        EXPECT_EQ(ink.n > 0 && ink.minY < 240, c.bDrawn);
        if (c.nText == 0) {
            EXPECT_EQ(ink.n, 0) << "no leg labels either";
        }
    }
    doc.m_defaultTrackStyle.SetDistanceLabel(false);
}

TEST_F(LineNameTest, RouteNamesFollowTheirLegs)
{
    CRoute* pRoute = MakeRoute(bent, _T("Riverside Trail"));
    view.m_listOnscreenRoutes.AddTail(pRoute);
    Placed placed;
    view.DrawRouteLabels(false, &canvas.graphics, &doc, nullptr, false, true, 0, LABEL_BACKGROUND_HALO, &placed.list,
                         24000);
    view.m_listOnscreenRoutes.RemoveAll();
    const PixelSpread ink = Inked();
    ASSERT_GT(ink.n, 200);
    EXPECT_NEAR(ink.minX, 198, 6);
    EXPECT_GT(ink.maxX, 300);
    EXPECT_FALSE(placed.list.IsEmpty());
}

// A name reads from left to right whichever way its leg runs: upright, above the level leg
// it is written along. Its letters' bars sit at their tops, so the fullest row of ink lies in
// the upper half of an upright name and in the lower half of one drawn upside down.
TEST_F(LineNameTest, RouteNameReadsFromLeftToRightAlongAWestwardLeg)
{
    const struct
    {
        const char* what;
        Screen points;
        float fLevel; // the level leg the name is written along
    } cases[] = {
        {"an eastward leg", {{10, 200}, {390, 200}}, 200},
        {"a westward leg", {{390, 200}, {10, 200}}, 200},
        // Half the length falls a pixel before the turn, too little for the first letter:
        // the name begins on the leg that goes on west.
        {"a westward leg after a turn", {{340, 250}, {350, 100}, {201.67f, 100}}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.graphics.Clear(Color(kWhite));
        CRoute* pRoute = MakeRoute(c.points, _T("TTTTTTTT"));
        view.m_listOnscreenRoutes.RemoveAll();
        view.m_listOnscreenRoutes.AddTail(pRoute);
        Placed placed;
        view.DrawRouteLabels(false, &canvas.graphics, &doc, nullptr, false, true, 0, LABEL_BACKGROUND_HALO,
                             &placed.list, 24000);
        view.m_listOnscreenRoutes.RemoveAll();

        const auto dark = [](ARGB argb) {
            const Color color(argb);
            return color.GetR() + color.GetG() + color.GetB() < 3 * 128;
        };
        const PixelSpread ink = Spread(dark);
        ASSERT_GT(ink.n, 100) << "the name is drawn";
        EXPECT_LT(ink.maxY, c.fLevel) << "above the leg";
        std::vector<int> rows(kSide, 0);
        for (int y = ink.minY; y <= ink.maxY; ++y)
            for (int x = 0; x < kSide; ++x)
                rows[y] += dark(canvas.At(x, y));
        const int nFullest = static_cast<int>(std::max_element(rows.begin(), rows.end()) - rows.begin());
        EXPECT_LT(nFullest - ink.minY, (ink.maxY - ink.minY) / 2)
            << "upright: rows " << ink.minY << " to " << ink.maxY << ", fullest " << nFullest;
    }
}

// Pieces of about three quarters of the text height, cut after blanks, that measure as
// the whole text does.
TEST_F(LineNameTest, TextIsCutIntoPiecesThatAddUpToTheWhole)
{
    const CString strText = _T("Riverside Trail");
    const Font font(g_pLabelFontFamily, 16, FontStyleBold, UnitPixel);
    std::vector<CString> pieces(strText.GetLength() + 1);
    std::vector<double> widths(strText.GetLength() + 1, -1);
    double H = 0;
    const double dTotal = view.GetCharWidths(strText, &canvas.graphics, &font, pieces.data(), widths.data(), H);

    RectF whole;
    canvas.graphics.MeasureString(strText.GetString(), strText.GetLength(), &font, RectF(0, 0, 1e7f, 1e7f),
                                  g_pTypographicFormat, &whole);
    EXPECT_NEAR(dTotal, whole.Width, 2);
    EXPECT_NEAR(H, whole.Height, 3);
    CString strJoined;
    size_t n = 0;
    for (; widths[n] != 0; ++n) {
        strJoined += pieces[n];
        EXPECT_GT(widths[n], 0);
        const int nBlank = pieces[n].Find(_T(' '));
        EXPECT_TRUE(nBlank < 0 || nBlank == pieces[n].GetLength() - 1) << U8(pieces[n]);
    }
    EXPECT_EQ(U8(strJoined), U8(strText));
    EXPECT_GT(n, 2u);
    EXPECT_LT(n, static_cast<size_t>(strText.GetLength()));
}

// The head of the on-screen list is the latest object: with a list of placed boxes it is
// placed first and the one under it dropped; without a list it is drawn last, on top.
TEST_F(LineNameTest, LatestRouteNameWinsWithOrWithoutAListOfBoxes)
{
    CRoute* pLatest = MakeRoute({{10, 250}, {390, 250}}, _T("Riverside Trail"));
    CRoute* pEarlier = MakeRoute({{10, 250}, {390, 250}}, _T("Riverside Trail"));
    pLatest->SetMarked(true);
    view.m_listOnscreenRoutes.AddTail(pLatest);
    view.m_listOnscreenRoutes.AddTail(pEarlier);
    for (bool bWithList : {true, false}) {
        SCOPED_TRACE(bWithList);
        canvas.graphics.Clear(Color(kWhite));
        view.m_bLabelOverflow = 0;
        Placed placed;
        view.DrawRouteLabels(false, &canvas.graphics, &doc, nullptr, false, true, 0, LABEL_BACKGROUND_HALO,
                             bWithList ? &placed.list : nullptr, 24000);
        EXPECT_GT(canvas.Count(kYellow), 100) << "the selected, latest route's yellow halo is on top";
        EXPECT_EQ(view.m_bLabelOverflow != 0, bWithList);
    }
    view.m_listOnscreenRoutes.RemoveAll();
}
