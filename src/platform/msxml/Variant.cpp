// The variant and BSTR wrappers that the XML calls take and return.
#include "msxml/ComBase.h"

#include <charconv>
#include <cstring>

// Only VT_BOOL is kept as a type; any other vtSrc gives VT_I2.
_variant_t::_variant_t(short sSrc, VARTYPE vtSrc) : vt(vtSrc == VT_BOOL ? VT_BOOL : VT_I2), iVal(sSrc) {}

_variant_t::_variant_t(LPCTSTR pszSrc) : vt(VT_BSTR), lVal(0)
{
    // A null pointer becomes an empty string, still VT_BSTR and not VT_EMPTY.
    SetText(pszSrc ? pszSrc : u"");
}

_variant_t::_variant_t(const _bstr_t& bstrSrc) : vt(VT_BSTR), lVal(0)
{
    SetText(bstrSrc.View());
}

_variant_t::_variant_t(const CString& strSrc) : vt(VT_BSTR), lVal(0)
{
    SetText(strSrc.View());
}

_variant_t::_variant_t(const _variant_t& other) : vt(other.vt)
{
    // For a string this also copies the pointer into the other object's text, so SetText must
    // follow to point bstrVal at this object's own copy.
    std::memcpy(&dblVal, &other.dblVal, sizeof dblVal);
    if (vt == VT_BSTR)
        SetText(other.m_text);
}

_variant_t& _variant_t::operator=(const _variant_t& other)
{
    // Without this test, self-assignment would clear m_text before copying it.
    if (this != &other) {
        Clear();
        vt = other.vt;
        std::memcpy(&dblVal, &other.dblVal, sizeof dblVal);
        if (vt == VT_BSTR)
            SetText(other.m_text);
    }
    return *this;
}

void _variant_t::SetText(std::u16string_view text)
{
    m_text.assign(text);
    // Taken again after every assign, which may move the buffer.
    bstrVal = m_text.data();
}

void _variant_t::Clear() noexcept
{
    vt = VT_EMPTY;
    dblVal = 0;
    m_text.clear();
    bstrVal = nullptr;
}

_variant_t::operator _bstr_t() const
{
    char digits[32];
    std::to_chars_result end{digits, std::errc()};
    switch (vt) {
    case VT_EMPTY:
        return _bstr_t();
    case VT_BSTR:
        return _bstr_t(m_text);
    case VT_I2:
        end = std::to_chars(digits, digits + sizeof digits, iVal);
        break;
    case VT_I4:
        end = std::to_chars(digits, digits + sizeof digits, lVal);
        break;
    case VT_BOOL:
        // True is written as "-1", whatever nonzero value is stored.
        end = std::to_chars(digits, digits + sizeof digits, boolVal ? -1 : 0);
        break;
    case VT_R8:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
        // "0.30000000000000004".
        end = std::to_chars(digits, digits + sizeof digits, dblVal, std::chars_format::general, 15);
        break;
    default:
        _com_issue_error(DISP_E_TYPEMISMATCH);
    }
    return _bstr_t(std::u16string(digits, end.ptr));
}

// An empty variant raises DISP_E_TYPEMISMATCH here, though its text conversion gives an empty
// string.
LONG _variant_t::ToLong() const
{
    switch (vt) {
    case VT_I2:
        return iVal;
    case VT_I4:
        return lVal;
    case VT_BOOL:
        return boolVal;
    case VT_R8:
        return static_cast<LONG>(dblVal);
    case VT_BSTR: {
        std::string ascii;
        for (char16_t c : m_text) {
            // Checked before narrowing, which could otherwise turn U+0131 into '1' (0x31).
            if (c > 0x7F)
                _com_issue_error(DISP_E_TYPEMISMATCH);
            ascii += static_cast<char>(c);
        }
        LONG n = 0;
        auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), n);
        // The whole text must be one number in range: "-12" gives -12, while "", " 12", "+12",
        // "12x" and "1.5" are type mismatches.
        if (ec == std::errc() && end == ascii.data() + ascii.size() && !ascii.empty())
            return n;
        break;
    }
    default:
        break;
    }
    _com_issue_error(DISP_E_TYPEMISMATCH);
}
