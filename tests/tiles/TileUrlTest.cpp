// Tile addresses from URL templates, and the tile arithmetic behind their placeholders.
#include "TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/DatumFixtures.h"

#include <cmath>

namespace {

const CString kStreetSection = _T("Map Server\\OpenStreetMap\\0");
// Half the width of the square Web Mercator world in metres, pi times 6378137, so the map runs
// from minus this value to plus this value on both axes.
constexpr double kHalfWorld = 20037508.342789244;

class TileUrlTest : public TileSettingsTest
{
protected:
    // Stores the template in the section the tile code itself names for this map type and zoom,
    // then asks a new tile for its address. The template stays stored until the test ends or a
    // later call for the same section overwrites it.
    static CString Expand(LPCTSTR lpszTemplate, int nMapType, int nZoom, int nX, int nY, int nZone = 0)
    {
        const CString strSection = CImageTile::GetServerSection(nMapType, nZoom, CString());
        Set(strSection, _T("Template"), lpszTemplate);
        ScopedTile tile(nMapType, nZoom, nX, nY, nZone);
        return tile->GetURL();
    }
    // The four numbers of a box placeholder's text.
    static std::vector<double> BoxNumbers(const CString& strBox)
    {
        std::vector<double> numbers;
        std::string text = AfxStringToUtf8(strBox);
        size_t start = 0;
        for (;;) {
            size_t end = text.find("%2C", start);
            // For the last number end is npos, and substr cuts the oversized length down to the
            // rest of the text.
            numbers.push_back(std::stod(text.substr(start, end - start)));
            if (end == std::string::npos)
                return numbers;
            // Steps over the three characters of the escaped comma.
            start = end + 3;
        }
    }
};

TEST_F(TileUrlTest, PlaceholdersTakeTheTilesValues)
{
    struct Case
    {
        LPCTSTR pszTemplate;
        // Some expected values are worked out from these. In the /tms/ row, zoom 3 has 8 rows, so
        // row 1 counted from the south is 7 - 1 = 6. In the #BBOXMSRWMS row a tile is 200 units
        // wide, so x 5 and y 7 give 1000 and 1400, and the opposite edges 1200 and 1600. Zone 17
        // gives 32600 + 17. An unknown placeholder such as #FOO stays as it is.
        int nZoom, nX, nY, nZone;
        LPCTSTR pszUrl;
    } cases[] = {
        {_T("#SUB1234|#SUB123|#SUBABC|[1234]|[123]|[abc]"), 4, 3, 5, 0, _T("1|3|c|1|3|c")},
        {_T("#SCALE/#X/#Y {z}/{x}/{y}"), 7, 12, 34, 0, _T("7/12/34 7/12/34")},
        {_T("#MINUS2SCALE #MINUS1SCALE {zminus2} {zminus1}"), 0, 0, 0, 0, _T("-2 -1 -2 -1")},
        {_T("/tms/#Y/{y}"), 3, 0, 1, 0, _T("/tms/6/6")},
        {_T("zone #Z epsg #WKT_UTM"), 5, 0, 0, 17, _T("zone 17 epsg 32617")},
        {_T("#BBOXMSRWMS"), 10, 5, 7, 0, _T("1000%2C1400%2C1200%2C1600")},
        {_T("#WKT_AUXWEBM #WKT_WEBM #SIZE"), 3, 0, 0, 0, _T("102100 102113 256")},
        {_T("#FOO/#SCALEX"), 2, 0, 0, 0, _T("#FOO/2X")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(c.pszTemplate));
        EXPECT_EQ(Expand(c.pszTemplate, '3', c.nZoom, c.nX, c.nY, c.nZone), c.pszUrl);
    }
}

TEST_F(TileUrlTest, WebMercatorBoxSpansTheTilingBlock)
{
    Set(kStreetSection, _T("Tiling"), _T("2"));
    // A tiling of 2 makes one request cover two tiles of 256 pixels each way.
    EXPECT_EQ(Expand(_T("#SIZE"), '3', 1, 0, 0), _T("512"));
    // Two by two tiles at zoom 1 are the whole square world: west, north, east, south.
    const std::vector<double> box = BoxNumbers(Expand(_T("#BBOXWEBM"), '3', 1, 0, 0));
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[0], -kHalfWorld, 1e-3);
    EXPECT_NEAR(box[1], kHalfWorld, 1e-3);
    EXPECT_NEAR(box[2], kHalfWorld, 1e-3);
    EXPECT_NEAR(box[3], -kHalfWorld, 1e-3);
}

TEST_F(TileUrlTest, FlippedRowsLeaveTheBoxesOnTheStoredRow)
{
    // Both calls use the same tile, so the only difference between the two boxes could come from
    // the flipped row in the second template.
    const std::vector<double> plain = BoxNumbers(Expand(_T("#BBOXWEBM"), '3', 3, 0, 1));
    const CString strFlipped = Expand(_T("/tms/#Y?#BBOXWEBM"), '3', 3, 0, 1);
    // The row turns from 1 into 7 - 1 = 6. The prefix is seven characters long, so the box text
    // starts at index 7.
    EXPECT_EQ(strFlipped.Left(7), _T("/tms/6?"));
    EXPECT_EQ(BoxNumbers(strFlipped.Mid(7)), plain);
    // Row 1 of 8 spans the Mercator band from 3/4 to 1/2 of the half world.
    EXPECT_NEAR(plain[1], kHalfWorld * 0.75, 1e-3);
    EXPECT_NEAR(plain[3], kHalfWorld * 0.5, 1e-3);
}

TEST_F(TileUrlTest, SouthOriginHostsAreSettings)
{
    LPCTSTR pszTemplate = _T("https://south.example.test/#SCALE/#X/#Y.png");
    EXPECT_EQ(Expand(pszTemplate, '3', 3, 2, 1), _T("https://south.example.test/3/2/1.png"));
    // Only number 2 is written, so the lookup must not depend on a host number 1 being there.
    Set(_T("Map Server"), _T("South Origin Host 2"), _T("south.example.test"));
    EXPECT_EQ(Expand(pszTemplate, '3', 3, 2, 1), _T("https://south.example.test/3/2/6.png"));
    // Matched as the host followed by "/", not as any text that begins like it.
    EXPECT_EQ(Expand(_T("https://south.example.test.other/#SCALE/#X/#Y.png"), '3', 3, 2, 1),
              _T("https://south.example.test.other/3/2/1.png"));
}

TEST_F(TileUrlTest, AlaskanTopoTilesUseTheAlaskaLayer)
{
    LPCTSTR pszTemplate = _T("https://topo.example.test/caltopo/topo/#SCALE/#X/#Y.png");
    const int nZoom = 10;
    // The tile is derived from a position, and the next check confirms that its north-west corner
    // still counts as Alaska after rounding down to whole tiles.
    const int nX = CImageTile::LonToTileX(-150.0, nZoom), nY = CImageTile::LatToTileY(64.0, nZoom);
    EXPECT_TRUE(CImageTile::IsInAlaska(CImageTile::TileYToLat(nY, nZoom), CImageTile::TileXToLon(nX, nZoom)));
    // The layer changes for map type '5' only; type '9' keeps the template's path for the very
    // same tile.
    EXPECT_GE(Expand(pszTemplate, '5', nZoom, nX, nY).Find(_T("/ctak/topo/")), 0);
    EXPECT_GE(Expand(pszTemplate, '9', nZoom, nX, nY).Find(_T("/caltopo/topo/")), 0);
    // Denver is not in Alaska.
    const int nDenverX = CImageTile::LonToTileX(-105.0, nZoom), nDenverY = CImageTile::LatToTileY(39.7, nZoom);
    EXPECT_GE(Expand(pszTemplate, '5', nZoom, nDenverX, nDenverY).Find(_T("/caltopo/topo/")), 0);
}

TEST_F(TileUrlTest, EmptyTemplateGivesAnEmptyAddress)
{
    EXPECT_TRUE(Expand(_T(""), '3', 4, 1, 1).IsEmpty());
}

TEST_F(TileUrlTest, AuxiliarySphereBoxIsCloseToTheEllipsoidalOne)
{
    AfxTestEnsureDatumTable();
    const std::vector<double> webm = BoxNumbers(Expand(_T("#BBOXWEBM"), '6', 12, 1200, 1500));
    const std::vector<double> aux = BoxNumbers(Expand(_T("#BBOXAUXWEBM"), '6', 12, 1200, 1500));
    ASSERT_EQ(aux.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The wide tolerance of 30 km catches only gross errors such as swapped edges or a wrong
        // sign.
        EXPECT_NEAR(aux[i], webm[i], 30000.0) << i;
    }
    // Longitudes are the same on both datums; latitudes move towards the sphere's.
    EXPECT_NEAR(aux[0], webm[0], 1.0);
    // Without a real difference here, both placeholders could be running the same calculation and
    // the checks above would still pass.
    EXPECT_GT(std::fabs(aux[1] - webm[1]), 1.0);
}

TEST(TileArithmetic, WorkedValues)
{
    EXPECT_DOUBLE_EQ(CImageTile::TileXToLon(0, 5), -180.0);
    // Zoom 5 has 32 columns, so column 16 starts at 16 / 32 * 360 - 180 = 0 degrees.
    EXPECT_DOUBLE_EQ(CImageTile::TileXToLon(16, 5), 0.0);
    EXPECT_NEAR(CImageTile::TileYToLat(0, 3), 85.0511287798, 1e-9);
    EXPECT_NEAR(CImageTile::TileYToLat(4, 3), 0.0, 1e-12);
    double dX = 0, dY = 0;
    CImageTile::LatLonToWebMercator(0.0, 180.0, dX, dY);
    EXPECT_NEAR(dX, kHalfWorld, 1e-6);
    EXPECT_NEAR(dY, 0.0, 1e-9);
    CImageTile::LatLonToWebMercator(85.0511287798, 0.0, dX, dY);
    EXPECT_NEAR(dY, kHalfWorld, 1.0);
    // (180 - 77.035) / 360 * 32768 is about 9372.1, and the fraction is dropped.
    EXPECT_EQ(CImageTile::LonToTileX(-77.035, 15), 9372);
    EXPECT_EQ(CImageTile::LatToTileY(38.889, 15), 12536);
    const float xs[] = {0, 10, 10, 0}, ys[] = {0, 0, 10, 10};
    EXPECT_TRUE(CImageTile::PointInPolygon(4, xs, ys, 5, 5));
    EXPECT_FALSE(CImageTile::PointInPolygon(4, xs, ys, 15, 5));
}

} // namespace
