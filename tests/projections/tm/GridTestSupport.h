#pragma once
// What the grid tests share: an independent transverse Mercator from PROJ, the catalogue,
// and texts as UTF-8.

#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "geodesy/Datum.h"
#include "projections/Projection.h"
#include "projections/ProjectionUTM.h"

#include <gtest/gtest.h>

#include <proj.h>

#include <string>

inline std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

inline void EnsureCatalogue()
{
    AfxTestEnsureDatumTable();
    if (GetDynamicFormatCount() == 0)
        BuildDynamicFormats();
}

// A PROJ operation from longitude/latitude in degrees to metres, and back.
class ProjOperation
{
public:
    explicit ProjOperation(const std::string& definition)
        : m_pContext(proj_context_create()), m_pOperation(proj_create(m_pContext, definition.c_str()))
    {}
    ~ProjOperation()
    {
        proj_destroy(m_pOperation);
        proj_context_destroy(m_pContext);
    }
    ProjOperation(const ProjOperation&) = delete;
    ProjOperation& operator=(const ProjOperation&) = delete;

    bool IsValid() const { return m_pOperation != nullptr; }

    void Forward(double dLat, double dLon, double& x, double& y) const
    {
        const PJ_COORD out = proj_trans(m_pOperation, PJ_FWD, proj_coord(proj_torad(dLon), proj_torad(dLat), 0, 0));
        x = out.xy.x;
        y = out.xy.y;
    }

private:
    PJ_CONTEXT* m_pContext;
    PJ* m_pOperation;
};

// A position through the projection and back comes home as closely as the datum shift alone
// brings it back (the three- and seven-parameter shifts are not exact inverses); the grid
// adds less than a millimetre by default.
inline void ExpectRoundTrip(CProjection& projection, double dLat, double dLon, double dGridTolerance = 1e-8)
{
    double x = 0, y = 0, dBackLat = 0, dBackLon = 0;
    CString strError;
    ASSERT_TRUE(projection.FromLatLon(dLat, dLon, x, y, strError)) << Utf8(strError);
    ASSERT_TRUE(projection.ToLatLon(x, y, dBackLat, dBackLon, strError)) << Utf8(strError);
    const CDatum* pDatum = projection.GetDatum();
    double dDatumLat = 0, dDatumLon = 0, dHeight = 0;
    pDatum->ShiftFromWGS84(DegreesToRadians(dLat), DegreesToRadians(dLon), 0.0, &dDatumLat, &dDatumLon, &dHeight);
    pDatum->ShiftToWGS84(dDatumLat, dDatumLon, 0.0, &dDatumLat, &dDatumLon, &dHeight);
    EXPECT_NEAR(dBackLat, RadiansToDegrees(dDatumLat), dGridTolerance) << dLat << " " << dLon;
    EXPECT_NEAR(dBackLon, RadiansToDegrees(dDatumLon), dGridTolerance) << dLat << " " << dLon;
    EXPECT_NEAR(dBackLat, dLat, 1e-6) << dLat << " " << dLon;
    EXPECT_NEAR(dBackLon, dLon, 1e-6) << dLat << " " << dLon;
}

// One column of a position written by a new projection of the UTM family; "untouched" when the
// projection leaves the text alone.
inline std::string UTMText(UINT nStyle, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision,
                           CDatum* pDatum = nullptr)
{
    CProjectionUTM projection(pDatum ? pDatum : AfxTestDatumWGS84(), nStyle);
    CString strText(u"untouched");
    projection.FormatXYEx(strText, dLat, dLon, bForDisplay, nColumn, nPrecision);
    return Utf8(strText);
}
