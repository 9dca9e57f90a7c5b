// File helpers: values of binary data files, existence tests, temporary paths and checked opening.
#include "foundation/FileUtils.h"

#include "afx/AfxFile.h"
#include "afx/AfxUiThread.h"
#include "controls/DlgGenericMessage.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "gdiplus/Gdiplus.h"
#include "win/WinFile.h"
#include "win/WinSystem.h"

#include <bit>
#include <mutex>
#include <string>
#include <vector>

// Values are moved as their in-memory bytes, which are the file's little-endian form.
static_assert(std::endian::native == std::endian::little);

namespace {

// Moves numbers and length-prefixed texts between memory and an open CFile, answers questions
// about paths, and opens files with an explanation when that fails. The numeric functions share
// two templates, and the text functions put a 32-bit length in front of their bytes. A failed open
// runs from OpenFileReportError through FormatOpenFileError, which builds the message and help
// query, to PresentErrorBox, which asks the installed presenter or shows the program's own dialog.
// That presenter is the only state kept between calls, and a mutex guards it.
constexpr UINT kImportTitleId = 2026;
constexpr UINT kExportTitleId = 2652;
constexpr UINT kCouldNotExportId = 2651;
constexpr UINT kCouldNotImportId = 2653;
constexpr int kSystemMessageChars = 1024;
constexpr int kRetryBoxTemplateId = 3021;
constexpr int kCancelBoxTemplateId = 3022;

// T alone decides how many bytes are consumed, so the pointer type of each public reader fixes the
// width of the field in the file. T must be a plain value whose bytes can be overwritten directly.
template <typename T>
bool ReadValue(CFile* pFile, T* pValue)
{
    return pFile->Read(pValue, sizeof(T)) == sizeof(T);
}

// The width written is that of the argument's type, which is why the callers cast first: WriteByte
// with 300 stores the single byte 44.
template <typename T>
void WriteValue(CFile* pFile, T value)
{
    pFile->Write(&value, sizeof(T));
}

std::mutex g_presenterMutex;

// Returns a reference to the shared object, so hold g_presenterMutex for as long as the reference
// is used. As a local static it is constructed on first use.
CFileUtils::ErrorBoxPresenter& Presenter()
{
    static CFileUtils::ErrorBoxPresenter presenter;
    return presenter;
}

bool PresentErrorBox(UINT nTitleID, const CString& strMessage, const CString& strHelpPage, bool bOfferRetry)
{
    CFileUtils::ErrorBoxPresenter presenter;
    {
        // Only the copy is made under the lock. Calling the presenter with the lock held would
        // deadlock if it reported another error or set a new presenter, because std::mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock(g_presenterMutex);
        presenter = Presenter();
    }
    if (presenter)
        return presenter(nTitleID, strMessage, strHelpPage, bOfferRetry);
    LogMessage(strMessage);
    if (!AfxShowsWindows())
        return false;
    bool bRetry = false;
    // The lambda sets bRetry by reference and the value is returned right afterwards, so this
    // relies on the call not coming back before the box is closed.
    AfxRunOnUserInterfaceThread([&] {
        CDlgGenericError box(static_cast<int>(nTitleID), strMessage, 0, strHelpPage, nullptr,
                             bOfferRetry ? kRetryBoxTemplateId : kCancelBoxTemplateId);
        // The box's first button is Retry where it offers one.
        bRetry = box.DoModal() == IDOK && bOfferRetry;
    });
    return bRetry;
}

CString SystemMessage(LONG lOsError)
{
    TCHAR buffer[kSystemMessageChars + 1] = {};
    // System messages can contain placeholders such as %1; without IGNORE_INSERTS they would be
    // expanded from arguments that are not supplied here. On failure the length is 0 and the text
    // comes out empty.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(lOsError), 0, buffer, kSystemMessageChars, nullptr);
    CString text(buffer, static_cast<int>(length));
    text.TrimRight(u"\r\n");
    return text;
}

} // namespace

bool CFileUtils::ReadByte(CFile* pFile, BYTE* pValue)
{
    return ReadValue(pFile, pValue);
}
bool CFileUtils::ReadInt16(CFile* pFile, short* pValue)
{
    return ReadValue(pFile, pValue);
}
bool CFileUtils::ReadInt32(CFile* pFile, int* pValue)
{
    return ReadValue(pFile, pValue);
}
bool CFileUtils::ReadUInt32(CFile* pFile, DWORD* pValue)
{
    return ReadValue(pFile, pValue);
}
bool CFileUtils::ReadInt64(CFile* pFile, LONGLONG* pValue)
{
    return ReadValue(pFile, pValue);
}
bool CFileUtils::ReadFloat(CFile* pFile, float* pValue)
{
    return ReadValue(pFile, pValue);
}
bool CFileUtils::ReadDouble(CFile* pFile, double* pValue)
{
    return ReadValue(pFile, pValue);
}

void CFileUtils::WriteByte(CFile* pFile, int nValue)
{
    WriteValue(pFile, static_cast<BYTE>(nValue));
}
void CFileUtils::WriteInt16(CFile* pFile, int nValue)
{
    WriteValue(pFile, static_cast<short>(nValue));
}
void CFileUtils::WriteInt32(CFile* pFile, int nValue)
{
    WriteValue(pFile, nValue);
}
void CFileUtils::WriteUInt32(CFile* pFile, DWORD nValue)
{
    WriteValue(pFile, nValue);
}
void CFileUtils::WriteInt64(CFile* pFile, LONGLONG nValue)
{
    WriteValue(pFile, nValue);
}
void CFileUtils::WriteFloat(CFile* pFile, float fValue)
{
    WriteValue(pFile, fValue);
}
void CFileUtils::WriteDouble(CFile* pFile, double dValue)
{
    WriteValue(pFile, dValue);
}

bool CFileUtils::ReadAnsiString(CFile* pFile, char* pszBuffer, UINT nBufferSize)
{
    if (!pszBuffer || nBufferSize == 0)
        return false;
    pszBuffer[0] = 0;
    int length = 0;
    // The sign is tested before the cast, which would turn a negative length into a huge one. The
    // >= keeps a byte for the terminator: a buffer of 16 takes a length of 15 but not 16. After a
    // refusal the file stands just behind the length, with the text not skipped.
    if (!ReadValue(pFile, &length) || length < 0 || static_cast<UINT>(length) >= nBufferSize)
        return false;
    if (pFile->Read(pszBuffer, static_cast<UINT>(length)) != static_cast<UINT>(length)) {
        // A short read may have left part of the text without a terminator, so the buffer is made
        // empty again.
        pszBuffer[0] = 0;
        return false;
    }
    pszBuffer[length] = 0;
    return true;
}

void CFileUtils::WriteAnsiString(CFile* pFile, const CString& str)
{
    // The byte count, not the character count: a character beyond the BMP becomes one "?".
    const std::string text = AfxStringToAnsi(str);
    WriteInt32(pFile, static_cast<int>(text.size()));
    pFile->Write(text.data(), static_cast<UINT>(text.size()));
}

bool CFileUtils::ReadUnicodeString(CFile* pFile, CString& str)
{
    str.Empty();
    int byteCount = 0;
    if (!ReadValue(pFile, &byteCount))
        return false;
    if (byteCount <= 0)
        return true;
    // Checked before the allocation, so that a damaged count cannot demand up to 2 GB of memory.
    if (byteCount > MaxUnicodeStringBytes)
        return false;
    std::vector<BYTE> bytes(static_cast<size_t>(byteCount));
    if (pFile->Read(bytes.data(), static_cast<UINT>(byteCount)) != static_cast<UINT>(byteCount))
        return false;
    std::u16string text;
    // Stopping at i + 1 keeps the pair inside the buffer: with 5 bytes the loop takes 0-1 and 2-3
    // and leaves byte 4. All bytes were read beforehand, so an early stop at a 0 still leaves the
    // file behind the whole field.
    for (int i = 0; i + 1 < byteCount; i += 2) {
        const TCHAR ch = static_cast<TCHAR>(bytes[i] | (bytes[i + 1] << 8));
        if (ch == 0)
            break;
        text += ch;
    }
    str = CString(text);
    return true;
}

// No limit is applied here. A text that ReadUnicodeString is to take back may have at most 39,999
// UTF-16 units, which is 79,998 bytes.
void CFileUtils::WriteUnicodeString(CFile* pFile, const CString& str)
{
    WriteInt32(pFile, str.GetLength() * 2);
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(str.GetLength()) * 2);
    for (TCHAR ch : str.View()) {
        bytes.push_back(static_cast<BYTE>(ch & 0xFF));
        bytes.push_back(static_cast<BYTE>(ch >> 8));
    }
    pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

bool CFileUtils::FileExists(LPCTSTR lpszPath)
{
    AfxStatBuf status;
    return lpszPath && *lpszPath && AfxStat(lpszPath, &status) == 0;
}

bool CFileUtils::FolderExists(LPCTSTR lpszPath)
{
    return FileExists(lpszPath);
}

bool CFileUtils::PathIsMissing(LPCTSTR lpszPath)
{
    return !FileExists(lpszPath);
}

CString CFileUtils::GetTempFilePath(LPCTSTR lpszFileName, bool bDeleteExisting)
{
    TCHAR folder[MAX_PATH] = {};
    // When the buffer is too small, GetTempPath returns the size it needs, so a length of MAX_PATH
    // or more means that folder holds no usable path.
    const DWORD length = GetTempPath(MAX_PATH, folder);
    // Without the private folder there is no safe place: an empty path fails to open.
    if (length == 0 || length >= MAX_PATH)
        return CString();
    const CString path = CString(folder, static_cast<int>(length)) + lpszFileName;
    CFileStatus status;
    if (bDeleteExisting && CFile::GetStatus(path, status)) {
        try {
            CFile::Remove(path);
        } catch (CFileException* e) {
            // MFC exceptions are thrown as pointers, and the handler that ends one has to release
            // it with Delete.
            e->Delete();
        }
    }
    return path;
}

Gdiplus::Bitmap* CFileUtils::LoadBitmapFromFile(LPCTSTR lpszPath)
{
    // The stream is never read: opening it filters out paths that cannot be opened before GDI+
    // loads the picture from the path itself.
    CFile stream;
    if (!lpszPath || !stream.Open(lpszPath, CFile::modeRead | CFile::shareDenyNone))
        return nullptr;
    Gdiplus::Bitmap* pClone = nullptr;
    {
        // The clone holds its own pixels, so the picture read from the file can go at once.
        const Gdiplus::Bitmap bitmap(lpszPath, FALSE);
        if (bitmap.GetLastStatus() == Gdiplus::Ok)
            pClone = bitmap.Clone(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()),
                                  bitmap.GetPixelFormat());
    }
    stream.Close();
    return pClone;
}

void CFileUtils::FormatOpenFileError(const CFileException& error, LPCTSTR lpszPath, bool bForWriting, CString& strText,
                                     CString& strHelpQuery)
{
    const CString systemMessage = SystemMessage(error.m_lOsError);
    CString hint;
    if (error.m_cause == CFileException::accessDenied)
        hint = u"Close the file in any open programs, and make sure the file is not marked Read-only.";
    else if (error.m_cause == CFileException::sharingViolation)
        hint = u"Close the file in the other program before importing.";

    // The help page learns the file's name, not the folders of the user's disk.
    const CString fileName = CStringUtils::GetFileName(lpszPath);
    CStringUtils::Format(strHelpQuery,
                         bForWriting ? u"err-export-file.asp?type=err&err=%d&message=%s&file=%s"
                                     : u"err-import-file.asp?type=err&err=%d&message=%s&file=%s",
                         error.m_cause, hint.IsEmpty() ? systemMessage : hint, fileName);
    // Both string resources receive the same four arguments in this order: path, hint, system
    // message, error code. Changing the order here means changing both texts.
    CStringUtils::FormatResource(strText, bForWriting ? kCouldNotExportId : kCouldNotImportId, lpszPath, hint,
                                 systemMessage, static_cast<int>(error.m_lOsError));
}

bool CFileUtils::OpenFileReportError(CFile& file, LPCTSTR lpszPath, bool bForWriting, bool* pbRetry, CString& strError)
{
    // modeCreate empties an existing file at the moment of opening, so an export's old content is
    // gone before the caller writes anything.
    const UINT flags = bForWriting ? CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary
                                   : CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
    CFileException error;
    // Success leaves *pbRetry as it was on entry, so a caller must look at the return value before
    // the flag.
    if (file.Open(lpszPath, flags, &error))
        return true;

    CString helpQuery;
    FormatOpenFileError(error, lpszPath, bForWriting, strError, helpQuery);
    const bool offerRetry = pbRetry && *pbRetry;
    // The second test of offerRetry drops a true from a presenter that was not asked to offer
    // Retry.
    const bool retry =
        PresentErrorBox(bForWriting ? kExportTitleId : kImportTitleId, strError, helpQuery, offerRetry) && offerRetry;
    if (pbRetry)
        *pbRetry = retry;
    return false;
}

// An empty function removes the presenter and brings back the log entry and the program's own box.
void CFileUtils::SetErrorBoxPresenter(ErrorBoxPresenter presenter)
{
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    Presenter() = std::move(presenter);
}
