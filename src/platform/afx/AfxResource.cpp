// The program's resources as bytes, by type and id.
#include "afx/AfxResource.h"

#include "afx/AfxString.h"
#include "afx/AfxWinApp.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

// Keeps binary resources in a process-wide map and serves them through the Windows resource calls.
// AfxRegisterRawResource copies the bytes in under a text key made from type and id: type 2 with
// id 101 becomes "#2/101", and a type named "png" with id 7 becomes "PNG/7". FindResourceW accepts
// only numeric ids and returns the record's address as the handle, which LoadResource turns into a
// pointer to the bytes and LockResource passes on unchanged. The mutex covers registering and
// finding, not later use of a handle. The map is allocated once and not deleted, so it stays
// usable while other static objects are destroyed. Sizes must fit the DWORD that SizeofResource
// returns.
struct RawResource
{
    std::vector<BYTE> bytes;
};

bool IsId(LPCWSTR lpName)
{
    return reinterpret_cast<ULONG_PTR>(lpName) <= 0xFFFF;
}

// The type (an id as "#n", a name in upper case) and the id, as one text.
CString ResourceKey(LPCWSTR lpType, UINT nID)
{
    CString strType;
    if (IsId(lpType)) {
        strType.Format(_T("#%u"), static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(lpType)));
    } else {
        strType = lpType;
        strType.MakeUpper();
    }
    CString strKey;
    strKey.Format(_T("%s/%u"), static_cast<LPCTSTR>(strType), nID);
    return strKey;
}

struct Registry
{
    std::mutex mutex;
    // The records never move, so their addresses serve as handles until re-registered.
    std::map<CString, RawResource> resources;
};

Registry& Resources()
{
    static auto* registry = new Registry();
    return *registry;
}

} // namespace

BOOL AfxRegisterRawResource(LPCWSTR lpType, UINT nID, const BYTE* pData, size_t nSize)
{
    if (!lpType || !pData || nSize > 0xFFFFFFFFu)
        return FALSE;
    Registry& registry = Resources();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.resources[ResourceKey(lpType, nID)].bytes.assign(pData, pData + nSize);
    return TRUE;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR, LPCWSTR)
{
    return AfxGetResourceHandle();
}

HRSRC FindResourceW(HMODULE, LPCWSTR lpName, LPCWSTR lpType)
{
    if (!lpName || !lpType || !IsId(lpName))
        return nullptr;
    Registry& registry = Resources();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.resources.find(ResourceKey(lpType, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpName))));
    return it == registry.resources.end() ? nullptr : reinterpret_cast<HRSRC>(&it->second);
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo)
{
    return hResInfo ? reinterpret_cast<HGLOBAL>(reinterpret_cast<RawResource*>(hResInfo)->bytes.data()) : nullptr;
}

LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    return hResInfo ? static_cast<DWORD>(reinterpret_cast<RawResource*>(hResInfo)->bytes.size()) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}
