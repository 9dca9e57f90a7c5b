// The shifts between datums and WGS 84, checked against PROJ's Helmert transformation and
// GeographicLib's geocentric conversion.

#include "afx/AfxConv.h"
#include "common/Utf8Text.h"
#include "foundation/MathConstants.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"

#include <GeographicLib/Geocentric.hpp>
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <string>
#include <thread>

namespace {
// Degrees in one radian: divide degrees by it for the radians the shifts take, multiply their
// results by it. 51.5 degrees becomes about 0.8988.
constexpr double kDegrees = 180.0 / kPi;
constexpr double kWGS84A = 6378137.0;
constexpr double kWGS84F = 1 / 298.257223563;

// Builds a datum from its equatorial radius in metres, its inverse flattening and a parameter text
// of the form "GT,...", "PV,..." or "CF,...". The caller owns the result, and the tests hold it in
// a unique_ptr. Since rf is inverted here, a huge value such as 1e9 gives a nearly spherical
// flattening of 1e-9.
CDatum* MakeDatum(double a, double rf, const char16_t* pszParameters)
{
    CDatum* pDatum = new CDatum;
    pDatum->m_a = a;
    pDatum->m_f = 1 / rf;
    DecodeDatumShiftParameters(*pDatum, pszParameters);
    return pDatum;
}

// The position on the datum of a WGS 84 position, by PROJ's exact Helmert transformation.
void ProjFromWGS84(const std::string& strHelmert, double a, double rf, double dLatDeg, double dLonDeg,
                   double& dOutLatDeg, double& dOutLonDeg)
{
    // The Helmert parameters lead from the datum to WGS 84, so that step runs inverted. The first
    // cart step makes geocentric coordinates on WGS 84, and the inverted last one returns to
    // latitude and longitude on the datum's own ellipsoid. std::to_string keeps six decimals, so
    // 299.3249646 is passed as 299.324965, which moves the result by far less than the tolerances
    // used here.
    const std::string pipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                 "+step +proj=cart +ellps=WGS84 +step +inv +proj=helmert " +
                                 strHelmert + " +step +inv +proj=cart +a=" + std::to_string(a) +
                                 " +rf=" + std::to_string(rf) + " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    PJ* pj = proj_create(PJ_DEFAULT_CTX, pipeline.c_str());
    // A fatal assertion returns from this helper only, and GoogleTest allows it only in a function
    // returning void. That is why the results come back through references.
    ASSERT_NE(pj, nullptr) << pipeline;
    // PROJ takes longitude first and latitude second, the reverse of this helper's parameters. The
    // result has the same order, so v[0] is the longitude.
    PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(dLonDeg, dLatDeg, 0, 0));
    proj_destroy(pj);
    dOutLonDeg = out.v[0];
    dOutLatDeg = out.v[1];
}

// One datum shift written twice, once as the text the datum decodes and once as PROJ's Helmert
// arguments. The two must describe the same numbers and the same rotation convention, or the
// comparison fails for no fault of the shift.
struct ShiftCase
{
    const char16_t* pszParameters;
    const char* pszHelmert;
    double a, rf;
};

// Later tests pick entries 2 and 3 by index, for the position vector case on Airy 1830 and the
// coordinate frame case on Bessel 1841. Add new cases at the end, or adjust those indices.
const ShiftCase kShiftCases[] = {
    // Three parameters on Clarke 1866 and on International 1924.
    {u"GT,-8.0,160.0,176.0", "+x=-8 +y=160 +z=176", 6378206.4, 294.9786982},
    {u"GT,-87.0,-98.0,-121.0", "+x=-87 +y=-98 +z=-121", 6378388.0, 297.0},
    // Seven parameters, position vector and coordinate frame, on Airy 1830 and Bessel 1841.
    {u"PV,446.448,-125.157,542.06,0.15,0.247,0.842,-20.489",
     "+x=446.448 +y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489 +convention=position_vector",
     6377563.396, 299.3249646},
    {u"CF,598.1,73.7,418.2,0.202,0.045,-2.455,6.7",
     "+x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7 +convention=coordinate_frame", 6377397.155,
     299.1528128},
};

// Runs each point from WGS 84 to the datum, compares it with PROJ, then shifts the result back and
// compares it with the start. A return value of 0 means that no error flag was raised.
TEST(DatumShiftTest, FromWGS84MatchesAnExactHelmertTransformation)
{
    // The points include longitudes above 180 degrees and latitudes of 89.8 and -89.9, where
    // three-parameter datums leave the Molodensky formula for the geocentric path.
    struct
    {
        double dLat, dLon;
    } const points[] = {{51.5, -0.13},  {-33.9, 18.4}, {38.9, -77.0},   {64.1, -21.9}, {0.0, 179.9},
                        {-45.0, 200.0}, {89.8, 10.0},  {-89.9, -120.0}, {10.0, 359.0}};
    for (const ShiftCase& c : kShiftCases) {
        std::unique_ptr<CDatum> pDatum(MakeDatum(c.a, c.rf, c.pszParameters));
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(c.pszHelmert) + " at " + std::to_string(p.dLat) + ", " + std::to_string(p.dLon));
            double dLat = 0, dLon = 0, dHeight = 0, dRefLat = 0, dRefLon = 0;
            EXPECT_EQ(pDatum->ShiftFromWGS84(p.dLat / kDegrees, p.dLon / kDegrees, 0, &dLat, &dLon, &dHeight), 0);
            ProjFromWGS84(c.pszHelmert, c.a, c.rf, p.dLat, p.dLon, dRefLat, dRefLon);
            // 4e-6 degrees of latitude is about 0.44 m on the ground. The longitude tolerance is
            // divided by the cosine of the latitude to allow the same distance: at 89.8 degrees
            // the cosine is about 0.0035, so about 0.00115 degrees are allowed.
            EXPECT_NEAR(dLat * kDegrees, dRefLat, 4e-6);
            // PROJ gives longitudes in -180 ... 180.
            EXPECT_NEAR(std::remainder(dLon * kDegrees - dRefLon, 360.0), 0.0, 4e-6 / std::cos(p.dLat / kDegrees));

            // And back: the start again, to the accuracy of the shifts.
            double dBackLat = 0, dBackLon = 0, dBackHeight = 0;
            // The height from the first shift goes back in with the position, so that the same
            // point in space is shifted back and not its foot on the ellipsoid.
            EXPECT_EQ(pDatum->ShiftToWGS84(dLat, dLon, dHeight, &dBackLat, &dBackLon, &dBackHeight), 0);
            EXPECT_NEAR(dBackLat * kDegrees, p.dLat, 4e-6);
            // The remainder takes out whole turns, so a start of 359 degrees that comes back as -1
            // counts as equal.
            EXPECT_NEAR(std::remainder(dBackLon * kDegrees - p.dLon, 360.0), 0.0, 4e-6 / std::cos(p.dLat / kDegrees));
        }
    }
}

// The small-angle inverse of a seven-parameter shift and the single-step geocentric
// conversions on both sides undo a shift to one or two centimetres.
TEST(DatumShiftTest, SevenParameterRoundTripWithinCentimetres)
{
    // The first case has a scale of 0 and must close to 2 cm. The second has a scale of -20.489
    // and is allowed 3 cm.
    struct
    {
        const char16_t* pszParameters;
        double dToleranceMetres;
    } const cases[] = {
        {u"CF,598.1,73.7,418.2,0.202,0.045,-2.455,0.0", 0.02},
        {kShiftCases[2].pszParameters, 0.03},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CDatum> pDatum(MakeDatum(6377563.396, 299.3249646, c.pszParameters));
        for (double dLatDeg : {-60.0, 0.0, 30.0, 55.0}) {
            SCOPED_TRACE(std::to_string(dLatDeg) + " " + U8(c.pszParameters));
            double dLat, dLon, dHeight, dBackLat, dBackLon, dBackHeight;
            pDatum->ShiftFromWGS84(dLatDeg / kDegrees, 0.2, 100, &dLat, &dLon, &dHeight);
            pDatum->ShiftToWGS84(dLat, dLon, dHeight, &dBackLat, &dBackLon, &dBackHeight);
            // One degree of latitude is taken as 111000 m, which turns the error into metres.
            EXPECT_NEAR((dBackLat * kDegrees - dLatDeg) * 111000, 0, c.dToleranceMetres);
            // The longitude error is in radians and is multiplied by the full equatorial radius,
            // without the cosine of the latitude. At 60 degrees it therefore counts about double
            // its distance on the ground, which makes the check stricter there.
            EXPECT_NEAR((dBackLon - 0.2) * kWGS84A, 0, c.dToleranceMetres);
            EXPECT_NEAR(dBackHeight, 100, c.dToleranceMetres);
        }
    }
}

// Tells the two paths apart by exact equality: the shift must give bit for bit what the expected
// path gives when it is called directly. The switch lies somewhere between 89.7 and 89.8 degrees.
TEST(DatumShiftTest, ThreeParameterDatumsTakeTheGeocentricPathOnlyNearThePoles)
{
    std::unique_ptr<CDatum> pDatum(MakeDatum(6378206.4, 294.9786982, u"GT,-8.0,160.0,176.0"));
    const CDatum& d = *pDatum;
    double dLat, dLon, dHeight, dMoloLat, dMoloLon, dMoloHeight;

    const double dNear = 89.7 / kDegrees;
    d.ShiftToWGS84(dNear, 0.5, 0, &dLat, &dLon, &dHeight);
    // The ellipsoid differences are passed as WGS 84 minus the datum. For the radius here that is
    // 6378137 - 6378206.4 = -69.4 m.
    MolodenskyShift(d.m_a, kWGS84A - d.m_a, d.m_f, kWGS84F - d.m_f, d.m_dx, d.m_dy, d.m_dz, dNear, 0.5, 0, &dMoloLat,
                    &dMoloLon, &dMoloHeight);
    EXPECT_EQ(dLat, dMoloLat);
    EXPECT_EQ(dLon, dMoloLon);

    const double dPolar = 89.8 / kDegrees;
    d.ShiftToWGS84(dPolar, 0.5, 0, &dLat, &dLon, &dHeight);
    double x, y, z, gLat, gLon, gHeight;
    // The geocentric conversions use the ellipsoid set last, so the order matters: the datum's
    // ellipsoid before the forward conversion, WGS 84 before the one back. ShiftToWGS84 sets
    // ellipsoids of its own, so this has to follow the call above.
    ASSERT_EQ(SetGeocentricEllipsoid(d.m_a, d.m_f), 0);
    ASSERT_EQ(GeodeticToGeocentric(dPolar, 0.5, 0, &x, &y, &z), 0);
    // The shifted coordinates replace the old ones in the same three variables.
    d.GeocentricShiftToWGS84(x, y, z, &x, &y, &z);
    ASSERT_EQ(SetGeocentricEllipsoid(kWGS84A, kWGS84F), 0);
    GeocentricToGeodetic(x, y, z, &gLat, &gLon, &gHeight);
    EXPECT_EQ(dLat, gLat);
    EXPECT_EQ(dLon, gLon);
    MolodenskyShift(d.m_a, kWGS84A - d.m_a, d.m_f, kWGS84F - d.m_f, d.m_dx, d.m_dy, d.m_dz, dPolar, 0.5, 0, &dMoloLat,
                    &dMoloLon, &dMoloHeight);
    // Near the pole the two methods do differ, so the equalities above cannot hold merely because
    // both paths give the same numbers.
    EXPECT_NE(dLon, dMoloLon);
}

// Checks the returned flags and whether the outputs are written at all, for identity datums, for
// positions out of range and for kinds outside the known ones.
TEST(DatumShiftTest, RangeFlagsAndKindsThatDoNotShift)
{
    // No latitude or longitude in radians comes near this value, so finding it afterwards proves
    // that the output was not written.
    const double kSentinel = 12345.0;
    struct
    {
        int nKind;
        // Radians. 2.0 and -1.6 lie beyond a quarter turn (about 1.571), -3.5 lies below -pi, and
        // 7.0 lies above 2 pi (about 6.283).
        double dLat, dLon;
        int nToFlags;
        // An identity datum copies the position through even when it reports a range error, while
        // the other kinds leave the outputs untouched on an error. An unknown kind writes nothing,
        // even for a good position, for which it returns 0.
        bool bToWritesOutputs;
    } const cases[] = {
        {kDatumIdentity, 2.0, 0.5, kDatumLatitudeError, true},
        {kDatumIdentity, 0.5, -3.5, kDatumLongitudeError, true},
        {kDatumThreeParameter, 0.5, 7.0, kDatumLongitudeError, false},
        {kDatumSevenParameter, -1.6, 0.5, kDatumLatitudeError, false},
        {kDatumThreeParameter, 0.5, 6.2, 0, true}, // longitudes up to 2 pi are accepted
        {-1, 0.5, 0.5, 0, false},
        {4, 0.5, 0.5, 0, false},
        {-1, 2.0, 7.0, kDatumLatitudeError | kDatumLongitudeError, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nKind) + " " + std::to_string(c.dLat) + " " + std::to_string(c.dLon));
        std::unique_ptr<CDatum> pDatum(MakeDatum(6378206.4, 294.9786982, u"GT,-8.0,160.0,176.0"));
        // The three-parameter rows keep the kind that decoding the "GT" text gave, so they also
        // check the decoder. The other rows only overwrite the kind and keep the same parameters.
        if (c.nKind != kDatumThreeParameter)
            pDatum->m_nKind = c.nKind;
        double dLat = kSentinel, dLon = kSentinel, dHeight = kSentinel;
        EXPECT_EQ(pDatum->ShiftToWGS84(c.dLat, c.dLon, 0, &dLat, &dLon, &dHeight), c.nToFlags);
        if (!c.bToWritesOutputs) {
            EXPECT_EQ(dLat, kSentinel);
        } else {
            EXPECT_EQ(dLat == kSentinel, false);
            if (c.nKind == kDatumIdentity) {
                EXPECT_EQ(dLat, c.dLat);
            }
        }
        // The identity passes all three values through in this direction too, flagged or not.
        if (c.nKind == kDatumIdentity) {
            EXPECT_EQ(pDatum->ShiftFromWGS84(c.dLat, c.dLon, 7, &dLat, &dLon, &dHeight), c.nToFlags);
            EXPECT_EQ(dLat, c.dLat);
            EXPECT_EQ(dLon, c.dLon);
            EXPECT_EQ(dHeight, 7);
        }
        // Unknown kinds still report a latitude or longitude out of range, although they shift
        // nothing.
        if (c.nKind < 0 || c.nKind > kDatumWGS72) {
            dLat = kSentinel;
            EXPECT_EQ(pDatum->ShiftFromWGS84(c.dLat, c.dLon, 0, &dLat, &dLon, &dHeight), c.nToFlags);
            EXPECT_EQ(dLat, kSentinel);
        }
    }
}

// A geocentric step that refuses its ellipsoid is reported, and the outputs stay as they were.
TEST(DatumShiftTest, RefusedGeocentricStepsAreReported)
{
    const double kSentinel = 12345.0;
    std::unique_ptr<CDatum> pSphere(MakeDatum(6371000.0, 1e9, u"CF,1,2,3,0.1,0.2,0.3,0"));
    // 1 / 1e9 gives exactly the double 1e-9. This flattening is far below the smallest one
    // accepted, 1/350.
    ASSERT_EQ(pSphere->m_f, 1e-9);
    // The flattening of 1/300 is acceptable here, so only the axis of 0 can raise a flag.
    std::unique_ptr<CDatum> pNoAxis(MakeDatum(0.0, 300.0, u"CF,1,2,3,0.1,0.2,0.3,0"));
    struct
    {
        const CDatum* pDatum;
        double dLat;
        int nFlags;
    } const cases[] = {
        {pSphere.get(), 0.5, kGeocentricFlatteningError},
        {pNoAxis.get(), 0.5, kGeocentricAxisError},
        {pSphere.get(), 1.57, kGeocentricFlatteningError},
    };
    for (const auto& c : cases) {
        double dLat = kSentinel, dLon = kSentinel, dHeight = kSentinel;
        // The datum's ellipsoid is on the output side in this direction and on the input side in
        // the other. Both must report the same flag and leave the outputs alone.
        EXPECT_EQ(c.pDatum->ShiftFromWGS84(c.dLat, 0.5, 0, &dLat, &dLon, &dHeight), c.nFlags);
        EXPECT_EQ(dLat, kSentinel);
        EXPECT_EQ(c.pDatum->ShiftToWGS84(c.dLat, 0.5, 0, &dLat, &dLon, &dHeight), c.nFlags);
        EXPECT_EQ(dLat, kSentinel);
        EXPECT_EQ(dHeight, kSentinel);
    }
    // A latitude out of range stops the geocentric step of the shift from WGS 84 as well.
    double dLat = kSentinel, dLon = kSentinel, dHeight = kSentinel;
    // 1.6 is just above pi / 2. Both the datum's own range check and the geocentric conversion
    // report it, and the two flags come back combined. In the other direction a seven-parameter
    // datum returns only its own latitude flag.
    std::unique_ptr<CDatum> pOSGB(MakeDatum(6377563.396, 299.3249646, kShiftCases[2].pszParameters));
    EXPECT_EQ(pOSGB->ShiftFromWGS84(1.6, 0.5, 0, &dLat, &dLon, &dHeight),
              kDatumLatitudeError | kGeocentricLatitudeError);
    EXPECT_EQ(dLat, kSentinel);
}

// The WGS 72 kind needs no parameter text: setting the kind and the ellipsoid is enough. PROJ gets
// the equivalent seven-parameter shift as a reference.
TEST(DatumShiftTest, WGS72FormulaAgreesWithTheSevenParameterTransformation)
{
    CDatum wgs72;
    wgs72.m_nKind = kDatumWGS72;
    SetEllipsoidWGS72(wgs72.m_a, wgs72.m_f);
    for (double dLatDeg : {-70.0, -20.0, 0.0, 45.0, 80.0}) {
        SCOPED_TRACE(dLatDeg);
        double dLat, dLon, dHeight, dRefLat, dRefLon;
        EXPECT_EQ(wgs72.ShiftFromWGS84(dLatDeg / kDegrees, 0.3, 0, &dLat, &dLon, &dHeight), 0);
        ProjFromWGS84("+x=0 +y=0 +z=4.5 +rx=0 +ry=0 +rz=0.554 +s=0.2263 +convention=position_vector", 6378135.0, 298.26,
                      dLatDeg, 0.3 * kDegrees, dRefLat, dRefLon);
        // 1e-6 degrees is about 11 cm on the ground.
        EXPECT_NEAR(dLat * kDegrees, dRefLat, 1e-6);
        EXPECT_NEAR(dLon * kDegrees, dRefLon, 1e-6);
        // The rotation about the polar axis is 0.554 arc seconds, and a radian has about 206264.8
        // of them. From WGS 84 the longitude therefore falls by about 2.686e-6 radians, the same
        // at every latitude tested.
        EXPECT_NEAR(dLon - 0.3, -0.554 / 206264.8062471, 1e-15);

        double dBackLat, dBackLon, dBackHeight;
        EXPECT_EQ(wgs72.ShiftToWGS84(dLat, dLon, dHeight, &dBackLat, &dBackLon, &dBackHeight), 0);
        // 1e-10 radians is less than a millimetre on the ground.
        EXPECT_NEAR(dBackLat, dLatDeg / kDegrees, 1e-10);
        EXPECT_NEAR(dBackLon, 0.3, 1e-15);
        EXPECT_NEAR(dBackHeight, 0, 0.01);
    }
}

TEST(GeocentricTest, ConversionsMatchGeographicLib)
{
    const GeographicLib::Geocentric earth(kWGS84A, kWGS84F);
    // Sets the ellipsoid for all conversions in the loop. The GeographicLib object carries its own
    // copy of the same two constants and takes degrees, not radians.
    ASSERT_EQ(SetGeocentricEllipsoid(kWGS84A, kWGS84F), 0);
    struct
    {
        double dLat, dLon, dHeight;
    } const points[] = {{0, 0, 0},       {51.5, -0.13, 45}, {-33.9, 18.4, 1500}, {89.99, 45, 0},
                        {-89.5, 200, 0}, {10, 359, -100},   {67.4, 120, 8000},   {-67.6, -60, 3000}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.dLat) + " " + std::to_string(p.dLon));
        double x, y, z, rx, ry, rz;
        ASSERT_EQ(GeodeticToGeocentric(p.dLat / kDegrees, p.dLon / kDegrees, p.dHeight, &x, &y, &z), 0);
        earth.Forward(p.dLat, p.dLon, p.dHeight, rx, ry, rz);
        EXPECT_NEAR(x, rx, 1e-6);
        EXPECT_NEAR(y, ry, 1e-6);
        EXPECT_NEAR(z, rz, 1e-6);

        // The single refinement step is good to about a centimetre.
        double dLat, dLon, dHeight;
        GeocentricToGeodetic(x, y, z, &dLat, &dLon, &dHeight);
        // 1e-7 degrees is about 1.1 cm. The longitude below is held to 1e-12 degrees, since the
        // refinement concerns only latitude and height; the remainder lets 200 degrees come back
        // as -160.
        EXPECT_NEAR(dLat * kDegrees, p.dLat, 1e-7);
        EXPECT_NEAR(std::remainder(dLon * kDegrees - p.dLon, 360.0), 0, 1e-12);
        EXPECT_NEAR(dHeight, p.dHeight, 0.01);
    }
}

TEST(GeocentricTest, PointsOnTheAxis)
{
    ASSERT_EQ(SetGeocentricEllipsoid(kWGS84A, kWGS84F), 0);
    const double b = kWGS84A * (1 - kWGS84F);
    double dLat, dLon, dHeight;
    // At the earth's centre the latitude is undefined. The conversion settles on the north pole,
    // and the height is measured from there: 0 - b, about -6356752 m.
    GeocentricToGeodetic(0, 0, 0, &dLat, &dLon, &dHeight);
    EXPECT_EQ(dLat, kPi / 2);
    EXPECT_EQ(dLon, 0);
    EXPECT_EQ(dHeight, -b);
    GeocentricToGeodetic(0, 0, b + 10, &dLat, &dLon, &dHeight);
    EXPECT_EQ(dLat, kPi / 2);
    EXPECT_EQ(dLon, 0);
    EXPECT_NEAR(dHeight, 10, 1e-6);
    // A negative z selects the south pole, and the height is the distance beyond it: (b + 20) - b
    // = 20.
    GeocentricToGeodetic(0, 0, -b - 20, &dLat, &dLon, &dHeight);
    EXPECT_EQ(dLat, -kPi / 2);
    EXPECT_NEAR(dHeight, 20, 1e-6);
    // With x at 0 the sign of y alone decides between +pi/2 and -pi/2.
    GeocentricToGeodetic(0, kWGS84A, 0, &dLat, &dLon, &dHeight);
    EXPECT_EQ(dLon, kPi / 2);
    EXPECT_NEAR(dLat, 0, 1e-15);
    GeocentricToGeodetic(0, -kWGS84A, 0, &dLat, &dLon, &dHeight);
    EXPECT_EQ(dLon, -kPi / 2);
}

// First checks that a refused ellipsoid leaves the earlier one in force, then that a refused
// position leaves the outputs unwritten.
TEST(GeocentricTest, RefusedEllipsoidsAndPositionsLeaveStateAndOutputsAlone)
{
    ASSERT_EQ(SetGeocentricEllipsoid(kWGS84A, kWGS84F), 0);
    double x0, y0, z0;
    ASSERT_EQ(GeodeticToGeocentric(0.7, 0.2, 0, &x0, &y0, &z0), 0);
    struct
    {
        double a, f;
        int nFlags;
    } const cases[] = {
        {0, kWGS84F, kGeocentricAxisError},
        {-1, kWGS84F, kGeocentricAxisError},
        {kWGS84A, 1 / 249.9, kGeocentricFlatteningError},
        {kWGS84A, 1 / 350.1, kGeocentricFlatteningError},
        {kWGS84A, 1e-9, kGeocentricFlatteningError},
        {kWGS84A, 0, kGeocentricFlatteningError},
        {0, 1 / 200.0, kGeocentricAxisError | kGeocentricFlatteningError},
    };
    // After each refusal the same position is converted again. Exact equality with the first
    // result shows that neither the radius nor the flattening was taken over, even when only one
    // of them was bad.
    for (const auto& c : cases) {
        EXPECT_EQ(SetGeocentricEllipsoid(c.a, c.f), c.nFlags);
        double x, y, z;
        ASSERT_EQ(GeodeticToGeocentric(0.7, 0.2, 0, &x, &y, &z), 0);
        EXPECT_EQ(x, x0);
        EXPECT_EQ(z, z0);
    }
    // The limits themselves are accepted; 1/249.9 and 1/350.1 in the cases above lie just outside
    // them.
    EXPECT_EQ(SetGeocentricEllipsoid(6378388.0, 1 / 250.0), 0);
    EXPECT_EQ(SetGeocentricEllipsoid(6378388.0, 1 / 350.0), 0);

    const double kSentinel = 12345.0;
    double x = kSentinel, y = kSentinel, z = kSentinel;
    // The accepted latitudes end at pi / 2 (about 1.571), the longitudes at -pi (about -3.142) and
    // 2 pi (about 6.283). Each value here is just past a limit, and two errors at once are
    // reported together.
    EXPECT_EQ(GeodeticToGeocentric(1.6, 0, 0, &x, &y, &z), kGeocentricLatitudeError);
    EXPECT_EQ(GeodeticToGeocentric(0, -3.2, 0, &x, &y, &z), kGeocentricLongitudeError);
    EXPECT_EQ(GeodeticToGeocentric(-1.6, 6.3, 0, &x, &y, &z), kGeocentricLatitudeError | kGeocentricLongitudeError);
    EXPECT_EQ(x, kSentinel);
    EXPECT_EQ(y, kSentinel);
    EXPECT_EQ(z, kSentinel);
}

TEST(MolodenskyTest, LongitudesWrapIntoTheAcceptedRange)
{
    double dLat, dLon, dHeight;
    // Eastward across 2 pi.
    MolodenskyShift(kWGS84A, 0, kWGS84F, 0, 0, 100, 0, 0.3, 2 * kPi - 1e-9, 0, &dLat, &dLon, &dHeight);
    // A shift of 100 m along y moves a point near longitude 0 east by about 100 / (6380000 * cos
    // 0.3), or 1.64e-5 radians. That passes 2 pi, and the result must start again from 0.
    EXPECT_GT(dLon, 0);
    EXPECT_LT(dLon, 1e-4);
    // Westward across -pi.
    MolodenskyShift(kWGS84A, 0, kWGS84F, 0, 0, 100, 0, 0.3, -kPi + 1e-9, 0, &dLat, &dLon, &dHeight);
    // Near -pi the same shift moves the point west by as much, so the result must reappear just
    // below +pi.
    EXPECT_GT(dLon, kPi - 1e-4);
    EXPECT_LT(dLon, kPi);
    // Longitudes above pi are shifted as their equivalents below -pi ... pi and keep their range.
    double dLat2, dLon2, dHeight2;
    MolodenskyShift(kWGS84A, 100, kWGS84F, 1e-5, 10, 20, 30, 0.3, 4.0, 0, &dLat, &dLon, &dHeight);
    MolodenskyShift(kWGS84A, 100, kWGS84F, 1e-5, 10, 20, 30, 0.3, 4.0 - 2 * kPi, 0, &dLat2, &dLon2, &dHeight2);
    EXPECT_DOUBLE_EQ(dLat, dLat2);
    // 4.0 and 4.0 - 2 pi (about -2.283) are the same meridian. Each result stays in the range of
    // its own input, so they differ by one full turn.
    EXPECT_NEAR(dLon - 2 * kPi, dLon2, 1e-12);
    EXPECT_DOUBLE_EQ(dHeight, dHeight2);
}

// Each shift sets the ellipsoid it converts on, per thread, so shifts on two threads at once
// give the results they give alone.
TEST(DatumShiftTest, ConcurrentShiftsDoNotDisturbEachOther)
{
    std::unique_ptr<CDatum> pOSGB(MakeDatum(6377563.396, 299.3249646, kShiftCases[2].pszParameters));
    std::unique_ptr<CDatum> pDHDN(MakeDatum(6377397.155, 299.1528128, kShiftCases[3].pszParameters));
    // The expected values are computed one after the other before the threads start, and the
    // threads only read them.
    double dExpected[2][3];
    pOSGB->ShiftFromWGS84(0.9, 0.01, 0, &dExpected[0][0], &dExpected[0][1], &dExpected[0][2]);
    pDHDN->ShiftFromWGS84(0.9, 0.17, 0, &dExpected[1][0], &dExpected[1][1], &dExpected[1][2]);
    // Each thread counts in its own element and the counts are read only after both joins, so no
    // lock is needed.
    int nMismatches[2] = {0, 0};
    auto run = [&](int nIndex, const CDatum* pDatum, double dLon) {
        for (int i = 0; i < 20000; ++i) {
            double dLat, dOutLon, dHeight;
            pDatum->ShiftFromWGS84(0.9, dLon, 0, &dLat, &dOutLon, &dHeight);
            // The comparison is exact, because even a single conversion on the other datum's
            // ellipsoid would change the result.
            if (dLat != dExpected[nIndex][0] || dOutLon != dExpected[nIndex][1])
                ++nMismatches[nIndex];
        }
    };
    std::thread first(run, 0, pOSGB.get(), 0.01);
    std::thread second(run, 1, pDHDN.get(), 0.17);
    // The lambda refers to local variables, so both threads must end before these go out of scope.
    first.join();
    second.join();
    EXPECT_EQ(nMismatches[0], 0);
    EXPECT_EQ(nMismatches[1], 0);
}
} // namespace

namespace {
// Through geocentric coordinates a WGS 72 datum gives the position its own formula gives.
TEST(GeocentricTest, WGS72GeocentricShiftAgreesWithItsGeodeticFormula)
{
    CDatum wgs72;
    wgs72.m_nKind = kDatumWGS72;
    SetEllipsoidWGS72(wgs72.m_a, wgs72.m_f);
    const double dLat72 = 0.8, dLon72 = -1.2;
    double x72, y72, z72, x84, y84, z84;
    // The input position lies on the WGS 72 ellipsoid, so that one must be in force for this
    // conversion.
    ASSERT_EQ(SetGeocentricEllipsoid(wgs72.m_a, wgs72.m_f), 0);
    ASSERT_EQ(GeodeticToGeocentric(dLat72, dLon72, 0, &x72, &y72, &z72), 0);
    EXPECT_EQ(wgs72.GeocentricShiftToWGS84(x72, y72, z72, &x84, &y84, &z84), 0);

    double dLat84, dLon84, dHeight84, xRef, yRef, zRef;
    wgs72.ShiftToWGS84(dLat72, dLon72, 0, &dLat84, &dLon84, &dHeight84);
    // The ellipsoid set above was that of WGS 72. The reference position is on WGS 84 and would
    // come out metres off without this call.
    ASSERT_EQ(SetGeocentricEllipsoid(kWGS84A, kWGS84F), 0);
    ASSERT_EQ(GeodeticToGeocentric(dLat84, dLon84, dHeight84, &xRef, &yRef, &zRef), 0);
    EXPECT_NEAR(x84, xRef, 0.02);
    EXPECT_NEAR(y84, yRef, 0.02);
    EXPECT_NEAR(z84, zRef, 0.02);

    double xBack, yBack, zBack;
    // Starts from the shifted coordinates, not from the reference, so this measures how well the
    // two geocentric shifts undo each other.
    EXPECT_EQ(wgs72.GeocentricShiftFromWGS84(x84, y84, z84, &xBack, &yBack, &zBack), 0);
    EXPECT_NEAR(xBack, x72, 0.03);
    EXPECT_NEAR(yBack, y72, 0.03);
    EXPECT_NEAR(zBack, z72, 0.03);
}
} // namespace
