#pragma once
// The application's settings profile with MFC's CWinApp calls: sections are keys under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>. The application class derives
// from this; the profile name is the application's name (SetProfileAppName, or the title
// string 57344 when none was given).
//
// Unlike MFC, reading a setting never creates its section: a missing section gives the
// default, and only writes touch the settings file. Without SetRegistryKey there is no
// profile (MFC would fall back to an .ini file): reads give defaults and writes fail.

#include "afx/AfxString.h"
#include "win/Registry.h"
#include "win/WinTypes.h"

#include <vector>

class CWinAppProfile
{
public:
    CWinAppProfile() = default;
    CWinAppProfile(const CWinAppProfile&) = delete;
    CWinAppProfile& operator=(const CWinAppProfile&) = delete;
    virtual ~CWinAppProfile() = default;

    void SetProfileAppName(LPCTSTR lpszAppName);
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);

    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    // A null entry deletes the whole section, a null value the entry.
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // On success *ppData is new[]-allocated and the caller delete[]s it; otherwise it is null.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE** ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // Keys opened for reading and writing, created when missing; the caller closes them.
    // Null when there is no profile or the key cannot be created.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCTSTR lpszSection);

    // Point into this object's own copies; null until set.
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;

private:
    CString AppKeyPath() const;
    HKEY OpenSection(LPCTSTR lpszSection, bool create, REGSAM access);
    // The entry's data when it exists with this type.
    bool ReadEntry(LPCTSTR lpszSection, LPCTSTR lpszEntry, DWORD dwType, std::vector<BYTE>* data);
    BOOL WriteEntry(LPCTSTR lpszSection, LPCTSTR lpszEntry, DWORD dwType, const BYTE* pData, DWORD nBytes);

    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strProfileName;
};
