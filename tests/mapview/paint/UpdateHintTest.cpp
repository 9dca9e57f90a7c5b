// The document's update hints: which lists of the map view each one empties, the active
// point kept in view, and the hints that leave the map alone.
#include "common/TestSupport.h"
#include "mapview/paint/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The nine on-screen lists and the seven selection lists, in a fixed order.
std::array<CPtrList*, 16> Lists(CMapView& map)
{
    return {&map.m_listOnscreenWaypoints,
            &map.m_listOnscreenRoutes,
            &map.m_listOnscreenFilledTracks,
            &map.m_listOnscreenLineTracks,
            &map.m_listOnscreenFilledShapes,
            &map.m_listOnscreenLineShapes,
            &map.m_listOnscreenNotes,
            &map.m_listOnscreenPhotos,
            &map.m_listOnscreenGeocaches,
            &map.m_listSelWaypoints,
            &map.m_listSelRoutes,
            &map.m_listSelTracks,
            &map.m_listSelShapes,
            &map.m_listSelNotes,
            &map.m_listSelPhotos,
            &map.m_listSelGeocaches};
}

// The lists that still hold something, as a letter each in that order.
std::string Held(CMapView& map)
{
    const char* letters = "wrTtSsnpgWRXHNPG";
    const std::array<CPtrList*, 16> lists = Lists(map);
    std::string held;
    for (size_t i = 0; i < lists.size(); ++i)
        if (!lists[i]->IsEmpty())
            held += letters[i];
    return held;
}

// One object of each kind for every list: the selection summary that follows a hint reads
// the selected objects.
struct OneOfEachKind
{
    explicit OneOfEachKind(CTerraDoc& doc) : route(&doc, CString(), CString(), CString(), CString()) {}
    CWaypoint waypoint{1.0, 2.0, 100.0f, 1e25, -1, CString(), CString(), CString(), CString(), CString()};
    CRoute route;
    CTrack track{CString(), CString(), CString(), CString(), 0};
    CShape shape{CString(), CString(), CString(), 0};
    CNote note{1.0, 2.0};
    CPhoto photo{_T("/photos/p.jpg")};
    CGeocache geocache{1.0, 2.0, 1e25, 1e25, nullptr};
};

void FillAll(CMapView& map, OneOfEachKind& o)
{
    void* const objects[16] = {&o.waypoint, &o.route,    &o.track, &o.track, &o.shape, &o.shape, &o.note,  &o.photo,
                               &o.geocache, &o.waypoint, &o.route, &o.track, &o.shape, &o.note,  &o.photo, &o.geocache};
    const std::array<CPtrList*, 16> lists = Lists(map);
    for (size_t i = 0; i < lists.size(); ++i)
        lists[i]->AddTail(objects[i]);
}

} // namespace

TEST_F(PaintTest, EachRebuiltListDropsTheMapsPointersOfItsKind)
{
    struct Case
    {
        LPARAM lHint;
        const char* pszHeld;
    };
    const char* all = "wrTtSsnpgWRXHNPG";
    const Case cases[] = {
        {9, ""},                // undo: every list
        {21, "rTtSsnpgRXHNPG"}, // waypoints
        {22, "wTtSsnpgWXHNPG"}, // routes
        {23, "wrSsnpgWRHNPG"},  // tracks, both on-screen lists
        {24, "wrTtnpgWRXNPG"},  // shapes, both on-screen lists
        {25, "wrTtSspgWRXHPG"}, // notes
        {26, "wrTtSsnpWRXHNP"}, // geocaches
        {29, "wrTtSsngWRXHNG"}, // photos
        {17, all},
        {18, all},
        {27, all},
        {28, all},
        {131, all},
        {81, all},
    };
    OneOfEachKind objects(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lHint);
        FillAll(*map, objects);
        map->OnUpdate(nullptr, c.lHint, nullptr);
        EXPECT_EQ(Held(*map), c.pszHeld);
    }
    map->ClearSelection();
    map->EmptyOnscreenLists();
}

TEST_F(PaintTest, TheActivePointIsKeptInViewOnlyWhenItLeavesTheMiddleOfTheMap)
{
    // 400 x 300 pixels at 1e-3 degrees a pixel around (10, 20).
    struct Case
    {
        double dPixelsRight;
        bool bRecentred;
    };
    const Case cases[] = {{0, false}, {-200 + 400 / 3.0, false}, {-199, true}, {150, true}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dPixelsRight);
        CString strError;
        ASSERT_TRUE(map->SetCenter(10, 20, strError, __FILE__, __LINE__));
        double dLat = 0, dLon = 0;
        ASSERT_TRUE(map->ScreenToLatLon(200 + c.dPixelsRight, 150, dLat, dLon, strError));
        doc.SetActivePoint(dLat, dLon, 1e25, __FILE__, __LINE__);
        map->OnUpdate(nullptr, 7, nullptr);
        double dCenterLat = 0, dCenterLon = 0;
        map->GetCenter(dCenterLat, dCenterLon);
        EXPECT_NEAR(dCenterLon, c.bRecentred ? dLon : 20, 1e-9);
    }
}
