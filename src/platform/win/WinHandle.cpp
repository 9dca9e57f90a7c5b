// Kernel objects handed out as handles.
#include "win/WinHandle.h"

#include "win/WinError.h"

#include <mutex>
#include <unordered_map>

namespace {

// Handle values are counted, not addresses, so a closed handle is never mistaken for the
// object that later reuses its memory. Multiples of 4, as Windows' own handles are.
class HandleTable
{
public:
    HANDLE Add(std::shared_ptr<CWinHandleObject> pObject)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nLast += 4;
        HANDLE h = reinterpret_cast<HANDLE>(m_nLast);
        m_objects.emplace(h, std::move(pObject));
        return h;
    }

    std::shared_ptr<CWinHandleObject> Find(HANDLE h)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_objects.find(h);
        return it == m_objects.end() ? nullptr : it->second;
    }

    std::shared_ptr<CWinHandleObject> Remove(HANDLE h)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_objects.find(h);
        if (it == m_objects.end())
            return nullptr;
        std::shared_ptr<CWinHandleObject> pObject = std::move(it->second);
        m_objects.erase(it);
        return pObject;
    }

private:
    std::mutex m_mutex;
    uintptr_t m_nLast = 0x1000;
    std::unordered_map<HANDLE, std::shared_ptr<CWinHandleObject>> m_objects;
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

} // namespace

CWinHandleObject::~CWinHandleObject() = default;

DWORD CWinHandleObject::Wait(DWORD)
{
    AfxSetInvalidHandleError();
    return WAIT_FAILED;
}

void AfxSetInvalidHandleError()
{
    SetLastError(ERROR_INVALID_HANDLE);
}

HANDLE AfxRegisterHandle(std::unique_ptr<CWinHandleObject> pObject)
{
    return Handles().Add(std::move(pObject));
}

std::shared_ptr<CWinHandleObject> AfxLookupHandle(HANDLE hObject)
{
    std::shared_ptr<CWinHandleObject> pObject = Handles().Find(hObject);
    if (!pObject)
        AfxSetInvalidHandleError();
    return pObject;
}

BOOL CloseHandle(HANDLE hObject)
{
    // The object may outlive this call while a waiter on another thread still holds it.
    std::shared_ptr<CWinHandleObject> pObject = Handles().Remove(hObject);
    if (!pObject) {
        AfxSetInvalidHandleError();
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    std::shared_ptr<CWinHandleObject> pObject = AfxLookupHandle(hHandle);
    if (!pObject)
        return WAIT_FAILED;
    return pObject->Wait(dwMilliseconds);
}
