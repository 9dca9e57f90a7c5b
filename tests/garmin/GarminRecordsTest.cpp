/*
 * Checks how Garmin records are turned into bytes and back, and how decoded records become
 * waypoints, routes and tracks of the program. The GarminRecords tests call the encoders and
 * decoders directly for the layouts, their sizes and their values for missing data. The
 * GarminRecordsTest tests use a driver without an open port, whose layouts are set from a made-up
 * protocol array, and pass it packets built with the same encoders. Expected sizes and offsets are
 * written out as numbers, so that an error made alike in encoder and decoder still shows.
 */
#include "GarminFixture.h"
#include "foundation/MathConstants.h"
#include "geodesy/ReceiverEncodings.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "styles/SymbolRegistry.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Copies the bytes because a float inside a record need not be aligned. The bytes are taken in the
// machine's own order, so this fits the records on a little-endian machine.
float FloatAt(const std::vector<BYTE>& b, size_t nOffset)
{
    float f;
    std::memcpy(&f, b.data() + nOffset, 4);
    return f;
}

// Puts the bytes together low byte first, whatever the machine's order: FB FF with a width of 2
// gives 0xFFFB. A width above 4 would shift past the 32 bits.
uint32_t WordAt(const std::vector<BYTE>& b, size_t nOffset, size_t nWidth = 4)
{
    uint32_t v = 0;
    for (size_t i = 0; i < nWidth; ++i)
        v |= static_cast<uint32_t>(b[nOffset + i]) << (8 * i);
    return v;
}

GarminWaypointRecord Sample()
{
    GarminWaypointRecord r;
    r.strName = "CAMP";
    r.strComment = "By the lake";
    // Positions are in semicircles, 2^31 to 180 degrees, or 11930464.71 to one degree. 47.5
    // degrees gives 566697073 after the cast drops the fraction.
    r.nLatitude = static_cast<int32_t>(47.5 * 11930464.71);
    r.nLongitude = -1234567;
    // The half is exact in a float and is lost in layouts that hold whole metres, so a test can
    // tell the two kinds apart.
    r.fAltitude = 812.5f;
    r.fDepth = 3.5f;
    r.fProximity = 50.0f;
    r.fTemperature = 12.0f;
    r.nTime = 1000000000;
    r.nSymbol = 8;
    r.nDisplay = 2;
    return r;
}

// A driver whose record layouts and product are set as a unit's protocol array would set them.
class CLayouts : public CGarmin
{
public:
    explicit CLayouts(CGPSReceiver* pReceiver) : CGarmin(pReceiver) {}
    // Each entry becomes three bytes, the tag and then the number low byte first: {'D', 300} is 44
    // 2C 01. Going through ParsePCPArray means the layouts are chosen by the code that reads a
    // real unit's answer.
    void Set(const std::vector<std::pair<char, int>>& entries)
    {
        std::vector<BYTE> bytes;
        for (const auto& e : entries) {
            bytes.push_back(static_cast<BYTE>(e.first));
            bytes.push_back(static_cast<BYTE>(e.second & 0xFF));
            bytes.push_back(static_cast<BYTE>(e.second >> 8));
        }
        ParsePCPArray(this, static_cast<int>(entries.size()), bytes.data());
    }
    // Sets the product id without a product request; the driver falls back on it when the array
    // names no route protocol.
    void SetProduct(int16_t nId) { m_nProductId = nId; }
    using CGarmin::FitSerialRecord;
};

class GarminRecordsTest : public GarminFixture
{
protected:
    // MakeDriver is called for the receiver it creates. The layouts driver is a second one on the
    // same receiver.
    void SetUp() override
    {
        GarminFixture::SetUp();
        MakeDriver(false);
        layouts = std::make_unique<CLayouts>(receiver.get());
    }
    // layouts was built on the receiver, so it goes before the base TearDown destroys that.
    void TearDown() override
    {
        layouts.reset();
        GarminFixture::TearDown();
    }
    std::unique_ptr<CLayouts> layouts;
};

} // namespace

// Encodes one sample in the listed layouts and decodes it again. A column that is false means the
// layout has no place for the value, so it must come back as absent and not as the sample's value.
// The name is cut to nNameLimit, which is 6 in the layouts with a fixed name field.
TEST(GarminRecords, EveryWaypointLayoutHasItsSizeAndReadsBackWhatItHolds)
{
    const GarminWaypointRecord r = Sample();
    // Sizes written as sums are the fixed part with the closing zeros of its strings, then 4 bytes
    // for CAMP and 11 for the comment where there is one. For D108 that is 48 fixed bytes, six
    // zeros, 4 and 11, or 69.
    const struct
    {
        int nType;
        size_t nSize;
        bool bSymbol, bAltitude, bComment, bTime, bProximity;
        size_t nNameLimit;
    } cases[] = {
        {GARMIN_D100, 58, false, false, true, false, false, 6},
        {GARMIN_D101, 63, true, false, true, false, false, 6},
        {GARMIN_D102, 64, true, false, true, false, false, 6},
        {GARMIN_D103, 60, true, false, true, false, false, 6},
        {GARMIN_D104, 65, true, false, true, false, false, 6},
        {GARMIN_D105, 11 + 4, true, false, false, false, false, 20},
        {GARMIN_D106, 26 + 4, true, false, false, false, false, 200},
        {GARMIN_D107, 65, true, false, true, false, false, 6},
        {GARMIN_D108, 54 + 4 + 11, true, true, true, false, true, 255},
        {GARMIN_D109, 58 + 4 + 11, true, true, true, false, true, 255},
        {GARMIN_D110, 68 + 4 + 11, true, true, true, true, true, 255},
        {GARMIN_D150, 115, false, true, true, false, false, 6},
        {GARMIN_D151, 124, false, true, true, false, true, 6},
        {GARMIN_D152, 124, false, true, true, false, true, 6},
        {GARMIN_D154, 126, true, true, true, false, true, 6},
        {GARMIN_D155, 127, true, true, true, false, true, 6},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = EncodeGarminWaypoint(c.nType, r);
        EXPECT_EQ(bytes.size(), c.nSize) << "D-type index " << c.nType;
        GarminWaypointRecord back;
        ASSERT_EQ(DecodeGarminWaypoint(c.nType, bytes.data(), static_cast<int>(bytes.size()), back), GPS_OK) << c.nType;
        EXPECT_EQ(back.strName, r.strName.substr(0, c.nNameLimit)) << c.nType;
        EXPECT_EQ(back.nLatitude, r.nLatitude) << c.nType;
        EXPECT_EQ(back.nLongitude, r.nLongitude) << c.nType;
        EXPECT_EQ(back.strComment, c.bComment ? r.strComment : "") << c.nType;
        EXPECT_EQ(back.bHasSymbol, c.bSymbol) << c.nType;
        if (c.bSymbol)
            EXPECT_EQ(back.nSymbol, 8) << c.nType;
        // The comparison of types relies on the constants rising with the layout numbers. From
        // D150 on the altitude is a 16-bit whole number, so 812.5 comes back as 812.
        if (c.bAltitude)
            EXPECT_FLOAT_EQ(back.fAltitude, c.nType >= GARMIN_D150 ? 812.0f : 812.5f) << c.nType;
        EXPECT_EQ(back.bHasTime, c.bTime) << c.nType;
        if (c.bTime)
            EXPECT_EQ(back.nTime, 1000000000u);
        // Proximity is compared up to D110 only, though the table also marks later layouts as
        // having it.
        if (c.bProximity && c.nType <= GARMIN_D110)
            EXPECT_FLOAT_EQ(back.fProximity, 50.0f) << c.nType;
        // One byte more or less than a fixed layout is refused.
        if (c.nType <= GARMIN_D104 || c.nType == GARMIN_D107 || c.nType >= GARMIN_D150) {
            std::vector<BYTE> longer = bytes;
            longer.push_back(0);
            // D103 is left out because its decoder takes several sizes and reads the symbol
            // according to the size.
            if (!(c.nType == GARMIN_D103))
                EXPECT_EQ(DecodeGarminWaypoint(c.nType, longer.data(), static_cast<int>(longer.size()), back),
                          GPS_ERROR_BAD_PACKET)
                    << c.nType;
        }
    }
}

TEST(GarminRecords, WaypointFieldsAreWrittenAsTheUnitsExpect)
{
    GarminWaypointRecord r;
    r.nSymbol = 9999;
    r.strComment = std::string(40, 'c');
    // D100 is 6 bytes of name, 12 up to offset 18 and 40 of comment, 58 in all. A comment of
    // exactly 40 bytes leaves no room for a zero, so a reader must stop at the field's end.
    const std::vector<BYTE> d100 = EncodeGarminWaypoint(GARMIN_D100, r);
    EXPECT_EQ(std::string(d100.begin(), d100.begin() + 6), "      ") << "an empty name is six blanks";
    EXPECT_EQ(std::string(d100.begin() + 18, d100.end()), r.strComment) << "40 bytes fill cmnt without a zero";
    r.strName = "LONGER NAME";
    r.strComment.clear();
    const std::vector<BYTE> d103 = EncodeGarminWaypoint(GARMIN_D103, r);
    EXPECT_EQ(std::string(d103.begin(), d103.begin() + 6), "LONGER");
    EXPECT_EQ(d103[18], 0) << "an empty comment starts with its zero";
    // D103 has one byte for a symbol number out of a short table, and 9999 is not in that table,
    // so the number 0 is written. D101 instead keeps the low byte of the code itself: 9999 is
    // 0x270F, which leaves 0F.
    EXPECT_EQ(d103[58], 0) << "a code without a symbol number";
    EXPECT_EQ(EncodeGarminWaypoint(GARMIN_D101, r)[62], 9999 & 0xFF);
    const std::vector<BYTE> d110 = EncodeGarminWaypoint(GARMIN_D110, r);
    EXPECT_EQ(d110[0], 0x01);
    EXPECT_EQ(d110[2], 0x1F) << "symbol and name";
    EXPECT_EQ(d110[3], 0x80);
    // With no map object behind the point, the 18 subclass bytes are six zeros and twelve FF, not
    // all zeros.
    EXPECT_EQ(HexOf(std::vector<BYTE>(d110.begin() + 6, d110.begin() + 24)),
              "00 00 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF");
    // 1e25 is the value for "none" in the float fields, and the same literal is written and read,
    // so an exact comparison works. The time uses all bits set for the same purpose, because 0 is
    // a time that can occur.
    EXPECT_EQ(FloatAt(d110, 32), 1e25f) << "no elevation";
    EXPECT_EQ(FloatAt(d110, 40), 1e25f) << "no proximity";
    EXPECT_EQ(WordAt(d110, 56), 0xFFFFFFFFu) << "no time";
    EXPECT_EQ(std::string(d110.begin() + 44, d110.begin() + 48), "    ");
    EXPECT_EQ(WordAt(EncodeGarminWaypoint(GARMIN_D154, r), 118, 2), 0u) << "no elevation in 16 bits";
    // Converting a float to an integer type that can't hold it is undefined in C++, so the encoder
    // has to sort these values out before the cast and write 0.
    for (float fOdd : {std::nanf(""), -1e30f, 1e20f}) {
        r.fAltitude = fOdd;
        EXPECT_EQ(WordAt(EncodeGarminWaypoint(GARMIN_D150, r), 17, 2), 0u) << fOdd << " holds no whole number";
    }
    // Truncation gives -5, which is 0xFFFB in 16 bits. Rounding down would give -6, or 0xFFFA.
    r.fAltitude = -5.7f;
    EXPECT_EQ(WordAt(EncodeGarminWaypoint(GARMIN_D150, r), 17, 2), 0xFFFBu) << "truncated toward zero";
    // The program's display numbers 0, 1 and 2 have other codes in the records, and the codes
    // depend on the layout. D109 puts the codes 1, 0 and 2 of D108 in bits 5 and 6 above five set
    // bits: 1 * 32 + 0x1F is 0x3F, 0 gives 0x1F and 2 gives 0x5F.
    const struct
    {
        int nType;
        size_t nOffset;
        BYTE codes[3]; // display 0, 1, 2
    } displays[] = {
        {GARMIN_D103, 59, {1, 0, 2}}, {GARMIN_D107, 59, {1, 0, 2}},  {GARMIN_D108, 2, {1, 0, 2}},
        {GARMIN_D104, 64, {1, 3, 5}}, {GARMIN_D155, 126, {1, 3, 5}}, {GARMIN_D109, 2, {0x3F, 0x1F, 0x5F}},
    };
    for (const auto& d : displays)
        for (int nDisplay = 0; nDisplay < 3; ++nDisplay) {
            r.nDisplay = nDisplay;
            EXPECT_EQ(EncodeGarminWaypoint(d.nType, r)[d.nOffset], d.codes[nDisplay]) << d.nType << "/" << nDisplay;
        }
}

TEST(GarminRecords, OddWaypointRecordsReadAsTheUnitsMeantThem)
{
    GarminWaypointRecord r;
    // D108 without identifier: the comment follows the identifier's zero.
    std::vector<BYTE> d108(48, 0);
    d108.push_back(0);
    for (char c : std::string("Lake"))
        d108.push_back(static_cast<BYTE>(c));
    d108.push_back(0);
    ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D108, d108.data(), static_cast<int>(d108.size()), r), GPS_OK);
    EXPECT_EQ(r.strName, "");
    EXPECT_EQ(r.strComment, "Lake");
    // The identifier ends the packet: no comment, and nothing read past the end.
    std::vector<BYTE> shortOne(48, 0);
    for (char c : std::string("ABC"))
        shortOne.push_back(static_cast<BYTE>(c));
    // The packet is 51 bytes long and has no zero after ABC, so only the length given to the
    // decoder can end the name.
    ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D108, shortOne.data(), static_cast<int>(shortOne.size()), r), GPS_OK);
    EXPECT_EQ(r.strName, "ABC");
    EXPECT_EQ(r.strComment, "");
    // A record shorter than its identifier's offset reads zeros there.
    std::vector<BYTE> tiny(40, 0);
    EXPECT_EQ(DecodeGarminWaypoint(GARMIN_D110, tiny.data(), 40, r), GPS_OK);
    EXPECT_EQ(r.nTime, 0u);
    // D103 by size: 60 the symbol number, 64 a 16-bit code, 65 none, 58 as D100.
    const struct
    {
        size_t nSize;
        bool bSymbol;
        int nSymbol;
    } d103[] = {{60, true, 170}, {64, true, 0x0203}, {65, false, 0}, {58, false, 0}};
    // Byte 58 holds 3 in the sizes above 58, but it counts only at size 60, where symbol number 3
    // stands for code 170. At size 64 the bytes 03 02 at 62 are read low byte first as 0x0203, and
    // byte 58 is passed over.
    for (const auto& c : d103) {
        std::vector<BYTE> b(c.nSize, 0);
        if (c.nSize > 58)
            b[58] = 3;
        if (c.nSize >= 64) {
            b[62] = 0x03;
            b[63] = 0x02;
        }
        ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D103, b.data(), static_cast<int>(c.nSize), r), GPS_OK) << c.nSize;
        EXPECT_EQ(r.bHasSymbol, c.bSymbol) << c.nSize;
        EXPECT_EQ(r.nSymbol, c.nSymbol) << c.nSize;
    }
    std::vector<BYTE> d101(63, 0);
    d101[62] = 200;
    ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D101, d101.data(), 63, r), GPS_OK);
    EXPECT_EQ(r.nSymbol, 200) << "taken as a code, not translated";
    std::vector<BYTE> d150(115, ' ');
    // FB FF at byte 17 is -5 in 16 bits with a sign. Read without the sign it would be 65531.
    d150[17] = 0xFB;
    d150[18] = 0xFF;
    ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D150, d150.data(), 115, r), GPS_OK);
    EXPECT_EQ(r.fAltitude, -5.0f);
    // 59 bytes is none of the D103 sizes. The call after it shows that a missing layout refuses a
    // record whatever its length.
    EXPECT_EQ(DecodeGarminWaypoint(GARMIN_D103, d150.data(), 59, r), GPS_ERROR_BAD_PACKET);
    EXPECT_EQ(DecodeGarminWaypoint(GARMIN_WAYPOINT_NONE, d150.data(), 115, r), GPS_ERROR_BAD_PACKET);
}

// The table has the numbers 0 to 15. A number beyond it reads as code 18, the same as number 0,
// and a code that is not in it is written as 0, so an unknown symbol does not survive a D103
// record. The names of factory waypoints are compared with regard to case.
TEST(GarminRecords, SymbolNumbersOfTheOldestLayoutsMapBothWays)
{
    EXPECT_EQ(GetGPSCodeFromD103Symbol(0), 18);
    EXPECT_EQ(GetGPSCodeFromD103Symbol(15), 8196);
    EXPECT_EQ(GetGPSCodeFromD103Symbol(16), 18);
    EXPECT_EQ(GetD103SymbolFromGPSCode(18), 0);
    EXPECT_EQ(GetD103SymbolFromGPSCode(8196), 15);
    EXPECT_EQ(GetD103SymbolFromGPSCode(9999), 0);
    EXPECT_TRUE(IsGarminFactoryWaypointName("GARMIN"));
    EXPECT_TRUE(IsGarminFactoryWaypointName("Garmin Taiwan"));
    EXPECT_FALSE(IsGarminFactoryWaypointName("garmin"));
}

// A track point may arrive with the filling bytes its structure has in memory (nSize) or without
// them (nPacked), as in D301 with 24 or 21 bytes. Both must read the same, and one byte less than
// the packed size is refused. Values that a layout lacks come back as 1e25, or as 0 for the heart
// rate.
TEST(GarminRecords, TrackPointsOfEveryLayoutBothWays)
{
    GarminTrackPointRecord p;
    p.nLatitude = 100;
    p.nLongitude = -200;
    // Four bytes of 0x10 are the value of DLE, but the doubling belongs to the serial frame, so
    // the encoded record must keep its plain size.
    p.nTime = 0x10101010;
    p.fAltitude = 5.5f;
    p.fDepth = 2.0f;
    p.fTemperature = 20.0f;
    p.fDistance = 99.0f;
    p.nHeartRate = 120;
    p.nCadence = 80;
    p.bNewTrack = true;
    const struct
    {
        int nType;
        size_t nSize;
        size_t nPacked;
        bool bNewTrack, bAltitude, bDepth, bTemperature, bHeart;
    } cases[] = {
        {GARMIN_D300, 13, 13, true, false, false, false, false}, {GARMIN_D301, 24, 21, true, true, true, false, false},
        {GARMIN_D302, 28, 25, true, true, true, true, false},    {GARMIN_D303, 20, 17, false, true, false, false, true},
        {GARMIN_D304, 24, 23, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = EncodeGarminTrackPoint(c.nType, p);
        ASSERT_EQ(bytes.size(), c.nSize) << c.nType;
        for (size_t nSize : {c.nSize, c.nPacked}) {
            GarminTrackPointRecord back;
            ASSERT_EQ(DecodeGarminTrackPoint(c.nType, bytes.data(), static_cast<int>(nSize), back), GPS_OK)
                << c.nType << " of " << nSize;
            EXPECT_EQ(back.nLatitude, 100);
            EXPECT_EQ(back.nTime, 0x10101010u);
            EXPECT_EQ(back.bNewTrack, c.bNewTrack) << c.nType;
            EXPECT_EQ(back.fAltitude, c.bAltitude ? 5.5f : 1e25f) << c.nType;
            EXPECT_EQ(back.fDepth, c.bDepth ? 2.0f : 1e25f) << c.nType;
            EXPECT_EQ(back.fTemperature, c.bTemperature ? 20.0f : 1e25f) << c.nType;
            EXPECT_EQ(back.nHeartRate, c.bHeart ? 120 : 0) << c.nType;
        }
        GarminTrackPointRecord back;
        EXPECT_EQ(DecodeGarminTrackPoint(c.nType, bytes.data(), static_cast<int>(c.nPacked) - 1, back),
                  GPS_ERROR_BAD_PACKET)
            << c.nType;
    }
    std::vector<BYTE> d300 = EncodeGarminTrackPoint(GARMIN_D300, p);
    d300[12] = 2;
    GarminTrackPointRecord back;
    ASSERT_EQ(DecodeGarminTrackPoint(GARMIN_D300, d300.data(), 13, back), GPS_OK);
    EXPECT_TRUE(back.bNewTrack) << "any byte but 0 starts a segment";
    // The largest longitude marks a point without a position. The record still decodes with
    // GPS_OK, and bValid tells the caller not to use the coordinates.
    p.nLongitude = 0x7FFFFFFF;
    const std::vector<BYTE> d304 = EncodeGarminTrackPoint(GARMIN_D304, p);
    ASSERT_EQ(DecodeGarminTrackPoint(GARMIN_D304, d304.data(), 24, back), GPS_OK);
    EXPECT_FALSE(back.bValid);
    // In D304 the cadence is at byte 21 and the last packed byte at 22. Byte 23 is the filling
    // that makes 24, written as FF.
    EXPECT_EQ(d304[21], 80);
    EXPECT_EQ(HexOf(std::vector<BYTE>(d304.begin() + 22, d304.end())), "00 FF");
}

TEST(GarminRecords, RouteAndTrackHeadersBothWays)
{
    GarminRouteHeaderRecord route;
    route.nNumber = 300;
    route.strName = std::string(25, 'R');
    // D200 is a single byte, so 300, or 0x12C, keeps only its low byte 2C. The name has no place
    // in this layout.
    EXPECT_EQ(HexOf(EncodeGarminRouteHeader(GARMIN_D200, route)), "2C");
    const std::vector<BYTE> d201 = EncodeGarminRouteHeader(GARMIN_D201, route);
    // One byte of number and a comment field of 20 make 21. The 25 letters are cut to 20, which
    // leaves no closing zero, so the decoder has to stop at the end of the field.
    ASSERT_EQ(d201.size(), 21u);
    EXPECT_EQ(std::string(d201.begin() + 1, d201.end()), std::string(20, 'R')) << "20 bytes, no zero";
    const std::vector<BYTE> d202 = EncodeGarminRouteHeader(GARMIN_D202, route);
    ASSERT_EQ(d202.size(), 20u);
    GarminRouteHeaderRecord back;
    ASSERT_EQ(DecodeGarminRouteHeader(GARMIN_D201, d201.data(), 21, back), GPS_OK);
    EXPECT_EQ(back.strName, std::string(20, 'R'));
    ASSERT_EQ(DecodeGarminRouteHeader(GARMIN_D202, d202.data(), 20, back), GPS_OK);
    EXPECT_EQ(back.strName, std::string(20, 'R')) << "a name that fills the record ends with it";
    EXPECT_EQ(DecodeGarminRouteHeader(GARMIN_D200, d201.data(), 2, back), GPS_ERROR_BAD_PACKET);
    EXPECT_EQ(DecodeGarminRouteHeader(GARMIN_D202, d202.data(), 0, back), GPS_ERROR_BAD_PACKET);

    GarminTrackHeaderRecord track;
    track.nColorIndex = 9;
    track.strName = "EVENING";
    const std::vector<BYTE> d310 = EncodeGarminTrackHeader(GARMIN_D310, track);
    // D310 is a display byte, a colour byte and a name field of 51 bytes. D311 has room for
    // neither name nor colour, so the values set above leave only zeros in it.
    ASSERT_EQ(d310.size(), 53u);
    EXPECT_EQ(d310[0], 1);
    GarminTrackHeaderRecord trackBack;
    ASSERT_EQ(DecodeGarminTrackHeader(GARMIN_D310, d310.data(), 53, trackBack), GPS_OK);
    EXPECT_EQ(trackBack.nColorIndex, 9);
    EXPECT_EQ(trackBack.strName, "EVENING");
    EXPECT_EQ(HexOf(EncodeGarminTrackHeader(GARMIN_D311, track)), "00 00 00 00");
    EXPECT_EQ(DecodeGarminTrackHeader(GARMIN_D312, d310.data(), 54, trackBack), GPS_ERROR_BAD_PACKET);
    EXPECT_EQ(DecodeGarminTrackHeader(GARMIN_D312, d310.data(), 2, trackBack), GPS_ERROR_BAD_PACKET);
}

// Waypoint layouts are asked for by use: 0 for waypoints, 1 for route points, 2 for the proximity
// list and 3 for one this array does not name. A D entry belongs to the A entry before it, and its
// place there decides its meaning: after A201 comes the header D202, then the point D108, and the
// link D210 is passed over.
TEST_F(GarminRecordsTest, TheProtocolArraySelectsTheLayouts)
{
    layouts->Set({{'P', 0},
                  {'L', 1},
                  {'A', 10},
                  {'A', 100},
                  {'D', 108},
                  {'A', 201},
                  {'D', 202},
                  {'D', 108},
                  {'D', 210},
                  {'A', 301},
                  {'D', 312},
                  {'D', 302},
                  {'A', 400},
                  {'D', 108}});
    EXPECT_EQ(layouts->GetWaypointType(0), GARMIN_D108);
    EXPECT_EQ(layouts->GetRouteHeaderType(), GARMIN_D202);
    EXPECT_EQ(layouts->GetWaypointType(1), GARMIN_D108) << "D210 after the route point changes nothing";
    EXPECT_EQ(layouts->GetTrackHeaderType(), GARMIN_D312);
    EXPECT_EQ(layouts->GetTrackPointType(), GARMIN_D302);
    EXPECT_EQ(layouts->GetWaypointType(2), GARMIN_D108);
    EXPECT_EQ(layouts->GetWaypointType(3), GARMIN_WAYPOINT_NONE);

    CLayouts fresh(receiver.get());
    // The A400 entry comes after the unknown tag X, so its D109 shows that the reader skips one
    // entry and goes on. A300 has no header record, and its first D entry is therefore the track
    // point.
    fresh.Set({{'A', 100}, {'D', 153}, {'A', 300}, {'D', 300}, {'X', 1}, {'A', 400}, {'D', 109}});
    EXPECT_EQ(fresh.GetWaypointType(0), GARMIN_WAYPOINT_NONE) << "D153 has no layout";
    EXPECT_EQ(fresh.GetTrackHeaderType(), GARMIN_TRACK_NO_HEADER);
    EXPECT_EQ(fresh.GetTrackPointType(), GARMIN_D300);
    EXPECT_EQ(fresh.GetWaypointType(2), GARMIN_D109) << "entries after an unknown tag are read";
    // Without a route protocol the product decides.
    const struct
    {
        int16_t nProduct;
        int nHeader;
    } products[] = {{18, GARMIN_D200}, {36, GARMIN_D200}, {100, GARMIN_D201}, {-1, GARMIN_D201}};
    for (const auto& p : products) {
        // fresh was given no route protocol, so the product id is all there is to go by. Products
        // 18 and 36 get the one-byte D200, while 100 and an id of -1 get D201.
        fresh.SetProduct(p.nProduct);
        EXPECT_EQ(fresh.GetRouteHeaderType(), p.nHeader) << p.nProduct;
    }
}

// Takes records through packets to the program's objects. The functions return new objects by raw
// pointer, and the caller owns them, hence the unique_ptr after the calls. GPS_OK with a null
// pointer means the record was understood but gives no object, which a caller must check before
// using the result.
TEST_F(GarminRecordsTest, RecordsBecomeWaypointsRoutesAndTracks)
{
    layouts->Set({{'A', 100}, {'D', 110}, {'A', 201}, {'D', 201}, {'D', 109}, {'A', 301}, {'D', 310}, {'D', 304}});
    GarminWaypointRecord r = Sample();
    r.strName = "GARMIN";
    r.fAltitude = 1e25f;
    r.nTime = 0xFFFFFFFF;
    std::vector<BYTE> bytes = EncodeGarminWaypoint(GARMIN_D110, r);
    const CGarminPacket waypoint(kGarminPidWptData, static_cast<int>(bytes.size()), bytes.data());
    int nWarnings = 0;
    CWaypoint* pWaypoint = nullptr;
    // The flag before the last argument says whether points with a factory name are kept. With
    // false, GARMIN is dropped without an error; with true, the same packet gives a waypoint.
    ASSERT_EQ(GetWaypointFromPacket(layouts.get(), waypoint, &nWarnings, 0, 5000, false, &pWaypoint), GPS_OK);
    EXPECT_EQ(pWaypoint, nullptr) << "a factory waypoint of a waypoint transfer";
    ASSERT_EQ(GetWaypointFromPacket(layouts.get(), waypoint, &nWarnings, 0, 5000, true, &pWaypoint), GPS_OK);
    ASSERT_NE(pWaypoint, nullptr);
    std::unique_ptr<CWaypoint> kept(pWaypoint);
    // One semicircle is about 8.4e-8 degrees, so 1e-6 leaves room for the fraction lost in Sample
    // but for little more.
    EXPECT_NEAR(kept->GetLatitude(), 47.5, 1e-6);
    EXPECT_GT(kept->GetElevation(), 9.99e24f) << "1e25 is no elevation";
    EXPECT_GT(kept->m_dCreatedTime, 9.99e24) << "a D110 time of none is none, whatever the caller gave";
    EXPECT_NEAR(kept->m_dDepth, 3.5, 1e-6);
    EXPECT_NEAR(kept->m_dTemperature, 12.0, 1e-6);
    EXPECT_EQ(U8(kept->m_strGPSName), "GARMIN");
    EXPECT_EQ(U8(kept->m_strGPSComment), "By the lake");

    bytes = EncodeGarminWaypoint(GARMIN_D109, Sample());
    ASSERT_EQ(GetWaypointFromPacket(layouts.get(),
                                    CGarminPacket(kGarminPidRteWptData, static_cast<int>(bytes.size()), bytes.data()),
                                    &nWarnings, 1, 5000, true, &pWaypoint),
              GPS_OK);
    std::unique_ptr<CWaypoint> routePoint(pWaypoint);
    // D109 has no time field, so the 5000 passed in is used. In D110 the field exists, and its
    // value for none wins over the caller's time.
    EXPECT_EQ(routePoint->m_dCreatedTime, 5000) << "a D109 point gets the caller's time";
    // 39 bytes is one less than the shortest D110 that the decoder accepted above. pWaypoint still
    // held routePoint's address before the call, so the null after it shows that a failed call
    // clears the pointer.
    EXPECT_EQ(GetWaypointFromPacket(layouts.get(), CGarminPacket(kGarminPidWptData, 39, bytes.data()), &nWarnings, 0,
                                    5000, true, &pWaypoint),
              GPS_ERROR_BAD_PACKET);
    EXPECT_EQ(pWaypoint, nullptr);

    GarminRouteHeaderRecord header;
    header.strName = std::string(20, 'N');
    bytes = EncodeGarminRouteHeader(GARMIN_D201, header);
    CRoute* pRoute = nullptr;
    ASSERT_EQ(GetRouteFromRouteHeaderPacket(
                  layouts.get(), nullptr, CGarminPacket(kGarminPidRteHdr, static_cast<int>(bytes.size()), bytes.data()),
                  &pRoute),
              GPS_OK);
    std::unique_ptr<CRoute> route(pRoute);
    CString strName;
    route->GetStr(nullptr, 3, strName, false);
    EXPECT_EQ(U8(strName), std::string(20, 'N'));

    const struct
    {
        int nIndex;
        DWORD dwColor;
    } colors[] = {{9, GarminColorIndexToARGB(9)}, {255, 0xF1F0F1}, {16, 0xF1F0F1}};
    // Index 9 gives a colour of the table. 16 and 255 lie outside it and both give 0xF1F0F1.
    for (const auto& c : colors) {
        GarminTrackHeaderRecord trackHeader;
        trackHeader.nColorIndex = c.nIndex;
        bytes = EncodeGarminTrackHeader(GARMIN_D310, trackHeader);
        CTrack* pTrack = nullptr;
        ASSERT_EQ(
            GetTrackFromTrackHeaderPacket(
                layouts.get(), CGarminPacket(kGarminPidTrkHdr, static_cast<int>(bytes.size()), bytes.data()), &pTrack),
            GPS_OK);
        std::unique_ptr<CTrack> track(pTrack);
        EXPECT_EQ(static_cast<DWORD>(track->GetInt(nullptr, 16)), c.dwColor) << c.nIndex;
    }

    GarminTrackPointRecord point;
    point.nLongitude = 0x7FFFFFFF;
    point.nHeartRate = 90;
    bytes = EncodeGarminTrackPoint(GARMIN_D304, point);
    CTrack track(CString(), CString(), CString(), CString(), 0xF1F0F1);
    // Starts as true so that a change can be seen: after a point without position the flag is
    // false, although no trackpoint was made.
    bool bNewTrack = true;
    CTrackpoint* pPoint = nullptr;
    ASSERT_EQ(GetTrackpointFromTrackPacket(
                  layouts.get(), CGarminPacket(kGarminPidTrkData, static_cast<int>(bytes.size()), bytes.data()), &track,
                  bNewTrack, &pPoint),
              GPS_OK);
    EXPECT_EQ(pPoint, nullptr) << "a point without position";
    EXPECT_FALSE(bNewTrack);
}

// The size byte of a serial frame holds 255 at most. A D110 record has 68 bytes besides its name
// and comment, so a name of 150 leaves 255 - 68 - 150 = 37 for the comment. A name of 250 is too
// long by itself: the comment goes entirely and the name is cut to 187.
TEST_F(GarminRecordsTest, ARecordBeyondASerialPacketGivesUpItsCommentThenItsName)
{
    GarminWaypointRecord r;
    r.strName = std::string(150, 'n');
    r.strComment = std::string(150, 'c');
    layouts->FitSerialRecord(r, GARMIN_D110);
    EXPECT_EQ(EncodeGarminWaypoint(GARMIN_D110, r).size(), 255u);
    EXPECT_EQ(r.strName.size(), 150u);
    EXPECT_EQ(r.strComment.size(), 255u - 68 - 150);
    r.strName = std::string(250, 'n');
    layouts->FitSerialRecord(r, GARMIN_D110);
    EXPECT_TRUE(r.strComment.empty());
    EXPECT_EQ(r.strName.size(), 255u - 68);
}

TEST_F(GarminRecordsTest, AnUnknownSymbolIsFlaggedAndNamedInTheDescription)
{
    CSymbolRegistry registry;
    // The registry in use and the GPS family are shared by the whole program. The family is read
    // through a static function and so is not tied to the local registry, which is why both are
    // saved here and put back at the end.
    CSymbolRegistry* pPrevious = SetSymbolRegistry(&registry);
    const uint32_t nPreviousFamily = CSymbolRegistry::GetGPSFamily();
    registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
    layouts->Set({{'A', 100}, {'D', 108}});
    GarminWaypointRecord r = Sample();
    r.nSymbol = 31999;
    const std::vector<BYTE> bytes = EncodeGarminWaypoint(GARMIN_D108, r);
    int nWarnings = 0;
    CWaypoint* pWaypoint = nullptr;
    ASSERT_EQ(GetWaypointFromPacket(layouts.get(),
                                    CGarminPacket(kGarminPidWptData, static_cast<int>(bytes.size()), bytes.data()),
                                    &nWarnings, 0, 1e25, false, &pWaypoint),
              GPS_OK);
    std::unique_ptr<CWaypoint> waypoint(pWaypoint);
    // nWarnings collects bits, so the test masks out the one it means and ignores others. The
    // number of the symbol is kept in the description, where the user can still find it.
    EXPECT_EQ(nWarnings & GPS_WARNING_UNKNOWN_SYMBOL, GPS_WARNING_UNKNOWN_SYMBOL);
    EXPECT_NE(U8(waypoint->m_strDescription).find("unknown waypoint symbol (31999)"), std::string::npos)
        << U8(waypoint->m_strDescription);
    registry.SetGPSFamily(nPreviousFamily);
    SetSymbolRegistry(pPrevious);
}

// A value of a record that is no number a point can hold (NaN, either infinity) arrives as no
// value; numbers, however far out, arrive as they are or by their own rules.
TEST_F(GarminRecordsTest, ValuesThatAreNoNumbersArriveAsNoValue)
{
    layouts->Set({{'A', 100}, {'D', 110}, {'A', 301}, {'D', 310}, {'D', 302}});
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    const struct
    {
        // The kept values are exact in a float and survive the way to double unchanged, so they
        // can be compared exactly. 1e25 stands among the dropped ones because it is itself the
        // mark for no value.
        float fValue;
        bool bKept;
    } cases[] = {{fNaN, false}, {fInf, false}, {-fInf, false}, {1e25f, false}, {-40.5f, true}, {2.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fValue);
        GarminWaypointRecord r = Sample();
        r.fAltitude = r.fDepth = r.fTemperature = r.fProximity = c.fValue;
        std::vector<BYTE> bytes = EncodeGarminWaypoint(GARMIN_D110, r);
        CWaypoint* pRaw = nullptr;
        int nWarnings = 0;
        ASSERT_EQ(GetWaypointFromPacket(layouts.get(),
                                        CGarminPacket(kGarminPidWptData, static_cast<int>(bytes.size()), bytes.data()),
                                        &nWarnings, 0, 5000, true, &pRaw),
                  GPS_OK);
        ASSERT_NE(pRaw, nullptr);
        std::unique_ptr<CWaypoint> waypoint(pRaw);
        EXPECT_EQ(waypoint->GetElevation(), c.bKept ? c.fValue : 1e25f);
        // The object's doubles are tested with IsNoValue and not compared with 1e25f, since a
        // comparison with NaN fails even when both sides are NaN.
        EXPECT_EQ(IsNoValue(waypoint->m_dDepth), !c.bKept);
        EXPECT_EQ(IsNoValue(waypoint->m_dTemperature), !c.bKept);
        if (c.bKept) {
            EXPECT_DOUBLE_EQ(waypoint->m_dDepth, c.fValue);
            EXPECT_DOUBLE_EQ(waypoint->m_dTemperature, c.fValue);
        }

        GarminTrackPointRecord point;
        point.nLatitude = static_cast<int32_t>(46.0 * 11930464.71);
        point.nTime = 1000000000;
        point.fAltitude = point.fDepth = point.fTemperature = c.fValue;
        // D302 is the track layout that carries altitude, depth and temperature together, so one
        // record tests all three.
        bytes = EncodeGarminTrackPoint(GARMIN_D302, point);
        CTrack track(CString(), CString(), CString(), CString(), 0xF1F0F1);
        bool bNewTrack = false;
        CTrackpoint* pPoint = nullptr;
        ASSERT_EQ(GetTrackpointFromTrackPacket(
                      layouts.get(), CGarminPacket(kGarminPidTrkData, static_cast<int>(bytes.size()), bytes.data()),
                      &track, bNewTrack, &pPoint),
                  GPS_OK);
        // The position is an ordinary one, so the point must be made even if its altitude, depth
        // and temperature are all unusable. Only the bad values are dropped, not the point.
        ASSERT_NE(pPoint, nullptr);
        std::unique_ptr<CTrackpoint> kept(pPoint);
        EXPECT_EQ(kept->GetElevation(), c.bKept ? c.fValue : 1e25f);
        EXPECT_EQ(IsNoValue(kept->GetDepth()), !c.bKept);
        EXPECT_EQ(IsNoValue(kept->GetTemperature()), !c.bKept);
    }
}
