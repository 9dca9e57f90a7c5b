/*
 * Pins down how CString stores, shares, converts, edits and compares UTF-16 text. Lengths and
 * positions count 16-bit units, so a character beyond U+FFFF takes two. Copies share one buffer
 * until one of them is written, and several tests, some with threads, check that a write never
 * shows through in another copy. The case-folding tests compare keys built in advance with
 * CompareNoCase, over single units exhaustively and over chosen longer texts. U turns a string
 * into a standard one so that whole contents, embedded zeros included, can be compared and
 * printed.
 */
#include "afx/AfxCaseFold.h"
#include "afx/afx.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::u16string U(const CString& s)
{
    return std::u16string(s.View());
}

TEST(StringTest, LengthsCountUtf16Units)
{
    // The first two characters take one unit each and the last one a surrogate pair, which makes
    // 4. Left(3) therefore cuts through the pair and keeps its first half, 0xD83D.
    CString s(u"a\u00e9\U0001F600");
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetAt(2), char16_t(0xD83D));
    EXPECT_EQ(s.Left(3).GetLength(), 3);
}

TEST(StringTest, Utf8RoundTripIncludingCharactersBeyondTheBmp)
{
    CString s(u"Z\u00fcrich \u20ac \U0001F600");
    std::string utf8 = AfxStringToUtf8(s);
    // The text holds characters of one, two, three and four bytes, so each UTF-8 length is covered
    // in both directions.
    EXPECT_EQ(utf8, "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80");
    EXPECT_EQ(AfxUtf8ToString(utf8), s);
}

TEST(StringTest, Utf8DecodingReplacesInvalidInput)
{
    struct Row
    {
        const char* bytes;
        const char16_t* expected;
    };
    // In the overlong, surrogate and out-of-range rows each byte gives its own replacement
    // character: two bytes give two, three give three, four give four. The literal in the first
    // row is split because the b would otherwise be read as a digit of the hex escape.
    const Row rows[] = {
        {"a\xff"
         "b",
         u"a\ufffdb"},
        {"\xc3", u"\ufffd"},                     // cut sequence at the end
        {"\xc0\xaf", u"\ufffd\ufffd"},           // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"}, // encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(U(AfxUtf8ToString(r.bytes)), std::u16string(r.expected)) << r.bytes;
    // A lone high surrogate has no UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD, and the x
    // after it survives.
    EXPECT_EQ(AfxStringToUtf8(std::u16string_view(u"\xD800x", 2)), "\xef\xbf\xbdx");
}

TEST(StringTest, AnsiCodePageIsWindows1252)
{
    EXPECT_EQ(AfxAnsiToString("\x80 \xe9 \x9f"), CString(u"\u20ac \u00e9 \u0178"));
    // A character without a place in the code page becomes one question mark, also when it takes
    // two units, so the last two characters give two marks and not three.
    EXPECT_EQ(AfxStringToAnsi(CString(u"\u20ac\u00e9\u4e2d\U0001F600")), "\x80\xe9??");
    // Bytes the code page leaves undefined keep their value, as Windows does.
    EXPECT_EQ(AfxAnsiToString("\x81"), CString(u"\u0081"));
    EXPECT_EQ(CString("caf\xe9"), CString(u"caf\u00e9"));
}

TEST(StringTest, CopiesAreIndependent)
{
    CString a(u"shared text");
    CString b = a;
    // This compares addresses, not texts: right after the copy both strings use the same buffer.
    EXPECT_EQ(a.GetString(), b.GetString());
    // The write has to give b its own buffer first, or a would change too.
    b.SetAt(0, u'S');
    b += u"!";
    EXPECT_EQ(a, u"shared text");
    EXPECT_EQ(b, u"Shared text!");
    CString c = b;
    // A writable pointer must also end the sharing, because the string cannot see when the caller
    // writes through it.
    LPTSTR p = c.GetBuffer(40);
    p[0] = u'X';
    c.ReleaseBuffer();
    EXPECT_EQ(b, u"Shared text!");
    EXPECT_EQ(c, u"Xhared text!");
}

TEST(StringTest, CopiesOnManyThreadsStayConsistent)
{
    CString source(u"a text every thread copies and changes");
    std::vector<std::thread> threads;
    // Each thread counts in its own element, and the vector has its full size before the threads
    // start, so no lock is needed.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The number t is captured by value, since the loop changes it while the thread is
        // running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Eight threads take and drop shares of one buffer at the same time. A miscounted
                // share would free the text early or let the append write into the source.
                CString copy = source;
                copy += u'x';
                if (copy.GetLength() != source.GetLength() + 1 || copy.Left(6) != u"a text")
                    ++failures[t];
            }
        });
    }
    // The counters may be read only after the threads have ended.
    for (std::thread& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(source, u"a text every thread copies and changes");
}

// Short texts take buffers of fixed sizes: texts of every length about the sizes, grown a unit
// at a time, cut, reserved, made on one thread and freed on another, keep their units, and a
// buffer given back serves a text of another length of its size.
TEST(StringTest, TextsOfEveryLengthAboutTheFixedSizesKeepTheirUnits)
{
    // The units run through 23 consecutive values and start again, so a text that is shifted or
    // cut wrongly differs from the expected one.
    const auto text = [](int nLength, char16_t chFirst) {
        std::u16string units;
        for (int i = 0; i < nLength; ++i)
            units += static_cast<char16_t>(chFirst + i % 23);
        return units;
    };
    // The second round can be served from buffers that the first one gave back, which would show
    // contents left over from an earlier text.
    for (int nRound = 0; nRound < 2; ++nRound) {
        std::vector<CString> made;
        for (int nLength = 0; nLength <= 80; ++nLength) {
            SCOPED_TRACE(nLength);
            const std::u16string units = text(nLength, u'a');
            CString grown;
            for (char16_t ch : units)
                grown += ch;
            ASSERT_EQ(U(grown), units);
            CString assigned(units.c_str(), nLength);
            ASSERT_EQ(U(assigned), units);
            CString reserved;
            reserved.Preallocate(nLength);
            // Assigning half the length after reserving the whole checks that the length follows
            // the text and not the reserved room.
            reserved = grown.Left(nLength / 2);
            ASSERT_EQ(U(reserved), units.substr(0, nLength / 2));
            // Giving up spare room may move the text to a smaller buffer, so the contents are
            // checked again.
            assigned.FreeExtra();
            ASSERT_EQ(U(assigned), units);
            made.push_back(grown);
            // For length 0 the start lies beyond the end, and Mid gives an empty string.
            made.push_back(assigned.Mid(1));
        }
        // The strings made on this thread are freed on another, and the join finishes that before
        // the next round starts.
        std::thread([&made] { made.clear(); }).join();
    }
    std::vector<CString> fromThreads(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The lengths cycle from 0 to 69, so successive texts keep changing size. Each thread
            // assigns to its own element.
            for (int n = 0; n < 20000; ++n)
                fromThreads[t] = CString(text(n % 70, static_cast<char16_t>(u'A' + t)).c_str());
        });
    for (std::thread& th : threads)
        th.join();
    // The last pass has n = 19999, and 19999 % 70 leaves a text of 49 units.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(U(fromThreads[t]), text(19999 % 70, static_cast<char16_t>(u'A' + t)));
}

TEST(StringTest, SelfAppendAndAliasedAssign)
{
    CString s(u"ab");
    // The source lies in the buffer that has to grow, so its units must still be readable once the
    // room is made.
    s += s;
    EXPECT_EQ(s, u"abab");
    // The pointer leads into the string's own buffer, so the overlapping text "bab" must survive
    // the assignment that replaces it.
    s = s.GetString() + 1;
    EXPECT_EQ(s, u"bab");
    s.Append(s.GetString(), 2);
    EXPECT_EQ(s, u"babba");
}

TEST(StringTest, CuttingClampsLikeMfc)
{
    CString s(u"abcdef");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Left(99), u"abcdef");
    EXPECT_EQ(s.Mid(2), u"cdef");
    // A negative start counts as 0 and leaves the count alone, so two units come back.
    EXPECT_EQ(s.Mid(-3, 2), u"ab");
    EXPECT_EQ(s.Mid(4, 10), u"ef");
    EXPECT_EQ(s.Mid(9), u"");
    EXPECT_EQ(s.Right(2), u"ef");
    EXPECT_EQ(s.Right(-2), u"");
    EXPECT_EQ(s.SpanIncluding(u"abc"), u"abc");
    EXPECT_EQ(s.SpanExcluding(u"dx"), u"abc");
}

TEST(StringTest, Searching)
{
    CString s(u"a\\b\\c.gpx");
    EXPECT_EQ(s.Find(u'\\'), 1);
    // The search starts at index 2 and passes over the match at 1, but the result still counts
    // from the beginning of the string.
    EXPECT_EQ(s.Find(u'\\', 2), 3);
    EXPECT_EQ(s.Find(u".gpx"), 5);
    EXPECT_EQ(s.Find(u"zz"), -1);
    EXPECT_EQ(s.Find(u'a', 99), -1);
    EXPECT_EQ(s.ReverseFind(u'\\'), 3);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    // The result is the earliest position of either character: the backslash at 1 comes before the
    // dot at 5.
    EXPECT_EQ(s.FindOneOf(u".\\"), 1);
}

TEST(StringTest, Editing)
{
    CString s(u"a-b-c");
    EXPECT_EQ(s.Replace(u'-', u'~'), 2);
    EXPECT_EQ(s, u"a~b~c");
    CString xml(u"<a><b></b></a>");
    // Each match is replaced by a longer text, so the string grows; line breaks that have just
    // been inserted are not searched again.
    EXPECT_EQ(xml.Replace(u"><", u">\r\n<"), 3);
    EXPECT_EQ(xml, u"<a>\r\n<b>\r\n</b>\r\n</a>");
    CString n(u"#1 and #2");
    EXPECT_EQ(n.Replace(u"#", u"[num]"), 2);
    EXPECT_EQ(n, u"[num]1 and [num]2");
    // An empty search text matches nothing, which leaves the string as it is.
    EXPECT_EQ(n.Replace(u"", u"x"), 0);
    CString r(u"a_b_c");
    EXPECT_EQ(r.Remove(u'_'), 2);
    EXPECT_EQ(r, u"abc");
    // Insert and Delete return the new length. A position past the end, such as 99, appends.
    EXPECT_EQ(r.Insert(1, u"XY"), 5);
    EXPECT_EQ(r.Insert(99, u'!'), 6);
    EXPECT_EQ(r, u"aXYbc!");
    EXPECT_EQ(r.Delete(1, 2), 4);
    // Only one unit is left from index 3 on, so a count of 50 removes just that one.
    EXPECT_EQ(r.Delete(3, 50), 3);
    EXPECT_EQ(r, u"abc");
    EXPECT_EQ(r.MakeReverse(), u"cba");
}

TEST(StringTest, CaseAndComparison)
{
    CString s(u"Stra\u00dfe \u00c9t\u00e9");
    CString lower = s;
    lower.MakeLower();
    EXPECT_EQ(lower, u"stra\u00dfe \u00e9t\u00e9");
    // The last character is a surrogate pair, and its upper case is found only when both units are
    // taken together.
    CString upper(u"\u00e9t\u00e9 \U00010428");
    upper.MakeUpper();
    EXPECT_EQ(upper, u"\u00c9T\u00c9 \U00010400");
    EXPECT_EQ(CString(u"GPX").CompareNoCase(u"gpx"), 0);
    EXPECT_EQ(CString(u"\u00c9COLE").CompareNoCase(u"\u00e9cole"), 0);
    EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
    EXPECT_GT(CString(u"b").Compare(u"a"), 0);
    // Compare orders by unit value, so B (66) comes before a (97), unlike the comparison that
    // ignores case.
    EXPECT_LT(CString(u"B").Compare(u"a"), 0);
    EXPECT_LT(CString(u"ab").Compare(u"abc"), 0);
}

// Wraps the folded units in a CString so that keys can be ordered with the plain Compare.
CString CaseFoldedKey(const CString& text)
{
    std::u16string key;
    AfxAppendCaseFolded(key, text.View());
    return CString(key);
}

// A key of a byte a unit is the key of two bytes a unit where each folded unit fits in a byte,
// and nothing where one does not.
TEST(StringTest, NarrowCaseFoldedKeysAreTheWideKeysWhileEveryUnitFitsInAByte)
{
    // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        const std::u16string text{u'a', static_cast<char16_t>(c), u'Z'};
        std::u16string wide;
        AfxAppendCaseFolded(wide, text);
        // The text already in the key must stay in front of an appended one, and must remain
        // untouched when the call fails, even though the leading a would have fitted.
        std::string narrow = "kept";
        const bool bNarrow = AfxAppendCaseFoldedNarrow(narrow, text);
        // What counts is the unit after folding, not the one in the text.
        ASSERT_EQ(bNarrow, wide[1] <= 0xFF) << std::hex << static_cast<uint32_t>(c);
        if (!bNarrow) {
            ASSERT_EQ(narrow, "kept") << std::hex << static_cast<uint32_t>(c);
            continue;
        }
        // The four units of the old text plus the three folded ones.
        ASSERT_EQ(narrow.size(), 7u);
        for (size_t i = 0; i < wide.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(narrow[4 + i]), wide[i]) << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(StringTest, CaseFoldedKeysOrderEveryCodeUnitAsCompareNoCase)
{
    // Comparisons promise no more than a sign, so results are reduced to -1, 0 or 1 before they
    // are compared.
    auto sign = [](int n) { return (n > 0) - (n < 0); };
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        const CString one(static_cast<TCHAR>(c));
        const CString key = CaseFoldedKey(one);
        ASSERT_EQ(key.GetLength(), 1);
        // Neighbours of the folded unit would show a fold that did not fit in 16 bits.
        for (int nStep : {-1, 0, 1}) {
            const char32_t other = key[0] + nStep;
            if (other == 0 || other > 0xFFFF)
                continue;
            const CString two(static_cast<TCHAR>(other));
            ASSERT_EQ(sign(key.Compare(CaseFoldedKey(two))), sign(one.CompareNoCase(two)))
                << std::hex << static_cast<uint32_t>(c) << " " << static_cast<uint32_t>(other);
        }
    }
    // Pairs that single units cannot cover: different lengths, surrogate pairs, the two small
    // sigmas, and a sharp s against two letters.
    const struct
    {
        const char16_t* a;
        const char16_t* b;
    } texts[] = {{u"", u"a"},
                 {u"ab", u"AB"},
                 {u"Stra\u00dfe", u"STRASSE"},
                 {u"\u03c3\u03c2", u"\u03a3\u03a3"},
                 {u"\U00010428x", u"\U00010400X"},
                 {u"\u00e9", u"f"},
                 {u"a", u"ab"}};
    for (const auto& t : texts) {
        EXPECT_EQ(sign(CaseFoldedKey(CString(t.a)).Compare(CaseFoldedKey(CString(t.b)))),
                  sign(CString(t.a).CompareNoCase(t.b)));
        // The swapped order must give the opposite sign, or sorting by key would not be
        // consistent.
        EXPECT_EQ(sign(CaseFoldedKey(CString(t.b)).Compare(CaseFoldedKey(CString(t.a)))),
                  sign(CString(t.b).CompareNoCase(t.a)));
    }
}

TEST(StringTest, Trimming)
{
    CString s(u" \t\r\n text \u00a0\r\n");
    // Trimming edits the string itself, so a temporary copy is trimmed and s stays whole for the
    // next line. The no-break space counts as white space.
    EXPECT_EQ(CString(s).Trim(), u"text");
    EXPECT_EQ(CString(s).TrimLeft(), u"text \u00a0\r\n");
    EXPECT_EQ(CString(u"xxaxx").Trim(u'x'), u"a");
    // The argument is a set of characters, not a suffix: > and - are taken off the end until a
    // stops the cut.
    EXPECT_EQ(CString(u"<-a->").TrimRight(u"<->"), u"<-a");
}

TEST(StringTest, TokenizeSkipsEmptyFields)
{
    CString s(u",a,,b c,");
    std::vector<std::u16string> tokens;
    int pos = 0;
    // Tokenize moves pos forward itself and sets it to -1 when no token is left. The test comes
    // before the push, so the empty string returned at the end is not collected.
    for (CString t = s.Tokenize(u", ", pos); pos != -1; t = s.Tokenize(u", ", pos))
        tokens.push_back(U(t));
    EXPECT_EQ(tokens, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST(StringTest, BufferEditing)
{
    CString s;
    LPTSTR p = s.GetBuffer(10);
    // Eight units are copied, with a zero after the fifth. ReleaseBuffer without a length stops at
    // that zero, so the string has 5 units.
    std::char_traits<char16_t>::copy(p, u"hello\0xx", 8);
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"hello");
    // The length is 3 at once and the first units stay, so changing the last one turns "hel" into
    // "heL".
    p = s.GetBufferSetLength(3);
    EXPECT_EQ(s.GetLength(), 3);
    p[2] = u'L';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, u"heL");
}

TEST(StringTest, OutOfRangeAccessThrows)
{
    CString s(u"ab");
    // The index equal to the length is allowed and reads the terminator; -1 and 3 lie outside and
    // throw.
    EXPECT_EQ(s.GetAt(2), u'\0');
    for (int index : {-1, 3}) {
        bool thrown = false;
        try {
            s.GetAt(index);
        } catch (CInvalidArgException* e) {
            e->Delete();
            thrown = true;
        }
        EXPECT_TRUE(thrown) << index;
    }
}

TEST(StringTest, LoadStringFindsTableEntries)
{
    CString s(u"kept");
    EXPECT_TRUE(s.LoadString(57344));
    EXPECT_EQ(s, u"Quorvel");
    // A failed load must not clear the string, so the earlier text has to be there afterwards.
    CString missing(u"kept");
    EXPECT_FALSE(missing.LoadString(65000));
    EXPECT_EQ(missing, u"kept");
}

} // namespace

TEST(StringTest, EqualityWithATextComparesEveryUnitAndTheEnd)
{
    // The explicit length keeps the zero and the c behind it inside the string.
    const CString withNul(u"ab\0c", 4);
    struct Case
    {
        CString str;
        const char16_t* text;
        bool equal;
    };
    // A null pointer counts as an empty text. The string with an embedded zero differs from "ab"
    // even though the first two units agree, because the text ends there and the string does not.
    const Case cases[] = {
        {u"trkpt", u"trkpt", true},
        {u"trkpt", u"trkseg", false},
        {u"trk", u"trkpt", false},
        {u"trkpt", u"trk", false},
        {u"", u"", true},
        {u"", u"a", false},
        {u"a", u"", false},
        {u"", nullptr, true},
        {u"a", nullptr, false},
        {withNul, u"ab", false},
        {u"\xD83D\xDE00", u"\xD83D\xDE00", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, c.str == c.text) << AfxStringToUtf8(c.str.View());
        // Both operand orders, the unequal operator and Compare must give the same answer.
        EXPECT_EQ(c.equal, c.text == c.str);
        EXPECT_EQ(!c.equal, c.str != c.text);
        EXPECT_EQ(c.equal, c.str.Compare(c.text) == 0);
    }
}
