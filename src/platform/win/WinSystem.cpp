// Keyboard state, the user's locale, MulDiv, the random source and system message texts.
#include "win/WinSystem.h"

#include "win/WinCalendarInternal.h"
#include "win/WinError.h"
#include "win/WinInputInternal.h"
#include "win/WinLocalePictureInternal.h"

#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- keyboard

Qt::KeyboardModifier ModifierOfKey(int nVirtKey)
{
    // Left and right variants share one Qt modifier, so asking for VK_LSHIFT also answers for the
    // right Shift key. NoModifier means the key cannot be looked up this way.
    switch (nVirtKey) {
    case VK_SHIFT:
    case 0xA0: // VK_LSHIFT
    case 0xA1:
        return Qt::ShiftModifier;
    case VK_CONTROL:
    case 0xA2: // VK_LCONTROL
    case 0xA3:
        return Qt::ControlModifier;
    case VK_MENU:
    case 0xA4: // VK_LMENU
    case 0xA5:
        return Qt::AltModifier;
    case VK_LWIN:
    case VK_RWIN:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

// Written by AfxSetSpaceKeyDown and read by KeyState. Space is no Qt modifier, so its state has to
// be reported from outside.
bool g_bSpaceKeyDown = false;

// Shared by GetKeyState and GetAsyncKeyState, which therefore give the same answer. 0x8000 as a
// SHORT is -32768, so both a test for a negative value and a test of the high bit work; the low
// toggle bit is never set.
SHORT KeyState(int nVirtKey)
{
    if (nVirtKey == VK_SPACE)
        return g_bSpaceKeyDown ? static_cast<SHORT>(0x8000) : 0;
    const Qt::KeyboardModifier modifier = ModifierOfKey(nVirtKey);
    // The modifier query belongs to QGuiApplication, so without a GUI application object these
    // keys read as up. Space is answered above and does not depend on it.
    if (modifier == Qt::NoModifier || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    // Synthetic modifiers are merged with the physical ones, so a key counts as down when either
    // source holds it.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers() | AfxSyntheticModifiers();
    return held.testFlag(modifier) ? static_cast<SHORT>(0x8000) : 0;
}

// ---- results in the caller's buffer

int CopyOut(const std::u16string& text, LPTSTR lpBuffer, int cchBuffer)
{
    // Counts the NUL: a text of 5 characters needs 6. This is the figure returned both for a size
    // query and after a successful copy.
    const int needed = static_cast<int>(text.size()) + 1;
    // A size query comes before the null check, so a null buffer is allowed with size 0 and leaves
    // the last error alone.
    if (cchBuffer == 0)
        return needed;
    // Nothing is written on failure; the text is never cut short to fit. A negative size also ends
    // up here.
    if (!lpBuffer || cchBuffer < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), lpBuffer);
    lpBuffer[text.size()] = 0;
    return needed;
}

// Returns 0, the failure value of the callers, so that they can set the error and leave in one
// statement.
int InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

std::u16string Utf16(const QString& text)
{
    return text.toStdU16String();
}

// ---- locale

QLocale LocaleOf(LCID lcid)
{
    // Only the low 16 bits hold the language identifier; the mask drops the sort order bits above
    // them before the comparison.
    return (lcid & 0xFFFFu) == LOCALE_INVARIANT ? QLocale::c() : QLocale::system();
}

bool IsCLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C;
}

// Drops the separator before a field that has no Windows counterpart; other text (the
// hour and minute words of some languages) stays.
void TrimSeparator(std::u16string& picture)
{
    // Works on the picture built so far. For "HH:mm:ss.zzz" it holds "HH:mm:ss." when the z run is
    // reached, and the loop takes the dot away. It stops at the first character outside the set,
    // so a closing quote protects quoted text.
    while (!picture.empty() && std::u16string_view(u" .,:").find(picture.back()) != std::u16string_view::npos)
        picture.pop_back();
}

} // namespace

// Qt's formats use nearly the letters of Windows' pictures; the differences are that "h"
// is a 24-hour hour unless an AM/PM marker is present, the markers are "AP"/"ap"/"A"/"a",
// and "z" (milliseconds) and "t" (the zone) have no Windows counterpart.
std::u16string AfxWindowsPictureOfQtFormat(std::u16string_view format)
{
    // The marker usually follows the hour, so the whole format is scanned before any letter is
    // translated. Letters inside quotes are ignored, or a quoted word containing an "a" would turn
    // a 24-hour format into a 12-hour one.
    bool hasMarker = false;
    bool quoted = false;
    for (char16_t c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'A' || c == u'a'))
            hasMarker = true;
    }
    // Translates run by run. "h:mm AP" becomes "h:mm tt", "h:mm" becomes "H:mm", and "HH:mm:ss t"
    // becomes "HH:mm:ss".
    std::u16string picture;
    for (size_t i = 0; i < format.size();) {
        const char16_t c = format[i];
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        // Quoted text is copied with its quotes, since both notations quote alike and ParsePicture
        // reads them later. A quote that is never closed takes the rest of the format with it.
        if (c == u'\'') {
            const size_t close = format.find(u'\'', i + 1);
            const size_t end = close == std::u16string_view::npos ? format.size() : close + 1;
            picture.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        switch (c) {
        case u'h':
            // A lowercase hour keeps its case only beside a marker. An uppercase H is a 24-hour
            // hour in both notations and passes through the default branch.
            picture.append(std::min<size_t>(run, 2), hasMarker ? u'h' : u'H');
            break;
        case u'A':
        case u'a':
            picture += u"tt";
            // The run counts equal characters only, so for "AP" it covers just the A; the P is
            // added here, or it would be copied into the picture as text.
            if (i + run < format.size() && (format[i + run] == u'P' || format[i + run] == u'p'))
                ++run;
            break;
        case u'z':
        case u't':
            TrimSeparator(picture);
            break;
        default:
            picture.append(run, c);
            break;
        }
        i += run;
    }
    // Spaces can be left at the end once fields are gone, and they would show up after the
    // formatted time.
    while (!picture.empty() && picture.back() == u' ')
        picture.pop_back();
    return picture;
}

namespace {

// Serves date and time formats alike; the day, month and year letters pass through unchanged.
std::u16string WindowsPictureOf(const QString& qtFormat)
{
    return AfxWindowsPictureOfQtFormat(Utf16(qtFormat));
}

// The C locale answers with Windows' invariant locale: numeric dates, a 24-hour clock.
std::optional<std::u16string> LocaleItem(const QLocale& locale, LCTYPE type)
{
    // Each constant below stands in for what Qt's C locale would give. The decimal point, the
    // group separator and the measurement system are still asked of Qt.
    const bool c = IsCLocale(locale);
    switch (type) {
    case LOCALE_SDECIMAL:
        return Utf16(locale.decimalPoint());
    case LOCALE_STHOUSAND:
        return Utf16(locale.groupSeparator());
    case LOCALE_SSHORTDATE:
        return c ? u"MM/dd/yyyy" : WindowsPictureOf(locale.dateFormat(QLocale::ShortFormat));
    case LOCALE_SLONGDATE:
        return c ? u"dddd, dd MMMM yyyy" : WindowsPictureOf(locale.dateFormat(QLocale::LongFormat));
    case LOCALE_STIMEFORMAT:
        return c ? u"HH:mm:ss" : WindowsPictureOf(locale.timeFormat(QLocale::LongFormat));
    case LOCALE_S1159:
        return c ? u"AM" : Utf16(locale.amText());
    case LOCALE_S2359:
        return c ? u"PM" : Utf16(locale.pmText());
    case LOCALE_IMEASURE:
        // Only the U.S. imperial system answers "1"; every other system, the UK's imperial one
        // included, counts as metric.
        return locale.measurementSystem() == QLocale::ImperialUSSystem ? u"1" : u"0";
    case LOCALE_SISO639LANGNAME:
        return c ? u"iv" : Utf16(QLocale::languageToCode(locale.language()));
    case LOCALE_SISO3166CTRYNAME:
        return c ? u"IV" : Utf16(QLocale::territoryToCode(locale.territory()));
    default:
        // An empty optional means an unknown item, which GetLocaleInfoW turns into
        // ERROR_INVALID_FLAGS. An item that is known but has an empty text is a success of length
        // 1.
        return std::nullopt;
    }
}

// ---- date and time pictures

struct PictureToken
{
    // For a field this is the picture letter and count is the length of its run, so "MMM" is {M,
    // 3} with an empty text. For literal text only the text member matters.
    char16_t code; // 0 for literal text
    size_t count;
    std::u16string text;
};

// Splits a picture into fields and literal text. Letters outside codes are literal, which is why
// the date and time formatters pass different sets. "HH:mm" with the time codes gives {H, 2}, ":"
// and {m, 2}.
std::vector<PictureToken> ParsePicture(std::u16string_view picture, std::u16string_view codes)
{
    std::vector<PictureToken> tokens;
    // Appends to the last token while it is literal and starts a new one otherwise. Neighbouring
    // quoted and plain text thus form one token, which DropFields relies on when it removes a
    // separator.
    auto literal = [&tokens]() -> std::u16string& {
        if (tokens.empty() || tokens.back().code != 0)
            tokens.push_back({0, 0, {}});
        return tokens.back().text;
    };
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // Two quotes in a row stand for one.
            size_t j = i + 1;
            // Inside quotes a doubled quote adds one quote and reading goes on; a single one ends
            // the text. 'o''clock' gives o'clock. The j++ steps over the first of the pair and the
            // loop over the second.
            for (; j < picture.size(); ++j) {
                if (picture[j] != u'\'')
                    literal() += picture[j];
                else if (j + 1 < picture.size() && picture[j + 1] == u'\'')
                    literal() += picture[j++];
                else
                    break;
            }
            // Nothing was read between the quotes, so the pair stood outside quoted text and means
            // a quote character. A lone quote at the very end of the picture also lands here and
            // is shown as it is.
            if (j == i + 1)
                literal() += u'\'';
            // Steps past the closing quote. With unclosed text this lies beyond the end, which the
            // loop condition tolerates.
            i = j + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        if (codes.find(c) != std::u16string_view::npos)
            tokens.push_back({c, run, {}});
        else
            literal().append(run, c);
        i += run;
    }
    return tokens;
}

// A dropped field takes the separator before it along (the one after it when it leads).
void DropFields(std::vector<PictureToken>& tokens, std::u16string_view codes)
{
    // With codes "ms", the tokens of "HH:mm:ss" lose ":" and mm first, then ":" and ss, which
    // leaves HH. With codes "t", "tt h:mm" loses the marker and the space after it.
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].code == 0 || codes.find(tokens[i].code) == std::u16string_view::npos) {
            ++i;
            continue;
        }
        if (i > 0 && tokens[i - 1].code == 0) {
            tokens.erase(tokens.begin() + static_cast<long>(i) - 1, tokens.begin() + static_cast<long>(i) + 1);
            // Two tokens went, one of them before the field, so the next unread token now sits at
            // i - 1. In the other branch the erased range starts at i and the index already points
            // at the next one.
            --i;
        } else {
            const size_t end = i + 1 < tokens.size() && tokens[i + 1].code == 0 ? i + 2 : i + 1;
            tokens.erase(tokens.begin() + static_cast<long>(i), tokens.begin() + static_cast<long>(end));
        }
    }
}

// The width is a minimum, never a limit: 7 with width 2 gives "07", with width 1 "7", and 12 with
// width 1 still gives "12".
void AppendNumber(std::u16string& out, long value, size_t width)
{
    const std::string digits = std::to_string(value);
    if (digits.size() < width)
        out.append(width - digits.size(), u'0');
    out.append(digits.begin(), digits.end());
}

std::u16string FormatDatePicture(const QLocale& locale, const SYSTEMTIME& st, std::u16string_view picture, DWORD)
{
    const bool c = IsCLocale(locale);
    // Qt's C locale is replaced by U.S. English for the day and month names, so the invariant
    // pictures get English names.
    const QLocale names = c ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    // The weekday is computed from the date; the caller's wDayOfWeek is not read and may be wrong
    // or unset.
    const int dayOfWeek = AfxDayOfWeekFromDays(AfxDaysFromCivil(st.wYear, st.wMonth, st.wDay));
    // Qt counts Monday as 1 and Sunday as 7, so the 0 used here for Sunday is moved to 7 and the
    // other days stay.
    const int qtDay = dayOfWeek == 0 ? 7 : dayOfWeek;
    std::u16string out;
    for (const PictureToken& token : ParsePicture(picture, u"dMyg")) {
        switch (token.code) {
        case 0:
            out += token.text;
            break;
        case u'd':
            // One or two letters give the day of the month, three the short weekday name, four or
            // more the full one. Months follow the same scheme below.
            if (token.count <= 2)
                AppendNumber(out, st.wDay, token.count);
            else
                out += Utf16(names.dayName(qtDay, token.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            break;
        case u'M':
            if (token.count <= 2)
                AppendNumber(out, st.wMonth, token.count);
            else
                out += Utf16(names.monthName(st.wMonth, token.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            break;
        case u'y':
            // For 2005, "y" gives 5, "yy" gives 05, and three or more letters give 2005. A year
            // above 9999 is written with all its digits.
            if (token.count <= 2)
                AppendNumber(out, st.wYear % 100, token.count);
            else
                AppendNumber(out, st.wYear, 4);
            break;
        case u'g':
            break; // the era: the Gregorian calendar has none worth showing
        }
    }
    return out;
}

std::u16string FormatTimePicture(const QLocale& locale, const SYSTEMTIME& st, std::u16string_view picture,
                                 DWORD dwFlags)
{
    std::vector<PictureToken> tokens = ParsePicture(picture, u"hHmst");
    // Fields are dropped as tokens before formatting, so their separators go along. The first flag
    // covers seconds too, so the second matters only without it.
    if (dwFlags & TIME_NOMINUTESORSECONDS)
        DropFields(tokens, u"ms");
    else if (dwFlags & TIME_NOSECONDS)
        DropFields(tokens, u"s");
    const bool force24 = (dwFlags & TIME_FORCE24HOURFORMAT) != 0;
    // A 24-hour time needs no AM or PM, so forcing that clock removes the marker even when the
    // picture asks for it.
    if ((dwFlags & TIME_NOTIMEMARKER) || force24)
        DropFields(tokens, u"t");
    // Dereferenced without a check because LocaleItem has a value for both marker items. The text
    // may still be empty in a locale without markers, and substr(0, 1) below accepts that.
    const std::u16string marker = *LocaleItem(locale, st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
    std::u16string out;
    for (const PictureToken& token : tokens) {
        // Longer runs count as two letters, so "HHH" is written like "HH".
        const size_t width = std::min<size_t>(token.count, 2);
        switch (token.code) {
        case 0:
            out += token.text;
            break;
        case u'h':
            // On the 12-hour clock 0 and 12 both become 12 and 13 becomes 1. When the 24-hour
            // clock is forced, a picture written with "h" shows the plain hour instead.
            AppendNumber(out, force24 ? st.wHour : (st.wHour % 12 == 0 ? 12 : st.wHour % 12), width);
            break;
        case u'H':
            AppendNumber(out, st.wHour, width);
            break;
        case u'm':
            AppendNumber(out, st.wMinute, width);
            break;
        case u's':
            AppendNumber(out, st.wSecond, width);
            break;
        case u't':
            out += token.count == 1 ? marker.substr(0, 1) : marker;
            break;
        }
    }
    return out;
}

// Checks only the date fields, so a caller may leave the time fields unset. The month is tested
// before AfxDaysInMonth is called with it, and the year range is the one Windows documents for
// SYSTEMTIME.
bool IsValidDate(const SYSTEMTIME& st)
{
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= AfxDaysInMonth(st.wYear, st.wMonth);
}

// Leaves the date fields unchecked, as a time picture never uses them. All fields are unsigned, so
// upper limits are enough.
bool IsValidTime(const SYSTEMTIME& st)
{
    return st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

SYSTEMTIME GivenOrNow(const SYSTEMTIME* lpTime)
{
    if (lpTime)
        return *lpTime;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

// What tells GetDateFormatW and GetTimeFormatW apart.
struct TimePicture
{
    // Called before format, which relies on the fields being in range: FormatDatePicture looks up
    // month and day names from them.
    bool (*isValid)(const SYSTEMTIME&);
    std::u16string (*format)(const QLocale&, const SYSTEMTIME&, std::u16string_view, DWORD);
    // The locale item used when the caller passes no picture. It must be one that LocaleItem
    // answers, because the result is dereferenced unchecked.
    LCTYPE localePicture;
};

int FormatSystemTime(const TimePicture& kind, LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCTSTR lpFormat,
                     LPTSTR lpOut, int cchOut)
{
    // Taken once, so that validation and formatting see the same moment when the time is "now".
    const SYSTEMTIME st = GivenOrNow(lpTime);
    if (!kind.isValid(st))
        return InvalidParameter();
    const QLocale locale = LocaleOf(Locale);
    // Only a null picture selects the locale's own; an empty one is used as given and yields an
    // empty text.
    const std::u16string picture = lpFormat ? std::u16string(lpFormat) : *LocaleItem(locale, kind.localePicture);
    // The text is always built in full first, so a size query costs as much as the real call and
    // returns the exact size. With a null time, two calls can see different moments and so need
    // different sizes.
    return CopyOut(kind.format(locale, st, picture, dwFlags), lpOut, cchOut);
}

// ---- system message texts

struct MessageText
{
    // The codes mix plain Win32 errors with full HRESULTs. An error of the form 0x8007xxxx has to
    // be entered by its low 16 bits, since MessageTextOf strips the rest before searching.
    DWORD dwCode;
    const char16_t* pszText;
};

// Texts carry no line ending, as FormatMessageW adds it. The order is free because the search is
// linear, but of two entries with the same code only the first would be found.
constexpr MessageText kMessageTexts[] = {
    {ERROR_SUCCESS, u"The operation completed without error."},
    {ERROR_INVALID_FUNCTION, u"The function asked for is not valid here."},
    {ERROR_FILE_NOT_FOUND, u"The file could not be found."},
    {ERROR_PATH_NOT_FOUND, u"The path could not be found."},
    {ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open to open another."},
    {ERROR_ACCESS_DENIED, u"Access was denied."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory to carry out this command."},
    {ERROR_INVALID_DATA, u"The data are not valid."},
    {ERROR_OUTOFMEMORY, u"There is not enough memory to complete the operation."},
    {ERROR_INVALID_DRIVE, u"The drive could not be found."},
    {ERROR_CURRENT_DIRECTORY, u"The current folder cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, u"The file cannot be moved to a different disk drive."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_PROTECT, u"The medium is write-protected."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_SEEK, u"The drive cannot find the place asked for on the disk."},
    {ERROR_WRITE_FAULT, u"The device cannot be written to."},
    {ERROR_READ_FAULT, u"The device cannot be read from."},
    {ERROR_GEN_FAILURE, u"A device attached to the computer is not working."},
    {ERROR_SHARING_VIOLATION, u"The file is in use by another process."},
    {ERROR_LOCK_VIOLATION, u"Part of the file is locked by another process."},
    {ERROR_HANDLE_EOF, u"The end of the file has been reached."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file already exists."},
    {ERROR_CANNOT_MAKE, u"The folder or file cannot be created."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_OPEN_FAILED, u"The file or device could not be opened."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not available on this system."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The file name, folder name or volume label is not written correctly."},
    {ERROR_DIR_NOT_EMPTY, u"The folder is not empty."},
    {ERROR_BAD_PATHNAME, u"The path is not valid."},
    {ERROR_BUSY, u"The resource is in use."},
    {ERROR_ALREADY_EXISTS, u"A file that already exists cannot be created."},
    {ERROR_FILENAME_EXCED_RANGE, u"The file name or its path is too long."},
    {ERROR_FILE_TOO_LARGE, u"The file is too large for this operation."},
    {ERROR_MORE_DATA, u"More data are available."},
    {WAIT_TIMEOUT, u"The wait ended because its time ran out."},
    {ERROR_NO_MORE_ITEMS, u"There are no more items."},
    {ERROR_DIRECTORY, u"The folder name is not valid."},
    {ERROR_MR_MID_NOT_FOUND, u"No text exists for this message number."},
    {ERROR_INVALID_FLAGS, u"The flags are not valid."},
    {ERROR_BADDB, u"The settings store is damaged."},
    {ERROR_BADKEY, u"The settings key is not valid."},
    {ERROR_CANTOPEN, u"The settings key could not be opened."},
    {ERROR_CANTREAD, u"The settings key could not be read."},
    {ERROR_CANTWRITE, u"The settings key could not be written."},
    {ERROR_KEY_DELETED, u"The settings key has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, u"The character has no counterpart in the target code page."},
    {ERROR_IO_DEVICE, u"The request could not be carried out because of a device error."},
    {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected."},
    {ERROR_NOT_FOUND, u"The element could not be found."},
    {ERROR_TIMEOUT, u"The operation did not finish in the time allowed."},
    {ERROR_CANT_RESOLVE_FILENAME, u"The name of the file cannot be resolved by the system."},
    {static_cast<DWORD>(E_NOTIMPL), u"Not implemented."},
    {static_cast<DWORD>(E_NOINTERFACE), u"The interface asked for is not supported."},
    {static_cast<DWORD>(E_POINTER), u"The pointer is not valid."},
    {static_cast<DWORD>(E_ABORT), u"The operation was aborted."},
    {static_cast<DWORD>(E_FAIL), u"An unspecified error occurred."},
    {static_cast<DWORD>(E_UNEXPECTED), u"A catastrophic failure occurred."},
    // The download results of the URL moniker; 0x800C0005 has none, the program's error texts
    // give it a text of their own.
    {0x800C0002u, u"The address is not valid."},
    {0x800C0004u, u"The server could not be reached."},
    {0x800C0006u, u"The file could not be found on the server."},
    {0x800C0008u, u"The download failed."},
    {0x800C000Bu, u"The server did not answer in the time allowed."},
    {0x800C000Du, u"The address uses a protocol that is not supported."},
    {0x800C000Eu, u"The connection is not secure."},
    {0x800C0019u, u"The server's security certificate is not valid."},
};

// 0x80070005 is cut down to 5 and finds the text of ERROR_ACCESS_DENIED. E_FAIL (0x80004005) has
// another facility, so it is compared whole. Null means there is no text.
const char16_t* MessageTextOf(DWORD dwCode)
{
    // An HRESULT that wraps a Win32 code has the Win32 code's text.
    if ((dwCode & 0xFFFF0000u) == 0x80070000u)
        dwCode &= 0xFFFFu;
    for (const MessageText& entry : kMessageTexts)
        if (entry.dwCode == dwCode)
            return entry.pszText;
    return nullptr;
}

} // namespace

void AfxSetSpaceKeyDown(bool bDown)
{
    g_bSpaceKeyDown = bDown;
}

SHORT GetKeyState(int nVirtKey)
{
    return KeyState(nVirtKey);
}

SHORT GetAsyncKeyState(int vKey)
{
    return KeyState(vKey);
}

LCID GetUserDefaultLCID()
{
    return LOCALE_USER_DEFAULT;
}

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPTSTR lpLCData, int cchData)
{
    // The override flag is cleared before the lookup, so it is accepted but changes nothing.
    const std::optional<std::u16string> item = LocaleItem(LocaleOf(Locale), LCType & ~LOCALE_NOUSEROVERRIDE);
    if (!item) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return CopyOut(*item, lpLCData, cchData);
}

int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCTSTR lpFormat, LPTSTR lpDateStr,
                   int cchDate)
{
    // The long date flag only picks the default picture, so it has no effect when lpFormat is
    // given. Without it the short date is used.
    const TimePicture picture = {IsValidDate, FormatDatePicture,
                                 (dwFlags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE};
    return FormatSystemTime(picture, Locale, dwFlags, lpDate, lpFormat, lpDateStr, cchDate);
}

int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCTSTR lpFormat, LPTSTR lpTimeStr,
                   int cchTime)
{
    const TimePicture picture = {IsValidTime, FormatTimePicture, LOCALE_STIMEFORMAT};
    return FormatSystemTime(picture, Locale, dwFlags, lpTime, lpFormat, lpTimeStr, cchTime);
}

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    // The product of two 32-bit values always fits: the largest, INT_MIN * INT_MIN, is 2 to the
    // power of 62.
    const int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
    int64_t quotient = product / nDenominator;
    const int64_t remainder = product % nDenominator;
    // Division cuts toward zero, so half or more of the denominator left over moves the result one
    // step outward: 5 * 1 / 2 gives 2 with remainder 1 and becomes 3, and -5 * 1 / 2 becomes -3.
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<int64_t>(nDenominator)))
        quotient += (product < 0) != (nDenominator < 0) ? -1 : 1;
    // Tested after rounding, which may itself push the value out of range. As -1 is also an
    // ordinary result, callers cannot tell the two apart from the value alone.
    if (quotient > INT_MAX || quotient < INT_MIN)
        return -1;
    return static_cast<int>(quotient);
}

uint64_t AfxRandom64()
{
    // Seeded on the first call in each thread and not shared, so no lock is needed.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine();
}

int AfxRandom15()
{
    // Shifting by 49 leaves the top 15 of 64 bits, hence 0 to 32767 without the bias a modulo
    // could bring.
    return static_cast<int>(AfxRandom64() >> 49);
}

DWORD FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPTSTR lpBuffer, DWORD nSize, void*)
{
    // The null check serves both modes, as lpBuffer is either the text buffer or the address of
    // the caller's pointer.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer)
        return static_cast<DWORD>(InvalidParameter());
    const char16_t* pszText = MessageTextOf(dwMessageId);
    if (!pszText) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::u16string text = std::u16string(pszText) + u"\r\n";
    // In characters with the NUL, the unit of nSize; the return value leaves the NUL out.
    const DWORD needed = static_cast<DWORD>(text.size()) + 1;
    LPTSTR pDest = lpBuffer;
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // In this mode nSize is a minimum size rather than a limit, so the larger of the two is
        // allocated. The memory comes from malloc because LocalFree gives it back with free.
        pDest = static_cast<LPTSTR>(std::malloc(std::max(needed, nSize) * sizeof(TCHAR)));
        // The caller's pointer is stored only after this check, so a failed allocation leaves it
        // as it was.
        if (!pDest) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<LPTSTR*>(lpBuffer) = pDest;
    } else if (nSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), pDest);
    pDest[text.size()] = 0;
    return needed - 1;
}

HLOCAL LocalFree(HLOCAL hMem)
{
    // Takes buffers that came from malloc, such as FormatMessageW's; null is allowed. The null
    // returned is Windows' sign of success.
    std::free(hMem);
    return nullptr;
}
