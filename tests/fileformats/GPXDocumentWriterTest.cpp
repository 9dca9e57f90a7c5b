// The GPX file as a whole: the root's start tag, an empty file, the file information and the
// extensions block, a streamed track against its fragment, and saves that fail without
// touching the file they were to replace.

#include "fileformats/GPXDocumentWriter.h"
#include "afx/AfxFile.h"
#include "common/ObjectDoubles.h"
#include "common/XmlWriterFixture.h"
#include "fileformats/GPXSaveSupport.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "objects/FileInfo.h"
#include "objects/Note.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace MSXML2;
using namespace gpxsave;
namespace fs = std::filesystem;

namespace {

// Lines end in CR LF throughout, and the tests compare whole texts, so the line ends are part of
// what is checked.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
const std::string kGarminDeclarations = " xmlns:wptx1=\"http://www.garmin.com/xmlschemas/WaypointExtension/v1\""
                                        " xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
                                        " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\"";
const std::string kGarminSchemas =
    "http://www.garmin.com/xmlschemas/WaypointExtension/v1 https://www8.garmin.com/xmlschemas/WaypointExtensionv1.xsd "
    "http://www.garmin.com/xmlschemas/GpxExtensions/v3 https://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
    "http://www.garmin.com/xmlschemas/TrackPointExtension/v1 "
    "https://www8.garmin.com/xmlschemas/TrackPointExtensionv1.xsd";
// The schema lists are joined without separators. This one ends in a space because another list
// follows it; kGarminSchemas has none because it closes the attribute.
const std::string kOwnSchemas =
    "http://www.topografix.com/GPX/gpx_style/0/2 https://www.topografix.com/GPX/gpx_style/0/2/gpx_style.xsd "
    "http://www.topografix.com/GPX/gpx_overlay/0/5 https://www.topografix.com/GPX/gpx_overlay/0/5/gpx_overlay.xsd "
    "http://www.topografix.com/GPX/gpx_modified/0/1 https://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd "
    "http://www.topografix.com/GPX/Private/Solvantric/0/5 "
    "https://www.topografix.com/GPX/Private/Solvantric/0/5/solvantric.xsd ";

// The GPX 1.1 start tag, with the attributes in the exact order the writer must keep.
// geocacheSchemas goes between the two fixed lists, so it must be empty or end in a space.
std::string Root11(const std::string& creator, const std::string& geocacheSchemas)
{
    return "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"" + creator +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + kGarminDeclarations +
           " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 https://www.topografix.com/GPX/1/1/gpx.xsd " +
           kOwnSchemas + geocacheSchemas + kGarminSchemas + "\">\r\n";
}

// The values of one point, in an order that lets a test name just the leading ones: {47.1, 8.1,
// 12.3456, 1600000000.0} sets position, elevation and time and leaves the rest absent. An empty {}
// is a plain point at 47, 8.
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

// Holds what a save takes besides the path. A list pointer left null means that no such list is
// given, which is not the same as an empty list. Tests point these at lists of their own, often
// local ones, and the fixture is made anew for each test, so no pointer reaches the next.
class GPXDocumentWriter : public SaveTest
{
protected:
    // Writes the lists through the application's writer, links absolute.
    bool Save(const std::string& path, CFileInfo* pInfo, bool bGPX10 = false, bool bSend = false)
    {
        // A message from an earlier save must not pass for this one's, as several tests save more
        // than once.
        error.Empty();
        return app.SaveGPX(Wide(path), pInfo, pWaypoints, pRoutes, pTracks, pShapes, pNotes, pPhotos, pGeocaches, &doc,
                           error, bGPX10, bSend);
    }
    // Appends a point at the end of the track. The first point opens a segment whatever the caller
    // asks, so bNewSegment matters from the second on. ASSERT leaves only this function: the
    // failure is recorded, but the calling test goes on.
    static void Add(CTrack& track, const PointValues& v, bool bNewSegment = false)
    {
        CString strError;
        auto* pPoint =
            new CTrackpoint(&track, v.lat, v.lon, v.ele, v.time, v.temperature, v.depth, v.heartRate, v.cadence);
        ASSERT_TRUE(track.AddPoint(nullptr, 0, pPoint, bNewSegment || track.GetPointCount() == 0, 0, false, strError))
            << U8(strError);
    }

    CTerraDoc doc;
    CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints = nullptr;
    CTypedPtrList<CPtrList, CRoute*>* pRoutes = nullptr;
    CTypedPtrList<CPtrList, CTrack*>* pTracks = nullptr;
    CTypedPtrList<CPtrList, CShape*>* pShapes = nullptr;
    CTypedPtrList<CPtrList, CNote*>* pNotes = nullptr;
    CTypedPtrList<CPtrList, CPhoto*>* pPhotos = nullptr;
    CTypedPtrList<CPtrList, CGeocache*>* pGeocaches = nullptr;
    CString error;
};

TEST_F(GPXDocumentWriter, RootStartTagOfEachFormAndAnEmptyFile)
{
    CTypedPtrList<CPtrList, CGeocache*> none;
    CTypedPtrList<CPtrList, CGeocache*> one;
    CGeocache cache(1.0, 2.0, kNoValue, kNoValue, nullptr);
    // The geocache needs to be there only to make the list non-empty; how it is written is not
    // checked in this test.
    cache.m_nCacheId = 1000;
    one.AddTail(&cache);
    const std::string brenmarrow =
        "http://www.brenmarrow.com/cache/1/1 http://www.brenmarrow.com/cache/1/1/cache.xsd "
        "http://www.brenmarrow.com/GPX/0/1 http://www.brenmarrow.com/GPX/0/1/brenmarrow.xsd ";
    struct Case
    {
        const char* name;
        CTypedPtrList<CPtrList, CGeocache*>* pGeocaches;
        bool bGPX10;
        bool bSend;
        std::string root;
    };
    // The geocache schemas of GPX 1.1 depend on the list having an entry: an empty list gives the
    // same root as none. GPX 1.0 differs on two counts, as it names its geocache schema even
    // without a geocache and has no kOwnSchemas. Sending changes the creator text.
    const Case cases[] = {
        {"nothing given", nullptr, false, false, Root11("Quorvel 1.0 using GPS", "")},
        {"no geocache in the list", &none, false, false, Root11("Quorvel 1.0 using GPS", "")},
        {"a geocache, sent", &one, false, true, Root11("Quorvel 1.0 (Send to GPS)", brenmarrow)},
        {"GPX 1.0", nullptr, true, false,
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\" version=\"1.0\" creator=\"Quorvel 1.0 using GPS\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" +
             kGarminDeclarations +
             " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 https://www.topografix.com/GPX/1/0/gpx.xsd "
             "http://www.groundspeak.com/cache/1/0 http://www.groundspeak.com/cache/1/0/cache.xsd " +
             kGarminSchemas + "\">\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pGeocaches = c.pGeocaches;
        const std::string path = Path("root.gpx");
        ASSERT_TRUE(Save(path, nullptr, c.bGPX10, c.bSend)) << U8(error);
        const std::string text = AfxTestReadFile(path);
        // The geocache's waypoint is taken from the output itself, so that the comparison covers
        // what stands around it.
        const std::string body = c.pGeocaches && !c.pGeocaches->IsEmpty() ? text.substr(text.find("<wpt")) : "";
        // The last 8 characters of the body are the closing tag with its line end, which is added
        // again as expected text. For an empty body the subtraction wraps to a huge count, which
        // substr cuts to the empty string.
        EXPECT_EQ(text, kDeclaration + c.root + body.substr(0, body.size() - 8) + "</gpx>\r\n");
    }
}

TEST_F(GPXDocumentWriter, FileInformationOfAnEmptyDocumentAndItsExtensionsBlock)
{
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    CTypedPtrList<CPtrList, CShape*> shapes;
    CTypedPtrList<CPtrList, CNote*> notes;
    CTypedPtrList<CPtrList, CPhoto*> photos;
    // The lists are given but empty, so the writer goes through its steps for them without an
    // object to write.
    pWaypoints = &waypoints;
    pShapes = &shapes;
    pNotes = &notes;
    pPhotos = &photos;
    CFileInfo info;
    info.m_strName = _T("Trip");
    const std::string path = Path("empty.gpx");
    ASSERT_TRUE(Save(path, &info)) << U8(error);
    const std::string text = AfxTestReadFile(path);
    // Bounds of nothing keep their starting values, the lowest corner at the maximum and the
    // highest at the minimum, because no point has narrowed them.
    EXPECT_NE(text.find("<bounds minlat=\"90.00000000\" minlon=\"180.00000000\" maxlat=\"-90.00000000\" "
                        "maxlon=\"-180.00000000\"/>"),
              std::string::npos)
        << text;
    // The block is written although it is empty, directly after the metadata and as the last child
    // of the root.
    EXPECT_NE(text.find("</metadata>\r\n<extensions>\r\n</extensions>\r\n</gpx>\r\n"), std::string::npos) << text;

    // The second save replaces the first file, so the searches below see the GPX 1.0 text alone.
    ASSERT_TRUE(Save(path, &info, true)) << U8(error);
    const std::string old = AfxTestReadFile(path);
    EXPECT_EQ(old.find("<metadata"), std::string::npos) << "GPX 1.0 has no metadata";
    EXPECT_EQ(old.find("<extensions"), std::string::npos) << old;
}

TEST_F(GPXDocumentWriter, PhotosOfWrittenWaypointsStayInsideThem)
{
    // Two waypoints, of which only the first is put in the saved list further down. The three
    // photos differ in how they are tied to them: both ways to the written one, both ways to the
    // one left out, and one way only.
    CWaypoint written(1.0, 2.0, 0.0f, kNoValue, -1, CString(), _T("A"), CString(), _T("A"), CString());
    CWaypoint other(3.0, 4.0, 0.0f, kNoValue, -1, CString(), _T("B"), CString(), _T("B"), CString());
    auto* pInside = new CPhoto(_T("/photos/inside.jpg"));
    auto* pElsewhere = new CPhoto(_T("/photos/elsewhere.jpg"));
    auto* pUnlisted = new CPhoto(_T("/photos/unlisted.jpg"));
    for (CPhoto* p : {pInside, pElsewhere, pUnlisted})
        doc.m_pPhotoList->AddTail(p);
    pInside->SetWaypointId(written.GetId(), nullptr, 0);
    // The waypoint names the same photo twice, so that the check for a single copy below has
    // something to catch.
    written.ChangePhotoReferences() = {pInside->GetId(), pInside->GetId()};
    pElsewhere->SetWaypointId(other.GetId(), nullptr, 0);
    other.ChangePhotoReferences().push_back(pElsewhere->GetId());
    // A photo that names the waypoint which does not name it is not lost.
    pUnlisted->SetWaypointId(written.GetId(), nullptr, 0);
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    waypoints.AddTail(&written);
    pWaypoints = &waypoints;
    // The document's own list is saved, so all three photos are offered to the writer, and it has
    // to decide which of them are already inside a waypoint.
    pPhotos = doc.m_pPhotoList;
    const std::string path = Path("photos.gpx");
    ASSERT_TRUE(Save(path, nullptr)) << U8(error);
    const std::string text = AfxTestReadFile(path);
    // The last extensions element is the document's. A waypoint can have one of its own earlier in
    // the text, which a search from the front could find instead.
    const size_t nExtensions = text.rfind("<extensions>\r\n");
    const std::string extensions = text.substr(nExtensions);
    EXPECT_EQ(extensions.find("inside.jpg"), std::string::npos) << extensions;
    const size_t nInside = text.find("inside.jpg");
    EXPECT_LT(nInside, nExtensions) << "the photo is written inside its waypoint\n" << text;
    // Looks for a second copy from just past the first one, over the whole file.
    EXPECT_EQ(text.find("inside.jpg", nInside + 1), std::string::npos) << "and only once\n" << text;
    EXPECT_NE(extensions.find("elsewhere.jpg"), std::string::npos)
        << "a photo whose waypoint is not written keeps its own element\n"
        << extensions;
    EXPECT_NE(extensions.find("unlisted.jpg"), std::string::npos) << extensions;
}

TEST_F(GPXDocumentWriter, StreamedTrackIsTheTextOfItsFragment)
{
    // The ampersand and the angle brackets must come out escaped in the same way from both
    // writers, and so must the ampersand in the link's address.
    CTrack track(_T("Ridge & Valley"), _T("Along <the> ridge"), _T("Hike"), _T("Ridge"), 0x0000FF);
    track.AddWebLink(nullptr, 0, new CWebLink(_T("http://a.example/1?x=1&y=2"), _T("Text"), _T("text/html")));
    // Each point has another mix of optional values, from none to all, since the elements around
    // them are written only when needed. The fractional time and the negative elevation test the
    // number formats.
    const PointValues points[] = {
        {},
        {47.1, 8.1, 12.3456, 1600000000.0},
        {47.2, 8.2, -3.5, 1600000000.25},
        {47.3, 8.3, kNoValue, kNoValue, 11.5, 3.14159},
        {47.4, 8.4, kNoValue, kNoValue, -2.0},
        {47.5, 8.5, kNoValue, kNoValue, kNoValue, kNoValue, 120},
        {47.6, 8.6, kNoValue, kNoValue, kNoValue, 4.0, 0, 90},
        {-47.7, -8.7, 1000.0, 1600000001.0, 20.0, 1.0, 150, 80},
    };
    // The sixth point starts a second segment, so closing one segment and opening the next is
    // compared too.
    for (size_t i = 0; i < std::size(points); ++i)
        Add(track, points[i], i == 5);
    struct Form
    {
        const char* name;
        bool bGPX10;
        bool bSend;
    };
    for (const Form& form : {Form{"GPX 1.1", false, false}, Form{"sent", false, true}, Form{"GPX 1.0", true, false}}) {
        SCOPED_TRACE(form.name);
        // The fragment built as a document tree is the reference. The streamed text gets a fixture
        // of its own, so that both start from an empty parent and an untouched mask.
        XmlWriterFixture dom;
        dom.StartDocument(u"gpx");
        IXMLDOMElementPtr pElement =
            form.bGPX10
                ? track.StoreGPX10(dom.xml, dom.parent, CString(), CString(), &doc, &dom.mask, dom.error)
                : track.StoreGPX(dom.xml, dom.parent, CString(), CString(), &doc, &dom.mask, form.bSend, dom.error);
        ASSERT_TRUE(pElement) << U8(dom.error);

        XmlWriterFixture stream;
        stream.StartDocument(u"gpx");
        // Without a file the output keeps its text in memory, where GetText finds it.
        CGPXOutput out(nullptr);
        ASSERT_TRUE(track.WriteGPX(out, stream.xml, stream.parent, CString(), CString(), &doc, &stream.mask,
                                   form.bGPX10, form.bSend, stream.error))
            << U8(stream.error);
        EXPECT_EQ(out.GetText(), XmlWriterFixture::Xml(pElement));
        // The mask gathers what the track used, so streaming has to report the same as the tree
        // does, not just write the same text.
        EXPECT_EQ(stream.mask, dom.mask);
    }

    // An empty segment and a track without points.
    CTrack empty(_T("E"), CString(), CString(), CString(), kNoOwnColor);
    XmlWriterFixture dom;
    dom.StartDocument(u"gpx");
    IXMLDOMElementPtr pElement =
        empty.StoreGPX(dom.xml, dom.parent, CString(), CString(), &doc, &dom.mask, false, dom.error);
    ASSERT_TRUE(pElement);
    // Both forms share one fixture here, so only the texts are compared and not the masks.
    CGPXOutput out(nullptr);
    ASSERT_TRUE(
        empty.WriteGPX(out, dom.xml, dom.parent, CString(), CString(), &doc, &dom.mask, false, false, dom.error));
    EXPECT_EQ(out.GetText(), XmlWriterFixture::Xml(pElement));
}

TEST_F(GPXDocumentWriter, AStreamedBadPointFailsTheTrackWithItsMessage)
{
    CTrack track(_T("Ridge"), CString(), CString(), CString(), kNoOwnColor);
    Add(track, {});
    Add(track, {47.5, 8.0});
    // The stored point is changed directly after it was added, so the bad latitude is first met
    // when the track is written.
    track.GetPoint(__LINE__, 1)->m_dLatitude = 95.0;
    XmlWriterFixture fragment;
    fragment.StartDocument(u"gpx");
    CGPXOutput out(nullptr);
    EXPECT_FALSE(track.WriteGPX(out, fragment.xml, fragment.parent, CString(), CString(), &doc, &fragment.mask, false,
                                false, fragment.error));
    EXPECT_EQ(U8(fragment.error), "Some of the trackpoints in the track \"Ridge\" could not be converted to GPX.  "
                                  "95.000000 is not a valid latitude.");
    // The track hangs its parts on the parent while it writes, and a failure must take them off
    // again, or a later save step would find half a track there.
    EXPECT_EQ(fragment.Xml(), "<gpx/>") << "nothing of the track is left in the parent";
}

// A long track is formatted in runs, every other one by a second thread: the text is still its
// fragment's, in order, and the message is the last bad point's, whichever thread met it.
TEST_F(GPXDocumentWriter, ALongStreamedTrackKeepsItsOrderAndItsLastBadPoint)
{
    // 12305 points make three full runs of 4096 and a last one of 17, so the end of the track is a
    // run that is not full.
    constexpr int kPoints = 3 * 4096 + 17;
    CTrack track(_T("Long"), CString(), CString(), CString(), kNoOwnColor);
    // Position, elevation and time all grow with the index, so a run written out of place changes
    // the text. The second segment starts at 12295, seven points into the short last run, which
    // puts a segment change inside a run and not at its edge.
    for (int i = 0; i < kPoints; ++i)
        Add(track, {47.0 + i * 1e-5, 8.0 + i * 1e-5, i * 0.5, 1600000000.0 + i}, i == kPoints - 10);
    {
        XmlWriterFixture dom;
        dom.StartDocument(u"gpx");
        IXMLDOMElementPtr pElement =
            track.StoreGPX(dom.xml, dom.parent, CString(), CString(), &doc, &dom.mask, false, dom.error);
        ASSERT_TRUE(pElement) << U8(dom.error);
        XmlWriterFixture stream;
        stream.StartDocument(u"gpx");
        CGPXOutput out(nullptr);
        ASSERT_TRUE(track.WriteGPX(out, stream.xml, stream.parent, CString(), CString(), &doc, &stream.mask, false,
                                   false, stream.error));
        EXPECT_EQ(out.GetText(), XmlWriterFixture::Xml(pElement));
        EXPECT_EQ(stream.mask, dom.mask);
    }

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, bool>> bad; // index, latitude (else longitude)
        const char* message;
    };
    // Points 0 to 4095 are the first run, 4096 to 8191 the second and 8192 to 12287 the third. So
    // 5000 and 4100 fall to the second thread, 100 and 9000 to the first. Pairing a latitude with
    // a longitude shows by the message alone which point was reported: the one later in the track,
    // not the one met first in time.
    const Case cases[] = {
        {"in a run of the second thread", {{5000, true}}, "95.000000 is not a valid latitude."},
        {"then in a later run of the first", {{5000, true}, {9000, false}}, "200.000000 is not a valid longitude."},
        {"in the first thread's run, then the second's",
         {{100, false}, {4100, true}},
         "95.000000 is not a valid latitude."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one track of thousands of points, so the good values are kept with their
        // addresses and put back afterwards.
        std::vector<std::pair<double*, double>> kept;
        for (const auto& [nIndex, bLatitude] : c.bad) {
            CTrackpointBase* pPoint = track.GetPoint(__LINE__, nIndex);
            double& dValue = bLatitude ? pPoint->m_dLatitude : pPoint->m_dLongitude;
            // The old value has to be stored before the next line overwrites it through the same
            // reference.
            kept.emplace_back(&dValue, dValue);
            dValue = bLatitude ? 95.0 : 200.0;
        }
        XmlWriterFixture fragment;
        fragment.StartDocument(u"gpx");
        CGPXOutput out(nullptr);
        EXPECT_FALSE(track.WriteGPX(out, fragment.xml, fragment.parent, CString(), CString(), &doc, &fragment.mask,
                                    false, false, fragment.error));
        EXPECT_EQ(U8(fragment.error),
                  std::string("Some of the trackpoints in the track \"Long\" could not be converted to GPX.  ") +
                      c.message);
        // Without this the next case would find the bad points of this one as well, and its
        // message could come from the wrong point. The checks above are EXPECT, so this runs even
        // when one of them fails.
        for (const auto& [pValue, dValue] : kept)
            *pValue = dValue;
    }
}

// Pieces that fit the buffer, fill it past its size, or are larger than it all reach the file
// once and in order.
TEST_F(GPXDocumentWriter, OutputPiecesOfEverySizeReachTheFileInOrder)
{
    const std::string path = Path("pieces.gpx");
    std::string expected;
    {
        CFile file(Wide(path), CFile::modeCreate | CFile::modeWrite);
        CGPXOutput out(&file);
        char nFill = 'a';
        // Small pieces are mixed with large ones so that some arrive at an empty buffer and others
        // at one already partly filled. The sizes add up to 1910830 bytes, and the piece of size 0
        // must add nothing.
        for (const size_t nSize : {size_t(100), size_t(300000), size_t(200000), size_t(100000), size_t(262144),
                                   size_t(7), size_t(1) << 20, size_t(0), size_t(3)}) {
            // Each piece has its own letter, so one that is lost, doubled or out of turn shows in
            // the comparison. The string dies at the end of each turn, so the output may not hold
            // on to the view it is given.
            const std::string piece(nSize, nFill++);
            out.Write(std::string_view(piece));
            expected += piece;
        }
        // What is still in the buffer reaches the file here. The block then closes the output
        // before the file, in reverse order of declaration, ahead of the reading below.
        ASSERT_TRUE(out.Flush());
    }
    std::ifstream written(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // The sizes are compared first for a short message, and the texts inside EXPECT_TRUE, which
    // does not print nearly two megabytes when they differ.
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

TEST_F(GPXDocumentWriter, AFailedSaveLeavesTheTargetAsItWas)
{
    const std::string before = "<?xml version=\"1.0\"?><gpx>the user's old file</gpx>";
    struct Case
    {
        const char* name;
        std::string file;
        PointValues waypoint;
        PointValues trackpoint;
        std::string message;
    };
    // The two cases fail at different stages. The waypoint already fails while the bounds are
    // worked out, and the track point only when the track is streamed. Both must leave the old
    // file alone.
    const Case cases[] = {
        {"a waypoint out of range fails the bounds",
         "bounds.gpx",
         {95.0, 8.0},
         {47.5, 8.0},
         " are not valid lat/lon coordinates."},
        {"a track point out of range",
         "track.gpx",
         {},
         {47.5, 200.0},
         "Some of the trackpoints in the track \"T\" could not be converted to GPX.  200.000000 is not a valid "
         "longitude."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.file);
        AfxTestWriteFile(path, before);
        // Taken after the old file is written, so the set compared at the end includes it and any
        // extra name is a leftover.
        const std::set<std::string> names = Names();
        CWaypoint w(c.waypoint.lat, c.waypoint.lon, 0.0f, kNoValue, -1, CString(), _T("W"), CString(), _T("W"),
                    CString());
        CTrack track(_T("T"), CString(), CString(), CString(), kNoOwnColor);
        Add(track, {});
        Add(track, {47.5, 8.0});
        // Only the second point's longitude is changed. The first case writes back the 8.0 it
        // already had, so the waypoint is its one bad value.
        track.GetPoint(__LINE__, 1)->m_dLongitude = c.trackpoint.lon;
        CTypedPtrList<CPtrList, CWaypoint*> waypoints;
        waypoints.AddTail(&w);
        CTypedPtrList<CPtrList, CTrack*> tracks;
        tracks.AddTail(&track);
        pWaypoints = &waypoints;
        pTracks = &tracks;
        // File information is given so that the bounds are written, which is where the first case
        // has to fail.
        CFileInfo info;
        EXPECT_FALSE(Save(path, &info));
        const std::string message = U8(error);
        // rfind with position 0 looks only at the start, so the message must begin with this
        // sentence; the cause comes after the line break.
        EXPECT_EQ(message.rfind("An error occurred while writing the GPX file " + path + "\r\n", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(AfxTestReadFile(path), before);
        EXPECT_EQ(Names(), names) << "no temporary file is left behind";
    }
}

TEST_F(GPXDocumentWriter, AFolderThatTakesNoNewFileFailsTheSave)
{
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    pWaypoints = &waypoints;
    // The folder exists, but no file can be made in it, not even by the superuser.
    const std::string path = "/proc/self/trip.gpx";
    EXPECT_FALSE(Save(path, nullptr));
    // The message has two levels: the outer sentence for the GPX file, then the one from saving.
    // The error number is left out of the comparison, as it comes from the system.
    EXPECT_EQ(U8(error).rfind("An error occurred while writing the GPX file " + path +
                                  "\r\nAn error occurred while trying to save " + path + ".  Save error ",
                              0),
              0u)
        << U8(error);

    // A name as long as the folder takes still gets its temporary file.
    const std::string longName = Path(std::string(250, 'n') + ".gpx");
    AfxTestWriteFile(longName, "old");
    ASSERT_TRUE(Save(longName, nullptr)) << U8(error);
    EXPECT_EQ(AfxTestReadFile(longName).rfind(kDeclaration, 0), 0u);
    // One name is left in the folder: the temporary file has become the target or is gone.
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(GPXDocumentWriter, ASaveThatCannotStartSaysWhyAndKeepsTheFile)
{
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    pWaypoints = &waypoints;
    // lay prepares the folder for one case and says whether that worked. It runs just before the
    // save, so the cases do not disturb one another's setup.
    struct Case
    {
        const char* what;
        std::string path;
        std::function<bool()> lay; // false: the case cannot be laid out here
        const char* reason;        // after "Save error N.", "" for any text of the system's
    };
    const Case cases[] = {
        {"a folder in the target's place", Path("taken.gpx"), [&] { return fs::create_directory(Path("taken.gpx")); },
         " 5. Access was denied."},
        // The superuser writes files whatever their permission bits.
        {"a read-only file", Path("locked.gpx"),
         [&] {
             // The old text has to be written before the permission is taken away. Replacing a
             // file by renaming needs rights to the folder only, so the expected refusal must come
             // from looking at the file's own permissions.
             AfxTestWriteFile(Path("locked.gpx"), "old");
             fs::permissions(Path("locked.gpx"), fs::perms::owner_read);
             return ::geteuid() != 0;
         },
         " 5. Access was denied."},
        {"a folder that takes no new file", "/proc/self/trip.gpx", [] { return true; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.lay())
            continue;
        // Asked before the save, so that the check at the end knows whether there was a file to
        // keep. The folder and the path below /proc have no old text.
        const bool bFile = fs::is_regular_file(c.path);
        EXPECT_FALSE(Save(c.path, nullptr));
        const std::string message = U8(error);
        const std::string sentence = "An error occurred while trying to save " + c.path + ".  Save error";
        // Searched for anywhere in the message, because the outer sentence about the GPX file can
        // stand before it.
        const size_t nAt = message.find(sentence);
        ASSERT_NE(nAt, std::string::npos) << message;
        const std::string tail = message.substr(nAt + sentence.size());
        if (*c.reason)
            EXPECT_EQ(tail, c.reason);
        else {
            // For a reason of the system's the tail looks like a number, a full stop and a text.
            // The text starts two places after nDot, so a size above nDot + 3 asks for at least
            // two characters of it. The general fallback wording does not count as a reason.
            const size_t nDot = tail.find(". ");
            ASSERT_NE(nDot, std::string::npos) << message;
            EXPECT_GT(tail.size(), nDot + 3) << "the system's reason follows the number: " << message;
            EXPECT_EQ(tail.find("Windows Error"), std::string::npos) << message;
        }
        if (bFile)
            EXPECT_EQ(AfxTestReadFile(c.path), "old");
    }
}

TEST_F(GPXDocumentWriter, AReplacedFileKeepsItsPermissionsAndItsLinks)
{
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    pWaypoints = &waypoints;
    const std::string path = Path("shared.gpx");
    AfxTestWriteFile(path, "old");
    // Read and write for the owner and read for the group. A new file put in the old one's place
    // would get its mode from the process, so these bits survive only if they are carried over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Save(path, nullptr)) << U8(error);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(AfxTestReadFile(path).rfind(kDeclaration, 0), 0u);

    fs::create_directory(Path("real"));
    const std::string real = Path("real/trip.gpx");
    AfxTestWriteFile(real, "old");
    // The link's target is relative to the folder the link is in, not to the current directory.
    fs::create_symlink("real/trip.gpx", Path("link.gpx"));
    ASSERT_TRUE(Save(Path("link.gpx"), nullptr)) << U8(error);
    // Renaming a new file onto the link's own path would put a plain file there and leave the real
    // one old, so the writer has to follow the link first.
    EXPECT_TRUE(fs::is_symlink(Path("link.gpx"))) << "the link stays a link";
    EXPECT_EQ(AfxTestReadFile(real).rfind(kDeclaration, 0), 0u) << "the file it leads to is the one written";
    // The exact set shows both that the three entries are still there and that no temporary file
    // stayed beside them.
    EXPECT_EQ(Names(), (std::set<std::string>{"shared.gpx", "real", "link.gpx"}));
}

TEST_F(GPXDocumentWriter, AMissingFolderCreatesNothing)
{
    const std::string path = Path("gone/trip.gpx");
    EXPECT_FALSE(Save(path, nullptr));
    // A missing folder has a message of its own, without the outer sentence that the other failed
    // saves begin with.
    EXPECT_EQ(
        U8(error).rfind("Could not save " + path + ". Could not locate the parent directory or drive.  Error ", 0), 0u)
        << U8(error);
    // The save must not make the folder on its way to the error.
    EXPECT_FALSE(fs::exists(Path("gone")));
}

TEST_F(GPXDocumentWriter, LinkBasesOfTheTargetOrTheFileInformation)
{
    CWaypoint w(1.0, 2.0, 0.0f, kNoValue, -1, CString(), _T("A"), CString(), _T("A"), CString());
    // The link is an absolute path below the test's folder, so the same link can be written in all
    // three forms. The image does not exist; only the path is turned into text.
    w.AddLink(new CWebLink(Wide(Path("maps/a.png")), _T("Map"), CString()));
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    waypoints.AddTail(&w);
    pWaypoints = &waypoints;
    CFileInfo elsewhere;
    elsewhere.m_strBaseDirectory = Wide(Path("maps"));
    struct Case
    {
        const char* name;
        int nAbsolute;
        CFileInfo* pInfo;
        std::string href;
    };
    // Without file information the link is taken relative to the folder of the saved file, which
    // gives ./maps/a.png. A base directory in the file information comes before that and shortens
    // it to ./a.png. The setting for absolute paths outranks both, so the third case keeps the
    // base directory and still expects the full path.
    const Case cases[] = {
        {"the target's folder", 0, nullptr, "./maps/a.png"},
        {"the file information's folder", 0, &elsewhere, "./a.png"},
        {"absolute paths asked for", 1, &elsewhere, Path("maps/a.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is stored outside the fixture's members, so each case sets it again and the
        // end of the test puts it back to 0 for the tests that follow.
        SetSettingInt(_T("GPX"), _T("Absolute Path"), c.nAbsolute);
        ASSERT_TRUE(Save(Path("links.gpx"), c.pInfo)) << U8(error);
        const std::string text = AfxTestReadFile(Path("links.gpx"));
        EXPECT_NE(text.find("<link href=\"" + c.href + "\">"), std::string::npos) << text;
    }
    SetSettingInt(_T("GPX"), _T("Absolute Path"), 0);
}

} // namespace
