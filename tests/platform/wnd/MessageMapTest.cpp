// Message maps: commands, ranges, update handlers, routing through a chain of targets,
// control notifications (reflected first, then the parent) and private messages, sent and
// posted.

#include "WndTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Exercises message maps at two levels: OnCmdMsg and DoUpdate called directly on plain targets,
// then messages sent or posted to real windows. Handlers append a short string to a shared Log,
// and each test compares the entries and the returned value with what routing should produce.
// CDerivedTarget inherits the map of CBaseTarget, while CChainFrame joins separate objects into a
// route, so both kinds of lookup are covered. The private-message tests keep the parameters in the
// window itself instead of a Log. Log pointers in the window classes start out null and must be
// set before a message can reach a handler.
constexpr UINT kCmdSave = 100;
constexpr UINT kCmdOpen = 101;
constexpr UINT kCmdTakenOrNot = 102;
constexpr UINT kCmdBaseOnly = 103;
constexpr UINT kCmdOverridden = 104;

// Notes in a shared log who handled what.
struct Log
{
    std::vector<std::string> entries;
    void Add(const std::string& s) { entries.push_back(s); }
};

class CBaseTarget : public CCmdTarget
{
public:
    explicit CBaseTarget(Log& log) : m_log(log) {}
    // Held by reference, so the log must outlive the target. Several targets may share one log,
    // and the prefix of an entry then tells them apart.
    Log& m_log;

protected:
    // The number in the string is written out by hand and must follow kCmdBaseOnly if that
    // constant changes.
    afx_msg void OnBaseOnly() { m_log.Add("base:103"); }
    afx_msg void OnOverriddenInBase() { m_log.Add("base:104"); }
    DECLARE_MESSAGE_MAP()
};

// The second macro argument names the class whose map is searched when this one has no match.
BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    ON_COMMAND(kCmdBaseOnly, OnBaseOnly)
    ON_COMMAND(kCmdOverridden, OnOverriddenInBase)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget
{
public:
    using CBaseTarget::CBaseTarget;
    // Becomes the return value of OnTakenOrNot, so a test can switch between declining and taking
    // the command.
    BOOL m_bTakeEx = FALSE;
    BOOL m_bSaveEnabled = TRUE;

protected:
    afx_msg void OnSave() { m_log.Add("derived:100"); }
    afx_msg void OnFormat(UINT nID) { m_log.Add("format:" + std::to_string(nID)); }
    // The entry is logged before the answer is given, so a declined command still leaves a trace.
    // FALSE tells the routing that the command was not taken.
    afx_msg BOOL OnTakenOrNot(UINT nID)
    {
        m_log.Add("ex:" + std::to_string(nID));
        return m_bTakeEx;
    }
    afx_msg void OnOverridden() { m_log.Add("derived:104"); }
    // Calls Enable only, so the check state of the element stays as it was.
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bSaveEnabled); }
    // Calls SetCheck only: 7002 gives 1 and 7003 gives 0. Whether the element is enabled is left
    // for DoUpdate to settle.
    afx_msg void OnUpdateFormat(CCmdUI* pCmdUI) { pCmdUI->SetCheck(pCmdUI->m_nID == 7002); }
    DECLARE_MESSAGE_MAP()
};

// Both ends of a range belong to it, so 7000 and 7099 match. kCmdOverridden is also in the base
// map, and the entry here wins because the derived map is searched first.
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    ON_COMMAND(kCmdSave, OnSave)
    ON_COMMAND_RANGE(7000, 7099, OnFormat)
    ON_COMMAND_EX(kCmdTakenOrNot, OnTakenOrNot)
    ON_COMMAND(kCmdOverridden, OnOverridden)
    ON_UPDATE_COMMAND_UI(kCmdSave, OnUpdateSave)
    ON_UPDATE_COMMAND_UI_RANGE(7000, 7099, OnUpdateFormat)
END_MESSAGE_MAP()

// A user-interface element that only notes what the update handlers set.
class CNotingCmdUI : public CCmdUI
{
public:
    // -1 means the setter was never called, which keeps "left alone" apart from an explicit 0.
    int m_nEnabled = -1;
    int m_nChecked = -1;
    void Enable(BOOL bOn) override
    {
        m_nEnabled = bOn;
        // DoUpdate reads this flag to learn whether the handler decided on enabling. Without it a
        // Save disabled by its handler would be enabled again, because a command handler for it
        // exists.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck) override { m_nChecked = nCheck; }
};

TEST(MessageMapTest, CommandsReachTheirHandlersThroughTheClassChain)
{
    struct Case
    {
        UINT nID;
        BOOL bTaken;
        const char* pszLogged; // nullptr: nothing ran
    };
    // 6999 and 7100 lie just outside the range and 7000 and 7099 on its edges, so an off-by-one in
    // the range test shows up.
    const Case cases[] = {
        {kCmdSave, TRUE, "derived:100"},
        {7000, TRUE, "format:7000"},
        {7099, TRUE, "format:7099"},
        {7100, FALSE, nullptr},
        {6999, FALSE, nullptr},
        {kCmdBaseOnly, TRUE, "base:103"},
        {kCmdOverridden, TRUE, "derived:104"}, // the derived map comes first
        {kCmdOpen, FALSE, nullptr},
    };
    for (const Case& c : cases) {
        // A new log and target for each case keep entries from carrying over.
        Log log;
        CDerivedTarget target(log);
        EXPECT_EQ(c.bTaken, target.OnCmdMsg(c.nID, CN_COMMAND, nullptr, nullptr)) << c.nID;
        // A null pointer must not reach the std::string constructor, hence the separate branch for
        // the empty log.
        if (c.pszLogged)
            EXPECT_EQ(std::vector<std::string>{c.pszLogged}, log.entries) << c.nID;
        else
            EXPECT_TRUE(log.entries.empty()) << c.nID;
    }
}

// Base and derived objects are asked for the same ids in turn. A lookup remembered by id alone
// would give the base object the derived handler for 104, or lose the derived handler for 100
// after the base had found none.
TEST(MessageMapTest, AHandlerFoundForOneClassAndMessageAnswersOnlyForThem)
{
    Log log;
    CBaseTarget base(log);
    CDerivedTarget derived(log);
    struct Case
    {
        CCmdTarget* pTarget;
        UINT nID;
        const char* pszLogged; // nullptr: nothing ran
    };
    // Twice over, so that the second round meets what the first one looked up.
    const Case cases[] = {
        {&derived, kCmdOverridden, "derived:104"},
        {&base, kCmdOverridden, "base:104"},
        {&base, kCmdSave, nullptr},
        {&derived, kCmdSave, "derived:100"},
        {&derived, 7005, "format:7005"},
        {&derived, 7006, "format:7006"},
        {&base, 7005, nullptr},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            log.entries.clear();
            // The bool compares as 0 or 1, so a taken command has to return exactly TRUE.
            EXPECT_EQ(c.pszLogged != nullptr, c.pTarget->OnCmdMsg(c.nID, CN_COMMAND, nullptr, nullptr)) << c.nID;
            EXPECT_EQ(c.pszLogged ? std::vector<std::string>{c.pszLogged} : std::vector<std::string>{}, log.entries)
                << round << ": " << c.nID;
        }
    // The same id with another code finds the update handler, not the command's.
    CNotingCmdUI ui;
    ui.m_nID = kCmdSave;
    derived.m_bSaveEnabled = FALSE;
    // The element travels in pExtra, from which the update handler gets its CCmdUI. The command
    // code for the same id was looked up in the rounds above, so the code must be part of what
    // identifies an entry.
    EXPECT_TRUE(derived.OnCmdMsg(kCmdSave, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(0, ui.m_nEnabled);
}

TEST(MessageMapTest, AnExHandlerDecidesWhetherItTookTheCommand)
{
    Log log;
    CDerivedTarget target(log);
    EXPECT_FALSE(target.OnCmdMsg(kCmdTakenOrNot, CN_COMMAND, nullptr, nullptr));
    target.m_bTakeEx = TRUE;
    EXPECT_TRUE(target.OnCmdMsg(kCmdTakenOrNot, CN_COMMAND, nullptr, nullptr));
    // Two entries show that the handler ran both times; only its answer differed.
    EXPECT_EQ((std::vector<std::string>{"ex:102", "ex:102"}), log.entries);
}

TEST(MessageMapTest, AProbeFindsTheHandlerWithoutRunningIt)
{
    Log log;
    CDerivedTarget target(log);
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    // A non-null info turns the call into a question: the target and the handler are filled in,
    // TRUE is returned and nothing is run. DoUpdate relies on the same kind of probe to see
    // whether a command has a handler.
    EXPECT_TRUE(target.OnCmdMsg(7050, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(&target, info.pTarget);
    EXPECT_NE(nullptr, info.pmf);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(target.OnCmdMsg(kCmdOpen, CN_COMMAND, nullptr, &info));
}

TEST(MessageMapTest, UpdateHandlersSetTheElementAndMissingHandlersDisableIt)
{
    Log log;
    CDerivedTarget target(log);
    struct Case
    {
        UINT nID;
        BOOL bSaveEnabled;
        BOOL bDisableIfNoHandler;
        int nEnabled; // -1: left alone
        int nChecked;
    };
    // For 7002 the update handler sets the check to 1 but never calls Enable, so DoUpdate probes
    // for a command handler, finds OnFormat and enables the element. For kCmdBaseOnly there is no
    // update handler at all, yet the command entry in the base map gives 1. With
    // bDisableIfNoHandler FALSE that probe is skipped and -1 remains.
    const Case cases[] = {
        {kCmdSave, TRUE, TRUE, 1, -1},   {kCmdSave, FALSE, TRUE, 0, -1},
        {7002, TRUE, TRUE, 1, 1}, // no Enable in the handler: it has a command handler
        {7003, TRUE, TRUE, 1, 0},        {kCmdOpen, TRUE, TRUE, 0, -1}, // neither an update nor a command handler
        {kCmdOpen, TRUE, FALSE, -1, -1}, {kCmdBaseOnly, TRUE, TRUE, 1, -1},
    };
    for (const Case& c : cases) {
        target.m_bSaveEnabled = c.bSaveEnabled;
        // A new element for each case, since the noted values and m_bEnableChanged would otherwise
        // persist.
        CNotingCmdUI ui;
        ui.m_nID = c.nID;
        ui.DoUpdate(&target, c.bDisableIfNoHandler);
        EXPECT_EQ(c.nEnabled, ui.m_nEnabled) << c.nID;
        EXPECT_EQ(c.nChecked, ui.m_nChecked) << c.nID;
    }
}

// Routes as a frame does: the active view first, then the document, then itself, then the
// application; each can be left out.
class CChainFrame : public CWnd
{
public:
    // The three targets are borrowed. Each must stay alive for as long as the frame can route a
    // command to it.
    CCmdTarget* m_pView = nullptr;
    CCmdTarget* m_pDocument = nullptr;
    CCmdTarget* m_pApp = nullptr;
    Log* m_pLog = nullptr;

    // All four arguments are passed on unchanged, so update requests and probes take the same
    // route as commands. The first target that returns TRUE ends the walk.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        for (CCmdTarget* pTarget : {m_pView, m_pDocument})
            if (pTarget && pTarget->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
        // The qualified call searches the frame's own map; an unqualified one would enter this
        // override again without end.
        if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return m_pApp && m_pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnFrameCommand() { m_pLog->Add("frame:201"); }
    afx_msg void OnFrameSave() { m_pLog->Add("frame:100"); }
    DECLARE_MESSAGE_MAP()
};

// kCmdSave is also in the maps of the view and the application, so the prefix logged for 100 shows
// who came first on the route.
BEGIN_MESSAGE_MAP(CChainFrame, CWnd)
    ON_COMMAND(201, OnFrameCommand)
    ON_COMMAND(kCmdSave, OnFrameSave)
END_MESSAGE_MAP()

class CAppTarget : public CCmdTarget
{
public:
    Log* m_pLog = nullptr;

protected:
    afx_msg void OnAppCommand() { m_pLog->Add("app:202"); }
    afx_msg void OnAppSave() { m_pLog->Add("app:100"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAppTarget, CCmdTarget)
    ON_COMMAND(202, OnAppCommand)
    ON_COMMAND(kCmdSave, OnAppSave)
END_MESSAGE_MAP()

TEST(MessageMapTest, WmCommandTravelsTheChainAndStopsAtTheFirstTaker)
{
    Log log;
    CDerivedTarget view(log);
    CAppTarget app;
    app.m_pLog = &log;
    CChainFrame frame;
    frame.m_pLog = &log;
    frame.m_pApp = &app;
    // SendMessage needs a real window handle, so the frame is created, though never shown.
    ASSERT_TRUE(frame.CreateEx(0, nullptr, _T("frame"), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));

    struct Case
    {
        bool bWithView;
        UINT nID;
        const char* pszLogged;
    };
    const Case cases[] = {
        {true, kCmdSave, "derived:100"}, {false, kCmdSave, "frame:100"}, {true, 201, "frame:201"},
        {true, 202, "app:202"},          {true, 7001, "format:7001"},
    };
    for (const Case& c : cases) {
        log.entries.clear();
        // Without the view, 100 falls to the frame. The application handles 100 as well but is not
        // reached, because the frame comes before it.
        frame.m_pView = c.bWithView ? &view : nullptr;
        // A menu command: no control handle, 0 in the high word.
        EXPECT_EQ(1, frame.SendMessage(WM_COMMAND, c.nID, 0)) << c.nID;
        EXPECT_EQ(std::vector<std::string>{c.pszLogged}, log.entries) << c.nID;
    }
    log.entries.clear();
    // The view is still linked from the last case, so 203 is declined by view, frame and
    // application in turn, and the result is 0.
    EXPECT_EQ(0, frame.SendMessage(WM_COMMAND, 203, 0));
    EXPECT_TRUE(log.entries.empty());
}

TEST(MessageMapTest, ADisabledMenuCommandIsNotCarriedOut)
{
    Log log;
    CDerivedTarget view(log);
    // OnUpdateSave passes this on to Enable, which is how the frame learns that the command is
    // disabled before running it.
    view.m_bSaveEnabled = FALSE;
    CChainFrame frame;
    frame.m_pLog = &log;
    frame.m_pView = &view;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, _T("frame"), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // Taken (so nobody else runs it), but not run: neither by an accelerator nor a menu.
    EXPECT_EQ(1, frame.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdSave, 1), 0));
    EXPECT_EQ(1, frame.SendMessage(WM_COMMAND, kCmdSave, 0));
    EXPECT_TRUE(log.entries.empty());
    // The same accelerator now runs the handler, so the silence before came from the disabled
    // state and not from a broken route.
    view.m_bSaveEnabled = TRUE;
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdSave, 1), 0);
    EXPECT_EQ(std::vector<std::string>{"derived:100"}, log.entries);
}

// Both control ids lie within 1000 to 1010, the range the parent listens to for double clicks.
constexpr UINT kEditId = 1001;
constexpr UINT kListId = 1002;

// A control that may answer its own notifications.
class CReflectingControl : public CWnd
{
public:
    Log* m_pLog = nullptr;
    BOOL m_bClickTaken = TRUE;

protected:
    // The plain reflect macro takes a void handler and counts the notification as taken, so the
    // parent's OnEditChange does not run.
    afx_msg void OnReflectedChange() { m_pLog->Add("control:change"); }
    afx_msg BOOL OnReflectedKillFocus()
    {
        m_pLog->Add("control:killfocus");
        return FALSE; // the parent hears of it too
    }
    // The result is set to 7 whatever the answer. When the click is declined, the parent's handler
    // runs next and replaces it.
    afx_msg BOOL OnReflectedClick(NMHDR* pHdr, LRESULT* pResult)
    {
        m_pLog->Add("control:click:" + std::to_string(pHdr->idFrom));
        *pResult = 7;
        return m_bClickTaken;
    }
    DECLARE_MESSAGE_MAP()
};

// EN_UPDATE has no entry here, so that notification goes on to the parent untouched.
BEGIN_MESSAGE_MAP(CReflectingControl, CWnd)
    ON_CONTROL_REFLECT(EN_CHANGE, OnReflectedChange)
    ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnReflectedKillFocus)
    ON_NOTIFY_REFLECT_EX(NM_CLICK, OnReflectedClick)
END_MESSAGE_MAP()

class CNotifiedParent : public CWnd
{
public:
    Log* m_pLog = nullptr;

protected:
    afx_msg void OnEditChange() { m_pLog->Add("parent:change"); }
    afx_msg void OnEditKillFocus() { m_pLog->Add("parent:killfocus"); }
    afx_msg void OnEditUpdate() { m_pLog->Add("parent:update"); }
    afx_msg void OnListSelChange() { m_pLog->Add("parent:selchange"); }
    afx_msg void OnClick(NMHDR*, LRESULT* pResult)
    {
        m_pLog->Add("parent:click");
        *pResult = 9;
    }
    // One handler serves a whole range of controls, so the id is passed in. The comparison is
    // logged as 1 or 0.
    afx_msg void OnDblClk(UINT nID, NMHDR* pHdr, LRESULT*)
    {
        m_pLog->Add("parent:dblclk:" + std::to_string(nID) + ":" + std::to_string(pHdr->code == NM_DBLCLK));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifiedParent, CWnd)
    ON_EN_CHANGE(kEditId, OnEditChange)
    ON_EN_KILLFOCUS(kEditId, OnEditKillFocus)
    ON_EN_UPDATE(kEditId, OnEditUpdate)
    ON_LBN_SELCHANGE(kListId, OnListSelChange)
    ON_NOTIFY(NM_CLICK, kEditId, OnClick)
    ON_NOTIFY_RANGE(NM_DBLCLK, 1000, 1010, OnDblClk)
END_MESSAGE_MAP()

// What a control does to report: WM_COMMAND or WM_NOTIFY to its parent, naming itself.
LRESULT ControlNotify(CWnd* pControl, UINT nCode)
{
    // The low word holds the control id and the high word the notification code. The handle in
    // lParam is what sets a control's notification apart from a menu or accelerator command. The
    // send is synchronous, so the log is complete when this returns.
    return pControl->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(pControl->GetDlgCtrlID(), nCode),
                                              reinterpret_cast<LPARAM>(pControl->m_hWnd));
}

// The caller fills in only the code; the sender's handle and id are written here. The return value
// is what a handler stored through pResult.
LRESULT ControlNotify(CWnd* pControl, NMHDR* pHdr)
{
    pHdr->hwndFrom = pControl->m_hWnd;
    pHdr->idFrom = static_cast<UINT_PTR>(pControl->GetDlgCtrlID());
    return pControl->GetParent()->SendMessage(WM_NOTIFY, pHdr->idFrom, reinterpret_cast<LPARAM>(pHdr));
}

// Members are destroyed in reverse order, so the children go before the parent and the log
// outlasts all three windows.
struct NotifyFixture
{
    Log log;
    CNotifiedParent parent;
    CReflectingControl control;
    CWnd plain;

    NotifyFixture()
    {
        // The logs are attached before any window exists, so no handler can meet a null pointer.
        // The parent is then created first, because both children need it.
        parent.m_pLog = &log;
        control.m_pLog = &log;
        parent.CreateEx(0, nullptr, _T("parent"), WS_POPUP, 0, 0, 200, 200, nullptr, nullptr);
        control.Create(nullptr, _T("edit"), WS_CHILD, CRect(0, 0, 50, 20), &parent, kEditId);
        // A bare CWnd has no reflected entries, so notifications from this child go straight to
        // the parent's map.
        plain.Create(nullptr, _T("list"), WS_CHILD, CRect(0, 30, 50, 50), &parent, kListId);
    }
};

TEST(MessageMapTest, ControlNotificationsAreReflectedBeforeTheParentHearsThem)
{
    struct Case
    {
        bool bFromControl; // else from the plain child
        UINT nCode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, EN_CHANGE, {"control:change"}},                           // taken by the control
        {true, EN_KILLFOCUS, {"control:killfocus", "parent:killfocus"}}, // _EX said FALSE
        {true, EN_UPDATE, {"parent:update"}},                            // no reflected entry
        {false, LBN_SELCHANGE, {"parent:selchange"}},
    };
    for (const Case& c : cases) {
        // New windows and a new log for each case, so the expected lists stand alone.
        NotifyFixture f;
        ControlNotify(c.bFromControl ? static_cast<CWnd*>(&f.control) : &f.plain, c.nCode);
        EXPECT_EQ(c.expected, f.log.entries) << c.nCode;
    }
}

TEST(MessageMapTest, WmNotifyIsReflectedThenRoutedWithItsResult)
{
    NotifyFixture f;
    NMHDR hdr{nullptr, 0, NM_CLICK};
    // The control took the click, so its 7 comes back and the parent logs nothing.
    EXPECT_EQ(7, ControlNotify(&f.control, &hdr));
    EXPECT_EQ(std::vector<std::string>{"control:click:1001"}, f.log.entries);

    f.log.entries.clear();
    f.control.m_bClickTaken = FALSE;
    // The control still writes 7, but having declined the click it lets OnClick overwrite it with
    // 9.
    EXPECT_EQ(9, ControlNotify(&f.control, &hdr));
    EXPECT_EQ((std::vector<std::string>{"control:click:1001", "parent:click"}), f.log.entries);

    f.log.entries.clear();
    NMHDR dbl{nullptr, 0, NM_DBLCLK};
    ControlNotify(&f.plain, &dbl);
    // 1002 is the id of the plain child, inside the handler's range, and the final 1 confirms that
    // the header arrived with its NM_DBLCLK code.
    EXPECT_EQ(std::vector<std::string>{"parent:dblclk:1002:1"}, f.log.entries);
}

// The main frame's four private messages, with a photo id above 32 bits.
class CPrivateMessageWnd : public CWnd
{
public:
    std::vector<SeenMessage> m_seen;
    std::atomic<int> m_nCount{0};

protected:
    // A handler of this form is not told the message number, so each one passes its own to Note.
    afx_msg LRESULT OnUpdateAllViews(WPARAM wParam, LPARAM lParam) { return Note(0x8001, wParam, lParam, 0); }
    afx_msg LRESULT OnSendCommand(WPARAM wParam, LPARAM lParam) { return Note(0x8002, wParam, lParam, 1); }
    afx_msg LRESULT OnPhotoCommand(WPARAM wParam, LPARAM lParam) { return Note(0x8009, wParam, lParam, 0); }
    afx_msg LRESULT OnUpdateAllDocuments(WPARAM wParam, LPARAM lParam) { return Note(0x800B, wParam, lParam, 0); }
    DECLARE_MESSAGE_MAP()

private:
    // Records the full parameters and returns lResult plus the low byte of wParam, so a result
    // depends on both the handler and the argument. For 0x8002 with 0x12 that is 1 + 0x12 = 0x13.
    LRESULT Note(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT lResult)
    {
        m_seen.push_back(SeenMessage{nMsg, wParam, lParam});
        ++m_nCount;
        return lResult + static_cast<LRESULT>(wParam & 0xFF);
    }
};

BEGIN_MESSAGE_MAP(CPrivateMessageWnd, CWnd)
    ON_MESSAGE(0x8001, OnUpdateAllViews)
    ON_MESSAGE(0x8002, OnSendCommand)
    ON_MESSAGE(0x8009, OnPhotoCommand)
    ON_MESSAGE(0x800B, OnUpdateAllDocuments)
END_MESSAGE_MAP()

TEST(MessageMapTest, PrivateMessagesCarry64BitParametersSentAndPosted)
{
    CPrivateMessageWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("frame"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Both halves are non-zero, so cutting the value to 32 bits would change it. lObject also has
    // its top bit set, which covers negative values.
    const WPARAM wPhotoId = 0x123456789ABCDEF0ull;
    const LPARAM lObject = static_cast<LPARAM>(0xFEDCBA9876543210ull);

    // Sent: handled before SendMessage returns, with the handler's result.
    EXPECT_EQ(0xF0, wnd.SendMessage(0x8009, wPhotoId, 2));
    EXPECT_EQ(0x01 + 0x12, wnd.SendMessage(0x8002, 0x12, lObject));
    // The size is asserted before the elements are read, since indexing past the end would be
    // undefined.
    ASSERT_EQ(2u, wnd.m_seen.size());
    EXPECT_EQ(wPhotoId, wnd.m_seen[0].wParam);
    EXPECT_EQ(lObject, wnd.m_seen[1].lParam);

    // Posted: queued until the loop runs, then handled in order.
    wnd.m_seen.clear();
    EXPECT_TRUE(wnd.PostMessage(0x8001, 1, 0));
    EXPECT_TRUE(wnd.PostMessage(0x800B, 8, lObject));
    EXPECT_TRUE(wnd.PostMessage(0x8009, wPhotoId, 5));
    // Posting only queues; with no message loop run yet, nothing may have been handled.
    EXPECT_TRUE(wnd.m_seen.empty());
    ASSERT_TRUE(PumpUntil([&] { return wnd.m_seen.size() == 3; }));
    // The order is that of posting, not of the message numbers: 0x800B comes before 0x8009.
    EXPECT_EQ(0x8001u, wnd.m_seen[0].nMsg);
    EXPECT_EQ(0x800Bu, wnd.m_seen[1].nMsg);
    EXPECT_EQ(lObject, wnd.m_seen[1].lParam);
    EXPECT_EQ(0x8009u, wnd.m_seen[2].nMsg);
    EXPECT_EQ(wPhotoId, wnd.m_seen[2].wParam);
    EXPECT_EQ(5, wnd.m_seen[2].lParam);
}

TEST(MessageMapTest, OtherThreadsPostInOrderAndSendSynchronously)
{
    CPrivateMessageWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("frame"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The worker uses only the raw handle and the global functions, so it never touches the CWnd
    // object.
    const HWND hWnd = wnd.m_hWnd;
    constexpr int kPosts = 200;
    // -1 cannot be mistaken for the result, as the handler answers 1 + 0x20 = 0x21.
    std::atomic<LRESULT> lSent{-1};
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i)
            PostMessage(hWnd, 0x8001, static_cast<WPARAM>(i), 0);
        // Waits for the user-interface thread to run the handler.
        lSent = SendMessage(hWnd, 0x8002, 0x20, 0);
    });
    // The loop has to run before the join. The worker's SendMessage waits for this thread to
    // handle the message, so joining first would leave each waiting for the other.
    ASSERT_TRUE(PumpUntil([&] { return lSent.load() != -1; }));
    worker.join();
    EXPECT_EQ(0x21, lSent.load());
    // 200 posts and one send. The sent message is expected last, after everything the same thread
    // had posted before it.
    ASSERT_EQ(static_cast<size_t>(kPosts + 1), wnd.m_seen.size());
    for (int i = 0; i < kPosts; ++i)
        EXPECT_EQ(static_cast<WPARAM>(i), wnd.m_seen[static_cast<size_t>(i)].wParam);
    EXPECT_EQ(0x8002u, wnd.m_seen.back().nMsg);
}

TEST(MessageMapTest, MessagesToAWindowThatIsGoneGoNowhere)
{
    // On the heap, so that the test can choose the moment when the object and its window go.
    auto* pWnd = new CPrivateMessageWnd;
    ASSERT_TRUE(pWnd->CreateEx(0, nullptr, _T("gone"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const HWND hWnd = pWnd->m_hWnd;
    EXPECT_TRUE(PostMessage(hWnd, 0x8001, 1, 0));
    delete pWnd; // destroys the window with the message still queued
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(PostMessage(hWnd, 0x8001, 2, 0));
    // A handled message would have returned 1 + 3 = 4, so 0 shows that no handler ran.
    EXPECT_EQ(0, SendMessage(hWnd, 0x8002, 3, 0));
    PumpFor(30); // the queued message finds no window and is dropped
}

} // namespace
