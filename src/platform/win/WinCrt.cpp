// The C runtime's wide number readers, independent of the locale.
#include "win/WinCrt.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool IsCrtBlank(WCHAR c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The text from its first non-blank, as ASCII; a character beyond ASCII ends it, since no
// number goes on through one.
std::string LeadingAscii(const WCHAR* psz)
{
    std::string text;
    if (!psz)
        return text;
    while (IsCrtBlank(*psz))
        ++psz;
    for (; *psz && *psz < 0x80; ++psz)
        text += static_cast<char>(*psz);
    return text;
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

double _wtof(const WCHAR* psz)
{
    const std::string text = LeadingAscii(psz);
    return strtod_l(text.c_str(), nullptr, CLocale());
}

int _wtoi(const WCHAR* psz)
{
    const std::string text = LeadingAscii(psz);
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
