// The magnetic model's field synthesis and the declination built on it.

#include "geodesy/MagneticModel.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/PositionValidation.h"

#include <cmath>
#include <mutex>

namespace {

// Evaluates a spherical harmonic model of the earth's magnetic field at a position and date and
// derives the declination from it. GetMagneticDeclination runs the steps in a fixed order: two
// loads fill the main-field and secular arrays, extrapsh combines them for the date, shval3 sums
// the series into X, Y and Z, and dihf turns those into H, F, D and I. Each step reads what the
// one before left in one shared state and takes no lock itself. The coefficients stay in place
// between calls and are rebuilt when the date changes.
constexpr LPCSTR kSourceModule = "formulae\\Magnetic";
// 1-based arrays as in the published routines: 12 x (12 + 2) coefficients, 90 terms.
constexpr int kCoefficientSlots = WMM_MAX_DEGREE * (WMM_MAX_DEGREE + 2) + 1;
// Degree n has n + 1 terms but 2n + 1 coefficients, as order 0 has no h. Slot 0 stays unused: 12 x
// 15 / 2 + 1 = 91 here, 169 above.
constexpr int kTermSlots = WMM_MAX_DEGREE * (WMM_MAX_DEGREE + 3) / 2 + 1;

// The working state is process-wide; GetMagneticDeclination locks it.
struct MagneticWorkingState
{
    double mainField[kCoefficientSlots] = {};
    double secularVariation[kCoefficientSlots] = {};
    double coefficients[kCoefficientSlots] = {};
    double cachedDate = -1.0;
    MagneticFieldComponents field = {0, 0, 0, 0, 0, kNoValue, kNoValue};
};

MagneticWorkingState& State()
{
    static MagneticWorkingState state;
    return state;
}

// Codes of the step that was running when a computation failed.
enum MagneticStep : DWORD
{
    STEP_VALIDATE = 1,
    STEP_LOAD = 2,
    STEP_SYNTHESIS = 3,
};

} // namespace

// Day of the year over the length of the year, the day counted from 1. 1 March 2020 is day 1 + 59
// + 1 = 61, which gives 2020 + 61/366 = 2020.1667.
double DecimalYearFromDate(int nMonth, int nDay, int nYear)
{
    static const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool bLeap = nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0);
    int nDayNumber = nDay;
    // A month outside 1 ... 12 adds no days; the test keeps the index within the table.
    if (nMonth >= 1 && nMonth <= 12)
        nDayNumber += kDaysBeforeMonth[nMonth - 1];
    if (bLeap && nMonth > 2)
        ++nDayNumber;
    return nYear + static_cast<double>(nDayNumber) / (bLeap ? 366.0 : 365.0);
}

// nRow walks the table while nIndex walks the packed order g10, g11, h11, g20, g21, h21, g22, h22
// and so on, which shval3 reads back with its index l.
void LoadMagneticCoefficients(int nMaxDegree, MagneticCoefficientSet eSet)
{
    double* pTarget = eSet == MAGNETIC_MAIN_FIELD ? State().mainField : State().secularVariation;
    int nRow = 0;
    int nIndex = 0;
    for (int n = 1; n <= nMaxDegree; ++n) {
        for (int m = 0; m <= n; ++m, ++nRow) {
            const WMMCoefficientRow& row = g_WMM2020Coefficients[nRow];
            // Degree and order are packed into one number for the report, so n = 2, m = 1 shows as
            // 201.
            if (row.n != n || row.m != m) {
                if (ReportAssertion(row.n * 100 + row.m, n * 100 + m, __FILE__, __LINE__))
                    ExitCurrentThread(-1);
            }
            pTarget[++nIndex] = eSet == MAGNETIC_MAIN_FIELD ? row.g : row.gdot;
            if (m > 0)
                pTarget[++nIndex] = eSet == MAGNETIC_MAIN_FIELD ? row.h : row.hdot;
        }
    }
}

// Needs both arrays loaded first. A coefficient of 100 nT that changes by 4 nT a year becomes 110
// at 2022.5 with epoch 2020; a date before the epoch counts back the same way.
void extrapsh(double dDate, double dEpoch)
{
    MagneticWorkingState& state = State();
    const double dYears = dDate - dEpoch;
    for (int i = 1; i < kCoefficientSlots; ++i)
        state.coefficients[i] = state.mainField[i] + dYears * state.secularVariation[i];
}

void shval3(double dLatitude, double dLongitude, double dAltitudeKm, int nMaxDegree)
{
    // The constants of the published routine, its short degree factor included.
    constexpr double kEarthRadius = 6371.2;
    constexpr double kA2 = 40680631.59;
    constexpr double kB2 = 40408299.98;
    constexpr double kDegreesToRadians = 0.01745329;

    MagneticWorkingState& state = State();
    const double* gh = state.coefficients;
    double p[kTermSlots + 1] = {};
    double q[kTermSlots + 1] = {};
    double sl[WMM_MAX_DEGREE + 1] = {};
    double cl[WMM_MAX_DEGREE + 1] = {};

    double slat = std::sin(dLatitude * kDegreesToRadians);
    double dClamped = dLatitude;
    // Keeps the cosine of the latitude off zero at the poles, since the east component divides by
    // it. The sine above still uses the true latitude.
    if (90.0 - dLatitude < 0.001)
        dClamped = 89.999;
    if (90.0 + dLatitude < 0.001)
        dClamped = -89.999;
    double clat = std::cos(dClamped * kDegreesToRadians);
    sl[1] = std::sin(dLongitude * kDegreesToRadians);
    cl[1] = std::cos(dLongitude * kDegreesToRadians);

    // Geodetic to geocentric.
    double aa = kA2 * clat * clat;
    double bb = kB2 * slat * slat;
    double cc = aa + bb;
    const double dd = std::sqrt(cc);
    // Distance from the earth's centre in km. At the equator and altitude 0 it reduces to the
    // square root of kA2, 6378.137.
    const double r = std::sqrt(dAltitudeKm * (dAltitudeKm + 2.0 * dd) + (kA2 * aa + kB2 * bb) / cc);
    // cd and sd are the cosine and sine of the angle between the geodetic and the geocentric
    // vertical. They turn the latitude here and turn X and Z back at the end.
    const double cd = (dAltitudeKm + dd) / r;
    const double sd = (kA2 - kB2) / dd * slat * clat / r;
    const double slatGeodetic = slat;
    slat = slat * cd - clat * sd;
    clat = clat * cd + slatGeodetic * sd;

    const double ratio = kEarthRadius / r;
    const double kSqrt3 = std::sqrt(3.0);
    // Terms 1 to 4 are set by hand; the recursions start at k = 5, which is n = 2, m = 2 and
    // builds on p[2].
    p[1] = 2.0 * slat;
    p[2] = 2.0 * clat;
    p[3] = 4.5 * slat * slat - 1.5;
    p[4] = kSqrt3 * 3.0 * clat * slat;
    q[1] = -clat;
    q[2] = slat;
    q[3] = -3.0 * clat * slat;
    q[4] = kSqrt3 * (slat * slat - clat * clat);

    double x = 0.0, y = 0.0, z = 0.0;
    // Starting with n below m makes the first pass open degree 1 at order 0.
    int n = 0;
    int m = 1;
    int l = 1;
    double rr = 0.0;
    double fn = 0.0;
    const int nTerms = nMaxDegree * (nMaxDegree + 3) / 2;
    for (int k = 1; k <= nTerms; ++k) {
        if (n < m) {
            m = 0;
            n = n + 1;
            rr = std::pow(ratio, n + 2);
            fn = n;
        }
        const double fm = m;
        if (k >= 5) {
            if (m == n) {
                aa = std::sqrt(1.0 - 0.5 / fm);
                // The previous diagonal term: for n = m = 3, k = 9 and j = 5, which is n = m = 2.
                const int j = k - n - 1;
                p[k] = (1.0 + 1.0 / fm) * aa * clat * p[j];
                q[k] = aa * (clat * q[j] + slat / fm * p[j]);
                // Sine and cosine of m times the longitude by the addition theorem. Order m first
                // occurs at degree m, so they are ready for the higher degrees.
                sl[m] = sl[m - 1] * cl[1] + cl[m - 1] * sl[1];
                cl[m] = cl[m - 1] * cl[1] - sl[m - 1] * sl[1];
            } else {
                aa = std::sqrt(fn * fn - fm * fm);
                bb = std::sqrt((fn - 1.0) * (fn - 1.0) - fm * fm) / aa;
                cc = (2.0 * fn - 1.0) / aa;
                // Same order, one and two degrees lower: k = 7 (n = 3, m = 1) uses terms 4 and 2.
                // For m = n - 1 the second does not exist, but bb is then 0 and cancels it.
                const int i = k - n;
                const int j = k - 2 * n + 1;
                p[k] = (fn + 1.0) * (cc * slat / fn * p[i] - bb / (fn - 1.0) * p[j]);
                q[k] = cc * (slat * q[i] - clat / fn * p[i]) - bb * q[j];
            }
        }
        aa = rr * gh[l];
        if (m == 0) {
            x += aa * q[k];
            z -= aa * p[k];
            l += 1;
        } else {
            bb = rr * gh[l + 1];
            cc = aa * cl[m] + bb * sl[m];
            x += cc * q[k];
            z -= cc * p[k];
            if (clat > 0)
                y += (aa * sl[m] - bb * cl[m]) * fm * p[k] / ((fn + 1.0) * clat);
            else
                y += (aa * sl[m] - bb * cl[m]) * q[k] * slat;
            l += 2;
        }
        m = m + 1;
    }

    // Back to geodetic axes.
    state.field.X = x * cd + z * sd;
    state.field.Y = y;
    state.field.Z = z * cd - x * sd;
}

// Must run after shval3, whose X, Y and Z it reads from the shared state.
void dihf()
{
    MagneticFieldComponents& field = State().field;
    constexpr double kSmall = 0.0001;
    field.H = std::sqrt(field.X * field.X + field.Y * field.Y);
    field.F = std::sqrt(field.H * field.H + field.Z * field.Z);
    if (field.F < kSmall) {
        field.D = kNoValue;
        field.I = kNoValue;
        return;
    }
    field.I = std::atan2(field.Z, field.H);
    // The declination uses the half-angle form: X = 3, Y = 4 gives H = 5 and 2 atan2(4, 8) = 53.13
    // degrees. It breaks down where H + X vanishes, a field pointing due south, so that case is
    // set to pi.
    if (field.H < kSmall)
        field.D = kNoValue;
    else if (field.H + field.X < kSmall)
        field.D = M_PI;
    else
        field.D = 2.0 * std::atan2(field.Y, field.H + field.X);
}

// Refers to the working state itself, so the values change with the next synthesis.
const MagneticFieldComponents& GetMagneticFieldComponents()
{
    return State().field;
}

double GetMagneticCoefficientDate()
{
    return State().cachedDate;
}

double GetMagneticDeclination(double dLatitude, double dLongitude, double dDecimalYear, double dAltitudeMeters,
                              LPCSTR pszCallerFile, int nCallerLine)
{
    CString strMessage;
    if (!ValidateLatLon(dLatitude, dLongitude, strMessage, pszCallerFile, nCallerLine)) {
        ReportFatalError(STEP_VALIDATE, kSourceModule, __LINE__, strMessage);
        return 0.0;
    }
    const double dAltitudeKm = dAltitudeMeters * 0.001;
    double dDate = dDecimalYear;
    // Today's date has whole-day steps, so calls on the same UTC day find the coefficients already
    // in place.
    if (dDate == 0.0) {
        SYSTEMTIME st;
        GetSystemTime(&st);
        dDate = DecimalYearFromDate(st.wMonth, st.wDay, st.wYear);
    }

    MagneticStep eStep = STEP_LOAD;
    try {
        // Bearings ask for the declination from any thread; the working state is shared.
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        MagneticWorkingState& state = State();
        if (dDate != state.cachedDate) {
            // A failed load must not leave a date that claims coefficients it does not have.
            state.cachedDate = -1.0;
            LoadMagneticCoefficients(WMM_MAX_DEGREE, MAGNETIC_MAIN_FIELD);
            LoadMagneticCoefficients(WMM_MAX_DEGREE, MAGNETIC_SECULAR_VARIATION);
            extrapsh(dDate, WMM_EPOCH);
            state.cachedDate = dDate;
        }

        // Moved on before the synthesis so that a report names the step that failed.
        eStep = STEP_SYNTHESIS;
        shval3(dLatitude, dLongitude, dAltitudeKm, WMM_MAX_DEGREE);
        dihf();

        const MagneticFieldComponents& field = state.field;
        // The latitude test covers the band in which shval3 replaces the latitude.
        if (field.D == kNoValue || field.H < 100.0 || 90.0 - std::fabs(dLatitude) <= 0.001)
            return 0.0;
        return RadiansToDegrees(field.D);
    } catch (CException* e) {
        // The lock was released when the try block was left, so the report is made without holding
        // it.
        CStringUtils::Format(strMessage, _T("An error occurred while calculating the magnetic declination. %f, %f"),
                             dLatitude, dLongitude);
        ReportException(eStep, kSourceModule, __LINE__, strMessage, e);
        e->Delete();
        return 0.0;
    }
}
