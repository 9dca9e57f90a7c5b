// Tile addresses: the URL template of a tile's map type with its placeholders filled in, and
// the web-Mercator tile arithmetic behind them.
#include "afx/AfxProfile.h"
#include "foundation/Preferences.h"
#include "geodesy/Datum.h"
#include "projections/ProjectionEquirectangular.h"
#include "tiles/ImageTile.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace {

// Builds a tile's address from the template of its map type: GetURL works out the corners of the
// tile or block, prepares a value for each placeholder and replaces them in a fixed order. The
// static converters behind it go between degrees, tile positions at a zoom and web-Mercator
// metres. Columns count eastwards from longitude -180 and rows southwards from the northern edge,
// unless the template belongs to a server that counts rows from the south. Topo tiles in Alaska
// get a last change of path.
constexpr double kEarthRadius = 6378137.0;

// Corners in hundred-thousandths of a degree, the scale IsInAlaska applies to its point: -18000000
// is -180 degrees. Entries at the same position in both arrays form one corner, so the arrays must
// stay equally long.
const float kAlaskaLon[] = {-18000000, -16808260, -15299611, -14603310, -13616885, -12823876, -12752957,
                            -13823196, -13823196, -15583288, -16924312, -17672190, -17414300, -18000000};
const float kAlaskaLat[] = {5008143, 5149955, 5504483, 5729018, 5366611, 5367365, 5652517,
                            6325792, 7094119, 7331745, 6986801, 6085983, 5487993, 5376828};

CString Number(long long nValue)
{
    CString strText;
    strText.Format(_T("%I64d"), nValue);
    return strText;
}

CString WebMercatorBox(double dLat0, double dLon0, double dLat1, double dLon1)
{
    double dX0 = 0, dY0 = 0, dX1 = 0, dY1 = 0;
    CImageTile::LatLonToWebMercator(dLat0, dLon0, dX0, dY0);
    CImageTile::LatLonToWebMercator(dLat1, dLon1, dX1, dY1);
    CString strBox;
    // Each %%2C comes out as %2C, a comma escaped for use in a query.
    strBox.Format(_T("%.8f%%2C%.8f%%2C%.8f%%2C%.8f"), dX0, dY0, dX1, dY1);
    return strBox;
}

void ToWebMercatorSphere(CProjection& sphere, double& dLat, double& dLon)
{
    double dSphereLon = dLon, dSphereLat = dLat;
    sphere.FromLatLonCode(dLat, dLon, dSphereLon, dSphereLat);
    dLat = dSphereLat;
    dLon = dSphereLon;
}

} // namespace

double CImageTile::TileXToLon(double dX, int nZoom)
{
    // At zoom 2 the globe is 4 columns wide, so x = 1 gives 1 / 4 * 360 - 180 = -90, the western
    // edge of that column.
    return dX / std::ldexp(1.0, nZoom) * 360.0 - 180.0;
}

double CImageTile::TileYToLat(double dY, int nZoom)
{
    // Undoes the Mercator stretch. Row 0 gives n = pi and a latitude of about 85.05, the northern
    // limit of the tiles; half the row count gives n = 0, the equator.
    const double n = std::numbers::pi - 2.0 * std::numbers::pi * dY / std::ldexp(1.0, nZoom);
    return 180.0 / std::numbers::pi * std::atan(0.5 * (std::exp(n) - std::exp(-n)));
}

void CImageTile::LatLonToWebMercator(double dLat, double dLon, double& dX, double& dY)
{
    const double dPhi = dLat * std::numbers::pi / 180.0;
    dX = kEarthRadius * dLon * std::numbers::pi / 180.0;
    // Grows without bound towards the poles, where the fraction or its logarithm breaks down, so
    // the latitude must lie strictly between -90 and 90.
    dY = kEarthRadius / 2.0 * std::log((1.0 + std::sin(dPhi)) / (1.0 - std::sin(dPhi)));
}

int CImageTile::LonToTileX(double dLon, int nZoom)
{
    // floor rather than the cast alone, so a longitude just west of -180 gives -1 and not 0. At
    // zoom 2, longitude 10 gives 190 / 360 * 4 = 2.11, column 2. Nothing is clamped: 180 gives 4,
    // one past the last column.
    return static_cast<int>(std::floor((dLon + 180.0) / 360.0 * std::ldexp(1.0, nZoom)));
}

int CImageTile::LatToTileY(double dLat, int nZoom)
{
    const double dPhi = dLat * std::numbers::pi / 180.0;
    return static_cast<int>(std::floor((1.0 - std::log(std::tan(dPhi) + 1.0 / std::cos(dPhi)) / std::numbers::pi) /
                                       2.0 * std::ldexp(1.0, nZoom)));
}

bool CImageTile::PointInPolygon(int nCount, const float* pXs, const float* pYs, float fX, float fY)
{
    bool bInside = false;
    for (int i = 0, j = nCount - 1; i < nCount; j = i++) {
        // Each edge that crosses the point's height to its right flips the answer, so an odd
        // number of crossings means inside. The first test also rules out level edges, for which
        // the division would be by zero.
        if ((pYs[i] > fY) != (pYs[j] > fY) && fX < (pXs[j] - pXs[i]) * (fY - pYs[i]) / (pYs[j] - pYs[i]) + pXs[i])
            bInside = !bInside;
    }
    return bInside;
}

bool CImageTile::IsInAlaska(double dLat, double dLon)
{
    return PointInPolygon(static_cast<int>(std::size(kAlaskaLon)), kAlaskaLon, kAlaskaLat,
                          static_cast<float>(dLon * 100000.0), static_cast<float>(dLat * 100000.0));
}

bool CImageTile::IsSouthOriginTemplate(const CString& strTemplate)
{
    if (strTemplate.Find(_T("/tms/")) >= 0)
        return true;
    for (LPCTSTR lpszValue : {_T("South Origin Host 1"), _T("South Origin Host 2")}) {
        CString strHost = GetPreferenceProfile()->GetProfileString(_T("Map Server"), lpszValue, CString());
        strHost.Trim();
        // An empty setting must be skipped, as the search would then be for "/" alone and match
        // practically every address.
        if (!strHost.IsEmpty() && strTemplate.Find(strHost + _T("/")) >= 0)
            return true;
    }
    return false;
}

CString CImageTile::GetURL()
{
    AssertValid(this);
    CString strUrl = GetTemplate(m_nMapType);
    if (strUrl.IsEmpty())
        return strUrl;

    const int t = GetTiling(m_nMapType, m_nZoom);
    const int nSize = GetTileSize(m_nMapType, m_nZoom);
    const long long x = m_nX, y = m_nY, z = m_nZoom;
    // The server number depends only on the position, so a tile keeps the same host on each
    // request. For x = 5 and y = 6 the sum 11 gives 4 of four, 3 of three and the letter 'c'.
    const CString s4 = Number((x + y) % 4 + 1);
    const CString s3 = Number((x + y) % 3 + 1);
    const CString sabc(static_cast<TCHAR>('a' + (x + y) % 3));
    // The zoom limits keep the shift in the next line within range. Counted from the south, row 2
    // at zoom 3 becomes 8 - 2 - 1 = 5.
    const bool bFlip = m_nZoom >= 0 && m_nZoom <= 30 && IsSouthOriginTemplate(strUrl);
    const long long nRow = bFlip ? (1LL << m_nZoom) - y - 1 : y;
    const double m = 0.25 * std::ldexp(1.0, m_nZoom - 8);

    const double dLat0 = TileYToLat(m_nY, m_nZoom), dLon0 = TileXToLon(m_nX, m_nZoom);
    // The far corner lies t tiles on, so one request covers the whole block; #SIZE is multiplied
    // by t to match.
    const double dLat1 = TileYToLat(m_nY + t, m_nZoom), dLon1 = TileXToLon(m_nX + t, m_nZoom);

    CString strUtmBox;
    strUtmBox.Format(_T("%I64d%%2C%I64d%%2C%I64d%%2C%I64d"), static_cast<long long>(200 * x * m),
                     static_cast<long long>(200 * y * m), static_cast<long long>(200 * (x + 1) * m),
                     static_cast<long long>(200 * (y + 1) * m));
    const CString strWebMercatorBox = WebMercatorBox(dLat0, dLon0, dLat1, dLon1);
    CString strAuxBox;
    // The projection is set up only if the template asks for this box; otherwise strAuxBox stays
    // empty and its placeholder has nothing to replace.
    if (strUrl.Find(_T("#BBOXAUXWEBM")) >= 0) {
        CProjectionEquirectangular sphere(GetDatumWebMercatorSphere(), kLatLonStyleDD);
        double dSLat0 = dLat0, dSLon0 = dLon0, dSLat1 = dLat1, dSLon1 = dLon1;
        ToWebMercatorSphere(sphere, dSLat0, dSLon0);
        ToWebMercatorSphere(sphere, dSLat1, dSLon1);
        strAuxBox = WebMercatorBox(dSLat0, dSLon0, dSLat1, dSLon1);
    }

    // Applied from top to bottom, so a longer name must come before one it begins with: were
    // #SUB123 replaced first, #SUB1234 would leave a stray 4.
    const struct
    {
        LPCTSTR pszPlaceholder;
        CString strValue;
    } replacements[] = {
        {_T("#SUB1234"), s4},
        {_T("#SUB123"), s3},
        {_T("#SUBABC"), sabc},
        {_T("[1234]"), s4},
        {_T("[123]"), s3},
        {_T("[abc]"), sabc},
        {_T("#SCALE"), Number(z)},
        {_T("#X"), Number(x)},
        {_T("#Y"), Number(nRow)},
        {_T("{z}"), Number(z)},
        {_T("#MINUS2SCALE"), Number(z - 2)},
        {_T("#MINUS1SCALE"), Number(z - 1)},
        {_T("{zminus2}"), Number(z - 2)},
        {_T("{zminus1}"), Number(z - 1)},
        {_T("{x}"), Number(x)},
        {_T("{y}"), Number(nRow)},
        {_T("#Z"), Number(m_nZone)},
        {_T("#SIZE"), Number(static_cast<long long>(nSize) * t)},
        {_T("#BBOXMSRWMS"), strUtmBox},
        {_T("#BBOXAUXWEBM"), strAuxBox},
        {_T("#BBOXWEBM"), strWebMercatorBox},
        {_T("#WKT_UTM"), Number(32600LL + m_nZone)},
        {_T("#WKT_AUXWEBM"), _T("102100")},
        {_T("#WKT_WEBM"), _T("102113")},
    };
    for (const auto& replacement : replacements)
        strUrl.Replace(replacement.pszPlaceholder, replacement.strValue);

    // Decided by the tile's first corner alone, and only for type '5' itself, not for a custom
    // type based on it.
    if (m_nMapType == '5' && IsInAlaska(dLat0, dLon0)) {
        strUrl.Replace(_T("/caltopo/topo/"), _T("/ctak/topo/"));
        strUrl.Replace(_T("/caltopo/1x2/"), _T("/ctak/topo/"));
    }
    AssertValid(this);
    return strUrl;
}
