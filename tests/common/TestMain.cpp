// The one main of every test executable: a headless QApplication, a private home for
// settings, data, caches and temporary files, and the "C" locale for numbers.

#include "common/TestSupport.h"
#include "fileformats/WaypointGPXWriter.h"
#include "win/WinLargeMemory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

extern std::string g_testTempDir;

namespace {

std::string MakeTempHome()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

void PointHomeAt(const std::string& root)
{
    // A child started by a test shares the parent's home so both see one settings store.
    const char* inherited = std::getenv("QUORVEL_TEST_HOME");
    g_testTempDir = inherited && *inherited ? inherited : root;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},  {"XDG_CONFIG_HOME", "config"},  {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
        {"TMPDIR", "tmp"}, {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, folder] : folders) {
        std::string path = g_testTempDir + "/" + folder;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        setenv(variable, path.c_str(), 1);
    }
    setenv("QUORVEL_TEST_HOME", g_testTempDir.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
}

} // namespace

int main(int argc, char** argv)
{
    bool child = std::getenv("QUORVEL_TEST_HOME") != nullptr;
    std::string root = child ? std::string() : MakeTempHome();
    PointHomeAt(root);

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C", 1);
    // As the program's own start does, for the tests of its memory.
    AfxLimitThreadsAddressSpace();
    QApplication app(argc, argv);
    // QApplication adopts the environment's locale; numbers in tests are always written with ".".
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    InstallWaypointGPXWriter();
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    if (!child) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    return result;
}
