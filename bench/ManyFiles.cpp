// Many files at once: FILES GPX files of POINTS track points each, opened by the program's own
// application object through its command line and through File Open, and the same files with a
// waypoint and a route before the track, as a unit saves them. Run by hand, on a
// display (tools/virtual-screen.py gives one), e.g.
//
//     tools/virtual-screen.py --screen 1600x1000 build/bench/bench_manyfiles [--window-manager] [FILES] [POINTS]
//
// With --window-manager, openbox runs on the display for the starts, as on a desktop.
//
// Each start is a process of its own on a private home, measured from its first line to the
// first pass of the run loop's idle work, and the paints that wait then; it then closes its
// documents and its main window as a user would. It prints the time, the time per file beside
// a start without files, how many times the settings files were written whole, the most
// memory the process held until then (its peak resident size), the processor time of its
// user-interface thread, which varies less from run to run than the time, and the pictures drawn
// on the way: the passes that painted a part of the frame outside the documents' windows, and
// those that painted one of these windows. Run under a window manager as well, as a desktop has
// one.
#include "afx/AfxFileDialog.h"
#include "afx/AfxMsg.h"
#include "afx/AfxWinApp.h"
#include "afx/afxwin.h"
#include "shell/QuorvelApp.h"
#include "win/SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kModeVariable = "QUORVEL_BENCH_MANYFILES";
const auto g_start = std::chrono::steady_clock::now();

double MillisecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The idle work can come before the paints the last event asked for: they wait in the queue
// behind it (a window that waited while another painted asks again, and its paint follows).
// What the user waits for ends with them. A few passes over the queue end that chain.
void RunWaitingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
}

// The processor time of the calling thread so far: the user-interface thread's, which the
// reads made ahead on other threads leave out.
double ThreadProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The process's peak resident size so far, in kilobytes.
long PeakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::vector<CString> g_openPaths;

// The pictures drawn: Qt paints a window's widgets one after another, with no other event between
// them, so a run of paint events is one picture. It counts once for the frame when it painted a
// widget outside the documents' windows, once for them when it painted a widget inside one.
class CPaintCounter : public QObject
{
public:
    int m_nFrame = 0;
    int m_nChildren = 0;

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::Paint) {
            m_bInPicture = false;
            return false;
        }
        if (!m_bInPicture) {
            m_bInPicture = true;
            m_bFrameCounted = m_bChildCounted = false;
        }
        bool bChild = false;
        for (auto* pWidget = dynamic_cast<QWidget*>(pObject); pWidget && !bChild; pWidget = pWidget->parentWidget())
            bChild = dynamic_cast<QMdiSubWindow*>(pWidget) != nullptr;
        bool& bCounted = bChild ? m_bChildCounted : m_bFrameCounted;
        if (!bCounted) {
            bCounted = true;
            ++(bChild ? m_nChildren : m_nFrame);
        }
        return false;
    }

private:
    bool m_bInPicture = false;
    bool m_bFrameCounted = false;
    bool m_bChildCounted = false;
};

INT_PTR AnswerOpen(AfxFileDialogRequest& request)
{
    request.paths = g_openPaths;
    return IDOK;
}

// The started program: one line "start MS SAVES [open MS SAVES] boxes N peak KB" on stdout.
class CBenchApp : public CQuorvelApp
{
public:
    bool m_bOpenToo = false;
    int m_nBoxes = 0;

    int DoMessageBox(LPCTSTR pszText, UINT nType, UINT) override
    {
        ++m_nBoxes;
        std::fprintf(stderr, "box: %s\n", AfxStringToUtf8(CString(pszText)).c_str());
        return (nType & 0xF) == MB_YESNOCANCEL || (nType & 0xF) == MB_YESNO ? IDNO : IDOK;
    }

    BOOL InitInstance() override
    {
        qApp->installEventFilter(&m_paints);
        return CQuorvelApp::InitInstance();
    }

    BOOL OnIdle(LONG lCount) override
    {
        const BOOL bMore = CQuorvelApp::OnIdle(lCount);
        if (lCount != 0 || m_nStage > 1)
            return bMore;
        RunWaitingEvents();
        const uint64_t nSaves = SettingsStore::Instance().SaveCount();
        if (m_nStage == 0) {
            std::printf("start %.1f %llu", MillisecondsSince(g_start), static_cast<unsigned long long>(nSaves));
            m_nSavesBefore = nSaves;
            if (m_bOpenToo) {
                m_nFrameBefore = m_paints.m_nFrame;
                m_nChildrenBefore = m_paints.m_nChildren;
                m_nStage = 1;
                AfxSetFileDialogHook(&AnswerOpen);
                m_openStart = std::chrono::steady_clock::now();
                m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_OPEN);
                return bMore;
            }
        } else {
            std::printf(" open %.1f %llu", MillisecondsSince(m_openStart),
                        static_cast<unsigned long long>(nSaves - m_nSavesBefore));
        }
        std::printf(" boxes %d peak %ld thread %.1f paints %d %d\n", m_nBoxes, PeakResidentKilobytes(),
                    ThreadProcessorMilliseconds(), m_paints.m_nFrame - m_nFrameBefore,
                    m_paints.m_nChildren - m_nChildrenBefore);
        std::fflush(stdout);
        m_nStage = 2;
        CloseAllDocuments(TRUE);
        m_pMainWnd->PostMessage(WM_CLOSE);
        return bMore;
    }

private:
    CPaintCounter m_paints;
    int m_nFrameBefore = 0;
    int m_nChildrenBefore = 0;
    int m_nStage = 0;
    uint64_t m_nSavesBefore = 0;
    std::chrono::steady_clock::time_point m_openStart;
};

int RunProgram(int argc, char* argv[], const char* pszMode)
{
    static CBenchApp app;
    app.m_bOpenToo = std::strcmp(pszMode, "open") == 0;
    if (app.m_bOpenToo) {
        for (int i = 1; i < argc; ++i)
            g_openPaths.push_back(AfxUtf8ToString(argv[i]));
        argc = 1;
    }
    return AfxWinMain(argc, argv);
}

// With bWaypoints, a waypoint and a route of three points (the first of them the waypoint) come
// before the track, as in the files a unit saves.
void WriteTrack(const std::string& path, int nIndex, int nPoints, bool bWaypoints)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        std::exit(2);
    const double dLatitude = 45.0 + nIndex * 0.01;
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"bench_manyfiles\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
    if (bWaypoints) {
        std::fprintf(f,
                     "<wpt lat=\"%.7f\" lon=\"7.0000000\"><ele>300.0</ele><time>2024-05-01T00:00:00Z</time>"
                     "<name>Start %d</name><sym>Flag, Blue</sym></wpt>\n<rte><name>Route %d</name>\n",
                     dLatitude, nIndex, nIndex);
        for (int i = 0; i < 3; ++i)
            std::fprintf(f, "<rtept lat=\"%.7f\" lon=\"%.7f\"><name>%s %d</name><sym>Flag, Blue</sym></rtept>\n",
                         dLatitude + i * 0.001, 7.0 + i * 0.002, i == 0 ? "Start" : (i == 1 ? "Turn" : "End"), nIndex);
        std::fprintf(f, "</rte>\n");
    }
    std::fprintf(f, "<trk><name>Track %d</name><trkseg>\n", nIndex);
    for (int i = 0; i < nPoints; ++i) {
        const int nSeconds = i * 5;
        std::fprintf(f,
                     "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-%02dT%02d:%02d:%02dZ</time>"
                     "</trkpt>\n",
                     dLatitude + i * 0.00002, 7.0 + i * 0.00003, 300.0 + (i % 200), 1 + nSeconds / 86400,
                     nSeconds / 3600 % 24, nSeconds / 60 % 60, nSeconds % 60);
    }
    std::fprintf(f, "</trkseg></trk>\n</gpx>\n");
    std::fclose(f);
}

struct Result
{
    double dStartMs = -1;
    unsigned long long nStartSaves = 0;
    double dOpenMs = -1;
    unsigned long long nOpenSaves = 0;
    int nBoxes = 0;
    long nPeakKilobytes = -1;
    double dThreadMs = -1;
    int nFramePaints = -1;
    int nChildPaints = -1;
};

// Starts this program as the application on the given home and reads its line.
Result Start(const std::string& self, const std::string& home, const char* pszMode,
             const std::vector<std::string>& files)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            setenv(variable, (home + "/" + variable).c_str(), 1);
        setenv(kModeVariable, pszMode, 1);
        std::vector<char*> args{const_cast<char*>(self.c_str())};
        for (const std::string& file : files)
            args.push_back(const_cast<char*>(file.c_str()));
        args.push_back(nullptr);
        execv(self.c_str(), args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    const size_t at = text.rfind("start ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "the %s start printed no result (status %d):\n%s\n", pszMode, status, text.c_str());
        return result;
    }
    const char* p = text.c_str() + at;
    if (std::sscanf(p, "start %lf %llu open %lf %llu boxes %d peak %ld thread %lf paints %d %d", &result.dStartMs,
                    &result.nStartSaves, &result.dOpenMs, &result.nOpenSaves, &result.nBoxes, &result.nPeakKilobytes,
                    &result.dThreadMs, &result.nFramePaints, &result.nChildPaints) < 5)
        std::sscanf(p, "start %lf %llu boxes %d peak %ld thread %lf paints %d %d", &result.dStartMs,
                    &result.nStartSaves, &result.nBoxes, &result.nPeakKilobytes, &result.dThreadMs,
                    &result.nFramePaints, &result.nChildPaints);
    return result;
}

std::string NewHome(const std::string& base, const char* pszName)
{
    const std::string home = base + "/" + pszName;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        std::filesystem::create_directories(home + "/" + variable);
    std::filesystem::permissions(home + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
    return home;
}

void Line(const char* pszWhat, const Result& result, double dMs, unsigned long long nSaves, int nFiles, double dBaseMs)
{
    std::printf("%-44s %9.1f ms", pszWhat, dMs);
    if (nFiles > 0)
        std::printf("  %7.2f ms a file", (dMs - dBaseMs) / nFiles);
    else
        std::printf("                   ");
    std::printf("  %5llu settings saves  %6.1f MiB peak  %7.1f ms main thread  paints: frame %3d, windows %3d%s\n",
                nSaves, result.nPeakKilobytes / 1024.0, result.dThreadMs, result.nFramePaints, result.nChildPaints,
                result.nBoxes ? "  (a box was shown: see above)" : "");
}

// openbox on the display, running once the root window names it; -1 when it did not start.
pid_t StartWindowManager()
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return -1;
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        if (FILE* pipe = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r")) {
            char line[256] = {};
            const bool bRead = std::fgets(line, sizeof line, pipe) != nullptr;
            pclose(pipe);
            if (bRead && std::strstr(line, "window id"))
                return pid;
        }
        usleep(100 * 1000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const char* pszMode = std::getenv(kModeVariable))
        return RunProgram(argc, argv, pszMode);

    pid_t windowManager = 0;
    if (argc > 1 && std::strcmp(argv[1], "--window-manager") == 0) {
        windowManager = StartWindowManager();
        if (windowManager < 0) {
            std::fprintf(stderr, "openbox did not start on the display\n");
            return 2;
        }
        --argc;
        ++argv;
    }
    const int nFiles = argc > 1 ? std::atoi(argv[1]) : 200;
    const int nPoints = argc > 2 ? std::atoi(argv[2]) : 5000;
    std::string base = std::filesystem::temp_directory_path().string() + "/quorvel-manyfiles-XXXXXX";
    if (!mkdtemp(base.data()))
        return 2;
    std::vector<std::string> files;
    std::vector<std::string> waypointFiles;
    std::filesystem::create_directories(base + "/files");
    std::filesystem::create_directories(base + "/waypoints");
    for (int i = 0; i < nFiles; ++i) {
        files.push_back(base + "/files/track" + std::to_string(i + 1) + ".gpx");
        WriteTrack(files.back(), i + 1, nPoints, false);
        waypointFiles.push_back(base + "/waypoints/track" + std::to_string(i + 1) + ".gpx");
        WriteTrack(waypointFiles.back(), i + 1, nPoints, true);
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::printf("%d files of %d track points%s\n", nFiles, nPoints, windowManager > 0 ? ", under openbox" : "");

    const std::string emptyHome = NewHome(base, "empty");
    const Result first = Start(self, emptyHome, "start", {});
    const Result later = Start(self, emptyHome, "start", {});
    const std::string filesHome = NewHome(base, "files");
    const Result firstFiles = Start(self, filesHome, "start", files);
    const Result laterFiles = Start(self, filesHome, "start", files);
    const Result laterWaypoints = Start(self, filesHome, "start", waypointFiles);
    const Result open = Start(self, filesHome, "open", files);

    Line("first start, no file", first, first.dStartMs, first.nStartSaves, 0, 0);
    Line("later start, no file", later, later.dStartMs, later.nStartSaves, 0, 0);
    Line("first start, the files on the command line", firstFiles, firstFiles.dStartMs, firstFiles.nStartSaves, nFiles,
         first.dStartMs);
    Line("later start, the files on the command line", laterFiles, laterFiles.dStartMs, laterFiles.nStartSaves, nFiles,
         later.dStartMs);
    Line("later start, with a waypoint and a route too", laterWaypoints, laterWaypoints.dStartMs,
         laterWaypoints.nStartSaves, nFiles, later.dStartMs);
    Line("File Open of the files, once started", open, open.dOpenMs, open.nOpenSaves, nFiles, 0);
    std::filesystem::remove_all(base);
    if (windowManager > 0) {
        kill(windowManager, SIGTERM);
        waitpid(windowManager, nullptr, 0);
    }
    const bool bAll = first.dStartMs >= 0 && later.dStartMs >= 0 && firstFiles.dStartMs >= 0 &&
                      laterFiles.dStartMs >= 0 && laterWaypoints.dStartMs >= 0 && open.dOpenMs >= 0;
    return bAll ? 0 : 1;
}
