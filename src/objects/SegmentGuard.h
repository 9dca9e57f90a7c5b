#pragma once
// The catch blocks the point storage shares: a failed internal check goes on to the entry
// point's handler, running out of memory (an MFC memory exception or std::bad_alloc) and
// any other MFC exception each get their own handler, and the caught exception is freed.

#include "afx/afx.h"
#include "foundation/Errors.h"

#include <new>

template <class Body, class OnMemory, class OnOther>
auto GuardStorageStep(Body body, OnMemory onMemory, OnOther onOther) -> decltype(body())
{
    try {
        return body();
    } catch (CInternalErrorException*) {
        throw;
    } catch (CMemoryException* e) {
        auto result = onMemory(e);
        e->Delete();
        return result;
    } catch (std::bad_alloc&) {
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
