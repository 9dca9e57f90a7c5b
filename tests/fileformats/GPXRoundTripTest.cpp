// What the object writers write, the reader reads back: every kind of object with the
// fields the writers store, written into one GPX 1.1 file and read again field by field.

#include "common/XmlWriterFixture.h"
#include "fileformats/GPXReaderSupport.h"
#include "fileformats/GPXSaveSupport.h"
#include "foundation/MathConstants.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/FileInfo.h"
#include "objects/Leg.h"
#include "objects/Shapepoint.h"
#include "objects/Trackpoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

using namespace MSXML2;

namespace {

using namespace gpxtest;

// Checks that objects survive being written as GPX and read again. A test fills an object, lets
// its StoreGPX write under a fresh parent element through Fragment, wraps the resulting text in a
// gpx root, and passes it to ReadGPX, which fills the lists of a Read and a separate CTerraDoc.
// The fields are then compared with the ones set at the start. The DocumentRoundTrip tests further
// down take the longer path through WriteGPXFile, merge what was read into a second document and
// save that one too, so the two files can be compared byte for byte.
class GPXRoundTrip : public ::testing::Test, protected XmlWriterFixture
{
protected:
    // GoogleTest calls this once before the first test of the suite, so the datum table is ready
    // before any waypoint or track is written.
    static void SetUpTestSuite() { AfxTestEnsureDatumTable(); }

    // The elements a writer put under a fresh parent, as text.
    template <class Write>
    std::string Fragment(Write write)
    {
        // Each call starts a new document, so a second call in one test does not return the first
        // call's elements again. The writer comes as a lambda, which means xml and parent are
        // evaluated when it runs, after this line has set them up.
        StartDocument();
        error.Empty();
        write();
        EXPECT_TRUE(error.IsEmpty()) << U8(error);
        std::string text = Xml();
        // The first '>' ends the parent's opening tag and the last "</p>" closes it; searching
        // from the end keeps an inner closing tag of that name from cutting the text short. For
        // <p><wpt/></p> the positions are 2 and 9, and the 6 characters from 3 on are <wpt/>.
        const size_t nOpen = text.find('>');
        const size_t nClose = text.rfind("</p>");
        // A parent left empty may be written as <p/>, which has no closing tag. The result is then
        // an empty string, and the test fails later, where it expects an object to have been read.
        if (nOpen == std::string::npos || nClose == std::string::npos)
            return std::string();
        return text.substr(nOpen + 1, nClose - nOpen - 1);
    }
    std::string File(const std::string& body)
    {
        // The root declares just the default namespace, so unprefixed elements of the body belong
        // to GPX 1.1, and any prefix used in the body has to be declared inside it.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx xmlns=\"" + kGPX11 +
               "\" version=\"1.1\" creator=\"Quorvel\">" + body + "</gpx>";
    }

    // Serves the writers alone. Each test reads into a CTerraDoc of its own, so a value found
    // there must have come through the text.
    CTerraDoc writerDoc;
};

TEST_F(GPXRoundTrip, WaypointFieldsComeBack)
{
    // Both coordinates have eight decimals, as many as the file keeps, so they can return without
    // rounding loss. The quarter in the creation time checks that fractions are not cut off.
    CWaypoint w(-41.28612345, 174.77654321, 12.5f, 1714557600.25, -1, _T("Viewpoint"), _T("Lookout"),
                _T("Over the bay"), _T("LOOK01"), _T("Bring water"));
    // A very small distance: written with fewer than five decimals it would become zero. The check
    // below allows a difference of 1e-9, a ten-thousandth of the value, so such a loss would be
    // noticed.
    w.m_dProximity = 1e-5;
    w.m_dDepth = 3.25;
    w.m_dTemperature = 18.5;
    w.m_strAddress = _T("1 Summit Road");
    w.m_strCity = _T("Wellington");
    w.m_strPostalCode = _T("6011");
    w.m_strPhoneNumber = _T("555");
    w.m_nDisplayOnGPS = DISPLAY_SYMBOL_ONLY;
    // Attributes are free name and value pairs, so the name has to survive as well as the value;
    // the test looks the value up by name after reading.
    w.m_attributes.SetAt(_T("colour"), _T("red"));
    w.AddLink(new CWebLink(_T("http://example.com/look"), _T("Page"), _T("text/html")));
    const std::string body = Fragment(
        [&] { w.StoreGPX(xml, parent, CString(), CString(), &writerDoc, &mask, WAYPOINT_ELEMENT_WPT, false, error); });

    CTerraDoc doc;
    Read read;
    ReadGPX(File(body), read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError) << body;
    ASSERT_EQ(read.waypoints.GetCount(), 1) << body;
    CWaypoint* r = read.waypoints.GetHead();
    EXPECT_DOUBLE_EQ(r->m_dLatitude, w.m_dLatitude);
    EXPECT_DOUBLE_EQ(r->m_dLongitude, w.m_dLongitude);
    // The elevation is a float and is compared with float tolerance; the coordinates and the time
    // are doubles and get the tighter double comparison.
    EXPECT_FLOAT_EQ(r->m_fElevation, w.m_fElevation);
    EXPECT_DOUBLE_EQ(r->m_dCreatedTime, w.m_dCreatedTime);
    EXPECT_EQ(U8(r->GetLabel()), U8(w.GetLabel())) << body;
    EXPECT_EQ(U8(r->m_strGPSName), U8(w.m_strGPSName)) << body;
    EXPECT_EQ(U8(r->m_strGPSComment), U8(w.m_strGPSComment));
    EXPECT_EQ(U8(r->m_strDescription), U8(w.m_strDescription));
    EXPECT_EQ(U8(r->GetType()), U8(w.GetType()));
    EXPECT_NEAR(r->m_dProximity, w.m_dProximity, 1e-9) << body;
    EXPECT_DOUBLE_EQ(r->m_dDepth, w.m_dDepth);
    EXPECT_DOUBLE_EQ(r->m_dTemperature, w.m_dTemperature);
    EXPECT_EQ(U8(r->m_strAddress), U8(w.m_strAddress));
    EXPECT_EQ(U8(r->m_strCity), U8(w.m_strCity));
    EXPECT_EQ(U8(r->m_strPostalCode), U8(w.m_strPostalCode));
    EXPECT_EQ(U8(r->m_strPhoneNumber), U8(w.m_strPhoneNumber));
    EXPECT_EQ(r->m_nDisplayOnGPS, w.m_nDisplayOnGPS);
    CString strValue;
    EXPECT_TRUE(r->m_attributes.Lookup(_T("colour"), strValue)) << body;
    EXPECT_EQ(U8(strValue), "red");
    // The count is asserted, not just expected, because GetHead must not be called on an empty
    // list.
    ASSERT_EQ(r->GetLinks().GetCount(), 1);
    EXPECT_EQ(U8(r->GetLinks().GetHead()->m_strHref), "http://example.com/look");
    EXPECT_EQ(U8(r->GetLinks().GetHead()->m_strText), "Page");
}

TEST_F(GPXRoundTrip, TrackPointsKeepTheirSensorValues)
{
    CTrack t(_T("Ride"), _T("Morning"), _T("Bike"), _T("Ride"), kNoOwnColor);
    CString strError;
    // One table feeds both the writer and the checks. The second point has no temperature and the
    // third has just a position and a heart rate, so the reader must give back kNoValue and 0
    // where nothing was set, and must not carry values over from the point before. Comparing
    // kNoValue this way works because it is not a NaN, which would equal nothing.
    struct P
    {
        double lat, lon, ele, time, temperature, depth;
        uint8_t hr, cad;
    } points[] = {
        {47.1, 8.1, 400.0, 1714557600.0, 21.5, kNoValue, 140, 85},
        {47.2, 8.2, 410.5, 1714557610.5, kNoValue, 2.25, 0, 0},
        {47.3, 8.3, kNoValue, kNoValue, kNoValue, kNoValue, 150, 0},
    };
    // The flag after the point starts a new segment. It is true just for the first point, when the
    // track is still empty, so all three points share one segment.
    for (const P& p : points)
        ASSERT_TRUE(t.AddPoint(nullptr, 0,
                               new CTrackpoint(&t, p.lat, p.lon, p.ele, p.time, p.temperature, p.depth, p.hr, p.cad),
                               t.GetPointCount() == 0, 0, false, strError))
            << U8(strError);
    t.AddWebLink(nullptr, 0, new CWebLink(_T("http://example.com/ride"), _T("Ride page"), CString()));
    const std::string body =
        Fragment([&] { t.StoreGPX(xml, parent, CString(), CString(), &writerDoc, &mask, false, error); });

    CTerraDoc doc;
    Read read;
    ReadGPX(File(body), read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError) << body;
    ASSERT_EQ(read.tracks.GetCount(), 1) << body;
    CTrack* r = read.tracks.GetHead();
    EXPECT_EQ(U8(r->GetLabel()), "Ride");
    EXPECT_EQ(U8(r->GetType()), "Bike");
    ASSERT_EQ(r->GetPointCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The cast is unchecked and relies on the points of a track being CTrackpoint objects; the
        // sensor values are read through that type.
        auto* p = static_cast<CTrackpoint*>(r->GetPoint(__LINE__, i));
        EXPECT_DOUBLE_EQ(p->m_dLatitude, points[i].lat) << i;
        // The table holds doubles but the point stores its elevation as a float, so the expected
        // value is narrowed in the same way, including kNoValue for the third point.
        EXPECT_FLOAT_EQ(p->m_fElevation, static_cast<float>(points[i].ele)) << i << body;
        EXPECT_DOUBLE_EQ(p->GetTime(), points[i].time) << i;
        EXPECT_DOUBLE_EQ(p->GetTemperature(), points[i].temperature) << i << body;
        EXPECT_DOUBLE_EQ(p->GetDepth(), points[i].depth) << i;
        EXPECT_EQ(p->GetHeartRate(), points[i].hr) << i;
        EXPECT_EQ(p->GetCadence(), points[i].cad) << i;
    }
    ASSERT_EQ(r->GetLinks().GetCount(), 1);
    EXPECT_EQ(U8(r->GetLinks().GetHead()->m_strText), "Ride page");
}

TEST_F(GPXRoundTrip, GeocacheWithLogsAndTravelBugs)
{
    CGeocache g(-41.0, 174.0, 1714557600.0, 1714557600.0, nullptr);
    // The cache, log, finder and travel bug get different numbers (1000, 77, 9 and 5), so an id
    // read into the wrong field would show.
    g.m_nCacheId = 1000;
    g.m_strName = _T("Old Oak");
    g.m_strPlacedBy = _T("Ann");
    g.m_nDifficulty = 3;
    g.m_nTerrain = 4;
    g.m_strHint = _T("Haqre gur ebbg");
    g.m_strNotes = _T("Mine");
    g.m_nRating = 4;
    auto* pLog = new CGeocacheLog(&g);
    pLog->SetLogId(77);
    pLog->SetTimestamp(1714557600.0, nullptr, 0);
    pLog->SetFinder(CGeocacheUser{9, _T("Bob")}, nullptr, 0);
    pLog->SetTexts(_T("Found it"), _T("Found it"));
    // Taken and left items are separate lists with one different entry each, which reveals a
    // writer or reader that mixes up the two.
    pLog->GetTookItems().AddTail(_T("Coin"));
    pLog->GetLeftItems().AddTail(_T("Toy"));
    // A refused log or bug stops the test here; otherwise its absence after reading would look
    // like an error of the writer or the reader.
    ASSERT_TRUE(g.AddLog(pLog, false, nullptr, 0));
    auto* pBug = new CTravelBug(&g);
    pBug->SetId(5);
    pBug->m_strReference = _T("TB5");
    pBug->m_strName = _T("Bug");
    pBug->m_dReleased = 1577923200.0;
    ASSERT_TRUE(g.AddTravelBug(pBug, false, nullptr, 0));
    const std::string body = Fragment(
        [&] { g.StoreGPX(xml, parent, CString(), CString(), &writerDoc, &mask, WAYPOINT_ELEMENT_WPT, false, error); });

    CTerraDoc doc;
    Read read;
    ReadGPX(File(body), read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError) << body;
    ASSERT_EQ(read.geocaches.GetCount(), 1) << body;
    CGeocache* r = read.geocaches.GetHead();
    EXPECT_EQ(r->m_nCacheId, 1000);
    EXPECT_EQ(U8(r->m_strName), "Old Oak");
    EXPECT_EQ(U8(r->m_strPlacedBy), "Ann");
    EXPECT_EQ(r->m_nDifficulty, 3);
    EXPECT_EQ(r->m_nTerrain, 4);
    // Compared with the field that was written, so the hint must return in exactly the spelling it
    // was set in, with no conversion left over from either side.
    EXPECT_EQ(U8(r->m_strHint), U8(g.m_strHint)) << body;
    EXPECT_EQ(U8(r->m_strNotes), "Mine") << body;
    EXPECT_EQ(r->m_nRating, 4);
    ASSERT_EQ(r->GetLogs().GetCount(), 1) << body;
    CGeocacheLog* l = r->GetLogs().GetHead();
    EXPECT_EQ(l->GetLogId(), 77);
    EXPECT_EQ(l->GetFinderId(), 9);
    EXPECT_EQ(U8(l->GetFinderName()), "Bob");
    EXPECT_EQ(U8(l->GetPlainText()), "Found it");
    ASSERT_EQ(l->GetTookItems().GetCount(), 1) << body;
    EXPECT_EQ(U8(l->GetTookItems().GetHead()), "Coin");
    ASSERT_EQ(l->GetLeftItems().GetCount(), 1);
    EXPECT_EQ(U8(l->GetLeftItems().GetHead()), "Toy");
    ASSERT_EQ(r->GetTravelBugs().GetCount(), 1) << body;
    const CTravelBug* b = r->GetTravelBugs().GetHead();
    EXPECT_EQ(b->GetId(), 5);
    EXPECT_EQ(U8(b->m_strReference), "TB5");
    EXPECT_DOUBLE_EQ(b->GetReleased(), 1577923200.0) << body;
}

// Each log type's text, in the cache extension of GPX 1.1 and the groundspeak form of GPX
// 1.0, names the same type when read; -1 is a new log's type, written as "Unknown".
TEST_F(GPXRoundTrip, EveryLogTypeSurvivesInBothForms)
{
    // The cache is built anew for each form, so both start with the same 14 logs.
    for (const bool bGPX10 : {false, true}) {
        SCOPED_TRACE(bGPX10 ? "GPX 1.0" : "GPX 1.1");
        CGeocache g(-41.0, 174.0, 1714557600.0, 1714557600.0, nullptr);
        g.m_nCacheId = 1000;
        g.m_strName = _T("Log types");
        // The log id carries the expected type: type -1 gets id 99 and type 12 gets id 112. The
        // check can then find the type from the log itself, in whatever order the list comes back.
        // Timestamps lie 60 apart, so no two logs share one.
        for (int nType = -1; nType <= 12; ++nType) {
            auto* pLog = new CGeocacheLog(&g);
            pLog->SetLogId(100 + nType);
            pLog->SetTimestamp(1714557600.0 + 60.0 * nType, nullptr, 0);
            pLog->SetLogType(nType, nullptr, 0);
            ASSERT_TRUE(g.AddLog(pLog, false, nullptr, 0));
        }
        const std::string body = Fragment([&] {
            if (bGPX10)
                g.StoreGPX10(xml, parent, CString(), CString(), &writerDoc, &mask, WAYPOINT_ELEMENT_WPT, error);
            else
                g.StoreGPX(xml, parent, CString(), CString(), &writerDoc, &mask, WAYPOINT_ELEMENT_WPT, false, error);
        });
        // File writes a GPX 1.1 root, so the 1.0 form needs its own, with the other namespace and
        // version.
        const std::string file = bGPX10 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx xmlns=\"" + kGPX10 +
                                              "\" version=\"1.0\" creator=\"Quorvel\">" + body + "</gpx>"
                                        : File(body);

        CTerraDoc doc;
        Read read;
        ReadGPX(file, read, doc);
        ASSERT_TRUE(read.bSuccess) << U8(read.strError) << body;
        ASSERT_EQ(read.geocaches.GetCount(), 1) << body;
        const CGeocacheLogList& logs = read.geocaches.GetHead()->GetLogs();
        // Types -1 to 12 make 14 logs. The count is asserted because the loop below looks just at
        // the logs that are there and would pass over a lost one.
        ASSERT_EQ(logs.GetCount(), 14) << body;
        POSITION pos = logs.GetHeadPosition();
        while (pos != nullptr) {
            const CGeocacheLog* l = logs.GetNext(pos);
            // For example, the log with id 104 must have type 4. On a failure the names of both
            // types are printed, the expected one first.
            EXPECT_EQ(l->GetLogType(), l->GetLogId() - 100)
                << U8(CGeocacheLog::GetLogTypeName(l->GetLogId() - 100)) << " read back as "
                << U8(CGeocacheLog::GetLogTypeName(l->GetLogType()));
        }
    }
}

TEST_F(GPXRoundTrip, FileInformationComesBack)
{
    CFileInfo info;
    info.m_strName = _T("Trip");
    info.m_strDescription = _T("Summer");
    info.m_strKeywords = _T("a, b");
    info.m_strAuthorName = _T("Ann");
    info.m_strAuthorEmail = _T("ann@example.com");
    info.m_strCopyrightAuthor = _T("Ann B");
    info.m_nCopyrightYear = 2024;
    info.m_strLicense = _T("http://example.com/licence");
    info.m_dTime = 1714557600.0;
    // The active point's 5.5 and 6.5 differ from the four numbers 1.0 to 4.0 given to StoreGPX
    // below, so a mix-up between them would show.
    info.m_dActivePointLatitude = 5.5;
    info.m_dActivePointLongitude = 6.5;
    info.m_links.AddTail(new CWebLink(_T("http://example.com/"), _T("Home"), _T("text/html")));
    // The three arrays run in parallel: entries with the same index describe one legend line. The
    // type is left empty on purpose here, since an empty entry must still keep its place or the
    // arrays would no longer match.
    info.m_legendClasses.Add(_T("C"));
    info.m_legendTypes.Add(CString());
    info.m_legendNames.Add(_T("N"));
    const std::string body =
        Fragment([&] { info.StoreGPX(xml, parent, CString(), CString(), &mask, 1.0, 2.0, 3.0, 4.0, error); });

    CTerraDoc doc;
    Read read;
    ReadGPX(File(body), read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError) << body;
    // File information does not arrive in the lists of Read; the reader stores it in the document
    // it was given.
    const CFileInfo& r = doc.m_fileInfo;
    EXPECT_EQ(U8(r.m_strName), "Trip");
    EXPECT_EQ(U8(r.m_strDescription), "Summer");
    EXPECT_EQ(U8(r.m_strKeywords), "a, b");
    EXPECT_EQ(U8(r.m_strAuthorName), "Ann") << body;
    EXPECT_EQ(U8(r.m_strAuthorEmail), "ann@example.com");
    EXPECT_EQ(U8(r.m_strCopyrightAuthor), "Ann B");
    EXPECT_EQ(r.m_nCopyrightYear, 2024);
    EXPECT_EQ(U8(r.m_strLicense), "http://example.com/licence");
    EXPECT_DOUBLE_EQ(r.m_dTime, 1714557600.0);
    EXPECT_DOUBLE_EQ(r.m_dActivePointLatitude, 5.5) << body;
    EXPECT_DOUBLE_EQ(r.m_dActivePointLongitude, 6.5);
    ASSERT_EQ(r.m_links.GetCount(), 1);
    EXPECT_EQ(U8(r.m_links.GetHead()->m_strText), "Home");
    // Just the length of the names is asserted; the reads of the other two arrays at index 0 rely
    // on all three having the same length.
    ASSERT_EQ(r.m_legendNames.GetSize(), 1) << body;
    EXPECT_EQ(U8(r.m_legendClasses[0]), "C");
    EXPECT_EQ(U8(r.m_legendTypes[0]), "");
    EXPECT_EQ(U8(r.m_legendNames[0]), "N");
}

TEST_F(GPXRoundTrip, ShapesAndNotesUnderTheFileExtensions)
{
    // The argument order differs from CTrack's: a shape takes its type first and its label second,
    // as the checks for Border and Fence below confirm.
    CShape s(_T("Border"), _T("Fence"), _T("Old"), 0x00ff00);
    CString strError;
    // The first point starts the part and is the one point with an elevation, so the file mixes
    // points with and without one. The latitudes are 1.123456789, 2.123456789 and 3.123456789.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.AddPoint(nullptr, 0, new CShapepoint(&s, 1.123456789 + i, 2.0, i == 0 ? 7.0 : kNoValue), i == 0,
                               0, false, strError));
    CNote n(3.5, 4.5);
    n.SetText(nullptr, 0, _T("Camp"));
    n.SetType(nullptr, 0, _T("Info"));
    n.SetRotation(nullptr, 0, 90.0);
    // C++ does not fix which operand of + is evaluated first, so the two calls may run in either
    // order. That does no harm, because each starts its own document, and the joined text has the
    // shape before the note regardless.
    const std::string shapes = Fragment([&] { s.StoreGPX(xml, parent, &writerDoc, &mask, error); }) +
                               Fragment([&] { n.StoreGPX(xml, parent, &writerDoc, &mask, error); });

    CTerraDoc doc;
    Read read;
    // GPX 1.1 has no elements of its own for shapes and notes, and it admits foreign elements just
    // inside extensions, hence the wrapper.
    ReadGPX(File("<extensions>" + shapes + "</extensions>"), read, doc);
    ASSERT_TRUE(read.bSuccess) << U8(read.strError) << shapes;
    ASSERT_EQ(read.shapes.GetCount(), 1) << shapes;
    CShape* r = read.shapes.GetHead();
    EXPECT_EQ(U8(r->GetLabel()), "Fence");
    EXPECT_EQ(U8(r->GetType()), "Border");
    EXPECT_EQ(r->m_nColor, 0x00ff00);
    ASSERT_EQ(r->GetPointCount(), 3) << shapes;
    // 1.123456789 is written with eight decimals; the ninth digit, 9, rounds the 8 before it up,
    // giving 1.12345679. Comparing with the original value would fail, as the difference of 1e-9
    // is far above the tolerance.
    EXPECT_DOUBLE_EQ(r->GetPoint(__LINE__, 0)->m_dLatitude, 1.12345679) << "eight decimals as written";
    EXPECT_FLOAT_EQ(r->GetPoint(__LINE__, 0)->m_fElevation, 7.0f);
    ASSERT_EQ(read.notes.GetCount(), 1) << shapes;
    CNote* rn = read.notes.GetHead();
    EXPECT_EQ(U8(rn->GetText()), "Camp");
    EXPECT_EQ(U8(rn->GetType()), "Info");
    EXPECT_DOUBLE_EQ(rn->m_dLatitude, 3.5);
    EXPECT_DOUBLE_EQ(rn->GetRotation(), 90.0);
}

// A whole document through the document's own save and the reader: the same objects come
// back, and the file read and saved again is the same file.
class DocumentRoundTrip : public gpxsave::SaveTest
{
protected:
    // The waypoints share elevation and time and differ in name and position. The caller puts the
    // returned pointer into a document's list.
    static CWaypoint* NewWaypoint(const CString& strName, double dLat, double dLon)
    {
        return new CWaypoint(dLat, dLon, 10.0f, 1714557600.0, -1, _T("Waypoint"), strName, CString(), strName,
                             CString());
    }
    // What opening does with the lists a read gives: merged into the document, waypoints
    // first. Matched objects were deleted by the merge, so the lists are only emptied.
    static void MergeInto(CTerraDoc& doc, Read& read, int nToken)
    {
        // The merge sorts out the waypoints the document does not have yet, and just those are
        // added. This has to come before the routes, whose legs must lead to waypoints held by the
        // document. Every step gets the caller's token, so the whole merge belongs to one
        // transaction.
        CWaypointList newWaypoints;
        doc.WaypointMerge(&read.waypoints, nullptr, &newWaypoints, nToken);
        doc.WaypointAddList(__LINE__, &newWaypoints, nToken);
        read.waypoints.RemoveAll();
        CGeocacheList newGeocaches;
        doc.GeocacheMerge(&read.geocaches, nullptr, &newGeocaches, nToken);
        doc.GeocacheAddList(&newGeocaches, nToken);
        read.geocaches.RemoveAll();
        // Routes, tracks, shapes and notes are added as they are, without a search for matching
        // objects.
        doc.RouteAddList(&read.routes, nToken);
        read.routes.RemoveAll();
        doc.TrackAddList(&read.tracks, nToken);
        read.tracks.RemoveAll();
        doc.ShapeAddList(&read.shapes, nToken);
        read.shapes.RemoveAll();
        doc.NoteAddList(&read.notes, nToken);
        read.notes.RemoveAll();
    }
};

TEST_F(DocumentRoundTrip, ASavedDocumentOpensWithItsObjectsAndSavesToTheSameBytes)
{
    CTerraDoc doc;
    CWaypoint* pStart = NewWaypoint(_T("START"), 46.5, 7.5);
    CWaypoint* pEnd = NewWaypoint(_T("END"), 46.6, 7.6);
    // The order of the three matters below: START is found again as the head of the list and END
    // follows it in the route, while HUT, the one with the extra fields, is looked up as the tail.
    CWaypoint* pHut = NewWaypoint(_T("HUT"), -41.28612345, 174.77654321);
    // The ampersand has to be escaped in XML and turned back on reading, so it must neither break
    // the file nor return as an entity.
    pHut->m_strDescription = _T("Over the bay & beyond");
    pHut->m_dDepth = 3.25;
    pHut->m_strCity = _T("Wellington");
    pHut->m_attributes.SetAt(_T("colour"), _T("red"));
    pHut->AddLink(new CWebLink(_T("http://example.com/hut"), _T("Page"), _T("text/html")));
    for (CWaypoint* p : {pStart, pEnd, pHut})
        doc.m_pWaypointList->AddTail(p);
    auto* pRoute = new CRoute(&doc, _T("Over the pass"), _T("Day one"), CString(), _T("Pass"));
    pRoute->AddWaypoint(&doc, 0, pStart);
    pRoute->AddWaypoint(&doc, 0, pEnd);
    doc.m_pRouteList->AddTail(pRoute);
    // The colour 0x0000FF changes when its bytes are reversed, so a swap of red and blue on the
    // way would show.
    auto* pTrack = new CTrack(_T("Ride"), _T("Morning"), _T("Bike"), _T("Ride"), 0x0000FF);
    CString strError;
    // Both points are added with the new segment flag set, which gives two segments of one point
    // each; the segment count of 2 is checked after reading.
    ASSERT_TRUE(pTrack->AddPoint(nullptr, 0,
                                 new CTrackpoint(pTrack, 47.1, 8.1, 400.0, 1714557600.0, 21.5, kNoValue, 140, 85), true,
                                 0, false, strError));
    ASSERT_TRUE(pTrack->AddPoint(nullptr, 0,
                                 new CTrackpoint(pTrack, 47.2, 8.2, kNoValue, 1714557610.5, kNoValue, 2.25, 0, 0), true,
                                 0, false, strError));
    doc.m_pTrackList->AddTail(pTrack);
    auto* pShape = new CShape(_T("Border"), _T("Fence"), _T("Old"), 0x00ff00);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            pShape->AddPoint(nullptr, 0, new CShapepoint(pShape, 1.5 + i, 2.0, kNoValue), i == 0, 0, false, strError));
    doc.m_pShapeList->AddTail(pShape);
    auto* pNote = new CNote(3.5, 4.5);
    pNote->SetText(nullptr, 0, _T("Camp"));
    doc.m_pNoteList->AddTail(pNote);
    auto* pCache = new CGeocache(-41.0, 174.0, 1714557600.0, 1714557600.0, nullptr);
    pCache->m_nCacheId = 1000;
    pCache->m_strName = _T("Old Oak");
    auto* pLog = new CGeocacheLog(pCache);
    pLog->SetLogId(77);
    pLog->SetLogType(CGeocacheLog::ParseLogType(_T("Found it")), nullptr, 0);
    pLog->SetTimestamp(1714557600.0, nullptr, 0);
    pLog->SetTexts(_T("Found it"), _T("Found it"));
    ASSERT_TRUE(pCache->AddLog(pLog, false, nullptr, 0));
    doc.m_pGeocacheList->AddTail(pCache);
    doc.m_fileInfo.m_strName = _T("Trip");
    // A fixed time, since the two saved files are compared byte for byte and a time taken from the
    // clock could differ between them.
    doc.m_fileInfo.m_dTime = 1714557600.0;

    const std::string first = Path("first.gpx");
    ASSERT_TRUE(doc.WriteGPXFile(Wide(first), strError)) << U8(strError);
    // This text is both what the reader is given and what the second save has to reproduce.
    const std::string text = AfxTestReadFile(first);

    CTerraDoc opened;
    {
        // The braces end the transaction and destroy the emptied lists before the opened document
        // is examined and saved. The reader and the merge use the same token.
        CCommandTransaction transaction(&opened, kCommandOpenGPXFile);
        Read read;
        ReadGPX(text, read, opened, Options{true, false, Wide(folder)}, transaction.GetToken());
        ASSERT_TRUE(read.bSuccess) << U8(read.strError) << text;
        MergeInto(opened, read, transaction.GetToken());
    }
    ASSERT_EQ(opened.WaypointGetCount(), 3) << text;
    ASSERT_EQ(opened.RouteGetCount(), 1);
    ASSERT_EQ(opened.TrackGetCount(), 1);
    ASSERT_EQ(opened.ShapeGetCount(), 1);
    ASSERT_EQ(opened.NoteGetCount(), 1);
    ASSERT_EQ(opened.GeocacheGetCount(), 1);
    const CWaypoint* pHutRead = opened.m_pWaypointList->GetTail();
    EXPECT_DOUBLE_EQ(pHutRead->m_dLatitude, pHut->m_dLatitude);
    EXPECT_EQ(U8(pHutRead->m_strDescription), U8(pHut->m_strDescription));
    EXPECT_DOUBLE_EQ(pHutRead->m_dDepth, 3.25);
    EXPECT_EQ(U8(pHutRead->m_strCity), "Wellington");
    EXPECT_EQ(pHutRead->GetLinks().GetCount(), 1);
    const CRoute* pRouteRead = opened.m_pRouteList->GetHead();
    ASSERT_EQ(pRouteRead->GetLegCount(), 2);
    // Compares pointers, not positions: a leg that led to its own copy of START would have the
    // same coordinates but fail here.
    EXPECT_EQ(pRouteRead->GetLeg(0)->GetWaypoint(), opened.m_pWaypointList->GetHead())
        << "the legs lead to the document's waypoints";
    const CTrack* pTrackRead = opened.m_pTrackList->GetHead();
    ASSERT_EQ(pTrackRead->GetPointCount(), 2);
    EXPECT_EQ(pTrackRead->GetSegmentCount(), 2);
    EXPECT_EQ(pTrackRead->m_nColor, 0x0000FF);
    const auto* pPoint = static_cast<const CTrackpoint*>(pTrackRead->GetPoint(__LINE__, 0));
    EXPECT_EQ(pPoint->GetHeartRate(), 140);
    EXPECT_EQ(pPoint->GetCadence(), 85);
    EXPECT_DOUBLE_EQ(pPoint->GetTemperature(), 21.5);
    EXPECT_EQ(U8(opened.m_pNoteList->GetHead()->GetText()), "Camp");
    EXPECT_EQ(opened.m_pShapeList->GetHead()->GetPointCount(), 3);
    EXPECT_EQ(opened.m_pGeocacheList->GetHead()->GetLogs().GetCount(), 1);
    EXPECT_EQ(U8(opened.m_fileInfo.m_strName), "Trip");

    const std::string second = Path("second.gpx");
    ASSERT_TRUE(opened.WriteGPXFile(Wide(second), strError)) << U8(strError);
    // Catches whatever the checks above do not name: a lost field, a changed order or a number
    // spelled differently would make the second file differ from the first.
    EXPECT_EQ(AfxTestReadFile(second), text);
}

// Waypoints of the usual form (elevation, name, description, time) and a route through them,
// at positions whose last decimal rounds a tie, carries into the whole degrees or keeps a
// minus sign before zeros: the saved file spells each number as printf does, opens to the
// same points and route, and saves to the same bytes.
TEST_F(DocumentRoundTrip, WaypointsAndRoutePointsKeepTheirNumbersDigitForDigit)
{
    const struct
    {
        // With eight decimals, -4e-09 is 0.4 of the last unit and becomes zero with its sign kept,
        // while -6e-09 rounds to one unit. 89.999999995 and -45.999999995 look like ties but have
        // no exact double, so the nearest double decides: the first rounds toward zero, the second
        // away from it, carrying to -46.
        double dLat, dLon;
        // Floats are coarser. 8848.8625f is really 8848.8623046875 and gives 8848.862; 999.9995f
        // is 999.99951171875, just above the half, and carries to 1000.000.
        float fEle;
        const char* pszLat;
        const char* pszLon;
        const char* pszEle;
    } cases[] = {
        {-4e-09, -6e-09, -0.0004f, "-0.00000000", "-0.00000001", "-0.000"},
        {89.999999995, -179.999999995, 8848.8625f, "89.99999999", "-179.99999999", "8848.862"},
        // Exact binary ties of the last decimal round to even.
        {1.0 / 512, -3.0 / 512, 0.0625f, "0.00195312", "-0.00585938", "0.062"},
        {-45.999999995, 0.1875, 999.9995f, "-46.00000000", "0.18750000", "1000.000"},
        {45.1234567, 7.1234567, 512.3f, "45.12345670", "7.12345670", "512.300"},
        {-12.3456789012, -98.7654321098, -430.5f, "-12.34567890", "-98.76543211", "-430.500"},
    };
    CTerraDoc doc;
    auto* pRoute = new CRoute(&doc, _T("Long route"), CString(), CString(), CString());
    int n = 0;
    for (const auto& c : cases) {
        CString strName, strDescription;
        // The names run from P0000000 to P0000005 and the times differ too, so the merge has no
        // reason to take two of these points for the same one.
        strName.Format(_T("P%07d"), n);
        strDescription.Format(_T("Point %d & beyond"), n);
        auto* p = new CWaypoint(c.dLat, c.dLon, c.fEle, 1700000000.0 + n, -1, _T("Waypoint"), strName, strDescription,
                                strName, CString());
        doc.m_pWaypointList->AddTail(p);
        // The same pointer goes into the list and the route, in the same order. The loop after
        // reading relies on this when it compares leg i with waypoint i.
        pRoute->AddWaypoint(&doc, 0, p);
        ++n;
    }
    doc.m_pRouteList->AddTail(pRoute);

    CString strError;
    const std::string first = Path("first.gpx");
    ASSERT_TRUE(doc.WriteGPXFile(Wide(first), strError)) << U8(strError);
    const std::string text = AfxTestReadFile(first);
    for (const auto& c : cases) {
        // The search covers the spelling and order of both attributes, once for the waypoint and
        // once for the route point, so the two places must format numbers alike.
        const std::string position = std::string("lat=\"") + c.pszLat + "\" lon=\"" + c.pszLon + "\"";
        const size_t nWaypoint = text.find("<wpt " + position);
        EXPECT_NE(nWaypoint, std::string::npos) << position << "\n" << text;
        EXPECT_NE(text.find("<rtept " + position), std::string::npos) << position << "\n" << text;
        // Equal positions mean that the first elevation after this waypoint is the expected one,
        // not a match from a later point. If the waypoint was not found, both searches start past
        // the end and agree, so the failure is reported by the check above.
        EXPECT_EQ(text.find(std::string("<ele>") + c.pszEle + "</ele>", nWaypoint), text.find("<ele>", nWaypoint))
            << c.pszEle << "\n"
            << text;
    }

    CTerraDoc opened;
    {
        CCommandTransaction transaction(&opened, kCommandOpenGPXFile);
        Read read;
        ReadGPX(text, read, opened, Options{true, false, Wide(folder)}, transaction.GetToken());
        ASSERT_TRUE(read.bSuccess) << U8(read.strError) << text;
        MergeInto(opened, read, transaction.GetToken());
    }
    ASSERT_EQ(opened.WaypointGetCount(), static_cast<int>(std::size(cases))) << text;
    ASSERT_EQ(opened.RouteGetCount(), 1);
    const CRoute* pRouteRead = opened.m_pRouteList->GetHead();
    ASSERT_EQ(pRouteRead->GetLegCount(), static_cast<int>(std::size(cases)));
    POSITION pos = opened.m_pWaypointList->GetHeadPosition();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const CWaypoint* p = opened.m_pWaypointList->GetNext(pos);
        const auto& c = cases[i];
        // The expected value is parsed from the written text, not taken from the table, because
        // the file holds the rounded number. The comparison is exact: the reader must arrive at
        // the same double as strtod. Since -0.0 equals 0.0, the sign of a zero is not tested here
        // but by the second save.
        EXPECT_EQ(p->m_dLatitude, std::strtod(c.pszLat, nullptr)) << c.pszLat;
        EXPECT_EQ(p->m_dLongitude, std::strtod(c.pszLon, nullptr)) << c.pszLon;
        EXPECT_EQ(p->m_fElevation, std::strtof(c.pszEle, nullptr)) << c.pszEle;
        CString strName;
        strName.Format(_T("P%07d"), i);
        EXPECT_EQ(U8(p->m_strGPSName), U8(strName));
        // Each leg must point to the very object in the document's list, which also proves that
        // the route kept its order.
        EXPECT_EQ(pRouteRead->GetLeg(i)->GetWaypoint(), p) << "leg " << i;
    }

    const std::string second = Path("second.gpx");
    ASSERT_TRUE(opened.WriteGPXFile(Wide(second), strError)) << U8(strError);
    // Numbers already rounded must print the same again. For the first case this needs the reader
    // to keep negative zero, or -0.00000000 would lose its minus sign.
    EXPECT_EQ(AfxTestReadFile(second), text);
}

} // namespace
