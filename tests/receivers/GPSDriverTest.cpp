/*
 * Checks how a CGPS driver turns names and comments into text a receiver accepts, and how it words
 * its error and warning reports. The name tests use a small driver subclass that takes its rule
 * number and length limits from the case, so they need no model from the table. The report tests
 * take models by display name and build the reports directly; one also catches shown reports
 * through a hook, which has to be put back before the local vector it fills is gone.
 */
#include "common/Utf8Text.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CString DriverW(const char* psz)
{
    return AfxUtf8ToString(psz);
}

// A driver with the name rule and limits the case asks for.
class CRuleGPS : public CGPS
{
public:
    // The last two limits default to 0, which gives a driver that takes no comment. The base gets
    // a null receiver, so cases have to stay with calls that work from the rule and the limits.
    CRuleGPS(int nRule, int nNameLimit, int nCommentLimit = 0, int nLineLimit = 0)
        : CGPS(nullptr, nRule), m_nName(nNameLimit), m_nComment(nCommentLimit), m_nLine(nLineLimit)
    {}

protected:
    int GetWaypointNameLimit() const override { return m_nName; }
    int GetCommentLimit() const override { return m_nComment; }
    int GetLineNameLimit() const override { return m_nLine; }

private:
    int m_nName, m_nComment, m_nLine;
};

// An unknown name fails the running test but does not stop it; the caller then gets -1 as the
// model index.
int DriverModel(const char* pszName)
{
    const int i = GPSModelTable::FindModelByName(DriverW(pszName));
    EXPECT_GE(i, 0) << pszName;
    return i;
}

} // namespace

// Shortening and filtering are checked apart. "Café du Monde" with limit 10 is shortened to the
// ten characters "CafédMonde"; rule 2 then refuses the é and leaves the nine of "CAFDMONDE". A
// text that already fits, such as "-12 Oak", passes the shortening untouched and loses its leading
// hyphen to rule 8 afterwards.
TEST(GPSNameRules, WaypointNamesAreShortenedByWeightThenFiltered)
{
    struct Case
    {
        const char* pszText;
        int nRule;
        int nLimit;
        const char* pszShort;
        const char* pszResult;
    };
    const Case cases[] = {
        {"Mount Rainier, summit", 2, 10, "MountRaini", "MOUNTRAINI"},
        {"Parking, north gate", 2, 8, "Parking", "PARKING"},
        {"Parking, north gate", 4, 8, "Parkingn", "Parkingn"},
        {"Café du Monde", 2, 10, "CafédMonde", "CAFDMONDE"},
        {"Lake Washington Boat Ramp", 3, 14, "LakeWashiBoaRa", "LAKEWASHIBOARA"},
        {"Trail head #2", 9, 10, "Trailhead2", "Trailhead2"},
        {"Trail head #2", 1, 10, "Trailhead2", "TRAILHEAD2"},
        {"-12 Oak", 8, 10, "-12 Oak", "12 OAK"},
        {"Oak Hill ", 8, 10, "Oak Hill ", "OAK HILL"},
        // Only zero weights after a leading comma: the comma alone, then refused.
        {",abc", 2, 2, ",", ""},
        // Rule 5 only cuts, whatever the characters.
        {"a\x01\xe4\xb8\xad", 5, 10, "a\x01\xe4\xb8\xad", "a\x01\xe4\xb8\xad"},
    };
    for (const Case& c : cases) {
        CRuleGPS gps(c.nRule, c.nLimit);
        CString strShort, strResult;
        // Both calls start from the full text. ShortenName gets the limit as an argument, the
        // conversion gets it from the driver's own limit, so the two numbers must agree for the
        // results to belong together.
        gps.ShortenName(strShort, c.nLimit, DriverW(c.pszText));
        gps.ConvertWaypointName(strResult, DriverW(c.pszText));
        EXPECT_EQ(U8(strShort), c.pszShort) << c.pszText << " rule " << c.nRule;
        EXPECT_EQ(U8(strResult), c.pszResult) << c.pszText << " rule " << c.nRule;
    }
}

TEST(GPSNameRules, TheSevenSetsFollowTheRule)
{
    struct Case
    {
        int nRule;
        const char* pszAccepted; // by every waypoint set
        const char* pszRefusedByWaypoint;
        const char* pszCommentOnly; // accepted inside comments, refused in names
    };
    const Case cases[] = {
        {0, "AZ09 _\xc3\x85\xc3\x84\xc3\x96", "-+", ""},
        {1, "AZ09-", " +", " :"},
        {2, "AZ09 +-", "_.", ":"},
        {3, "AZ09 +-", "_", "!\\\"#$&'()*,./:;?"},
        {6, "AZ09 '/)(-.", "_+", ""},
        {7, "AZaz09 !#&*()-/'.,", "_+", ""},
        {9, "AZaz09+-.'/!@#<%^&>()=:\\", "_", ""},
        {10, "AZ09 -", "+", ""},
    };
    for (const Case& c : cases) {
        CRuleGPS gps(c.nRule, 10);
        // Decoded before the lookups, the three accented letters of rule 0 are one TCHAR each.
        // Taken byte by byte they would test other characters.
        const CString strAccepted = DriverW(c.pszAccepted), strRefused = DriverW(c.pszRefusedByWaypoint),
                      strCommentOnly = DriverW(c.pszCommentOnly);
        for (TCHAR ch : strAccepted.View()) {
            EXPECT_GE(gps.GetWaypointMiddleSet().Find(ch), 0) << c.nRule << " " << char(ch);
            EXPECT_GE(gps.GetCommentMiddleSet().Find(ch), 0) << c.nRule << " " << char(ch);
        }
        for (TCHAR ch : strRefused.View())
            EXPECT_LT(gps.GetWaypointMiddleSet().Find(ch), 0) << c.nRule << " " << char(ch);
        for (TCHAR ch : strCommentOnly.View()) {
            EXPECT_LT(gps.GetWaypointMiddleSet().Find(ch), 0) << c.nRule << " " << char(ch);
            EXPECT_GE(gps.GetCommentMiddleSet().Find(ch), 0) << c.nRule << " " << char(ch);
        }
        // No rule lets small letters through the sets of capitals-only receivers.
        if (c.nRule != 7 && c.nRule != 9) {
            EXPECT_LT(gps.GetWaypointMiddleSet().Find(_T('a')), 0) << c.nRule;
        }
    }
    // Rule 8: no blank at either end of a name, but inside.
    CRuleGPS eight(8, 10);
    EXPECT_LT(eight.GetWaypointFirstSet().Find(_T(' ')), 0);
    EXPECT_LT(eight.GetWaypointLastSet().Find(_T(' ')), 0);
    EXPECT_GE(eight.GetWaypointMiddleSet().Find(_T(' ')), 0);
    // Rules 4 and 5: every code from 32 to 255, and line breaks inside comments only.
    for (int nRule : {4, 5}) {
        CRuleGPS all(nRule, 10);
        // The codes 32 to 255 inclusive number 255 - 32 + 1 = 224, so a line break added to this
        // set would show in its length.
        EXPECT_EQ(all.GetWaypointFirstSet().GetLength(), 224);
        EXPECT_GE(all.GetCommentMiddleSet().Find(_T('\n')), 0);
        EXPECT_LT(all.GetCommentEndSet().Find(_T('\n')), 0);
    }
}

TEST(GPSNameRules, CommentsAndLineNames)
{
    CString strOut;
    // A model that takes no comment gets none from either conversion.
    CRuleGPS none(2, 10, 0, 10);
    none.ConvertComment(strOut, _T("Anything"));
    EXPECT_EQ(U8(strOut), "");
    none.ConvertGPSComment(strOut, _T("Anything"));
    EXPECT_EQ(U8(strOut), "");
    // ConvertComment cuts, ConvertGPSComment weighs; a line break ends what survives.
    CRuleGPS three(3, 10, 8, 6);
    three.ConvertComment(strOut, _T("Bring water, lots"));
    EXPECT_EQ(U8(strOut), "BRING WA");
    three.ConvertGPSComment(strOut, _T("Gate\r\nCode 1234"));
    EXPECT_EQ(U8(strOut), "GATE");
    // Line names use the line-name sets and the route-name length.
    three.ConvertTrackName(strOut, _T("Ride: day 2"));
    EXPECT_EQ(U8(strOut), "RIDED2");
    // A text no longer than the limit is only filtered.
    EXPECT_EQ(U8(three.FilterLineName(_T("a_b"))), "AB");
    // All refused by the first set: only the last character, when the last set takes it.
    CRuleGPS eight(8, 10);
    EXPECT_EQ(U8(eight.FilterWaypointName(_T("--- a"))), "A");
}

// The result code and the reported value are different numbers: 23 and 25 are both reported as 20
// and 26 as 25, while 12, 21 and 30 share the text for unexpected errors and the value -1. For 22
// and 23 the wording also depends on whether the receiver is a Garmin.
TEST(GPSReports, ErrorTextsValuesAndHelpQueries)
{
    // Whatever the variable is called, the model is the generic NMEA one. It serves as the
    // receiver that is not a Garmin and gets the texts without the interface-mode hint.
    CGPSReceiver magellan(DriverModel("Windows Generic NMEA GPS Receiver"));
    CGPSReceiver garmin(DriverModel("Garmin GPSMAP 60CSx"));
    struct Case
    {
        int nResult;
        bool bGarmin;
        const char* pszMessage;
        int nValue;
    };
    const Case cases[] = {
        {1, false, "A program error occurred while attempting to communicate with your GPS receiver.", 1},
        {8, false, "An error occurred while initializing the serial port.", 8},
        {10, false, "An error occurred while sending data to the GPS!", 10},
        {22, false, "No data was received from the GPS!", 22},
        {22, true,
         "No data was received from the GPS!  Make sure your GPS receiver's interface mode is set to GARMIN or HOST "
         "WAITING.",
         22},
        {23, false, "This program received data it could not understand.", 20},
        {23, true,
         "This program received data it could not understand.  Make sure your GPS receiver's interface mode is set to "
         "GARMIN or HOST WAITING.  NMEA output should be turned off.",
         20},
        {25, false,
         "This program received a data packet from your GPS that it did not understand.  Contact technical support "
         "for an updated version of the software.",
         20},
        {26, false, "GPS data cannot be transferred while Tracking is enabled.", 25},
        {12, false, "An unexpected GPS error occurred.", -1},
        {21, false, "An unexpected GPS error occurred.", -1},
        {30, false, "An unexpected GPS error occurred.", -1},
    };
    for (const Case& c : cases) {
        CGPS gps(c.bGarmin ? &garmin : &magellan);
        const GPSReport report = gps.BuildGPSErrorReport(c.nResult, 1516);
        EXPECT_EQ(U8(report.strMessage), c.pszMessage) << c.nResult;
        EXPECT_EQ(report.nValue, c.nValue) << c.nResult;
        EXPECT_EQ(report.nTitleId, 1516u);
    }
    // A driver's explanation joins the message once and is gone for the next report.
    CGPS gps(&magellan);
    std::vector<GPSReport> shown;
    // The hook holds a reference to the local vector. The previous hook is put back ahead of the
    // ASSERT below, because a failing ASSERT returns from the test at once.
    GPSReportHook previous = SetGPSReportHook([&shown](const GPSReport& r) { shown.push_back(r); });
    gps.SetErrorDetail(_T("Only files."));
    EXPECT_FALSE(gps.ReportGPSError(2, 2324));
    EXPECT_FALSE(gps.ReportGPSError(4, 2324));
    SetGPSReportHook(previous);
    ASSERT_EQ(shown.size(), 1u) << "result 4 shows nothing";
    EXPECT_EQ(U8(shown[0].strMessage), "Your GPS doesn't support this command. Only files.");
    EXPECT_EQ(U8(gps.GetErrorDetail()), "");
    const std::string strQuery = U8(shown[0].strHelpQuery);
    CString strName = magellan.GetDisplayName();
    // The query carries the display name with hyphens for blanks. Searching backwards from
    // position 0 makes rfind a plain test for the prefix.
    strName.Replace(_T(" "), _T("-"));
    EXPECT_EQ(strQuery.rfind("err-gps-error.asp?type=err&gps=" + U8(EncodeQueryText(strName)) + "&msg=", 0), 0u)
        << strQuery;
    EXPECT_NE(strQuery.find("&via=COM"), std::string::npos) << strQuery;
}

// The flags are bits with a text each: 1 gives 2472, 2 gives 1923 and 4 gives 2092. Combined flags
// join their texts in that order, so 7 shows three texts, but the whole report has one number,
// 1006 in both cases that contain bit 4.
TEST(GPSReports, WarningTextsAndNumbers)
{
    CGPSReceiver zumo(DriverModel("Garmin zūmo 400"));
    CGPS gps(&zumo);
    struct Case
    {
        int nFlags;
        int nNumber;
        std::vector<UINT> texts;
    };
    const Case cases[] = {{1, 1001, {2472}}, {2, 1002, {1923}}, {5, 1006, {2472, 2092}}, {7, 1006, {2472, 1923, 2092}}};
    for (const Case& c : cases) {
        const GPSReport report = gps.BuildGPSWarningReport(c.nFlags);
        // The expected text is built from the string resources, so rewording a resource does not
        // break the test, while a change of order or of the frame around the texts does.
        CString strTexts;
        for (UINT nId : c.texts) {
            CString str;
            str.LoadString(nId);
            strTexts += str;
        }
        CString strExpected;
        strExpected.Format(_T("%s\r\n(Warning %d)\r\n\r\nThis warning message has been copied to the clipboard."),
                           strTexts, c.nNumber);
        EXPECT_EQ(U8(report.strMessage), U8(strExpected)) << c.nFlags;
        EXPECT_EQ(report.nValue, c.nNumber);
        // The ū of the display name has to become a plain u here: "Garmin zūmo 400" is looked up
        // as "Garmin-zumo-400".
        EXPECT_EQ(U8(report.strHelpQuery).rfind("err-gps-error.asp?type=info&gps=Garmin-zumo-400&msg=", 0), 0u)
            << U8(report.strHelpQuery);
    }
}
