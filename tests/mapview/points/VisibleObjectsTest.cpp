/*
 * Checks which objects of a document a map view collects into its on-screen lists. A test places
 * the view with Show, puts objects into the document through the Add helpers, runs the view's
 * GetOnscreen methods and compares the lists by pointer or count. Document, view and lists last
 * for a whole test, so a test that collects again after a list was filled empties that list first.
 * Collecting also marks selected objects, and ClearSelectionTags has to follow to take the marks
 * off.
 */
#include "document/DocumentTestSupport.h"
#include "foundation/MathConstants.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
using Segments = std::vector<std::vector<std::pair<double, double>>>;

// A document and its map, 500 x 240 pixels, 0.04 degrees a pixel on the plain map.
class VisibleObjectsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CMapView>();
        doc.AddView(map.get());
    }
    // The fill pattern goes back to 0 because a test may have changed the default style. The
    // document was given a bare pointer to the view, so the view is removed from it before reset
    // destroys the view.
    void TearDown() override
    {
        doc.GetDefaultTrackStyle()->SetFillPattern(0);
        doc.RemoveView(map.get());
        map.reset();
        DocumentTest::TearDown();
    }
    // Centre and scale are set before UpdateBounds, which works out the bounds from them. On the
    // plain map 500 pixels at 0.04 give 20 degrees of longitude, so a centre of 0, 0 shows about
    // -10 to 10.
    void Show(double dLat, double dLon, int nMapType = MAP_TYPE_WHITE)
    {
        if (nMapType != MAP_TYPE_WHITE) {
            ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        }
        CString strError;
        ASSERT_TRUE(map->SetCenter(dLat, dLon, strError, __FILE__, __LINE__));
        map->SetScale(nMapType == MAP_TYPE_WHITE ? 0.04 : 2000);
        ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 500, 240), strError));
    }
    // Across the date line: 169.99 ... 180 and -180 ... -170.01.
    void ShowDateLine()
    {
        Show(0, 179.99);
        ASSERT_TRUE(map->m_bCrossesDateLine);
        // 179.99 - 10 is 169.99; 179.99 + 10 is 189.99, which beyond the date line becomes 189.99
        // - 360 = -170.01.
        ASSERT_NEAR(map->m_dBoundsWest, 169.99, 1e-9);
        ASSERT_NEAR(map->m_dBoundsEast2, -170.01, 1e-9);
    }
    void CollectAll()
    {
        map->GetOnscreenWaypoints(&doc);
        map->GetOnscreenNotes(&doc);
        map->GetOnscreenPhotos(&doc);
        map->GetOnscreenGeocaches(&doc);
        map->GetOnscreenRoutes(&doc);
        map->GetOnscreenTracks(&doc);
        map->GetOnscreenShapes(&doc);
    }

    CWaypoint* AddWaypoint(const CString& strLabel, double dLat, double dLon)
    {
        CCommandTransaction command(&doc, kTestCommand);
        CWaypoint* pWaypoint = NewWaypoint(strLabel, dLat, dLon);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        return pWaypoint;
    }
    CNote* AddNote(double dLat, double dLon)
    {
        CCommandTransaction command(&doc, kTestCommand);
        auto* pNote = new CNote(dLat, dLon);
        doc.NoteAdd(__LINE__, pNote, command.GetToken());
        return pNote;
    }
    CGeocache* AddGeocache(double dLat, double dLon)
    {
        CCommandTransaction command(&doc, kTestCommand);
        auto* pGeocache = new CGeocache(dLat, dLon, 1e25, 1e25, nullptr);
        EXPECT_TRUE(doc.GeocacheAdd(pGeocache, command.GetToken()));
        return pGeocache;
    }
    // A photo has its own position and that of its camera; the tests place them apart to see which
    // one counts.
    CPhoto* AddPhoto(double dLat, double dLon, double dCameraLat, double dCameraLon)
    {
        CCommandTransaction command(&doc, kTestCommand);
        auto* pPhoto = new CPhoto(_T("/photos/p.jpg"));
        pPhoto->m_dLatitude = dLat;
        pPhoto->m_dLongitude = dLon;
        pPhoto->m_dCameraLatitude = dCameraLat;
        pPhoto->m_dCameraLongitude = dCameraLon;
        doc.PhotoAdd(__LINE__, pPhoto, command.GetToken());
        return pPhoto;
    }
    // Each inner list becomes one segment. The flag i == 0 marks the point that begins a segment,
    // so two lists of two points pass true, false, true, false. With no segments the loop adds
    // nothing and the document receives a track without points.
    CTrack* AddTrack(const Segments& segments)
    {
        CCommandTransaction command(&doc, kTestCommand);
        auto* pTrack = new CTrack(_T("T"), CString(), CString(), _T("T"), 0xF1F0F1);
        CString strError;
        for (const auto& segment : segments)
            for (size_t i = 0; i < segment.size(); ++i)
                pTrack->AddPoint(
                    nullptr, 0,
                    new CTrackpoint(pTrack, segment[i].first, segment[i].second, 1e25, 1e25, 1e25, 1e25, 0, 0), i == 0,
                    0, false, strError);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), TRUE);
        return pTrack;
    }
    CShape* AddShape(const std::vector<std::pair<double, double>>& points)
    {
        CCommandTransaction command(&doc, kTestCommand);
        auto* pShape = new CShape(CString(), _T("S"), CString(), 0xF1F0F1);
        CString strError;
        for (const auto& [dLat, dLon] : points)
            pShape->AddPoint(nullptr, 0, new CShapepoint(pShape, dLat, dLon, 1e25), false, 0, false, strError);
        doc.ShapeAdd(__LINE__, pShape, command.GetToken(), TRUE);
        return pShape;
    }

    // Copies the list from head to tail, so that EXPECT_EQ compares the order as well as the
    // content. An empty list gives an empty vector.
    template <class TYPE>
    static std::vector<TYPE*> Items(CTypedPtrList<CPtrList, TYPE*>& list)
    {
        std::vector<TYPE*> items;
        POSITION pos = list.GetHeadPosition();
        while (pos)
            items.push_back(list.GetNext(pos));
        return items;
    }

    std::unique_ptr<CMapView> map;
};
} // namespace

TEST_F(VisibleObjectsTest, AcrossTheDateLineBothSidesAreCollectedInReverseOrder)
{
    ShowDateLine();
    CWaypoint* pEast = AddWaypoint(_T("E"), 0, 175);
    AddWaypoint(_T("Zero"), 0, 0);
    CWaypoint* pWest = AddWaypoint(_T("W"), 0, -175);
    AddWaypoint(_T("FarWest"), 0, -165);
    CNote* pNote = AddNote(1, -172);
    AddNote(1, 160);
    CGeocache* pGeocache = AddGeocache(-1, 171);
    AddGeocache(-1, -169);
    // A track on the west side only, and one well away from the view.
    CTrack* pTrack = AddTrack({{{0, -178}, {1, -176}}});
    AddTrack({{{0, 100}, {1, 101}}});

    CollectAll();
    // 175 and -175 lie between 169.99 and -170.01 across the date line; 0 and -165 do not, nor do
    // the note at 160 and the geocache at -169. W was added after E and comes first: the list runs
    // from the newest object back.
    EXPECT_EQ(Items(map->m_listOnscreenWaypoints), (std::vector<CWaypoint*>{pWest, pEast}));
    EXPECT_EQ(Items(map->m_listOnscreenNotes), std::vector<CNote*>{pNote});
    EXPECT_EQ(Items(map->m_listOnscreenGeocaches), std::vector<CGeocache*>{pGeocache});
    EXPECT_EQ(Items(map->m_listOnscreenLineTracks), std::vector<CTrack*>{pTrack});
    EXPECT_TRUE(reports.empty());
}

TEST_F(VisibleObjectsTest, AnEmptyOrWhollyFilteredDocumentGivesEmptyLists)
{
    Show(0, 0);
    // The first round has an empty document. The second adds one object of each kind except a
    // route, all inside the view, so the index of -1 alone keeps them out.
    for (bool bWithHiddenObjects : {false, true}) {
        SCOPED_TRACE(bWithHiddenObjects);
        if (bWithHiddenObjects) {
            AddWaypoint(_T("W"), 0, 0)->SetIndex(-1);
            AddNote(0, 0)->SetIndex(-1);
            AddGeocache(0, 0)->SetIndex(-1);
            AddPhoto(0, 0, 0, 0)->SetIndex(-1);
            AddTrack({{{0, 0}, {0, 1}}})->SetIndex(-1);
            AddShape({{0, 0}, {0, 1}})->SetIndex(-1);
        }
        CollectAll();
        EXPECT_TRUE(map->m_listOnscreenWaypoints.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenNotes.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenPhotos.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenGeocaches.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenRoutes.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenLineTracks.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenFilledTracks.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenLineShapes.IsEmpty());
        EXPECT_TRUE(map->m_listOnscreenFilledShapes.IsEmpty());
    }
}

// Its circle may reach into the view from anywhere on an online map; the plain map draws
// no such waypoint.
TEST_F(VisibleObjectsTest, AFarWaypointWithAProximityIsCollectedOnlyOnTheOnlineMaps)
{
    // The plain-map row has to come first: Show never switches back to MAP_TYPE_WHITE, so a plain
    // row after a street row would still run on the street map. The waypoint at -30, 100 is far
    // from a view centred on 40, -100, which leaves its proximity as the only way in.
    const struct
    {
        int nMapType;
        double dProximity;
        bool bCollected;
    } cases[] = {
        {MAP_TYPE_WHITE, 1e-4, false},
        {MAP_TYPE_STREET, 1e-4, true},
        {MAP_TYPE_STREET, kNoValue, false},
        {MAP_TYPE_AERIAL, 1e-4, true},
    };
    CWaypoint* pFar = AddWaypoint(_T("Far"), -30, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMapType);
        pFar->m_dProximity = c.dProximity;
        Show(40, -100, c.nMapType);
        map->m_listOnscreenWaypoints.RemoveAll();
        map->GetOnscreenWaypoints(&doc);
        EXPECT_EQ(map->m_listOnscreenWaypoints.GetCount(), c.bCollected ? 1 : 0);
    }
}

TEST_F(VisibleObjectsTest, ATrackIsFoundByItsSegmentsNotByItsWholeBox)
{
    Show(0, 0);
    // The view covers about -10 ... 10 in longitude.
    CTrack* pLastSegment = AddTrack({{{0, 30}, {1, 31}}, {{0, -40}, {1, -41}}, {{0, 9}, {0, 12}}});
    // Its box spans the whole view, yet every segment lies outside it.
    AddTrack({{{0, -30}, {1, -20}}, {{0, 20}, {1, 30}}});
    AddTrack({});
    map->GetOnscreenTracks(&doc);
    // The first track gets in by its last segment alone: 9 to 12 crosses the east edge at 10. The
    // second runs from -30 to -20 and from 20 to 30, so a test of its box, -30 to 30, would take
    // it by mistake.
    EXPECT_EQ(Items(map->m_listOnscreenLineTracks), std::vector<CTrack*>{pLastSegment});
    EXPECT_TRUE(map->m_listOnscreenFilledTracks.IsEmpty());
}

TEST_F(VisibleObjectsTest, ClosedObjectsOfAFillingStyleGoToTheFilledListOnly)
{
    Show(0, 0);
    // The default track style governs the shapes here as well as the tracks, so this one setting
    // makes both kinds fill.
    doc.GetDefaultTrackStyle()->SetFillPattern(1);
    // The last point repeats the first, which is what makes a shape or track closed.
    const std::vector<std::pair<double, double>> ring = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    CShape* pClosed = AddShape(ring);
    CShape* pOpen = AddShape({{0, 0}, {1, 0}, {1, 1}});
    CTrack* pClosedTrack = AddTrack({ring});
    CTrack* pOpenTrack = AddTrack({{{0, 0}, {1, 0}}});
    map->GetOnscreenShapes(&doc);
    map->GetOnscreenTracks(&doc);
    EXPECT_EQ(Items(map->m_listOnscreenFilledShapes), std::vector<CShape*>{pClosed});
    EXPECT_EQ(Items(map->m_listOnscreenLineShapes), std::vector<CShape*>{pOpen});
    EXPECT_EQ(Items(map->m_listOnscreenFilledTracks), std::vector<CTrack*>{pClosedTrack});
    EXPECT_EQ(Items(map->m_listOnscreenLineTracks), std::vector<CTrack*>{pOpenTrack});

    // Without a fill the closed ones are lines like the others.
    doc.GetDefaultTrackStyle()->SetFillPattern(0);
    // Emptied so that the count of 2 below is the closed and the open shape of this pass, without
    // those of the pass before.
    map->m_listOnscreenLineShapes.RemoveAll();
    map->m_listOnscreenFilledShapes.RemoveAll();
    map->GetOnscreenShapes(&doc);
    EXPECT_TRUE(map->m_listOnscreenFilledShapes.IsEmpty());
    EXPECT_EQ(map->m_listOnscreenLineShapes.GetCount(), 2);
}

TEST_F(VisibleObjectsTest, ASelectedPhotoIsFoundByItsCameraOnlyWhileTheSelectionIsShown)
{
    Show(0, 0);
    // The photo's own longitude of 40 is outside -10 to 10 and its camera's longitude of 1 is
    // inside, so it can be collected through the camera alone.
    CPhoto* pPhoto = AddPhoto(0, 40, 0, 1);
    map->m_listSelPhotos.AddTail(pPhoto);
    for (bool bHighlight : {false, true}) {
        SCOPED_TRACE(bHighlight);
        map->m_bHighlightSelection = bHighlight;
        map->m_listOnscreenPhotos.RemoveAll();
        map->GetOnscreenPhotos(&doc);
        EXPECT_EQ(map->m_listOnscreenPhotos.GetCount(), bHighlight ? 1 : 0);
        map->ClearSelectionTags();
    }
    // Not selected, the camera does not count.
    map->m_listSelPhotos.RemoveAll();
    map->m_listOnscreenPhotos.RemoveAll();
    // m_bHighlightSelection is still true from the last round, so the emptied selection alone
    // explains the empty list.
    map->GetOnscreenPhotos(&doc);
    EXPECT_TRUE(map->m_listOnscreenPhotos.IsEmpty());
}

TEST_F(VisibleObjectsTest, APhotoWithAnInvalidCameraIsReportedAndTheOthersAreStillCollected)
{
    Show(0, 0);
    // A camera latitude of 95 is beyond the limit of 90. The photo's own position at 0, 1 is valid
    // and in view, so it is still collected, behind the newer pGood.
    CPhoto* pBad = AddPhoto(0, 1, 95, 1);
    CPhoto* pGood = AddPhoto(0, 2, 0, 2);
    map->GetOnscreenPhotos(&doc);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("are not valid lat/lon coordinates"), std::string::npos) << reports[0];
    EXPECT_EQ(Items(map->m_listOnscreenPhotos), (std::vector<CPhoto*>{pGood, pBad}));
}

TEST_F(VisibleObjectsTest, TheSelectionIsTaggedForThePaintAndNothingStaysTaggedAfterIt)
{
    Show(0, 0);
    CWaypoint* pShown = AddWaypoint(_T("Shown"), 0, 0);
    CWaypoint* pAway = AddWaypoint(_T("Away"), 50, 120);
    CWaypoint* pHidden = AddWaypoint(_T("Hidden"), 0, 1);
    pHidden->SetIndex(-1);
    CWaypoint* pUnselected = AddWaypoint(_T("Unselected"), 0, 2);
    CNote* pNote = AddNote(60, 60);
    CGeocache* pGeocache = AddGeocache(0, 0);
    CPhoto* pPhoto = AddPhoto(0, 0, 0, 0);
    CTrack* pTrack = AddTrack({{{0, 0}, {1, 1}}});
    CShape* pShape = AddShape({{0, 0}, {1, 1}});
    for (CWaypoint* p : {pShown, pAway, pHidden})
        map->m_listSelWaypoints.AddTail(p);
    map->m_listSelNotes.AddTail(pNote);
    map->m_listSelGeocaches.AddTail(pGeocache);
    map->m_listSelPhotos.AddTail(pPhoto);
    map->m_listSelTracks.AddTail(pTrack);
    map->m_listSelShapes.AddTail(pShape);
    const std::vector<CGeoObject*> selected = {pShown, pAway, pHidden, pNote, pGeocache, pPhoto, pTrack, pShape};

    // Marks follow the selection, not the view: pAway at 50, 120 and the note at 60, 60 lie
    // outside the view and are marked too, while pUnselected is collected without a mark.
    CollectAll();
    for (CGeoObject* p : selected)
        EXPECT_TRUE(p->IsMarked());
    EXPECT_FALSE(pUnselected->IsMarked());
    // The hidden one is tagged all the same but never collected.
    EXPECT_EQ(Items(map->m_listOnscreenWaypoints), (std::vector<CWaypoint*>{pUnselected, pShown}));

    map->ClearSelectionTags();
    for (CGeoObject* p : selected)
        EXPECT_FALSE(p->IsMarked());
}
