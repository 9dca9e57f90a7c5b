// The ellipsoidal transverse Mercator by series, forward and inverse, and its texts.

#include "projections/ProjectionTM.h"

#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"
#include "projections/ProjectionEquirectangular.h"
#include "win/WinCrt.h"

#include <cmath>
#include <memory>

namespace {

// Converts positions between latitude/longitude and transverse Mercator grid coordinates on an
// ellipsoid. Parameters come in degrees and grid units from the settings or a constructor;
// SetDatum turns them into radians and metres, and SetParameters checks them and derives the
// series coefficients and the window the inverse accepts. Until that has succeeded once, the
// object has no ellipsoid and cannot convert. ProjectCore and UnprojectCore then only read this
// state, and change between metres and grid units at their edge. Failures travel as flag codes
// that GetErrorText turns into text.
constexpr double kMaxLatitude = 89.99 * kPi / 180.0; // a last bit above DegreesToRadians(89.99)
constexpr double kWarningLongitude = DegreesToRadians(70.0);
constexpr UINT kCodeTM = LocationCode("tm");

struct DefaultValue
{
    LPCTSTR pszName;
    LPCTSTR pszDefault;
    double dMin;
    double dMax;
};

// In the order in which they are read: origin latitude, central meridian, false easting,
// false northing, scale factor.
const DefaultValue kDefaults[] = {
    {_T("Origin Latitude"), _T("42.0"), -90.0, 90.0},       {_T("Central Meridian"), _T("-114.0"), -180.0, 180.0},
    {_T("False Easting"), _T("500000.0"), 0.0, 10000000.0}, {_T("False Northing"), _T("100000.0"), 0.0, 10000000.0},
    {_T("Scale Factor"), _T("0.9996"), 0.3, 3.0},
};

// Written by the default coordinate format's projection, or in decimal degrees on WGS 84
// while there is no default format.
CString FormatInDefaultFormat(double dLat, double dLon)
{
    CProjection* pDefault = GetDefaultProjection();
    std::unique_ptr<CProjection> pFallback;
    if (!pDefault) {
        pFallback = std::make_unique<CProjectionEquirectangular>(GetDatumWGS84(), kLatLonStyleDD);
        pDefault = pFallback.get();
    }
    CString strText;
    pDefault->FormatXY(strText, dLat, dLon, true, -1);
    return strText;
}

} // namespace

// Leaves the series without an ellipsoid: m_a and the window's half ranges stay 0, so a derived
// class must fill in its parameters and call SetDatum before the first conversion.
CProjectionTransverseMercator::CProjectionTransverseMercator(CDatum* pDatum, DefaultsOnly)
    : CProjectionXY(pDatum, kCodeTM, kCodeTM, 1.0)
{
    ReadDefaults();
}

CProjectionTransverseMercator::CProjectionTransverseMercator(CDatum* pDatum)
    : CProjectionTransverseMercator(pDatum, DefaultsOnly{})
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

// Unlike the settings, these values are not clamped, so a negative scale factor gets through.
// SetParameters checks the ellipsoid, the origin latitude and the meridian, not the scale or the
// false values.
CProjectionTransverseMercator::CProjectionTransverseMercator(CDatum* pDatum, double dUnitFactor, double dOriginLatitude,
                                                             double dCentralMeridian, double dFalseEasting,
                                                             double dFalseNorthing, double dScaleFactor)
    : CProjectionXY(pDatum, kCodeTM, kCodeTM, dUnitFactor), m_dOriginLatitude(dOriginLatitude),
      m_dCentralMeridian(dCentralMeridian), m_dFalseEasting(dFalseEasting), m_dFalseNorthing(dFalseNorthing),
      m_dScaleFactor(dScaleFactor)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

void CProjectionTransverseMercator::ReadDefaults()
{
    // Must list the members in the order of kDefaults, since the loop pairs the two by index.
    double* const pFields[] = {&m_dOriginLatitude, &m_dCentralMeridian, &m_dFalseEasting, &m_dFalseNorthing,
                               &m_dScaleFactor};
    for (size_t i = 0; i < std::size(kDefaults); ++i) {
        CString strValue = kDefaults[i].pszDefault;
        GetCommonSettingString(_T("Projection Defaults"), _T("Transverse Mercator"), kDefaults[i].pszName, strValue);
        // Text that is no number reads as 0 and the limits apply afterwards: a scale factor of
        // "abc" becomes 0 and then 0.3, while an origin latitude stays at 0.
        double dValue = _wtof(strValue);
        ClampValue(&dValue, kDefaults[i].dMin, kDefaults[i].dMax);
        *pFields[i] = dValue;
    }
    m_dUnitFactor = 1.0;
}

// The members stay in degrees and grid units and only converted copies reach the series, so a
// changed parameter has no effect until this runs again. With a unit factor of 0.3048, a false
// easting of 500000 goes in as 152400 metres.
bool CProjectionTransverseMercator::SetDatum(CDatum* pDatum, CString& strError)
{
    CProjection::SetDatum(pDatum, strError);
    const int nCode = SetParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dOriginLatitude),
                                    DegreesToRadians(m_dCentralMeridian), m_dFalseEasting * m_dUnitFactor,
                                    m_dFalseNorthing * m_dUnitFactor, m_dScaleFactor);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

// Works in three stages whose order counts: check everything, measure the window with the origin
// at zero, then store the real origin. ForwardSeries reads the members, so the measuring has to
// come after the coefficients and before the origin.
int CProjectionTransverseMercator::SetParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                                 double dFalseEasting, double dFalseNorthing, double dScaleFactor)
{
    int nCode = 0;
    if (a <= 0.0)
        nCode |= TM_SEMI_MAJOR_AXIS_ERROR;
    // A sphere is refused as well: with f = 0 the quotient is infinite and lies above 350. WGS 84,
    // at about 298.26, passes.
    if (1.0 / f < 250.0 || 1.0 / f > 350.0)
        nCode |= TM_INVERSE_FLATTENING_ERROR;
    if (dOriginLatitude < -kPi / 2.0 || dOriginLatitude > kMaxLatitude)
        nCode |= TM_ORIGIN_LATITUDE_ERROR;
    if (dCentralMeridian < -kPi || dCentralMeridian > kTwoPi)
        nCode |= TM_CENTRAL_MERIDIAN_ERROR;
    if (nCode != 0)
        return nCode;

    m_a = a;
    m_f = f;
    // The accepted window of the inverse is measured from a neutral origin.
    m_dOriginLatRadians = 0;
    m_dCentralMeridianRadians = 0;
    m_dFalseNorthingMeters = 0;
    m_dFalseEastingMeters = 0;
    // A scale of 1 also keeps the half ranges positive. With a negative factor they would turn
    // negative, and the window test in UnprojectCore would refuse every point.
    m_k0 = 1;

    m_e2 = 2.0 * f - f * f;
    m_ep2 = 1.0 / (1.0 - m_e2) - 1.0;
    const double b = a * (1.0 - f);
    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    // Coefficients of the meridian arc in metres, for the latitude itself and the sines of 2, 4, 6
    // and 8 times it. On WGS 84 they fall from about 6367449 through 16038.5, 16.83 and 0.022 to
    // 0.00003, so the series can stop there.
    m_m0 = a * (1.0 - n + 5.0 * (n2 - n3) / 4.0 + 81.0 * (n4 - n5) / 64.0);
    m_m2 = 3.0 * a * (n - n2 + 7.0 * (n3 - n4) / 8.0 + 55.0 * n5 / 64.0) / 2.0;
    m_m4 = 15.0 * a * (n2 - n3 + 3.0 * (n4 - n5) / 4.0) / 16.0;
    m_m6 = 35.0 * a * (n3 - n4 + 11.0 * n5 / 16.0) / 48.0;
    m_m8 = 315.0 * a * (n4 - n5) / 512.0;

    double dEasting = 0, dNorthing = 0;
    // The warning returned for 90 degrees of longitude is expected and dropped, since the outputs
    // are still written. On WGS 84 the two calls give half ranges of about 10002 km in northing
    // and 18578 km in easting.
    ForwardSeries(kMaxLatitude, kPi / 2.0, dEasting, dNorthing);
    m_dNorthingHalfRange = dNorthing;
    ForwardSeries(0.0, kPi / 2.0, dEasting, dNorthing);
    m_dEastingHalfRange = dEasting;

    m_dOriginLatRadians = dOriginLatitude;
    // A meridian of 183 degrees is stored as -177, because ForwardSeries compares it with
    // longitudes in -180 to 180.
    m_dCentralMeridianRadians = dCentralMeridian > kPi ? dCentralMeridian - kTwoPi : dCentralMeridian;
    m_dFalseNorthingMeters = dFalseNorthing;
    m_dFalseEastingMeters = dFalseEasting;
    m_k0 = dScaleFactor;
    return 0;
}

// Signed distance in metres from the equator along the meridian, without the scale factor. At the
// pole the sine terms vanish and m_m0 * pi / 2 is left, about 10001966 metres on WGS 84.
double CProjectionTransverseMercator::MeridianArc(double dLat) const
{
    return m_m0 * dLat - m_m2 * std::sin(2.0 * dLat) + m_m4 * std::sin(4.0 * dLat) - m_m6 * std::sin(6.0 * dLat) +
           m_m8 * std::sin(8.0 * dLat);
}

// The range tests come before the first write, so an error leaves both outputs as they were. The
// warning is different: it is returned together with finished coordinates, and SetParameters
// counts on that.
int CProjectionTransverseMercator::ForwardSeries(double dLat, double dLon, double& dEasting, double& dNorthing) const
{
    int nCode = 0;
    if (dLat < -kMaxLatitude || dLat > kMaxLatitude)
        nCode |= TM_LATITUDE_ERROR;
    if (dLon > kPi)
        dLon -= kTwoPi;
    const double dOrigin = m_dCentralMeridianRadians;
    if (dLon < dOrigin - kPi / 2.0 || dLon > dOrigin + kPi / 2.0) {
        // Central meridian 170 E and a point at 170 W are 20 degrees apart, not 340.
        const double dLonOnCircle = dLon < 0 ? dLon + kTwoPi : dLon;
        const double dOriginOnCircle = dOrigin < 0 ? dOrigin + kTwoPi : dOrigin;
        if (dLonOnCircle < dOriginOnCircle - kPi / 2.0 || dLonOnCircle > dOriginOnCircle + kPi / 2.0)
            nCode |= TM_LONGITUDE_ERROR;
    }
    if (nCode != 0)
        return nCode;

    double dDeltaLon = dLon - dOrigin;
    if (dDeltaLon > kPi)
        dDeltaLon -= kTwoPi;
    if (dDeltaLon < -kPi)
        dDeltaLon += kTwoPi;
    // Measured after the wrap, so that 20 degrees across the antimeridian are not 340.
    if (std::fabs(dDeltaLon) > kWarningLongitude)
        nCode = TM_LONGITUDE_WARNING;
    // About a millimetre at the equator. Points that close are put on the meridian, so that their
    // easting is exactly the false easting.
    if (std::fabs(dDeltaLon) < 2.0e-10)
        dDeltaLon = 0.0;

    const double s = std::sin(dLat), c = std::cos(dLat), t = std::tan(dLat);
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double eta = m_ep2 * c * c;
    const double eta2 = eta * eta, eta3 = eta2 * eta, eta4 = eta3 * eta;
    const double nu = m_a / std::sqrt(1.0 - m_e2 * s * s);
    const double c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c7 = c5 * c2;
    const double k0 = m_k0;

    // The northing takes the even powers of the longitude difference, so points equally far east
    // and west get the same one. k0 is already inside these coefficients; only the arc still has
    // to be multiplied by it.
    const double n2 = nu * s * c * k0 / 2.0;
    const double n4 = nu * s * c3 * k0 * (5.0 - t2 + 9.0 * eta + 4.0 * eta2) / 24.0;
    const double n6 = nu * s * c5 * k0 *
                      (61.0 - 58.0 * t2 + t4 + 270.0 * eta - 330.0 * t2 * eta + 445.0 * eta2 + 324.0 * eta3 -
                       680.0 * t2 * eta2 + 88.0 * eta4 - 600.0 * t2 * eta3 - 192.0 * t2 * eta4) /
                      720.0;
    const double n8 = nu * s * c7 * k0 * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6) / 40320.0;
    const double d2 = dDeltaLon * dDeltaLon, d4 = d2 * d2, d6 = d4 * d2, d8 = d6 * d2;
    dNorthing = m_dFalseNorthingMeters + k0 * (MeridianArc(dLat) - MeridianArc(m_dOriginLatRadians)) + d2 * n2 +
                d4 * n4 + d6 * n6 + d8 * n8;

    const double e1 = nu * c * k0;
    const double e3 = nu * c3 * k0 * (1.0 - t2 + eta) / 6.0;
    const double e5 = nu * c5 * k0 *
                      (5.0 - 18.0 * t2 + t4 + 14.0 * eta - 58.0 * t2 * eta + 13.0 * eta2 + 4.0 * eta3 -
                       64.0 * t2 * eta2 - 24.0 * t2 * eta3) /
                      120.0;
    const double e7 = nu * c7 * k0 * (61.0 - 479.0 * t2 + 179.0 * t4 - t6) / 5040.0;
    const double d3 = d2 * dDeltaLon, d5 = d4 * dDeltaLon, d7 = d6 * dDeltaLon;
    // Odd powers give west and east opposite signs. With k0 = 0.9996 on WGS 84, 3 degrees from the
    // meridian on the equator give 333824.9 + 153.6 + 0.1 = 333978.6 metres; the seventh power
    // adds less than a millimetre.
    dEasting = m_dFalseEastingMeters + dDeltaLon * e1 + d3 * e3 + d5 * e5 + d7 * e7;
    return nCode;
}

int CProjectionTransverseMercator::ProjectCore(double dLat, double dLon, double& x, double& y)
{
    double dEasting = 0, dNorthing = 0;
    const int nCode = ForwardSeries(dLat, dLon, dEasting, dNorthing);
    if (nCode != 0 && nCode != TM_LONGITUDE_WARNING)
        return nCode;
    x = dEasting / m_dUnitFactor;
    y = dNorthing / m_dUnitFactor;
    return nCode;
}

// The footpoint latitude (the meridian arc inverted by Newton's steps on the meridian radius)
// and the inverse series of DMA Technical Manual 8358.2 (The Universal Grids, 1989) to the
// eighth power of the easting, in its notation: nu and rho the radii of curvature, t = tan,
// eta = e'^2 cos^2 of the footpoint latitude.
int CProjectionTransverseMercator::UnprojectCore(double x, double y, double& dLat, double& dLon)
{
    const double dEasting = x * m_dUnitFactor;
    const double dNorthing = y * m_dUnitFactor;
    int nCode = 0;
    if (dEasting < m_dFalseEastingMeters - m_dEastingHalfRange ||
        dEasting > m_dFalseEastingMeters + m_dEastingHalfRange)
        nCode |= TM_EASTING_ERROR;
    if (dNorthing < m_dFalseNorthingMeters - m_dNorthingHalfRange ||
        dNorthing > m_dFalseNorthingMeters + m_dNorthingHalfRange)
        nCode |= TM_NORTHING_ERROR;
    if (nCode != 0)
        return nCode;

    const double k0 = m_k0;
    // The arc from the equator to the footpoint. Dividing by k0 also undoes a south-pointing axis:
    // with k0 = -1, a y of 1000 above the false northing lies 1000 metres south of the origin.
    const double dArc = MeridianArc(m_dOriginLatRadians) + (dNorthing - m_dFalseNorthingMeters) / k0;
    // The radius of curvature along the meridian is the derivative of MeridianArc, which is what
    // Newton's step has to divide by.
    auto meridianRadius = [this](double dLatitude) {
        const double s = std::sin(dLatitude);
        const double w = std::sqrt(1.0 - m_e2 * s * s);
        return m_a * (1.0 - m_e2) / (w * w * w);
    };
    // The equatorial radius gives the first guess, at the pole 10001966 / 6335439 = 1.5787 against
    // a true 1.5708. The number of passes is fixed, not tested for convergence; the error shrinks
    // roughly quadratically from one to the next.
    double dFootpoint = dArc / meridianRadius(0.0);
    for (int nPass = 0; nPass < 5; ++nPass)
        dFootpoint += (dArc - MeridianArc(dFootpoint)) / meridianRadius(dFootpoint);

    const double rho = meridianRadius(dFootpoint);
    const double s = std::sin(dFootpoint);
    const double nu = m_a / std::sqrt(1.0 - m_e2 * s * s);
    const double c = std::cos(dFootpoint), t = std::tan(dFootpoint);
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double eta = m_ep2 * c * c;
    const double eta2 = eta * eta, eta3 = eta2 * eta, eta4 = eta3 * eta;
    double d = dEasting - m_dFalseEastingMeters;
    if (std::fabs(d) < 0.0001)
        d = 0.0;
    const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d, d7 = d6 * d, d8 = d7 * d;
    const double nu2 = nu * nu, nu3 = nu2 * nu, nu5 = nu3 * nu2, nu7 = nu5 * nu2;
    // Each power of d is divided by the same power of k0. A negative k0 therefore cancels out of
    // the even terms and flips the odd ones, which turns an easting counted westward into the
    // right longitude.
    const double k2 = k0 * k0, k3 = k2 * k0, k4 = k3 * k0, k5 = k4 * k0, k6 = k5 * k0, k7 = k6 * k0, k8 = k7 * k0;

    double dLatitude = dFootpoint - d2 * t / (2.0 * rho * nu * k2) +
                       d4 * t * (5.0 + 3.0 * t2 + eta - 4.0 * eta2 - 9.0 * t2 * eta) / (24.0 * rho * nu3 * k4) -
                       d6 * t *
                           (61.0 + 90.0 * t2 + 46.0 * eta + 45.0 * t4 - 252.0 * t2 * eta - 3.0 * eta2 + 100.0 * eta3 -
                            66.0 * t2 * eta2 - 90.0 * t4 * eta + 88.0 * eta4 + 225.0 * t4 * eta2 + 84.0 * t2 * eta3 -
                            192.0 * t2 * eta4) /
                           (720.0 * rho * nu5 * k6) +
                       d8 * t * (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6) / (40320.0 * rho * nu7 * k8);
    const double dDeltaLon = d / (nu * c * k0) - d3 * (1.0 + 2.0 * t2 + eta) / (6.0 * nu3 * c * k3) +
                             d5 *
                                 (5.0 + 6.0 * eta + 28.0 * t2 - 3.0 * eta2 + 8.0 * t2 * eta + 24.0 * t4 - 4.0 * eta3 +
                                  4.0 * t2 * eta2 + 24.0 * t2 * eta3) /
                                 (120.0 * nu5 * c * k5) -
                             d7 * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) / (5040.0 * nu7 * c * k7);
    double dLongitude = m_dCentralMeridianRadians + dDeltaLon;

    // A latitude beyond the pole comes down the other side: 91 degrees becomes 89, half a turn
    // away in longitude.
    while (dLatitude > kPi / 2.0) {
        dLatitude = kPi - dLatitude;
        dLongitude += kPi;
        if (dLongitude > kPi)
            dLongitude -= kTwoPi;
    }
    while (dLatitude < -kPi / 2.0) {
        dLatitude = -(dLatitude + kPi);
        dLongitude += kPi;
        if (dLongitude > kPi)
            dLongitude -= kTwoPi;
    }
    // A meridian of 177 degrees and a difference of 5 make 182, which is returned as -178.
    if (dLongitude > kPi)
        dLongitude -= kTwoPi;
    if (dLongitude < -kPi)
        dLongitude += kTwoPi;

    if (std::fabs(dDeltaLon) > kTwoPi)
        nCode = TM_LONGITUDE_WARNING;
    dLat = dLatitude;
    dLon = dLongitude;
    return nCode;
}

// Compares the whole code, so a combination such as 0x1003 gets only the base text, after an empty
// first line.
CString CProjectionTransverseMercator::GetErrorText(UINT nCode) const
{
    const CString strBase = CProjection::GetErrorText(nCode);
    CString strDetail;
    if (nCode == TM_LONGITUDE_ERROR || nCode == TM_LONGITUDE_WARNING) {
        // The copy the series use, within -180 ... 180 (UTM zones 1 to 30 are set up east of 180).
        const double dCentralMeridian = RadiansToDegrees(m_dCentralMeridianRadians);
        const TCHAR chHemisphere = dCentralMeridian < 0 ? _T('W') : _T('E');
        // Half a thousandth of a minute rounds the last digit.
        const double dValue = std::fabs(dCentralMeridian) + 8.333333333333334e-6;
        // The rounding is added before the split so that a carry reaches the degrees. A meridian
        // of 114.25 W becomes 114.2500083, then 114 degrees and 15.0005 minutes, and shows as W114
        // 15.000 where the decimal symbol is a point.
        const int nDegrees = static_cast<int>(dValue);
        const double dMinutes = 60.0 * (dValue - nDegrees);
        const int nMinutes = static_cast<int>(dMinutes);
        const int nThousandths = static_cast<int>(1000.0 * (dMinutes - nMinutes));
        CString strMeridian;
        CStringUtils::Format(strMeridian, _T("%c%03d %02d%s%03d"), chHemisphere, nDegrees, nMinutes, GetDecimalSymbol(),
                             nThousandths);
        CStringUtils::Format(strDetail,
                             _T("The longitude is too far away from the Central Meridian (%s) of this projection."),
                             strMeridian);
    }
    CString strText;
    CStringUtils::Format(strText, _T("%s\r\n%s"), strDetail, strBase);
    return strText;
}

CProjection* CProjectionTransverseMercator::Clone() const
{
    return new CProjectionTransverseMercator(m_pDatum, m_dUnitFactor, m_dOriginLatitude, m_dCentralMeridian,
                                             m_dFalseEasting, m_dFalseNorthing, m_dScaleFactor);
}

// Takes degrees. An origin on the equator passes both hemisphere tests, and so does a latitude of
// 0; the longitude alone then decides. strError is written only on refusal.
bool CProjectionTransverseMercator::CheckLatLon(double dLat, double dLon, CString& strError)
{
    const double dOriginLat = RadiansToDegrees(m_dOriginLatRadians);
    const double dOriginLon = RadiansToDegrees(m_dCentralMeridianRadians);
    CString strMessage;
    if (dLat > 0 && dOriginLat < 0) {
        strMessage = _T("This Transverse Mercator map projection is only valid in the Southern Hemisphere. ");
    } else if (dLat < 0 && dOriginLat > 0) {
        strMessage = _T("This Transverse Mercator map projection is only valid in the Northern Hemisphere. ");
    } else {
        double dApart = RadiansToDegrees(SubtractAngles(DegreesToRadians(dLon), DegreesToRadians(dOriginLon)));
        // Folds the difference the short way round: 350 degrees count as 10. From a meridian of
        // 114 W, 70 W is 44 degrees away and passes, while 68 W is 46 and does not.
        if (dApart > 180.0)
            dApart = 360.0 - dApart;
        if (dApart > 45.0)
            CStringUtils::Format(strMessage, _T("Could not recenter the Transverse Mercator map/grid on %s. "),
                                 FormatInDefaultFormat(dLat, dLon));
    }
    if (strMessage.IsEmpty())
        return true;
    CStringUtils::Format(strError, _T("%sRecenter the map closer to %s"), strMessage,
                         FormatInDefaultFormat(dOriginLat, dOriginLon));
    return false;
}

bool CProjectionTransverseMercator::IsEqual(const CProjection* pOther) const
{
    // A null pointer or an unrelated class gives null here and so false. The comparison is exact,
    // which suits Clone, as it copies the parameters unchanged; the series follow from them and
    // the datum.
    const auto* pTM = dynamic_cast<const CProjectionTransverseMercator*>(pOther);
    return pTM && IsEqualBase(pOther) && m_dOriginLatitude == pTM->m_dOriginLatitude &&
           m_dCentralMeridian == pTM->m_dCentralMeridian && m_dFalseEasting == pTM->m_dFalseEasting &&
           m_dFalseNorthing == pTM->m_dFalseNorthing && m_dScaleFactor == pTM->m_dScaleFactor &&
           m_dUnitFactor == pTM->m_dUnitFactor;
}
