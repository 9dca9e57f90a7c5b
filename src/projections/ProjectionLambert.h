#pragma once
// The ellipsoidal Lambert conformal conic, in its one-standard-parallel form (latitude of
// natural origin and scale factor) and its two-standard-parallel form, and the national
// grids of the catalogue that run on it. The helpers below are shared by the catalogue's
// conic, polyconic, stereographic and Swiss grids.

#include "projections/Projection.h"

#include <cstddef>
#include <limits>

// ---- Shared by the catalogue-defined grid families ---------------------------------------

// One value of the user's "Projection Defaults"\<subkey> settings: read as text, converted
// as _wtof converts and limited to its range.
struct ProjectionDefault
{
    LPCTSTR pszName;
    LPCTSTR pszDefault;
    double dMin;
    double dMax;
};
void ReadProjectionDefaults(LPCTSTR pszSubkey, const ProjectionDefault* pDefaults, double* const* pFields,
                            size_t nCount);

// Every parameter the catalogue's WKT can give a grid; each family keeps what it uses. The
// reader does not reset the azimuth, which stays NaN when the WKT has none.
struct NationalGridParameters
{
    double dFalseEasting = 0;
    double dFalseNorthing = 0;
    double dCentralMeridian = 0;
    double dScaleFactor = 0;
    double dOriginLatitude = 0;
    double dStandardParallel1 = 0;
    double dStandardParallel2 = 0;
    double dAzimuth = std::numeric_limits<double>::quiet_NaN();
    double dUnitFactor = 1;
};
// Reads the WKT of the catalogue row (kind, EPSG code). Throws CNotSupportedException* when
// there is no such row; false when the WKT cannot be read.
bool ReadNationalGridParameters(UINT nKind, int nEPSGCode, NationalGridParameters& parameters);
// "EPSG %d\r\n".
CString NationalGridDescription(int nEPSGCode);

// A family's projection whose parameters come from the catalogue row (kind, EPSG code). The
// family gives a constructor that only reads the user's stored defaults and an
// ApplyCatalogueParameters that keeps what it uses of the row.
template <class TFamily, class TGrid>
class CCatalogueGrid : public TFamily
{
public:
    CString GetDescription() const override { return NationalGridDescription(this->m_nEPSGCode); }
    // Reads the catalogue row and the stored defaults again.
    CProjection* Clone() const override { return new TGrid(this->m_pDatum, this->m_nEPSGCode); }
    // The same datum and EPSG code; the parameters are not compared.
    bool IsEqual(const CProjection* pOther) const override
    {
        const auto* pGrid = dynamic_cast<const TGrid*>(pOther);
        return pGrid && this->IsEqualBase(pOther) && GetEPSGCode() == pGrid->GetEPSGCode();
    }
    int GetEPSGCode() const { return this->m_nEPSGCode; }

protected:
    // Throws CNotSupportedException* when the catalogue has no such row, its WKT cannot be
    // read or its parameters do not fit the datum. The stored defaults are read but replaced,
    // so one bad default does not stop the grid.
    CCatalogueGrid(CDatum* pDatum, UINT nKind, int nEPSGCode) : TFamily(pDatum, typename TFamily::DefaultsOnly{})
    {
        this->m_nFormatCode = nKind;
        this->m_nEPSGCode = nEPSGCode;
        NationalGridParameters parameters;
        const bool bRead = ReadNationalGridParameters(nKind, nEPSGCode, parameters);
        this->ApplyCatalogueParameters(parameters);
        CString strError;
        if (!this->SetDatum(pDatum, strError) || !bRead)
            AfxThrowNotSupportedException();
    }
};

// ---- Lambert conformal conic ---------------------------------------------------------------

// The one-parallel cone that the set-up derives and stores.
struct LambertConeParameters
{
    double n;          // cone constant, sin of the latitude of natural origin
    double dRho0;      // radius of that parallel, metres
    double dRhoOrigin; // radius at the origin, metres
    double t0;
    double dOriginLatitude; // latitude of natural origin, radians
    double dFalseNorthing;  // metres
    double k0;
};

class CProjectionLambert : public CProjectionXY
{
public:
    enum : int
    {
        // Core codes.
        LAMBERT_LATITUDE_ERROR = 0x0001,
        LAMBERT_LONGITUDE_ERROR = 0x0002,
        LAMBERT_EASTING_ERROR = 0x0004,
        LAMBERT_NORTHING_ERROR = 0x0008, // also a latitude that did not settle
        // Set-up codes.
        LAMBERT_FIRST_PARALLEL_ERROR = 0x0010,
        LAMBERT_SECOND_PARALLEL_ERROR = 0x0020,
        LAMBERT_ORIGIN_LATITUDE_ERROR = 0x0040,
        LAMBERT_CENTRAL_MERIDIAN_ERROR = 0x0080,
        LAMBERT_SEMI_MAJOR_AXIS_ERROR = 0x0100,
        LAMBERT_INVERSE_FLATTENING_ERROR = 0x0200, // also a sphere
        LAMBERT_PARALLELS_NEGATED_ERROR = 0x0400,
        LAMBERT_PARALLELS_ZERO_ERROR = 0x0800,
        // A one-parallel cone on the equator or with no scale has no finite constants.
        LAMBERT_DEGENERATE_CONE_ERROR = 0x1000,
    };

    // Parameters from the user's "Projection Defaults"\"Lambert Conformal Conic" settings, in
    // the two-parallel form. Throws CNotSupportedException* when they do not fit the datum.
    explicit CProjectionLambert(CDatum* pDatum);
    // Degrees and grid units, taken as they are; a scale factor of 0 selects the two-parallel
    // form. Throws CNotSupportedException* when the set-up refuses them.
    CProjectionLambert(CDatum* pDatum, double dUnitFactor, double dStandardParallel1, double dStandardParallel2,
                       double dCentralMeridian, double dOriginLatitude, double dFalseEasting, double dFalseNorthing,
                       double dScaleFactor);

    CString GetErrorText(UINT nCode) const override;
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    // Nothing is written on a non-zero code, except that a latitude that used every
    // refinement step is written with LAMBERT_NORTHING_ERROR.
    int ProjectCore(double dLat, double dLon, double& x, double& y) override;
    int UnprojectCore(double x, double y, double& dLat, double& dLon) override;

    // Angles in radians, false values in metres; 0 or the set-up codes, the previous state
    // staying on a code.
    int SetOneParallelParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                 double dScaleFactor, double dFalseEasting, double dFalseNorthing);
    int SetTwoParallelParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                 double dStandardParallel1, double dStandardParallel2, double dFalseEasting,
                                 double dFalseNorthing);

    double GetCentralMeridian() const { return m_dCentralMeridian; }
    double GetOriginLatitude() const { return m_dOriginLatitude; }
    double GetStandardParallel1() const { return m_dStandardParallel1; }
    double GetStandardParallel2() const { return m_dStandardParallel2; }
    double GetFalseEasting() const { return m_dFalseEasting; }
    double GetFalseNorthing() const { return m_dFalseNorthing; }
    double GetScaleFactor() const { return m_dScaleFactor; }

protected:
    // Reads the user's defaults and sets the codes; the datum is stored but not set up, for
    // grids whose parameters come from elsewhere.
    struct DefaultsOnly
    {};
    CProjectionLambert(CDatum* pDatum, DefaultsOnly);
    void ApplyCatalogueParameters(const NationalGridParameters& parameters);

    double m_dOriginLatitude = 0;    // degrees
    double m_dCentralMeridian = 0;   // degrees
    double m_dStandardParallel1 = 0; // degrees
    double m_dStandardParallel2 = 0; // degrees
    double m_dFalseEasting = 0;      // grid units
    double m_dFalseNorthing = 0;     // grid units
    double m_dScaleFactor = 0;       // 0: two-parallel form

private:
    LambertConeParameters ComputeConeParameters(double dOriginLatitude, double dFalseNorthing, double k0) const;
    void StoreCone(const LambertConeParameters& cone);
    void StoreEllipsoid(double a, double f, double dCentralMeridian, double dFalseEasting);
    double ESin(double dLat) const;
    double ConeM(double dLat) const;
    double ConeT(double dLat) const;

    double m_a = 0, m_f = 0, m_e = 0, m_dHalfE = 0;
    double m_n = 0, m_dRho0 = 0, m_dRhoOrigin = 0, m_t0 = 0;
    double m_dOriginLatRadians = 0, m_dCentralMeridianRadians = 0;
    double m_dFalseNorthingMeters = 0, m_dFalseEastingMeters = 0;
    double m_k0 = 1;
};

// A national grid of the coordinate-system catalogue (kind 'ngla') on the Lambert conic.
class CProjectionLambertNationalGrid : public CCatalogueGrid<CProjectionLambert, CProjectionLambertNationalGrid>
{
public:
    CProjectionLambertNationalGrid(CDatum* pDatum, int nEPSGCode)
        : CCatalogueGrid(pDatum, LocationCode("ngla"), nEPSGCode)
    {}
};
