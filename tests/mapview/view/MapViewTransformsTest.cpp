/*
 * Checks how a map view turns latitude and longitude into screen pixels and back, on the plain
 * white map, whose scale is in degrees per pixel, and on the online maps, whose scale is in metres
 * per pixel. The tests build views through one helper, without a window, and read and set their
 * fields directly. Tile levels, tile numbers and US coverage come from static functions, while the
 * choice of a level for a place also depends on server tables in the preferences, which a fixture
 * fills and removes. Where a test must prove that a call writes or clears something, it first
 * plants a different value.
 */
#include "afx/AfxConv.h"
#include "afx/AfxProfile.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "mapview/MapView.h"
#include "projections/Projection.h"
#include "tiles/ImageTile.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Switches only for a type other than white, because a new view already shows the white map and a
// switch would add to its history. The check is an EXPECT since Google Test's ASSERT macros need a
// function returning void; after a failed switch the view is still returned.
std::unique_ptr<CMapView> NewView(int nMapType = MAP_TYPE_WHITE)
{
    auto view = std::make_unique<CMapView>();
    if (nMapType != MAP_TYPE_WHITE)
        EXPECT_TRUE(view->SwitchMapType(nMapType, 0));
    return view;
}

// Northing of the ellipsoidal WGS 84 Mercator, written out independently of the projection.
double MercatorNorthing(double dLat)
{
    // The eccentricity e follows from the flattening f as the root of f(2 - f).
    const double a = 6378137.0, f = 1 / 298.257223563, e = std::sqrt(f * (2 - f));
    const double phi = dLat * std::numbers::pi / 180, s = std::sin(phi);
    // The power of e / 2 is the correction for the ellipsoid; without it this would be the
    // spherical Mercator. The equator gives log(1) = 0, and southern latitudes come out negative.
    return a * std::log(std::tan(std::numbers::pi / 4 + phi / 2) * std::pow((1 - e * s) / (1 + e * s), e / 2));
}
} // namespace

// No window is created, so these are the values that construction alone leaves.
TEST(MapViewObject, NewViewShowsTheWhiteMapOverWashingtonUntilItsInitialUpdate)
{
    auto view = NewView();
    EXPECT_EQ(view->GetMapType(), MAP_TYPE_WHITE);
    double dLat = 0, dLon = 0;
    view->GetCenter(dLat, dLon);
    EXPECT_DOUBLE_EQ(dLat, 38.889);
    EXPECT_DOUBLE_EQ(dLon, -77.035);
    // On the white map the scale is in degrees of longitude per pixel.
    EXPECT_DOUBLE_EQ(view->GetScale(), 1e-4);
    EXPECT_EQ(view->m_nScreenCenterX, 250);
    EXPECT_EQ(view->m_nScreenCenterY, 120);
    EXPECT_EQ(view->m_nTool, 4180);
    EXPECT_EQ(view->m_nUndoTransaction, -1);
    EXPECT_EQ(view->GetGPXFormat(), 3);
    EXPECT_EQ(view->m_nDoubleClickTime, GetDoubleClickTime());
    EXPECT_GT(view->m_nDoubleClickTime, 0u);
    EXPECT_EQ(view->m_strBasemapSection, _T("OpenStreetMap"));
    EXPECT_NE(view->GetProjection(), nullptr);
    EXPECT_FALSE(view->IsBusy());
    // Its point buffers come with the first drawing that asks for them.
    EXPECT_EQ(view->m_nPointFBufferSize, 0u);
    EXPECT_EQ(view->m_nScreenPointBufferSize, 0u);
    // MFC's dynamic creation returns a CObject that the caller owns. The smart pointer deletes it
    // through CObject's virtual destructor.
    std::unique_ptr<CObject> created(RUNTIME_CLASS(CMapView)->CreateObject());
    EXPECT_TRUE(created && created->IsKindOf(RUNTIME_CLASS(CView)));
}

TEST(MapViewObject, MapTypeCommandsStoreTheTypeForNewViewsAndSwitch)
{
    auto view = NewView();
    struct Case
    {
        UINT nCommand;
        int nType;
        int nTileCode;
    };
    // White comes twice, so the last pass selects the type already shown and must still store the
    // setting.
    for (const Case& c : {Case{4461, MAP_TYPE_STREET, '='}, Case{4462, MAP_TYPE_AERIAL, '>'},
                          Case{4460, MAP_TYPE_WHITE, 0}, Case{4460, MAP_TYPE_WHITE, 0}}) {
        SCOPED_TRACE(c.nCommand);
        // 99 is none of the expected types, so a command that left the setting alone would fail
        // the check below, even when the value stored by the pass before was already right.
        SetSettingInt(_T("Initial View"), _T("Map View"), 99);
        switch (c.nCommand) {
        case 4461:
            view->OnMapTypeStreet();
            break;
        case 4462:
            view->OnMapTypeAerial();
            break;
        default:
            view->OnMapTypeWhite();
        }
        EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("Map View"), -1), c.nType);
        EXPECT_EQ(view->GetMapType(), c.nType);
        EXPECT_EQ(view->m_nTileMapType, c.nTileCode);
        // White shares the street map's section, so the third pass also proves that the section
        // goes back after the aerial map.
        EXPECT_EQ(view->m_strBasemapSection, c.nType == MAP_TYPE_AERIAL ? _T("Aerial Photo Map") : _T("OpenStreetMap"));
        // The place shown survives the switch.
        double dLat = 0, dLon = 0;
        view->GetCenter(dLat, dLon);
        EXPECT_NEAR(dLat, 38.889, 1e-6);
        EXPECT_NEAR(dLon, -77.035, 1e-6);
    }
}

TEST(MapViewObject, AMapTypeWithoutTransformsIsAnInternalError)
{
    auto view = NewView();
    // The field is set directly because SwitchMapType would replace the scanned type with the
    // street map, and the transforms would never see it.
    view->m_nMapType = MAP_TYPE_SCANNED;
    double x = 0, y = 0, dLat = 0, dLon = 0;
    CString strError;
    // MFC throws exceptions as pointers, hence the pointer type in the macro.
    EXPECT_AFX_THROW(view->LatLonToScreen(1, 2, x, y, strError), CInternalErrorException*);
    EXPECT_AFX_THROW(view->ScreenToLatLon(1, 2, dLat, dLon, strError), CInternalErrorException*);
    EXPECT_AFX_THROW(view->SetScale(1), CInternalErrorException*);
    view->m_nMapType = MAP_TYPE_WHITE;
    // Asked for, the scanned map shows the street map instead.
    EXPECT_TRUE(view->SwitchMapType(MAP_TYPE_SCANNED, 0));
    EXPECT_EQ(view->GetMapType(), MAP_TYPE_STREET);
}

TEST(PlainMap, PointsAreDrawnOnTheSideOfTheDateLineNearerTheCentre)
{
    auto view = NewView();
    CString strError;
    // Dividing degrees of longitude by s gives pixels.
    const double s = view->GetScale(), cx = view->m_nScreenCenterX;
    struct Case
    {
        double dCenterLon, dLon, dExpectedOffset;
    };
    // With the centre at 170, longitude -175 differs by -345 degrees. Adding a full turn gives 15,
    // so the point belongs 15 / 0.0001 = 150,000 pixels right of the centre, not 3,450,000 left of
    // it.
    for (const Case& c : {Case{170, -175, 15}, Case{-170, 175, -15}, Case{0, 30, 30}, Case{179, -179, 2}}) {
        SCOPED_TRACE(c.dCenterLon);
        ASSERT_TRUE(view->SetCenter(0, c.dCenterLon, strError, __FILE__, __LINE__));
        double x = 0, y = 0;
        ASSERT_TRUE(view->LatLonToScreen(0, c.dLon, x, y, strError));
        EXPECT_NEAR(x, cx + c.dExpectedOffset / s, 1e-6);
    }
    // The array forms leave longitudes as they are: a line keeps its own continuity.
    ASSERT_TRUE(view->SetCenter(0, 170, strError, __FILE__, __LINE__));
    const double lons[] = {-175}, lats[] = {0};
    Gdiplus::PointF out[1];
    ASSERT_TRUE(view->LatLonArraysToScreen(1, lons, lats, out));
    // The offset is not wrapped: -345 / 0.0001 is -3,450,000 pixels. PointF holds floats, which at
    // that size are 0.25 apart, so the tolerance is a whole pixel.
    EXPECT_NEAR(out[0].X, cx + (-175 - 170) / s, 1);
}

TEST(PlainMap, ScreenPointsWrapToTheLongitudeRangeAndClampAtThePoles)
{
    auto view = NewView();
    CString strError;
    ASSERT_TRUE(view->SetCenter(0, 100, strError, __FILE__, __LINE__));
    // 0.1 degree per pixel is the coarsest scale the plain map accepts, and it puts a full turn
    // within 3,600 pixels.
    view->SetScale(0.1);
    const double s = view->GetScale(), cx = view->m_nScreenCenterX, cy = view->m_nScreenCenterY;
    struct Case
    {
        double x, y, dLat, dLon;
    };
    // Offsets are in degrees from the centre at 100: +300 gives 400 and wraps to 40, while +80 and
    // -280 both land on the date line. The rows 100,000 pixels away lie thousands of degrees past
    // the poles and must stop at 90 and -90.
    for (const Case& c : {Case{cx + 300 / s, cy, 0, 40}, Case{cx + 80 / s, cy, 0, -180}, Case{cx, cy - 1e5, 90, 100},
                          Case{cx, cy + 1e5, -90, 100}, Case{cx - 280 / s, cy, 0, 180}}) {
        double dLat = 0, dLon = 0;
        ASSERT_TRUE(view->ScreenToLatLonLatLon(c.x, c.y, dLat, dLon));
        EXPECT_NEAR(dLat, c.dLat, 1e-9) << c.x << "," << c.y;
        // The date line is reported as -180 from either side, so an expected 180 is turned into
        // -180 before comparing.
        EXPECT_NEAR(dLon, c.dLon == 180 ? -180 : c.dLon, 1e-9) << c.x << "," << c.y;
    }
    double dLat = 0, dLon = 0;
    // 100 + 1900 is 2000 degrees. Wrapping has a limit: 400 is still brought back into range, but
    // a longitude this far out counts as an internal error.
    EXPECT_AFX_THROW(view->ScreenToLatLonLatLon(cx + 1900 / s, cy, dLat, dLon), CInternalErrorException*);
}

TEST(PlainMap, ScaleAndCentreAreClamped)
{
    auto view = NewView();
    struct Case
    {
        double dAsked, dKept;
    };
    // The plain map keeps scales between 1e-8 and 0.1 degrees per pixel, and SetScaleLatLon
    // returns true even when it has to clamp.
    for (const Case& c : {Case{0, 1e-8}, Case{1, 0.1}, Case{0.003, 0.003}}) {
        EXPECT_TRUE(view->SetScaleLatLon(c.dAsked));
        EXPECT_DOUBLE_EQ(view->GetScale(), c.dKept);
    }
    CString strError;
    // Cleared first, so that the flag found set below must come from the change of centre.
    view->m_bBoundsDirty = 0;
    // Both values are clamped. Longitude 200 becomes 180 and does not wrap to -160, unlike the
    // longitudes that come from screen points.
    view->SetCenterLatLon(89, 200, strError);
    double dLat = 0, dLon = 0;
    view->GetCenter(dLat, dLon);
    EXPECT_EQ(dLat, 84);
    EXPECT_EQ(dLon, 180);
    EXPECT_TRUE(view->m_bBoundsDirty);

    // An invalid centre changes nothing.
    EXPECT_FALSE(view->SetCenter(91, 0, strError, __FILE__, __LINE__));
    // SetCenter refuses latitude 91 with a message, where SetCenterLatLon would pull a high
    // latitude back to 84.
    EXPECT_FALSE(strError.IsEmpty());
    view->GetCenter(dLat, dLon);
    EXPECT_EQ(dLat, 84);
}

TEST(PlainMap, AspectMakesAPixelCoverTheSameGroundBothWays)
{
    auto view = NewView();
    CString strError;
    struct Case
    {
        double dLat, dAspectLow, dAspectHigh;
    };
    // The aspect is close to 1 / cos(latitude): about 1.28 at 38.889, 2 at 60 and 9.57 at 84. On
    // the ellipsoid a degree of latitude at the equator is slightly shorter than one of longitude,
    // so the value there is about 0.993 and must stay below 1.
    for (const Case& c : {Case{0, 0.99, 1.0}, Case{38.889, 1.27, 1.29}, Case{-60, 1.9, 2.1}, Case{84, 9.5, 9.7}}) {
        SCOPED_TRACE(c.dLat);
        ASSERT_TRUE(view->SetCenter(c.dLat, 10, strError, __FILE__, __LINE__));
        EXPECT_GT(view->m_dAspect, c.dAspectLow);
        EXPECT_LT(view->m_dAspect, c.dAspectHigh);
        const double dVertical = view->GetMetersPerPixel(), dHorizontal = view->GetMetersPerPixelHorz();
        EXPECT_NEAR(dVertical / dHorizontal, 1.0, 0.002);
    }
    // 1e-4 degrees of longitude at the equator.
    ASSERT_TRUE(view->SetCenter(0, 10, strError, __FILE__, __LINE__));
    // A degree of longitude at the equator is 111,319.5 m, and 1e-4 of that is 11.132 m.
    EXPECT_NEAR(view->GetMetersPerPixelHorz(), 11.132, 0.01);
}

TEST(PlainMap, PointBuffersGrowWithoutKeepingTheirContentsAndNeverShrink)
{
    auto view = NewView();
    Gdiplus::PointF* p = view->GetPointFBuffer(100);
    EXPECT_EQ(view->m_nPointFBufferSize, 10000u) << "the first buffer holds a drawing of up to 10,000 points";
    // A marker that shows whether a later call kept the contents or replaced them.
    p[5] = Gdiplus::PointF(3, 4);
    // A request for exactly the present size still fits, so pointer and contents stay the same.
    EXPECT_EQ(view->GetPointFBuffer(10000), p);
    EXPECT_EQ(p[5].X, 3);
    Gdiplus::PointF* grown = view->GetPointFBuffer(20000);
    EXPECT_EQ(view->m_nPointFBufferSize, 20000u);
    // The marker is gone: growth hands out zeroed points. A caller must therefore ask for the full
    // size before filling the buffer, and use the pointer returned by the latest call.
    EXPECT_EQ(grown[5].X, 0);
    EXPECT_EQ(grown[19999].Y, 0);
    EXPECT_EQ(view->GetPointFBuffer(5), grown);
    EXPECT_EQ(view->m_nPointFBufferSize, 20000u);
    // A first request above 10,000 gets exactly the size asked for.
    POINT* q = view->GetScreenPointBuffer(12000);
    EXPECT_EQ(q[11999].x, 0);
    EXPECT_EQ(view->m_nScreenPointBufferSize, 12000u);
    // The other buffers are untouched by the growth of one.
    EXPECT_EQ(view->m_nPointFBuffer2Size, 0u);
}

TEST(OnlineMap, ScaleLimits)
{
    auto view = NewView(MAP_TYPE_STREET);
    struct Case
    {
        double dAsked, dKept;
        bool bResult;
    };
    // Only a scale that is too coarse makes SetScale return false; one that is too fine is raised
    // to 1/1024 m per pixel and still returns true. The limits themselves are accepted.
    for (const Case& c : {Case{50000, 39135.758, false}, Case{0.0001, 0.0009765625, true}, Case{2.5, 2.5, true},
                          Case{39135.758, 39135.758, true}}) {
        // Cleared on each pass, because the bounds must be marked for recomputing even when the
        // scale was clamped.
        view->m_bBoundsDirty = 0;
        EXPECT_EQ(view->SetScale(c.dAsked), c.bResult) << c.dAsked;
        EXPECT_DOUBLE_EQ(view->GetScale(), c.dKept);
        EXPECT_TRUE(view->m_bBoundsDirty);
    }
}

TEST(OnlineMap, PositionsGoThroughTheEllipsoidalMercatorAndBack)
{
    auto view = NewView(MAP_TYPE_STREET);
    CString strError;
    ASSERT_TRUE(view->SetCenter(38.889, -77.035, strError, __FILE__, __LINE__));
    // World coordinates are Mercator metres: the easting is the radius times the longitude in
    // radians, here about -8,575,497.
    EXPECT_NEAR(view->m_dWorldCenterX, 6378137.0 * -77.035 * std::numbers::pi / 180, 1e-3);
    EXPECT_NEAR(view->m_dWorldCenterY, MercatorNorthing(38.889), 1e-3);
    view->SetScale(2.0);
    const double cx = view->m_nScreenCenterX, cy = view->m_nScreenCenterY;
    double x = 0, y = 0;
    ASSERT_TRUE(view->LatLonToScreen(38.9, -77.0, x, y, strError));
    // 0.035 degrees of longitude is 3,896.2 m, or 1,948.1 pixels at 2 m per pixel.
    EXPECT_NEAR(x, cx + 6378137.0 * 0.035 * std::numbers::pi / 180 / 2.0, 1e-6);
    // Northings grow upwards but screen rows grow downwards, hence the minus sign.
    EXPECT_NEAR(y, cy - (MercatorNorthing(38.9) - MercatorNorthing(38.889)) / 2.0, 1e-6);
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(view->ScreenToLatLon(x, y, dLat, dLon, strError));
    EXPECT_NEAR(dLat, 38.9, 1e-9);
    EXPECT_NEAR(dLon, -77.0, 1e-9);
    view->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 38.889, 1e-9);
    EXPECT_NEAR(dLon, -77.035, 1e-9);

    // World coordinates to screen in the array forms follow the same formula.
    const double xs[] = {view->m_dWorldCenterX + 100}, ys[] = {view->m_dWorldCenterY + 50};
    Gdiplus::PointF out[1];
    ASSERT_TRUE(view->LatLonArraysToScreen(1, xs, ys, out));
    // At 2 m per pixel, 100 m east is 50 pixels to the right and 50 m north is 25 pixels up.
    EXPECT_NEAR(out[0].X, cx + 50, 1e-3);
    EXPECT_NEAR(out[0].Y, cy - 25, 1e-3);
}

TEST(OnlineMap, AcrossTheDateLineTheProjectionRecentresSoEastStaysEast)
{
    auto view = NewView(MAP_TYPE_STREET);
    CString strError;
    ASSERT_TRUE(view->SetCenter(10, 179.5, strError, __FILE__, __LINE__));
    view->SetScale(100);
    double xWest = 0, xEast = 0, y = 0;
    ASSERT_TRUE(view->LatLonToScreen(10, 179.0, xWest, y, strError));
    ASSERT_TRUE(view->LatLonToScreen(10, -179.5, xEast, y, strError));
    // Pixels per degree of longitude at 100 m per pixel, about 1,113.2.
    const double dDegree = 6378137.0 * std::numbers::pi / 180 / 100;
    EXPECT_NEAR(xWest, view->m_nScreenCenterX - 0.5 * dDegree, 1e-6);
    // -179.5 lies one degree east of the centre at 179.5. Without recentring, it would be drawn
    // 359 degrees to the left, almost 400,000 pixels away.
    EXPECT_NEAR(xEast, view->m_nScreenCenterX + dDegree, 1e-6);
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(view->ScreenToLatLon(xEast, y, dLat, dLon, strError));
    EXPECT_NEAR(dLon, -179.5, 1e-9);
}

TEST(OnlineMap, ScaleToTileZoomLevels)
{
    struct Case
    {
        double dScale;
        int nOffset, nZoom;
    };
    // A level z covers the scales whose 1.5-fold lies above 2^(17 - z) and up to 2^(18 - z). So
    // 2/3 gives exactly 1 and stays on level 18, while 0.7 gives 1.05 and falls to 17. The finest
    // scale would reach 27 but is held at 24, and the offset is added after that cap, which is how
    // 26 comes about.
    for (const Case& c : {Case{0.0009765625, 0, 24}, Case{0.1, 0, 20}, Case{0.5, 0, 18}, Case{0.6, 0, 18},
                          Case{2.0 / 3.0, 0, 18}, Case{0.7, 0, 17}, Case{1.0, 0, 17}, Case{1.194, 0, 17},
                          Case{39135.758, 0, 2}, Case{50000, 0, 1}, Case{0.1, 3, 23}, Case{0.0009765625, 2, 26}})
        EXPECT_EQ(CMapView::ScaleToTileZoom(c.dScale, c.nOffset), c.nZoom) << c.dScale << " + " << c.nOffset;
}

TEST(OnlineMap, TileNumbersOnTheWebGrid)
{
    // (180 - 77.035) / 360 x 32768 = 9372.1, rounded down to the column.
    EXPECT_EQ(CMapView::LonToTileX(-77.035, 15), 9372);
    EXPECT_EQ(CMapView::LatToTileY(38.889, 15), 12536);
    for (int z : {1, 5, 15, 20}) {
        SCOPED_TRACE(z);
        // Longitude 180 gives one more than the last column, so a caller must clamp before using
        // it as a tile number.
        EXPECT_EQ(CMapView::LonToTileX(180, z), 1 << z);
        EXPECT_EQ(CMapView::LonToTileX(-180, z), 0);
        // Beyond the grid's edge rows count on outwards; only the callers clamp.
        EXPECT_EQ(CMapView::LatToTileY(85.1, z), z <= 9 ? -1 : static_cast<int>(std::floor(-0.00158145 * (1 << z))));
        // North and south mirror each other about the equator. At level 15, 85.1 gives row -52, so
        // -85.1 gives 32767 + 52 = 32819.
        EXPECT_EQ(CMapView::LatToTileY(-85.1, z), (1 << z) - 1 - CMapView::LatToTileY(85.1, z));
        EXPECT_NEAR(CMapView::TileYToLat(0, z), 85.0511, 1e-4);
        EXPECT_NEAR(CMapView::TileYToLat(1 << z, z), -85.0511, 1e-4);
        EXPECT_DOUBLE_EQ(CMapView::TileXToLon(1 << (z - 1), z), 0);
        // Each column and row holds the edges it starts at.
        const int x = CMapView::LonToTileX(-77.035, z), y = CMapView::LatToTileY(38.889, z);
        EXPECT_LE(CMapView::TileXToLon(x, z), -77.035);
        EXPECT_GT(CMapView::TileXToLon(x + 1, z), -77.035);
        // Rows are counted from the north, so latitude falls as the row number rises and the
        // comparisons run opposite to those for columns.
        EXPECT_GE(CMapView::TileYToLat(y, z), 38.889);
        EXPECT_LT(CMapView::TileYToLat(y + 1, z), 38.889);
    }
}

TEST(OnlineMap, CoverageOfTheUSServices)
{
    struct Case
    {
        const char* pszPlace;
        double dLat, dLon;
        bool bOutside, bAlaska;
    };
    // The places near the borders matter most. Toronto is outside although it lies south of
    // Seattle, so no single northern limit would do. Attu, beyond the date line at 173.18 east, is
    // covered but does not count as Alaska, while Adak does.
    for (const Case& c :
         {Case{"Washington", 38.889, -77.035, false, false}, Case{"Honolulu", 21.3069, -157.8583, false, false},
          Case{"San Juan", 18.4655, -66.1057, false, false}, Case{"Key West", 24.5551, -81.78, false, false},
          Case{"Adak", 51.88, -176.66, false, true}, Case{"Attu", 52.93, 173.18, false, false},
          Case{"Anchorage", 61.2181, -149.9003, false, true}, Case{"Seattle", 47.6062, -122.3321, false, false},
          Case{"Vancouver", 49.2827, -123.1207, true, false}, Case{"Toronto", 43.6532, -79.3832, true, false},
          Case{"Paris", 48.8566, 2.3522, true, false}, Case{"Mexico City", 19.4326, -99.1332, true, false}}) {
        EXPECT_EQ(CMapView::IsOutsideUSCoverage(c.dLat, c.dLon), c.bOutside) << c.pszPlace;
        EXPECT_EQ(CMapView::IsInAlaska(c.dLat, c.dLon), c.bAlaska) << c.pszPlace;
    }
}

// Gives the tests that depend on server zoom tables a known set of them. The tables are stored
// settings, so they outlive a view and have to be removed after each test.
class OnlineZoomTest : public ::testing::Test
{
protected:
    // Every built-in server offers every level, so only the caps by type and place show.
    void SetUp() override
    {
        for (int nCode : {'3', '4', '5', '8', '9'}) {
            const CString strTable = CImageTile::GetMapServerKey(nCode) + _T("\\Zoom");
            for (int z = 1; z <= 24; ++z) {
                CString strZoom;
                strZoom.Format(_T("%d"), z);
                // Each level is an entry named by its number; "1" marks it as offered and "0" as
                // not offered.
                GetPreferenceProfile()->WriteProfileString(strTable, strZoom, _T("1"));
            }
        }
    }
    void TearDown() override
    {
        const SettingsStore::KeyRef app{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel"}};
        // Deletes the whole subtree, which also drops changes made to a table within a test.
        SettingsStore::Instance().DeleteTree(app, {u"Map Server"});
    }
};

TEST_F(OnlineZoomTest, LevelsAreCappedByMapTypeAndPlace)
{
    auto view = NewView(MAP_TYPE_STREET);
    struct Case
    {
        int nCode;
        double dLat, dLon;
        int nZoom;
    };
    // Scale 0.1 asks for level 20, so any lower result is a cap. '?' stops at 16, or 15 in Alaska;
    // '>' and '8' keep 20 in the US but stop at 17 outside it; '=' stops at 18 in both places.
    for (const Case& c :
         {Case{'?', 38.889, -77.035, 16}, Case{'?', 61.2181, -149.9003, 15}, Case{'>', 38.889, -77.035, 20},
          Case{'>', 48.8566, 2.3522, 17}, Case{'>', 43.6532, -79.3832, 17}, Case{'8', 48.8566, 2.3522, 17},
          Case{'8', 38.889, -77.035, 20}, Case{'=', 38.889, -77.035, 18}, Case{'=', 48.8566, 2.3522, 18}})
        EXPECT_EQ(view->GetTileZoomLevel(0.1, c.nCode, 0, c.dLat, c.dLon), c.nZoom) << char(c.nCode) << " " << c.dLat;
    // Below the caps the scale decides.
    EXPECT_EQ(view->GetTileZoomLevel(20.0, '?', 0, 38.889, -77.035), 13);
    // A server whose table stops lower gives its highest level.
    GetPreferenceProfile()->WriteProfileString(CImageTile::GetMapServerKey('5') + _T("\\Zoom"), _T("16"), _T("0"));
    // '?' is looked up in the table stored under '5'. Its cap of 16 is now marked as not offered,
    // so the next lower level is taken, although 17 to 24 are still marked as offered.
    EXPECT_EQ(view->GetTileZoomLevel(0.1, '?', 0, 38.889, -77.035), 15);
}

TEST_F(OnlineZoomTest, WorldSourcesOutsideTheUSFromLevelSix)
{
    auto view = NewView(MAP_TYPE_STREET);
    CString strError;
    struct Case
    {
        double dLat, dLon, dScale;
        int nCode, nExpected;
        bool bOutside;
    };
    // Level 6 needs 1.5 x scale in (2048, 4096]; level 5 in (4096, 8192].
    for (const Case& c : {Case{48.8566, 2.3522, 2000, '?', '9', true}, Case{48.8566, 2.3522, 4000, '?', '?', false},
                          Case{48.8566, 2.3522, 2000, '>', '8', true}, Case{38.889, -77.035, 2000, '?', '?', false},
                          Case{48.8566, 2.3522, 2000, '=', '=', false}}) {
        // Centre and scale must be set before the choice, since ChooseWorldMapType takes neither
        // and works from the view. Scale 2000 gives 3000 and so level 6; 4000 gives 6000 and so
        // level 5, where '?' is kept.
        ASSERT_TRUE(view->SetCenter(c.dLat, c.dLon, strError, __FILE__, __LINE__));
        view->SetScale(c.dScale);
        // Passed by reference: the call replaces the code in place when a world source takes over.
        int nCode = c.nCode;
        bool bOutside = false;
        EXPECT_TRUE(view->ChooseWorldMapType(nCode, bOutside));
        EXPECT_EQ(nCode, c.nExpected) << char(c.nCode) << " " << c.dScale;
        EXPECT_EQ(bOutside, c.bOutside) << char(c.nCode) << " " << c.dScale;
    }
    // The replacement reaches only the caller's variable; the view's own tile code is unchanged.
    EXPECT_EQ(view->m_nTileMapType, '=');
}

TEST(OnlineMap, SnappingMakesTheCentreColumn256PixelsWide)
{
    auto view = NewView(MAP_TYPE_STREET);
    CString strError;
    for (double dLat : {0.0, 38.889, -60.0}) {
        for (double dScale : {0.9, 3.3, 1000.0}) {
            ASSERT_TRUE(view->SetCenter(dLat, 12.3, strError, __FILE__, __LINE__));
            view->SetScale(dScale);
            // At the equator, scale 0.9 belongs to level 17, where a column is 305.75 m wide, so
            // the scale becomes 305.75 / 256 = 1.194. Eastings do not depend on latitude, so the
            // same holds at the other two latitudes.
            view->SnapScaleToTilesOSM();
            // The level is taken from the scale asked for, not the snapped one, so the last check
            // can show that snapping did not move to another level.
            const int z = CMapView::ScaleToTileZoom(dScale, 0);
            const int x = CMapView::LonToTileX(12.3, z);
            double xw = 0, xe = 0, y = 0;
            ASSERT_TRUE(view->LatLonToScreen(dLat, CMapView::TileXToLon(x, z), xw, y, strError));
            ASSERT_TRUE(view->LatLonToScreen(dLat, CMapView::TileXToLon(x + 1, z), xe, y, strError));
            EXPECT_NEAR(xe - xw, 256.0, 1e-6) << dLat << " " << dScale;
            // The snap keeps the tile level.
            EXPECT_EQ(CMapView::ScaleToTileZoom(view->GetScale(), 0), z) << dLat << " " << dScale;
        }
    }
}

TEST(OnlineMap, PendingNoticesAreWrittenOnceAndCounted)
{
    auto view = NewView(MAP_TYPE_STREET);
    view->m_bTopoCoverageWarned = 1;
    view->m_bZoomLevelUnavailable = 1;
    // Matches the two flags set above.
    view->m_nOnlineNoticeCount = 2;
    CString strText;
    view->CheckTopoCoverage(strText);
    EXPECT_EQ(strText,
              _T("Topo maps are not available for this location outside the US\r\nMaximum zoom reached.  Some map ")
              _T("data may not be shown."));
    EXPECT_EQ(view->m_nOnlineNoticeCount, 0);
    // Nothing is pending any more, so a second call must leave the count at 0 and not take it
    // below.
    view->CheckTopoCoverage(strText);
    EXPECT_EQ(view->m_nOnlineNoticeCount, 0);
}

TEST(MapViewObject, ASwitchKeepsTheCentreAndTheGroundResolution)
{
    auto view = NewView();
    CString strError;
    ASSERT_TRUE(view->SetCenter(47.5, 8.25, strError, __FILE__, __LINE__));
    view->SetScale(2e-4);
    const double dMetersPerPixel = view->GetMetersPerPixel();
    ASSERT_TRUE(view->SwitchMapType(MAP_TYPE_AERIAL, 1006));
    double dLat = 0, dLon = 0;
    view->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 47.5, 1e-9);
    EXPECT_NEAR(dLon, 8.25, 1e-9);
    // Online maps then snap to the native scale of the scale's tile level: 0.9 to 1.8 times it.
    const double dRatio = view->GetMetersPerPixel() / dMetersPerPixel;
    // Level 17 shows the range: it takes scales from 0.667 to 1.333 and its native scale is 1.194,
    // so the ratio runs from 1.194 / 1.333 = 0.896 to 1.194 / 0.667 = 1.79.
    EXPECT_GT(dRatio, 0.89);
    EXPECT_LE(dRatio, 1.8);
    ASSERT_TRUE(view->SwitchMapType(MAP_TYPE_WHITE, 1011));
    view->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 47.5, 1e-9);
    // Switching back keeps the snapped resolution; it does not restore the one from before the
    // first switch.
    EXPECT_NEAR(view->GetMetersPerPixel() / dMetersPerPixel, dRatio, 1e-3);
    // The newest switch comes first. Each entry is the type's number, "ln", the second argument of
    // SwitchMapType and a dash.
    EXPECT_EQ(view->m_strMapSwitchHistory, _T("0ln1011-6ln1006-"));
    // -1 changes nothing.
    EXPECT_FALSE(view->SwitchMapType(-1, 5));
    EXPECT_EQ(view->GetMapType(), MAP_TYPE_WHITE);
    // A refused switch leaves no entry.
    EXPECT_EQ(view->m_strMapSwitchHistory, _T("0ln1011-6ln1006-"));
    // The history keeps its newest 255 characters.
    for (int i = 0; i < 40; ++i)
        view->SwitchMapType(i % 2 ? MAP_TYPE_WHITE : MAP_TYPE_STREET, 1000);
    // An entry has at least 8 characters, so 40 switches make 320 or more and the oldest are cut
    // off at the end. The last pass, i = 39, goes to the white map, so its entry leads.
    EXPECT_EQ(view->m_strMapSwitchHistory.GetLength(), 255);
    EXPECT_EQ(view->m_strMapSwitchHistory.Left(8), _T("0ln1000-"));
}

TEST(OnlineMap, ATileCodeChoosesTheMapTypeAndItsBackgroundSection)
{
    auto view = NewView(MAP_TYPE_STREET);
    struct Case
    {
        int nCode, nMapType;
        LPCTSTR pszSection;
    };
    for (const Case& c :
         {Case{'>', MAP_TYPE_AERIAL, _T("Aerial Photo Map")}, Case{'4', MAP_TYPE_AERIAL, _T("Aerial Photo Map")},
          Case{'=', MAP_TYPE_STREET, _T("OpenStreetMap")}, Case{'?', MAP_TYPE_STREET, _T("OpenStreetMap")},
          Case{'9', MAP_TYPE_STREET, _T("OpenStreetMap")}}) {
        SCOPED_TRACE(c.nCode);
        // Planted on each pass, because the waiting requests must be dropped even when the map
        // type stays the same, as from '>' to '4'.
        view->m_mapTileRequests.SetAt(_T("stale"), nullptr);
        EXPECT_TRUE(view->SetTileMapType(c.nCode));
        EXPECT_EQ(view->m_nTileMapType, c.nCode);
        EXPECT_EQ(view->GetMapType(), c.nMapType);
        EXPECT_EQ(view->m_strBasemapSection, c.pszSection);
        // Choosing a tile code also stores the map type for new views, as the map type commands
        // do.
        EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("Map View"), -1), c.nMapType);
        EXPECT_TRUE(view->m_mapTileRequests.IsEmpty());
    }
}
