// What the application and its main frame do for the documents: the command count, the shared
// photo viewer behind its hook, the bounds of object lists and the check of files to open.
#include "shell/services/ServicesTestApp.h"

#include "common/ObjectDoubles.h"
#include "common/TestSupport.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/PhotoViewerHost.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
// Asks for entries 1, 2, 3 and so on until the log reports none, so the front of the result is
// entry 1.
std::vector<std::string> HelpTitles()
{
    std::vector<std::string> titles;
    CString text;
    for (int n = 1; ServicesApp().GetMessageLog().GetLastCommandHelpMenu(n, text); ++n)
        titles.push_back(U8(text));
    return titles;
}

// A viewer that records what it is given; the windows are plain hidden windows.
struct ViewerLog
{
    int nMade = 0;
    CTerraDoc* pDoc = nullptr;
    // -1 means that no photo has been set yet, which keeps that state apart from the 0 passed
    // along with no document.
    int64_t nPhotoId = -1;
};
// Global because the factory builds the viewer on the application's behalf, and the test needs a
// way to see what it received. Nothing resets it, so nMade counts over the whole process.
ViewerLog g_viewerLog;

class CRecordingViewer : public CPhotoViewerHost
{
public:
    // Ignores the parent it is given and creates the window without WS_VISIBLE, so the window
    // appears only through a later ShowWindow.
    BOOL Create(CWnd*) override
    {
        ++g_viewerLog.nMade;
        return m_wnd.CreateEx(0, nullptr, u"Viewer", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0);
    }
    void SetPhoto(CTerraDoc* pDoc, int64_t nPhotoId) override
    {
        g_viewerLog.pDoc = pDoc;
        g_viewerLog.nPhotoId = nPhotoId;
    }
    // The window is a member, so the pointer is good only as long as the viewer lives.
    CWnd* GetWindow() override { return &m_wnd; }

private:
    CWnd m_wnd;
};

std::unique_ptr<CPhotoViewerHost> MakeViewer()
{
    return std::make_unique<CRecordingViewer>();
}
} // namespace

// Setting the error text starts the count again at 0, and each CountCommand then adds one.
TEST(DocServicesTest, CountCommandCountsCommandsSinceTheLastErrorReport)
{
    CServicesTestApp& app = ServicesApp();
    app.SetLastErrorText(u"failed");
    EXPECT_EQ(app.m_nCommandsSinceLastError, 0);
    app.CountCommand();
    app.CountCommand();
    EXPECT_EQ(app.m_nCommandsSinceLastError, 2);
}

// Runs first among the viewer tests of this process: no factory, so no viewer ever exists.
TEST(DocServicesTest, WithoutAViewerThePhotoIsAskedForButNothingIsShown)
{
    CServicesTestApp& app = ServicesApp();
    CRecordingShell shell;
    CTerraDoc doc;
    // The whole test depends on this: with a factory registered, the calls below could make a
    // viewer.
    ASSERT_EQ(GetPhotoViewerFactory(), nullptr);
    app.ShowPhotoInViewer(nullptr, 0); // nothing at all while there is no viewer
    EXPECT_TRUE(shell.posts.empty());
    // With a document the request is still posted as a command and noted in the help menu, even
    // though no viewer can be made.
    app.ShowPhotoInViewer(&doc, 42);
    ASSERT_EQ(shell.posts.size(), 1u);
    EXPECT_EQ(shell.posts[0].nMessage, 0x8002u);
    EXPECT_EQ(shell.posts[0].wParam, 5719u);
    EXPECT_EQ(HelpTitles().front(), "Learn more about Viewing Photos in the Photo Viewer");
    EXPECT_EQ(app.GetPhotoViewer(), nullptr);
    // A setting of 1 says the viewer is wanted, yet without a factory ShowPhotoViewer(true) still
    // makes none.
    SetSettingInt(u"Toolbar", u"Photo Viewer", 1);
    app.ShowPhotoViewer(true);
    EXPECT_EQ(app.GetPhotoViewer(), nullptr);
}

TEST(DocServicesTest, TheViewerIsMadeOnceShowsThePhotoAndHidesForNoDocument)
{
    CServicesTestApp& app = ServicesApp();
    // The previous factory is kept and put back at the end, so that other tests do not get
    // recording viewers.
    const PhotoViewerFactory previous = SetPhotoViewerFactory(MakeViewer);
    CRecordingShell shell;
    CTerraDoc doc;
    SetSettingInt(u"Toolbar", u"Photo Viewer", 0);
    app.ShowPhotoViewer(true); // the user closed it: not made
    EXPECT_EQ(app.GetPhotoViewer(), nullptr);

    // Asking for a photo makes the viewer although the setting is still 0, unlike ShowPhotoViewer
    // just before.
    app.ShowPhotoInViewer(&doc, 7);
    ASSERT_NE(app.GetPhotoViewer(), nullptr);
    EXPECT_EQ(g_viewerLog.nMade, 1);
    EXPECT_EQ(g_viewerLog.pDoc, &doc);
    EXPECT_EQ(g_viewerLog.nPhotoId, 7);
    ASSERT_EQ(shell.posts.size(), 1u);
    CWnd* pWindow = app.GetPhotoViewer()->GetWindow();
    // Shown by hand so that the hiding checked below is a real change.
    pWindow->ShowWindow(SW_SHOW);

    // A null document reaches the existing viewer, hides its window and posts nothing further:
    // nMade and the number of posts both stay at 1.
    app.ShowPhotoInViewer(nullptr, 0);
    EXPECT_EQ(g_viewerLog.nMade, 1);
    EXPECT_EQ(g_viewerLog.pDoc, nullptr);
    EXPECT_EQ(shell.posts.size(), 1u);
    EXPECT_FALSE(pWindow->IsWindowVisible());

    SetSettingInt(u"Toolbar", u"Photo Viewer", 1);
    app.ShowPhotoViewer(true);
    EXPECT_TRUE(pWindow->IsWindowVisible());
    app.ShowPhotoViewer(false);
    EXPECT_FALSE(pWindow->IsWindowVisible());
    SetPhotoViewerFactory(previous);
}

// South and west are the smallest values over all lists, north and east the largest. The route
// supplies south 43 and east 9, and waypoint b supplies north 46.5 and west 6, so leaving out
// either one changes the result.
TEST(DocServicesTest, BoundsWidenByEveryListAndFailOnAnInvalidCorner)
{
    CServicesTestApp& app = ServicesApp();
    CWaypoint a(45.0, 7.0, 0.0f, 1e25, -1, CString(), CString(u"a"), CString(), CString(), CString());
    CWaypoint b(46.5, 6.0, 0.0f, 1e25, -1, CString(), CString(u"b"), CString(), CString(), CString());
    CNote note(44.0, 8.0);
    CRoute route(nullptr, CString(), CString(), CString(), CString(u"r"));
    // The route has no points here; its stored box is filled in directly, and that box is what
    // GetBounds takes into account.
    route.m_dMinLatitude = 43.0, route.m_dMinLongitude = 6.5, route.m_dMaxLatitude = 44.5, route.m_dMaxLongitude = 9.0;
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    // The lists hold bare pointers to objects on the stack and do not delete them, so the objects
    // must outlive the lists' use.
    waypoints.AddTail(&a);
    waypoints.AddTail(&b);
    CTypedPtrList<CPtrList, CNote*> notes;
    notes.AddTail(&note);
    CTypedPtrList<CPtrList, CRoute*> routes;
    routes.AddTail(&route);

    // The start values differ from every expected result, so a bound that was never written would
    // show.
    double s = 1, w = 2, n = 3, e = 4;
    bool bSeen = false, bExtent = false;
    CString strError;
    ASSERT_TRUE(app.GetBounds(&waypoints, &routes, nullptr, nullptr, &notes, nullptr, nullptr, nullptr, nullptr, s, w,
                              n, e, &bSeen, &bExtent, strError));
    EXPECT_EQ(s, 43.0);
    EXPECT_EQ(w, 6.0);
    EXPECT_EQ(n, 46.5);
    EXPECT_EQ(e, 9.0);
    EXPECT_TRUE(bSeen);
    EXPECT_TRUE(bExtent);

    // One point: seen, no extent. No object: the start box, not seen.
    CTypedPtrList<CPtrList, CWaypoint*> one;
    one.AddTail(&a);
    ASSERT_TRUE(app.GetBounds(&one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s, w, n, e,
                              &bSeen, &bExtent, strError));
    EXPECT_EQ(s, 45.0);
    EXPECT_EQ(n, 45.0);
    EXPECT_TRUE(bSeen);
    EXPECT_FALSE(bExtent);
    ASSERT_TRUE(app.GetBounds(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s, w, n,
                              e, &bSeen, &bExtent, strError));
    // The start box is inside out so that the first point replaces every side: latitude 45 gives
    // min(90, 45) = 45 for south and max(-90, 45) = 45 for north.
    EXPECT_EQ(s, 90.0);
    EXPECT_EQ(w, 180.0);
    EXPECT_EQ(n, -90.0);
    EXPECT_EQ(e, -180.0);
    EXPECT_FALSE(bSeen);

    // A point off the earth: false with the check's message, the values untouched.
    CWaypoint bad(95.0, 7.0, 0.0f, 1e25, -1, CString(), CString(u"bad"), CString(), CString(), CString());
    // The list now holds the valid point a followed by the bad one, so the failure comes after a
    // good point has been seen and must still leave the four bounds alone.
    one.AddTail(&bad);
    s = 1, w = 2, n = 3, e = 4;
    strError.Empty();
    // The two flags may be null when the caller does not need them.
    EXPECT_FALSE(app.GetBounds(&one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s, w, n, e,
                               nullptr, nullptr, strError));
    EXPECT_FALSE(strError.IsEmpty());
    EXPECT_EQ((std::vector<double>{s, w, n, e}), (std::vector<double>{1, 2, 3, 4}));
}

// The extension is compared without regard to case and only the last one counts, so "b.ZIP" passes
// and "f.gpx.bak" fails. A directory named "g.gpx" fails as well, so the name alone is not enough.
TEST(DocServicesTest, OnlyExistingFilesOfTheFourTypesAreValidPaths)
{
    namespace fs = std::filesystem;
    const fs::path folder = AfxTestFreshFolder("paths");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // they are checked.
    for (const char* name : {"a.gpx", "b.ZIP", "c.Gpz", "d.loc", "e.txt", "f.gpx.bak"})
        std::ofstream(folder / name) << "x";
    fs::create_directory(folder / "g.gpx");
    struct Case
    {
        const char* name;
        BOOL bValid;
    };
    const Case cases[] = {{"a.gpx", TRUE},  {"b.ZIP", TRUE},      {"c.Gpz", TRUE},  {"d.loc", TRUE},
                          {"e.txt", FALSE}, {"f.gpx.bak", FALSE}, {"g.gpx", FALSE}, {"missing.gpx", FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary u16string lives until the end of this declaration, long enough for CString
        // to copy its characters.
        const CString strPath(reinterpret_cast<LPCTSTR>((folder / c.name).u16string().c_str()));
        EXPECT_EQ(CSolvantricMDIFrameWnd::ValidatePathname(strPath), c.bValid);
    }
}
