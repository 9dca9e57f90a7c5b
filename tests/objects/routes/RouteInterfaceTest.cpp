/*
 * Checks what a route shows to the user and how it takes changes: hover texts, the shortcut menu,
 * column texts and values, the identifier text, copies and updates from a newer route. The fixture
 * builds a three-point route, then opens an undo command and records the route in it, because
 * changes made with a document and token belong to a command. Tests that look at notifications or
 * undo records end that command and begin their own. Expected distances and elevations go through
 * the same formatters as the route's texts, so the comparisons do not fix units or decimals.
 */
#include "RouteTestSupport.h"
#include "common/TestSupport.h"

#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "receivers/GPS.h"

namespace {
// The elevation value that stands for none. Stored as a float it is slightly less than 1e25.
const float kNoElevation = static_cast<float>(1e25);

// Cuts track names to three characters, so a test can tell a name that went through the receiver
// from the plain label: "Morning walk" becomes "Mor".
class CShortNameGPS : public CGPS
{
public:
    CShortNameGPS() : CGPS(nullptr) {}
    void ConvertWaypointName(CString& strOut, const CString& strName) override { strOut = strName; }
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = strComment; }
    void ConvertTrackName(CString& strOut, const CString& strName) override { strOut = strName.Left(3); }
};

std::string Distance(double dMeters)
{
    // Routes keep distances as angles in radians, so the meters are converted before formatting.
    CString strText;
    FormatDistance(strText, MetersToRadians(dMeters), true, -1);
    return U8(strText);
}

std::string Elevation(double dMeters, bool bWithUnits = true)
{
    CString strText;
    FormatElevation(strText, dMeters, bWithUnits, -1);
    return U8(strText);
}

// A route A-B-C due east along the equator, legs of about 2.5 km; B has no elevation.
class RouteInterfaceTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        a = AddTestWaypoint(doc, _T("A"), 0.0, 0.0, 100.0f);
        b = AddTestWaypoint(doc, _T("B"), 0.0, 0.0225, kNoElevation);
        c = AddTestWaypoint(doc, _T("C"), 0.0, 0.045, 300.0f);
        route = AddTestRoute(doc);
        // The legs are added without a document or token, before the command starts, so the record
        // made below already contains all three of them.
        for (CWaypoint* p : {a, b, c})
            route->AddWaypoint(nullptr, 0, p);
        kToken = doc.UndoPointBegin(kTestCommand, false);
        doc.UndoPointModifyRoute(__LINE__, route, kToken);
        // The record stamps the command's time; these routes were never changed before.
        route->SetModifiedTime(1e25);
    }
    void TearDown() override
    {
        // Tests may end the fixture's command and begin another, so the document is asked for the
        // open one; -1 means there is none.
        if (doc.GetOpenCommand() != -1)
            doc.UndoPointEnd(doc.GetOpenCommand());
        ObjectTest::TearDown();
    }
    std::string Column(int nColumn, bool bWithUnits)
    {
        CString strText;
        route->GetStr(&doc, nColumn, strText, bWithUnits);
        return U8(strText);
    }
    std::string Hover(int nDetail, double dMeters)
    {
        CString strText;
        route->GetHoverText(&doc, nDetail, MetersToRadians(dMeters), strText);
        return U8(strText);
    }
    std::string Length()
    {
        CString strText;
        // The distance column is already in radians and needs no conversion.
        FormatDistance(strText, route->GetDouble(COLUMN_ROUTE_DISTANCE), true, -1);
        return U8(strText);
    }

    CTerraDoc doc;
    // Constructed from doc, so it must stay declared after it.
    CHintRecorder view{doc};
    int kToken = 0;
    CWaypoint* a = nullptr;
    CWaypoint* b = nullptr;
    CWaypoint* c = nullptr;
    CRoute* route = nullptr;
};
} // namespace

TEST_F(RouteInterfaceTest, HoverTextByDetailLevelMarkerAndElevations)
{
    // Level 1 shows only the description.
    EXPECT_EQ(Hover(1, 2000), "");
    route->SetStr(nullptr, 0, COLUMN_DESCRIPTION, _T("About"));
    EXPECT_EQ(Hover(1, 2000), "About");

    route->SetStr(nullptr, 0, COLUMN_TYPE, _T("Hike"));
    // At 2000 m the hover is still on the first leg, which ends at about 2500 m.
    const std::string strHead = "Hike\r\nElevation: " + Elevation(100) + "\r\nDistance from Start: " + Distance(2000);
    const std::string strTail = "\r\nLength: " + Length() + "\r\nAbout";
    struct Case
    {
        double dMarkerMeters; // -1: no marker
        std::string text;
    };
    // With the hover at 2000 m, a marker at 3000 m lies 1000 m ahead and reads "to Marker", while
    // one at 500 m lies 1500 m behind and reads "from Marker". A marker at the very start, like no
    // marker, gives no line.
    const Case cases[] = {
        {3000, strHead + "\r\nDistance to Marker: " + Distance(1000) + strTail},
        {500, strHead + "\r\nDistance from Marker: " + Distance(1500) + strTail},
        {0, strHead + strTail},
        {-1, strHead + strTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dMarkerMeters);
        // The value for no marker is exactly -1.0. It must not go through the conversion, which
        // would turn it into a tiny negative angle.
        route->m_dMarkerDistance = c.dMarkerMeters < 0 ? -1.0 : MetersToRadians(c.dMarkerMeters);
        // Between A and B, which has no elevation, the hover shows A's.
        EXPECT_EQ(Hover(2, 2000), c.text);
    }

    // Between two waypoints without elevations there is no elevation line.
    CRoute* pFlat = AddTestRoute(doc);
    pFlat->AddWaypoint(nullptr, 0, AddTestWaypoint(doc, _T("P"), 1.0, 0.0));
    pFlat->AddWaypoint(nullptr, 0, AddTestWaypoint(doc, _T("Q"), 1.0, 0.01));
    CString strText;
    pFlat->GetHoverText(&doc, 2, MetersToRadians(100), strText);
    EXPECT_EQ(U8(strText).find("Elevation"), std::string::npos) << U8(strText);
    // rfind with position 0 tests for a prefix: without a type and an elevation the distance is
    // the first line.
    EXPECT_EQ(U8(strText).rfind("Distance from Start: ", 0), 0u) << U8(strText);
}

TEST_F(RouteInterfaceTest, HoverOverAClosedRouteShowsAreaAndPerimeterOnOneLine)
{
    CWaypoint* d = AddTestWaypoint(doc, _T("D"), 0.02, 0.045);
    route->AddWaypoint(nullptr, 0, d);
    // Ending on the same waypoint it began with is what closes the route.
    route->AddWaypoint(nullptr, 0, a);
    ASSERT_TRUE(route->IsClosed());
    CString strArea;
    FormatArea(strArea, route->GetArea(), true, -1);
    // The closed route is expected without a distance from the start, and its length is called the
    // perimeter. No type or description is set here, so the elevation comes first.
    EXPECT_EQ(Hover(2, 2000), "Elevation: " + Elevation(100) + "\r\nArea: " + U8(strArea) + " Perimeter: " + Length());
}

TEST_F(RouteInterfaceTest, ShortcutMenuForEachSelection)
{
    // Records the menus instead of leaving them to the user, so DoContextMenu returns and the
    // entries can be compared.
    CRecordingShell shell;
    CRoute* pLinked = AddTestRoute(doc, _T("Linked"));
    pLinked->AddWebLink(nullptr, 0, new CWebLink(_T("https://example.org/route")));
    CTypedPtrList<CPtrList, CRoute*> none, one, linked, several;
    one.AddTail(route);
    linked.AddTail(pLinked);
    several.AddTail(route);
    several.AddTail(pLinked);
    using Entries = std::vector<std::pair<UINT, std::string>>;
    // A separator is compared as an entry with id 0 and the text "-".
    const std::pair<UINT, std::string> kSeparator{0, "-"};
    const Entries kOne = {{4124, "&Edit Route\tEnter"},
                          {4120, "&Delete Route\tDelete"},
                          kSeparator,
                          {4059, "&Send Route to GPS"},
                          kSeparator,
                          {57635, "Cu&t Route\tCtrl+X"},
                          {57634, "&Copy Route\tCtrl+C"}};
    // One selected route with a web link gets the online entry at the end, with no separator
    // before it.
    Entries withLink = kOne;
    withLink.push_back({4144, "&View Route Online"});
    // With bUndo set, a block with cancel, undo and redo goes in front of the usual entries.
    // "Cancel Menu" has id 0 like a separator, so the text is what tells the two apart.
    Entries withUndo = {{0, "Cancel Menu\tEsc"}, {57643, "Undo\tCtrl+Z"}, {57644, "Redo\tCtrl+Y"}, kSeparator};
    withUndo.insert(withUndo.end(), kOne.begin(), kOne.end());
    struct Case
    {
        const CTypedPtrList<CPtrList, CRoute*>* pSelected;
        bool bUndo;
        Entries entries;
    };
    // An empty selection offers receiving, drawing and pasting instead of editing. Several routes
    // change the wording to the plural, and the online entry is left out although one of them has
    // a link.
    const Case cases[] = {
        {&none,
         false,
         {{4052, "&Receive Routes from GPS"},
          {4188, "Draw Route on Map"},
          kSeparator,
          {57637, "&Paste\tCtrl+V"},
          {4138, "Show All"}}},
        {&one, false, kOne},
        {&linked, false, withLink},
        {&several,
         false,
         {{4124, "&Edit Routes\tEnter"},
          {4120, "&Delete Routes\tDelete"},
          kSeparator,
          {4059, "&Send Routes to GPS"},
          kSeparator,
          {57635, "Cu&t Routes\tCtrl+X"},
          {57634, "&Copy Routes\tCtrl+C"}}},
        {&one, true, withUndo},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Cleared so that the count of one below refers to this call alone.
        shell.menus.clear();
        CRoute::DoContextMenu(CPoint(5, 6), *cases[i].pSelected, cases[i].bUndo);
        ASSERT_EQ(shell.menus.size(), 1u);
        EXPECT_EQ(MenuEntries(shell.menus[0]), cases[i].entries);
    }
}

TEST_F(RouteInterfaceTest, ColumnTextsAndValues)
{
    // Without a name the route is named by its end waypoints, or by its label as the
    // receiver would name it; the raw name stays empty.
    EXPECT_EQ(Column(COLUMN_NAME, true), "A-C");
    route->SetStr(nullptr, 0, COLUMN_LABEL, _T("Morning walk"));
    // A label is enough to switch off the name made from the end waypoints. Without a receiver to
    // convert the label, nothing is left to show.
    EXPECT_EQ(Column(COLUMN_NAME, true), "");
    CShortNameGPS gps;
    app.m_pGPS = &gps;
    EXPECT_EQ(Column(COLUMN_NAME, true), "Mor");
    // gps is a local object, so the application's pointer has to be reset before the test ends,
    // also if more checks are added below.
    app.m_pGPS = nullptr;
    CString strRaw;
    route->GetRawStr(&doc, COLUMN_NAME, strRaw, true);
    EXPECT_EQ(U8(strRaw), "");
    route->SetStr(nullptr, 0, COLUMN_NAME, _T("Stored"));
    EXPECT_EQ(Column(COLUMN_NAME, true), "Stored");

    // The count is one per waypoint, including the last, from which no line goes on: A, B and C
    // give 3.
    EXPECT_EQ(Column(COLUMN_ROUTE_NUM_LEGS, true), "3");
    // Without units the number is padded on the left with blanks.
    EXPECT_EQ(Column(COLUMN_ROUTE_NUM_LEGS, false), "       3");
    EXPECT_EQ(route->GetInt(&doc, COLUMN_ROUTE_NUM_LEGS), 3);
    // The angle times the sphere's radius gives meters. Two legs of 0.0225 degrees are about 5004
    // m, well within the tolerance.
    EXPECT_NEAR(route->GetDouble(COLUMN_ROUTE_DISTANCE) * kSphereRadius, 5000, 50);

    // Ascent and descent skip the pairs that touch B, which has no elevation.
    CWaypoint* d = AddTestWaypoint(doc, _T("D"), 0.0, 0.07, 250.0f);
    CWaypoint* e = AddTestWaypoint(doc, _T("E"), 0.0, 0.09, 280.0f);
    route->AddWaypoint(nullptr, 0, d);
    route->AddWaypoint(nullptr, 0, e);
    // The elevations along the route are 100, none, 300, 250 and 280. C to D falls by 50 and D to
    // E rises by 30; the 200 between A and C are not counted, since B lies between them.
    EXPECT_DOUBLE_EQ(route->GetDouble(COLUMN_TRACK_ASCENT), 30.0);
    EXPECT_DOUBLE_EQ(route->GetDouble(COLUMN_TRACK_DESCENT), 50.0);
    EXPECT_EQ(Column(COLUMN_TRACK_ASCENT, true), Elevation(30));
    // The bare forms are each column's own value, not the total change.
    EXPECT_EQ(Column(COLUMN_TRACK_ASCENT, false), Elevation(30, false));
    EXPECT_EQ(Column(COLUMN_TRACK_DESCENT, false), Elevation(50, false));

    // SetUp gave the route the time 1e25, which stands for never modified and prints as nothing.
    EXPECT_EQ(Column(COLUMN_MODIFIED, true), "");
    // A column the route does not have, or one whose type does not fit the getter, is refused with
    // an exception rather than answered with a default.
    EXPECT_AFX_THROW(Column(COLUMN_ELEVATION, true), CNotSupportedException*);
    EXPECT_AFX_THROW(route->GetInt(&doc, COLUMN_LABEL), CNotSupportedException*);
    EXPECT_AFX_THROW(route->GetDouble(COLUMN_LABEL), CNotSupportedException*);
}

TEST_F(RouteInterfaceTest, SettingTextsTellsTheDocumentAndOtherColumnsAreRefused)
{
    const struct
    {
        int nColumn;
        const char16_t* text;
    } cases[] = {{COLUMN_LABEL, u"L"}, {COLUMN_TYPE, u"T"}, {COLUMN_DESCRIPTION, u"D"}, {COLUMN_NAME, u"N"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(CRoute::IsTextColumn(c.nColumn));
        // Each text is set in a command of its own, with the route recorded first. Ending the
        // former command before the hints are cleared keeps its notification out of the final
        // check.
        doc.UndoPointEnd(kToken);
        view.hints.clear();
        kToken = doc.UndoPointBegin(kTestCommand, false);
        doc.UndoPointModifyRoute(__LINE__, route, kToken);
        route->SetStr(&doc, kToken, c.nColumn, CString(c.text));
        EXPECT_EQ(Column(c.nColumn, true), U8(CString(c.text)));
        EXPECT_TRUE(doc.m_bRoutesChanged) << c.nColumn;
    }
    EXPECT_FALSE(CRoute::IsTextColumn(COLUMN_ROUTE_DISTANCE));
    doc.UndoPointEnd(kToken);
    // The view hears of the change when the command ends, and once: the hints were last cleared
    // before the fourth command began.
    EXPECT_EQ(std::vector<int>{HINT_ROUTES_CHANGED}, view.hints);
    view.hints.clear();
    kToken = doc.UndoPointBegin(kTestCommand, false);
    doc.UndoPointModifyRoute(__LINE__, route, kToken);
    EXPECT_AFX_THROW(route->SetStr(&doc, kToken, COLUMN_ROUTE_DISTANCE, _T("1")), CNotSupportedException*);
    // The refused call leaves the flag unset, and the flag of the former command has not carried
    // over.
    EXPECT_FALSE(doc.m_bRoutesChanged);
}

TEST_F(RouteInterfaceTest, IdentifierTextFallsBackInOrder)
{
    struct Case
    {
        const char16_t* label;
        const char16_t* name;
        const char16_t* description;
        int nChoice;
        const char* text;
    };
    // The choice names the text to try first: 0 the label, 1 the description, 2 the name. Carriage
    // return and line feed each become a blank, so "Lab\r\nel" gets two of them.
    const Case cases[] = {
        {u"Lab\r\nel", u"Name", u"Desc", 0, "Lab  el"},
        {u"Label", u"Name", u"Desc", 1, "Desc"},
        {u"Label", u"Name", u"Desc", 2, "Name"},
        {u"Label", u"Name", u"", 1, "Label"}, // an empty description: the label
        {u"", u"", u"Desc", 0, "A-C"},        // no label: the computed name
        {u"", u"Name", u"Desc", 0, "Name"},   // the computed name is the stored one
    };
    for (const Case& c : cases) {
        // All three texts are set for every case, so none is left over from the case before.
        route->SetStr(nullptr, 0, COLUMN_LABEL, CString(c.label));
        route->SetStr(nullptr, 0, COLUMN_NAME, CString(c.name));
        route->SetStr(nullptr, 0, COLUMN_DESCRIPTION, CString(c.description));
        CString strText;
        route->GetIdentifierText(strText, c.nChoice);
        EXPECT_EQ(U8(strText), c.text) << c.nChoice << " " << c.text;
    }
    // Without legs and texts the description is the last resort.
    CRoute* pEmpty = AddTestRoute(doc, CString(), CString());
    pEmpty->SetStr(nullptr, 0, COLUMN_DESCRIPTION, _T("Only"));
    CString strText;
    // The name is asked for, but with no stored name, no label and no waypoints to build one from,
    // the search goes on to the description.
    pEmpty->GetIdentifierText(strText, 2);
    EXPECT_EQ(U8(strText), "Only");
}

TEST_F(RouteInterfaceTest, CopiesTakeTextsAndLinksButNoLegs)
{
    route->SetStr(nullptr, 0, COLUMN_LABEL, _T("Label"));
    route->SetStr(nullptr, 0, COLUMN_NAME, _T("Name"));
    route->AddWebLink(nullptr, 0, new CWebLink(_T("https://example.org/a")));
    route->SetIndex(6);
    route->m_dMarkerDistance = 0.0001;
    route->m_dLabelDistance = 0.0002;

    struct Case
    {
        bool bKeepIdentity;
        bool bWithLineState;
    };
    // The two flags are tried one at a time, so what each of them carries over can be told apart.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.bKeepIdentity * 2 + c.bWithLineState);
        CRoute copy(*route, c.bKeepIdentity, c.bWithLineState);
        EXPECT_EQ(copy.GetLegCount(), 0);
        EXPECT_EQ(copy.GetDocument(), &doc);
        EXPECT_EQ(U8(copy.GetName()), "Name");
        CString strLabel;
        copy.GetStr(&doc, COLUMN_LABEL, strLabel, true);
        EXPECT_EQ(U8(strLabel), "Label");
        EXPECT_EQ(copy.GetId() == route->GetId(), c.bKeepIdentity);
        // The index goes with the identity; a copy with a new id starts at -1, outside any
        // numbering.
        EXPECT_EQ(copy.GetIndex(), c.bKeepIdentity ? 6 : -1);
        EXPECT_EQ(copy.m_dMarkerDistance, c.bWithLineState ? 0.0001 : -1.0);
        EXPECT_EQ(copy.m_dLabelDistance, c.bWithLineState ? 0.0002 : -1.0);
        ASSERT_EQ(copy.GetWebLinks().GetCount(), 1);
        // The copy has a link object of its own with the same address, so changing or deleting one
        // route's link does not touch the other's.
        EXPECT_NE(copy.GetWebLinks().GetHead(), route->GetWebLinks().GetHead());
        EXPECT_EQ(U8(copy.GetWebLinks().GetHead()->m_strHref), "https://example.org/a");
    }
}

TEST_F(RouteInterfaceTest, UpdateFromANewerCopyRecordsTheRouteFirst)
{
    // The fixture's command has already recorded the route. A fresh one starts with empty lists,
    // so the counts below show what UpdateFromNewer itself records.
    doc.UndoPointEnd(kToken);
    kToken = doc.UndoPointBegin(kTestCommand, false);
    const CUndoState& state = *doc.GetUndoState();
    route->SetModifiedTime(2000.0);
    CRoute older(&doc, _T("Old"), CString(), CString(), CString());
    older.SetModifiedTime(1000.0);
    // 1000 is earlier than the route's 2000, so the update is refused and nothing is recorded.
    EXPECT_FALSE(route->UpdateFromNewer(&older, &doc, kToken));
    EXPECT_EQ(0, state.m_listModifiedRoutes.GetCount());

    CRoute newer(&doc, _T("New"), _T("Desc"), _T("Type"), _T("Label"));
    newer.SetModifiedTime(3000.0);
    EXPECT_TRUE(route->UpdateFromNewer(&newer, &doc, kToken));
    ASSERT_EQ(1, state.m_listModifiedRoutes.GetCount());
    ASSERT_EQ(1, state.m_listModifiedRouteLegGUIDs.GetCount());
    // The undo record holds the ids of all three legs along with the route.
    EXPECT_EQ(3, state.m_listModifiedRouteLegGUIDs.GetHead()->GetSize());
    EXPECT_EQ(U8(route->GetName()), "New");
    EXPECT_EQ(Column(COLUMN_TYPE, true), "Type");
    // The newer route has no legs, yet the updated one keeps its three: texts are taken over here,
    // legs are not.
    EXPECT_EQ(route->GetLegCount(), 3);
}
