/*
 * Checks how a CMapView changes its scale, by single zoom steps and by fitting a box of latitudes
 * and longitudes. ViewAt builds a view in a known state, the tests call the zoom methods on it and
 * read the result back through GetScale, GetCenter and LatLonToScreen. A larger scale shows more
 * ground, so zooming in halves it and zooming out doubles it. Street maps also snap to tile
 * levels, so their steps are measured as ratios to NativeScale.
 */
#include "afx/AfxConv.h"
#include "common/ObjectDoubles.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// EXPECT is used since ASSERT needs a void function; a failed setup is reported and the view is
// still returned.
std::unique_ptr<CMapView> ViewAt(int nMapType, double dLat, double dLon, double dScale)
{
    auto view = std::make_unique<CMapView>();
    if (nMapType != MAP_TYPE_WHITE)
        EXPECT_TRUE(view->SwitchMapType(nMapType, 0));
    CString strError;
    EXPECT_TRUE(view->SetCenter(dLat, dLon, strError, __FILE__, __LINE__));
    view->SetScale(dScale);
    // Half of the 500 by 240 pixel window that the box test measures against.
    view->SetScreenCenter(250, 120);
    return view;
}

// The scale at which the tile column under the centre spans 256 pixels.
double NativeScale(CMapView& view, double dScale)
{
    // Leaves the view at the snapped scale, so a caller wanting another one must set it
    // afterwards.
    view.SetScale(dScale);
    view.SnapScaleToTilesOSM();
    return view.GetScale();
}
} // namespace

TEST(MapZoom, OnlineStepsSnapToTheTileLevelAndSkipTheStepWhenTheSnapMovedFivePercent)
{
    struct Case
    {
        bool bIn;
        double dFromNative, dToNative;
    };
    // Zooming out from 0.9 first snaps to 1.0, a move of more than five percent, and that counts
    // as the step. From 0.97 the snap moves only about three percent, so doubling follows and
    // gives 2.0. Zooming in mirrors this: 1.1 ends at 1.0, while 1.03 snaps and then halves to
    // 0.5.
    for (const Case& c : {Case{false, 0.9, 1.0}, Case{false, 0.97, 2.0}, Case{false, 1.0, 2.0}, Case{true, 1.1, 1.0},
                          Case{true, 1.03, 0.5}, Case{true, 1.0, 0.5}}) {
        auto view = ViewAt(MAP_TYPE_STREET, 0.3, 12.3, 1.0);
        const double dNative = NativeScale(*view, 1.0);
        view->SetScale(c.dFromNative * dNative);
        if (c.bIn)
            view->ZoomIn();
        else
            view->ZoomOut();
        EXPECT_NEAR(view->GetScale() / dNative, c.dToNative, 1e-9)
            << (c.bIn ? "in from " : "out from ") << c.dFromNative;
    }
}

TEST(MapZoom, PlainStepsHalveAndDoubleWithinTheLimits)
{
    auto view = ViewAt(MAP_TYPE_WHITE, 40, 10, 0.01);
    view->ZoomIn();
    EXPECT_DOUBLE_EQ(view->GetScale(), 0.005);
    view->ZoomOut();
    view->ZoomOut();
    EXPECT_DOUBLE_EQ(view->GetScale(), 0.02);
    // Doubling 0.08 would give 0.16, so the step stops at the upper limit of 0.1.
    view->SetScale(0.08);
    view->OnZoomOut();
    EXPECT_DOUBLE_EQ(view->GetScale(), 0.1);
}

TEST(MapZoom, ABoxFillsSevenEighthsOfTheWindowInItsTighterDirection)
{
    struct Case
    {
        int nMapType;
        double dLat1, dLon1, dLat2, dLon2;
        bool bWidthLimited;
    };
    // A box 10 degrees wide and 1 high is bound by the width, 0.875 * 500 = 437.5 pixels; one 1
    // wide and 10 high by the height, 0.875 * 240 = 210. Swapped corners must fit alike.
    for (const Case& c : {Case{MAP_TYPE_WHITE, 0, 0, 1, 10, true}, Case{MAP_TYPE_WHITE, 1, 10, 0, 0, true},
                          Case{MAP_TYPE_WHITE, 30, 5, 40, 6, false}, Case{MAP_TYPE_STREET, 45, -100, 46, -90, true},
                          Case{MAP_TYPE_STREET, 46, -90, 45, -100, true}}) {
        auto view = ViewAt(c.nMapType, 20, 20, c.nMapType == MAP_TYPE_WHITE ? 1e-3 : 10);
        bool bScaleSet = false;
        CString strError, strHelp;
        ASSERT_TRUE(view->ZoomTo(c.dLat1, c.dLon1, c.dLat2, c.dLon2, bScaleSet, strError, strHelp)) << U8(strError);
        EXPECT_TRUE(bScaleSet);
        double xw = 0, yn = 0, xe = 0, ys = 0;
        const double dSouth = std::min(c.dLat1, c.dLat2), dNorth = std::max(c.dLat1, c.dLat2);
        const double dWest = std::min(c.dLon1, c.dLon2), dEast = std::max(c.dLon1, c.dLon2);
        ASSERT_TRUE(view->LatLonToScreen(dNorth, dWest, xw, yn, strError));
        ASSERT_TRUE(view->LatLonToScreen(dSouth, dEast, xe, ys, strError));
        if (c.bWidthLimited) {
            EXPECT_NEAR(xe - xw, 0.875 * 500, 1e-6) << c.dLat1;
            EXPECT_LT(ys - yn, 0.875 * 240);
        } else {
            EXPECT_NEAR(ys - yn, 0.875 * 240, 1e-6) << c.dLat1;
            EXPECT_LT(xe - xw, 0.875 * 500);
        }
        // Centred on the box.
        EXPECT_NEAR((xw + xe) / 2, 250, 1e-6);
        if (c.nMapType == MAP_TYPE_WHITE)
            EXPECT_NEAR((yn + ys) / 2, 120, 1e-6);
    }
}

TEST(MapZoom, APointIsOnlyCentredAndABadCornerChangesNothing)
{
    auto view = ViewAt(MAP_TYPE_WHITE, 20, 20, 1e-3);
    // Starts true so that the check below proves the call clears it.
    bool bScaleSet = true;
    CString strError, strHelp;
    ASSERT_TRUE(view->ZoomTo(35, 12, 35, 12, bScaleSet, strError, strHelp));
    EXPECT_FALSE(bScaleSet);
    EXPECT_DOUBLE_EQ(view->GetScale(), 1e-3);
    double dLat = 0, dLon = 0;
    view->GetCenter(dLat, dLon);
    EXPECT_EQ(dLat, 35);
    EXPECT_EQ(dLon, 12);

    bScaleSet = true;
    EXPECT_FALSE(view->ZoomTo(35, 12, 95, 13, bScaleSet, strError, strHelp));
    EXPECT_TRUE(bScaleSet);
    EXPECT_FALSE(strError.IsEmpty());
    view->GetCenter(dLat, dLon);
    EXPECT_EQ(dLat, 35);
}

TEST(MapZoom, OnlineBoxesRaiseTheZoomNoticeWhenTheScaleCannotFollow)
{
    auto view = ViewAt(MAP_TYPE_STREET, 20, 20, 10);
    bool bScaleSet = true;
    CString strError, strHelp;
    // Reversed corners are refused untouched.
    EXPECT_FALSE(view->ZoomToBoundsOSM(40, 10, 30, 20, bScaleSet, strError, strHelp));
    // The refusal clears the flag, whereas a failed ZoomTo leaves the flag as it was.
    EXPECT_FALSE(bScaleSet);
    EXPECT_DOUBLE_EQ(view->GetScale(), 10);
    // A line of latitude is only centred on.
    EXPECT_TRUE(view->ZoomToBoundsOSM(30, 10, 30, 20, bScaleSet, strError, strHelp));
    EXPECT_TRUE(bScaleSet);
    EXPECT_DOUBLE_EQ(view->GetScale(), 10);
    double dLat = 0, dLon = 0;
    view->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 30, 1e-9);
    // The centre takes the first corner's longitude, 10, and not the middle, 15.
    EXPECT_NEAR(dLon, 10, 1e-9);
    EXPECT_EQ(view->m_nOnlineNoticeCount, 0);
    // Nearly the whole world needs more than the largest scale.
    EXPECT_TRUE(view->ZoomToBoundsOSM(-80, -179, 80, 179, bScaleSet, strError, strHelp));
    EXPECT_FALSE(bScaleSet);
    EXPECT_DOUBLE_EQ(view->GetScale(), kMaxScaleOSM);
    EXPECT_TRUE(view->m_bZoomLevelUnavailable);
    EXPECT_EQ(view->m_nOnlineNoticeCount, 1);
    CString strNotice;
    // Fetching the notice text also uses up the pending count.
    view->CheckTopoCoverage(strNotice);
    EXPECT_EQ(view->m_nOnlineNoticeCount, 0);
    EXPECT_FALSE(strNotice.IsEmpty());
}
