/*
 * Wraps every argument of a format call in a small tagged value, so that the formatter can check a
 * conversion against the kind really passed. Overload resolution picks the constructor, which sets
 * the tag and the one union member that goes with it; the reader looks at GetKind first and then
 * calls the matching getter. An argument list is a bare pointer and count over such values, and
 * AfxFormatAppend receives it by value. Text is neither copied nor owned here, so strings and
 * argument array must outlive the formatting call.
 */
#pragma once
// Type-safe arguments of the printf-style formatter behind CString::Format.
// Conversions keep Microsoft's meaning (%s wide, %S narrow, %ld 32-bit, %I64d 64-bit ...)
// and always write "." as the decimal point. A wrong argument type throws
// CInvalidArgException*, never reads garbage.

#include "win/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

class AfxFormatArg
{
public:
    enum class Kind : uint8_t
    {
        None,
        Signed,
        Unsigned,
        Float,
        Wide,
        Narrow,
        Char,
        Pointer
    };

    AfxFormatArg() noexcept : m_kind(Kind::None), m_u(0) {}

    // Integers are widened to 64 bits and their own width is forgotten: int -1 is kept as a signed
    // 64-bit -1, unsigned 0xFFFFFFFF as 4294967295. bool counts as unsigned; plain char lands here
    // too, as a number and not as Kind::Char.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
             !std::is_same_v<T, wchar_t>) AfxFormatArg(T value)
    noexcept
    {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_i = static_cast<int64_t>(value);
        } else {
            m_kind = Kind::Unsigned;
            m_u = static_cast<uint64_t>(value);
        }
    }
    template <typename T>
    requires std::is_enum_v<T> AfxFormatArg(T value)
    noexcept : AfxFormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
    AfxFormatArg(char16_t ch) noexcept : m_kind(Kind::Char), m_u(ch) {}
    AfxFormatArg(char32_t ch) noexcept : m_kind(Kind::Char), m_u(ch) {}
    AfxFormatArg(wchar_t ch) noexcept : m_kind(Kind::Char), m_u(static_cast<uint32_t>(ch)) {}
    AfxFormatArg(float value) noexcept : m_kind(Kind::Float), m_d(value) {}
    AfxFormatArg(double value) noexcept : m_kind(Kind::Float), m_d(value) {}
    AfxFormatArg(long double value) noexcept : m_kind(Kind::Float), m_d(static_cast<double>(value)) {}
    // With npos as the length the text runs to its terminator. The pointer is stored unchecked, so
    // GetWide can return null.
    AfxFormatArg(const char16_t* psz) noexcept : m_kind(Kind::Wide), m_w(psz), m_len(npos) {}
    AfxFormatArg(char16_t* psz) noexcept : AfxFormatArg(static_cast<const char16_t*>(psz)) {}
    // A view need not end in NUL, so its size must travel with the pointer.
    AfxFormatArg(std::u16string_view text) noexcept : m_kind(Kind::Wide), m_w(text.data()), m_len(text.size()) {}
    AfxFormatArg(const std::u16string& text) noexcept : AfxFormatArg(std::u16string_view(text)) {}
    AfxFormatArg(const CString& text) noexcept;
    AfxFormatArg(const char* psz) noexcept : m_kind(Kind::Narrow), m_n(psz), m_len(npos) {}
    AfxFormatArg(char* psz) noexcept : AfxFormatArg(static_cast<const char*>(psz)) {}
    AfxFormatArg(const std::string& text) noexcept : m_kind(Kind::Narrow), m_n(text.c_str()), m_len(text.size()) {}
    // Without this overload a literal nullptr would be ambiguous between the pointer constructors.
    AfxFormatArg(std::nullptr_t) noexcept : m_kind(Kind::Pointer), m_p(nullptr) {}
    // The two excluded types keep text pointers out of Kind::Pointer; a pointer to wchar_t does
    // come here and is held as an address, not as text.
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char16_t> && !std::is_same_v<std::remove_cv_t<T>, char>)
        AfxFormatArg(T* p)
    noexcept : m_kind(Kind::Pointer), m_p(p) {}

    Kind GetKind() const noexcept { return m_kind; }
    int64_t GetSigned() const noexcept { return m_kind == Kind::Signed ? m_i : static_cast<int64_t>(m_u); }
    uint64_t GetUnsigned() const noexcept { return m_u; }
    double GetDouble() const noexcept { return m_d; }
    const char16_t* GetWide() const noexcept { return m_w; }
    const char* GetNarrow() const noexcept { return m_n; }
    const void* GetPointer() const noexcept { return m_p; }
    // The text length in code units, or npos for a NUL-terminated text.
    size_t GetTextLength() const noexcept { return m_len; }

    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    Kind m_kind;
    union
    {
        int64_t m_i;
        uint64_t m_u;
        double m_d;
        const char16_t* m_w;
        const char* m_n;
        const void* m_p;
    };
    size_t m_len = npos;
};

class AfxFormatArgList
{
public:
    AfxFormatArgList() noexcept : m_pArgs(nullptr), m_nCount(0) {}
    AfxFormatArgList(const AfxFormatArg* pArgs, size_t nCount) noexcept : m_pArgs(pArgs), m_nCount(nCount) {}
    size_t size() const noexcept { return m_nCount; }
    // The index is not checked; callers compare it with size() first.
    const AfxFormatArg& operator[](size_t i) const noexcept { return m_pArgs[i]; }

private:
    const AfxFormatArg* m_pArgs;
    size_t m_nCount;
};

// Appends the formatted text to out. Throws CInvalidArgException* for a bad format or argument.
void AfxFormatAppend(std::u16string& out, const char16_t* pszFormat, AfxFormatArgList args);
