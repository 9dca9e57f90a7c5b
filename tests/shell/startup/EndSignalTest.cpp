// The program ended from outside while a setting it changed waits for its save (a signal of a
// logout, a hang-up or Ctrl+C, and the end of its display's connection), and started without a
// display. Each runs in a child process of its own.
#include "ForgetSettings.h"
#include "afx/AfxBrowser.h"
#include "afx/AfxDocument.h"
#include "afx/AfxWinApp.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "shell/QuorvelApp.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs this same test program again as a child, filtered to the one test that acts as the
// application, and ends it from outside. The child gets a pipe descriptor, a value and a document
// path in one environment variable, and writes one byte to the pipe when its changes are made.
// Only then does the parent send the signal or kill the X server; afterwards it checks the exit
// status, the settings file and the document. The last test starts the real program instead and
// reads its error output.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// "<ready descriptor>|<value>|<document path>": set only in the child.
constexpr const char* kChildVariable = "QUORVEL_END_SIGNAL_CHILD";
// A bound for a child that hangs, so that the test still ends; never waited out otherwise.
constexpr int kBoundMilliseconds = 120000;

// Must name the place where WriteProfileInt in the child puts section "End Test"; a change to one
// needs the other.
const SettingsStore::KeyRef kValueKey{SettingsStore::Root::CurrentUser,
                                      {u"Software", u"Solvantric", u"Quorvel", u"End Test"}};

// Compared byte for byte after each run, so even a save that only rewrote the formatting would
// show.
const std::string kDocument = "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                              "version=\"1.1\" creator=\"Test\">\n<wpt lat=\"1\" lon=\"2\"><name>Kept</name></wpt>\n"
                              "</gpx>\n";

// In its loop it opens a document and changes it, writes the value and tells the test it is
// ready for the end; a question to save would be answered Yes.
class CEndSignalApp : public CQuorvelApp
{
public:
    // Takes over the descriptor: the first idle pass closes it.
    CEndSignalApp(int fdReady, DWORD dwValue, CString strDocument)
        : m_fdReady(fdReady), m_dwValue(dwValue), m_strDocument(std::move(strDocument))
    {}
    BOOL OnIdle(LONG lCount) override
    {
        // The first idle pass proves that the message loop is running. The descriptor doubles as
        // the flag for doing this once, since it becomes -1 below.
        if (m_fdReady >= 0) {
            if (CDocument* pDoc = OpenDocumentFile(m_strDocument))
                pDoc->SetModifiedFlag(TRUE);
            // Has to come before the byte is written, or the parent could end the child with no
            // change yet waiting to be saved.
            WriteProfileInt(_T("End Test"), _T("Value"), static_cast<int>(m_dwValue));
            const char ready = '1';
            // A failed write needs no handling: the close that follows gives the parent an end of
            // file instead of a byte, which it takes as not ready.
            [[maybe_unused]] const ssize_t n = ::write(m_fdReady, &ready, 1);
            ::close(m_fdReady);
            m_fdReady = -1;
        }
        return CQuorvelApp::OnIdle(lCount);
    }
    // With Yes, any question on the way out would write the modified document, and the parent's
    // comparison of the file would catch it.
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDYES; }

private:
    int m_fdReady;
    DWORD m_dwValue;
    CString m_strDocument;
};

TEST(EndSignalChild, ChangesASettingInItsLoopAndRunsUntilItIsEnded)
{
    const char* pszChild = std::getenv(kChildVariable);
    if (!pszChild)
        GTEST_SKIP() << "runs only when started by another test";
    // The format is like "6|42|/folder/kept.gpx". The last field is read to the end of the line,
    // so a path may itself contain the separator.
    std::istringstream fields(pszChild);
    std::string ready, value, document;
    std::getline(fields, ready, '|');
    std::getline(fields, value, '|');
    std::getline(fields, document);
    SetErrorReportPresenter([](const CString&, const CString&) { return false; });
    AfxSetUrlOpener([](LPCTSTR) { return TRUE; });
    int nStatus = 0;
    {
        // The inner block destroys the application before the process leaves, because _Exit runs
        // no destructors.
        CEndSignalApp app(std::stoi(ready), static_cast<DWORD>(std::stoul(value)), AfxUtf8ToString(document));
        nStatus = AfxRunApp(&app);
    }
    // _Exit need not flush the C streams, so output still buffered is written out here.
    std::fflush(nullptr);
    // The status is the program's, not the test's.
    std::_Exit(nStatus);
}

struct ChildEnd
{
    bool bReady = false; // the child told it had changed the value
    int nStatus = 0;     // as waitpid gives it
};

// Returns true also when the other end was closed without data, so callers must check that read
// really returned something. A wait interrupted by a signal starts again with the full bound.
bool WaitReadable(int fd)
{
    pollfd wanted{fd, POLLIN, 0};
    int n = 0;
    while ((n = ::poll(&wanted, 1, kBoundMilliseconds)) < 0 && errno == EINTR) {}
    return n > 0;
}

// Waits for the process, ending it by force past the bound.
int WaitFor(pid_t pid)
{
    int nStatus = 0;
    // WNOHANG returns at once while the process runs, so the loop looks every 10 ms, at most 12000
    // times.
    for (int nWaited = 0; nWaited < kBoundMilliseconds; nWaited += 10) {
        if (::waitpid(pid, &nStatus, WNOHANG) == pid)
            return nStatus;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &nStatus, 0);
    // By now the forced end has been collected too, so no zombie remains; the status returned
    // shows a signal, which fails the callers that check for a normal exit.
    ADD_FAILURE() << "the process did not end";
    return nStatus;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
            const std::vector<std::string>& unset = {})
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool bKeep = true;
        // The "=" is part of the comparison, so unsetting HOME leaves a variable such as HOMEPAGE
        // alone.
        for (const std::string& name : unset)
            bKeep = bKeep && entry.rfind(name + "=", 0) != 0;
        // Drops an inherited variable that a setting replaces: "DISPLAY=:5" is cut to "DISPLAY="
        // and compared with the start of the entry. Two entries of one name would leave it open
        // which one the child sees.
        for (const std::string& setting : settings)
            bKeep = bKeep && entry.rfind(setting.substr(0, setting.find('=') + 1), 0) != 0;
        if (bKeep)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    // The pointers refer into the strings, so they are collected only once the list is complete; a
    // later insertion could move the strings.
    for (auto& entry : environment)
        envp.push_back(entry.data());
    // Both arrays must end with a null pointer, as nothing else tells the system their length.
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH when the name has no slash, which is how "Xvfb" is found.
    // Callers have to check for -1.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Starts the child with the value to write; once it has written it, end() is called.
ChildEnd RunChild(DWORD dwValue, const std::string& document, const std::vector<std::string>& settings,
                  const std::vector<std::string>& extraArguments, const std::function<void(pid_t)>& end)
{
    ChildEnd result;
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "no pipe";
        return result;
    }
    std::vector<std::string> childSettings = settings;
    // The child can use the descriptor by its number, because descriptors from pipe stay open
    // across the start of a new program.
    childSettings.push_back(std::string(kChildVariable) + "=" + std::to_string(ready[1]) + "|" +
                            std::to_string(dwValue) + "|" + document);
    std::vector<std::string> arguments = {AfxTestExecutablePath(), "--gtest_filter=EndSignalChild.*"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // The parent closes its own write end straight after this. If the child dies early, the read
    // below then sees the end of the pipe instead of waiting for the bound.
    const pid_t pid = Spawn(arguments, childSettings, {"XAUTHORITY"});
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        ADD_FAILURE() << "the child did not start";
        return result;
    }
    char byte = 0;
    result.bReady = WaitReadable(ready[0]) && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // A child that never reported is killed outright, without calling end(); the caller sees
    // bReady false and stops there.
    if (result.bReady)
        end(pid);
    else
        ::kill(pid, SIGKILL);
    result.nStatus = WaitFor(pid);
    return result;
}

// The value as a later start reads it, through a store of its own; nothing was moved aside.
void ExpectStored(DWORD dwValue)
{
    const std::string folder = SettingsStore::Instance().Folder();
    SettingsStore fresh(folder);
    SettingsStore::Value value;
    // These assertions leave only this helper; the calling test carries on with its remaining
    // checks.
    ASSERT_EQ(fresh.QueryValue(kValueKey, u"Value", &value), ERROR_SUCCESS) << "the value is not in the file";
    ASSERT_EQ(value.data.size(), sizeof(DWORD));
    DWORD dwStored = 0;
    std::memcpy(&dwStored, value.data.data(), sizeof dwStored);
    EXPECT_EQ(dwStored, dwValue);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
}

std::string ReadFile(const std::string& path)
{
    // Opened as binary to keep the bytes unchanged. A file that cannot be opened gives an empty
    // string, which fails the comparison with the document.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(EndSignalTest, ASignalFromOutsideEndsAsAQuitDoesAndKeepsTheSettingJustChanged)
{
    const struct
    {
        const char* name;
        int nSignal;
    } cases[] = {
        {"SIGTERM", SIGTERM},
        {"SIGHUP", SIGHUP},
        {"SIGINT", SIGINT},
    };
    // Raised before each run, so the children write 42, 43 and 44 and a value left by the previous
    // signal cannot pass for the new one.
    DWORD dwValue = 41;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetEverySetting();
        const std::string document = AfxTestFreshFolder("end-signal") + "/kept.gpx";
        AfxTestWriteFile(document, kDocument);
        ++dwValue;
        const ChildEnd end = RunChild(dwValue, document, {}, {}, [&](pid_t pid) { ::kill(pid, c.nSignal); });
        ASSERT_TRUE(end.bReady) << "the child did not reach its loop";
        // A signal left to its default action would kill the process and fail here; a normal exit
        // shows that the program handled it.
        ASSERT_TRUE(WIFEXITED(end.nStatus)) << "ended by signal " << WTERMSIG(end.nStatus);
        // On Linux, SIGTERM is 15 and gives 143, SIGHUP gives 129 and SIGINT 130.
        EXPECT_EQ(WEXITSTATUS(end.nStatus), 128 + c.nSignal) << "the status names the signal";
        ExpectStored(dwValue);
        // The default of -1 keeps a missing entry apart from a stored 0.
        EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Running"), -1), 0) << "the run ended as a quit ends";
        EXPECT_EQ(ReadFile(document), kDocument) << "the document was saved without asking";
    }
    ForgetEverySetting();
}

TEST(EndSignalTest, ALostDisplayKeepsTheSettingJustChanged)
{
    const char* pszPath = std::getenv("PATH");
    bool bServer = false;
    // Stops at the first PATH folder holding an executable Xvfb. An unset PATH becomes an empty
    // string, which yields no folder, and the test is skipped.
    for (std::istringstream folders(pszPath ? pszPath : ""); !bServer;) {
        std::string folder;
        if (!std::getline(folders, folder, ':'))
            break;
        bServer = ::access((folder + "/Xvfb").c_str(), X_OK) == 0;
    }
    if (!bServer)
        GTEST_SKIP() << "no Xvfb to give the child a display that goes away";
    ForgetEverySetting();
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    // With -displayfd the server picks a free display itself and writes its number and a line
    // break to the pipe once it accepts connections.
    const pid_t server = Spawn(
        {"Xvfb", "-displayfd", std::to_string(told[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
        {});
    ::close(told[1]);
    ASSERT_GT(server, 0);
    std::string number;
    char c = 0;
    // Collects the digits up to the line break. A server that fails closes the pipe, and the
    // number stays empty.
    while (WaitReadable(told[0]) && ::read(told[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(told[0]);
    if (number.empty()) {
        ::kill(server, SIGKILL);
        WaitFor(server);
        FAIL() << "the virtual X server took no display";
    }
    const std::string document = AfxTestFreshFolder("lost-display") + "/kept.gpx";
    AfxTestWriteFile(document, kDocument);
    bool bServerEnded = false;
    // The platform argument makes Qt use X11 and so the server named in DISPLAY, whatever else the
    // desktop offers.
    const ChildEnd end = RunChild(77, document, {"DISPLAY=:" + number}, {"-platform", "xcb"}, [&](pid_t) {
        ::kill(server, SIGKILL);
        WaitFor(server);
        bServerEnded = true;
    });
    // The callback does not run if the child never got ready, so the server is ended here, before
    // an assertion can leave the test.
    if (!bServerEnded) {
        ::kill(server, SIGKILL);
        WaitFor(server);
    }
    ASSERT_TRUE(end.bReady) << "the child did not reach its loop";
    ASSERT_TRUE(WIFEXITED(end.nStatus)) << "ended by signal " << WTERMSIG(end.nStatus);
    // Any failure status will do, as no signal reached the child that could give it a particular
    // number.
    EXPECT_NE(WEXITSTATUS(end.nStatus), 0);
    ExpectStored(77);
    EXPECT_EQ(ReadFile(document), kDocument) << "the document was saved without asking";
    ForgetEverySetting();
}

// Started from a terminal without a display, the program says so in one line and ends; no
// fault is reported and no setting written.
TEST(NoDisplayStartTest, AStartWithoutADisplaySaysSoInOneLineAndEndsWithStatusOne)
{
    // A display number that no server of this machine takes.
    int nFree = 4000;
    // A running X server keeps a socket of this name; if X4000 exists, 4001 is tried next.
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(nFree)))
        ++nFree;
    const std::string display = ":" + std::to_string(nFree);
    const struct
    {
        const char* what;
        std::vector<std::string> settings;
        std::string told;
    } cases[] = {
        {"DISPLAY naming no server", {"DISPLAY=" + display}, "the display \"" + display + "\" cannot be opened."},
        {"DISPLAY not set", {}, "the display cannot be opened: DISPLAY is not set."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = AfxTestFreshFolder("no-display");
        std::vector<std::string> settings = c.settings;
        // Every folder lies below a fresh one, for example HOME in its subfolder HOME, so a
        // settings folder found there later can only come from this run.
        for (const char* pszFolder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            settings.push_back(std::string(pszFolder) + "=" + home + "/" + pszFolder);
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Makes the write end of the pipe the child's standard error, so what it prints can be
        // read below.
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool bKeep = true;
            // Removes every other way to a display or platform, so the case alone decides, and the
            // folder variables that are set anew. Matching at the start keeps "DISPLAY=" from also
            // hitting "WAYLAND_DISPLAY=".
            for (const char* pszName : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XAUTHORITY=", "HOME=",
                                        "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="})
                bKeep = bKeep && entry.rfind(pszName, 0) != 0;
            if (bKeep)
                environment.push_back(entry);
        }
        environment.insert(environment.end(), settings.begin(), settings.end());
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = QUORVEL_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        pid_t pid = 0;
        const int nSpawn = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(err[1]);
        ASSERT_EQ(nSpawn, 0);
        std::string told;
        char buffer[4096];
        // Reads until the child closes its end, which works only because the parent has closed its
        // own copy. Reading before waiting also keeps a child with much output from blocking on a
        // full pipe.
        for (ssize_t n; WaitReadable(err[0]) && (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, static_cast<size_t>(n));
        ::close(err[0]);
        const int nStatus = WaitFor(pid);
        ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << WTERMSIG(nStatus) << ": " << told;
        EXPECT_EQ(WEXITSTATUS(nStatus), 1);
        // Full equality, so an additional line or warning fails as well. With 4000 free, the first
        // case expects the display ":4000" to be named.
        EXPECT_EQ(told, "quorvel: " + c.told + "\n");
        EXPECT_FALSE(fs::exists(home + "/XDG_CONFIG_HOME/Solvantric")) << "a setting was written";
    }
}
