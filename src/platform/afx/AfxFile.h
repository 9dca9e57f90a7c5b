#pragma once
// MFC's file classes over POSIX file descriptors. Paths are native; failures surface as
// CFileException* carrying a Windows error code, as the program's handlers expect.

#include "afx/AfxException.h"
#include "afx/AfxObject.h"
#include "afx/AfxString.h"
#include "afx/AfxTime.h"
#include "win/WinFile.h"
#include "win/WinTypes.h"

#include <string>
#include <vector>

struct CFileStatus
{
    CTime m_ctime; // the last change of the entry: Linux keeps no creation time
    CTime m_atime;
    CTime m_mtime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // CFile::Attribute bits
    TCHAR m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE
    {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };

    static const HANDLE hFileNull;

    CFile();
    // Throws CFileException* when the file cannot be opened.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Sharing is advisory: shareDenyWrite holds a shared lock and shareExclusive or
    // shareDenyRead an exclusive one (flock, never waiting); a lock held by another opener
    // gives sharingViolation. shareDenyNone takes no lock.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    // The number of bytes read; fewer than asked only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    // Leaves the position at the new end, as MFC does.
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual void Close();
    // Closes without reporting errors; safe on a file that is not open.
    virtual void Abort();

    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
    // Both throw CFileException* on failure.
    static void Remove(LPCTSTR lpszFileName);
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);

    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile;

protected:
    int Descriptor() const;
    [[noreturn]] void ThrowIoError(int nErrno) const;
    void CloseDescriptor(bool reportErrors);

    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// Lines of text. In text mode (the default) bytes are Windows-1252 and a "\r" before the
// "\n" is dropped; in binary mode the file holds UTF-16LE code units, as MFC's Unicode build
// reads and writes them. Lines are written as given: "\n" is not widened to "\r\n".
class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    // FALSE at the end of the file; the line comes without its line break.
    virtual BOOL ReadString(CString& rString);
    virtual void WriteString(LPCTSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Close() override;
    void Abort() override;

private:
    bool NextByte(char& byte);
    void DropReadAhead();

    bool m_bText = true;
    std::string m_readAhead;
    size_t m_readPos = 0;
};

// Entries of one folder matching a pattern ("*" and "?" in the last part, without regard
// to case; "*.*" matches every name), or a single path. The entries come sorted by name,
// "." and ".." included when the pattern matches them. Use as MFC's:
//     BOOL more = find.FindFile(pattern); while (more) { more = find.FindNextFile(); ... }
class CFileFind : public CObject
{
public:
    CFileFind() = default;
    ~CFileFind() override = default;

    BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Moves to the next entry; FALSE when that entry is the last one.
    BOOL FindNextFile();
    void Close();

    CString GetFilePath() const;
    CString GetFileName() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_strRoot; }
    ULONGLONG GetLength() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD dwMask) const;
    BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    BOOL GetLastWriteTime(CTime& refTime) const;

private:
    struct Entry
    {
        CString name;
        ULONGLONG size;
        DWORD attributes;
        LONGLONG mtimeSeconds;
        LONG mtimeNanoseconds;
    };
    const Entry* Current() const;

    std::vector<Entry> m_entries;
    size_t m_next = 0;
    CString m_strRoot;
};
