#include "document/DocumentTestSupport.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "mapview/MapLabels.h"
#include "mapview/MapView.h"
#include "mapview/labels/LabelCanvas.h"
#include "styles/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kGrey = 0xFF808080;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kGreen = 0xFF00FF00;
constexpr ARGB kYellow = 0xFFFFFF00;

// Each channel within the tolerance of the expected colour.
::testing::AssertionResult Near(ARGB actual, ARGB expected, int nTolerance = 12)
{
    for (int nShift : {0, 8, 16}) {
        const int a = static_cast<int>((actual >> nShift) & 0xFF), e = static_cast<int>((expected >> nShift) & 0xFF);
        if (std::abs(a - e) > nTolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Opaque colour over white at an alpha.
ARGB OverWhite(ARGB argb, int nAlpha)
{
    ARGB result = 0xFF000000;
    for (int nShift : {0, 8, 16}) {
        const int c = static_cast<int>((argb >> nShift) & 0xFF);
        result |= static_cast<ARGB>((c * nAlpha + 255 * (255 - nAlpha)) / 255) << nShift;
    }
    return result;
}

// A document's map of 500 x 240 pixels centred on 0, 0 at 1e-4 degrees a pixel, the symbol
// registry of a started program and label fonts of a face every test machine has.
class PointLayersTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        static const bool bLogOpen = (OpenMessageLog(_T("Quorvel")), true);
        static_cast<void>(bLogOpen);
        wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &wnd;
        registry.Initialize();
        m_pPreviousRegistry = SetSymbolRegistry(&registry);

        map = std::make_unique<CMapView>();
        doc.AddView(map.get());
        CString strError;
        ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScale(1e-4);
        ASSERT_TRUE(map->UpdateBounds(RectF(0, 0, 500, 240), strError));
        for (int i = 0; i < 10; ++i) {
            delete map->m_apLabelFonts[i];
            const double dSize = doc.GetTextPointSize(i);
            map->m_apLabelFonts[i] =
                dSize > 0 ? new Font(u"DejaVu Sans", static_cast<REAL>(dSize), FontStyleBold, UnitPixel) : nullptr;
        }
    }
    void TearDown() override
    {
        map->ClearSelectionTags();
        CPreferences& preferences = app.GetPreferences();
        preferences.m_MapText.SetValue(1);
        preferences.m_MapSymbol.SetValue(1);
        preferences.m_MapHideOverlappingText.SetValue(1);
        doc.RemoveView(map.get());
        map.reset();
        SetSymbolRegistry(m_pPreviousRegistry);
        app.m_pMainWnd = nullptr;
        DocumentTest::TearDown();
    }

    // The position under the middle of a pixel.
    std::pair<double, double> At(double x, double y)
    {
        double dLat = 0, dLon = 0;
        CString strError;
        EXPECT_TRUE(map->ScreenToLatLon(x + 0.5, y + 0.5, dLat, dLon, strError));
        return {dLat, dLon};
    }
    CWaypoint* AddWaypoint(const CString& strLabel, double x, double y)
    {
        const auto [dLat, dLon] = At(x, y);
        CCommandTransaction command(&doc, kTestCommand);
        CWaypoint* pWaypoint = NewWaypoint(strLabel, dLat, dLon);
        pWaypoint->SetImportance(nullptr, 0, 3);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        return pWaypoint;
    }
    CNote* AddNote(const CString& strText, double x, double y)
    {
        const auto [dLat, dLon] = At(x, y);
        CCommandTransaction command(&doc, kTestCommand);
        auto* pNote = new CNote(dLat, dLon);
        pNote->SetText(nullptr, 0, strText);
        pNote->SetImportance(nullptr, 0, 3);
        doc.NoteAdd(__LINE__, pNote, command.GetToken());
        return pNote;
    }
    CGeocache* AddGeocache(const CString& strName, double x, double y)
    {
        const auto [dLat, dLon] = At(x, y);
        CCommandTransaction command(&doc, kTestCommand);
        auto* pGeocache = new CGeocache(dLat, dLon, 1e25, 1e25, nullptr);
        pGeocache->m_strName = strName;
        EXPECT_TRUE(doc.GeocacheAdd(pGeocache, command.GetToken()));
        return pGeocache;
    }
    CPhoto* AddPhoto(const CString& strTitle, double x, double y, double xCamera, double yCamera)
    {
        const auto [dLat, dLon] = At(x, y);
        const auto [dCameraLat, dCameraLon] = At(xCamera, yCamera);
        CCommandTransaction command(&doc, kTestCommand);
        auto* pPhoto = new CPhoto(_T("/photos/p.jpg"));
        pPhoto->m_strTitle = strTitle;
        pPhoto->m_dLatitude = dLat;
        pPhoto->m_dLongitude = dLon;
        pPhoto->m_dCameraLatitude = dCameraLat;
        pPhoto->m_dCameraLongitude = dCameraLon;
        doc.PhotoAdd(__LINE__, pPhoto, command.GetToken());
        return pPhoto;
    }
    void Collect()
    {
        map->GetOnscreenWaypoints(&doc);
        map->GetOnscreenNotes(&doc);
        map->GetOnscreenPhotos(&doc);
        map->GetOnscreenGeocaches(&doc);
    }

    enum Layer
    {
        Waypoints,
        Notes,
        Photos,
        Geocaches
    };
    // One pass over a layer: the symbols without a label list, else the labels of the
    // selected or of the other objects.
    void Pass(Layer layer, LabelCanvas& canvas, CPtrList* pLabels = nullptr, bool bSelected = false,
              double dScaleDenominator = 24000)
    {
        Graphics* g = &canvas.graphics;
        const uint16_t nBackground = LABEL_BACKGROUND_HALO;
        switch (layer) {
        case Waypoints:
            map->DrawWaypoints(false, g, &doc, nullptr, false, true, 0, nBackground, pLabels, bSelected);
            break;
        case Notes:
            map->DrawNotes(false, g, &doc, nullptr, false, true, 0, nBackground, pLabels, bSelected);
            break;
        case Photos:
            map->DrawPhotos(false, g, &doc, nullptr, dScaleDenominator, false, true, 0, nBackground, pLabels,
                            bSelected);
            break;
        case Geocaches:
            map->DrawGeocaches(false, g, &doc, nullptr, false, true, 0, nBackground, pLabels, bSelected);
            break;
        }
    }
    static std::vector<RectF> Boxes(const CPtrList& list)
    {
        std::vector<RectF> boxes;
        POSITION pos = list.GetHeadPosition();
        while (pos)
            boxes.push_back(*static_cast<const RectF*>(list.GetNext(pos)));
        return boxes;
    }
    // The width of the label last drawn for the object, 0 when it has none.
    static int LabelWidth(CGeoPointObject* pObject)
    {
        const Point* pCorners = pObject->GetLabelCorners();
        return (pObject->IsDrawn() & kDrawnLabel) ? pCorners[3].X - pCorners[0].X : 0;
    }

    CWnd wnd;
    CSymbolRegistry registry;
    std::unique_ptr<CMapView> map;

private:
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
};

// 500 pixels square: the window's 500 x 240 and white below it.
struct Canvas : LabelCanvas
{
    explicit Canvas(ARGB background = kWhite) : LabelCanvas(500, background) {}
};
} // namespace

TEST_F(PointLayersTest, AWaypointShowsItsProximityCircleUnderItsSymbolAndItsLabelBeside)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("Summit"), 250, 120);
    // A circle about 50 pixels across the ground to the east.
    const double dProximity = DegreesToRadians(50 * 1e-4);
    double dEastLat = 0, dEastLon = 0, xEast = 0, yEast = 0;
    GetDestinationPoint(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), kPi / 2, dProximity, &dEastLat, &dEastLon);
    CString strError;
    ASSERT_TRUE(map->LatLonToScreen(dEastLat, dEastLon, xEast, yEast, strError));
    const int nRadius = static_cast<int>(std::lround(xEast - 250.5));
    ASSERT_NEAR(nRadius, 50, 2);

    const struct
    {
        double dProximity;
        bool bCircle;
    } cases[] = {{dProximity, true}, {0, false}, {kNoValue, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dProximity);
        pWaypoint->m_dProximity = c.dProximity;
        map->m_listOnscreenWaypoints.RemoveAll();
        Collect();
        Canvas canvas;
        Pass(Waypoints, canvas);
        const ARGB inside = canvas.At(250 + nRadius / 2, 120);
        const ARGB outline = canvas.At(250 + nRadius, 120);
        if (c.bCircle) {
            EXPECT_TRUE(Near(inside, OverWhite(0xFF6820, 0x3F), 4));
            EXPECT_TRUE(Near(outline, 0xFFFF6820, 40));
        } else {
            EXPECT_EQ(inside, kWhite);
            EXPECT_EQ(outline, kWhite);
        }
        EXPECT_EQ(canvas.At(250 + nRadius + 6, 120), kWhite);
        // The symbol covers the circle.
        EXPECT_GT(canvas.Changed(RectF(243, 113, 14, 14), true), 20);
        EXPECT_EQ(pWaypoint->IsDrawn(), kDrawnSymbol);
    }

    Canvas canvas;
    PlacedLabelList labels;
    Pass(Waypoints, canvas, &labels.list, false);
    const std::vector<RectF> boxes = Boxes(labels.list);
    ASSERT_EQ(boxes.size(), 1u);
    // Right of the symbol by the default alignment, holding dark text.
    EXPECT_GT(boxes[0].X, 256);
    EXPECT_LT(boxes[0].X, 275);
    EXPECT_NEAR(boxes[0].Y + boxes[0].Height / 2, 120, 2);
    EXPECT_GT(canvas.Changed(boxes[0], true), 40);
    EXPECT_EQ(canvas.Changed(boxes[0], false), 0);
    EXPECT_EQ(pWaypoint->IsDrawn(), kDrawnSymbol | kDrawnLabel);
    EXPECT_EQ(pWaypoint->GetLabelCorners()[0].X, static_cast<int>(boxes[0].X));
}

// A set of objects handed over by another window shows its points on yellow disks.
TEST_F(PointLayersTest, AShownSelectionPutsItsPointsOnYellowDisks)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("W"), 150, 120);
    CNote* pNote = AddNote(_T("N"), 350, 120);
    AddWaypoint(_T("Other"), 250, 60);
    map->m_listSelWaypoints.AddTail(pWaypoint);
    map->m_listSelNotes.AddTail(pNote);
    Collect();
    for (bool bHighlight : {false, true}) {
        SCOPED_TRACE(bHighlight);
        map->m_bHighlightSelection = bHighlight;
        Canvas canvas;
        Pass(Waypoints, canvas);
        Pass(Notes, canvas);
        for (int x : {150, 350}) {
            EXPECT_EQ(Near(canvas.At(x + 9, 120), kYellow, 8), bHighlight) << x;
            EXPECT_EQ(Near(canvas.At(x, 120 - 9), kYellow, 8), bHighlight) << x;
        }
        EXPECT_FALSE(Near(canvas.At(250 + 9, 60), kYellow, 8));
        EXPECT_EQ(canvas.At(150 + 12, 120), kWhite);
    }
}

// Drawn at twice the resolution, so that the icon (32 pixels) leaves a ring of the disk.
TEST_F(PointLayersTest, AGeocacheShowsItsStateInTheDiskUnderItsIcon)
{
    const struct
    {
        bool bAvailable, bArchived;
        double dFound, dNotFound;
        ARGB fill, ring;
    } cases[] = {
        {true, false, 1.7e9, kNoValue, kGreen, kBlack}, {true, false, kNoValue, 1.7e9, kRed, kBlack},
        {true, false, 1.7e9, 1.7e9, kGreen, kBlack},    {true, false, kNoValue, kNoValue, kGrey, kGrey},
        {false, false, 1.7e9, kNoValue, kWhite, kRed},  {true, true, kNoValue, 1.7e9, kWhite, kRed},
    };
    map->m_dDpiScale = 2;
    CGeocache* pGeocache = AddGeocache(_T("Old Mill"), 250, 120);
    Collect();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bAvailable << c.bArchived << c.dFound << c.dNotFound);
        pGeocache->m_bAvailable = c.bAvailable;
        pGeocache->m_bArchived = c.bArchived;
        pGeocache->m_dFoundDate = c.dFound;
        pGeocache->m_dDNFDate = c.dNotFound;
        Canvas canvas(kGrey);
        Pass(Geocaches, canvas);
        for (const auto& [dx, dy] : {std::pair{17, 0}, {-17, 0}, {0, 17}, {0, -17}})
            EXPECT_TRUE(Near(canvas.At(250 + dx, 120 + dy), c.fill)) << dx << "," << dy;
        EXPECT_TRUE(Near(canvas.At(250 + 20, 120), c.ring, 60));
        EXPECT_EQ(canvas.At(250 + 24, 120), kGrey);
        EXPECT_GT(canvas.Changed(RectF(240, 110, 20, 20), true), 100);
        EXPECT_EQ(pGeocache->IsDrawn(), kDrawnSymbol);
    }

    // Without symbols only a dot of the text colour marks it, and it gets no label.
    app.GetPreferences().m_MapSymbol.SetValue(0);
    Canvas canvas;
    Pass(Geocaches, canvas);
    EXPECT_GT(canvas.Changed(), 0);
    EXPECT_LE(canvas.Changed(RectF(247, 117, 6, 6), true), canvas.Changed());
    EXPECT_TRUE(Near(canvas.At(249, 119), kBlack));
    PlacedLabelList labels;
    Pass(Geocaches, canvas, &labels.list, false);
    EXPECT_TRUE(labels.list.IsEmpty());
    EXPECT_EQ(pGeocache->IsDrawn(), 0);
}

TEST_F(PointLayersTest, AShownPhotoHasItsCameraLineAndAPhotoAtItsCameraItsLineOfSight)
{
    CPhoto* pPhoto = AddPhoto(_T("Falls"), 320, 120, 150, 120);
    map->m_listSelPhotos.AddTail(pPhoto);
    for (bool bHighlight : {false, true}) {
        SCOPED_TRACE(bHighlight);
        map->m_bHighlightSelection = bHighlight;
        map->m_listOnscreenPhotos.RemoveAll();
        Collect();
        Canvas canvas;
        Pass(Photos, canvas);
        // The line between camera and photo, and the yellow disk round the photo's icon.
        for (int x : {200, 235, 270})
            EXPECT_EQ(Near(canvas.At(x, 120), kYellow, 8), bHighlight) << x;
        EXPECT_EQ(Near(canvas.At(320, 129), kYellow, 8), bHighlight);
        EXPECT_GT(canvas.Changed(RectF(312, 112, 16, 16), true), 30);
        EXPECT_EQ(pPhoto->IsDrawn(), kDrawnSymbol);
        map->ClearSelectionTags();
    }

    // At its camera, pointing east: a line of 300 pixels at 1 : 24000 that keeps its length
    // on the ground, here about 100 pixels.
    pPhoto->m_dCameraLatitude = pPhoto->m_dLatitude;
    pPhoto->m_dCameraLongitude = pPhoto->m_dLongitude;
    pPhoto->m_dCameraDirection = kPi / 2;
    const double dScaleDenominator = 100 * 1e-4 * 111319.49 * 24000 / 300;
    map->m_listOnscreenPhotos.RemoveAll();
    Collect();
    Canvas canvas;
    Pass(Photos, canvas, nullptr, false, dScaleDenominator);
    EXPECT_TRUE(Near(canvas.At(320 + 60, 120), kYellow, 8));
    EXPECT_TRUE(Near(canvas.At(320 + 95, 120), kYellow, 8));
    EXPECT_EQ(canvas.At(320 + 106, 120), kWhite);
    EXPECT_EQ(canvas.At(320 - 60, 120), kWhite);

    PlacedLabelList labels;
    Pass(Photos, canvas, &labels.list, true);
    ASSERT_EQ(labels.list.GetCount(), 1);
    EXPECT_GT(canvas.Changed(Boxes(labels.list)[0], true), 20);
    EXPECT_EQ(pPhoto->IsDrawn(), kDrawnSymbol | kDrawnLabel);
}

TEST_F(PointLayersTest, ANoteWithAGroundSizeGrowsWithTheMap)
{
    CNote* pNote = AddNote(_T("Ford"), 250, 120);
    Collect();
    map->m_dMetersPerPixel = 10;
    const struct
    {
        float fGroundSize;
        float fMinHeight, fMaxHeight;
    } cases[] = {{0, 8, 20}, {300, 30, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fGroundSize);
        pNote->m_fHeight = c.fGroundSize;
        Canvas canvas;
        Pass(Notes, canvas);
        PlacedLabelList labels;
        Pass(Notes, canvas, &labels.list, false);
        const std::vector<RectF> boxes = Boxes(labels.list);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GT(boxes[0].Height, c.fMinHeight);
        EXPECT_LT(boxes[0].Height, c.fMaxHeight);
        EXPECT_GT(canvas.Changed(boxes[0], true), 30);
        EXPECT_EQ(pNote->IsDrawn(), kDrawnSymbol | kDrawnLabel);
    }
}

// A note's own rotation adds to the map's: at 90 degrees between them its label runs down.
TEST_F(PointLayersTest, ANoteTurnsItsLabelByItsOwnRotation)
{
    CNote* pNote = AddNote(_T("Along the river"), 250, 120);
    Collect();
    const struct
    {
        double dNoteRotation, dMapRotation;
        bool bUpright;
    } cases[] = {{0, 0, true}, {90, 0, false}, {60, 30, false}, {-30, 30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dNoteRotation << " " << c.dMapRotation);
        pNote->SetRotation(nullptr, 0, c.dNoteRotation);
        map->m_dRotation = c.dMapRotation;
        Canvas canvas;
        PlacedLabelList labels;
        Pass(Notes, canvas, &labels.list, false);
        ASSERT_TRUE(pNote->IsDrawn() & kDrawnLabel);
        const Point* pCorners = pNote->GetLabelCorners();
        // From the top left to the top right corner.
        const int dx = pCorners[3].X - pCorners[0].X, dy = pCorners[3].Y - pCorners[0].Y;
        if (c.bUpright) {
            EXPECT_GT(dx, 60);
            EXPECT_LE(std::abs(dy), 1);
        } else {
            EXPECT_LE(std::abs(dx), 1);
            EXPECT_GT(std::abs(dy), 60);
        }
    }
    map->m_dRotation = 0;
}

TEST_F(PointLayersTest, TheTextPreferenceChoosesEachKindsLabel)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"), 100, 40);
    pWaypoint->m_strGPSName = _T("A much longer GPS name");
    CNote* pNote = AddNote(_T("A"), 100, 120);
    CGeocache* pGeocache = AddGeocache(_T("A much longer cache name"), 100, 200);
    Collect();
    const struct
    {
        int nText;
        int nWaypoint, nNote, nGeocache; // 0 no label, 1 short, 2 long
    } cases[] = {{1, 1, 1, 2}, {2, 2, 1, 2}, {3, 2, 2, 2}, {0, 0, 0, 0}};
    const auto kind = [](int nWidth) { return nWidth == 0 ? 0 : nWidth < 40 ? 1 : 2; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nText);
        app.GetPreferences().m_MapText.SetValue(c.nText);
        Canvas canvas;
        PlacedLabelList labels;
        Pass(Geocaches, canvas, &labels.list, false);
        Pass(Waypoints, canvas, &labels.list, false);
        Pass(Notes, canvas, &labels.list, false);
        EXPECT_EQ(kind(LabelWidth(pWaypoint)), c.nWaypoint);
        EXPECT_EQ(kind(LabelWidth(pNote)), c.nNote);
        EXPECT_EQ(kind(LabelWidth(pGeocache)), c.nGeocache);
    }
}

// The paint hands every label pass one list: a label that would overlap one placed before is
// left out, of whatever kind either is.
TEST_F(PointLayersTest, LabelsSharingTheListNeverOverlap)
{
    std::vector<CGeoPointObject*> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back(AddWaypoint(_T("Crossing"), 40 + 30.0 * i, 100));
    objects.push_back(AddGeocache(_T("Crossing"), 70, 100));
    objects.push_back(AddNote(_T("Crossing"), 130, 100));
    Collect();
    Canvas canvas;
    PlacedLabelList labels;
    map->m_bLabelOverflow = 0;
    Pass(Geocaches, canvas, &labels.list, false);
    Pass(Waypoints, canvas, &labels.list, false);
    Pass(Notes, canvas, &labels.list, false);

    const std::vector<RectF> boxes = Boxes(labels.list);
    int nLabelled = 0;
    for (CGeoPointObject* p : objects)
        nLabelled += (p->IsDrawn() & kDrawnLabel) != 0;
    EXPECT_EQ(nLabelled, static_cast<int>(boxes.size()));
    EXPECT_GE(boxes.size(), 2u);
    EXPECT_LT(boxes.size(), objects.size());
    EXPECT_TRUE(map->m_bLabelOverflow);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].IntersectsWith(boxes[j])) << i << " " << j;
    // The geocache went first and keeps its label.
    EXPECT_TRUE(objects[6]->IsDrawn() & kDrawnLabel);
}

// The label runs take the selected objects first; within a run, while overlapping text is
// hidden, the object drawn on top (the later one) places its label first.
TEST_F(PointLayersTest, SelectedLabelsGoFirstAndTheTopmostWinsAPlace)
{
    CWaypoint* pFirst = AddWaypoint(_T("Lower"), 250, 120);
    CWaypoint* pSecond = AddWaypoint(_T("Upper"), 250, 120);
    const struct
    {
        CWaypoint* pSelected;
        bool bHideOverlapping;
        bool bFirstLabelled, bSecondLabelled;
    } cases[] = {
        {nullptr, true, false, true},
        {pFirst, true, true, false},
        {pSecond, true, false, true},
        {nullptr, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pSelected == pFirst) << (c.pSelected == pSecond) << c.bHideOverlapping);
        app.GetPreferences().m_MapHideOverlappingText.SetValue(c.bHideOverlapping);
        map->m_listSelWaypoints.RemoveAll();
        if (c.pSelected)
            map->m_listSelWaypoints.AddTail(c.pSelected);
        map->m_listOnscreenWaypoints.RemoveAll();
        Collect();
        Canvas canvas;
        Pass(Waypoints, canvas);
        PlacedLabelList labels;
        Pass(Waypoints, canvas, &labels.list, true);
        // The selected pass leaves the others as the symbol pass left them.
        for (CWaypoint* p : {pFirst, pSecond}) {
            if (p != c.pSelected) {
                EXPECT_EQ(p->IsDrawn(), kDrawnSymbol);
            }
        }
        Pass(Waypoints, canvas, &labels.list, false);
        EXPECT_EQ((pFirst->IsDrawn() & kDrawnLabel) != 0, c.bFirstLabelled);
        EXPECT_EQ((pSecond->IsDrawn() & kDrawnLabel) != 0, c.bSecondLabelled);
        map->ClearSelectionTags();
    }
}

// The grid of 8-pixel cells reaches half a window beyond each edge: 125 + 1 cells across,
// 60 + 1 down, for the 500 x 240 window.
TEST_F(PointLayersTest, TheFastDrawingKeepsOneSquarePerCellOfItsGrid)
{
    const struct
    {
        double x, y;
        bool bDrawn;
    } cases[] = {
        {-20, 50, true},    // left of the window, inside the grid
        {751, -119, true},  // the last cell of the first row
        {-249, -111, true}, // the first cell of the second row, which the last one must not take
        {-255, 60, false},  // a few pixels left of the grid
        {770, 60, false},   // right of it
        {300, 370, false},  // below it
        {300, -125, false}, // above it
    };
    for (const auto& c : cases)
        AddWaypoint(_T("P"), c.x, c.y);
    // Two points 3 pixels apart in one cell: the first of the document is drawn, and selected.
    CWaypoint* pSelected = AddWaypoint(_T("Kept"), 247, 121);
    AddWaypoint(_T("Dropped"), 250, 121);
    map->m_listSelWaypoints.AddTail(pSelected);
    map->GetOnscreenWaypoints(&doc);
    // The on-screen list holds only what the view shows; the fast drawing is given every point.
    map->m_listOnscreenWaypoints.RemoveAll();
    POSITION pos = doc.m_pWaypointList->GetHeadPosition();
    while (pos)
        map->m_listOnscreenWaypoints.AddHead(doc.m_pWaypointList->GetNext(pos));

    // A picture with room round the window, which starts at (260, 130) in it.
    LabelCanvas canvas(1040, kWhite);
    canvas.graphics.TranslateTransform(260, 130);
    map->FastDrawWaypoints(false, &canvas.graphics, &doc, &map->m_listOnscreenWaypoints);
    const ARGB dot = OverWhite(kBlack, 0x7F);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const ARGB centre = canvas.At(260 + static_cast<int>(c.x), 130 + static_cast<int>(c.y));
        if (c.bDrawn)
            EXPECT_TRUE(Near(centre, dot, 3));
        else
            EXPECT_EQ(centre, kWhite);
    }
    EXPECT_TRUE(Near(canvas.At(260 + 247, 130 + 121), OverWhite(kYellow, 0x7F), 3));
    EXPECT_EQ(canvas.At(260 + 251, 130 + 121), kWhite);
    // Nothing but the four squares of 4 x 4 pixels, their edges blended at most.
    EXPECT_LE(canvas.Changed(), 4 * 25);
}

// The travel-bug icon beside the cache widens the box its label keeps clear of by its own 16
// pixels, which moves a label on the right 8 pixels further out.
TEST_F(PointLayersTest, ATravelBugIconPushesTheGeocacheLabelFurtherOut)
{
    CGeocache* pPlain = AddGeocache(_T("Plain"), 150, 60);
    CGeocache* pCarrying = AddGeocache(_T("Plain"), 150, 180);
    ASSERT_TRUE(pCarrying->AddTravelBug(new CTravelBug(pCarrying), false, nullptr, 0));
    Collect();
    Canvas canvas;
    Pass(Geocaches, canvas);
    // The bug's icon lies 12 pixels right of the cache.
    EXPECT_GT(canvas.Changed(RectF(159, 172, 10, 16), true), canvas.Changed(RectF(159, 52, 10, 16), true) + 10);
    PlacedLabelList labels;
    Pass(Geocaches, canvas, &labels.list, false);
    const Point* pPlainCorners = pPlain->GetLabelCorners();
    const Point* pCarryingCorners = pCarrying->GetLabelCorners();
    EXPECT_NEAR(pCarryingCorners[0].X - pPlainCorners[0].X, 8, 1);
    EXPECT_EQ(pCarryingCorners[3].X - pCarryingCorners[0].X, pPlainCorners[3].X - pPlainCorners[0].X);
}

// No map converts a latitude beyond the pole: a waypoint is left out quietly, the
// other kinds with a report, and the pass goes on with the next object.
TEST_F(PointLayersTest, AnObjectWhosePositionDoesNotConvertIsSkipped)
{
    ASSERT_TRUE(map->SwitchMapType(MAP_TYPE_STREET, 0));
    CString strError;
    ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
    map->SetScale(10);
    const struct
    {
        Layer layer;
        bool bReported;
    } cases[] = {{Waypoints, false}, {Notes, true}, {Geocaches, true}, {Photos, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        CGeoPointObject* pBad = nullptr;
        CGeoPointObject* pGood = nullptr;
        switch (c.layer) {
        case Waypoints:
            pBad = AddWaypoint(_T("Bad"), 0, 0);
            pGood = AddWaypoint(_T("Good"), 250, 120);
            map->m_listOnscreenWaypoints.AddHead(static_cast<CWaypoint*>(pBad));
            map->m_listOnscreenWaypoints.AddHead(static_cast<CWaypoint*>(pGood));
            break;
        case Notes:
            pBad = AddNote(_T("Bad"), 0, 0);
            pGood = AddNote(_T("Good"), 250, 120);
            map->m_listOnscreenNotes.AddHead(static_cast<CNote*>(pBad));
            map->m_listOnscreenNotes.AddHead(static_cast<CNote*>(pGood));
            break;
        case Geocaches:
            pBad = AddGeocache(_T("Bad"), 0, 0);
            pGood = AddGeocache(_T("Good"), 250, 120);
            map->m_listOnscreenGeocaches.AddHead(static_cast<CGeocache*>(pBad));
            map->m_listOnscreenGeocaches.AddHead(static_cast<CGeocache*>(pGood));
            break;
        case Photos:
            pBad = AddPhoto(_T("Bad"), 0, 0, 0, 0);
            pGood = AddPhoto(_T("Good"), 250, 120, 250, 120);
            map->m_listOnscreenPhotos.AddHead(static_cast<CPhoto*>(pBad));
            map->m_listOnscreenPhotos.AddHead(static_cast<CPhoto*>(pGood));
            break;
        }
        pBad->m_dLatitude = 95;
        reports.clear();
        Canvas canvas;
        Pass(c.layer, canvas);
        EXPECT_EQ(reports.size(), c.bReported ? 1u : 0u);
        EXPECT_EQ(pBad->IsDrawn(), 0);
        EXPECT_EQ(pGood->IsDrawn(), kDrawnSymbol);
        EXPECT_GT(canvas.Changed(RectF(240, 110, 20, 20), true), 10);
    }
}

// Every fit to data (the zoom to all data, a new view's first zoom, View on Map and the fit to
// what a command such as an import added) keeps the symbols and labels of the points at the
// box's edges inside the 500 x 240 window, whichever side of its symbol a label stands on.
TEST_F(PointLayersTest, AFitOfTheDataLeavesRoomForTheLabelsAtItsEdges)
{
    struct Point
    {
        LPCTSTR pszLabel;
        double dLat, dLon;
        int nAlignment; // 9: the default, right of the symbol
    };
    struct Case
    {
        const char* pszWhat;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"long labels right of the eastern points",
         {{_T("Harbour"), 46.5172, 6.6328, 9},
          {_T("Lookout"), 46.5231, 6.6496, 9},
          {_T("Orchard Cafe"), 46.5284, 6.6612, 9}}},
        {"a label left of the western point", {{_T("Old Mill by the Ford"), 0.0, 0.0, 3}, {_T("B"), 0.004, 0.05, 9}}},
        {"labels above the northern and below the southern point",
         {{_T("Summit Cairn"), 0.04, 0.0, 1}, {_T("Valley Floor"), 0.0, 0.01, 7}}},
    };
    // Each runs while the command that added the points is still open.
    using Fit = std::function<void(CMapView&, CTypedPtrList<CPtrList, CWaypoint*>&)>;
    const std::pair<const char*, Fit> fits[] = {
        {"zoom to all data", [](CMapView& view, auto&) { view.ZoomToAllData(); }},
        {"first zoom", [](CMapView& view, auto&) { EXPECT_TRUE(view.DoInitialUpdateZoom()); }},
        {"view on map",
         [&](CMapView& view, CTypedPtrList<CPtrList, CWaypoint*>& shown) {
             CMapObjectLists objects;
             objects.pWaypoints = &shown;
             double dSouth = 90, dWest = 180, dNorth = -90, dEast = -180;
             bool bSeen = false, bExtent = false;
             CString strError, strHelp;
             ASSERT_TRUE(app.GetBounds(&shown, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       dSouth, dWest, dNorth, dEast, &bSeen, &bExtent, strError));
             bool bScaleSet = false;
             EXPECT_TRUE(view.ZoomToData(&objects, dSouth, dWest, dNorth, dEast, bScaleSet, strError, strHelp));
         }},
        {"fit to the added data", [](CMapView& view, auto&) { view.ZoomToAddedData(); }},
    };
    for (const Case& c : cases) {
        for (const auto& [pszFit, fit] : fits) {
            SCOPED_TRACE(std::string(c.pszWhat) + ", " + pszFit);
            map->m_listOnscreenWaypoints.RemoveAll();
            doc.DeleteContents();
            std::vector<CWaypoint*> waypoints;
            CString strError;
            ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
            map->SetScale(1e-4);
            {
                CCommandTransaction command(&doc, kTestCommand);
                CTypedPtrList<CPtrList, CWaypoint*> shown;
                for (const Point& p : c.points) {
                    CWaypoint* pWaypoint = NewWaypoint(p.pszLabel, p.dLat, p.dLon);
                    pWaypoint->SetImportance(nullptr, 0, 3);
                    pWaypoint->m_nLabelAlignment = static_cast<uint8_t>(p.nAlignment);
                    doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
                    waypoints.push_back(pWaypoint);
                    shown.AddTail(pWaypoint);
                }
                fit(*map, shown);
            }
            ASSERT_TRUE(map->UpdateBounds(RectF(0, 0, 500, 240), strError));
            Collect();
            Canvas canvas;
            PlacedLabelList labels;
            Pass(Waypoints, canvas);
            Pass(Waypoints, canvas, &labels.list, false);
            for (CWaypoint* pWaypoint : waypoints) {
                double x = 0, y = 0;
                ASSERT_TRUE(map->LatLonToScreen(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), x, y, strError));
                SCOPED_TRACE(testing::Message() << U8(pWaypoint->GetLabel()) << " at " << x << ", " << y);
                EXPECT_GE(x, 8);
                EXPECT_LE(x, 492);
                EXPECT_GE(y, 8);
                EXPECT_LE(y, 232);
                ASSERT_EQ(pWaypoint->IsDrawn(), kDrawnSymbol | kDrawnLabel);
                const Gdiplus::Point* pCorners = pWaypoint->GetLabelCorners();
                for (int i = 0; i < 4; ++i) {
                    EXPECT_GE(pCorners[i].X, 0);
                    EXPECT_LE(pCorners[i].X, 500);
                    EXPECT_GE(pCorners[i].Y, 0);
                    EXPECT_LE(pCorners[i].Y, 240);
                }
            }
            // The room is taken where it is needed, not by shrinking the data to a dot.
            double dSouth = 90, dWest = 180, dNorth = -90, dEast = -180;
            BOOL bAny = FALSE, bExtent = FALSE;
            ASSERT_TRUE(doc.GetBounds(dSouth, dWest, dNorth, dEast, bAny, bExtent, strError));
            double xw = 0, yn = 0, xe = 0, ys = 0;
            ASSERT_TRUE(map->LatLonToScreen(dNorth, dWest, xw, yn, strError));
            ASSERT_TRUE(map->LatLonToScreen(dSouth, dEast, xe, ys, strError));
            EXPECT_GT(std::max((xe - xw) / 500, (ys - yn) / 240), 0.4);
        }
    }
    EXPECT_TRUE(app.commandErrors.empty());
}

// The fit measures only the labels that a bound on their size cannot keep away from the edges;
// over many points with labels of every length, on every side and in other scripts, it gives
// the fit that measuring every label gives, which is not the fit of the bare box.
TEST_F(PointLayersTest, TheFitMeasuringOnlyLabelsNearTheEdgesIsTheFitMeasuringThemAll)
{
    static const TCHAR* const kNames[] = {
        _T("A"),          _T("Orchard Cafe"), _T("Summit cairn on the ridge"),      _T("Wide WWWWWWW"),
        _T("x y z"),      _T("Zürich Hbf"),   _T("\x0391\x03b8\x03ae\x03bd\x03b1"), _T("\x6771\x4eac\x99c5"),
        _T("Two\nlines"), _T("Tab\there")};
    doc.DeleteContents();
    {
        CCommandTransaction command(&doc, kTestCommand);
        unsigned int nSeed = 7;
        const auto next = [&] { return nSeed = nSeed * 1103515245u + 12345u, (nSeed >> 8) & 0xFFFF; };
        for (int i = 0; i < 2000; ++i) {
            CWaypoint* pWaypoint =
                NewWaypoint(kNames[next() % 10], 46.5 + next() / 65536.0 * 0.05, 6.6 + next() / 65536.0 * 0.08);
            pWaypoint->SetImportance(nullptr, 0, static_cast<int>(next() % 5));
            pWaypoint->m_nLabelAlignment = static_cast<uint8_t>(next() % 10);
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        }
    }
    struct View
    {
        double dLat, dLon, dScale;
    };
    int nMapType = MAP_TYPE_WHITE;
    const auto fitted = [&](bool bEvery, bool bLabels) {
        app.GetPreferences().m_MapText.SetValue(bLabels ? 1 : 0);
        map->m_bMeasureEveryLabel = bEvery ? 1 : 0;
        CString strError;
        EXPECT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScale(nMapType == MAP_TYPE_WHITE ? 1e-4 : 10);
        map->ZoomToAllData();
        View v{};
        map->GetCenter(v.dLat, v.dLon);
        v.dScale = map->GetScale();
        return v;
    };
    for (int nType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        nMapType = nType;
        SCOPED_TRACE(nMapType);
        ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        const View every = fitted(true, true);
        const View some = fitted(false, true);
        EXPECT_DOUBLE_EQ(some.dLat, every.dLat);
        EXPECT_DOUBLE_EQ(some.dLon, every.dLon);
        EXPECT_DOUBLE_EQ(some.dScale, every.dScale);
        const View bare = fitted(false, false);
        EXPECT_TRUE(bare.dScale != every.dScale || bare.dLon != every.dLon || bare.dLat != every.dLat);
    }
    app.GetPreferences().m_MapText.SetValue(1);
    map->m_bMeasureEveryLabel = 0;
    EXPECT_TRUE(app.commandErrors.empty());
}
