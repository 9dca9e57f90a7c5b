#pragma once
// Faults raised as structured exceptions, described as CSeException. On Linux a fault ends
// the process after its report (see win/WinSeh.h); the class keeps the description that
// the report and the log show.

#include "afx/afx.h"
#include "win/WinSeh.h"

#include <cstddef>

class CSeException : public CException
{
    DECLARE_DYNAMIC(CSeException)
public:
    CSeException(UINT nSeCode, EXCEPTION_POINTERS* pExcPointers);

    // "Exception ACCESS_VIOLATION (0xc0000005) at address 0x1234abcd." for a known code
    // (true), "Unknown exception." otherwise (false). The help context is 0.
    bool FormatMessageText(CString& strMessage, PUINT pnHelpContext = nullptr) const;
    // Empty text and FALSE when the message does not fit below nMaxError.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) const override;

    UINT GetSeCode() const { return m_nSeCode; }
    EXCEPTION_POINTERS* GetSePointers() const { return m_pExPointers; }

private:
    UINT m_nSeCode;
    EXCEPTION_POINTERS* m_pExPointers; // not owned
};

// The translator for _set_se_translator: throws a new CSeException*.
[[noreturn]] void TranslateStructuredException(UINT nSeCode, EXCEPTION_POINTERS* pExcPointers);

// The name of an exception code without the "EXCEPTION_" prefix, or null for an unknown code.
const char* GetStructuredExceptionName(DWORD dwCode);

// Writes the description of a fault into pszText (capacity nCapacity units, NUL-terminated,
// cut to fit) without allocating, so that the fatal-signal report can use it; returns
// whether the code is known.
bool FormatStructuredExceptionText(DWORD dwCode, const void* pAddress, char16_t* pszText, size_t nCapacity);
