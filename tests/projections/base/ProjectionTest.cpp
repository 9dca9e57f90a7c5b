/*
 * Checks what the projection base classes add around a conversion: range checks, error texts,
 * exception handling, fallback texts, grid formatting and the choice of an edit pane. Two small
 * projections stand in for real ones. One converts, returns flags or throws as a test dictates,
 * which drives the error paths; the other is a grid with simple numbers that refuses high
 * latitudes, which drives the text paths. Results that cannot reach the caller are caught by
 * RecordedReports, and the decimal symbol, stored precision and pane factory are shared state that
 * the tests restore.
 */
#include "projections/Projection.h"

#include "common/DatumFixtures.h"
#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "foundation/RecordedReports.h"
#include "geodesy/Units.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionMercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// NaN makes each ordered comparison false, so a range check written as "too small or too large"
// would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a scripted projection does when it is asked to convert.
enum class Outcome
{
    Convert,
    Flags,
    ThrowCException,
    ThrowOther
};

// A projection whose conversions are scripted: x/y are the longitude and latitude times
// 1000 (the inverse gives them back), or the conversion fails in the chosen way.
class CScriptedProjection : public CProjection
{
public:
    explicit CScriptedProjection(CDatum* pDatum, double dUnitFactor = 1.0)
        : CProjection(pDatum, LocationCode("test"), LocationCode("test"), dUnitFactor)
    {}

    int ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY) override
    {
        // Act() comes before the loop, so a throwing outcome writes no output. With Flags the loop
        // still fills the arrays before the flags are returned, and so zeros seen by a test must
        // come from the calling method.
        Act();
        for (int i = 0; i < nCount; ++i) {
            pX[i] = pLon[i] * 1000;
            pY[i] = pLat[i] * 1000;
        }
        return m_eOutcome == Outcome::Flags ? m_nFlags : 0;
    }

    int InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon) override
    {
        Act();
        for (int i = 0; i < nCount; ++i) {
            pLon[i] = pX[i] / 1000;
            pLat[i] = pY[i] / 1000;
        }
        return m_eOutcome == Outcome::Flags ? m_nFlags : 0;
    }

    // The copy gets the datum and unit factor but not the script: it starts again with Convert and
    // no flags.
    CProjection* Clone() const override { return new CScriptedProjection(m_pDatum, m_dUnitFactor); }
    bool IsEqual(const CProjection* pOther) const override { return IsEqualBase(pOther); }

    Outcome m_eOutcome = Outcome::Convert;
    int m_nFlags = 0;

private:
    void Act() const
    {
        // Thrown as a pointer, as MFC does, so whoever catches it has to delete it. The
        // std::runtime_error below is thrown by value and takes a different catch path.
        if (m_eOutcome == Outcome::ThrowCException)
            throw new CSimpleException(_T("scripted failure"));
        if (m_eOutcome == Outcome::ThrowOther)
            throw std::runtime_error("scripted");
    }
};

// A grid with x/y the longitude and latitude in degrees times 1000 that refuses
// latitudes above 80 with flag 0x4.
class CScaledGrid : public CProjectionXY
{
public:
    CScaledGrid(CDatum* pDatum, const char* pszFormatCode)
        : CProjectionXY(pDatum, LocationCode("tm"), LocationCode("tm"))
    {
        // Replaces the code given to the base with the characters of the string, first one
        // highest: "tm" becomes 0x746D. The cast stops a character above 0x7F from spreading its
        // sign bit over the earlier ones. The format code selects the text layout and the edit
        // pane, so one class can play both the usual and the x/y grid.
        m_nFormatCode = 0;
        for (const char* p = pszFormatCode; *p; ++p)
            m_nFormatCode = (m_nFormatCode << 8) | static_cast<unsigned char>(*p);
    }

    int ProjectCore(double dLat, double dLon, double& x, double& y) override
    {
        // Exactly 80 is still accepted. On refusal x and y are not written, so a caller must not
        // use them.
        if (RadiansToDegrees(dLat) > 80.0)
            return 0x4;
        x = RadiansToDegrees(dLon) * 1000.0;
        y = RadiansToDegrees(dLat) * 1000.0;
        return 0;
    }

    int UnprojectCore(double x, double y, double& dLat, double& dLon) override
    {
        dLon = DegreesToRadians(x / 1000.0);
        dLat = DegreesToRadians(y / 1000.0);
        return 0;
    }

    CProjection* Clone() const override { return nullptr; }
    bool IsEqual(const CProjection* pOther) const override { return IsEqualBase(pOther); }
};

class ProjectionTexts : public ::testing::Test
{
protected:
    void SetUp() override { SetDecimalSymbol(_T(".")); }
    // The XY precision goes back to 2 here, since the grid texts read it when asked for precision
    // -1.
    void TearDown() override
    {
        SetDecimalSymbol(_T("."));
        SetSettingInt(_T("Precision"), _T("XY"), 2);
    }
};

TEST_F(ProjectionTexts, GridPartsRoundHalfUpAndSetThousandsApart)
{
    enum Part
    {
        Easting,
        Northing,
        Signed
    };
    struct Case
    {
        Part part;
        double value;
        bool display;
        int precision;
        const char* expected;
    };
    // For display, eastings and northings have at least six whole digits and signed values five
    // after the sign. Precision 7 falls back to whole metres, where 12.5 gives 13 although
    // rounding halves to even would give 12. Rounding comes before grouping, so 999.9996 reads 001
    // 000.000, and the sign survives it, so -0.3 reads -000 000. Without display the text has
    // three decimals whatever the precision, zero-filled to nine characters including the sign:
    // -12.3456 gives -0012.346.
    const Case kCases[] = {
        {Easting, 123456.789, true, 2, "123 456.79E"},
        {Easting, -1234.5, true, 2, "-001 234.50E"},
        {Easting, 123456.789, false, 2, "123456.789"},
        {Easting, -12.3456, false, 0, "-0012.346"},
        {Easting, 12.4, true, 0, "000 012E"},
        {Easting, 12.5, true, 7, "000 013E"},
        {Northing, 4678954.429, true, 1, "4678 954.4N"},
        {Northing, 999.9996, true, 3, "001 000.000N"},
        {Northing, -0.3, true, 0, "-000 000N"},
        {Signed, -500.25, true, 2, "-00 500.25"},
        {Signed, 12345.6, true, 0, "+12 346"},
        {Signed, 0.0, true, 1, "+00 000.0"},
        {Signed, -1234567.891, true, 3, "-1234 567.891"},
        {Signed, 5.5, false, 1, "00005.500"},
    };
    for (const Case& c : kCases) {
        CString text;
        if (c.part == Easting)
            FormatEasting(text, c.value, c.display, c.precision);
        else if (c.part == Northing)
            FormatNorthing(text, c.value, c.display, c.precision);
        else
            FormatSignedGridValue(text, c.value, c.display, c.precision);
        EXPECT_EQ(U8(text), c.expected) << c.value << " p" << c.precision;
    }

    // As with latitude and longitude, the user's symbol reaches only the display text.
    SetDecimalSymbol(_T(","));
    CString text;
    FormatEasting(text, 123456.789, true, 2);
    EXPECT_EQ(U8(text), "123 456,79E");
    FormatEasting(text, 123456.789, false, 2);
    EXPECT_EQ(U8(text), "123456.789");
}

TEST(LinearUnits, FactorsNameTheirUnits)
{
    struct Case
    {
        double factor;
        int code;
        const char* name;
    };
    // Code 0 means metres but is also the answer for an unknown factor, such as 0.5. Matching is
    // tight: 20.1167824946 differs from the Benoit chain by only 1.5e-10 and is no longer
    // recognised.
    const Case kCases[] = {
        {1.0, 0, "Meters"},
        {0.5, 0, "Meters"},
        {0.3048, 105, "Feet"},
        {0.3048006096012192, 115, "US Survey Feet"},
        {69.0, 13, "Degrees"},
        {20.116756, 5, "Chains (Sears 1922 Truncated)"},
        {20.11678249445, 3, "Chains (Benoit 1895 B)"},
        {20.11676512155265, 4, "Chains (Sears)"},
        {0.30479726545, 6, "Feet (Clarke)"},
        {0.30479947155, 7, "Feet (Sears)"},
        {0.304799710181508, 8, "Feet (Gold Coast)"},
        {0.20116619525, 9, "Links (Clarke)"},
        {0.91439853075, 10, "Yards (Indian)"},
        {0.914395235, 11, "Yards (Indian 1937)"},
        {0.91439841465, 12, "Yards (Sears)"},
        {20.1167824946, 0, "Meters"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(GetLinearUnitCode(c.factor), c.code) << c.factor;
        EXPECT_EQ(U8(GetLinearUnitName(c.code)), c.name) << c.factor;
    }
    // Codes 1 and 14 have no unit, which gives an empty name and not the Meters that an unknown
    // factor gets.
    EXPECT_EQ(U8(GetLinearUnitName(1)), "");
    EXPECT_EQ(U8(GetLinearUnitName(14)), "");
}

TEST(Projection, UnitCodesAndEquality)
{
    EXPECT_EQ(CScriptedProjection(AfxTestDatumWGS84(), 0.3048006096012192).GetUnitCode(), 's');
    // 0.30480005 is 5e-8 away from the international foot and is still taken as one, so
    // GetUnitCode allows some tolerance; the US survey foot is about 6e-7 away and stays distinct.
    EXPECT_EQ(CScriptedProjection(AfxTestDatumWGS84(), 0.30480005).GetUnitCode(), 'i');
    EXPECT_EQ(CScriptedProjection(AfxTestDatumWGS84(), 1.0).GetUnitCode(), 0);

    CScriptedProjection onWgs84(AfxTestDatumWGS84());
    CScriptedProjection alsoOnWgs84(AfxTestDatumWGS84());
    CScriptedProjection onNad27(AfxTestDatumNAD27());
    EXPECT_TRUE(onWgs84.IsEqualBase(&alsoOnWgs84));
    EXPECT_FALSE(onWgs84.IsEqualBase(&onNad27));
    CProjectionEquirectangular latLon(AfxTestDatumWGS84(), kLatLonStyleDD);
    EXPECT_FALSE(onWgs84.IsEqualBase(&latLon));

    EXPECT_EQ(U8(onWgs84.GetErrorText(0x80)), "Error 0080.");
    // The code is printed in upper-case hexadecimal with at least four digits; a longer one is not
    // cut.
    EXPECT_EQ(U8(onWgs84.GetErrorText(0x1A2B3)), "Error 1A2B3.");
    // This default description is what the error texts below show after "Projection details:".
    EXPECT_EQ(U8(onWgs84.GetDescription()), "CProjection");
    EXPECT_TRUE(onWgs84.IsGridNorthUp());
    EXPECT_EQ(onWgs84.CreateEditDialog(nullptr, nullptr), nullptr);
}

TEST(Projection, FromLatLonRangesFlagsAndExceptions)
{
    CScriptedProjection projection(AfxTestDatumWGS84());
    double x = 7, y = 7;
    CString error(u"untouched");
    // The poles and both ends of the longitude range are valid, and success does not touch the
    // error string.
    EXPECT_TRUE(projection.FromLatLon(90, 180, x, y, error));
    EXPECT_EQ(x, 180000);
    EXPECT_TRUE(projection.FromLatLon(-90, -180, x, y, error));
    EXPECT_EQ(y, -90000);
    EXPECT_EQ(U8(error), "untouched");

    x = y = 7;
    EXPECT_FALSE(projection.FromLatLon(90.0000001, 0, x, y, error));
    // The refused position is written with two decimals, so 90.0000001 appears as 90.00. The
    // number in the message can look valid although the check was right to refuse it.
    EXPECT_EQ(U8(error), "An error occurred while converting 000090.00, 000000.00 from lat-lon.\r\nInvalid lat-lon."
                         "\r\nProjection details: CProjection");
    EXPECT_FALSE(projection.FromLatLon(0, -180.0000001, x, y, error));
    EXPECT_FALSE(projection.FromLatLon(kNaN, 0, x, y, error));
    EXPECT_FALSE(projection.FromLatLon(0, kNaN, x, y, error));
    EXPECT_NE(U8(error).find("Invalid lat-lon."), std::string::npos);
    // A position refused by the range check never reaches ForwardArray, and x and y keep their 7.
    // Once the conversion has been tried and has returned flags, as below, both are set to 0.
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);

    projection.m_eOutcome = Outcome::Flags;
    projection.m_nFlags = 0x80;
    EXPECT_FALSE(projection.FromLatLon(12.5, -3.25, x, y, error));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(
        U8(error),
        "An error occurred while converting 12.50000, -03.25000.\r\nError 0080.\r\nProjection details: CProjection");

    projection.m_eOutcome = Outcome::ThrowCException;
    // A CException supplies the whole message, without the position or the projection details.
    // Another exception gives a general text with both.
    EXPECT_FALSE(projection.FromLatLon(12.5, -3.25, x, y, error));
    EXPECT_EQ(U8(error), "CException: scripted failure");

    projection.m_eOutcome = Outcome::ThrowOther;
    EXPECT_FALSE(projection.FromLatLon(12.5, -3.25, x, y, error));
    EXPECT_EQ(U8(error), "An error occurred converting 12.50000, -03.25000.\r\nProjection details: CProjection");
    EXPECT_FALSE(projection.CheckLatLon(12.5, -3.25, error));
}

TEST(Projection, FromLatLonCodeReportsWhatItCannotTell)
{
    CScriptedProjection projection(AfxTestDatumWGS84());
    double x = 7, y = 7;
    RecordedReports reports;
    // This variant has no error string. An invalid position gives a silent -1, flags come back as
    // they are, and an exception gives -1 as well, so its text goes out as a report; otherwise the
    // cause would be lost.
    EXPECT_EQ(projection.FromLatLonCode(91, 0, x, y), -1);
    EXPECT_EQ(x, 7);

    EXPECT_EQ(projection.FromLatLonCode(12.5, -3.25, x, y), 0);
    EXPECT_EQ(x, -3250);

    projection.m_eOutcome = Outcome::Flags;
    projection.m_nFlags = 0x12;
    EXPECT_EQ(projection.FromLatLonCode(12.5, -3.25, x, y), 0x12);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(reports.messages.empty());

    projection.m_eOutcome = Outcome::ThrowCException;
    EXPECT_EQ(projection.FromLatLonCode(12.5, -3.25, x, y), -1);
    // Fatal on a mismatch, because the next line indexes the list.
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_NE(reports.messages[0].find("CException: scripted failure"), std::string::npos);

    projection.m_eOutcome = Outcome::ThrowOther;
    EXPECT_EQ(projection.FromLatLonCode(12.5, -3.25, x, y), -1);
    ASSERT_EQ(reports.messages.size(), 2u);
    EXPECT_NE(reports.messages[1].find("An error occurred converting 12.50000, -03.25000."), std::string::npos);
}

TEST(Projection, ToLatLonZeroesEveryFailure)
{
    CScriptedProjection projection(AfxTestDatumWGS84());
    double lat = 7, lon = 7;
    CString error;
    EXPECT_TRUE(projection.ToLatLon(-3250, 12500, lat, lon, error));
    EXPECT_DOUBLE_EQ(lat, 12.5);
    EXPECT_DOUBLE_EQ(lon, -3.25);

    struct Case
    {
        double x, y;
        Outcome outcome;
        const char* error;
    };
    // In the row with 95000 the conversion itself succeeds with latitude 95, and ToLatLon then
    // refuses the result; as there is no flag to explain, the message has no reason line. NaN
    // inputs are named by axis and not printed as numbers.
    const Case kCases[] = {
        {kNaN, 0, Outcome::Convert,
         "An error occurred while converting to lat-lon.\r\nThe Easting value is not a valid number.\r\nProjection details: CProjection"},
        {0, kNaN, Outcome::Convert,
         "An error occurred while converting to lat-lon.\r\nThe Northing value is not a valid number.\r\nProjection details: CProjection"},
        {1000, 2000, Outcome::Flags,
         "An error occurred while converting 001000.00, 002000.00 to lat-lon.\r\nError 0040.\r\nProjection details: CProjection"},
        {0, 95000, Outcome::Convert,
         "An error occurred while converting 000000.00, 095000.00 to lat-lon.\r\nProjection details: CProjection"},
        {1000, 2000, Outcome::ThrowCException, "CException: scripted failure"},
    };
    for (const Case& c : kCases) {
        projection.m_eOutcome = c.outcome;
        projection.m_nFlags = 0x40;
        // Reset for each row, so that the zeros must come from this call. This differs from
        // FromLatLon, which leaves its outputs alone when the input is out of range.
        lat = lon = 7;
        EXPECT_FALSE(projection.ToLatLon(c.x, c.y, lat, lon, error)) << c.error;
        EXPECT_EQ(lat, 0);
        EXPECT_EQ(lon, 0);
        EXPECT_EQ(U8(error), c.error);
    }

    // The recorder starts after the loop, so the count of 1 belongs to the single call below.
    RecordedReports reports;
    projection.m_eOutcome = Outcome::ThrowOther;
    EXPECT_FALSE(projection.ToLatLon(1000, 2000, lat, lon, error));
    EXPECT_EQ(U8(error),
              "An error occurred converting 001000.00, 002000.00 to lat/lon.\r\nProjection details: CProjection");
    EXPECT_EQ(reports.messages.size(), 1u);
}

TEST_F(ProjectionTexts, FallbackTextIsLatitudeAndLongitudeOnTheDatum)
{
    CScriptedProjection projection(AfxTestDatumWGS84());
    CString text;
    // False means that the text is the fallback and not the projection's own, yet the text is
    // usable. The fallback has five decimals whatever precision is passed, with two spaces between
    // the parts for display and a tab otherwise.
    EXPECT_FALSE(projection.FormatXY(text, -33.5, 151.25, true, 3));
    EXPECT_EQ(U8(text), "S33.50000  E151.25000");
    EXPECT_FALSE(projection.FormatXY(text, -33.5, 151.25, false, 3));
    EXPECT_EQ(U8(text), "-33.50000\t151.25000");

    SetDecimalSymbol(_T(","));
    projection.FormatXYEx(text, 0.000004, -0.5, true, kColumnCoordinates, -1);
    EXPECT_EQ(U8(text), "N00,00000  W000,50000");
    // The fallback has nothing for a grid column: the display text is cleared, while the other
    // form gives 0.0, so that a number is still there.
    projection.FormatXYEx(text, 1, 2, true, kColumnEasting, -1);
    EXPECT_EQ(U8(text), "");
    projection.FormatXYEx(text, 1, 2, false, kColumnEasting, -1);
    EXPECT_EQ(U8(text), "0.0");

    text = u"kept";
    projection.GetExampleText(text, 2, kColumnCoordinates);
    EXPECT_EQ(U8(text), "kept");

    // On another datum the fallback shows the position shifted onto it.
    CScriptedProjection onNad27(AfxTestDatumNAD27());
    // The input is a WGS 84 position, so on NAD27 the same digits would mean that the datum shift
    // had been skipped.
    onNad27.FormatXY(text, 38.889, -77.035, false, -1);
    EXPECT_NE(U8(text), "38.88900\t-77.03500");
}

TEST_F(ProjectionTexts, GridTextsByFormatAndColumn)
{
    CScaledGrid grid(AfxTestDatumWGS84(), "tm");
    CScaledGrid southOriented(AfxTestDatumWGS84(), "nglo");
    struct Case
    {
        CProjection* projection;
        int column;
        bool display;
        int precision;
        const char* expected;
    };
    // The grid turns 45.5, 12.3456789 into a northing of 45500 and an easting of 12345.6789.
    // Column X is the northing and column Y the easting, the reverse of the x and y that
    // ProjectCore returns. The combined and zone columns are cleared here, as the string starts as
    // "old"; the combined text comes from FormatXY.
    const Case kCases[] = {
        {&grid, kColumnCoordinates, true, 2, ""},
        {&grid, kColumnEasting, true, 2, "012 345.68E"},
        {&grid, kColumnNorthing, true, 0, "045 500N"},
        {&grid, kColumnEasting, false, 2, "12345.679"},
        {&grid, kColumnX, true, 1, "+45 500.0"},
        {&grid, kColumnY, true, 1, "+12 345.7"},
        {&grid, kColumnZone, true, 2, ""},
        {&southOriented, kColumnX, true, 2, "+45 500.00"},
    };
    for (const Case& c : kCases) {
        CString text(u"old");
        c.projection->FormatXYEx(text, 45.5, 12.3456789, c.display, c.column, c.precision);
        EXPECT_EQ(U8(text), c.expected) << c.column;
    }

    CString text;
    EXPECT_TRUE(grid.FormatXY(text, 45.5, 12.3456789, true, 2));
    EXPECT_EQ(U8(text), "012 345.68E  045 500.00N");
    EXPECT_TRUE(grid.FormatXY(text, 45.5, 12.3456789, false, 2));
    EXPECT_EQ(U8(text), "12345.679\t45500.000");
    // The "nglo" format code switches to labelled, signed values with the northing first. The
    // tab-separated form keeps that order without labels, so its columns are swapped compared with
    // "tm".
    EXPECT_TRUE(southOriented.FormatXY(text, -45.5, -12.3456789, true, 2));
    EXPECT_EQ(U8(text), "x=-45 500.00  y=-12 345.68");
    EXPECT_TRUE(southOriented.FormatXY(text, -45.5, -12.3456789, false, 2));
    EXPECT_EQ(U8(text), "-45500.000\t-12345.679");

    // A position the grid refuses falls back to latitude and longitude.
    EXPECT_FALSE(grid.FormatXY(text, 81, 12, true, 2));
    EXPECT_EQ(U8(text), "N81.00000  E012.00000");
    grid.FormatXYEx(text, 81, 12, false, kColumnEasting, 2);
    EXPECT_EQ(U8(text), "0.0");

    // Precision 0 here is a real choice of whole metres; only the -1 in the call asks for the
    // setting.
    SetSettingInt(_T("Precision"), _T("XY"), 0);
    EXPECT_TRUE(grid.FormatXY(text, 45.5, 12.3456789, true, -1));
    EXPECT_EQ(U8(text), "012 346E  045 500N");
}

TEST_F(ProjectionTexts, AnImpossibleColumnIsAFailedCheck)
{
    CScaledGrid grid(AfxTestDatumWGS84(), "tm");
    RecordedReports reports;
    CString text;
    bool bAbandoned = false;
    try {
        // A column number outside the known set is treated as a programming error: it is reported
        // once and the call is abandoned by an exception, in contrast to the zone column, which
        // just gives an empty text.
        grid.FormatXYEx(text, 45.5, 12.3, true, 31, 2);
    } catch (CInternalErrorException* e) {
        bAbandoned = true;
        e->Delete();
    }
    EXPECT_TRUE(bAbandoned);
    EXPECT_EQ(reports.messages.size(), 1u);
}

TEST_F(ProjectionTexts, GridExamplesFollowThePrecision)
{
    CScaledGrid grid(AfxTestDatumWGS84(), "tm");
    // Precision 5 has no example of its own and gets the one with two decimals. The example shows
    // both values although only the easting column is asked for.
    const std::pair<int, const char*> kCases[] = {
        {0, "123456,1234567"},         {1, "123456.9,1234567.9"},   {2, "123456.99,1234567.99"},
        {3, "123456.999,1234567.999"}, {5, "123456.99,1234567.99"},
    };
    for (const auto& [precision, expected] : kCases) {
        CString text;
        grid.GetExampleText(text, precision, kColumnEasting);
        EXPECT_EQ(U8(text), expected) << precision;
    }
}

struct MadePane
{
    EditPaneKind kind;
    double* pLatitude;
    CProjection* pProjection;
};
// The factory is a plain function pointer and cannot carry data of its own, so the calls are
// collected in a global. Clear it before use.
std::vector<MadePane> g_madePanes;

// Returning null is enough, as the test looks only at what was asked for and no dialog has to be
// created or released.
CDlgEditCoordinates* RecordPane(EditPaneKind kind, double* pLatitude, double*, CProjection* pProjection)
{
    g_madePanes.push_back({kind, pLatitude, pProjection});
    return nullptr;
}

TEST(EditPanes, EachCoordinateSystemAsksForItsPane)
{
    double lat = 0, lon = 0;
    CScaledGrid grid(AfxTestDatumWGS84(), "ngtm");
    EXPECT_EQ(grid.CreateEditDialog(&lat, &lon), nullptr); // nothing registered yet

    g_madePanes.clear();
    // The factory is shared by the whole program. The previous one is kept and put back straight
    // after the calls, before any check that could leave the test early.
    const EditPaneFactory previous = SetEditPaneFactory(&RecordPane);
    CScaledGrid southOriented(AfxTestDatumWGS84(), "nglo");
    CProjectionMercatorScreen screen(AfxTestDatumWGS84(), CProjectionMercatorScreen::MODE_CENTERED_ON_0);
    CProjectionEquirectangular dd(AfxTestDatumWGS84(), kLatLonStyleDD);
    CProjectionEquirectangular dmm(AfxTestDatumWGS84(), kLatLonStyleDMM);
    CProjectionEquirectangular dmnw(AfxTestDatumWGS84(), kLatLonStyleDMNW);
    CProjectionEquirectangular dms(AfxTestDatumWGS84(), kLatLonStyleDMS);
    CProjectionEquirectangular other(AfxTestDatumWGS84(), LocationCode("xyz"));
    CScriptedProjection plain(AfxTestDatumWGS84());
    // The order must match kExpected, since the two are compared by index. The plain projection
    // asks for no pane and has to stay last, or it would shift the entries after it.
    CProjection* const kAsked[] = {&grid, &southOriented, &screen, &dd, &dmm, &dmnw, &dms, &other, &plain};
    for (CProjection* pProjection : kAsked)
        pProjection->CreateEditDialog(&lat, &lon);
    SetEditPaneFactory(previous);

    // The x/y format gets the Lo pane and the other grids the Grid pane. DMM and DMNW share a
    // pane, and the unknown style "xyz" gets the one for DD.
    const EditPaneKind kExpected[] = {EditPaneKind::Grid,      EditPaneKind::Lo,        EditPaneKind::Grid,
                                      EditPaneKind::DegDeg,    EditPaneKind::DegMinMin, EditPaneKind::DegMinMin,
                                      EditPaneKind::DegMinSec, EditPaneKind::DegDeg};
    ASSERT_EQ(g_madePanes.size(), std::size(kExpected)); // the plain projection has no pane
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        EXPECT_EQ(g_madePanes[i].kind, kExpected[i]) << i;
        // The pane receives the caller's own variable and not a copy, so an edit can be written
        // back to it.
        EXPECT_EQ(g_madePanes[i].pLatitude, &lat);
        EXPECT_EQ(g_madePanes[i].pProjection, kAsked[i]);
    }
}

TEST(AngleHelpers, ConversionsAndSafeArcSine)
{
    // Compared exactly and not within a tolerance, so a change in the conversion constants or in
    // how they are applied shows up even in the last bit.
    EXPECT_EQ(DegreesToRadians(180.0), 180.0 * 0.017453292519943295);
    EXPECT_EQ(RadiansToDegrees(1.0), 57.29577951308232);
    // std::asin returns NaN outside -1 to 1, and rounding can push a computed sine just past the
    // end. SafeAsin takes such a value as the end itself, even one as far out as -1.5.
    EXPECT_EQ(SafeAsin(1.0000000001), std::asin(1.0));
    EXPECT_EQ(SafeAsin(-1.5), -std::asin(1.0));
    EXPECT_DOUBLE_EQ(SafeAsin(0.5), std::asin(0.5));
}

} // namespace
