// Pasting and dropping GPX text: each target takes its own kinds as one undoable command,
// damaged text, the route built from pasted waypoints, and photos dropped on the map.

#include "DocumentTestSupport.h"

#include "lists/EditDialogs.h"

#include <functional>
#include <string>

namespace {

// Feeds GPX text built from strings to the document's paste and drop methods, then checks what was
// added, what the undo list holds and which errors were reported. Gpx and Wpt assemble the text, W
// converts it from UTF-8, and Held and LastCommandName read the result back. The cases of one test
// share a document, so each loop first clears whatever the previous case could have left behind.
// Pasting waypoints as a route also opens a dialog, which a CRouteEditAnswer answers while it is
// in scope.
const std::string kGroundspeak = "http://www.groundspeak.com/cache/1/0/1";

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
           "creator=\"Test\">" +
           body + "</gpx>";
}

// The name goes into the XML unescaped, so it must not hold markup characters; std::to_string
// writes 1 as 1.000000.
std::string Wpt(const std::string& name, double dLat, double dLon)
{
    return "<wpt lat=\"" + std::to_string(dLat) + "\" lon=\"" + std::to_string(dLon) + "\"><name>" + name +
           "</name></wpt>";
}

// Holds two plain waypoints, one geocache, a route of two points and a track. It must stay below
// kGroundspeak, because globals of one source file are initialised in the order they are defined.
const std::string kEverything =
    Wpt("W1", 1, 1) + Wpt("W2", 2, 2) + "<wpt lat=\"5\" lon=\"5\"><name>GC3</name><extensions><c:cache xmlns:c=\"" +
    kGroundspeak +
    "\" id=\"3\"><c:name>Oak</c:name></c:cache></extensions></wpt>"
    "<rte><name>Way</name><rtept lat=\"3\" lon=\"3\"><name>R1</name></rtept><rtept lat=\"4\" lon=\"4\">"
    "<name>R2</name></rtept></rte>"
    "<trk><name>Walk</name><trkseg><trkpt lat=\"6\" lon=\"6\"/><trkpt lat=\"7\" lon=\"7\"/></trkseg></trk>";

// Answers the route edit dialog.
class CRouteEditAnswer : public CEditDialogPresenter
{
public:
    // Installs itself as the presenter and keeps the one it replaces for the destructor to put
    // back, so instances must be nested, not overlapped.
    explicit CRouteEditAnswer(INT_PTR nAnswer) : m_nAnswer(nAnswer), m_pPrevious(SetEditDialogPresenter(this)) {}
    ~CRouteEditAnswer() override { SetEditDialogPresenter(m_pPrevious); }
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDCANCEL; }
    // The dialog for a new route arrives here, through the track dialog's method, so this is the
    // one that counts its calls.
    INT_PTR ShowEditTrack(CDlgEditTrack&) override
    {
        ++nOpened;
        return m_nAnswer;
    }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDCANCEL; }
    int nOpened = 0;

private:
    INT_PTR m_nAnswer;
    CEditDialogPresenter* m_pPrevious;
};

class PasteTest : public DocumentTest
{
protected:
    struct Counts
    {
        int nWaypoints, nRoutes, nTracks, nGeocaches;
        bool operator==(const Counts&) const = default;
    };
    Counts Held() const
    {
        return {doc.WaypointGetCount(), doc.RouteGetCount(), doc.TrackGetCount(), doc.GeocacheGetCount()};
    }
    std::string LastCommandName() const
    {
        // The newest command is at the head. An empty list gives empty text, because GetHead needs
        // at least one entry.
        return doc.GetUndoList().IsEmpty() ? std::string() : U8(doc.GetUndoList().GetHead()->m_strCommandName);
    }
    static CString W(const std::string& text) { return AfxUtf8ToString(text); }
};

TEST_F(PasteTest, EachTargetTakesItsOwnKindsAsOneUndoableCommand)
{
    // The route list case depends on IDOK: besides the pasted "Way" it builds a route from W1 and
    // W2, which gives its two routes. Its four waypoints are W1, W2, R1 and R2.
    CRouteEditAnswer answer(IDOK);
    const struct
    {
        const char* name;
        std::function<bool(CTerraDoc&, const CString&)> paste;
        Counts counts; // route points come only with their routes
        const char* command;
    } cases[] = {
        {"map", [](CTerraDoc& d, const CString& t) { return d.PasteGPX(t, 5971); }, {4, 1, 1, 1}, "Paste XML"},
        {"waypoint list",
         [](CTerraDoc& d, const CString& t) { return d.WaypointPasteGPX(t, 5595); },
         {2, 0, 0, 0},
         "Drag and Drop"},
        {"route list", [](CTerraDoc& d, const CString& t) { return d.RoutePasteGPX(t); }, {4, 2, 0, 0}, "Paste GPX"},
        {"track list",
         [](CTerraDoc& d, const CString& t) { return d.TrackPasteGPX(t, 5971); },
         {0, 0, 1, 0},
         "Paste XML"},
        {"geocache list",
         [](CTerraDoc& d, const CString& t) { return d.GeocachePasteGPX(t, 5028); },
         {0, 0, 0, 1},
         "Add Waypoint"},
    };
    for (const auto& c : cases) {
        // The expected counts are totals, not differences, so each case has to start from an empty
        // document.
        doc.DeleteContents();
        ASSERT_TRUE(c.paste(doc, W(Gpx(kEverything)))) << c.name;
        EXPECT_EQ(c.counts, Held()) << c.name;
        EXPECT_EQ(LastCommandName(), c.command) << c.name;
        // -1 means that no command is left open.
        EXPECT_EQ(-1, doc.GetOpenCommand()) << c.name;
        doc.OnUndo();
        EXPECT_EQ((Counts{0, 0, 0, 0}), Held()) << c.name << ": one Undo takes the paste back";
    }
    EXPECT_TRUE(app.commandErrors.empty());
}

TEST_F(PasteTest, RoutesPastedIntoTheWaypointListAddNothing)
{
    const std::string routesOnly = Gpx("<rte><name>Way</name><rtept lat=\"3\" lon=\"3\"><name>R1</name></rtept>"
                                       "<rtept lat=\"4\" lon=\"4\"><name>R2</name></rtept></rte>");
    // Finding nothing of its own kind still counts as success: the route points R1 and R2 are not
    // taken as waypoints, and no error is reported.
    EXPECT_TRUE(doc.WaypointPasteGPX(W(routesOnly), 5971));
    EXPECT_EQ((Counts{0, 0, 0, 0}), Held());
    EXPECT_TRUE(app.commandErrors.empty());
}

TEST_F(PasteTest, PastedDuplicatesUpdateWhatIsThere)
{
    ASSERT_TRUE(doc.PasteGPX(W(Gpx(Wpt("W1", 1, 1) + Wpt("W2", 2, 2))), 5971));
    // W1 matches the waypoint already there and W3 is new, so two and two make three, not four.
    ASSERT_TRUE(doc.WaypointPasteGPX(W(Gpx(Wpt("W1", 1, 1) + Wpt("W3", 3, 3))), 5971));
    EXPECT_EQ(3, doc.WaypointGetCount());
}

TEST_F(PasteTest, DamagedTextAddsWhatWasReadExceptOnTheTrackList)
{
    // Latitude 95 lies beyond the pole and is the damage. It has to come last, so that the track
    // and "Before" have already been read when it is met.
    const std::string damaged =
        Gpx("<trk><trkseg><trkpt lat=\"6\" lon=\"6\"/><trkpt lat=\"7\" lon=\"7\"/></trkseg></trk>" +
            Wpt("Before", 1, 1) + Wpt("Bad", 95, 1));
    EXPECT_FALSE(doc.PasteGPX(W(damaged), 5971));
    EXPECT_EQ(1, doc.TrackGetCount());
    EXPECT_EQ(1, doc.WaypointGetCount());
    ASSERT_EQ(1u, app.commandErrors.size());
    // A match at position 0 means the message starts with this text; what follows it is left open.
    EXPECT_EQ(app.commandErrors[0].rfind("The Paste XML command could not be completed.", 0), 0u)
        << app.commandErrors[0];

    doc.DeleteContents();
    app.commandErrors.clear();
    // The track list is all or nothing: the same text that left a track on the map leaves none
    // here.
    EXPECT_FALSE(doc.TrackPasteGPX(W(damaged), 5971));
    EXPECT_EQ(0, doc.TrackGetCount()) << "not even the tracks read before the damage";
    EXPECT_EQ(1u, app.commandErrors.size());

    app.commandErrors.clear();
    EXPECT_FALSE(doc.WaypointPasteGPX(_T("<kml/>"), 5971));
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_NE(std::string::npos,
              app.commandErrors[0].find("This is not a valid file.  Found <kml> at the beginning of the file"));
}

TEST_F(PasteTest, PastedWaypointsBecomeARouteWhenItsDialogIsConfirmed)
{
    const struct
    {
        INT_PTR nAnswer;
        int nRoutes;
    } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
    for (const auto& c : cases) {
        doc.DeleteContents();
        {
            // The inner block ends this transaction before the paste opens a command of its own.
            CCommandTransaction command(&doc, 4001);
            doc.WaypointAdd(__LINE__, NewWaypoint(_T("W2"), 2, 2), command.GetToken());
        }
        CRouteEditAnswer answer(c.nAnswer);
        // W2 is in the document already, so three pasted waypoints add only two, and the route has
        // to use the existing W2 as its middle stop.
        EXPECT_TRUE(doc.RoutePasteGPX(W(Gpx(Wpt("W1", 1, 1) + Wpt("W2", 2, 2) + Wpt("W3", 3, 3)))));
        EXPECT_EQ(1, answer.nOpened);
        EXPECT_EQ(3, doc.WaypointGetCount()) << "the pasted waypoints stay either way";
        ASSERT_EQ(c.nRoutes, doc.RouteGetCount()) << c.nAnswer;
        if (c.nRoutes == 1) {
            CRoute* pRoute = doc.m_pRouteList->GetHead();
            ASSERT_EQ(3, pRoute->GetLegCount());
            std::vector<std::string> stops;
            for (int i = 0; i < 3; ++i)
                stops.push_back(U8(pRoute->GetLeg(i)->GetWaypoint()->m_strGPSName));
            EXPECT_EQ(stops, (std::vector<std::string>{"W1", "W2", "W3"})) << "in pasted order, old or new";
        }
    }
    CRouteEditAnswer answer(IDOK);
    doc.DeleteContents();
    EXPECT_TRUE(doc.RoutePasteGPX(W(Gpx("<rte><rtept lat=\"3\" lon=\"3\"/><rtept lat=\"4\" lon=\"4\"/></rte>"))));
    EXPECT_EQ(0, answer.nOpened) << "routes without waypoints build no new route";
}

class PhotoDropTest : public PasteTest
{
protected:
    // The photo is given a known state before it is added, with m_nChanged at 0, so that a later 1
    // can only come from the drop.
    void SetUp() override
    {
        PasteTest::SetUp();
        auto* pPhoto = new CPhoto(_T("/pictures/a.jpg"));
        pPhoto->m_dLatitude = 1;
        pPhoto->m_dLongitude = 1;
        pPhoto->m_strGeotagStatus = _T("EXIF");
        pPhoto->m_nChanged = 0;
        CCommandTransaction command(&doc, 4001);
        doc.PhotoAdd(__LINE__, pPhoto, command.GetToken());
        m_pPhoto = pPhoto;
    }
    static std::string PhotoText()
    {
        // The link names the file of the photo already in the document. The position here equals
        // that photo's own, so a move can only come from the coordinates passed to the drop.
        return Gpx("<wpt lat=\"1\" lon=\"1\"><link href=\"/pictures/a.jpg\"><type>image/jpeg</type></link></wpt>");
    }
    CPhoto* m_pPhoto = nullptr;
};

TEST_F(PhotoDropTest, ADroppedPhotoMovesAndIsMarkedForWriting)
{
    EXPECT_TRUE(doc.PhotoDropOnMap(W(PhotoText()), 40, 50, 5595));
    ASSERT_EQ(1, doc.PhotoGetCount()) << "the photo of the same file is updated";
    EXPECT_DOUBLE_EQ(40, m_pPhoto->m_dLatitude);
    EXPECT_DOUBLE_EQ(50, m_pPhoto->m_dLongitude);
    EXPECT_EQ(U8(m_pPhoto->m_strGeotagStatus), "Drag & Drop\nThe photo was dropped onto the map.");
    EXPECT_EQ(1, m_pPhoto->m_nChanged);
    EXPECT_EQ(0, doc.WaypointGetCount()) << "only photos are taken";
}

TEST_F(PhotoDropTest, ARefusedOrMissingPositionLeavesThePhotoAsItWas)
{
    // Both cases leave the photo alone, but 0, 0 counts as having no position and succeeds
    // silently, while latitude 95 fails with one error.
    const struct
    {
        const char* name;
        double dLatitude, dLongitude;
        bool bResult;
    } cases[] = {{"no position", 0, 0, true}, {"out of range", 95, 10, false}};
    for (const auto& c : cases) {
        app.commandErrors.clear();
        EXPECT_EQ(c.bResult, doc.PhotoDropOnMap(W(PhotoText()), c.dLatitude, c.dLongitude, 5595)) << c.name;
        EXPECT_DOUBLE_EQ(1, m_pPhoto->m_dLatitude) << c.name;
        EXPECT_NE(U8(m_pPhoto->m_strGeotagStatus).rfind("Drag & Drop", 0), 0u) << c.name;
        EXPECT_EQ(0, m_pPhoto->m_nChanged) << c.name << ": nothing to write back";
        EXPECT_EQ(c.bResult ? 0u : 1u, app.commandErrors.size()) << c.name;
    }
}

TEST_F(PasteTest, APasteNeedsAnOpenableCommand)
{
    // No command can be opened for 0, so the internal check fails before any waypoint is added.
    EXPECT_TRUE(FailsInternalCheck([&] { doc.PasteGPX(W(Gpx(Wpt("W1", 1, 1))), 0); }));
    EXPECT_EQ(0, doc.WaypointGetCount());
}

} // namespace
