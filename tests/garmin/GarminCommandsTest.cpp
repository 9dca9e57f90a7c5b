#include "GarminDocumentFixture.h"
#include "objects/Route.h"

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
    EXPECT_EQ(doc.WaypointGetCount(), 3) << "the route's points are the waypoints received before";
    ASSERT_EQ(doc.RouteGetCount(), 1);
    EXPECT_EQ(doc.GetRouteInFilteredArray(0)->GetLegCount(), 3);
    EXPECT_EQ(doc.TrackGetCount(), 3);
    doc.OnUndo();
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    EXPECT_EQ(doc.RouteGetCount(), 0);
    EXPECT_EQ(doc.TrackGetCount(), 0);
}

TEST_F(GarminCommandsTest, AUnitGoneDuringTheReceiveLeavesTheDocumentAsItWas)
{
    UseUnit(*FindUnit("modern"), SmallData());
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
    EXPECT_EQ(ids, (std::vector<int>{27, 35, 35, 12, 27, 29, 30, 98, 30, 98, 12,
                                     27, 29, 30, 98, 12, 27, 99, 34, 34, 34, 12}));
    ASSERT_EQ(uploads.size(), 22u);
    EXPECT_EQ(HexOf(uploads[0].data), "02 00");
    // CAMP as D110: fields as the layout fixes them, its symbol the receiver family's code.
    const Bytes& camp = uploads[1].data;
    ASSERT_EQ(camp.size(), 68u + 4 + 4);
    Bytes expected = Hex("01 00 1F 80 00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF"
                         "71 1C C7 21 DD DD DD 05 00 00 C8 43 51 59 04 69 51 59 04 69 20 20 20 20"
                         "FF FF FF FF 51 59 04 69 00 7E FD 15 00 00 43 41 4D 50 00 4C 61 6B 65 00 00 00 00 00");
    expected[4] = camp[4];
    expected[5] = camp[5];
    EXPECT_EQ(HexOf(camp), HexOf(expected));
    EXPECT_EQ(HexOf(uploads[3].data), "07 00");
    EXPECT_EQ(HexOf(uploads[4].data), "03 00") << "legs and the header";
    ASSERT_EQ(uploads[5].data.size(), 20u);
    EXPECT_EQ(std::string(uploads[5].data.begin(), uploads[5].data.begin() + 7), "12 ALPS");
    EXPECT_EQ(uploads[7].data, Bytes(54, 0));
    EXPECT_EQ(HexOf(uploads[16].data), "04 00");
    ASSERT_EQ(uploads[17].data.size(), 53u);
    EXPECT_EQ(uploads[17].data[0], 1);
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
    line->SetRefusal([](const Packet& packet) { return packet.nId == 27 && packet.data == Bytes{3, 0}; });
    GPSChoiceHooks hooks;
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
    EXPECT_EQ(ids, (std::vector<int>{27, 29, 30, 98, 12})) << "the second route alone";
    ASSERT_EQ(reports.size(), 1u) << "the refusal is the step's result";
    EXPECT_EQ(reports[0].nKind, GPS_REPORT_ERROR);
}

TEST_F(GarminCommandsTest, DeviceDataTheDriverCannotPlaceFailsTheStepAndNothingOfItIsMerged)
{
    // The first frame of the id is replaced by another packet.
    auto replace = [](int nId, Packet with) {
        auto bDone = std::make_shared<bool>(false);
        return [nId, with, bDone](int, int, const Bytes& frame) {
            if (*bDone || frame[1] != nId)
                return frame;
            *bDone = true;
            return SerialFrame(with.nId, with.data);
        };
    };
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
    SetGarminUsbFactory([&device] { return device.MakeTransport(); });
    MakeDriver(true);
    app.SetGPSReceiver(receiver.get());
    doc.OnReceiveFromGPS();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(U8(reports[0].strMessage), "An error occurred while receiving data from the GPS!");
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    EXPECT_EQ(doc.TrackGetCount(), 0);
}
