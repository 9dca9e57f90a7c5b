/*
 * Tests three records kept by CMessageLog: a ring of recent events, a running text of last
 * commands and a short list of help entries. Events go in through LogEvent and come out singly by
 * slot through FormatEvent, or together and newest first through GetRecentEvents. The command text
 * stays empty until EnableLastCommands is called, and help entries are read by numbers that start
 * at 1 for the newest. Each test builds its own log; the test that opens help pages also replaces
 * the global application and URL opener for its duration.
 */
#include "foundation/MessageLog.h"

#include "afx/AfxBrowser.h"
#include "common/Utf8Text.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- The event ring ---------------------------------------------------------------------

TEST(MessageLogRingTest, NothingLoggedGivesAnEmptyText)
{
    CMessageLog log;
    EXPECT_EQ(U8(log.GetRecentEvents(3500)), "");
    log.LogEvent('f', 0, 5, 1); // a value of 0 is not stored
    EXPECT_EQ(U8(log.GetRecentEvents(3500)), "");
}

TEST(MessageLogRingTest, FormatsEachKind)
{
    CMessageLog log;
    log.LogEvent('D', 57344, 0, 1);                      // a string-table text
    log.LogEvent('f', 57603 + 65536, 12, 1);             // a command with a notification code: no text
    log.LogEvent('x', 0xFFFFFFFFull, 0x1FFFFFFFFull, 1); // low 32 bits, as signed numbers
    log.LogEvent('U', 57344, 0, 1);
    log.LogEvent('K', 'A', 7, 1);  // no modifier is down: the flags become 0
    log.LogEvent('D', 4964, 0, 1); // loaded whole, ampersands removed
    log.LogEvent('U', 4964, 0, 1); // the command text: cut before the shortcut
    // Slots count from 0 in the order of logging as long as the ring has not wrapped. The general
    // form is kind, value and flags, then a text looked up from the value; 'U' and 'K' have forms
    // of their own without the numbers.
    EXPECT_EQ(U8(log.FormatEvent(0)), "D 57344 - 0 - in : Quorvel");
    // 57603 + 65536 is 123139: the whole number is printed although it finds no text.
    EXPECT_EQ(U8(log.FormatEvent(1)), "f 123139 - 12 - in : ");
    EXPECT_EQ(U8(log.FormatEvent(2)), "x -1 - -1 - in : ");
    EXPECT_EQ(U8(log.FormatEvent(3)), "Undo in: Quorvel");
    EXPECT_EQ(U8(log.FormatEvent(4)), "Map Key: A, ");
    EXPECT_EQ(U8(log.FormatEvent(5)), "D 4964 - 0 - in : Cut Tracks\tCtrl+X");
    EXPECT_EQ(U8(log.FormatEvent(6)), "Undo in: Cut Tracks");
}

TEST(MessageLogRingTest, RecentEventsComeNewestFirstUntilTheLengthIsReached)
{
    CMessageLog log;
    for (uint64_t v = 1; v <= 3; ++v)
        log.LogEvent('x', v, 0, 1);
    EXPECT_EQ(U8(log.GetRecentEvents(3500)), "\r\nx 3 - 0 - in : \r\nx 2 - 0 - in : \r\nx 1 - 0 - in : ");
    // The last entry may run past the limit; no entry starts once it is reached.
    EXPECT_EQ(U8(log.GetRecentEvents(1)), "\r\nx 3 - 0 - in : ");
    // One entry here is 17 characters, CR LF included. With a limit of 17 the first entry already
    // reaches it, while 18 leaves one character to go and so lets a second entry start.
    EXPECT_EQ(U8(log.GetRecentEvents(17)), "\r\nx 3 - 0 - in : ");
    EXPECT_EQ(U8(log.GetRecentEvents(18)), "\r\nx 3 - 0 - in : \r\nx 2 - 0 - in : ");
    EXPECT_EQ(U8(log.GetRecentEvents(0)), "");
}

std::vector<std::string> RecentEntries(const CMessageLog& log)
{
    std::vector<std::string> entries;
    // The limit is far above what a full ring needs: 500 entries of at most 20 characters make
    // 10,000.
    const std::string text = U8(log.GetRecentEvents(1000000));
    for (size_t at = 0; at < text.size();) {
        EXPECT_EQ(text.compare(at, 2, "\r\n"), 0);
        const size_t next = text.find("\r\n", at + 2);
        // Entries start with CR LF instead of ending with it, so one runs from at + 2 to the next
        // pair, or to the end of the text for the last.
        entries.push_back(text.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
        at = next == std::string::npos ? text.size() : next;
    }
    return entries;
}

// Once the ring has wrapped, the report still holds the last 500 events, newest first,
// rather than only those logged since the wrap.
TEST(MessageLogRingTest, AWrappedRingReportsTheLast500Events)
{
    struct Case
    {
        int nEvents;
        const char* pszNewest;
        const char* pszOldest;
        size_t nEntries;
    };
    // 1234 events leave 735 to 1234, since 1234 - 500 + 1 is 735. At 501 just the first event has
    // been dropped.
    const Case cases[] = {
        {499, "x 499 - 0 - in : ", "x 1 - 0 - in : ", 499},
        {500, "x 500 - 0 - in : ", "x 1 - 0 - in : ", 500},
        {501, "x 501 - 0 - in : ", "x 2 - 0 - in : ", 500},
        {1234, "x 1234 - 0 - in : ", "x 735 - 0 - in : ", 500},
    };
    for (const Case& c : cases) {
        CMessageLog log;
        for (int v = 1; v <= c.nEvents; ++v)
            log.LogEvent('x', static_cast<uint64_t>(v), 0, 1);
        const std::vector<std::string> entries = RecentEntries(log);
        // Stops on a wrong count, so the reads of front, entries[1] and back below find the
        // elements they need.
        ASSERT_EQ(entries.size(), c.nEntries) << c.nEvents;
        EXPECT_EQ(entries.front(), c.pszNewest) << c.nEvents;
        // With 501 events the newest took the place of the oldest, while event 500 was logged just
        // before the wrap. This line checks that the order holds across that seam.
        EXPECT_EQ(entries[1], "x " + std::to_string(c.nEvents - 1) + " - 0 - in : ") << c.nEvents;
        EXPECT_EQ(entries.back(), c.pszOldest) << c.nEvents;
    }
}

TEST(MessageLogRingTest, ASlotOutsideTheRingIsAnInvalidArgument)
{
    CMessageLog log;
    // These are the nearest invalid slots on either side; valid ones run from 0 to kRingSize - 1.
    for (int slot : {-1, CMessageLog::kRingSize}) {
        try {
            log.FormatEvent(slot);
            ADD_FAILURE() << slot;
        } catch (CInvalidArgException* e) {
            // MFC exceptions are thrown as pointers, and whoever catches one frees it through
            // Delete.
            e->Delete();
        }
    }
}

TEST(MessageLogRingTest, KeysAreNamedAsWindowsNamesTheirCodes)
{
    struct Case
    {
        uint64_t nCode;
        std::u16string name;
    };
    // 0x141 is cut to 0x41, the letter A. 0xE2 is 226, which as a signed byte is -30 and widens to
    // 0xFFE2 in a 16-bit character.
    const Case cases[] = {
        {VK_LBUTTON, u"LBUTTON"},
        {VK_XBUTTON2, u"XBUTTON2"},
        {VK_BACK, u"BACK"},
        {VK_RETURN, u"RETURN"},
        {VK_MENU, u"MENU"},
        {VK_KANA, u"KANA"},
        {VK_JUNJA, u"JUNJA"},
        {VK_MODECHANGE, u"MODECHANGE"},
        {VK_SPACE, u"SPACE"},
        {VK_PRIOR, u"PRIOR"},
        {VK_NEXT, u"NEXT"},
        {VK_SNAPSHOT, u"SNAPSHOT"},
        {VK_HELP, u"HELP"},
        {VK_APPS, u"APPS"},
        {VK_SLEEP, u"SLEEP"},
        {96, u"NUMPAD0"},
        {105, u"NUMPAD9"},
        {VK_MULTIPLY, u"MULTIPLY"},
        {VK_DIVIDE, u"DIVIDE"},
        {112, u"F1"},
        {123, u"F12"},
        {135, u"F24"},
        {VK_NUMLOCK, u"NUMLOCK"},
        {186, u":"},
        {187, u"+"},
        {188, u"<"},
        {189, u"-"},
        {190, u">"},
        {192, u"`"},
        {219, u"["},
        {220, u"\\"},
        {221, u"]"},
        {'A', u"A"},
        {'7', u"7"},
        {0x141, u"A"},     // only the low byte counts
        {0xE2, u"\xFFE2"}, // a code above 127 keeps the sign of its low byte
    };
    for (const Case& c : cases) {
        CMessageLog log;
        log.LogEvent('K', c.nCode, 0, 1);
        EXPECT_EQ(log.FormatEvent(0), CString(u"Map Key: " + c.name + u", ")) << c.nCode;
    }
}

TEST(MessageLogRingTest, KeyEventsTakeTheModifiersFromTheKeyboard)
{
    // GetKeyState is negative while a key is down. A held Shift would alter the flags that the key
    // event takes, so the test stops at once.
    ASSERT_GE(GetKeyState(VK_SHIFT), 0);
    CMessageLog log;
    log.LogEvent('K', VK_F5, 7, 1);
    log.LogEvent('f', 57600, 7, 1); // other kinds keep their flags
    EXPECT_EQ(U8(log.FormatEvent(0)), "Map Key: F5, ");
    EXPECT_EQ(U8(log.FormatEvent(1)), "f 57600 - 7 - in : Create a new document\nNew");
}

// ---- The last-commands text -------------------------------------------------------------

TEST(MessageLogLastCommandsTest, AppendsOnlyOnceEnabled)
{
    CMessageLog log;
    log.AddLastCommand('c', u"Save As");
    EXPECT_EQ(U8(log.GetLastCommands()), "");
    log.EnableLastCommands();
    log.AddLastCommand('c', u"Save As");
    log.AddLastCommand('D', u"&Edit  Track");
    log.AddLastCommand('d', u"OK");
    // Each piece is a blank, the kind letter and the text without its blanks and ampersands, so
    // "&Edit  Track" logged as 'D' becomes " DEditTrack".
    EXPECT_EQ(U8(log.GetLastCommands()), " cSaveAs DEditTrack dOK");
}

TEST(MessageLogLastCommandsTest, StopsAfter101Appends)
{
    CMessageLog log;
    log.EnableLastCommands();
    for (int i = 0; i < 101; ++i)
        log.AddLastCommand('c', u"Z");
    const CString full = log.GetLastCommands();
    // The piece " cZ" is three characters, so 101 appends make 303. The 102nd must leave the text
    // unchanged.
    EXPECT_EQ(full.GetLength(), 101 * 3);
    log.AddLastCommand('c', u"Late");
    EXPECT_EQ(log.GetLastCommands(), full);
}

// ---- The last-command help entries -----------------------------------------------------

struct RecordingCmdUI
{
    // Neither TRUE nor FALSE. Together with the text "unset" it makes an item that was never
    // updated fail the checks for a missing entry, which want a false value and an empty text.
    BOOL bEnabled = -1;
    CString strText = u"unset";
    void Enable(BOOL b) { bEnabled = b; }
    void SetText(LPCTSTR psz) { strText = psz; }
};

std::vector<std::string> MenuTexts(const CMessageLog& log)
{
    std::vector<std::string> texts;
    for (int n = 1; n <= CMessageLog::kHelpEntries; ++n) {
        CString text;
        // Numbers without an entry must return false and leave the text empty. They are left out
        // of the result, which lists the entries present, newest first.
        if (log.GetLastCommandHelpMenu(n, text))
            texts.push_back(U8(text));
        else
            EXPECT_TRUE(text.IsEmpty());
    }
    return texts;
}

TEST(MessageLogHelpTest, NewestEntryComesFirstAndTheSixthDropsTheOldest)
{
    CMessageLog log;
    // Six additions go into a list of five, so "Get help 1" falls out and number 1 now means the
    // sixth.
    for (int i = 1; i <= 6; ++i)
        log.AddLastCommandHelp(AfxFormatString(u"Get help %d", i), AfxFormatString(u"page%d.asp", i));
    EXPECT_EQ(MenuTexts(log),
              (std::vector<std::string>{"Get help 6", "Get help 5", "Get help 4", "Get help 3", "Get help 2"}));
}

TEST(MessageLogHelpTest, TitlesAreShownOrExplained)
{
    CMessageLog log;
    // A title beginning with "Get help" is shown as given, and the others get "Learn more about "
    // in front. The comparison heeds case, as the third title shows.
    log.AddLastCommandHelp(u"the Edit Geocache dialog", u"cmd-edit-geocache.asp");
    log.AddLastCommandHelp(u"Get help with the recent error message", u"err-unexpected-error.asp?type=err");
    log.AddLastCommandHelp(u"get help lower case", u"x.asp");
    EXPECT_EQ(MenuTexts(log), (std::vector<std::string>{"Learn more about get help lower case",
                                                        "Get help with the recent error message",
                                                        "Learn more about the Edit Geocache dialog"}));
}

TEST(MessageLogHelpTest, AListedTitleKeepsItsPlaceAndPage)
{
    CMessageLog log;
    log.AddLastCommandHelp(u"Title", u"first.asp");
    log.AddLastCommandHelp(u"Other", u"other.asp");
    log.AddLastCommandHelp(u"Title", u"second.asp"); // same letters, same case: nothing changes
    log.AddLastCommandHelp(u"New", u"");             // no page: nothing is added
    // Had the repeated title moved to the front, Title would come before Other here.
    EXPECT_EQ(MenuTexts(log), (std::vector<std::string>{"Learn more about Other", "Learn more about Title"}));
    log.AddLastCommandHelp(u"TITLE", u"third.asp"); // another case is another title
    EXPECT_EQ(MenuTexts(log),
              (std::vector<std::string>{"Learn more about TITLE", "Learn more about Other", "Learn more about Title"}));
}

TEST(MessageLogHelpTest, UpdatesTheMenuItemOfEachEntry)
{
    CMessageLog log;
    log.AddLastCommandHelp(u"the Find dialog", u"cmd-find.asp");
    RecordingCmdUI listed, missing, outside;
    // One entry exists, so 2 is past the end of the list and 0 is before its start. Both items
    // must be disabled and blanked rather than left alone.
    log.UpdateLastCommandHelpMenu(1, &listed);
    log.UpdateLastCommandHelpMenu(2, &missing);
    log.UpdateLastCommandHelpMenu(0, &outside);
    EXPECT_TRUE(listed.bEnabled);
    EXPECT_EQ(U8(listed.strText), "Learn more about the Find dialog");
    for (const RecordingCmdUI* ui : {&missing, &outside}) {
        EXPECT_FALSE(ui->bEnabled);
        EXPECT_TRUE(ui->strText.IsEmpty());
    }
}

// RecordUrl is a plain function with no object to write to, so the addresses are kept here. The
// list outlives each test, which is why SetUp empties it.
std::vector<CString> g_openedUrls;

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    g_openedUrls.emplace_back(lpszUrl);
    // Reports the page as opened although no browser starts.
    return TRUE;
}

class MessageLogOpenHelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_openedUrls.clear();
        m_app.m_strHelpBase = u"https://help.example/quorvel/";
        m_pPreviousApp = g_pApp;
        g_pApp = &m_app;
        m_pPreviousOpener = AfxSetUrlOpener(RecordUrl);
    }
    void TearDown() override
    {
        AfxSetUrlOpener(m_pPreviousOpener);
        // The fixture's m_app is about to be destroyed, so the global must stop pointing at it.
        g_pApp = m_pPreviousApp;
    }

    CSolvantricApp m_app;
    CSolvantricApp* m_pPreviousApp = nullptr;
    AFX_URL_OPENER m_pPreviousOpener = nullptr;
};

TEST_F(MessageLogOpenHelpTest, OpensTheEntrysPageMarkedAsLastCommandHelp)
{
    CMessageLog log;
    log.AddLastCommandHelp(u"the Find dialog", u"cmd-find.asp");
    log.AddLastCommandHelp(u"Get help with the recent error message", u"err-unexpected-error.asp?type=err&line=3");
    // Numbers count from the newest, so 2 is the Find dialog, whose address is recorded first and
    // gains "?type=lastcmd".
    log.OpenLastCommandHelp(2);
    log.OpenLastCommandHelp(1); // already holds a query: opened as it is
    log.OpenLastCommandHelp(3); // no such entry
    log.OpenLastCommandHelp(0);
    // The calls for 3 and 0 must open nothing, which leaves two addresses. Stopping on another
    // count protects the indexing below.
    ASSERT_EQ(g_openedUrls.size(), 2u);
    EXPECT_EQ(g_openedUrls[0], m_app.GetHelpPageAddress(u"cmd-find.asp?type=lastcmd"));
    EXPECT_EQ(g_openedUrls[1], m_app.GetHelpPageAddress(u"err-unexpected-error.asp?type=err&line=3"));
}

} // namespace
