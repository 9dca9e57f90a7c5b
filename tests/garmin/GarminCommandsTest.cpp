#include "GarminFixture.h"
#include "common/DatumFixtures.h"
#include "document/TerraDoc.h"
#include "foundation/DlgReportError.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"

#include <filesystem>
#include <fstream>

using namespace garminsim;
namespace fs = std::filesystem;

namespace {

struct CDatumTableFirst
{
    CDatumTableFirst() { AfxTestEnsureDatumTable(); }
};

class CGarminApp : public CSolvantricApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            errors.push_back(U8(pReport->GetMessage()));
        return IDOK;
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        errors.push_back(U8(lpszPrompt));
        return IDOK;
    }
    std::vector<std::string> errors;
};

const char kTrip[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="47.5" lon="8.25"><ele>400</ele><time>2001-09-09T01:46:40Z</time><name>CAMP</name><cmt>Lake</cmt></wpt>
<wpt lat="46.5" lon="7.25"><name>HUT</name></wpt>
<rte><name>12 ALPS</name>
<rtept lat="47.5" lon="8.25"><name>CAMP</name></rtept>
<rtept lat="46.5" lon="7.25"><name>HUT</name></rtept>
</rte>
<rte><name>SHORT</name>
<rtept lat="46.5" lon="7.25"><name>HUT</name></rtept>
</rte>
<trk><name>WALK</name><trkseg>
<trkpt lat="46.0" lon="7.0"><ele>500</ele><time>2001-09-09T01:46:40Z</time></trkpt>
<trkpt lat="46.001" lon="7.0"><ele>501</ele><time>2001-09-09T01:47:40Z</time></trkpt>
<trkpt lat="46.002" lon="7.0"><ele>502</ele><time>2001-09-09T01:48:40Z</time></trkpt>
</trkseg></trk>
</gpx>
)";

class GarminCommandsTest : public GarminFixture, protected CDatumTableFirst
{
protected:
    void SetUp() override
    {
        GarminFixture::SetUp();
        g_pApp = &app;
        m_previousReports = SetGPSReportHook([this](const GPSReport& report) { reports.push_back(report); });
        GPSChoiceHooks hooks;
        hooks.send = [](int, int, int, int, GPSSendChoices& choices) {
            choices.bWaypoints = choices.bRoutes = choices.bTracks = true;
            choices.bGeocaches = false;
            return true;
        };
        hooks.receive = [](GPSReceiveChoices& choices) {
            choices.bWaypoints = choices.bRoutes = choices.bTracks = choices.bSavedTracks = true;
            choices.bGeocaches = choices.bOnlyNew = false;
            return true;
        };
        hooks.question = [](const CString&) { return false; };
        m_previousHooks = SetGPSChoiceHooks(hooks);
    }
    void TearDown() override
    {
        app.SetGPSReceiver(nullptr);
        line.reset();
        sim.reset();
        SetGPSChoiceHooks(m_previousHooks);
        SetGPSReportHook(m_previousReports);
        g_pApp = nullptr;
        GarminFixture::TearDown();
    }
    void UseUnit(const Unit& unit, Data data)
    {
        sim = std::make_unique<CUnit>(unit, std::move(data));
        line = std::make_unique<CSerialUnit>(*sim);
        SetSerialOpenRedirect(AfxUtf8ToString(line->SlavePath()));
        MakeDriver(false);
        app.SetGPSReceiver(receiver.get());
    }
    void LoadTrip()
    {
        const fs::path path = fs::path(AfxTestTempDir()) / "garmin-trip.gpx";
        std::ofstream(path) << kTrip;
        CCommandTransaction transaction(&doc, 4729);
        CString strError, strHelp;
        ASSERT_TRUE(doc.LoadGPXFile(true, true, true, true, false, AfxUtf8ToString(path.string()), true, false, false,
                                    transaction.GetToken(), strError, strHelp))
            << U8(strError);
    }

    CGarminApp app;
    CTerraDocGPS doc;
    std::unique_ptr<CUnit> sim;
    std::unique_ptr<CSerialUnit> line;
    std::vector<GPSReport> reports;

private:
    GPSReportHook m_previousReports;
    GPSChoiceHooks m_previousHooks;
};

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
    EXPECT_EQ(ids, (std::vector<int>{27, 35, 35, 12, 27, 29, 30, 98, 30, 98, 12, 27, 29, 30, 98, 12, 27, 99, 34, 34, 34,
                                     12}));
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
