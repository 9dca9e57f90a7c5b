// The factory that turns a coordinate format's kind and code into a projection.

#include "projections/ProjectionFactory.h"

#include "geodesy/Locations.h"
#include "projections/ProjectionBNG.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionLambert.h"
#include "projections/ProjectionPolyconic.h"
#include "projections/ProjectionStereographic.h"
#include "projections/ProjectionSwiss.h"
#include "projections/ProjectionTMNationalGrid.h"
#include "projections/ProjectionUTM.h"

// Picks the projection class from the kind and constructs it. The kinds are LocationCode
// constants, which must differ from each other to serve as case labels. The code is handed on
// unchecked to the constructor, as an unsigned value for UTM and latitude/longitude. The British
// grid takes neither code nor datum, and two kinds share the transverse Mercator class. A new kind
// needs its own case, as null is returned otherwise.
CProjection* CreateProjection(UINT nKind, int nCode, CDatum* pDatum)
{
    switch (nKind) {
    case LocationCode("ngpc"):
        return new CProjectionPolyconicNationalGrid(pDatum, nCode);
    case LocationCode("ngst"):
        return new CProjectionStereographicNationalGrid(pDatum, nCode);
    case LocationCode("ngsw"):
        return new CProjectionSwissObliqueMercatorNationalGrid(pDatum, nCode);
    case LocationCode("ngtm"):
    case LocationCode("nglo"):
        return new CProjectionTransverseMercatorNationalGrid(pDatum, nCode);
    case LocationCode("bng"):
        return new CProjectionBNG();
    case LocationCode("utm"):
        return new CProjectionUTM(pDatum, static_cast<UINT>(nCode));
    case LocationCode("equi"):
        return new CProjectionEquirectangular(pDatum, static_cast<UINT>(nCode));
    case LocationCode("ngla"):
        return new CProjectionLambertNationalGrid(pDatum, nCode);
    default:
        return nullptr;
    }
}
