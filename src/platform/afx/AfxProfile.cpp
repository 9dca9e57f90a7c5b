// The application's settings profile over the settings store.
#include "afx/AfxProfile.h"

#include <algorithm>
#include <cstring>

namespace {

// The string that names the application when it names itself nowhere else.
constexpr UINT kAppTitleStringId = 57344;

// Runs one call on a key that was just opened, then closes it.
template <typename Call>
BOOL Succeeds(HKEY hKey, Call call)
{
    // A null key means that opening failed; the call is not made and the failure becomes FALSE.
    if (!hKey)
        return FALSE;
    LONG error = call(hKey);
    // Closes before the result is judged, so the key is released when the call fails too.
    RegCloseKey(hKey);
    return error == ERROR_SUCCESS;
}

} // namespace

void CWinAppProfile::SetProfileAppName(LPCTSTR lpszAppName)
{
    m_strAppName = lpszAppName;
}

// Fixes the profile name from the application name as it is now. SetProfileAppName must therefore
// come first; a later call does not move the profile until this runs again.
void CWinAppProfile::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    if (m_strAppName.IsEmpty())
        m_strAppName.LoadString(kAppTitleStringId);
    m_strRegistryKey = lpszRegistryKey;
    m_strProfileName = m_strAppName;
    // Taken after both strings are assigned, since an assignment may move their buffers and leave
    // earlier pointers dangling.
    m_pszRegistryKey = m_strRegistryKey.GetString();
    m_pszProfileName = m_strProfileName.GetString();
}

void CWinAppProfile::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

// Empty while either part is missing. OpenSection turns that into a null key, which is how reads
// come to give defaults and writes to fail.
CString CWinAppProfile::AppKeyPath() const
{
    if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty())
        return CString();
    return _T("Software\\") + m_strRegistryKey + _T("\\") + m_strProfileName;
}

HKEY CWinAppProfile::OpenSection(LPCTSTR lpszSection, bool create, REGSAM access)
{
    CString path = AppKeyPath();
    if (path.IsEmpty())
        return nullptr;
    if (lpszSection)
        path += _T("\\") + CString(lpszSection);
    HKEY hKey = nullptr;
    // Reads and deletions pass create as false and so leave no new key behind. A null section
    // opens the application's own key.
    LONG error = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                         &hKey, nullptr)
                        : RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, access, &hKey);
    return error == ERROR_SUCCESS ? hKey : nullptr;
}

HKEY CWinAppProfile::GetAppRegistryKey()
{
    return OpenSection(nullptr, true, KEY_WRITE | KEY_READ);
}

HKEY CWinAppProfile::GetSectionKey(LPCTSTR lpszSection)
{
    // Null is stopped here because OpenSection would take it as the application's key and put
    // entries there.
    return lpszSection ? OpenSection(lpszSection, true, KEY_WRITE | KEY_READ) : nullptr;
}

bool CWinAppProfile::ReadEntry(LPCTSTR lpszSection, LPCTSTR lpszEntry, DWORD dwType, std::vector<BYTE>* data)
{
    HKEY hKey = lpszSection ? OpenSection(lpszSection, false, KEY_READ) : nullptr;
    if (!hKey)
        return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // Asks for type and size only, so a value of another type is turned down before its data is
    // fetched.
    LONG error = RegQueryValueEx(hKey, lpszEntry, nullptr, &type, nullptr, &size);
    // Another copy of the program may grow the value between the two calls.
    while (error == ERROR_SUCCESS && type == dwType) {
        data->resize(size);
        error = RegQueryValueEx(hKey, lpszEntry, nullptr, &type, data->data(), &size);
        if (error != ERROR_MORE_DATA) {
            data->resize(size);
            break;
        }
        // If 8 bytes were measured and the value has since grown to 12, the read reports
        // ERROR_MORE_DATA with the new size, and the next round makes room for 12.
        error = ERROR_SUCCESS;
    }
    RegCloseKey(hKey);
    // The type is checked again because the second read may have met a replaced value.
    return error == ERROR_SUCCESS && type == dwType;
}

BOOL CWinAppProfile::WriteEntry(LPCTSTR lpszSection, LPCTSTR lpszEntry, DWORD dwType, const BYTE* pData, DWORD nBytes)
{
    return Succeeds(GetSectionKey(lpszSection),
                    [&](HKEY hKey) { return RegSetValueEx(hKey, lpszEntry, 0, dwType, pData, nBytes); });
}

UINT CWinAppProfile::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    std::vector<BYTE> data;
    DWORD value = 0;
    // A value of the wrong length counts as missing, which keeps the copy below within the data.
    if (!ReadEntry(lpszSection, lpszEntry, REG_DWORD, &data) || data.size() != sizeof(value))
        return static_cast<UINT>(nDefault);
    std::memcpy(&value, data.data(), sizeof(value));
    return value;
}

BOOL CWinAppProfile::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    // The bits are kept: -1 is stored as 0xFFFFFFFF and comes back as that UINT.
    DWORD value = static_cast<DWORD>(nValue);
    return WriteEntry(lpszSection, lpszEntry, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

CString CWinAppProfile::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    std::vector<BYTE> data;
    if (!ReadEntry(lpszSection, lpszEntry, REG_SZ, &data))
        return lpszDefault ? CString(lpszDefault) : CString();
    // Whole characters only: 7 bytes give 3, and the odd byte is dropped.
    std::u16string text(data.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
    // Stored text need not end in a zero. Without one, find gives npos and min keeps the full
    // length.
    text.resize(std::min(text.size(), text.find(u'\0')));
    return CString(text);
}

BOOL CWinAppProfile::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (!lpszSection)
        return FALSE;
    if (!lpszEntry) {
        // Opened without creating, so deleting from a profile that does not exist returns FALSE
        // and leaves nothing new.
        return Succeeds(OpenSection(nullptr, false, KEY_WRITE | KEY_READ),
                        [&](HKEY hAppKey) { return RegDeleteTree(hAppKey, lpszSection); });
    }
    if (!lpszValue) {
        return Succeeds(OpenSection(lpszSection, false, KEY_WRITE | KEY_READ),
                        [&](HKEY hKey) { return RegDeleteValue(hKey, lpszEntry); });
    }
    // The terminator is stored too: "abc" counts as 4 characters.
    DWORD bytes = static_cast<DWORD>((AfxStrLen(lpszValue) + 1) * sizeof(TCHAR));
    return WriteEntry(lpszSection, lpszEntry, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue), bytes);
}

// Both outputs are cleared first, so they are defined on failure. An empty value succeeds with a
// non-null array of length 0, which the caller must still delete[].
BOOL CWinAppProfile::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE** ppData, UINT* pBytes)
{
    *ppData = nullptr;
    *pBytes = 0;
    std::vector<BYTE> data;
    if (!ReadEntry(lpszSection, lpszEntry, REG_BINARY, &data))
        return FALSE;
    *ppData = new BYTE[data.size()];
    if (!data.empty())
        std::memcpy(*ppData, data.data(), data.size());
    *pBytes = static_cast<UINT>(data.size());
    return TRUE;
}

BOOL CWinAppProfile::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    return WriteEntry(lpszSection, lpszEntry, REG_BINARY, pData, nBytes);
}
