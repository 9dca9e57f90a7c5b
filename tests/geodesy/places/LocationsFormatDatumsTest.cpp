/*
 * Exercises GetDatumCodesForFormat, which turns a location, a format kind and a subcode into a
 * list of datum codes and may also fill in a datum name. The fixture first makes sure that the
 * datum table and the global DynamicFormatArray are filled, because the lookups of national grids
 * depend on rows in that array. Lists are compared as vectors, so the order of the codes counts as
 * well as their values. Two tests also hold a RecordedReports object during the call, to tell a
 * lookup that reports a problem from one that stays silent.
 */
#include "geodesy/Locations.h"

#include "../../foundation/RecordedReports.h"
#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FormatDatumsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        // DynamicFormatArray is global and outlives a single test, so the build runs only while
        // the array is still empty.
        if (DynamicFormatArray.GetSize() == 0)
            BuildDynamicFormats();
    }

    static std::vector<UINT> Codes(const CUIntArray& arrCodes)
    {
        return std::vector<UINT>(arrCodes.GetData(), arrCodes.GetData() + arrCodes.GetSize());
    }

    static std::vector<UINT> LocationCodes(UINT nLocation)
    {
        CUIntArray arrCodes;
        GetLocationDatumCodes(arrCodes, nLocation);
        return Codes(arrCodes);
    }
};

struct FormatDatumCase
{
    UINT location;
    UINT kind;
    UINT subcode;
    std::vector<UINT> expected;
    const char* datumName;
};

TEST_F(FormatDatumsTest, GivesTheDatumsOfTheFormatKindOrOfTheWKT)
{
    const FormatDatumCase kCases[] = {
        {LocationCode("de"), LocationCode("utm"), LocationCode("usng"), {6269, 6326}, "UNKNOWN"},
        {LocationCode("jp"), LocationCode("utm"), LocationCode("usng"), {6269, 6326}, "UNKNOWN"},
        {LocationCode("de"), LocationCode("merq"), LocationCode("qrst"), {6326}, "UNKNOWN"},
        {LocationCode("de"), LocationCode("merw"), 0, {6326}, "UNKNOWN"},
        {LocationCode("us"), LocationCode("bng"), LocationCode("l4"), {6277}, "UNKNOWN"},
        {LocationCode("xx"), LocationCode("utm"), LocationCode("mgrs"), {}, "UNKNOWN"},
        {LocationCode("de"), LocationCode("zzzz"), 1, {}, "UNKNOWN"},
        {LocationCode("us"), LocationCode("ngtm"), 2157, {6173}, "D_IRENET95"},
        {LocationCode("us"), LocationCode("ngtm"), 29903, {6300}, "D_TM75"},
        {LocationCode("in"), LocationCode("ngla"), 24378, {6146}, "D_Kalianpur_1975"},
    };
    for (const FormatDatumCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind << " " << c.subcode << " at " << c.location);
        CUIntArray arrCodes;
        // Starting from "UNKNOWN" shows whether the call replaced the name: the national grid rows
        // end with a name such as D_IRENET95, the others keep the start value.
        CString strDatumName = _T("UNKNOWN");
        GetDatumCodesForFormat(arrCodes, c.location, c.kind, c.subcode, strDatumName);
        EXPECT_EQ(Codes(arrCodes), c.expected);
        EXPECT_EQ(AfxStringToUtf8(strDatumName), c.datumName);
    }
}

TEST_F(FormatDatumsTest, LatLonAndUTMOfferTheDatumsOfTheLocation)
{
    for (UINT nLocation : {LocationCode("de"), LocationCode("usak"), LocationCode("wrld"), LocationCode("esca")}) {
        for (UINT nSubcode : {LocationCode("dd"), LocationCode("utm"), LocationCode("mgrs")}) {
            // The subcode dd belongs to the kind equi, while utm and mgrs belong to the kind utm.
            const UINT nKind = nSubcode == LocationCode("dd") ? LocationCode("equi") : LocationCode("utm");
            CUIntArray arrCodes;
            CString strDatumName;
            GetDatumCodesForFormat(arrCodes, nLocation, nKind, nSubcode, strDatumName);
            EXPECT_EQ(Codes(arrCodes), LocationCodes(nLocation)) << nLocation << " " << nSubcode;
        }
    }
}

TEST_F(FormatDatumsTest, ANationalGridWithoutARowIsReportedAndOffersNothing)
{
    RecordedReports reports;
    CUIntArray arrCodes;
    CString strDatumName = _T("UNKNOWN");
    GetDatumCodesForFormat(arrCodes, LocationCode("uk"), LocationCode("ngtm"), 12345, strDatumName);
    EXPECT_EQ(arrCodes.GetSize(), 0);
    EXPECT_EQ(AfxStringToUtf8(strDatumName), "UNKNOWN");
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_EQ(reports.messages[0], "Couldn't find any matching datums for Unknown Format");
}

TEST_F(FormatDatumsTest, AWKTWhoseDatumIsUnknownOffersNothingAndSaysNothing)
{
    CDynamicFormat* pRow = new CDynamicFormat;
    pRow->m_nKind = LocationCode("ngtm");
    pRow->m_nCode = 99999;
    pRow->m_strName = _T("Test Grid");
    pRow->m_strWKT = u"PROJCS[\"Test_Grid\",GEOGCS[\"GCS_Test\",DATUM[\"D_No_Such_Datum\",SPHEROID[\"GRS_1980\","
                     u"6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
                     u"PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]";
    // The row goes to the end of the shared array, which is why the removal below takes the last
    // index.
    DynamicFormatArray.Add(pRow);

    RecordedReports reports;
    CUIntArray arrCodes;
    CString strDatumName = _T("UNKNOWN");
    GetDatumCodesForFormat(arrCodes, LocationCode("de"), LocationCode("ngtm"), 99999, strDatumName);
    // Taking the row out before the expectations keeps the global array free of it even when one
    // of them fails. RemoveAt drops just the pointer, so the row is deleted separately.
    DynamicFormatArray.RemoveAt(DynamicFormatArray.GetSize() - 1);
    delete pRow;

    EXPECT_EQ(arrCodes.GetSize(), 0);
    // The name from the WKT is handed back even though no datum code was found for it.
    EXPECT_EQ(AfxStringToUtf8(strDatumName), "D_No_Such_Datum");
    EXPECT_TRUE(reports.messages.empty());
}

} // namespace
