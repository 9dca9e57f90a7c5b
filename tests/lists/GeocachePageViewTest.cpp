// The geocache page pane of a document window in the running program: showing a cache, its
// anchors, the decrypt link as one undoable command, outside links, a posted log, the page
// emptied when undo takes its cache away, and its commands.
#include "afx/AfxFileDialog.h"
#include "common/ObjectDoubles.h"
#include "common/ProgramFixture.h"
#include "document/UndoState.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "lists/BaseListView.h"
#include "lists/GeocacheHTMLView.h"
#include "mapview/MapView.h"
#include "shell/QuorvelMDIChildWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The files the next file dialog answers with.
std::vector<CString> g_chosenFiles;

// The tests run the whole program with a document holding two caches, Oak with two logs and Elm
// with none, and work the page pane through links, browser notices and commands. This hook answers
// file dialogs with g_chosenFiles, or with Cancel when the list is empty, and the recording shell
// collects opened links and posted messages for the checks. Recording a log takes two steps in a
// fixed order: PostForm hands the form to the pane's navigation filter, then Notify reports the
// end of the load, and the log appears at the second step.
INT_PTR ChooseFiles(AfxFileDialogRequest& request)
{
    request.paths = g_chosenFiles;
    return g_chosenFiles.empty() ? IDCANCEL : IDOK;
}

// Of the members declared here the fixture owns shell alone. The document, windows and caches are
// plain pointers that are good only while the program started in SetUp runs and the document keeps
// them.
class GeocachePageTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(1000, 700);
        app->OnFileNew();
        // Pending window messages are handled first, so that the new document's window is up
        // before the active document is asked for.
        AfxTestProcessEvents();
        doc = frame->GetActiveTerraDoc();
        ASSERT_NE(doc, nullptr);
        child = dynamic_cast<CQuorvelMDIChildWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        view = ViewOf<CGeocacheHTMLView>(doc);
        ASSERT_NE(view, nullptr);
        oak = MakeCache(u"Oak", 111);
        // Log 11 is marked as encoded and log 12 is not. The last text is the same log without its
        // [b] markup.
        AddLog(oak, 11, u"[b]Ybpngrq[/b] gur pnpur", u"Ybpngrq gur pnpur", true);
        AddLog(oak, 12, u"Plain words", u"Plain words", false);
        elm = MakeCache(u"Elm", 222);
        // Both caches are added under one token, so they make a single undo step.
        const int nToken = doc->UndoPointBegin(5029, false);
        for (CGeocache* pCache : {oak, elm})
            doc->GeocacheAdd(pCache, nToken);
        doc->UndoPointEnd(nToken);
        shell = std::make_unique<CRecordingShell>();
    }
    void TearDown() override
    {
        // The recorder goes before the program is taken down, in the reverse order of SetUp.
        shell.reset();
        ProgramTest::TearDown();
    }

    static CGeocache* MakeCache(LPCTSTR lpszName, int nCacheId)
    {
        auto* pCache = new CGeocache(45.5, -122.5, 1e9, 1e9, nullptr);
        pCache->m_strName = lpszName;
        pCache->m_nCacheId = nCacheId;
        return pCache;
    }
    static void AddLog(CGeocache* pCache, int nId, LPCTSTR lpszText, LPCTSTR lpszPlainText, bool bEncoded)
    {
        auto* pLog = new CGeocacheLog(pCache);
        pLog->SetLogId(nId);
        pLog->SetTexts(lpszText, lpszPlainText);
        pLog->SetEncoded(bEncoded);
        pCache->m_logs.AddTail(pLog);
    }
    // Gives null when the cache has no log of that id. The tests that use the result directly ask
    // for ids that SetUp added.
    CGeocacheLog* Log(CGeocache* pCache, int nId)
    {
        for (POSITION pos = pCache->GetLogs().GetHeadPosition(); pos;) {
            CGeocacheLog* pLog = pCache->GetLogs().GetNext(pos);
            if (pLog->GetLogId() == nId)
                return pLog;
        }
        return nullptr;
    }
    // How often the main frame was asked (message 0x8002) for the command that logs found caches.
    int LogCommandsAsked() const
    {
        int n = 0;
        // The comparisons and && bind more tightly than ?:, so a post adds 1 only when both
        // message and command match.
        for (const CRecordingShell::Post& post : shell->posts)
            n += post.nMessage == 0x8002 && post.wParam == 5796 ? 1 : 0;
        return n;
    }
    CString PageText() { return view->GetBrowser().GetHtmlDocument()->GetDocumentText(); }
    // The browser's notice of a load's end, as it tells the pane.
    void Notify(UINT nCode, long nStatus = 0, LPCTSTR lpszUrl = _T(""))
    {
        // The pane gets the notice directly, so a test can end or fail a load without any site.
        // SendMessage returns after the pane has handled it, which lets the note live on the
        // stack.
        SimpleBrowserNotification note{};
        note.URL = lpszUrl;
        note.hdr.hwndFrom = view->GetBrowser().GetSafeHwnd();
        note.hdr.idFrom = CGeocacheHTMLView::kBrowserId;
        note.hdr.code = nCode;
        note.status_code = nStatus;
        view->SendMessage(WM_NOTIFY, CGeocacheHTMLView::kBrowserId, reinterpret_cast<LPARAM>(&note));
    }
    // Returns the filter's answer: FALSE lets the load go on, TRUE cancels it.
    BOOL PostForm(const CString& strUrl, const std::string& form)
    {
        return view->FilterNavigation(strUrl, reinterpret_cast<const BYTE*>(form.data()),
                                      static_cast<int>(form.size()));
    }
    void Follow(LPCTSTR lpszUrl) { view->GetBrowser().GetHtmlDocument()->FollowLink(lpszUrl); }
    // The probe starts as enabled, and the FALSE given to DoUpdate keeps MFC from disabling a
    // command that has no handler. A false result therefore means that an update handler turned
    // the command off, while a true one may also mean that none dealt with it.
    bool Enabled(UINT nId, CCmdTarget* pTarget = nullptr)
    {
        struct Probe : CCmdUI
        {
            BOOL bEnabled = TRUE;
            void Enable(BOOL bOn) override { bEnabled = bOn; }
        } probe;
        probe.m_nID = nId;
        probe.DoUpdate(pTarget ? pTarget : view, FALSE);
        return probe.bEnabled != FALSE;
    }

    CTerraDoc* doc = nullptr;
    CQuorvelMDIChildWnd* child = nullptr;
    CGeocacheHTMLView* view = nullptr;
    CGeocache* oak = nullptr;
    CGeocache* elm = nullptr;
    std::unique_ptr<CRecordingShell> shell;
};

TEST_F(GeocachePageTest, ShowingACacheWritesItsPageAndTitlesTheWindow)
{
    for (UINT nId : {5681u, 4124u, 5926u, 5643u, 57609u})
        EXPECT_FALSE(Enabled(nId)) << "nothing shown: " << nId;
    // The second argument is the id of a log to go to; 0 asks for the page alone.
    child->ShowGeocache(oak, 0);
    EXPECT_EQ(view->GetGeocache(), oak);
    EXPECT_EQ(view->GetGeocacheId(), oak->GetId());
    CString strName;
    oak->GetDisplayName(strName, -1);
    EXPECT_EQ(view->GetTitle(), strName);
    EXPECT_GE(PageText().Find(_T("Plain words")), 0);
    EXPECT_TRUE(view->GetBrowser().IsWindowEnabled()) << "enabled again once the page is complete";
    for (UINT nId : {5681u, 4124u, 5926u, 5643u, 57609u})
        EXPECT_TRUE(Enabled(nId)) << "a cache shown: " << nId;

    // The same cache again without a log leaves the page as it is; with a log it is rewritten.
    view->GetBrowser().Write(_T("<p>marker</p>"));
    child->ShowGeocache(oak, 0);
    EXPECT_GE(PageText().Find(_T("marker")), 0);
    child->ShowGeocache(oak, 12);
    EXPECT_LT(PageText().Find(_T("marker")), 0);
    // A null cache clears the pane: id 0, no title and a blank page.
    child->ShowGeocache(nullptr, 0);
    EXPECT_EQ(view->GetGeocacheId(), 0);
    EXPECT_EQ(view->GetTitle(), CString());
    EXPECT_TRUE(PageText().Trim().IsEmpty());
}

TEST_F(GeocachePageTest, AnchorsScrollDecryptIsOneUndoableStepAndOtherLinksLeave)
{
    child->ShowGeocache(oak, 0);
    const INT_PTR nSteps = doc->GetUndoList().GetCount();
    // On the pane's about:blank page this link leads to about:blank#12, which the filter treats as
    // an anchor. The load is cancelled, so the location stays as it was.
    Follow(_T("#12"));
    EXPECT_EQ(view->GetBrowser().GetLocationURL(), CString(_T("about:blank")));
    EXPECT_TRUE(shell->links.empty());
    EXPECT_EQ(doc->GetUndoList().GetCount(), nSteps);

    // The link carries the log's id. The pane decrypts that log through a document command, which
    // gives the one undo step checked below, and writes the page again with the readable text.
    Follow(_T("quorvel://page/decrypt_log?id=11"));
    EXPECT_FALSE(Log(oak, 11)->IsEncoded());
    EXPECT_GE(PageText().Find(_T("Located the cache")), 0) << "the page shows the decrypted log";
    ASSERT_EQ(doc->GetUndoList().GetCount(), nSteps + 1);
    // The newest undo step is at the head of the list.
    EXPECT_EQ(AfxStringToUtf8(doc->GetUndoList().GetHead()->m_strCommandName), "Decrypt Geocache Log");
    doc->OnUndo();
    EXPECT_TRUE(Log(oak, 11)->IsEncoded());
    EXPECT_EQ(view->GetGeocacheId(), oak->GetId()) << "undo that only changes the cache keeps the page";

    // The count is read again after the undo, so the next check does not depend on what undo did
    // to the list.
    const INT_PTR nAfter = doc->GetUndoList().GetCount();
    Follow(_T("quorvel://page/decrypt_log?id=99"));
    Follow(_T("quorvel://page/refresh"));
    EXPECT_EQ(doc->GetUndoList().GetCount(), nAfter) << "no step for a log the cache lacks or another command";
    EXPECT_TRUE(shell->links.empty());

    Follow(_T("https://www.example.org/cache"));
    // Being on the site is not enough to stay in the pane: the details page is neither the log
    // form nor the sign-in page, so it opens outside like the address before it.
    Follow(_T("https://www.geocaching.com/seek/cache_details.aspx?wp=GC1"));
    EXPECT_EQ(shell->links, (std::vector<std::string>{"https://www.example.org/cache",
                                                      "https://www.geocaching.com/seek/cache_details.aspx?wp=GC1"}));
    EXPECT_EQ(view->GetBrowser().GetLocationURL(), CString(_T("about:blank")));
    EXPECT_GE(PageText().Find(_T("Plain words")), 0) << "the pane keeps its page";
}

// The date comes in three fields, here 17 May 2021, and '+' is a space in the text. Leaving out
// the date fields, as the shorter form below does, means that no log is recorded.
const std::string kFilledLogForm = "LogBookPanel1%3AddLogType=2&LogBookPanel1%3ADateTimeLogged_month=5&"
                                   "LogBookPanel1%3ADateTimeLogged_day=17&LogBookPanel1%3ADateTimeLogged_year=2021&"
                                   "LogBookPanel1%3AtbLogInfo=Found+it";

TEST_F(GeocachePageTest, APostedLogFormIsRecordedOnceTheSiteHasAnsweredAndAsksForTheLogCommand)
{
    child->ShowGeocache(oak, 0);
    const CString strLog = _T("https://www.geocaching.com/seek/log.aspx?ID=111");
    const INT_PTR nLogs = oak->GetLogs().GetCount();
    // At this point the pane holds the form as pending. The log is added when DownloadComplete
    // arrives, so a post that never reaches the site leaves no log.
    EXPECT_FALSE(PostForm(strLog, kFilledLogForm)) << "the site's answer is let through";
    EXPECT_EQ(oak->GetLogs().GetCount(), nLogs) << "nothing before the site's answer";
    Notify(SimpleBrowser::DownloadComplete);
    EXPECT_EQ(oak->GetLogs().GetCount(), nLogs + 1);
    EXPECT_EQ(LogCommandsAsked(), 1);
    // The first notice used up the pending form, so a second one without a new post finds nothing
    // to record.
    Notify(SimpleBrowser::DownloadComplete);
    EXPECT_EQ(oak->GetLogs().GetCount(), nLogs + 1) << "one post, one log";

    const std::string partial = "LogBookPanel1%3AddLogType=2&LogBookPanel1%3AtbLogInfo=Found+it";
    EXPECT_FALSE(PostForm(strLog, partial));
    Notify(SimpleBrowser::DownloadComplete);
    EXPECT_EQ(oak->GetLogs().GetCount(), nLogs + 1) << "a form without its date records nothing";
    EXPECT_EQ(LogCommandsAsked(), 1);

    // An error answer, or none, leaves the form for another try.
    for (long nStatus : {500L, 403L, static_cast<long>(INET_E_CANNOT_CONNECT), static_cast<long>(E_ABORT)}) {
        EXPECT_FALSE(PostForm(strLog, kFilledLogForm));
        // The status is either an HTTP number such as 500 or a failure code cast to long. The
        // error drops the pending form, so the DownloadComplete that still follows adds no log;
        // that is why each round posts the form again.
        Notify(SimpleBrowser::NavigateError, nStatus, strLog);
        Notify(SimpleBrowser::DownloadComplete);
        EXPECT_EQ(oak->GetLogs().GetCount(), nLogs + 1) << nStatus;
    }
    // A page the pane goes on to before the answer is not the answer.
    EXPECT_FALSE(PostForm(strLog, kFilledLogForm));
    // This load passes the filter too, but it replaces the pending post, so the next
    // DownloadComplete belongs to the sign-in page.
    EXPECT_FALSE(view->FilterNavigation(_T("https://www.geocaching.com/account/signin"), nullptr, 0));
    Notify(SimpleBrowser::DownloadComplete);
    EXPECT_EQ(oak->GetLogs().GetCount(), nLogs + 1);
    EXPECT_EQ(LogCommandsAsked(), 1);
}

// The log form of one cache while the page is another's: the form's cache going from the
// document by undo or by a deletion leaves the pane holding nothing of it.
TEST_F(GeocachePageTest, ACacheThatLeavesTheDocumentLeavesNothingInThePane)
{
    // Nothing may reach a site: the form's address leads nowhere.
    GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), _T("https://127.0.0.1:9"));
    enum Removal
    {
        kUndo,
        kDeletion,
        // Undo of Import Geocaches of a file, whose cache was selected in the geocache list.
        kUndoOfImport,
    };
    // bPageOfTheCache shows Ash's own page before its log form, where the other rows start from
    // Oak's page. bPostBeforeRemoval leaves a form pending at the moment the cache goes.
    struct Case
    {
        const char* name;
        Removal removal;
        bool bPageOfTheCache;
        bool bPostBeforeRemoval;
    };
    const Case cases[] = {
        {"undo of its import", kUndo, false, false},
        {"its deletion", kDeletion, false, false},
        {"undo, its own page shown before", kUndo, true, false},
        {"undo, a log posted before", kUndo, false, true},
        {"its deletion, a log posted before", kDeletion, false, true},
        {"undo of Import Geocaches of a second file, its row selected", kUndoOfImport, true, false},
    };
    // The file holds one cache, and its code GC333 is what the import case looks for afterwards.
    const std::string second = AfxTestFreshFolder("page-import") + "/second.loc";
    AfxTestWriteFile(second, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<loc version=\"1.0\" src=\"t\">\n"
                             "<waypoint><name id=\"GC333\"><![CDATA[Ash]]></name><coord lat=\"45.6\" "
                             "lon=\"-122.4\"/><type>Geocache</type></waypoint>\n</loc>\n");
    const AfxFileDialogHook previousHook = AfxSetFileDialogHook(&ChooseFiles);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeocache* ash = nullptr;
        if (c.removal == kUndoOfImport) {
            child->SendMessage(WM_COMMAND, 4594, 0);
            g_chosenFiles = {AfxUtf8ToString(second)};
            doc->OnCmdMsg(5797, CN_COMMAND, nullptr, nullptr);
            // With the list emptied, a file dialog opened later by mistake would be answered with
            // Cancel.
            g_chosenFiles.clear();
            AfxTestProcessEvents();
            CBaseListView* pList = child->GetBaseListView();
            ASSERT_NE(pList, nullptr);
            ASSERT_EQ(pList->GetListType(), 7);
            // The row is looked up by cache code because its place depends on what else the list
            // shows. The index in the filtered array is then used as the row of the list control.
            int nRow = -1;
            for (int n = 0; n < doc->GeocacheGetFilteredCount() && nRow < 0; ++n)
                if (doc->GeocacheGetInFilteredArray(n)->GetCacheCode() == _T("GC333"))
                    nRow = n;
            ASSERT_GE(nRow, 0);
            ash = doc->GeocacheGetInFilteredArray(nRow);
            // The row clicked, as the user picks the imported cache.
            pList->DoClearAll();
            pList->GetList().SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            AfxTestProcessEvents();
            ASSERT_EQ(view->GetGeocache(), ash);
        } else {
            ash = MakeCache(u"Ash", 333);
            // The command closes at the end of this block, which makes the adding of Ash an undo
            // step of its own for OnUndo to take back.
            CCommandTransaction command(doc, 5029);
            doc->GeocacheAdd(ash, command.GetToken());
        }
        // In the import case the click on the row has already brought up the page, so it is not
        // asked for here.
        if (c.removal != kUndoOfImport)
            child->ShowGeocache(c.bPageOfTheCache ? ash : oak, 0);
        // The log form makes Ash the pane's cache even when the page before it was Oak's.
        child->ShowGeocacheLogPage(ash);
        ASSERT_EQ(view->GetGeocache(), ash);
        // The id is kept because the cache may be gone after the removal; from then on the
        // document is asked by id and the pointer is not used.
        const int64_t nAshId = ash->GetId();
        const CString strForm = _T("https://127.0.0.1:9/seek/log.aspx?ID=333");
        if (c.bPostBeforeRemoval)
            EXPECT_FALSE(PostForm(strForm, kFilledLogForm));
        if (c.removal == kUndo || c.removal == kUndoOfImport) {
            doc->OnUndo();
            AfxTestProcessEvents();
        } else {
            // The deletion names Ash alone; the null arguments leave the other kinds of objects
            // out.
            CGeocacheList caches;
            caches.AddTail(ash);
            doc->DeleteObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &caches, nullptr, nullptr, FALSE,
                               5548);
        }
        ASSERT_EQ(doc->GeocacheGetById(nAshId), nullptr);
        EXPECT_EQ(view->GetGeocache(), nullptr);
        for (UINT nId : {5681u, 5926u, 4124u, 5643u, 5969u, 57609u})
            ASSERT_FALSE(Enabled(nId)) << nId;
        if (c.removal == kUndoOfImport) {
            // No row is selected: the pane shows no cache's page, and offers to print none from the list.
            EXPECT_EQ(child->GetBaseListView()->GetList().GetSelectedCount(), 0u);
            EXPECT_TRUE(PageText().Trim().IsEmpty()) << AfxStringToUtf8(PageText());
            EXPECT_EQ(view->GetGeocacheId(), 0);
            // The command is now asked of the frame with the list as the active view, so its state
            // no longer comes from the pane being active.
            child->SetActiveView(child->GetBaseListView());
            EXPECT_FALSE(Enabled(5969u, child)) << "Print Geocache Page from the list";
        }

        // Steps, location and modified flag are noted after the removal, so the checks below
        // measure only what the commands and the late form do.
        const INT_PTR nSteps = doc->GetUndoList().GetCount();
        const CString strLocation = view->GetBrowser().GetLocationURL();
        const BOOL bModified = doc->IsModified();
        // A command sent as a message skips the disabled state checked above, so this shows that
        // the handlers themselves cope with having no cache.
        for (UINT nId : {5681u, 5926u, 4124u, 5643u})
            view->SendMessage(WM_COMMAND, nId, 0);
        // The navigation filter's own guard: a form sent after the cache went records nothing.
        PostForm(strForm, kFilledLogForm);
        // This ends the load for the late form and also for a form posted before the removal;
        // neither may be recorded now.
        Notify(SimpleBrowser::DownloadComplete);
        EXPECT_EQ(doc->GetUndoList().GetCount(), nSteps);
        EXPECT_EQ(doc->IsModified(), bModified);
        EXPECT_EQ(view->GetBrowser().GetLocationURL(), strLocation) << "no log form asked for";
        EXPECT_TRUE(shell->links.empty());
        EXPECT_EQ(LogCommandsAsked(), 0);
        // Oak began with two logs and Elm with none, so a log recorded for the wrong cache would
        // show up in these counts.
        EXPECT_EQ(oak->GetLogs().GetCount(), 2);
        EXPECT_EQ(elm->GetLogs().GetCount(), 0);
        EXPECT_TRUE(app->messageBoxes.empty());
        EXPECT_TRUE(app->commandErrors.empty());
        EXPECT_TRUE(reports.empty());
    }
    AfxSetFileDialogHook(previousHook);
}

TEST_F(GeocachePageTest, UndoThatRemovesTheShownCacheEmptiesThePage)
{
    CGeocache* ash = MakeCache(u"Ash", 333);
    {
        // The block ends the command before the page is shown, so the undo below takes away Ash
        // and nothing else.
        CCommandTransaction command(doc, 5029);
        doc->GeocacheAdd(ash, command.GetToken());
    }
    child->ShowGeocache(ash, 0);
    EXPECT_EQ(view->GetGeocacheId(), ash->GetId());
    // Here undo removes the shown cache itself, and the pane must let go of it. Undo of a
    // decrypted log merely changes the cache, and then the page stays.
    doc->OnUndo();
    EXPECT_EQ(view->GetGeocacheId(), 0);
    EXPECT_EQ(view->GetTitle(), CString());
    EXPECT_LT(PageText().Find(_T("Ash")), 0);
}

TEST_F(GeocachePageTest, NextPaneFromThePageActivatesTheMap)
{
    child->SetActiveView(view);
    for (UINT nId : {57680u, 57681u}) {
        // The pane is made active again for each command, because the one before has moved the
        // activation to the map.
        child->SetActiveView(view);
        view->SendMessage(WM_COMMAND, nId, 0);
        EXPECT_NE(dynamic_cast<CMapView*>(child->GetActiveView()), nullptr) << nId;
    }
}

TEST_F(GeocachePageTest, AnOpenedFileShowsItsFirstCache)
{
    ASSERT_NE(app->OpenDocumentFile(CString(QUORVEL_FIXTURES_DIR "/../../examples/caches.loc")), nullptr);
    AfxTestProcessEvents();
    CTerraDoc* pOpened = frame->GetActiveTerraDoc();
    ASSERT_NE(pOpened, nullptr);
    ASSERT_GT(pOpened->GeocacheGetFilteredCount(), 0);
    // The opened file has a document of its own, so its pane is looked up there; the fixture's
    // view belongs to the document made in SetUp.
    auto* pView = ViewOf<CGeocacheHTMLView>(pOpened);
    ASSERT_NE(pView, nullptr);
    // No cache is picked by the test: opening the file alone must bring up the first one in the
    // document's array.
    EXPECT_EQ(pView->GetGeocache(), pOpened->m_geocacheArray[0]);
}

} // namespace

// The pane must tell by itself whether its cache has changed, as both updates below reach it in
// the same general form.
TEST_F(GeocachePageTest, AnEditOfTheShownCacheShowsItsNewPageAndOtherChangesLeaveIt)
{
    child->ShowGeocache(oak, 0);
    ASSERT_GE(PageText().Find(_T("Plain words")), 0);
    // Another cache changing leaves the page as it is (a marker stands in for a scrolled page).
    view->GetBrowser().Write(_T("<p>marker</p>"));
    {
        CCommandTransaction command(doc, 4124);
        elm->m_strName = _T("Elm renamed");
        // A null sender and no hint send the update to all views of the document without naming
        // the changed cache. The pane has to find that Oak is as before and keep the page with its
        // marker.
        doc->UpdateAllViews(nullptr, 0, nullptr);
    }
    EXPECT_GE(PageText().Find(_T("marker")), 0);
    {
        CCommandTransaction command(doc, 4124);
        // The edit again runs in a command with the same update, but this time the log belongs to
        // the shown cache, so the page must be written anew.
        Log(oak, 12)->SetTexts(_T("Words edited"), _T("Words edited"));
        doc->UpdateAllViews(nullptr, 0, nullptr);
    }
    EXPECT_GE(PageText().Find(_T("Words edited")), 0);
    // The old words must be gone, which shows that the page was replaced and not added to.
    EXPECT_LT(PageText().Find(_T("Plain words")), 0);
}
