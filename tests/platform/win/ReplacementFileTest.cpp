// A writer killed while it replaces a file (a document's save, a settings write) leaves nothing
// beside the target once the next write of that target has run, and the target as it was.
#include "win/ReplacementFile.h"

#include "common/TestSupport.h"
#include "foundation/FileReplace.h"
#include "win/Registry.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Changed only in the forked child, so the parent's copy keeps its value and the parent's own
// replacements run through to the end.
const char* g_pszKillAt = "";

// Reached in two ways: as the step hook of CReplacementFile, and directly from a test's writer for
// "written". SIGKILL can't be caught, so no destructor or exit handler tidies up in the child.
void KillAtStep(const char* pszStep)
{
    if (std::strcmp(pszStep, g_pszKillAt) == 0)
        ::raise(SIGKILL);
}

std::set<std::string> Names(const std::string& folder)
{
    // A sorted set makes comparisons independent of the order of directory_iterator, which is
    // unspecified.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs save in a child process that dies by SIGKILL at the step given ("written" is inside the
// writer, after half the content); true when it died there.
bool KilledInside(const std::function<void()>& save, const char* pszStep, bool bNamedFiles)
{
    // The child works on a copy of the parent's memory, so the kill step, file mode and hook set
    // below never reach the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        g_pszKillAt = pszStep;
        CReplacementFile::ForceNamedFiles(bNamedFiles);
        CReplacementFile::SetStepHook(&KillAtStep);
        // If no step matches, save returns and the child exits with 0, which the parent reports as
        // false. A misspelled or skipped step thus fails the test instead of passing unnoticed.
        save();
        ::_exit(0);
    }
    int status = 0;
    // Waiting here means the parent looks at the folder only once the child is dead and reaped.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    // A crash by another signal, such as SIGSEGV, doesn't count as the intended kill.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct KillCase
{
    const char* step;
    bool bNamedFiles;
    bool bLeavesAName; // until the next write of the target
};

// Unnamed files show an extra name only when killed at "linked"; named ones already do from
// "created" on.
const KillCase kKillCases[] = {
    {"created", false, false}, {"written", false, false}, {"linked", false, true},
    {"created", true, true},   {"written", true, true},
};

std::string CaseName(const KillCase& c)
{
    return std::string(c.step) + (c.bNamedFiles ? " with named files" : " with unnamed files");
}

class ReplacementFileTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These settings are static and outlive a test. Resetting them here also covers a failed
        // ASSERT, which leaves the test body early.
        CReplacementFile::ForceNamedFiles(false);
        CReplacementFile::SetStepHook(nullptr);
    }
};

TEST_F(ReplacementFileTest, ASaveKilledAnywhereLeavesOnlyTheTarget)
{
    for (const KillCase& c : kKillCases) {
        const std::string folder = AfxTestFreshFolder("killed-save");
        const std::string target = folder + "/track.gpx";
        AfxTestWriteFile(target, "old content");
        const std::string big(1 << 20, 'x');
        auto save = [&]() {
            DWORD dwError = 0;
            ReplaceFileContents(
                AfxUtf8ToString(target),
                [&](const CString& strTemporary) {
                    AfxTestWriteFile(AfxStringToUtf8(strTemporary), big);
                    // In a "written" case the child dies before the writer can return true to
                    // ReplaceFileContents.
                    KillAtStep("written");
                    return true;
                },
                dwError);
        };
        ASSERT_TRUE(KilledInside(save, c.step, c.bNamedFiles)) << CaseName(c);
        EXPECT_EQ(AfxTestReadFile(target), "old content") << CaseName(c);
        // The target itself is one name, so a count above 1 means the killed child left something.
        EXPECT_EQ(Names(folder).size() > 1, c.bLeavesAName) << CaseName(c);

        // The child's choice of mode died with it, so the parent selects the same mode for the
        // write that has to clear the leftover.
        CReplacementFile::ForceNamedFiles(c.bNamedFiles);
        DWORD dwError = 0;
        ASSERT_EQ(ReplaceFileContents(
                      AfxUtf8ToString(target),
                      [](const CString& strTemporary) {
                          AfxTestWriteFile(AfxStringToUtf8(strTemporary), "new content");
                          return true;
                      },
                      dwError),
                  EFileReplaceResult::Replaced)
            << CaseName(c);
        EXPECT_EQ(AfxTestReadFile(target), "new content") << CaseName(c);
        EXPECT_EQ(Names(folder), std::set<std::string>{"track.gpx"}) << CaseName(c);
    }
}

TEST_F(ReplacementFileTest, ASettingsWriteKilledAnywhereLeavesOnlyTheSettings)
{
    const SettingsStore::KeyRef key{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel", u"K"}};
    // Returns the first nonzero error, or the result of SetValue; ERROR_SUCCESS is 0, so success
    // of CreateKey falls through.
    auto setValue = [&](SettingsStore& store, const std::u16string& text) {
        bool bCreated = false;
        if (const LONG nError = store.CreateKey({SettingsStore::Root::CurrentUser, {}}, key.path, &bCreated))
            return nError;
        // The size is in bytes and includes the terminator: "before" gives (6 + 1) * 2 = 14. The
        // check further down relies on that terminator when it reads the data back as a string.
        return store.SetValue(key, u"Value", REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              (text.size() + 1) * sizeof(char16_t));
    };
    for (const KillCase& c : kKillCases) {
        // Comparing with a std::string compares the text, not the pointers. Three of the five
        // cases remain.
        if (c.step == std::string("written"))
            continue; // the store writes in one step of its own
        const std::string folder = AfxTestFreshFolder("killed-settings");
        {
            // The inner scope destroys this store before the folder is listed and before a child
            // opens its own.
            SettingsStore store(folder);
            ASSERT_EQ(setValue(store, u"before"), ERROR_SUCCESS);
        }
        // The baseline is whatever files the store made, so the test needn't know their names.
        const std::set<std::string> files = Names(folder);
        // Saved with the write, or later with the other writes of its event.
        for (bool bDeferred : {false, true}) {
            ASSERT_TRUE(KilledInside(
                [&]() {
                    SettingsStore store(folder);
                    // This scheduler does nothing when called, so the deferred round depends on
                    // the explicit Flush below.
                    if (bDeferred)
                        store.SetSaveScheduler([] {});
                    setValue(store, u"lost");
                    store.Flush();
                },
                c.step, c.bNamedFiles))
                << CaseName(c) << bDeferred;
            EXPECT_EQ(Names(folder).size() > files.size(), c.bLeavesAName) << CaseName(c) << bDeferred;
            // Without this removal the first round's leftover would still be counted in the second
            // round's comparison with the baseline.
            if (c.bLeavesAName) {
                for (const std::string& name : Names(folder)) {
                    if (!files.count(name))
                        fs::remove(folder + "/" + name);
                }
            }
        }

        CReplacementFile::ForceNamedFiles(c.bNamedFiles);
        // A newly opened store has to take the value from the folder, so reading "before" shows
        // that neither killed round replaced it.
        SettingsStore store(folder);
        SettingsStore::Value value;
        ASSERT_EQ(store.QueryValue(key, u"Value", &value), ERROR_SUCCESS) << CaseName(c);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value.data.data())), u"before") << CaseName(c);
        ASSERT_EQ(setValue(store, u"after"), ERROR_SUCCESS) << CaseName(c);
        EXPECT_EQ(Names(folder), files) << CaseName(c);
    }
}

TEST_F(ReplacementFileTest, LeftoversOfARunningWriterOrOfAnotherFileStay)
{
    const std::string folder = AfxTestFreshFolder("leftovers");
    const std::string target = folder + "/data.gpx";
    AfxTestWriteFile(target, "old");
    // The parent process is alive while the test runs, so this name carries the id of a running
    // process.
    const std::string running = "data.gpx." + std::to_string(::getppid()) + ".0000abcd.tmp";
    // The id is far above any that Linux hands out, so what sets this file apart is that it
    // belongs to another target.
    const std::string other = "other.gpx.999999999.0000abcd.tmp";
    // Shares the target's prefix and the ".tmp" ending, but has "notours" where the other two
    // names have eight hex digits.
    const std::string notOurs = "data.gpx.12.notours.tmp";
    for (const std::string& name : {running, other, notOurs})
        AfxTestWriteFile(folder + "/" + name, "kept");
    // Named mode makes the replacement put a temporary name of its own beside these three, and
    // that one must be gone at the end.
    CReplacementFile::ForceNamedFiles(true);
    DWORD dwError = 0;
    ASSERT_EQ(ReplaceFileContents(
                  AfxUtf8ToString(target),
                  [](const CString& strTemporary) {
                      AfxTestWriteFile(AfxStringToUtf8(strTemporary), "new");
                      return true;
                  },
                  dwError),
              EFileReplaceResult::Replaced);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"data.gpx", running, other, notOurs}));
}

TEST_F(ReplacementFileTest, NamedFilesReplaceAsUnnamedOnesDo)
{
    for (bool bNamed : {false, true}) {
        CReplacementFile::ForceNamedFiles(bNamed);
        const std::string folder = AfxTestFreshFolder("replace");
        AfxTestWriteFile(folder + "/plain", "x");
        // Owner-only read and write is set explicitly, so a replacement that merely took the usual
        // default mode for new files would normally differ from it.
        fs::permissions(folder + "/plain", fs::perms::owner_read | fs::perms::owner_write);
        AfxTestWriteFile(folder + "/data.gpx", "old");
        fs::permissions(folder + "/data.gpx", fs::perms::owner_read | fs::perms::owner_write);
        DWORD dwError = 0;
        // The first target exists and the second doesn't; both must report Replaced.
        for (const char* name : {"data.gpx", "new.gpx"})
            ASSERT_EQ(ReplaceFileContents(
                          AfxUtf8ToString(folder + "/" + name),
                          [](const CString& strTemporary) {
                              AfxTestWriteFile(AfxStringToUtf8(strTemporary), "new");
                              return true;
                          },
                          dwError),
                      EFileReplaceResult::Replaced)
                << name << (bNamed ? " named" : " unnamed");
        EXPECT_EQ(AfxTestReadFile(folder + "/data.gpx"), "new");
        // "plain" is never replaced, so it serves as the reference for the mode.
        EXPECT_EQ(fs::status(folder + "/data.gpx").permissions(), fs::status(folder + "/plain").permissions())
            << "the replaced file keeps its mode";
        EXPECT_EQ(Names(folder), (std::set<std::string>{"data.gpx", "new.gpx", "plain"}));
    }
}

} // namespace
