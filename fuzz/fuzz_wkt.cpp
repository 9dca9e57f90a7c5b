// Well-known texts of coordinate systems as the catalogue and the projections take them
// apart: the nodes one level at a time down the tree, a projected system's parameters, and
// the spheroid of a geographic system.

#include "FuzzSupport.h"

#include "foundation/StringUtils.h"
#include "geodesy/DatumCatalogue.h"
#include "projections/Projection.h"

namespace {

void BreakNodes(const CString& strWKT, int nDepth)
{
    CString strName;
    CStringArray children;
    if (nDepth > 64 || !CStringUtils::BreakWKT(strWKT, strName, children))
        return;
    for (INT_PTR i = 0; i < children.GetSize(); ++i)
        BreakNodes(children[i], nDepth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const CString strWKT = FuzzText(data, size);
    FuzzRead([&] { BreakNodes(strWKT, 0); });
    FuzzRead([&] {
        CString strProjCS, strGeoGCS, strProjection, strDatum;
        double dFalseEasting = 0, dFalseNorthing = 0, dCentralMeridian = 0, dScale = 1, dLatitudeOfOrigin = 0;
        double dParallel1 = 0, dParallel2 = 0, dAzimuth = 0, dUnit = 1;
        CProjection::BreakWKT(strWKT, strProjCS, strGeoGCS, strProjection, strDatum, dFalseEasting, dFalseNorthing,
                              dCentralMeridian, dScale, dLatitudeOfOrigin, dParallel1, dParallel2, dAzimuth, dUnit);
    });
    FuzzRead([&] {
        double dSemiMajorAxis = 0, dInverseFlattening = 0;
        ParseGeoGCSEllipsoid(strWKT, dSemiMajorAxis, dInverseFlattening);
    });
    return 0;
}
