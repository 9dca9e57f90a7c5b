#pragma once
// The magnetic declination of the World Magnetic Model 2020 (main field only, geodetic
// positions on WGS 84), computed with the published field-synthesis routines.

#include "afx/afx.h"

// One row of the model's coefficient file.
struct WMMCoefficientRow
{
    int n;       // degree 1 ... 12
    int m;       // order 0 ... n
    double g;    // nT at the epoch
    double h;    // nT, 0 for m = 0
    double gdot; // nT per year
    double hdot; // nT per year
};

constexpr int WMM_COEFFICIENT_COUNT = 90;
constexpr int WMM_MAX_DEGREE = 12;
constexpr double WMM_EPOCH = 2020.0;
// In file order: n = 1 ... 12 and, within each n, m = 0 ... n.
extern const WMMCoefficientRow g_WMM2020Coefficients[WMM_COEFFICIENT_COUNT];

// The field of the last synthesis: X north, Y east, Z down, H horizontal and F total in nT;
// D (declination) and I (inclination) in radians, 1e25 when undefined.
struct MagneticFieldComponents
{
    double X;
    double Y;
    double Z;
    double H;
    double F;
    double D;
    double I;
};

// Degrees east of true north in (-180, 180]; dDecimalYear 0 means today (UTC). The caller's
// file and line name it in the report of a position outside -90 ... 90, -180 ... 180, which
// gives 0, as do the poles and places where the horizontal field is below 100 nT. Dates
// are extrapolated linearly from the epoch, without a check of the model's lifetime.
double GetMagneticDeclination(double dLatitude, double dLongitude, double dDecimalYear, double dAltitudeMeters,
                              LPCSTR pszCallerFile, int nCallerLine);
// 1 January 2021 gives 2021 + 1/365; 31 December 2021 gives 2022.0.
double DecimalYearFromDate(int nMonth, int nDay, int nYear);

// ---- The routines behind it; they share one process-wide working state ----------------
enum MagneticCoefficientSet
{
    MAGNETIC_MAIN_FIELD,
    MAGNETIC_SECULAR_VARIATION,
};
// Fills the main-field or secular-variation array from the table; a row out of order is an
// internal error.
void LoadMagneticCoefficients(int nMaxDegree, MagneticCoefficientSet eSet);
// The coefficients at the date: main field + (date - epoch) x secular variation.
void extrapsh(double dDate, double dEpoch);
// X, Y, Z at a geodetic position (degrees, altitude in km).
void shval3(double dLatitude, double dLongitude, double dAltitudeKm, int nMaxDegree);
// H, F, D, I from X, Y, Z.
void dihf();
const MagneticFieldComponents& GetMagneticFieldComponents();
// The date of the coefficients now held; -1 before the first computation.
double GetMagneticCoefficientDate();
