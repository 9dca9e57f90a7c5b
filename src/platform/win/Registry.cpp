// The registry calls over the program's own settings store.
#include "win/Registry.h"

#include "afx/AfxConv.h"
#include "win/SettingsStore.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Carries the registry functions over to SettingsStore. A handle stands for a store key and the
// access asked for when it was opened; OpenOrCreate issues it through NewHandle, which enters it
// in the live set. The calls on keys and values go through KeyOf, which refuses unknown handles
// and missing rights, then ask the store and copy the results into the caller's buffers.
// RegCloseKey takes the handle out of the set again. The handle mutex covers the set and its
// entries, not the store calls.
struct RegKeyHandle
{
    SettingsStore::KeyRef key;
    REGSAM access;
};

// Guards the live set and the handles in it. It is held just long enough to add, copy or remove an
// entry, so a slow store call does not block other threads' handle lookups.
std::mutex g_handleMutex;

// Never destroyed: static objects (the application among them) still write settings while
// the program's statics are torn down.
std::unordered_set<RegKeyHandle*>& LiveHandles()
{
    static auto* handles = new std::unordered_set<RegKeyHandle*>;
    return *handles;
}

SettingsStore& Store()
{
    return SettingsStore::Instance();
}

bool PredefinedRoot(HKEY hKey, SettingsStore::Root* root)
{
    // Compares the handle as a number and never follows it as a pointer. For other values root
    // stays unset, so callers may read it only after true.
    switch (reinterpret_cast<uintptr_t>(hKey)) {
    case 0x80000000u:
        *root = SettingsStore::Root::ClassesRoot;
        return true;
    case 0x80000001u:
        *root = SettingsStore::Root::CurrentUser;
        return true;
    case 0x80000002u:
        *root = SettingsStore::Root::LocalMachine;
        return true;
    default:
        return false;
    }
}

// Copies the handle's key out, so that a RegCloseKey on another thread cannot pull it away.
bool Lookup(HKEY hKey, SettingsStore::KeyRef* key, REGSAM* access)
{
    SettingsStore::Root root;
    // A predefined root has an empty path and full access, and is not in the live set, so it works
    // without being opened.
    if (PredefinedRoot(hKey, &root)) {
        *key = {root, {}};
        *access = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> guard(g_handleMutex);
    // The pointer is looked up in the set before it is followed, so a closed or made-up handle
    // gives false instead of a read from freed memory.
    auto it = LiveHandles().find(static_cast<RegKeyHandle*>(hKey));
    if (it == LiveHandles().end())
        return false;
    *key = (*it)->key;
    *access = (*it)->access;
    return true;
}

HKEY NewHandle(SettingsStore::KeyRef key, REGSAM access)
{
    // The caller owns the handle until it passes it to RegCloseKey, which deletes it.
    auto* handle = new RegKeyHandle{std::move(key), access};
    std::lock_guard<std::mutex> guard(g_handleMutex);
    LiveHandles().insert(handle);
    return handle;
}

bool Allows(REGSAM access, REGSAM needed)
{
    // All the needed bits must be present, not just one of them. A need of 0 passes with any
    // access.
    return (access & needed) == needed;
}

// The key behind a handle that was opened with the access the call needs.
LONG KeyOf(HKEY hKey, REGSAM needed, SettingsStore::KeyRef* key)
{
    // The key is filled in even when access is denied, so callers may use it only after
    // ERROR_SUCCESS.
    REGSAM access;
    if (!Lookup(hKey, key, &access))
        return ERROR_INVALID_HANDLE;
    return Allows(access, needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Empty names between backslashes are skipped, so "a\\b\" is "a\b".
SettingsStore::Path SplitPath(LPCWSTR lpSubKey)
{
    SettingsStore::Path path;
    std::u16string name;
    for (const char16_t* p = lpSubKey; p && *p; ++p) {
        if (*p != u'\\') {
            name += *p;
        } else if (!name.empty()) {
            path.push_back(std::move(name));
            // A moved-from string has no specified content, so it is cleared before the next name
            // is gathered.
            name.clear();
        }
    }
    if (!name.empty())
        path.push_back(std::move(name));
    // A null or empty subkey gives an empty path, which means the handle's own key.
    return path;
}

std::u16string_view NameOf(LPCWSTR lpName)
{
    // A null name and an empty one both become the empty name and so reach the same value.
    return lpName ? std::u16string_view(lpName) : std::u16string_view();
}

// A null buffer asks the size; a small one gets ERROR_MORE_DATA and the size it needs.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpcbData)
        return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The caller's room is saved before the count is overwritten with the real size. For 10 bytes
    // of data and room for 4, the count becomes 10, nothing is copied and ERROR_MORE_DATA is
    // returned.
    DWORD room = *lpcbData;
    *lpcbData = static_cast<DWORD>(data.size());
    if (!lpData)
        return ERROR_SUCCESS;
    if (room < data.size())
        return ERROR_MORE_DATA;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!data.empty())
        std::memcpy(lpData, data.data(), data.size());
    return ERROR_SUCCESS;
}

LONG CopyName(const std::u16string& name, LPWSTR lpName, LPDWORD lpcchName)
{
    // Room must include the terminator, but the length handed back does not: "Color" needs 6 and
    // reports 5. When the room is too small the count stays as it was, unlike in CopyData.
    if (*lpcchName < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.data(), name.size() * sizeof(char16_t));
    lpName[name.size()] = u'\0';
    *lpcchName = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

void StoreFileTime(int64_t unixNs, PFILETIME lpFileTime)
{
    constexpr uint64_t kTicksFrom1601To1970 = 116444736000000000ull;
    // File times count 100-nanosecond ticks from 1601, so one second is 10,000,000 ticks. A time
    // before 1970 wraps in the unsigned cast and the addition wraps it back; 64-bit nanoseconds
    // reach back only to 1677, so the sum stays positive.
    uint64_t ticks = static_cast<uint64_t>(unixNs / 100) + kTicksFrom1601To1970;
    lpFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    lpFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// Writes an optional output. T is deduced from both arguments, which is why zeros are passed as
// DWORD(0): a plain 0 would deduce int and not compile.
template <typename T>
void Put(T* target, T value)
{
    if (target)
        *target = value;
}

LONG OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, bool create, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    SettingsStore::KeyRef key;
    REGSAM access;
    if (!Lookup(hKey, &key, &access))
        return ERROR_INVALID_HANDLE;
    SettingsStore::Path sub = SplitPath(lpSubKey);
    bool created = false;
    // Without the right to create subkeys, a create request can still open a key that exists. If
    // there is none, the error becomes access denied below, since the missing right is what
    // stopped the call.
    LONG error = create && Allows(access, KEY_CREATE_SUB_KEY) ? Store().CreateKey(key, sub, &created)
                                                              : Store().OpenKey(key, sub);
    if (create && error == ERROR_FILE_NOT_FOUND)
        error = ERROR_ACCESS_DENIED;
    if (error != ERROR_SUCCESS)
        return error;
    // The new handle holds the full path from the root, so it does not depend on the parent handle
    // staying open. It gets the access asked for here, not the parent's.
    key.path.insert(key.path.end(), sub.begin(), sub.end());
    *phkResult = NewHandle(std::move(key), samDesired);
    Put(lpdwDisposition, created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY);
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, const SECURITY_ATTRIBUTES*,
                     PHKEY phkResult, LPDWORD lpdwDisposition)
{
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LONG RegFlushKey(HKEY)
{
    // The handle is neither checked nor used: the flush is asked of the store as a whole.
    return SettingsStore::Instance().Flush();
}

LONG RegCloseKey(HKEY hKey)
{
    SettingsStore::Root root;
    // Closing a predefined root succeeds and does nothing, as nothing was allocated for it.
    if (PredefinedRoot(hKey, &root))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_handleMutex);
    auto* handle = static_cast<RegKeyHandle*>(hKey);
    // Erasing first shows whether the handle is live, so a second close returns an error rather
    // than deleting twice.
    if (LiveHandles().erase(handle) == 0)
        return ERROR_INVALID_HANDLE;
    delete handle;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    SettingsStore::KeyRef key;
    if (LONG error = KeyOf(hKey, KEY_QUERY_VALUE, &key))
        return error;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    SettingsStore::Value value;
    if (LONG error = Store().QueryValue(key, NameOf(lpValueName), &value))
        return error;
    // The type is written before the data is copied, so a caller who asks only for the size, or
    // whose buffer is too small, still learns it.
    Put(lpType, value.type);
    return CopyData(value.data, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    SettingsStore::KeyRef key;
    if (LONG error = KeyOf(hKey, KEY_SET_VALUE, &key))
        return error;
    // Null data is accepted with a count of 0, which sets a value without data.
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    return Store().SetValue(key, NameOf(lpValueName), dwType, lpData, cbData);
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    SettingsStore::KeyRef key;
    if (LONG error = KeyOf(hKey, KEY_SET_VALUE, &key))
        return error;
    return Store().DeleteValue(key, NameOf(lpValueName));
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    SettingsStore::KeyRef key;
    // No access right is asked for, so any live handle will do.
    if (LONG error = KeyOf(hKey, 0, &key))
        return error;
    // Null is refused here because SplitPath would turn it into an empty path, the same as the
    // handle's own key.
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return Store().DeleteKey(key, SplitPath(lpSubKey));
}

LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    SettingsStore::KeyRef key;
    // With a null subkey the call is aimed at the handle's own key, and only then is the right to
    // set values required.
    if (LONG error = KeyOf(hKey, lpSubKey ? 0 : KEY_SET_VALUE, &key))
        return error;
    return Store().DeleteTree(key, SplitPath(lpSubKey));
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    SettingsStore::KeyRef key;
    if (LONG error = KeyOf(hKey, KEY_ENUMERATE_SUB_KEYS, &key))
        return error;
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    std::u16string name;
    if (LONG error = Store().EnumKey(key, dwIndex, &name))
        return error;
    // The count now holds the length of this name, so a caller looping over the index must set it
    // back to the buffer size before each call.
    if (LONG error = CopyName(name, lpName, lpcchName))
        return error;
    if (lpClass && lpcchClass && *lpcchClass)
        lpClass[0] = u'\0';
    Put(lpcchClass, DWORD(0));
    SettingsStore::KeyInfo info;
    if (lpftLastWriteTime && Store().QueryInfo(key, &info) == ERROR_SUCCESS)
        StoreFileTime(info.lastWriteUnixNs, lpftLastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData)
{
    SettingsStore::KeyRef key;
    if (LONG error = KeyOf(hKey, KEY_QUERY_VALUE, &key))
        return error;
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    SettingsStore::Value value;
    if (LONG error = Store().EnumValue(key, dwIndex, &value))
        return error;
    // ERROR_MORE_DATA can come from the name or from the data. If the name does not fit, the type
    // and data size are left untouched; if only the data does not fit, the name, type and needed
    // size have been written.
    if (LONG error = CopyName(value.name, lpValueName, lpcchValueName))
        return error;
    Put(lpType, value.type);
    return CopyData(value.data, lpData, lpcbData);
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                      LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    SettingsStore::KeyRef key;
    if (LONG error = KeyOf(hKey, KEY_QUERY_VALUE, &key))
        return error;
    SettingsStore::KeyInfo info;
    if (LONG error = Store().QueryInfo(key, &info))
        return error;
    // Keys have no class here: the text is empty and its lengths are 0. Each output is optional,
    // so a caller passes null for what it does not want.
    if (lpClass && lpcchClass && *lpcchClass)
        lpClass[0] = u'\0';
    Put(lpcchClass, DWORD(0));
    Put(lpcSubKeys, info.subKeys);
    Put(lpcbMaxSubKeyLen, info.maxSubKeyLen);
    Put(lpcbMaxClassLen, DWORD(0));
    Put(lpcValues, info.values);
    Put(lpcbMaxValueNameLen, info.maxValueNameLen);
    Put(lpcbMaxValueLen, info.maxValueLen);
    Put(lpcbSecurityDescriptor, DWORD(0));
    if (lpftLastWriteTime)
        StoreFileTime(info.lastWriteUnixNs, lpftLastWriteTime);
    return ERROR_SUCCESS;
}

CString AfxGetSettingsProblem()
{
    return AfxUtf8ToString(Store().TakeProblem());
}

void AfxSetSettingsSaveFailureHandler(std::function<void(const CString& strFolder, const CString& strProblem)> handler)
{
    // An empty function must not be wrapped: the lambda around it would count as a handler and
    // throw std::bad_function_call once it was called.
    if (!handler) {
        Store().SetSaveFailureHandler(nullptr);
        return;
    }
    Store().SetSaveFailureHandler(
        [handler = std::move(handler)](const std::string& folder, const std::string& problem) {
            handler(AfxUtf8ToString(folder), AfxUtf8ToString(problem));
        });
}
