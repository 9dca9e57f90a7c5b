/*
 * Exercises the Lambert conformal conic at three levels: the core in radians, the conversions in
 * degrees that pass through a datum, and grids built from catalogue rows. Expected numbers are
 * either worked values or come from PROJ, and most cases use an ellipsoid whose datum shift
 * changes nothing, so a mismatch points at the cone formulae. Core and array calls return 0 or a
 * code made of bits, while constructors turn a refused parameter set into an exception. Catalogue
 * rows and stored defaults are shared by the whole process, so guard objects add them before a
 * projection is built and remove them when the test ends.
 */
#include "projections/ProjectionLambert.h"

#include "ConicsFixtures.h"

#include <cmath>

namespace {

// The stored defaults: parallels 27.5 and 35, central meridian -100, origin 18.
CProjectionLambert DefaultsLambert(CDatum* pDatum)
{
    // With only a datum, the constructor reads the "Lambert Conformal Conic" stored defaults, so
    // these values hold only while nothing is stored under that key.
    return CProjectionLambert(pDatum);
}

// Kalianpur 1975 India Zone I, the one-parallel form.
CProjectionLambert IndiaZoneI(CDatum* pDatum)
{
    // After the unit factor come both parallels, central meridian, origin latitude, false easting,
    // false northing and scale. A scale other than zero selects the one-parallel form, in which
    // the origin latitude is itself the parallel; zero selects the two-parallel form.
    return CProjectionLambert(pDatum, 1.0, 32.5, 0, 68, 32.5, 2743195.5, 914398.5, 0.99878641);
}

// Repeats the numbers of IndiaZoneI, so the two must change together. The ellipsoid is written
// into the text, hence the projection under test has to be built on the Everest figures as well.
const char* kIndiaZoneIProj = "+proj=lcc +lat_1=32.5 +lat_0=32.5 +lon_0=68 +k_0=0.99878641 +x_0=2743195.5 "
                              "+y_0=914398.5 +a=6377299.151 +rf=300.8017255";

} // namespace

TEST(Lambert, DefaultsWithNothingStored)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    const CProjectionLambert lambert = DefaultsLambert(pWgs84.get());
    EXPECT_EQ(lambert.GetStandardParallel1(), 27.5);
    EXPECT_EQ(lambert.GetStandardParallel2(), 35.0);
    EXPECT_EQ(lambert.GetCentralMeridian(), -100.0);
    EXPECT_EQ(lambert.GetOriginLatitude(), 18.0);
    EXPECT_EQ(lambert.GetFalseEasting(), 1500000.0);
    EXPECT_EQ(lambert.GetFalseNorthing(), 5000000.0);
    EXPECT_EQ(lambert.GetUnitFactor(), 1.0);
    // Zero is how a projection in the two-parallel form reports its scale.
    EXPECT_EQ(lambert.GetScaleFactor(), 0.0);
    EXPECT_EQ(lambert.GetFormatCode(), LocationCode("lamb"));
    EXPECT_EQ(lambert.GetProjectionCode(), LocationCode("lamb"));
}

TEST(Lambert, WorkedValuesOfTheCoreBothWays)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    const auto pEverest = MakeEllipsoid(6377299.151, 300.8017255);
    CProjectionLambert twoParallels = DefaultsLambert(pWgs84.get());
    CProjectionLambert oneParallel = IndiaZoneI(pEverest.get());
    struct Case
    {
        CProjectionLambert* pProjection;
        double dLat, dLon, x, y;
    };
    // Angles are in degrees and grid values in metres. The first row lies on the central meridian,
    // so its x is exactly the false easting, and its y is the false northing of 5000000 plus
    // 1339076.570 up from latitude 18.
    const Case kCases[] = {
        {&twoParallels, 30, -100, 1500000.000, 6339076.570},
        {&twoParallels, 30, -90, 2461725.802, 6382676.938},
        {&oneParallel, 30, 70, 2936076.913, 639299.178},
    };
    for (const Case& c : kCases) {
        double x = 0, y = 0;
        ASSERT_EQ(c.pProjection->ProjectCore(c.dLat * kToRadians, c.dLon * kToRadians, x, y), 0);
        // Half a millimetre is the rounding of the three decimals in the table.
        EXPECT_NEAR(x, c.x, 5e-4) << c.dLat << "," << c.dLon;
        EXPECT_NEAR(y, c.y, 5e-4) << c.dLat << "," << c.dLon;
        double dLat = 0, dLon = 0;
        ASSERT_EQ(c.pProjection->UnprojectCore(x, y, dLat, dLon), 0);
        // The core returns radians; 1e-9 of a radian is about 6 mm on the ground.
        EXPECT_NEAR(dLat, c.dLat * kToRadians, 1e-9);
        EXPECT_NEAR(dLon, c.dLon * kToRadians, 1e-9);
    }
}

TEST(Lambert, AgreesWithProjInBothForms)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    const auto pEverest = MakeEllipsoid(6377299.151, 300.8017255);
    CProjectionLambert twoParallels = DefaultsLambert(pWgs84.get());
    CProjectionLambert oneParallel = IndiaZoneI(pEverest.get());
    // Covers 11 latitudes by 9 longitudes, on both sides of each parallel and of the central
    // meridian. The steps are whole degrees, which doubles hold exactly, so the last row and
    // column are not lost to rounding.
    ExpectAgreesWithProj(twoParallels,
                         "+proj=lcc +lat_1=27.5 +lat_2=35 +lat_0=18 +lon_0=-100 +x_0=1500000 +y_0=5000000 +ellps=WGS84",
                         5, 55, 5, -140, -60, 10, 1e-3, 1e-8);
    ExpectAgreesWithProj(oneParallel, kIndiaZoneIProj, 5, 55, 5, 30, 110, 10, 1e-3, 1e-8);
    // A southern cone, whose constant is negative.
    CProjectionLambert southern(pWgs84.get(), 1.0, -18, -36, 134, 0, 0, 0, 0);
    // The box ends on the equator, which is this cone's origin latitude, and stays in the
    // hemisphere where the cone narrows towards its pole.
    ExpectAgreesWithProj(southern, "+proj=lcc +lat_1=-18 +lat_2=-36 +lat_0=0 +lon_0=134 +ellps=WGS84", -50, 0, 5, 100,
                         170, 10, 1e-3, 1e-8);
}

TEST(Lambert, StoredDefaultsAreClampedAndZeroParallelsBecomeATangentConeOn45)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    // Has to exist before the projection is built, because the constructor is what reads the
    // stored values.
    StoredDefaults stored(_T("Lambert Conformal Conic"));
    stored.Set(_T("Units"), _T("5"));
    stored.Set(_T("Central Meridian"), _T("200"));
    stored.Set(_T("False Easting"), _T("-50000000"));
    stored.Set(_T("Standard Parallel 1"), _T("0"));
    stored.Set(_T("Standard Parallel 2"), _T("nonsense"));
    const CProjectionLambert lambert(pWgs84.get());
    // A stored 5 comes back as 2, just as 200 degrees becomes 180 and -50000000 becomes -40000000:
    // values out of range are moved to the limit and not refused.
    EXPECT_EQ(lambert.GetUnitFactor(), 2.0);
    EXPECT_EQ(lambert.GetCentralMeridian(), 180.0);
    EXPECT_EQ(lambert.GetFalseEasting(), -40000000.0);
    // The unreadable text for the second parallel ends up like the zero stored for the first, and
    // the pair becomes 45 and 45. Zeros passed as constructor arguments get no such replacement
    // and are refused.
    EXPECT_EQ(lambert.GetStandardParallel1(), 45.0);
    EXPECT_EQ(lambert.GetStandardParallel2(), 45.0);
}

TEST(Lambert, RefusedParametersGiveTheirCodesAndTexts)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    CProjectionLambert lambert = DefaultsLambert(pWgs84.get());
    // The setters take the flattening itself, whereas MakeEllipsoid takes its inverse.
    const double a = 6378137, f = 1 / 298.257223563;
    // Angles in radians.
    struct Case
    {
        double dOrigin, dCentralMeridian, dParallel1, dParallel2;
        int nCode;
        const char* pszText;
    };
    // The first code, 0x0C00, contains the 0x0400 of the second row, since zero is also the
    // negation of zero; its text names only the zero parallels. In the other rows 1.6 is about
    // 91.7 degrees, 6.3 is just over a full turn (6.283) and -3.2 is just under minus half a turn
    // (-3.142).
    const Case kCases[] = {
        {0, 0, 0, 0, 0x0C00, "Both Standard Parallels cannot be zero."},
        {0, 0, 0.5, -0.5, 0x0400, "One Standard Parallel cannot be the negation of the other."},
        {0, 0, 1.6, 0.5, 0x0010, "First Standard Parallel must be between -89.999 and 89.999"},
        {0, 0, 0.5, -1.6, 0x0020, "Second Standard Parallel must be between -89.999 and 89.999"},
        {1.6, 0, 0.5, 0.6, 0x0040, "Origin Latitude must be between -89.999 and 89.999"},
        {0, 6.3, 0.5, 0.6, 0x0080, "Central Meridian must be between -180.0 and 180.0"},
        {0, -3.2, 0.5, 0.6, 0x0080, "Central Meridian must be between -180.0 and 180.0"},
    };
    // One object serves all rows, so each refusal must be reported regardless of the refusals
    // before it.
    for (const Case& c : kCases) {
        const int nCode =
            lambert.SetTwoParallelParameters(a, f, c.dOrigin, c.dCentralMeridian, c.dParallel1, c.dParallel2, 0, 0);
        EXPECT_EQ(nCode, c.nCode) << c.pszText;
        EXPECT_EQ(Utf8(lambert.GetErrorText(static_cast<UINT>(nCode))), c.pszText);
    }
    // A flattening of zero, that is a sphere, has its own code, and so has a negative semi-major
    // axis on the next line.
    EXPECT_EQ(lambert.SetTwoParallelParameters(a, 0, 0, 0, 0.5, 0.6, 0, 0), 0x0200);
    EXPECT_EQ(lambert.SetOneParallelParameters(-1, f, 0.5, 0, 1, 0, 0), 0x0100);
    // 0x0100 alone has an empty text. Codes with no text of their own, such as the combination
    // 0x0300 or the conversion code 0x0004, are shown as four hexadecimal digits.
    EXPECT_EQ(Utf8(lambert.GetErrorText(0x0100)), "");
    EXPECT_EQ(Utf8(lambert.GetErrorText(0x0300)), "Error 0300.");
    EXPECT_EQ(Utf8(lambert.GetErrorText(0x0004)), "Error 0004.");

    // Here the scale is zero, so the two zero parallels are used as given and refused; the
    // constructor reports this by throwing.
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionLambert(pWgs84.get(), 1.0, 0, 0, 0, 0, 0, 0, 0); }));
    const auto pSphere = MakeEllipsoid(6378137, 0);
    // An inverse flattening of 0 makes MakeEllipsoid store a flattening of 0, which the setters
    // refuse even though both parallels are good.
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionLambert(pSphere.get(), 1.0, 30, 40, 0, 0, 0, 0, 0); }));
    // A cone on the equator has no finite radius.
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionLambert(pWgs84.get(), 1.0, 0, 0, 0, 0, 0, 0, 1.0); }));
}

TEST(Lambert, EqualParallelsGiveATangentConeWhateverTheOrigin)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    // The origin of -60 must have no effect: with both parallels at 40 the false northing of 2000
    // belongs to latitude 40, exactly as in the one-parallel cone below, whose origin is 40.
    CProjectionLambert tangent(pWgs84.get(), 1.0, 40, 40, 10, -60, 1000, 2000, 0);
    CProjectionLambert oneParallel(pWgs84.get(), 1.0, 0, 0, 10, 40, 1000, 2000, 1.0);
    for (const double dLat : {20.0, 40.0, 65.0}) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // 0.3 radians is about 17.2 degrees, away from the central meridian at 10, so x is tested
        // as well as y.
        ASSERT_EQ(tangent.ProjectCore(dLat * kToRadians, 0.3, x1, y1), 0);
        ASSERT_EQ(oneParallel.ProjectCore(dLat * kToRadians, 0.3, x2, y2), 0);
        EXPECT_NEAR(x1, x2, 1e-6);
        EXPECT_NEAR(y1, y2, 1e-6);
    }
}

TEST(Lambert, OriginGoesToTheFalseOriginInGridUnits)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    // Metres in one US survey foot. The false origin is given in grid units: 6561666.667 feet are
    // 2000000 m. If it were taken as metres and converted, x would come out near 21.5 million.
    const double kFeet = 0.3048006096012192;
    CProjectionLambert oneParallel(pWgs84.get(), kFeet, 0, 0, -120, 41, 6561666.667, 1640416.667, 0.9999);
    CProjectionLambert twoParallels(pWgs84.get(), kFeet, 39.83333, 41.66667, -120, 39.33333, 6561666.667, 1640416.667,
                                    0);
    struct Case
    {
        CProjectionLambert* pProjection;
        double dOrigin;
    };
    // The scale of 0.9999 and the choice of form must not move the origin, so both cones expect
    // the same point.
    for (const Case& c : {Case{&oneParallel, 41}, Case{&twoParallels, 39.33333}}) {
        double x = 0, y = 0;
        ASSERT_EQ(c.pProjection->ProjectCore(c.dOrigin * kToRadians, -120 * kToRadians, x, y), 0);
        EXPECT_NEAR(x, 6561666.667, 1e-6);
        EXPECT_NEAR(y, 1640416.667, 1e-6);
    }
}

TEST(Lambert, PolesAndTheCentralMeridianAtTheSeam)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    CProjectionLambert lambert = DefaultsLambert(pWgs84.get());
    // Starting from 7 makes it visible that a refused call leaves its outputs alone.
    double x = 7, y = 7;
    // Bit 1 marks the latitude and bit 2 the longitude, so both together give 3. The south pole is
    // refused because it lies infinitely far away on a northern cone. A longitude of 3.2, just
    // past half a turn, still passes.
    EXPECT_EQ(lambert.ProjectCore(-90 * kToRadians, 0, x, y), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(lambert.ProjectCore(1.6, 3.2, x, y), 1);
    EXPECT_EQ(lambert.ProjectCore(0.5, 6.3, x, y), 2);
    EXPECT_EQ(lambert.ProjectCore(1.6, 6.3, x, y), 3);

    double dApexX = 0, dApexY = 0;
    // The north pole is the apex, where all meridians meet. The longitude of 0.4 is lost, so the
    // way back can only give the central meridian.
    ASSERT_EQ(lambert.ProjectCore(90 * kToRadians, 0.4, dApexX, dApexY), 0);
    EXPECT_NEAR(dApexX, 1500000, 1e-6);
    double dLat = 0, dLon = 0;
    ASSERT_EQ(lambert.UnprojectCore(dApexX, dApexY, dLat, dLon), 0);
    EXPECT_EQ(dLat, 1.5707963267948966);
    EXPECT_DOUBLE_EQ(dLon, -100 * kToRadians);

    // Bit 4 marks the easting and bit 8 the northing. The first point is 400000001 m from the
    // false easting; the last is 401500000 m from the false easting and 405000000 m from the false
    // northing, so it gets both bits.
    EXPECT_EQ(lambert.UnprojectCore(1500000 + 400000001, 0, dLat, dLon), 4);
    EXPECT_EQ(lambert.UnprojectCore(1500000, -400000000, dLat, dLon), 8);
    EXPECT_EQ(lambert.UnprojectCore(-4e8, -4e8, dLat, dLon), 12);

    // On a cone centred on 180 degrees a point just past the seam comes back as exactly 180.
    CProjectionLambert seam(pWgs84.get(), 1.0, 30, 50, 180, 40, 0, 0, 0);
    ASSERT_EQ(seam.ProjectCore(40 * kToRadians, 3.141592653589793 + 1e-6, x, y), 0);
    ASSERT_EQ(seam.UnprojectCore(x, y, dLat, dLon), 0);
    // Exact equality is intended, since the result is set to the limit and not just close to it.
    // The sign is left open because both signs name the same meridian.
    EXPECT_EQ(std::fabs(dLon), 3.141592653589793);
}

TEST(Lambert, ArraysReportAFailedPointAndLeaveItsOutputs)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    CProjectionLambert lambert = DefaultsLambert(pWgs84.get());
    // The arrays take degrees, unlike the core. The failing point comes first, so a good second
    // result proves that the loop goes on after a failure.
    const double lat[] = {-90, 30};
    const double lon[] = {-100, -90};
    double x[] = {-1, -1}, y[] = {-1, -1};
    EXPECT_EQ(lambert.ForwardArray(2, lat, lon, x, y), 1);
    EXPECT_EQ(x[0], -1);
    EXPECT_NEAR(x[1], 2461725.802, 5e-4);
    EXPECT_NEAR(y[1], 6382676.938, 5e-4);

    const double gx[] = {2461725.802, 9e8};
    const double gy[] = {6382676.938, 0};
    double backLat[] = {-1, -1}, backLon[] = {-1, -1};
    // Now the failing point is last. The returned 4 is the easting code of that point, and the
    // good point before it is still converted.
    EXPECT_EQ(lambert.InverseArray(2, gx, gy, backLat, backLon), 4);
    EXPECT_NEAR(backLat[0], 30, 1e-8);
    EXPECT_NEAR(backLon[0], -90, 1e-8);
    EXPECT_EQ(backLat[1], -1);
    EXPECT_EQ(backLon[1], -1);
}

TEST(Lambert, ConversionsShiftThroughTheDatum)
{
    CProjectionLambert lambert(AfxTestDatumNAD27(), 1.0, 33, 45, -96, 23, 0, 0, 0);
    const ProjConversion proj("+proj=lcc +lat_1=33 +lat_2=45 +lat_0=23 +lon_0=-96 +ellps=clrk66");
    // The NAD 27 position of a WGS 84 one, by the program's own shift.
    double dLat = DegreesToRadians(39.5), dLon = DegreesToRadians(-98.25), dHeight = 0;
    // The shifted position overwrites the WGS 84 one. PROJ is given only the Clarke 1866 ellipsoid
    // and no datum, so it needs a position that is already on NAD 27.
    AfxTestDatumNAD27()->ShiftFromWGS84(dLat, dLon, 0, &dLat, &dLon, &dHeight);
    double px = 0, py = 0, x = 0, y = 0;
    proj.Forward(RadiansToDegrees(dLat), RadiansToDegrees(dLon), px, py);
    CString error;
    ASSERT_TRUE(lambert.FromLatLon(39.5, -98.25, x, y, error)) << Utf8(error);
    EXPECT_NEAR(x, px, 1e-3);
    EXPECT_NEAR(y, py, 1e-3);
    double dBackLat = 0, dBackLon = 0;
    ASSERT_TRUE(lambert.ToLatLon(x, y, dBackLat, dBackLon, error)) << Utf8(error);
    // Ten times looser than the 1e-8 used where the datum shift does nothing.
    EXPECT_NEAR(dBackLat, 39.5, 1e-7);
    EXPECT_NEAR(dBackLon, -98.25, 1e-7);
}

TEST(Lambert, CloneAndEquality)
{
    const auto pWgs84 = MakeEllipsoid(6378137, 298.257223563);
    // Same figures as the first datum but another object, which is enough to make two otherwise
    // identical projections unequal.
    const auto pOther = MakeEllipsoid(6378137, 298.257223563);
    CProjectionLambert lambert = IndiaZoneI(pWgs84.get());
    // The caller owns the clone, but the clone refers to the same datum object, so that datum must
    // outlive both.
    std::unique_ptr<CProjection> pClone(lambert.Clone());
    ASSERT_NE(dynamic_cast<CProjectionLambert*>(pClone.get()), nullptr);
    EXPECT_TRUE(lambert.IsEqual(pClone.get()));
    EXPECT_EQ(pClone->GetDatum(), pWgs84.get());
    CProjectionLambert onOtherDatum = IndiaZoneI(pOther.get());
    EXPECT_FALSE(lambert.IsEqual(&onOtherDatum));
    // Only the false northing differs, by 0.1.
    CProjectionLambert shifted(pWgs84.get(), 1.0, 32.5, 0, 68, 32.5, 2743195.5, 914398.6, 0.99878641);
    EXPECT_FALSE(lambert.IsEqual(&shifted));
    CProjectionLambert inFeet(pWgs84.get(), 0.3048, 32.5, 0, 68, 32.5, 2743195.5, 914398.5, 0.99878641);
    EXPECT_FALSE(lambert.IsEqual(&inFeet));
    EXPECT_EQ(Utf8(lambert.GetDescription()), "CProjection");
}

// ---- The catalogue's national grids ----------------------------------------------------------

TEST(LambertNationalGrid, ReadsItsCatalogueRow)
{
    // Must come before any grid, whose constructor looks up its row by kind and code in the shared
    // array.
    CatalogueRows catalogue;
    const auto pEverest = MakeEllipsoid(6377299.151, 300.8017255);
    CProjectionLambertNationalGrid grid(pEverest.get(), 24378);
    // The format code tells the national grid from a plain cone, while the projection code is the
    // one they share.
    EXPECT_EQ(grid.GetFormatCode(), LocationCode("ngla"));
    EXPECT_EQ(grid.GetProjectionCode(), LocationCode("lamb"));
    EXPECT_EQ(grid.GetEPSGCode(), 24378);
    EXPECT_EQ(grid.GetScaleFactor(), 0.99878641);
    EXPECT_EQ(grid.GetOriginLatitude(), 32.5);
    // The row is in the one-parallel form, so its origin latitude is reported as the standard
    // parallel too.
    EXPECT_EQ(grid.GetStandardParallel1(), 32.5);
    EXPECT_EQ(grid.GetCentralMeridian(), 68.0);
    EXPECT_EQ(Utf8(grid.GetDescription()), "EPSG 24378\r\n");

    double x = 0, y = 0;
    CString error;
    ASSERT_TRUE(grid.FromLatLon(30, 70, x, y, error)) << Utf8(error);
    EXPECT_NEAR(x, 2936076.913, 5e-4);
    EXPECT_NEAR(y, 639299.178, 5e-4);

    // The core's code 1 for the south pole reaches the user as "Error 0001." followed by the
    // grid's description.
    EXPECT_FALSE(grid.FromLatLon(-90, 70, x, y, error));
    EXPECT_NE(Utf8(error).find("Error 0001.\r\nProjection details: EPSG 24378\r\n"), std::string::npos) << Utf8(error);
}

TEST(LambertNationalGrid, EveryCatalogueRowAgreesWithProj)
{
    CatalogueRows catalogue;
    // 24382 is left out because the catalogue has no row for it.
    for (int nCode : {24375, 24376, 24377, 24378, 24379, 24380, 24381, 24383}) {
        const int nIndex = FindDynamicFormat(LocationCode("ngla"), nCode);
        ASSERT_NE(nIndex, -1) << nCode;
        const auto pIdentity = MakeEllipsoid(6377299.151, 300.8017255);
        CProjectionLambertNationalGrid grid(pIdentity.get(), nCode);
        char szDefinition[300];
        // PROJ gets the parameters the grid itself reports, so this checks the formulae and not
        // the figures in the rows. Ten significant digits carry a scale such as 0.99878641 without
        // loss.
        std::snprintf(szDefinition, sizeof szDefinition,
                      "+proj=lcc +lat_1=%.10g +lat_0=%.10g +lon_0=%.10g +k_0=%.10g +x_0=%.10g +y_0=%.10g "
                      "+a=6377299.151 +rf=300.8017255",
                      grid.GetOriginLatitude(), grid.GetOriginLatitude(), grid.GetCentralMeridian(),
                      grid.GetScaleFactor(), grid.GetFalseEasting(), grid.GetFalseNorthing());
        const ProjConversion proj(szDefinition);
        ASSERT_TRUE(proj.IsValid());
        // Off the origin in both directions, so neither coordinate is simply the false origin; for
        // 24378 the point is 35.5, 64.
        const double dLat = grid.GetOriginLatitude() + 3, dLon = grid.GetCentralMeridian() - 4;
        double x = 0, y = 0, px = 0, py = 0;
        CString error;
        ASSERT_TRUE(grid.FromLatLon(dLat, dLon, x, y, error)) << Utf8(error);
        proj.Forward(dLat, dLon, px, py);
        EXPECT_NEAR(x, px, 1e-3) << nCode;
        EXPECT_NEAR(y, py, 1e-3) << nCode;
    }
}

TEST(LambertNationalGrid, AMissingRowLeavesNoObject)
{
    CatalogueRows catalogue;
    EXPECT_TRUE(ThrowsNotSupported([] { CProjectionLambertNationalGrid(AfxTestDatumWGS84(), 24382); }));
    // A transverse Mercator row is not a Lambert one.
    EXPECT_TRUE(ThrowsNotSupported([] { CProjectionLambertNationalGrid(AfxTestDatumWGS84(), 28600); }));
}

TEST(LambertNationalGrid, AnUnreadableOrRefusedRowLeavesNoObject)
{
    CatalogueRows catalogue;
    // This text has no projected system to read, while the next row reads well but has parallels
    // of 30 and -30, which cancel out and are refused.
    catalogue.Add(LocationCode("ngla"), 990001, _T("GEOGCS[\"GCS_Test\"]"));
    catalogue.Add(LocationCode("ngla"), 990002,
                  CatalogueWKT("Lambert_Conformal_Conic", "\"GRS_1980\",6378137.0,298.257222101",
                               "PARAMETER[\"Standard_Parallel_1\",30.0],PARAMETER[\"Standard_Parallel_2\",-30.0]"));
    catalogue.Add(LocationCode("ngla"), 990003,
                  CatalogueWKT("Lambert_Conformal_Conic", "\"GRS_1980\",6378137.0,298.257222101",
                               "PARAMETER[\"Standard_Parallel_1\",30.0],PARAMETER[\"Standard_Parallel_2\",40.0]",
                               "UNIT[\"Foot_US\",0.3048006096012192]"));
    EXPECT_TRUE(ThrowsNotSupported([] { CProjectionLambertNationalGrid(AfxTestDatumWGS84(), 990001); }));
    EXPECT_TRUE(ThrowsNotSupported([] { CProjectionLambertNationalGrid(AfxTestDatumWGS84(), 990002); }));
    // Without a scale factor the row is in the two-parallel form, here in US survey feet.
    CProjectionLambertNationalGrid grid(AfxTestDatumWGS84(), 990003);
    EXPECT_EQ(grid.GetScaleFactor(), 0.0);
    EXPECT_EQ(grid.GetUnitCode(), 's');
    double x = 0, y = 0;
    CString error;
    ASSERT_TRUE(grid.FromLatLon(35, 10, x, y, error)) << Utf8(error);
    // The row gives no origin, central meridian or false origin, so zero is expected for each of
    // them.
    const ProjConversion proj("+proj=lcc +lat_1=30 +lat_2=40 +lat_0=0 +lon_0=0 +ellps=WGS84 +units=us-ft");
    double px = 0, py = 0;
    proj.Forward(35, 10, px, py);
    EXPECT_NEAR(x, px, 1e-3);
    EXPECT_NEAR(y, py, 1e-3);
}

TEST(LambertNationalGrid, ABadStoredDefaultDoesNotStopTheGrids)
{
    CatalogueRows catalogue;
    const auto pEverest = MakeEllipsoid(6377299.151, 300.8017255);
    StoredDefaults stored(_T("Lambert Conformal Conic"));
    stored.Set(_T("Standard Parallel 1"), _T("30"));
    stored.Set(_T("Standard Parallel 2"), _T("-30"));
    // Proves that the stored pair really is refused by the constructor that reads the defaults;
    // without this the check of the grid would show nothing.
    EXPECT_TRUE(ThrowsNotSupported([&] { CProjectionLambert{pEverest.get()}; }));
    CProjectionLambertNationalGrid grid(pEverest.get(), 24378);
    double x = 0, y = 0;
    CString error;
    ASSERT_TRUE(grid.FromLatLon(30, 70, x, y, error)) << Utf8(error);
    EXPECT_NEAR(x, 2936076.913, 5e-4);
}

TEST(LambertNationalGrid, CloneAndEqualityFollowTheCode)
{
    CatalogueRows catalogue;
    const auto pEverest = MakeEllipsoid(6377299.151, 300.8017255);
    CProjectionLambertNationalGrid grid(pEverest.get(), 24378);
    std::unique_ptr<CProjection> pClone(grid.Clone());
    ASSERT_NE(dynamic_cast<CProjectionLambertNationalGrid*>(pClone.get()), nullptr);
    EXPECT_TRUE(grid.IsEqual(pClone.get()));
    CProjectionLambertNationalGrid otherZone(pEverest.get(), 24379);
    EXPECT_FALSE(grid.IsEqual(&otherZone));
    {
        // The inner block limits the stored meridian of 12 to one construction. The later grid
        // must still equal the first, because its parameters come from the row alone.
        StoredDefaults stored(_T("Lambert Conformal Conic"));
        stored.Set(_T("Central Meridian"), _T("12"));
        CProjectionLambertNationalGrid builtLater(pEverest.get(), 24378);
        EXPECT_TRUE(grid.IsEqual(&builtLater));
    }
    // A plain cone with the same parameters is not the catalogue's grid.
    CProjectionLambert plain = IndiaZoneI(pEverest.get());
    EXPECT_FALSE(grid.IsEqual(&plain));
}
