/*
 * Drives a document's receive and send commands against a simulated GPS unit and checks the
 * objects, the reports and the packets that result. A test usually picks a unit and its data with
 * UseUnit, may then plant a fault on the line, such as a hang-up, a refusal or a replaced frame,
 * and calls the command. Messages for the user collect in reports and program errors in
 * app.errors. Tests that loop over cases take a fresh document each time, clear the reports and
 * detach the receiver at the end of the round.
 */
#include "GarminDocumentFixture.h"
#include "foundation/MathConstants.h"
#include "geodesy/Units.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace garminsim;

namespace {

class GarminCommandsTest : public GarminDocumentFixture
{};

} // namespace

TEST_F(GarminCommandsTest, AReceiveBringsEverythingInOneUndoStepAndRoutesShareTheirWaypoints)
{
    UseUnit(*FindUnit("modern"), SmallData());
    doc.OnReceiveFromGPS();
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : U8(reports[0].strMessage));
    EXPECT_TRUE(app.errors.empty()) << (app.errors.empty() ? "" : app.errors[0]);
    // The route has three legs as well, so points added as new waypoints would push the count
    // above 3.
    EXPECT_EQ(doc.WaypointGetCount(), 3) << "the route's points are the waypoints received before";
    ASSERT_EQ(doc.RouteGetCount(), 1);
    EXPECT_EQ(doc.GetRouteInFilteredArray(0)->GetLegCount(), 3);
    EXPECT_EQ(doc.TrackGetCount(), 3);
    // A single undo has to remove waypoints, route and tracks together; one undo step per kind
    // would leave some of them behind.
    doc.OnUndo();
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    EXPECT_EQ(doc.RouteGetCount(), 0);
    EXPECT_EQ(doc.TrackGetCount(), 0);
}

TEST_F(GarminCommandsTest, AUnitGoneDuringTheReceiveLeavesTheDocumentAsItWas)
{
    UseUnit(*FindUnit("modern"), SmallData());
    // The line drops partway through the receive. Anything read up to then must not reach the
    // document, so all three counts stay 0.
    line->SetHangUpBefore(4);
    doc.OnReceiveFromGPS();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].nKind, GPS_REPORT_ERROR);
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    EXPECT_EQ(doc.RouteGetCount(), 0);
    EXPECT_EQ(doc.TrackGetCount(), 0);
}

TEST_F(GarminCommandsTest, ASendGoesOutRecordByRecordAsTheUnitExpectsThem)
{
    UseUnit(*FindUnit("modern"), Data());
    LoadTrip();
    doc.OnSendToGPS();
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : U8(reports[0].strMessage));
    std::vector<int> ids;
    std::vector<Packet> uploads = sim->Uploads();
    for (const Packet& packet : uploads)
        ids.push_back(packet.nId);
    // Each group opens with a 27 that carries a count and closes with a 12: two waypoints, a route
    // of two legs, a route of one leg, then a track of three points. Each route has its own 27 and
    // 12.
    EXPECT_EQ(ids, (std::vector<int>{27, 35, 35, 12, 27, 29, 30, 98, 30, 98, 12,
                                     27, 29, 30, 98, 12, 27, 99, 34, 34, 34, 12}));
    // Stops the test here if the count is off, since the checks below index the packets up to 21.
    ASSERT_EQ(uploads.size(), 22u);
    EXPECT_EQ(HexOf(uploads[0].data), "02 00");
    // CAMP as D110: fields as the layout fixes them, its symbol the receiver family's code.
    const Bytes& camp = uploads[1].data;
    ASSERT_EQ(camp.size(), 68u + 4 + 4);
    Bytes expected = Hex("01 00 1F 80 00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF"
                         "71 1C C7 21 DD DD DD 05 00 00 C8 43 51 59 04 69 51 59 04 69 20 20 20 20"
                         "FF FF FF FF 51 59 04 69 00 7E FD 15 00 00 43 41 4D 50 00 4C 61 6B 65 00 00 00 00 00");
    // Bytes 4 and 5 are copied from the packet itself, so the comparison leaves these two open and
    // holds all the others to the fixed text.
    expected[4] = camp[4];
    expected[5] = camp[5];
    EXPECT_EQ(HexOf(camp), HexOf(expected));
    EXPECT_EQ(HexOf(uploads[3].data), "07 00");
    // Five packets follow before the 12, yet the count is 3: one for the header and one for each
    // of the two legs.
    EXPECT_EQ(HexOf(uploads[4].data), "03 00") << "legs and the header";
    ASSERT_EQ(uploads[5].data.size(), 20u);
    EXPECT_EQ(std::string(uploads[5].data.begin(), uploads[5].data.begin() + 7), "12 ALPS");
    EXPECT_EQ(uploads[7].data, Bytes(54, 0));
    // The same rule for the track: one header and three points make 4.
    EXPECT_EQ(HexOf(uploads[16].data), "04 00");
    ASSERT_EQ(uploads[17].data.size(), 53u);
    EXPECT_EQ(uploads[17].data[0], 1);
    // The length 5 is given so that the closing null is compared too; without it the string would
    // end after the four letters.
    EXPECT_EQ(std::string(uploads[17].data.begin() + 2, uploads[17].data.begin() + 7), std::string("WALK\0", 5));
    ASSERT_EQ(uploads[18].data.size(), 24u);
    EXPECT_EQ(uploads[18].data[20], 1) << "the first point starts the track";
    EXPECT_EQ(uploads[19].data[20], 0);
    EXPECT_EQ(HexOf(uploads[21].data), "07 00") << "tracks end with 7 too";
}

TEST_F(GarminCommandsTest, ARefusedRecordsPacketSkipsItsRouteButStaysTheResult)
{
    UseUnit(*FindUnit("modern"), Data());
    LoadTrip();
    // Only the first route announces 3 records, as the send test above shows, so this refuses that
    // route and no other group.
    line->SetRefusal([](const Packet& packet) { return packet.nId == 27 && packet.data == Bytes{3, 0}; });
    GPSChoiceHooks hooks;
    // Stands in for the user's choice: routes alone are sent, so no waypoint or track packets mix
    // with the ids checked below.
    hooks.send = [](int, int, int, int, GPSSendChoices& choices) {
        choices.bRoutes = true;
        choices.bWaypoints = choices.bTracks = choices.bGeocaches = false;
        return true;
    };
    SetGPSChoiceHooks(hooks);
    doc.OnSendToGPS();
    std::vector<int> ids;
    for (const Packet& packet : sim->Uploads())
        ids.push_back(packet.nId);
    // The refused 27 isn't among the uploads and nothing of its route follows it. The ids are
    // those of the one-leg route, which is still sent after the refusal.
    EXPECT_EQ(ids, (std::vector<int>{27, 29, 30, 98, 12})) << "the second route alone";
    ASSERT_EQ(reports.size(), 1u) << "the refusal is the step's result";
    EXPECT_EQ(reports[0].nKind, GPS_REPORT_ERROR);
}

TEST_F(GarminCommandsTest, DeviceDataTheDriverCannotPlaceFailsTheStepAndNothingOfItIsMerged)
{
    // The first frame of the id is replaced by another packet.
    auto replace = [](int nId, Packet with) {
        // The flag is shared through a pointer because the returned function outlives this call
        // and is copied into the table and the line; all copies must agree that the frame was
        // already replaced.
        auto bDone = std::make_shared<bool>(false);
        return [nId, with, bDone](int, int, const Bytes& frame) {
            // The second byte of a frame is the packet id. Other ids, and later frames with the
            // same id, pass unchanged.
            if (*bDone || frame[1] != nId)
                return frame;
            *bDone = true;
            // A whole new frame is built around the other packet, so the driver meets unsuitable
            // contents and not a damaged frame.
            return SerialFrame(with.nId, with.data);
        };
    };
    // Waypoints are received before routes and tracks. A fault in the waypoint step therefore
    // leaves 0 waypoints, while a fault among the routes keeps the 3 already received.
    const struct
    {
        const char* pszWhat;
        CSerialUnit::Mangler mangler;
        int nWaypoints;
        int nRoutes;
    } cases[] = {
        {"a waypoint record of the wrong size", replace(35, {35, Bytes(10, 0)}), 0, 0},
        {"a route point before any header", replace(29, {30, WaypointRecord(110, SmallData().waypoints[1])}), 3, 0},
        {"an unexpected packet among the routes", replace(29, {35, Bytes(10, 0)}), 3, 0},
    };
    for (const auto& c : cases) {
        CTerraDocGPS fresh;
        UseUnit(*FindUnit("modern"), SmallData());
        line->SetMangler(c.mangler);
        reports.clear();
        fresh.OnReceiveFromGPS();
        EXPECT_EQ(reports.size(), 1u) << c.pszWhat;
        EXPECT_EQ(fresh.WaypointGetCount(), c.nWaypoints) << c.pszWhat;
        EXPECT_EQ(fresh.RouteGetCount(), c.nRoutes) << c.pszWhat;
        EXPECT_EQ(fresh.TrackGetCount(), 0) << c.pszWhat << ": the steps after a failed one are not run";
        // The app was given a plain pointer to the receiver, so it is taken back before the next
        // round sets up another unit.
        app.SetGPSReceiver(nullptr);
    }
}

TEST_F(GarminCommandsTest, AUnitWithoutTrackHeadersIsToldThePointsAlone)
{
    UseUnit(*FindUnit("d103"), Data());
    LoadTrip();
    GPSChoiceHooks hooks;
    hooks.send = [](int, int, int, int, GPSSendChoices& choices) {
        choices.bTracks = true;
        choices.bWaypoints = choices.bRoutes = choices.bGeocaches = false;
        return true;
    };
    SetGPSChoiceHooks(hooks);
    doc.OnSendToGPS();
    EXPECT_TRUE(reports.empty());
    const std::vector<std::string> lines = sim->UploadLines();
    ASSERT_EQ(lines.size(), 5u);
    // The modern unit gets a count of 4 for the same track, header included; here it is 3, and the
    // five lines are the 27, three points and the 12.
    EXPECT_EQ(lines[0], "27: 03 00") << "three points, no header";
    EXPECT_EQ(lines[1].substr(0, 3), "34:");
    EXPECT_EQ(lines[4], "12: 07 00");
}

TEST_F(GarminCommandsTest, AUnitGoneFromUsbDuringTheReceiveIsOneMessageAndNothingChanges)
{
    CUnit unit(*FindUnit("modern"), SmallData());
    CUsbUnit::Options options;
    options.nGoneAfter = 2; // the product request and the proximity command are answered
    CUsbUnit device(unit, options);
    // The factory is set before MakeDriver and holds the device by reference, so it may only be
    // called while the device exists.
    SetGarminUsbFactory([&device] { return device.MakeTransport(); });
    MakeDriver(true);
    app.SetGPSReceiver(receiver.get());
    doc.OnReceiveFromGPS();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(U8(reports[0].strMessage), "An error occurred while receiving data from the GPS!");
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    EXPECT_EQ(doc.TrackGetCount(), 0);
}

namespace {

// A half circle of 180 degrees corresponds to 2^31 units, which gives the factor. For example, 47
// degrees becomes 560731841 after the fraction is cut off. Inputs from -180 to 180 fit the 32-bit
// result, so latitudes beyond 90 can be made on purpose.
int32_t Semicircles(double dDegrees)
{
    return static_cast<int32_t>(dDegrees * 11930464.71);
}

// Sorted, so the comparison doesn't depend on the document's order. Expected lists must be in
// alphabetical order, and a name that arrives twice shows up twice.
std::vector<std::string> WaypointNames(CTerraDocGPS& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.WaypointGetCount(); ++i)
        names.push_back(U8(doc.WaypointGetInFilteredArray(i)->m_strGPSName));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// What the unit holds at no place on earth is left out and told once a step, as the unit's
// data: never moved to 0, 0 and never a program error.
TEST_F(GarminCommandsTest, ObjectsOutOfRangeAreLeftOutAndToldOnceAStep)
{
    const Waypoint home{"HOME", "", Semicircles(47.376), Semicircles(8.541), 408.5f, 18, 0xFFFFFFFF};
    // 112.5 degrees, like the -95 below, lies beyond a pole but still fits the integer, so the
    // unit can send it and the program has to notice.
    const Waypoint far1{"FAR1", "", Semicircles(112.5), Semicircles(8.0), 1e25f, 18, 0xFFFFFFFF};
    const Waypoint far2{"FAR2", "", Semicircles(-95.0), Semicircles(8.0), 1e25f, 18, 0xFFFFFFFF};
    const Waypoint peak{"PEAK", "", Semicircles(46.558), Semicircles(7.979), 2061.0f, 18, 0xFFFFFFFF};
    Track log{"ACTIVE LOG", 255, {}};
    // Points 2 and 3 are placed at latitude 100, and 0, 1 and 4 are valid, so three of the five
    // points should remain.
    for (int i = 0; i < 5; ++i)
        log.points.push_back({Semicircles(i == 2 || i == 3 ? 100.0 : 47.0 + i * 0.001), Semicircles(8.0 + i * 0.001),
                              1000000000u + 60u * i, 400.0f, i == 0});
    const Unit* pModern = FindUnit("modern");
    const Unit* pArray = FindUnit("array");
    // The newest unit, its route waypoints in a layout this program does not know.
    Unit unknownLayout = *pModern;
    // Looks for the entry right after D202, so it starts at 1 to have a predecessor to compare
    // with.
    for (size_t i = 1; i < unknownLayout.protocols.size(); ++i)
        if (unknownLayout.protocols[i - 1] == std::pair<char, uint16_t>('D', 202))
            unknownLayout.protocols[i].second = 199;
    // Changed together with the protocol list, so that the layout the unit announces and the one
    // it uses for route waypoints agree.
    unknownLayout.nRouteWaypoint = 199;
    const struct
    {
        const char* pszWhat;
        const Unit* pUnit;
        Data data;
        std::vector<std::string> waypoints;
        int nLegs;
        int nTrackPoints;
        std::vector<std::string> reports; // the start of each box, in order
    } cases[] = {
        {"waypoints of the newest layout",
         pModern,
         {{home, far1, far2, peak}, {}, {}},
         {"HOME", "PEAK"},
         0,
         0,
         {"Error reading waypoint FAR1 from your GPS. "}},
        {"waypoints of an older layout",
         pArray,
         {{home, far1, peak}, {}, {}},
         {"HOME", "PEAK"},
         0,
         0,
         {"Invalid position received from the GPS.\r\n"}},
        {"a route point",
         pModern,
         {{home, peak}, {{"TRIP", 1, {home, far1, peak}}}, {}},
         {"HOME", "PEAK"},
         2,
         0,
         {"Error reading waypoint FAR1 from your GPS. "}},
        // A route left without points is no route: it would be lost on the next open.
        {"every point of a route",
         pModern,
         {{home}, {{"TRIP", 1, {far1, far2}}}, {}},
         {"HOME"},
         0,
         0,
         {"Error reading waypoint FAR1 from your GPS. "}},
        {"route waypoints of a layout the program does not know",
         &unknownLayout,
         {{home, peak}, {{"TRIP", 1, {home, peak}}}, {}},
         {"HOME", "PEAK"},
         0,
         0,
         {"Your GPS sent waypoints in a record layout that this program cannot read. They were left out."}},
        {"track points", pModern, {{}, {}, {log}}, {}, 0, 3, {"Received an invalid trackpoint from GPS. "}},
        {"each step tells its own",
         pModern,
         {{far1, home}, {}, {log}},
         {"HOME"},
         0,
         3,
         {"Error reading waypoint FAR1 from your GPS. ", "Received an invalid trackpoint from GPS. "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTerraDocGPS fresh;
        UseUnit(*c.pUnit, c.data);
        reports.clear();
        app.errors.clear();
        fresh.OnReceiveFromGPS();
        EXPECT_TRUE(app.errors.empty()) << (app.errors.empty() ? "" : app.errors[0]);
        EXPECT_EQ(WaypointNames(fresh), c.waypoints);
        // The waypoints that may be kept lie above 46 degrees north, so a latitude near 0 would
        // mean that a bad position had been moved there.
        for (int i = 0; i < fresh.WaypointGetCount(); ++i)
            EXPECT_GT(std::fabs(fresh.WaypointGetInFilteredArray(i)->GetLatitude()), 1.0) << "none at 0, 0";
        // An nLegs of 0 means that no route is expected at all, not a route without legs. The
        // assertion also guards the access to route 0 below.
        ASSERT_EQ(fresh.RouteGetCount(), c.nLegs > 0 ? 1 : 0);
        if (c.nLegs > 0)
            EXPECT_EQ(fresh.GetRouteInFilteredArray(0)->GetLegCount(), c.nLegs);
        int nPoints = 0;
        // Adds up the points of all tracks, so the check holds however the log is divided around
        // the points left out.
        for (int i = 0; i < fresh.TrackGetCount(); ++i)
            nPoints += fresh.GetTrackInFilteredArray(i)->GetPointCount();
        EXPECT_EQ(nPoints, c.nTrackPoints) << "the rest of the log is kept";
        ASSERT_EQ(reports.size(), c.reports.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            const std::string strMessage = U8(reports[i].strMessage);
            EXPECT_EQ(reports[i].nKind, GPS_REPORT_WARNING) << strMessage;
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test; the rest of the message is left open.
            EXPECT_EQ(strMessage.rfind(c.reports[i], 0), 0u) << strMessage;
            // In the first case FAR1 and FAR2 are both out of range, but the single report names
            // only the first of them.
            EXPECT_EQ(strMessage.find("FAR2"), std::string::npos) << "told once: " << strMessage;
        }
        app.SetGPSReceiver(nullptr);
    }
}

// A value that is no number reaches the document as no value.
TEST_F(GarminCommandsTest, AltitudesThatAreNoNumbersArriveAsNoValue)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // The two infinities and NaN must turn into the no-value mark, which NONE already carries. LOW
    // makes sure that a negative altitude is still taken as a real one.
    const struct
    {
        const char* pszName;
        float fAlt;
        float fExpected; // 1e25: no value
    } cases[] = {
        {"NAN", fNaN, 1e25f},   {"INF", fInf, 1e25f},    {"NEGINF", -fInf, 1e25f},
        {"NONE", 1e25f, 1e25f}, {"LOW", -12.5f, -12.5f}, {"HIGH", 8848.0f, 8848.0f},
    };
    Data data;
    Track log{"ACTIVE LOG", 255, {}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each position differs a little, for example 47.00 for NAN and 47.01 for INF, so no two
        // waypoints share a place.
        data.waypoints.push_back(
            {cases[i].pszName, "", Semicircles(47.0 + i * 0.01), Semicircles(8.0), cases[i].fAlt, 18, 0xFFFFFFFF});
        log.points.push_back({Semicircles(47.0 + i * 0.001), Semicircles(8.0),
                              1000000000u + 60u * static_cast<uint32_t>(i), cases[i].fAlt, i == 0});
    }
    data.tracks = {log};
    UseUnit(*FindUnit("modern"), data);
    doc.OnReceiveFromGPS();
    // A missing altitude isn't a bad position: the object is kept and the user is told nothing.
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : U8(reports[0].strMessage));
    ASSERT_EQ(doc.WaypointGetCount(), static_cast<int>(std::size(cases)));
    ASSERT_EQ(doc.TrackGetCount(), 1);
    CTrack* pTrack = doc.GetTrackInFilteredArray(0);
    ASSERT_EQ(pTrack->GetPointCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].pszName);
        CWaypoint* pWaypoint = nullptr;
        // Waypoints are looked up by name, so their order in the document doesn't matter; track
        // points are taken by index, since their order is that of the log.
        for (int k = 0; k < doc.WaypointGetCount(); ++k)
            if (U8(doc.WaypointGetInFilteredArray(k)->m_strGPSName) == cases[i].pszName)
                pWaypoint = doc.WaypointGetInFilteredArray(k);
        ASSERT_NE(pWaypoint, nullptr);
        EXPECT_EQ(pWaypoint->GetElevation(), cases[i].fExpected);
        EXPECT_EQ(pTrack->GetPoint(__LINE__, static_cast<int>(i))->GetElevation(), cases[i].fExpected);
    }
}

// The unit lists a proximity waypoint among its waypoints too: the document gets it once,
// with its proximity distance.
TEST_F(GarminCommandsTest, AProximityWaypointArrivesOnceWithItsDistance)
{
    Waypoint home{"HOME", "", Semicircles(47.376), Semicircles(8.541), 408.5f, 18, 0xFFFFFFFF};
    // Only HOME gets a distance. PEAK keeps the default, which has to arrive as no value.
    home.fProximity = 250.0f;
    const Waypoint peak{"PEAK", "", Semicircles(46.558), Semicircles(7.979), 2061.0f, 18, 0xFFFFFFFF};
    // The two units use different waypoint layouts, a newer and an older one, and both must give
    // the same result.
    for (const char* pszUnit : {"modern", "array"}) {
        SCOPED_TRACE(pszUnit);
        CTerraDocGPS fresh;
        UseUnit(*FindUnit(pszUnit), Data{{home, peak}, {}, {}});
        reports.clear();
        fresh.OnReceiveFromGPS();
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : U8(reports[0].strMessage));
        // The whole list is compared, so a second HOME from the proximity list would make three
        // names and fail.
        EXPECT_EQ(WaypointNames(fresh), (std::vector<std::string>{"HOME", "PEAK"}));
        for (int i = 0; i < fresh.WaypointGetCount(); ++i) {
            CWaypoint* pWaypoint = fresh.WaypointGetInFilteredArray(i);
            // The document keeps the distance as an angle, 250 m being roughly 0.00004 radians, so
            // the tolerance has to be as small as 1e-12 to mean anything.
            if (U8(pWaypoint->m_strGPSName) == "HOME")
                EXPECT_NEAR(pWaypoint->m_dProximity, MetersToRadians(250.0), 1e-12);
            else
                EXPECT_TRUE(IsNoValue(pWaypoint->m_dProximity));
        }
        app.SetGPSReceiver(nullptr);
    }
}
