// A geocache log's text opened and saved, from a pocket query and from the program's own
// file: each save writes the text that was read, with no path of this machine in it, and the
// page still shows the log with its smiley pictures. Files whose texts an earlier save wrote
// as HTML read back as the texts they show. The same for a description edited in its column.

#include "fileformats/DocumentReadSupport.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheColumns.h"
#include "geocaches/GeocacheLog.h"
#include "geodesy/GeocacheTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace readtest;

const std::string kGPX10 = "http://www.topografix.com/GPX/1/0";
const std::string kGroundspeak = "http://www.groundspeak.com/cache/1/0/1";
const std::string kBrenmarrowCache = "http://www.brenmarrow.com/cache/1/1";

struct Smiley
{
    const char* code;
    const char* file;
};

const Smiley kSmileys[] = {
    {"[:)]", "icon_smile.gif"},           {"[:D]", "icon_smile_big.gif"},     {"[8D]", "icon_smile_cool.gif"},
    {"[:I]", "icon_smile_blush.gif"},     {"[:P]", "icon_smile_tongue.gif"},  {"[}:)]", "icon_smile_evil.gif"},
    {"[;)]", "icon_smile_wink.gif"},      {"[:o)]", "icon_smile_clown.gif"},  {"[B)]", "icon_smile_black_eye.gif"},
    {"[8]", "icon_smile_eightball.gif"},  {"[:(]", "icon_smile_frown.gif"},   {"[8)]", "icon_smile_shy.gif"},
    {"[:O]", "icon_smile_shocked.gif"},   {"[:(!]", "icon_smile_angry.gif"},  {"[xx(]", "icon_smile_dead.gif"},
    {"[|)]", "icon_smile_sleepy.gif"},    {"[:X]", "icon_smile_kisses.gif"},  {"[^]", "icon_smile_approve.gif"},
    {"[V]", "icon_smile_disapprove.gif"}, {"[?]", "icon_smile_question.gif"},
};

std::string XmlText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string FromXmlText(std::string text)
{
    // A parser's ends of lines first: CR LF and a lone CR are read as LF.
    text = std::regex_replace(text, std::regex("\r\n?"), "\n");
    static const std::pair<const char*, const char*> kReferences[] = {
        {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""}, {"&apos;", "'"}, {"&#13;", "\r"},
        {"&#xD;", "\r"}, {"&#10;", "\n"}, {"&#xA;", "\n"},  {"&#9;", "\t"},  {"&amp;", "&"},
    };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool bFound = false;
        for (const auto& [reference, character] : kReferences) {
            if (text.compare(i, strlen(reference), reference) == 0) {
                out += character;
                i += strlen(reference);
                bFound = true;
                break;
            }
        }
        if (!bFound)
            out += text[i++];
    }
    return out;
}

struct LogRow
{
    int nId;
    std::string text; // as the file holds it
    bool bEncoded;
};

// A cache with its logs, as a pocket query writes it (GPX 1.0) or in the program's own
// cache extension of GPX 1.1.
std::string CacheFile(const std::vector<LogRow>& logs, bool bPocketQuery, const std::string& creator)
{
    const std::string c = bPocketQuery ? "groundspeak:" : "c:";
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx xmlns=\"" +
                       (bPocketQuery ? kGPX10 : kGPX11) + "\" version=\"" + (bPocketQuery ? "1.0" : "1.1") +
                       "\" creator=\"" + creator + "\">\r\n";
    file += "<wpt lat=\"47.1\" lon=\"8.5\"><time>2024-05-01T00:00:00Z</time><name>GC100</name>";
    const std::string cache =
        "<" + c + "cache id=\"100\" available=\"True\" archived=\"False\" xmlns:" + c.substr(0, c.size() - 1) + "=\"" +
        (bPocketQuery ? kGroundspeak : kBrenmarrowCache) + "\"><" + c + "name>Old Oak</" + c + "name><" + c + "logs>";
    file += bPocketQuery ? cache : "<extensions>" + cache;
    for (const LogRow& log : logs) {
        char szDate[32];
        std::snprintf(szDate, sizeof szDate, "2024-04-%02dT10:00:00Z", 1 + log.nId % 28);
        file += "<" + c + "log id=\"" + std::to_string(log.nId) + "\"><" + c + "date>" + szDate + "</" + c + "date><" +
                c + "type>Found it</" + c + "type><" + c + "finder id=\"9\">Bob</" + c + "finder><" + c + "text" +
                (log.bEncoded   ? " encoded=\"True\""
                 : bPocketQuery ? " encoded=\"False\""
                                : "") +
                ">" + XmlText(log.text) + "</" + c + "text></" + c + "log>";
    }
    file += "</" + c + "logs></" + c + "cache>" + (bPocketQuery ? "" : "</extensions>") + "</wpt>\r\n</gpx>\r\n";
    return file;
}

// The text of every log in a saved file, by log id.
std::map<int, std::string> SavedTexts(const std::string& file)
{
    static const std::regex kLog("<(?:\\w+:)?log\\b[^>]* id=\"(\\d+)\"[^>]*>([\\s\\S]*?)</(?:\\w+:)?log>");
    static const std::regex kText("<(?:\\w+:)?text[^>]*>([^<]*)</(?:\\w+:)?text>");
    std::map<int, std::string> texts;
    for (std::sregex_iterator it(file.begin(), file.end(), kLog), end; it != end; ++it) {
        const std::string body = (*it)[2];
        std::smatch text;
        texts[std::stoi((*it)[1])] = std::regex_search(body, text, kText) ? FromXmlText(text[1]) : "(no text)";
    }
    return texts;
}

class GeocacheLogSaveTest : public DocumentReadTest
{
protected:
    // Opened as File Open does and saved, as the document's GPX 1.1 or by the GPX 1.0 writer of
    // the lists; the saved file, and the cache's page.
    std::string OpenAndSave(const std::string& path, const std::string& savedName, std::string& page,
                            bool bGPX10 = false)
    {
        CTerraDoc opened;
        EXPECT_TRUE(opened.OnOpenDocument(W(path))) << path;
        EXPECT_EQ(opened.GeocacheGetCount(), 1) << path;
        if (opened.GeocacheGetCount() == 1) {
            CString strPage;
            opened.m_pGeocacheList->GetHead()->BuildHTMLPage(strPage, -1);
            page = U8(strPage);
        }
        CString strError;
        const std::string saved = m_folder + "/" + savedName;
        if (bGPX10)
            EXPECT_TRUE(app.SaveGPX(W(saved), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    opened.m_pGeocacheList, &opened, strError, true, false))
                << U8(strError);
        else
            EXPECT_TRUE(opened.WriteGPXFile(W(saved), strError)) << U8(strError);
        return AfxTestReadFile(saved);
    }
    static std::string WithoutSaveTimes(const std::string& text)
    {
        static const std::regex kSaveTime("(<last_pocket_query_date[^>]*>)[^<]*<");
        return std::regex_replace(text, kSaveTime, "$1<");
    }
    static std::string Images() { return U8(GetInstallationFolder()) + "images/"; }
};

TEST_F(GeocacheLogSaveTest, TextsAreSavedAsReadInEveryRound)
{
    std::vector<std::string> texts = {
        "Found it\nthanks",
        "Found it\r\nthanks [:)] A & B",
        "A & B &amp; C",
        "5 < 6 and 7 > 3, <b>not bold</b>",
        "[b]TFTC[/b], see http://example.com/a?b=1&c=2 now",
        "it's \"quoted\"",
    };
    for (const Smiley& smiley : kSmileys)
        texts.push_back(std::string("a ") + smiley.code + " b");

    for (const auto& [bPocketQuery, bGPX10] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(bPocketQuery ? "pocket query" : "own file");
        SCOPED_TRACE(bGPX10 ? "saved as GPX 1.0" : "saved as GPX 1.1");
        std::vector<LogRow> logs;
        std::map<int, std::string> expected;
        for (const bool bEncoded : {false, true}) {
            for (const std::string& text : texts) {
                const int nId = static_cast<int>(logs.size()) + 1;
                logs.push_back({nId, text, bEncoded});
                expected[nId] = text;
            }
        }
        const std::string path = Write("query.gpx", CacheFile(logs, bPocketQuery, "Test"));

        std::string firstPage, secondPage;
        const std::string first = OpenAndSave(path, "first.gpx", firstPage, bGPX10);
        const std::string second = OpenAndSave(m_folder + "/first.gpx", "second.gpx", secondPage, bGPX10);
        EXPECT_EQ(SavedTexts(first), expected);
        EXPECT_EQ(SavedTexts(second), expected);
        EXPECT_EQ(WithoutSaveTimes(second), WithoutSaveTimes(first));
        for (const std::string* pSaved : {&first, &second})
            EXPECT_EQ(pSaved->find(U8(GetInstallationFolder())), std::string::npos);

        // The page makes the HTML: pictures of the installation folder, line breaks, codes.
        EXPECT_EQ(secondPage, firstPage);
        for (const Smiley& smiley : kSmileys)
            EXPECT_NE(secondPage.find("a <img src=\"" + Images() + smiley.file + "\""), std::string::npos)
                << smiley.code;
        for (const std::string& shown :
             {std::string("<br>thanks</p>"),
              "<br>thanks <img src=\"" + Images() + "icon_smile.gif\" alt=\"smile\"> A &amp; B</p>",
              std::string("A &amp; B &amp;amp; C"), std::string("5 &lt; 6 and 7 &gt; 3, &lt;b&gt;not bold&lt;/b&gt;"),
              std::string("<b>TFTC</b>, see <a href=\"http://example.com/a?b=1&amp;c=2\">")})
            EXPECT_NE(secondPage.find(shown), std::string::npos) << shown;
    }
}

// What an earlier save wrote in place of "Found it", a line break (CR LF once read) and
// "thanks [:)] A & B": the HTML of the text, with the pictures of the folder of the machine
// that saved it, and at each later save the HTML of that again. Texts of a site or a finder
// that merely read as such HTML carry none of its marks and are saved as read. Either way the
// second save writes what the first one did.
TEST_F(GeocacheLogSaveTest, TextsAnEarlierSaveWroteAsHTMLReadAsTheirText)
{
    const std::string once = "Found it\r<br>thanks <img src=\"/opt/elsewhere/images/icon_smile.gif\" "
                             "alt=\"smile\"> A &amp; B";
    const std::string twice = U8(LogTextToHTML(W(once)));
    const std::string thrice = U8(LogTextToHTML(W(twice)));
    const struct
    {
        const char* what;
        std::string saved;
        std::string read;
    } rows[] = {
        {"saved once", once, "Found it\nthanks [:)] A & B"},
        {"saved twice", twice, "Found it\nthanks [:)] A & B"},
        {"saved three times", thrice, "Found it\nthanks [:)] A & B"},
        {"a line break, a code and a link",
         "one\r<br>two <b>bold</b> <a href=\"http://example.com\">http://example.com</a> end",
         "one\ntwo [b]bold[/b] http://example.com end"},
        {"a line feed's break beside a picture",
         "Found it<br>thanks <img src=\"/opt/elsewhere/images/icon_smile.gif\" alt=\"smile\">",
         "Found it\nthanks [:)]"},
        {"pictures of this installation", "a <img src=\"" + Images() + "icon_smile_wink.gif\" alt=\"wink\"> b",
         "a [;)] b"},
        // None of these is HTML the program made: each is a text of its own, kept as it is.
        {"a text with entities only", "A &amp; B", "A &amp; B"},
        {"a line feed beside the markup", "one<br>\ntwo", "one<br>\ntwo"},
        {"a tag the program never made", "<p>one</p>", "<p>one</p>"},
        {"an ampersand beside the markup", "one<br>two & three", "one<br>two & three"},
        {"a site's line break and escapes", "first<br>second &amp; third &lt;b&gt;",
         "first<br>second &amp; third &lt;b&gt;"},
        {"a finder's tags", "I used <b>bold</b>", "I used <b>bold</b>"},
        {"a link of a finder's", "see <a href=\"http://example.com\">http://example.com</a> now",
         "see <a href=\"http://example.com\">http://example.com</a> now"},
        {"a smiley of a web folder",
         "nice <img src=\"http://www.example.com/images/icon_smile.gif\" alt=\"smile\"> view",
         "nice <img src=\"http://www.example.com/images/icon_smile.gif\" alt=\"smile\"> view"},
        {"a smiley of a site's root folder", "nice <img src=\"/images/icon_smile.gif\" alt=\"smile\"> view",
         "nice <img src=\"/images/icon_smile.gif\" alt=\"smile\"> view"},
    };
    for (const bool bPocketQuery : {false, true}) {
        SCOPED_TRACE(bPocketQuery ? "pocket query" : "own file");
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            std::vector<LogRow> logs = {{1, row.saved, false}, {2, row.saved, true}};
            const std::string path =
                Write("saved.gpx", CacheFile(logs, bPocketQuery, bPocketQuery ? "Test" : "Quorvel 1.0 using GPS"));
            std::string firstPage, secondPage;
            const std::string first = OpenAndSave(path, "first.gpx", firstPage);
            const std::string second = OpenAndSave(m_folder + "/first.gpx", "second.gpx", secondPage);
            const std::map<int, std::string> expected = {{1, row.read}, {2, row.read}};
            EXPECT_EQ(SavedTexts(first), expected);
            EXPECT_EQ(SavedTexts(second), expected);
            EXPECT_EQ(WithoutSaveTimes(second), WithoutSaveTimes(first));
            EXPECT_EQ(first.find("/opt/elsewhere/"), std::string::npos);
            if (row.read.find("[:)]") != std::string::npos)
                EXPECT_NE(secondPage.find("thanks <img src=\"" + Images() + "icon_smile.gif\""), std::string::npos);
        }
    }
}

// A description typed into its list column is saved as typed, a plain one as plain text: with
// no picture path of this machine, the same after the next open and save, in either writer.
// A plain description that an earlier save wrote as its HTML reads back as its text.
TEST_F(GeocacheLogSaveTest, DescriptionsEditedInTheirColumnAreSavedAsTyped)
{
    const std::string elsewhere = "nice <img src=\"/opt/elsewhere/images/icon_smile.gif\" alt=\"smile\"> view";
    const struct
    {
        const char* what;
        bool bFileHTML;
        std::string file;  // the description in the file, as read
        const char* typed; // null: not edited
        std::string text;  // the description after every open
        bool bHTML;
    } rows[] = {
        {"plain", false, "old", "Under the old oak", "Under the old oak", false},
        {"a line break", false, "old", "first\r\nsecond", "first\r\nsecond", false},
        {"an ampersand", false, "old", "fish & chips", "fish & chips", false},
        {"a less-than sign", false, "old", "5 < 6 <b>x</b>", "5 < 6 <b>x</b>", false},
        {"a smiley code", false, "old", "nice [:)] view", "nice [:)] view", false},
        {"HTML", true, "<p>old</p>", "<b>bold</b> &amp; [:)]<br>more", "<b>bold</b> &amp; [:)]<br>more", true},
        {"saved as HTML by an earlier edit", true, elsewhere, nullptr, "nice [:)] view", false},
        {"HTML of the file with a picture", true, "<img src=\"a.gif\"> x", nullptr, "<img src=\"a.gif\"> x", true},
    };
    for (const auto& row : rows) {
        for (const bool bGPX10 : {false, true}) {
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(bGPX10 ? "saved as GPX 1.0" : "saved as GPX 1.1");
            const std::string html = row.bFileHTML ? "True" : "False";
            std::string file = CacheFile({}, true, "Test");
            const std::string descriptions = "<groundspeak:short_description html=\"" + html + "\">" +
                                             XmlText(row.file) +
                                             "</groundspeak:short_description><groundspeak:long_description html=\"" +
                                             html + "\">" + XmlText(row.file) + "</groundspeak:long_description>";
            file.replace(file.find("<groundspeak:logs>"), 0, descriptions);
            std::string path = Write("query.gpx", file);
            std::vector<std::string> saved;
            for (int nRound = 0; nRound < 2; ++nRound) {
                SCOPED_TRACE(nRound);
                CTerraDoc doc;
                ASSERT_TRUE(doc.OnOpenDocument(W(path)));
                ASSERT_EQ(doc.GeocacheGetCount(), 1);
                CGeocache* pCache = doc.m_pGeocacheList->GetHead();
                if (nRound == 0 && row.typed) {
                    pCache->SetStr(nullptr, 0, COLUMN_GEOCACHE_SHORT_DESCRIPTION, W(row.typed));
                    pCache->SetStr(nullptr, 0, COLUMN_GEOCACHE_LONG_DESCRIPTION, W(row.typed));
                } else {
                    EXPECT_EQ(U8(pCache->m_strShortDescription), row.text);
                    EXPECT_EQ(U8(pCache->m_strLongDescription), row.text);
                }
                EXPECT_EQ(pCache->m_bShortDescriptionIsHTML, row.bHTML);
                EXPECT_EQ(pCache->m_bLongDescriptionIsHTML, row.bHTML);
                path = m_folder + "/round" + std::to_string(nRound) + ".gpx";
                CString strError;
                if (bGPX10)
                    EXPECT_TRUE(app.SaveGPX(W(path), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            doc.m_pGeocacheList, &doc, strError, true, false))
                        << U8(strError);
                else
                    EXPECT_TRUE(doc.WriteGPXFile(W(path), strError)) << U8(strError);
                saved.push_back(WithoutSaveTimes(AfxTestReadFile(path)));
                EXPECT_EQ(saved.back().find(U8(GetInstallationFolder())), std::string::npos);
                EXPECT_EQ(saved.back().find("/opt/elsewhere/"), std::string::npos);
            }
            EXPECT_EQ(saved[1], saved[0]);
        }
    }
}

} // namespace
