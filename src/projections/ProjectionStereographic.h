#pragma once
// The oblique stereographic projection of the ellipsoid in its double form: the ellipsoid is
// mapped conformally onto the Gauss sphere chosen at the origin latitude, and that sphere is
// projected stereographically onto the plane touching it at the image of the origin.

#include "projections/ProjectionLambert.h"

#include <memory>

// The conformal mapping of the ellipsoid onto the Gauss sphere. Angles in radians.
struct GaussSphere
{
    double C;              // exponent of the mapping (C >= 1)
    double K;              // constant of the mapping
    double e;              // eccentricity of the ellipsoid
    double dRatioExponent; // C * e / 2
};

// ((1 - x) / (1 + x))^p
double GaussPowerRatio(double x, double p);
// Null when no sphere exists (never for an eccentricity below 1). Gives the origin's latitude
// on the sphere and the sphere's radius in units of the semi-major axis.
std::unique_ptr<GaussSphere> CreateGaussSphere(double e, double dOriginLatitude, double& dSphereOriginLatitude,
                                               double& dRadius);
void EllipsoidToGaussSphere(const GaussSphere& sphere, double dLon, double dLat, double& dSphereLon,
                            double& dSphereLat);
// The latitude is refined at most 20 times.
void GaussSphereToEllipsoid(const GaussSphere& sphere, double dSphereLon, double dSphereLat, double& dLon,
                            double& dLat);

class CProjectionStereographic : public CProjectionXY
{
public:
    enum : int
    {
        // The point opposite the origin on the sphere, which lies at infinity on the grid.
        STEREO_ANTIPODE_ERROR = 0x0001,
        // A scale factor that is not above 0 (a catalogue row without one) would put every
        // position on the false origin.
        STEREO_SCALE_FACTOR_ERROR = 0x0010,
    };

    // Parameters from the user's "Projection Defaults"\"Stereographic" settings.
    explicit CProjectionStereographic(CDatum* pDatum);
    // Degrees and grid units, taken as they are.
    CProjectionStereographic(CDatum* pDatum, double dUnitFactor, double dOriginLatitude, double dCentralMeridian,
                             double dScaleFactor, double dFalseEasting, double dFalseNorthing);
    ~CProjectionStereographic() override;

    CString GetDescription() const override;
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    // No range tests; the longitude difference is not wrapped.
    int ProjectCore(double dLat, double dLon, double& x, double& y) override;
    int UnprojectCore(double x, double y, double& dLat, double& dLon) override;

    // Angles in radians, false values in metres; tests only the scale factor, the previous
    // state staying on a code.
    int SetStereographicParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                   double dScaleFactor, double dFalseEasting, double dFalseNorthing);

    // The stereographic half, between the sphere and grid values in units of a. False for
    // the point opposite the origin.
    bool SphereToGrid(double dSphereLon, double dSphereLat, double& u, double& v) const;
    void GridToSphere(double u, double v, double& dSphereLon, double& dSphereLat) const;

    double GetCentralMeridian() const { return m_dCentralMeridian; }
    double GetOriginLatitude() const { return m_dOriginLatitude; }
    double GetScaleFactor() const { return m_dScaleFactor; }
    double GetFalseEasting() const { return m_dFalseEasting; }
    double GetFalseNorthing() const { return m_dFalseNorthing; }
    const GaussSphere* GetGaussSphere() const { return m_pSphere.get(); }
    double GetSphereOriginLatitude() const { return m_dChi0; }

protected:
    struct DefaultsOnly
    {};
    CProjectionStereographic(CDatum* pDatum, DefaultsOnly);
    void ApplyCatalogueParameters(const NationalGridParameters& parameters);

    double m_dOriginLatitude = 0;  // degrees
    double m_dCentralMeridian = 0; // degrees
    double m_dScaleFactor = 1;
    double m_dFalseEasting = 0;  // grid units
    double m_dFalseNorthing = 0; // grid units

private:
    double m_dOriginLatRadians = 0, m_dCentralMeridianRadians = 0;
    double m_dFalseEastingMeters = 0, m_dFalseNorthingMeters = 0;
    double m_k0 = 1, m_e = 0, m_a = 0, m_dInverseA = 0;
    double m_dChi0 = 0, m_dSinChi0 = 0, m_dCosChi0 = 1;
    double m_R2 = 2;
    std::unique_ptr<GaussSphere> m_pSphere;
};

// A national grid of the coordinate-system catalogue (kind 'ngst') on the stereographic.
class CProjectionStereographicNationalGrid
    : public CCatalogueGrid<CProjectionStereographic, CProjectionStereographicNationalGrid>
{
public:
    CProjectionStereographicNationalGrid(CDatum* pDatum, int nEPSGCode)
        : CCatalogueGrid(pDatum, LocationCode("ngst"), nEPSGCode)
    {}
};
