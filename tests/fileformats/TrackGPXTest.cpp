// Tracks as GPX: the trk element's texts and extensions in save and send mode, segments,
// track points with the Garmin extension, GPX 1.0, and a bad point failing the whole track.

#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "common/XmlWriterFixture.h"
#include "foundation/MathConstants.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MSXML2;

namespace {

// Exports tracks to GPX 1.1 and 1.0 in memory and compares the resulting text piece by piece. A
// test builds a track, may add points from a PointValues, then calls a helper that starts an empty
// document, runs the export and returns the XML. Fields left at their defaults count as not
// recorded, and the tests expect no element for them. Brace lists fill the fields by position, so
// reordering them would silently change what the cases mean.
struct PointValues
{
    double lat = 47.0;
    double lon = 8.0;
    double ele = kNoValue;
    double time = kNoValue;
    double temperature = kNoValue;
    double depth = kNoValue;
    uint8_t heartRate = 0;
    uint8_t cadence = 0;
};

// GoogleTest builds a new fixture for each test, so the terrain document, error text and namespace
// mask are not shared between tests.
class TrackGPXTest : public ::testing::Test, protected XmlWriterFixture
{
protected:
    // The datum table is set up once, before the first test of the suite creates a point.
    static void SetUpTestSuite() { AfxTestEnsureDatumTable(); }
    void SetUp() override { StartDocument(); }

    static std::unique_ptr<CTrack> Track(const CString& strName = {}, const CString& strLabel = {})
    {
        return std::make_unique<CTrack>(strName, _T("Along the ridge"), _T("Hike"), strLabel, kNoOwnColor);
    }
    // The first point asks for a new segment whatever the caller passed, because a fresh track has
    // none to put it in.
    static void Add(CTrack& track, const PointValues& v, bool bNewSegment = false)
    {
        CString strError;
        auto* pPoint =
            new CTrackpoint(&track, v.lat, v.lon, v.ele, v.time, v.temperature, v.depth, v.heartRate, v.cadence);
        // A failed ASSERT leaves just this helper, not the calling test, which would carry on with
        // the point missing.
        ASSERT_TRUE(track.AddPoint(nullptr, 0, pPoint, bNewSegment || track.GetPointCount() == 0, 0, false, strError))
            << U8(strError);
    }
    // Each call starts a new document, so one test can export the same track repeatedly and see
    // just the latest result. The check on the returned element is not fatal: after a failed
    // export the text comes back anyway and the caller's own checks still run.
    std::string Stored(CTrack& track, bool bSend = false)
    {
        StartDocument();
        error.Empty();
        IXMLDOMElementPtr p = track.StoreGPX(xml, parent, CString(), CString(), &doc, &mask, bSend, error);
        EXPECT_TRUE(p) << U8(error);
        return Xml();
    }
    std::string Stored10(CTrack& track)
    {
        StartDocument();
        error.Empty();
        IXMLDOMElementPtr p = track.StoreGPX10(xml, parent, CString(), CString(), &doc, &mask, error);
        EXPECT_TRUE(p) << U8(error);
        return Xml();
    }
    static bool Has(const std::string& xml, const std::string& part) { return xml.find(part) != std::string::npos; }

    CTerraDoc doc;
};

TEST_F(TrackGPXTest, NamesInSaveSendAndGpx10)
{
    auto unnamed = Track();
    const std::string saved = Stored(*unnamed);
    EXPECT_FALSE(Has(saved, "<name>")) << saved;
    // One string covers both the order of the elements and the line breaks between them. It also
    // shows that a save opens the extensions block for a track without a colour.
    EXPECT_TRUE(Has(saved, "<desc>Along the ridge</desc>\r\n<type>Hike</type>\r\n<extensions>")) << saved;
    EXPECT_FALSE(Has(saved, "<trkseg")) << "a track without segments has none";
    // Send mode and GPX 1.0 make up a name starting with TRK when the track has neither name nor
    // label; a plain save leaves the name out.
    EXPECT_TRUE(Has(Stored(*unnamed, true), "<name>TRK ")) << Stored(*unnamed, true);
    EXPECT_TRUE(Has(Stored10(*unnamed), "<name>TRK ")) << Stored10(*unnamed);
    EXPECT_FALSE(Has(Stored10(*unnamed), "<type>"));

    // With a label present, send mode uses it instead of a made-up name.
    auto labelled = Track(CString(), _T("Ridge"));
    EXPECT_TRUE(Has(Stored(*labelled, true), "<name>Ridge</name>"));
}

TEST_F(TrackGPXTest, ColoursInSaveAndSendMode)
{
    auto track = Track(_T("T"));
    const std::string plain = Stored(*track, true);
    EXPECT_TRUE(Has(plain, "<extensions>\r\n</extensions>")) << plain;
    EXPECT_FALSE(Has(Stored(*track), "override_color"));

    // The expected digits are those of the number itself, padded to six and in lower case.
    // Swapping the byte order while writing would give ff0000 and fail here.
    track->m_nColor = 0x0000FF;
    EXPECT_TRUE(Has(Stored(*track), "<override_color" + Ns(GPX_NS_PRIVATE) + ">0000ff</override_color>"))
        << Stored(*track);
    // In send mode the Garmin display colour replaces the private element. The test checks that it
    // is there, not which colour it names.
    const std::string sent = Stored(*track, true);
    EXPECT_TRUE(Has(sent, "<gpxx:TrackExtension")) << sent;
    EXPECT_TRUE(Has(sent, "<gpxx:DisplayColor>")) << sent;
    EXPECT_FALSE(Has(sent, "override_color")) << sent;
}

TEST_F(TrackGPXTest, LinksInEachForm)
{
    auto track = Track(_T("T"));
    // Several links are needed to tell the forms apart: a save must get as far as the third, while
    // GPX 1.0 has room for the first alone.
    for (const char16_t* href : {u"http://a.example/1", u"http://a.example/2", u"http://a.example/3"})
        track->AddWebLink(nullptr, 0, new CWebLink(href, _T("Text")));
    const std::string saved = Stored(*track);
    EXPECT_TRUE(Has(saved, "http://a.example/3")) << saved;
    EXPECT_FALSE(Has(Stored(*track, true), "<link")) << "no links go to a receiver";
    const std::string old = Stored10(*track);
    EXPECT_TRUE(Has(old, "<url>http://a.example/1</url>\r\n<urlname>Text</urlname>")) << old;
    EXPECT_FALSE(Has(old, "a.example/2")) << old;
}

TEST_F(TrackGPXTest, PointsAndTheirExtensions)
{
    struct Case
    {
        const char* name;
        PointValues values;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The extension declares its namespace on its own element, so the expected opening tag
    // includes the declaration.
    const std::string tpx = "<TrackPointExtension" + Ns(GPX_NS_GARMIN_TRACKPOINT) + ">";
    // Elevation is rounded to three decimals (12.3456 gives 12.346), depth to two (3.14159 gives
    // 3.14). Fractions of a second appear just when there are some. The same temperature field
    // becomes wtemp if the point has a depth and atemp if not. A heart rate or cadence of 0 means
    // none.
    const Case cases[] = {
        {"position only", {}, {"<trkpt lat=\"47.00000000\" lon=\"8.00000000\"/>"}, {"<ele", "<extensions"}},
        {"elevation and whole-second time",
         {47.0, 8.0, 12.3456, 1600000000.0},
         {"<ele>12.346</ele>", "<time>2020-09-13T12:26:40Z</time>"},
         {"<extensions"}},
        {"milliseconds", {47.0, 8.0, kNoValue, 1600000000.25}, {"<time>2020-09-13T12:26:40.250Z</time>"}, {}},
        {"water temperature with depth",
         {47.0, 8.0, kNoValue, kNoValue, 11.5, 3.14159},
         {tpx, "<wtemp>11.50</wtemp>", "<depth>3.14</depth>"},
         {"atemp"}},
        {"air temperature", {47.0, 8.0, kNoValue, kNoValue, -2.0}, {"<atemp>-2.00</atemp>"}, {"wtemp", "depth"}},
        {"heart rate only",
         {47.0, 8.0, kNoValue, kNoValue, kNoValue, kNoValue, 120},
         {"<extensions>\r\n" + tpx + "\r\n<hr>120</hr>\r\n</TrackPointExtension>"},
         {"<cad", "<ele", "<time"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto track = Track(_T("T"));
        Add(*track, c.values);
        const std::string whole = Stored(*track);
        // Drops everything before the first segment, since the track's own extensions block would
        // otherwise defeat the checks that a point has none. If no segment was written, substr
        // throws and the test fails.
        const std::string out = whole.substr(whole.find("<trkseg>"));
        for (const std::string& part : c.present)
            EXPECT_TRUE(Has(out, part)) << part << " missing in " << out;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Has(out, part)) << part << " found in " << out;
    }
}

TEST_F(TrackGPXTest, SegmentsAndGpx10Points)
{
    auto track = Track(_T("T"));
    Add(*track, {47.0, 8.0, 100.0});
    // The flag opens a second segment; without it both points would share the first and the count
    // below would be 1.
    Add(*track, {47.1, 8.1, kNoValue, kNoValue, kNoValue, 4.0}, true);
    const std::string saved = Stored(*track);
    size_t segments = 0;
    // Searching again from one character past the last hit keeps the loop from finding the same
    // tag forever.
    for (size_t at = saved.find("<trkseg>"); at != std::string::npos; at = saved.find("<trkseg>", at + 1))
        ++segments;
    EXPECT_EQ(segments, 2u) << saved;

    const std::string old = Stored10(*track);
    // GPX 1.0 drops the depth, which leaves this point with no child elements.
    EXPECT_TRUE(Has(old, "<trkpt lat=\"47.10000000\" lon=\"8.10000000\">\r\n</trkpt>")) << old;
    EXPECT_FALSE(Has(old, "depth")) << old;
    EXPECT_FALSE(Has(old, "extensions")) << old;
}

TEST_F(TrackGPXTest, BadPointFailsTheTrackAndLeavesNothing)
{
    auto track = Track(_T("Ridge"));
    Add(*track, {47.0, 8.0});
    // The latitude is spoiled after the point was added, so AddPoint still sees a valid position
    // and the export is what meets the bad one.
    track->GetPoint(__LINE__, 0)->m_dLatitude = 95.0;
    StartDocument();
    // Called directly because the Stored helper would report the expected null element as a
    // failure.
    EXPECT_FALSE(track->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, false, error));
    EXPECT_EQ(Xml(), "<p/>") << "the failed track is taken out of the parent";
    // The message joins the track's sentence, with its name, to the point's sentence, with the
    // offending value.
    EXPECT_EQ(U8(error), "Some of the trackpoints in the track \"Ridge\" could not be converted to GPX.  "
                         "95.000000 is not a valid latitude.");
    // The document is not restarted here, so the parent must still be empty after both failed
    // exports.
    error.Empty();
    EXPECT_FALSE(track->StoreGPX10(xml, parent, CString(), CString(), &doc, &mask, error));
    EXPECT_EQ(Xml(), "<p/>");
}

} // namespace
