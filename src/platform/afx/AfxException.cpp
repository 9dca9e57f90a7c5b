// MFC's exception family and its texts.
#include "afx/AfxException.h"

#include "afx/AfxMsgBox.h"
#include "win/WinError.h"
#include "win/WinFileInternal.h"

#include <algorithm>
#include <cstring>
#include <new>

// Turns failures into exception objects, thrown by pointer, that can describe themselves in words.
// System error codes are first reduced to a cause, which later picks a sentence from a table when
// GetErrorMessage or ReportError is called. Catch blocks finish with Delete, which frees heap
// objects and spares the one shared out-of-memory exception. That exception is built at startup
// together with a handler for operator new, so that running out of memory reaches the same catch
// blocks as other failures.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete()
{
    // An exception built with bAutoDelete FALSE survives this call, so a catch block can call
    // Delete without knowing where the object came from.
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::CopyMessage(const CString& message, LPTSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // One place is kept for the terminating zero: a 20-character message in a buffer of 8 is cut
    // to 7 characters. A cut message still counts as success; only a null or zero-sized buffer
    // gives FALSE.
    size_t n = std::min<size_t>(static_cast<size_t>(message.GetLength()), nMaxError - 1);
    std::memcpy(lpszError, message.GetString(), n * sizeof(TCHAR));
    lpszError[n] = 0;
    return TRUE;
}

namespace {

// The text of a cause from its table (entry 1 is the generic one), naming the file.
template <size_t N>
CString CauseMessage(const char16_t* const (&texts)[N], int cause, const CString& fileName, LPCTSTR unnamed)
{
    // A cause outside the table falls back to entry 1, so a table with a single entry may only be
    // used with cause 0.
    int index = cause >= 0 && static_cast<size_t>(cause) < N ? cause : 1;
    CString message;
    message.Format(texts[index], fileName.IsEmpty() ? CString(unnamed) : fileName);
    return message;
}

bool IsFolder(const CString& strPath)
{
    struct stat status;
    // An empty path, or one stat cannot examine, counts as no folder, which leaves the caller with
    // its ordinary text.
    return !strPath.IsEmpty() && ::stat(AfxNativePath(strPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        *lpszError = 0;
    // The base class has no text. FALSE makes ReportError go on to nMessageID or its fixed
    // sentence.
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const
{
    TCHAR szMessage[512];
    UINT nHelpContext = 0;
    // The exception's own text wins over nMessageID, which serves only when GetErrorMessage fails.
    if (GetErrorMessage(szMessage, 512, &nHelpContext))
        return AfxMessageBox(szMessage, nType, nHelpContext);
    if (nMessageID == 0)
        return AfxMessageBox(_T("No message is available for this error."), nType);
    return AfxMessageBox(nMessageID, nType);
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage(m_strMessage, lpszError, nMaxError);
}

CMemoryException::CMemoryException(BOOL bAutoDelete)
    : CSimpleException(_T("There is not enough memory to complete the operation."), bAutoDelete)
{}

CNotSupportedException::CNotSupportedException(BOOL bAutoDelete)
    : CSimpleException(_T("The operation is not supported."), bAutoDelete)
{}

CInvalidArgException::CInvalidArgException(BOOL bAutoDelete)
    : CSimpleException(_T("An invalid argument was given."), bAutoDelete)
{}

// Sets auto-delete, so an object made this way has to come from new if Delete is to be called on
// it.
CInvalidArgException::CInvalidArgException(LPCTSTR lpszMessage) : CSimpleException(lpszMessage, TRUE) {}

CResourceException::CResourceException(BOOL bAutoDelete)
    : CSimpleException(_T("A resource the program needs could not be found."), bAutoDelete)
{}

CUserException::CUserException(BOOL bAutoDelete) : CSimpleException(_T(""), bAutoDelete) {}

// Both codes are kept: the cause selects the text, while the system code preserves detail the
// cause loses. ERROR_OPEN_FAILED, for example, becomes genericException, and GetErrorMessage
// recognises it only by m_lOsError.
CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{}

// Several system codes share one cause: ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL and
// ERROR_FILE_TOO_LARGE all become diskFull. Codes not listed become genericException, so the
// original code cannot be recovered from the result.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_NOT_SAME_DEVICE:
        return badSeek;
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

int CFileException::ErrnoToException(int nErrno)
{
    // Goes through the Windows code so that a single switch decides the cause for both kinds of
    // error.
    return OsErrorToException(static_cast<LONG>(AfxErrnoToWinError(nErrno)));
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    // The exception stores the translated Windows code, not the errno value, so m_lOsError has one
    // meaning however the failure arose.
    AfxThrowFileException(ErrnoToException(nErrno), static_cast<LONG>(AfxErrnoToWinError(nErrno)), lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Indexed by m_cause, so the order must follow the cause values and a new cause needs its
    // sentence at the matching place. Cause 2 with the name a.txt gives "a.txt was not found.";
    // cause 15 lies past the 15 entries and gets entry 1.
    static const char16_t* const kTexts[] = {
        u"No error occurred while accessing %s.",
        u"An unexpected error occurred while accessing %s.",
        u"%s was not found.",
        u"%s is not a valid path.",
        u"%s could not be opened because too many files are open.",
        u"Access to %s was denied.",
        u"The file handle of %s is not valid.",
        u"%s could not be removed because it is the current folder.",
        u"%s could not be created because the folder is full.",
        u"Seeking in %s failed.",
        u"A hardware input/output error occurred while accessing %s.",
        u"%s is in use by another program.",
        u"A locked region of %s could not be accessed.",
        u"The disk is full while writing %s.",
        u"An attempt was made to read %s past its end.",
    };
    if (pnHelpContext)
        *pnHelpContext = static_cast<UINT>(m_cause);
    // Windows refuses to open a folder as a file with access denied; the text says why.
    if (m_cause == accessDenied && IsFolder(m_strFileName)) {
        static const char16_t* const kFolder[] = {u"%s is a folder, not a file."};
        return CopyMessage(CauseMessage(kFolder, 0, m_strFileName, _T("an unnamed file")), lpszError, nMaxError);
    }
    // CFile refuses to read a device or a pipe (one never ends, the other never starts) with
    // this code; the generic text would hide why.
    if (m_cause == genericException && m_lOsError == ERROR_OPEN_FAILED) {
        static const char16_t* const kNotRegular[] = {u"%s is not a regular file."};
        return CopyMessage(CauseMessage(kNotRegular, 0, m_strFileName, _T("an unnamed file")), lpszError, nMaxError);
    }
    return CopyMessage(CauseMessage(kTexts, m_cause, m_strFileName, _T("an unnamed file")), lpszError, nMaxError);
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Follows the order of the archive causes in the same way; cause 5 reports an invalid format,
    // and anything from 8 upwards or below 0 gets entry 1.
    static const char16_t* const kTexts[] = {
        u"No error occurred while reading %s.",
        u"An unexpected error occurred while reading %s.",
        u"%s could not be written because it is open for reading only.",
        u"An attempt was made to read %s past its end.",
        u"%s could not be read because it is open for writing only.",
        u"%s has an invalid format.",
        u"%s holds an object of an unexpected kind.",
        u"%s holds an object of an unsupported version.",
    };
    if (pnHelpContext)
        *pnHelpContext = static_cast<UINT>(m_cause);
    return CopyMessage(CauseMessage(kTexts, m_cause, m_strFileName, _T("the file")), lpszError, nMaxError);
}

_com_error::_com_error(HRESULT hr, LPCTSTR lpszDescription) : m_hr(hr), m_strDescription(lpszDescription) {}

// The text is worked out on the first call and kept in m_strMessage. The returned pointer refers
// to that string, so it must not outlive the error object.
LPCTSTR _com_error::ErrorMessage() const
{
    if (m_strMessage.IsEmpty()) {
        // HRESULT is signed and failure codes are negative, so the cast is needed to match the
        // unsigned case labels. A listed code uses its fixed text even when the object has a
        // description.
        switch (static_cast<uint32_t>(m_hr)) {
        case 0:
            m_strMessage = _T("The operation completed successfully.");
            break;
        case 0x80004001u:
            m_strMessage = _T("Not implemented");
            break;
        case 0x80004002u:
            m_strMessage = _T("No such interface supported");
            break;
        case 0x80004003u:
            m_strMessage = _T("Invalid pointer");
            break;
        case 0x80004004u:
            m_strMessage = _T("Operation aborted");
            break;
        case 0x80004005u:
            m_strMessage = _T("Unspecified error");
            break;
        case 0x8000FFFFu:
            m_strMessage = _T("Catastrophic failure");
            break;
        case 0x80070005u:
            m_strMessage = _T("Access is denied.");
            break;
        case 0x8007000Eu:
            m_strMessage = _T("Not enough memory is available to complete this operation.");
            break;
        case 0x80070057u:
            m_strMessage = _T("The parameter is incorrect.");
            break;
        default:
            // The object's own description says more than a bare number.
            if (!m_strDescription.IsEmpty())
                m_strMessage = m_strDescription;
            else
                m_strMessage.Format(_T("Unknown error 0x%08X"), static_cast<uint32_t>(m_hr));
            break;
        }
    }
    return m_strMessage;
}

namespace {

CMemoryException& OutOfMemory()
{
    // Auto-delete is off because the object is static: every out-of-memory throw uses it again,
    // and Delete must leave it alone.
    static CMemoryException exception(FALSE);
    return exception;
}

int DefaultNewHandler(size_t)
{
    // Zero means that no memory was freed, so StdNewHandler throws instead of trying again.
    return 0;
}

// Atomic, because one thread may replace the handler while another runs out of memory.
std::atomic<AFX_PNH> g_pfnNewHandler{DefaultNewHandler};

// operator new calls this when the heap is exhausted: the program's handler may free a
// reserve and ask for another try; otherwise the failure reaches the catch blocks as the
// CMemoryException* they are written for.
void StdNewHandler()
{
    AFX_PNH pfn = g_pfnNewHandler.load();
    // Returning makes operator new repeat the allocation, so a handler that reports success
    // without freeing anything would be called again and again. It receives 0 because a standard
    // new handler is not told the requested size.
    if (pfn && pfn(0))
        return;
    // Throws a pointer, so catch clauses for std::bad_alloc do not see this failure.
    throw &OutOfMemory();
}

// The global object below does its work during static initialisation, before main. Static objects
// of other sources may be built earlier, and their failed allocations do not yet come here.
struct NewHandlerInstaller
{
    NewHandlerInstaller()
    {
        // Made while there is memory: its text is a string of its own, and making it once
        // the heap is exhausted would call this handler from inside its own construction.
        OutOfMemory();
        std::set_new_handler(StdNewHandler);
    }
} g_newHandlerInstaller;

} // namespace

AFX_PNH AfxSetNewHandler(AFX_PNH pfnNewHandler)
{
    // Null restores the default handler. The previous handler is returned and is never null, so a
    // caller can install its own for a while and then pass the old one back.
    return g_pfnNewHandler.exchange(pfnNewHandler ? pfnNewHandler : DefaultNewHandler);
}

void AfxThrowMemoryException()
{
    // Allocates no exception object, so it still works when the heap is exhausted.
    throw &OutOfMemory();
}

void AfxThrowNotSupportedException()
{
    // Made with new, as in the throw functions below; whoever catches the pointer has to call
    // Delete on it.
    throw new CNotSupportedException;
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AfxThrowResourceException()
{
    throw new CResourceException;
}

void AfxThrowUserException()
{
    // CDocument::ReportSaveLoadException shows nothing for this type, so code that throws it from
    // Serialize must have informed the user already.
    throw new CUserException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
