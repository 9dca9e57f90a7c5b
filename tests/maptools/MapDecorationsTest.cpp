// The readable steps of the map scale (grid spacings and scale-bar lengths in every unit)
// and the scale bar drawn on the screen and on a printed page.
#include "catalogue/DynamicFormats.h"
#include "document/DocumentTestSupport.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Datum.h"
#include "geodesy/Locations.h"
#include "mapview/MapView.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionUTM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class MapDecorationsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetSettingInt(_T("Map"), _T("Grid Lines"), 3);
        SetSettingInt(_T("Units"), _T("Distance"), 0);
        SetSettingInt(_T("Toolbar"), _T("Print"), 0);
        SetSettingInt(_T("Map"), _T("Magnetic North Lines"), 0);
    }
    void TearDown() override
    {
        SetSettingInt(_T("Map"), _T("Grid Lines"), 3);
        SetSettingInt(_T("Units"), _T("Distance"), 0);
        DocumentTest::TearDown();
    }
};

TEST_F(MapDecorationsTest, ScaleBarLengthsAreReadableStepsOfTheUsersUnit)
{
    struct Case
    {
        int nUnit;
        double dMetersPerPixel;
        double dNumber;
        const char* pszUnit;
        double dMeters;
    };
    for (const Case& c : {
             Case{4, 1.0, 50, "m", 50},
             Case{5, 20.0, 1, "km", 1000},
             Case{4, 0.001, 5, "cm", 0.05},
             Case{4, 1e6, 4000, "km", 4e6},
             Case{0, 1.0, 200, "ft", 200 * 0.3048},
             Case{2, 1.0, 50, "yards", 150 * 0.3048},
             Case{3, 10.0, 0.25, "mi", 1320 * 0.3048},
             Case{0, 0.001, 3, "in", 0.25 * 0.3048},
             Case{0, 0.008, 1, "ft", 0.3048},
             Case{0, 0.02, 3, "ft", 3 * 0.3048},
             Case{1, 1.0, 200, "ft", 200 * 0.3048},
             Case{1, 10.0, 0.25, "n mi", 0.25 * 1851.9648},
             Case{1, 1e5, 4000, "n mi", 4000 * 1851.9648},
         }) {
        SetSettingInt(_T("Units"), _T("Distance"), c.nUnit);
        double dMeters = 0, dNumber = 0;
        CString strUnit;
        CMapView map;
        map.GetScaleBarLength(c.dMetersPerPixel, dMeters, dNumber, strUnit);
        EXPECT_EQ(dNumber, c.dNumber) << c.nUnit << " at " << c.dMetersPerPixel;
        EXPECT_EQ(Name(strUnit), c.pszUnit) << c.nUnit << " at " << c.dMetersPerPixel;
        EXPECT_NEAR(dMeters, c.dMeters, 1e-6 * c.dMeters) << c.nUnit << " at " << c.dMetersPerPixel;
    }
}

TEST_F(MapDecorationsTest, GridSpacingsFollowTheScaleAndTheDensity)
{
    struct Case
    {
        int nDensity;
        double dProjected;
        double dDecimal;
        double dMinutes;
    };
    // 0.5 units per pixel, and 0.004 degrees per 150 pixels.
    for (const Case& c : {Case{3, 100, 0.01, 2.0 / 60}, Case{1, 500, 0.05, 5.0 / 60}, Case{5, 20, 0.002, 1.0 / 120},
                          Case{0, 0, 0, 0}}) {
        SetSettingInt(_T("Map"), _T("Grid Lines"), c.nDensity);
        EXPECT_EQ(CMapView::GetGridSpacing(0.5), c.dProjected) << c.nDensity;
        EXPECT_DOUBLE_EQ(CMapView::GetLatLonGridSpacing(0.004, true), c.dDecimal) << c.nDensity;
        EXPECT_DOUBLE_EQ(CMapView::GetLatLonGridSpacing(0.004, false), c.dMinutes) << c.nDensity;
    }
    SetSettingInt(_T("Map"), _T("Grid Lines"), 3);
    EXPECT_EQ(CMapView::GetGridSpacing(5.0), 1000.0);
    EXPECT_EQ(CMapView::GetLatLonGridSpacing(20.0, true), 60.0);
    EXPECT_EQ(CMapView::GetLatLonGridSpacing(45.0, true), 0.0);
    EXPECT_EQ(CMapView::GetLatLonGridSpacing(60.0, false), 0.0);
}

class ScaleBarPixelTest : public MapDecorationsTest
{
protected:
    void SetUp() override
    {
        MapDecorationsTest::SetUp();
        SetSettingInt(_T("Units"), _T("Distance"), 4);
        map = std::make_unique<CMapView>();
        CString strError;
        ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScreenCenter(300, 100);
    }
    // Dark pixels of a column between two rows (a smoothed line of one pixel is dark grey).
    static int DarkInColumn(Gdiplus::Bitmap& bitmap, int x, int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y) {
            Gdiplus::Color colour;
            bitmap.GetPixel(x, y, &colour);
            n += colour.GetR() < 140 && colour.GetG() < 140 && colour.GetB() < 140;
        }
        return n;
    }
    std::unique_ptr<CMapView> map;
};

TEST_F(ScaleBarPixelTest, TheScreenBarIsABracketOneReadableLengthLong)
{
    // Scale so that a pixel is about a metre: the bar is 50 m, 50 pixels give or take.
    map->SetScale(map->GetScale() / map->GetMetersPerPixelHorz());
    Gdiplus::Bitmap bitmap(600, 200, Gdiplus::PixelFormat32bppARGB);
    {
        std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
        g->Clear(Gdiplus::Color(0xFFC0C0C0));
        const Gdiplus::RectF area(0, 0, 600, 189);
        map->DrawScaleBar(false, g.get(), nullptr, &area, nullptr, false, 3780.0);
    }
    const int top = 189 - 20, bottom = top + 7;
    const int right = 40 + static_cast<int>(50.0 / map->GetMetersPerPixelHorz());
    // Both ends stand from the top to the bottom, the bottom edge joins them.
    EXPECT_GE(DarkInColumn(bitmap, 40, top + 1, bottom), 5);
    EXPECT_GE(DarkInColumn(bitmap, right, top + 1, bottom), 5);
    EXPECT_GE(DarkInColumn(bitmap, 60, bottom - 1, bottom + 1), 1);
    // Beyond the right end nothing is drawn.
    EXPECT_EQ(DarkInColumn(bitmap, right + 6, top + 4, bottom + 1), 0);
    // The label sits on a white patch over the top edge, in the middle.
    Gdiplus::Color colour;
    bitmap.GetPixel(40 + 2, top, &colour);
    EXPECT_EQ(colour.GetValue(), 0xFFC0C0C0u);
    int nWhite = 0;
    for (int x = 45; x < right - 5; ++x) {
        bitmap.GetPixel(x, top - 3, &colour);
        nWhite += colour.GetValue() == 0xFFFFFFFFu;
    }
    EXPECT_GT(nWhite, 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ScaleBarPixelTest, APrintedBarTakesAsManySegmentsAsFitWithItsCaption)
{
    map->SetScale(map->GetScale() / map->GetMetersPerPixelHorz());
    // 600 pixels at 50-pixel segments: at most 540, so 10 segments.
    Gdiplus::Bitmap bitmap(600, 200, Gdiplus::PixelFormat32bppARGB);
    {
        std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
        g->Clear(Gdiplus::Color(0xFFC0C0C0));
        const Gdiplus::RectF area(0, 0, 600, 200);
        map->DrawScaleBar(false, g.get(), nullptr, &area, nullptr, true, 3780.0);
    }
    const double s = 50.0 / map->GetMetersPerPixelHorz();
    const int width = static_cast<int>(10 * s), left = (600 - width) / 2, top = 68;
    Gdiplus::Color colour;
    // The bar is white inside its outline, the first segment's tenths alternate.
    bitmap.GetPixel(left + static_cast<int>(s * 1.5), top + 2, &colour);
    EXPECT_EQ(colour.GetValue(), 0xFFFFFFFFu);
    EXPECT_GE(DarkInColumn(bitmap, left + static_cast<int>(s / 20), top + 2, top + 5), 1);
    EXPECT_EQ(DarkInColumn(bitmap, left + static_cast<int>(s * 3 / 20), top + 1, top + 2), 0);
    // A segment more would not have fitted: the bar ends where ten end.
    bitmap.GetPixel(left + width + 3, top + 3, &colour);
    EXPECT_EQ(colour.GetValue(), 0xFFC0C0C0u);
    // The caption's white band below the bar, around the middle.
    int nWhite = 0;
    for (int x = 250; x < 350; ++x) {
        bitmap.GetPixel(x, top + 14, &colour);
        nWhite += colour.GetValue() == 0xFFFFFFFFu;
    }
    EXPECT_GT(nWhite, 20);
    EXPECT_EQ(Name(map->GetScaleCaption(nullptr, 23999.6)), "Scale: 1 : 24000.");
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

TEST(NorthArrowTest, AnglesAreWidenedCutAndSpreadAndLabelledToTheMinute)
{
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    struct Case
    {
        double G, M; // degrees
        double g, m; // drawn, degrees
        bool bSide;
    };
    for (const Case& c : {
             Case{1, 2, 4, 8, true},    // spread to 4 and 8, the declination's label to the right
             Case{5, -3, 5, -4, false}, // opposite sides: no spreading
             Case{0, 5, 4, 8, true},    // no grid line counts as 4
             Case{0, 12, 4, 12, true},
             Case{0, -30, 4, -20, false}, // cut to 20 west
             Case{0, -2, 4, -4, false},
         }) {
        double g = 0, m = 0;
        bool bSide = false;
        CMapView::GetNorthArrowAngles(c.G * kDeg, c.M * kDeg, g, m, bSide);
        EXPECT_NEAR(g / kDeg, c.g, 1e-9) << c.G << " " << c.M;
        EXPECT_NEAR(m / kDeg, c.m, 1e-9) << c.G << " " << c.M;
        EXPECT_EQ(bSide, c.bSide) << c.G << " " << c.M;
    }
    struct Text
    {
        double dDegrees;
        const char* pszText;
    };
    for (const Text& t :
         {Text{12.5, "12\u00B030'"}, Text{0.999, " 1\u00B000'"}, Text{-30, "30\u00B000'"}, Text{10.2, "10\u00B012'"}}) {
        EXPECT_EQ(U8(CMapView::FormatDegreesMinutes(t.dDegrees)), t.pszText) << t.dDegrees;
    }
}

TEST_F(ScaleBarPixelTest, APrintedPageCarriesItsNorthArrowAtTheRightOfTheLegend)
{
    map->SetScale(map->GetScale() / map->GetMetersPerPixelHorz());
    Gdiplus::Bitmap bitmap(600, 200, Gdiplus::PixelFormat32bppARGB);
    double dWidth = 0.0;
    {
        std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
        g->Clear(Gdiplus::Color(0xFFFFFFFF));
        const Gdiplus::RectF area(0, 0, 600, 200);
        dWidth = map->DrawNorthArrow(100.0, false, g.get(), nullptr, &area, nullptr, true, 3780.0);
    }
    EXPECT_EQ(dWidth, 80.0);
    // The box is 80 x 90 left of the 100 already used; true north stands up from the middle
    // of its bottom edge, and nothing is drawn outside the box.
    const int x0 = 600 - 100 - 80 + 40;
    EXPECT_GE(DarkInColumn(bitmap, x0, 200 - 70, 200 - 5), 40);
    EXPECT_EQ(DarkInColumn(bitmap, 600 - 100 - 85, 0, 199), 0);
    EXPECT_EQ(DarkInColumn(bitmap, 600 - 95, 0, 199), 0);
    EXPECT_TRUE(reports.empty());
}

// The lengths of the diagram grow with the dots per inch of the page: on a 600-dpi page the
// leader, the gap above it and the strip of the bearing reference are as long, to the eye,
// as on the screen.
TEST_F(ScaleBarPixelTest, TheNorthArrowsLengthsGrowWithThePagesDotsPerInch)
{
    CDC page;
    ASSERT_TRUE(page.CreateDC(nullptr, _T("PDF File"), nullptr, nullptr));
    ASSERT_EQ(page.GetDeviceCaps(LOGPIXELSY), 600);
    SetSettingInt(_T("Units"), _T("Magnetic"), 3);
    app.GetPreferences().SetCustomDeclination(-10.0);
    map->SetScale(map->GetScale() / map->GetMetersPerPixelHorz());
    for (const double k : {1.0, page.GetDeviceCaps(LOGPIXELSY) / 96.0}) {
        SCOPED_TRACE(k);
        map->m_dDpiScale = k;
        const int W = static_cast<int>(80 * k), H = static_cast<int>(90 * k);
        Gdiplus::Bitmap bitmap(W, H, Gdiplus::PixelFormat32bppARGB);
        {
            std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
            g->Clear(Gdiplus::Color(0xFFFFFFFF));
            const Gdiplus::RectF area(0, 0, static_cast<Gdiplus::REAL>(W), static_cast<Gdiplus::REAL>(H));
            EXPECT_EQ(map->DrawNorthArrow(0.0, false, g.get(), nullptr, &area, nullptr, true, 3780.0), 80 * k);
        }
        auto level = [&](int x, int y) {
            Gdiplus::Color colour;
            bitmap.GetPixel(x, y, &colour);
            return std::min({colour.GetR(), colour.GetG(), colour.GetB()});
        };
        // The declination's leader is the longest level line: 30 long.
        int nLongest = 0, nLeaderRow = 0, nLeaderLeft = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0, nRun = 0; x < W; ++x) {
                nRun = level(x, y) < 200 ? nRun + 1 : 0;
                if (nRun > nLongest) {
                    nLongest = nRun;
                    nLeaderRow = y;
                    nLeaderLeft = x - nRun + 1;
                }
            }
        }
        EXPECT_NEAR(nLongest, 30 * k, 2 + k);
        // West declination: its text starts at the leader's left end, 3 above it.
        int nTextBottom = -1;
        for (int y = nLeaderRow - 2; y >= 0 && nTextBottom < 0; --y)
            for (int x = nLeaderLeft; x < nLeaderLeft + 15 * k; ++x)
                if (level(x, y) < 160)
                    nTextBottom = y;
        ASSERT_GE(nTextBottom, 0);
        EXPECT_GE(nLeaderRow - nTextBottom, 3 * k);
        EXPECT_LT(nLeaderRow - nTextBottom, 15 * k);
        // "Bearings are Custom" sits on its strip, 18 above the base, right of the arrow.
        int nTop = H, nBottom = -1;
        for (int y = 0; y < H; ++y)
            for (int x = static_cast<int>(W / 2 + 15 * k); x < W / 2 + 35 * k; ++x)
                if (level(x, y) < 160) {
                    nTop = std::min(nTop, y);
                    nBottom = std::max(nBottom, y);
                }
        ASSERT_GE(nBottom, 0);
        EXPECT_GE(nTop, H - (23 + 1) * k - 1);
        EXPECT_LE(nBottom, H - (13 - 1) * k + 1);
    }
    SetSettingInt(_T("Units"), _T("Magnetic"), 0);
    app.GetPreferences().SetCustomDeclination(0.0);
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

TEST_F(MapDecorationsTest, GridLabelsNameTheirLinesInTheGridsOwnForm)
{
    CProjectionUTM mgrs(GetDatumWGS84(), kUTMStyleMGRS, 18, true);
    CProjectionUTM utm(GetDatumWGS84(), kUTMStyleMeters, 18, true);
    CProjectionEquirectangular dd(GetDatumWGS84(), kLatLonStyleDD);
    CProjectionEquirectangular dmm(GetDatumWGS84(), kLatLonStyleDMM);
    struct Case
    {
        CProjection* pProjection;
        double v, s;
        const char* pszText;
    };
    for (const Case& c : {
             Case{&mgrs, 512000, 1000, "12"},
             Case{&mgrs, 512300, 100, "123"},
             Case{&mgrs, 512340, 10, "1234"},
             Case{&mgrs, 4512000, 5000, "12"}, // a divisor above 1000 counts as 1000
             Case{&utm, 4512000, 1000, "4512000"},
             Case{&utm, 4512000.25, 0.5, "4512000.2"},
             Case{&dd, -77.03, 0.01, "77.03\u00B0"},
             Case{&dd, -77.035, 0.005, "77.035\u00B0"},
             Case{&dd, 38.0, 5, "38\u00B0"},
             Case{&dmm, 38.5, 0.25, "38\u00B0 30'"},
             Case{&dmm, 38.0, 2, "38\u00B0"},
         }) {
        EXPECT_EQ(U8(CMapView::FormatGridLabel(c.pProjection, c.v, c.s)), c.pszText) << c.v << " at " << c.s;
    }
}

TEST_F(ScaleBarPixelTest, TheScreenGridHasLinesAtItsSpacingAndLabelsOnAWhiteFrame)
{
    // A ten-thousandth of a degree per pixel: 150 pixels span 0.015 degrees, a grid of 0.05
    // degrees, 500 pixels.
    map->SetScale(1e-4);
    CString strError;
    ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 600, 200), strError));
    CProjectionEquirectangular dd(GetDatumWGS84(), kLatLonStyleDD);
    double dSpacing = 0;
    ASSERT_TRUE(map->GetGridStep(&dd, false, dSpacing));
    EXPECT_DOUBLE_EQ(dSpacing, 0.05);
    Gdiplus::Bitmap bitmap(600, 200, Gdiplus::PixelFormat32bppARGB);
    {
        std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
        g->Clear(Gdiplus::Color(0xFFC0C0C0));
        const Gdiplus::RectF area(0, 0, 600, 200);
        EXPECT_TRUE(map->DrawGrid(true, g.get(), nullptr, &area, false, &dd));
        map->DrawGridLabels(false, g.get(), nullptr, &area, &area, &dd, false);
    }
    auto yellow = [&](int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetR() > 200 && c.GetG() > 200 && c.GetB() < 80;
    };
    auto white = [&](int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue() == 0xFFFFFFFFu;
    };
    // The meridian 0 and the equator through the centre; no other line.
    EXPECT_TRUE(yellow(300, 60) || yellow(299, 60) || yellow(301, 60));
    EXPECT_TRUE(yellow(150, 100) || yellow(150, 99) || yellow(150, 101));
    EXPECT_FALSE(yellow(400, 60));
    // The white frame around the map with dark label text in it, the map inside it untouched.
    EXPECT_TRUE(white(2, 150));
    EXPECT_TRUE(white(597, 5));
    int nDark = 0;
    for (int x = 280; x < 320; ++x)
        for (int y = 0; y < 11; ++y) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            nDark += c.GetR() < 120;
        }
    EXPECT_GT(nDark, 5);
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

TEST_F(ScaleBarPixelTest, OnlyAMilitaryGridFormatGetsTheReferenceBoxInTheCorner)
{
    if (GetDynamicFormatCount() == 0)
        BuildDynamicFormats();
    struct Case
    {
        UINT nStyle;
        double dWidth;
        const char* pszStyle;
    };
    for (const Case& c : {Case{LocationCode("mgrs"), 90.0, "mgrs"}, Case{LocationCode("usng"), 90.0, "usng"},
                          Case{LocationCode("utm"), 0.0, "utm"}}) {
        CCoordinateFormat format(u"World", FindDynamicFormat(LocationCode("utm"), c.nStyle), GetDatumWGS84());
        Gdiplus::Bitmap bitmap(600, 200, Gdiplus::PixelFormat32bppARGB);
        double dWidth = 0.0;
        {
            std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
            g->Clear(Gdiplus::Color(0xFFC0C0C0));
            const Gdiplus::RectF area(0, 0, 600, 200);
            dWidth = map->DrawUSNG(0.0, false, g.get(), nullptr, &area, &format, false, 0.0);
        }
        EXPECT_EQ(dWidth, c.dWidth) << c.pszStyle;
        Gdiplus::Color colour;
        bitmap.GetPixel(555, 115, &colour);
        EXPECT_EQ(colour.GetValue() == 0xFFFFFFFFu, c.dWidth > 0) << c.pszStyle;
        // Its text: dark pixels in the square identifier's row, none left of the box.
        if (c.dWidth > 0) {
            int nDark = 0;
            for (int x = 520; x < 590; ++x)
                nDark += DarkInColumn(bitmap, x, 150, 160);
            EXPECT_GT(nDark, 10);
            EXPECT_EQ(DarkInColumn(bitmap, 505, 100, 199), 0);
        }
    }
    EXPECT_TRUE(reports.empty());
}

} // namespace
