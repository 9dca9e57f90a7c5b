// ZIP extraction over libzip into a hidden folder renamed into place at the end, and the
// link-free listing of a folder's files.

#include "zip/ZipExtract.h"

#include "afx/AfxConv.h"
#include "win/WinModule.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libzip, and the crypto library it brings along, are opened with the first archive rather
// than at start-up: most runs never meet one.
struct ZipCalls
{
    // decltype leaves its operand unevaluated, so these members take their signatures from zip.h
    // without linking the program to libzip. Calls go through Zip(), not through the global zip_
    // functions.
    decltype(&::zip_compression_method_supported) compression_method_supported = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_get_external_attributes) file_get_external_attributes = nullptr;
    decltype(&::zip_file_strerror) file_strerror = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_get_error) get_error = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    // True once the library is open and the whole table above is filled. While it is false some
    // pointers may still be null, so it has to be tested before a call is made through the table.
    bool bLoaded = false;
};

// Opened once and kept to the process's end.
const ZipCalls& Zip()
{
    // The static's initializer runs once, on the first call, even when several threads arrive
    // together. The && chain stops at the first function not found, which leaves bLoaded false and
    // the later pointers null.
    static const ZipCalls s_calls = [] {
        ZipCalls calls;
        if (void* pLibrary = AfxOpenLibrary(kAfxZipLibrary))
            calls.bLoaded =
                AfxFindFunction(pLibrary, "zip_compression_method_supported", calls.compression_method_supported) &&
                AfxFindFunction(pLibrary, "zip_discard", calls.discard) &&
                AfxFindFunction(pLibrary, "zip_error_fini", calls.error_fini) &&
                AfxFindFunction(pLibrary, "zip_error_init_with_code", calls.error_init_with_code) &&
                AfxFindFunction(pLibrary, "zip_error_strerror", calls.error_strerror) &&
                AfxFindFunction(pLibrary, "zip_fclose", calls.fclose) &&
                AfxFindFunction(pLibrary, "zip_file_get_external_attributes", calls.file_get_external_attributes) &&
                AfxFindFunction(pLibrary, "zip_file_strerror", calls.file_strerror) &&
                AfxFindFunction(pLibrary, "zip_fopen_index", calls.fopen_index) &&
                AfxFindFunction(pLibrary, "zip_fread", calls.fread) &&
                AfxFindFunction(pLibrary, "zip_get_error", calls.get_error) &&
                AfxFindFunction(pLibrary, "zip_get_num_entries", calls.get_num_entries) &&
                AfxFindFunction(pLibrary, "zip_open", calls.open) &&
                AfxFindFunction(pLibrary, "zip_stat_index", calls.stat_index) &&
                AfxFindFunction(pLibrary, "zip_stat_init", calls.stat_init);
        return calls;
    }();
    return s_calls;
}

// Deeper names are refused: removing a failed extraction holds one descriptor per level.
constexpr size_t kMaxFolderDepth = 64;
constexpr size_t kCopyBufferSize = 64 * 1024;
constexpr zip_uint8_t kOpsysMacOS = 0x13;

// Sole owner of a descriptor, with -1 standing for none. A failed open can be wrapped directly:
// the destructor then calls nothing, so errno still holds the reason when the caller reads it.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        // Swapping hands the old descriptor to the source object, whose destructor closes it.
        // WriteEntry relies on this to let go of the parent folder while it steps down a level.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Owns the open archive until the extraction returns. It ends with discard, which frees the
// archive without writing anything back to it.
class ZipHandle
{
public:
    explicit ZipHandle(zip_t* archive) : m_archive(archive) {}
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;
    ~ZipHandle()
    {
        if (m_archive)
            Zip().discard(m_archive);
    }
    zip_t* Get() const { return m_archive; }

private:
    zip_t* m_archive;
};

CString SystemReason(int nErrno)
{
    return AfxUtf8ToString(std::strerror(nErrno));
}

// One entry as it will be written: its parts below the extraction folder.
struct PlannedEntry
{
    // The position in the archive's directory, kept so that CopyContents can open this very entry
    // without looking it up by name.
    zip_uint64_t index;
    CString strName; // as the archive writes it, for messages
    std::vector<std::string> parts;
    bool bFolder;
};

// Joins the first count parts with slashes: {"a", "b", "c"} with a count of 2 gives "a/b".
// PlanEntries compares paths in this form, so "a\b" and "a/b" count as the same name.
std::string JoinParts(const std::vector<std::string>& parts, size_t count)
{
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            joined += '/';
        joined += parts[i];
    }
    return joined;
}

// True when the entry has to be refused, with bLink telling a symbolic link from other special
// kinds such as devices. A folder mode sets bFolder and is accepted; bFolder is otherwise left
// alone, so a trailing slash found earlier still counts.
bool IsLinkOrSpecial(zip_t* archive, zip_uint64_t index, bool& bLink, bool& bFolder)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    bLink = false;
    if (Zip().file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    // The upper half of the attributes is read as a Unix mode for these two systems alone; entries
    // from others are judged by their names.
    if (opsys != ZIP_OPSYS_UNIX && opsys != kOpsysMacOS)
        return false;
    // The mode sits in the upper 16 bits. Attributes of 0xA1FF0000 give 0xA1FF, and masking with
    // S_IFMT leaves 0xA000, which is S_IFLNK. A type of 0 means that no kind was recorded, and the
    // entry passes as an ordinary one.
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    if (type == 0 || type == S_IFREG)
        return false;
    if (type == S_IFDIR) {
        bFolder = true;
        return false;
    }
    bLink = type == S_IFLNK;
    return true;
}

// The reason an entry's name cannot be written below the folder, or empty when it can.
CString CheckEntryName(std::string name, std::vector<std::string>& parts, bool& bFolder)
{
    // Backslashes become slashes before any test, so that "maps\..\x" is split into parts and
    // refused for its ".." just as "maps/../x" is.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() == '/')
        return _T("has an absolute path");
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return _T("names a drive");
    // One trailing slash marks a folder and is taken off, since the loop below would otherwise see
    // an empty last part. "a/b/" becomes the folder {"a", "b"}, while "a//" still ends in an empty
    // part and is refused.
    if (!name.empty() && name.back() == '/') {
        bFolder = true;
        name.pop_back();
    }
    parts.clear();
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty name ends here too, as its one part is empty. Parts that pass contain no slash,
        // so each names something directly inside the folder it is opened from.
        if (part.empty() || part == "." || part == "..")
            return _T("has an empty, \".\" or \"..\" part in its path");
        parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // The count includes the last part: a file with 64 parts lies 63 folders deep and is accepted,
    // one with 65 is refused.
    if (parts.size() > kMaxFolderDepth)
        return _T("lies too many folders deep");
    return CString();
}

CString EntryRefusal(const CString& strArchive, const CString& strEntry, const CString& strReason)
{
    CString strError;
    strError.Format(_T("The archive %s was not extracted: its entry \"%s\" %s."), strArchive, strEntry, strReason);
    return strError;
}

// Checks the whole directory of the archive before anything is created on disk, so a refused entry
// costs no clean-up. On success planned holds the entries in archive order; on failure strError
// names the first entry at fault or the read error.
bool PlanEntries(zip_t* archive, const CString& strArchive, const ZipExtractLimits& limits,
                 std::vector<PlannedEntry>& planned, CString& strError)
{
    const zip_int64_t nEntries = Zip().get_num_entries(archive, 0);
    if (nEntries < 0 || static_cast<ULONGLONG>(nEntries) > limits.nMaxEntries) {
        strError.Format(_T("The archive %s was not extracted: it holds %I64d entries, more than %I64u."), strArchive,
                        static_cast<LONGLONG>(nEntries), limits.nMaxEntries);
        return false;
    }
    // Paths claimed by files and paths needed as folders are gathered separately, because a clash
    // between them can show up in either order and is settled after the loop.
    std::set<std::string> files;
    std::set<std::string> folders;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(nEntries); ++i) {
        zip_stat_t stat;
        Zip().stat_init(&stat);
        if (Zip().stat_index(archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            strError.Format(_T("The archive %s could not be read: %S"), strArchive,
                            Zip().error_strerror(Zip().get_error(archive)));
            return false;
        }
        PlannedEntry entry{i, AfxUtf8ToString(stat.name), {}, false};
        // The tests below run only while strReason is empty, so the first reason found is the one
        // reported. When the name is refused, entry.parts may be incomplete and is not used.
        CString strReason = CheckEntryName(stat.name, entry.parts, entry.bFolder);
        bool bLink = false;
        if (strReason.IsEmpty() && IsLinkOrSpecial(archive, i, bLink, entry.bFolder))
            strReason = bLink ? _T("is a symbolic link") : _T("is neither a file nor a folder");
        if (strReason.IsEmpty() && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            strReason = _T("is encrypted");
        // Folders are exempt because their contents are never read.
        if (strReason.IsEmpty() && !entry.bFolder && (stat.valid & ZIP_STAT_COMP_METHOD) &&
            !Zip().compression_method_supported(stat.comp_method, 0))
            strReason = _T("is compressed by a method this program cannot read");
        if (strReason.IsEmpty()) {
            // Records the parents the path implies, listed in the archive or not: "a/b/c.txt" adds
            // "a" and "a/b". Repeated folders are harmless, whereas a repeated file path is
            // refused.
            for (size_t depth = 1; depth < entry.parts.size(); ++depth)
                folders.insert(JoinParts(entry.parts, depth));
            const std::string path = JoinParts(entry.parts, entry.parts.size());
            if (entry.bFolder)
                folders.insert(path);
            else if (!files.insert(path).second)
                strReason = _T("is in the archive twice");
        }
        if (!strReason.IsEmpty()) {
            strError = EntryRefusal(strArchive, entry.strName, strReason);
            return false;
        }
        planned.push_back(std::move(entry));
    }
    // This needs the complete folder set. With "a" as a file followed by "a/b.txt", the folder "a"
    // becomes known only after the file was accepted.
    for (const PlannedEntry& entry : planned) {
        if (!entry.bFolder && folders.count(JoinParts(entry.parts, entry.parts.size()))) {
            strError = EntryRefusal(strArchive, entry.strName, _T("is a file where another entry needs a folder"));
            return false;
        }
    }
    return true;
}

// The folder below parent, made when it is not there; never entered through a link.
FileDescriptor OpenOwnFolder(int parent, const std::string& name)
{
    // An existing folder is normal, since entries share parents. Whether the thing in the way
    // really is a folder is decided by the open below, which fails on a file or a link.
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
        return FileDescriptor();
    return FileDescriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Repeats until all bytes are out, as write may take fewer than asked and a signal may interrupt
// it. On false, errno still tells why.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes the planned entries one after another, sharing one copy buffer and one running byte
// total. It keeps references to the archive name, limits and error text, so those must outlive it.
// A failed call leaves its message in m_strError.
class Extraction
{
public:
    Extraction(zip_t* archive, const CString& strArchive, const ZipExtractLimits& limits, CString& strError)
        : m_archive(archive), m_strArchive(strArchive), m_limits(limits), m_strError(strError),
          m_buffer(kCopyBufferSize)
    {}

    // Walks down from root one part at a time, making folders as needed, with each step relative
    // to the descriptor of the one before. For {"a", "b", "c.txt"} it opens "a", then "b", and
    // creates "c.txt" there. root stays open and belongs to the caller.
    bool WriteEntry(int root, const PlannedEntry& entry)
    {
        FileDescriptor folder;
        int current = root;
        const size_t nFolders = entry.bFolder ? entry.parts.size() : entry.parts.size() - 1;
        for (size_t i = 0; i < nFolders; ++i) {
            FileDescriptor next = OpenOwnFolder(current, entry.parts[i]);
            if (!next.IsOpen())
                return WriteFailed(entry, errno);
            // After the swap, next holds the previous folder and closes it at the end of this
            // pass, so the walk keeps few descriptors open however deep it goes.
            folder = std::move(next);
            current = folder.Get();
        }
        if (entry.bFolder)
            return true;
        // O_EXCL makes an existing name an error instead of overwriting it. This also catches
        // names that PlanEntries saw as different but the file system treats as one, such as
        // "A.txt" and "a.txt" where case is ignored.
        FileDescriptor file(
            ::openat(current, entry.parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.IsOpen())
            return WriteFailed(entry, errno);
        return CopyContents(entry, file.Get());
    }

private:
    bool CopyContents(const PlannedEntry& entry, int fd)
    {
        zip_file_t* source = Zip().fopen_index(m_archive, entry.index, 0);
        if (!source)
            return ReadFailed(entry, Zip().error_strerror(Zip().get_error(m_archive)));
        // From here on failures break out of the loop rather than return, so that source is closed
        // on every path.
        bool bWritten = true;
        while (true) {
            const zip_int64_t nRead = Zip().fread(source, m_buffer.data(), m_buffer.size());
            if (nRead < 0) {
                // The reason has to be fetched before fclose, because the text belongs to source.
                bWritten = ReadFailed(entry, Zip().file_strerror(source));
                break;
            }
            if (nRead == 0)
                break;
            // Counts the bytes actually unpacked, over all entries so far, rather than the sizes
            // the archive declares. The test comes before the write: with a limit of 100000 and
            // full 65536-byte reads, the second brings the total to 131072 and is not written.
            // Exactly the limit is still accepted.
            m_nTotalBytes += static_cast<ULONGLONG>(nRead);
            if (m_nTotalBytes > m_limits.nMaxTotalBytes) {
                CString strReason;
                strReason.Format(_T("takes the unpacked contents past %I64u bytes"), m_limits.nMaxTotalBytes);
                m_strError = EntryRefusal(m_strArchive, entry.strName, strReason);
                bWritten = false;
                break;
            }
            if (!WriteAll(fd, m_buffer.data(), static_cast<size_t>(nRead))) {
                bWritten = WriteFailed(entry, errno);
                break;
            }
        }
        Zip().fclose(source);
        return bWritten;
    }

    // Returns false, like ReadFailed, so that callers can record the message and fail in one
    // statement. The errno value is passed in because the formatting calls could change it.
    bool WriteFailed(const PlannedEntry& entry, int nErrno)
    {
        m_strError.Format(_T("The entry \"%s\" of the archive %s could not be written: %s"), entry.strName,
                          m_strArchive, SystemReason(nErrno));
        return false;
    }

    bool ReadFailed(const PlannedEntry& entry, const char* pszReason)
    {
        m_strError.Format(_T("The entry \"%s\" of the archive %s could not be read: %S"), entry.strName, m_strArchive,
                          pszReason);
        return false;
    }

    zip_t* m_archive;
    const CString& m_strArchive;
    const ZipExtractLimits& m_limits;
    CString& m_strError;
    std::vector<char> m_buffer;
    ULONGLONG m_nTotalBytes = 0;
};

// Names in byte order without "." and "..", or an empty list when the folder cannot be read. They
// are collected before the caller acts, so RemoveTree does not delete from a folder while it is
// being read.
std::vector<std::string> FolderEntryNames(int fd)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
    // usable. The two share a read position: a second listing through the same fd would start
    // where the first ended.
    const int copy = ::dup(fd);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Depth is bounded by the extraction's own folders.
void RemoveTree(int parent, const std::string& name)
{
    // A link is not opened, so nothing behind it is removed. Errors are passed over throughout:
    // whatever cannot be deleted stays, and its folder with it.
    FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.IsOpen()) {
        for (const std::string& child : FolderEntryNames(folder.Get())) {
            struct stat info
            {};
            if (::fstatat(folder.Get(), child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                RemoveTree(folder.Get(), child);
            else
                ::unlinkat(folder.Get(), child.c_str(), 0);
        }
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A hidden name beside the final one that no earlier extraction is taken for.
bool MakeWorkFolder(int parent, const std::string& finalName, std::string& workName, int& nErrno)
{
    // At most 64 bytes of the final name are used, which keeps the work name within 1 + 64 + 11 +
    // 8 = 84 bytes. The cut may fall inside a UTF-8 character, so trailing continuation bytes go
    // first and then the lead byte before them. A complete non-ASCII character at the end is
    // dropped as well, which does not matter in a temporary name.
    std::string stem = finalName.substr(0, 64);
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
        stem.pop_back();
    if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80))
        stem.pop_back();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(random()));
        workName = "." + stem + ".unpacking-" + suffix;
        // mkdirat fails on an existing name, so success means the folder is newly made by this
        // call. Only a name already taken is worth another random suffix; other errors end the
        // search at once.
        if (::mkdirat(parent, workName.c_str(), 0777) == 0)
            return true;
        if (errno != EEXIST) {
            nErrno = errno;
            return false;
        }
    }
    nErrno = EEXIST;
    return false;
}

bool MoveIntoPlace(int parent, const std::string& from, const std::string& to)
{
    // Refuses in a single step when the target exists. EINVAL and ENOSYS mean that the flag or the
    // call is not supported and lead to the fallback; other errors are final, with errno left for
    // the caller.
    if (::renameat2(parent, from.c_str(), parent, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace form: rename itself still refuses anything but
    // an empty folder in the way.
    struct stat info
    {};
    if (::fstatat(parent, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // fstatat succeeded and set no error, so errno is set by hand for the message
        // FolderFailure builds.
        errno = EEXIST;
        return false;
    }
    return ::renameat(parent, from.c_str(), parent, to.c_str()) == 0;
}

CString FolderFailure(const CString& strFolder, int nErrno)
{
    CString strError;
    // Different calls report an occupied name differently: mkdirat gives EEXIST, while renaming a
    // folder onto a filled folder can give ENOTEMPTY and onto a file ENOTDIR.
    if (nErrno == EEXIST || nErrno == ENOTEMPTY || nErrno == ENOTDIR)
        strError.Format(_T("The folder %s could not be created: a file, folder or link of that name is in the way."),
                        strFolder);
    else
        strError.Format(_T("The folder %s could not be created: %s"), strFolder, SystemReason(nErrno));
    return strError;
}

// Splits into parent and last name, ignoring trailing slashes: "/data/maps/" gives "/data" and
// "maps", "/maps" gives "/" and "maps", and a bare "maps" gives "." and "maps".
std::pair<std::string, std::string> SplitFolder(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return {".", trimmed};
    return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

// Appends the regular files below folder, depth first and in name order within each folder. Links
// and special files are left out, and folders or entries that cannot be read are skipped without
// an error.
void ListFiles(const std::string& folder, std::vector<CString>& files)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen())
        return;
    std::vector<std::pair<std::string, bool>> entries;
    for (const std::string& name : FolderEntryNames(fd.Get())) {
        struct stat info
        {};
        if (::fstatat(fd.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
            entries.emplace_back(name, S_ISDIR(info.st_mode));
    }
    // Closes the folder before going deeper, so the number of open descriptors does not grow with
    // the depth. This is why the kinds were gathered into entries first.
    fd = FileDescriptor();
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const auto& [name, bFolder] : entries) {
        if (bFolder)
            ListFiles(prefix + name, files);
        else
            files.push_back(AfxUtf8ToString(prefix + name));
    }
}

} // namespace

// Checks the archive, unpacks into a work folder beside the target and renames that into place, so
// strFolder appears complete or not at all. The target must not exist yet and its parent must. On
// false, strError holds the message and removal of the work folder has been attempted.
bool ZipExtractToFolder(const CString& strArchive, const CString& strFolder, CString& strError,
                        const ZipExtractLimits& limits)
{
    if (!Zip().bLoaded) {
        strError.Format(_T("The archive %s could not be opened: the zip library is not available."), strArchive);
        return false;
    }
    int nZipError = 0;
    ZipHandle archive(Zip().open(AfxStringToUtf8(strArchive).c_str(), ZIP_RDONLY, &nZipError));
    if (!archive.Get()) {
        zip_error_t error;
        // The error object owns the text that error_strerror returns, so the message is formatted
        // before error_fini.
        Zip().error_init_with_code(&error, nZipError);
        strError.Format(_T("The archive %s could not be opened: %S"), strArchive, Zip().error_strerror(&error));
        Zip().error_fini(&error);
        return false;
    }
    std::vector<PlannedEntry> planned;
    if (!PlanEntries(archive.Get(), strArchive, limits, planned, strError))
        return false;

    const auto [parentPath, finalName] = SplitFolder(AfxStringToUtf8(strFolder));
    // Creating, renaming and removing the work folder all go through this descriptor, so they stay
    // in the same parent even if its path changes meanwhile. The parent itself may be reached
    // through a link.
    FileDescriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.IsOpen()) {
        strError = FolderFailure(strFolder, errno);
        return false;
    }
    struct stat info
    {};
    // Spares the unpacking when the target is already there, a dangling link included. It may
    // still appear during the extraction, which is why MoveIntoPlace refuses an occupied name
    // again.
    if (::fstatat(parent.Get(), finalName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        strError = FolderFailure(strFolder, EEXIST);
        return false;
    }
    std::string workName;
    int nErrno = 0;
    if (!MakeWorkFolder(parent.Get(), finalName, workName, nErrno)) {
        strError = FolderFailure(strFolder, nErrno);
        return false;
    }
    // The inner block closes the work folder's descriptor before the folder is renamed or removed.
    bool bDone = false;
    {
        FileDescriptor work(::openat(parent.Get(), workName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!work.IsOpen())
            strError = FolderFailure(strFolder, errno);
        else {
            Extraction extraction(archive.Get(), strArchive, limits, strError);
            // all_of stops at the first entry that fails, so strError keeps that entry's message.
            // An archive without entries counts as done and yields an empty folder.
            bDone = std::all_of(planned.begin(), planned.end(),
                                [&](const PlannedEntry& entry) { return extraction.WriteEntry(work.Get(), entry); });
        }
    }
    if (bDone && !MoveIntoPlace(parent.Get(), workName, finalName)) {
        strError = FolderFailure(strFolder, errno);
        bDone = false;
    }
    if (!bDone)
        RemoveTree(parent.Get(), workName);
    return bDone;
}

// lstat describes a link itself rather than its target, so a link to a folder is not taken for
// one. A path that cannot be examined also gives false.
bool ZipIsPlainFolder(const CString& strPath)
{
    struct stat info
    {};
    return ::lstat(AfxStringToUtf8(strPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Full paths that start with strFolder as given. An empty result can mean an empty folder as well
// as one that could not be opened.
std::vector<CString> ZipListFolderFiles(const CString& strFolder)
{
    std::vector<CString> files;
    ListFiles(AfxStringToUtf8(strFolder), files);
    return files;
}
