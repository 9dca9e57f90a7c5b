// The geocache shortcut menu, View Online and the capture of a log posted through the
// site's form.

#include "../objects/GeocacheTestSupport.h"

#include "afx/AfxBrowser.h"
#include "foundation/Errors.h"
#include "geodesy/GeocacheCodes.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMenu.h"

namespace {
// Records the menus shown and the links opened; a menu chooses nothing.
class CMenuShell : public CShellServices
{
public:
    // Puts itself in place of the current shell services and remembers them for the destructor.
    // Instances must therefore end in the reverse order of their creation, which local variables
    // do by themselves.
    CMenuShell() : m_pPrevious(SetShellServices(this)) {}
    ~CMenuShell() override { SetShellServices(m_pPrevious); }
    void LaunchLink(const CString& strLink, CTerraDoc*) override { links.push_back(U8(strLink)); }
    void PostToMainFrame(UINT, WPARAM, LPARAM) override {}
    UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint) override
    {
        std::vector<std::string> items;
        // A command becomes its id, a space and its text, such as "4059 &Send Geocache to GPS",
        // and a separator becomes a single dash. One string comparison thus checks the id, the
        // wording, the shortcut and the position.
        for (const CSolvantricMenu::Item& item : menu.GetItems())
            items.push_back(item.bSeparator ? std::string("-") : std::to_string(item.nId) + " " + U8(item.strText));
        menus.push_back(items);
        // Zero is what a popup menu gives when it is dismissed without a choice.
        return 0;
    }
    void RouteCommand(UINT) override {}

    std::vector<std::vector<std::string>> menus;
    std::vector<std::string> links;

private:
    CShellServices* m_pPrevious;
};

// The addresses the view-online commands open.
std::vector<std::string> g_opened;

// Keeps its record in g_opened because a plain function has no object to hold it; tests clear that
// list before each call they measure. TRUE reports the address as opened.
BOOL RecordOpenedAddress(LPCTSTR lpszUrl)
{
    g_opened.push_back(U8(lpszUrl));
    return TRUE;
}

// The logs of a cache as id, type, time and text, for comparing two caches.
std::vector<std::string> LogSummary(const CGeocache& cache)
{
    std::vector<std::string> summary;
    // The list order is kept, so two caches holding the same logs in a different order do not
    // compare equal.
    for (POSITION pos = cache.GetLogs().GetHeadPosition(); pos != nullptr;) {
        const CGeocacheLog* pLog = cache.GetLogs().GetNext(pos);
        CString strLine;
        // The encoded flag is part of the line too, so a log that differs only in encryption is
        // noticed. The time is printed with six decimals.
        strLine.Format(_T("%d %d %f %d "), pLog->GetLogId(), pLog->GetLogType(), pLog->GetTimestamp(),
                       pLog->IsEncoded() ? 1 : 0);
        summary.push_back(U8(strLine + pLog->GetText()));
    }
    return summary;
}

class GeocacheCommandsTest : public GeocacheTest
{
protected:
    // Shows the menu for the first nSelected caches and returns its items. nSelected can be at
    // most 2, the size of the caches array.
    std::vector<std::string> Menu(int nSelected, bool bUndo, bool bNoClipboard)
    {
        CTypedPtrList<CPtrList, CGeocache*> selected;
        for (int i = 0; i < nSelected; ++i)
            selected.AddTail(&caches[i]);
        // The recording shell lives only for this call, so its list starts empty and the previous
        // services are back on return.
        CMenuShell shell;
        CGeocache::DoContextMenu(CPoint(10, 20), selected, bUndo, bNoClipboard);
        EXPECT_EQ(1u, shell.menus.size());
        // The guard keeps front() off an empty vector when no menu was shown; the expectation
        // above has then already failed the test.
        return shell.menus.empty() ? std::vector<std::string>() : shell.menus.front();
    }

    CGeocache caches[2] = {{1.0, 2.0, 1e25, 1e25, nullptr}, {3.0, 4.0, 1e25, 1e25, nullptr}};
};

const std::vector<std::string> kOneCacheTail = {"4124 &Edit Geocache",
                                                "4120 &Delete Geocache\tDelete",
                                                "-",
                                                "5643 &Decrypt Hint",
                                                "-",
                                                "5926 View Geocache &Online at www.example.org\tF5",
                                                "-",
                                                "4059 &Send Geocache to GPS"};

// The first list is taken by value, so the shared constants passed in are not changed.
std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
} // namespace

TEST_F(GeocacheCommandsTest, ShortcutMenuBySelectionAndFlags)
{
    // Must be set before any menu is built, since the expected entry names this host without the
    // scheme or the closing slash.
    GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), _T("https://www.example.org/"));
    // Ends with its own separator, so it can be put in front of any of the other lists.
    const std::vector<std::string> cancelUndoRedo = {"0 Cancel Menu\tEsc", "57643 Undo\tCtrl+Z", "57644 Redo\tCtrl+Y",
                                                     "-"};
    // With nothing selected the menu offers only Paste, Show All and receiving.
    const std::vector<std::string> none = {"57637 &Paste\tCtrl+V", "4138 Show All", "-",
                                           "4057 &Receive Geocaches from GPS"};
    const std::vector<std::string> one =
        Join({"57635 Cu&t Geocache\tCtrl+X", "57634 &Copy Geocache\tCtrl+C", "-"}, kOneCacheTail);
    // Several caches lose Decrypt Hint and View Online, and the remaining captions turn plural.
    const std::vector<std::string> several = {"57635 Cu&t Geocaches\tCtrl+X", "57634 &Copy Geocaches\tCtrl+C",  "-",
                                              "4124 &Edit Geocaches",         "4120 &Delete Geocaches\tDelete", "-",
                                              "4059 &Send Geocaches to GPS"};
    struct Case
    {
        int nSelected;
        bool bUndo;
        bool bNoClipboard;
        std::vector<std::string> expected;
    } cases[] = {
        {0, false, false, none},
        {1, false, false, one},
        {2, false, false, several},
        {1, false, true, kOneCacheTail},
        // The clipboard flag only takes Cut and Copy from a single cache's menu.
        {2, false, true, several},
        {0, true, false, Join(cancelUndoRedo, none)},
        {1, true, false, Join(cancelUndoRedo, one)},
        {2, true, false, Join(cancelUndoRedo, several)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Menu(c.nSelected, c.bUndo, c.bNoClipboard))
            << c.nSelected << " selected, undo " << c.bUndo << ", no clipboard " << c.bNoClipboard;
}

TEST_F(GeocacheCommandsTest, ViewOnlineMenuNamesTheSiteHost)
{
    struct Case
    {
        const char* pszSite;
        const char* pszItem;
    } cases[] = {
        {"https://www.example.org", "5926 View Geocache &Online at www.example.org\tF5"},
        {"http://caches.example.net:8080/base/", "5926 View Geocache &Online at caches.example.net\tF5"},
        {"example.com", "5926 View Geocache &Online at example.com\tF5"},
    };
    for (const Case& c : cases) {
        // The setting changes between menus within one test, so the host has to be read anew each
        // time a menu is built.
        GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), AfxUtf8ToString(c.pszSite));
        const std::vector<std::string> items = Menu(1, false, false);
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), c.pszItem)) << c.pszSite;
    }
}

TEST_F(GeocacheCommandsTest, ViewOnlineOpensTheFirstLinkElseTheWaypointPage)
{
    // Two recorders are in place: the shell collects a cache's own links, and the address opener
    // collects the pages opened by the document. Which list grows tells which way ViewOnline took.
    CMenuShell shell;
    const AFX_URL_OPENER previous = AfxSetUrlOpener(RecordOpenedAddress);
    g_opened.clear();

    CGeocache linked(1.5, 2.5, 1e25, 1e25, nullptr);
    // Two links are added so that the test can tell the first from the last.
    linked.AddLink(new CWebLink(_T("https://example.org/first"), _T("one"), _T("text/html")));
    linked.AddLink(new CWebLink(_T("https://example.org/second"), _T("two"), _T("text/html")));
    linked.ViewOnline(&doc);
    EXPECT_EQ(std::vector<std::string>{"https://example.org/first"}, shell.links);
    EXPECT_TRUE(g_opened.empty());

    // Without a link, the document's page of the position, without elevation, named by the
    // cache code and described by the cache's name.
    CGeocache plain(47.5, -122.25, 1e25, 1e25, nullptr);
    // The id appears as its hexadecimal digits after the prefix, so 0x1234 gives GC1234.
    plain.m_nCacheId = 0x1234;
    plain.m_strName = _T("Hidden Spring");
    // A nonzero elevation is set on purpose: the direct call below passes 0.0, so the addresses
    // match only if the cache's elevation is left out.
    plain.m_fElevation = 300.0f;
    EXPECT_EQ("GC1234", U8(plain.GetCacheCode()));
    plain.ViewOnline(&doc);
    // Copied before the list is cleared, because the direct call for comparison records into the
    // same list.
    std::vector<std::string> fromCache = g_opened;
    g_opened.clear();
    doc.ViewWaypointOnline(47.5, -122.25, 0.0, _T("GC1234"), _T("Hidden Spring"));
    EXPECT_EQ(g_opened, fromCache);

    // Without a code the page still opens, with the code of id 0.
    CGeocache uncoded(1.0, 1.0, 1e25, 1e25, nullptr);
    g_opened.clear();
    uncoded.ViewOnline(&doc);
    fromCache = g_opened;
    g_opened.clear();
    doc.ViewWaypointOnline(1.0, 1.0, 0.0, GeocacheIdToCode(_T("GC"), 0), CString());
    EXPECT_EQ(g_opened, fromCache);
    // Still the single link of the first cache, so neither of the caches without links went
    // through LaunchLink.
    EXPECT_EQ(1u, shell.links.size());
    // The opener is process-wide and is put back for the tests that follow.
    AfxSetUrlOpener(previous);
}

TEST_F(GeocacheCommandsTest, PostedLogForms)
{
    // The colon stays in its posted form %3A, and the field name proper starts after it: here that
    // is ddLogType, not AddLogType.
    const std::string type = "LogBookPanel1%3AddLogType=";
    const std::string month = "LogBookPanel1%3ADateTimeLogged_month=";
    const std::string day = "LogBookPanel1%3ADateTimeLogged_day=";
    const std::string year = "LogBookPanel1%3ADateTimeLogged_year=";
    const std::string text = "LogBookPanel1%3AtbLogInfo=";
    const std::string encrypt = "LogBookPanel1%3AchkEncrypt=";
    // bAdded tells whether the form is complete. The remaining fields keep their defaults in the
    // rejected rows, where they are not read. Among the complete forms, bEncrypt is true only for
    // the exact value "on"; "On" and a name without a value both count as unset.
    struct Case
    {
        std::string posted;
        bool bAdded;
        int nType = 0, nMonth = 0, nDay = 0, nYear = 0;
        std::string formText = std::string();
        bool bEncrypt = false;
    } cases[] = {
        {"__VIEWSTATE=abc&" + type + "2&" + month + "5&" + day + "17&" + year + "2021&" + text + "TFTC%21+Nice&" +
             encrypt + "on&LogBookPanel1%3AbtnSubmitLog=Submit",
         true, 2, 5, 17, 2021, "TFTC%21+Nice", true},
        {text + "Hi&" + year + "2020&" + encrypt + "on&" + day + "1&" + type + "3&" + month + "12", true, 3, 12, 1,
         2020, "Hi", true},
        // An unchecked box is not posted at all.
        {year + "2020&" + text + "Short&" + month + "2&" + type + "4&" + day + "9", true, 4, 2, 9, 2020, "Short",
         false},
        {type + "2&" + month + "5&" + day + "17&" + year + "2021&" + text + "x&" + encrypt + "On", true, 2, 5, 17, 2021,
         "x", false},
        {type + "2&" + month + "5&" + day + "17&" + year + "2021&" + text + "x&" + encrypt, true, 2, 5, 17, 2021, "x",
         false},
        // A later field of the same name wins.
        {type + "2&" + type + "4&" + month + "5&" + day + "17&" + year + "2021&" + text + "a&" + text + "b", true, 4, 5,
         17, 2021, "b", false},
        {type + "2&" + month + "5&" + day + "17&" + year + "2021&" + text, false},
        {type + "2&" + month + "5&" + day + "17&" + year + "2021", false},
        {type + "2&" + month + "5&" + year + "2021&" + text + "x", false},
        {month + "5&" + day + "17&" + year + "2021&" + text + "x", false},
        {type + "2&" + day + "17&" + year + "2021&" + text + "x", false},
        {type + "2&" + month + "5&" + day + "17&" + text + "x", false},
        // Names are compared exactly: a decoded colon or another case is not the field.
        {"LogBookPanel1:ddLogType=2&" + month + "5&" + day + "17&" + year + "2021&" + text + "x", false},
        {"logbookpanel1%3addlogtype=2&" + month + "5&" + day + "17&" + year + "2021&" + text + "x", false},
        {"=2&" + month + "5&" + day + "17&" + year + "2021&" + text + "x", false},
        {"", false},
    };
    // A complete form does what the document's own call with its fields does; an
    // incomplete one reaches no document.
    for (const Case& c : cases) {
        // A new document and cache for each row, so the log list and the undo list start empty and
        // leftovers cannot hide a wrong result.
        CTerraDoc postDoc;
        CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
        const bool bPosted = CGeocache::LogGeocache(&cache, &postDoc, AfxUtf8ToString(c.posted));
        // A form that lacks the type, month, day, year or text, or has an empty text, must leave
        // no log and no undo entry behind.
        if (!c.bAdded) {
            EXPECT_FALSE(bPosted) << c.posted;
            EXPECT_TRUE(cache.GetLogs().IsEmpty()) << c.posted;
            EXPECT_EQ(0, postDoc.GetUndoList().GetCount()) << c.posted;
            continue;
        }
        CTerraDoc directDoc;
        CGeocache direct(1.0, 2.0, 1e25, 1e25, nullptr);
        // The text is handed over as it was posted, so "TFTC%21+Nice" still has its escapes. The
        // match therefore also shows that LogGeocache does not decode the text before passing it
        // on.
        const bool bDirect = directDoc.GeocacheLogAddNew(&direct, c.nType, c.nMonth, c.nDay, c.nYear,
                                                         AfxUtf8ToString(c.formText), c.bEncrypt) != FALSE;
        // Compared with the direct call and not with true: the row only claims that the form is
        // complete, and the document decides whether the log is accepted.
        EXPECT_EQ(bDirect, bPosted) << c.posted;
        EXPECT_EQ(LogSummary(direct), LogSummary(cache)) << c.posted;
    }
}

TEST_F(GeocacheCommandsTest, PostedLogResultIsTheDocumentsResult)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    // A complete form without the encryption box, matching the false passed to the direct call
    // below.
    const CString strPosted = _T("LogBookPanel1%3AddLogType=2&LogBookPanel1%3ADateTimeLogged_month=5&"
                                 "LogBookPanel1%3ADateTimeLogged_day=17&LogBookPanel1%3ADateTimeLogged_year=2021&"
                                 "LogBookPanel1%3AtbLogInfo=x");
    CTerraDoc directDoc;
    CGeocache direct(1.0, 2.0, 1e25, 1e25, nullptr);
    const bool bDirect = directDoc.GeocacheLogAddNew(&direct, 2, 5, 17, 2021, _T("x"), false) != FALSE;
    CTerraDoc postDoc;
    EXPECT_EQ(bDirect, CGeocache::LogGeocache(&cache, &postDoc, strPosted));
    // The same complete form is refused when there is no document, so the null pointer alone
    // decides this result.
    EXPECT_FALSE(CGeocache::LogGeocache(&cache, nullptr, strPosted));
}
