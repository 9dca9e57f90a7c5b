/*
 * Runs receives and sends against MTP devices that exist in memory. A test builds a tree with
 * Folder and File, wraps it with Device, hands it to WpdSetMemoryDevices and then calls ReceiveVia
 * or GPSWriteToFile. The outcome is read from the document's waypoints, from the uploads recorded
 * in the device and from what remains in the work folder. The device list and the device chooser
 * outlive a test, so the fixture puts them back. The last-resort exception is one test that asks
 * for a really attached device and skips itself when there is none.
 */
#include "StorageFixture.h"

#include "foundation/FileReplace.h"
#include "objects/Route.h"
#include "receivers/GarminMTP.h"
#include "wpd/PortableDevices.h"

#include <cstdlib>

namespace {

// The children come by value, so a whole device tree can be written as one nested expression.
WpdMemoryObject Folder(const char* name, std::vector<WpdMemoryObject> children = {})
{
    WpdMemoryObject folder;
    folder.strName = W(name);
    folder.bFolder = true;
    folder.children = std::move(children);
    return folder;
}

// The default time equals kLimit. A file made without a time therefore counts as old for a receive
// with that cut-off and is read by one with cut-off 0.
WpdMemoryObject File(const char* name, const std::string& data, double dModified = 1700000000)
{
    WpdMemoryObject file;
    file.strName = W(name);
    file.data = data;
    file.dModified = dModified;
    return file;
}

// The device is shared, not copied: a test that keeps the pointer can change the tree before a
// transfer and look into uploads after it.
std::shared_ptr<WpdMemoryDevice> Device(const char* id, const char* maker, const char* name,
                                        std::vector<WpdMemoryObject> storages)
{
    auto device = std::make_shared<WpdMemoryDevice>();
    // Maker and name are shown joined by a blank, in the log as well as in the choice list:
    // "Google" and "Pixel" give "Google Pixel".
    device->info = WpdDeviceInfo{W(id), W(maker), W(name), u"MTP"};
    device->storages = std::move(storages);
    return device;
}

constexpr char kGarminId[] = "usb\\vid_091e&pid_4cda\\1-4";
constexpr char kPhoneId[] = "usb\\vid_18d1&pid_4ee1\\1-5";
// The cut-off is exclusive on MTP: a file stamped 1700000000 is old, one stamped 1700000001 is
// new.
constexpr double kLimit = 1700000000;

// A Garmin unit on MTP: its description (older than any cut-off), GPX files around the cut-off,
// an archive, and folders outside what a Garmin scan enters.
std::shared_ptr<WpdMemoryDevice> GarminUnit()
{
    // Other tests reach into this tree by index: storages[0].children[0] is the Garmin folder, its
    // child 0 the description, its child 1 the GPX folder, and child 1 of that Later.gpx. Add new
    // entries at the end of their lists, or those tests change the wrong object.
    return Device(
        kGarminId, "Garmin", "eTrex Test",
        {Folder("Internal Storage",
                {Folder("Garmin",
                        {File("GarminDevice.xml", ModernDescription(), kLimit - 86400),
                         Folder("GPX", {File("AtLimit.gpx", GPX(Waypoint("AtLimit")), kLimit),
                                        File("Later.gpx", GPX(Waypoint("Later")), kLimit + 1),
                                        File("TRACK.GPX", GPX(Waypoint("Capitals")), kLimit + 1),
                                        Folder("Archive", {File("Kept.gpx", GPX(Waypoint("Kept")), kLimit + 1)})}),
                         Folder("NewFiles")}),
                 Folder("Music", {File("Stray.gpx", GPX(Waypoint("Stray")), kLimit + 1)})})});
}

// Replaces the device chooser by one that records what it was offered and answers with a preset
// index, so no dialog is needed. GoogleTest makes a new fixture object for each test, so choices
// and chosen start afresh.
class MTPTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The lambda holds this, so it must not stay installed longer than the fixture lives;
        // TearDown puts the previous chooser back.
        m_previousChooser = SetMTPDeviceChooser([this](const CStringList& items) {
            std::vector<std::string> list;
            for (POSITION pos = items.GetHeadPosition(); pos;)
                list.push_back(U8(items.GetNext(pos)));
            // The offer is recorded even when the answer is to cancel, so a test can check the
            // list after a failed transfer.
            choices.push_back(list);
            return chosen;
        });
    }
    void TearDown() override
    {
        // Emptied here so that the next test does not start with this one's devices attached.
        WpdSetMemoryDevices({});
        SetMTPDeviceChooser(m_previousChooser);
        StorageTest::TearDown();
    }
    CGarmin* UsePhone(const char* name)
    {
        const int nModel = GPSModelTable::FindModelByName(W(name));
        // An ASSERT cannot be used in a function that returns a value, so an unknown model name is
        // reported here and the call below still runs with the bad index.
        EXPECT_GE(nModel, 0) << name;
        return UseReceiver(nModel, false, true);
    }
    // Calls the receiver directly instead of going through the receive command, so the result and
    // the error text come back to the test. A dNewerThan of 0 lets files of any age through;
    // bSaved adds the archive.
    bool ReceiveVia(CGarmin* pGarmin, double dNewerThan, bool bSaved, CString& strError)
    {
        GPSReadOptions options;
        options.bWaypoints = options.bRoutes = options.bTracks = true;
        options.bSavedTracks = bSaved;
        options.dNewerThan = dNewerThan;
        // The import adds its objects under this token. One undo point around the whole receive
        // lets a single OnUndo take it away again, and it is closed after a failure too, because a
        // failed receive may have read some files.
        options.nToken = doc.UndoPointBegin(4730, false);
        CString strHelp;
        const bool bResult = pGarmin->GPSReadFromFile(&doc, options, strError, strHelp);
        doc.UndoPointEnd(options.nToken);
        return bResult;
    }
    // What is left in the work folder after a transfer.
    size_t WorkFiles()
    {
        // The folder is asked for in the code under test rather than guessed. The count covers its
        // direct entries, and directory_iterator throws if the folder does not exist.
        CString strWork, strError;
        EXPECT_TRUE(MTP_WorkFolder(strWork, strError)) << U8(strError);
        const fs::path work = U8(strWork);
        return static_cast<size_t>(std::distance(fs::directory_iterator(work), fs::directory_iterator()));
    }

    // One entry for each time the chooser ran, holding the lines it offered. Empty means the user
    // was not asked.
    std::vector<std::vector<std::string>> choices;
    // Index into the offered list; -1 stands for Cancel.
    int chosen = -1;

private:
    MTPDeviceChooser m_previousChooser;
};

} // namespace

TEST_F(MTPTest, AGarminUnitBesideAPhoneIsTakenWithoutAskingAndOnlyNewFilesAreRead)
{
    CGarmin* pGarmin = UseMassStorageUnit(true);
    // Both orders are tried, since code that simply took the first device would pass one of them.
    for (bool bGarminFirst : {true, false}) {
        SCOPED_TRACE(bGarminFirst ? "unit first" : "phone first");
        auto phone = Device(kPhoneId, "Google", "Pixel", {Folder("Internal Storage")});
        WpdSetMemoryDevices(bGarminFirst ? std::vector{GarminUnit(), phone} : std::vector{phone, GarminUnit()});
        // Marks the end of the log, so that the second round cannot be satisfied by the message
        // the first round left.
        const size_t nLog = LogSize();
        CString strError;
        // The description is older than the cut-off and still read; a file exactly at the
        // cut-off is old; names in capitals are not GPX files; the archive only on request.
        EXPECT_TRUE(ReceiveVia(pGarmin, kLimit, false, strError)) << U8(strError);
        EXPECT_TRUE(choices.empty());
        // Stray.gpx is a second newer than the cut-off as well, but lies under Music, which the
        // scan does not enter.
        EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"Later"}));
        const std::string log = LogSince(nLog);
        EXPECT_NE(log.find("Found MTP device Google Pixel, but this does not appear to be a Garmin device"),
                  std::string::npos)
            << log;
        EXPECT_EQ(WorkFiles(), 0u) << "every copy is deleted after its import";
        // Empties the document for the next round, whose expected list names "Later" once.
        doc.OnUndo();
    }
    CString strError;
    // With cut-off 0 and the archive requested, age excludes nothing. "Capitals" and "Stray" are
    // still missing, which shows that the name and the place kept them out.
    EXPECT_TRUE(ReceiveVia(pGarmin, 0, true, strError)) << U8(strError);
    EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"AtLimit", "Kept", "Later"}));
}

TEST_F(MTPTest, TwoPhonesAreOfferedAndCancelEndsWithTheNotConnectedMessage)
{
    CGarmin* pGarmin = UsePhone("Android Generic GPX-enabled app");
    // One file lies directly in a folder and one two folders deep, so a search that stops at the
    // first level would miss "Run".
    WpdSetMemoryDevices({Device(kPhoneId, "Google", "Pixel",
                                {Folder("Internal Storage",
                                        {Folder("Download", {File("walk.gpx", GPX(Waypoint("Walk")))}),
                                         Folder("deep", {Folder("er", {File("run.gpx", GPX(Waypoint("Run")))})})})}),
                         Device("usb\\vid_04e8&pid_6860\\2-1", "Samsung", "Galaxy", {Folder("Phone")})});
    CString strError;
    chosen = -1;
    EXPECT_FALSE(ReceiveVia(pGarmin, 0, false, strError));
    // Ends the test when the chooser did not run exactly once, as the next line reads choices[0].
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0], (std::vector<std::string>{"Google Pixel", "Samsung Galaxy"}));
    // rfind with position 0 is a test for "starts with"; the text after this sentence is left
    // open.
    EXPECT_EQ(U8(strError).rfind("No Garmin GPS devices appear to be connected to your computer.", 0), 0u)
        << U8(strError);

    // The generic app: every ".gpx" file anywhere on the device.
    chosen = 0;
    // Index 0 picks the Pixel from the same two devices. The files sit in unrelated folders, and
    // neither needs to be in one named GPX.
    EXPECT_TRUE(ReceiveVia(pGarmin, 0, false, strError)) << U8(strError);
    EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"Run", "Walk"}));
}

TEST_F(MTPTest, SendingFindsTheFolderOfTheReceiverAndRecordsTheUpload)
{
    struct Case
    {
        const char* what;
        // The empty string selects UseMassStorageUnit instead of a phone model.
        const char* model; // "" for the Garmin unit
        // Built once with the table and used by a single case, so uploads can be expected to hold
        // exactly one entry.
        std::shared_ptr<WpdMemoryDevice> device;
        // Also decides the expected result: an empty folder means the send must fail with the text
        // in error.
        const char* folder; // where the upload lands, "" for none
        const char* error;
    };
    // The cases cover a phone app with its own folder, the same app without it, a generic app that
    // falls back to Download, and a unit whose GPX folder is found with and without a description.
    const Case cases[] = {
        {"MyTracks", "Android MyTracks",
         Device(kPhoneId, "Google", "Pixel",
                {Folder("Internal Storage", {Folder("MyTracks", {Folder("GPX")}), Folder("Download")})}),
         "Internal Storage/MyTracks/GPX", ""},
        {"MyTracks not installed", "Android MyTracks",
         Device(kPhoneId, "Google", "Pixel", {Folder("Internal Storage", {Folder("Download")})}), "",
         "Could not locate folder MyTracks\\gpx on your phone. Android MyTracks may not be installed on this phone."},
        {"a generic app", "Android Generic GPX-enabled app",
         Device(kPhoneId, "Google", "Pixel", {Folder("Internal Storage", {Folder("Download")})}),
         "Internal Storage/Download", ""},
        {"a Garmin unit with its description", "", GarminUnit(), "Internal Storage/Garmin/GPX", ""},
        {"a Garmin unit without one", "",
         Device(kGarminId, "Garmin", "eTrex Test", {Folder("Primary", {Folder("GPX")})}), "Primary/GPX", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGarmin* pGarmin = *c.model ? UsePhone(c.model) : UseMassStorageUnit(true);
        WpdSetMemoryDevices({c.device});
        CGPSWaypointList waypoints;
        // The list holds a pointer to this local object, so it has to outlive the send.
        CWaypoint stop(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
        waypoints.AddTail(&stop);
        CString strError, strHelp;
        const bool bSent = pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp);
        EXPECT_EQ(bSent, *c.folder != 0) << U8(strError);
        if (*c.folder) {
            ASSERT_EQ(c.device->uploads.size(), 1u);
            EXPECT_EQ(U8(c.device->uploads[0].strFolder), c.folder);
            // The rest of the name is a time stamp, so the beginning is all that can be compared.
            EXPECT_EQ(U8(c.device->uploads[0].strName).rfind("SendToGPS_", 0), 0u);
            EXPECT_NE(c.device->uploads[0].data.find("<name>Hut</name>"), std::string::npos);
        } else {
            EXPECT_TRUE(c.device->uploads.empty());
            EXPECT_EQ(U8(strError), c.error);
        }
        // Holds for the failing case too: a send that finds no folder leaves no file behind.
        EXPECT_EQ(WorkFiles(), 0u);
    }
}

TEST_F(MTPTest, ABusyDeviceOrAFailedCopyIsNoSuccess)
{
    CGarmin* pGarmin = UseMassStorageUnit(true);
    // This local device hides the fixture's unit, which is the path of a mounted volume.
    auto unit = GarminUnit();
    unit->bBusy = true;
    WpdSetMemoryDevices({unit});
    CString strError;
    EXPECT_FALSE(ReceiveVia(pGarmin, 0, false, strError));
    // The message has to point to the desktop's MTP service, not claim that no device is
    // connected.
    EXPECT_NE(U8(strError).find("desktop's MTP service"), std::string::npos) << U8(strError);

    // One file cannot be copied: the others are read, the receive fails naming it. A name
    // that gives no local file name is made one from the object's id.
    unit = GarminUnit();
    // Child 1 of the Garmin folder is the GPX folder. The reference stays valid across the
    // push_back below, but one to an element of gpx.children might not, so Later.gpx is marked
    // through the index first.
    WpdMemoryObject& gpx = unit->storages[0].children[0].children[1];
    gpx.children[1].bUnreadable = true;
    gpx.children.push_back(File("???.gpx", GPX(Waypoint("Odd")), kLimit + 1));
    WpdSetMemoryDevices({unit});
    EXPECT_FALSE(ReceiveVia(pGarmin, 0, false, strError));
    EXPECT_NE(U8(strError).find("Later.gpx"), std::string::npos) << U8(strError);
    // Cut-off 0 makes AtLimit.gpx, Later.gpx and the odd name eligible; Later.gpx fails to copy,
    // which leaves two. What was read stays in the document although the receive reports failure.
    EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"AtLimit", "Odd"}));
    EXPECT_EQ(WorkFiles(), 0u);
}

TEST_F(MTPTest, NoDeviceButAUnitOnAVolumeSwitchesTheReceiverToFiles)
{
    CGarmin* pGarmin = UseMassStorageUnit(true);
    // A phone is attached, but it does not count as a Garmin device, and no volume holds a
    // description yet, so the plain message is expected first.
    WpdSetMemoryDevices({Device(kPhoneId, "Google", "Pixel", {Folder("Internal Storage")})});
    CString strError;
    EXPECT_FALSE(ReceiveVia(pGarmin, 0, false, strError));
    EXPECT_EQ(U8(strError).rfind("No Garmin GPS devices appear to be connected to your computer.", 0), 0u);

    // Here unit is the fixture's volume folder; the description turns it into a mounted unit.
    WriteFile(unit / "Garmin" / "GarminDevice.xml", ModernDescription());
    // The receive that discovers the mounted unit still fails. It changes the connection and tells
    // the user, and the data is read by a later receive.
    EXPECT_FALSE(ReceiveVia(pGarmin, 0, false, strError));
    EXPECT_NE(U8(strError).find("It did find, however, a eTrex Test ready to transfer data in Mass Storage Mode."),
              std::string::npos)
        << U8(strError);
    CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    EXPECT_TRUE(pReceiver->ConnectsViaFile());
    EXPECT_FALSE(pReceiver->ConnectsViaMTP());
    CString strSaved;
    // The switch is stored under the receiver's display name as well as set on the object in
    // memory.
    GetCommonSettingString(u"GPS Receivers", pReceiver->GetDisplayName(), u"Use File", strSaved);
    EXPECT_EQ(U8(strSaved), "1");
}

TEST(MTPDevicesTest, LibmtpListsAndOpensWhatIsAttached)
{
    // No memory device is set and no fixture is used, so the call reaches the real library. The
    // result depends on the machine, hence the skip.
    const std::vector<WpdDeviceInfo> devices = WpdListDevices();
    if (devices.empty())
        GTEST_SKIP() << "no MTP device attached";
    std::unique_ptr<CWpdDevice> pDevice;
    ASSERT_EQ(WpdOpenDevice(devices[0].strId, pDevice), S_OK);
    std::vector<CString> storages;
    // "DEVICE" is the object id that WPD gives the root of a device; its children are the
    // storages.
    const HRESULT hr = pDevice->GetChildren(u"DEVICE", storages);
    // Another process, such as the desktop, may hold the device, so busy is an accepted answer.
    EXPECT_TRUE(hr == S_OK || hr == WPD_E_BUSY);
}

TEST_F(MTPTest, ASendThatFailsPartWayUploadsNothingAndLeavesNoFile)
{
    CGarmin* pGarmin = UseMassStorageUnit(true);
    auto device = GarminUnit();
    WpdSetMemoryDevices({device});
    auto* pStop = new CWaypoint(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
    const int nToken = doc.UndoPointBegin(5029, false);
    // The waypoint joins the document before the routes that refer to it, within the same undo
    // point.
    doc.WaypointAdd(__LINE__, pStop, nToken);
    CGPSRouteList routes;
    for (const char16_t* pszName : {u"Up", u"Down"}) {
        auto* pRoute = new CRoute(&doc, pszName, CString(), CString(), pszName);
        pRoute->AddWaypoint(&doc, 0, pStop);
        doc.RouteAdd(__LINE__, pRoute, nToken, TRUE);
        routes.AddTail(pRoute);
    }
    doc.UndoPointEnd(nToken);
    CGPSWaypointList waypoints;
    waypoints.AddTail(pStop);

    // The third file, the second route's, cannot be written.
    int nNamed = 0;
    // The hook is called with the name of a step and returns an errno, or 0 to go on. The &&
    // counts "named" steps alone: the waypoint file is 1, route "Up" 2, and route "Down" 3, which
    // gets ENOSPC.
    SetNewFileFault([&](const char* pszStep) { return std::string(pszStep) == "named" && ++nNamed == 3 ? ENOSPC : 0; });
    CString strError, strHelp;
    const bool bSent = pGarmin->GPSWriteToFile(&doc, &waypoints, &routes, nullptr, nullptr, strError, strHelp);
    // The hook refers to the local nNamed and would also break the second send below, so it is
    // removed at once.
    SetNewFileFault(nullptr);
    EXPECT_FALSE(bSent);
    // Exactly three: two files were completed before the fault, and no further one was tried after
    // it.
    EXPECT_EQ(nNamed, 3);
    EXPECT_NE(U8(strError).find("An error occurred while writing the Garmin GPX file"), std::string::npos)
        << U8(strError);
    // Two files were complete at the time of the fault, so uploading has to wait until the whole
    // set is written.
    EXPECT_TRUE(device->uploads.empty()) << "nothing of a failed send reaches the device";
    EXPECT_EQ(WorkFiles(), 0u) << "the files written before the failure are removed";

    // Nothing stays in the way of the next send.
    ASSERT_TRUE(pGarmin->GPSWriteToFile(&doc, &waypoints, &routes, nullptr, nullptr, strError, strHelp))
        << U8(strError);
    // One file for the waypoint and one for each of the two routes.
    EXPECT_EQ(device->uploads.size(), 3u);
    EXPECT_EQ(WorkFiles(), 0u);
}

// A unit's description is a few kilobytes: a larger one is refused before its copy by the
// size the device gives, and a copy that brings more than the device said stops at the
// bound, as a mounted unit's description is refused unread.
TEST_F(MTPTest, ADescriptionLargerThanAnyUnitsIsRefusedBeforeOrWhileItIsCopied)
{
    CGarmin* pGarmin = UseMassStorageUnit(true);
    // Padded with blanks to exactly the bound. Blanks after the document element are allowed in
    // XML, so it still parses.
    const std::string strAtBound =
        ModernDescription() + std::string(static_cast<size_t>(kMostDescriptionBytes) - ModernDescription().size(), ' ');
    const struct
    {
        const char* what;
        std::string data;
        // The size the device reports, which may differ from that of data: in the second case it
        // says 1000 and delivers 1048577 bytes.
        LONGLONG nGivenSize;
        bool bUnreadable; // a copy would fail with another message
        const char* error;
    } cases[] = {
        {"400 MB by the device's word", ModernDescription(), 400LL << 20, true,
         "GarminDevice.xml on your Garmin GPS 73 is 419430400 bytes long, more than any unit's description. It was "
         "not read."},
        {"more than the device said", strAtBound + " ", 1000, false,
         "GarminDevice.xml on your Garmin GPS 73 brought more than 1048576 bytes, more than any unit's description. It "
         "was not read."},
        {"as large as a description may be", strAtBound, -1, false, ""},
    };
    // In the first case 400 << 20 gives the 419430400 of the message, while the data is short and
    // unreadable, so the text can come from the size check alone. The second passes that check and
    // is stopped during the copy. The third has exactly 1048576 bytes and is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = GarminUnit();
        WpdMemoryObject& description = device->storages[0].children[0].children[0];
        // Guards the indexes above against a change of the tree in GarminUnit.
        ASSERT_EQ(U8(description.strName), "GarminDevice.xml");
        description.data = c.data;
        description.nGivenSize = c.nGivenSize;
        description.bUnreadable = c.bUnreadable;
        WpdSetMemoryDevices({device});
        CString strError;
        EXPECT_EQ(ReceiveVia(pGarmin, 0, false, strError), *c.error == 0) << U8(strError);
        if (*c.error) {
            EXPECT_EQ(U8(strError), c.error);
            EXPECT_TRUE(doc.WaypointNames().empty());
        } else {
            EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"AtLimit", "Later"}));
            // Leaves the document empty, so that a case with an error can expect no waypoints at
            // all.
            doc.OnUndo();
        }
        EXPECT_EQ(WorkFiles(), 0u) << "no copy is left behind";

        // A send reads the description as well, to learn the target folder, so it has to refuse it
        // with the same text.
        CGPSWaypointList waypoints;
        CWaypoint stop(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
        waypoints.AddTail(&stop);
        CString strHelp;
        // Emptied so that the text checked below cannot be a leftover of the receive.
        strError.Empty();
        EXPECT_EQ(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp),
                  *c.error == 0)
            << U8(strError);
        EXPECT_EQ(device->uploads.size(), *c.error ? 0u : 1u);
        if (*c.error)
            EXPECT_EQ(U8(strError), c.error);
        EXPECT_EQ(WorkFiles(), 0u);
    }
}

// Without the user's own temporary folder an MTP transfer fails: its copies never go to a
// folder of wherever the program was started.
TEST_F(MTPTest, WithoutTheUsersTemporaryFolderNothingIsTransferred)
{
    CGarmin* pGarmin = UseMassStorageUnit(true);
    auto device = GarminUnit();
    WpdSetMemoryDevices({device});
    // An empty folder that becomes the current one, so that any copy made relative to it would be
    // noticed.
    const fs::path start = fs::path(AfxTestTempDir()) / "mtp-start";
    fs::create_directories(start);
    // A regular file used as TMPDIR: no folder can be made below it, whatever rights the test runs
    // with.
    const fs::path notAFolder = fs::path(AfxTestTempDir()) / "mtp-not-a-folder";
    std::ofstream(notAFolder) << "x";
    const fs::path previousFolder = fs::current_path();
    const char* pszTemp = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards pszTemp only
    // tells whether the variable was set.
    const std::string strPreviousTemp = pszTemp ? pszTemp : "";
    fs::current_path(start);
    setenv("TMPDIR", notAFolder.c_str(), 1);

    CString strError;
    const bool bReceived = ReceiveVia(pGarmin, 0, false, strError);
    // Results are just collected while TMPDIR and the current folder are changed. The checks
    // follow after both are restored, so a failing one cannot pass the changed state on to other
    // tests.
    const std::string strReceiveError = U8(strError);
    CGPSWaypointList waypoints;
    CWaypoint stop(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
    waypoints.AddTail(&stop);
    CString strHelp;
    strError.Empty();
    const bool bSent = pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp);
    const std::string strSendError = U8(strError);

    // A variable that was not set is removed again, as an empty TMPDIR is not the same as none.
    if (pszTemp)
        setenv("TMPDIR", strPreviousTemp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::current_path(previousFolder);
    EXPECT_FALSE(bReceived);
    EXPECT_FALSE(bSent);
    // The reason after the colon comes from the system and is left open.
    for (const std::string& strMessage : {strReceiveError, strSendError})
        EXPECT_EQ(strMessage.rfind("The work folder for the files of an MTP transfer could not be made: ", 0), 0u)
            << strMessage;
    EXPECT_TRUE(doc.WaypointNames().empty());
    EXPECT_TRUE(device->uploads.empty());
    EXPECT_TRUE(fs::is_empty(start)) << "nothing was made where the program started";
}
