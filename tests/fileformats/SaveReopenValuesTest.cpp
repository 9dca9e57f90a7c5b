// Values read from a GPX file come back the same after a save and a second reading: a
// number that is no finite number reads as none, times of every year of four digits keep
// their instant, and a carriage return in a text or a line break in an attribute stays one.

#include "fileformats/GPXReaderSupport.h"
#include "fileformats/GPXSaveSupport.h"
#include "foundation/MathConstants.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace gpxtest;

// The test bodies bind prefixes of their own choice, such as tp, gpxx, p and o, to these URIs. In
// XML a name is identified by its namespace URI and not by its prefix, so a changed URI here makes
// the elements different ones while a changed prefix does not.
const std::string kTrackPointNs = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
const std::string kGpxxNs = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
const std::string kPrivateNs = "http://www.topografix.com/GPX/Private/Solvantric/0/5";
const std::string kOverlayNs = "http://www.topografix.com/GPX/gpx_overlay/0/5";

// One document serves each read and save of a test, and each round trip replaces the text in
// saved. A test that compares two saves must therefore copy the first text before it starts the
// second round trip.
class SaveReopenTest : public gpxsave::SaveTest
{
protected:
    // The body read, saved as GPX 1.1 and read again; the saved file's text in saved.
    void RoundTrip(const std::string& body, Read& first, Read& second)
    {
        // The results come back through reference parameters because the ASSERT macros need a
        // function that returns void. They leave this function alone, not the test that called it.
        ReadGPX(Gpx(body), first, doc);
        ASSERT_TRUE(first.bSuccess) << U8(first.strError);
        CString strError;
        const std::string path = Path("saved.gpx");
        // Null stands for a kind of object that is not to be saved, so shapes in a body would not
        // come back by this way. The last two arguments are the switches for GPX 1.0 and for
        // sending to a receiver; both off gives a GPX 1.1 file.
        ASSERT_TRUE(app.SaveGPX(Wide(path), nullptr, &first.waypoints, nullptr, &first.tracks, nullptr, nullptr,
                                nullptr, nullptr, &doc, strError, false, false))
            << U8(strError);
        // The text is kept before the second reading so that each failure message below can show
        // the file that was written.
        saved = AfxTestReadFile(path);
        ReadGPX(saved, second, doc);
        ASSERT_TRUE(second.bSuccess) << U8(second.strError) << saved;
        // The counts are compared with the first reading and not with fixed numbers, because some
        // bodies hold no track: there 0 must equal 0.
        ASSERT_EQ(second.waypoints.GetCount(), first.waypoints.GetCount()) << saved;
        ASSERT_EQ(second.tracks.GetCount(), first.tracks.GetCount()) << saved;
    }
    static const CTrackpoint* FirstPoint(const Read& read)
    {
        // For a body with a track of at least one point only: an empty list has no head to take.
        // GetPoint returns a more general point type, hence the cast.
        return static_cast<const CTrackpoint*>(read.tracks.GetHead()->GetPoint(__LINE__, 0));
    }

    CTerraDoc doc;
    std::string saved;
};

TEST_F(SaveReopenTest, ANumberThatIsNotFiniteReadsAsAnElementWithoutANumber)
{
    // Each text in the place of every number of a waypoint and a track point reads as "x",
    // which holds no number.
    auto body = [](const std::string& v) {
        // The same text goes into six places: elevation, depth and temperature of the waypoint,
        // and elevation, temperature and depth of the track point. The coordinates stay plain
        // numbers, so both objects can be read whatever the text is.
        return "<wpt lat=\"1\" lon=\"2\"><ele>" + v +
               "</ele><name>W</name><extensions><gpxx:WaypointExtension "
               "xmlns:gpxx=\"" +
               kGpxxNs + "\"><gpxx:Depth>" + v + "</gpxx:Depth><gpxx:Temperature>" + v +
               "</gpxx:Temperature></gpxx:WaypointExtension></extensions></wpt><trk><name>T</name><trkseg>"
               "<trkpt lat=\"1\" lon=\"2\"><ele>" +
               v + "</ele><extensions><tp:TrackPointExtension xmlns:tp=\"" + kTrackPointNs + "\"><tp:atemp>" + v +
               "</tp:atemp><tp:depth>" + v + "</tp:depth></tp:TrackPointExtension></extensions></trkpt></trkseg></trk>";
    };
    // This reading is the yardstick for the rest of the test. Comparing with it avoids naming the
    // marker for a missing value, but needs a marker that equals itself: a NaN would fail each
    // EXPECT_EQ below.
    Read none;
    Read noneAgain;
    RoundTrip(body("x"), none, noneAgain);
    // The C function strtod accepts all of these words as numbers, in either case and with a sign,
    // so a successful conversion alone does not prove that an element holds a usable value.
    for (const char* pszText : {"nan", "NaN", "-nan", "inf", "-Infinity"}) {
        SCOPED_TRACE(pszText);
        Read first;
        Read second;
        RoundTrip(body(pszText), first, second);
        std::string lower = saved;
        // The parameter is an unsigned char because tolower is undefined for negative values other
        // than EOF, which the bytes of UTF-8 text can be where char is signed.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(lower.find("nan<"), std::string::npos) << saved;
        EXPECT_EQ(lower.find("inf<"), std::string::npos) << saved;
        // The first reading shows that the reader drops the text, the second that the save did not
        // bring a value back.
        for (const Read* pRead : {&first, &second}) {
            const CWaypoint* w = pRead->waypoints.GetHead();
            const CWaypoint* wNone = none.waypoints.GetHead();
            EXPECT_EQ(w->m_fElevation, wNone->m_fElevation);
            EXPECT_EQ(w->m_dDepth, wNone->m_dDepth);
            EXPECT_EQ(w->m_dTemperature, wNone->m_dTemperature);
            const CTrackpoint* p = FirstPoint(*pRead);
            const CTrackpoint* pNone = FirstPoint(none);
            EXPECT_EQ(p->m_fElevation, pNone->m_fElevation);
            EXPECT_EQ(p->GetTemperature(), pNone->GetTemperature());
            EXPECT_EQ(p->GetDepth(), pNone->GetDepth());
        }
    }
    // An elevation is a float: a number beyond its range would be written as "inf".
    Read first;
    Read second;
    // 1e39 fits a double but is beyond the largest float, about 3.4e38, and would turn into
    // infinity when narrowed. The body puts it into the depths and temperatures too, but just the
    // elevations are compared here.
    RoundTrip(body("1e39"), first, second);
    EXPECT_EQ(saved.find("inf<"), std::string::npos) << saved;
    EXPECT_EQ(second.waypoints.GetHead()->m_fElevation, none.waypoints.GetHead()->m_fElevation);
    EXPECT_EQ(FirstPoint(second)->m_fElevation, FirstPoint(none)->m_fElevation);
}

TEST_F(SaveReopenTest, ANumberThatIsNotFiniteIsWrittenAsNoValue)
{
    // Whatever reaches the writers: every number of a waypoint, a track point and a shape
    // point at once, in each form of file.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    const struct
    {
        const char* form;
        bool bGPX10;
        bool bSend;
    } forms[] = {{"GPX 1.1", false, false}, {"GPX 1.0", true, false}, {"sent to a receiver", false, true}};
    // Matches a value that starts right after a tag or an opening quote, such as the minus sign
    // and inf of a negative infinity. Names in the objects below must not begin with nan or inf in
    // any case: a waypoint called Info would match as well.
    const std::regex kNotANumber("[>\"]-?(nan|inf)", std::regex::icase);
    for (double v : values) {
        CTerraDoc source;
        // The cast to float keeps NaN and infinity as they are. The coordinates stay finite, so
        // the object still has a place and must still be in the file when its other numbers are
        // left out.
        auto* pWaypoint = new CWaypoint(1.0, 2.0, static_cast<float>(v), v, -1, _T("Waypoint"), _T("W"), CString(),
                                        _T("W"), CString());
        pWaypoint->m_dDepth = v;
        pWaypoint->m_dTemperature = v;
        pWaypoint->m_dProximity = v;
        pWaypoint->SetModifiedTime(v);
        source.m_pWaypointList->AddTail(pWaypoint);
        auto* pTrack = new CTrack(_T("T"), _T("T"), _T("Hike"), _T("T"), 0x0000FF);
        CString strError;
        ASSERT_TRUE(pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, 1.0, 2.0, v, v, v, v, 0, 0), true, 0, false,
                                     strError));
        source.m_pTrackList->AddTail(pTrack);
        auto* pShape = new CShape(_T("Fence"), _T("S"), CString(), 0x00ff00);
        ASSERT_TRUE(pShape->AddPoint(nullptr, 0, new CShapepoint(pShape, 1.5, 2.0, v), true, 0, false, strError));
        source.m_pShapeList->AddTail(pShape);
        for (const auto& f : forms) {
            SCOPED_TRACE(std::string(f.form) + " with " + std::to_string(v));
            const std::string path = Path("values.gpx");
            ASSERT_TRUE(app.SaveGPX(Wide(path), &source.m_fileInfo, source.m_pWaypointList, nullptr,
                                    source.m_pTrackList, source.m_pShapeList, nullptr, nullptr, nullptr, &source,
                                    strError, f.bGPX10, f.bSend))
                << U8(strError);
            const std::string text = AfxTestReadFile(path);
            EXPECT_FALSE(std::regex_search(text, kNotANumber)) << text;
            // The entries without an opening bracket, such as Temperature, match the element under
            // any prefix. The whole text is searched, so a time element in the file's header would
            // fail the test just like one in a point.
            for (const char* element : {"<ele>", "<time>", "<gpxx:Depth>", "<wptx1:Depth>", "Temperature>",
                                        "Proximity>", "<atemp>", "<wtemp>", "<depth>"})
                EXPECT_EQ(text.find(element), std::string::npos) << element << " is left out\n" << text;
            Read read;
            ReadGPX(text, read, doc);
            EXPECT_TRUE(read.bSuccess) << U8(read.strError);
            // Leaving out a value must not take the object with it: the one waypoint and the one
            // track are still there in each form of file.
            EXPECT_EQ(read.waypoints.GetCount(), 1) << text;
            EXPECT_EQ(read.tracks.GetCount(), 1) << text;
        }
    }
}

TEST_F(SaveReopenTest, TimesOfEveryYearKeepTheirInstant)
{
    const struct
    {
        const char* text;
        // Seconds since 1970-01-01T00:00:00Z, negative before it. 23:59:59.250 on the day before
        // is a quarter second after -1, so -0.75. Cutting that toward zero would give second 0 and
        // land in 1970, which is why a fraction before 1970 is among the cases.
        double dTime;
        // The save writes UTC whatever offset was read: 01:00:00+01:00 is one hour ahead of UTC,
        // so it is written as 00:00:00Z. The fraction is written where there is one and left out
        // for whole seconds.
        const char* written;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0, "1970-01-01T00:00:00Z"},
        {"1969-12-31T23:59:59Z", -1, "1969-12-31T23:59:59Z"},
        {"1969-12-31T23:59:59.250Z", -0.75, "1969-12-31T23:59:59.250Z"},
        {"1900-01-01T00:00:00Z", -2208988800.0, "1900-01-01T00:00:00Z"},
        {"1900-01-01T01:00:00+01:00", -2208988800.0, "1900-01-01T00:00:00Z"},
        {"1600-02-29T12:00:00Z", -11670955200.0, "1600-02-29T12:00:00Z"},
        {"0001-01-01T00:00:00Z", -62135596800.0, "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", 253402300799.0, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string t = c.text;
        Read first;
        Read second;
        RoundTrip("<wpt lat=\"1\" lon=\"2\"><time>" + t +
                      "</time><name>W</name></wpt><trk><trkseg><trkpt lat=\"1\" "
                      "lon=\"2\"><time>" +
                      t + "</time></trkpt></trkseg></trk>",
                  first, second);
        // One match is enough here, from the waypoint or from the track point; the loop below
        // checks both objects by value.
        EXPECT_NE(saved.find(std::string("<time>") + c.written + "</time>"), std::string::npos) << saved;
        for (const Read* pRead : {&first, &second}) {
            EXPECT_DOUBLE_EQ(pRead->waypoints.GetHead()->m_dCreatedTime, c.dTime);
            EXPECT_DOUBLE_EQ(FirstPoint(*pRead)->GetTime(), c.dTime);
        }
    }
}

// A line break CR LF reads as one; a carriage return on its own must be written as a
// reference, or the next reading sees a line feed. Every save of a text writes it alike.
TEST_F(SaveReopenTest, ACarriageReturnInATextStaysOne)
{
    const struct
    {
        const char* written; // as the first file holds it
        // Null where no fixed text is asked for, just that both readings agree. An XML parser
        // turns the raw CR LF of the fourth case into one LF, yet the text is expected with CR LF,
        // so a line feed from the file is held as CR LF in memory.
        const char16_t* read;
    } cases[] = {
        {"a&#13;b", u"a\rb"},  {"x&#13;", u"x\r"},        {"&#13;&#13;y", u"\r\ry"},
        {"l\r\nm", u"l\r\nm"}, {"a&#13;&#10;b", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        Read first;
        Read second;
        RoundTrip(std::string("<wpt lat=\"1\" lon=\"2\"><name>N</name><desc>") + c.written + "</desc></wpt>", first,
                  second);
        const std::string text = U8(first.waypoints.GetHead()->m_strDescription);
        if (c.read)
            EXPECT_EQ(text, U8(CString(c.read)));
        EXPECT_EQ(U8(second.waypoints.GetHead()->m_strDescription), text) << saved;
        // Cuts the file from its first waypoint to the last closing root tag. This leaves the
        // header out of the comparison and gives a body that RoundTrip can wrap again. The file
        // must hold a waypoint, or substr throws for a start beyond the end.
        auto objects = [](const std::string& file) {
            const size_t nStart = file.find("<wpt");
            return file.substr(nStart, file.rfind("</gpx>") - nStart);
        };
        // Taken before the next round trip, which overwrites saved.
        const std::string once = objects(saved);
        Read again;
        Read third;
        RoundTrip(once, again, third);
        EXPECT_EQ(objects(saved), once) << "a second save writes the same";
    }
}

// An attribute value's line breaks and tabs are read as blanks unless written as references.
// A waypoint's data goes out through the text writer, a shape's through the tree: both keep
// the key, in the same bytes, and a second save writes what the first wrote.
TEST_F(SaveReopenTest, AnAttributeTextKeepsItsLineBreaksAndTabs)
{
    // The last case has no line break or tab. It checks that ampersands, angle brackets and quotes
    // are escaped once and not twice, so that they too come back as read.
    const struct
    {
        const char* written; // as the first file holds it
        const char16_t* read;
    } cases[] = {
        {"key&#10;with&#9;ws", u"key\nwith\tws"},
        {"a&#13;b", u"a\rb"},
        {"a&#13;&#10;b", u"a\r\nb"},
        {"&#9;lead and end&#10;", u"\tlead and end\n"},
        {"&#10;&#10;&#13;&#13;&#9;&#9;", u"\n\n\r\r\t\t"},
        {"plain &amp; &lt;kept&gt; &quot;q&quot;", u"plain & <kept> \"q\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        auto data = [](const std::string& key) {
            return "<p:ExtendedData xmlns:p=\"" + kPrivateNs + "\"><p:Data name=\"" + key +
                   "\"><p:value>v</p:value></p:Data></p:ExtendedData>";
        };
        // The same key is put into a waypoint and into a polyline, which is read as a shape, so
        // one file exercises both writers.
        const std::string body = "<wpt lat=\"1\" lon=\"2\"><name>N</name><extensions>" + data(c.written) +
                                 "</extensions></wpt><extensions><o:polyline xmlns:o=\"" + kOverlayNs +
                                 "\"><o:label_text>S</o:label_text>" + data(c.written) +
                                 "<o:points><o:pt lat=\"1\" lon=\"2\"/><o:pt lat=\"1.1\" lon=\"2\"/></o:points>"
                                 "</o:polyline></extensions>";
        auto keys = [](const Read& read) {
            std::vector<std::string> all;
            auto add = [&](const auto& data) {
                // GetNextAssoc moves pos on and sets it to null after the last entry; for an empty
                // map GetStartPosition is null at once. The loop therefore needs no count.
                for (POSITION pos = data.GetStartPosition(); pos;) {
                    CString strKey;
                    CString strValue;
                    data.GetNextAssoc(pos, strKey, strValue);
                    all.push_back(U8(strKey));
                }
            };
            add(read.waypoints.GetHead()->m_attributes);
            add(read.shapes.GetHead()->m_attributes);
            return all;
        };
        // Unlike RoundTrip of the fixture, this takes a complete file, saves shapes in place of
        // tracks and does one read and one save, so that the output of one call can be the input
        // of the next.
        auto roundTrip = [&](const std::string& file, Read& read, std::string& out) {
            ReadGPX(file, read, doc);
            ASSERT_TRUE(read.bSuccess) << U8(read.strError) << file;
            ASSERT_EQ(read.waypoints.GetCount(), 1) << file;
            ASSERT_EQ(read.shapes.GetCount(), 1) << file;
            CString strError;
            const std::string path = Path("saved.gpx");
            ASSERT_TRUE(app.SaveGPX(Wide(path), nullptr, &read.waypoints, nullptr, nullptr, &read.shapes, nullptr,
                                    nullptr, nullptr, &doc, strError, false, false))
                << U8(strError);
            out = AfxTestReadFile(path);
        };
        // Two copies, one from the waypoint and one from the shape. As keys() gathers every entry,
        // the comparison also fails when a key is lost or an extra one appears.
        const std::vector<std::string> expected(2, U8(CString(c.read)));
        Read first;
        std::string once;
        roundTrip(Gpx(body), first, once);
        EXPECT_EQ(keys(first), expected);
        Read second;
        std::string twice;
        roundTrip(once, second, twice);
        EXPECT_EQ(keys(second), expected) << once;
        EXPECT_EQ(twice, once) << "a second save writes the same";
        // The key is written alike by both writers: once for the waypoint, once for the shape.
        const size_t nAt = once.find("<Data name=\"");
        ASSERT_NE(nAt, std::string::npos) << once;
        // The slice runs up to and including the first closing bracket, so it covers the start tag
        // with the key as it was written for the first object.
        const std::string element = once.substr(nAt, once.find('>', nAt) + 1 - nAt);
        // The search starts one character further on, or it would find the first element itself
        // again.
        EXPECT_NE(once.find(element, nAt + 1), std::string::npos) << once;
        // A raw line break or tab would still be legal here, but the next parser would turn it
        // into a blank, so the file may hold it as a reference only.
        EXPECT_EQ(element.find_first_of("\r\n\t"), std::string::npos) << element;
    }
}

} // namespace
