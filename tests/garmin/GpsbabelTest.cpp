// GPSBabel as a second host of the simulated unit: what it downloads is what the program
// receives, and what it uploads matches the program's upload but for what the layouts fix
// differently.
#include "GarminDocumentFixture.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"

#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

using namespace garminsim;
namespace fs = std::filesystem;

namespace {

// The shell ends with 127 when it cannot find the program, so a missing gpsbabel and one that
// fails both give a non-zero status.
bool HaveGpsbabel()
{
    return std::system("gpsbabel -V > /dev/null 2>&1") == 0;
}

// gpsbabel under a time-out, so that it ends whatever the unit does.
int RunGpsbabel(const std::string& strArguments)
{
    // When the 60 seconds run out, timeout ends with a status of its own that is not 0, so a hung
    // transfer fails the caller's check instead of blocking the run.
    const std::string strCommand = "timeout 60 gpsbabel " + strArguments + " > /dev/null 2>&1";
    return std::system(strCommand.c_str());
}

struct GpsbabelPoint
{
    std::string strKind; // wpt, rtept, trkpt
    double dLat;
    double dLon;
    std::string strName;
};

// Returns the points in the order of the file, which the comparisons by index rely on. It is a
// pattern match and not an XML parser: lat must come first, lon second, with no further attribute,
// and a point closed within its own tag is not found.
std::vector<GpsbabelPoint> ReadGpx(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<GpsbabelPoint> points;
    // The class [\s\S] is used because a dot does not match line ends. The lazy repeat stops at
    // the first closing tag, and \1 requires that tag to be of the same kind as the opening one.
    const std::regex point("<(wpt|rtept|trkpt) lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\">([\\s\\S]*?)</\\1>");
    const std::regex name("<name>([^<]*)</name>");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), point); it != std::sregex_iterator(); ++it) {
        std::smatch n;
        // A named copy, because the match n keeps iterators into the string it searched.
        const std::string body = (*it)[4];
        points.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3]),
                          std::regex_search(body, n, name) ? std::string(n[1]) : std::string()});
    }
    return points;
}

class GpsbabelTest : public GarminDocumentFixture
{
protected:
    // A skip or a fatal failure in SetUp keeps the test body from running. On a build server a
    // missing tool counts as a failure, since skipped tests there would go unnoticed.
    void SetUp() override
    {
        GarminDocumentFixture::SetUp();
        if (!HaveGpsbabel()) {
            if (std::getenv("CI"))
                FAIL() << "gpsbabel is missing (tools/install-deps.sh installs it)";
            GTEST_SKIP() << "gpsbabel is not installed";
        }
    }
};

// One step of the unit's position format in degrees, about 0.000000084. A whole half circle of 180
// degrees is 2^31 steps, hence 11930464.71 steps a degree.
constexpr double kSemicircle = 1.0 / 11930464.71;

} // namespace

TEST_F(GpsbabelTest, WhatGpsbabelDownloadsIsWhatTheSimulatorHoldsAndWhatTheProgramReceives)
{
    // Both units hold the same data and differ in whether records are padded, so the same
    // expectations must hold for each.
    for (const char* pszUnit : {"modern", "modern-packed"}) {
        const Data data = SmallData();
        UseUnit(*FindUnit(pszUnit), data);
        const fs::path out = fs::path(AfxTestTempDir()) / "gpsbabel-download.gpx";
        // Without this, a run that wrote nothing could be judged by the file of the round before.
        fs::remove(out);
        ASSERT_EQ(RunGpsbabel("-w -r -t -i garmin -f " + line->SlavePath() + " -o gpx -F " + out.string()), 0)
            << pszUnit;
        const std::vector<GpsbabelPoint> points = ReadGpx(out);
        // Built in the order waypoints, route points, track points, as the file is expected to
        // list them. SmallData gives 4, 3 and 9 of them, 16 in all.
        std::vector<GpsbabelPoint> expected;
        for (const auto& w : data.waypoints)
            expected.push_back({"wpt", w.nLat / 11930464.71, w.nLon / 11930464.71, w.strName});
        for (const auto& r : data.routes)
            for (const auto& w : r.points)
                expected.push_back({"rtept", w.nLat / 11930464.71, w.nLon / 11930464.71, w.strName});
        for (const auto& t : data.tracks)
            for (const auto& p : t.points)
                expected.push_back({"trkpt", p.nLat / 11930464.71, p.nLon / 11930464.71, ""});
        ASSERT_EQ(points.size(), expected.size()) << pszUnit;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].strKind, expected[i].strKind) << i;
            // The file holds rounded decimals, so a position may be off by one step and no more.
            EXPECT_NEAR(points[i].dLat, expected[i].dLat, kSemicircle) << pszUnit << " " << i;
            EXPECT_NEAR(points[i].dLon, expected[i].dLon, kSemicircle) << pszUnit << " " << i;
            EXPECT_EQ(points[i].strName, expected[i].strName) << i;
        }

        // The program's receive from the same unit: the same objects, but for the factory waypoint.
        doc.OnReceiveFromGPS();
        // The text after the check is evaluated just when the check fails, and then reports has a
        // first entry.
        ASSERT_TRUE(reports.empty()) << pszUnit << ": " << U8(reports[0].strMessage);
        std::vector<GpsbabelPoint> received;
        for (int i = 0; i < doc.WaypointGetCount(); ++i) {
            CWaypoint* p = doc.WaypointGetInFilteredArray(i);
            received.push_back({"wpt", p->GetLatitude(), p->GetLongitude(), U8(p->m_strGPSName)});
        }
        // The unit's own entry named GARMIN is among the points GPSBabel downloads but not among
        // those the program keeps, so it is taken out before the sizes are compared.
        std::vector<GpsbabelPoint> fromGpsbabel;
        for (const GpsbabelPoint& p : points)
            if (p.strKind == "wpt" && p.strName != "GARMIN")
                fromGpsbabel.push_back(p);
        ASSERT_EQ(received.size(), fromGpsbabel.size()) << pszUnit;
        for (size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(received[i].strName, fromGpsbabel[i].strName) << i;
            // Twice the step, since both sides come from separate conversions that may each be off
            // by one.
            EXPECT_NEAR(received[i].dLat, fromGpsbabel[i].dLat, 2 * kSemicircle) << i;
            EXPECT_NEAR(received[i].dLon, fromGpsbabel[i].dLon, 2 * kSemicircle) << i;
        }
        // Points are compared as a sum and not track by track, because the program may divide a
        // track that GPSBabel leaves whole.
        int nTrackPoints = 0;
        for (int i = 0; i < doc.TrackGetCount(); ++i)
            nTrackPoints += doc.GetTrackInFilteredArray(i)->GetPointCount();
        EXPECT_EQ(nTrackPoints, std::count_if(points.begin(), points.end(),
                                              [](const GpsbabelPoint& p) { return p.strKind == "trkpt"; }));
        ASSERT_EQ(doc.RouteGetCount(), 1);
        // The route has three points, and GetLegCount is expected to give that number.
        EXPECT_EQ(doc.GetRouteInFilteredArray(0)->GetLegCount(), 3);
        // Takes the received objects back, so that the counts of the next unit are not mixed with
        // these.
        doc.OnUndo();
        reports.clear();
    }
}

TEST_F(GpsbabelTest, GpsbabelsUploadMatchesTheProgramsButForWhatTheLayoutsFixDifferently)
{
    const fs::path fixture = fs::path(AfxTestTempDir()) / "gpsbabel-upload.gpx";
    std::ofstream(fixture) << kTrip;
    // GPSBabel's upload, one kind a run as a user would.
    UseUnit(*FindUnit("modern"), Data());
    // Three sessions with the same simulated unit. It appends what it receives, so the list read
    // below holds the waypoints, then the route, then the tracks.
    for (const char* pszKind : {"-w", "-r", "-t"})
        ASSERT_EQ(
            RunGpsbabel(std::string(pszKind) + " -i gpx -f " + fixture.string() + " -o garmin -F " + line->SlavePath()),
            0)
            << pszKind;
    // A copy, needed because the simulated unit is replaced before the program's turn.
    const std::vector<Packet> theirs = sim->Uploads();
    // The program's.
    app.SetGPSReceiver(nullptr);
    // A fresh unit without data, so its uploads are the program's alone.
    UseUnit(*FindUnit("modern"), Data());
    LoadTrip();
    doc.OnSendToGPS();
    ASSERT_TRUE(reports.empty()) << U8(reports[0].strMessage);
    const std::vector<Packet> ours = sim->Uploads();

    // Packet ids in order, links and counts left aside: the differences of the table below.
    auto records = [](const std::vector<Packet>& packets) {
        std::vector<Packet> out;
        for (const Packet& p : packets)
            if (p.nId != kGarminPidRteLnkData && p.nId != kGarminPidRecords && p.nId != kGarminPidXferCmplt)
                out.push_back(p);
        return out;
    };
    // From here a is the program's side and b is GPSBabel's, in every comparison of the loop.
    const std::vector<Packet> a = records(ours), b = records(theirs);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Fatal, as the decoders below are chosen by the id of the program's packet and would
        // misread a different record on the other side.
        ASSERT_EQ(a[i].nId, b[i].nId) << i;
        const int nId = a[i].nId;
        if (nId == kGarminPidWptData || nId == kGarminPidRteWptData) {
            GarminWaypointRecord x, y;
            ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D110, a[i].data.data(), static_cast<int>(a[i].data.size()), x), 0);
            ASSERT_EQ(DecodeGarminWaypoint(GARMIN_D110, b[i].data.data(), static_cast<int>(b[i].data.size()), y), 0);
            EXPECT_EQ(x.strName, y.strName) << i;
            // One step of tolerance: both programs turn the same decimal degrees into whole steps
            // and may round differently.
            EXPECT_NEAR(x.nLatitude, y.nLatitude, 1) << i;
            EXPECT_NEAR(x.nLongitude, y.nLongitude, 1) << i;
            EXPECT_EQ(x.fAltitude, y.fAltitude) << i;
            // GPSBabel gives a waypoint without comment its name as comment, and route points no time.
            if (nId == kGarminPidWptData) {
                EXPECT_EQ(x.nTime, y.nTime) << i;
                EXPECT_EQ(x.strComment.empty() ? x.strName : x.strComment, y.strComment) << i;
            } else {
                EXPECT_EQ(x.strComment, y.strComment) << i;
            }
        } else if (nId == kGarminPidRteHdr) {
            GarminRouteHeaderRecord x, y;
            ASSERT_EQ(DecodeGarminRouteHeader(GARMIN_D202, a[i].data.data(), static_cast<int>(a[i].data.size()), x), 0);
            ASSERT_EQ(DecodeGarminRouteHeader(GARMIN_D202, b[i].data.data(), static_cast<int>(b[i].data.size()), y), 0);
            EXPECT_EQ(x.strName, y.strName);
        } else if (nId == kGarminPidTrkHdr) {
            GarminTrackHeaderRecord x, y;
            ASSERT_EQ(DecodeGarminTrackHeader(GARMIN_D310, a[i].data.data(), static_cast<int>(a[i].data.size()), x), 0);
            ASSERT_EQ(DecodeGarminTrackHeader(GARMIN_D310, b[i].data.data(), static_cast<int>(b[i].data.size()), y), 0);
            EXPECT_EQ(x.strName, y.strName);
        } else if (nId == kGarminPidTrkData) {
            GarminTrackPointRecord x, y;
            ASSERT_EQ(DecodeGarminTrackPoint(GARMIN_D301, a[i].data.data(), static_cast<int>(a[i].data.size()), x), 0);
            ASSERT_EQ(DecodeGarminTrackPoint(GARMIN_D301, b[i].data.data(), static_cast<int>(b[i].data.size()), y), 0);
            EXPECT_NEAR(x.nLatitude, y.nLatitude, 1) << i;
            EXPECT_NEAR(x.nLongitude, y.nLongitude, 1) << i;
            EXPECT_EQ(x.nTime, y.nTime) << i;
            EXPECT_EQ(x.fAltitude, y.fAltitude) << i;
            EXPECT_EQ(x.bNewTrack, y.bNewTrack) << i;
        }
    }

    // Where the two differ, as the layouts of each are fixed.
    auto first = [](const std::vector<Packet>& packets, int nId, int nNth = 0) -> const Bytes& {
        static const Bytes none;
        for (const Packet& p : packets)
            if (p.nId == nId && nNth-- == 0)
                return p.data;
        return none;
    };
    // The 16-bit number in the nNth Records packet, low byte first, or -1 if there is none or it
    // is too short. Index 1 is the second transfer, the route, as the waypoints come first.
    auto count = [](const std::vector<Packet>& packets, int nNth) {
        for (const Packet& p : packets)
            if (p.nId == kGarminPidRecords && nNth-- == 0)
                return p.data.size() >= 2 ? p.data[0] | (p.data[1] << 8) : -1;
        return -1;
    };
    auto links = [](const std::vector<Packet>& packets) {
        std::vector<size_t> sizes;
        for (const Packet& p : packets)
            if (p.nId == kGarminPidRteLnkData)
                sizes.push_back(p.data.size());
        return sizes;
    };
    auto lastXfer = [](const std::vector<Packet>& packets) {
        return HexOf(packets.back().nId == kGarminPidXferCmplt ? packets.back().data : Bytes());
    };
    const Bytes &ourWpt = first(ours, kGarminPidWptData), &theirWpt = first(theirs, kGarminPidWptData);
    float ourDist, theirDist;
    // Copied rather than cast, since offset 40 of a byte vector need not suit a float. The table
    // then asks for more than 1e24 instead of equality, because 1e25 has no exact float form.
    std::memcpy(&ourDist, ourWpt.data() + 40, 4);
    std::memcpy(&theirDist, theirWpt.data() + 40, 4);
    const struct
    {
        const char* pszWhat;
        std::string strOurs;
        std::string strTheirs;
    } differences[] = {
        {"Records before a route", std::to_string(count(ours, 1)), std::to_string(count(theirs, 1))},
        {"D210 links", std::to_string(links(ours).size()) + "x" + std::to_string(links(ours).at(0)),
         std::to_string(links(theirs).size()) + "x" + std::to_string(links(theirs).at(0))},
        {"D202 header size", std::to_string(first(ours, kGarminPidRteHdr).size()),
         std::to_string(first(theirs, kGarminPidRteHdr).size())},
        {"D310 header size and dspl",
         std::to_string(first(ours, kGarminPidTrkHdr).size()) + "/" + std::to_string(first(ours, kGarminPidTrkHdr)[0]),
         std::to_string(first(theirs, kGarminPidTrkHdr).size()) + "/" +
             std::to_string(first(theirs, kGarminPidTrkHdr)[0])},
        {"Xfer_Cmplt after tracks", lastXfer(ours), lastXfer(theirs)},
        {"D301 size", std::to_string(first(ours, kGarminPidTrkData).size()),
         std::to_string(first(theirs, kGarminPidTrkData).size())},
        {"D110 dist", ourDist > 1e24f ? "1e25" : "other", theirDist == 0 ? "0" : "other"},
        {"D110 dspl_color", std::to_string(ourWpt[2]), std::to_string(theirWpt[2])},
        {"D110 state and cc", HexOf(Bytes(ourWpt.begin() + 44, ourWpt.begin() + 48)),
         HexOf(Bytes(theirWpt.begin() + 44, theirWpt.begin() + 48))},
        {"route point class", std::to_string(first(ours, kGarminPidRteWptData)[1]),
         std::to_string(first(theirs, kGarminPidRteWptData)[1])},
        {"route point time",
         HexOf(Bytes(first(ours, kGarminPidRteWptData).begin() + 56, first(ours, kGarminPidRteWptData).begin() + 60)),
         HexOf(Bytes(first(theirs, kGarminPidRteWptData).begin() + 56,
                     first(theirs, kGarminPidRteWptData).begin() + 60))},
    };
    // Row i belongs to row i of differences, so a row must be added or moved in both. The sizes of
    // D301 show the padding: five 4-byte fields and a flag make 21 bytes, which the program fills
    // up to 24.
    const std::pair<std::string, std::string> expected[] = {
        {"3", "6"},
        {"3x54", "1x21"},
        {"20", "8"},
        {"53/1", "7/0"},
        {"07 00", "06 00"},
        {"24", "21"},
        {"1e25", "0"},
        {"31", "127"},
        {"20 20 20 20", "00 00 00 00"},
        {"0", "128"},
        {"00 7E FD 15", "FF FF FF FF"},
    };
    for (size_t i = 0; i < std::size(differences); ++i) {
        EXPECT_EQ(differences[i].strOurs, expected[i].first) << differences[i].pszWhat;
        EXPECT_EQ(differences[i].strTheirs, expected[i].second) << differences[i].pszWhat;
    }
}
