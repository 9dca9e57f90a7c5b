// Running out of memory while a document's window is made: the half-made document and window
// go, one message names the files not opened, the documents already open stay and the program
// goes on, from the command line, File Open and a later start's hand-over alike.
#include "afx/AfxFileDialog.h"
#include "afx/AfxFrameMDI.h"
#include "afx/AfxShellOpen.h"
#include "afx/afxwin.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "win/WinLargeMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}

std::vector<CString> g_dialogAnswer;

size_t Count(const std::string& text, const std::string& part)
{
    size_t nCount = 0;
    for (size_t n = text.find(part); n != std::string::npos; n = text.find(part, n + 1))
        ++nCount;
    return nCount;
}

INT_PTR AnswerFileDialog(AfxFileDialogRequest& request)
{
    request.paths = g_dialogAnswer;
    return g_dialogAnswer.empty() ? IDCANCEL : IDOK;
}

std::string GpxWithWaypoint(const std::string& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"t\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<wpt lat=\"47.5\" lon=\"8.25\"><name>" +
           name + "</name></wpt>\n</gpx>\n";
}

enum class OpenedBy
{
    CommandLine,
    HandOver,
    FileOpenOfSeveral,
    FileOpenOfOne,
};

class WindowsOutOfMemoryTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_previousHook = AfxSetFileDialogHook(&AnswerFileDialog);
        m_folder = AfxTestFreshFolder("windows-memory");
        for (const char* name : {"first", "second", "third"}) {
            const std::string path = m_folder + "/" + name + ".gpx";
            AfxTestWriteFile(path, GpxWithWaypoint(name));
            m_files.push_back(AfxUtf8ToString(path));
        }
    }
    void TearDown() override
    {
        AfxFailMDIChildWindowsAfter(-1);
        AfxFailChildWindowsAfter(-1);
        EndProgram();
        AfxReleaseShellOpen();
        g_dialogAnswer.clear();
        AfxSetFileDialogHook(m_previousHook);
        ProgramTest::TearDown();
    }

    // As main starts the program: the files are its arguments.
    void StartWith(const std::vector<CString>& arguments)
    {
        app = std::make_unique<CProgramTestApp>();
        app->m_arguments = arguments;
        ASSERT_TRUE(app->InitInstance());
        frame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        POSITION pos = app->GetFirstDocTemplatePosition();
        docTemplate = app->GetNextDocTemplate(pos);
        AfxTestProcessEvents();
    }
    // Events are handled until the condition holds; the bound only ends a test that failed.
    static bool ProcessEventsUntil(const std::function<bool()>& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            AfxTestProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::vector<std::string> OpenPaths() const
    {
        std::vector<std::string> paths;
        for (CDocument* pDoc : Documents())
            if (!pDoc->GetPathName().IsEmpty())
                paths.push_back(U8(pDoc->GetPathName()));
        return paths;
    }
    std::vector<std::string> Paths(size_t nFirst, size_t nEnd) const
    {
        std::vector<std::string> paths;
        for (size_t i = nFirst; i < nEnd; ++i)
            paths.push_back(U8(m_files[i]));
        return paths;
    }
    static CTerraDoc* DocumentAt(const std::vector<CDocument*>& documents, const CString& strPath)
    {
        for (CDocument* pDoc : documents)
            if (pDoc->GetPathName() == strPath)
                return static_cast<CTerraDoc*>(pDoc);
        return nullptr;
    }

    std::string m_folder;
    std::vector<CString> m_files;

private:
    AfxFileDialogHook m_previousHook = nullptr;
};

TEST_F(WindowsOutOfMemoryTest, AWindowThatCannotBeMadeLeavesTheOpenDocumentsAndNamesTheFilesNotOpened)
{
    const struct
    {
        const char* name;
        OpenedBy by;
        long long nWindowsMade; // before memory runs out
        size_t nFilesOpened;    // of the three, from the first on
        size_t nFilesGiven;
    } cases[] = {
        {"command line, memory gone at the second", OpenedBy::CommandLine, 1, 1, 3},
        {"command line, memory gone at the first", OpenedBy::CommandLine, 0, 0, 3},
        {"command line, memory gone at the last", OpenedBy::CommandLine, 2, 2, 3},
        {"hand-over of a later start", OpenedBy::HandOver, 1, 1, 3},
        {"File Open of several files", OpenedBy::FileOpenOfSeveral, 0, 0, 3},
        {"File Open of one file", OpenedBy::FileOpenOfOne, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CString> given(m_files.begin(), m_files.begin() + static_cast<long>(c.nFilesGiven));
        if (c.by == OpenedBy::CommandLine) {
            AfxFailMDIChildWindowsAfter(c.nWindowsMade);
            StartWith(given);
        } else {
            CString strError;
            if (c.by == OpenedBy::HandOver)
                ASSERT_EQ(AfxClaimShellOpen({}, strError), ShellOpenClaim::Primary) << U8(strError);
            StartWith({});
            AfxFailMDIChildWindowsAfter(c.nWindowsMade);
            if (c.by == OpenedBy::HandOver) {
                ASSERT_EQ(AfxClaimShellOpen(given, strError), ShellOpenClaim::HandedOver) << U8(strError);
                ASSERT_TRUE(ProcessEventsUntil([&] { return !app->messageBoxes.empty(); }));
            } else {
                g_dialogAnswer = given;
                frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
            }
        }
        AfxTestProcessEvents();
        AfxFailMDIChildWindowsAfter(-1);

        ASSERT_EQ(app->messageBoxes.size(), 1u) << "told once";
        const std::string& message = app->messageBoxes[0];
        EXPECT_NE(message.find("There is not enough memory"), std::string::npos) << message;
        for (const std::string& path : Paths(c.nFilesOpened, c.nFilesGiven))
            EXPECT_NE(message.find(path), std::string::npos) << path << " is named: " << message;
        for (const std::string& path : Paths(0, c.nFilesOpened))
            EXPECT_EQ(message.find(path), std::string::npos) << path << " opened: " << message;
        EXPECT_TRUE(reports.empty()) << "no program error: " << (reports.empty() ? "" : reports[0]);
        EXPECT_TRUE(app->commandErrors.empty()) << (app->commandErrors.empty() ? "" : app->commandErrors[0]);
        EXPECT_EQ(OpenPaths(), Paths(0, c.nFilesOpened));

        // The program goes on: what was left out opens now, beside what was open, each file
        // with its own data, and the windows save and close as any other.
        ASSERT_TRUE(IsWindow(frame->GetSafeHwnd()));
        for (size_t i = c.nFilesOpened; i < c.nFilesGiven; ++i)
            ASSERT_NE(app->OpenDocumentFile(m_files[i]), nullptr) << U8(m_files[i]);
        AfxTestProcessEvents();
        EXPECT_EQ(OpenPaths(), Paths(0, c.nFilesGiven));
        const std::vector<CDocument*> documents = Documents();
        for (size_t i = 0; i < c.nFilesGiven; ++i) {
            CTerraDoc* pDoc = DocumentAt(documents, m_files[i]);
            ASSERT_NE(pDoc, nullptr) << U8(m_files[i]);
            ASSERT_EQ(pDoc->WaypointGetCount(), 1);
            const std::string name = std::filesystem::path(U8(m_files[i])).stem().string();
            EXPECT_EQ(U8(pDoc->m_pWaypointList->GetHead()->GetLongName()), name);
            pDoc->SetModifiedFlag(TRUE);
            EXPECT_TRUE(pDoc->DoFileSave());
            EXPECT_NE(AfxTestReadFile(U8(m_files[i])).find("<name>" + name + "</name>"), std::string::npos);
        }
        frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        AfxTestProcessEvents();
        EXPECT_EQ(Documents().size(), documents.size() + 1);
        EXPECT_EQ(app->messageBoxes.size(), 1u);
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
        EndProgram();
        AfxReleaseShellOpen();
        reports.clear();
    }
}

// Memory may run out at any window of the frame's inside: the splitters, each pane, each
// pane's own controls. Wherever it does, the half-made windows go each once, the memory is told
// in the one message and nothing else, and the next open makes the whole window.
TEST_F(WindowsOutOfMemoryTest, MemoryGoneAtAnyWindowInsideTheFrameIsToldOnceAndTheNextOpenWorks)
{
    StartWith({});
    const std::string path = U8(m_files[0]);
    // A box, or the report of the read when the window that failed was the read's own.
    auto told = [&] {
        std::vector<std::string> messages = app->messageBoxes;
        messages.insert(messages.end(), app->commandErrors.begin(), app->commandErrors.end());
        return messages;
    };
    bool bOpenedWhole = false;
    for (long long nMade = 0; nMade < 400 && !bOpenedWhole; ++nMade) {
        SCOPED_TRACE("windows made before memory runs out: " + std::to_string(nMade));
        app->messageBoxes.clear();
        app->commandErrors.clear();
        g_dialogAnswer = {m_files[0]};
        AfxFailChildWindowsAfter(nMade);
        frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
        AfxTestProcessEvents();
        AfxFailChildWindowsAfter(-1);
        AfxTestProcessEvents();
        ASSERT_TRUE(reports.empty()) << "memory is no program error: " << reports[0];
        ASSERT_TRUE(IsWindow(frame->GetSafeHwnd()));
        bOpenedWhole = OpenPaths() == std::vector<std::string>{path} && told().empty();
        if (bOpenedWhole)
            break;
        const std::vector<std::string> messages = told();
        ASSERT_EQ(messages.size(), 1u) << "told once";
        EXPECT_NE(messages[0].find("memory"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(std::filesystem::path(path).filename().string()), std::string::npos) << messages[0];
        ASSERT_TRUE(OpenPaths().empty());

        CTerraDoc* pDoc = static_cast<CTerraDoc*>(app->OpenDocumentFile(m_files[0]));
        ASSERT_NE(pDoc, nullptr);
        AfxTestProcessEvents();
        ASSERT_EQ(pDoc->WaypointGetCount(), 1);
        EXPECT_EQ(told().size(), 1u);
        pDoc->OnCloseDocument();
        AfxTestProcessEvents();
        ASSERT_TRUE(OpenPaths().empty());
    }
    EXPECT_TRUE(bOpenedWhole) << "the seam never let a whole window through";
}

// A read of a run that has not the memory for its file ends the run as a window that cannot
// be made does: one message names it and the files after it, which are not tried.
TEST_F(WindowsOutOfMemoryTest, AReadWithoutMemoryInARunOfFilesEndsTheRunWithOneMessage)
{
    // Only the second file's track asks for the large allocation that fails.
    std::string track = "<trk><trkseg>";
    for (int i = 0; i < 50; ++i)
        track += "<trkpt lat=\"47." + std::to_string(i) + "\" lon=\"8.25\"/>";
    track += "</trkseg></trk>\n";
    std::string second = GpxWithWaypoint("second");
    second.insert(second.find("</gpx>"), track);
    AfxTestWriteFile(U8(m_files[1]), second);
    for (OpenedBy by : {OpenedBy::CommandLine, OpenedBy::HandOver}) {
        SCOPED_TRACE(by == OpenedBy::CommandLine ? "command line" : "hand-over");
        if (by == OpenedBy::CommandLine) {
            AfxFailLargeAllocationsAfter(0);
            StartWith(m_files);
        } else {
            CString strError;
            ASSERT_EQ(AfxClaimShellOpen({}, strError), ShellOpenClaim::Primary) << U8(strError);
            StartWith({});
            AfxFailLargeAllocationsAfter(0);
            ASSERT_EQ(AfxClaimShellOpen(m_files, strError), ShellOpenClaim::HandedOver) << U8(strError);
            ASSERT_TRUE(ProcessEventsUntil([&] { return !app->messageBoxes.empty(); }));
        }
        AfxTestProcessEvents();
        AfxFailLargeAllocationsAfter(-1);

        ASSERT_EQ(app->messageBoxes.size(), 1u) << "told once";
        const std::string& message = app->messageBoxes[0];
        EXPECT_NE(message.find("There is not enough memory"), std::string::npos) << message;
        EXPECT_EQ(message.find(U8(m_files[0])), std::string::npos) << message;
        EXPECT_NE(message.find(U8(m_files[1])), std::string::npos) << message;
        EXPECT_NE(message.find(U8(m_files[2])), std::string::npos) << message;
        EXPECT_TRUE(app->commandErrors.empty()) << (app->commandErrors.empty() ? "" : app->commandErrors[0]);
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
        EXPECT_EQ(OpenPaths(), Paths(0, 1));
        // With memory again, the file that did not fit opens whole.
        CTerraDoc* pSecond = static_cast<CTerraDoc*>(app->OpenDocumentFile(m_files[1]));
        ASSERT_NE(pSecond, nullptr);
        EXPECT_EQ(pSecond->m_pTrackList->GetCount(), 1);
        EndProgram();
        AfxReleaseShellOpen();
        reports.clear();
    }
}

// File New without the memory for its window: one memory message and no program error, the
// open documents stay, and File New works once the memory is there.
TEST_F(WindowsOutOfMemoryTest, FileNewWithoutMemoryForItsWindowSaysSoAndTheProgramGoesOn)
{
    StartWith({m_files[0]});
    const size_t nDocuments = Documents().size();
    AfxFailMDIChildWindowsAfter(0);
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    AfxFailMDIChildWindowsAfter(-1);

    ASSERT_EQ(app->messageBoxes.size(), 1u) << "told once";
    EXPECT_NE(app->messageBoxes[0].find("There is not enough memory"), std::string::npos) << app->messageBoxes[0];
    EXPECT_TRUE(reports.empty()) << "no program error: " << (reports.empty() ? "" : reports[0]);
    EXPECT_TRUE(app->commandErrors.empty()) << (app->commandErrors.empty() ? "" : app->commandErrors[0]);
    EXPECT_EQ(OpenPaths(), Paths(0, 1));
    EXPECT_EQ(Documents().size(), nDocuments);

    ASSERT_TRUE(IsWindow(frame->GetSafeHwnd()));
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(Documents().size(), nDocuments + 1);
    EXPECT_EQ(app->messageBoxes.size(), 1u);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr const char* kRoomChildVariable = "QUORVEL_WINDOW_ROOM_CHILD";
constexpr size_t kMiB = size_t(1) << 20;

size_t AddressSpaceInUse()
{
    unsigned long nPages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &nPages) != 1)
            nPages = 0;
        std::fclose(f);
    }
    return size_t(nPages) * size_t(sysconf(_SC_PAGESIZE));
}

// Without the reservations that nothing may touch: a thread's own heap reserves 64 MB where
// there is room for it, and does without where there is none.
size_t AccessibleAddressSpace()
{
    size_t nBytes = 0;
    std::istringstream maps(AfxTestReadFile("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);) {
        unsigned long nFrom = 0, nTo = 0;
        char szPerms[8] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &nFrom, &nTo, szPerms) == 3 && std::string(szPerms) != "---p")
            nBytes += nTo - nFrom;
    }
    return nBytes;
}

bool LimitAddressSpace(size_t nBytes)
{
    rlimit limit{};
    limit.rlim_cur = nBytes;
    limit.rlim_max = RLIM_INFINITY;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// The second process of TheRoomAskedForAWindowIsWhatItTakes, as this test program started
// with kRoomChildVariable: "probe FILE" writes to FILE the address space the plain start's idle
// program takes above what the process took before it; "N" (that figure, in bytes) starts the
// program under a limit a window's room and a little more above it and opens windows.
TEST_F(WindowsOutOfMemoryTest, RoomChildProcess)
{
    const char* pszMode = std::getenv(kRoomChildVariable);
    if (!pszMode)
        GTEST_SKIP() << "runs only when started by another test";
    const std::string mode = pszMode;
    if (mode.rfind("probe ", 0) == 0) {
        const size_t nBefore = AccessibleAddressSpace();
        StartWith({});
        ASSERT_EQ(Documents().size(), 1u);
        AfxTestWriteFile(mode.substr(6), std::to_string(AccessibleAddressSpace() - nBefore));
        return;
    }
    const size_t nBefore = AddressSpaceInUse();
    size_t nIdle = 0;
    ASSERT_EQ(std::sscanf(mode.c_str(), "%zu", &nIdle), 1) << mode;
    // A window shown full size fills no more than the screen; the small files' windows take a
    // few megabytes of what is left.
    const size_t nMargin = AfxWindowRoomBytes(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) + 16 * kMiB;
    const std::string fourth = m_folder + "/fourth.gpx";
    AfxTestWriteFile(fourth, GpxWithWaypoint("fourth"));

    // Just above the idle program: the plain start's window and a few small files open.
    ASSERT_TRUE(LimitAddressSpace(nBefore + nIdle + nMargin));
    StartWith({});
    EXPECT_TRUE(app->messageBoxes.empty()) << app->messageBoxes[0];
    ASSERT_EQ(Documents().size(), 1u) << "the plain start's window";
    for (const CString& strFile : m_files)
        EXPECT_NE(app->OpenDocumentFile(strFile), nullptr) << U8(strFile);
    AfxTestProcessEvents();
    EXPECT_TRUE(app->messageBoxes.empty()) << app->messageBoxes[0];
    EXPECT_EQ(OpenPaths(), Paths(0, 3));

    // Less room than a window asks for: one message, and the program goes on.
    CRect inside;
    ::GetClientRect(frame->m_hWndMDIClient, &inside);
    ASSERT_TRUE(LimitAddressSpace(AddressSpaceInUse() + AfxWindowRoomBytes(inside.Width(), inside.Height()) / 2));
    EXPECT_EQ(app->OpenDocumentFile(AfxUtf8ToString(fourth)), nullptr);
    AfxTestProcessEvents();
    ASSERT_TRUE(LimitAddressSpace(RLIM_INFINITY));
    ASSERT_EQ(app->messageBoxes.size(), 1u) << "told once";
    EXPECT_NE(app->messageBoxes[0].find("There is not enough memory"), std::string::npos) << app->messageBoxes[0];
    EXPECT_TRUE(reports.empty()) << "no program error: " << reports[0];
    EXPECT_EQ(OpenPaths(), Paths(0, 3));
    ASSERT_TRUE(IsWindow(frame->GetSafeHwnd()));
    EXPECT_NE(app->OpenDocumentFile(AfxUtf8ToString(fourth)), nullptr);
    AfxTestProcessEvents();
    EXPECT_EQ(OpenPaths().size(), 4u);
    EXPECT_EQ(app->messageBoxes.size(), 1u);
}

// The room a window asks for is what making and painting it takes: under a limit a little
// above the idle program every window that fits opens, and the first that does not is told.
TEST(WindowsUnderAnAddressSpaceLimit, TheRoomAskedForAWindowIsWhatItTakes)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any limit";
    if (std::getenv(kRoomChildVariable))
        GTEST_SKIP() << "not inside its own child";
    const std::string folder = AfxTestFreshFolder("window-room");
    // The child runs to its end; the bound only ends one that hangs.
    const auto runChild = [&](const std::string& mode, std::string& output) {
        const std::string log = folder + "/child.txt";
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        environment.push_back(std::string(kRoomChildVariable) + "=" + mode);
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = AfxTestExecutablePath();
        std::string filter = "--gtest_filter=WindowsOutOfMemoryTest.RoomChildProcess";
        char* argv[] = {program.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        const int nSpawn = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (nSpawn != 0)
            return -1;
        int nStatus = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (waitpid(child, &nStatus, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(child, SIGKILL);
                waitpid(child, &nStatus, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        output = AfxTestReadFile(log);
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    };
    std::string output;
    const std::string figure = folder + "/idle.txt";
    ASSERT_EQ(runChild("probe " + figure, output), 0) << output;
    const size_t nIdle = std::strtoull(AfxTestReadFile(figure).c_str(), nullptr, 10);
    ASSERT_GT(nIdle, 0u) << output;
    EXPECT_EQ(runChild(std::to_string(nIdle), output), 0) << output;
}

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"t\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

std::string Wpt(const char* lat, const char* lon, const std::string& name, const std::string& description = "")
{
    return std::string("<wpt lat=\"") + lat + "\" lon=\"" + lon + "\"><name>" + name + "</name>" +
           (description.empty() ? "" : "<desc>" + description + "</desc>") + "</wpt>\n";
}

std::vector<std::string> WaypointNames(CTerraDoc* pDoc)
{
    std::vector<std::string> names;
    for (POSITION pos = pDoc->m_pWaypointList->GetHeadPosition(); pos != nullptr;)
        names.push_back(U8(pDoc->m_pWaypointList->GetNext(pos)->GetLongName()));
    std::sort(names.begin(), names.end());
    return names;
}

// An import of several files into one document that runs short at a later file: that file is
// taken back whole, also what it changed of an earlier file's waypoint, the files after it are
// not tried and one message names them. The earlier files stay, as one step for Undo and
// Redo, nothing read of the failed file is left over, and a save writes the earlier files.
TEST_F(WindowsOutOfMemoryTest, AnImportThatRunsShortAtALaterFileTakesThatFileBackAndKeepsTheEarlierOnes)
{
    AfxTestWriteFile(U8(m_files[0]), Gpx(Wpt("47.5", "8.25", "Hut", "as first read") + Wpt("46", "7", "Lake")));
    // The hut again, told otherwise, and two new waypoints: the second of them does not fit.
    AfxTestWriteFile(U8(m_files[1]),
                     Gpx(Wpt("47.5", "8.25", "Hut", "as second read") + Wpt("45", "6", "Peak") +
                         Wpt("44", "5", "Ridge") +
                         "<trk><name>Walk</name><trkseg><trkpt lat=\"45\" lon=\"6\"/><trkpt lat=\"45.1\" "
                         "lon=\"6\"/></trkseg></trk>\n"));
    const std::string openPath = m_folder + "/open.gpx";
    AfxTestWriteFile(openPath, Gpx(Wpt("40", "3", "Open")));
    const struct
    {
        const char* name;
        bool bIntoOpenDocument;
    } cases[] = {
        {"File Open of several files into a new document", false},
        {"Import Geocaches of several files into an open document", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith({});
        CTerraDoc* pDoc = nullptr;
        std::vector<std::string> kept;
        if (c.bIntoOpenDocument) {
            pDoc = static_cast<CTerraDoc*>(app->OpenDocumentFile(AfxUtf8ToString(openPath)));
            ASSERT_NE(pDoc, nullptr);
            kept = {"Open"};
            AfxTestProcessEvents();
        }
        const std::vector<CDocument*> documentsBefore = Documents();
        const size_t nWaypointsBefore = CWaypoint::GetLiveCount();
        g_dialogAnswer = m_files;
        // The first file's two waypoints and the second file's peak enter; its ridge does not.
        CTerraDoc::FailAddsAfterForTesting(3);
        frame->SendMessage(WM_COMMAND, c.bIntoOpenDocument ? 5797 : ID_FILE_OPEN, 0);
        AfxTestProcessEvents();
        CTerraDoc::FailAddsAfterForTesting(-1);
        if (!c.bIntoOpenDocument) {
            for (CDocument* pOpened : Documents())
                if (std::find(documentsBefore.begin(), documentsBefore.end(), pOpened) == documentsBefore.end())
                    pDoc = static_cast<CTerraDoc*>(pOpened);
            ASSERT_NE(pDoc, nullptr) << "the files' document stays";
        }

        ASSERT_EQ(app->messageBoxes.size(), 1u) << "told once";
        const std::string& message = app->messageBoxes[0];
        EXPECT_NE(message.find("There is not enough memory"), std::string::npos) << message;
        EXPECT_EQ(message.find(U8(m_files[0])), std::string::npos) << message;
        EXPECT_NE(message.find(U8(m_files[1])), std::string::npos) << message;
        EXPECT_NE(message.find(U8(m_files[2])), std::string::npos) << message;
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
        EXPECT_TRUE(app->commandErrors.empty()) << (app->commandErrors.empty() ? "" : app->commandErrors[0]);

        std::vector<std::string> withFirst = kept;
        withFirst.insert(withFirst.end(), {"Hut", "Lake"});
        std::sort(withFirst.begin(), withFirst.end());
        const auto expectFirstFileIn = [&] {
            EXPECT_EQ(WaypointNames(pDoc), withFirst);
            EXPECT_EQ(pDoc->m_pTrackList->GetCount(), 0);
            CWaypoint* pHut = pDoc->FindWaypointByGPSName(_T("Hut"));
            ASSERT_NE(pHut, nullptr);
            EXPECT_EQ(U8(pHut->m_strDescription), "as first read");
        };
        expectFirstFileIn();
        EXPECT_EQ(CWaypoint::GetLiveCount(), nWaypointsBefore + 2) << "nothing of the second file is left over";

        const std::string saved = m_folder + "/saved.gpx";
        ASSERT_TRUE(pDoc->SaveDocument(AfxUtf8ToString(saved)));
        const std::string text = AfxTestReadFile(saved);
        EXPECT_EQ(Count(text, "<wpt "), withFirst.size()) << text;
        for (const char* absent : {"Peak", "Ridge", "Walk", "<trk", "third", "as second read"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
        EXPECT_NE(text.find("as first read"), std::string::npos) << text;

        pDoc->OnUndo();
        EXPECT_EQ(WaypointNames(pDoc), kept);
        pDoc->OnRedo();
        expectFirstFileIn();
        EXPECT_EQ(app->messageBoxes.size(), 1u);
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
        EndProgram();
        reports.clear();
    }
}

} // namespace
