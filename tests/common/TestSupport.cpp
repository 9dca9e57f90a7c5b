/*
 * Gives tests their paths, whole-file reading and writing, a helper server process and a way to
 * drain the message queue. Temporary paths hang off g_testTempDir, which main fills before the
 * tests run. The event pump relies on a hidden window and on messages arriving in the order they
 * were posted.
 */
#include "common/TestSupport.h"

#include "afx/afxwin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <unistd.h>

#if defined(AFX_TEST_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

std::string g_testTempDir;

std::string AfxTestFixturePath(const std::string& name)
{
    return std::string(QUORVEL_FIXTURES_DIR) + "/" + name;
}

std::string AfxTestTempDir()
{
    return g_testTempDir;
}

std::string AfxTestExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Starts args[0], looked up on PATH, with its standard output on a pipe, and blocks until it
// prints a first line holding its port: "8080" gives nPort 8080. A failed start returns 0, and
// nPort stays 0 when nothing was printed.
pid_t AfxTestStartServer(std::vector<std::string> args, int& nPort)
{
    nPort = 0;
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's own write end is closed by now; otherwise a child that exits without printing
    // would leave fgets waiting forever.
    if (FILE* out = ::fdopen(fds[0], "r")) {
        char line[32] = {};
        if (std::fgets(line, sizeof(line), out))
            nPort = std::atoi(line);
        std::fclose(out);
    } else {
        ::close(fds[0]);
    }
    return pid;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string AfxTestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

void AfxTestWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string AfxTestFreshFolder(const std::string& prefix)
{
    // Null outside a running test, where the folder is named by the prefix alone; prefix "gpx-" in
    // test Suite.Case gives "gpx-Suite.Case".
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder =
        g_testTempDir + "/" + prefix + (info ? std::string(info->test_suite_name()) + "." + info->name() : "");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void AfxTestAbandon(const void* p)
{
#if defined(AFX_TEST_ADDRESS_SANITIZER)
    // Keeps the leak report from counting an object that is left undeleted on purpose.
    __lsan_ignore_object(p);
#else
    (void)p;
#endif
}

namespace {

constexpr UINT kFlushMessage = WM_APP + 77;

// Gets a message posted behind everything queued before it.
class CFlushWnd : public CWnd
{
public:
    bool m_bArrived = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kFlushMessage) {
            m_bArrived = true;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

void AfxTestProcessEvents()
{
    CFlushWnd flush;
    if (!flush.CreateEx(0, nullptr, u"flush", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr))
        return;
    // Handling one round may queue the next (a layout after an activation), so go round a few times.
    for (int i = 0; i < 3; ++i) {
        flush.m_bArrived = false;
        flush.PostMessage(kFlushMessage);
        // Also stops when the pump returns false, so a quit does not leave it looping.
        while (!flush.m_bArrived && AfxPumpMessage())
            ;
    }
    flush.DestroyWindow();
}
