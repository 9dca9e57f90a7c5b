/*
 * Checks how a map view turns a pixel rectangle into latitude and longitude bounds, on the plain
 * map and on an online one. ViewAt builds a positioned view, UpdateBounds computes the bounds from
 * it, and Read copies the resulting members so that two states can be compared. The cases cover
 * the seam at 180 degrees, the north pole, rotation and rectangles with NaN in them. The last test
 * turns to the hover members that InvalidateMap clears.
 */
#include "afx/AfxConv.h"
#include "common/ObjectDoubles.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {
using Gdiplus::RectF;

// The second range counts when bCrosses is set: a window from 179.65 east to 179.85 west is held
// as 179.65 to 180 and -180 to -179.85.
struct Bounds
{
    bool bCrosses;
    double dSouth, dNorth, dWest, dEast, dWest2, dEast2;
};

Bounds Read(const CMapView& view)
{
    return {view.m_bCrossesDateLine != 0, view.m_dBoundsSouth, view.m_dBoundsNorth, view.m_dBoundsWest,
            view.m_dBoundsEast,           view.m_dBoundsWest2, view.m_dBoundsEast2};
}

// A window of 500 x 240 pixels, the screen centre in its middle.
std::unique_ptr<CMapView> ViewAt(int nMapType, double dLat, double dLon, double dScale, double dRotation = 0)
{
    // The map type is set before the scale, whose unit depends on it: 1e-3 is degrees per pixel on
    // the plain map, where the online map gets 100. The checks are EXPECT because ASSERT needs a
    // function that returns void.
    auto view = std::make_unique<CMapView>();
    if (nMapType != MAP_TYPE_WHITE)
        EXPECT_TRUE(view->SwitchMapType(nMapType, 0));
    CString strError;
    EXPECT_TRUE(view->SetCenter(dLat, dLon, strError, __FILE__, __LINE__));
    view->SetScale(dScale);
    view->m_dRotation = dRotation;
    return view;
}

const RectF kWindow(0, 0, 500, 240);
} // namespace

TEST(MapBounds, AWindowAcrossTheDateLineGetsTwoLongitudeRanges)
{
    for (int nMapType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        SCOPED_TRACE(nMapType);
        // 250 pixels either side of 179.9 reach 0.25 degrees on the plain map, about 0.22 on the online one.
        auto view = ViewAt(nMapType, 0, 179.9, nMapType == MAP_TYPE_WHITE ? 1e-3 : 100);
        CString strError;
        ASSERT_TRUE(view->UpdateBounds(kWindow, strError)) << U8(strError);
        const Bounds b = Read(*view);
        EXPECT_TRUE(b.bCrosses);
        EXPECT_EQ(b.dEast, 180);
        EXPECT_EQ(b.dWest2, -180);
        EXPECT_GT(b.dWest, 179.6);
        EXPECT_LT(b.dWest, 179.9);
        EXPECT_GT(b.dEast2, -179.9);
        EXPECT_LT(b.dEast2, -179.6);
        EXPECT_NEAR(b.dNorth, -b.dSouth, 1e-9);
        EXPECT_FALSE(view->m_bBoundsDirty);
    }
    // The plain map's values exactly: its edges are plain arithmetic.
    auto view = ViewAt(MAP_TYPE_WHITE, 0, 179.9, 1e-3);
    CString strError;
    ASSERT_TRUE(view->UpdateBounds(kWindow, strError));
    // 250 pixels x 0.001 are 0.25 degrees: 179.9 - 0.25 = 179.65, and 179.9 + 0.25 = 180.15, which
    // wraps to -179.85.
    EXPECT_NEAR(view->m_dBoundsWest, 179.65, 1e-9);
    EXPECT_NEAR(view->m_dBoundsEast2, -179.85, 1e-9);
    EXPECT_NEAR(view->m_dBoundsNorth, 120 * 1e-3 / view->m_dAspect, 1e-9);
}

TEST(MapBounds, OnARotatedMapTheCrossingIsNotDetected)
{
    // Same position and scale as the plain map's case above; the 10 degrees of rotation are the
    // one difference.
    auto view = ViewAt(MAP_TYPE_WHITE, 0, 179.9, 1e-3, 10);
    CString strError;
    ASSERT_TRUE(view->UpdateBounds(kWindow, strError));
    EXPECT_FALSE(view->m_bCrossesDateLine);
}

TEST(MapBounds, TheNorthPoleInsideTheWindowWidensToTheWholeWorld)
{
    auto view = ViewAt(MAP_TYPE_WHITE, 84, 20, 0.1);
    // A tall window: the pole lies 574 pixels above the centre (6 degrees x aspect 9.57 / 0.1).
    view->SetScreenCenter(250, 600);
    CString strError;
    ASSERT_TRUE(view->UpdateBounds(RectF(0, 0, 500, 1200), strError));
    const Bounds b = Read(*view);
    EXPECT_FALSE(b.bCrosses);
    EXPECT_EQ(b.dWest, -180);
    EXPECT_EQ(b.dEast, 180);
    EXPECT_EQ(b.dNorth, 90);
    // The south edge stays plain arithmetic: 600 x 0.1 / 9.57 is about 6.27 degrees, so it lies
    // near 77.73.
    EXPECT_NEAR(b.dSouth, 84 - 600 * 0.1 / view->m_dAspect, 1e-9);

    // Out of the window, it changes nothing.
    view->SetScreenCenter(250, 120);
    // With the centre at y = 120 the pole falls at 120 - 574 = -454, above the top edge, so the
    // ordinary edges apply again.
    ASSERT_TRUE(view->UpdateBounds(kWindow, strError));
    EXPECT_GT(view->m_dBoundsWest, -180);
    EXPECT_LT(view->m_dBoundsNorth, 90);
}

TEST(MapBounds, UpsideDownTheLowerEdgeGivesTheNorth)
{
    for (int nMapType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        SCOPED_TRACE(nMapType);
        const double dScale = nMapType == MAP_TYPE_WHITE ? 1e-3 : 100;
        auto upright = ViewAt(nMapType, 40, 10, dScale);
        CString strError;
        ASSERT_TRUE(upright->UpdateBounds(kWindow, strError));
        // All three angles are the same half turn, so a result that differs between them points to
        // the reduction of the angle.
        for (double dRotation : {180.0, -180.0, 540.0}) {
            auto flipped = ViewAt(nMapType, 40, 10, dScale, dRotation);
            ASSERT_TRUE(flipped->UpdateBounds(kWindow, strError));
            const Bounds a = Read(*upright), b = Read(*flipped);
            EXPECT_NEAR(b.dNorth, a.dNorth, 1e-9) << dRotation;
            EXPECT_NEAR(b.dSouth, a.dSouth, 1e-9) << dRotation;
            EXPECT_NEAR(b.dWest, a.dWest, 1e-9) << dRotation;
            EXPECT_NEAR(b.dEast, a.dEast, 1e-9) << dRotation;
            EXPECT_GT(b.dNorth, 40);
            EXPECT_LT(b.dSouth, 40);
        }
    }
}

TEST(MapBounds, AnAreaThatIsNoNumberFailsAndKeepsTheBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        RectF area;
        int nCode;
    };
    // The codes follow the order x, y, width, height. With all four NaN the code is 11, so the
    // first bad value decides.
    for (const Case& c :
         {Case{RectF(nan, 0, 500, 240), 11}, Case{RectF(0, nan, 500, 240), 12}, Case{RectF(0, 0, nan, 240), 13},
          Case{RectF(0, 0, 500, nan), 14}, Case{RectF(nan, nan, nan, nan), 11}}) {
        auto view = ViewAt(MAP_TYPE_WHITE, 40, 10, 1e-3);
        CString strError;
        ASSERT_TRUE(view->UpdateBounds(kWindow, strError));
        const Bounds before = Read(*view);
        // The successful call has cleared the flag, so it is set again to show that a failing call
        // leaves it set.
        view->m_bBoundsDirty = 1;
        EXPECT_FALSE(view->UpdateBounds(c.area, strError));
        // The comma after the code keeps a longer number that starts with the same digits from
        // matching.
        EXPECT_NE(U8(strError).find("Try moving back or zooming in.\r\nError " + std::to_string(c.nCode) + ","),
                  std::string::npos)
            << U8(strError);
        EXPECT_EQ(Read(*view).dNorth, before.dNorth);
        EXPECT_TRUE(view->m_bBoundsDirty);
    }
}

TEST(MapBounds, RepaintRequestsForgetTheHover)
{
    auto view = ViewAt(MAP_TYPE_WHITE, 40, 10, 1e-3);
    // Six different nonzero values, so that a member left out of the reset shows up with its own
    // number.
    view->m_dHoverLat = 1;
    view->m_dHoverLon = 2;
    view->m_dHoverPointX = 3;
    view->m_dHoverPointY = 4;
    view->m_nHoverLineId = 5;
    view->m_dHoverLineDistance = 6;
    view->InvalidateMap();
    EXPECT_EQ(view->m_dHoverLat, 0);
    EXPECT_EQ(view->m_dHoverLon, 0);
    EXPECT_EQ(view->m_dHoverPointX, 0);
    EXPECT_EQ(view->m_dHoverPointY, 0);
    EXPECT_EQ(view->m_nHoverLineId, 0);
    EXPECT_EQ(view->m_dHoverLineDistance, 0);
}
