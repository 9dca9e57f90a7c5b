#pragma once
// The ellipsoidal oblique Mercator in its Swiss form: the ellipsoid is mapped conformally onto
// a sphere chosen at the origin latitude, the sphere is turned so that the origin comes onto
// its equator, and the turned sphere is projected with the normal Mercator. The central line
// runs east-west through the origin.

#include "projections/ProjectionLambert.h"

class CProjectionSwissObliqueMercator : public CProjectionXY
{
public:
    enum : int
    {
        // The latitude of an inverse did not settle; nothing is written.
        SWISS_NO_CONVERGENCE_ERROR = 0x0008,
        // A scale factor that is not above 0 (a catalogue row without one) leaves no grid.
        SWISS_SCALE_FACTOR_ERROR = 0x0010,
    };

    // Parameters from the user's "Projection Defaults"\"SwissObliqueMercator" settings.
    explicit CProjectionSwissObliqueMercator(CDatum* pDatum);
    // Degrees and grid units, taken as they are. The azimuth is kept and compared but does not
    // enter the formulae (the central line is always east-west).
    CProjectionSwissObliqueMercator(CDatum* pDatum, double dUnitFactor, double dOriginLatitude, double dCentralMeridian,
                                    double dScaleFactor, double dFalseEasting, double dFalseNorthing, double dAzimuth);

    CString GetDescription() const override;
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    // No range tests; the longitude difference is not wrapped.
    int ProjectCore(double dLat, double dLon, double& x, double& y) override;
    int UnprojectCore(double x, double y, double& dLat, double& dLon) override;

    // Angles in radians, false values in metres, the azimuth in degrees; tests only the scale
    // factor, the previous state staying on a code.
    int SetSwissParameters(double a, double f, double dOriginLatitude, double dCentralMeridian, double dScaleFactor,
                           double dFalseEasting, double dFalseNorthing, double dAzimuth);

    // Between a longitude difference and latitude on the ellipsoid and grid values in units of
    // a. GridToEllipsoid is false when the latitude does not settle in 6 steps.
    void EllipsoidToGrid(double dDeltaLon, double dLat, double& u, double& v) const;
    bool GridToEllipsoid(double u, double v, double& dLat, double& dDeltaLon) const;

    double GetCentralMeridian() const { return m_dCentralMeridian; }
    double GetOriginLatitude() const { return m_dOriginLatitude; }
    double GetScaleFactor() const { return m_dScaleFactor; }
    double GetFalseEasting() const { return m_dFalseEasting; }
    double GetFalseNorthing() const { return m_dFalseNorthing; }
    double GetAzimuth() const { return m_dAzimuth; }

protected:
    struct DefaultsOnly
    {};
    CProjectionSwissObliqueMercator(CDatum* pDatum, DefaultsOnly);
    // The forward datum shift's flags count too.
    bool CountsForwardShiftFlags() const override { return true; }
    void ApplyCatalogueParameters(const NationalGridParameters& parameters);

    double m_dOriginLatitude = 0;  // degrees
    double m_dCentralMeridian = 0; // degrees
    double m_dScaleFactor = 1;
    double m_dFalseEasting = 0;  // grid units
    double m_dFalseNorthing = 0; // grid units
    double m_dAzimuth = 90;      // degrees

private:
    double m_dOriginLatRadians = 0, m_dCentralMeridianRadians = 0;
    double m_dFalseEastingMeters = 0, m_dFalseNorthingMeters = 0;
    double m_k0 = 1, m_e = 0, m_e2 = 0, m_dOneMinusE2 = 1, m_dInverseOneMinusE2 = 1;
    double m_a = 0, m_dInverseA = 0;
    double m_K = 0, m_c = 1, m_dHalfE = 0, m_kR = 1;
    double m_dCosSphereOrigin = 1, m_dSinSphereOrigin = 0;
};

// A national grid of the coordinate-system catalogue (kind 'ngsw') on the Swiss projection.
class CProjectionSwissObliqueMercatorNationalGrid
    : public CCatalogueGrid<CProjectionSwissObliqueMercator, CProjectionSwissObliqueMercatorNationalGrid>
{
public:
    CProjectionSwissObliqueMercatorNationalGrid(CDatum* pDatum, int nEPSGCode)
        : CCatalogueGrid(pDatum, LocationCode("ngsw"), nEPSGCode)
    {}
};
