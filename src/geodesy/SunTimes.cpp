// Sunrise and sunset times by the almanac method.

#include "geodesy/SunTimes.h"

#include "foundation/MathConstants.h"
#include "geodesy/TimeUtils.h"
#include "projections/Projection.h"

#include <cmath>

namespace {

// The sun counts as risen when its upper edge shows, so the 50 minutes past 90 degrees cover
// refraction and the sun's half width.
constexpr double kZenith = 90.83333333333333;

double SinDeg(double d)
{
    return std::sin(DegreesToRadians(d));
}

double CosDeg(double d)
{
    return std::cos(DegreesToRadians(d));
}

int DayOfYear(int nYear, int nMonth, int nDay)
{
    // The divisions must stay integer. For 1 March 2024 n1 is 91, n2 1 and n3 1, giving day 61; in
    // 2023 n3 is 2, giving day 60.
    const int n1 = 275 * nMonth / 9;
    const int n2 = (nMonth + 9) / 12;
    const int n3 = 1 + (nYear - 4 * (nYear / 4) + 2) / 3;
    return nDay + n1 - n2 * n3 - 30;
}

} // namespace

bool GetSunriseSunset(double dLatitude, double dLongitude, SYSTEMTIME* pDate, int nEvent, double& dTime)
{
    SYSTEMTIME today;
    if (!pDate) {
        GetSystemTime(&today);
        pDate = &today;
    }
    pDate->wHour = 0;
    pDate->wMinute = 0;
    pDate->wSecond = 0;
    pDate->wMilliseconds = 0;
    const bool bSunrise = nEvent == SUN_EVENT_SUNRISE;

    const int N = DayOfYear(pDate->wYear, pDate->wMonth, pDate->wDay);
    const double lngHour = dLongitude / 15;
    const double t = N + ((bSunrise ? 6 : 18) - lngHour) / 24;
    const double M = 0.9856 * t - 3.289;

    // The added 360 keeps L positive even in early January, when M is negative, so the loop need
    // only subtract.
    double L = M + 1.916 * SinDeg(M) + 0.020 * SinDeg(2 * M) + 282.634 + 360;
    while (L > 360)
        L -= 360;

    double RA = RadiansToDegrees(std::atan(0.91764 * std::tan(DegreesToRadians(L))));
    // The arctangent gives -90 to 90 only; this moves RA into the quadrant of L, so L = 200 turns
    // 18.47 into 198.47.
    RA += std::floor(L / 90) * 90 - std::floor(RA / 90) * 90;
    RA /= 15;

    const double sinDec = 0.39782 * SinDeg(L);
    const double cosDec = std::cos(std::asin(sinDec));
    const double cosH = (CosDeg(kZenith) - sinDec * SinDeg(dLatitude)) / (cosDec * CosDeg(dLatitude));
    // Above 1 the sun stays below the horizon all day, below -1 above it.
    if (cosH > 1 || cosH < -1)
        return false;

    const double dAcos = RadiansToDegrees(std::acos(cosH));
    const double H = (bSunrise ? 360 - dAcos : dAcos) / 15;

    double T = H + RA - 0.06571 * t - 6.622;
    while (T < 0)
        T += 24;
    while (T >= 24)
        T -= 24;
    // Not brought into 0 ... 24: the event may fall on the UTC day before or after.
    const double UT = T - lngHour;

    const double dMidnight = SystemTimeToUnixTime(*pDate);
    if (IsNoValue(dMidnight))
        return false;
    dTime = dMidnight + static_cast<int>(3600 * UT);
    return true;
}
