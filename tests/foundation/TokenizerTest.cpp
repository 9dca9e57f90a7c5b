#include "foundation/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum Option : unsigned
{
    None = 0,
    Trim = 1,
    Escapes = 2,
    Quotes = 4,
    KeepEmpty = 8
};

struct Case
{
    const char16_t* text;
    const char16_t* delimiters;
    unsigned options;
    std::vector<std::string> fields;
    int maxCount = 0;
};

std::vector<std::string> Split(const Case& c, int& count)
{
    CStringArray fields;
    fields.Add(u"left over");
    count = TokenizeString(c.text, c.delimiters, fields, c.maxCount, c.options & Trim, c.options & Escapes,
                           c.options & Quotes, c.options & KeepEmpty);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        out.push_back(AfxStringToUtf8(fields[i]));
    return out;
}

const Case kCases[] = {
    {u"a,b", u",", None, {"a", "b"}},
    {u"a,b,", u",", KeepEmpty, {"a", "b", ""}},
    {u"a,b,", u",", None, {"a", "b"}},
    {u"a,,b", u",", KeepEmpty, {"a", "", "b"}},
    {u"a,,b", u",", None, {"a", "b"}},
    {u",a", u",", KeepEmpty, {"", "a"}},
    {u",,a", u",", None, {"a"}},
    {u",", u",", KeepEmpty, {"", ""}},

    // Quoted fields run to the next quote; the delimiter right after it is part of the quote.
    {u"\"x,y\",z", u",", Quotes, {"x,y", "z"}},
    {u"\"a\"\"b\",c", u",", Quotes, {"a\"b", "c"}},
    {u"a,\"b\",", u",", Quotes | KeepEmpty, {"a", "b"}},
    {u"\"abc,d", u",", Quotes, {"abc,d"}},
    {u" \"x,y\" ,z", u",", Quotes, {" x,y", " ", "z"}},
    {u" \"x,y\" ,z", u",", Quotes | Trim, {"x,y", "z"}},
    {u"say DOUBLE_QUOTE", u",", Quotes, {"say \""}},
    // Without quotes a quote is an ordinary character, but enclosing quotes still go.
    {u"\"a,b\"", u",", None, {"\"a", "b\""}},
    {u"\"ab\",c", u",", None, {"ab", "c"}},
    {u"\"", u",", None, {""}},

    // Blanks at the start of a field belong to it, also when a blank is a delimiter.
    {u"a  b", u" ", None, {"a", " b"}},
    {u"a ", u" ", KeepEmpty, {"a", ""}},
    {u"http://a  http://b", u" ", Trim | Escapes | Quotes | KeepEmpty, {"http://a", "http://b"}},
    {u" a , b ", u",", None, {" a ", " b "}},
    {u" a , b ", u",", Trim, {"a", "b"}},
    {u"a|b c", u"| ", None, {"a", "b", "c"}},

    // A backslash takes the next character as it is.
    {u"a\\,b", u",", Escapes, {"a,b"}},
    {u"a\\,b", u",", None, {"a\\", "b"}},
    {u"a\\\\b,c", u",", Escapes, {"a\\b", "c"}},
    {u"\"a\\\"b\",c", u",", Escapes | Quotes, {"a\"b", "c"}},
    {u"ab\\", u",", Escapes, {"ab"}},

    // The limit stores no more fields, the trailing empty one included.
    {u"a,b,c", u",", None, {"a", "b"}, 2},
    {u"a,b,", u",", KeepEmpty, {"a", "b"}, 2},
    {u",,,", u",", KeepEmpty, {"", "", ""}, 3},

    {u"", u",", KeepEmpty, {}},
    {u"a,b", u"", KeepEmpty, {}},
};

} // namespace

TEST(TokenizeString, SplitsByItsOptions)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.text)) + " options " + std::to_string(c.options));
        int count = -1;
        std::vector<std::string> fields = Split(c, count);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(count, static_cast<int>(c.fields.size()));
    }
}

TEST(TokenizeString, NullDelimitersGiveNoField)
{
    CStringArray fields;
    fields.Add(u"left over");
    EXPECT_EQ(TokenizeString(u"a,b", nullptr, fields, 0, false, false, true, true), 0);
    EXPECT_EQ(fields.GetSize(), 0);
}
