// Faults raised as structured exceptions, described for the report and the log.
#include "foundation/SeException.h"

#include <iterator>

// Turns a structured exception code and fault address into one line of text, and carries that
// fault as a CException. The free formatting function looks the code up in a fixed table and
// writes through a bounded writer into the caller's buffer, so it can run where allocating is not
// possible. The class goes through the same function and then copies the result into a CString,
// which its message box and buffer variants share. TranslateStructuredException is the entry that
// wraps a fault in a new object and throws it.
IMPLEMENT_DYNAMIC(CSeException, CException)

namespace {

struct ExceptionName
{
    DWORD dwCode;
    const char* pszName;
};

const ExceptionName kExceptionNames[] = {
    {EXCEPTION_GUARD_PAGE, "GUARD_PAGE"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "DATATYPE_MISALIGNMENT"},
    {EXCEPTION_BREAKPOINT, "BREAKPOINT"},
    {EXCEPTION_SINGLE_STEP, "SINGLE_STEP"},
    {EXCEPTION_ACCESS_VIOLATION, "ACCESS_VIOLATION"},
    {EXCEPTION_IN_PAGE_ERROR, "IN_PAGE_ERROR"},
    {EXCEPTION_INVALID_HANDLE, "INVALID_HANDLE"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "ILLEGAL_INSTRUCTION"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_INVALID_DISPOSITION, "INVALID_DISPOSITION"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "FLT_UNDERFLOW"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "INT_OVERFLOW"},
    {EXCEPTION_PRIV_INSTRUCTION, "PRIV_INSTRUCTION"},
    {EXCEPTION_STACK_OVERFLOW, "STACK_OVERFLOW"},
};

// A bounded writer into a caller's buffer; it allocates nothing, so the fatal-signal
// report can use it.
class CBoundedText
{
public:
    // With capacity 0 the buffer is never touched, here or in Put.
    CBoundedText(char16_t* pszText, size_t nCapacity) : m_pszText(pszText), m_nCapacity(nCapacity)
    {
        if (m_nCapacity > 0)
            m_pszText[0] = 0;
    }

    void Append(const char* pszAscii)
    {
        while (*pszAscii)
            Put(static_cast<char16_t>(*pszAscii++));
    }

    // Eight lower-case hexadecimal digits, as "%.8x" gives for a 32-bit value.
    void AppendHex8(uint32_t nValue)
    {
        static const char kDigits[] = "0123456789abcdef";
        // Takes the highest four bits first, so leading zeros are kept: 0xc0000005 gives 'c' at
        // shift 28 and '5' at shift 0.
        for (int nShift = 28; nShift >= 0; nShift -= 4)
            Put(static_cast<char16_t>(kDigits[(nValue >> nShift) & 0xF]));
    }

private:
    void Put(char16_t ch)
    {
        // One unit stays reserved for the terminator: capacity 4 takes three characters and drops
        // the rest. Adding to the length, instead of subtracting from the capacity, keeps capacity
        // 0 from wrapping around.
        if (m_nLength + 1 >= m_nCapacity)
            return;
        m_pszText[m_nLength++] = ch;
        m_pszText[m_nLength] = 0;
    }

    char16_t* m_pszText;
    size_t m_nCapacity;
    size_t m_nLength = 0;
};

} // namespace

const char* GetStructuredExceptionName(DWORD dwCode)
{
    for (const ExceptionName& entry : kExceptionNames) {
        if (entry.dwCode == dwCode)
            return entry.pszName;
    }
    return nullptr;
}

bool FormatStructuredExceptionText(DWORD dwCode, const void* pAddress, char16_t* pszText, size_t nCapacity)
{
    CBoundedText text(pszText, nCapacity);
    const char* pszName = GetStructuredExceptionName(dwCode);
    if (!pszName) {
        text.Append("Unknown exception.");
        return false;
    }
    text.Append("Exception ");
    text.Append(pszName);
    text.Append(" (0x");
    text.AppendHex8(dwCode);
    text.Append(") at address 0x");
    // Only the low 32 bits are shown, so a 64-bit address 0x7f001234abcd appears as 0x1234abcd.
    text.AppendHex8(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pAddress)));
    text.Append(".");
    return true;
}

CSeException::CSeException(UINT nSeCode, EXCEPTION_POINTERS* pExcPointers)
    : m_nSeCode(nSeCode), m_pExPointers(pExcPointers)
{}

bool CSeException::FormatMessageText(CString& strMessage, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    const void* pAddress = nullptr;
    // The record is read when the text is made, not at construction, so the pointers must still be
    // valid then. Without a record the address prints as 00000000.
    if (m_pExPointers && m_pExPointers->ExceptionRecord)
        pAddress = m_pExPointers->ExceptionRecord->ExceptionAddress;
    // The longest text, for NONCONTINUABLE_EXCEPTION, has 70 characters, so nothing is cut.
    char16_t szText[128];
    bool bKnown = FormatStructuredExceptionText(m_nSeCode, pAddress, szText, std::size(szText));
    strMessage = szText;
    return bKnown;
}

BOOL CSeException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    CString strMessage;
    FormatMessageText(strMessage, pnHelpContext);
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // The length excludes the terminator, so a text of 70 characters needs nMaxError of at least
    // 71.
    if (static_cast<UINT>(strMessage.GetLength()) >= nMaxError) {
        *lpszError = 0;
        return FALSE;
    }
    return CopyMessage(strMessage, lpszError, nMaxError);
}

int CSeException::ReportError(UINT nType, UINT nMessageID) const
{
    CString strMessage;
    FormatMessageText(strMessage);
    return AfxMessageBox(strMessage, nType, nMessageID);
}

void TranslateStructuredException(UINT nSeCode, EXCEPTION_POINTERS* pExcPointers)
{
    // Thrown by pointer, so the handler that catches it must call Delete() on it.
    throw new CSeException(nSeCode, pExcPointers);
}
