// Photos in the document: adding JPEG files with geotagging by the tracks' times in a zone with
// daylight saving, Add Photos through the file dialog and the typed list, copies from a
// removable drive, dropped files and folders, the quick edit and the photo viewer's actions.

#include "DocumentTestSupport.h"

#include "afx/AfxFileDialog.h"
#include "controls/DlgGenericGetText.h"
#include "foundation/Preferences.h"
#include "geodesy/TimeUtils.h"
#include "platform/imaging/JpegFixtures.h"
#include "platform/win/ScopedTimeZone.h"
#include "win/WinInput.h"

#include <filesystem>

namespace {

using namespace jpegfixtures;
namespace fs = std::filesystem;

// Runs the document's photo commands on real JPEG files in a fresh folder and checks the photos,
// undo steps, messages and map views that result. File and folder dialogs are answered by
// AnswerFileDialog, which takes its answers from g_answers and logs each request there. Jpeg
// writes photos with a chosen time and, if wanted, a position; ReadTracks adds the tracks that
// place photos lacking one, with times built by Utc. The viewer tests need no files: they add
// three photos by path alone and read the outcome from the zooms the shell recorded.
double Utc(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(nYear);
    st.wMonth = static_cast<WORD>(nMonth);
    st.wDay = static_cast<WORD>(nDay);
    st.wHour = static_cast<WORD>(nHour);
    st.wMinute = static_cast<WORD>(nMinute);
    return SystemTimeToUnixTime(st);
}

// The answers of the file and folder dialogs, and what they were asked.
struct DialogAnswers
{
    std::vector<CString> files;
    bool bFileOk = true;
    std::vector<CString> folders; // one per folder picker shown; empty text cancels
    std::vector<AfxFileDialogRequest> asked;
};
// Global because the hook is a free function that cannot reach the fixture; SetUp replaces it, so
// no answer carries over into the next test.
DialogAnswers g_answers;

INT_PTR AnswerFileDialog(AfxFileDialogRequest& request)
{
    // Logged before any path is filled in, so the tests see the request just as the document made
    // it.
    g_answers.asked.push_back(request);
    if (request.bFolder) {
        // No folder left and an empty entry both cancel, but an empty entry is also used up, so
        // the next picker gets the answer after it.
        if (g_answers.folders.empty() || g_answers.folders.front().IsEmpty()) {
            if (!g_answers.folders.empty())
                g_answers.folders.erase(g_answers.folders.begin());
            return IDCANCEL;
        }
        request.paths = {g_answers.folders.front()};
        g_answers.folders.erase(g_answers.folders.begin());
        return IDOK;
    }
    if (!g_answers.bFileOk)
        return IDCANCEL;
    // Unlike the folders, the files are not used up: each file dialog gets the same list until the
    // test changes it.
    request.paths = g_answers.files;
    return IDOK;
}

// Reaches the text of the large prompt, which only its own dialog code writes.
struct PromptText : CDlgGenericGetTextBig
{
    // Naming the member through the derived class satisfies its access rule, yet the resulting
    // member pointer also works on a plain CDlgGenericGetTextBig, so no cast is needed. The result
    // is a reference to the dialog's own pointer, through which a test can write the text.
    static CString*& Of(CDlgGenericGetTextBig& dlg) { return dlg.*(&PromptText::m_pValue); }
};

class PhotoCommandsTest : public DocumentTest
{
protected:
    // The plain JPEG must exist before a test calls Jpeg, which uses it as the source for each
    // photo it writes.
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_previousHook = AfxSetFileDialogHook(AnswerFileDialog);
        g_answers = DialogAnswers();
        MakeJpeg(m_plain);
    }
    // The hook and the removable roots live outside the fixture, so they are put back here to keep
    // them from affecting later tests.
    void TearDown() override
    {
        AfxSetFileDialogHook(m_previousHook);
        SetRemovableMediaRoots(CStringArray());
        DocumentTest::TearDown();
    }

    // Writes a copy of the plain JPEG with the given time taken into the test folder and returns
    // its full path. Without bWithPosition the photo can only be placed by a track.
    std::string Jpeg(const std::string& name, const char* pszTaken, bool bWithPosition = false)
    {
        const std::string path = m_folder + "/" + name;
        Blocks blocks;
        blocks.exif = [&](HISEXIFWRITER w) {
            AddAscii(w, 36867, pszTaken, 2);
            if (bWithPosition) {
                AddAscii(w, 1, "N", 4);
                // Each pair is a numerator and a denominator, for degrees, minutes and seconds:
                // 47, 30 and 0 north make 47.5.
                AddRationals(w, 2, {47, 1, 30, 1, 0, 1}, 4);
                AddAscii(w, 3, "W", 4);
                // 122 degrees west is read back as longitude -122.0, the value the tests expect
                // for own.jpg.
                AddRationals(w, 4, {122, 1, 0, 1, 0, 1}, 4);
            }
        };
        EXPECT_TRUE(AddBlocks(m_plain, path, blocks));
        return path;
    }

    // A track of one segment at latitude 50: one point per (time, longitude).
    CTrack* TimedTrack(const CString& strName, std::initializer_list<std::pair<double, double>> points)
    {
        auto* pTrack = new CTrack(strName, CString(), CString(), strName, 0xF1F0F1);
        CString strError;
        for (const auto& point : points)
            pTrack->AddPoint(nullptr, 0,
                             new CTrackpoint(pTrack, 50.0, point.second, 1e25, point.first, 1e25, 1e25, 0, 0), false, 0,
                             false, strError);
        return pTrack;
    }

    // Adds all the tracks under one command, in the order given.
    void ReadTracks(std::initializer_list<CTrack*> tracks)
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        for (CTrack* pTrack : tracks)
            doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
    }

    // Compares the file name only, case included, and returns the first match in list order or
    // null. Photos of the same name in different folders cannot be told apart this way.
    CPhoto* PhotoOfFile(const std::string& name)
    {
        for (POSITION pos = doc.m_pPhotoList->GetHeadPosition(); pos != nullptr;) {
            CPhoto* pPhoto = doc.m_pPhotoList->GetNext(pos);
            if (fs::path(U8(pPhoto->m_strPath)).filename() == name)
                return pPhoto;
        }
        return nullptr;
    }

    // Sends a real key event, so each press needs its release, or Shift stays down for whatever
    // runs next.
    static void PressShift(bool bDown)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_SHIFT;
        input.ki.dwFlags = bDown ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof(input));
    }

    // Must be declared before m_plain, whose initial value is built from it.
    std::string m_folder = AfxTestFreshFolder("docphotos");
    std::string m_plain = m_folder + "/plain.jpg";
    AfxFileDialogHook m_previousHook = nullptr;
};

// The small photo fixture: a summer track, a winter track and a second summer track over the
// same time, in a zone with daylight saving, and photos taken on the camera's local clock.
TEST_F(PhotoCommandsTest, PhotosArePlacedByTheTrackThatCoversTheirTimeOnTheirOwnDaysOffset)
{
    // The camera times carry no zone, so the zone set here decides their UTC time. For middle.jpg,
    // 09:05 in June is 07:05 UTC, halfway from 10.0 to 10.1, hence 10.05. For winter.jpg, 09:10 in
    // January is 08:10 UTC, halfway along the winter track, hence 20.1; the summer offset would
    // give 07:10, before that track starts.
    ScopedTimeZone zone("Europe/Berlin");
    ReadTracks(
        {TimedTrack(_T("Summer"),
                    {{Utc(2021, 6, 5, 7, 0), 10.0}, {Utc(2021, 6, 5, 7, 10), 10.1}, {Utc(2021, 6, 5, 7, 20), 10.2}}),
         TimedTrack(_T("Winter"), {{Utc(2021, 1, 10, 8, 0), 20.0}, {Utc(2021, 1, 10, 8, 20), 20.2}}),
         TimedTrack(_T("Summer again"), {{Utc(2021, 6, 5, 6, 0), 30.0}, {Utc(2021, 6, 5, 8, 0), 30.2}})});
    // "Summer again" covers the June times as well and would put middle.jpg near 30.108, so the
    // expected values also settle which of two matching tracks is used. first.jpg and last.jpg
    // fall exactly on the ends of "Summer", which count as covered.
    const struct
    {
        const char* name;
        const char* taken; // local time, summer UTC+2, winter UTC+1
        bool bWithPosition;
        double dLongitude; // 0: not added
        const char* status;
    } cases[] = {
        {"first.jpg", "2021:06:05 09:00:00", false, 10.0, "GPS Timestamp"},
        {"middle.jpg", "2021:06:05 09:05:00", false, 10.05, "GPS Timestamp"},
        {"last.jpg", "2021:06:05 09:20:00", false, 10.2, "GPS Timestamp"},
        {"winter.jpg", "2021:01:10 09:10:00", false, 20.1, "GPS Timestamp"},
        {"own.jpg", "2021:06:05 09:05:00", true, -122.0, "EXIF"},
        {"spring.jpg", "2021:03:01 12:00:00", false, 0.0, nullptr},
    };
    CStringList paths;
    for (const auto& c : cases)
        paths.AddTail(Wide(Jpeg(c.name, c.taken, c.bWithPosition)));
    paths.AddTail(Wide(m_plain));
    // This file is never written and is not a JPEG by name. It is passed over silently: the
    // message below counts two photos, spring.jpg and plain.jpg.
    paths.AddTail(Wide(m_folder + "/notes.txt"));

    EXPECT_TRUE(doc.AddPhotoFiles(paths)) << "some photos had no position of their own";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPhoto* pPhoto = PhotoOfFile(c.name);
        // Leaving the loop early here also keeps the null status of spring.jpg away from
        // std::string below.
        if (c.dLongitude == 0.0) {
            EXPECT_EQ(nullptr, pPhoto);
            continue;
        }
        ASSERT_NE(nullptr, pPhoto);
        EXPECT_NEAR(c.dLongitude, pPhoto->m_dLongitude, 1e-9);
        EXPECT_TRUE(pPhoto->m_bHasLocation);
        // Only the start of the status is compared, as more text may follow it.
        EXPECT_EQ(c.status, U8(pPhoto->m_strGeotagStatus).substr(0, std::string(c.status).size()));
        // The photo with its own EXIF position has nothing new to write, so it stays unchanged.
        EXPECT_EQ(c.bWithPosition ? 0 : 1, pPhoto->m_nChanged) << "a placed photo is written back when saved";
    }
    EXPECT_EQ(nullptr, PhotoOfFile("plain.jpg")) << "no time taken: no track covers it";
    EXPECT_EQ(5, doc.PhotoGetCount());
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_NE(std::string::npos,
              app.commandErrors[0].find("2 photos were not added: they have no position, and no track covers the time "
                                        "they were taken.\r\nspring.jpg\r\nplain.jpg"))
        << app.commandErrors[0];
    ASSERT_FALSE(shell.posts.empty());
    EXPECT_EQ(0x8002u, shell.posts.back().nMessage);
    EXPECT_EQ(4593u, shell.posts.back().wParam);

    // A single Undo has to remove all five photos.
    doc.OnUndo();
    EXPECT_EQ(0, doc.PhotoGetCount()) << "one step added them all";
}

TEST_F(PhotoCommandsTest, AnUnreadableJpegIsReportedAndTheOthersAreStillAdded)
{
    AfxTestWriteFile(m_folder + "/broken.jpg", "not a picture");
    CStringList paths;
    paths.AddTail(Wide(m_folder + "/broken.jpg"));
    paths.AddTail(Wide(Jpeg("own.jpg", "2021:06:05 09:05:00", true)));
    // An unreadable file makes the call return false, whereas photos that merely lack a position
    // are reported with a true result.
    EXPECT_FALSE(doc.AddPhotoFiles(paths));
    EXPECT_NE(nullptr, PhotoOfFile("own.jpg"));
    EXPECT_EQ(1, doc.PhotoGetCount());
    EXPECT_EQ(1u, app.commandErrors.size());
    EXPECT_EQ(-1, doc.GetOpenCommand());
}

TEST_F(PhotoCommandsTest, AddPhotosTakesTheChosenFilesAndCancellingStillRunsAnEmptyStep)
{
    const std::string own = Jpeg("own.jpg", "2021:06:05 09:05:00", true);
    // The same path twice, to show that the chosen files are not checked for duplicates.
    g_answers.files = {Wide(own), Wide(own)};
    doc.OnAddPhotos();
    ASSERT_EQ(1u, g_answers.asked.size());
    EXPECT_EQ("Add Photos", U8(g_answers.asked[0].strTitle));
    EXPECT_EQ("JPEG File (*.jpg;*.jpeg)|*.jpg; *.jpeg||", U8(g_answers.asked[0].strFilter));
    EXPECT_TRUE(g_answers.asked[0].bMultiple);
    EXPECT_EQ(2, doc.PhotoGetCount()) << "a file chosen twice becomes two photos";

    g_answers.bFileOk = false;
    shell.posts.clear();
    // Counted before the cancelled call, which still has to add one undo step and one post.
    const INT_PTR nSteps = doc.GetUndoList().GetCount();
    doc.OnAddPhotos();
    EXPECT_EQ(nSteps + 1, doc.GetUndoList().GetCount());
    ASSERT_EQ(1u, shell.posts.size());
    EXPECT_EQ(4593u, shell.posts[0].wParam);
    EXPECT_TRUE(app.commandErrors.empty());
}

// A photo on a removable drive is copied to the chosen folder under a free name: a file of
// that name already there is never replaced.
TEST_F(PhotoCommandsTest, CopiesFromARemovableDriveNeverReplaceAFile)
{
    // An ordinary folder plays the removable drive once it is registered as a root below.
    const std::string media = m_folder + "/media";
    const std::string target = m_folder + "/kept";
    fs::create_directories(media + "/card");
    fs::create_directories(target);
    CStringArray roots;
    roots.Add(Wide(media + "/"));
    SetRemovableMediaRoots(roots);
    const std::string onCard = media + "/card/own.jpg";
    fs::copy_file(Jpeg("own.jpg", "2021:06:05 09:05:00", true), onCard);
    // Takes the name own.jpg in the target folder, so the copy from the card has to become "own
    // (2).jpg".
    AfxTestWriteFile(target + "/own.jpg", "an earlier photo");
    const std::string second = media + "/card/other.jpg";
    // Has the same bytes as own.jpg but another name, and still gets a copy of its own.
    fs::copy_file(onCard, second);

    g_answers.files = {Wide(onCard), Wide(second)};
    // One answer for two files: a second folder picker would find the list empty and be cancelled.
    g_answers.folders = {Wide(target)};
    doc.OnAddPhotos();
    ASSERT_EQ(2u, g_answers.asked.size()) << "the folder is asked for once";
    EXPECT_TRUE(g_answers.asked[1].bFolder);
    EXPECT_EQ("Select a folder on your hard drive to store your photos", U8(g_answers.asked[1].strTitle));
    // Stops the test if HOME is not set, because the next line compares its text.
    ASSERT_NE(nullptr, std::getenv("HOME"));
    EXPECT_EQ(std::getenv("HOME"), U8(g_answers.asked[1].strInitialDir)) << "the picker starts at home";
    EXPECT_EQ("an earlier photo", AfxTestReadFile(target + "/own.jpg"));
    EXPECT_EQ(AfxTestReadFile(onCard), AfxTestReadFile(target + "/own (2).jpg"));
    EXPECT_NE(nullptr, PhotoOfFile("own (2).jpg"));
    EXPECT_NE(nullptr, PhotoOfFile("other.jpg"));
    EXPECT_EQ(U8(doc.m_pPhotoList->GetTail()->m_strPath), target + "/other.jpg");
    EXPECT_TRUE(app.commandErrors.empty());

    // The same photo again: the copy already there is used, no third file is made.
    g_answers.files = {Wide(onCard)};
    // The first run used up the folder answer, so it has to be given again.
    g_answers.folders = {Wide(target)};
    doc.OnAddPhotos();
    // Still three files: the earlier own.jpg, "own (2).jpg" and other.jpg. The copy with the same
    // content is found and used, although it does not bear the name of the photo on the card.
    EXPECT_EQ(3u, static_cast<size_t>(std::distance(fs::directory_iterator(target), fs::directory_iterator())));
    EXPECT_EQ(U8(doc.m_pPhotoList->GetTail()->m_strPath), target + "/own (2).jpg");
}

TEST_F(PhotoCommandsTest, WithShiftATypedListIsAddedAndRelativeLinesUseTheBaseFolder)
{
    const std::string own = Jpeg("own.jpg", "2021:06:05 09:05:00", true);
    Jpeg("second.jpg", "2021:06:05 09:05:00", true);
    // The typed line second.jpg has no folder and is resolved against this one.
    doc.GetFileInfo()->m_strBaseUrl = Wide(m_folder);
    std::vector<std::string> shown;
    // Only the large text prompt is answered; another dialog would be cancelled and leave no entry
    // in shown.
    app.answerDialog = [&](CDialog& dlg) -> INT_PTR {
        auto* pPrompt = dynamic_cast<CDlgGenericGetTextBig*>(&dlg);
        if (pPrompt == nullptr)
            return IDCANCEL;
        shown.push_back("prompt");
        *PromptText::Of(*pPrompt) = Wide("\"" + own + "\"\r\nsecond.jpg\r\n\r\nmissing.png");
        return IDOK;
    };
    // Shift is held just for the command, which then asks for typed text in place of the file
    // dialog.
    PressShift(true);
    doc.OnAddPhotos();
    PressShift(false);
    EXPECT_EQ(std::vector<std::string>{"prompt"}, shown);
    EXPECT_TRUE(g_answers.asked.empty()) << "no file dialog";
    EXPECT_NE(nullptr, PhotoOfFile("own.jpg"));
    CPhoto* pSecond = PhotoOfFile("second.jpg");
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ(m_folder + "/second.jpg", U8(pSecond->m_strPath));
    // Of the four typed lines, the quoted full path and the relative name become photos; the empty
    // line and missing.png, which does not exist, add none.
    EXPECT_EQ(2, doc.PhotoGetCount());
}

TEST_F(PhotoCommandsTest, DroppedFoldersGiveTheirPhotosAndDroppedGpxFilesAreImportedOnTheirOwn)
{
    const std::string folder = m_folder + "/trip";
    fs::create_directories(folder + "/deeper");
    const std::string own = Jpeg("own.jpg", "2021:06:05 09:05:00", true);
    // The first three differ in the spelling of the extension and are all taken. The fourth lies
    // one folder further down and must be left out, which gives the count of three below.
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "deeper/d.jpg"})
        fs::copy_file(own, folder + "/" + name);
    const std::string gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"2\"><name>A</name>"
                            "</wpt></gpx>";
    AfxTestWriteFile(folder + "/trip.gpx", gpx);
    AfxTestWriteFile(m_folder + "/alone.gpx", gpx);
    AfxTestWriteFile(m_folder + "/readme.txt", "text");

    // The list of strings is filled completely before pointers into it are taken, since growing it
    // could move them, and it stays alive until the drop has been handled.
    const auto drop = [&](std::vector<std::string> items) {
        std::vector<CString> wide;
        for (const std::string& item : items)
            wide.push_back(Wide(item));
        std::vector<LPCTSTR> pointers;
        for (const CString& item : wide)
            pointers.push_back(item.GetString());
        doc.AddDroppedPhotos(AfxMakeDropFiles(pointers.data(), static_cast<UINT>(pointers.size()), POINT{5, 5}),
                             CPoint(5, 5), 3);
    };
    drop({folder});
    EXPECT_EQ(3, doc.PhotoGetCount()) << "one level deep";
    EXPECT_EQ(0, doc.WaypointGetCount()) << "a folder's GPX file is not imported";

    // A GPX file dropped by itself is imported, while the text file next to it is ignored without
    // an error.
    drop({m_folder + "/alone.gpx", m_folder + "/readme.txt"});
    EXPECT_EQ(1, doc.WaypointGetCount());
    EXPECT_EQ(3, doc.PhotoGetCount());
    EXPECT_TRUE(app.commandErrors.empty());
    doc.OnUndo();
    EXPECT_EQ(0, doc.WaypointGetCount()) << "the dropped file was its own command";
    EXPECT_EQ(3, doc.PhotoGetCount());
    doc.OnRedo();

    // A path longer than the old 260-character limit is taken whole.
    std::string deep = m_folder;
    // Adds folder levels until the path has at least 300 characters, well past the limit.
    while (deep.size() < 300)
        deep += "/a-rather-long-folder-name-for-photos";
    fs::create_directories(deep);
    fs::copy_file(own, deep + "/far.jpg");
    drop({deep + "/far.jpg"});
    ASSERT_NE(nullptr, PhotoOfFile("far.jpg"));
    EXPECT_EQ(deep + "/far.jpg", U8(PhotoOfFile("far.jpg")->m_strPath));

    // A dropped file that does not read is reported under Import.
    AfxTestWriteFile(m_folder + "/broken.gpx", gpx.substr(0, 90));
    // The text was cut after 90 characters, which is inside the opening gpx tag, so it cannot be
    // read as XML. The message has to name the file.
    drop({m_folder + "/broken.gpx"});
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_NE(std::string::npos, app.commandErrors[0].find("broken.gpx")) << app.commandErrors[0];
}

class PhotoViewerTest : public DocumentTest
{
protected:
    // The latitudes 10, 11 and 12 encode the row, so a recorded latitude tells which photo was
    // shown. The transaction ends with SetUp, leaving no command open for the tests.
    void SetUp() override
    {
        DocumentTest::SetUp();
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        for (int i = 0; i < 3; ++i) {
            photos[i] = new CPhoto(CString(("/p/" + std::to_string(i) + ".jpg").c_str()));
            photos[i]->m_dLatitude = 10.0 + i;
            photos[i]->m_dLongitude = 20.0;
            doc.PhotoAdd(__LINE__, photos[i], command.GetToken());
        }
    }
    // The latitude of the photo the last show put on the map.
    double ShownLatitude() const { return shell.zooms.empty() ? 0.0 : shell.zooms.back().corners[0]; }

    CPhoto* photos[3] = {};
};

TEST_F(PhotoViewerTest, PreviousAndNextGoRoundTheRowsAndAHiddenPhotoStays)
{
    // Action 1 goes back, 2 goes forward and 0 shows the photo itself. The first two cases wrap
    // round the ends: back from row 0 to row 2, and forward from row 2 to row 0.
    const struct
    {
        int nFrom;
        int nAction;
        int nShown;
    } cases[] = {{0, 1, 2}, {2, 2, 0}, {1, 1, 0}, {1, 2, 2}, {1, 0, 1}};
    for (const auto& c : cases) {
        // Cleared for each case, so exactly one recorded zoom belongs to the action just run.
        shell.zooms.clear();
        doc.PhotoViewerAction(photos[c.nFrom], c.nAction);
        ASSERT_EQ(1u, shell.zooms.size()) << c.nFrom << " " << c.nAction;
        EXPECT_EQ(10.0 + c.nShown, ShownLatitude()) << c.nFrom << " " << c.nAction;
        EXPECT_FALSE(shell.zooms.back().bActivate);
    }
    // The same file under another case is the same row.
    CPhoto other(_T("/P/1.JPG"));
    // This object is not in the document. It is matched to row 1 by its path, and the next row has
    // latitude 12.
    doc.PhotoViewerAction(&other, 2);
    EXPECT_EQ(12.0, ShownLatitude());

    CPhotoArray firstTwo;
    firstTwo.Add(photos[0]);
    firstTwo.Add(photos[1]);
    // Leaves photos[2] out of the rows, so moving on from it shows nothing, and neither does a
    // null photo.
    doc.PhotoCreateFilteredArray(firstTwo);
    shell.zooms.clear();
    doc.PhotoViewerAction(photos[2], 2);
    doc.PhotoViewerAction(nullptr, 0);
    EXPECT_TRUE(shell.zooms.empty());
}

TEST_F(PhotoViewerTest, DeleteMovesOnFirstAndIsOneUndoStep)
{
    // Read before the delete, so the lookup afterwards does not depend on the deleted object.
    const int64_t nGone = photos[2]->GetId();
    // Action 5 deletes. From the last row the viewer wraps to row 0, hence latitude 10.
    doc.PhotoViewerAction(photos[2], 5);
    EXPECT_EQ(10.0, ShownLatitude()) << "the viewer moved on to the next photo, round to the first";
    EXPECT_EQ(2, doc.PhotoGetCount());
    EXPECT_EQ(nullptr, doc.PhotoGetById(nGone));
    EXPECT_EQ("Delete Photo", U8(doc.GetUndoList().GetHead()->m_strCommandName));
    doc.OnUndo();
    EXPECT_EQ(3, doc.PhotoGetCount());
}

TEST_F(PhotoViewerTest, EditIsOneUndoStepAroundTheDialog)
{
    PhotoEditPresenter previous = SetPhotoEditPresenter([](CPhoto* pPhoto, CTerraDoc* pDoc, int nToken, CWnd*) {
        pPhoto->SetStr(pDoc, nToken, COLUMN_PHOTO_TITLE, _T("Edited"));
        return static_cast<INT_PTR>(IDOK);
    });
    doc.PhotoViewerAction(photos[1], 4);
    SetPhotoEditPresenter(previous);
    EXPECT_EQ("Edited", U8(photos[1]->m_strTitle));
    EXPECT_EQ("Edit Photo", U8(doc.GetUndoList().GetHead()->m_strCommandName));
    EXPECT_EQ(-1, doc.GetOpenCommand());
    doc.OnUndo();
    EXPECT_EQ("", U8(photos[1]->m_strTitle));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(PhotoViewerTest, QuickEditRecordsEveryPhotoAndReportsANullEntry)
{
    CPhotoList list;
    list.AddTail(photos[0]);
    // The null sits between two photos to show that the edit carries on past it: the call returns
    // false with one error, yet both titles change and one Undo restores them.
    list.AddTail(static_cast<CPhoto*>(nullptr));
    list.AddTail(photos[1]);
    EXPECT_FALSE(doc.PhotoQuickEditColumn(&list, COLUMN_PHOTO_TITLE, _T("Harbour")));
    EXPECT_EQ("Harbour", U8(photos[0]->m_strTitle));
    EXPECT_EQ("Harbour", U8(photos[1]->m_strTitle));
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_NE(std::string::npos, app.commandErrors[0].find("One of the objects being modified was invalid (null)."));
    doc.OnUndo();
    EXPECT_EQ("", U8(photos[0]->m_strTitle));
    EXPECT_EQ("", U8(photos[1]->m_strTitle));
}

TEST_F(PhotoViewerTest, ShowingTheViewerSwitchesItOn)
{
    // Switched off first, so the 1 read back can only come from the command; the default of 0
    // would not hide a missing value either.
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0);
    doc.OnShowPhotoViewer();
    EXPECT_EQ(1, GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0));
}

} // namespace
