// The geocache shortcut menu, View Online and the capture of a log posted through the
// site's form.

#include "../objects/GeocacheDoubles.h"

#include "foundation/Errors.h"
#include "geodesy/GeocacheCodes.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMenu.h"

namespace {
// Records the menus shown and the links opened; a menu chooses nothing.
class CMenuShell : public CShellServices
{
public:
    CMenuShell() : m_pPrevious(SetShellServices(this)) {}
    ~CMenuShell() override { SetShellServices(m_pPrevious); }
    void LaunchLink(const CString& strLink, CTerraDoc*) override { links.push_back(U8(strLink)); }
    void PostToMainFrame(UINT, WPARAM, LPARAM) override {}
    UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint) override
    {
        std::vector<std::string> items;
        for (const CSolvantricMenu::Item& item : menu.GetItems())
            items.push_back(item.bSeparator ? std::string("-") : std::to_string(item.nId) + " " + U8(item.strText));
        menus.push_back(items);
        return 0;
    }
    void RouteCommand(UINT) override {}

    std::vector<std::vector<std::string>> menus;
    std::vector<std::string> links;

private:
    CShellServices* m_pPrevious;
};

class CViewOnlineDoc : public CGeocacheRecordingDoc
{
public:
    void ViewWaypointOnline(double dLatitude, double dLongitude, double dElevation, const CString& strName,
                            const CString& strDescription) override
    {
        viewed.push_back({dLatitude, dLongitude, dElevation, U8(strName), U8(strDescription)});
    }
    struct Viewed
    {
        double dLatitude, dLongitude, dElevation;
        std::string name, description;
    };
    std::vector<Viewed> viewed;
};

class GeocacheCommandsTest : public GeocacheTest
{
protected:
    std::vector<std::string> Menu(int nSelected, bool bUndo, bool bNoClipboard)
    {
        CTypedPtrList<CPtrList, CGeocache*> selected;
        for (int i = 0; i < nSelected; ++i)
            selected.AddTail(&caches[i]);
        CMenuShell shell;
        CGeocache::DoContextMenu(CPoint(10, 20), selected, bUndo, bNoClipboard);
        EXPECT_EQ(1u, shell.menus.size());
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

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
} // namespace

TEST_F(GeocacheCommandsTest, ShortcutMenuBySelectionAndFlags)
{
    GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), _T("https://www.example.org/"));
    const std::vector<std::string> cancelUndoRedo = {"0 Cancel Menu\tEsc", "57643 Undo\tCtrl+Z", "57644 Redo\tCtrl+Y",
                                                     "-"};
    const std::vector<std::string> none = {"57637 &Paste\tCtrl+V", "4138 Show All", "-",
                                           "4057 &Receive Geocaches from GPS"};
    const std::vector<std::string> one =
        Join({"57635 Cu&t Geocache\tCtrl+X", "57634 &Copy Geocache\tCtrl+C", "-"}, kOneCacheTail);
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
        GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), AfxUtf8ToString(c.pszSite));
        const std::vector<std::string> items = Menu(1, false, false);
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), c.pszItem)) << c.pszSite;
    }
}

TEST_F(GeocacheCommandsTest, ViewOnlineOpensTheFirstLinkElseTheWaypointPage)
{
    CViewOnlineDoc viewDoc;
    CMenuShell shell;

    CGeocache linked(1.5, 2.5, 1e25, 1e25, nullptr);
    linked.AddLink(new CWebLink(_T("https://example.org/first"), _T("one"), _T("text/html")));
    linked.AddLink(new CWebLink(_T("https://example.org/second"), _T("two"), _T("text/html")));
    linked.ViewOnline(&viewDoc);
    EXPECT_EQ(std::vector<std::string>{"https://example.org/first"}, shell.links);
    EXPECT_TRUE(viewDoc.viewed.empty());

    CGeocache plain(47.5, -122.25, 1e25, 1e25, nullptr);
    plain.m_nCacheId = 0x1234;
    plain.m_strName = _T("Hidden Spring");
    plain.m_fElevation = 300.0f;
    plain.ViewOnline(&viewDoc);
    ASSERT_EQ(1u, viewDoc.viewed.size());
    EXPECT_DOUBLE_EQ(47.5, viewDoc.viewed[0].dLatitude);
    EXPECT_DOUBLE_EQ(-122.25, viewDoc.viewed[0].dLongitude);
    EXPECT_DOUBLE_EQ(0.0, viewDoc.viewed[0].dElevation);
    EXPECT_EQ(U8(plain.GetCacheCode()), viewDoc.viewed[0].name);
    EXPECT_EQ("GC1234", viewDoc.viewed[0].name);
    EXPECT_EQ("Hidden Spring", viewDoc.viewed[0].description);

    // Without a code the page still opens, with the code of id 0.
    CGeocache uncoded(1.0, 1.0, 1e25, 1e25, nullptr);
    uncoded.ViewOnline(&viewDoc);
    ASSERT_EQ(2u, viewDoc.viewed.size());
    EXPECT_EQ(U8(GeocacheIdToCode(_T("GC"), 0)), viewDoc.viewed[1].name);
    EXPECT_EQ(1u, shell.links.size());
}

TEST_F(GeocacheCommandsTest, PostedLogForms)
{
    const std::string type = "LogBookPanel1%3AddLogType=";
    const std::string month = "LogBookPanel1%3ADateTimeLogged_month=";
    const std::string day = "LogBookPanel1%3ADateTimeLogged_day=";
    const std::string year = "LogBookPanel1%3ADateTimeLogged_year=";
    const std::string text = "LogBookPanel1%3AtbLogInfo=";
    const std::string encrypt = "LogBookPanel1%3AchkEncrypt=";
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
    for (const Case& c : cases) {
        CGeocacheRecordingDoc postDoc;
        CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
        EXPECT_EQ(c.bAdded, CGeocache::LogGeocache(&cache, &postDoc, AfxUtf8ToString(c.posted))) << c.posted;
        if (!c.bAdded) {
            EXPECT_TRUE(postDoc.postedLogs.empty()) << c.posted;
            continue;
        }
        ASSERT_EQ(1u, postDoc.postedLogs.size()) << c.posted;
        const CGeocacheRecordingDoc::PostedLog& log = postDoc.postedLogs[0];
        EXPECT_EQ(&cache, log.pGeocache);
        EXPECT_EQ(c.nType, log.nLogType) << c.posted;
        EXPECT_EQ(c.nMonth, log.nMonth) << c.posted;
        EXPECT_EQ(c.nDay, log.nDay) << c.posted;
        EXPECT_EQ(c.nYear, log.nYear) << c.posted;
        EXPECT_EQ(c.formText, U8(log.strFormText)) << c.posted;
        EXPECT_EQ(c.bEncrypt, log.bEncrypt) << c.posted;
    }
}

TEST_F(GeocacheCommandsTest, PostedLogResultIsTheDocumentsResult)
{
    class CRefusingDoc : public CGeocacheRecordingDoc
    {
    public:
        bool GeocacheLogAddNew(CGeocache*, int, int, int, int, const CString&, bool) override { return false; }
    } refusingDoc;
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    const CString strPosted = _T("LogBookPanel1%3AddLogType=2&LogBookPanel1%3ADateTimeLogged_month=5&"
                                 "LogBookPanel1%3ADateTimeLogged_day=17&LogBookPanel1%3ADateTimeLogged_year=2021&"
                                 "LogBookPanel1%3AtbLogInfo=x");
    EXPECT_FALSE(CGeocache::LogGeocache(&cache, &refusingDoc, strPosted));
    EXPECT_TRUE(CGeocache::LogGeocache(&cache, &doc, strPosted));
}

TEST_F(GeocacheCommandsTest, AnExceptionWhileAddingThePostedLogIsReportedAndGivesFalse)
{
    class CThrowingDoc : public CGeocacheRecordingDoc
    {
    public:
        bool GeocacheLogAddNew(CGeocache*, int, int, int, int, const CString&, bool) override
        {
            AfxThrowNotSupportedException();
        }
    } throwingDoc;
    std::vector<std::string> reports;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        reports.push_back(U8(strMessage));
        return true;
    });
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    const bool bAdded = CGeocache::LogGeocache(
        &cache, &throwingDoc,
        _T("LogBookPanel1%3AddLogType=2&LogBookPanel1%3ADateTimeLogged_month=5&LogBookPanel1%3ADateTimeLogged_day=17&"
           "LogBookPanel1%3ADateTimeLogged_year=2021&LogBookPanel1%3AtbLogInfo=x"));
    SetErrorReportPresenter(previous);
    EXPECT_FALSE(bAdded);
    ASSERT_EQ(1u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("CGeocache::LogGeocache")) << reports[0];
}
