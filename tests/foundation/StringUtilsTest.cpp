/*
 * Covers the text side of CStringUtils: loading strings by id, formatting them, converting line
 * breaks and narrow text, and splitting WKT nodes. The helpers tested for failure report a problem
 * and return, so these tests create a RecordedReports before the call and then count its messages.
 * Loaded texts are compared with what the res functions give for the same id, which keeps most
 * expectations valid when the table grows. Several output texts start with a marker such as "kept"
 * or "stale", showing whether a call replaced them or left them alone.
 */
#include "foundation/StringUtils.h"
#include "RecordedReports.h"
#include "res/Resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

std::string U8(const CString& s)
{
    return AfxStringToUtf8(s);
}

std::string U8(const char16_t* s)
{
    return AfxStringToUtf8(CString(s));
}

// Returns an empty text for an id that cannot be loaded, because LoadString leaves its output
// alone on failure and text starts empty here.
CString Loaded(UINT nID)
{
    CString text;
    CStringUtils::LoadString(__LINE__, text, nID, 0);
    return text;
}

// The string table's own text wins over the fallbacks of the command ranges.
std::string ExpectedText(UINT nID, const char16_t* fallback)
{
    const char16_t* table = res::FindString(nID);
    return U8(table ? table : fallback);
}

} // namespace

TEST(LoadString, GivesTheTextOfEveryRowOfTheStringTable)
{
    RecordedReports reports;
    // Walks the whole table, so a new row is covered without a change here.
    for (size_t i = 0; i < res::StringTableSize(); ++i) {
        const res::StringEntry& row = res::StringTable()[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(U8(Loaded(row.id)), U8(row.text));
    }
    EXPECT_TRUE(reports.messages.empty());
}

TEST(LoadString, CommandRangesWithoutTextGetTheirFallback)
{
    struct Row
    {
        UINT id;
        const char16_t* fallback;
    };
    // The ids sit at the edges of the ranges. 7000 to 7099 and 7135 to 7399 share the coordinate
    // text, with the unit texts of 7100 to 7134 between them, and 7400 to 7499 are layers. The
    // other fallbacks show the id in hexadecimal: 61441 is F001 and 65535 is FFFF.
    const Row rows[] = {
        {61441, u"Windows Command F001"},
        {65535, u"Windows Command FFFF"},
        {1, u"Windows Command 1"},
        {7000, u"Quick Select Coordinate Format"},
        {7099, u"Quick Select Coordinate Format"},
        {7100, u"Quick Select Unit of Measure"},
        {7134, u"Quick Select Unit of Measure"},
        {7135, u"Quick Select Coordinate Format"},
        {7399, u"Quick Select Coordinate Format"},
        {7400, u"Quick Select Layer"},
        {7499, u"Quick Select Layer"},
    };
    RecordedReports reports;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(U8(Loaded(row.id)), ExpectedText(row.id, row.fallback));
    }
    EXPECT_TRUE(reports.messages.empty());
}

TEST(LoadString, AMissingStringIsReportedWithBothLinesAndLeavesTheTextAlone)
{
    // Each id lies just outside a range that has a fallback: 6999 before 7000, 7500 after 7499,
    // 61440 before 61441, and 0 before 1.
    for (UINT id : {6999u, 7500u, 61440u, 0u}) {
        // The test only makes sense while the table has no text for the id, so a row added later
        // stops it here with a clear cause.
        ASSERT_EQ(res::FindString(id), nullptr) << id;
        SCOPED_TRACE(id);
        RecordedReports reports;
        CString text(u"as it was");
        // The two line numbers surround the output text and the id in the call, but stand together
        // in the message: "at 4242, 17".
        CStringUtils::LoadString(4242, text, id, 17);
        EXPECT_EQ(U8(text), "as it was");
        ASSERT_EQ(reports.messages.size(), 1u);
        EXPECT_THAT(reports.messages[0], HasSubstr("Failed to load string " + std::to_string(id) + " at 4242, 17"));
        EXPECT_THAT(reports.queries[0], HasSubstr("file=StringUtils.cpp"));
    }
}

TEST(LoadString, ADirectCallNamesItsLineAndZero)
{
    RecordedReports reports;
    CString text;
    // Without a fourth argument the second line number in the message is 0.
    CStringUtils::LoadString(321, text, 6999);
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_THAT(reports.messages[0], HasSubstr("Failed to load string 6999 at 321, 0"));
}

TEST(LoadCommandText, DropsAmpersandsAndTheShortcut)
{
    struct Row
    {
        UINT id;
        const char* expected;
    };
    // Menu texts of the string table.
    const Row rows[] = {
        {4699, "Paste"},                      // "&Paste\tCtrl+V"
        {4964, "Cut Tracks"},                 // "Cu&t Tracks\tCtrl+X"
        {4734, "Receive Waypoints from GPS"}, // no TAB: the whole text stays
        {61441, "Windows Command F001"},
    };
    RecordedReports reports;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        CString text;
        CStringUtils::LoadCommandText(__LINE__, text, row.id);
        EXPECT_EQ(U8(text), row.expected);
    }
    EXPECT_TRUE(reports.messages.empty());
}

TEST(LoadCommandText, AMissingCommandNamesTheCallerAndItsOwnLine)
{
    RecordedReports reports;
    CString text;
    CStringUtils::LoadCommandText(555, text, 6999);
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(reports.messages.size(), 1u);
    std::smatch lines;
    // The first number is the caller's 555. The second is a line inside the helper, which moves
    // with every edit there, so it is captured and only checked not to be 0.
    ASSERT_TRUE(std::regex_search(reports.messages[0], lines, std::regex("Failed to load string 6999 at 555, (\\d+)")));
    EXPECT_NE(lines[1].str(), "0");
}

TEST(Format, ReplacesTheOutTextWithMicrosoftsConversions)
{
    RecordedReports reports;
    CString text(u"old text");
    // "%s" takes a wide text and "%I64d" a 64-bit number, which is Microsoft's meaning and not
    // that of the standard printf on Linux. 255 gives "FF" with "%X", and 2.5 gives "2.500" with
    // "%.3f".
    CStringUtils::Format(text, u"%s|%d|%ld|%I64d|%X|%.3f|%c", CString(u"wide"), -5, 70000L, 1234567890123LL, 255u, 2.5,
                         u'z');
    EXPECT_EQ(U8(text), "wide|-5|70000|1234567890123|FF|2.500|z");
    CStringUtils::Format(text, u"no arguments");
    EXPECT_EQ(U8(text), "no arguments");
    EXPECT_TRUE(reports.messages.empty());
}

TEST(Format, MayUseTheOutTextAsAnArgument)
{
    CString text(u"abc");
    // The result has to be complete before text is overwritten, or the argument would be lost
    // while it is still being read.
    CStringUtils::Format(text, u"[%s]", text);
    EXPECT_EQ(U8(text), "[abc]");
}

TEST(Format, ABadFormatIsReportedAndTheCallReturns)
{
    struct Row
    {
        const char* why;
        // Each row passes other argument types, so the call itself is stored and run later on the
        // text it is given.
        std::function<void(CString&)> format;
        const char* reported;
    };
    const Row rows[] = {
        {"too few arguments", [](CString& s) { CStringUtils::Format(s, u"%d items of %s", 3); }, "%d items of %s"},
        {"a string for a number", [](CString& s) { CStringUtils::Format(s, u"count %d", CString(u"x")); }, "count %d"},
        {"an unknown conversion", [](CString& s) { CStringUtils::Format(s, u"odd %y", 1); }, "odd %y"},
        {"no format at all", [](CString& s) { CStringUtils::Format(s, nullptr); }, "(null)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RecordedReports reports;
        CString text(u"kept");
        row.format(text);
        // A failed format leaves the old text in place, and the single report quotes the format,
        // or "(null)" when there is none.
        EXPECT_EQ(U8(text), "kept");
        ASSERT_EQ(reports.messages.size(), 1u);
        EXPECT_THAT(reports.messages[0],
                    HasSubstr(std::string("An error occurred while formatting the string ") + row.reported));
    }
}

TEST(FormatResource, FormatsWithTheTextOfTheTable)
{
    ASSERT_NE(res::FindString(57344), nullptr);
    RecordedReports reports;
    CString text(u"old");
    CStringUtils::FormatResource(text, 57344);
    // Comparing with the raw table text works only while this row holds no conversion, since
    // formatting would change or reject it.
    EXPECT_EQ(U8(text), U8(res::FindString(57344)));
    EXPECT_TRUE(reports.messages.empty());
}

TEST(FormatResource, AMissingStringEmptiesTheTextAndNamesOneLineTwice)
{
    RecordedReports reports;
    CString text(u"old");
    CStringUtils::FormatResource(text, 6999, 1, 2);
    // Unlike LoadString, which leaves its output alone, this call empties the text. The unused
    // arguments 1 and 2 cause no second report.
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(reports.messages.size(), 1u);
    std::smatch lines;
    ASSERT_TRUE(
        std::regex_search(reports.messages[0], lines, std::regex("Failed to load string 6999 at (\\d+), (\\d+)")));
    // Both numbers come from the one place inside the helper that loads the string, so the
    // caller's line does not appear here.
    EXPECT_EQ(lines[1].str(), lines[2].str());
    EXPECT_NE(lines[1].str(), "0");
}

TEST(FormatResource, ABadArgumentIsReportedWithTheStringId)
{
    // Any row with a conversion will do: formatting it without arguments must fail.
    const res::StringEntry* row = nullptr;
    // Stops at the first row that contains "%s" or "%d". If there is none, the test is skipped and
    // does not fail.
    for (size_t i = 0; i < res::StringTableSize() && !row; ++i) {
        std::u16string_view text(res::StringTable()[i].text);
        if (text.find(u"%s") != std::u16string_view::npos || text.find(u"%d") != std::u16string_view::npos)
            row = &res::StringTable()[i];
    }
    if (!row)
        GTEST_SKIP() << "the string table holds no format yet";
    RecordedReports reports;
    CString text(u"kept");
    CStringUtils::FormatResource(text, row->id);
    // Here the string was found and only the formatting failed, so the old text stays, in contrast
    // to a missing string.
    EXPECT_EQ(U8(text), "kept");
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_THAT(reports.messages[0],
                HasSubstr("An error occurred while formatting the string resource " + std::to_string(row->id)));
}

TEST(TextConversions, LineBreaksAndNewlineEscapes)
{
    struct Row
    {
        const char16_t* text;
        const char* blanks;  // ReplaceLineBreaks and ReplaceNewlinesWithBlanks
        const char* escaped; // EscapeNewlines
    };
    // The blanks replace one character each, so "\r\n" gives two and the length stays the same.
    // EscapeNewlines treats "\r\n" as one break but leaves a lone "\r" alone: "\r\r\n" keeps its
    // first "\r" and gets a single escape.
    const Row rows[] = {
        {u"a\r\nb", "a  b", "a\\nb"}, {u"a\nb\rc", "a b c", "a\\nb\rc"}, {u"\n\n", "  ", "\\n\\n"},
        {u"\r\r\n", "   ", "\r\\n"},  {u"plain", "plain", "plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.text));
        EXPECT_EQ(U8(CStringUtils::ReplaceLineBreaks(row.text)), row.blanks);
        EXPECT_EQ(U8(CStringUtils::ReplaceNewlinesWithBlanks(row.text)), row.blanks);
        EXPECT_EQ(U8(CStringUtils::EscapeNewlines(row.text)), row.escaped);
    }
    // The escape comes back as a single line feed.
    EXPECT_EQ(U8(CStringUtils::UnescapeNewlines(CStringUtils::EscapeNewlines(u"one\r\ntwo"))), "one\ntwo");
    EXPECT_EQ(U8(CStringUtils::UnescapeNewlines(u"a\\nb\\n")), "a\nb\n");
    // Only the newline escape is undone; a backslash followed by "t" stays as two characters.
    EXPECT_EQ(U8(CStringUtils::UnescapeNewlines(u"a\\tb")), "a\\tb");
}

TEST(TextConversions, DuplicateAnsiCopiesOrGivesNull)
{
    const char source[] = "Garmin eTrex";
    char* copy = CStringUtils::DuplicateAnsi(nullptr, source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_STREQ(copy, source);

    // The earlier copy is handed in as the first argument, and from here on only the returned
    // pointer is used.
    char* second = CStringUtils::DuplicateAnsi(copy, "x");
    EXPECT_STREQ(second, "x");
    // An empty source gives null and not an empty string, just as a null source does, so callers
    // must be ready for null.
    EXPECT_EQ(CStringUtils::DuplicateAnsi(second, ""), nullptr);
    EXPECT_EQ(CStringUtils::DuplicateAnsi(nullptr, nullptr), nullptr);
}

TEST(TextConversions, CopyTrimmedAnsiCutsThenTrimsWithinTheBuffer)
{
    struct Row
    {
        const char* source;
        int max;
        const char* expected;
    };
    // The cut comes first: "ab  cd" with max 4 becomes "ab  " and then "ab". Blanks inside the
    // text stay, and a null source gives an empty string.
    const Row rows[] = {
        {"abc  ", 10, "abc"}, {"abcdef", 3, "abc"}, {"ab  cd", 4, "ab"}, {"   ", 3, ""},
        {"", 5, ""},          {nullptr, 5, ""},     {"a b", 3, "a b"},   {"abc", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source ? row.source : "(null)");
        // max + 1 bytes for the copy, then a guard that must stay untouched.
        std::vector<char> buffer(static_cast<size_t>(row.max) + 1 + 8, '#');
        // max does not include the closing NUL, so even max 0 needs a buffer of one byte.
        char* result = CStringUtils::CopyTrimmedAnsi(buffer.data(), row.source, row.max);
        EXPECT_EQ(result, buffer.data());
        EXPECT_STREQ(result, row.expected);
        EXPECT_EQ(std::string(buffer.end() - 8, buffer.end()), "########");
    }
}

TEST(TextConversions, RemoveInvalidXmlCharsCountsWhatItRemoves)
{
    // Comes before the first RemoveInvalidXmlChars call; keep this order.
    CStringUtils::InitInvalidXmlChars();
    struct Row
    {
        std::u16string text;
        int removed;
        std::u16string kept;
    };
    // Line breaks stay, but a tab is removed and counted, so "a\vb\tc" gives 2. The "<" stays as
    // well, because this call removes characters and does not escape markup.
    const Row rows[] = {
        {u"clean text", 0, u"clean text"},
        {u"a\vb\tc", 2, u"abc"},
        {u"line\r\nbreaks\n", 0, u"line\r\nbreaks\n"},
        {std::u16string(u"\x01\x08\x0b\x0c\x0e\x1f", 6), 6, u""},
        {u"\u00e9\u6771\U0001F600\u2028", 0, u"\u00e9\u6771\U0001F600\u2028"},
        {u" \x1f <", 1, u"  <"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.text.c_str()));
        CString out(u"stale");
        EXPECT_EQ(CStringUtils::RemoveInvalidXmlChars(CString(row.text), out), row.removed);
        EXPECT_EQ(U8(out), U8(row.kept.c_str()));
    }
}

TEST(BreakWKT, SplitsOneNodeIntoNameAndTopLevelChildren)
{
    CString name;
    CStringArray children;
    // Only commas directly inside the outer brackets split, which makes four children although the
    // text has many more commas. The blank before UNIT belongs to its child and is kept.
    const CString geogcs(u"GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                         u"PRIMEM[\"Greenwich\",0], UNIT[\"degree\",0.0174532925199433]]");
    ASSERT_TRUE(CStringUtils::BreakWKT(geogcs, name, children));
    EXPECT_EQ(U8(name), "GEOGCS");
    ASSERT_EQ(children.GetSize(), 4);
    EXPECT_EQ(U8(children[0]), "\"WGS 84\"");
    EXPECT_EQ(U8(children[1]), "DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]]");
    EXPECT_EQ(U8(children[2]), "PRIMEM[\"Greenwich\",0]");
    EXPECT_EQ(U8(children[3]), " UNIT[\"degree\",0.0174532925199433]");

    // A child that is a node splits the same way.
    CString inner;
    CStringArray grandchildren;
    ASSERT_TRUE(CStringUtils::BreakWKT(children[1], inner, grandchildren));
    EXPECT_EQ(U8(inner), "DATUM");
    // The two are the quoted name and the whole SPHEROID node, whose own commas lie one level
    // deeper.
    EXPECT_EQ(grandchildren.GetSize(), 2);
}

TEST(BreakWKT, EdgeCases)
{
    struct Row
    {
        const char16_t* wkt;
        bool ok;
        const char* name;
        std::vector<std::string> children; // after the one child already held
    };
    // With brackets, the children are added after what the array already holds, and those found
    // before an error remain. Text after the closing bracket fails in "A[1]x", but a comma there
    // ends the node, so "A[1],B[2]" succeeds and B is ignored. In "A[1,[2]" the outer bracket
    // never closes, so only "1" is added. "A[]" has one empty child.
    const Row rows[] = {
        {u"AUTHORITY", true, "AUTHORITY", {}}, // no brackets: the array is emptied
        {u"A[1]x", false, "A", {"held", "1"}},   {u"A[1],B[2]", true, "A", {"held", "1"}},
        {u"A[]", true, "A", {"held", ""}},       {u" N [ a , b ]", true, " N ", {"held", " a ", " b "}},
        {u"A[1,[2]", false, "A", {"held", "1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.wkt));
        CString name;
        CStringArray children;
        children.Add(u"held");
        EXPECT_EQ(CStringUtils::BreakWKT(row.wkt, name, children), row.ok);
        EXPECT_EQ(U8(name), row.name);
        std::vector<std::string> got;
        for (INT_PTR i = 0; i < children.GetSize(); ++i)
            got.push_back(U8(children[i]));
        EXPECT_EQ(got, row.children);
    }
}
