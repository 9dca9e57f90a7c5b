/*
 * Holds text behind a single pointer to its first UTF-16 unit, with the reference count, length
 * and capacity in a header just in front of it, so converting to LPCTSTR costs nothing. Reads such
 * as GetLength and View step back from that pointer to the header. PrepareWrite gives an edit a
 * buffer of its own, so a pointer taken before a change may no longer be the string's text
 * afterwards. The Format templates pack their arguments into an array and hand it to the
 * non-template FormatV and AppendFormatV. The comparison operators reduce to View, Equals or
 * Compare.
 */
#pragma once
// CString: a copy-cheap string of UTF-16 code units with MFC's members.
// Copies share one buffer until one of them is changed.

#include "afx/AfxFormat.h"
#include "win/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CString
{
public:
    CString() noexcept;
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept;
    CString(LPCTSTR psz);
    CString(LPCTSTR pch, int nLength);
    CString(TCHAR ch, int nRepeat = 1);
    explicit CString(std::u16string_view text);
    CString(const std::u16string& text);
    // A narrow string is text in the ANSI code page (Windows-1252); UTF-8 goes through AfxUtf8ToString.
    explicit CString(LPCSTR pszAnsi);
    ~CString();

    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);
    CString& operator=(std::u16string_view text);

    // The pointer is borrowed and valid only while the buffer is. Other strings may share that
    // buffer, so writing through a cast would change them too.
    operator LPCTSTR() const noexcept { return m_pszData; }
    LPCTSTR GetString() const noexcept { return m_pszData; }
    // Takes the length from the header rather than looking for a terminator, so NULs inside the
    // text are part of the view.
    std::u16string_view View() const noexcept { return {m_pszData, static_cast<size_t>(GetLength())}; }

    // Counts UTF-16 units, not characters: one character outside the Basic Multilingual Plane
    // counts as 2.
    int GetLength() const noexcept { return GetData()->nDataLength; }
    BOOL IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty();

    TCHAR GetAt(int nIndex) const;
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, TCHAR ch);

    CString& operator+=(const CString& str);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);
    CString& operator+=(std::u16string_view text);
    void Append(LPCTSTR psz);
    void Append(LPCTSTR pch, int nLength);
    void Append(const CString& str);
    void AppendChar(TCHAR ch);

    int Compare(LPCTSTR psz) const;
    // Compare(psz) == 0, without measuring psz first.
    bool Equals(LPCTSTR psz) const noexcept
    {
        const int n = GetLength();
        // A null pointer is treated as an empty text, so it equals only an empty string.
        if (!psz)
            return n == 0;
        for (int i = 0; i < n; ++i) {
            // The test for 0 matters when this string holds a NUL of its own: it would match the
            // terminator of psz, and the loop would read on past the end of psz.
            if (psz[i] != m_pszData[i] || psz[i] == 0)
                return false;
        }
        // All n units matched and none was 0, so psz[n] is still within psz. "abc" against "abcd"
        // gets here with n = 3, finds 'd' and returns false.
        return psz[n] == 0;
    }
    int CompareNoCase(LPCTSTR psz) const;
    int Collate(LPCTSTR psz) const;
    int CollateNoCase(LPCTSTR psz) const;

    int Find(TCHAR ch, int iStart = 0) const;
    int Find(LPCTSTR pszSub, int iStart = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;

    CString Left(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR pszCharSet) const;
    CString SpanExcluding(LPCTSTR pszCharSet) const;
    CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Remove(TCHAR ch);
    int Insert(int iIndex, TCHAR ch);
    int Insert(int iIndex, LPCTSTR psz);
    int Delete(int iIndex, int nCount = 1);
    void Truncate(int nNewLength);

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    CString& Trim();
    CString& Trim(TCHAR chTarget);
    CString& Trim(LPCTSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(TCHAR chTarget);
    CString& TrimRight(LPCTSTR pszTargets);

    // A writable buffer of at least nMinBufLength units plus the terminator; ReleaseBuffer ends
    // the edit (-1: the length is where the first NUL stands).
    LPTSTR GetBuffer();
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBufferSetLength(int nLength);
    // Writes through the raw pointer do not touch nDataLength, so GetLength and View keep
    // reporting the old length until this call sets it.
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    void Preallocate(int nLength);
    void FreeExtra();

    BOOL LoadString(UINT nID);

    template <typename... Args>
    void Format(LPCTSTR pszFormat, const Args&... args)
    {
        // The extra empty element keeps the array from having size zero when no arguments are
        // given; sizeof...(Args) leaves it out of the count.
        const AfxFormatArg list[] = {AfxFormatArg(args)..., AfxFormatArg()};
        FormatV(pszFormat, AfxFormatArgList(list, sizeof...(Args)));
    }
    template <typename... Args>
    void Format(UINT nFormatID, const Args&... args)
    {
        const AfxFormatArg list[] = {AfxFormatArg(args)..., AfxFormatArg()};
        FormatV(nFormatID, AfxFormatArgList(list, sizeof...(Args)));
    }
    template <typename... Args>
    void AppendFormat(LPCTSTR pszFormat, const Args&... args)
    {
        const AfxFormatArg list[] = {AfxFormatArg(args)..., AfxFormatArg()};
        AppendFormatV(pszFormat, AfxFormatArgList(list, sizeof...(Args)));
    }
    template <typename... Args>
    void AppendFormat(UINT nFormatID, const Args&... args)
    {
        const AfxFormatArg list[] = {AfxFormatArg(args)..., AfxFormatArg()};
        AppendFormatV(nFormatID, AfxFormatArgList(list, sizeof...(Args)));
    }
    void FormatV(LPCTSTR pszFormat, AfxFormatArgList args);
    void FormatV(UINT nFormatID, AfxFormatArgList args);
    void AppendFormatV(LPCTSTR pszFormat, AfxFormatArgList args);
    void AppendFormatV(UINT nFormatID, AfxFormatArgList args);

private:
    // Header and text form one block, with the units directly behind the header. If the header
    // takes 12 bytes and starts at address 1000, Chars() gives 1012, and GetData() goes back by
    // one Data to 1000.
    struct Data
    {
        // Atomic because strings in different threads may share one buffer. This covers the count
        // only; a single CString used by several threads still needs a lock.
        std::atomic<int> nRefs;
        int nDataLength;
        int nAllocLength;

        LPTSTR Chars() noexcept { return reinterpret_cast<LPTSTR>(this + 1); }
    };
    static Data* NilData() noexcept;
    // Works only for a pointer that came from Chars(). There is no null check here or in
    // GetLength, so even an empty string needs a real header in front of its text.
    Data* GetData() const noexcept { return reinterpret_cast<Data*>(m_pszData) - 1; }
    void Release() noexcept;
    void Attach(Data* pData) noexcept;
    // Makes the buffer unshared with room for nLength units, keeping the current text.
    LPTSTR PrepareWrite(int nLength);
    void SetLength(int nLength);
    void Assign(LPCTSTR pch, int nLength);
    void TrimLeftWhere(const std::function<bool(TCHAR)>& isTarget);
    void TrimRightWhere(const std::function<bool(TCHAR)>& isTarget);

    // Must point just behind a Data header; storing any other pointer here would make GetData read
    // unrelated memory.
    LPTSTR m_pszData;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

inline bool operator==(const CString& a, const CString& b)
{
    // Compares length and units, so two strings in separate buffers are equal when their contents
    // are.
    return a.View() == b.View();
}
inline bool operator==(const CString& a, LPCTSTR b)
{
    return a.Equals(b);
}
inline bool operator==(LPCTSTR a, const CString& b)
{
    return b.Equals(a);
}
inline bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}
inline bool operator!=(const CString& a, LPCTSTR b)
{
    return !(a == b);
}
inline bool operator!=(LPCTSTR a, const CString& b)
{
    return !(a == b);
}
inline bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, LPCTSTR b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(LPCTSTR a, const CString& b)
{
    // The member needs the CString on the left, so the operands are swapped and the sign test with
    // them. For "apple" < b with b = "pear", b.Compare("apple") is positive and the result is
    // true.
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(const CString& a, LPCTSTR b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(LPCTSTR a, const CString& b)
{
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(LPCTSTR a, const CString& b)
{
    // Swapping turns <= into >=; equal texts compare as 0 and still pass.
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) <= 0;
}

typedef CString CStringW;

template <>
struct std::hash<CString>
{
    // Hashes the same view that operator== compares, so equal strings get equal hashes whichever
    // buffers they use. Hashing the pointer would break lookups in unordered containers.
    size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string_view>()(s.View()); }
};

// Formats into a new string: the free-function form of CString::Format.
template <typename... Args>
CString AfxFormatString(LPCTSTR pszFormat, const Args&... args)
{
    CString s;
    s.Format(pszFormat, args...);
    return s;
}

// The length of a NUL-terminated UTF-16 text (a null pointer has length 0).
int AfxStrLen(LPCTSTR psz) noexcept;

// Defined here because the body needs the complete CString, which AfxFormat.h is included ahead
// of. It keeps a pointer to the text, not a copy, so the string must outlive the argument and stay
// unchanged meanwhile.
inline AfxFormatArg::AfxFormatArg(const CString& text) noexcept
    : m_kind(Kind::Wide), m_w(text.GetString()), m_len(static_cast<size_t>(text.GetLength()))
{}
