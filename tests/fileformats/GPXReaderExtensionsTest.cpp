// The GPX reader's extension tables, one family at a time: geocaches with logs and travel
// bugs, the user's geocache notes, receivers' depths, temperatures, sensor values, addresses
// and colours, shapes, notes, images, styles, times of last change and private data.

#include "fileformats/GPXReaderSupport.h"
#include "foundation/MathConstants.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "geodesy/Units.h"
#include "objects/FileInfo.h"
#include "objects/Shapepoint.h"
#include "objects/Trackpoint.h"
#include "styles/RouteStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gpxtest;

// The fixtures bind prefixes such as c:, b: and x: inline, so these URIs are what tie an element
// to its family. They must match the reader's namespace names character for character; the
// prefixes can be chosen freely.
const std::string kGroundspeak = "http://www.groundspeak.com/cache/1/0/1";
const std::string kBrenmarrowCache = "http://www.brenmarrow.com/cache/1/1";
const std::string kBrenmarrow = "http://www.brenmarrow.com/GPX/0/1";
const std::string kGpxx = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
const std::string kWptx = "http://www.garmin.com/xmlschemas/WaypointExtension/v1";
const std::string kTpx = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
const std::string kOverlay = "http://www.topografix.com/GPX/gpx_overlay/0/5";
const std::string kStyle = "http://www.topografix.com/GPX/gpx_style/0/2";
const std::string kModified = "http://www.topografix.com/GPX/gpx_modified/0/1";
const std::string kPrivate = "http://www.topografix.com/GPX/Private/Solvantric/0/5";

// Wraps one cache element in a waypoint's extensions. The attributes argument replaces the default
// whole, so a caller that passes its own has to repeat the id. The inner text goes in unescaped
// and must already be well-formed XML.
std::string Cache(const std::string& ns, const std::string& inner, const std::string& attributes = "id=\"7\"")
{
    return "<wpt lat=\"1\" lon=\"2\"><name>GC7</name><extensions><c:cache xmlns:c=\"" + ns + "\" " + attributes + ">" +
           inner + "</c:cache></extensions></wpt>";
}

// Hands back the first geocache in the read results, or null if there was none, which is why
// callers assert on the pointer before using it.
CGeocache* ReadCache(const std::string& body, Read& read, CTerraDoc& doc)
{
    ReadGPX(Gpx(body), read, doc);
    // EXPECT rather than ASSERT: the fatal form returns without a value and so does not compile in
    // a function that returns a pointer. A failed read is reported and the function goes on.
    EXPECT_TRUE(read.bSuccess) << U8(read.strError);
    return read.geocaches.IsEmpty() ? nullptr : read.geocaches.GetHead();
}

TEST(GPXReaderGeocache, ListingFieldsInBothCacheFamilies)
{
    for (const std::string& ns : {kGroundspeak, kBrenmarrowCache}) {
        // A new document and result for each namespace, so that the second pass cannot pass on the
        // strength of what the first one left behind.
        CTerraDoc doc;
        Read read;
        // The flags are spelt TRUE, False and true on purpose: these attributes and elements are
        // read without regard to case. The long description has no html attribute, which has to
        // count as plain text.
        CGeocache* g = ReadCache(Cache(ns,
                                       "<c:name>Old Oak</c:name><c:placed_by>Ann</c:placed_by>"
                                       "<c:owner id=\"42\">Ann B</c:owner><c:difficulty>1.5</c:difficulty>"
                                       "<c:terrain>5</c:terrain><c:country>NZ</c:country><c:state>Otago</c:state>"
                                       "<c:short_description html=\"TRUE\">S</c:short_description>"
                                       "<c:long_description>L</c:long_description>"
                                       "<c:encoded_hints>  Abc [Abc] </c:encoded_hints><c:todo>TRUE</c:todo>"
                                       "<c:puzzle_status>Solved</c:puzzle_status>",
                                       "id=\"7\" available=\"False\" archived=\"true\""),
                                 read, doc);
        ASSERT_NE(g, nullptr) << ns;
        // A waypoint that carries a cache becomes a geocache instead of a waypoint, not both.
        EXPECT_TRUE(read.waypoints.IsEmpty());
        EXPECT_EQ(g->m_nCacheId, 7);
        EXPECT_EQ(U8(g->m_strGPSName), "") << "the code of the id is not kept as a name";
        EXPECT_FALSE(g->m_bAvailable);
        EXPECT_TRUE(g->m_bArchived);
        EXPECT_EQ(U8(g->m_strName), "Old Oak");
        EXPECT_EQ(U8(g->m_strPlacedBy), "Ann");
        EXPECT_EQ(g->m_owner.m_nId, 42);
        EXPECT_EQ(U8(g->m_owner.m_strName), "Ann B");
        // Ratings are stored as whole codes for half steps, twice the value less one: 1.5 gives 2
        // and the terrain of 5 gives 9.
        EXPECT_EQ(g->m_nDifficulty, 2);
        EXPECT_EQ(g->m_nTerrain, 9);
        EXPECT_EQ(U8(g->m_strCacheCountry), "NZ");
        EXPECT_TRUE(g->m_bShortDescriptionIsHTML);
        EXPECT_FALSE(g->m_bLongDescriptionIsHTML);
        // The hint loses its outer blanks and is turned by ROT13, except for text in square
        // brackets: Abc becomes Nop while [Abc] stays.
        EXPECT_EQ(U8(g->m_strHint), "Nop [Abc]");
        EXPECT_TRUE(g->m_bToDo);
        EXPECT_EQ(g->m_nPuzzleState, 2);
    }
}

TEST(GPXReaderGeocache, DifficultyCodes)
{
    // The code is twice the rating less one, so 3.5 gives 6. An empty element gives 0 rather than
    // -1, which keeps it apart from the lowest rating, 1. A value beyond the usual scale is not
    // clamped: 10 gives 19.
    const std::vector<std::pair<std::string, int>> cases = {{"1", 1}, {"1.5", 2}, {"3.5", 6},
                                                            {"5", 9}, {"", 0},    {"10", 19}};
    for (const auto& [text, code] : cases) {
        CTerraDoc doc;
        Read read;
        CGeocache* g = ReadCache(Cache(kGroundspeak, "<c:difficulty>" + text + "</c:difficulty>"), read, doc);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_nDifficulty, code) << text;
    }
}

// Covers the nested parts of a cache: logs with finder, position and encoded text, the took items
// and companions held in a log's own extensions, and travel bugs. The second log repeats id 1 to
// show what happens to duplicates.
TEST(GPXReaderGeocache, LogsAndTravelBugs)
{
    CTerraDoc doc;
    Read read;
    CGeocache* g = ReadCache(
        Cache(kBrenmarrowCache,
              "<c:logs><c:log id=\"1\"><c:date>2024-05-01T10:00:00Z</c:date><c:type>Found it</c:type>"
              "<c:finder id=\"9\">Bob</c:finder><c:text encoded=\"True\">Uryyb</c:text>"
              "<c:log_wpt lat=\"1.5\" lon=\"2.5\"/><c:extensions><b:took_items xmlns:b=\"" +
                  kBrenmarrow + "\"><b:took>Coin</b:took></b:took_items><b:companions xmlns:b=\"" + kBrenmarrow +
                  "\"><b:companion>Eve</b:companion></b:companions>"
                  "</c:extensions></c:log>"
                  "<c:log id=\"1\"><c:text>duplicate</c:text></c:log>"
                  "<c:log id=\"2\"><c:text encoded=\"true\">Plain</c:text></c:log></c:logs>"
                  "<c:travelbugs><c:travelbug id=\"5\" ref=\"TB5\"><c:name>Bug</c:name><c:owner>O</c:owner>"
                  "<c:released>2020-01-02T00:00:00Z</c:released><c:goal>G</c:goal></c:travelbug>"
                  "</c:travelbugs>"),
        read, doc);
    ASSERT_NE(g, nullptr);
    // Three logs go in and two come out, as the repeated id 1 is dropped. The text checked further
    // down, Hello, shows that the first of the two is the one kept.
    ASSERT_EQ(g->GetLogs().GetCount(), 2);
    const CGeocacheLog* pFound = nullptr;
    const CGeocacheLog* pPlain = nullptr;
    // Finds the logs by id, so the test does not depend on the order of the list. Whatever is not
    // id 1 lands in pPlain, which is unambiguous only because the count was asserted to be 2
    // first.
    for (POSITION pos = g->GetLogs().GetHeadPosition(); pos;) {
        const CGeocacheLog* l = g->GetLogs().GetNext(pos);
        (l->GetLogId() == 1 ? pFound : pPlain) = l;
    }
    ASSERT_NE(pFound, nullptr);
    ASSERT_NE(pPlain, nullptr);
    // 2024-05-01T10:00:00Z as seconds since 1970 in UTC; a shift by the local time zone would show
    // up here.
    EXPECT_DOUBLE_EQ(pFound->GetTimestamp(), 1714557600.0);
    EXPECT_EQ(pFound->GetFinderId(), 9);
    EXPECT_EQ(U8(pFound->GetFinderName()), "Bob");
    EXPECT_TRUE(pFound->IsEncoded());
    // The log was marked encoded="True", so its text Uryyb is turned by ROT13 into Hello.
    EXPECT_EQ(U8(pFound->GetPlainText()), "Hello");
    EXPECT_DOUBLE_EQ(pFound->GetLogLatitude(), 1.5);
    // The loop keeps const pointers, so the cast lifts the const for these calls; the lists are
    // only read.
    ASSERT_EQ(const_cast<CGeocacheLog*>(pFound)->GetTookItems().GetCount(), 1);
    EXPECT_EQ(U8(const_cast<CGeocacheLog*>(pFound)->GetTookItems().GetHead()), "Coin");
    EXPECT_EQ(U8(const_cast<CGeocacheLog*>(pFound)->GetCompanions().GetHead()), "Eve");
    // "true" is not the writer's "True": the text stays as it is.
    EXPECT_FALSE(pPlain->IsEncoded());
    EXPECT_EQ(U8(pPlain->GetPlainText()), "Plain");
    ASSERT_EQ(g->GetTravelBugs().GetCount(), 1);
    const CTravelBug* b = g->GetTravelBugs().GetHead();
    EXPECT_EQ(b->GetId(), 5);
    EXPECT_EQ(U8(b->m_strReference), "TB5");
    EXPECT_EQ(U8(b->m_strName), "Bug");
    EXPECT_EQ(U8(b->m_strGoal), "G");
    EXPECT_DOUBLE_EQ(b->GetReleased(), 1577923200.0);
}

// In GPX 1.0 the cache element sits directly in the waypoint, with no extensions element around
// it. In that place only the Groundspeak namespace is recognised; the other family's element is
// passed over and the point remains a plain waypoint.
TEST(GPXReaderGeocache, GPX10CacheDirectlyInAWaypoint)
{
    for (const auto& [ns, bCache] : {std::pair{kGroundspeak, true}, std::pair{kBrenmarrowCache, false}}) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<wpt lat=\"1\" lon=\"2\"><c:cache xmlns:c=\"" + ns +
                        "\" id=\"3\"><c:name>N</c:name></c:cache>"
                        "</wpt>",
                    "creator=\"c\" version=\"1.0\"", kGPX10),
                read, doc);
        // Both counts are checked so that a point read as both kinds, or lost altogether, fails as
        // well.
        EXPECT_EQ(read.geocaches.GetCount(), bCache ? 1 : 0) << ns;
        EXPECT_EQ(read.waypoints.GetCount(), bCache ? 0 : 1) << ns;
    }
}

TEST(GPXReaderGeocache, UserNotesOfTheBrenmarrowExtension)
{
    CTerraDoc doc;
    Read read;
    // The prefix b is declared twice because the first declaration ends with the date element that
    // carries it. The date itself is not checked, only that its presence does not disturb the
    // read.
    CGeocache* g =
        ReadCache("<wpt lat=\"1\" lon=\"2\"><extensions><b:last_pocket_query_date xmlns:b=\"" + kBrenmarrow +
                      "\">2024-05-01T10:00:00Z</b:last_pocket_query_date>"
                      "<c:cache xmlns:c=\"" +
                      kGroundspeak + "\" id=\"7\"><c:todo>true</c:todo><c:extensions xmlns:b=\"" + kBrenmarrow +
                      "\"><b:notes>Mine</b:notes><b:rating>4</b:rating><b:todo>false</b:todo>"
                      "</c:extensions></c:cache></extensions></wpt>",
                  read, doc);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(U8(g->m_strNotes), "Mine");
    EXPECT_EQ(g->m_nRating, 4);
    // Here "false" clears what the listing set.
    EXPECT_FALSE(g->m_bToDo);
}

// Each row gives one receiver family's elements and the four values expected from them. Values the
// row does not supply must stay at their defaults: kNoValue for temperature and depth, 0 for heart
// rate and cadence.
TEST(GPXReaderReceivers, TrackPointValuesOfEachFamily)
{
    // Units and ranges differ by family. The Humminbird depth is divided by 100, so 250 gives 2.5,
    // and the Raymarine temperature is in kelvin: 293.15 less 273.15 gives 20. A heart rate of 300
    // keeps its low eight bits, 300 - 256 = 44, and a cadence of 255 comes back as 0, the same as
    // no cadence.
    struct Case
    {
        const char* name;
        std::string extensions;
        double temperature;
        double depth;
        int heartRate;
        int cadence;
    } cases[] = {
        {"Garmin GPX extensions",
         "<x:TrackPointExtension xmlns:x=\"" + kGpxx +
             "\"><x:atemp>12.5</x:atemp><x:depth>3</x:depth>"
             "</x:TrackPointExtension>",
         12.5, 3.0, 0, 0},
        {"TrackPointExtension",
         "<x:TrackPointExtension xmlns:x=\"" + kTpx +
             "\"><x:wtemp>9</x:wtemp><x:hr>300</x:hr><x:cad>255</x:cad>"
             "</x:TrackPointExtension>",
         9.0, kNoValue, 44, 0},
        {"Humminbird", "<h:depth xmlns:h=\"http://humminbird.com\">250</h:depth>", kNoValue, 2.5, 0, 0},
        {"Raymarine", "<r:WaterTemp xmlns:r=\"http://www.raymarine.com\">293.15</r:WaterTemp>", 20.0, kNoValue, 0, 0},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><extensions>" + c.extensions +
                    "</extensions></trkpt></trkseg></trk>"),
                read, doc);
        ASSERT_EQ(read.tracks.GetCount(), 1) << c.name << U8(read.strError);
        // The cast relies on the points of a track being CTrackpoint objects, which is where the
        // sensor values are kept.
        auto* p = static_cast<CTrackpoint*>(read.tracks.GetHead()->GetFirstPoint(__LINE__));
        ASSERT_NE(p, nullptr);
        // Compared with a tolerance because the kelvin conversion is not exact in binary. Rows
        // without a value compare kNoValue in the same way, which would fail if it were NaN.
        EXPECT_NEAR(p->GetTemperature(), c.temperature, 1e-9) << c.name;
        EXPECT_NEAR(p->GetDepth(), c.depth, 1e-9) << c.name;
        EXPECT_EQ(p->GetHeartRate(), c.heartRate) << c.name;
        EXPECT_EQ(p->GetCadence(), c.cadence) << c.name;
    }
}

// The same WaypointExtension content must give the same waypoint under either Garmin namespace, so
// one set of expectations serves both.
TEST(GPXReaderReceivers, GarminWaypointExtensionInBothNamespaces)
{
    for (const std::string& ns : {kGpxx, kWptx}) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<wpt lat=\"1\" lon=\"2\"><extensions><x:WaypointExtension xmlns:x=\"" + ns +
                    "\"><x:Proximity>100</x:Proximity><x:Depth>4</x:Depth><x:Temperature>7</x:Temperature>"
                    "<x:DisplayMode>SymbolAndName</x:DisplayMode><x:Categories><x:Category>First</x:Category>"
                    "<x:Category>Second</x:Category></x:Categories><x:Address><x:StreetAddress>1 Road"
                    "</x:StreetAddress><x:City>Town</x:City><x:PostalCode>9000</x:PostalCode></x:Address>"
                    "<x:PhoneNumber>123</x:PhoneNumber></x:WaypointExtension></extensions></wpt>"),
                read, doc);
        CWaypoint* w = read.waypoints.IsEmpty() ? nullptr : read.waypoints.GetHead();
        ASSERT_NE(w, nullptr) << ns;
        // The file gives the proximity in metres but the waypoint keeps it as an angle in radians;
        // depth and temperature are stored as read.
        EXPECT_DOUBLE_EQ(w->m_dProximity, MetersToRadians(100.0));
        EXPECT_DOUBLE_EQ(w->m_dDepth, 4.0);
        EXPECT_DOUBLE_EQ(w->m_dTemperature, 7.0);
        EXPECT_EQ(w->m_nDisplayOnGPS, DISPLAY_SYMBOL_AND_NAME);
        // A waypoint has a single type, so the first category is used and Second is ignored.
        EXPECT_EQ(U8(w->GetType()), "First");
        EXPECT_EQ(U8(w->m_strAddress), "1 Road");
        EXPECT_EQ(U8(w->m_strCity), "Town");
        EXPECT_EQ(U8(w->m_strPostalCode), "9000");
        EXPECT_EQ(U8(w->m_strPhoneNumber), "123");
    }
}

// One polyline mixes four namespaces and both forms of points: child elements in the first points
// block and escaped markup as text in the second. The namespaces are declared on the polyline so
// that its children can share them.
TEST(GPXReaderOverlay, ShapesWithPointsStylesColoursAndData)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<extensions><o:polyline xmlns:o=\"" + kOverlay + "\" xmlns:s=\"" + kStyle + "\" xmlns:p=\"" +
                kPrivate + "\" xmlns:m=\"" + kModified +
                "\"><o:label_text>Fence</o:label_text><o:type>Border</o:type><o:desc>D</o:desc>"
                "<s:size>5</s:size><m:time>2024-05-01T10:00:00Z</m:time><p:override_color>ff0000</p:override_color>"
                "<p:ExtendedData><p:Data name=\"k\"><p:value>v</p:value></p:Data></p:ExtendedData>"
                "<o:points><o:pt lat=\"1\" lon=\"2\"><o:ele>5</o:ele></o:pt><o:pt lat=\"1.1\" lon=\"2\"/></o:points>"
                "<o:points>\n&lt;pt lat=\"1.2\" lon=\"2.123456789\"&gt;&lt;ele&gt;7&lt;/ele&gt;&lt;/pt&gt;\n"
                "&lt;pt lat=\"1.3\" lon=\"2\"&gt;\n&lt;pt lat=\"1.4\" lon=\"2\"&gt;</o:points>"
                "</o:polyline></extensions>"),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    ASSERT_EQ(read.shapes.GetCount(), 1);
    CShape* s = read.shapes.GetHead();
    EXPECT_EQ(U8(s->GetLabel()), "Fence");
    EXPECT_EQ(U8(s->GetType()), "Border");
    // The colour comes from the private override_color, read as hexadecimal.
    EXPECT_EQ(s->m_nColor, 0xff0000);
    EXPECT_DOUBLE_EQ(s->GetModifiedTime(), 1714557600.0);
    CString strValue;
    EXPECT_TRUE(s->m_attributes.Lookup(_T("k"), strValue));
    EXPECT_EQ(U8(strValue), "v");
    // Each points block becomes its own segment: two points from the elements and three from the
    // text, five in all. In the text the lines for 1.3 and 1.4 have no closing pt and still count.
    EXPECT_EQ(s->GetSegmentCount(), 2);
    // The points text keeps double precision and its last line without a line feed.
    ASSERT_EQ(s->GetPointCount(), 5);
    // Points are indexed across segments, so 2 is the first point of the text block and 4 its
    // last.
    EXPECT_DOUBLE_EQ(s->GetPoint(__LINE__, 2)->m_dLongitude, 2.123456789);
    EXPECT_FLOAT_EQ(s->GetPoint(__LINE__, 2)->m_fElevation, 7.0f);
    EXPECT_DOUBLE_EQ(s->GetPoint(__LINE__, 4)->m_dLatitude, 1.4);
}

// The same label element means two things by its place: inside a waypoint it sets that point's
// label, and in the file's top-level extensions it becomes a note. The text comes before the point
// in one and after it in the other, so either order has to work.
TEST(GPXReaderOverlay, NotesAndWaypointLabels)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<wpt lat=\"1\" lon=\"2\"><extensions><o:label xmlns:o=\"" + kOverlay +
                "\"><o:label_text>Shown</o:label_text><o:point lat=\"1.5\" lon=\"2.5\"/>"
                "<o:margin dx=\"-3\" dy=\"5\"/></o:label></extensions></wpt>"
                "<extensions><o:label xmlns:o=\"" +
                kOverlay +
                "\"><o:point lat=\"3\" lon=\"4\"/><o:label_text>Note</o:label_text><o:type>Info</o:type>"
                "<o:rotate>-90</o:rotate><o:max_scale>501</o:max_scale><o:margin dx=\"3\" dy=\"-5\"/></o:label>"
                "</extensions>"),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    ASSERT_EQ(read.waypoints.GetCount(), 1);
    CWaypoint* w = read.waypoints.GetHead();
    EXPECT_EQ(U8(w->GetLabel()), "Shown");
    EXPECT_DOUBLE_EQ(w->m_dLabelLatitude, 1.5);
    EXPECT_EQ(w->m_nLabelAlignment, 0);
    ASSERT_EQ(read.notes.GetCount(), 1);
    CNote* n = read.notes.GetHead();
    EXPECT_EQ(U8(n->GetText()), "Note");
    EXPECT_EQ(U8(n->GetType()), "Info");
    EXPECT_DOUBLE_EQ(n->m_dLatitude, 3.0);
    // A negative rotation is brought into the circle by adding a full turn: -90 + 360 = 270.
    EXPECT_DOUBLE_EQ(n->GetRotation(), 270.0);
    // The scale limit is not kept as a number but turned into an importance level; 501 falls in
    // level 2.
    EXPECT_EQ(n->GetImportance(), 2);
    EXPECT_EQ(n->GetAlignment(), 8);
}

// Metadata extensions end up in the document's file info rather than in the read results, so the
// checks go through doc.
TEST(GPXReaderPrivate, MetadataExtensionsAndLegends)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<metadata><extensions><p:base_directory xmlns:p=\"" + kPrivate +
                "\">/data</p:base_directory><p:use_doc_style xmlns:p=\"" + kPrivate +
                "\">TRUE</p:use_doc_style><p:active_point xmlns:p=\"" + kPrivate +
                "\" lat=\"5\" lon=\"6\"/><p:legend xmlns:p=\"" + kPrivate +
                "\"><p:class>C</p:class><p:type>T</p:type><p:name>N1</p:name></p:legend><p:legend xmlns:p=\"" +
                kPrivate + "\"><p:name>N2</p:name></p:legend></extensions></metadata>"),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    EXPECT_EQ(U8(doc.m_fileInfo.m_strBaseDirectory), "/data");
    EXPECT_TRUE(doc.m_fileInfo.m_bUseDocStyle);
    EXPECT_DOUBLE_EQ(doc.m_fileInfo.m_dActivePointLatitude, 5.0);
    EXPECT_DOUBLE_EQ(doc.m_fileInfo.m_dActivePointLongitude, 6.0);
    // Legend classes and names are parallel arrays. A legend without a class must still add an
    // empty entry, or the indexes would drift apart. This assertion also guards the use of index 1
    // below.
    ASSERT_EQ(doc.m_fileInfo.m_legendNames.GetSize(), 2);
    // A legend's texts start empty: the second has only a name.
    EXPECT_EQ(U8(doc.m_fileInfo.m_legendClasses[1]), "");
    EXPECT_EQ(U8(doc.m_fileInfo.m_legendNames[1]), "N2");
}

// A line style inside a track's extensions becomes a track style in the document, named after the
// track's type, here Hike.
TEST(GPXReaderStyle, LineAndFillOfATrack)
{
    // Opacity is scaled by 255 and cut to a whole number, then to a byte: 0.5 gives 127 from
    // 127.5, and 2 gives 510 - 256 = 254. Colours may carry a 0x prefix but not a #. An
    // expectedColor of 0 stands for the default colour, so a row cannot use it to expect black.
    struct Case
    {
        const char* color;
        const char* opacity;
        uint32_t expectedColor;
        int expectedOpacity;
    } cases[] = {{"ff0000", "1", 0xff0000, 255}, {"0xff0000", "0.5", 0xff0000, 127}, {"#00ff00", "2", 0, 254}};
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<trk><type>Hike</type><extensions><s:line xmlns:s=\"" + kStyle + "\"><s:color>" + c.color +
                    "</s:color><s:opacity>" + c.opacity +
                    "</s:opacity><s:width>2.5</s:width><s:cased>True</s:cased></s:line></extensions>"
                    "<trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"),
                read, doc);
        ASSERT_EQ(doc.m_listTrackStyles.GetCount(), 1) << c.color;
        const CTrackStyle* s = doc.m_listTrackStyles.GetHead();
        EXPECT_EQ(U8(s->m_strName), "Hike");
        // A colour that is not hexadecimal leaves the style's own.
        EXPECT_EQ(s->m_nColor, c.expectedColor ? c.expectedColor : CTrackStyle().m_nColor) << c.color;
        EXPECT_EQ(s->m_nOpacity, c.expectedOpacity) << c.opacity;
        EXPECT_FLOAT_EQ(s->m_fWidth, 2.5f);
        EXPECT_TRUE(s->m_bCased);
    }
}

} // namespace

namespace {

using namespace gpxtest;

// The label comes before the track's segment in the file, so its place along the line cannot
// depend on the points having been read already.
TEST(GPXReaderOverlay, TrackLabelTextAndPointOnTheLine)
{
    CTerraDoc doc;
    Read read;
    ReadGPX(Gpx("<trk><name>T</name><extensions><o:label xmlns:o=\"" + kOverlay +
                "\"><o:label_text>Shown</o:label_text><o:point lat=\"1.05\" lon=\"2\"/></o:label></extensions>"
                "<trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.1\" lon=\"2\"/></trkseg></trk>"),
            read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError);
    ASSERT_EQ(read.tracks.GetCount(), 1);
    CTrack* t = read.tracks.GetHead();
    EXPECT_EQ(U8(t->GetLabel()), "Shown");
    // Latitude 1.05 lies halfway between 1 and 1.1 on one meridian, so the label's distance should
    // be half the track's length. The tolerance of one hundredth of the length allows for rounding
    // and the shape of the earth.
    EXPECT_NEAR(t->m_dLabelDistance, t->GetLength() / 2, t->GetLength() / 100);
}

// The anchor is a cell of a three by three grid, row times three plus column. A negative, zero or
// positive dx picks column 0, 1 or 2; a positive, zero or negative dy picks row 0, 1 or 2. So 2,0
// is row 1, column 2: 3 + 2 = 5.
TEST(GPXReaderOverlay, MarginsGiveTheAnchor)
{
    struct Case
    {
        const char* dx;
        const char* dy;
        int anchor;
    } cases[] = {{"0", "0", 4}, {"-3", "5", 0}, {"3", "-5", 8}, {"2", "0", 5}};
    for (const Case& c : cases) {
        CTerraDoc doc;
        Read read;
        ReadGPX(Gpx("<extensions><o:label xmlns:o=\"" + kOverlay + "\"><o:margin dx=\"" + c.dx + "\" dy=\"" + c.dy +
                    "\"/></o:label></extensions>"),
                read, doc);
        // A label with a margin but neither text nor point still produces a note, which the anchor
        // check depends on.
        ASSERT_EQ(read.notes.GetCount(), 1);
        EXPECT_EQ(read.notes.GetHead()->GetAlignment(), c.anchor) << c.dx << "," << c.dy;
    }
}

} // namespace
