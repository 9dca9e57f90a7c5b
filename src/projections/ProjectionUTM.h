#pragma once
// UTM zone coordinates on the datum of a coordinate format, in metres or feet, and the MGRS
// and USNG grid references built on them. The object keeps a current zone that moves with
// the positions it zones or formats (unless the zone is fixed); the array conversions work
// in whatever zone is current.

#include "projections/Projection.h"
#include "projections/ProjectionMGRS.h"

#include <memory>

class CProjectionTransverseMercator;

// The styles, passed as the coordinate format's code.
constexpr UINT kUTMStyleMeters = LocationCode("utm");
constexpr UINT kUTMStyleSurveyFeet = LocationCode("utmf");
// US survey feet times 1.000650402, less 1,000,000 east and 14,000,000 north.
constexpr UINT kUTMStyleScaledFeet = LocationCode("utmd");
constexpr UINT kUTMStyleFeet = LocationCode("utmi");
constexpr UINT kUTMStyleMGRS = LocationCode("mgrs");
constexpr UINT kUTMStyleUSNG = LocationCode("usng");

// The zones' latitudes in radians, -80.5 ... 84.5 degrees. The south limit is rounded as
// -80.5 * pi / 180, a last bit above DegreesToRadians(-80.5), so -80.5 degrees lies outside
// as it lies outside the bands.
constexpr double kUTMSouthLimit = -80.5 * kPi / 180.0;
constexpr double kUTMNorthLimit = DegreesToRadians(84.5);

class CProjectionUTM : public CProjection
{
public:
    // Flags of this class; they never carry the transverse Mercator's 0x1000 bit.
    enum : int
    {
        UTM_LONGITUDE_ERROR = 0x2,
        UTM_EASTING_ERROR = 0x4,  // outside 100000 ... 900000 m
        UTM_NORTHING_ERROR = 0x8, // outside 0 ... 10000000 m, or the inverse failed
        UTM_ZONE_ERROR = 0x40,    // outside -60 ... 60
        UTM_SEMI_MAJOR_AXIS_ERROR = 0x80,
        UTM_INVERSE_FLATTENING_ERROR = 0x100,
        UTM_SOUTH_LATITUDE_ERROR = 0x200, // below -80.5 degrees
        UTM_NORTH_LATITUDE_ERROR = 0x400, // above 84.5 degrees
    };

    // Zones are 1 ... 60 north, -1 ... -60 south, 0 for none yet. Both throw
    // CNotSupportedException* for a datum whose ellipsoid is refused or a zone beyond 60.
    CProjectionUTM(CDatum* pDatum, UINT nStyle);
    CProjectionUTM(CDatum* pDatum, UINT nStyle, int nZone, bool bFixedZone);
    ~CProjectionUTM() override;

    int ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY) override;
    // An easting written with the current zone in front of it (17500000 in zone 17) is read.
    int InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon) override;
    CString GetErrorText(UINT nCode) const override;
    // UTM styles write latitude/longitude (and return false) for a position outside the
    // zones; MGRS and USNG leave the text as it was when no reference can be made.
    bool FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision) override;
    void FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision) override;
    void GetExampleText(CString& strText, int nPrecision, int nColumn) override;
    CDlgEditCoordinates* CreateEditDialog(double* pLatitude, double* pLongitude) override;
    CProjection* Clone() const override;
    // Makes the position's zone current (unless fixed) and tells whether it can be shown.
    bool CheckLatLon(double dLat, double dLon, CString& strError) override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    // WGS 84 degrees to the position's own zone and its coordinates in the style's unit.
    virtual int LatLonToZone(double dLat, double dLon, int* pZone, double* pEasting, double* pNorthing);
    // Makes the zone current, also for a fixed zone.
    virtual bool ZoneToLatLon(int nZone, double dEasting, double dNorthing, double* pLat, double* pLon,
                              CString* pError);
    // A typed MGRS or USNG reference to WGS 84 degrees; 0 when accepted.
    virtual int MGRSToLatLon(CString strText, double* pLat, double* pLon, CString* pError);
    // False, and nothing changes, for a zone beyond 60 either way.
    virtual bool SetZone(int nTag, int nZone);
    virtual int GetZone() const { return m_nZone; }
    virtual bool IsUTMStyle() const;
    virtual bool IsUSNG() const { return m_nStyle == kUTMStyleUSNG; }

    // 0 or the ellipsoid and zone flags; rebuilds the zone's transverse Mercator.
    int ConfigureZone(double a, double f, int nZone);
    // Radians on the projection's datum. The zone written is the point's own; the
    // coordinates are those of the current zone.
    int LatLonToZoneCore(double dLat, double dLon, int* pZone, double* pEasting, double* pNorthing);
    // In the current zone; the zone argument is not read.
    int ZoneToLatLonCore(int nZone, double dEasting, double dNorthing, double* pLat, double* pLon);
    // "MGRS" for the grid-reference styles, "XY" for the others.
    CString GetPrecisionKey() const;
    UINT GetStyle() const { return m_nStyle; }
    bool IsFixedZone() const { return m_bFixedZone; }

    // Grid references (narrow text of at least kGridReferenceSize characters).
    int UTMToGridReference(int nZone, double dLon, double dLat, double dEasting, double dNorthing, int nPrecision,
                           bool bSpaces, char* pszOut);
    int ZoneToGridReference(int nZone, double dEasting, double dNorthing, int nPrecision, bool bSpaces, char* pszOut);
    int GridReferenceToUTM(const char* pszText, int* pZone, double* pEasting, double* pNorthing);
    // "18T", "04Q": the zone and band of the position's reference, for grid labels.
    CString GetGridZoneDesignator(double dLat, double dLon);
    // The two letters of the position's 100 km square.
    CString GetSquareIdentifier(double dLat, double dLon);

private:
    // False when the position has no zone coordinates and latitude/longitude was written.
    bool FormatUTMText(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision);
    void FormatGridReferenceText(CString& strText, double dLat, double dLon, int nPrecision);
    void ToStyleUnits(double& dEasting, double& dNorthing) const;
    void FromStyleUnits(double& dEasting, double& dNorthing) const;

    std::unique_ptr<CProjectionTransverseMercator> m_pZoneProjection;
    UINT m_nStyle;
    double m_a = 0;
    double m_f = 0;
    int m_nZone = 0;
    bool m_bFixedZone = false;
};
