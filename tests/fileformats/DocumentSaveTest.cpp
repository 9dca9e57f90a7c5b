// Saving a document: when Save writes to the document's own path and when it asks for one,
// what the dialog offers, the link bases, and the document's state after a save and after a
// failed one.

#include "afx/AfxFileDialog.h"
#include "common/ObjectDoubles.h"
#include "fileformats/GPXSaveSupport.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace gpxsave;
namespace fs = std::filesystem;

namespace {

// The line break is part of the comparison, so a file that ends this line with a bare line feed
// does not count as GPX here.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Answers the save dialog: records what it was asked and chooses the answer, or cancels.
struct DialogAnswer
{
    // All static, because the hook is a plain function pointer and carries no object. The values
    // outlive a test, so SetUp resets them.
    static inline std::optional<AfxFileDialogRequest> asked;
    static inline std::string choose;
    static inline int nChosenFilter = 1;
    static INT_PTR Answer(AfxFileDialogRequest& request)
    {
        // Copied before the answer is written into the request, so the tests see the name, filter
        // and flags as the program offered them.
        asked = request;
        // An empty choice stands for Cancel, which is the state SetUp leaves; a test that wants a
        // save sets a path first.
        if (choose.empty())
            return IDCANCEL;
        request.paths = {AfxUtf8ToString(choose)};
        request.nFilterIndex = nChosenFilter;
        return IDOK;
    }
};

class DocumentSave : public SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        DialogAnswer::asked.reset();
        DialogAnswer::choose.clear();
        DialogAnswer::nChosenFilter = 1;
        m_previousHook = AfxSetFileDialogHook(&DialogAnswer::Answer);
        // This waypoint gives the file something to hold. Later tests look for its name HUT and
        // its latitude 47.00000000 in the written text, and one of them spoils the latitude to
        // make a save fail.
        doc.m_pWaypointList->AddTail(
            new CWaypoint(47.0, 8.0, 400.0f, kNoValue, -1, CString(), _T("Hut"), CString(), _T("HUT"), CString()));
    }
    void TearDown() override
    {
        AfxSetFileDialogHook(m_previousHook);
        // The link test leaves this setting at 1, and settings are not part of the fixture, so it
        // is set back for whatever test runs next.
        SetSettingInt(_T("GPX"), _T("Absolute Path"), 0);
        SaveTest::TearDown();
    }
    // rfind with position 0 can match at the start and nowhere else, so this tests the beginning
    // of the file. The placeholder content "old" fails it, which shows that a save really replaced
    // the file.
    bool IsGPX(const std::string& path) const { return AfxTestReadFile(path).rfind(kDeclaration, 0) == 0; }

    CTerraDoc doc;

private:
    AfxFileDialogHook m_previousHook = nullptr;
};

TEST_F(DocumentSave, SaveWritesAWritableGpxFileAndAsksForAnyOtherPath)
{
    struct Case
    {
        const char* name;
        std::string file;    // the document's path, empty for an untitled document
        bool bCreate;        // the file is there
        std::string offered; // what the dialog offers, empty when Save writes at once
        bool bDialog;
    };
    // The name offered loses its extension: trip.loc is offered as trip with its folder. For the
    // missing gone.gpx the bare name gone is expected without a folder, and for a file without an
    // extension no name at all.
    const Case cases[] = {
        {"a .gpx file the user may write", "trip.gpx", true, "", false},
        {"opened from a LOC file", "trip.loc", true, Path("trip"), true},
        {"a .gpx file that is gone", "gone.gpx", false, "gone", true},
        {"another extension", "notes.txt", true, Path("notes"), true},
        {"no extension", "plain", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request of the case before would otherwise still be there and make a silent save
        // look like one that asked.
        DialogAnswer::asked.reset();
        const std::string path = Path(c.file);
        if (c.bCreate)
            AfxTestWriteFile(path, "old");
        doc.SetPathName(Wide(path), FALSE);
        // No choice is set in this test, so a save that reaches the dialog is cancelled and
        // returns FALSE, while a direct save returns TRUE.
        EXPECT_EQ(doc.DoSave(Wide(path)), c.bDialog ? FALSE : TRUE) << "the dialog is cancelled";
        // Must stop the test on a mismatch, because the checks below dereference the optional.
        ASSERT_EQ(DialogAnswer::asked.has_value(), c.bDialog);
        if (c.bDialog) {
            EXPECT_FALSE(DialogAnswer::asked->bOpen);
            EXPECT_EQ(U8(DialogAnswer::asked->strFileName), c.offered);
            EXPECT_EQ(U8(DialogAnswer::asked->strDefExt), "gpx");
            EXPECT_TRUE(DialogAnswer::asked->bOverwritePrompt);
            EXPECT_EQ(U8(DialogAnswer::asked->strFilter), "GPS Exchange File (*.gpx)|*.gpx||");
            EXPECT_EQ(U8(doc.GetPathName()), path) << "a cancelled dialog changes nothing";
        } else {
            EXPECT_TRUE(IsGPX(path));
        }
    }
    // The message is evaluated when the expectation fails, and then the list has an element, so
    // front is not called on an empty list.
    EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors.front();
}

TEST_F(DocumentSave, SaveAsOffersTheTitleOfAnUntitledDocumentAndKeepsTheFilterChosen)
{
    doc.SetTitle(_T("Untitled"));
    // Chosen without an extension, so that the path checked below, chosen.gpx, shows the default
    // extension being added.
    DialogAnswer::choose = Path("chosen");
    DialogAnswer::nChosenFilter = 2;
    // The stored filter is 1 and the user picks 2. The dialog must open with the stored value, and
    // the setting must hold 2 afterwards.
    SetSettingInt(_T("Save"), _T("Filetype"), 1);
    ASSERT_TRUE(doc.DoSave(nullptr));
    EXPECT_EQ(U8(DialogAnswer::asked->strFileName), "") << "a title without a dot offers no name";
    EXPECT_EQ(DialogAnswer::asked->nFilterIndex, 1);
    EXPECT_EQ(GetSettingInt(_T("Save"), _T("Filetype"), 1), 2);
    EXPECT_EQ(U8(doc.GetPathName()), Path("chosen.gpx")) << "the default extension is added";
    EXPECT_TRUE(IsGPX(Path("chosen.gpx")));
    EXPECT_FALSE(doc.IsModified());

    DialogAnswer::choose = Path("trip.txt");
    ASSERT_TRUE(doc.DoSave(nullptr));
    EXPECT_TRUE(IsGPX(Path("trip.txt"))) << "a name with another extension is written as GPX under it";
    DialogAnswer::asked.reset();
    // From here on the dialog is cancelled. The document's path is now trip.txt, which is not a
    // .gpx path, so Save must ask although the file exists and was written by the program itself.
    DialogAnswer::choose.clear();
    EXPECT_FALSE(doc.DoSave(doc.GetPathName()));
    EXPECT_TRUE(DialogAnswer::asked.has_value()) << "the next Save asks again";
    EXPECT_FALSE(doc.DoSave(Wide(Path("trip.txt")), FALSE)) << "a copy is never saved";
}

TEST_F(DocumentSave, AFileInTheProgramsFolderIsOfferedInTheDocumentsFolder)
{
    // The file lies beside the test executable, a folder the program must not offer for saving
    // even though the file there is a writable .gpx file.
    const std::string path = fs::path(AfxTestExecutablePath()).parent_path().string() + "/save-test-trip.gpx";
    AfxTestWriteFile(path, "old");
    doc.SetPathName(Wide(path), FALSE);
    EXPECT_FALSE(doc.DoSave(Wide(path)));
    // Removed before the assertions, so that a failure among them leaves nothing beside the
    // executable.
    fs::remove(path);
    ASSERT_TRUE(DialogAnswer::asked.has_value());
    const std::string offered = U8(DialogAnswer::asked->strFileName);
    // The offered path must begin with the home folder and a slash; the last check then shows that
    // the file name was kept without its extension.
    EXPECT_EQ(offered.rfind(std::string(std::getenv("HOME")) + "/", 0), 0u) << offered;
    EXPECT_EQ(fs::path(offered).filename(), "save-test-trip");
}

TEST_F(DocumentSave, AReadOnlyFileGoesToTheDialog)
{
    // Permission bits do not hold the superuser back, so the file would count as writable and no
    // dialog would come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write every file";
    const std::string path = Path("locked.gpx");
    AfxTestWriteFile(path, "old");
    fs::permissions(path, fs::perms::owner_read);
    doc.SetPathName(Wide(path), FALSE);
    EXPECT_FALSE(doc.DoSave(Wide(path)));
    ASSERT_TRUE(DialogAnswer::asked.has_value());
    EXPECT_EQ(U8(DialogAnswer::asked->strFileName), "locked");
    // The dialog was cancelled, so the locked file must still hold its first content.
    EXPECT_EQ(AfxTestReadFile(path), "old");
}

// A read-only file system refuses the save for what it is, for a file there and a new one,
// and leaves the file as it was; the same document then saves elsewhere. The mount is made
// in a mount namespace of this thread's own, which only the superuser may have.
TEST_F(DocumentSave, ASaveOntoAReadOnlyFileSystemSaysTheMediumIsWriteProtected)
{
    const std::string medium = Path("medium");
    // The same folder is reached by two paths: view becomes the read-only one, while medium stays
    // writable, so the files can be inspected and saved past the mount.
    const std::string view = Path("view");
    fs::create_directories(medium);
    fs::create_directories(view);
    AfxTestWriteFile(medium + "/trip.gpx", "old");
    // The order matters. The thread first gets its own mount namespace, then the tree is made
    // private so that mounts do not spread to the rest of the system, and then medium is bound to
    // view. If one step fails, the test is skipped.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(medium.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no read-only mount can be made here: " << std::strerror(errno);
    // Linux ignores the read-only flag on the call that creates a bind mount, so a second call has
    // to remount it with that flag.
    const bool bReadOnly = ::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (bReadOnly) {
        for (const char* name : {"trip.gpx", "new.gpx"}) {
            SCOPED_TRACE(name);
            // Cleared for each name, so the count of one below belongs to this save alone.
            app.commandErrors.clear();
            EXPECT_FALSE(doc.SaveDocument(Wide(view + "/" + name)));
            ASSERT_EQ(app.commandErrors.size(), 1u);
            EXPECT_NE(app.commandErrors[0].find("The medium is write-protected."), std::string::npos)
                << app.commandErrors[0];
            // A write-protected medium and a lack of rights are different causes, and the user
            // must not be told the wrong one.
            EXPECT_EQ(app.commandErrors[0].find("Access was denied."), std::string::npos);
        }
    }
    ::umount2(view.c_str(), MNT_DETACH);
    // Checked after the unmount, so that a failed assertion does not leave the function with view
    // still mounted.
    ASSERT_TRUE(bReadOnly) << std::strerror(errno);
    EXPECT_EQ(AfxTestReadFile(medium + "/trip.gpx"), "old");
    EXPECT_FALSE(fs::exists(medium + "/new.gpx"));
    EXPECT_TRUE(doc.SaveDocument(Wide(medium + "/trip.gpx")));
    EXPECT_TRUE(IsGPX(medium + "/trip.gpx"));
}

TEST_F(DocumentSave, TheDocumentStaysChangedUntilASaveSucceeds)
{
    // The counter is a setting that may already hold earlier saves, so the test compares with its
    // value at the start: unchanged after failures, one higher after the success.
    const int nSaves = GetSettingInt(_T("Stats"), _T("Save"), 0);
    doc.SetPathName(Wide(Path("first.gpx")), FALSE);
    doc.SetModified(true);

    // The folder vanished was not created, so the save fails because there is no place to write,
    // before the document's content matters.
    const std::string vanished = Path("vanished/trip.gpx");
    EXPECT_FALSE(doc.SaveDocument(Wide(vanished)));
    ASSERT_EQ(app.commandErrors.size(), 1u);
    // The expected text stops before the error number, which is left out of the comparison.
    EXPECT_NE(app.commandErrors[0].find("Could not save " + vanished +
                                        ". Could not locate the parent directory or drive.  Error "),
              std::string::npos)
        << app.commandErrors[0];
    // A failed save must leave both the changed flag and the path first.gpx, or the user could
    // close the document and lose work.
    EXPECT_TRUE(doc.GetModifiedState());
    EXPECT_EQ(U8(doc.GetPathName()), Path("first.gpx"));

    const std::string target = Path("target.gpx");
    AfxTestWriteFile(target, "the old file");
    // A latitude of 95 lies beyond the limit of 90, so this save fails on the data and not on the
    // path. The target exists here, which lets the test show that its old content survives.
    doc.m_pWaypointList->GetHead()->m_dLatitude = 95.0;
    EXPECT_FALSE(doc.SaveDocument(Wide(target)));
    ASSERT_EQ(app.commandErrors.size(), 2u);
    EXPECT_EQ(app.commandErrors[1].rfind("The Save command could not be completed.  ", 0), 0u) << app.commandErrors[1];
    EXPECT_NE(app.commandErrors[1].find("are not valid lat/lon coordinates."), std::string::npos);
    EXPECT_EQ(AfxTestReadFile(target), "the old file");
    EXPECT_TRUE(doc.GetModifiedState());
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Save"), 0), nSaves);

    // Back in range, the same document can be saved. Success clears the changed flag, makes target
    // the document's path and counts one save.
    doc.m_pWaypointList->GetHead()->m_dLatitude = 47.0;
    EXPECT_TRUE(doc.SaveDocument(Wide(target)));
    EXPECT_FALSE(doc.GetModifiedState());
    EXPECT_EQ(U8(doc.GetPathName()), target);
    EXPECT_NE(AfxTestReadFile(target).find("<name>HUT</name>"), std::string::npos);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Save"), 0), nSaves + 1);
}

TEST_F(DocumentSave, LinksAreRelativeUnlessAbsolutePathsAreAsked)
{
    CWaypoint* pWaypoint = doc.m_pWaypointList->GetHead();
    // One link is a local file below the folder of the GPX file, the other a page below the
    // document's base address, so both kinds of base are tested in one file.
    pWaypoint->AddLink(new CWebLink(Wide(Path("photos/hut.jpg")), _T("Photo"), CString()));
    pWaypoint->AddLink(new CWebLink(_T("http://example.com/trips/day1.html"), _T("Day"), CString()));
    doc.m_fileInfo.m_strBaseUrl = _T("http://example.com/trips/");
    struct Case
    {
        int nAbsolute;
        std::string file;
        std::string page;
    };
    // With 0 the photo is written relative to the folder of links.gpx, as ./photos/hut.jpg, and
    // the page relative to the base address, as day1.html. With 1 both are written in full.
    for (const Case& c : {Case{0, "./photos/hut.jpg", "day1.html"},
                          Case{1, Path("photos/hut.jpg"), "http://example.com/trips/day1.html"}}) {
        SCOPED_TRACE(c.nAbsolute);
        SetSettingInt(_T("GPX"), _T("Absolute Path"), c.nAbsolute);
        CString strError;
        ASSERT_TRUE(doc.WriteGPXFile(Wide(Path("links.gpx")), strError)) << U8(strError);
        const std::string text = AfxTestReadFile(Path("links.gpx"));
        EXPECT_NE(text.find("<link href=\"" + c.file + "\">"), std::string::npos) << text;
        EXPECT_NE(text.find("<link href=\"" + c.page + "\">"), std::string::npos) << text;
    }
}

TEST_F(DocumentSave, ListsForAReceiverAsGpx10)
{
    // Declared before the list that holds its address, so it is destroyed after that list.
    CTrack track(_T("T"), CString(), CString(), CString(), kNoOwnColor);
    CString strError;
    // The point has no elevation, which is why the expected trkpt element holds nothing but a line
    // break.
    ASSERT_TRUE(track.AddPoint(nullptr, 0, new CTrackpoint(&track, 1.0, 2.0, kNoValue, kNoValue, kNoValue, 3.0, 0, 0),
                               true, 0, false, strError));
    CTrackList tracks;
    tracks.AddTail(&track);
    const std::string path = Path("receiver.gpx");
    ASSERT_TRUE(doc.WriteGPXLists(true, Wide(path), doc.m_pWaypointList, nullptr, &tracks, nullptr, nullptr, nullptr,
                                  nullptr, strError))
        << U8(strError);
    const std::string text = AfxTestReadFile(path);
    EXPECT_NE(text.find("version=\"1.0\""), std::string::npos);
    EXPECT_NE(text.find("<wpt lat=\"47.00000000\""), std::string::npos) << text;
    EXPECT_NE(text.find("<trkpt lat=\"1.00000000\" lon=\"2.00000000\">\r\n</trkpt>"), std::string::npos) << text;
    // GPX 1.0 has no extensions element; it came with 1.1, so a receiver that expects the older
    // format must not be sent one.
    EXPECT_EQ(text.find("<extensions"), std::string::npos) << text;
}

TEST_F(DocumentSave, SaveIsEnabledForAnUnchangedDocument)
{
    struct CRecordedUI : CCmdUI
    {
        void Enable(BOOL bOn) override { enabled = bOn; }
        // Starts at neither TRUE nor FALSE, so a match with TRUE shows that the handler really
        // called Enable.
        BOOL enabled = -1;
    } ui;
    ui.m_nID = 57603;
    // Set to unchanged on purpose: Save must stay available even when there is nothing new to
    // write.
    doc.SetModified(false);
    EXPECT_TRUE(ui.DoUpdate(&doc, TRUE));
    EXPECT_EQ(ui.enabled, TRUE);
}

} // namespace
