// The fixed-point numbers of the writers (track, waypoint and route points) must be the
// characters of the general conversion, digit for digit: a saved file that changes in its
// last decimal is a changed file.
#include "objects/FixedText.h"

#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Fast(double d, int n)
{
    char buffer[CNumberText::kMaxChars];
    return std::string(buffer, WriteFixedDecimals(buffer, d, n));
}

// to_chars for what it spells as printf does; CNumberText's own spellings of the rest.
std::string General(double d, int n)
{
    char buffer[CNumberText::kMaxChars];
    if (!std::isfinite(d) || n < 0 || n > 17)
        return std::string(buffer, CNumberText::WriteFixed(buffer, d, n));
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, n);
    return std::string(buffer, result.ptr);
}

TEST(FixedText, EdgeValuesAreTheGeneralConversions)
{
    const double values[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        1.5,
        2.5,
        -2.5,
        0.25,
        0.125,
        0.375,
        1e-9,
        -1e-9,
        5e-9,
        4.9999999999e-9,
        1.1e-8,
        89.99999999,
        89.999999995,
        90.0,
        -90.0,
        180.0,
        -180.0,
        179.999999995,
        45.0000005,
        7.0000013,
        1.115,
        2.675,
        1.005,
        0.045,
        123456789.123456789,
        9007199254740993.0,
        4611686018427387904.0,
        9223372036854775807.0,
        9.3e18,
        1e300,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        500.1f,
        -3.5f,
        1e25f,
    };
    for (double d : values) {
        for (int n = -1; n <= 11; ++n)
            EXPECT_EQ(Fast(d, n), General(d, n)) << d << " with " << n << " decimals";
    }
}

// Ties of the last decimal are exact binary values (k + 1/2) / 10^n that round to even.
TEST(FixedText, TiesRoundToEvenAsTheGeneralConversion)
{
    for (int n = 0; n <= 9; ++n) {
        for (int k = 0; k < 64; ++k) {
            const double d = std::ldexp(static_cast<double>(2 * k + 1), -(n + 1 + k % 5));
            EXPECT_EQ(Fast(d, n), General(d, n)) << d << " with " << n << " decimals";
            EXPECT_EQ(Fast(-d, n), General(-d, n)) << -d << " with " << n << " decimals";
        }
    }
}

TEST(FixedText, ManyValuesOfEveryMagnitudeAreTheGeneralConversions)
{
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-12, 19);
    int nWrong = 0;
    std::string strFirst;
    for (int i = 0; i < 300000; ++i) {
        double d = unit(random) * std::pow(10.0, power(random));
        if (i % 3 == 0) {
            // Raw bit patterns reach the values no decimal text gives.
            uint64_t nBits = random();
            std::memcpy(&d, &nBits, sizeof d);
        }
        const int n = i % 10;
        if (Fast(d, n) != General(d, n) && nWrong++ == 0)
            strFirst = std::to_string(d) + " with " + std::to_string(n) + " decimals: " + Fast(d, n) + " instead of " +
                       General(d, n);
    }
    EXPECT_EQ(nWrong, 0) << strFirst;
}

} // namespace
