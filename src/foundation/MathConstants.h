#pragma once
// Pi and its parts, the degree-radian conversions and the no-value marker, one home for every
// subsystem. The conversions multiply by a rounded factor; x * kPi / 180.0 can differ from
// DegreesToRadians(x) in the last bit.

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kQuarterPi = kPi / 4.0;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr double kDegreesPerRadian = 180.0 / kPi;

constexpr double DegreesToRadians(double dDegrees)
{
    return dDegrees * kRadiansPerDegree;
}
constexpr double RadiansToDegrees(double dRadians)
{
    return dRadians * kDegreesPerRadian;
}

// A double that holds this has no value; a float field holds the float nearest to it.
constexpr double kNoValue = 1e25;

// Not an equality test, so the float form of the constant still counts after widening.
constexpr bool IsNoValue(double x)
{
    return x > 9.99e24;
}

// What a file may hold as a number: a value that is neither none nor NaN nor an infinity.
constexpr bool IsFiniteValue(double x)
{
    return x >= -1.7976931348623157e308 && !IsNoValue(x);
}
