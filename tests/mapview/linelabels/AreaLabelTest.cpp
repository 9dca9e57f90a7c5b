#include "mapview/linelabels/LineLabelFixture.h"

using namespace Gdiplus;

namespace {
class AreaLabelTest : public LineLabelFixture
{
protected:
    void SetUp() override
    {
        LineLabelFixture::SetUp();
        doc.m_defaultTrackStyle.SetFillPattern(1);
    }
    static Screen Square(float x0, float y0, float side)
    {
        return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
    }
    void Label(CShape* pShape, CPtrList* pList)
    {
        CPtrList shapes;
        shapes.AddTail(pShape);
        view.m_pStyleCache = nullptr;
        view.DrawTrackShapeLabels(&shapes, true, false, &canvas.graphics, &doc, nullptr, false, true, 0,
                                  LABEL_BACKGROUND_HALO, pList, 24000);
    }
    // The label of the filled area's box, straight onto the picture.
    void Filled(CPtrList* pList, double x, double y, uint16_t nType = LABEL_BACKGROUND_HALO)
    {
        double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0, dLat = 0, dLon = 0;
        At(x - 100, y + 100, dMinLat, dMinLon);
        At(x + 100, y - 100, dMaxLat, dMaxLon);
        At(x, y, dLat, dLon);
        view.DrawFilledLabel(dMinLat, dMinLon, dMaxLat, dMaxLon, dLat, dLon, false, _T("Mill Pond"), &doc, false,
                             &canvas.graphics, 6, kBlack, true, 0, nType, pList);
    }
};
} // namespace

// The name of a filled area sits at its box centre, or where the user put it; a small area
// is named only when the user placed its label.
TEST_F(AreaLabelTest, AreaNameAtTheCentreOrTheUsersPosition)
{
    const struct
    {
        const char* what;
        Screen outline;
        bool bExplicit;
        double x, y; // expected centre; -1 nothing drawn
    } cases[] = {
        {"a large area", Square(100, 100, 200), false, 200, 200},
        {"placed by the user", Square(100, 100, 200), true, 150, 260},
        {"too small for its name", Square(185, 185, 30), false, -1, -1},
        {"small, placed by the user", Square(185, 185, 30), true, 150, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.graphics.Clear(Color(kWhite));
        auto shape = MakeShape(c.outline, _T("Mill Pond"));
        ASSERT_TRUE(shape->IsClosed());
        if (c.bExplicit)
            At(150, 260, shape->m_dFilledLabelLatitude, shape->m_dFilledLabelLongitude);
        Placed placed;
        Label(shape.get(), &placed.list);
        const PixelSpread ink = Inked();
        if (c.x < 0) {
            EXPECT_EQ(ink.n, 0);
            EXPECT_TRUE(placed.list.IsEmpty());
            continue;
        }
        ASSERT_GT(ink.n, 100);
        EXPECT_NEAR((ink.minX + ink.maxX + 1) / 2.0, c.x, 3);
        EXPECT_NEAR((ink.minY + ink.maxY + 1) / 2.0, c.y, 4);
        EXPECT_LT(ink.maxY - ink.minY, 30) << "one horizontal line of text";
        ASSERT_EQ(placed.list.GetCount(), 1);
        EXPECT_TRUE(placed.Boxes()[0].Contains(static_cast<REAL>(c.x), static_cast<REAL>(c.y)));
    }
}

// An area without a fill is named along its outline instead.
TEST_F(AreaLabelTest, UnfilledClosedLineIsNamedAlongItsEdge)
{
    doc.m_defaultTrackStyle.SetFillPattern(0);
    auto shape = MakeShape(Square(100, 100, 200), _T("Mill Pond"));
    Label(shape.get(), nullptr);
    const PixelSpread ink = Inked();
    ASSERT_GT(ink.n, 100);
    EXPECT_FALSE(ink.minX < 200 && ink.maxX > 200 && ink.minY < 200 && ink.maxY > 200) << "not in the middle";
}

// With "Hide Overlapping Text" on, a placed area label keeps the next one from its place and
// the drop is noted; with it off nothing is recorded, so nothing is dropped.
TEST_F(AreaLabelTest, OverlappingAreaLabelsAndTheHidePreference)
{
    for (int nHide : {1, 0}) {
        SCOPED_TRACE(nHide);
        SetSettingInt(_T("Map"), _T("Hide Overlapping Text"), nHide);
        canvas.graphics.Clear(Color(kWhite));
        view.m_bLabelOverflow = 0;
        Placed placed;
        Filled(&placed.list, 200, 200);
        EXPECT_EQ(placed.list.GetCount(), nHide);
        const int nFirst = Inked().n;
        ASSERT_GT(nFirst, 100);

        canvas.graphics.Clear(Color(kWhite));
        Filled(&placed.list, 210, 205);
        EXPECT_EQ(Inked().n > 100, nHide == 0);
        EXPECT_EQ(view.m_bLabelOverflow != 0, nHide == 1);

        canvas.graphics.Clear(Color(kWhite));
        Filled(&placed.list, 200, 320);
        EXPECT_GT(Inked().n, 100) << "a label elsewhere is placed";
    }
}

// On a turned map the area's name stays level on the screen.
TEST_F(AreaLabelTest, NameStaysLevelOnATurnedMap)
{
    view.m_dRotation = 30;
    // The paint turns the whole map about the screen centre.
    canvas.graphics.TranslateTransform(200, 200);
    canvas.graphics.RotateTransform(30);
    canvas.graphics.TranslateTransform(-200, -200);
    Filled(nullptr, 200, 200);
    view.m_dRotation = 0;
    const PixelSpread ink = Inked();
    ASSERT_GT(ink.n, 100);
    EXPECT_GT(ink.maxX - ink.minX, 60);
    EXPECT_LT(ink.maxY - ink.minY, 25);
}

// A boxed label is a box of the halo colour framed in the text colour.
TEST_F(AreaLabelTest, BoxedLabelIsAFramedBox)
{
    LabelCanvas grey{kSide, 0xFF808080};
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0, dLat = 0, dLon = 0;
    At(100, 300, dMinLat, dMinLon);
    At(300, 100, dMaxLat, dMaxLon);
    At(200, 200, dLat, dLon);
    view.DrawFilledLabel(dMinLat, dMinLon, dMaxLat, dMaxLon, dLat, dLon, false, _T("Mill Pond"), &doc, false,
                         &grey.graphics, 6, kBlack, true, 0, LABEL_BACKGROUND_BOX, nullptr);
    EXPECT_GT(grey.Count(kWhite), 1000);
    EXPECT_EQ(grey.At(200, 200 - 20), 0xFF808080u) << "the box is one text line high";
    EXPECT_GT(grey.Count(kBlack), 150);
}

// The style looked up for one type is not reused for the next line of another type.
TEST_F(AreaLabelTest, EachTypeGetsItsOwnStyle)
{
    doc.m_defaultTrackStyle.SetFillPattern(0);
    auto* pPond = new CTrackStyle;
    pPond->SetName(_T("Pond"));
    pPond->SetFillPattern(1);
    doc.AddTrackStyle(pPond);
    doc.m_fileInfo.m_bUseDocStyle = true;
    auto pond = MakeShape(Square(20, 20, 180), _T("Mill Pond"), _T("Pond"));
    auto trail = MakeShape(Square(220, 220, 160), _T("Mill Trail"), _T("Trail"));

    CPtrList shapes;
    shapes.AddTail(pond.get());
    shapes.AddTail(trail.get());
    view.m_pStyleCache = nullptr;
    view.m_strStyleCacheType.Empty();
    view.DrawTrackShapeLabels(&shapes, true, false, &canvas.graphics, &doc, nullptr, false, true, 0,
                              LABEL_BACKGROUND_HALO, nullptr, 24000);
    const PixelSpread filled = Spread([](ARGB c) { return c != kWhite; });
    int nPondMiddle = 0, nTrailMiddle = 0, nTrailEdge = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (canvas.At(x, y) == kWhite)
                continue;
            nPondMiddle += x > 40 && x < 180 && y > 95 && y < 125;
            nTrailMiddle += x > 250 && x < 350 && y > 250 && y < 350;
            nTrailEdge += x > 210 && y > 200 && (y < 250 || x < 250 || x > 350 || y > 350);
        }
    EXPECT_GT(filled.n, 200);
    EXPECT_GT(nPondMiddle, 100) << "the pond's style fills it";
    EXPECT_EQ(nTrailMiddle, 0);
    EXPECT_GT(nTrailEdge, 100) << "the trail's does not";
}
