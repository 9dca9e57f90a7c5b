// The volume list over /proc/self/mounts, sysfs and the by-label links.
#include "win/WinVolumes.h"

#include "win/Registry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// Guards g_seam and g_testRoots. It is not recursive, so it must be free whenever the mount table
// or a seam is run.
std::mutex g_mutex;
AfxVolumeSeam g_seam;
std::vector<CString> g_testRoots;

// Blanks and other specials in the mount table and the label links are escaped.
std::string DecodeOctal(const std::string& text)
{
    // Turns "\040" into a blank. A backslash without three octal digits after it is copied
    // unchanged.
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string octal = text.substr(i + 1, 3);
            if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
                decoded += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// The by-label links use this form: "My\x20Disk" becomes "My Disk".
std::string DecodeHexEscapes(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i + 3 < text.size() && text.compare(i, 2, "\\x") == 0) {
            const std::string hex = text.substr(i + 2, 2);
            if (hex.size() == 2 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                decoded += static_cast<char>(std::stoi(hex, nullptr, 16));
                i += 3;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// Empty when the path doesn't resolve; callers take that as no such device.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool ReadsOne(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    return std::getline(file, text) && text == "1";
}

// A block device that sysfs calls removable, or one on a USB bus (units that report fixed
// media).
bool IsRemovableDevice(const std::string& device)
{
    // Entries such as proc or tmpfs have no device node and stop here.
    if (device.rfind("/dev/", 0) != 0)
        return false;
    // The table may name a link; sysfs knows the kernel's name, so a link to /dev/sdb1 must become
    // "sdb1".
    const std::string real = RealPath(device);
    if (real.empty())
        return false;
    const std::string name = real.substr(real.rfind('/') + 1);
    const std::string sys = RealPath("/sys/class/block/" + name);
    if (sys.empty())
        return false;
    // The resolved sysfs path runs through the buses the device hangs on, so a USB device shows a
    // "/usb" component.
    if (sys.find("/usb") != std::string::npos)
        return true;
    // A partition's removable flag lives with its disk.
    return ReadsOne(sys + "/removable") || ReadsOne(sys + "/../removable");
}

// Compares resolved paths, since the device and the label link may be different names for one
// node. Empty when there is no label.
std::string LabelOf(const std::string& device)
{
    const std::string real = RealPath(device);
    if (real.empty())
        return std::string();
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir)
        return std::string();
    std::string label;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (RealPath("/dev/disk/by-label/" + name) == real) {
            label = DecodeHexEscapes(name);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

// Reads a list split at semicolons: "/mnt/usb; /data/" gives "/mnt/usb/" and "/data/". Entries
// that don't begin with a slash are dropped, and a missing key or value gives an empty list.
std::vector<CString> SettingsRoots()
{
    std::vector<CString> roots;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\Removable Media", 0, KEY_READ, &hKey) !=
        ERROR_SUCCESS)
        return roots;
    WCHAR buffer[4096] = {};
    DWORD nType = 0;
    // Counted in bytes and one character short of the zeroed buffer, so the text is terminated
    // even if the value was stored without a terminator.
    DWORD nSize = sizeof(buffer) - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, u"Roots", nullptr, &nType, reinterpret_cast<LPBYTE>(buffer), &nSize) == ERROR_SUCCESS &&
        nType == REG_SZ) {
        CString strAll(buffer);
        int nStart = 0;
        while (nStart <= strAll.GetLength()) {
            int nEnd = strAll.Find(u';', nStart);
            if (nEnd < 0)
                nEnd = strAll.GetLength();
            CString strRoot = strAll.Mid(nStart, nEnd - nStart);
            strRoot.Trim();
            if (!strRoot.IsEmpty() && strRoot[0] == u'/') {
                if (strRoot.Right(1) != u"/")
                    strRoot += u"/";
                roots.push_back(strRoot);
            }
            nStart = nEnd + 1;
        }
    }
    RegCloseKey(hKey);
    return roots;
}

bool IsDirectory(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Roots carry a trailing slash so that prefix tests respect whole components: "/media/" must not
// match "/media2/".
CString WithSlash(const CString& strPath)
{
    return strPath.Right(1) == u"/" ? strPath : strPath + u"/";
}

std::vector<AfxVolume> MountTable()
{
    std::vector<AfxVolume> volumes;
    std::ifstream file("/proc/self/mounts");
    std::string line;
    while (std::getline(file, line)) {
        // Split on blanks before decoding; the other way round, a blank inside a mount path would
        // cut the field short.
        std::istringstream fields(line);
        std::string device;
        std::string mount;
        if (!(fields >> device >> mount))
            continue;
        device = DecodeOctal(device);
        AfxVolume volume;
        volume.strRoot = WithSlash(AfxUtf8ToString(DecodeOctal(mount)));
        // The root test comes first, which spares the sysfs lookups for mounts it already settles.
        volume.bRemovable = AfxIsUnderRemovableRoot(volume.strRoot) || IsRemovableDevice(device);
        std::string label = LabelOf(device);
        // Without a label the mount folder's last component serves: "/media/STICK" gives "STICK",
        // while "/" gives an empty label.
        if (label.empty()) {
            std::string folder = DecodeOctal(mount);
            label = folder.substr(folder.rfind('/') + 1);
        }
        volume.strLabel = AfxUtf8ToString(label);
        volumes.push_back(volume);
    }
    // A folder directly under a root the user named counts as a removable volume.
    for (const CString& strRoot : SettingsRoots()) {
        const std::string root = AfxStringToUtf8(strRoot);
        DIR* dir = ::opendir(root.c_str());
        if (!dir)
            continue;
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && IsDirectory(root + name))
                names.push_back(name);
        }
        ::closedir(dir);
        // readdir has no fixed order; sorting keeps the list steady between calls.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const CString strFolder = AfxUtf8ToString(root + name + "/");
            // A folder that is itself a mount point is already in the list and keeps that entry.
            const bool bListed =
                std::any_of(volumes.begin(), volumes.end(), [&](const AfxVolume& v) { return v.strRoot == strFolder; });
            if (!bListed)
                volumes.push_back(AfxVolume{strFolder, AfxUtf8ToString(name), true});
        }
    }
    return volumes;
}

// One component matched without regard to case in the folder; empty when none is there.
std::string FindNoCase(const std::string& folder, const std::string& name)
{
    struct stat info
    {};
    // An exact spelling wins over other case variants in the same folder, and lstat lets a
    // dangling link count as present.
    if (::lstat((folder + name).c_str(), &info) == 0)
        return name;
    const CString strWanted = AfxUtf8ToString(name);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        // With several variants and no exact one, the first that readdir yields is taken.
        if (strWanted.CompareNoCase(AfxUtf8ToString(entry->d_name)) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// "*.jpg" matches "IMG.JPG". A '?' or a second star is compared as an ordinary character.
bool MatchesNoCase(const CString& strName, const CString& strPattern)
{
    // Only the patterns the receivers use: "*" followed by a literal tail, or a literal.
    if (strPattern == u"*")
        return true;
    if (strPattern.Left(1) == u"*") {
        const CString strTail = strPattern.Mid(1);
        return strName.GetLength() >= strTail.GetLength() &&
               strName.Right(strTail.GetLength()).CompareNoCase(strTail) == 0;
    }
    return strName.CompareNoCase(strPattern) == 0;
}

} // namespace

std::vector<AfxVolume> AfxListVolumes()
{
    // The seam is copied under the lock and called outside it, because MountTable, through
    // AfxGetRemovableRoots, takes the same mutex and would deadlock.
    AfxVolumeSeam seam;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        seam = g_seam;
    }
    return seam ? seam() : MountTable();
}

std::vector<CString> AfxRemovableMediaMounts()
{
    std::vector<CString> mounts;
    for (const AfxVolume& volume : AfxListVolumes()) {
        if (volume.bRemovable) {
            CString strRoot = volume.strRoot;
            // The length test keeps "/" from becoming an empty path.
            if (strRoot.GetLength() > 1 && strRoot.Right(1) == u"/")
                strRoot.Truncate(strRoot.GetLength() - 1);
            mounts.push_back(strRoot);
        }
    }
    return mounts;
}

// The sources are tried in order and not merged: roots set by AfxSetRemovableRoots, then the
// settings, then the two default folders.
std::vector<CString> AfxGetRemovableRoots()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_testRoots.empty())
            return g_testRoots;
    }
    std::vector<CString> roots = SettingsRoots();
    if (roots.empty())
        roots = {CString(u"/media/"), CString(u"/run/media/")};
    return roots;
}

// An empty list lifts the override and brings the settings back.
void AfxSetRemovableRoots(const std::vector<CString>& roots)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_testRoots = roots;
}

// Compares with case and as plain text: "/media/STICK" is under "/media/", but "/media" without
// its slash is not.
bool AfxIsUnderRemovableRoot(const CString& strPath)
{
    for (const CString& strRoot : AfxGetRemovableRoots()) {
        // An empty root would be a prefix of any path, so it is skipped.
        if (!strRoot.IsEmpty() && strPath.Left(strRoot.GetLength()) == strRoot)
            return true;
    }
    return false;
}

// The swap leaves the former seam in the parameter, so the caller can put it back later. An empty
// seam returns to the mount table.
AfxVolumeSeam AfxSetVolumeSeam(AfxVolumeSeam seam)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::swap(g_seam, seam);
    return seam;
}

// Joins a relative path to the root using the spelling found on disk: "DCIM\a.jpg" under
// "/media/STICK" becomes "/media/STICK/dcim/A.JPG" if those are the names there. An empty result
// means the path was refused, not that the file is missing.
CString AfxResolvePathNoCase(const CString& strRoot, const CString& strRelative)
{
    CString strPath = strRelative;
    // Done before the tests below, so a leading backslash is refused like a leading slash.
    strPath.Replace(u'\\', u'/');
    if (strPath.Left(1) == u"/" || (strPath.GetLength() >= 2 && strPath[1] == u':'))
        return CString();
    std::string current = AfxStringToUtf8(WithSlash(strRoot));
    std::vector<std::string> parts;
    std::string text = AfxStringToUtf8(strPath);
    size_t nStart = 0;
    while (nStart <= text.size()) {
        size_t nEnd = text.find('/', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        std::string part = text.substr(nStart, nEnd - nStart);
        // Refused wherever it stands, even in "a/../b", which would stay below the root.
        if (part == "..")
            return CString();
        // Doubled slashes and "." vanish: "a//./b" leaves "a" and "b".
        if (!part.empty() && part != ".")
            parts.push_back(part);
        nStart = nEnd + 1;
    }
    // After the first component that isn't found, the rest keep the caller's spelling without
    // further lookups, so the result may name a file yet to be created.
    bool bMissing = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string found = bMissing ? std::string() : FindNoCase(current, parts[i]);
        if (found.empty()) {
            bMissing = true;
            found = parts[i];
        }
        current += found;
        if (i + 1 < parts.size())
            current += '/';
    }
    // With no components left the answer is the root itself, without the slash WithSlash added; a
    // bare "/" stays.
    if (parts.empty() && current.size() > 1)
        current.pop_back();
    return AfxUtf8ToString(current);
}

// Gives full paths in readdir order, from this folder alone; a folder that can't be opened gives
// an empty list.
std::vector<CString> AfxFindFilesNoCase(const CString& strFolder, const CString& strPattern)
{
    std::vector<CString> files;
    const std::string folder = AfxStringToUtf8(WithSlash(strFolder));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info
        {};
        // stat follows links, so a link to a regular file is listed and a dangling one is not.
        if (name == "." || name == ".." || ::stat((folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (MatchesNoCase(AfxUtf8ToString(name), strPattern))
            files.push_back(AfxUtf8ToString(folder + name));
    }
    ::closedir(dir);
    return files;
}
