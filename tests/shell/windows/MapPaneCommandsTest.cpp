// A document window whose list pane is active: the map's commands, tools and map types reach
// the map; the frame's map services, further windows and the Window menu's list of them.
#include "afx/AfxDocTemplate.h"
#include "afx/AfxMenu.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemInformation.h"
#include "mapview/MapView.h"
#include "objects/Waypoint.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/SettingsStore.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The path starts from the fixtures directory compiled into the tests, so it holds whatever
// directory the tests are started from.
std::string ExamplePath(const std::string& name)
{
    return std::string(QUORVEL_FIXTURES_DIR) + "/../../examples/" + name;
}

// Reads what a report writer put into a temporary file.
template <class Writer>
std::string WrittenBy(Writer&& write)
{
    // The temporary file is opened for binary reading and writing, so the "\r\n" line ends that
    // the tests search for come back just as the writer put them. It is deleted when it is closed.
    FILE* pFile = std::tmpfile();
    write(pFile);
    std::string text;
    // A stream that was written to has to be repositioned before it is read; without the rewind
    // the loop would start at the end of the text.
    std::rewind(pFile);
    // ch is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int ch; (ch = std::fgetc(pFile)) != EOF;)
        text += static_cast<char>(ch);
    std::fclose(pFile);
    return text;
}

// The state of a command's menu item as its update handlers leave it.
struct ItemState : CCmdUI
{
    // The handlers reach this object as a CCmdUI and may look at m_nID to tell which command they
    // are asked about.
    explicit ItemState(UINT nID) { m_nID = nID; }
    void Enable(BOOL bOn) override
    {
        bEnabled = bOn;
        // The framework's own Enable sets this flag to record that a handler has decided the
        // state. The override replaces that function, so it has to set the flag itself.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck) override { nChecked = nCheck; }
    void SetText(LPCTSTR lpszText) override { strText = lpszText; }
    // These start values tell an untouched item from one that was set: without a handler it stays
    // disabled and nChecked stays -1, while a handler that clears the tick leaves 0.
    BOOL bEnabled = FALSE;
    int nChecked = -1;
    CString strText;
};

// Gives each test a running program with one document, a copy of trip.gpx, in one window. The list
// pane is active at the start, so a command that reaches the map has to find its way there from
// the list.
class MapPaneCommandsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(1200, 800);
        // The document is opened from a copy in a folder of its own, so nothing a test does to it
        // can change the example that other tests share.
        m_folder = AfxTestFreshFolder("mappane");
        const std::string path = m_folder + "/trip.gpx";
        std::filesystem::copy_file(ExamplePath("trip.gpx"), path);
        doc = static_cast<CTerraDoc*>(app->OpenDocumentFile(AfxUtf8ToString(path)));
        // A fatal failure here ends SetUp and the test's body is not run, so the bodies may use
        // doc, child and map without checking them again. TearDown still runs.
        ASSERT_NE(doc, nullptr);
        AfxTestProcessEvents();
        child = DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        map = static_cast<CMapView*>(child->GetMapView());
        ASSERT_NE(map, nullptr);
        // A file opens with its list in front, as the user finds it.
        child->ActivateListPane();
        ASSERT_NE(child->GetActiveView(), map);
    }
    void TearDown() override
    {
        // The reverse of SetUp's order: the program ends while the base fixture is still set up.
        EndProgram();
        ProgramTest::TearDown();
    }
    void Command(UINT nID)
    {
        // The message takes the way of a menu choice and its handler has run when SendMessage
        // returns. What the handler only posted is dealt with by the call after it, so the tests
        // see the finished result.
        frame->SendMessage(WM_COMMAND, nID, 0);
        AfxTestProcessEvents();
    }
    // The state the frame's routing gives the command's item now.
    ItemState StateOf(UINT nID)
    {
        ItemState state(nID);
        // The state object travels as the extra argument and the handler is called on it directly,
        // with no menu open. If no handler is found, the state returns with its start values.
        frame->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state;
    }

    std::string m_folder;
    // These three point to objects of the running program. The fixture does not delete them, and
    // they are of no use once the documents are closed.
    CTerraDoc* doc = nullptr;
    CQuorvelMDIChildWnd* child = nullptr;
    CMapView* map = nullptr;
};

// The status bar's map panes show the window in front from its first update: a new window its
// own scale, and for the cursor position and the distance the panes' names, as at the start, not
// the values of the window shown before.
TEST_F(MapPaneCommandsTest, TheStatusPanesShowTheMapOfTheWindowInFront)
{
    // Runs an idle pass first, since that is when the panes get their text, and then finds the
    // pane by its ID rather than by its position in the bar.
    const auto pane = [&](UINT nID) {
        app->OnIdle(0);
        AfxTestProcessEvents();
        CStatusBar& bar = frame->GetStatusBar();
        return AfxStringToUtf8(bar.GetPaneText(bar.CommandToIndex(nID)));
    };
    // Each number serves as the pane's ID and as the ID of its update command, and for the first
    // two also as the ID of the string that holds the pane's name.
    constexpr UINT kCursorPane = 1015, kDistancePane = 1016, kScalePane = 1017;
    const std::string ridge = m_folder + "/ridge.gpx";
    std::filesystem::copy_file(ExamplePath("ridge.gpx"), ridge);
    const struct
    {
        const char* name;
        // An ASSERT inside one of these functions leaves just that function, not the test. The
        // checks after the call, that a different window is now active, stop the test if opening
        // failed.
        std::function<void()> open;
    } cases[] = {
        {"File New", [&] { Command(ID_FILE_NEW); }},
        {"another file", [&] { ASSERT_NE(app->OpenDocumentFile(AfxUtf8ToString(ridge)), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left its new window in front, so each case goes back to the first window
        // to have old values that could wrongly stay in the panes.
        frame->MDIActivate(child);
        child->ActivateMapPane();
        CRect rect;
        map->GetWindowRect(&rect);
        SetCursorPos(rect.CenterPoint().x, rect.CenterPoint().y);
        // SetCursorPos takes screen coordinates, while the message carries a position relative to
        // the map: half its width and height. After it the cursor pane has something to show.
        map->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rect.Width() / 2, rect.Height() / 2));
        const std::string tripScale = pane(kScalePane);
        ASSERT_NE(pane(kCursorPane), "");

        c.open();
        AfxTestProcessEvents();
        auto* pChild = DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, frame->MDIGetActive());
        ASSERT_NE(pChild, nullptr);
        ASSERT_NE(pChild, child);
        auto* pMap = static_cast<CMapView*>(pChild->GetMapView());
        ASSERT_NE(pMap, nullptr);
        ASSERT_NE(pChild->GetActiveView(), pMap);
        ItemState scale(kScalePane);
        // The new map is asked directly for its scale text, which gives the expected value without
        // going through the status bar.
        pMap->OnCmdMsg(kScalePane, CN_UPDATE_COMMAND_UI, &scale, nullptr);
        // The two scales have to differ, or a pane that still showed the old window's scale would
        // pass the next check as well.
        ASSERT_NE(AfxStringToUtf8(scale.strText), tripScale);
        EXPECT_EQ(pane(kScalePane), AfxStringToUtf8(scale.strText));
        for (const UINT nPane : {kCursorPane, kDistancePane}) {
            CString strName;
            ASSERT_TRUE(strName.LoadString(nPane));
            EXPECT_EQ(pane(nPane), AfxStringToUtf8(strName)) << nPane;
        }
    }
}

TEST_F(MapPaneCommandsTest, MapTypeCommandsFromTheListSwitchTheMapAndBringItForward)
{
    struct Case
    {
        UINT nCommand;
        int nMapType;
    };
    // Each case starts from the type the one before has set. In the second round, for example, the
    // map shows streets, so 4461 must read 1 while 4460 and 4462 read 0.
    const Case cases[] = {{4461, MAP_TYPE_STREET}, {4462, MAP_TYPE_AERIAL}, {4460, MAP_TYPE_WHITE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCommand);
        // The command of the round before brought the map forward, so the list has to be made
        // active again for the command to start from there.
        child->ActivateListPane();
        // From the list the tick already shows what the map shows.
        for (UINT nOther : {4460u, 4461u, 4462u}) {
            const ItemState state = StateOf(nOther);
            EXPECT_TRUE(state.bEnabled);
            // The comparison yields 1 or 0, which also rules out the -1 of an item whose tick no
            // handler has set.
            EXPECT_EQ(state.nChecked, nOther == 4461u   ? map->GetMapType() == MAP_TYPE_STREET
                                      : nOther == 4462u ? map->GetMapType() == MAP_TYPE_AERIAL
                                                        : map->GetMapType() == MAP_TYPE_WHITE);
        }
        Command(c.nCommand);
        EXPECT_EQ(map->GetMapType(), c.nMapType);
        // The type chosen is stored as the initial view too; -1 is what the read returns when
        // there is no entry.
        EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("Map View"), -1), c.nMapType);
        EXPECT_EQ(child->GetActiveView(), map);
    }
}

TEST_F(MapPaneCommandsTest, ToolsZoomAndNewWaypointFromTheListReachTheMap)
{
    Command(4206);
    // The map keeps the tool as the ID of the command that chose it, so both sides are the same
    // number.
    EXPECT_EQ(map->m_nTool, 4206);
    EXPECT_EQ(child->GetActiveView(), map);
    const ItemState tool = StateOf(4206);
    EXPECT_EQ(tool.nChecked, 1);
    // The tick of another tool has to be cleared, not just left alone: 0 means that its handler
    // ran, an untouched item would give -1.
    EXPECT_EQ(StateOf(4194).nChecked, 0);

    child->ActivateListPane();
    const double dScale = map->GetScale();
    EXPECT_TRUE(StateOf(4676).bEnabled);
    Command(4676);
    // The first zoom command halves the scale and the second doubles it again. Both steps are
    // exact in binary floating point, so the scale returns to its starting value without rounding.
    EXPECT_DOUBLE_EQ(map->GetScale(), dScale / 2);
    child->ActivateListPane();
    Command(4678);
    EXPECT_DOUBLE_EQ(map->GetScale(), dScale);
    EXPECT_TRUE(app->commandErrors.empty());
}

TEST_F(MapPaneCommandsTest, SwitchingTheMapKeepsTheCentreInTheDocumentUnlessTheMapAskedToClose)
{
    CString strError;
    ASSERT_TRUE(map->SetCenter(12.5, 34.25, strError, __FILE__, __LINE__));
    // The count is taken before the first switch and later checks are relative to it, so they do
    // not depend on what the settings already hold.
    const int nCount = GetSettingInt(_T("Stats"), _T("Switch Map View"), 0);
    // The switch returns the same view object with another map type in it, which is why map can
    // still be used afterwards.
    ASSERT_EQ(child->SwitchMapType(MAP_TYPE_STREET), map);
    double dLat = 0, dLon = 0, dMetersPerPixel = 0;
    ASSERT_TRUE(doc->GetMapCenter(&dLat, &dLon, &dMetersPerPixel));
    EXPECT_DOUBLE_EQ(dLat, 12.5);
    EXPECT_DOUBLE_EQ(dLon, 34.25);
    EXPECT_GT(dMetersPerPixel, 0.0);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Switch Map View"), 0), nCount + 1);
    EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("Map View"), -1), MAP_TYPE_STREET);
    EXPECT_EQ(map->GetMapType(), MAP_TYPE_STREET);

    // The map asks to be closed: the white map follows; the next switch of this window skips
    // keeping the centre once.
    child->RequestCloseView(map);
    // The request sets the flag at once, but the map type changes only when the posted messages
    // are handled. The flag is therefore checked on both sides of that, and the change to the
    // white map must not use it up.
    EXPECT_TRUE(child->IsKeepCenterSkipped());
    AfxTestProcessEvents();
    EXPECT_EQ(map->GetMapType(), MAP_TYPE_WHITE);
    EXPECT_TRUE(child->IsKeepCenterSkipped());

    // The Window menu's map views switch this window's map the same way, from the list too.
    child->ActivateListPane();
    Command(4467);
    EXPECT_EQ(map->GetMapType(), MAP_TYPE_AERIAL);
    EXPECT_EQ(child->GetActiveView(), map);
    // This switch is the one that uses up the flag, so a later one would keep the centre again.
    EXPECT_FALSE(child->IsKeepCenterSkipped());
    // The type changed three times but the count rose by two: once for the switch to streets, and
    // once for the closing and the menu command taken together.
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Switch Map View"), 0), nCount + 2);
    EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("Map View"), -1), MAP_TYPE_AERIAL);
}

TEST_F(MapPaneCommandsTest, TheActiveMapCentreIsTheActiveDocumentsStoredCentre)
{
    CString strError;
    ASSERT_TRUE(map->SetCenter(47.25, -122.5, strError, __FILE__, __LINE__));
    double dLat = 0, dLon = 0, dMetersPerPixel = 0;
    ASSERT_TRUE(app->GetActiveMapCenter(dLat, dLon, dMetersPerPixel));
    EXPECT_DOUBLE_EQ(dLat, 47.25);
    EXPECT_DOUBLE_EQ(dLon, -122.5);
    double dStored = 0;
    // A caller that needs just one of the values passes null for the others.
    ASSERT_TRUE(doc->GetMapCenter(nullptr, nullptr, &dStored));
    EXPECT_DOUBLE_EQ(dMetersPerPixel, dStored);
    EXPECT_GT(dMetersPerPixel, 0.0);
    app->m_strWebSite = _T("https://site.example");
    const std::string address = AfxStringToUtf8(app->GetSupportAddress(1));
    // The "&" after each number shows that it ends there: 47.25 and -122.5 are written without
    // trailing zeros or further digits.
    EXPECT_NE(address.find("&lat=47.25&lon=-122.5&"), std::string::npos) << address;

    // A second window's document is the active one once its window is in front.
    CDocument* pOther = app->OpenDocumentFile(nullptr);
    ASSERT_NE(pOther, nullptr);
    AfxTestProcessEvents();
    // The new document may have no centre yet or one of its own. Both are accepted; what must not
    // come back is the first document's 47.25.
    EXPECT_FALSE(app->GetActiveMapCenter(dLat, dLon, dMetersPerPixel) && dLat == 47.25);
    auto* pOtherDoc = static_cast<CTerraDoc*>(pOther);
    // The centre is written straight into the document and the map is not moved, so the answer
    // below has to come from the document.
    pOtherDoc->SetMapCenter(-33.5, 151.25, 12.0);
    ASSERT_TRUE(app->GetActiveMapCenter(dLat, dLon, dMetersPerPixel));
    EXPECT_DOUBLE_EQ(dLat, -33.5);
    EXPECT_DOUBLE_EQ(dLon, 151.25);

    // No document window: the centre is 0, 0.
    app->CloseAllDocuments(FALSE);
    AfxTestProcessEvents();
    // Starting from 5 shows that the call itself writes the zeros, even though it returns FALSE.
    dLat = dLon = dMetersPerPixel = 5;
    EXPECT_FALSE(app->GetActiveMapCenter(dLat, dLon, dMetersPerPixel));
    EXPECT_EQ(dLat, 0.0);
    EXPECT_EQ(dLon, 0.0);
    EXPECT_EQ(dMetersPerPixel, 0.0);
}

TEST_F(MapPaneCommandsTest, ViewOnMapSelectsExactlyTheObjectsAndZoomsToThem)
{
    CShellServices* pServices = GetShellServices();
    ASSERT_NE(pServices, nullptr);
    // With FALSE the view is found but its window's active pane is left alone, as the next check
    // confirms.
    EXPECT_EQ(pServices->ActivateChildOfKind(doc, FALSE), map);
    EXPECT_NE(child->GetActiveView(), map) << "found without activating";

    CWaypointList waypoints;
    waypoints.AddTail(doc->WaypointGetInFilteredArray(0));
    waypoints.AddTail(doc->WaypointGetInFilteredArray(1));
    // A third waypoint is selected beforehand. The count of 2 further down then shows that the new
    // selection replaces the old one instead of adding to it.
    map->m_listSelWaypoints.AddTail(doc->WaypointGetInFilteredArray(2));
    CMapObjectLists objects;
    objects.pWaypoints = &waypoints;
    CString strError, strHelp;
    // The corners are 45, 7 and 46, 9, latitude first, so the map's centre should come to (45 +
    // 46) / 2 = 45.5 and (7 + 9) / 2 = 8.
    ASSERT_TRUE(pServices->SelectOnMapAndZoom(doc, 45, 7, 46, 9, objects, strError, strHelp, TRUE, nullptr))
        << AfxStringToUtf8(strError);
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 2);
    // The lists hold pointers, so this compares the waypoints themselves, and their order too, not
    // copies with equal contents.
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), waypoints.GetHead());
    EXPECT_EQ(map->m_listSelWaypoints.GetTail(), waypoints.GetTail());
    EXPECT_EQ(child->GetActiveView(), map);
    double dLat = 0, dLon = 0;
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 45.5, 1e-9);
    EXPECT_NEAR(dLon, 8, 1e-9);

    // A corner off the globe: the zoom fails and says why; the map stays where it was.
    EXPECT_FALSE(pServices->ZoomMap(doc, 0, 95, 7, 46, 8, strError, strHelp, FALSE));
    EXPECT_FALSE(strError.IsEmpty());
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 45.5, 1e-9);
    strError.Empty();
    // Both corners are the same point, a box without width or height. The zoom has to accept it
    // and centre on the point.
    EXPECT_TRUE(pServices->ZoomMap(doc, 0, 10, 20, 10, 20, strError, strHelp, FALSE));
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 10, 1e-9);
    EXPECT_NEAR(dLon, 20, 1e-9);
}

TEST_F(MapPaneCommandsTest, NewWindowAddsAWindowOnTheDocumentThatTheWindowMenuLists)
{
    Command(ID_WINDOW_NEW);
    auto* pSecond = DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, frame->MDIGetActive());
    ASSERT_NE(pSecond, nullptr);
    ASSERT_NE(pSecond, child);
    EXPECT_EQ(pSecond->GetActiveDocument(), doc);
    // The new window is a second view of the same document, so the number of documents stays at
    // one.
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_NE(pSecond->GetMapView(), nullptr);
    EXPECT_EQ(static_cast<CView*>(pSecond->GetMapView())->GetDocument(), doc);

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_WINDOW_NEW, _T("&New Window"));
    // Opened twice: the rows are made afresh, not added again.
    for (int nOpen = 0; nOpen < 2; ++nOpen)
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.GetSafeHmenu()), 0);
    // New Window stands at position 0, one item follows at position 1, and the rows of the two
    // windows are at 2 and 3. Rows added again at the second opening would make the count larger.
    ASSERT_EQ(static_cast<int>(menu.GetMenuItemCount()), 4);
    EXPECT_EQ(menu.GetMenuItemID(2), AFX_IDM_FIRST_MDICHILD);
    EXPECT_EQ(menu.GetMenuItemID(3), AFX_IDM_FIRST_MDICHILD + 1);
    // The new window is second in the list and active, so its row alone carries the tick.
    EXPECT_EQ(menu.GetMenuState(AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(menu.GetMenuState(AFX_IDM_FIRST_MDICHILD, MF_BYCOMMAND) & MF_CHECKED, 0u);
    CString strRow;
    menu.GetMenuString(AFX_IDM_FIRST_MDICHILD, strRow, MF_BYCOMMAND);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // "begins with". What follows the file name, such as a window number, is left open.
    EXPECT_EQ(AfxStringToUtf8(strRow).rfind("&1 trip.gpx", 0), 0u) << AfxStringToUtf8(strRow);

    Command(AFX_IDM_FIRST_MDICHILD);
    EXPECT_EQ(frame->MDIGetActive(), child);
    menu.DestroyMenu();

    // Each window has its own map: the report names the active one's.
    child->ActivateMapPane();
    const std::string report = WrittenBy([this](FILE* pFile) { frame->WriteViewReport(pFile); });
    EXPECT_EQ(report.rfind("\r\nMap is Active View\r\n", 0), 0u) << report;
    // The list's part comes before the map's.
    EXPECT_LT(report.find("\r\nList View: Waypoint List"), report.find("\r\nMap Type: ")) << report;
    EXPECT_NE(report.find("\r\nMap Status: "), std::string::npos) << report;
    // Only the active pane changes here; the window and its map stay, and the heading must still
    // disappear from the report.
    child->ActivateListPane();
    EXPECT_EQ(WrittenBy([this](FILE* pFile) { frame->WriteViewReport(pFile); }).find("Map is Active View"),
              std::string::npos);
}

TEST_F(MapPaneCommandsTest, NewWindowWithoutADocumentSaysTheCommandFailed)
{
    app->CloseAllDocuments(FALSE);
    AfxTestProcessEvents();
    // Makes sure that no window is left whose document the new window could take.
    ASSERT_EQ(frame->MDIGetActive(), nullptr);
    POSITION pos = app->GetFirstDocTemplatePosition();
    auto* pTemplate = dynamic_cast<CMultiDocTemplate*>(app->GetNextDocTemplate(pos));
    EXPECT_EQ(frame->CreateNewView(pTemplate), nullptr);
    EXPECT_EQ(Documents().size(), 0u);
    // The fixture's program records its message boxes, so the test can count them: the failure is
    // reported once, not repeated by a caller.
    ASSERT_EQ(app->messageBoxes.size(), 1u);
    EXPECT_EQ(app->messageBoxes[0], "Command failed.");
}

TEST_F(MapPaneCommandsTest, CustomMapCommandsShowTheServersName)
{
    // The handler is called directly and gets the map's number as its second argument, so the
    // item's own ID plays no part and can be 0.
    ItemState state(0);
    child->OnUpdateCustomMapView(&state, 2);
    EXPECT_EQ(AfxStringToUtf8(state.strText), "Show Custom Map 2\tCtrl+Shift+&2");
    // Number 2 takes its settings from this section. Once they are filled in, the stored name
    // replaces "Custom Map 2" in the text, while the shortcut after the tab stays as it was.
    AfxGetApp()->WriteProfileString(_T("Custom Map Server\\Custom Aerial Photo"), _T("Template"),
                                    _T("http://127.0.0.1:9/#Z/#X/#Y.png"));
    AfxGetApp()->WriteProfileString(_T("Custom Map Server\\Custom Aerial Photo"), _T("Map Name"), _T("Orthophotos"));
    child->OnUpdateCustomMapView(&state, 2);
    EXPECT_EQ(AfxStringToUtf8(state.strText), "Show Orthophotos\tCtrl+Shift+&2");
}

} // namespace

namespace {

// The message log (UTF-16, little-endian) as UTF-8.
std::string ReadLog()
{
    std::u16string text;
    // If the log cannot be opened the result is an empty text, and the searches of the callers
    // then fail.
    if (FILE* pFile = std::fopen(AfxStringToUtf8(GetMessageLogPath()).c_str(), "rb")) {
        // The low byte is read first and && keeps that order. An odd byte at the end is dropped,
        // since it makes no whole unit.
        for (int lo, hi; (lo = std::fgetc(pFile)) != EOF && (hi = std::fgetc(pFile)) != EOF;)
            text += static_cast<char16_t>(lo | (hi << 8));
        std::fclose(pFile);
    }
    return AfxStringToUtf8(CString(text.c_str()));
}

using StartAndExitTest = ProgramTest;

TEST_F(StartAndExitTest, TheLogHoldsTheSystemBlockTheMemoryLinesAndTheProgramInformation)
{
    StartProgram(900, 700);
    std::string log = ReadLog();
    const size_t nStartup = log.find("Startup");
    ASSERT_NE(nStartup, std::string::npos) << log;
    // The search starts at the "Startup" entry, so a memory line that stands before it does not
    // count.
    EXPECT_NE(log.find("PeakWorkingSetSize: ", nStartup), std::string::npos);
    EXPECT_NE(log.find("Number of Runs: "), std::string::npos);
    // Without a document the block holds no program information, only the preferences' part.
    EXPECT_EQ(log.find("Program Information:"), std::string::npos);
    EXPECT_NE(log.find("\r\nPreferences:\r\nEnd Preferences\n"), std::string::npos);

    const std::string folder = AfxTestFreshFolder("startexit");
    const std::string path = folder + "/trip.gpx";
    std::filesystem::copy_file(ExamplePath("trip.gpx"), path);
    ASSERT_NE(app->OpenDocumentFile(AfxUtf8ToString(path)), nullptr);
    // Writes a further block to the log, this time with a document open. The check above found no
    // program information so far, so the first match below belongs to this block.
    ASSERT_TRUE(LogSystemInformation());
    log = ReadLog();
    const size_t nInformation = log.find("\r\nProgram Information:\r\nApp Name:  ");
    ASSERT_NE(nInformation, std::string::npos) << log;
    EXPECT_NE(log.find("\r\nDocument:  " + path, nInformation), std::string::npos);
    EXPECT_NE(log.find("\r\nErrorLog:  " + AfxStringToUtf8(GetMessageLogPath()), nInformation), std::string::npos);
    EXPECT_LT(log.find("\r\nPreferences:", nInformation), log.find("Number of Runs: ", nInformation));

    EndProgram();
    log = ReadLog();
    // The last "Exit" is the one wanted: the program has just ended and its closing lines stand at
    // the end of the log, after any earlier text with that word.
    const size_t nExit = log.rfind("Exit");
    ASSERT_NE(nExit, std::string::npos);
    EXPECT_NE(log.find("PeakWorkingSetSize: ", nExit), std::string::npos);
}

TEST_F(StartAndExitTest, TheUninstallLineNamesTheCurrentReceiverAndTheCountry)
{
    StartProgram(900, 700);
    // Reads the stored line anew at each call, so it shows the result of the latest save. The line
    // is stored URL-encoded and has to be decoded before its "|" separators can be searched for.
    auto decoded = [] {
        CString strLine;
        CPreferences().GetSettingString(_T("Stats"), _T("Uninstall"), strLine);
        return AfxStringToUtf8(CStringUtils::UrlDecode(strLine));
    };
    app->GetPreferences().SetSettingString(_T("Stats"), _T("Country"), _T("Norway"));
    app->SaveUninstallStatistics();
    // Without a current receiver its field holds "na".
    EXPECT_NE(decoded().find("|na|Norway"), std::string::npos) << decoded();

    CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx")));
    // The receiver is a local object that the program now refers to. The previous one must be put
    // back before this function returns, so no ASSERT, which would return early, may stand between
    // here and that call.
    CGPSReceiver* pPrevious = SetCurrentGPSReceiver(&receiver);
    app->SaveUninstallStatistics();
    // The welcome page names the same receiver.
    static std::vector<std::string> s_opened;
    s_opened.clear();
    const AFX_URL_OPENER previousOpener = AfxSetUrlOpener([](LPCTSTR lpszUrl) {
        s_opened.push_back(AfxStringToUtf8(lpszUrl));
        return TRUE;
    });
    app->m_strWebSite = _T("https://maker.invalid");
    app->OpenWelcomePage();
    app->m_strWebSite.Empty();
    AfxSetUrlOpener(previousOpener);
    SetCurrentGPSReceiver(pPrevious);
    ASSERT_EQ(s_opened.size(), 1u);
    EXPECT_EQ(s_opened[0].rfind("https://maker.invalid/welcome/default.asp?geo="), 0u) << s_opened[0];
    EXPECT_NE(s_opened[0].find("gps=Garmin"), std::string::npos) << s_opened[0];
    EXPECT_NE(decoded().find("|" + AfxStringToUtf8(receiver.GetDisplayName()) + "|Norway"), std::string::npos)
        << decoded();
}

} // namespace

// A window manager gives a new frame its title bar once the frame is on the screen: the map
// shrinks by the bar after its first paint. The scale the status bar shows at the first idle pass
// stays through that resize, the map's refresh timer and the deferred save of the settings, for
// the data of a file as for an empty document.
TEST_F(MapPaneCommandsTest, TheFirstScaleShownStaysThroughTheWindowManagersTitleBarAndTheTimers)
{
    const auto pane = [&] {
        app->OnIdle(0);
        AfxTestProcessEvents();
        CStatusBar& bar = frame->GetStatusBar();
        return AfxStringToUtf8(bar.GetPaneText(bar.CommandToIndex(1017)));
    };
    const std::string kGpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\">";
    std::string track = kGpx + "<trk><name>Ridge</name><trkseg>";
    // Fifty points run from 45.0, 7.0 to 45.0539, 7.0196: the last index is 49, and 49 * 0.0011 =
    // 0.0539. The track is taller than it is wide, and height is what the title bar takes from the
    // map.
    for (int i = 0; i < 50; ++i)
        track += "<trkpt lat=\"" + std::to_string(45.0 + i * 0.0011) + "\" lon=\"" + std::to_string(7.0 + i * 0.0004) +
                 "\"/>";
    track += "</trkseg></trk></gpx>";
    std::string waypoints = kGpx;
    // Six points in two rounds of three longitudes, 6.10, 6.12 and 6.14, while the latitude climbs
    // from 46.20 to 46.25.
    for (int i = 0; i < 6; ++i)
        waypoints += "<wpt lat=\"" + std::to_string(46.2 + i * 0.01) + "\" lon=\"" +
                     std::to_string(6.1 + (i % 3) * 0.02) + "\"><name>W" + std::to_string(i) + "</name></wpt>";
    waypoints += "</gpx>";
    AfxTestWriteFile(m_folder + "/track.gpx", track);
    AfxTestWriteFile(m_folder + "/waypoints.gpx", waypoints);
    const struct
    {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"a track", [&] { ASSERT_NE(app->OpenDocumentFile(AfxUtf8ToString(m_folder + "/track.gpx")), nullptr); }},
        {"waypoints", [&] { ASSERT_NE(app->OpenDocumentFile(AfxUtf8ToString(m_folder + "/waypoints.gpx")), nullptr); }},
        {"an empty document", [&] { Command(ID_FILE_NEW); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the frame 19 pixels lower, so the full size is restored before the
        // next window opens.
        frame->MoveWindow(0, 0, 1200, 800);
        AfxTestProcessEvents();
        c.open();
        AfxTestProcessEvents();
        auto* pChild = DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, frame->MDIGetActive());
        ASSERT_NE(pChild, nullptr);
        auto* pMap = static_cast<CMapView*>(pChild->GetMapView());
        // Has to be read before the resize: this is the first scale the user would see, and all
        // later readings are compared with it.
        const std::string strFirst = pane();
        ASSERT_NE(strFirst, "");

        // The frame loses 800 - 781 = 19 pixels of height, standing in for the title bar.
        frame->MoveWindow(0, 0, 1200, 781);
        AfxTestProcessEvents();
        EXPECT_EQ(pane(), strFirst) << "after the title bar";
        // The timer's message is sent by hand and the settings are flushed at once, so the test
        // need not wait for either delay.
        pMap->SendMessage(WM_TIMER, 1020, 0);
        SettingsStore::Instance().Flush();
        EXPECT_EQ(pane(), strFirst) << "after the timers";
        if (std::string(c.name) != "an empty document") {
            CRect rect;
            pMap->GetClientRect(&rect);
            auto* pDoc = static_cast<CTerraDoc*>(pChild->GetActiveDocument());
            // The box starts inside out, with south at 90 and north at -90, so that any real point
            // can only widen it from there.
            double dSouth = 90, dWest = 180, dNorth = -90, dEast = -180;
            BOOL bAny = FALSE, bExtent = FALSE;
            CString strError;
            ASSERT_TRUE(pDoc->GetBounds(dSouth, dWest, dNorth, dEast, bAny, bExtent, strError));
            // Keeping the scale is not enough if the data no longer fits: all four corners of the
            // bounds must still lie within the smaller map.
            for (const double dLat : {dSouth, dNorth})
                for (const double dLon : {dWest, dEast}) {
                    double x = 0, y = 0;
                    ASSERT_TRUE(pMap->LatLonToScreen(dLat, dLon, x, y, strError));
                    EXPECT_TRUE(x >= 0 && y >= 0 && x <= rect.Width() && y <= rect.Height()) << x << ", " << y;
                }
        }
    }
}
