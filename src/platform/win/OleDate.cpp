// The OLE Automation date parser.
#include "win/OleDate.h"

#include "win/WinCalendarInternal.h"
#include "win/WinSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Turns a date text into an OLE day number in stages. VarDateFromStr cuts the text into words,
// splits off a designator glued to a time, and gives each word one role: date, time or designator.
// ParseDate and ParseTime then check their word and return fields, or nothing when it does not
// fit, which ends the call with DISP_E_TYPEMISMATCH. The words are views into the caller's string,
// so that string has to outlive the parsing. This constant moves a day count based on 1970-01-01
// to one based on 1899-12-30.
constexpr int64_t kDaysFrom1899To1970 = 25569;

// The defaults are day zero of an OLE date, so a text with a time alone needs no special case:
// 06:00 becomes 0.25.
struct DateFields
{
    int nYear = 1899;
    int nMonth = 12;
    int nDay = 30;
};

struct TimeFields
{
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
};

enum class Order
{
    DayMonthYear,
    MonthDayYear,
    YearMonthDay
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsBlank(char16_t c)
{
    // The no-break space (0x00A0) separates words too, so a text that has it between date and time
    // still comes apart.
    return c == u' ' || c == u'\t' || c == 0x00A0;
}

char16_t Upper(char16_t c)
{
    // Changes ASCII letters only; a locale designator with other letters has to match them
    // exactly.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    }
    return true;
}

std::u16string LocaleText(LCID lcid, LCTYPE type)
{
    TCHAR buffer[128] = {};
    // A failed query gives empty text, which the callers must take as no answer: LocaleOrder then
    // falls back to month first and MarkerOf skips the comparison.
    if (GetLocaleInfoW(lcid, type, buffer, 128) <= 0)
        return {};
    return buffer;
}

// The order of the day, month and year fields in the locale's short date picture.
Order LocaleOrder(LCID lcid)
{
    // The first field letter decides: "dd.MM.yyyy" is day first, "M/d/yyyy" month first,
    // "yyyy-MM-dd" year first.
    for (char16_t c : LocaleText(lcid, LOCALE_SSHORTDATE)) {
        if (c == u'd')
            return Order::DayMonthYear;
        if (c == u'M')
            return Order::MonthDayYear;
        if (c == u'y')
            return Order::YearMonthDay;
    }
    return Order::MonthDayYear;
}

// Digits only, at most nMaxDigits of them.
std::optional<int> Number(std::u16string_view text, size_t nMaxDigits)
{
    // The length limit also keeps the sum below from overflowing, as callers allow four digits at
    // most.
    if (text.empty() || text.size() > nMaxDigits)
        return std::nullopt;
    int n = 0;
    for (char16_t c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        n = n * 10 + (c - u'0');
    }
    return n;
}

std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separators)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    // Runs one step past the end so that the last field is stored too. Empty fields are kept:
    // "1//2024" gives three, and Number then refuses the empty one.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::u16string_view::npos) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<DateFields> MakeDate(int nYear, int nMonth, int nDay, size_t nYearDigits)
{
    // One or two digits mean a short year: 29 becomes 2029 and 30 becomes 1930. The digit count
    // decides, not the value, so "0029" is not widened and fails the range check below.
    if (nYearDigits <= 2)
        nYear += nYear < 30 ? 2000 : 1900;
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > AfxDaysInMonth(nYear, nMonth))
        return std::nullopt;
    return DateFields{nYear, nMonth, nDay};
}

std::optional<DateFields> DateInOrder(const std::vector<std::u16string_view>& fields, Order order)
{
    // Positions of year, month and day among the three fields. ParseDate has checked that there
    // are three, so the indexing stays in range.
    const size_t y = order == Order::YearMonthDay ? 0 : 2;
    const size_t m = order == Order::DayMonthYear ? 1 : (order == Order::MonthDayYear ? 0 : 1);
    const size_t d = order == Order::DayMonthYear ? 0 : (order == Order::MonthDayYear ? 1 : 2);
    const std::optional<int> year = Number(fields[y], 4), month = Number(fields[m], 2), day = Number(fields[d], 2);
    // Number lets one to four digits through for the year; three are refused here because they are
    // neither a short nor a full year.
    if (!year || !month || !day || fields[y].size() == 3)
        return std::nullopt;
    return MakeDate(*year, *month, *day, fields[y].size());
}

std::optional<DateFields> ParseDate(std::u16string_view text, Order localeOrder)
{
    const std::vector<std::u16string_view> fields = Split(text, u"/.-");
    if (fields.size() != 3)
        return std::nullopt;
    // A leading four-digit field settles the order, so no other order is tried if the date turns
    // out invalid.
    if (fields[0].size() == 4)
        return DateInOrder(fields, Order::YearMonthDay);
    // The locale's order wins whenever it gives a valid date. With month first, "02/03/2024" is 3
    // February, while "13/02/2024" has no month 13 and is read day first as 13 February.
    for (Order order : {localeOrder, Order::DayMonthYear, Order::MonthDayYear}) {
        if (std::optional<DateFields> date = DateInOrder(fields, order))
            return date;
    }
    return std::nullopt;
}

// nMarker: 0 none, 1 before noon, 2 after noon.
std::optional<TimeFields> ParseTime(std::u16string_view text, int nMarker)
{
    const std::vector<std::u16string_view> fields = Split(text, u":");
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;
    std::optional<int> hour = Number(fields[0], 2), minute = Number(fields[1], 2);
    std::optional<int> second = fields.size() == 3 ? Number(fields[2], 2) : std::optional<int>(0);
    if (!hour || !minute || !second || *minute > 59 || *second > 59)
        return std::nullopt;
    int h = *hour;
    if (nMarker != 0) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12:05 AM is 0:05, 12:05 PM
        // is 12:05 and 2:30 PM is 14:30.
        h = h % 12 + (nMarker == 2 ? 12 : 0);
    }
    if (h > 23)
        return std::nullopt;
    return TimeFields{h, *minute, *second};
}

// 1 or 2 when the word is a designator of the morning or the afternoon, else 0.
int MarkerOf(std::u16string_view word, LCID lcid)
{
    const std::u16string am = LocaleText(lcid, LOCALE_S1159), pm = LocaleText(lcid, LOCALE_S2359);
    if ((!am.empty() && EqualsNoCase(word, am)) || EqualsNoCase(word, u"AM"))
        return 1;
    if ((!pm.empty() && EqualsNoCase(word, pm)) || EqualsNoCase(word, u"PM"))
        return 2;
    return 0;
}

// The text in words: blanks separate them, and so does the "T" of an ISO date-time.
std::vector<std::u16string_view> Words(std::u16string_view text)
{
    std::vector<std::u16string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start) {
            std::u16string_view word = text.substr(start, i - start);
            const size_t t = word.find_first_of(u"Tt");
            // The T must follow a digit and have a colon somewhere after it, so "2024-02-03T14:30"
            // is split while a word such as "Oct" stays whole. The npos test is needed because
            // npos also compares greater than t.
            if (t != std::u16string_view::npos && t > 0 && IsDigit(word[t - 1]) && word.find(u':') > t &&
                word.find(u':') != std::u16string_view::npos) {
                words.push_back(word.substr(0, t));
                words.push_back(word.substr(t + 1));
            } else {
                words.push_back(word);
            }
        }
    }
    return words;
}

// A time word may carry its designator: "2:30PM".
void SplitAttachedMarker(std::vector<std::u16string_view>& words)
{
    for (size_t i = 0; i < words.size(); ++i) {
        std::u16string_view word = words[i];
        if (word.find(u':') == std::u16string_view::npos)
            continue;
        size_t end = word.size();
        while (end > 0 && !IsDigit(word[end - 1]))
            --end;
        // A tail without digits is split off: "2:30PM" becomes "2:30" and "PM". The insertion
        // invalidates iterators, and one time is all a text may hold, so the search stops here.
        if (end < word.size() && end > 0) {
            words[i] = word.substr(0, end);
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, word.substr(end));
            return;
        }
    }
}

} // namespace

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG, DATE* pdateOut)
{
    if (!strIn || !pdateOut)
        return E_INVALIDARG;
    std::vector<std::u16string_view> words = Words(strIn);
    SplitAttachedMarker(words);

    std::optional<std::u16string_view> dateWord, timeWord;
    int nMarker = 0;
    for (std::u16string_view word : words) {
        // The order of the branches fixes the order of the words: date, time, designator, with
        // either the date or the time left out. A second time, a date after the time or a word
        // left over reaches the last branch and fails.
        if (word.find(u':') != std::u16string_view::npos && !timeWord && nMarker == 0) {
            timeWord = word;
        } else if (timeWord && nMarker == 0 && MarkerOf(word, lcid) != 0) {
            nMarker = MarkerOf(word, lcid);
        } else if (!dateWord && !timeWord) {
            dateWord = word;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
    }
    // Empty or blank text gives no words and ends here.
    if (!dateWord && !timeWord)
        return DISP_E_TYPEMISMATCH;

    DateFields date;
    if (dateWord) {
        std::optional<DateFields> parsed = ParseDate(*dateWord, LocaleOrder(lcid));
        if (!parsed)
            return DISP_E_TYPEMISMATCH;
        date = *parsed;
    }
    TimeFields time;
    if (timeWord) {
        std::optional<TimeFields> parsed = ParseTime(*timeWord, nMarker);
        if (!parsed)
            return DISP_E_TYPEMISMATCH;
        time = *parsed;
    }

    // An OLE date counts the fraction of the day forward from midnight also before 1899-12-30.
    const double days = static_cast<double>(AfxDaysFromCivil(date.nYear, date.nMonth, date.nDay) + kDaysFrom1899To1970);
    // Before day zero the fraction is subtracted: 1899-12-29 06:00 is day -1 and a quarter, stored
    // as -1.25 and not -0.75.
    const double fraction = (time.nHour * 3600 + time.nMinute * 60 + time.nSecond) / 86400.0;
    *pdateOut = days < 0 ? days - fraction : days + fraction;
    return S_OK;
}
