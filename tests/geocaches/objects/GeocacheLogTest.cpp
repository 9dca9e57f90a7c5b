/*
 * Pins down one geocache log entry: its type tables and ranks, the text columns it is read and
 * edited through, copying, and its output as XML and HTML. The tests build a log through its
 * setters, mostly with a null document and token 0, which changes the log without telling a
 * document. The XML tests write under a shared parent element and collect namespace bits in a
 * shared mask, so a second form starts with a fresh parent and a zero mask.
 */
#include "GeocacheTestSupport.h"

TEST(GeocacheLogTables, TypeNamesSymbolsIconsAndActionDigits)
{
    struct Row
    {
        int nType;
        const char* name;
        const char* symbol;
        const char* icon;
        int nDigit;
    };
    const Row rows[] = {
        {0, "Found It", "+", "found.gif", 8},
        {1, "Didn't Find It", "\xE2\x80\x93 ", "dnf.gif", 3},
        {2, "Write Note", "..", "note.png", 0},
        {4, "Enable Listing", "E", "enable.png", 7},
        {7, "Needs Attention", "!", "needs_maintenance.gif", 1},
        {8, "Post Reviewer Note", "P", "needs_maintenance.gif", 1},
        {9, "Update Coordinates", "U", "needs_maintenance.gif", 7},
        {12, "Attended", "T", "attended.png", 1},
        {13, "Unknown", "?", "unknown.gif", 1},
        {-1, "Unknown", "?", "unknown.gif", 1},
    };
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nType);
        CGeocacheLog log(&cache);
        log.SetLogType(row.nType, nullptr, 0);
        EXPECT_EQ(row.name, U8(CGeocacheLog::GetLogTypeName(row.nType)));
        EXPECT_EQ(row.symbol, U8(log.GetLogTypeSymbol()));
        const std::string icon = U8(CGeocacheLog::GetLogTypeIcon(row.nType));
        // Compares the tail of the path, as what stands before the images folder is left open. The
        // 7 is the length of "images/", so for found.gif the last 16 characters are taken. With a
        // shorter path the unsigned start wraps round, and substr throws.
        EXPECT_EQ(std::string("images/") + row.icon, icon.substr(icon.size() - 7 - std::string(row.icon).size()));
        EXPECT_EQ(row.nDigit, log.GetActionRank());
    }
}

TEST(GeocacheLogTables, PublishedReviewerNoteRanksNineCaseSensitively)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    log.SetLogType(8, nullptr, 0);
    log.SetStr(nullptr, 0, 128, _T("Published"));
    EXPECT_EQ(9, log.GetActionRank());
    // The word has to match exactly. With a small p the rank falls from 9 to the digit 1 that type
    // 8 has in the table.
    log.SetStr(nullptr, 0, 128, _T("published"));
    EXPECT_EQ(1, log.GetActionRank());
}

TEST(GeocacheLogTables, ParseLogType)
{
    // Unfamiliar names fall back on their opening letters: Fancy gives 0 like Found It, Wrong 2
    // like Write Note, Nx 6 like Needs Archived. Closer matches have to come first, so Will Attend
    // gives 11 and not 2, and Unknown gives -1 although Unarchive gives 9. Case counts, as "found
    // it" shows.
    const std::pair<LPCTSTR, int> cases[] = {
        {_T(""), -1},
        {_T("found it"), -1},
        {_T("Found It"), 0},
        {_T("Fancy"), 0},
        {_T("Didn't Find It"), 1},
        {_T("Write Note"), 2},
        {_T("Wrong"), 2},
        {_T("Will Attend"), 11},
        {_T("Attended"), 12},
        {_T("Anything"), 12},
        {_T("Post Reviewer Note"), 8},
        {_T("Temporarily Disable Listing"), 3},
        {_T("Enable Listing"), 4},
        {_T("Needs Maintenance"), 5},
        {_T("Needs Attention"), 7},
        {_T("Needs Archived"), 6},
        {_T("Note"), 2},
        {_T("Nx"), 6},
        {_T("Owner Maintenance"), 10},
        {_T("Update Coordinates"), 9},
        {_T("Unknown"), -1},
        {_T("Unarchive"), 9},
        {_T("U"), 9},
        {_T("Xyz"), -1},
    };
    for (const auto& [name, nType] : cases)
        EXPECT_EQ(nType, CGeocacheLog::ParseLogType(name)) << U8(name);
}

TEST(GeocacheLogColumns, ItemListsSplitTrimAndJoin)
{
    struct Case
    {
        LPCTSTR input;
        const char* joined;
        int nCount;
    };
    // Without a semicolon the commas separate items. The third input has semicolons, so those
    // separate and inner commas stay: its pieces are "a, b", then "c,d" with the trailing comma
    // trimmed, an empty one that is dropped, and "e", which makes 3.
    const Case cases[] = {
        {_T(""), "", 0},
        {_T("TB1, TB2 ,TB3"), "TB1, TB2, TB3", 3},
        {_T(" a, b ; c,d, ;; e "), "a, b, c,d, e", 3},
        {_T(",,x,,"), "x", 1},
    };
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    for (int nColumn : {129, 130, 131})
        for (const Case& c : cases) {
            SCOPED_TRACE(U8(c.input));
            CGeocacheLog log(&cache);
            // The first value shows that a new text replaces the list instead of adding to it;
            // with the empty input the count must come back to 0.
            log.SetStr(nullptr, 0, nColumn, _T("old"));
            log.SetStr(nullptr, 0, nColumn, c.input);
            CString strText;
            log.GetStr(nullptr, nColumn, strText, 0, 0, false);
            EXPECT_EQ(c.joined, U8(strText));
            EXPECT_EQ(c.nCount, (nColumn == 129   ? log.GetTookItems()
                                 : nColumn == 130 ? log.GetLeftItems()
                                                  : log.GetCompanions())
                                    .GetCount());
        }
}

TEST(GeocacheLogColumns, OwnColumnsAndEdits)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    CGeocacheUser finder{42, _T("Walker")};
    log.SetFinder(finder, nullptr, 0);
    CString strText;
    log.GetStr(nullptr, 125, strText, 0, 0, false);
    EXPECT_EQ("Unknown", U8(strText));
    log.GetStr(nullptr, 127, strText, 0, 0, false);
    EXPECT_EQ("", U8(strText));

    log.SetStr(nullptr, 0, 125, _T("Found It"));
    EXPECT_EQ(0, log.GetLogType());
    // A typed name need not belong to the finder with id 42, so the edit drops the id to -1 and
    // keeps just the name.
    log.SetStr(nullptr, 0, 126, _T("Typed"));
    EXPECT_EQ(-1, log.GetFinderId());
    log.GetStr(nullptr, 126, strText, 0, 0, false);
    EXPECT_EQ("Typed", U8(strText));
    // An edited text goes into both the marked-up and the plain field as it stands; the tags are
    // not stripped here.
    log.SetStr(nullptr, 0, 128, _T("<b>hi</b>"));
    EXPECT_EQ("<b>hi</b>", U8(log.GetText()));
    EXPECT_EQ("<b>hi</b>", U8(log.GetPlainText()));
    log.SetStr(nullptr, 0, 127, _T("2020-01-01"));
    // 1e25 stands for no date. Text written to the date column leaves the timestamp there, and the
    // bound just below avoids an exact comparison.
    EXPECT_GT(log.GetTimestamp(), 9.99e24);
}

TEST(GeocacheLogColumns, PositionColumnsOnlyAndNotifiesWithDocumentAndToken)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    EXPECT_TRUE(ThrowsNotSupported([&] { log.GetDouble(28); }));
    EXPECT_TRUE(ThrowsNotSupported([&] { log.GetDouble(125); }));

    CTerraDoc doc;
    CCommandTransaction command(&doc, kTestCommand);
    doc.UndoPointModifyGeocache(__LINE__, &cache, command.GetToken());
    // Notification needs a document and a token together: a document with token 0, or a token
    // without a document, leaves the flags alone.
    log.SetLogType(1, &doc, 0);
    log.SetLogType(1, nullptr, command.GetToken());
    EXPECT_FALSE(doc.m_bGeocachesChanged);
    // Column 999 is none of the log columns used here, yet the edit still sets both flags.
    log.SetStr(&doc, command.GetToken(), 999, _T("x"));
    EXPECT_TRUE(doc.m_bGeocachesChanged);
    EXPECT_TRUE(doc.m_bGeocacheLogsChanged);
}

TEST(GeocacheLogCopies, CopyTakesEveryFieldWithNewKey)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    log.SetLogId(5);
    log.SetTimestamp(Day(3), nullptr, 0);
    log.SetLogType(1, nullptr, 0);
    log.SetTexts(_T("<i>t</i>"), _T("t"));
    log.SetEncoded(true);
    log.SetLogPosition(0.0, 5.0);
    log.SetStr(nullptr, 0, 129, _T("A;B"));
    log.SetStr(nullptr, 0, 131, _T("C"));
    CGeocacheUser finder{9, _T("F")};
    log.SetFinder(finder, nullptr, 0);
    log.SetDeleted(true);
    // The copy has not been placed anywhere yet, so it must start at -1 and not inherit the 4.
    log.SetArrayIndex(4);

    CGeocacheLog copy(log);
    EXPECT_EQ(&cache, copy.GetGeocache());
    EXPECT_EQ(5, copy.GetLogId());
    EXPECT_EQ(Day(3), copy.GetTimestamp());
    EXPECT_EQ(1, copy.GetLogType());
    EXPECT_EQ("<i>t</i>", U8(copy.GetText()));
    EXPECT_EQ("t", U8(copy.GetPlainText()));
    EXPECT_TRUE(copy.IsEncoded());
    EXPECT_EQ(5.0, copy.GetLogLongitude());
    EXPECT_EQ(2, copy.GetTookItems().GetCount());
    EXPECT_EQ(0, copy.GetLeftItems().GetCount());
    EXPECT_EQ(1, copy.GetCompanions().GetCount());
    EXPECT_EQ(9, copy.GetFinderId());
    EXPECT_EQ("F", U8(copy.GetFinderName()));
    EXPECT_TRUE(copy.IsDeleted());
    EXPECT_EQ(-1, copy.GetArrayIndex());
    EXPECT_NE(log.GetKey(), copy.GetKey());

    const int64_t nKey = log.GetKey();
    // Copying onto itself must leave the key as it is, and a null source is answered with null.
    EXPECT_EQ(&log, log.CopyFrom(&log));
    EXPECT_EQ(nKey, log.GetKey());
    EXPECT_EQ(nullptr, log.CopyFrom(nullptr));
}

TEST_F(GeocacheXmlTest, DefaultLogInBothForms)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    ASSERT_TRUE(log.StoreGPX(xml, parent, nullptr, &mask, error));
    // Date, text and position are left out when unset, while type and finder are written even
    // then, as Unknown and id 0.
    EXPECT_EQ("<p><log" + Ns(GPX_NS_BRENMARROW_CACHE) +
                  " id=\"0\">\r\n"
                  "<type>Unknown</type>\r\n"
                  "<finder id=\"0\"/>\r\n"
                  "</log>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_BRENMARROW_CACHE, mask);

    parent = xml->createElement(u"p");
    mask = 0;
    ASSERT_TRUE(log.StoreGroundspeakGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><log" + Ns(GPX_NS_GROUNDSPEAK) +
                  " id=\"0\">\r\n"
                  "<type>Unknown</type>\r\n"
                  "<finder id=\"0\"/>\r\n"
                  "</log>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_GROUNDSPEAK, mask);
}

TEST_F(GeocacheXmlTest, FullEncodedLogInBothForms)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    log.SetLogId(123);
    // Times are seconds from 1970-01-01, so day 1 plus 0.5 is written as 1970-01-02T00:00:00.500Z.
    log.SetTimestamp(Day(1) + 0.5, nullptr, 0);
    log.SetLogType(0, nullptr, 0);
    CGeocacheUser finder{77, _T("Ann & Bo")};
    log.SetFinder(finder, nullptr, 0);
    // An encoded log is written with its letters moved 13 places: Nice becomes Avpr and hunt
    // becomes uhag. Text in square brackets and the names of tags keep their letters, and the tags
    // are then escaped for XML.
    log.SetTexts(_T("Nice [abc] <b>hunt</b>"), _T("Nice [abc] hunt"));
    log.SetEncoded(true);
    // Latitude 0 is a valid value, so this position must not be taken for a missing one.
    log.SetLogPosition(0.0, 5.0);
    log.SetStr(nullptr, 0, 130, _T("TB1"));
    log.SetStr(nullptr, 0, 131, _T("Cy"));

    ASSERT_TRUE(log.StoreGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><log" + Ns(GPX_NS_BRENMARROW_CACHE) +
                  " id=\"123\">\r\n"
                  "<date>1970-01-02T00:00:00.500Z</date>\r\n"
                  "<type>Found It</type>\r\n"
                  "<finder id=\"77\">Ann &amp; Bo</finder>\r\n"
                  "<text encoded=\"True\">Avpr [abc] &lt;b&gt;uhag&lt;/b&gt;</text>\r\n"
                  "<log_wpt lat=\"0.00000000\" lon=\"5.00000000\"/>\r\n"
                  "<extensions>\r\n"
                  "<left_items" +
                  Ns(GPX_NS_BRENMARROW) +
                  ">\r\n"
                  "<left>TB1</left>\r\n"
                  "</left_items>\r\n"
                  "<companions" +
                  Ns(GPX_NS_BRENMARROW) +
                  ">\r\n"
                  "<companion>Cy</companion>\r\n"
                  "</companions>\r\n"
                  "</extensions>\r\n"
                  "</log>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_BRENMARROW_CACHE | GPX_NS_BRENMARROW, mask);
    // The encoding is done on the way out; if the log's own text changed, the second form below
    // would be encoded twice.
    EXPECT_EQ("Nice [abc] <b>hunt</b>", U8(log.GetText()));

    parent = xml->createElement(u"p");
    mask = 0;
    // This form has no extensions, so the left item and the companion are not written and their
    // namespace bit stays clear.
    ASSERT_TRUE(log.StoreGroundspeakGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><log" + Ns(GPX_NS_GROUNDSPEAK) +
                  " id=\"123\">\r\n"
                  "<date>1970-01-02T00:00:00.500Z</date>\r\n"
                  "<type>Found It</type>\r\n"
                  "<finder id=\"77\">Ann &amp; Bo</finder>\r\n"
                  "<text encoded=\"True\">Avpr [abc] &lt;b&gt;uhag&lt;/b&gt;</text>\r\n"
                  "<log_wpt lat=\"0.00000000\" lon=\"5.00000000\"/>\r\n"
                  "</log>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_GROUNDSPEAK, mask);
}

TEST_F(GeocacheXmlTest, OutOfRangeLogPositionIsWrittenAndReported)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    log.SetLogPosition(95.0, 0.0);
    log.SetTexts(_T("plain"), _T("plain"));
    // Latitude 95 lies beyond the limit of 90. The result is false and the error text is filled,
    // but the element is still written, so false does not mean that nothing was stored.
    EXPECT_FALSE(log.StoreGPX(xml, parent, nullptr, &mask, error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_NE(std::string::npos, Xml().find("<log_wpt lat=\"95.00000000\" lon=\"0.00000000\"/>"));
    EXPECT_NE(std::string::npos, Xml().find("<text>plain</text>"));
}

TEST_F(GeocacheTest, LogHtmlBlock)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    log.SetLogId(31);
    log.SetLogType(1, nullptr, 0);
    CGeocacheUser finder{4, _T("Dee")};
    log.SetFinder(finder, nullptr, 0);
    log.SetTexts(_T("Gbb qnex"), _T("Gbb qnex"));
    log.SetEncoded(true);
    CString strPage = _T("<html>");
    log.GetHTML(strPage);
    const std::string page = U8(strPage);
    const std::string icon = U8(CGeocacheLog::GetLogTypeIcon(1));
    // For an encoded log the stored text goes out unchanged behind a link that carries the log's
    // id, 31; the profile link carries the finder's id, 4.
    EXPECT_EQ("<html><a name=\"31\"><p><b><img src=\"" + icon + "\" alt=\"Didn't Find It\">  by <a href=\"" +
                  U8(GetGeocachingSiteAddress()) +
                  "/profile/?id=4\">Dee</a></b></p></a>\r\n"
                  "<p>(<a href=\"quorvel://page/decrypt_log?id=31\">Decrypt</a>) Gbb qnex</p>\r\n",
              page);
    EXPECT_EQ(0, U8(GetGeocachingSiteAddress()).rfind("https://", 0));

    // The name must be escaped, or its angle brackets would become tags of the page.
    log.SetFinder(CGeocacheUser{4, _T("<script>x</script>")}, nullptr, 0);
    strPage.Empty();
    log.GetHTML(strPage);
    EXPECT_NE(std::string::npos, U8(strPage).find("/profile/?id=4\">&lt;script&gt;x&lt;/script&gt;</a>"));
}
