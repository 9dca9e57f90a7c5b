// The GPX reader over the real SAX reader: root and namespace checks with their texts,
// required attributes, coordinates, core GPX elements of 1.0 and 1.1 files, type
// derivation, route points merged into the document, receiver-file mode, the error
// handler's texts, refused DOCTYPEs, and the unknown-namespace report.

#include "common/LoopbackHttpServer.h"
#include "fileformats/GPXNamespaces.h"
#include "fileformats/GPXReaderSupport.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "objects/FileInfo.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace gpxtest;

// Gives null for an empty list, so callers can ASSERT_NE before they dereference. The waypoint
// still belongs to the Read, whose destructor deletes it; the pointer must not outlive that Read
// or be deleted by the test.
CWaypoint* First(CTypedPtrList<CPtrList, CWaypoint*>& list)
{
    return list.IsEmpty() ? nullptr : list.GetHead();
}

// Both rows are well-formed XML, so the failure comes from the check of the root's name and
// namespace. The texts stop at ": line " because the position that follows depends on the parser
// and is not pinned here.
TEST(GPXReaderRoot, RootChecksGiveTheirTextsAndEndTheReading)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"no namespace", "<?xml version=\"1.0\"?><gpx version=\"1.1\"/>",
         "The root element of this file is <gpx> in namespace . Was expecting <gpx> in the correct GPX namespace. "
         "This is not a valid GPX file.: line "},
        {"other root in GPX namespace", "<?xml version=\"1.0\"?><loc xmlns=\"" + kGPX11 + "\"/>",
         "The root element of this file is <loc>. Was expecting <gpx>. This is not a GPX file.: line "},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(c.text, read, doc);
        EXPECT_FALSE(read.bSuccess) << c.name;
        // bSuccess is what the handler reports, while bParsed is set only after parse() has
        // returned. Both false means the handler also stopped the parser, which left parse() by an
        // exception.
        EXPECT_FALSE(read.bParsed) << c.name;
        // rfind with start position 0 can match only at the very beginning, so a result of 0 means
        // "starts with" and any other place gives npos.
        EXPECT_EQ(U8(read.strError).rfind(c.error, 0), 0u) << c.name << ": " << U8(read.strError);
    }
}

// Warnings do not fail the read: each row still expects bSuccess. The whole text is compared, so
// the order of the warnings and the CRLF after each one are fixed too.
TEST(GPXReaderRoot, WarningsForMissingRootAttributesAndUndeclaredNamespaces)
{
    struct Case
    {
        const char* name;
        // Passed in place of Gpx()'s default root attributes. In the odd row the list holds one
        // namespace and one location and then a trailing space; that space alone makes the count
        // odd. In the last row gpxx is bound by xmlns but has no pair in xsi:schemaLocation.
        std::string attributes;
        std::string warnings;
    } cases[] = {
        {"nothing", "",
         "GPX creator attribute is empty.\r\nGPX version attribute is empty.\r\n"
         "xsi:schemaLocation attribute is empty.\r\n"},
        {"odd schema location",
         "creator=\"c\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"" +
             kGPX11 + " " + kGPX11 + "/gpx.xsd \"",
         "This GPX file has an invalid xsi:schemaLocation (odd number of entries).\r\n"},
        {"declared but not listed",
         "creator=\"c\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" xsi:schemaLocation=\"" +
             kGPX11 + " " + kGPX11 + "/gpx.xsd\"",
         "This GPX file references namespace http://www.garmin.com/xmlschemas/GpxExtensions/v3, which is not "
         "properly declared in xsi:schemaLocation.\r\n"},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("", c.attributes), read, doc);
        EXPECT_TRUE(read.bSuccess) << c.name << U8(read.strError);
        EXPECT_EQ(U8(read.strWarnings), c.warnings) << c.name;
    }
}

// The creator "Test" comes from Gpx()'s default root attributes and must reach two places: the
// caller's string and the document's file information.
TEST(GPXReaderRoot, CreatorGoesToCallerAndFileInformation)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<metadata><name>N</name><time>2024-05-01T10:00:00Z</time></metadata>"), read, doc);
    EXPECT_TRUE(read.bSuccess);
    EXPECT_EQ(U8(read.strCreator), "Test");
    EXPECT_EQ(U8(doc.m_fileInfo.m_strCreator), "Test");
    EXPECT_EQ(U8(doc.m_fileInfo.m_strName), "N");
    // Times are seconds since 1970 in UTC: midnight of 2024-05-01 is 1714521600, and ten hours add
    // 36000, which gives 1714557600. Other tests reuse this value.
    EXPECT_DOUBLE_EQ(doc.m_fileInfo.m_dTime, 1714557600.0);
}

// One bad waypoint ends the whole read instead of being skipped. ReadGPX gets a valid waypoint
// right after the bad one, so the empty list at the end shows that nothing after the error was
// read.
TEST(GPXReaderAttributes, MissingEmptyAndBadCoordinatesEndTheReading)
{
    struct Case
    {
        const char* name;
        std::string wpt;
        // Searched for anywhere in the error text, not only at its start. The value itself appears
        // in the message: 91 is printed with five decimals as "91.00000,", and "abc" appears as
        // "nan".
        const char* errorStart;
    } cases[] = {
        {"no lon", "<wpt lat=\"1\"/>", "A required attribute lon for wpt in gpx was not found."},
        {"empty lat", "<wpt lat=\"\" lon=\"1\"/>", "A required attribute lat for wpt in gpx was empty."},
        {"out of range", "<wpt lat=\"91\" lon=\"1\"/>", "91.00000,"},
        {"not a number", "<wpt lat=\"abc\" lon=\"1\"/>", "nan"},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(c.wpt + "<wpt lat=\"2\" lon=\"2\"/>"), read, doc);
        EXPECT_FALSE(read.bSuccess) << c.name;
        EXPECT_FALSE(read.bParsed) << c.name;
        EXPECT_NE(U8(read.strError).find(c.errorStart), std::string::npos) << c.name << ": " << U8(read.strError);
        EXPECT_TRUE(read.waypoints.IsEmpty()) << c.name;
    }
}

TEST(GPXReaderAttributes, LongAttributeIsReadWhole)
{
    CTerraDoc doc;
    Read read;
    // The length is chosen so that a copy into a shorter fixed buffer would show up as a cut
    // string in the comparison below.
    const std::string creator(300, 'x');
    ReadGPX(Gpx("", "creator=\"" + creator + "\" version=\"1.1\""), read, doc);
    EXPECT_EQ(U8(read.strCreator), creator);
}

// One body is read in both namespaces and must give the same fields. The name element feeds two of
// them, the label and m_strGPSName, so a change to either path shows here.
TEST(GPXReaderElements, WaypointFieldsOfBothVersions)
{
    for (const std::string& ns : {kGPX11, kGPX10}) {
        // The version attribute has to follow the namespace, or the file would claim one version
        // and use the elements of the other.
        const std::string version = ns == kGPX11 ? "1.1" : "1.0";
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<wpt lat=\"47.5\" lon=\"-122.25\"><ele>12.5</ele><time>2024-05-01T12:00:00+02:00</time>"
                    "<name>Home</name><cmt>C</cmt><desc>D</desc><type>Camp</type></wpt>",
                    "creator=\"t\" version=\"" + version + "\"", ns),
                read, doc);
        ASSERT_TRUE(read.bSuccess) << U8(read.strError);
        CWaypoint* w = First(read.waypoints);
        ASSERT_NE(w, nullptr);
        EXPECT_DOUBLE_EQ(w->m_dLatitude, 47.5);
        EXPECT_DOUBLE_EQ(w->m_dLongitude, -122.25);
        EXPECT_FLOAT_EQ(w->m_fElevation, 12.5f);
        // 12:00 at offset +02:00 is 10:00 UTC, hence the same 1714557600 as for a time written
        // with Z.
        EXPECT_DOUBLE_EQ(w->m_dCreatedTime, 1714557600.0);
        EXPECT_EQ(U8(w->GetLabel()), "Home");
        EXPECT_EQ(U8(w->m_strGPSName), "Home");
        EXPECT_EQ(U8(w->m_strGPSComment), "C");
        EXPECT_EQ(U8(w->m_strDescription), "D");
        EXPECT_EQ(U8(w->GetType()), "Camp");
    }
}

// A leading number is enough: "3.5m" reads as 3.5 and the rest is ignored. Empty text or text that
// starts with a letter gives kNoValue, not 0, since 0 is a real elevation. The sentinel is cast to
// float because that is how the waypoint stores its elevation.
TEST(GPXReaderElements, ElevationWithoutNumberIsNoElevation)
{
    struct Case
    {
        const char* ele;
        float expected;
    } cases[] = {{"", static_cast<float>(kNoValue)}, {"x1", static_cast<float>(kNoValue)}, {"3.5m", 3.5f}};
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(std::string("<wpt lat=\"1\" lon=\"1\"><ele>") + c.ele + "</ele></wpt>"), read, doc);
        ASSERT_NE(First(read.waypoints), nullptr);
        EXPECT_FLOAT_EQ(First(read.waypoints)->m_fElevation, c.expected) << c.ele;
    }
}

// The waypoint carries no time of its own, so it takes the one from metadata, which stands earlier
// in the text. The .250 checks that fractions of a second survive the hand-over.
TEST(GPXReaderElements, WaypointWithoutTypeOrSymbolIsWaypointAndTakesFileTime)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<metadata><time>2024-05-01T10:00:00.250Z</time></metadata><wpt lat=\"1\" lon=\"1\"/>"), read, doc);
    CWaypoint* w = First(read.waypoints);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(U8(w->GetType()), "Waypoint");
    EXPECT_DOUBLE_EQ(w->m_dCreatedTime, 1714557600.25);
}

// Several link elements are nested at different depths, and each must land on the object that
// encloses it. The author's link goes to m_authorLink and not into the file's list, which is why
// that list holds exactly one entry.
TEST(GPXReaderElements, LinksGoToTheirObjectsAndPhotoLinkChildrenNowhere)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<metadata><link href=\"http://a.example/\"><text>A</text></link>"
                "<author><name>Me</name><link href=\"http://me.example/\"><text>M</text></link></author></metadata>"
                "<wpt lat=\"1\" lon=\"1\"><link href=\"http://w.example/\"><text>W</text><type>text/html</type></link>"
                "<link href=\"\"><type>image/jpeg</type></link></wpt>"
                "<trk><link href=\"http://t.example/\"/><trkseg><trkpt lat=\"1\" lon=\"1\">"
                "<link href=\"http://p.example/\"/></trkpt></trkseg></trk>"),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    ASSERT_EQ(doc.m_fileInfo.m_links.GetCount(), 1);
    EXPECT_EQ(U8(doc.m_fileInfo.m_links.GetHead()->m_strText), "A");
    EXPECT_EQ(U8(doc.m_fileInfo.m_authorLink.m_strHref), "http://me.example/");
    EXPECT_EQ(U8(doc.m_fileInfo.m_strAuthorName), "Me");
    CWaypoint* w = First(read.waypoints);
    ASSERT_NE(w, nullptr);
    // Two links stand in the waypoint, but the one with an empty href adds nothing to the list.
    ASSERT_EQ(w->GetLinks().GetCount(), 1);
    EXPECT_EQ(U8(w->GetLinks().GetHead()->m_strText), "W");
    EXPECT_EQ(U8(w->GetLinks().GetHead()->m_strType), "text/html");
    // The empty link's type stays away from the waypoint.
    EXPECT_EQ(U8(w->GetType()), "Waypoint");
    ASSERT_EQ(read.tracks.GetCount(), 1);
    // The track and its point both have a link, yet the track ends up with one: a point's link is
    // not added to the track around it.
    EXPECT_EQ(read.tracks.GetHead()->GetLinks().GetCount(), 1);
}

// In 1.0 files url and urlname are separate sibling elements, which the reader joins into one
// link: url becomes the href and urlname the text. The file-level pair and the track's pair must
// not mix, so each side is checked for a count of one.
TEST(GPXReaderElements, GPX10UrlsOfRoutesAndTracksBecomeLinks)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<url>http://f.example/</url><urlname>F</urlname>"
                "<trk><name>T</name><url>http://t.example/</url><urlname>TN</urlname>"
                "<trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>",
                "creator=\"c\" version=\"1.0\"", kGPX10),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    ASSERT_EQ(doc.m_fileInfo.m_links.GetCount(), 1);
    EXPECT_EQ(U8(doc.m_fileInfo.m_links.GetHead()->m_strHref), "http://f.example/");
    ASSERT_EQ(read.tracks.GetCount(), 1);
    ASSERT_EQ(read.tracks.GetHead()->GetLinks().GetCount(), 1);
    EXPECT_EQ(U8(read.tracks.GetHead()->GetLinks().GetHead()->m_strText), "TN");
}

TEST(GPXReaderElements, ForeignTopLevelElementFailsIn11AndIsPassedOverIn10)
{
    // The valid waypoint after the foreign element tells the two versions apart: in 1.0 it must
    // still be read, which shows that the element was skipped and the parse went on.
    const std::string foreign = "<x:thing xmlns:x=\"urn:other\"/><wpt lat=\"1\" lon=\"1\"/>";
    {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(foreign), read, doc);
        EXPECT_FALSE(read.bSuccess);
        EXPECT_EQ(U8(read.strError)
                      .find("Found invalid element <thing> in namespace urn:other in the top level of "
                            "the document. This is not a valid GPX file.: line "),
                  0u)
            << U8(read.strError);
    }
    {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(foreign, "creator=\"c\" version=\"1.0\"", kGPX10), read, doc);
        EXPECT_TRUE(read.bSuccess) << U8(read.strError);
        EXPECT_EQ(read.waypoints.GetCount(), 1);
    }
}

TEST(GPXReaderElements, TrackSegmentsPointsAndTypes)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<trk><name>T</name><trkseg><trkpt lat=\"1\" lon=\"1\"><ele>5</ele>"
                "<time>2024-05-01T10:00:00Z</time></trkpt><trkpt lat=\"1.1\" lon=\"1\"/></trkseg>"
                "<trkseg><trkpt lat=\"1.2\" lon=\"1\"/></trkseg></trk>"
                "<trk><type>Bike</type><trkseg/></trk><trk/>"),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    // The empty segment's track has no points and is not kept; the track without one neither.
    ASSERT_EQ(read.tracks.GetCount(), 1);
    CTrack* t = read.tracks.GetHead();
    EXPECT_EQ(U8(t->GetLabel()), "T");
    // The track has no type element, so this is the type the reader gives by default.
    EXPECT_EQ(U8(t->GetType()), "GPS Tracklog");
    EXPECT_EQ(t->GetSegmentCount(), 2);
    // GetFirstPoint returns the base type, so the cast is needed to reach the track point's time.
    // A null result stays null through the cast and is caught by the next check.
    auto* p = static_cast<CTrackpoint*>(t->GetFirstPoint(__LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->m_fElevation, 5.0f);
    EXPECT_DOUBLE_EQ(p->GetTime(), 1714557600.0);
}

// Parsing takes the longest leading number and drops what follows: "7.5.3" gives 7.5, "1e" gives
// 1, and "0x10" gives 0 because reading stops at the x. Leading blanks and a plus sign are
// allowed. A change to a fast path for short decimals must keep these results.
TEST(GPXReaderElements, TrackPointNumbersReadAsTheirNearestDoubles)
{
    struct Case
    {
        const char* lat;
        const char* ele;
        double expectedLatitude;
        // The literals carry an f because the elevation is stored as a float: 599.9 as a double
        // would not compare equal to the stored value.
        float expectedElevation;
    } cases[] = {
        {"45.0999990", "599.9", 45.0999990, 599.9f},
        {" \t+7.25", "+12", 7.25, 12.0f},
        {"-0.000001", "1e2", -0.000001, 100.0f},
        {"12.5abc", "3.5 m", 12.5, 3.5f},
        {"45.5\xc3\xa9", "\n 8\n", 45.5, 8.0f},
        // Longer than the usual number, so it is not copied where short ones are.
        {"1.00000000000000000000000000000000000000000000000000000000000000000000000000001", "-0.5", 1.0, -0.5f},
        // Around the short plain decimals: 15 digits and more, leading zeros, no digit on one
        // side of the point, a second point, exponents, a negative zero.
        {"89.9999999999999", "500.1", 89.9999999999999, 500.1f},
        {"1.2345678901234567", "4.", 1.2345678901234567, 4.0f},
        {"00000000000000000012.5", ".5", 12.5, 0.5f},
        {"-.5", "7.5.3", -0.5, 7.5f},
        {"7.25E1", "7.5x", 72.5, 7.5f},
        {"1e", "0x10", 1.0, 0.0f},
        {"-0", "12.5e-1", -0.0, 1.25f},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(std::string("<trk><trkseg><trkpt lat=\"") + c.lat + "\" lon=\"2\"><ele>" + c.ele +
                    "</ele></trkpt></trkseg></trk>"),
                read, doc);
        ASSERT_TRUE(read.bSuccess) << c.lat << ": " << U8(read.strError);
        ASSERT_EQ(read.tracks.GetCount(), 1) << c.lat;
        auto* p = static_cast<CTrackpoint*>(read.tracks.GetHead()->GetFirstPoint(__LINE__));
        ASSERT_NE(p, nullptr) << c.lat;
        // EXPECT_EQ is deliberate here: EXPECT_DOUBLE_EQ would accept a result a few units in the
        // last place away, and the rule is the exact nearest double.
        EXPECT_EQ(p->m_dLatitude, c.expectedLatitude) << c.lat;
        // -0.0 and 0.0 compare equal, so the sign bit is checked on its own; the row "-0" depends
        // on it.
        EXPECT_EQ(std::signbit(p->m_dLatitude), std::signbit(c.expectedLatitude)) << c.lat;
        EXPECT_EQ(p->m_dLongitude, 2.0) << c.lat;
        EXPECT_EQ(p->m_fElevation, c.expectedElevation) << c.lat;
    }
}

// The first route point has the position and name of a waypoint already in the document and must
// reuse it; the second matches nothing and becomes a new document waypoint. That gives two
// waypoints in the document, not three, and none in the caller's list. The empty rte yields no
// route.
TEST(GPXReaderRoutes, RoutePointsMergeWithDocumentWaypoints)
{
    CTerraDoc doc;
    auto* pExisting =
        new CWaypoint(10.0, 20.0, 0.0f, kNoValue, -1, CString(), _T("A"), CString(), CString(), CString());
    CTypedPtrList<CPtrList, CWaypoint*> existing;
    existing.AddTail(pExisting);
    // Has to be open before WaypointAddList, which needs its token. The same token goes to
    // ReadGPX, so that the waypoints the reader adds to the document belong to this command. Being
    // declared after the document, the command is destroyed before it.
    CCommandTransaction command(&doc, 4802);
    doc.WaypointAddList(__LINE__, &existing, command.GetToken());
    {
        // Kept in a block of its own so that it is destroyed while the document still exists: its
        // destructor unlinks the route from waypoints that the document holds.
        Read read;
        ReadGPX(Gpx("<rte><name>R</name><rtept lat=\"10\" lon=\"20\"><name>A</name></rtept>"
                    "<rtept lat=\"11\" lon=\"21\"><name>B</name></rtept></rte><rte/>"),
                read, doc, Options(), command.GetToken());
        ASSERT_TRUE(read.bSuccess) << U8(read.strError);
        ASSERT_EQ(read.routes.GetCount(), 1);
        CRoute* r = read.routes.GetHead();
        ASSERT_EQ(r->GetLegCount(), 2);
        // Compares pointers, not values: the leg must use the existing object itself, not an equal
        // copy.
        EXPECT_EQ(r->GetLeg(0)->GetWaypoint(), pExisting);
        EXPECT_EQ(doc.m_pWaypointList->GetCount(), 2);
        EXPECT_TRUE(read.waypoints.IsEmpty());
    }
}

// With bKeepRoutes false the route point lands in the caller's waypoint list and not in the
// document, so no open command is needed and nToken stays 0.
TEST(GPXReaderRoutes, RoutePointsAreWaypointsWhenRoutesAreNotKept)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<rte><rtept lat=\"10\" lon=\"20\"/></rte>"), read, doc, Options{false, false, {}});
    EXPECT_TRUE(read.routes.IsEmpty());
    EXPECT_EQ(read.waypoints.GetCount(), 1);
}

// The names differ from "Garmin Europe" only in letter case or by a trailing 2. Receiver mode
// removes one of the three, so the match is on the exact, whole name. Outside that mode all three
// stay.
TEST(GPXReaderReceiverFile, FactoryWaypointsDroppedOnlyInReceiverMode)
{
    for (bool bReceiver : {false, true}) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<wpt lat=\"1\" lon=\"1\"><name>Garmin Europe</name></wpt>"
                    "<wpt lat=\"1\" lon=\"1\"><name>garmin europe</name></wpt>"
                    "<wpt lat=\"1\" lon=\"1\"><name>Garmin Europe2</name></wpt>"),
                read, doc, Options{true, bReceiver, {}});
        EXPECT_EQ(read.waypoints.GetCount(), bReceiver ? 2 : 3);
    }
}

// The first point is at 10:00:00. A gap of exactly 3600 s keeps one track, and one second more
// starts a second, so the limit itself still belongs to the same track. A point without a time
// gives no gap to measure and does not split.
TEST(GPXReaderReceiverFile, GapsAboveAnHourSplitTracks)
{
    struct Case
    {
        const char* name;
        const char* secondTime;
        int tracks;
    } cases[] = {
        {"3600 s", "2024-05-01T11:00:00Z", 1},
        {"3601 s", "2024-05-01T11:00:01Z", 2},
        {"no time", "", 1},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        // An empty secondTime leaves the time element out altogether; it does not write an empty
        // one.
        const std::string second = *c.secondTime ? std::string("<time>") + c.secondTime + "</time>" : "";
        ReadGPX(Gpx("<trk><name>Day 1</name><trkseg><trkpt lat=\"1\" lon=\"1\"><time>2024-05-01T10:00:00Z</time>"
                    "</trkpt><trkpt lat=\"1.1\" lon=\"1\">" +
                    second + "</trkpt></trkseg></trk>"),
                read, doc, Options{true, true, {}});
        ASSERT_TRUE(read.bSuccess) << U8(read.strError);
        ASSERT_EQ(read.tracks.GetCount(), c.tracks) << c.name;
        if (c.tracks == 2) {
            EXPECT_EQ(U8(read.tracks.GetHead()->GetLabel()), "Day 1");
            // The split-off part carries the original name and ": " as a prefix; what follows is
            // not pinned here. The first part keeps the plain name.
            EXPECT_EQ(U8(read.tracks.GetTail()->GetLabel()).rfind("Day 1: ", 0), 0u)
                << U8(read.tracks.GetTail()->GetLabel());
        }
    }
}

TEST(GPXReaderErrors, ErrorHandlerTexts)
{
    CString strError;
    bool bSuccess = true;
    CSAXErrorHandler handler(&strError, &bSuccess);
    // The handler is on the stack, whereas ReadGPX creates its handlers with new. The reference
    // held here keeps the count from falling to zero through a paired AddRef and Release.
    handler.AddRef();
    handler.error(nullptr, u"first", static_cast<HRESULT>(0x80004005u));
    handler.error(nullptr, u"second", static_cast<HRESULT>(0x80004005u));
    EXPECT_FALSE(bSuccess);
    EXPECT_EQ(U8(strError), "This file contains invalid XML. This file contains invalid XML. first Error (80004005): "
                            "line 0 character 0 second Error (80004005): line 0 character 0");
    // With a text already set, fatalError keeps it, trims its trailing blank and adds only the
    // position; the message and code passed in are dropped. This is where the ": line " after the
    // reader's own texts comes from, as in the root checks.
    strError = _T("Set by the handler. ");
    handler.fatalError(nullptr, u"ignored", static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(U8(strError), "Set by the handler.: line 0 character 0");
    // Emptied so that the next call takes the other path, where fatalError builds the full text
    // from the trimmed message and the code in hexadecimal.
    strError.Empty();
    handler.fatalError(nullptr, u" broken ", static_cast<HRESULT>(0xC00CE558u));
    EXPECT_EQ(U8(strError), "This file contains invalid XML. broken Fatal Error (C00CE558): line 0 character 0");
}

TEST(GPXReaderErrors, DoctypeAndEntitiesAreRefused)
{
    CTerraDoc doc;
    Read read;
    // Written out by hand because Gpx() has no place for a DOCTYPE before the root. The entity is
    // harmless and would expand to "x", so the failure can only come from refusing the construct
    // itself. The text begins with the general sentence, which the error handler uses when no text
    // was set before.
    ReadGPX("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY e \"x\">]><gpx xmlns=\"" + kGPX11 +
                "\" version=\"1.1\"><wpt lat=\"1\" lon=\"1\"><name>&e;</name></wpt></gpx>",
            read, doc);
    EXPECT_FALSE(read.bSuccess);
    EXPECT_EQ(U8(read.strError).rfind("This file contains invalid XML. ", 0), 0u) << U8(read.strError);
    EXPECT_TRUE(read.waypoints.IsEmpty());
}

TEST(GPXReaderErrors, HalfBuiltObjectsAreFreedAndFinishedOnesStay)
{
    CTerraDoc doc;
    Read read;
    // The second trkpt has no lon, so the error strikes while the track and its segment are still
    // open. The waypoint was complete by then and stays in the list; the track is not handed over,
    // although its first point was valid.
    ReadGPX(Gpx("<wpt lat=\"1\" lon=\"1\"/><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"1\"/>"), read, doc);
    EXPECT_FALSE(read.bSuccess);
    EXPECT_EQ(read.waypoints.GetCount(), 1);
    EXPECT_TRUE(read.tracks.IsEmpty());
}

// ---- The unknown-namespace report ----

TEST(GPXReaderSchemaReport, UnknownNamespaceIsReportedOnceWithItsFieldsAndWithoutBlocking)
{
    LoopbackHttpServer server;
    // Reports go out only when this setting is on and a site is set, so the test needs both this
    // line and the next.
    SetSettingInt(_T("Internet"), _T("Connect"), 1);
    SetUnknownSchemaReportSite(AfxUtf8ToString("http://127.0.0.1:" + std::to_string(server.Port())), _T("Q 1.0"));
    const std::string body = "<wpt lat=\"1\" lon=\"1\"/>";
    // The unknown namespace is listed twice with different schemas, and the request must carry the
    // first, one.xsd. The parser turns &amp; into a plain ampersand, which the query then encodes
    // as %26. The root binds no prefix to the namespace, so prefix= stays empty.
    const std::string attributes =
        "creator=\"Me &amp; You\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"" +
        kGPX11 + " " + kGPX11 + "/gpx.xsd urn:unknown:one http://s.example/one.xsd urn:unknown:one x.xsd\"";
    // Two reads with fresh documents must still lead to a single request, so what was reported is
    // remembered beyond one read. The tests here therefore use namespaces of their own; one that
    // was already reported could give no request.
    for (int i = 0; i < 2; ++i) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(body, attributes), read, doc);
        EXPECT_TRUE(read.bSuccess) << U8(read.strError);
        EXPECT_EQ(read.waypoints.GetCount(), 1);
    }
    // Reports are sent beside the parse, so without this wait the list of requests might be looked
    // at before the request has arrived.
    WaitForUnknownSchemaReports();
    const std::vector<std::string> requests = server.Targets();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("/prog/_report-unknown-schema.asp?version=Q%201.0&prefix=&namespace=urn%3Aunknown%3Aone"
                               "&schema=http%3A%2F%2Fs.example%2Fone.xsd&creator=Me%20%26%20You"),
              std::string::npos)
        << requests[0];
    // The site outlives the test. Emptying it keeps later reads in the same process from reporting
    // to a server that is gone.
    SetUnknownSchemaReportSite(CString(), CString());
}

// Each row takes away one of the three conditions for a report and leaves the other two met, so a
// row that sent something would point to the check that failed.
TEST(GPXReaderSchemaReport, NothingIsSentOfflineWithoutASiteOrForKnownNamespaces)
{
    LoopbackHttpServer server;
    const CString strSite = AfxUtf8ToString("http://127.0.0.1:" + std::to_string(server.Port()));
    struct Case
    {
        const char* name;
        int nConnect;
        bool bSite;
        const char* ns;
    } cases[] = {
        {"offline", 0, true, "urn:unknown:offline"},
        {"no site", 1, false, "urn:unknown:nosite"},
        {"known", 1, true, "http://www.garmin.com/xmlschemas/TrackPointExtension/v1"},
    };
    for (const Case& c : cases) {
        SetSettingInt(_T("Internet"), _T("Connect"), c.nConnect);
        SetUnknownSchemaReportSite(c.bSite ? strSite : CString(), _T("Q"));
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("", std::string("creator=\"c\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/"
                                    "XMLSchema-instance\" xsi:schemaLocation=\"") +
                            c.ns + " s.xsd\""),
                read, doc);
        EXPECT_TRUE(read.bSuccess) << c.name;
        // Waits inside the loop so that anything started by this row is done before the next row
        // changes the settings.
        WaitForUnknownSchemaReports();
    }
    EXPECT_TRUE(server.Targets().empty());
    SetSettingInt(_T("Internet"), _T("Connect"), 1);
    SetUnknownSchemaReportSite(CString(), CString());
}

} // namespace

namespace {

using namespace gpxtest;

// A server that takes the connection but answers only when told, so a read that waited for
// the report would still be waiting.
TEST(GPXReaderSchemaReport, ParseCompletesWhileTheServerWithholdsItsAnswer)
{
    // A bare socket is used so that the test decides when to answer. The system completes
    // connections in the listen queue without accept(), so the sender can connect and write its
    // request while nobody serves it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // The port is left at 0, so bind() picks a free one; getsockname() then writes the real port
    // into the same structure for the URL below.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    SetSettingInt(_T("Internet"), _T("Connect"), 1);
    SetUnknownSchemaReportSite(AfxUtf8ToString("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port))), _T("Q"));
    {
        // The whole read, including its clean-up, happens before accept(). If parsing waited for
        // the report, it would hang here, because the answer comes only from this same thread
        // further down.
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<wpt lat=\"1\" lon=\"1\"/>",
                    "creator=\"c\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:schemaLocation=\"urn:unknown:withheld w.xsd\""),
                read, doc);
        EXPECT_TRUE(read.bParsed);
        EXPECT_EQ(read.waypoints.GetCount(), 1);
    }
    // Only now is the request taken; its sender is still waiting for the answer.
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    std::string request;
    char buffer[1024];
    // The headers end with an empty line, but the request may arrive in pieces. Searching all the
    // text gathered so far also finds an end mark split between two pieces. A closed or failed
    // connection fails the assertion and leaves the loop.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        ASSERT_GT(n, 0);
        request.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_NE(request.find("namespace=urn%3Aunknown%3Awithheld"), std::string::npos) << request;
    // With MSG_DONTWAIT, -1 means nothing to read on a connection still open; 0 would mean that
    // the sender had closed it.
    EXPECT_EQ(::recv(connection, buffer, sizeof(buffer), MSG_DONTWAIT), -1) << "the sender has not given up";
    // A length of zero and "close" tell the sender that the answer is complete, so it can finish
    // at once.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(connection);
    // Must come after the answer: earlier, this thread would wait for a sender that is itself
    // waiting for this thread.
    WaitForUnknownSchemaReports();
    ::close(listener);
    SetUnknownSchemaReportSite(CString(), CString());
}

// The first three rows are one moment in different offsets: 12:00+02:00 and 05:00-05:00 are both
// 10:00 UTC. A time without seconds counts as no time. There is no metadata time here, so the
// fallback to the file's time cannot hide a kNoValue.
TEST(GPXReaderElements, TimeForms)
{
    struct Case
    {
        const char* text;
        double expected;
    } cases[] = {
        {"2024-05-01T10:00:00Z", 1714557600.0},
        {"2024-05-01T12:00:00+02:00", 1714557600.0},
        {"2024-05-01T05:00:00-05:00", 1714557600.0},
        {"2024-05-01T10:00:00.250Z", 1714557600.25},
        {"2024-05-01T10:00", kNoValue},
        {"", kNoValue},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(std::string("<wpt lat=\"1\" lon=\"1\"><time>") + c.text + "</time></wpt>"), read, doc);
        ASSERT_EQ(read.waypoints.GetCount(), 1) << c.text;
        EXPECT_DOUBLE_EQ(read.waypoints.GetHead()->m_dCreatedTime, c.expected) << c.text;
    }
}

// A link counts as a photo by its extension in either letter case, even without a type element, as
// the track row shows. The receiver's factory picture is dropped although these reads run with
// bReceiverFile false.
TEST(GPXReaderElements, PhotoLinksOfWaypointsAndTracks)
{
    struct Case
    {
        const char* name;
        std::string body;
        int photos;
        // Only 0 is tested, as a marker for "check the link to the waypoint"; it is not an id.
        int64_t linkedTo; // -1: not linked to the waypoint read
    } cases[] = {
        {"capital extension in a waypoint",
         "<wpt lat=\"1\" lon=\"2\"><link href=\"/nowhere/a.JPG\"><type>image/jpeg</type></link></wpt>", 1, 0},
        {"receiver's factory photo", "<wpt lat=\"1\" lon=\"2\"><link href=\"/nowhere/Garmin_USA.jpg\"/></wpt>", 0, -1},
        {"in a track", "<trk><link href=\"/nowhere/t.jpeg\"/><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>", 1,
         -1},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx(c.body), read, doc);
        ASSERT_TRUE(read.bSuccess) << c.name << U8(read.strError);
        ASSERT_EQ(read.photos.GetCount(), c.photos) << c.name;
        if (c.linkedTo == 0) {
            ASSERT_EQ(read.waypoints.GetCount(), 1);
            CWaypoint* w = read.waypoints.GetHead();
            CPhoto* p = read.photos.GetHead();
            // The tie is kept on both sides, the waypoint's id in the photo and the photo's id in
            // the waypoint, and the two must agree. The photo also takes the waypoint's position.
            EXPECT_EQ(p->GetWaypointId(), w->GetId()) << c.name;
            EXPECT_DOUBLE_EQ(p->m_dLatitude, 1.0);
            EXPECT_DOUBLE_EQ(p->m_dLongitude, 2.0);
            ASSERT_EQ(w->GetPhotoReferences().size(), 1u);
            EXPECT_EQ(w->GetPhotoReferences()[0], p->GetId());
            // The photo link's own type stays away from the waypoint.
            EXPECT_EQ(U8(w->GetType()), "Waypoint") << c.name;
        }
    }
}

} // namespace

namespace {

using namespace gpxtest;

// Every pair the writer can put into xsi:schemaLocation is known to the reader.
TEST(GPXReaderSchemaReport, NothingIsSentForTheNamespacesThisProgramWrites)
{
    LoopbackHttpServer server;
    SetSettingInt(_T("Internet"), _T("Connect"), 1);
    SetUnknownSchemaReportSite(AfxUtf8ToString("http://127.0.0.1:" + std::to_string(server.Port())), _T("Q"));
    int nCount = 0;
    const GPXNamespaceDeclaration* pDeclarations = GetGPXNamespaceDeclarations(nCount);
    std::string location;
    for (int i = 0; i < nCount; ++i) {
        // A declaration without a schema location cannot form a pair, and adding it would shift
        // the pairs after it.
        if (!*pDeclarations[i].pszSchemaLocation)
            continue;
        // The blank goes only between pairs. One at the end would count as an extra entry and
        // bring the warning about an odd number of entries.
        if (!location.empty())
            location += ' ';
        location += U8(pDeclarations[i].pszNamespaceURI) + ' ' + U8(pDeclarations[i].pszSchemaLocation);
    }
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("", "creator=\"c\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:schemaLocation=\"" +
                        location + "\""),
            read, doc);
    EXPECT_TRUE(read.bSuccess) << U8(read.strError);
    EXPECT_EQ(U8(read.strWarnings), "");
    WaitForUnknownSchemaReports();
    EXPECT_TRUE(server.Targets().empty()) << location;
    SetUnknownSchemaReportSite(CString(), CString());
}

} // namespace

namespace {

using namespace gpxtest;

// In a receiver's folder a relative link becomes a full path only if the file exists there;
// otherwise it stays as written. In an ordinary folder it is joined to the folder without that
// condition, as the missing gone.txt shows.
TEST(GPXReaderElements, RelativeLinksOfReceiverFolders)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time from sharing, and then deleting,
    // one folder.
    const fs::path root = fs::temp_directory_path() / ("gpxr-links-" + std::to_string(::getpid()));
    const fs::path receiver = root / "Card" / "GARMIN" / "Gpx";
    const fs::path plain = root / "Trips";
    fs::create_directories(receiver);
    fs::create_directories(plain);
    {
        // The temporary stream is closed at the end of the statement, so the file is on disk
        // before the first read looks for it.
        std::ofstream((receiver / "here.txt").string()) << "x";
    }
    struct Case
    {
        const char* name;
        fs::path folder;
        const char* href;
        std::string expected;
    } cases[] = {
        {"beside a receiver's file", receiver, "here.txt", (receiver / "here.txt").string()},
        {"nowhere", receiver, "gone.txt", "gone.txt"},
        {"an ordinary folder", plain, "gone.txt", (plain / "gone.txt").string()},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        Options options;
        options.strFolder = AfxUtf8ToString(c.folder.string());
        ReadGPX(Gpx(std::string("<wpt lat=\"1\" lon=\"2\"><link href=\"") + c.href + "\"/></wpt>"), read, doc, options);
        ASSERT_EQ(read.waypoints.GetCount(), 1) << c.name << U8(read.strError);
        ASSERT_EQ(read.waypoints.GetHead()->GetLinks().GetCount(), 1) << c.name;
        EXPECT_EQ(U8(read.waypoints.GetHead()->GetLinks().GetHead()->m_strHref), c.expected) << c.name;
    }
    fs::remove_all(root);
}

} // namespace

namespace {

using namespace gpxtest;

// Known only by the exact text of a row: another letter case, or a family without a row.
TEST(GPXReaderSchemaReport, NamespacesWithoutAnExactRowAreReported)
{
    LoopbackHttpServer server;
    SetSettingInt(_T("Internet"), _T("Connect"), 1);
    SetUnknownSchemaReportSite(AfxUtf8ToString("http://127.0.0.1:" + std::to_string(server.Port())), _T("Q"));
    CTerraDoc doc;
    Read read;
    // Three pairs, two reports: "V3" differs from the known "v3" only by its capital, and the last
    // namespace is the known GPX 1.1 one. The checks below also expect the requests in the order
    // of this list.
    ReadGPX(Gpx("", "creator=\"c\" version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/GpxExtensions/V3 g.xsd "
                    "http://humminbird.com/ h.xsd http://www.topografix.com/GPX/1/1 x.xsd\""),
            read, doc);
    EXPECT_TRUE(read.bSuccess);
    WaitForUnknownSchemaReports();
    const std::vector<std::string> targets = server.Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_NE(targets[0].find("namespace=http%3A%2F%2Fwww.garmin.com%2Fxmlschemas%2FGpxExtensions%2FV3"),
              std::string::npos)
        << targets[0];
    // The closing ampersand pins the end of the value, so the trailing slash of the namespace must
    // be sent and nothing may follow it.
    EXPECT_NE(targets[1].find("namespace=http%3A%2F%2Fhumminbird.com%2F&"), std::string::npos) << targets[1];
    SetUnknownSchemaReportSite(CString(), CString());
}

} // namespace
