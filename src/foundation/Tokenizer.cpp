// Splitting a text into fields at a set of delimiter characters.
#include "foundation/Tokenizer.h"

#include <string_view>

namespace {

// Doubled quotes are hidden behind this word while fields are cut, then turned into one quote.
constexpr LPCTSTR kDoubleQuote = u"DOUBLE_QUOTE";

// Takes off one pair only, and runs whatever bQuotes says: without it, "ab" is still stored as ab.
void RemoveEnclosingQuotes(CString& strField)
{
    int length = strField.GetLength();
    if (length == 0 || strField[0] != u'"' || strField[length - 1] != u'"')
        return;
    // A field written as "" arrives here as one quote, because the doubled pair was turned into a
    // single one before this call.
    if (length == 1)
        strField.Empty();
    else
        strField = strField.Mid(1, length - 2);
}

} // namespace

int TokenizeString(const CString& strText, LPCTSTR pszDelimiters, CStringArray& arFields, int nMaxCount, bool bTrim,
                   bool bEscapes, bool bQuotes, bool bKeepEmpty)
{
    arFields.RemoveAll();
    CString text(strText);
    if (bQuotes)
        text.Replace(u"\"\"", kDoubleQuote);

    const std::u16string_view delimiters = pszDelimiters ? pszDelimiters : u"";
    // Without delimiters the text is not returned as one field; the result is empty.
    if (text.IsEmpty() || delimiters.empty())
        return 0;
    auto isDelimiter = [&delimiters](TCHAR ch) { return delimiters.find(ch) != std::u16string_view::npos; };
    auto isFull = [&] { return nMaxCount > 0 && arFields.GetSize() >= nMaxCount; };

    const int length = text.GetLength();
    int i = 0;
    if (!bKeepEmpty) {
        while (i < length && isDelimiter(text[i]))
            ++i;
    }

    bool endedAtDelimiter = false;
    while (i < length) {
        CString field;
        // Leading blanks go into the field, so they survive when bTrim is off and a quote after
        // them still opens a quoted field.
        while (i < length && text[i] == u' ')
            field.AppendChar(text[i++]);

        const bool quoted = bQuotes && i < length && text[i] == u'"';
        if (quoted)
            ++i;

        bool stopped = false;
        while (i < length) {
            TCHAR ch = text[i];
            if (bEscapes && ch == u'\\') {
                if (i + 1 < length)
                    field.AppendChar(text[i + 1]);
                // This may step past the end after a final backslash, which is dropped; the loops
                // compare with i < length, so they simply stop.
                i += 2;
                continue;
            }
            if (quoted ? ch == u'"' : isDelimiter(ch)) {
                stopped = true;
                break;
            }
            field.AppendChar(ch);
            ++i;
        }
        endedAtDelimiter = stopped && !quoted;
        if (stopped) {
            ++i;
            // The delimiter after a closing quote is consumed too, or it would end an extra empty
            // field: "a;b";c gives a;b and c.
            if (quoted && i < length && isDelimiter(text[i]))
                ++i;
        }

        if (bTrim)
            field.Trim();
        if (field.IsEmpty() && !bKeepEmpty)
            continue;
        // Text beyond the limit is dropped, not joined to the last field: a;b;c with a limit of 2
        // gives a and b.
        if (isFull())
            return static_cast<int>(arFields.GetSize());
        if (bQuotes)
            field.Replace(kDoubleQuote, u"\"");
        RemoveEnclosingQuotes(field);
        arFields.Add(field);
    }

    // In a; the delimiter is the last character, so the loop ends before it can store the empty
    // field behind it.
    if (bKeepEmpty && endedAtDelimiter && !isFull())
        arFields.Add(CString());
    return static_cast<int>(arFields.GetSize());
}
