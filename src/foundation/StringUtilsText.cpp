// Text conversions: line breaks, escapes, narrow copies, characters XML refuses and WKT.
#include "foundation/StringUtils.h"

#include "foundation/Errors.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Indexed by character code; only codes below 32 can be invalid.
using InvalidXmlChars = std::array<bool, 32>;

const InvalidXmlChars& InvalidXmlCharSet()
{
    static const InvalidXmlChars set = [] {
        InvalidXmlChars chars{};
        for (int code = 1; code < 32; ++code)
            chars[code] = code != 10 && code != 13;
        return chars;
    }();
    return set;
}

// The text with each pair's first text replaced by its second, pair after pair.
CString Replaced(const CString& strText, std::initializer_list<std::pair<LPCTSTR, LPCTSTR>> replacements)
{
    CString text(strText);
    for (const auto& [from, to] : replacements)
        text.Replace(from, to);
    return text;
}

} // namespace

CString CStringUtils::ReplaceLineBreaks(const CString& strText)
{
    return Replaced(strText, {{u"\r", u" "}, {u"\n", u" "}});
}

CString CStringUtils::ReplaceNewlinesWithBlanks(const CString& strText)
{
    return ReplaceLineBreaks(strText);
}

CString CStringUtils::EscapeMarkup(const CString& strText)
{
    CString strOut;
    for (int i = 0; i < strText.GetLength(); ++i) {
        switch (const TCHAR c = strText[i]) {
        case _T('&'):
            strOut += _T("&amp;");
            break;
        case _T('<'):
            strOut += _T("&lt;");
            break;
        case _T('>'):
            strOut += _T("&gt;");
            break;
        case _T('"'):
            strOut += _T("&quot;");
            break;
        default:
            strOut += c;
            break;
        }
    }
    return strOut;
}

CString CStringUtils::EscapeNewlines(const CString& strText)
{
    return Replaced(strText, {{u"\r\n", u"\\n"}, {u"\n", u"\\n"}});
}

CString CStringUtils::UnescapeNewlines(const CString& strText)
{
    return Replaced(strText, {{u"\\n", u"\n"}});
}

char* CStringUtils::DuplicateAnsi(char* pszOld, const char* pszSource)
{
    delete[] pszOld;
    if (!pszSource || !*pszSource)
        return nullptr;
    size_t length = std::strlen(pszSource);
    char* copy = new char[length + 1];
    std::memcpy(copy, pszSource, length + 1);
    return copy;
}

char* CStringUtils::CopyTrimmedAnsi(char* pszDest, const char* pszSource, int nMax)
{
    size_t length = pszSource && nMax > 0 ? strnlen(pszSource, static_cast<size_t>(nMax)) : 0;
    if (length > 0)
        std::memcpy(pszDest, pszSource, length);
    pszDest[length] = 0;
    while (length > 0 && pszDest[length - 1] == ' ')
        pszDest[--length] = 0;
    return pszDest;
}

void CStringUtils::InitInvalidXmlChars()
{
    InvalidXmlCharSet();
}

int CStringUtils::RemoveInvalidXmlChars(const CString& strText, CString& strOut)
{
    const InvalidXmlChars& invalid = InvalidXmlCharSet();
    CString kept;
    kept.Preallocate(strText.GetLength());
    int removed = 0;
    for (int i = 0; i < strText.GetLength(); ++i) {
        TCHAR ch = strText[i];
        if (ch < invalid.size() && invalid[ch])
            ++removed;
        else
            kept.AppendChar(ch);
    }
    strOut = kept;
    return removed;
}

bool CStringUtils::BreakWKT(const CString& strWKT, CString& strName, CStringArray& arChildren)
{
    try {
        int open = strWKT.Find(u'[');
        if (open < 0) {
            strName = strWKT;
            arChildren.RemoveAll();
            return true;
        }
        strName = strWKT.Left(open);

        const int length = strWKT.GetLength();
        int depth = 1;
        int start = open + 1;
        int i = start;
        for (; i < length; ++i) {
            TCHAR ch = strWKT[i];
            if (ch == u'[') {
                ++depth;
            } else if (ch == u']') {
                if (--depth == 0) {
                    arChildren.Add(strWKT.Mid(start, i - start));
                    break;
                }
            } else if (ch == u',' && depth == 1) {
                arChildren.Add(strWKT.Mid(start, i - start));
                start = i + 1;
            }
        }
        if (depth > 0)
            return false;
        return i + 1 >= length || strWKT[i + 1] == u',';
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CStringUtils::BreakWKT", e);
        e->Delete();
        return false;
    }
}
