#pragma once
// Opening web addresses, files and folders with the desktop, as the shell's "open" verb does.
// A text is parsed once into a CShellLink; the caller checks that very object and
// ShellOpenLink opens it, so what was checked is what is opened.

#include "afx/AfxString.h"

#include <memory>

// The service types of MFC's URL parser.
#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_GOPHER 2
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_UNK 0x1000
#define AFX_INET_SERVICE_FILE (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_MAILTO (AFX_INET_SERVICE_UNK + 2)
#define AFX_INET_SERVICE_NEWS (AFX_INET_SERVICE_UNK + 5)
#define AFX_INET_SERVICE_NNTP (AFX_INET_SERVICE_UNK + 6)
#define AFX_INET_SERVICE_TELNET (AFX_INET_SERVICE_UNK + 8)
#define AFX_INET_SERVICE_HTTPS (AFX_INET_SERVICE_UNK + 11)

// The shell's results; above 32 is success.
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

class CShellLink
{
public:
    CShellLink() = default;

    // An absolute address with a scheme. Blanks, characters outside ASCII and a "%" that
    // starts no escape are escaped; escapes already there are kept. Invalid when the text
    // has no scheme, or a web scheme without a valid host.
    static CShellLink FromAddress(const CString& strAddress);
    // An existing local file or folder, made canonical: absolute, with "." and ".." and
    // symbolic links resolved. Invalid when nothing exists there.
    static CShellLink FromLocalPath(const CString& strPath);

    BOOL IsValid() const { return m_pData != nullptr; }
    BOOL IsLocal() const;
    // For an address: AFX_INET_SERVICE_HTTP ... (AFX_INET_SERVICE_UNK for other schemes).
    DWORD GetServiceType() const;
    // The host in lower case, and as the address wrote it.
    CString GetHost() const;
    CString GetHostAsWritten() const;
    // For a local link: its canonical path, and the folder it is in (itself for a folder).
    CString GetPath() const;
    CString GetFolder() const;
    BOOL IsFolder() const;
    // A local file that would run rather than be shown: executable, a script ("#!" or a
    // script's or program's extension) or a desktop entry.
    BOOL IsProgram() const;
    // The address or path as it is opened.
    CString GetText() const;

private:
    struct Data;
    std::shared_ptr<const Data> m_pData;
};

// Opens the link: an address through AfxOpenUrl (afx/AfxBrowser.h), a folder or a document
// with the desktop's application for it. Returns 42 on success, SE_ERR_FNF for an invalid
// link, SE_ERR_ACCESSDENIED for a program (never opened) and SE_ERR_NOASSOC when nothing
// could open it. nShowCmd is not used.
HINSTANCE ShellOpenLink(const CShellLink& link, int nShowCmd);

// Replaces what ShellOpenLink does with a local path after its checks (a test records the
// canonical path instead); null restores the desktop's. Returns the previous opener.
typedef BOOL (*AFX_PATH_OPENER)(LPCTSTR lpszPath);
AFX_PATH_OPENER AfxSetLocalPathOpener(AFX_PATH_OPENER pfnOpener);

inline INT_PTR ShellResultCode(HINSTANCE hResult)
{
    return reinterpret_cast<INT_PTR>(hResult);
}
