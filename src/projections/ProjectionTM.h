#pragma once
// The ellipsoidal transverse Mercator: the forward series to the eighth power of the
// longitude difference and the inverse through the footpoint latitude, as in the NGA
// GEOTRANS module. Within about 6 degrees of the central meridian it agrees with the exact
// projection to well under a millimetre; the error grows to metres at 20 to 30 degrees.
// UTM zones and the British grid run on it.

#include "geodesy/Datum.h"
#include "projections/Projection.h"

class CProjectionTransverseMercator : public CProjectionXY
{
public:
    // Every code of this class has the 0x1000 bit; the others combine by OR.
    enum : int
    {
        TM_LATITUDE_ERROR = 0x1001,  // beyond +-89.99 degrees
        TM_LONGITUDE_ERROR = 0x1002, // more than 90 degrees from the central meridian
        TM_EASTING_ERROR = 0x1004,   // outside the inverse's window
        TM_NORTHING_ERROR = 0x1008,
        TM_ORIGIN_LATITUDE_ERROR = 0x1010,  // outside -90 ... 89.99 degrees
        TM_CENTRAL_MERIDIAN_ERROR = 0x1020, // outside -pi ... 2 pi
        TM_SEMI_MAJOR_AXIS_ERROR = 0x1040,
        TM_INVERSE_FLATTENING_ERROR = 0x1080, // outside 250 ... 350
        // Forward: more than 70 degrees from the central meridian; inverse: a longitude
        // difference beyond 2 pi. Conversions treat it as a failure.
        TM_LONGITUDE_WARNING = 0x1200,
    };

    // Parameters from the user's "Projection Defaults"\"Transverse Mercator" settings.
    // Throws CNotSupportedException* when they do not fit the datum.
    explicit CProjectionTransverseMercator(CDatum* pDatum);
    // Explicit parameters in degrees and grid units, taken as they are.
    CProjectionTransverseMercator(CDatum* pDatum, double dUnitFactor, double dOriginLatitude, double dCentralMeridian,
                                  double dFalseEasting, double dFalseNorthing, double dScaleFactor);

    // Angles in radians, false values in metres. 0 or the parameter flags; on flags the
    // previous state stays.
    int SetParameters(double a, double f, double dOriginLatitude, double dCentralMeridian, double dFalseEasting,
                      double dFalseNorthing, double dScaleFactor);

    // Nothing is written on any flag but the warning.
    int ProjectCore(double dLat, double dLon, double& x, double& y) override;
    int UnprojectCore(double x, double y, double& dLat, double& dLon) override;

    // ForwardArrayOnDatum and InverseArrayOnDatum below.

    CString GetErrorText(UINT nCode) const override;
    CProjection* Clone() const override;
    // Whether the map may be recentred on the position: the origin's hemisphere and no more
    // than 45 degrees from the central meridian.
    bool CheckLatLon(double dLat, double dLon, CString& strError) override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    double GetCentralMeridian() const { return m_dCentralMeridian; }
    double GetScaleFactor() const { return m_dScaleFactor; }

protected:
    // Reads the user's defaults and sets the codes; the datum is stored but not set up, for
    // grids whose parameters come from elsewhere.
    struct DefaultsOnly
    {};
    CProjectionTransverseMercator(CDatum* pDatum, DefaultsOnly);

    double m_dOriginLatitude = 0;  // degrees
    double m_dCentralMeridian = 0; // degrees
    double m_dFalseEasting = 0;    // grid units
    double m_dFalseNorthing = 0;   // grid units
    double m_dScaleFactor = 1;     // negative for south-oriented grids

private:
    void ReadDefaults();
    // Metres, before the division by the unit factor.
    int ForwardSeries(double dLat, double dLon, double& dEasting, double& dNorthing) const;
    double MeridianArc(double dLat) const;

    double m_a = 0, m_f = 0, m_e2 = 0, m_ep2 = 0;
    double m_dOriginLatRadians = 0, m_dCentralMeridianRadians = 0;
    double m_dFalseNorthingMeters = 0, m_dFalseEastingMeters = 0;
    double m_k0 = 1;
    double m_m0 = 0, m_m2 = 0, m_m4 = 0, m_m6 = 0, m_m8 = 0;
    double m_dEastingHalfRange = 0, m_dNorthingHalfRange = 0;
};
