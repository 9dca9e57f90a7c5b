// Reading and writing text files with a byte-order mark in one of four encodings.
#include "foundation/TextFile.h"

#include "afx/AfxFile.h"
#include "afx/AfxOleMemory.h"

#include <memory>
#include <string>

namespace {

constexpr TCHAR kCR = u'\r';
constexpr TCHAR kLF = u'\n';
constexpr TCHAR kReplacement = 0xFFFD;

bool IsHighSurrogate(TCHAR ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}
bool IsLowSurrogate(TCHAR ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

int LeadingOneBits(BYTE b)
{
    int n = 0;
    while (n < 8 && (b & (0x80 >> n)))
        ++n;
    return n;
}

} // namespace

CTextFileBase::CTextFileBase(int nEncoding) : m_nEncoding(nEncoding) {}

CTextFileBase::~CTextFileBase()
{
    try {
        CTextFileBase::Close();
    } catch (CException* e) {
        e->Delete();
    }
}

bool CTextFileBase::IsOpen() const
{
    // A file in memory has no handle and is open all the same.
    return m_pFile && (m_pFile->m_hFile != CFile::hFileNull || m_pFile->IsKindOf(RUNTIME_CLASS(CMemFile)));
}

void CTextFileBase::Close()
{
    CFile* pFile = m_pFile;
    const bool owned = m_bOwnsFile;
    m_pFile = nullptr;
    m_bOwnsFile = false;
    if (owned) {
        std::unique_ptr<CFile> file(pFile);
        if (file->m_hFile != CFile::hFileNull)
            file->Close();
    }
}

CTextFileRead::CTextFileRead(LPCTSTR lpszFileName, int nEncoding) : CTextFileBase(nEncoding)
{
    auto file = std::make_unique<CFile>();
    CFileException error;
    if (file->Open(lpszFileName, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
        m_pFile = file.release();
        m_bOwnsFile = true;
        ReadByteOrderMark();
    } else {
        m_bEndOfFile = true;
    }
}

CTextFileRead::CTextFileRead(CFile* pFile, int nEncoding) : CTextFileBase(nEncoding)
{
    m_pFile = pFile;
    if (IsOpen())
        ReadByteOrderMark();
    else
        m_bEndOfFile = true;
}

CTextFileRead::~CTextFileRead() = default;

void CTextFileRead::ReadByteOrderMark()
{
    const BYTE b0 = ReadByte();
    const BYTE b1 = ReadByte();
    if (!m_bEndOfFile) {
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))
            return;
        if (b0 == 0xEF && b1 == 0xBB && ReadByte() == 0xBF && !m_bEndOfFile)
            return;
    }
    m_pFile->SeekToBegin();
    m_nBufferIndex = -1;
    m_nBufferCount = 0;
    m_bEndOfFile = false;
}

BYTE CTextFileRead::ReadByte()
{
    if (m_nBufferIndex + 1 >= m_nBufferCount) {
        m_nBufferIndex = -1;
        m_nBufferCount = IsOpen() ? static_cast<int>(m_pFile->Read(m_buffer, BufferSize)) : 0;
        if (m_nBufferCount == 0) {
            m_bEndOfFile = true;
            return 0;
        }
    }
    return m_buffer[++m_nBufferIndex];
}

void CTextFileRead::UnreadByte()
{
    --m_nBufferIndex;
}

TCHAR CTextFileRead::Replacement()
{
    m_bDamaged = true;
    return kReplacement;
}

TCHAR CTextFileRead::ReadUtf8Char()
{
    const BYTE lead = ReadByte();
    if (lead < 0x80)
        return lead;
    const int count = LeadingOneBits(lead);
    if (count == 1 || count > 4)
        return Replacement();
    char32_t ch = lead & (0x7F >> count);
    for (int i = 1; i < count; ++i) {
        const BYTE next = ReadByte();
        if (m_bEndOfFile) {
            // The file ends inside the character: it reads as one replacement, and the end
            // of the file comes with the next read.
            m_bEndOfFile = false;
            return Replacement();
        }
        // A lead byte without its continuation (Windows-1252 text read as UTF-8): the byte
        // after it starts the next character, so no line break is swallowed.
        if ((next & 0xC0) != 0x80) {
            UnreadByte();
            return Replacement();
        }
        ch = (ch << 6) | (next & 0x3F);
    }
    if (count < 4)
        return ch >= 0xD800 && ch <= 0xDFFF ? Replacement() : static_cast<TCHAR>(ch);
    if (ch < 0x10000 || ch > 0x10FFFF)
        return Replacement();
    ch -= 0x10000;
    m_chLowSurrogate = static_cast<TCHAR>(0xDC00 | (ch & 0x3FF));
    return static_cast<TCHAR>(0xD800 | (ch >> 10));
}

bool CTextFileRead::ReadUtf16Unit(TCHAR& unit)
{
    if (m_bUnitPending) {
        m_bUnitPending = false;
        unit = m_chPendingUnit;
        return true;
    }
    const BYTE first = ReadByte();
    if (m_bEndOfFile)
        return false;
    const BYTE second = ReadByte();
    if (m_bEndOfFile) {
        // Cut inside a code unit: the half reads as a replacement, the end comes next.
        m_bEndOfFile = false;
        unit = Replacement();
        return true;
    }
    unit = m_nEncoding == ENCODING_UTF16_BE ? static_cast<TCHAR>((first << 8) | second)
                                            : static_cast<TCHAR>(first | (second << 8));
    return true;
}

// A pair's halves only come together: a lone half would be written out later as text that
// no encoding has.
TCHAR CTextFileRead::ReadUtf16Char()
{
    TCHAR unit = 0;
    if (!ReadUtf16Unit(unit))
        return 0;
    if (IsLowSurrogate(unit))
        return Replacement();
    if (!IsHighSurrogate(unit))
        return unit;
    TCHAR next = 0;
    if (!ReadUtf16Unit(next)) {
        m_bEndOfFile = false;
        return Replacement();
    }
    if (IsLowSurrogate(next)) {
        m_chLowSurrogate = next;
        return unit;
    }
    m_chPendingUnit = next;
    m_bUnitPending = true;
    return Replacement();
}

TCHAR CTextFileRead::ReadChar()
{
    if (m_bPushback) {
        m_bPushback = false;
        return m_chPushback;
    }
    if (m_chLowSurrogate) {
        const TCHAR low = m_chLowSurrogate;
        m_chLowSurrogate = 0;
        return low;
    }
    switch (m_nEncoding) {
    case ENCODING_UTF16_LE:
    case ENCODING_UTF16_BE:
        return ReadUtf16Char();
    case ENCODING_UTF8:
        return ReadUtf8Char();
    default:
        // A byte of the ANSI code page; the line is converted once it is complete.
        return ReadByte();
    }
}

bool CTextFileRead::ReadLine(CString& strLine)
{
    strLine.Empty();
    TCHAR ch = ReadChar();
    if (ch == kCR) {
        ch = ReadChar();
        if (ch == kLF)
            ch = ReadChar();
    } else if (ch == kLF) {
        ch = ReadChar();
    } else {
        m_bAtStart = false;
    }
    if (m_bEndOfFile)
        return false;

    std::u16string line;
    while (ch != kCR && ch != kLF && !m_bEndOfFile && !m_bAtStart) {
        if (ch != 0)
            line += ch;
        ch = ReadChar();
    }
    m_bPushback = true;
    m_chPushback = ch;

    if (m_nEncoding == ENCODING_UTF8 || m_nEncoding == ENCODING_UTF16_LE || m_nEncoding == ENCODING_UTF16_BE)
        strLine = CString(line);
    else
        strLine = AfxAnsiToString(std::string(line.begin(), line.end()));
    return true;
}

bool CTextFileRead::ReadAll(CString& strText, LPCTSTR lpszSeparator)
{
    if (!IsOpen())
        return false;
    strText.Empty();
    ULONGLONG length = m_pFile->GetLength();
    if (m_nEncoding == ENCODING_UTF16_LE || m_nEncoding == ENCODING_UTF16_BE)
        length /= 2;
    const CString separator(lpszSeparator);
    std::u16string text;
    text.reserve(static_cast<size_t>(length) + 2);
    m_bAtStart = true;
    CString line;
    while (!m_bEndOfFile) {
        if (!ReadLine(line))
            break;
        text += line.View();
        if (!m_bEndOfFile)
            text += separator.View();
    }
    strText = CString(text);
    return true;
}

CTextFileWrite::CTextFileWrite(LPCTSTR lpszFileName, int nEncoding)
    : CTextFileBase(nEncoding), m_strFileName(lpszFileName)
{
    auto file = std::make_unique<CFile>();
    CFileException error;
    if (!file->Open(lpszFileName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
        m_nOpenCause = error.m_cause;
        m_lOpenOsError = error.m_lOsError;
        return;
    }
    m_pFile = file.release();
    m_bOwnsFile = true;
    switch (m_nEncoding) {
    case ENCODING_UTF16_BE:
        WriteByte(0xFE);
        WriteByte(0xFF);
        break;
    case ENCODING_UTF16_LE:
        WriteByte(0xFF);
        WriteByte(0xFE);
        break;
    case ENCODING_UTF8:
        WriteByte(0xEF);
        WriteByte(0xBB);
        WriteByte(0xBF);
        break;
    default:
        break;
    }
}

CTextFileWrite::~CTextFileWrite()
{
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CTextFileWrite::WriteByte(BYTE b)
{
    if (m_nBufferIndex + 1 >= BufferSize)
        Flush();
    m_buffer[++m_nBufferIndex] = b;
}

void CTextFileWrite::WriteUtf8(char32_t ch)
{
    if (ch < 0x80) {
        WriteByte(static_cast<BYTE>(ch));
    } else if (ch < 0x800) {
        WriteByte(static_cast<BYTE>(0xC0 | (ch >> 6)));
        WriteByte(static_cast<BYTE>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        WriteByte(static_cast<BYTE>(0xE0 | (ch >> 12)));
        WriteByte(static_cast<BYTE>(0x80 | ((ch >> 6) & 0x3F)));
        WriteByte(static_cast<BYTE>(0x80 | (ch & 0x3F)));
    } else {
        WriteByte(static_cast<BYTE>(0xF0 | (ch >> 18)));
        WriteByte(static_cast<BYTE>(0x80 | ((ch >> 12) & 0x3F)));
        WriteByte(static_cast<BYTE>(0x80 | ((ch >> 6) & 0x3F)));
        WriteByte(static_cast<BYTE>(0x80 | (ch & 0x3F)));
    }
}

void CTextFileWrite::WriteWideString(const CString& str)
{
    switch (m_nEncoding) {
    case ENCODING_UTF16_BE:
        for (TCHAR ch : str.View()) {
            WriteByte(static_cast<BYTE>(ch >> 8));
            WriteByte(static_cast<BYTE>(ch & 0xFF));
        }
        break;
    case ENCODING_UTF16_LE:
        for (TCHAR ch : str.View()) {
            WriteByte(static_cast<BYTE>(ch & 0xFF));
            WriteByte(static_cast<BYTE>(ch >> 8));
        }
        break;
    case ENCODING_UTF8:
        for (TCHAR ch : str.View()) {
            if (m_chHighSurrogate) {
                const TCHAR high = m_chHighSurrogate;
                m_chHighSurrogate = 0;
                if (IsLowSurrogate(ch)) {
                    WriteUtf8(0x10000 + ((static_cast<char32_t>(high - 0xD800) << 10) | (ch - 0xDC00)));
                    continue;
                }
                WriteUtf8(kReplacement);
            }
            if (IsHighSurrogate(ch))
                m_chHighSurrogate = ch;
            else
                WriteUtf8(IsLowSurrogate(ch) ? kReplacement : ch);
        }
        break;
    default:
        for (char b : AfxStringToAnsi(str))
            WriteByte(static_cast<BYTE>(b));
        break;
    }
}

void CTextFileWrite::Flush()
{
    const int count = m_nBufferIndex + 1;
    m_nBufferIndex = -1;
    if (count == 0)
        return;
    if (!IsOpen())
        AfxThrowFileException(m_nOpenCause ? m_nOpenCause : CFileException::genericException, m_lOpenOsError,
                              m_strFileName);
    m_pFile->Write(m_buffer, static_cast<UINT>(count));
}

void CTextFileWrite::Close()
{
    if (IsOpen()) {
        try {
            if (m_chHighSurrogate) {
                m_chHighSurrogate = 0;
                WriteUtf8(kReplacement);
            }
            Flush();
        } catch (...) {
            CTextFileBase::Close();
            throw;
        }
    }
    m_nBufferIndex = -1;
    CTextFileBase::Close();
}
