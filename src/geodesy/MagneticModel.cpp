#include "geodesy/MagneticModel.h"

double GetMagneticDeclination(double, double, double, double, LPCSTR, int)
{
    return 0.0;
}

double DecimalYearFromDate(int, int, int nYear)
{
    return nYear;
}

void LoadMagneticCoefficients(int, MagneticCoefficientSet) {}
void extrapsh(double, double) {}
void shval3(double, double, double, int) {}
void dihf() {}

const MagneticFieldComponents& GetMagneticFieldComponents()
{
    static const MagneticFieldComponents field{};
    return field;
}

double GetMagneticCoefficientDate()
{
    return -1.0;
}
