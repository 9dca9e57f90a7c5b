/*
 * Runs the Garmin driver against a simulated unit on a serial line and checks what it receives and
 * which error code each failure gives. Connect builds the unit, the line and the driver; a test
 * then opens a transaction, runs the receive helpers and ends the transaction. Each helper follows
 * one transfer from its command to the packet that completes it, and the waypoint and route
 * helpers stop at the first code that is not GPS_OK. The packets of a transfer must be read to the
 * end, because the next command reads from the same line. The table-driven tests connect anew for
 * each entry.
 */
#include "GarminFixture.h"
#include "geodesy/Units.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <cstring>

using namespace garminsim;

namespace {

int32_t Semi(double d)
{
    // One degree is about 11930464.71 semicircles, and the cast cuts toward zero. The track cases
    // need positions only roughly, so the lost fraction does not matter.
    return static_cast<int32_t>(d * 11930464.71);
}

struct Received
{
    std::vector<std::unique_ptr<CWaypoint>> waypoints;
    std::vector<int> routeIds;
    std::vector<std::unique_ptr<CTrack>> tracks;
};

class GarminTransferTest : public GarminFixture
{
protected:
    // The unit on a pseudo-terminal and the driver on its other side.
    CGarmin& Connect(const Unit& unit, Data data)
    {
        sim = std::make_unique<CUnit>(unit, std::move(data));
        line = std::make_unique<CSerialUnit>(*sim);
        EXPECT_TRUE(line->IsOpen());
        return OnSerial(line->SlavePath());
    }
    void TearDown() override
    {
        // The driver goes first because it uses the far side of the line, then the line, which was
        // built on *sim, and the unit last.
        garmin.reset();
        line.reset();
        sim.reset();
        GarminFixture::TearDown();
    }
    int ReceiveWaypoints(std::vector<std::unique_ptr<CWaypoint>>& out)
    {
        // The calls have a fixed order: command, record count, records, completion. nResult
        // carries the first failure past all later steps, so the completion packet is awaited only
        // when every record came in well.
        int nResult = garmin->GPSBeginReceiveWaypoints();
        uint16_t nCount = 0;
        if (nResult == GPS_OK)
            nResult = garmin->GPSReceiveNumRecords(nCount);
        for (int i = 0; i < nCount && nResult == GPS_OK; ++i) {
            CWaypoint* pWaypoint = nullptr;
            nResult = garmin->GPSReceiveWaypoint(&pWaypoint, &warnings, i, 1e25);
            // A record can be received well and still yield no waypoint, as with the factory
            // waypoint that the table test expects to be dropped. So the pointer decides here, not
            // the result.
            if (pWaypoint)
                out.emplace_back(pWaypoint);
        }
        return nResult == GPS_OK ? garmin->GPSReceiveXferCmplt() : nResult;
    }
    int ReceiveRouteIds(std::vector<int>& ids)
    {
        int nResult = garmin->GPSBeginReceiveRoutes();
        uint16_t nCount = 0;
        if (nResult == GPS_OK)
            nResult = garmin->GPSReceiveNumRecords(nCount);
        for (int i = 0; i < nCount && nResult == GPS_OK; ++i) {
            void* pObject = nullptr;
            int nId = 0;
            // One call returns records of different kinds, and nId tells which one came. It is set
            // to 0 for each record, so an id from the round before cannot remain.
            nResult = garmin->GPSReceiveRouteHeaderWaypointOrLink(nullptr, &pObject, &warnings, nId, 1e25);
            ids.push_back(nId);
            // The object arrives as void*, and deleting it needs its real type. The id picks the
            // class to cast to.
            if (nId == kGarminPidRteHdr)
                delete static_cast<CRoute*>(pObject);
            else if (nId == kGarminPidRteWptData)
                delete static_cast<CWaypoint*>(pObject);
        }
        return nResult == GPS_OK ? garmin->GPSReceiveXferCmplt() : nResult;
    }
    int ReceiveTracks(std::vector<std::unique_ptr<CTrack>>& out)
    {
        CPtrList list;
        // The driver fills the list with raw pointers. They are moved into owning pointers
        // whatever the result, so tracks received before a failure are freed too. Taking them from
        // the head keeps their order.
        const int nResult = garmin->ReceiveTracks(&list, &warnings, nullptr);
        while (!list.IsEmpty())
            out.emplace_back(static_cast<CTrack*>(list.RemoveHead()));
        return nResult;
    }

    std::unique_ptr<CUnit> sim;
    std::unique_ptr<CSerialUnit> line;
    int warnings = 0;
};

std::string Name(CTrack& track)
{
    CString strName;
    track.GetStr(nullptr, 3, strName, false);
    return U8(strName);
}

} // namespace

TEST_F(GarminTransferTest, EveryUnitOfTheTableIsIdentifiedAndGivesItsWaypointsRoutesAndTracks)
{
    for (const Unit& unit : Units()) {
        Connect(unit, SmallData());
        ASSERT_EQ(garmin->GPSBeginTransaction(), GPS_OK) << unit.strName;
        EXPECT_EQ(U8(garmin->GetProductDescription()), unit.strDescription) << unit.strName;
        EXPECT_EQ(garmin->GetProductId(), unit.nProductId) << unit.strName;
        EXPECT_EQ(garmin->GetWaypointType(0), GarminWaypointTypeOfNumber(unit.nWaypoint)) << unit.strName;
        std::vector<std::unique_ptr<CWaypoint>> waypoints;
        ASSERT_EQ(ReceiveWaypoints(waypoints), GPS_OK) << unit.strName;
        ASSERT_EQ(waypoints.size(), 3u) << unit.strName << ": the factory waypoint is dropped";
        EXPECT_EQ(U8(waypoints[0]->m_strGPSName), "HOME") << unit.strName;
        // One semicircle is about 8.4e-8 degrees, so 1e-6 forgives the rounding of the conversion
        // but not a wrong scale.
        EXPECT_NEAR(waypoints[0]->GetLatitude(), 47.376, 1e-6) << unit.strName;
        // All four bytes are 0x10, the DLE byte that bounds a frame in Garmin's serial protocol
        // and is sent doubled inside it. The value, about 22.588235 degrees, comes out exactly
        // only if the doubling is undone correctly.
        EXPECT_EQ(waypoints[1]->GetLatitude(), SemicirclesToDegrees(0x10101010)) << unit.strName;
        std::vector<int> ids;
        ASSERT_EQ(ReceiveRouteIds(ids), GPS_OK) << unit.strName;
        // The route has three points. Units with link records send one between each pair of
        // points, which makes two.
        const std::vector<int> expected =
            unit.nLink ? std::vector<int>{29, 30, 98, 30, 98, 30} : std::vector<int>{29, 30, 30, 30};
        EXPECT_EQ(ids, expected) << unit.strName;
        std::vector<std::unique_ptr<CTrack>> tracks;
        ASSERT_EQ(ReceiveTracks(tracks), GPS_OK) << unit.strName;
        ASSERT_EQ(tracks.size(), 3u) << unit.strName << ": the two-hour gap splits the saved track";
        EXPECT_EQ(tracks[0]->GetPointCount(), 5) << unit.strName;
        EXPECT_EQ(tracks[1]->GetPointCount(), 2) << unit.strName;
        EXPECT_EQ(tracks[2]->GetPointCount(), 2) << unit.strName;
        // Without track headers the unit sends no names, so the name and the difference between
        // saved track and log can be checked only here.
        if (unit.nTrackHeader) {
            EXPECT_EQ(Name(*tracks[2]), "SAVED 1") << unit.strName << ": the split keeps the name";
            EXPECT_TRUE(garmin->IsSavedTrack(tracks[1].get()));
            EXPECT_FALSE(garmin->IsSavedTrack(tracks[0].get())) << "the active log";
        }
        // The three commands stand in the order of the calls above: waypoints, routes, tracks.
        // Each was sent once.
        EXPECT_EQ(sim->Commands(), (std::vector<int>{7, 4, 6})) << unit.strName;
        EXPECT_GT(garmin->GetPacketLog().GetCount(), 10) << unit.strName;
        EXPECT_EQ(garmin->GPSEndTransaction(), GPS_OK) << unit.strName;
        // The log fills during the transaction, and ending it empties the log. It has to be read
        // before that.
        EXPECT_EQ(garmin->GetPacketLog().GetCount(), 0) << unit.strName;
        EXPECT_FALSE(garmin->IsPortOpen());
    }
}

TEST_F(GarminTransferTest, TheTransactionFailsAsTheUnitAnswers)
{
    Unit noArray = *FindUnit("modern");
    noArray.bSendArray = false;
    Unit noWaypoints = *FindUnit("modern");
    noWaypoints.protocols = {{'A', 10}, {'A', 301}, {'D', 310}, {'D', 301}};
    // Replaces only frames with id 255, which stands at index 1 of the frame; all others pass
    // unchanged. The next mangler puts a well-formed frame with another id in the same place.
    const auto garbageProduct = [](int, int, const Bytes& frame) { return frame[1] == 255 ? Bytes{'x', 'y'} : frame; };
    const auto otherProduct = [](int, int, const Bytes& frame) {
        return frame[1] == 255 ? SerialFrame(35, {1, 2}) : frame;
    };
    const struct
    {
        const char* pszWhat;
        Unit unit;
        CSerialUnit::Mangler mangler;
        int nResult;
        // Tells a retry from a refusal: an unreadable reply is asked for again, four requests in
        // all, while a readable packet of the wrong kind ends the attempt after one.
        int nProductRequests;
    } cases[] = {
        {"damaged product replies", *FindUnit("modern"), garbageProduct, GPS_ERROR_NOT_UNDERSTOOD, 4},
        {"another packet for the product data", *FindUnit("modern"), otherProduct, GPS_ERROR_BAD_PACKET, 1},
        {"no protocol array", noArray, nullptr, GPS_ERROR_NO_DATA, 1},
        {"no waypoint layout", noWaypoints, nullptr, GPS_OK, 1},
    };
    for (const auto& c : cases) {
        Connect(c.unit, SmallData());
        // Connect makes a new line each time, so the mangler can be set only after it.
        line->SetMangler(c.mangler);
        EXPECT_EQ(garmin->GPSBeginTransaction(), c.nResult) << c.pszWhat;
        EXPECT_EQ(sim->ProductRequests(), c.nProductRequests) << c.pszWhat;
        // A transaction that fails to begin closes the port itself, so those cases need no
        // GPSEndTransaction.
        EXPECT_EQ(garmin->IsPortOpen(), c.nResult == GPS_OK) << c.pszWhat;
        if (c.nResult != GPS_OK)
            continue;
        // Beginning succeeds without a waypoint layout; only the waypoint command fails, and it
        // does so before a packet leaves the computer.
        EXPECT_EQ(garmin->GPSBeginReceiveWaypoints(), GPS_ERROR_UNSUPPORTED_COMMAND) << c.pszWhat;
        EXPECT_NE(U8(garmin->GetErrorDetail()).find("Sim Unit 10 is not capable of transferring waypoints"),
                  std::string::npos)
            << U8(garmin->GetErrorDetail());
        EXPECT_TRUE(sim->Commands().empty()) << "nothing is sent";
        garmin->GPSEndTransaction();
    }
    Connect(*FindUnit("modern"), SmallData());
    // The unit is connected but no transaction was begun, so each call must fail as a program
    // error.
    EXPECT_EQ(garmin->GPSSendNumRecords(1), GPS_ERROR_PROGRAM) << "no transaction";
    EXPECT_EQ(garmin->GPSSendXferCmplt(7), GPS_ERROR_PROGRAM);
    EXPECT_EQ(garmin->GPSBeginReceiveWaypoints(), GPS_ERROR_PROGRAM);
}

TEST_F(GarminTransferTest, TheTrackLogIsSplitIntoTracksAndSegments)
{
    auto points = [](std::initializer_list<TrackPoint> list) { return std::vector<TrackPoint>(list); };
    const uint32_t t = 1000000000;
    // Both coordinates at 0x7FFFFFFF mark a record without a position. It adds no point, but the
    // next point starts a new segment.
    const TrackPoint noPosition{0x7FFFFFFF, 0x7FFFFFFF, t + 20, 1.0f, false};
    // The gap case goes from t + 20 to t + 7220, exactly 7200 seconds, and that already splits.
    // The jump of 0.362 degrees of latitude is about 25 miles. A flag on a later point starts a
    // segment within the track, while the flag on the first point leaves no empty segment behind.
    // A point without time starts a new track after a timed one, but the timed point after it
    // stays in that track, hence 1 and 2.
    const struct
    {
        const char* pszWhat;
        const char* pszUnit;
        int nTrackPoint;
        std::vector<Track> tracks;
        // One entry for each expected track, in order; segmentCounts runs parallel to it.
        std::vector<int> pointCounts;
        std::vector<int> segmentCounts;
    } cases[] = {
        {"two headers",
         "modern",
         301,
         {{"A", 1,
           points({{Semi(46), Semi(7), t, 1, true},
                   {Semi(46.001), Semi(7), t + 10, 1, false},
                   {Semi(46.002), Semi(7), t + 20, 1, false}})},
          {"B", 2, points({{Semi(46.003), Semi(7), t + 30, 1, true}, {Semi(46.004), Semi(7), t + 40, 1, false}})}},
         {3, 2},
         {1, 1}},
        {"a two-hour gap without headers",
         "d103",
         300,
         {{"", 0,
           points({{Semi(46), Semi(7), t, 1, false},
                   {Semi(46.001), Semi(7), t + 10, 1, false},
                   {Semi(46.002), Semi(7), t + 20, 1, false},
                   {Semi(46.003), Semi(7), t + 7220, 1, false},
                   {Semi(46.004), Semi(7), t + 7230, 1, false}})}},
         {3, 2},
         {1, 1}},
        {"25 miles in ten seconds",
         "modern",
         301,
         {{"J", 1, points({{Semi(46), Semi(7), t, 1, true}, {Semi(46.362), Semi(7), t + 10, 1, false}})}},
         {1, 1},
         {1, 1}},
        {"a record without position between two points",
         "modern",
         303,
         {{"P", 1, points({{Semi(46), Semi(7), t, 1, false}, noPosition, {Semi(46.001), Semi(7), t + 30, 1, false}})}},
         {2},
         {2}},
        {"a new-track flag inside the log",
         "modern",
         301,
         {{"F", 1, points({{Semi(46), Semi(7), t, 1, true}, {Semi(46.001), Semi(7), t + 10, 1, true}})}},
         {2},
         {2}},
        {"a point without time after one with time",
         "modern",
         301,
         {{"T", 1,
           points({{Semi(46), Semi(7), t, 1, true},
                   {Semi(46.001), Semi(7), 0xFFFFFFFF, 1, false},
                   {Semi(46.002), Semi(7), t + 30, 1, false}})}},
         {1, 2},
         {1, 1}},
        {"an empty log", "modern", 301, {}, {}, {}},
    };
    for (const auto& c : cases) {
        Unit unit = *FindUnit(c.pszUnit);
        unit.nTrackPoint = c.nTrackPoint;
        // The point layout stands both in nTrackPoint and in the protocol list. Both are changed
        // so that the records match what the unit announces. The range 300 to 304 leaves the
        // header entry 310 alone.
        for (auto& entry : unit.protocols)
            if (entry.first == 'D' && entry.second >= 300 && entry.second <= 304)
                entry.second = static_cast<uint16_t>(c.nTrackPoint);
        Data data;
        data.tracks = c.tracks;
        Connect(unit, data);
        ASSERT_EQ(garmin->GPSBeginTransaction(), GPS_OK) << c.pszWhat;
        std::vector<std::unique_ptr<CTrack>> tracks;
        ASSERT_EQ(ReceiveTracks(tracks), GPS_OK) << c.pszWhat;
        std::vector<int> counts, segments;
        for (const auto& pTrack : tracks) {
            counts.push_back(pTrack->GetPointCount());
            segments.push_back(pTrack->GetSegmentCount());
        }
        EXPECT_EQ(counts, c.pointCounts) << c.pszWhat;
        EXPECT_EQ(segments, c.segmentCounts) << c.pszWhat;
        // The transfer-complete packet was read: the next command finds its own records.
        std::vector<std::unique_ptr<CWaypoint>> waypoints;
        EXPECT_EQ(ReceiveWaypoints(waypoints), GPS_OK) << c.pszWhat;
        garmin->GPSEndTransaction();
    }
}

TEST_F(GarminTransferTest, AUnitGoneMidTransferFailsTheStep)
{
    Connect(*FindUnit("modern"), SmallData());
    ASSERT_EQ(garmin->GPSBeginTransaction(), GPS_OK);
    // Set only after the transaction has begun, so that identification succeeds and the break
    // falls into the waypoint transfer.
    line->SetHangUpBefore(5);
    std::vector<std::unique_ptr<CWaypoint>> waypoints;
    EXPECT_EQ(ReceiveWaypoints(waypoints), GPS_ERROR_RECEIVE);
    // Its result is not checked, since the other side is gone. What counts is that the port is
    // closed all the same.
    garmin->GPSEndTransaction();
    EXPECT_FALSE(garmin->IsPortOpen());
}
