#pragma once
// A national grid of the coordinate-system catalogue on the transverse Mercator: its
// parameters and linear unit come from the catalogue row's WKT.

#include "projections/ProjectionTM.h"

class CProjectionTransverseMercatorNationalGrid : public CProjectionTransverseMercator
{
public:
    // Throws CNotSupportedException* when the catalogue has no row of the code, its WKT
    // cannot be read or its parameters do not fit the datum. Codes of the south-oriented
    // ranges are looked up as 'nglo', the others as 'ngtm'.
    CProjectionTransverseMercatorNationalGrid(CDatum* pDatum, int nEPSGCode);

    CString GetDescription() const override;
    // False for grids whose axes point west and south (a negative scale factor).
    bool IsGridNorthUp() const override;
    CProjection* Clone() const override;
    // The same datum and EPSG code; the parameters are not compared.
    bool IsEqual(const CProjection* pOther) const override;

    int GetEPSGCode() const { return m_nEPSGCode; }

    static bool IsSouthOrientedCode(int nEPSGCode);
};
