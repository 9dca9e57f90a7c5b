// The shell's special folders as the user's XDG folders, and the executable's path.
#include "win/WinShell.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"
#include "win/WinFileInternal.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds each path as a UTF-8 string from the environment, the user database, user-dirs.dirs or
// /proc/self/exe, and turns it into wide text only in the two API functions at the end. An empty
// string from the executable's lookups means failure. SHGetFolderPathW picks a lookup by folder
// number, checks the length, makes the folder if asked and then fills the caller's buffer. The XDG
// variables are read again on every call, while the executable's path is kept once it has been
// read.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && IsAbsolute(home))
        return home;
    // Holds the strings that entry points to, so the home path must be copied out before this
    // function returns.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// The XDG base folders take only absolute values; anything else means the default.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && IsAbsolute(value))
        return value;
    return HomeFolder() + "/" + fallbackUnderHome;
}

// One value of user-dirs.dirs: a double-quoted text that may begin with $HOME.
bool ParseUserDir(const std::string& quoted, std::string& folder)
{
    if (quoted.empty() || quoted[0] != '"')
        return false;
    std::string value;
    size_t i = 1;
    for (; i < quoted.size() && quoted[i] != '"'; ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        value += quoted[i];
    }
    if (i == quoted.size())
        return false;
    const std::string home = "$HOME";
    // $HOME counts only as a whole first component: with home /home/u, "$HOME/Docs" becomes
    // /home/u/Docs, while "$HOMEX/Docs" stays as it is and fails the absolute check below.
    if (value.compare(0, home.size(), home) == 0 && (value.size() == home.size() || value[home.size()] == '/'))
        value = HomeFolder() + value.substr(home.size());
    if (!IsAbsolute(value))
        return false;
    folder = value;
    return true;
}

std::string DocumentsFolder()
{
    std::ifstream dirs(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::string line;
    std::string folder;
    // The first usable line wins and a malformed one is skipped. A missing file yields no lines
    // and so the default.
    while (std::getline(dirs, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, key.size(), key) == 0 &&
            ParseUserDir(line.substr(start + key.size()), folder))
            return folder;
    }
    return HomeFolder() + "/Documents";
}

std::string ReadExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path without an error, so a completely filled buffer may hold only
        // part of it: 4096 bytes returned means another try with 8192.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutablePath()
{
    // Asked for the folder of the program's pictures with every geocache log read, among
    // others: the program's file is read once, as it does not move while it runs.
    static const std::string path = ReadExecutablePath();
    // A failed first read leaves the static empty for good, so later calls read again, which also
    // sets errno for GetModuleFileNameW.
    return path.empty() ? ReadExecutablePath() : path;
}

std::string ExecutableFolder()
{
    std::string path = ExecutablePath();
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeFolders(const std::string& path)
{
    // The search starts at 1 to pass over the root's slash: "/a/b" makes "/a" and then, with no
    // slash left, "/a/b" itself.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            AfxSetLastErrorForPath(errno, prefix);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

HRESULT SHGetFolderPathW(void*, int nFolder, HANDLE, DWORD, LPWSTR pszPath)
{
    if (!pszPath)
        return E_INVALIDARG;
    std::string folder;
    // The flags share the argument with the folder number: 0x801a is CSIDL_APPDATA with
    // CSIDL_FLAG_CREATE.
    switch (nFolder & ~CSIDL_FLAG_MASK) {
    case CSIDL_LOCAL_APPDATA:
        folder = XdgFolder("XDG_DATA_HOME", ".local/share");
        break;
    case CSIDL_APPDATA:
        folder = XdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    case CSIDL_PERSONAL:
        folder = DocumentsFolder();
        break;
    case CSIDL_PROGRAM_FILES:
        folder = ExecutableFolder();
        break;
    default:
        return E_INVALIDARG;
    }
    if (folder.empty())
        return E_FAIL;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    CString text = AfxUtf8ToString(folder);
    // The length leaves out the terminator, so MAX_PATH - 1 is the longest that fits. Tested
    // before MakeFolders, so that no folder is made for a path that cannot be returned.
    if (text.GetLength() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (!IsFolder(folder) && (nFolder & CSIDL_FLAG_CREATE) && !MakeFolders(folder))
        return HRESULT_FROM_WIN32(GetLastError());
    AfxCopyToPathBuffer(text.View(), pszPath);
    return IsFolder(folder) ? S_OK : S_FALSE;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR lpFilename, DWORD nSize)
{
    std::string path = ExecutablePath();
    if (path.empty()) {
        AfxSetLastErrorFromErrno(errno);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    CString text = AfxUtf8ToString(path);
    DWORD length = static_cast<DWORD>(text.GetLength());
    // Strictly less, to leave room for the terminator: a path of 10 characters needs nSize 11.
    // With nSize 5 the caller gets 4 characters and the return value 5.
    if (length < nSize) {
        AfxCopyToPathBuffer(text.View(), lpFilename, nSize);
        return length;
    }
    AfxCopyToPathBuffer(text.View().substr(0, nSize - 1), lpFilename, nSize);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
