/*
 * Gives a fuzzing process its own temporary folder, points the home, XDG and temporary directories
 * into it, and starts Qt without a display. FuzzSetUp has to come first, because FuzzFolder and
 * FuzzWriteFile use the folder name it stores; repeated calls return at once.
 */
#include "FuzzSupport.h"

#include "foundation/Errors.h"

#include <QApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string g_folder;

} // namespace

void FuzzSetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    // Registered after g_folder was constructed, so it runs before g_folder is destroyed. The
    // error_code overload reports a failed removal without throwing during exit.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    for (const auto& [variable, folder] : {std::pair<const char*, const char*>{"HOME", "home"},
                                           {"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_RUNTIME_DIR", "runtime"},
                                           {"TMPDIR", "tmp"}}) {
        const std::string path = g_folder + "/" + folder;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        setenv(variable, path.c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C", 1);
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "quorvel-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    // On Unix the QApplication constructor sets the locale from the environment, so the C locale
    // is set after it.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    SetErrorReportPresenter([](const CString&, const CString&) { return false; });
}

const std::string& FuzzFolder()
{
    return g_folder;
}

std::string FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = g_folder + "/" + name;
    // Truncating lets one name serve input after input; the stream closes with the statement,
    // before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

CString FuzzText(const uint8_t* data, size_t size)
{
    return AfxUtf8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
}
