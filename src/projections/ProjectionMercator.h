#pragma once
// The normal-aspect Mercator on the datum's ellipsoid (forward by the isometric latitude,
// inverse by a four-term series in the conformal latitude: Snyder, Map Projections - A
// Working Manual, 1987, equations 7-7 and 3-5), and the map view's screen
// projection over tile maps, which recentres on 0 or 180 degrees to stay continuous across
// the antimeridian.

#include "projections/Projection.h"

class CProjectionMercator : public CProjectionXY
{
public:
    // Error flags of the core formulae and of the parameter set-up.
    enum : int
    {
        MERCATOR_LONGITUDE_ERROR = 0x0002,
        MERCATOR_ORIGIN_LATITUDE_ERROR = 0x0010,
        MERCATOR_CENTRAL_MERIDIAN_ERROR = 0x0020,
        MERCATOR_SEMI_MAJOR_AXIS_ERROR = 0x0040,
        MERCATOR_INVERSE_FLATTENING_ERROR = 0x0080, // also a sphere
    };

    // Throws CNotSupportedException* when the datum's ellipsoid is refused.
    explicit CProjectionMercator(CDatum* pDatum);

    CString GetDescription() const override;
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;
    // Radians to metres; no latitude test.
    int ProjectCore(double dLat, double dLon, double& x, double& y) override;
    // Metres to radians; grid values beyond the projection's range are clamped first.
    int UnprojectCore(double x, double y, double& dLat, double& dLon) override;

    double GetCentralMeridian() const { return m_dCentralMeridian; }

protected:
    double m_dLatitudeOfTrueScale = 0.0; // degrees
    double m_dCentralMeridian = 0.0;     // degrees
    double m_dFalseEasting = 0.0;        // grid units
    double m_dFalseNorthing = 0.0;       // grid units
    double m_dScaleFactor = 1.0;         // derived from the latitude of true scale

private:
    int SetParameters(double a, double f, double dOriginLat, double dCentralMeridian, double dFalseEasting,
                      double dFalseNorthing);

    double m_a = 0, m_f = 0, m_e = 0, m_e2 = 0;
    double m_dOriginLat = 0, m_dOriginLon = 0; // radians
    double m_dFalseNorthingMeters = 0, m_dFalseEastingMeters = 0;
    double m_k0 = 1.0;
    double m_A = 0, m_B = 0, m_C = 0, m_D = 0;
    double m_dEastingHalfRange = 0, m_dNorthingHalfRange = 0;
};

class CProjectionMercatorScreen : public CProjectionMercator
{
public:
    enum : int
    {
        MODE_CENTERED_ON_0 = 1,
        MODE_CENTERED_ON_180 = 2,
    };

    CProjectionMercatorScreen(CDatum* pDatum, int nMode);

    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    // Recentres for the longitude first (0 for -90 <= lon < 90, else 180), then checks.
    bool CheckLatLon(double dLat, double dLon, CString& strError) override;

    int GetMode() const { return m_nMode; }

private:
    int m_nMode;
};
