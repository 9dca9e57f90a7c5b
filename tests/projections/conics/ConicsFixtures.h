#pragma once
// Ellipsoids without a datum shift, PROJ as an independent check, stored projection defaults
// and catalogue rows that a test adds for itself.

#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "foundation/Preferences.h"
#include "geodesy/Locations.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

// True when building throws the framework's not-supported exception.
inline bool ThrowsNotSupported(const std::function<void()>& build)
{
    try {
        build();
    } catch (CNotSupportedException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// A datum that is only an ellipsoid: positions pass the shift unchanged, so the core formulae
// can be checked through the public conversions.
inline std::unique_ptr<CDatum> MakeEllipsoid(double a, double dInverseFlattening)
{
    auto pDatum = std::make_unique<CDatum>();
    pDatum->m_nKind = kDatumIdentity;
    pDatum->m_a = a;
    pDatum->m_f = dInverseFlattening == 0 ? 0 : 1.0 / dInverseFlattening;
    return pDatum;
}

// One PROJ conversion given by its "+proj=..." text, in degrees and metres.
class ProjConversion
{
public:
    explicit ProjConversion(const std::string& definition)
        : m_pContext(proj_context_create()), m_pProjection(proj_create(m_pContext, definition.c_str()))
    {}
    ~ProjConversion()
    {
        proj_destroy(m_pProjection);
        proj_context_destroy(m_pContext);
    }
    ProjConversion(const ProjConversion&) = delete;
    ProjConversion& operator=(const ProjConversion&) = delete;

    bool IsValid() const { return m_pProjection != nullptr; }

    void Forward(double dLat, double dLon, double& x, double& y) const
    {
        const PJ_COORD out = proj_trans(m_pProjection, PJ_FWD, proj_coord(proj_torad(dLon), proj_torad(dLat), 0, 0));
        x = out.xy.x;
        y = out.xy.y;
    }
    void Inverse(double x, double y, double& dLat, double& dLon) const
    {
        const PJ_COORD out = proj_trans(m_pProjection, PJ_INV, proj_coord(x, y, 0, 0));
        dLat = proj_todeg(out.lp.phi);
        dLon = proj_todeg(out.lp.lam);
    }

private:
    PJ_CONTEXT* m_pContext;
    PJ* m_pProjection;
};

// "Projection Defaults"\<subkey> values written for one test and removed when it ends.
class StoredDefaults
{
public:
    explicit StoredDefaults(LPCTSTR pszSubkey) : m_strSubkey(pszSubkey) {}
    ~StoredDefaults()
    {
        DeleteRegistryKey(_T("Software\\Solvantric\\Common\\Projection Defaults"), m_strSubkey, _T("test defaults"));
    }
    StoredDefaults(const StoredDefaults&) = delete;
    StoredDefaults& operator=(const StoredDefaults&) = delete;

    void Set(LPCTSTR pszName, LPCTSTR pszValue)
    {
        SetCommonSettingString(_T("Projection Defaults"), m_strSubkey, pszName, pszValue);
    }

private:
    CString m_strSubkey;
};

// The catalogue as start-up builds it, with rows that a test appends and removes again.
class CatalogueRows
{
public:
    CatalogueRows()
    {
        AfxTestEnsureDatumTable();
        if (DynamicFormatArray.GetSize() == 0)
            BuildDynamicFormats();
        m_nFormats = DynamicFormatArray.GetSize();
    }
    ~CatalogueRows()
    {
        while (DynamicFormatArray.GetSize() > m_nFormats) {
            delete DynamicFormatArray.GetAt(DynamicFormatArray.GetSize() - 1);
            DynamicFormatArray.RemoveAt(DynamicFormatArray.GetSize() - 1);
        }
    }
    CatalogueRows(const CatalogueRows&) = delete;
    CatalogueRows& operator=(const CatalogueRows&) = delete;

    // Bypasses the add filter, which keeps no row of these kinds.
    void Add(UINT nKind, UINT nCode, const CString& strWKT)
    {
        CDynamicFormat* pRow = new CDynamicFormat;
        pRow->m_nKind = nKind;
        pRow->m_nCode = nCode;
        pRow->m_strName = _T("Test grid");
        pRow->m_strWKT = strWKT;
        DynamicFormatArray.Add(pRow);
    }

private:
    INT_PTR m_nFormats = 0;
};

// A projected WKT in the catalogue's layout.
inline CString CatalogueWKT(const char* pszMethod, const char* pszSpheroid, const char* pszParameters,
                            const char* pszUnit = "UNIT[\"Meter\",1.0]")
{
    const std::string text = std::string("PROJCS[\"Test_Grid\",GEOGCS[\"GCS_Test\",DATUM[\"D_Test\",SPHEROID[") +
                             pszSpheroid + "]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]," +
                             "PROJECTION[\"" + pszMethod + "\"]," + pszParameters + "," + pszUnit + "]";
    return AfxUtf8ToString(text.c_str());
}

// Compares a projection with PROJ over a box of positions (degrees) and checks that each grid
// position comes back: grid values within dTolerance (grid units), positions within
// dBackTolerance degrees.
inline void ExpectAgreesWithProj(CProjection& projection, const char* pszProj, double dSouth, double dNorth,
                                 double dLatStep, double dWest, double dEast, double dLonStep, double dTolerance,
                                 double dBackTolerance)
{
    const ProjConversion proj(pszProj);
    ASSERT_TRUE(proj.IsValid()) << pszProj;
    for (double dLat = dSouth; dLat <= dNorth; dLat += dLatStep) {
        for (double dLon = dWest; dLon <= dEast; dLon += dLonStep) {
            double x = 0, y = 0, px = 0, py = 0;
            CString error;
            ASSERT_TRUE(projection.FromLatLon(dLat, dLon, x, y, error)) << Utf8(error);
            proj.Forward(dLat, dLon, px, py);
            EXPECT_NEAR(x, px, dTolerance) << pszProj << " at " << dLat << "," << dLon;
            EXPECT_NEAR(y, py, dTolerance) << pszProj << " at " << dLat << "," << dLon;
            double dBackLat = 0, dBackLon = 0;
            ASSERT_TRUE(projection.ToLatLon(x, y, dBackLat, dBackLon, error))
                << Utf8(error) << " at " << dLat << "," << dLon;
            EXPECT_NEAR(dBackLat, dLat, dBackTolerance) << pszProj << " at " << dLat << "," << dLon;
            EXPECT_NEAR(dBackLon, dLon, dBackTolerance) << pszProj << " at " << dLat << "," << dLon;
        }
    }
}

inline constexpr double kToRadians = 0.017453292519943295;

inline std::unique_ptr<CDatum> BesselEllipsoid()
{
    return MakeEllipsoid(6377397.155, 299.1528128);
}
