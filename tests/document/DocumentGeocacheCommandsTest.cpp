// The geocache commands of the document, each run as one command whose undo record holds the
// caches as they were, so that one Undo reverses it: Decrypt Hint, decrypting one log, the
// in-place edit of the geocache list, the travel bugs dropped while a cache is updated, and
// the log the user posts through the page's form.
#include "document/DocServicesFixture.h"
#include "document/UndoState.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "geodesy/TimeUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string U8s(const CString& text)
{
    return AfxStringToUtf8(text);
}

// Two caches in the document: "Oak" with an encoded log (id 11), a plain one (id 12) and a
// travel bug, and "Elm" with one plain log.
class GeocacheCommandsTest : public docservices::DocServicesTest
{
protected:
    // The base class goes first because it creates m_pDoc. The recorder comes last, so the hints
    // sent while the caches are added do not show up in Hints().
    void SetUp() override
    {
        DocServicesTest::SetUp();
        m_pOak = MakeCache(u"Oak", u"Haqre gur [ebpx]");
        // The first text carries tags and the second is the same text without them, so a test can
        // tell whether tags are left alone. With the two logs below, the document holds three logs
        // in all.
        AddLog(m_pOak, 11, u"<b>Ybpngrq</b> [abgr]", u"Ybpngrq [abgr]", true);
        AddLog(m_pOak, 12, u"Plain words", u"Plain words", false);
        auto* pBug = new CTravelBug(m_pOak);
        pBug->SetId(501);
        m_pOak->m_travelBugs.AddTail(pBug);
        m_pElm = MakeCache(u"Elm", u"Ybbx hc");
        AddLog(m_pElm, 21, u"TFTC", u"TFTC", false);
        // As a file read puts caches in: with their logs and travel bugs, the document unchanged.
        const int nToken = m_pDoc->UndoPointBegin(5029, false);
        for (CGeocache* pCache : {m_pOak, m_pElm})
            m_pDoc->GeocacheAdd(pCache, nToken);
        m_pDoc->UndoPointEnd(nToken);
        m_pRecorder = std::make_unique<CHintRecorder>(*m_pDoc);
    }
    void TearDown() override
    {
        // The recorder was built on *m_pDoc, so it has to go before the base class destroys the
        // document.
        m_pRecorder.reset();
        DocServicesTest::TearDown();
    }
    std::vector<int> Hints() const { return m_pRecorder->hints; }

    CGeocache* MakeCache(LPCTSTR lpszName, LPCTSTR lpszHint)
    {
        // Ownership leaves the fixture with GeocacheAdd: no test and no TearDown deletes these
        // caches.
        auto* pCache = new CGeocache(45.5, -122.5, 1e9, 1e9, nullptr);
        pCache->m_strName = lpszName;
        pCache->m_strHint = lpszHint;
        return pCache;
    }
    static void AddLog(CGeocache* pCache, int nId, LPCTSTR lpszPage, LPCTSTR lpszText, bool bEncoded)
    {
        auto* pLog = new CGeocacheLog(pCache);
        pLog->SetLogId(nId);
        pLog->SetTexts(lpszPage, lpszText);
        pLog->SetEncoded(bEncoded);
        pCache->m_logs.AddTail(pLog);
    }
    // The copy of the cache of that name in the last command's undo record.
    const CGeocache* RecordedCopy(LPCTSTR lpszName) const
    {
        // The newest undo record is at the head of the list. The list must not be empty here,
        // unlike in LastCommand and RecordedCaches, which check first.
        const CUndoState* pState = m_pDoc->GetUndoList().GetHead();
        for (POSITION pos = pState->m_listModifiedGeocacheCopies.GetHeadPosition(); pos;) {
            const CGeocache* pCopy = pState->m_listModifiedGeocacheCopies.GetNext(pos);
            // The record holds copies, so the live pointer would not match any of them. The name
            // identifies the cache instead, and null means the command did not record it.
            if (pCopy->m_strName == lpszName)
                return pCopy;
        }
        return nullptr;
    }
    // Fills the caller's list and returns its address, so the call fits inside an argument while
    // the list itself stays alive for later use. Calling it twice on one list appends.
    static CTypedPtrList<CPtrList, CGeocache*>* List(CTypedPtrList<CPtrList, CGeocache*>& list,
                                                     std::initializer_list<CGeocache*> caches)
    {
        for (CGeocache* pCache : caches)
            list.AddTail(pCache);
        return &list;
    }
    // Finds a log by its id rather than by pointer, so it works equally on a live cache and on a
    // recorded copy, whose logs are separate objects.
    static CGeocacheLog* Log(const CGeocache* pCache, int nId)
    {
        for (POSITION pos = pCache->m_logs.GetHeadPosition(); pos;) {
            CGeocacheLog* pLog = pCache->m_logs.GetNext(pos);
            if (pLog->GetLogId() == nId)
                return pLog;
        }
        return nullptr;
    }
    std::string LastCommand() const
    {
        return m_pDoc->GetUndoList().IsEmpty() ? "" : U8s(m_pDoc->GetUndoList().GetHead()->m_strCommandName);
    }
    // Posts a log of 2021 and returns the log the cache took, null when it took none.
    const CGeocacheLog* PostAndFind(CGeocache* pCache, int nForm, int nMonth, int nDay, LPCTSTR lpszText)
    {
        // The keys present before the command are remembered, and the first log with a key outside
        // that set is the new one. Oak has two keys before and three logs after, so the third is
        // found wherever it was inserted. This relies on existing logs keeping their keys during
        // the command.
        std::vector<int64_t> before;
        for (POSITION pos = pCache->m_logs.GetHeadPosition(); pos;)
            before.push_back(pCache->m_logs.GetNext(pos)->GetKey());
        if (!m_pDoc->GeocacheLogAddNew(pCache, nForm, nMonth, nDay, 2021, lpszText, true))
            return nullptr;
        for (POSITION pos = pCache->m_logs.GetHeadPosition(); pos;) {
            const CGeocacheLog* pLog = pCache->m_logs.GetNext(pos);
            if (std::find(before.begin(), before.end(), pLog->GetKey()) == before.end())
                return pLog;
        }
        return nullptr;
    }
    INT_PTR RecordedCaches() const
    {
        // -1 means there is no undo record at all, while 0 means the newest record holds no
        // modified cache.
        return m_pDoc->GetUndoList().IsEmpty()
                   ? -1
                   : m_pDoc->GetUndoList().GetHead()->m_listModifiedGeocacheGUIDs.GetCount();
    }

    // Both pointers are borrowed from the document and are used across Undo and Redo, so those
    // must restore a cache in place rather than replace it.
    CGeocache* m_pOak = nullptr;
    CGeocache* m_pElm = nullptr;
    std::unique_ptr<CHintRecorder> m_pRecorder;
};
} // namespace

TEST_F(GeocacheCommandsTest, DecryptHintOnOneCacheShowsTheTextAndRunsBothWays)
{
    CTypedPtrList<CPtrList, CGeocache*> one;
    EXPECT_TRUE(m_pDoc->GeocacheDecryptHints(List(one, {m_pOak})));
    // Letters move 13 places, so H becomes U, and the bracketed part stays as it was.
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Under the [ebpx]");
    EXPECT_EQ(m_pApp->boxes, (std::vector<std::string>{"Under the [ebpx]"}));
    EXPECT_EQ(LastCommand(), "Decrypt Hint");
    EXPECT_EQ(Hints(), (std::vector<int>{16}));
    EXPECT_EQ(RecordedCaches(), 1);
    // The mark a cache gets while it is being recorded has to be back at 0 once the command ends.
    EXPECT_EQ(m_pOak->GetUndoMark(), 0);
    ASSERT_NE(RecordedCopy(u"Oak"), nullptr);
    EXPECT_EQ(U8s(RecordedCopy(u"Oak")->m_strHint), "Haqre gur [ebpx]");

    // Two turns of 13 make the full 26 letters, so running the command again restores the encoded
    // hint. It is a second command with its own record, which now holds the readable text.
    EXPECT_TRUE(m_pDoc->GeocacheDecryptHints(&one));
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Haqre gur [ebpx]");
    EXPECT_EQ(U8s(RecordedCopy(u"Oak")->m_strHint), "Under the [ebpx]");
    EXPECT_EQ(m_pApp->boxes.size(), 2u);

    // The live cache keeps its address through Undo and Redo.
    m_pDoc->OnUndo();
    // The first Undo reverses the second command, so the hint is readable again. The next one
    // reverses the first command, and Redo applies that one once more.
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Under the [ebpx]");
    m_pDoc->OnUndo();
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Haqre gur [ebpx]");
    m_pDoc->OnRedo();
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Under the [ebpx]");
    // Restoring a cache must neither duplicate nor lose its children in the document's own lists:
    // still two logs of Oak, one of Elm, and one travel bug.
    EXPECT_EQ(m_pDoc->m_pGeocacheLogList->GetCount(), 3);
    EXPECT_EQ(m_pDoc->m_pTravelBugList->GetCount(), 1);
}

TEST_F(GeocacheCommandsTest, DecryptHintOnSeveralCachesIsOneStepWithoutABox)
{
    CTypedPtrList<CPtrList, CGeocache*> both;
    EXPECT_TRUE(m_pDoc->GeocacheDecryptHints(List(both, {m_pOak, m_pElm})));
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Under the [ebpx]");
    EXPECT_EQ(U8s(m_pElm->m_strHint), "Look up");
    // The box belongs to a selection of one cache. With two there is none, yet both hints change
    // under a single record, and one Undo brings both back.
    EXPECT_TRUE(m_pApp->boxes.empty());
    EXPECT_EQ(RecordedCaches(), 2);
    EXPECT_EQ(U8s(RecordedCopy(u"Oak")->m_strHint), "Haqre gur [ebpx]");
    EXPECT_EQ(U8s(RecordedCopy(u"Elm")->m_strHint), "Ybbx hc");
    m_pDoc->OnUndo();
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Haqre gur [ebpx]");
    EXPECT_EQ(U8s(m_pElm->m_strHint), "Ybbx hc");
}

TEST_F(GeocacheCommandsTest, AnEmptyHintIsRecordedAndStoredWithoutABox)
{
    // The hint is emptied directly on the cache, outside any command. One cache is selected, which
    // would normally show a box, so its absence below comes from the empty text.
    m_pElm->m_strHint.Empty();
    CTypedPtrList<CPtrList, CGeocache*> one;
    EXPECT_TRUE(m_pDoc->GeocacheDecryptHints(List(one, {m_pElm})));
    EXPECT_EQ(U8s(m_pElm->m_strHint), "");
    EXPECT_TRUE(m_pApp->boxes.empty());
    EXPECT_EQ(RecordedCaches(), 1);
}

TEST_F(GeocacheCommandsTest, DecryptingALogRotatesItsTextsOutsideBracketsAndTags)
{
    m_pDoc->GeocacheLogDecrypt(m_pOak, 11);
    CGeocacheLog* pLog = Log(m_pOak, 11);
    // The tag survives because text between angle brackets is skipped; otherwise <b> would turn
    // into <o>. The square brackets protect their content in the same way.
    EXPECT_EQ(U8s(pLog->GetText()), "<b>Located</b> [abgr]");
    EXPECT_EQ(U8s(pLog->GetPlainText()), "Located [abgr]");
    EXPECT_FALSE(pLog->IsEncoded());
    EXPECT_EQ(U8s(Log(m_pOak, 12)->GetPlainText()), "Plain words");
    EXPECT_EQ(LastCommand(), "Decrypt Geocache Log");
    EXPECT_EQ(Hints(), (std::vector<int>{16}));
    EXPECT_EQ(m_pDoc->m_pGeocacheLogList->GetCount(), 3);

    ASSERT_NE(RecordedCopy(u"Oak"), nullptr);
    // The recorded cache has its own copies of the logs. If it shared them with the live cache,
    // this text would already be decoded and Undo would have nothing to restore.
    const CGeocacheLog* pRecorded = Log(RecordedCopy(u"Oak"), 11);
    ASSERT_NE(pRecorded, nullptr);
    EXPECT_EQ(U8s(pRecorded->GetPlainText()), "Ybpngrq [abgr]");
    EXPECT_TRUE(pRecorded->IsEncoded());

    m_pDoc->OnUndo();
    // The log is looked up again by id, since the pointer from before Undo may no longer belong to
    // the cache.
    pLog = Log(m_pOak, 11);
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(U8s(pLog->GetText()), "<b>Ybpngrq</b> [abgr]");
    EXPECT_TRUE(pLog->IsEncoded());
    EXPECT_EQ(m_pDoc->m_pGeocacheLogList->GetCount(), 3);
}

TEST_F(GeocacheCommandsTest, DecryptingALogIdNoLogCarriesStillRecordsTheCache)
{
    // The count is compared with its earlier value, so it does not matter what the undo point in
    // SetUp left in the list.
    const INT_PTR nStates = m_pDoc->GetUndoList().GetCount();
    m_pDoc->GeocacheLogDecrypt(m_pOak, 99);
    // An unknown id is not refused: the cache is recorded before any log has matched, which leaves
    // an undo step that changes nothing.
    EXPECT_EQ(m_pDoc->GetUndoList().GetCount(), nStates + 1);
    EXPECT_EQ(RecordedCaches(), 1);
    EXPECT_EQ(U8s(Log(m_pOak, 11)->GetPlainText()), "Ybpngrq [abgr]");
}

TEST_F(GeocacheCommandsTest, QuickEditSetsTheColumnOfEverySelectedCache)
{
    CTypedPtrList<CPtrList, CGeocache*> none;
    // An empty selection returns FALSE, and the newest record then holds no cache.
    EXPECT_FALSE(m_pDoc->GeocacheQuickEditColumn(&none, 118, u"x"));
    EXPECT_EQ(RecordedCaches(), 0);
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Haqre gur [ebpx]");

    CTypedPtrList<CPtrList, CGeocache*> both;
    // Column 118 writes to the hint, and the text is stored exactly as typed, without any
    // rotation.
    EXPECT_TRUE(m_pDoc->GeocacheQuickEditColumn(List(both, {m_pOak, m_pElm}), 118, u"Under the bench"));
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Under the bench");
    EXPECT_EQ(U8s(m_pElm->m_strHint), "Under the bench");
    EXPECT_EQ(LastCommand(), "Quick Edit Geocache");
    EXPECT_EQ(RecordedCaches(), 2);
    EXPECT_EQ(U8s(RecordedCopy(u"Oak")->m_strHint), "Haqre gur [ebpx]");
    EXPECT_EQ(U8s(RecordedCopy(u"Elm")->m_strHint), "Ybbx hc");
    m_pDoc->OnUndo();
    EXPECT_EQ(U8s(m_pOak->m_strHint), "Haqre gur [ebpx]");
    EXPECT_EQ(U8s(m_pElm->m_strHint), "Ybbx hc");
}

TEST_F(GeocacheCommandsTest, DroppedTravelBugsLeaveTheirCacheAndTheDocument)
{
    ASSERT_EQ(m_pDoc->m_pTravelBugList->GetCount(), 1);
    ASSERT_EQ(m_pDoc->TravelBugGetFilteredCount(), 1);
    CTypedPtrList<CPtrList, CTravelBug*> bugs;
    // This overload appends the elements of the other list. The command therefore walks a separate
    // list while it empties the cache's own.
    bugs.AddTail(&m_pOak->m_travelBugs);
    const int nToken = m_pDoc->UndoPointBegin(5029, false);
    // The last argument tells whether the cache is already recorded. With false the command
    // records it itself, as the count shows while the undo point is still open.
    EXPECT_TRUE(m_pDoc->TravelBugDeleteList(bugs, nToken, false));
    EXPECT_EQ(RecordedCaches(), 1);
    m_pDoc->UndoPointEnd(nToken);
    EXPECT_TRUE(m_pOak->m_travelBugs.IsEmpty());
    EXPECT_TRUE(m_pDoc->m_pTravelBugList->IsEmpty());
    // A dropped bug has to leave three places together: its cache, the document's list and the
    // filtered count.
    EXPECT_EQ(m_pDoc->TravelBugGetFilteredCount(), 0);

    // The merge has recorded its cache already; an empty list drops nothing.
    const int nSecond = m_pDoc->UndoPointBegin(5029, false);
    EXPECT_FALSE(m_pDoc->TravelBugDeleteList(CTypedPtrList<CPtrList, CTravelBug*>(), nSecond, true));
    EXPECT_EQ(RecordedCaches(), 0);
    m_pDoc->UndoPointEnd(nSecond);
}

TEST_F(GeocacheCommandsTest, APostedFoundLogIsDecodedDatedAndClearsTheToDo)
{
    // Set before the post, so the recorded copy carries the to-do flag and Undo can bring it back.
    m_pOak->SetToDo(nullptr, 0, true);
    // The text arrives form-encoded: a plus is a space, %21 is an exclamation mark, and %E2%9C%93
    // is one character in three UTF-8 bytes, so the bytes must be joined before they are
    // converted.
    const CGeocacheLog* pLog = PostAndFind(m_pOak, 2, 3, 5, u"Found+it%21+%E2%9C%93");
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(LastCommand(), "Log Your Geocache Find!");
    // The end of the command tells of the cache and its logs, then the log rows are rebuilt.
    EXPECT_EQ(Hints(), (std::vector<int>{16, 17, 27}));
    ASSERT_EQ(m_pOak->m_logs.GetCount(), 3);
    EXPECT_EQ(pLog->GetLogType(), 0);
    EXPECT_EQ(U8s(pLog->GetPlainText()), "Found it! \u2713");
    EXPECT_FALSE(pLog->IsEncoded());
    SYSTEMTIME st{};
    st.wYear = 2021;
    st.wMonth = 3;
    st.wDay = 5;
    // A posted date has no time of day, and the log is expected at 07:00 UTC. 1 January 2021 is
    // 1609459200; 63 days and 25200 seconds later gives the 1614927600 checked below,
    // independently of the conversion helper.
    st.wHour = 7;
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_DOUBLE_EQ(pLog->GetTimestamp(), FileTimeToUnixTime(ft));
    EXPECT_DOUBLE_EQ(pLog->GetTimestamp(), 1614927600.0);
    EXPECT_EQ(m_pOak->m_nLastAction, 3);
    EXPECT_FALSE(m_pOak->m_bToDo);
    EXPECT_EQ(m_pDoc->m_pGeocacheLogList->GetCount(), 4);
    EXPECT_EQ(m_pOak->GetUndoMark(), 0);

    const CGeocache* pRecorded = RecordedCopy(u"Oak");
    ASSERT_NE(pRecorded, nullptr);
    // The copy was taken before the log was added, so it has two logs, the to-do flag and no last
    // action.
    EXPECT_EQ(pRecorded->m_logs.GetCount(), 2);
    EXPECT_TRUE(pRecorded->m_bToDo);
    EXPECT_EQ(pRecorded->m_nLastAction, -1);

    // Undo takes the new log out of both the cache and the document, so pLog is not used from here
    // on.
    m_pDoc->OnUndo();
    EXPECT_EQ(m_pOak->m_logs.GetCount(), 2);
    EXPECT_TRUE(m_pOak->m_bToDo);
    EXPECT_EQ(m_pOak->m_nLastAction, -1);
    EXPECT_EQ(m_pDoc->m_pGeocacheLogList->GetCount(), 3);
    m_pDoc->OnRedo();
    EXPECT_EQ(m_pOak->m_logs.GetCount(), 3);
    EXPECT_FALSE(m_pOak->m_bToDo);
    EXPECT_EQ(m_pDoc->m_pGeocacheLogList->GetCount(), 4);
}

TEST_F(GeocacheCommandsTest, OtherPostedTypesKeepTheStatusAndABadDateGivesNoDate)
{
    const struct
    {
        int nForm;
        int nMonth;
        int nDay;
        // Forms 2, 3 and 4 give types 0, 1 and 2; form 5 gives -1, but its log is still accepted.
        int nLogType;
        int nLastAction;
        bool bDated;
    } cases[] = {
        {5, 3, 5, -1, -1, true},  // a form number the site does not use: no type
        {3, 3, 6, 1, 4, true},    // Didn't Find It
        {4, 2, 30, 2, -1, false}, // Write Note on a day that does not exist
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nForm);
        // The rows share one cache, so the last action is reset for each; otherwise the 4 left by
        // the second row would hide what the third one does. The logs do pile up, which
        // PostAndFind copes with by taking the keys afresh.
        m_pElm->m_nLastAction = -1;
        const CGeocacheLog* pNew = PostAndFind(m_pElm, c.nForm, c.nMonth, c.nDay, u"TFTC%2c");
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(U8s(pNew->GetPlainText()), "TFTC,");
        EXPECT_EQ(pNew->GetLogType(), c.nLogType);
        // 30 February does not make the post fail: the log is added without a timestamp.
        EXPECT_EQ(IsNoValue(pNew->GetTimestamp()), !c.bDated);
        EXPECT_EQ(m_pElm->m_nLastAction, c.nLastAction);
        EXPECT_FALSE(m_pElm->m_bToDo);
    }
}
