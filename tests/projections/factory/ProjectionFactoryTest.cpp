/*
 * Tests the factory that turns a format kind and a code into a projection object. The kind chooses
 * the class, and the code is either a catalogue number for a national grid or a style for UTM and
 * latitude/longitude. An unknown kind gives a null pointer, while a known grid kind whose row is
 * missing throws. The last test walks the whole catalogue and sends one position through each
 * projection and back, so a new row is covered without a new test.
 */
#include "projections/ProjectionFactory.h"

#include "projections/ProjectionBNG.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionLambert.h"
#include "projections/ProjectionPolyconic.h"
#include "projections/ProjectionStereographic.h"
#include "projections/ProjectionSwiss.h"
#include "projections/ProjectionTMNationalGrid.h"
#include "projections/ProjectionUTM.h"
#include "projections/conics/ConicsFixtures.h"

#include <functional>
#include <typeinfo>

namespace {

// Compares the exact dynamic type, so an object of a class derived from T does not match, which a
// dynamic_cast would let through. The null test comes first because typeid on a dereferenced null
// pointer throws.
template <class T>
bool IsA(const CProjection* p)
{
    return p && typeid(*p) == typeid(T);
}

std::unique_ptr<CProjection> Create(UINT nKind, int nCode, CDatum* pDatum)
{
    // The factory returns a raw pointer that the caller has to delete, so it is wrapped at once.
    return std::unique_ptr<CProjection>(CreateProjection(nKind, nCode, pDatum));
}

CString PolyconicWKT()
{
    // The false northing and origin latitude are left out, and the factory must still build the
    // grid.
    return CatalogueWKT("Polyconic", "\"GRS_1980\",6378137.0,298.257222101",
                        "PARAMETER[\"Central_Meridian\",-54.0],PARAMETER[\"False_Easting\",5000000.0]");
}

CString StereographicWKT()
{
    // The false easting and northing may be missing, but the scale factor may not: without it the
    // constructor throws.
    return CatalogueWKT("Double_Stereographic", "\"Bessel_1841\",6377397.155,299.1528128",
                        "PARAMETER[\"Central_Meridian\",5.38763888888889],PARAMETER[\"Scale_Factor\",0.9999079],"
                        "PARAMETER[\"Latitude_Of_Origin\",52.15616055555555]");
}

CString SwissWKT()
{
    // No azimuth is given; the Swiss grid then falls back to its stored or default value.
    return CatalogueWKT("Hotine_Oblique_Mercator_Azimuth_Center", "\"Bessel_1841\",6377397.155,299.1528128",
                        "PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"False_Northing\",200000.0],"
                        "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Longitude_Of_Center\",7.439583333333333],"
                        "PARAMETER[\"Latitude_Of_Center\",46.95240555555556]");
}

CString SouthOrientedWKT()
{
    // The scale factor of -1 is what sets this row apart, and the transverse Mercator class has to
    // accept it.
    return CatalogueWKT("Transverse_Mercator", "\"WGS_1984\",6378137.0,298.257223563",
                        "PARAMETER[\"Central_Meridian\",25.0],PARAMETER[\"Scale_Factor\",-1.0]");
}

} // namespace

TEST(ProjectionFactory, TheKindChoosesTheClass)
{
    CatalogueRows catalogue;
    // Only these four rows are added. The codes used below for ngla and ngtm must already be in
    // the catalogue.
    catalogue.Add(LocationCode("ngpc"), 29101, PolyconicWKT());
    catalogue.Add(LocationCode("ngst"), 28992, StereographicWKT());
    catalogue.Add(LocationCode("ngsw"), 21781, SwissWKT());
    catalogue.Add(LocationCode("nglo"), 22285, SouthOrientedWKT());
    CDatum* pWgs84 = AfxTestDatumWGS84();

    struct Case
    {
        const char* pszName;
        UINT nKind;
        int nCode;
        std::function<bool(const CProjection*)> isExpectedClass;
        UINT nFormatCode;
        UINT nProjectionCode;
    };
    // The format code repeats the kind in each row, while the projection code names the method
    // behind it. So ngtm and nglo share one class and the code tm but keep separate format codes.
    // For bng, utm and equi both codes are the same, and the last two pass a style where the grids
    // pass a catalogue number.
    const Case kCases[] = {
        {"ngla", LocationCode("ngla"), 24378, IsA<CProjectionLambertNationalGrid>, LocationCode("ngla"),
         LocationCode("lamb")},
        {"ngpc", LocationCode("ngpc"), 29101, IsA<CProjectionPolyconicNationalGrid>, LocationCode("ngpc"),
         LocationCode("poly")},
        {"ngst", LocationCode("ngst"), 28992, IsA<CProjectionStereographicNationalGrid>, LocationCode("ngst"),
         LocationCode("ster")},
        {"ngsw", LocationCode("ngsw"), 21781, IsA<CProjectionSwissObliqueMercatorNationalGrid>, LocationCode("ngsw"),
         LocationCode("swis")},
        {"ngtm", LocationCode("ngtm"), 28600, IsA<CProjectionTransverseMercatorNationalGrid>, LocationCode("ngtm"),
         LocationCode("tm")},
        {"nglo", LocationCode("nglo"), 22285, IsA<CProjectionTransverseMercatorNationalGrid>, LocationCode("nglo"),
         LocationCode("tm")},
        {"bng", LocationCode("bng"), 27700, IsA<CProjectionBNG>, LocationCode("bng"), LocationCode("bng")},
        {"utm", LocationCode("utm"), static_cast<int>(kUTMStyleMeters), IsA<CProjectionUTM>, LocationCode("utm"),
         LocationCode("utm")},
        {"equi", LocationCode("equi"), static_cast<int>(kLatLonStyleDMS), IsA<CProjectionEquirectangular>,
         LocationCode("equi"), LocationCode("equi")},
    };
    for (const Case& c : kCases) {
        const auto pProjection = Create(c.nKind, c.nCode, pWgs84);
        // This has to be an ASSERT, since the checks after it dereference the pointer.
        ASSERT_NE(pProjection, nullptr) << c.pszName;
        EXPECT_TRUE(c.isExpectedClass(pProjection.get())) << c.pszName;
        EXPECT_EQ(pProjection->GetFormatCode(), c.nFormatCode) << c.pszName;
        EXPECT_EQ(pProjection->GetProjectionCode(), c.nProjectionCode) << c.pszName;
    }
}

TEST(ProjectionFactory, StylesArriveAsTheCodeNeverAsTheKind)
{
    CatalogueRows catalogue;
    CDatum* pWgs84 = AfxTestDatumWGS84();
    const auto pMGRS = Create(LocationCode("utm"), static_cast<int>(kUTMStyleMGRS), pWgs84);
    ASSERT_TRUE(IsA<CProjectionUTM>(pMGRS.get()));
    // The static_cast is valid only because the ASSERT above has established the exact class.
    EXPECT_EQ(static_cast<CProjectionUTM*>(pMGRS.get())->GetStyle(), kUTMStyleMGRS);
    // The projection must refer to the caller's datum itself: the pointers are compared, not the
    // contents.
    EXPECT_EQ(pMGRS->GetDatum(), pWgs84);

    // Styles such as mgrs, usng and dd are not kinds, and neither are the bare method codes such
    // as lamb or poly, which appear only as projection codes. The u on the final 0 keeps the list
    // to one element type, which a loop over a braced list needs.
    for (const UINT nKind : {LocationCode("mgrs"), LocationCode("usng"), LocationCode("dd"), LocationCode("merc"),
                             LocationCode("merq"), LocationCode("merp"), LocationCode("lamb"), LocationCode("tm"),
                             LocationCode("poly"), LocationCode("ster"), LocationCode("swis"), 0u})
        EXPECT_EQ(CreateProjection(nKind, 0, pWgs84), nullptr) << nKind;
}

TEST(ProjectionFactory, ANationalGridTheCatalogueCannotGiveLeavesNoObject)
{
    CatalogueRows catalogue;
    for (const UINT nKind :
         {LocationCode("ngla"), LocationCode("ngpc"), LocationCode("ngst"), LocationCode("ngsw"), LocationCode("ngtm")})
        EXPECT_TRUE(ThrowsNotSupported([nKind] { delete CreateProjection(nKind, 4326, AfxTestDatumWGS84()); }))
            << nKind;
}

TEST(ProjectionFactory, EveryCatalogueFormatGetsItsProjection)
{
    CatalogueRows catalogue;
    int nCreated = 0;
    for (int i = 0; i < GetDynamicFormatCount(); ++i) {
        const UINT nKind = GetDynamicFormatKind(i);
        const UINT nCode = GetDynamicFormatCode(i);
        // The map's quadtree rows are not coordinate formats with a projection of their own.
        if (nKind == LocationCode("merq"))
            continue;
        // A row may come without a datum; WGS 84 then stands in so that the projection can still
        // be built.
        CDatum* pDatum = GetDynamicFormatDatum(i);
        if (!pDatum)
            pDatum = AfxTestDatumWGS84();
        const auto pProjection = Create(nKind, static_cast<int>(nCode), pDatum);
        ASSERT_NE(pProjection, nullptr) << "row " << i;
        EXPECT_EQ(pProjection->GetFormatCode(), nKind) << "row " << i;
        // Each converts a position of its own area and back.
        CString strName;
        GetDynamicFormatLongName(i, strName);
        // Grids: half a degree east and one north of the origin of their WKT; the rest a
        // position in Spain.
        double dLat = 40.5, dLon = -3.25;
        if (nKind == LocationCode("bng")) {
            dLat = 54.0;
            dLon = -2.0;
        } else if (nKind != LocationCode("utm") && nKind != LocationCode("equi")) {
            CString strProjCS, strGeoGCS, strMethod, strDatum;
            double dFalseEasting = 0, dFalseNorthing = 0, dScale = 0, dParallel1 = 0, dParallel2 = 0, dAzimuth = 0;
            double dUnit = 1;
            // BreakWKT writes the central meridian into dLon and the origin latitude into dLat,
            // replacing the position in Spain. An origin of (46.95, 7.44) thus becomes the test
            // point (47.95, 7.94). The remaining outputs are needed only to make the call.
            ASSERT_TRUE(CProjection::BreakWKT(GetDynamicFormatWKT(i), strProjCS, strGeoGCS, strMethod, strDatum,
                                              dFalseEasting, dFalseNorthing, dLon, dScale, dLat, dParallel1, dParallel2,
                                              dAzimuth, dUnit));
            dLat += 1.0;
            dLon += 0.5;
        }
        double x = 0, y = 0, dBackLat = 0, dBackLon = 0;
        CString error;
        // Checking first moves a UTM projection into the position's zone.
        ASSERT_TRUE(pProjection->CheckLatLon(dLat, dLon, error)) << Utf8(strName) << ": " << Utf8(error);
        ASSERT_TRUE(pProjection->FromLatLon(dLat, dLon, x, y, error)) << Utf8(strName) << ": " << Utf8(error);
        // The way back has to use the same object, because a UTM easting and northing mean nothing
        // without the zone set by the check above.
        ASSERT_TRUE(pProjection->ToLatLon(x, y, dBackLat, dBackLon, error)) << Utf8(strName) << ": " << Utf8(error);
        // A millionth of a degree is about 0.1 m of latitude, loose enough for each method in the
        // catalogue.
        EXPECT_NEAR(dBackLat, dLat, 1e-6) << Utf8(strName);
        EXPECT_NEAR(dBackLon, dLon, 1e-6) << Utf8(strName);
        ++nCreated;
    }
    // An empty catalogue would skip the loop and pass all checks in it, so a minimum number of
    // converted rows is required.
    EXPECT_GT(nCreated, 20);
}
