#pragma once
// The catch blocks the point storage shares: a failed internal check goes on to the entry
// point's handler, running out of memory (an MFC memory exception or std::bad_alloc) and
// any other MFC exception each get their own handler, and the caught exception is freed.

#include "afx/afx.h"
#include "foundation/Errors.h"

#include <new>

// While a file or a unit's data is read, running out of memory in the point storage (and in a
// route's legs) is the reader's to tell, once for the whole read and with the document as it
// was: the memory exception is passed on instead of reported. Scopes nest; each thread has
// its own.
class CStorageMemoryToReader
{
public:
    CStorageMemoryToReader();
    ~CStorageMemoryToReader();
    CStorageMemoryToReader(const CStorageMemoryToReader&) = delete;
    CStorageMemoryToReader& operator=(const CStorageMemoryToReader&) = delete;
    static bool IsActive();
};

template <class Body, class OnMemory, class OnOther>
auto GuardStorageStep(Body body, OnMemory onMemory, OnOther onOther) -> decltype(body())
{
    try {
        return body();
    } catch (CInternalErrorException*) {
        throw;
    } catch (CMemoryException* e) {
        if (CStorageMemoryToReader::IsActive())
            throw;
        auto result = onMemory(e);
        e->Delete();
        return result;
    } catch (std::bad_alloc&) {
        if (CStorageMemoryToReader::IsActive())
            AfxThrowMemoryException();
        CMemoryException memory(FALSE);
        return onMemory(&memory);
    } catch (CException* e) {
        auto result = onOther(e);
        e->Delete();
        return result;
    }
}

// The exception's own message, at most nMaxChars characters.
CString StorageExceptionText(CException* e, UINT nMaxChars);
