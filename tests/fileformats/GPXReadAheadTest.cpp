// Files read ahead of their documents: only plain tracks are read so, and they come out as the
// document's own read makes them; anything else, a changed file or a file never listed is
// left to the document.

#include "fileformats/DocumentReadSupport.h"

#include "fileformats/GPXReadAhead.h"
#include "objects/FileInfo.h"
#include "objects/Trackpoint.h"

#include <cstdio>
#include <filesystem>

namespace {

using namespace readtest;

const std::string kTracks =
    "<trk><name>Ridge</name><desc>Up the ridge</desc><trkseg>"
    "<trkpt lat=\"46.5\" lon=\"7.25\"><ele>1200.5</ele><time>2024-05-01T08:00:00Z</time></trkpt>"
    "<trkpt lat=\"46.501\" lon=\"7.252\"><ele>1210</ele><time>2024-05-01T08:00:10Z</time></trkpt>"
    "</trkseg><trkseg><trkpt lat=\"46.6\" lon=\"7.3\"/></trkseg></trk>"
    "<trk><name>Back</name><trkseg><trkpt lat=\"46.7\" lon=\"7.4\"><time>2024-05-01T09:00:00Z</time></trkpt>"
    "</trkseg></trk>";

// Everything the read put into the tracks, one line each.
std::string Describe(const CTrackList& tracks)
{
    std::string text;
    for (POSITION pos = tracks.GetHeadPosition(); pos != nullptr;) {
        const CTrack* pTrack = tracks.GetNext(pos);
        text += U8(pTrack->m_strName) + "|" + U8(pTrack->m_strDescription) + "|" +
                std::to_string(pTrack->GetSegmentCount()) + "\n";
        for (int i = 0; i < pTrack->GetPointCount(); ++i) {
            int nSegment = -1;
            const auto* pPoint = static_cast<const CTrackpoint*>(pTrack->GetPoint(__LINE__, i, &nSegment));
            char line[160];
            std::snprintf(line, sizeof line, "%d %.7f %.7f %.2f %.1f\n", nSegment, pPoint->GetLatitude(),
                          pPoint->GetLongitude(), static_cast<double>(pPoint->GetElevation()), pPoint->GetTime());
            text += line;
        }
    }
    return text;
}

class GPXReadAheadTest : public DocumentReadTest
{
protected:
    // The document's own read of the file.
    bool Load(const std::string& path, CString& strError)
    {
        CCommandTransaction transaction(&doc, 4729);
        CString strHelp;
        return doc.LoadGPXFile(true, true, true, true, false, W(path), true, false, false, transaction.GetToken(),
                               strError, strHelp);
    }
};

TEST_F(GPXReadAheadTest, PlainTracksReadAheadAreTheTracksTheDocumentReads)
{
    const std::string path = Write("tracks.gpx", Gpx(kTracks, "Walker 2"));
    CPreparedGPXRead read;
    ASSERT_TRUE(CGPXReadAhead::ReadDetached(W(path), read));
    CString strError;
    ASSERT_TRUE(Load(path, strError)) << U8(strError);
    EXPECT_EQ(Describe(read.tracks), Describe(*doc.m_pTrackList));
    EXPECT_EQ(read.tracks.GetCount(), 2);
    EXPECT_EQ(U8(read.strCreator), "Walker 2");
    EXPECT_TRUE(read.unknownSchemas.empty());
}

TEST_F(GPXReadAheadTest, AnythingButPlainTracksIsLeftToTheDocument)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"a waypoint", Gpx(kTracks + Wpt("Hut", 46.5, 7.2))},
        {"a route", Gpx("<rte><rtept lat=\"46\" lon=\"7\"/></rte>" + kTracks)},
        {"metadata", Gpx("<metadata><name>Trip</name></metadata>" + kTracks)},
        {"a track type", Gpx("<trk><type>Hike</type><trkseg><trkpt lat=\"46\" lon=\"7\"/></trkseg></trk>")},
        {"a link", Gpx("<trk><link href=\"http://a.example/\"/><trkseg><trkpt lat=\"46\" lon=\"7\"/></trkseg></trk>")},
        {"a point's extension", Gpx("<trk><trkseg><trkpt lat=\"46\" lon=\"7\"><extensions/></trkpt></trkseg></trk>")},
        {"a point's name", Gpx("<trk><trkseg><trkpt lat=\"46\" lon=\"7\"><name>P</name></trkpt></trkseg></trk>")},
        {"a point without its latitude", Gpx("<trk><trkseg><trkpt lon=\"7\"/></trkseg></trk>")},
        {"no track", Gpx("")},
        {"an unclosed track", Gpx("<trk><trkseg><trkpt lat=\"46\" lon=\"7\"/></trkseg>")},
        {"another root", "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"/>"},
        {"no namespace", "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\">" + kTracks + "</gpx>"},
    };
    for (const auto& c : cases) {
        const std::string path = Write("other.gpx", c.text);
        CPreparedGPXRead read;
        EXPECT_FALSE(CGPXReadAhead::ReadDetached(W(path), read)) << c.name;
        EXPECT_TRUE(read.tracks.IsEmpty()) << c.name;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(GPXReadAheadTest, UnknownSchemasWaitForTheDocumentsTurn)
{
    const std::string text = "<?xml version=\"1.0\"?><gpx xmlns=\"" + kGPX11 +
                             "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.1\" "
                             "creator=\"Maker\" xsi:schemaLocation=\"" +
                             kGPX11 +
                             " http://www.topografix.com/GPX/1/1/gpx.xsd http://unknown.example/x "
                             "http://unknown.example/x.xsd\">" +
                             kTracks + "</gpx>";
    CPreparedGPXRead read;
    ASSERT_TRUE(CGPXReadAhead::ReadDetached(W(Write("schemas.gpx", text)), read));
    ASSERT_EQ(read.unknownSchemas.size(), 1u);
    EXPECT_EQ(U8(read.unknownSchemas[0].strNamespace), "http://unknown.example/x");
    EXPECT_EQ(U8(read.unknownSchemas[0].strSchema), "http://unknown.example/x.xsd");
    EXPECT_EQ(U8(read.unknownSchemas[0].strCreator), "Maker");
}

TEST_F(GPXReadAheadTest, TheDocumentTakesTheReadOfItsFileOnlyWhileTheFileIsUnchanged)
{
    const std::string kept = Write("kept.gpx", Gpx(kTracks));
    const std::string changed = Write("changed.gpx", Gpx(kTracks));
    const std::string waypoints = Write("waypoints.gpx", Gpx(Wpt("Hut", 46.5, 7.2)));
    const std::string unlisted = Write("unlisted.gpx", Gpx(kTracks));
    CGPXReadAhead ahead({W(kept), W(changed), W(waypoints)});

    CPreparedGPXRead read;
    ASSERT_TRUE(CGPXReadAhead::Take(W(kept), read));
    EXPECT_EQ(read.tracks.GetCount(), 2);
    CPreparedGPXRead again;
    EXPECT_FALSE(CGPXReadAhead::Take(W(kept), again)) << "a read is taken once";

    // Written after it may have been read ahead: the new text is what the document must read.
    AfxTestWriteFile(changed, Gpx("<trk><name>New</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"));
    CPreparedGPXRead stale;
    EXPECT_FALSE(CGPXReadAhead::Take(W(changed), stale));
    EXPECT_FALSE(CGPXReadAhead::Take(W(waypoints), stale));
    EXPECT_FALSE(CGPXReadAhead::Take(W(unlisted), stale));
    EXPECT_TRUE(stale.tracks.IsEmpty());
}

TEST_F(GPXReadAheadTest, TheDocumentsReadOfATakenFileMatchesItsOwnRead)
{
    const std::string path = Write("tracks.gpx", Gpx(kTracks, "Walker 3"));
    CString strError;
    ASSERT_TRUE(Load(path, strError)) << U8(strError);
    const std::string own = Describe(*doc.m_pTrackList);
    const std::string ownCreator = U8(doc.GetFileInfo()->m_strCreator);
    doc.DeleteContents();
    ASSERT_EQ(doc.TrackGetCount(), 0);
    {
        CGPXReadAhead ahead({W(path), W(path)});
        ASSERT_TRUE(Load(path, strError)) << U8(strError);
    }
    EXPECT_EQ(Describe(*doc.m_pTrackList), own);
    EXPECT_EQ(U8(doc.GetFileInfo()->m_strCreator), ownCreator);
    EXPECT_EQ(ownCreator, "Walker 3");
}

} // namespace
