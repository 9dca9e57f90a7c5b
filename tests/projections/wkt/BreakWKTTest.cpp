/*
 * Checks how CProjection::BreakWKT takes the text of a projected coordinate system apart into
 * names, parameters and a unit factor. The tests start from one good text, change a piece of it
 * with GreekWith, pass it through Break and compare the fields of the returned WKTResult. Those
 * fields start with values that the texts do not contain, so a test can tell an output that was
 * written from one that was left alone. A text that does not fit gives false, while an unexpected
 * element ends in a thrown exception.
 */
#include "projections/Projection.h"

#include "foundation/RecordedReports.h"

#include <gtest/gtest.h>

namespace {

// The tests cut and replace fragments of this text, so a change here must leave those fragments
// present exactly once. The doubled bracket after 298.257222101 closes SPHEROID and then DATUM;
// the one after the last 1.0 closes UNIT and then PROJCS.
const char16_t* const kGreekGrid =
    u"PROJCS[\"Greek_Grid\",GEOGCS[\"GCS_GGRS_1987\",DATUM[\"D_GGRS_1987\",SPHEROID[\"GRS_1980\",6378137.0,"
    u"298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    u"PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
    u"PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",24.0],PARAMETER[\"Scale_Factor\",0.9996],"
    u"PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// The outputs of one call, started from values the reader must overwrite or keep.
struct WKTResult
{
    bool bOk = false;
    // The first three come back either read or as UNKNOWN. The datum has a text of its own because
    // the reader leaves it untouched until it gets to a DATUM element.
    CString strProjCS = u"x", strGeoGCS = u"x", strMethod = u"x", strDatum = u"caller's datum";
    double dFalseEasting = -1, dFalseNorthing = -1, dCentralMeridian = -1, dScaleFactor = -1;
    double dLatitudeOfOrigin = -1, dStandardParallel1 = -1, dStandardParallel2 = -1;
    // The azimuth starts at -7 because it is the number that a text without an Azimuth parameter
    // leaves alone. The unit factor must change from -1 even then, to 1.
    double dAzimuth = -7, dUnitFactor = -1;
};

// An exception from the reader passes through, and the outputs written so far are then lost with
// r.
WKTResult Break(const CString& strWKT)
{
    WKTResult r;
    r.bOk = CProjection::BreakWKT(strWKT, r.strProjCS, r.strGeoGCS, r.strMethod, r.strDatum, r.dFalseEasting,
                                  r.dFalseNorthing, r.dCentralMeridian, r.dScaleFactor, r.dLatitudeOfOrigin,
                                  r.dStandardParallel1, r.dStandardParallel2, r.dAzimuth, r.dUnitFactor);
    return r;
}

std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

// Numbers are compared without a tolerance: both texts hold the same digits, so the parsed doubles
// must be identical.
void ExpectSameResult(const WKTResult& a, const WKTResult& b)
{
    EXPECT_EQ(a.bOk, b.bOk);
    EXPECT_EQ(Utf8(a.strProjCS), Utf8(b.strProjCS));
    EXPECT_EQ(Utf8(a.strGeoGCS), Utf8(b.strGeoGCS));
    EXPECT_EQ(Utf8(a.strMethod), Utf8(b.strMethod));
    EXPECT_EQ(Utf8(a.strDatum), Utf8(b.strDatum));
    EXPECT_EQ(a.dFalseEasting, b.dFalseEasting);
    EXPECT_EQ(a.dFalseNorthing, b.dFalseNorthing);
    EXPECT_EQ(a.dCentralMeridian, b.dCentralMeridian);
    EXPECT_EQ(a.dScaleFactor, b.dScaleFactor);
    EXPECT_EQ(a.dLatitudeOfOrigin, b.dLatitudeOfOrigin);
    EXPECT_EQ(a.dStandardParallel1, b.dStandardParallel1);
    EXPECT_EQ(a.dStandardParallel2, b.dStandardParallel2);
    EXPECT_EQ(a.dAzimuth, b.dAzimuth);
    EXPECT_EQ(a.dUnitFactor, b.dUnitFactor);
}

// The Greek grid with one piece of text replaced.
CString GreekWith(const char16_t* pszOld, const char16_t* pszNew)
{
    CString s(kGreekGrid);
    // A count of 0 or 2 would mean that the case tests another text than the one it describes. The
    // check is an EXPECT because an ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(s.Replace(pszOld, pszNew), 1) << AfxStringToUtf8(CString(pszOld));
    return s;
}

} // namespace

TEST(BreakWKT, ReadsTheCatalogueLayout)
{
    WKTResult r = Break(kGreekGrid);
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ(Utf8(r.strProjCS), "Greek_Grid");
    EXPECT_EQ(Utf8(r.strGeoGCS), "GCS_GGRS_1987");
    EXPECT_EQ(Utf8(r.strDatum), "D_GGRS_1987");
    EXPECT_EQ(Utf8(r.strMethod), "Transverse_Mercator");
    EXPECT_EQ(r.dFalseEasting, 500000.0);
    EXPECT_EQ(r.dFalseNorthing, 0.0);
    EXPECT_EQ(r.dCentralMeridian, 24.0);
    EXPECT_EQ(r.dScaleFactor, 0.9996);
    EXPECT_EQ(r.dLatitudeOfOrigin, 0.0);
    // Both parallels are absent from the text and still change from -1 to 0, so the reader clears
    // them itself.
    EXPECT_EQ(r.dStandardParallel1, 0.0);
    EXPECT_EQ(r.dStandardParallel2, 0.0);
    EXPECT_EQ(r.dUnitFactor, 1.0);
    EXPECT_EQ(r.dAzimuth, -7.0); // not in the text: the caller's value stays
}

TEST(BreakWKT, ClausesItNeverReadsAreRemovedFirst)
{
    const WKTResult plain = Break(kGreekGrid);
    struct Case
    {
        const char16_t* pszOld;
        const char16_t* pszNew;
    };
    // The added clauses bring commas, quotes and brackets of their own at different depths. The
    // first row puts one inside SPHEROID and one inside DATUM, the second one inside UNIT and one
    // at the end of PROJCS.
    const Case cases[] = {
        {u"298.257222101]]", u"298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],AUTHORITY[\"EPSG\",\"6121\"]]"},
        {u"UNIT[\"Meter\",1.0]]", u"UNIT[\"Meter\",1.0,AUTHORITY[\"EPSG\",\"9001\"]],AUTHORITY[\"EPSG\",\"2100\"]]"},
        {u"298.257222101]]", u"298.257222101],TOWGS84[-199.87,74.79,246.62,0,0,0,0]]"},
        {u"UNIT[\"Meter\",1.0]]", u"UNIT[\"Meter\",1.0],EXTENSION[\"PROJ4\",\"+proj=tmerc\"]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.pszNew)));
        ExpectSameResult(Break(GreekWith(c.pszOld, c.pszNew)), plain);
    }
}

TEST(BreakWKT, ParameterNamesAndUnits)
{
    struct Case
    {
        const char16_t* pszParameters; // everything after PROJECTION[...]
        double dCentralMeridian, dLatitudeOfOrigin, dStandardParallel1, dStandardParallel2, dAzimuth, dUnit;
    };
    // In the second row Longitude_Of_Center first gives 10.5 and Central_Meridian then replaces it
    // with 11. The third row's Auxiliary_Sphere_Type must be accepted without changing a result,
    // and the last row reads the exponent form 2.5e-1 as 0.25.
    const Case cases[] = {
        // lower-case names read like capitalised ones; no UNIT leaves the factor at 1
        {u",PARAMETER[\"central_meridian\",-8.0],PARAMETER[\"latitude_of_origin\",53.5]]", -8, 53.5, 0, 0, -7, 1},
        // the alternative names write the same results, and the later value wins
        {u",PARAMETER[\"Longitude_Of_Center\",10.5],PARAMETER[\"Latitude_Of_Center\",46.5],"
         u"PARAMETER[\"Central_Meridian\",11.0]]",
         11, 46.5, 0, 0, -7, 1},
        {u",PARAMETER[\"Standard_Parallel_1\",33.0],PARAMETER[\"Standard_Parallel_2\",45.0],"
         u"PARAMETER[\"Azimuth\",90.0],PARAMETER[\"Auxiliary_Sphere_Type\",3.0],UNIT[\"Foot_US\",0.3048006096012192]]",
         0, 0, 33, 45, 90, 0.3048006096012192},
        // axes are stepped over wherever they stand
        {u",PARAMETER[\"Central_Meridian\",3.0],UNIT[\"Meter\",1.0],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]",
         3, 0, 0, 0, -7, 1},
        {u",PARAMETER[\"Scale_Factor\",1.0],UNIT[\"Meter\",2.5e-1]]", 0, 0, 0, 0, -7, 0.25},
    };
    // Find gives the position of the bracket that closes PROJECTION, and adding 1 keeps that
    // bracket. The header therefore ends right after it, and each row must start with a comma and
    // close PROJCS itself.
    const CString strHeader = CString(kGreekGrid).Left(CString(kGreekGrid).Find(u"],PARAMETER") + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.pszParameters)));
        WKTResult r = Break(strHeader + c.pszParameters);
        EXPECT_TRUE(r.bOk);
        EXPECT_EQ(r.dCentralMeridian, c.dCentralMeridian);
        EXPECT_EQ(r.dLatitudeOfOrigin, c.dLatitudeOfOrigin);
        EXPECT_EQ(r.dStandardParallel1, c.dStandardParallel1);
        EXPECT_EQ(r.dStandardParallel2, c.dStandardParallel2);
        EXPECT_EQ(r.dAzimuth, c.dAzimuth);
        EXPECT_DOUBLE_EQ(r.dUnitFactor, c.dUnit);
        EXPECT_EQ(r.dFalseEasting, 0.0);
    }
}

TEST(BreakWKT, MethodsWithoutParametersStopAfterTheMethod)
{
    // The mixed spellings show that the method is recognised whatever its case, while the name
    // comes back as it was written.
    const char16_t* const methods[] = {u"Mercator_Auxiliary_Sphere", u"krovak", u"STEREOGRAPHIC_SOUTH_POLE",
                                       u"New_Zealand_Map_Grid"};
    for (const char16_t* pszMethod : methods) {
        CString s = GreekWith(u"Transverse_Mercator", pszMethod);
        // An azimuth of 45 and a factor of 0.3048 would show up at once if reading went on past
        // the method. The results must stay at -7 and 1, and the 500000 and 24 already in the text
        // must not appear either.
        s.Replace(u"UNIT[\"Meter\",1.0]", u"PARAMETER[\"Azimuth\",45.0],UNIT[\"Foot\",0.3048]");
        WKTResult r = Break(s);
        SCOPED_TRACE(AfxStringToUtf8(CString(pszMethod)));
        EXPECT_TRUE(r.bOk);
        EXPECT_EQ(Utf8(r.strMethod), AfxStringToUtf8(CString(pszMethod)));
        EXPECT_EQ(Utf8(r.strDatum), "D_GGRS_1987");
        EXPECT_EQ(r.dFalseEasting, 0.0);
        EXPECT_EQ(r.dCentralMeridian, 0.0);
        EXPECT_EQ(r.dScaleFactor, 0.0);
        EXPECT_EQ(r.dAzimuth, -7.0);
        EXPECT_EQ(r.dUnitFactor, 1.0);
    }
}

TEST(BreakWKT, AxisOrderNamesKeepTheirComma)
{
    // The comma between the axis letters comes back as a point. The geographic name and the
    // meridian are still found after it, so the comma did not shift the elements that follow.
    WKTResult r = Break(GreekWith(u"\"Greek_Grid\"", u"\"ETRS89 / TM35FIN(E,N)\""));
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ(Utf8(r.strProjCS), "ETRS89 / TM35FIN(E.N)");
    EXPECT_EQ(Utf8(r.strGeoGCS), "GCS_GGRS_1987");
    EXPECT_EQ(r.dCentralMeridian, 24.0);

    // The same holds for a name in single quotes and for the order N,E.
    r = Break(GreekWith(u"\"Greek_Grid\"", u"'Grid (N,E)'"));
    EXPECT_EQ(Utf8(r.strProjCS), "Grid (N.E)");
}

TEST(BreakWKT, HeaderOutOfPlaceGivesFalseAndKeepsWhatWasRead)
{
    struct Case
    {
        const char16_t* pszOld;
        const char16_t* pszNew;
        const char* pszProjCS;
        const char* pszGeoGCS;
        const char* pszDatum;
    };
    // The rows go deeper into the header step by step, and the expected names grow with them.
    // VERT_DATUM shows that a keyword must match as a whole, since it ends in DATUM and still
    // leaves the caller's datum in place.
    const Case cases[] = {
        {u"PROJCS[\"Greek_Grid\",", u"", "UNKNOWN", "UNKNOWN", "caller's datum"}, // a bare GEOGCS
        {u"PROJCS[", u"PROJCRS[", "UNKNOWN", "UNKNOWN", "caller's datum"},
        {u"DATUM[", u"VERT_DATUM[", "Greek_Grid", "GCS_GGRS_1987", "caller's datum"},
        {u"SPHEROID[", u"ELLIPSOID[", "Greek_Grid", "GCS_GGRS_1987", "D_GGRS_1987"},
        {u"PRIMEM[\"Greenwich\",0.0],", u"", "Greek_Grid", "GCS_GGRS_1987", "D_GGRS_1987"},
        {u"UNIT[\"Degree\"", u"ANGLEUNIT[\"Degree\"", "Greek_Grid", "GCS_GGRS_1987", "D_GGRS_1987"},
        {u"PROJECTION[\"Transverse_Mercator\"],", u"", "Greek_Grid", "GCS_GGRS_1987", "D_GGRS_1987"},
        {u"298.257222101]]", u"298.257222101", "Greek_Grid", "GCS_GGRS_1987", "D_GGRS_1987"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.pszOld)));
        WKTResult r = Break(GreekWith(c.pszOld, c.pszNew));
        EXPECT_FALSE(r.bOk);
        EXPECT_EQ(Utf8(r.strProjCS), c.pszProjCS);
        EXPECT_EQ(Utf8(r.strGeoGCS), c.pszGeoGCS);
        EXPECT_EQ(Utf8(r.strDatum), c.pszDatum);
        // The last row still contains a good PROJECTION element, but the missing brackets before
        // it stop the reader earlier.
        EXPECT_EQ(Utf8(r.strMethod), "UNKNOWN");
        EXPECT_EQ(r.dFalseEasting, 0.0);
        EXPECT_EQ(r.dUnitFactor, 1.0);
    }
    // These texts end before a full header: nothing at all, a bare keyword, a name without
    // content, and a geographic system on its own.
    for (const char16_t* pszText :
         {u"", u"PROJCS", u"PROJCS[\"Name\"]", u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]"})
        EXPECT_FALSE(Break(pszText).bOk) << AfxStringToUtf8(CString(pszText));
}

TEST(BreakWKT, AClauseWithoutItsBracketEndsTheText)
{
    // Removing up to a "]" that is not there must neither loop nor read past the text.
    WKTResult r = Break(GreekWith(u"UNIT[\"Meter\",1.0]]", u"UNIT[\"Meter\",1.0,AUTHORITY[\"EPSG\",\"9001\""));
    // The result is false although the method and the parameters before the damaged clause were
    // read, so a caller must not take filled outputs as success.
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(Utf8(r.strMethod), "Transverse_Mercator");
    EXPECT_EQ(r.dScaleFactor, 0.9996);

    // TOWGS84 has no bracket of its own here, and the next closing one belongs to SPHEROID, so the
    // start of DATUM is lost with the clause.
    r = Break(GreekWith(u"DATUM[", u"TOWGS84[0,0,0,DATUM["));
    EXPECT_FALSE(r.bOk);
}

TEST(BreakWKT, AnUnexpectedElementIsAnInternalErrorThatAbandonsTheOperation)
{
    // Must exist before the call, because it collects the report made while the reader fails.
    RecordedReports reports;
    CString s = GreekWith(u"UNIT[\"Meter\",1.0]", u"UNIT[\"Meter\",1.0],METHOD[\"x\",1]");
    CInternalErrorException* pCaught = nullptr;
    try {
        Break(s);
    } catch (CInternalErrorException* e) {
        pCaught = e;
    }
    // Stops the test here when nothing was thrown, since the next step uses the pointer.
    ASSERT_NE(pCaught, nullptr);
    // The exception is thrown by pointer, so the one who catches it has to release it.
    pCaught->Delete();
    ASSERT_FALSE(reports.messages.empty());
    EXPECT_NE(reports.messages.front().find("METHOD"), std::string::npos) << reports.messages.front();
}
