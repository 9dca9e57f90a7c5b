#pragma once
// Text files with a byte-order mark and one of four encodings, read and written through a
// CFile and a 1024-byte buffer.

#include "afx/afx.h"

class CFile;

class CTextFileBase
{
public:
    enum Encoding
    {
        ENCODING_ANSI = 0,     // the ANSI code page (Windows-1252), no mark
        ENCODING_UTF16_BE = 1, // mark FE FF
        ENCODING_UTF16_LE = 2, // mark FF FE
        ENCODING_UTF8 = 3,     // mark EF BB BF
    };

    CTextFileBase(const CTextFileBase&) = delete;
    CTextFileBase& operator=(const CTextFileBase&) = delete;
    virtual ~CTextFileBase();

    bool IsOpen() const;
    bool IsEof() const { return m_bEndOfFile; }
    // Closes and deletes a file this object opened; a borrowed file is left open.
    virtual void Close();

protected:
    explicit CTextFileBase(int nEncoding);

    static constexpr int BufferSize = 1024;

    int m_nEncoding;
    CFile* m_pFile = nullptr;
    bool m_bOwnsFile = false;
    bool m_bEndOfFile = false;
    BYTE m_buffer[BufferSize] = {};
    int m_nBufferIndex = -1; // the last byte used, -1 when none
    int m_nBufferCount = 0;  // valid bytes of the last read
    bool m_bPushback = false;
    TCHAR m_chPushback = 0;
    // While set, a line break read first ends an empty line instead of the previous one.
    bool m_bAtStart = true;
};

class CTextFileRead : public CTextFileBase
{
public:
    // Opens the file with writing by others denied. The mark found is skipped, but the text
    // is always read in nEncoding.
    CTextFileRead(LPCTSTR lpszFileName, int nEncoding);
    // The same on a file the caller opened and keeps owning.
    CTextFileRead(CFile* pFile, int nEncoding);
    ~CTextFileRead() override;

    // CR, LF and CR LF each end a line; LF CR is two. False at the end of the file.
    bool ReadLine(CString& strLine);
    // The rest of the file, its lines joined by lpszSeparator; false when the file is not open.
    bool ReadAll(CString& strText, LPCTSTR lpszSeparator = _T("\r\n"));
    // Whether something read so far was no text in the encoding (a byte sequence UTF-8 does
    // not have, half a surrogate pair, a file cut inside a character); each such place reads
    // as U+FFFD.
    bool IsDamaged() const { return m_bDamaged; }

private:
    void ReadByteOrderMark();
    BYTE ReadByte();
    void UnreadByte();
    TCHAR ReadChar();
    TCHAR ReadUtf8Char();
    bool ReadUtf16Unit(TCHAR& unit);
    TCHAR ReadUtf16Char();
    // U+FFFD in place of what could not be read, and the file marked damaged.
    TCHAR Replacement();

    // The second half of a character beyond the BMP, read from one 4-byte sequence or after
    // its first half in UTF-16.
    TCHAR m_chLowSurrogate = 0;
    // A UTF-16 unit read ahead after a first half of a pair that it does not complete.
    bool m_bUnitPending = false;
    TCHAR m_chPendingUnit = 0;
    bool m_bDamaged = false;
};

class CTextFileWrite : public CTextFileBase
{
public:
    // Creates the file (an existing one is emptied) and puts the encoding's mark first.
    CTextFileWrite(LPCTSTR lpszFileName, int nEncoding);
    ~CTextFileWrite() override;

    // Line breaks are written as given.
    void WriteWideString(const CString& str);
    // Writes out the buffered bytes, then closes.
    void Close() override;

private:
    void WriteByte(BYTE b);
    void WriteUtf8(char32_t ch);
    void Flush();

    CString m_strFileName;
    // A first half of a surrogate pair whose second half the next write brings.
    TCHAR m_chHighSurrogate = 0;
    int m_nOpenCause = 0;
    LONG m_lOpenOsError = -1;
};
