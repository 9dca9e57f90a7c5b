#pragma once
// Kernel objects handed out as HANDLEs: events here, files, threads and ports elsewhere.
// One table maps handle values to objects, so CloseHandle and WaitForSingleObject work on
// every kind and a stale or foreign handle is refused instead of followed.

#include "win/WinTypes.h"

#include <memory>

#ifndef QUORVEL_SECURITY_ATTRIBUTES_DEFINED
#define QUORVEL_SECURITY_ATTRIBUTES_DEFINED
struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
#endif

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_FAILED 0xFFFFFFFFu

class CWinHandleObject
{
public:
    CWinHandleObject() = default;
    CWinHandleObject(const CWinHandleObject&) = delete;
    CWinHandleObject& operator=(const CWinHandleObject&) = delete;
    virtual ~CWinHandleObject();

    // WAIT_OBJECT_0 once the object is signalled, WAIT_TIMEOUT when dwMilliseconds pass
    // first. Kinds that cannot be waited for keep this answer: WAIT_FAILED.
    virtual DWORD Wait(DWORD dwMilliseconds);
};

// Takes ownership of the object; it lives until CloseHandle and the last lookup let go.
HANDLE AfxRegisterHandle(std::unique_ptr<CWinHandleObject> pObject);

// The object behind a live handle, or null with the last error ERROR_INVALID_HANDLE.
// Holding the result keeps the object alive even if another thread closes the handle.
std::shared_ptr<CWinHandleObject> AfxLookupHandle(HANDLE hObject);

void AfxSetInvalidHandleError();

// The same for one kind of object: a handle of another kind counts as invalid.
template <class T>
std::shared_ptr<T> AfxLookupHandleAs(HANDLE hObject)
{
    std::shared_ptr<T> pObject = std::dynamic_pointer_cast<T>(AfxLookupHandle(hObject));
    if (!pObject)
        AfxSetInvalidHandleError();
    return pObject;
}

BOOL CloseHandle(HANDLE hObject);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
