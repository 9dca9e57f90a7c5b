// Files read ahead of their documents: the read comes out as the document's own read makes it,
// also where the document's turn places route points, gives types from symbols and takes
// styles; a file whose read shows or asks something, a changed file or a file never listed is
// left to the document.

#include "fileformats/DocumentReadSupport.h"

#include "fileformats/GPXReadAhead.h"
#include "objects/FileInfo.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "styles/RouteStyle.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"
#include "win/WinLargeMemory.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace {

using namespace readtest;

// XML tells elements apart by these URIs and not by prefixes. The one-letter prefixes in the texts
// below mean something only where an element declares them with one of these.
const std::string kOverlay = "http://www.topografix.com/GPX/gpx_overlay/0/5";
const std::string kStyle = "http://www.topografix.com/GPX/gpx_style/0/2";
const std::string kModified = "http://www.topografix.com/GPX/gpx_modified/0/1";
const std::string kPrivate = "http://www.topografix.com/GPX/Private/Solvantric/0/5";
const std::string kGroundspeak = "http://www.groundspeak.com/cache/1/0/1";
const std::string kGpxx = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
const std::string kTpx = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";

// Two tracks: Ridge with segments of two points and one, Back with a single point. Some points
// have elevation and time, one has only a time and one has neither, so the comparisons also cover
// what a point holds when the file gives no value. The text has no root and has to be wrapped
// before use.
const std::string kTracks =
    "<trk><name>Ridge</name><desc>Up the ridge</desc><trkseg>"
    "<trkpt lat=\"46.5\" lon=\"7.25\"><ele>1200.5</ele><time>2024-05-01T08:00:00Z</time></trkpt>"
    "<trkpt lat=\"46.501\" lon=\"7.252\"><ele>1210</ele><time>2024-05-01T08:00:10Z</time></trkpt>"
    "</trkseg><trkseg><trkpt lat=\"46.6\" lon=\"7.3\"/></trkseg></trk>"
    "<trk><name>Back</name><trkseg><trkpt lat=\"46.7\" lon=\"7.4\"><time>2024-05-01T09:00:00Z</time></trkpt>"
    "</trkseg></trk>";

// Latitude and longitude are strings, so they enter the file exactly as the test wrote them. The
// inner text follows the name, and its order is up to the caller.
std::string ReadAheadPoint(const std::string& element, const std::string& name, const std::string& lat,
                           const std::string& lon, const std::string& inner = std::string())
{
    return "<" + element + " lat=\"" + lat + "\" lon=\"" + lon + "\"><name>" + name + "</name>" + inner + "</" +
           element + ">";
}

// A closed shape of the type, with a label place and a filled style of its own.
std::string FilledShape(const std::string& type, const std::string& lat)
{
    // The latitude must be whole degrees, because fractions are appended to it: 46 gives a label
    // at 46.2 and corners at 46 and 46.5. The last of the four points repeats the first, which
    // closes the shape.
    return "<o:polyline><o:label_text>" + type + " " + lat + "</o:label_text><o:type>" + type +
           "</o:type><o:point lat=\"" + lat +
           ".2\" lon=\"7.2\"/><s:line><s:color>00ff00</s:color></s:line>"
           "<s:fill><s:pattern>Solid</s:pattern><s:color>0000ff</s:color></s:fill><o:points>"
           "<o:pt lat=\"" +
           lat + "\" lon=\"7\"/><o:pt lat=\"" + lat + ".5\" lon=\"7\"/><o:pt lat=\"" + lat +
           ".5\" lon=\"7.5\"/><o:pt lat=\"" + lat + "\" lon=\"7\"/></o:points></o:polyline>";
}

// What the program's own files hold besides plain objects: metadata with the file's settings,
// waypoints with symbols, labels and a style, routes that share points (and a waypoint after
// them that repeats one), styled and labelled tracks, filled shapes of one type, a note, an
// image and a geocache.
std::string Everything()
{
    // All prefixes are declared once on the root, so every fragment below can use them without
    // declarations of its own.
    const std::string namespaces = " xmlns:o=\"" + kOverlay + "\" xmlns:s=\"" + kStyle + "\" xmlns:p=\"" + kPrivate +
                                   "\" xmlns:m=\"" + kModified + "\" xmlns:g=\"" + kGroundspeak + "\" xmlns:x=\"" +
                                   kGpxx + "\" xmlns:t=\"" + kTpx + "\"";
    // Several parts depend on each other. Hut opens and closes the route Loop and is a waypoint
    // before it. Ford appears first in Loop with a modified time in June 2024, then in Back
    // without a symbol, then as a waypoint after the tracks with a time in January. Hut and Spring
    // give only a symbol, while Pass names its type too. The image links to a file that is not
    // there, which still lets the file be read ahead, unlike a waypoint's link to a photo.
    return "<?xml version=\"1.0\"?><gpx xmlns=\"" + kGPX11 + "\"" + namespaces +
           " version=\"1.1\" creator=\"Maker 7\">"
           "<metadata><name>Trip</name><desc>All of it</desc><author><name>Ann</name>"
           "<email id=\"ann\" domain=\"example.org\"/><link href=\"http://ann.example/\"><text>Ann</text></link>"
           "</author><copyright author=\"Ann\"><year>2019</year><license>Free</license></copyright>"
           "<link href=\"http://trip.example/\"><text>Trip</text><type>text/html</type></link>"
           "<time>2024-05-01T07:00:00Z</time><keywords>lake, hills</keywords><extensions>"
           "<p:use_doc_style>true</p:use_doc_style><p:active_point lat=\"46.5\" lon=\"7.1\"/>"
           "<p:legend><p:class>C</p:class><p:type>T</p:type><p:name>N</p:name></p:legend></extensions></metadata>" +
           ReadAheadPoint(
               "wpt", "Hut", "46.5", "7.2",
               "<cmt>Keys at the farm</cmt><desc>Old hut</desc><link href=\"http://hut.example/\"><text>Hut</text>"
               "</link><sym>Flag, Blue</sym><extensions><o:label><o:label_text>The hut</o:label_text>"
               "<o:point lat=\"46.51\" lon=\"7.21\"/><o:sym>Anchor</o:sym></o:label><x:WaypointExtension>"
               "<x:Proximity>25</x:Proximity><x:Address><x:City>Bern</x:City></x:Address></x:WaypointExtension>"
               "<p:ExtendedData><p:Data name=\"key\"><p:value>42</p:value></p:Data></p:ExtendedData>"
               "</extensions>") +
           ReadAheadPoint("wpt", "Spring", "46.52", "7.22", "<cmt>2024-05-01 10:00</cmt><sym>Drinking Water</sym>") +
           ReadAheadPoint("wpt", "Pass", "46.55", "7.3", "<type>Summit</type><sym>Summit</sym>") +
           "<rte><name>Loop</name><type>Walk</type><link href=\"http://loop.example/\"/><extensions>"
           "<o:point lat=\"46.52\" lon=\"7.22\"/><s:line><s:color>ff0000</s:color><s:width>3</s:width></s:line>"
           "</extensions>" +
           ReadAheadPoint("rtept", "Hut", "46.5", "7.2", "<sym>Flag, Blue</sym>") +
           ReadAheadPoint("rtept", "Spring", "46.52", "7.22", "<sym>Drinking Water</sym>") +
           ReadAheadPoint(
               "rtept", "Ford", "46.53", "7.25",
               "<sym>Crossing</sym><extensions><m:time>2024-06-01T00:00:00Z</m:time><o:label><o:sym>Bridge</o:sym>"
               "</o:label></extensions>") +
           ReadAheadPoint("rtept", "Hut", "46.5", "7.2", "<sym>Flag, Blue</sym>") + "</rte><rte><name>Back</name>" +
           ReadAheadPoint("rtept", "Ford", "46.53", "7.25") + ReadAheadPoint("rtept", "Farm", "46.49", "7.19") +
           "</rte><trk><name>Walked</name><type>Hike</type><link href=\"http://walk.example/\"/><extensions>"
           "<o:label_text>The walk</o:label_text><o:point lat=\"46.505\" lon=\"7.205\"/><s:line>"
           "<s:color>123456</s:color><s:pattern>Dash</s:pattern></s:line></extensions><trkseg>"
           "<trkpt lat=\"46.5\" lon=\"7.2\"><ele>1000</ele><time>2024-05-01T08:00:00Z</time><extensions>"
           "<t:TrackPointExtension><t:hr>120</t:hr><t:cad>80</t:cad></t:TrackPointExtension></extensions></trkpt>"
           "<trkpt lat=\"46.51\" lon=\"7.21\"><ele>1010</ele><time>2024-05-01T08:01:00Z</time></trkpt>"
           "</trkseg></trk>" +
           kTracks + ReadAheadPoint("wpt", "Late", "46.6", "7.4", "<sym>Flag, Blue</sym>") +
           ReadAheadPoint("wpt", "Ford", "46.53", "7.25",
                          "<desc>After the route</desc><sym>Dam</sym><extensions><m:time>2024-01-01T00:00:00Z</m:time>"
                          "</extensions>") +
           "<extensions>" + FilledShape("Pond", "46") + FilledShape("Pond", "47") +
           "<o:label><o:point lat=\"46.4\" lon=\"7.1\"/><o:label_text>Picnic</o:label_text><o:type>Info</o:type>"
           "<o:sym>Picnic Area</o:sym></o:label><o:image lat=\"46.45\" lon=\"7.15\"><o:link href=\"missing.jpg\"/>"
           "</o:image></extensions>" +
           ReadAheadPoint("wpt", "GC12", "46.7", "7.5",
                          "<sym>Geocache</sym><extensions><g:cache id=\"12\" available=\"true\" archived=\"false\">"
                          "<g:name>Box</g:name><g:placed_by>Bob</g:placed_by><g:type>Traditional Cache</g:type>"
                          "<g:container>Small</g:container><g:difficulty>2</g:difficulty><g:terrain>1.5</g:terrain>"
                          "<g:encoded_hints>haqre</g:encoded_hints><g:travelbugs><g:travelbug id=\"5\" ref=\"TB5\">"
                          "<g:name>Bug</g:name></g:travelbug></g:travelbugs></g:cache></extensions>") +
           "</gpx>";
}

// Version 1.0 has no metadata element: the file's name and link stand directly under the root, and
// a waypoint's link is a url element. The body has to follow that form.
std::string Gpx10(const std::string& body)
{
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/0\" version=\"1.0\" "
           "creator=\"Old\"><name>Ten</name><url>http://ten.example/</url><urlname>Ten</urlname>" +
           body + "</gpx>";
}

// Everything the read put into the tracks, one line each.
std::string DescribeTracks(const CTrackList& tracks)
{
    std::string text;
    for (POSITION pos = tracks.GetHeadPosition(); pos != nullptr;) {
        const CTrack* pTrack = tracks.GetNext(pos);
        text += U8(pTrack->m_strName) + "|" + U8(pTrack->m_strDescription) + "|" +
                std::to_string(pTrack->GetSegmentCount()) + "\n";
        // The index runs through the whole track, across its segments; GetPoint reports through
        // nSegment which segment the point is in. Printing that number shows a point that landed
        // in the wrong segment even when its order is right.
        for (int i = 0; i < pTrack->GetPointCount(); ++i) {
            int nSegment = -1;
            const auto* pPoint = static_cast<const CTrackpoint*>(pTrack->GetPoint(__LINE__, i, &nSegment));
            char line[160];
            // Seven decimals of a degree are about a centimetre on the ground, fine enough to show
            // a coordinate that was parsed differently.
            std::snprintf(line, sizeof line, "%d %.7f %.7f %.2f %.1f\n", nSegment, pPoint->GetLatitude(),
                          pPoint->GetLongitude(), static_cast<double>(pPoint->GetElevation()), pPoint->GetTime());
            text += line;
        }
    }
    return text;
}

// Nine significant digits: 46.505 stays 46.505, and a third becomes 0.333333333. Differences
// beyond the ninth digit do not show in a comparison.
std::string Number(double dValue)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", dValue);
    return text;
}

// What a document holds beyond its saved text: each waypoint's type and symbol, which waypoint
// each leg leads to, where the lines' labels go, the document's styles and file information.
std::string DescribeDocument(CTerraDoc& doc)
{
    // Numbers each waypoint by its place in the list. Two documents hold their objects at
    // different addresses, so pointers could not be compared, while places can.
    std::map<const CWaypoint*, int> places;
    std::ostringstream out;
    for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;) {
        CWaypoint* pWaypoint = doc.m_pWaypointList->GetNext(pos);
        // Since C++17 the right side is evaluated before the left side inserts the entry, so the
        // first waypoint gets 0 and not 1.
        places[pWaypoint] = static_cast<int>(places.size());
        out << "waypoint " << U8(pWaypoint->m_strGPSName) << " " << U8(pWaypoint->GetType()) << " "
            << pWaypoint->GetOwnSymbolIndex() << " " << Number(pWaypoint->m_dCreatedTime) << "\n";
    }
    for (POSITION pos = doc.m_pRouteList->GetHeadPosition(); pos != nullptr;) {
        CRoute* pRoute = doc.m_pRouteList->GetNext(pos);
        // The comparison prints 1 only if the route points back to this very document. A route
        // built before its document's turn has to be given that link.
        out << "route " << U8(pRoute->GetName()) << " " << (pRoute->GetDocument() == &doc) << " "
            << Number(pRoute->m_dLabelDistance) << ":";
        for (int i = 0; i < pRoute->GetLegCount(); ++i) {
            const auto found = places.find(pRoute->GetLeg(i)->GetWaypoint());
            // A leg that leads to a waypoint outside the document's list prints -1. This shows a
            // route point that was not joined to the document's own waypoint, which names alone
            // would hide.
            out << " " << (found == places.end() ? -1 : found->second);
        }
        out << "\n";
    }
    for (POSITION pos = doc.m_pTrackList->GetHeadPosition(); pos != nullptr;) {
        CTrack* pTrack = doc.m_pTrackList->GetNext(pos);
        // Set to zero before the call because its result is not looked at here: should the track
        // have no place to give, the line stays the same from run to run.
        double dLat = 0.0;
        double dLon = 0.0;
        pTrack->GetFilledLabelLocation(dLat, dLon);
        out << "track " << U8(pTrack->m_strName) << " " << Number(pTrack->m_dLabelDistance) << " " << Number(dLat)
            << "\n";
    }
    for (POSITION pos = doc.m_pShapeList->GetHeadPosition(); pos != nullptr;) {
        CShape* pShape = doc.m_pShapeList->GetNext(pos);
        double dLat = 0.0;
        double dLon = 0.0;
        // Whether a place was found is printed next to the latitude, so a missing label and one at
        // latitude 0 read differently.
        const bool bPlaced = pShape->GetFilledLabelLocation(dLat, dLon);
        out << "shape " << U8(pShape->GetLabel()) << " " << Number(pShape->m_dLabelDistance) << " " << bPlaced << " "
            << Number(dLat) << " " << Number(pShape->GetLength()) << "\n";
    }
    // The three style lists are written in list order, so the same styles taken over in another
    // sequence count as a difference.
    for (POSITION pos = doc.m_listWaypointStyles.GetHeadPosition(); pos != nullptr;) {
        const CWaypointStyle* pStyle = doc.m_listWaypointStyles.GetNext(pos);
        out << "point style " << U8(pStyle->m_strName) << " " << pStyle->GetSymbolIndex() << " "
            << int(pStyle->GetSymbolType()) << "\n";
    }
    for (POSITION pos = doc.m_listRouteStyles.GetHeadPosition(); pos != nullptr;) {
        const CRouteStyle* pStyle = doc.m_listRouteStyles.GetNext(pos);
        out << "route style " << U8(pStyle->m_strName) << " " << pStyle->m_nColor << "\n";
    }
    for (POSITION pos = doc.m_listTrackStyles.GetHeadPosition(); pos != nullptr;) {
        const CTrackStyle* pStyle = doc.m_listTrackStyles.GetNext(pos);
        out << "track style " << U8(pStyle->m_strName) << " " << pStyle->m_nColor << " " << pStyle->m_nFillPattern
            << "\n";
    }
    const CFileInfo& info = *doc.GetFileInfo();
    out << "file " << U8(info.m_strCreator) << " " << U8(info.m_strName) << " " << info.m_nCopyrightYear << " "
        << info.m_links.GetCount() << " " << info.m_bUseDocStyle << " " << Number(info.m_dActivePointLatitude) << " "
        << info.m_legendNames.GetSize() << " " << Number(info.m_dTime) << "\n";
    // Totals for the kinds too, since notes, geocaches and photos have no lines of their own
    // above.
    out << "counts " << doc.WaypointGetCount() << " " << doc.TrackGetCount() << " " << doc.ShapeGetCount() << " "
        << doc.NoteGetCount() << " " << doc.GeocacheGetCount() << " " << doc.m_pPhotoList->GetCount() << "\n";
    return out.str();
}

// A cache's "last pocket query" date is the time of the save that wrote it.
std::string WithoutSaveTimes(const std::string& text)
{
    // Built once and kept, as compiling a regular expression is slow. It allows attributes in the
    // opening tag.
    static const std::regex kSaveTime("(<last_pocket_query_date[^>]*>)[^<]*<");
    // Keeps the tag and drops its content up to the next angle bracket, so
    // <last_pocket_query_date>2024</last_pocket_query_date> is left with nothing between its tags.
    // Otherwise two saves a second apart would differ.
    return std::regex_replace(text, kSaveTime, "$1<");
}

// Compares two ways to the same document: the document's own read, and a read prepared beforehand
// that the document takes over. The helpers turn a result into text, so that one comparison covers
// objects, messages and the saved file.
class GPXReadAheadTest : public DocumentReadTest
{
protected:
    void SetUp() override
    {
        DocumentReadTest::SetUp();
        // The symbols as the program has them, so that types come from symbols.
        m_registry.InitializeCatalogue();
        // The catalogue is filled before the registry is put in place, and the former registry is
        // kept for the tear-down.
        m_pPreviousRegistry = SetSymbolRegistry(&m_registry);
    }
    void TearDown() override
    {
        // Must happen before the fixture ends: m_registry is a member, and a pointer to it left in
        // place would then lead to a destroyed object.
        SetSymbolRegistry(m_pPreviousRegistry);
        DocumentReadTest::TearDown();
    }

    // The document's own read of the file.
    bool Load(const std::string& path, CString& strError)
    {
        CCommandTransaction transaction(&doc, 4729);
        CString strHelp;
        // Asks for all four kinds as a file the user opens, with lines added and not merged.
        return doc.LoadGPXFile(true, true, true, true, false, W(path), true, false, false, transaction.GetToken(),
                               strError, strHelp);
    }

    // The file opened as File Open opens it into a fresh document, read ahead or not: what
    // the document holds, its saved text and what the opening showed and asked.
    std::string Opened(const std::string& path, bool bReadAhead)
    {
        // These collections belong to the fixture and would still hold the messages of an earlier
        // opening. Emptying them makes the text describe this opening alone, which matters because
        // two such texts are compared.
        app.commandErrors.clear();
        app.messageBoxes.clear();
        app.questions.clear();
        reports.clear();
        CTerraDoc opened;
        // Declared after the document and therefore destroyed before it. It has to exist before
        // the document opens the file; the document is not handed it, because the prepared read is
        // found by path through a static call.
        std::unique_ptr<CGPXReadAhead> pAhead;
        if (bReadAhead)
            pAhead = std::make_unique<CGPXReadAhead>(std::vector<CString>{W(path)});
        const bool bOpened = opened.OnOpenDocument(W(path)) != FALSE;
        // Without this check the comparison could pass for the wrong reason: a document that
        // ignored the prepared read and read the file itself would give the same text.
        if (bReadAhead)
            EXPECT_EQ(pAhead->TakenCount(), 1U) << path << ": the document read the file itself";
        std::string text = "opened " + std::to_string(bOpened) + "\n" + DescribeDocument(opened);
        // Messages are grouped by kind in a fixed order and not by the time they appeared, so the
        // text compares what was shown within each kind.
        for (const auto* pMessages : {&app.commandErrors, &app.messageBoxes, &app.questions, &reports})
            for (const std::string& message : *pMessages)
                text += "message " + message + "\n";
        const std::string saved = m_folder + "/saved.gpx";
        CString strError;
        // If the opening or the save fails, the text simply ends without the saved part, and the
        // first line tells whether the file was opened. Both ways write to the same file name, so
        // each result is read back at once.
        if (bOpened && opened.WriteGPXFile(W(saved), strError))
            text += WithoutSaveTimes(AfxTestReadFile(saved));
        return text;
    }

    CSymbolRegistry m_registry;
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
};

// The detached read fills lists of its own and leaves the fixture's document alone, so the
// document can then read the same file and serve as the measure.
TEST_F(GPXReadAheadTest, PlainTracksReadAheadAreTheTracksTheDocumentReads)
{
    const std::string path = Write("tracks.gpx", Gpx(kTracks, "Walker 2"));
    CPreparedGPXRead read;
    ASSERT_TRUE(CGPXReadAhead::ReadDetached(W(path), read));
    CString strError;
    ASSERT_TRUE(Load(path, strError)) << U8(strError);
    EXPECT_EQ(DescribeTracks(read.lists.tracks), DescribeTracks(*doc.m_pTrackList));
    // Two empty lists would also have equal descriptions; the count rules that out.
    EXPECT_EQ(read.lists.tracks.GetCount(), 2);
    EXPECT_EQ(U8(read.strCreator), "Walker 2");
    EXPECT_TRUE(read.unknownSchemas.empty());
}

TEST_F(GPXReadAheadTest, AFileWhoseReadShowsOrAsksSomethingIsLeftToTheDocument)
{
    // The last folder used below has to exist before a file can be written into it. The case that
    // needs it depends on the path and not only on the text.
    std::filesystem::create_directories(m_folder + "/Garmin/GPX");
    // Each text is one reason to refuse a detached read. The time case shows how fine the limit
    // is: 23:00 on the last day of 9999, five hours behind UTC, is 04:00 on 1 January 10000,
    // although the year as written is still in range. In the metadata case the request for the
    // file's styles comes only after a waypoint with a style.
    const struct
    {
        const char* name;
        std::string text;
        const char* folder = "";
    } cases[] = {
        {"a point without its latitude", Gpx("<trk><trkseg><trkpt lon=\"7\"/></trkseg></trk>")},
        {"an unclosed track", Gpx("<trk><trkseg><trkpt lat=\"46\" lon=\"7\"/></trkseg>")},
        {"another root", "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"/>"},
        {"no namespace", "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\">" + kTracks + "</gpx>"},
        {"a time only its zone puts beyond the year 9999",
         Gpx("<trk><trkseg><trkpt lat=\"46\" lon=\"7\"><time>9999-12-31T23:00:00-05:00</time></trkpt></trkseg>"
             "</trk>")},
        {"a waypoint's photo", Gpx(ReadAheadPoint("wpt", "Hut", "46", "7", "<link href=\"hut.jpg\"/>"))},
        {"a geocache's log",
         Gpx(ReadAheadPoint(
             "wpt", "GC1", "46", "7",
             "<extensions><g:cache xmlns:g=\"" + kGroundspeak +
                 "\" id=\"1\"><g:logs><g:log id=\"3\"><g:type>Found it</g:type><g:finder id=\"9\">Me</g:finder>"
                 "<g:text>Nice</g:text></g:log></g:logs></g:cache></extensions>"))},
        {"a link looked for on the unit's media",
         Gpx(ReadAheadPoint("wpt", "Hut", "46", "7", "<link href=\"notes/hut.txt\"/>")), "/Garmin/GPX"},
        {"metadata after a styled waypoint", Gpx(ReadAheadPoint("wpt", "Hut", "46", "7",
                                                                "<extensions><o:label xmlns:o=\"" + kOverlay +
                                                                    "\"><o:sym>Anchor</o:sym></o:label></extensions>") +
                                                 "<metadata><extensions><p:use_doc_style xmlns:p=\"" + kPrivate +
                                                 "\">true</p:use_doc_style></extensions></metadata>")},
    };
    for (const auto& c : cases) {
        // All cases without a folder reuse one file name, each overwriting the text before it, so
        // nothing here may depend on an earlier file.
        const std::string path = Write(std::string(c.folder) + "/other.gpx", c.text);
        CPreparedGPXRead read;
        EXPECT_FALSE(CGPXReadAhead::ReadDetached(W(path), read)) << c.name;
    }
    // Checked once after all cases: a refusal must be silent, since the document's own read will
    // report the matter. The message part runs only on failure, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << "a read ahead shows nothing: " << reports.front();
}

// A read ahead runs on a worker thread while the user-interface thread may wait for it: a
// report there, such as the memory a track's segment lacks, is held back and the file is left
// to the document, whose own read tells it. Memory runs out at each large allocation in turn.
TEST_F(GPXReadAheadTest, AReadAheadThatRunsOutOfMemoryShowsNothingAndLeavesTheFileToTheDocument)
{
    // Fifty points in one segment, to make the reader allocate memory for a growing track. Some
    // latitudes are equal, as 47.1 and 47.10 are, but only the number of points is checked.
    std::string track = "<trk><trkseg>";
    for (int i = 0; i < 50; ++i)
        track += "<trkpt lat=\"47." + std::to_string(i) + "\" lon=\"8.25\"/>";
    track += "</trkseg></trk>";
    const std::string path = Write("long.gpx", Gpx(track));
    bool bWhole = false;
    // Allows no large allocation, then one, then two, until a read gets through, so each one fails
    // once. The limit of 100 keeps the loop from running for ever if no read succeeds.
    for (long long nAllowed = 0; nAllowed < 100 && !bWhole; ++nAllowed) {
        SCOPED_TRACE("large allocations before memory runs out: " + std::to_string(nAllowed));
        CPreparedGPXRead read;
        AfxFailLargeAllocationsAfter(nAllowed);
        bWhole = CGPXReadAhead::ReadDetached(W(path), read);
        // Switches the failures off before anything is checked. An assertion that ends the test
        // early would otherwise leave memory failing for whatever runs next.
        AfxFailLargeAllocationsAfter(-1);
        ASSERT_TRUE(reports.empty()) << "a read ahead shows nothing: " << reports.front();
    }
    EXPECT_TRUE(bWhole) << "the seam never let the whole read through";
    CString strError;
    // After all the broken attempts the document still reads the file completely, with all 50
    // points.
    ASSERT_TRUE(Load(path, strError)) << U8(strError);
    ASSERT_EQ(doc.m_pTrackList->GetCount(), 1);
    EXPECT_EQ(static_cast<CTrack*>(doc.m_pTrackList->GetHead())->GetPointCount(), 50);
}

TEST_F(GPXReadAheadTest, UnknownSchemasWaitForTheDocumentsTurn)
{
    // A schemaLocation is a list of pairs, a namespace followed by its schema. The first pair here
    // is GPX itself and is known; only the second should be kept.
    const std::string text = "<?xml version=\"1.0\"?><gpx xmlns=\"" + kGPX11 +
                             "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.1\" "
                             "creator=\"Maker\" xsi:schemaLocation=\"" +
                             kGPX11 +
                             " http://www.topografix.com/GPX/1/1/gpx.xsd http://unknown.example/x "
                             "http://unknown.example/x.xsd\">" +
                             kTracks + "</gpx>";
    CPreparedGPXRead read;
    ASSERT_TRUE(CGPXReadAhead::ReadDetached(W(Write("schemas.gpx", text)), read));
    // The detached read notes the pair together with the file's creator, so that the document can
    // deal with it in its own turn. The size is asserted because the next lines read the first
    // entry.
    ASSERT_EQ(read.unknownSchemas.size(), 1u);
    EXPECT_EQ(U8(read.unknownSchemas[0].strNamespace), "http://unknown.example/x");
    EXPECT_EQ(U8(read.unknownSchemas[0].strSchema), "http://unknown.example/x.xsd");
    EXPECT_EQ(U8(read.unknownSchemas[0].strCreator), "Maker");
}

TEST_F(GPXReadAheadTest, TheDocumentTakesTheReadOfItsFileOnlyWhileTheFileIsUnchanged)
{
    const std::string kept = Write("kept.gpx", Gpx(kTracks));
    const std::string changed = Write("changed.gpx", Gpx(kTracks));
    const std::string photo =
        Write("photo.gpx", Gpx(ReadAheadPoint("wpt", "Hut", "46", "7", "<link href=\"hut.jpg\"/>")));
    const std::string unlisted = Write("unlisted.gpx", Gpx(kTracks));
    // Three files are listed and the fourth is not. The object must live as long as the calls to
    // Take, which are static and find its reads by path.
    CGPXReadAhead ahead({W(kept), W(changed), W(photo)});

    std::unique_ptr<CPreparedGPXRead> pRead;
    ASSERT_TRUE(CGPXReadAhead::Take(W(kept), pRead));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->lists.tracks.GetCount(), 2);
    std::unique_ptr<CPreparedGPXRead> pAgain;
    // The first call handed the read over to the caller, so nothing is left for a second one even
    // though the file has not changed.
    EXPECT_FALSE(CGPXReadAhead::Take(W(kept), pAgain)) << "a read is taken once";

    // Written after it may have been read ahead: the new text is what the document must read.
    AfxTestWriteFile(changed, Gpx("<trk><name>New</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"));
    std::unique_ptr<CPreparedGPXRead> pStale;
    EXPECT_FALSE(CGPXReadAhead::Take(W(changed), pStale));
    // This file is listed and unchanged, but its waypoint links to a photo, so no detached read of
    // it could be completed.
    EXPECT_FALSE(CGPXReadAhead::Take(W(photo), pStale));
    EXPECT_FALSE(CGPXReadAhead::Take(W(unlisted), pStale));
    // All refusals used the same pointer, so its being null shows that none of them handed out a
    // read.
    EXPECT_EQ(pStale, nullptr);
    // Of the five calls only the first succeeded, and only that one is counted.
    EXPECT_EQ(ahead.TakenCount(), 1U);
}

TEST_F(GPXReadAheadTest, TheDocumentsReadOfATakenFileMatchesItsOwnRead)
{
    // From tracks alone up to a file with everything in it, and one with nothing. In the version
    // 1.0 file the route begins at the place and name of the waypoint before it, so the document
    // has to join the two in its turn, while New is a point it has not met.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain tracks", Gpx(kTracks, "Walker 3")},
        {"a waypoint before the track",
         Gpx(ReadAheadPoint("wpt", "Hut", "46.5", "7.2", "<sym>Flag, Blue</sym>") + kTracks)},
        {"a route of new points", Gpx("<rte><name>R</name>" + ReadAheadPoint("rtept", "A", "46", "7") +
                                      ReadAheadPoint("rtept", "B", "46.1", "7") + "</rte>")},
        {"everything the program's files hold", Everything()},
        {"a version 1.0 file",
         Gpx10(ReadAheadPoint("wpt", "Old", "46", "7", "<url>http://old.example/</url>") + "<rte>" +
               ReadAheadPoint("rtept", "Old", "46", "7") + ReadAheadPoint("rtept", "New", "47", "7") + "</rte>")},
        {"nothing in it", Gpx("")},
    };
    // The program's own type of the shapes' name has no fill: only with the file's styles
    // first, as its metadata asks, does the second shape find the first one's, and fill.
    CTrackStyle unfilled;
    unfilled.SetName(_T("Pond"));
    // Saved in the program and not in a document, so it is there for every opening below, with and
    // without the read ahead.
    app.SaveTrackType(&unfilled);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path serves every case and both openings, so a path that appears in a message
        // cannot make the two texts differ.
        const std::string path = Write("file.gpx", c.text);
        CPreparedGPXRead read;
        // Makes sure first that the file can be read ahead at all. A refusal then fails here under
        // the case's name and not as a puzzling difference further down. The result is not used;
        // the opening below prepares its own.
        ASSERT_TRUE(CGPXReadAhead::ReadDetached(W(path), read));
        const std::string own = Opened(path, false);
        // The document's own read is the measure. Any difference in objects, messages or saved
        // text shows up in this one comparison.
        EXPECT_EQ(Opened(path, true), own);
    }
    // The type lives in the program's shared list, so it is taken out again to keep it from
    // colouring later tests.
    app.DeleteTrackType(_T("Pond"));
}

} // namespace
