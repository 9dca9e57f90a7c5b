#pragma once
// File helpers shared by the subsystems: values of binary data files, existence tests,
// temporary file paths, opening a file with an error box that explains the failure, and
// loading a picture file.

#include "afx/afx.h"

#include <functional>

class CFile;
namespace Gdiplus {
class Bitmap;
}

class CFileUtils
{
public:
    // Binary values at the file's current position, little-endian. A reader answers true
    // only when the whole value was read (at the end of the file the value may be partly
    // overwritten); writers raise the file's CFileException* when a write fails.
    static bool ReadByte(CFile* pFile, BYTE* pValue);
    static bool ReadInt16(CFile* pFile, short* pValue);
    static bool ReadInt32(CFile* pFile, int* pValue);
    static bool ReadUInt32(CFile* pFile, DWORD* pValue);
    static bool ReadInt64(CFile* pFile, LONGLONG* pValue);
    static bool ReadFloat(CFile* pFile, float* pValue);
    static bool ReadDouble(CFile* pFile, double* pValue);

    static void WriteByte(CFile* pFile, int nValue);  // the low byte
    static void WriteInt16(CFile* pFile, int nValue); // the low two bytes
    static void WriteInt32(CFile* pFile, int nValue);
    static void WriteUInt32(CFile* pFile, DWORD nValue);
    static void WriteInt64(CFile* pFile, LONGLONG nValue);
    static void WriteFloat(CFile* pFile, float fValue);
    static void WriteDouble(CFile* pFile, double dValue);

    // A 32-bit length n, then n bytes of ANSI text, no terminator. The text and its 0 byte
    // must fit the buffer: a longer or negative length, or a file that ends before the text
    // does, gives false with the buffer holding an empty text and nothing written beyond it.
    static bool ReadAnsiString(CFile* pFile, char* pszBuffer, UINT nBufferSize);
    template <UINT N>
    static bool ReadAnsiString(CFile* pFile, char (&szBuffer)[N])
    {
        return ReadAnsiString(pFile, szBuffer, N);
    }
    // Writes the length, then the text in the ANSI code page: one byte per character, and one
    // "?" for a character beyond the BMP, so that the length always counts the bytes.
    static void WriteAnsiString(CFile* pFile, const CString& str);

    // A 32-bit byte count m, then m bytes of UTF-16LE text (an odd last byte is dropped, and
    // the text ends at an embedded 0). A count of 0 or less is an empty text. A count above
    // MaxUnicodeStringBytes, or a file that ends before the text does, gives false and an
    // empty text.
    static constexpr int MaxUnicodeStringBytes = 79999;
    static bool ReadUnicodeString(CFile* pFile, CString& str);
    static void WriteUnicodeString(CFile* pFile, const CString& str);

    // True when the path can be examined: files and folders alike.
    static bool FileExists(LPCTSTR lpszPath);
    static bool FolderExists(LPCTSTR lpszPath);
    static bool PathIsMissing(LPCTSTR lpszPath);

    // The name in the user's private temporary folder; with bDeleteExisting a file of that
    // path is deleted first (a failure to delete is ignored).
    static CString GetTempFilePath(LPCTSTR lpszFileName, bool bDeleteExisting);

    // Opens for import (read-only, no sharing restriction) or for export (created, emptied,
    // read-write). On failure shows the file error box and answers false with the box's text
    // in strError; when pbRetry is given the box offers Retry if *pbRetry was set on entry,
    // and *pbRetry tells on return whether Retry was pressed.
    static bool OpenFileReportError(CFile& file, LPCTSTR lpszPath, bool bForWriting, bool* pbRetry, CString& strError);

    // The text and help query of the box for a failed open.
    static void FormatOpenFileError(const CFileException& error, LPCTSTR lpszPath, bool bForWriting, CString& strText,
                                    CString& strHelpQuery);

    // The generic error box (title string id, message, help page, Retry offered) answers true
    // when Retry was pressed: the program's box with Retry and Cancel or Cancel alone, on the
    // user-interface thread, its text also in the message log; a presenter that is set takes
    // its place. A program without windows only logs the text and answers Cancel.
    using ErrorBoxPresenter =
        std::function<bool(UINT nTitleID, const CString& strMessage, const CString& strHelpPage, bool bOfferRetry)>;
    static void SetErrorBoxPresenter(ErrorBoxPresenter presenter);

    // A new bitmap of the picture file, owned by the caller, which no longer holds the file
    // open; null when the file cannot be opened or is no picture. Reports nothing.
    static Gdiplus::Bitmap* LoadBitmapFromFile(LPCTSTR lpszPath);
};
