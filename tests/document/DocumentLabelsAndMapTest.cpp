// The label point size of a text size under the map detail setting, the view-online page of a
// point as the browser is asked to open it, View on Map through the map services, and the map
// centre the map view reports.
#include "common/DatumFixtures.h"
#include "document/DocServicesFixture.h"
#include "foundation/DlgReportError.h"
#include "foundation/MessageLog.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using docservices::DocServicesTest;
using docservices::OpenedAddresses;

TEST_F(DocServicesTest, LabelPointSizesGrowTwoPointsAStepAndFollowTheMapDetail)
{
    const struct
    {
        int nMapDetail;
        // The values follow 2 * size + 4 + detail, but not below 0, and size 0 stays 0 whatever
        // the detail. Size 2 at detail -7 gives 4 + 4 - 7 = 1, while size 1 would give -1 and so
        // becomes 0.
        double points[10]; // text sizes 0 to 9
    } cases[] = {
        {0, {0, 6, 8, 10, 12, 14, 16, 18, 20, 22}}, {2, {0, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        {-3, {0, 3, 5, 7, 9, 11, 13, 15, 17, 19}},  {-7, {0, 0, 1, 3, 5, 7, 9, 11, 13, 15}},
        {-30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        m_pApp->m_nMapDetail = c.nMapDetail;
        for (int nSize = 0; nSize <= 9; ++nSize) {
            SCOPED_TRACE(std::to_string(c.nMapDetail) + " detail, size " + std::to_string(nSize));
            EXPECT_DOUBLE_EQ(m_pDoc->GetTextPointSize(nSize), c.points[nSize]);
        }
    }
}

TEST_F(DocServicesTest, TheViewOnlinePageOpensOnlyWithTheMakersSite)
{
    AfxTestEnsureDatumTable();
    m_pApp->m_strWebSite = u"";
    // Without a site the user gets a message box and the opener is not called.
    m_pDoc->ViewWaypointOnline(45.5, -122.5, 100, u"A&B", u"");
    EXPECT_TRUE(OpenedAddresses().empty());
    ASSERT_EQ(m_pApp->boxes.size(), 1u);
    EXPECT_NE(m_pApp->boxes[0].find("built without the address of its maker's web site"), std::string::npos);

    m_pApp->m_strWebSite = u"https://maker.example";
    m_pDoc->ViewWaypointOnline(45.5, -122.5, 100, u"A&B", u"");
    ASSERT_EQ(OpenedAddresses().size(), 1u);
    const std::string& address = OpenedAddresses()[0];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It stops at lat27= and leaves the digits after it unchecked.
    EXPECT_EQ(address.rfind("https://maker.example/view_waypoint2.asp?lat=45.5&lon=-122.5&lat27=", 0), 0u);
    // The ampersand in the name has to be escaped, or it would end the wpt parameter early. An
    // empty description still sends its parameter.
    EXPECT_NE(address.find("&wpt=A%26B&desc=&rc="), std::string::npos);
    EXPECT_NE(address.find("&z=10"), std::string::npos);
    // The third argument must not reach the address. This also rules out &z=100, which the line
    // above would accept.
    EXPECT_EQ(address.find("100"), std::string::npos);
}

namespace {
// Records the failure reports that reach the report dialog.
class MapTest : public DocServicesTest
{
protected:
    void SetUp() override
    {
        DocServicesTest::SetUp();
        // HelpTitles reads the entries that commands leave in the message log, so their recording
        // is switched on before any command runs.
        m_pApp->GetMessageLog().EnableLastCommands();
    }
    void TearDown() override
    {
        // The waypoints are not added to the document, so the fixture has to delete them. The
        // lists in the tests only point to them.
        for (CWaypoint* pWaypoint : m_waypoints)
            delete pWaypoint;
        DocServicesTest::TearDown();
    }
    CWaypoint* MakeWaypoint(double dLat, double dLon)
    {
        m_waypoints.push_back(
            new CWaypoint(dLat, dLon, 0.0f, 1e9, -1, CString(), u"P", CString(), CString(), CString()));
        return m_waypoints.back();
    }
    std::vector<std::string> HelpTitles()
    {
        std::vector<std::string> titles;
        CString strText;
        // Entries are numbered from 1, and the first number without an entry ends the loop.
        for (int n = 1; m_pApp->GetMessageLog().GetLastCommandHelpMenu(n, strText); ++n)
            titles.push_back(AfxStringToUtf8(strText));
        return titles;
    }

    docservices::CMapRecordingShell m_shell;
    std::vector<CWaypoint*> m_waypoints;
};
} // namespace

TEST_F(MapTest, NothingToShowOnlyBringsTheMapToTheFrontWhenAsked)
{
    CTypedPtrList<CPtrList, CWaypoint*> noWaypoints;
    EXPECT_TRUE(m_pDoc->ViewOnMap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false));
    // An empty list counts the same as a null one: the command succeeds without zooming.
    EXPECT_TRUE(m_pDoc->ViewOnMap(&noWaypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(m_shell.zooms.empty());
    EXPECT_TRUE(m_shell.activated.empty());

    EXPECT_TRUE(m_pDoc->ViewOnMap(&noWaypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_TRUE(m_shell.zooms.empty());
    // With nothing to zoom to, the map is brought forward by a separate call to the shell, and
    // that call is made only when the last argument is true.
    ASSERT_EQ(m_shell.activated.size(), 1u);
    EXPECT_EQ(m_shell.activated[0].pDoc, m_pDoc.get());
    EXPECT_TRUE(m_shell.activated[0].bActivate);
    EXPECT_TRUE(m_pApp->shownReports.empty());
    // The help entry is left also when there was nothing to show.
    EXPECT_EQ(HelpTitles(), (std::vector<std::string>{"Learn more about The View on Map command"}));
}

TEST_F(MapTest, TheMapSelectsExactlyTheGivenObjectsInOneBox)
{
    CTypedPtrList<CPtrList, CWaypoint*> one;
    one.AddTail(MakeWaypoint(45.5, -122.5));
    EXPECT_TRUE(m_pDoc->ViewOnMap(&one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false));
    ASSERT_EQ(m_shell.zooms.size(), 1u);
    EXPECT_EQ(m_shell.zooms[0].pDoc, m_pDoc.get());
    EXPECT_TRUE(m_shell.zooms[0].bSelect);
    EXPECT_FALSE(m_shell.zooms[0].bActivate);
    // The corners run south, west, north, east. A single point gives a box of no size, which is
    // still passed on.
    EXPECT_EQ(m_shell.zooms[0].corners, (std::array<double, 4>{45.5, -122.5, 45.5, -122.5}));
    // The shell gets the caller's own list, not a copy, and kinds that were not given stay null.
    EXPECT_EQ(m_shell.zooms[0].objects.pWaypoints, &one);
    EXPECT_EQ(m_shell.zooms[0].objects.pGeocaches, nullptr);

    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    waypoints.AddTail(MakeWaypoint(45.0, -122.0));
    CNote note(46.0, -121.5);
    CTypedPtrList<CPtrList, CNote*> notes;
    notes.AddTail(&note);
    CGeocache cache(44.5, -123.0, 1e9, 1e9, nullptr);
    CTypedPtrList<CPtrList, CGeocache*> geocaches;
    geocaches.AddTail(&cache);
    EXPECT_TRUE(m_pDoc->ViewOnMap(&waypoints, nullptr, nullptr, nullptr, &notes, nullptr, &geocaches, true));
    ASSERT_EQ(m_shell.zooms.size(), 2u);
    // The box spans all kinds together: the cache sets south and west, the note north and east,
    // and the waypoint lies inside.
    EXPECT_EQ(m_shell.zooms[1].corners, (std::array<double, 4>{44.5, -123.0, 46.0, -121.5}));
    EXPECT_EQ(m_shell.zooms[1].objects.pWaypoints, &waypoints);
    EXPECT_EQ(m_shell.zooms[1].objects.pNotes, &notes);
    EXPECT_EQ(m_shell.zooms[1].objects.pGeocaches, &geocaches);
    EXPECT_TRUE(m_shell.zooms[1].bActivate);
    // When there is a zoom, the wish to bring the map forward travels with it in bActivate, so no
    // separate activation follows.
    EXPECT_TRUE(m_shell.activated.empty());
    EXPECT_TRUE(m_pApp->shownReports.empty());
}

TEST_F(MapTest, AnInvalidPositionIsReportedUnderViewOnMapAndNothingIsZoomed)
{
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    waypoints.AddTail(MakeWaypoint(45.0, -122.0));
    // Latitude 95 lies beyond the pole. One such point fails the whole command, even though the
    // other waypoint is valid.
    waypoints.AddTail(MakeWaypoint(95.0, -122.0));
    EXPECT_FALSE(m_pDoc->ViewOnMap(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_TRUE(m_shell.zooms.empty());
    // The map is still brought to the front although the command fails, because the caller asked
    // for it.
    ASSERT_EQ(m_shell.activated.size(), 1u);
    ASSERT_EQ(m_pApp->shownReports.size(), 1u);
    EXPECT_EQ(m_pApp->shownReports[0].rfind("The View on Map command could not be completed.  ", 0), 0u);
}

namespace {
// Fails in the two ways ViewOnMap has to handle: by returning FALSE with texts filled in, or by
// throwing before any text is set.
class CFailingMapShell : public docservices::CMapRecordingShell
{
public:
    BOOL SelectOnMapAndZoom(CDocument*, double, double, double, double, const CMapObjectLists&, CString& strError,
                            CString& strHelp, BOOL, CShape*) override
    {
        if (bThrow)
            AfxThrowMemoryException();
        strError = u"The map could not zoom there.";
        strHelp = u"map-zoom.asp";
        return FALSE;
    }
    bool bThrow = false;
};
} // namespace

TEST_F(MapTest, AFailureOfTheMapServicesIsReportedWithTheirTexts)
{
    // Nothing hands this shell to the document; declaring it is enough for the map calls to reach
    // it instead of m_shell.
    CFailingMapShell failing;
    CTypedPtrList<CPtrList, CWaypoint*> one;
    one.AddTail(MakeWaypoint(45.5, -122.5));
    EXPECT_FALSE(m_pDoc->ViewOnMap(&one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false));
    ASSERT_EQ(m_pApp->shownReports.size(), 1u);
    EXPECT_NE(m_pApp->shownReports[0].find("The map could not zoom there."), std::string::npos);
    EXPECT_EQ(m_pApp->shownHelpPages[0], "map-zoom.asp");

    failing.bThrow = true;
    // The exception must not escape from ViewOnMap. It becomes a second report and a FALSE result,
    // and only the opening of its text is checked, as the shell supplied none.
    EXPECT_FALSE(m_pDoc->ViewOnMap(&one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false));
    ASSERT_EQ(m_pApp->shownReports.size(), 2u);
    EXPECT_EQ(m_pApp->shownReports[1].rfind("The View on Map command could not be completed.", 0), 0u);
}

TEST_F(DocServicesTest, TheMapCentreIsTheLastOneReported)
{
    // Starting at -1 shows that the call writes its defaults of 0, 0 and 1 even when it returns
    // FALSE because no centre has been reported.
    double dLat = -1;
    double dLon = -1;
    double dScale = -1;
    EXPECT_FALSE(m_pDoc->GetMapCenter(&dLat, &dLon, &dScale));
    EXPECT_EQ(dLat, 0.0);
    EXPECT_EQ(dLon, 0.0);
    EXPECT_EQ(dScale, 1.0);
    EXPECT_FALSE(m_pDoc->GetMapCenter(nullptr, nullptr, nullptr));

    m_pDoc->SetMapCenter(45.5, -122.5, 2048);
    m_pDoc->SetMapCenter(46.0, -121.0, 512);
    // Each output may be null on its own. Longitude is left out here and fetched alone below, and
    // both calls see the second centre, since a new report replaces the earlier one.
    EXPECT_TRUE(m_pDoc->GetMapCenter(&dLat, nullptr, &dScale));
    EXPECT_EQ(dLat, 46.0);
    EXPECT_EQ(dScale, 512.0);
    EXPECT_TRUE(m_pDoc->GetMapCenter(nullptr, &dLon, nullptr));
    EXPECT_EQ(dLon, -121.0);
}
