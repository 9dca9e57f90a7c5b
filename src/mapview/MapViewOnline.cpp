// The online maps: positions through the view's Mercator projection, tile zoom levels and
// tile numbers on the spherical web grid, and where the national map services reach.
#include "mapview/MapView.h"

#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/PositionValidation.h"
#include "projections/Projection.h"
#include "shell/SolvantricMDIChildWnd.h"
#include "tiles/ImageTile.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
constexpr char kSourceFile[] = "src\\core\\OSMMapView";

// Coverage outlines as (latitude, longitude) pairs in degrees.
struct Vertex
{
    double dLat;
    double dLon;
};

// The national border and coast of the lower 48 states, from the Maine border south along
// the Atlantic, west along the Gulf and the Mexican border, north along the Pacific and east
// along the 49th parallel and the Great Lakes. Coarse, but on the right side of the cities
// near it (Key West in, Vancouver and Toronto out).
constexpr Vertex kContiguous[] = {
    {45.18303, -67.20655},  {44.8, -66.97084}, {44.3, -68.2},   {43.6, -70.2},       {42.6, -70.6},
    {41.7, -69.9},          {41.2, -71.8},     {40.5, -73.9},   {39.3, -74.4},       {38.8, -75.05},
    {37.1, -75.9},          {35.2, -75.5},     {34.6, -76.6},   {33.8, -78.0},       {32.0, -80.8},
    {30.7, -81.4},          {28.5, -80.5},     {26.7, -80.0},   {25.2, -80.25},      {24.5, -81.0},
    {24.44834, -82.10249},  {25.1, -81.4},     {26.5, -82.2},   {28.0, -82.9},       {29.2, -83.2},
    {30.0, -84.3},          {29.6, -85.3},     {30.3, -87.5},   {30.2, -88.5},       {29.0, -89.2},
    {29.0, -90.5},          {29.5, -92.5},     {29.6, -94.0},   {28.6, -96.0},       {27.0, -97.3},
    {25.84332, -97.41723},  {26.1, -98.3},     {27.5, -99.5},   {29.3, -101.0},      {29.0, -103.0},
    {29.7, -104.5},         {31.8, -106.5},    {31.33, -108.2}, {31.33, -111.07},    {32.5, -114.8},
    {32.53532, -117.12238}, {34.0, -118.5},    {34.45, -120.5}, {36.5, -122.0},      {38.0, -123.0},
    {40.4, -124.4},         {43.0, -124.6},    {46.2, -124.1},  {48.38, -124.97488}, {48.50671, -124.90108},
    {48.2, -123.2},         {49.0, -123.0},    {49.0, -95.15},  {49.37665, -95.15},  {48.6, -93.5},
    {48.0, -89.5},          {46.9, -85.0},     {46.5, -84.35},  {45.9, -83.5},       {43.0, -82.4},
    {42.3, -83.1},          {41.9, -82.5},     {42.5, -81.0},   {42.85, -78.9},      {43.25, -79.05},
    {43.6, -77.0},          {44.1, -76.4},     {45.0, -74.7},   {45.0, -71.5},       {45.3, -71.0},
    {46.5, -70.0},          {47.45, -69.2},    {47.35, -68.3},  {47.1, -67.8},       {45.9, -67.8},
    {45.18303, -67.20655},
};

constexpr Vertex kAlaska[] = {
    {50.08143, -180},       {51.49955, -168.0826},  {55.04483, -152.99611}, {57.29018, -146.0331},
    {53.66611, -136.16885}, {53.67365, -128.23876}, {56.52517, -127.52957}, {63.25792, -138.23196},
    {70.94119, -138.23196}, {73.31745, -155.83288}, {69.86801, -169.24312}, {60.85983, -176.7219},
    {54.87993, -174.143},   {53.76828, -180},
};
// The part beyond the 180 degree meridian. The crossing test takes longitudes as plain numbers, so
// no outline may span the jump from -180 to 180, and Alaska is cut in two there.
constexpr Vertex kAleutians[] = {{53.7427, 180}, {56.32594, 170.12576}, {51.47259, 167.41793}, {48.49796, 180}};
constexpr Vertex kHawaii[] = {{23.22148, -161.13596},
                              {23.22148, -154.29338},
                              {18.12081, -151.61002},
                              {15.16779, -153.89088},
                              {20.13423, -162.74597}};
constexpr Vertex kPuertoRico[] = {{17.5, -68}, {19, -68}, {19, -64}, {17.5, -64}};

// The tables in the form the crossing test reads: units of 0.00001 degree, as floats.
struct Polygon
{
    template <size_t N>
    explicit Polygon(const Vertex (&vertices)[N])
    {
        for (const Vertex& v : vertices) {
            // Test points must be scaled by the same 100000; -67.20655 becomes -6720655. A float
            // holds whole numbers exactly up to 16777216, so past about 167.77 degrees the steps
            // are 2 units, or 0.00002 degree.
            xs.push_back(static_cast<float>(std::round(v.dLon * 100000.0)));
            ys.push_back(static_cast<float>(std::round(v.dLat * 100000.0)));
        }
    }
    bool Contains(float x, float y) const
    {
        return CMapView::IsPointInPolygon(static_cast<int>(xs.size()), xs.data(), ys.data(), x, y);
    }
    std::vector<float> xs, ys;
};

const Polygon& AlaskaPolygon()
{
    // Built on the first call and then shared by IsInAlaska and IsOutsideUSCoverage.
    static const Polygon polygon(kAlaska);
    return polygon;
}
} // namespace

bool CMapView::LatLonToScreenOSM(double dLat, double dLon, double& x, double& y, CString& strError)
{
    double wx = 0.0, wy = 0.0;
    // A missing projection gets the code -1 so that it takes the same error path as a failed
    // conversion.
    const int rc = m_pProjection ? m_pProjection->FromLatLonCode(dLat, dLon, wx, wy) : -1;
    // m_dScale is world units per pixel: at 10, a point 500 units east of the centre lands 50
    // pixels to the right. Screen y grows downward, hence the minus below. Both are written even
    // after a failure, so callers must test the result.
    x = m_nScreenCenterX + (wx - m_dWorldCenterX) / m_dScale;
    y = m_nScreenCenterY - (wy - m_dWorldCenterY) / m_dScale;
    if (rc != 0) {
        const CString strClass = m_pProjection ? m_pProjection->GetDescription() + _T("\r\n") : CString();
        strError.Format(_T("An error occurred while converting OSM coordinates.  Please report the following to ")
                        _T("tech support:\r\nError Code: %d\r\nLat-Lon Coords: %f, %f\r\nScreen Center: %d, %d\r\n")
                        _T("World Center: %f, %f, Zone %d\r\nScale: %f\r\n%s"),
                        rc, dLat, dLon, m_nScreenCenterX, m_nScreenCenterY, m_dWorldCenterX, m_dWorldCenterY,
                        m_nWorldCenterZone, m_dScale, strClass.GetString());
        return false;
    }
    return true;
}

// The input is already in projected world coordinates, X east and Y north, not degrees. Only the
// shift and scale of LatLonToScreenOSM remain to be done, so no projection is needed and the
// result is true in every case.
bool CMapView::LatLonToScreenPointsOSM(int nCount, const Gdiplus::PointF* pIn, Gdiplus::PointF* pOut)
{
    for (int i = 0; i < nCount; ++i) {
        pOut[i].X = static_cast<float>(m_nScreenCenterX + (pIn[i].X - m_dWorldCenterX) / m_dScale);
        pOut[i].Y = static_cast<float>(m_nScreenCenterY - (pIn[i].Y - m_dWorldCenterY) / m_dScale);
    }
    return true;
}

bool CMapView::LatLonArraysToScreenOSM(int nCount, const double* pX, const double* pY, Gdiplus::PointF* pOut)
{
    for (int i = 0; i < nCount; ++i) {
        pOut[i].X = static_cast<float>(m_nScreenCenterX + (pX[i] - m_dWorldCenterX) / m_dScale);
        pOut[i].Y = static_cast<float>(m_nScreenCenterY - (pY[i] - m_dWorldCenterY) / m_dScale);
    }
    return true;
}

// Reverses LatLonToScreenOSM, then lets ValidateLatLon decide the result, so a converted position
// can still be refused.
bool CMapView::ScreenToLatLonOSM(double x, double y, double& dLat, double& dLon, CString& strError)
{
    const double wx = m_dWorldCenterX + (x - m_nScreenCenterX) * m_dScale;
    const double wy = m_dWorldCenterY + (m_nScreenCenterY - y) * m_dScale;
    CString strProjectionError;
    if (m_pProjection && m_pProjection->ToLatLon(wx, wy, dLat, dLon, strProjectionError))
        return ValidateLatLon(dLat, dLon, strError, kSourceFile, __LINE__);
    CString strCoords;
    strCoords.Format(_T("Screen Coords: %f, %f\r\nScreen Center: %d, %d\r\nWorld Center: %f, %f, Zone %d\r\nScale: %f"),
                     x, y, m_nScreenCenterX, m_nScreenCenterY, m_dWorldCenterX, m_dWorldCenterY, m_nWorldCenterZone,
                     m_dScale);
    const CString strClass = m_pProjection ? m_pProjection->GetDescription() + _T("\r\n") : CString();
    strError.Format(_T("An error occurred while converting OSM coordinates.  Please report the following to tech ")
                    _T("support:\r\n%s\r\n%s\r\n%s"),
                    strCoords.GetString(), strClass.GetString(), strProjectionError.GetString());
    return false;
}

bool CMapView::SetScaleOSM(double dScale)
{
    bool bResult = true;
    m_dScale = dScale;
    // Too small a scale is raised to the minimum and still counts as success; too large a one is
    // lowered to the maximum and returns false. The clamped scale is in force either way.
    if (m_dScale < kMinScaleOSM)
        m_dScale = kMinScaleOSM;
    if (m_dScale > kMaxScaleOSM) {
        m_dScale = kMaxScaleOSM;
        bResult = false;
    }
    m_bBoundsDirty = 1;
    return bResult;
}

double CMapView::GetScaleOSM()
{
    return m_dScale;
}

bool CMapView::SetCenterOSM(double dLat, double dLon, CString& strError)
{
    try {
        // Lets the projection pick its central meridian for the new centre first.
        const bool bOk = UpdateCenter(dLat, dLon, strError);
        const int rc = m_pProjection ? m_pProjection->FromLatLonCode(dLat, dLon, m_dWorldCenterX, m_dWorldCenterY) : -1;
        if (rc != 0) {
            strError.Format(_T("The map center coordinates could not be set to %g, %g.  Error %d.  Old UTM: %g, %g, ")
                            _T("zone %d."),
                            dLat, dLon, rc, m_dWorldCenterX, m_dWorldCenterY, m_nWorldCenterZone);
            ReportFatalError(0, kSourceFile, __LINE__, CString(strError));
            return false;
        }
        // The conversion has succeeded by now, even if UpdateCenter returned false.
        return bOk;
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        return false;
    }
}

// There is no result to test: a failed conversion or a position out of range is reported, and the
// method still returns normally.
void CMapView::GetCenterOSM(double& dLat, double& dLon)
{
    CString strText;
    if (!m_pProjection || !m_pProjection->ToLatLon(m_dWorldCenterX, m_dWorldCenterY, dLat, dLon, strText))
        ReportFatalError(0, kSourceFile, __LINE__, strText);
    if (dLat < -90.0 || dLat > 90.0 || dLon < -180.0 || dLon > 180.0) {
        CString strMessage;
        strMessage.Format(
            _T("The map center coordinates could not be converted.  OSM: %g, %g, zone %d.  Lat/Lon: %g, %g"),
            m_dWorldCenterX, m_dWorldCenterY, m_nWorldCenterZone, dLat, dLon);
        ReportFatalError(0, kSourceFile, __LINE__, strMessage);
        strMessage.Format(
            _T("The map center coordinates could not be converted.  OSM: %g, %g, zone %d.  Lat-Lon: %g, %g"),
            m_dWorldCenterX, m_dWorldCenterY, m_nWorldCenterZone, dLat, dLon);
        ReportFatalError(0, kSourceFile, __LINE__, strMessage);
    }
}

// Each level covers one doubling of the scale: level L is taken when 1.5 * dScale is above
// 2^(17-L) and at most 2^(18-L). A scale of 10 gives 15, between 8 and 16, so level 14. Above
// 65536 the level stays 1. nOffset is added last, so the result can leave 1 to 24.
int CMapView::ScaleToTileZoom(double dScale, int nOffset)
{
    const double s = 1.5 * dScale;
    int nLevel = 1;
    if (s <= 1.0 / 64.0) {
        nLevel = 24;
    } else {
        for (int L = 23; L >= 2; --L) {
            if (s > std::ldexp(1.0, 17 - L) && s <= std::ldexp(1.0, 18 - L)) {
                nLevel = L;
                break;
            }
        }
    }
    return nLevel + nOffset;
}

int CMapView::GetTileZoomLevel(double dScale, int nCode, int nOffset, double dLat, double dLon)
{
    int z = ScaleToTileZoom(dScale, nOffset);
    const bool bOutside = IsOutsideUSCoverage(dLat, dLon);
    const bool bAlaska = IsInAlaska(dLat, dLon);
    // The caps also bound the offset already in z. A scale of 0.1 with no offset gives level 20:
    // '>' keeps it inside the outlines and drops to 17 outside, '?' drops to 16, or 15 in Alaska,
    // and the codes not named here to 18.
    if (nCode == '?')
        z = std::min(z, bAlaska ? 15 : 16);
    else if (nCode == '>' || nCode == '8')
        z = std::min(z, bOutside ? 17 : 20);
    else
        z = std::min(z, 18);
    return CImageTile::GetMaxZoom(nCode, z);
}

// Swaps '?' for '9' and '>' for '8' when the view centre lies outside the outlines and the level
// is at least 6, a scale of at most about 2730. For other codes bOutside is not written, so the
// caller must set it beforehand.
bool CMapView::ChooseWorldMapType(int& nCode, bool& bOutside)
{
    double dLat = 0.0, dLon = 0.0;
    GetCenter(dLat, dLon);
    const auto worldTest = [&] { return IsOutsideUSCoverage(dLat, dLon) && ScaleToTileZoom(m_dScale, 0) >= 6; };
    if (nCode == '?') {
        bOutside = worldTest();
        if (bOutside)
            nCode = '9';
    }
    if (nCode == '>') {
        bOutside = worldTest();
        if (bOutside)
            nCode = '8';
    }
    return true;
}

// Columns count east from -180: longitude 0 at zoom 3 is column 4. Nothing is clamped, so 180
// gives 8, one past the last column.
int CMapView::LonToTileX(double dLon, int nZoom)
{
    const double n = std::ldexp(1.0, nZoom);
    return static_cast<int>(std::floor((dLon + 180.0) / 360.0 * n));
}

// Rows count south from the top of the square web Mercator map, about 85.0511 degrees north. At
// zoom 3 the equator is row 4, and latitude 60 gives 2.32, so row 2. Farther north than the top
// edge the rows turn negative.
int CMapView::LatToTileY(double dLat, int nZoom)
{
    const double n = std::ldexp(1.0, nZoom);
    const double phi = dLat * kPi / 180.0;
    return static_cast<int>(std::floor((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * n));
}

// Gives the west edge of the column; x + 1 gives its east edge.
double CMapView::TileXToLon(int x, int nZoom)
{
    return x / std::ldexp(1.0, nZoom) * 360.0 - 180.0;
}

// Gives the north edge of the row, reversing LatToTileY: b falls from pi at row 0 to -pi at the
// bottom, and the atan of its hyperbolic sine is the latitude. Row 0 gives about 85.0511.
double CMapView::TileYToLat(int y, int nZoom)
{
    const double b = kPi - 2.0 * kPi * y / std::ldexp(1.0, nZoom);
    return 57.29577951308232 * std::atan((std::exp(b) - std::exp(-b)) / 2.0);
}

// Counts the edges that a line from the point towards +x crosses; an odd number means inside. j
// trails i and starts at the last vertex, so the outline closes whether or not its first vertex is
// repeated. An empty outline gives false.
bool CMapView::IsPointInPolygon(int nCount, const float* pXs, const float* pYs, float x, float y)
{
    bool bInside = false;
    for (int i = 0, j = nCount - 1; i < nCount; j = i++) {
        // A vertex level with the point counts as not above it, so a crossing at a shared vertex
        // is not counted twice, and a level edge is ruled out before the division, where it would
        // divide by zero.
        if ((pYs[i] > y) != (pYs[j] > y) && x < (pXs[j] - pXs[i]) * (y - pYs[i]) / (pYs[j] - pYs[i]) + pXs[i])
            bInside = !bInside;
    }
    return bInside;
}

// Tests just the outline from -180 eastward. A point at 52 north, 175 east gives false here,
// though IsOutsideUSCoverage counts it as covered.
bool CMapView::IsInAlaska(double dLat, double dLon)
{
    const float x = static_cast<float>(dLon * 100000.0), y = static_cast<float>(dLat * 100000.0);
    return AlaskaPolygon().Contains(x, y);
}

// Outside means that none of the five outlines holds the position. For 18.2, -66.5 the Puerto Rico
// outline has one crossing, the edge at -64, so the result is false. Longitudes must lie in -180
// to 180; 293.5 in place of -66.5 would count as outside.
bool CMapView::IsOutsideUSCoverage(double dLat, double dLon)
{
    static const Polygon contiguous(kContiguous);
    static const Polygon aleutians(kAleutians);
    static const Polygon hawaii(kHawaii);
    static const Polygon puertoRico(kPuertoRico);
    const Polygon* polygons[] = {&contiguous, &AlaskaPolygon(), &aleutians, &hawaii, &puertoRico};
    const float x = static_cast<float>(dLon * 100000.0), y = static_cast<float>(dLat * 100000.0);
    return std::none_of(std::begin(polygons), std::end(polygons), [&](const Polygon* p) { return p->Contains(x, y); });
}

void CMapView::SnapScaleToTilesOSM()
{
    if (GetSafeHwnd())
        SetFocus();
    double s = GetScale();
    const int z = ScaleToTileZoom(s, 0);
    double dLat = 0.0, dLon = 0.0;
    GetCenter(dLat, dLon);
    const int x = LonToTileX(dLon, z);
    const double dWest = TileXToLon(x, z), dEast = TileXToLon(x + 1, z);
    double xw = 0.0, xe = 0.0, y = 0.0;
    CString strError;
    LatLonToScreen(dLat, dWest, xw, y, strError);
    LatLonToScreen(dLat, dEast, xe, y, strError);
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    // Makes the centre's tile column 256 pixels wide: if it measures 240 at scale 10, the new
    // scale is 9.375.
    s = s * (xe - xw) / 256.0;
    SetScale(s);
    InvalidateMap();
}

// Each raised flag is reported once: it is cleared and the notice count lowered together, so a new
// notice must raise both. Text already in strText is kept.
void CMapView::CheckTopoCoverage(CString& strText)
{
    if (m_bTopoCoverageWarned) {
        strText += _T("Topo maps are not available for this location outside the US\r\n");
        m_bTopoCoverageWarned = 0;
        --m_nOnlineNoticeCount;
    }
    if (m_bZoomLevelUnavailable) {
        CString strNotice;
        if (!strNotice.LoadString(2140))
            strNotice = _T("Maximum zoom reached.  Some map data may not be shown.");
        strText += strNotice;
        m_bZoomLevelUnavailable = 0;
        --m_nOnlineNoticeCount;
    }
}

void CMapView::OnUpdateToolOSM(CCmdUI* pCmdUI)
{
    // m_nTool is compared as a command ID, so one handler can serve several tool commands and
    // check just the current one.
    pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID) == m_nTool);
}

bool CMapView::SetTileMapType(int nCode)
{
    m_nTileMapType = nCode;
    m_mapTileRequests.RemoveAll();
    // The section follows the base type from CImageTile, while m_nMapType goes by nCode itself,
    // with '4' and '>' both aerial.
    m_strBasemapSection = CImageTile::GetBaseMapType(nCode) == '4' ? _T("Aerial Photo Map") : _T("OpenStreetMap");
    m_nMapType = nCode == '4' || nCode == '>' ? MAP_TYPE_AERIAL : MAP_TYPE_STREET;
    SetSettingInt(_T("Initial View"), _T("Map View"), m_nMapType);
    IncrementUsageCounter(_T("Switch Map View"));
    if (CWnd* pParent = GetSafeHwnd() ? GetParentFrame() : nullptr) {
        // The parent may be another kind of frame, for which the cast would be wrong.
        if (pParent->IsKindOf(RUNTIME_CLASS(CSolvantricMDIChildWnd)))
            static_cast<CSolvantricMDIChildWnd*>(pParent)->SetViewTitle(CImageTile::GetMapTypeName(nCode));
    }
    return true;
}
