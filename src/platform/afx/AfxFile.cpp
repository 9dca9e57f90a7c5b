// MFC's file classes over POSIX file descriptors.
#include "afx/AfxFile.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"
#include "win/WinFileInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Binds each open file object to one POSIX descriptor kept in m_hFile, and turns errno failures
// into Windows error codes. Open checks the descriptor before storing it, and the other calls work
// on it until CloseDescriptor gives it up. The text layer reads ahead into a buffer, so the
// kernel's offset can run past the caller's position; writes, seeks and length changes first move
// it back. Folder searches hold no descriptor between calls: FindFile takes a sorted snapshot, and
// FindNextFile must run once before the getters describe an entry.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The access modes are values of a two-bit field, not separate flags, so they are compared after
// masking. The sharing field works the same way: 0x0030 is a mode of its own although its bits
// equal 0x0010 | 0x0020.
constexpr UINT kAccessMask = 0x0003;
constexpr UINT kShareMask = 0x0070;

HANDLE ToHandle(int fd)
{
    // Descriptor 0 becomes a null pointer here, so a null handle can be an open file. Test for a
    // closed file against hFileNull, not against null.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

int AccessFlags(UINT nOpenFlags)
{
    switch (nOpenFlags & kAccessMask) {
    case CFile::modeWrite:
        return O_WRONLY;
    case CFile::modeReadWrite:
        return O_RDWR;
    // The unnamed field value 3 also ends up here and opens for reading.
    default:
        return O_RDONLY;
    }
}

// The flock operation that stands for a sharing mode, or 0 for none.
int LockFor(UINT nOpenFlags)
{
    switch (nOpenFlags & kShareMask) {
    case CFile::shareDenyWrite:
        return LOCK_SH;
    case CFile::shareExclusive:
    case CFile::shareDenyRead:
        return LOCK_EX;
    // shareCompat (0x0000) and shareDenyNone (0x0040) take no lock, nor do the field's undefined
    // values.
    default:
        return 0;
    }
}

void FillError(CFileException* pError, DWORD code, LPCTSTR lpszFileName)
{
    // The thread's last error is set even when the caller passes no exception object, so a plain
    // FALSE from Open still leaves a reason behind.
    SetLastError(code);
    if (!pError)
        return;
    pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
    pError->m_lOsError = static_cast<LONG>(code);
    pError->m_strFileName = lpszFileName;
}

CString FullPath(LPCTSTR lpszFileName)
{
    TCHAR buffer[MAX_PATH];
    DWORD length = GetFullPathNameW(lpszFileName, MAX_PATH, buffer, nullptr);
    // A result of zero means failure, and one of MAX_PATH or more means the buffer was too small.
    // In both cases the name is kept as the caller gave it, so the result may be relative.
    return length > 0 && length < MAX_PATH ? CString(buffer, static_cast<int>(length)) : CString(lpszFileName);
}

CString NameOf(const CString& path)
{
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and the whole string is the name.
    return path.Mid(path.ReverseFind(u'/') + 1);
}

CString TitleOf(const CString& name)
{
    int dot = name.ReverseFind(u'.');
    // Only the last extension goes: "a.tar.gz" gives "a.tar".
    return dot < 0 ? name : name.Left(dot);
}

void FillStatus(const std::string& nativePath, const struct stat& st, CFileStatus& rStatus)
{
    rStatus.m_ctime = CTime(st.st_ctim.tv_sec);
    rStatus.m_atime = CTime(st.st_atim.tv_sec);
    rStatus.m_mtime = CTime(st.st_mtim.tv_sec);
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    // The mask keeps the six bits from readOnly (0x01) to archive (0x20), the ones the Attribute
    // enum names; the field is only a byte wide.
    rStatus.m_attribute = static_cast<BYTE>(AfxAttributesOf(nativePath, st) & 0x3F);
}

// Windows' wildcard meaning: "?" is one character, "*" any run, case is ignored, and a
// final ".*" also matches a name without an extension.
char16_t Folded(char16_t c)
{
    // Only A to Z are folded. Other letters, accented ones included, must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Matches without recursion by remembering the latest "*" and the place in the name where its run
// ends. On a mismatch that run grows by one character and matching resumes after the star. For
// "a*b" and "acbxb", the star first takes "c", then "b" matches, "x" fails, and the run grows
// until the final "b" fits.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0;
    size_t n = 0;
    size_t star = std::u16string_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever is left of the pattern must be stars, which can match
    // nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name)
{
    if (WildcardMatch(pattern, name))
        return true;
    // "*.*" fails on "README" for want of a dot; with the last two characters cut off, "*" matches
    // it. In the same way "data.*" finds "data".
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == std::u16string_view(u".*") &&
           WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

constexpr LONGLONG kFileTimeUnixEpoch = 116444736000000000LL; // 1970-01-01 in 100 ns since 1601

} // namespace

// ---- CFile

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Open is virtual, but during this constructor it runs CFile's version; a derived class has to
// open the file from its own constructor, as CStdioFile does.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile()
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Errors are not reported here, because an exception leaving a destructor would end the
    // program.
    if (m_bCloseOnDelete)
        CloseDescriptor(false);
}

int CFile::Descriptor() const
{
    return m_hFile == hFileNull ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(m_hFile));
}

void CFile::ThrowIoError(int nErrno) const
{
    // A read on a write-only file (or the reverse) is Windows' access denied.
    DWORD code = nErrno == EBADF && m_hFile != hFileNull ? ERROR_ACCESS_DENIED : AfxErrnoToWinError(nErrno);
    // A closed file overrides the code chosen above, so callers can pass EBADF for both cases and
    // still get "invalid handle" here and "access denied" on an open file.
    if (m_hFile == hFileNull)
        code = ERROR_INVALID_HANDLE;
    SetLastError(code);
    CFileException::ThrowOsError(static_cast<LONG>(code), m_strFileName);
}

void CFile::CloseDescriptor(bool reportErrors)
{
    int fd = Descriptor();
    // The object is marked closed before close runs, so it no longer owns the descriptor even if
    // an exception follows. The number may soon belong to another file and must not be closed
    // twice.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (fd < 0)
        return;
    int result = ::close(fd);
    // errno is saved before the string operations, which could change it, and the name is copied
    // because the member is emptied before the exception needs it.
    int error = errno;
    CString name = m_strFileName;
    m_strFileName.Empty();
    // EINTR is not treated as a failure: on Linux the descriptor is already released by then, and
    // a retry could close someone else's.
    if (result != 0 && reportErrors && error != EINTR) {
        SetLastError(AfxErrnoToWinError(error));
        CFileException::ThrowOsError(static_cast<LONG>(AfxErrnoToWinError(error)), name);
    }
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Whatever was open is closed first, so a failed Open leaves the object closed, not on its
    // earlier file.
    Abort();
    if (!lpszFileName || !*lpszFileName) {
        FillError(pError, ERROR_FILE_NOT_FOUND, lpszFileName);
        return FALSE;
    }
    std::string path = AfxNativePath(lpszFileName);
    // Not blocking: opening a pipe waits for its other end otherwise, before the checks below.
    int flags = AccessFlags(nOpenFlags) | O_CLOEXEC | O_NONBLOCK;
    if (nOpenFlags & modeCreate)
        flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        FillError(pError, AfxSetLastErrorForPath(errno, path), lpszFileName);
        return FALSE;
    }

    // The steps form one chain: the first failure is kept and the later steps are skipped. They
    // work on the open descriptor, not the path, so a rename in between cannot swap the file being
    // checked. Blocking mode is restored before the object is handed over, and the lock comes
    // before truncation.
    DWORD failure = ERROR_SUCCESS;
    struct stat st;
    int lock = LockFor(nOpenFlags);
    if (::fstat(fd, &st) != 0)
        failure = AfxErrnoToWinError(errno);
    else if (S_ISDIR(st.st_mode))
        failure = ERROR_ACCESS_DENIED;
    // A device or a pipe read as a file never ends (/dev/zero) or never starts (a pipe).
    else if ((flags & O_ACCMODE) == O_RDONLY && !S_ISREG(st.st_mode))
        failure = ERROR_OPEN_FAILED;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        failure = AfxErrnoToWinError(errno);
    else if (lock && ::flock(fd, lock | LOCK_NB) != 0)
        failure = errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : AfxErrnoToWinError(errno);
    // Truncated only now, so that a file another opener holds locked is left alone.
    else if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && (flags & (O_WRONLY | O_RDWR)) &&
             ::ftruncate(fd, 0) != 0)
        failure = AfxErrnoToWinError(errno);
    // The error was saved in failure, so close may overwrite errno. Closing also drops a lock
    // already taken, since this descriptor was its only holder.
    if (failure != ERROR_SUCCESS) {
        ::close(fd);
        FillError(pError, failure, lpszFileName);
        return FALSE;
    }

    // The members are set only after every check has passed. The stored path is made absolute
    // where possible, so that a later change of the working directory does not alter its meaning.
    m_hFile = ToHandle(fd);
    m_bCloseOnDelete = TRUE;
    m_strFileName = FullPath(lpszFileName);
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        ThrowIoError(EBADF);
    ssize_t n = AfxReadFully(Descriptor(), lpBuf, nCount);
    if (n < 0)
        ThrowIoError(errno);
    // The cast loses nothing, since no more than nCount bytes are asked for.
    return static_cast<UINT>(n);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        ThrowIoError(EBADF);
    if (!AfxWriteFully(Descriptor(), lpBuf, nCount))
        ThrowIoError(errno);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        ThrowIoError(EBADF);
    // Any value other than current or end counts from the beginning.
    int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    off_t position = ::lseek(Descriptor(), static_cast<off_t>(lOff), whence);
    // whence is always valid here, so EINVAL means the target lies before the start of the file or
    // is out of range; it is passed on as a seek error.
    if (position < 0)
        ThrowIoError(errno == EINVAL ? ESPIPE : errno);
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        ThrowIoError(EBADF);
    off_t position = ::lseek(Descriptor(), 0, SEEK_CUR);
    if (position < 0)
        ThrowIoError(errno);
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull)
        ThrowIoError(EBADF);
    struct stat st;
    if (::fstat(Descriptor(), &st) != 0)
        ThrowIoError(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    if (m_hFile == hFileNull)
        ThrowIoError(EBADF);
    // ftruncate gives EINVAL for a descriptor not open for writing. Passing it on as EBADF makes
    // ThrowIoError report access denied.
    if (::ftruncate(Descriptor(), static_cast<off_t>(dwNewLen)) != 0)
        ThrowIoError(errno == EINVAL ? EBADF : errno);
    // ftruncate leaves the offset alone, so the move to the new end is a separate step.
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // Pipes and terminals cannot be synced; there is nothing of ours to write out.
    if (::fdatasync(Descriptor()) != 0 && errno != EINVAL && errno != EROFS)
        ThrowIoError(errno);
}

void CFile::Close()
{
    CloseDescriptor(true);
}

void CFile::Abort()
{
    CloseDescriptor(false);
}

CString CFile::GetFileName() const
{
    return NameOf(m_strFileName);
}

CString CFile::GetFileTitle() const
{
    return TitleOf(GetFileName());
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st;
    if (m_hFile == hFileNull || ::fstat(Descriptor(), &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FillStatus(AfxNativePath(m_strFileName), st, rStatus);
    // A longer path is cut to leave room for the terminator, whereas the static overload refuses
    // it with ERROR_FILENAME_EXCED_RANGE.
    AfxCopyToPathBuffer(m_strFileName.View().substr(0, MAX_PATH - 1), rStatus.m_szFullName);
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    if (!lpszFileName || !*lpszFileName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    CString full = FullPath(lpszFileName);
    if (full.GetLength() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::string path;
    struct stat st;
    if (!AfxStatPath(full, path, st))
        return FALSE;
    FillStatus(path, st, rStatus);
    AfxCopyToPathBuffer(full.View(), rStatus.m_szFullName);
    return TRUE;
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFileW(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFileW(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

// ---- CStdioFile

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_readAhead.clear();
    m_readPos = 0;
    // Text is the default: it applies unless typeBinary is given. The type bits are then removed,
    // as they concern only this class.
    m_bText = (nOpenFlags & typeBinary) == 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~(typeText | typeBinary), pError);
}

bool CStdioFile::NextByte(char& byte)
{
    // Refills once the buffer is used up, then shrinks it to the bytes really read. At the end of
    // the file it stays empty, so a later call asks the file again and can see data appended
    // meanwhile.
    if (m_readPos == m_readAhead.size()) {
        m_readAhead.resize(4096);
        m_readPos = 0;
        // The base version is named on purpose: this class's Read would serve bytes from the very
        // buffer being filled.
        UINT n = CFile::Read(m_readAhead.data(), static_cast<UINT>(m_readAhead.size()));
        m_readAhead.resize(n);
        if (n == 0)
            return false;
    }
    byte = m_readAhead[m_readPos++];
    return true;
}

void CStdioFile::DropReadAhead()
{
    // Steps the kernel's offset back to the caller's position. With 4096 bytes read ahead and 100
    // used, it seeks by -3996. With nothing unread there is no seek, so writing to a pipe, which
    // cannot seek, still works.
    size_t unread = m_readAhead.size() - m_readPos;
    m_readAhead.clear();
    m_readPos = 0;
    if (unread > 0)
        CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    rString.Empty();
    if (m_bText) {
        std::string line;
        char byte = 0;
        // Tells an empty line from the end of the file: a lone "\n" sets it and returns an empty
        // string with TRUE. A last line without a line break is returned too.
        bool any = false;
        while (NextByte(byte)) {
            any = true;
            if (byte == '\n')
                break;
            line += byte;
        }
        if (!any)
            return FALSE;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rString = AfxAnsiToString(line);
        return TRUE;
    }

    std::u16string line;
    char low = 0;
    char high = 0;
    bool any = false;
    while (NextByte(low) && NextByte(high)) {
        any = true;
        // Each byte goes through unsigned char first; otherwise 0xAC would be sign-extended and
        // spoil the high half. The bytes AC 20 give 0x20AC.
        char16_t unit =
            static_cast<char16_t>(static_cast<unsigned char>(low) | (static_cast<unsigned char>(high) << 8));
        if (unit == u'\n')
            break;
        line += unit;
    }
    if (!any)
        return FALSE;
    rString = CString(line);
    return TRUE;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    std::u16string_view text(lpsz);
    if (m_bText) {
        std::string bytes = AfxStringToAnsi(text);
        Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // The low byte goes first whatever the machine's own order, the reverse of what ReadString
        // puts together: 0x20AC is written as AC 20.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    char* out = static_cast<char*>(lpBuf);
    // Bytes already read ahead come first, then the rest directly from the file. Asking for 10
    // with 4 buffered copies 4 and reads 6; mixing ReadString and Read thus neither skips nor
    // repeats data.
    size_t buffered = std::min<size_t>(nCount, m_readAhead.size() - m_readPos);
    std::memcpy(out, m_readAhead.data() + m_readPos, buffered);
    m_readPos += buffered;
    UINT rest = nCount - static_cast<UINT>(buffered);
    return static_cast<UINT>(buffered) + (rest > 0 ? CFile::Read(out + buffered, rest) : 0);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    // Without this the data would land after the read-ahead block instead of at the position the
    // caller sees.
    DropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // Needed before a relative seek above all: current must count from the caller's position, not
    // from the end of the buffer.
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const
{
    // With the kernel at 4096 and 3996 bytes unread, the caller is at 100.
    return CFile::GetPosition() - (m_readAhead.size() - m_readPos);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Close()
{
    m_readAhead.clear();
    m_readPos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_readAhead.clear();
    m_readPos = 0;
    CFile::Abort();
}

// ---- CFileFind

void CFileFind::Close()
{
    m_entries.clear();
    m_next = 0;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    Close();
    CString full = FullPath(pstrName && *pstrName ? pstrName : _T("*.*"));
    int slash = full.ReverseFind(u'/');
    // For an entry directly under the root, Left(0) would give an empty folder, so "/" is put in.
    CString folder = slash == 0 ? CString(_T("/")) : full.Left(slash);
    CString pattern = full.Mid(slash + 1);
    if (pattern.IsEmpty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    std::vector<CString> names;
    // Without wildcards the folder is not read: the name is taken as spelled, with no case
    // folding, and the stat below decides whether it exists.
    if (pattern.FindOneOf(_T("*?")) < 0) {
        names.push_back(pattern);
    } else {
        std::string nativeFolder = AfxNativePath(folder);
        DIR* dir = ::opendir(nativeFolder.c_str());
        if (!dir) {
            // ENOENT here means the folder itself is missing, hence "path not found" and not "file
            // not found".
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : AfxErrnoToWinError(errno));
            return FALSE;
        }
        while (const struct dirent* entry = ::readdir(dir)) {
            CString name = AfxUtf8ToString(entry->d_name);
            if (MatchesPattern(pattern.View(), name.View()))
                names.push_back(name);
        }
        ::closedir(dir);
    }

    CString prefix = folder == _T("/") ? folder : folder + _T("/");
    for (const CString& name : names) {
        std::string path = AfxNativePath(prefix + name);
        // stat follows links, so a link to a folder counts as a folder. An entry that fails both
        // calls, for instance one deleted since the listing, is left out.
        struct stat st;
        // A dangling link is still an entry of the folder.
        if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
            continue;
        m_entries.push_back({name, S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size),
                             AfxAttributesOf(path, st), static_cast<LONGLONG>(st.st_mtim.tv_sec),
                             static_cast<LONG>(st.st_mtim.tv_nsec)});
    }
    if (m_entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // readdir promises no order. Names are compared by code unit, so "B" comes before "a".
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name.View() < b.name.View(); });
    m_strRoot = folder;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_next >= m_entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // m_next counts the entries handed out. With two entries, the first call returns TRUE on the
    // first, the second returns FALSE yet makes the last one current, and a third fails with
    // ERROR_NO_MORE_FILES. Loops must therefore handle the entry before testing the result.
    ++m_next;
    return m_next < m_entries.size();
}

const CFileFind::Entry* CFileFind::Current() const
{
    // Null until FindNextFile has run. The pointer goes into m_entries, so Close or a new FindFile
    // makes it invalid.
    return m_next > 0 ? &m_entries[m_next - 1] : nullptr;
}

CString CFileFind::GetFilePath() const
{
    const Entry* entry = Current();
    if (!entry)
        return CString();
    return m_strRoot == _T("/") ? m_strRoot + entry->name : m_strRoot + _T("/") + entry->name;
}

CString CFileFind::GetFileName() const
{
    const Entry* entry = Current();
    return entry ? entry->name : CString();
}

CString CFileFind::GetFileTitle() const
{
    return TitleOf(GetFileName());
}

ULONGLONG CFileFind::GetLength() const
{
    const Entry* entry = Current();
    return entry ? entry->size : 0;
}

BOOL CFileFind::IsDots() const
{
    const Entry* entry = Current();
    // The names alone do not suffice; the entry must also be a directory.
    return entry && (entry->name == _T(".") || entry->name == _T("..")) &&
           (entry->attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    const Entry* entry = Current();
    // One shared bit is enough; the mask need not match in full.
    return entry && (entry->attributes & dwMask) != 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    const Entry* entry = Current();
    if (!entry || !pTimeStamp)
        return FALSE;
    // Counts in units of 100 ns, dropping any finer remainder: 1 s and 500 ns after the Unix epoch
    // adds 10000000 + 5. The sum is then split into two 32-bit halves.
    LONGLONG ticks = entry->mtimeSeconds * 10000000LL + entry->mtimeNanoseconds / 100 + kFileTimeUnixEpoch;
    pTimeStamp->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    pTimeStamp->dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(ticks) >> 32);
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const
{
    const Entry* entry = Current();
    if (!entry)
        return FALSE;
    // Whole seconds only; the FILETIME overload keeps the fraction.
    refTime = CTime(entry->mtimeSeconds);
    return TRUE;
}
