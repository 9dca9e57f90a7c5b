#pragma once
// The ellipsoidal polyconic: every parallel is the arc of the circle of the cone tangent at
// that latitude, and the central meridian is true to scale, measured with the meridian-arc
// series. The national grids of the catalogue that run on it take their parameters from WKT.

#include "projections/ProjectionLambert.h"

class CProjectionPolyconic : public CProjectionXY
{
public:
    enum : int
    {
        // Core codes.
        POLY_LATITUDE_ERROR = 0x0001,
        POLY_LONGITUDE_ERROR = 0x0002,
        POLY_EASTING_ERROR = 0x0004,
        POLY_NORTHING_ERROR = 0x0008, // also a latitude that did not settle
        // Set-up codes.
        POLY_ORIGIN_LATITUDE_ERROR = 0x0010,
        POLY_CENTRAL_MERIDIAN_ERROR = 0x0020,
        POLY_SEMI_MAJOR_AXIS_ERROR = 0x0040,
        POLY_INVERSE_FLATTENING_ERROR = 0x0080, // also a sphere
        // More than 90 degrees from the central meridian: written, but a failure.
        POLY_LONGITUDE_WARNING = 0x0100,
    };

    // The central meridian from the user's "Projection Defaults"\"Polyconic" settings, the
    // other parameters 0. Throws CNotSupportedException* when the datum is refused.
    explicit CProjectionPolyconic(CDatum* pDatum);
    // Degrees and grid units, taken as they are.
    CProjectionPolyconic(CDatum* pDatum, double dUnitFactor, double dOriginLatitude, double dCentralMeridian,
                         double dFalseEasting, double dFalseNorthing);

    CString GetDescription() const override;
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    int ProjectCore(double dLat, double dLon, double& x, double& y) override;
    int UnprojectCore(double x, double y, double& dLat, double& dLon) override;

    // Angles in radians, false values in metres; 0 or the set-up codes.
    int SetPolyconicParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                               double dFalseEasting, double dFalseNorthing);

    double GetCentralMeridian() const { return m_dCentralMeridian; }
    double GetOriginLatitude() const { return m_dOriginLatitude; }
    double GetFalseEasting() const { return m_dFalseEasting; }
    double GetFalseNorthing() const { return m_dFalseNorthing; }

protected:
    struct DefaultsOnly
    {};
    CProjectionPolyconic(CDatum* pDatum, DefaultsOnly);
    void ApplyCatalogueParameters(const NationalGridParameters& parameters);

    double m_dOriginLatitude = 0;  // degrees
    double m_dCentralMeridian = 0; // degrees
    double m_dFalseEasting = 0;    // grid units
    double m_dFalseNorthing = 0;   // grid units

private:
    // Metres from the equator to the latitude (radians).
    double MeridianArc(double dLat) const;

    double m_a = 0, m_f = 0, m_e2 = 0, m_e4 = 0, m_e6 = 0;
    double m_M0 = 0, m_c0 = 0, m_c1 = 0, m_c2 = 0, m_c3 = 0;
    double m_dOriginLatRadians = 0, m_dCentralMeridianRadians = 0;
    double m_dFalseNorthingMeters = 0, m_dFalseEastingMeters = 0;
    double m_dMaxEasting = 0, m_dMaxNorthing = 0, m_dMinEasting = 0, m_dMinNorthing = 0;
};

// A national grid of the coordinate-system catalogue (kind 'ngpc') on the polyconic.
class CProjectionPolyconicNationalGrid : public CCatalogueGrid<CProjectionPolyconic, CProjectionPolyconicNationalGrid>
{
public:
    CProjectionPolyconicNationalGrid(CDatum* pDatum, int nEPSGCode)
        : CCatalogueGrid(pDatum, LocationCode("ngpc"), nEPSGCode)
    {}
};
