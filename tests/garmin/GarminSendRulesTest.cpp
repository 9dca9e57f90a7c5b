// What a send checks before anything goes out, what a model without a kind gets, the beep of
// a long transfer, and the boxes and merges of a receive from a simulated unit.
#include "GarminDocumentFixture.h"
#include "geocaches/Geocache.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace garminsim;

namespace {

// Semicircles divide 180 degrees into 2^31 steps, so one degree is about 11930464.71 of them. The
// cast cuts toward zero: 47.376 becomes 565217696. Even 180 degrees stays just inside int32_t with
// this factor.
int32_t SendSemicircles(double dDegrees)
{
    return static_cast<int32_t>(dDegrees * 11930464.71);
}

// The raw string begins directly with the XML declaration because nothing, not even a line break,
// may stand before it in the file.
std::string Gpx(const std::string& strBody)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">)" +
           strBody + "</gpx>\n";
}

// A route of that many legs through named points; an empty name leaves that point unnamed.
std::string RouteText(const std::string& strName, int nLegs, int nUnnamed = -1)
{
    // A "leg" is one route point here, so nLegs points are written and the count can be set
    // against the receiver's limit. Point names are the route's first letter plus the index:
    // RouteText("OPEN", 3, 1) gives O0, a point without a name, and O2. Routes with different
    // initials therefore share no point names when two of them stand in one document.
    std::string strText = "<rte><name>" + strName + "</name>";
    for (int i = 0; i < nLegs; ++i) {
        strText += "<rtept lat=\"" + std::to_string(46.0 + i * 0.001) + "\" lon=\"7.0\">";
        // The default of -1 equals no index, so every point gets a name unless a caller picks one.
        if (i != nUnnamed)
            strText += "<name>" + strName.substr(0, 1) + std::to_string(i) + "</name>";
        strText += "</rtept>";
    }
    return strText + "</rte>";
}

std::string TrackText(const std::string& strName, int nPoints)
{
    // All points go into a single segment and carry only a position. The checks before a send
    // count points, so neither time nor elevation is needed.
    std::string strText = "<trk><name>" + strName + "</name><trkseg>";
    for (int i = 0; i < nPoints; ++i)
        strText += "<trkpt lat=\"" + std::to_string(45.0 + i * 0.0001) + "\" lon=\"9.0\"></trkpt>";
    return strText + "</trkseg></trk>";
}

// The hook's lambda captures nothing, so the count lives at namespace scope. It outlasts a single
// test, which is why SetUp and the beep cases set it back to zero.
int g_nBeeps = 0;

class GarminSendRulesTest : public GarminDocumentFixture
{
protected:
    void SetUp() override
    {
        GarminDocumentFixture::SetUp();
        g_nBeeps = 0;
        // The former hook is kept so that TearDown can put it back; otherwise later tests in the
        // same process would go on counting here.
        m_previousBeep = SetGPSBeepHook([] { ++g_nBeeps; });
    }
    void TearDown() override
    {
        SetGPSBeepHook(m_previousBeep);
        // The clocks of the beep test refer to a local variable of the test body. That variable is
        // gone by now, so the clock must not stay installed.
        SetGPSTransferClock(nullptr);
        GarminDocumentFixture::TearDown();
    }
    static void Fill(CTerraDocGPS& document, CRouteList& list)
    {
        // The list receives pointers to the document's own objects, not copies. The document has
        // to live as long as the list is used.
        for (int i = 0; i < document.RouteGetCount(); ++i)
            list.AddTail(document.GetRouteInFilteredArray(i));
    }
    static void Fill(CTerraDocGPS& document, CTrackList& list)
    {
        for (int i = 0; i < document.TrackGetCount(); ++i)
            list.AddTail(document.GetTrackInFilteredArray(i));
    }
    // Keeps only the packet ids, in the order in which the unit got them. One comparison then
    // shows what was sent, in which order, and that nothing else went along.
    std::vector<int> UploadIds() const
    {
        std::vector<int> ids;
        for (const Packet& packet : sim->Uploads())
            ids.push_back(packet.nId);
        return ids;
    }

private:
    GPSBeepHook m_previousBeep = nullptr;
};

} // namespace

TEST_F(GarminSendRulesTest, RoutesAndTracksBeyondWhatTheModelHoldsStopTheSendWithOneBox)
{
    UseUnit(*FindUnit("modern"), Data());
    // The limits are read from the receiver rather than written down, so the cases sit exactly on
    // and just over them whatever the chosen model holds.
    const int nLegs = receiver->GetMaxRouteWaypoints();
    const int nSaved = receiver->GetMaxSavedTrackPoints();
    const int nActive = receiver->GetMaxActiveTrackPoints();
    ASSERT_GT(nLegs, 0);
    ASSERT_GT(nSaved, 0);
    ASSERT_GT(nActive, nSaved) << "the active-log cases need a log longer than a saved track";
    const std::string strName = U8(receiver->GetDisplayName());
    // Each limit is tried at its last allowed value and just above it. The parts of the log are
    // sized for even and odd limits alike: with 10001, two parts of 5001 make 10002 and fail,
    // while 5000 and 5001 make exactly 10001 and pass. In the case with the longer route, the
    // route before it fits, so the box has to name the second one.
    const struct
    {
        const char* pszWhat;
        std::string strBody;
        bool bPasses;
        std::string strMessage; // the box's start
    } cases[] = {
        {"a route as long as the limit", RouteText("FULL", nLegs), true, ""},
        {"a route one leg longer", RouteText("FULL", nLegs) + RouteText("LONG", nLegs + 1), false,
         "The route LONG contains " + std::to_string(nLegs + 1) + " waypoints.  Your " + strName + " can only hold " +
             std::to_string(nLegs) + " waypoints per route."},
        {"a leg without a name", RouteText("OPEN", 3, 1), false,
         "The route OPEN contains one or more waypoints that do not have names."},
        {"a saved track as long as the limit", TrackText("SAVED", nSaved), true, ""},
        {"a saved track one point longer", TrackText("SAVED", nSaved + 1), false,
         "The track SAVED contains " + std::to_string(nSaved + 1) + " trackpoints.  Your " + strName +
             " can only hold " + std::to_string(nSaved) + " points per saved track."},
        {"an active log split in parts that fit alone",
         TrackText("ACTIVE LOG", nActive / 2 + 1) + TrackText("ACTIVE LOG 2", nActive / 2 + 1), false,
         "The active track(s) contains " + std::to_string((nActive / 2 + 1) * 2) + " trackpoints.  Your " + strName +
             " can only hold " + std::to_string(nActive) + " points in the active track."},
        {"an active log in parts within the limit",
         TrackText("ACTIVE LOG", nActive / 2) + TrackText("ACTIVE LOG 2", nActive - nActive / 2), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A new document for each case, so that routes and tracks loaded earlier are not counted
        // again.
        CTerraDocGPS fresh;
        const std::filesystem::path path = std::filesystem::path(AfxTestTempDir()) / "send-rules.gpx";
        // The stream is a temporary that is closed at the end of this statement, so the whole text
        // is on disk before the document loads it.
        std::ofstream(path) << Gpx(c.strBody);
        {
            // The inner block ends the transaction before the checks run.
            CCommandTransaction transaction(&fresh, 4729);
            CString strError, strHelp;
            ASSERT_TRUE(fresh.LoadGPXFile(true, true, true, true, false, AfxUtf8ToString(path.string()), true, false,
                                          false, transaction.GetToken(), strError, strHelp))
                << U8(strError);
        }
        // Drops what loading may have reported, so the count below is that of the checks alone.
        reports.clear();
        CRouteList routes;
        CTrackList tracks;
        Fill(fresh, routes);
        Fill(fresh, tracks);
        // The && skips the track check once the routes have failed, so the routes' box is not
        // followed by one about tracks.
        EXPECT_EQ(fresh.CheckRoutesForGPS(&routes) && fresh.CheckTracksForGPS(&tracks), c.bPasses);
        ASSERT_EQ(reports.size(), c.bPasses ? 0u : 1u);
        if (!c.bPasses) {
            // rfind with position 0 can match only at the very start, so this compares the
            // beginning of the message and leaves the rest open.
            EXPECT_EQ(U8(reports[0].strMessage).rfind(c.strMessage, 0), 0u) << U8(reports[0].strMessage);
            // Nothing at all goes out after a failed check: not even the connection.
            reports.clear();
            // SendToGPS is called without regard to the result above and has to run the checks
            // itself: the same single box appears again. The unit was set up once for all cases,
            // so the zero counts below also cover the cases before this one.
            fresh.SendToGPS(2318, nullptr, &routes, &tracks, nullptr);
            EXPECT_EQ(reports.size(), 1u);
            EXPECT_EQ(sim->ProductRequests(), 0);
            EXPECT_TRUE(sim->Uploads().empty());
        }
    }

    // A track without points is named whether it is a saved track or part of the log.
    for (const char* pszName : {"EMPTY", "ACTIVE LOG"}) {
        // The track is built by hand on the stack and given no points. The list holds only its
        // address.
        CTrack empty(AfxUtf8ToString(pszName), CString(), CString(), AfxUtf8ToString(pszName), 0);
        CTrackList list;
        list.AddTail(&empty);
        reports.clear();
        EXPECT_FALSE(doc.CheckTracksForGPS(&list)) << pszName;
        ASSERT_EQ(reports.size(), 1u) << pszName;
        EXPECT_EQ(U8(reports[0].strMessage),
                  std::string("The track ") + pszName + " doesn't have any trackpoints. Delete it.");
    }
}

// A model that holds no routes nor tracks (their limits are -1) still gets the waypoints;
// one box names what was left out.
TEST_F(GarminSendRulesTest, AModelWithoutRoutesGetsTheWaypointsAndOneBoxNamingWhatWasLeftOut)
{
    UseUnit(*FindUnit("modern"), Data(), _T("Garmin nüvi 200"));
    // These three conditions make the case: waypoints can be sent, routes cannot, and the route
    // limit is -1. If that -1 were taken as a real limit, every route would be too long and the
    // whole send would stop.
    ASSERT_FALSE(receiver->HasCapability(GPS_CAN_SEND_ROUTES));
    ASSERT_TRUE(receiver->HasCapability(GPS_CAN_SEND_WAYPOINTS));
    ASSERT_EQ(receiver->GetMaxRouteWaypoints(), -1);
    LoadTrip();
    CWaypointList waypoints;
    waypoints.AddTail(doc.WaypointGetInFilteredArray(0));
    CRouteList routes;
    CTrackList tracks;
    Fill(doc, routes);
    Fill(doc, tracks);
    doc.SendToGPS(2318, &waypoints, &routes, &tracks, nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        U8(reports[0].strMessage),
        "Your Garmin nüvi 200 cannot be sent routes and tracks from a computer. Only the other data will be sent.");
    // Three packets for one waypoint; a route or track step would have added more ids.
    EXPECT_EQ(UploadIds(), (std::vector<int>{27, 35, 12})) << "the waypoint alone";
    EXPECT_EQ(U8(doc.GetLastStatusText()), "Transfer complete: Successfully sent 1 waypoints to your Garmin nüvi 200");

    // Only what it cannot take: nothing goes, not even the connection.
    UseUnit(*FindUnit("modern"), Data(), _T("Garmin nüvi 200"));
    reports.clear();
    doc.SendToGPS(4738, nullptr, &routes, nullptr, nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(U8(reports[0].strMessage),
              "Your Garmin nüvi 200 cannot be sent routes from a computer. Nothing was sent.");
    EXPECT_EQ(sim->ProductRequests(), 0);
}

TEST_F(GarminSendRulesTest, ATransferBeepsWhenItTookTwoWholeSecondsByItsLastStepsResult)
{
    const struct
    {
        double dStart;
        double dEnd;
        int nResult;
        bool bArmed;
        bool bBeeps;
    } cases[] = {
        {1000.0, 1001.0, 0, true, false}, {1000.0, 1002.0, 0, true, true},   {1000.9, 1002.1, 0, true, true},
        {1000.1, 1001.9, 0, true, false}, {1000.0, 1010.0, 20, true, false}, {1000.0, 1010.0, 0, false, false},
    };
    for (const auto& c : cases) {
        double dNow = c.dStart;
        // The clock reads dNow by reference, so assigning to dNow moves the time without waiting.
        SetGPSTransferClock([&dNow] { return dNow; });
        CTerraDocGPS fresh;
        if (c.bArmed)
            fresh.StartTransferTimer();
        dNow = c.dEnd;
        g_nBeeps = 0;
        fresh.BeepIfTransferWasLong(c.nResult);
        EXPECT_EQ(g_nBeeps, c.bBeeps ? 1 : 0) << c.dStart << " to " << c.dEnd << ", result " << c.nResult;
    }

    // A send whose route step fails but whose disconnect succeeds still beeps when long.
    UseUnit(*FindUnit("modern"), Data());
    LoadTrip();
    // Both the id and the two data bytes have to match, so just this packet is refused and the
    // other steps, the disconnect among them, go through.
    line->SetRefusal([](const Packet& packet) { return packet.nId == 27 && packet.data == Bytes{3, 0}; });
    // The timer starts at 1000; every later look is at 1005.
    double dNow = 1000;
    // exchange hands out 1000 once and leaves 1005 behind. This relies on the timer's start being
    // the first look at the clock: an earlier look would use up the 1000, the span would be 0, and
    // no beep would come.
    SetGPSTransferClock([&dNow] { return std::exchange(dNow, 1005.0); });
    CRouteList routes;
    Fill(doc, routes);
    g_nBeeps = 0;
    doc.SendToGPS(4738, nullptr, &routes, nullptr, nullptr);
    ASSERT_EQ(reports.size(), 1u) << "the failed step";
    EXPECT_EQ(g_nBeeps, 1);
}

namespace {

// Adds a cache inside an undo point of its own, because GeocacheAdd wants the token of an open
// one. The cache is handed to the document, and callers here do not delete it.
CGeocache* AddCache(CTerraDocGPS& document, const char* pszCode, int nStatus)
{
    auto* pCache = new CGeocache(47.0, 8.0, 1e25, 1e25, nullptr);
    pCache->m_strGPSName = AfxUtf8ToString(pszCode);
    pCache->m_nStatus = nStatus;
    const int nToken = document.UndoPointBegin(5029, false);
    document.GeocacheAdd(pCache, nToken);
    document.UndoPointEnd(nToken);
    return pCache;
}

} // namespace

// Which receive shows "There are no ... in your GPS.": a kind asked alone, also when another
// kind's step failed and the connection ended well.
TEST_F(GarminSendRulesTest, TheNoDataBoxesComeForAKindAskedAlone)
{
    const Waypoint home{"HOME", "", SendSemicircles(47.376), SendSemicircles(8.541), 408.5f, 18, 0xFFFFFFFF};
    // An empty text in boxes stands for an error report whose wording is left open. Where a step
    // fails, its error comes first and the "There are no" box second. Asking for waypoints and
    // routes together from an empty unit gives no box at all, but if the route step is refused,
    // waypoints count as asked alone.
    const struct
    {
        const char* pszWhat;
        LPCTSTR lpszModel;
        Data data;
        bool bWaypoints, bRoutes, bTracks;
        int nRefusedCommand; // the transfer command the unit NAKs, 0 none
        std::vector<std::string> boxes;
    } cases[] = {
        {"waypoints alone",
         _T("Garmin GPSMAP 60CSx"),
         {},
         true,
         false,
         false,
         0,
         {"There are no waypoints in your GPS."}},
        {"routes alone", _T("Garmin GPSMAP 60CSx"), {}, false, true, false, 0, {"There are no routes in your GPS."}},
        {"tracks alone", _T("Garmin GPSMAP 60CSx"), {}, false, false, true, 0, {"There are no tracks in your GPS."}},
        {"waypoints and routes", _T("Garmin GPSMAP 60CSx"), {}, true, true, false, 0, {}},
        {"a unit with waypoints", _T("Garmin GPSMAP 60CSx"), {{home}, {}, {}}, true, false, false, 0, {}},
        {"waypoints left alone by a failed route step",
         _T("Garmin GPSMAP 60CSx"),
         {},
         true,
         true,
         false,
         4,
         {"", "There are no waypoints in your GPS."}},
        {"routes left alone by a failed track step",
         _T("Garmin GPSMAP 60CSx"),
         {},
         false,
         true,
         true,
         6,
         {"", "There are no routes in your GPS."}},
        {"a failed waypoint step", _T("Garmin GPSMAP 60CSx"), {}, true, false, false, 7, {""}},
        {"routes from a model that sends none",
         _T("Garmin nüvi 200"),
         {},
         false,
         true,
         false,
         0,
         {"The Receive Routes from GPS command does not work with your Garmin nüvi 200 because it is not capable of "
          "sending route data to your computer."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTerraDocGPS fresh;
        UseUnit(*FindUnit("modern"), c.data, c.lpszModel);
        const int nCommand = c.nRefusedCommand;
        // The refusal is installed after UseUnit, on the line that belongs to this case's unit.
        // The command is captured by value and compared as two bytes, low byte first.
        if (nCommand != 0)
            line->SetRefusal([nCommand](const Packet& packet) {
                return packet.nId == 10 && packet.data == Bytes{static_cast<uint8_t>(nCommand), 0};
            });
        reports.clear();
        const int nToken = fresh.UndoPointBegin(4730, false);
        fresh.ReceiveFromGPS(c.bWaypoints, c.bRoutes, c.bTracks, c.bTracks, false, false, nToken);
        fresh.UndoPointEnd(nToken);
        // This has to be an ASSERT: the loop below uses the index of a report to read c.boxes,
        // which must not be shorter.
        ASSERT_EQ(reports.size(), c.boxes.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            if (c.boxes[i].empty()) {
                EXPECT_EQ(reports[i].nKind, GPS_REPORT_ERROR) << "the failed step: " << U8(reports[i].strMessage);
                continue;
            }
            EXPECT_EQ(reports[i].nKind, GPS_REPORT_INFORMATION);
            EXPECT_EQ(U8(reports[i].strMessage), c.boxes[i]);
        }
    }
}

// A received waypoint named as a geocache of the document is that cache: it is dropped,
// whatever the case of its name. The question about found caches counts the document's.
TEST_F(GarminSendRulesTest, WaypointsNamedAsGeocachesAreDroppedAndFoundCachesAreAskedAbout)
{
    std::vector<std::string> questions;
    bool bAnswer = false;
    GPSChoiceHooks hooks;
    // Answers the choice of what to receive with waypoints alone and returns true, so that the
    // receive goes on.
    hooks.receive = [](GPSReceiveChoices& choices) {
        choices.bWaypoints = true;
        choices.bRoutes = choices.bTracks = choices.bSavedTracks = choices.bGeocaches = choices.bOnlyNew = false;
        return true;
    };
    // Records each question and answers no, since bAnswer stays false. The number of questions is
    // what the checks below look at.
    hooks.question = [&](const CString& strQuestion) {
        questions.push_back(U8(strQuestion));
        return bAnswer;
    };
    SetGPSChoiceHooks(hooks);
    // The name differs from the document's GC1ABC only in case. The next waypoint differs from it
    // in the last letter and must be kept, which shows that the whole name is compared.
    const Waypoint cache{"gc1abc", "", SendSemicircles(47.0), SendSemicircles(8.0), 1e25f, 18, 0xFFFFFFFF};
    const Waypoint near{"GC1ABD", "", SendSemicircles(47.1), SendSemicircles(8.0), 1e25f, 18, 0xFFFFFFFF};
    const Waypoint home{"HOME", "", SendSemicircles(47.376), SendSemicircles(8.541), 408.5f, 18, 0xFFFFFFFF};

    AddCache(doc, "GC1ABC", 3);
    UseUnit(*FindUnit("modern"), Data{{cache, near, home}, {}, {}});
    doc.OnReceiveFromGPS();
    std::vector<std::string> names;
    for (int i = 0; i < doc.WaypointGetCount(); ++i)
        names.push_back(U8(doc.WaypointGetInFilteredArray(i)->m_strGPSName));
    // Sorted, so the check does not depend on the order in which the document holds the waypoints.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GC1ABD", "HOME"}));
    // The dropped waypoint did not become a second cache either.
    EXPECT_EQ(doc.GeocacheGetCount(), 1);
    EXPECT_TRUE(questions.empty()) << "no cache found or not found";

    // Found (1) and not found (2) caches of the document are counted, received or not; the
    // one-kind commands never ask.
    AddCache(doc, "GC2", 1);
    AddCache(doc, "GC3", 1);
    AddCache(doc, "GC4", 2);
    UseUnit(*FindUnit("modern"), Data());
    doc.OnReceiveFromGPS();
    ASSERT_EQ(questions.size(), 1u);
    // The document holds four caches by now. GC1ABC has status 3 and counts for neither number,
    // which leaves two found and one not found.
    EXPECT_EQ(questions[0], "Found Geocaches: 2\r\nDidn't Find: 1\r\nDo you want to log these geocaches now?");
    UseUnit(*FindUnit("modern"), Data());
    reports.clear();
    doc.OnReceiveWaypointsFromGPS();
    // The found caches are still there, so a question would have raised this count to two.
    EXPECT_EQ(questions.size(), 1u);
}
