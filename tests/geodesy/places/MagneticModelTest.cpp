/*
 * Checks the magnetic declination against published values, at its limits, and when several
 * threads ask at once. GetMagneticDeclination returns an angle in degrees and also leaves behind a
 * coefficient date and a set of field components, which some tests read right after the call. The
 * order of calls therefore matters in those tests. The last test covers the conversion of a
 * calendar date into the decimal year that the model takes.
 */
#include "geodesy/MagneticModel.h"

#include "../../foundation/RecordedReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// One query and its answer in degrees. The fields stand in the order year, altitude, latitude,
// longitude, which differs from the argument order of GetMagneticDeclination.
struct DeclinationCase
{
    double year;
    double altitudeMeters;
    double latitude;
    double longitude;
    double declination;
};

// Test values published with the model.
const DeclinationCase kPublishedValues[] = {
    {2020.0, 28000, 89, -121, -112.41}, {2020.0, 48000, 80, -96, -37.40},  {2020.0, 54000, 82, 87, 51.30},
    {2020.0, 65000, 43, 93, 0.71},      {2020.0, 51000, -33, 109, -5.78},  {2020.0, 39000, -59, -8, -15.79},
    {2020.0, 3000, -50, -103, 28.10},   {2020.0, 94000, -29, -110, 15.82}, {2020.0, 66000, 14, 143, 0.12},
    {2020.0, 18000, 0, 21, 1.05},       {2020.5, 63000, 26, 81, 0.43},
};

TEST(MagneticDeclination, MatchesThePublishedTestValues)
{
    for (const DeclinationCase& c : kPublishedValues) {
        SCOPED_TRACE(testing::Message() << c.year << " " << c.latitude << " " << c.longitude);
        // The expected values have two decimals, so the tolerance is one unit of the last one.
        EXPECT_NEAR(GetMagneticDeclination(c.latitude, c.longitude, c.year, c.altitudeMeters, __FILE__, __LINE__),
                    c.declination, 0.01);
    }
}

TEST(MagneticDeclination, IsZeroWithinAThousandthOfADegreeOfAPole)
{
    // 89.9995 and -89.9991 lie 0.0005 and 0.0009 degrees from a pole and give exactly zero. 89.99
    // is 0.01 degrees away and must still give a real value.
    for (double dLatitude : {90.0, -90.0, 89.9995, -89.9991}) {
        SCOPED_TRACE(dLatitude);
        EXPECT_EQ(GetMagneticDeclination(dLatitude, 10.0, 2020.0, 0.0, __FILE__, __LINE__), 0.0);
    }
    EXPECT_NE(GetMagneticDeclination(89.99, 10.0, 2020.0, 0.0, __FILE__, __LINE__), 0.0);
}

TEST(MagneticDeclination, ReportsAnInvalidPositionWithTheCallersLineAndGivesZero)
{
    RecordedReports reports;
    // The file and line passed in end up in the report, with the folder removed from the file
    // name. Two different lines show that each report carries the line of its own call.
    EXPECT_EQ(GetMagneticDeclination(91.0, 0.0, 2020.0, 0.0, "maptools\\NorthArrow.cpp", 4711), 0.0);
    EXPECT_EQ(GetMagneticDeclination(0.0, -180.5, 2020.0, 0.0, "maptools\\NorthArrow.cpp", 4712), 0.0);
    ASSERT_EQ(reports.messages.size(), 2u);
    EXPECT_NE(reports.messages[0].find("are not valid lat/lon coordinates"), std::string::npos);
    EXPECT_NE(reports.messages[0].find("line 4711, NorthArrow.cpp"), std::string::npos);
    EXPECT_NE(reports.messages[1].find("line 4712"), std::string::npos);
}

TEST(MagneticDeclination, ExtrapolatesOnlyWhenTheDateChanges)
{
    const double dAt2020 = GetMagneticDeclination(45.0, -75.0, 2020.0, 0.0, __FILE__, __LINE__);
    EXPECT_EQ(GetMagneticCoefficientDate(), 2020.0);
    // At the epoch the coefficients are the file's main field unchanged.
    shval3(45.0, -75.0, 0.0, WMM_MAX_DEGREE);
    const double dX = GetMagneticFieldComponents().X;
    // Asking again for the same date must repeat the result exactly, so the comparison uses no
    // tolerance.
    EXPECT_EQ(GetMagneticDeclination(45.0, -75.0, 2020.0, 0.0, __FILE__, __LINE__), dAt2020);
    EXPECT_EQ(GetMagneticFieldComponents().X, dX);

    // Ten years past the model's lifetime still extrapolates, without a report.
    RecordedReports reports;
    const double dAt2030 = GetMagneticDeclination(45.0, -75.0, 2030.0, 0.0, __FILE__, __LINE__);
    EXPECT_EQ(GetMagneticCoefficientDate(), 2030.0);
    EXPECT_TRUE(reports.messages.empty());
    EXPECT_GT(std::fabs(dAt2030 - dAt2020), 0.5);
}

TEST(MagneticDeclination, DateZeroMeansTodayInUTC)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_mon counts from 0 and tm_year from 1900, while DecimalYearFromDate takes the ordinary
    // month and year.
    const double dToday = DecimalYearFromDate(utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900);
    const double dExpected = GetMagneticDeclination(52.5, 13.4, dToday, 0.0, __FILE__, __LINE__);
    EXPECT_EQ(GetMagneticDeclination(52.5, 13.4, 0.0, 0.0, __FILE__, __LINE__), dExpected);
    EXPECT_EQ(GetMagneticCoefficientDate(), dToday);
}

TEST(MagneticDeclination, FieldComponentsFollowFromXYZ)
{
    // The returned angle is not needed here; the call is made for the components it leaves to be
    // read. The query repeats a published row, whose declination of -5.78 is used below.
    GetMagneticDeclination(-33.0, 109.0, 2020.0, 51000.0, __FILE__, __LINE__);
    const MagneticFieldComponents& field = GetMagneticFieldComponents();
    EXPECT_NEAR(field.H, std::hypot(field.X, field.Y), 1e-9);
    EXPECT_NEAR(field.F, std::hypot(field.H, field.Z), 1e-9);
    // D is in radians, and the factor is the number of degrees in one radian.
    EXPECT_NEAR(field.D * 57.29577951308232, -5.78, 0.01);
    // Southern hemisphere: the field points up, the inclination is negative.
    EXPECT_LT(field.I, 0.0);
}

TEST(MagneticDeclination, ThreadsAskingForOtherDatesGetTheirOwnAnswers)
{
    const DeclinationCase kCases[] = {
        {2020.0, 0, 45, -75, 0}, {2024.5, 0, -33, 151, 0}, {2021.25, 0, 64, -21, 0}, {2029.0, 0, 10, 10, 0}};
    // Worked out on one thread before the others start, as the reference for their answers.
    std::vector<double> expected;
    for (const DeclinationCase& c : kCases)
        expected.push_back(GetMagneticDeclination(c.latitude, c.longitude, c.year, 0.0, __FILE__, __LINE__));

    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index t is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Adding t shifts the threads against each other: at i = 0, thread 1 asks for case
                // 1 while thread 0 asks for case 0, so different dates are mixed.
                const size_t n = (i + t) % std::size(kCases);
                const DeclinationCase& c = kCases[n];
                if (GetMagneticDeclination(c.latitude, c.longitude, c.year, 0.0, __FILE__, __LINE__) != expected[n])
                    ++nWrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still add to it.
    EXPECT_EQ(nWrong.load(), 0);
}

struct DecimalYearCase
{
    int month;
    int day;
    int year;
    double expected;
};

TEST(DecimalYearFromDate, CountsTheDayFromOneAndLeapDaysFromMarch)
{
    // The day of the year is divided by the length of the year. 1 March 2020 is day 31 + 29 + 1 =
    // 61 of 366, but in 1900, no leap year, it is day 60 of 365. Since 1 January counts as 1, 31
    // December gives 365/365 and lands on the next whole year.
    const DecimalYearCase kCases[] = {
        {1, 1, 2021, 2021 + 1.0 / 365},   {12, 31, 2021, 2022.0},          {3, 1, 2020, 2020 + 61.0 / 366},
        {2, 29, 2020, 2020 + 60.0 / 366}, {3, 1, 1900, 1900 + 60.0 / 365}, {3, 1, 2000, 2000 + 61.0 / 366},
        {12, 31, 2020, 2021.0},
    };
    for (const DecimalYearCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_DOUBLE_EQ(DecimalYearFromDate(c.month, c.day, c.year), c.expected);
    }
}

} // namespace
