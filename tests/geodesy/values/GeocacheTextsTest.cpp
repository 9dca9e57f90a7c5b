/*
 * Checks the text helpers for geocache hints and logs: ROT13 that skips bracketed parts, a word
 * search, and the conversion of log codes to HTML and back. The conversion turns codes, addresses
 * and line breaks into tags and escapes what else could be read as markup. Its reverse has to
 * accept HTML that was saved several times, yet refuse HTML that merely looks similar. The
 * expected picture paths depend on the folder of the running test program.
 */
#include "ValuesTestSupport.h"

#include "geodesy/GeocacheTexts.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Brackets do not nest: the first closing one ends the protected part, so in "a [b [c] d] e" the d
// is already rotated. Without a closing bracket the rest of the text stays as it is. Only A to Z
// and a to z rotate; digits and umlauts remain.
TEST(Rot13, LeavesBracketsAndTagsAlone)
{
    struct Case
    {
        const char16_t* text;
        const char* brackets;
        const char* bracketsAndTags;
    } cases[] = {
        {u"Under the [big] Rock", "Haqre gur [big] Ebpx", "Haqre gur [big] Ebpx"},
        {u"Look <b>here</b>", "Ybbx <o>urer</o>", "Ybbx <b>urer</b>"},
        {u"open [never closed", "bcra [never closed", "bcra [never closed"},
        {u"a [b [c] d] e", "n [b [c] q] r", "n [b [c] q] r"},
        {u"<a href=\"x\">link</a> [x]", "<n uers=\"k\">yvax</n> [x]", "<a href=\"x\">yvax</a> [x]"},
        {u"Zebra 123 äöü", "Mroen 123 äöü", "Mroen 123 äöü"},
        {u"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.brackets, U8(Rot13ExceptBrackets(c.text))) << U8(c.text);
        EXPECT_EQ(c.bracketsAndTags, U8(Rot13ExceptBracketsAndTags(c.text))) << U8(c.text);
        // Rotating twice restores the text because the brackets stay in place and protect the same
        // part again.
        EXPECT_EQ(U8(c.text), U8(Rot13ExceptBrackets(Rot13ExceptBrackets(c.text))));
    }
}

// A word of letters only must not follow a letter, a digit or a point, but its end is free: "ton"
// is found in "tonight". A miss inside "Boston" does not end the search. A word with a digit, such
// as "7b", may start anywhere. The text is lowered before comparing.
TEST(ContainsWord, LettersOnlyWordsMustStartAWord)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* word;
        bool expected;
    } cases[] = {
        {u"Boston Harbor", u"harbor", true},
        {u"Boston Harbor", u"ton", false},
        {u"Boston Harbor tonight", u"ton", true},
        {u"Route 66", u"66", true},
        {u"version 2.brook", u"brook", false},
        {u"9brook", u"brook", false},
        {u"(brook)", u"brook", true},
        {u"harbor view", u"harbor", true},
        {u"GC7B12", u"7b", true},
        {u"GC7B12", u"Gc", false}, // the word is not lowered
        {u"Old mill", u"mill", true},
        {u"Sawmill", u"mill", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ContainsWord(c.text, c.word)) << U8(c.text) << " / " << U8(c.word);
}

class LogTextToHTMLTest : public ::testing::Test
{
protected:
    static std::string Images()
    {
        // Keeps the slash after the folder; for a path without a slash rfind gives npos, npos + 1
        // is 0, and the result is just "images/".
        const std::string strExe = AfxTestExecutablePath();
        return strExe.substr(0, strExe.rfind('/') + 1) + "images/";
    }
};

// Codes match in either case. A bare address becomes a link only when a space, a closing
// parenthesis or a line feed follows it, so one at the very end of the text stays plain.
TEST_F(LogTextToHTMLTest, MarkupCodesLinksAndLineFeeds)
{
    struct Case
    {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"", ""},
        {u"[B]TFTC[/B] and [i]thanks[/I]", "<b>TFTC</b> and <i>thanks</i>"},
        {u"one\ntwo", "one<br>two"},
        {u"[url=http://example.com/a]the cache[/url]", "<a href=\"http://example.com/a\">the cache</a>"},
        {u"[URL=https://example.com]x[/URL]", "<a href=\"https://example.com\">x</a>"},
        {u"see http://example.com", "see http://example.com"},
        {u"see http://example.com now", "see <a href=\"http://example.com\">http://example.com</a> now"},
        {u"(at https://example.com/x)", "(at <a href=\"https://example.com/x\">https://example.com/x</a>)"},
        {u"a http://a.com b http://b.com\nc",
         "a <a href=\"http://a.com\">http://a.com</a> b <a href=\"http://b.com\">http://b.com</a><br>c"},
        {u"a httpish word ", "a httpish word "},
        {u"ftp://example.com now", "ftp://example.com now"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, U8(LogTextToHTML(c.text))) << U8(c.text);
}

// Each smiley becomes a picture with an absolute path, its name repeated in the alt text. The last
// check ties the expected path to GetInstallationFolder, which has to end with a slash.
TEST_F(LogTextToHTMLTest, SmileysAreImagesOfTheInstallationFolder)
{
    EXPECT_EQ("Found it!<img src=\"" + Images() + "icon_smile.gif\" alt=\"smile\">",
              U8(LogTextToHTML(u"Found it![:)]")));
    EXPECT_EQ("<img src=\"" + Images() + "icon_smile_evil.gif\" alt=\"evil\"><img src=\"" + Images() +
                  "icon_smile_question.gif\" alt=\"question\">",
              U8(LogTextToHTML(u"[}:)][?]")));
    EXPECT_EQ(Images(), U8(GetInstallationFolder()) + "images/");
}

// The characters &, <, > and the double quote of the log are written as entities, also inside an
// address, where a raw quote would end the href attribute. Only http and https addresses open a
// link. If the [url= code is never closed, it stays as text and its address is linked as a bare
// one. The private-use character U+E000 comes out as its number, 57344.
TEST_F(LogTextToHTMLTest, TheLogTextCannotAddMarkupOrScripts)
{
    struct Case
    {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {u"Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;"},
        {u"[url=javascript:alert(1)]x[/url]", "[url=javascript:alert(1)]x</a>"},
        {u"[url=http://a.com\" onclick=\"alert(1)]x[/url]",
         "<a href=\"http://a.com&quot; onclick=&quot;alert(1)\">x</a>"},
        {u"[url=http://a.com/?q=1&r=2]x[/url]", "<a href=\"http://a.com/?q=1&amp;r=2\">x</a>"},
        {u"[url=http://a.com never closed", "[url=<a href=\"http://a.com\">http://a.com</a> never closed"},
        {u"go http://a.com\"onmouseover=alert(1) now",
         "go <a href=\"http://a.com&quot;onmouseover=alert(1\">http://a.com&quot;onmouseover=alert(1</a>) now"},
        {u"\uE000ttp://a.com x", "&#57344;ttp://a.com x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, U8(LogTextToHTML(c.text))) << U8(c.text);
}

// Texts once saved as their HTML, with the program's marks (a CR LF line break, the pictures
// of the installation folder or of another machine's), and saved again so: each reads back as
// the text, with every line break as the CR LF that a file's reader gives back.
TEST_F(LogTextToHTMLTest, SavedHTMLReadsBackAsItsText)
{
    // A [url] code whose text equals its address and a bare address must each read back in the
    // form they were written, although both were saved as links.
    const struct
    {
        const char16_t* text;
        const char16_t* read;
    } cases[] = {
        {u"one\r\ntwo", u"one\r\ntwo"},
        {u"Found it\r\nthanks [:)] A & B", u"Found it\r\nthanks [:)] A & B"},
        {u"[b]x[/b] and\r\n[i]y[/i]", u"[b]x[/b] and\r\n[i]y[/i]"},
        {u"[url=http://a.com/?q=1&r=2]the cache[/url]\r\n", u"[url=http://a.com/?q=1&r=2]the cache[/url]\r\n"},
        {u"see http://example.com now\r\n", u"see http://example.com now\r\n"},
        {u"[url=http://a.com]http://a.com[/url] x [:)]", u"[url=http://a.com]http://a.com[/url] x [:)]"},
        {u"[url=javascript:alert(1)]x[/url]\r\n", u"[url=javascript:alert(1)]x[/url]\r\n"},
        {u"[:)][:D][8D][:I][:P][}:)][;)][:o)][B)][8][:(][8)][:O][:(!][xx(][|)][:X][^][V][?]",
         u"[:)][:D][8D][:I][:P][}:)][;)][:o)][B)][8][:(][8)][:O][:(!][xx(][|)][:X][^][V][?]"},
        {u"quote \" and ' and < > [8] \nend\r\n", u"quote \" and ' and < > [8] \r\nend\r\n"},
    };
    for (const auto& c : cases) {
        // The empty name keeps this machine's picture folder; the other is already escaped, as it
        // would stand inside the saved HTML.
        for (const char* folder : {"", "/home/a&amp;b/images/"}) {
            CString strSaved = c.text;
            // Each further save escapes the tags of the one before, so <b> becomes &lt;b&gt;, and
            // the reader has to undo one to three layers.
            for (int nSaves = 1; nSaves <= 3; ++nSaves) {
                strSaved = LogTextToHTML(strSaved);
                if (*folder)
                    strSaved.Replace(AfxUtf8ToString(Images()), AfxUtf8ToString(folder));
                CString strRead = _T("unchanged");
                EXPECT_TRUE(LogTextFromSavedHTML(strSaved, strRead)) << U8(strSaved);
                EXPECT_EQ(U8(c.read), U8(strRead)) << nSaves << " saves, " << folder;
            }
        }
    }
}

// A refused text must return false and leave the output alone, so a caller can go on with what it
// had.
TEST_F(LogTextToHTMLTest, TextsThatAreNotItsHTMLAreNotRead)
{
    // The reader may accept only what LogTextToHTML could have written. A raw & or a leftover code
    // rules that out, as do an alt text that does not fit its picture, an extra attribute, and
    // pictures from two folders in one text.
    const char16_t* texts[] = {
        u"Found it [:)] A & B",
        u"A &amp; B",
        u"A &amp;amp; B",
        u"one<br>\ntwo",
        u"<p>x</p>",
        u"a<br>b & c",
        u"x<br>it's",
        u"[b]x[/b]<br>",
        u"<b",
        u"<img src=\"/x/images/icon_smile.gif\" alt=\"wink\">",
        u"<img src=\"/a/images/icon_smile.gif\" alt=\"smile\"><img src=\"/b/images/icon_smile_wink.gif\" alt=\"wink\">",
        u"<img src=\"/x/images/icon_smile.gif\" alt=\"smile\" width=\"1\">",
        u"<a href=\"http://a.com\" title=\"x\">y</a>",
        // HTML that reads as the program's but carries none of its marks: a site's or a finder's.
        u"first<br>second &amp; third &lt;b&gt;",
        u"I used <b>bold</b>",
        u"one<br>two",
        u"see <a href=\"http://example.com\">http://example.com</a> now",
        u"nice <img src=\"http://www.example.com/images/icon_smile.gif\" alt=\"smile\"> view",
        u"nice <img src=\"images/icon_smile.gif\" alt=\"smile\"> view",
        u"nice <img src=\"/images/icon_smile.gif\" alt=\"smile\"> view",
        u"a\r<br>b <img src=\"http://www.example.com/images/icon_smile.gif\" alt=\"smile\">",
    };
    for (const char16_t* text : texts) {
        CString strRead = _T("unchanged");
        EXPECT_FALSE(LogTextFromSavedHTML(text, strRead)) << U8(text);
        EXPECT_EQ("unchanged", U8(strRead)) << U8(text);
    }
}

} // namespace
