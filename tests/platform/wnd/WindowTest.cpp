// Windows: input as messages with Windows' parameters, sizes, closing, timers, capture,
// focus, child ids, geometry, creation and destruction.

#include "WndTestSupport.h"
#include "common/TestSupport.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Drives windows with simulated input and direct calls, then checks which messages came, in which
// order and with which parameters. CRecordingWnd keeps what it receives in m_seen; a test acts,
// pumps the queue where the effect comes later, filters the record with Only, and compares the
// sequence through Numbers before it looks at single parameters. The record grows until a test
// clears it, so tests often do so after set-up to keep earlier messages out of the result. Where a
// count or a refusal matters more than the parameters, small subclasses handle the message
// themselves.
std::vector<SeenMessage> Only(const std::vector<SeenMessage>& seen, std::initializer_list<UINT> messages)
{
    std::vector<SeenMessage> kept;
    for (const SeenMessage& m : seen)
        if (std::find(messages.begin(), messages.end(), m.nMsg) != messages.end())
            kept.push_back(m);
    return kept;
}

// Drops the parameters, so a whole sequence can be compared with one expected vector and a failure
// prints both.
std::vector<UINT> Numbers(const std::vector<SeenMessage>& seen)
{
    std::vector<UINT> numbers;
    for (const SeenMessage& m : seen)
        numbers.push_back(m.nMsg);
    return numbers;
}

// WM_CONTEXTMENU is not in the list, so the request that follows a right button's release does not
// disturb the sequences compared with it.
constexpr std::initializer_list<UINT> kButtonMessages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                                         WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
                                                         WM_MBUTTONDOWN, WM_MBUTTONUP};

TEST(WindowTest, MouseButtonsArriveWithClientPointAndKeyFlags)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    Click(&wnd, CPoint(30, 40));
    PumpFor(600); // past the double-click time
    KeyDown(VK_SHIFT);
    Click(&wnd, CPoint(50, 60), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    KeyUp(VK_SHIFT);

    const std::vector<SeenMessage> buttons = Only(wnd.m_seen, kButtonMessages);
    ASSERT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}), Numbers(buttons));
    // The flags give the state after the event: a press includes its own button, a release no
    // longer does. So the left release has 0, and the right release has only the Shift that is
    // still held.
    EXPECT_EQ(MK_LBUTTON, buttons[0].wParam);
    EXPECT_EQ(0u, buttons[1].wParam);
    EXPECT_EQ(MAKELPARAM(30, 40), buttons[0].lParam);
    EXPECT_EQ(MK_RBUTTON | MK_SHIFT, buttons[2].wParam);
    EXPECT_EQ(MK_SHIFT, buttons[3].wParam);
    EXPECT_EQ(MAKELPARAM(50, 60), buttons[3].lParam);
}

TEST(WindowTest, ADoubleClickArrivesOnceInPlaceOfTheSecondPress)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    Click(&wnd, CPoint(20, 20));
    // One pixel away from the first click, which still counts as the same place.
    Click(&wnd, CPoint(21, 20));
    const std::vector<SeenMessage> buttons = Only(wnd.m_seen, kButtonMessages);
    EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}), Numbers(buttons));

    // A third press starts over; so does one after the double-click time.
    wnd.m_seen.clear();
    Click(&wnd, CPoint(21, 20));
    PumpFor(600);
    Click(&wnd, CPoint(21, 20));
    // The click right after the double-click is a plain press, although it comes within the
    // double-click time. After 600 ms the next one is plain again because the time has run out.
    EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              Numbers(Only(wnd.m_seen, kButtonMessages)));
}

TEST(WindowTest, TheRightButtonsReleaseAsksForTheContextMenuAtTheScreenPoint)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    Click(&wnd, CPoint(15, 25), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    const std::vector<SeenMessage> seen = Only(wnd.m_seen, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU});
    ASSERT_EQ((std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}), Numbers(seen));
    // The mouse messages carry client points but WM_CONTEXTMENU carries a screen point, so the
    // clicked point is converted before the comparison.
    CPoint ptScreen(15, 25);
    wnd.ClientToScreen(&ptScreen);
    EXPECT_EQ(reinterpret_cast<WPARAM>(wnd.m_hWnd), seen[2].wParam);
    EXPECT_EQ(MAKELPARAM(ptScreen.x, ptScreen.y), seen[2].lParam);
}

class CPaintingWnd : public CRecordingWnd
{
public:
    int m_nPaints = 0;

protected:
    afx_msg void OnPaint() { ++m_nPaints; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingWnd, CRecordingWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(WindowTest, PaintingArrivesAsWmPaintAtOnceOrAfterAnInvalidation)
{
    CPaintingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // Showing the window may already have painted it, so the test counts from here and not from 0.
    const int nAfterShow = wnd.m_nPaints;
    wnd.UpdateWindow();
    // Nothing is pumped in between, so the paint must have happened inside UpdateWindow.
    EXPECT_EQ(nAfterShow + 1, wnd.m_nPaints);
    wnd.Invalidate();
    EXPECT_EQ(nAfterShow + 1, wnd.m_nPaints); // only marked
    ASSERT_TRUE(PumpUntil([&] { return wnd.m_nPaints == nAfterShow + 2; }));
}

// Painting one window now leaves the other windows that wait to paint for the event loop,
// as on Windows: a progress bar moved by a long import must not paint the map behind it.
TEST(WindowTest, PaintingOneWindowNowPaintsItsChildrenButNotTheOtherWindows)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, _T("parent"), WS_OVERLAPPED | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));
    // The inner window is a child of the painted one; other and over are its siblings. Other
    // starts at x = 150 and shares no area with it, while over shares the square from 80 to 100.
    CPaintingWnd painted, inner, other, over;
    ASSERT_TRUE(painted.CreateChild(&parent, 1, CRect(0, 0, 100, 100)));
    ASSERT_TRUE(inner.CreateChild(&painted, 2, CRect(10, 10, 50, 50)));
    ASSERT_TRUE(other.CreateChild(&parent, 3, CRect(150, 0, 250, 100)));
    // Over a corner of the first: what lies beneath would cover it if it waited.
    ASSERT_TRUE(over.CreateChild(&parent, 5, CRect(80, 80, 120, 120)));
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 150, 200, 170), &parent, 4));
    bar.SetRange(0, 100);
    // Waits until each window has had its first paint, so that none of those is counted in the
    // cases below.
    ASSERT_TRUE(PumpUntil(
        [&] { return painted.m_nPaints > 0 && inner.m_nPaints > 0 && other.m_nPaints > 0 && over.m_nPaints > 0; }));

    // Each case gives one way to paint at once and tells whether it is meant to reach the painted
    // window. The progress bar paints only itself, so in its case all four counts must stand
    // still.
    const struct
    {
        const char* pszHow;
        std::function<void()> paintNow;
        bool bPaintsThatWindow;
    } cases[] = {
        {"UpdateWindow", [&] { painted.UpdateWindow(); }, true},
        {"RedrawWindow", [&] { painted.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW); }, true},
        {"a progress bar's new position", [&] { bar.SetPos(bar.GetPos() + 10); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszHow);
        const int nPainted = painted.m_nPaints, nInner = inner.m_nPaints, nOther = other.m_nPaints,
                  nOver = over.m_nPaints;
        // All four are marked before each case, so an unchanged count means that the window is
        // still waiting, not that it had nothing to paint.
        for (CWnd* pWnd : {static_cast<CWnd*>(&painted), static_cast<CWnd*>(&inner), static_cast<CWnd*>(&other),
                           static_cast<CWnd*>(&over)})
            pWnd->Invalidate();
        c.paintNow();
        // Exactly one more, and no pumping since the call: the child and the overlapping sibling
        // are painted along with the window, the distant sibling is not.
        EXPECT_EQ(c.bPaintsThatWindow ? nPainted + 1 : nPainted, painted.m_nPaints);
        EXPECT_EQ(c.bPaintsThatWindow ? nInner + 1 : nInner, inner.m_nPaints);
        EXPECT_EQ(c.bPaintsThatWindow ? nOver + 1 : nOver, over.m_nPaints);
        EXPECT_EQ(nOther, other.m_nPaints);
        // Shows that the waiting windows do get painted by the loop, and lets those paints happen
        // before the next case takes its counts.
        EXPECT_TRUE(PumpUntil([&] { return painted.m_nPaints > nPainted && other.m_nPaints > nOther; }));
    }
    bar.DestroyWindow();
    parent.DestroyWindow();
}

// A window that paints another now from its own WM_PAINT (a status pane or a progress bar set
// while the map draws) must not flush the window in the middle of the first one's painting.
class CPaintingOtherWnd : public CPaintingWnd
{
public:
    // Null turns the nested painting off; the test sets it only after the first paints are over.
    CWnd* m_pOther = nullptr;

protected:
    afx_msg void OnPaint()
    {
        // The paint DC lives until the handler returns, so the UpdateWindow below runs while this
        // window's painting is still open.
        CPaintDC dc(this);
        dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(10, 20, 30));
        ++m_nPaints;
        if (m_pOther) {
            m_pOther->Invalidate();
            m_pOther->UpdateWindow();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingOtherWnd, CPaintingWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(WindowTest, AWindowPaintedNowFromAnotherWindowsPaintWaitsForThatPaintToEnd)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, _T("parent"), WS_OVERLAPPED | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));
    CPaintingOtherWnd painting;
    CPaintingWnd other;
    ASSERT_TRUE(painting.CreateChild(&parent, 1, CRect(0, 0, 100, 100)));
    ASSERT_TRUE(other.CreateChild(&parent, 2, CRect(150, 0, 250, 100)));
    ASSERT_TRUE(PumpUntil([&] { return painting.m_nPaints > 0 && other.m_nPaints > 0; }));

    // Made before the nested paint is set off, so that warnings given during it can be found
    // afterwards.
    AfxTestQtWarnings warnings;
    painting.m_pOther = &other;
    const int nPainting = painting.m_nPaints, nOther = other.m_nPaints;
    painting.Invalidate();
    // The other window must be painted too: its paint may be put off, but not lost.
    ASSERT_TRUE(PumpUntil([&] { return painting.m_nPaints > nPainting && other.m_nPaints > nOther; }));
    // Cleared so that a later paint of this window does not reach for the other one while the
    // parent is being destroyed.
    painting.m_pOther = nullptr;
    EXPECT_FALSE(warnings.Holds("active painter"));
    EXPECT_FALSE(warnings.Holds("Recursive repaint"));
    parent.DestroyWindow();
}

TEST(WindowTest, MovesAskForTheCursorFirstAndTheWheelGivesItsDelta)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    MouseMoveTo(&wnd, CPoint(70, 80));
    const std::vector<SeenMessage> moves = Only(wnd.m_seen, {WM_SETCURSOR, WM_MOUSEMOVE});
    ASSERT_EQ((std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}), Numbers(moves));
    EXPECT_EQ(reinterpret_cast<WPARAM>(wnd.m_hWnd), moves[0].wParam);
    // The low word is the hit-test result, the high word the mouse message that caused the
    // question.
    EXPECT_EQ(MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), moves[0].lParam);
    EXPECT_EQ(MAKELPARAM(70, 80), moves[1].lParam);

    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // mouseData is unsigned, so one notch back, -120, travels as 4294967176.
    // GET_WHEEL_DELTA_WPARAM reads its word as signed and gives -120 again. No position is set
    // here: the wheel turns where MouseMoveTo left the cursor.
    wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    ASSERT_EQ(1u, SendInput(1, &wheel, sizeof(INPUT)));
    const std::vector<SeenMessage> wheels = Only(wnd.m_seen, {WM_MOUSEWHEEL});
    ASSERT_EQ(1u, wheels.size());
    EXPECT_EQ(-WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(wheels[0].wParam));
    CPoint ptScreen(70, 80);
    wnd.ClientToScreen(&ptScreen);
    EXPECT_EQ(MAKELPARAM(ptScreen.x, ptScreen.y), wheels[0].lParam); // the wheel's point is on the screen
}

TEST(WindowTest, KeysGiveVirtualKeyCodesThenTheirCharacters)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    ASSERT_TRUE(GiveFocus(&wnd));
    // Drops the messages of creation and focus, so that the record starts with the first key.
    wnd.m_seen.clear();
    PressKey('A');
    KeyDown(VK_SHIFT);
    PressKey('1');
    KeyUp(VK_SHIFT);
    PressKey(VK_LEFT);
    PressKey(VK_RETURN);

    const std::vector<SeenMessage> keys = Only(wnd.m_seen, {WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    struct Expected
    {
        UINT nMsg;
        WPARAM wParam;
    };
    // Key messages carry the virtual key, so the A key gives 'A' although the character is 'a',
    // and the 1 key stays '1' while Shift makes the character '!'. Shift and the left arrow
    // produce no WM_CHAR.
    const Expected expected[] = {
        {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'},  {WM_KEYUP, 'A'},       {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '1'},
        {WM_CHAR, '!'},          {WM_KEYUP, '1'}, {WM_KEYUP, VK_SHIFT},  {WM_KEYDOWN, VK_LEFT},  {WM_KEYUP, VK_LEFT},
        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYUP, VK_RETURN},
    };
    // Fatal on a mismatch, because the loop and the fixed indexes below rely on both lists having
    // the same length.
    ASSERT_EQ(std::size(expected), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(expected[i].nMsg, keys[i].nMsg) << i;
        EXPECT_EQ(expected[i].wParam, keys[i].wParam) << i;
    }
    // The flags word: a repeat count of 1; releases have bits 30 and 31 set; arrows are extended.
    EXPECT_EQ(1, LOWORD(keys[0].lParam));
    // Entry 0 is the press of A: the key was not down before and is not being released, so both
    // top bits are clear.
    EXPECT_EQ(0u, static_cast<DWORD>(keys[0].lParam) & 0xC0000000u);
    // Entry 2 is the release of A.
    EXPECT_EQ(0xC0000000u, static_cast<DWORD>(keys[2].lParam) & 0xC0000000u);
    // Entry 8 is the press of the left arrow; bit 24 marks an extended key.
    EXPECT_NE(0u, static_cast<DWORD>(keys[8].lParam) & (1u << 24));
}

TEST(WindowTest, SpaceReadsAsDownBetweenItsKeyEventsAndIsReleasedWithTheFocus)
{
    CRecordingWnd wnd, other;
    ASSERT_TRUE(wnd.CreateTopLevel());
    ASSERT_TRUE(other.CreateChild(&wnd, 100, CRect(0, 0, 50, 50)));
    ASSERT_TRUE(GiveFocus(&wnd));
    // Bit 0x8000 of the key state tells that the key is down.
    EXPECT_EQ(GetKeyState(VK_SPACE) & 0x8000, 0);
    KeyDown(VK_SPACE);
    // The key state follows the messages taken from the queue, so the test waits for the message
    // before it asks.
    ASSERT_TRUE(PumpUntil([&] { return !Only(wnd.m_seen, {WM_KEYDOWN}).empty(); }));
    EXPECT_NE(GetKeyState(VK_SPACE) & 0x8000, 0);
    KeyUp(VK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return !Only(wnd.m_seen, {WM_KEYUP}).empty(); }));
    EXPECT_EQ(GetKeyState(VK_SPACE) & 0x8000, 0);
    // Held while the focus moves away: the key reads as up, as no release will come here.
    KeyDown(VK_SPACE);
    // The first press is still in the record, so the second one makes the count 2.
    ASSERT_TRUE(PumpUntil([&] { return Only(wnd.m_seen, {WM_KEYDOWN}).size() == 2; }));
    ASSERT_TRUE(GiveFocus(&other));
    EXPECT_EQ(GetKeyState(VK_SPACE) & 0x8000, 0);
    // Ends the simulated press, so that the key is not left held for whatever runs next.
    KeyUp(VK_SPACE);
    PumpFor(50);
}

// Notes the control id of the help request while the record exists.
class CHelpWnd : public CRecordingWnd
{
public:
    int m_nHelpCtrlId = 0;

protected:
    // Copies the id out, since the record is passed by pointer. TRUE tells that the request was
    // handled.
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo)
    {
        m_nHelpCtrlId = pHelpInfo->iCtrlId;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpWnd, CRecordingWnd)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

TEST(WindowTest, F1ThatNobodyTakesBecomesWmHelpForTheParentNamingTheFocusControl)
{
    CHelpWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    CRecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&parent, 1234, CRect(10, 10, 60, 40)));
    ASSERT_TRUE(GiveFocus(&child));
    PressKey(VK_F1);
    EXPECT_EQ(1u, Only(parent.m_seen, {WM_HELP}).size());
    EXPECT_EQ(1234, parent.m_nHelpCtrlId);

    // A child that keeps F1 to itself gives no help request.
    parent.m_seen.clear();
    // From here the child takes WM_KEYDOWN for itself, so F1 counts as handled and nothing is
    // passed on to the parent.
    child.m_swallow.push_back(WM_KEYDOWN);
    PressKey(VK_F1);
    EXPECT_TRUE(Only(parent.m_seen, {WM_HELP}).empty());
}

TEST(WindowTest, FocusMovesWithKillAndSetFocusNamingTheOtherWindow)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    CRecordingWnd first;
    CRecordingWnd second;
    ASSERT_TRUE(first.CreateChild(&parent, 1, CRect(0, 0, 50, 20)));
    ASSERT_TRUE(second.CreateChild(&parent, 2, CRect(0, 30, 50, 50)));
    ASSERT_TRUE(GiveFocus(&first));
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(&first, second.SetFocus());
    EXPECT_EQ(&second, CWnd::GetFocus());
    const std::vector<SeenMessage> lost = Only(first.m_seen, {WM_KILLFOCUS});
    const std::vector<SeenMessage> gained = Only(second.m_seen, {WM_SETFOCUS});
    ASSERT_EQ(1u, lost.size());
    ASSERT_EQ(1u, gained.size());
    // Each message names the other side: the loser is told who gets the focus, the winner who had
    // it.
    EXPECT_EQ(reinterpret_cast<WPARAM>(second.m_hWnd), lost[0].wParam);
    EXPECT_EQ(reinterpret_cast<WPARAM>(first.m_hWnd), gained[0].wParam);
}

class CMemoryReportsApp : public CWinApp
{
public:
    CMemoryReportsApp() : CWinApp(_T("WndFocusMemoryTest")) {}
    // Counts memory exceptions only. Others also end here with result 0, but do not change the
    // count.
    LRESULT ProcessWndProcException(CException* e, const MSG*) override
    {
        m_nMemoryReports += e->IsKindOf(RUNTIME_CLASS(CMemoryException)) ? 1 : 0;
        return 0;
    }
    int m_nMemoryReports = 0;
};

// Without the memory to find the window that lost the focus, the focus still moves, the
// window that gets it is told of no other, and the shortage is told once, not at each move.
TEST(WindowTest, FocusMovedWithoutMemoryToNameTheWindowThatLostItIsToldOnce)
{
    CMemoryReportsApp app;
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    CRecordingWnd first;
    CRecordingWnd second;
    ASSERT_TRUE(first.CreateChild(&parent, 1, CRect(0, 0, 50, 20)));
    ASSERT_TRUE(second.CreateChild(&parent, 2, CRect(0, 30, 50, 50)));
    ASSERT_TRUE(GiveFocus(&first));
    second.m_seen.clear();
    AfxFailFocusLookupsForTesting(true);
    // Three moves, of which two go to the second window, hence the two WM_SETFOCUS messages
    // expected below. The chain stops at the first move that fails.
    const bool bMoved = GiveFocus(&second) && GiveFocus(&first) && GiveFocus(&second);
    // Switched off before the fatal check: if that check left the test first, the failing lookups
    // would stay on for later tests.
    AfxFailFocusLookupsForTesting(false);
    ASSERT_TRUE(bMoved);
    std::vector<SeenMessage> gained = Only(second.m_seen, {WM_SETFOCUS});
    ASSERT_EQ(2u, gained.size());
    EXPECT_EQ(0u, gained[0].wParam);
    EXPECT_EQ(0u, gained[1].wParam);
    // One report for three moves without memory.
    EXPECT_EQ(1, app.m_nMemoryReports);

    // With memory again the window that lost the focus is named, and a later shortage is told.
    ASSERT_TRUE(GiveFocus(&first));
    second.m_seen.clear();
    ASSERT_TRUE(GiveFocus(&second));
    gained = Only(second.m_seen, {WM_SETFOCUS});
    ASSERT_EQ(1u, gained.size());
    EXPECT_EQ(reinterpret_cast<WPARAM>(first.m_hWnd), gained[0].wParam);
    AfxFailFocusLookupsForTesting(true);
    const bool bMovedAgain = GiveFocus(&first);
    AfxFailFocusLookupsForTesting(false);
    EXPECT_TRUE(bMovedAgain);
    // The lookups that worked in between ended the first shortage, so this one counts as new and
    // adds a second report.
    EXPECT_EQ(2, app.m_nMemoryReports);
}

TEST(WindowTest, ResizingSendsWmSizeWithTheClientSize)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel(400, 300));
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateChild(&parent, 1, CRect(0, 0, 50, 50)));
    // Lets the messages of the creation arrive, so that the clear below removes their sizes as
    // well.
    PumpFor(20);
    wnd.m_seen.clear();
    // SWP_NOMOVE makes the two zeros for the position count for nothing; only 240 by 130 is
    // applied.
    wnd.SetWindowPos(nullptr, 0, 0, 240, 130, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(20);
    const std::vector<SeenMessage> sizes = Only(wnd.m_seen, {WM_SIZE});
    // More than one WM_SIZE may come for a single change, so only the last is compared.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(static_cast<WPARAM>(SIZE_RESTORED), sizes.back().wParam);
    EXPECT_EQ(MAKELPARAM(240, 130), sizes.back().lParam);
    CRect rcClient;
    wnd.GetClientRect(&rcClient);
    EXPECT_EQ(CRect(0, 0, 240, 130), rcClient);
}

class CClosingWnd : public CRecordingWnd
{
public:
    bool m_bAllowClose = false;
    int m_nDestroyed = 0;

protected:
    // Without the call to the base nothing destroys the window, which is how a handler refuses to
    // close.
    afx_msg void OnClose()
    {
        if (m_bAllowClose)
            CWnd::OnClose();
    }
    afx_msg void OnDestroy() { ++m_nDestroyed; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingWnd, CRecordingWnd)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(WindowTest, WmCloseDestroysTheWindowOnlyWhenItsHandlerLetsIt)
{
    CClosingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // The system command arrives at OnClose as WM_CLOSE, and m_bAllowClose is still false, so the
    // window stays.
    wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
    EXPECT_EQ(0, wnd.m_nDestroyed);
    wnd.m_bAllowClose = true;
    wnd.SendMessage(WM_CLOSE);
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(1, wnd.m_nDestroyed);
}

TEST(WindowTest, DestructionTellsTheParentFirstAndFinishesWithTheParent)
{
    std::vector<std::string> order;
    class COrderWnd : public CWnd
    {
    public:
        std::vector<std::string>* m_pOrder = nullptr;
        std::string m_name;
        // Records each message before handing it on, so the vector shows the order of arrival even
        // when the base's handling sends further messages.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_DESTROY)
                m_pOrder->push_back(m_name + ":destroy");
            if (message == WM_NCDESTROY)
                m_pOrder->push_back(m_name + ":ncdestroy");
            return CWnd::WindowProc(message, wParam, lParam);
        }
    };
    COrderWnd parent;
    COrderWnd child;
    // Set before either window is made, as WindowProc uses the pointer without a check.
    parent.m_pOrder = child.m_pOrder = &order;
    parent.m_name = "parent";
    child.m_name = "child";
    ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("p"), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(child.Create(nullptr, _T("c"), WS_CHILD, CRect(0, 0, 10, 10), &parent, 5));
    // Kept apart, because child.m_hWnd is null once the window is gone.
    const HWND hChild = child.m_hWnd;
    parent.DestroyWindow();
    // WM_DESTROY goes from the parent down to the child; WM_NCDESTROY comes back up, so the
    // parent's is the last message of all.
    EXPECT_EQ((std::vector<std::string>{"parent:destroy", "child:destroy", "child:ncdestroy", "parent:ncdestroy"}),
              order);
    EXPECT_FALSE(IsWindow(hChild));
    EXPECT_EQ(nullptr, child.m_hWnd);
}

TEST(WindowTest, AWindowMadeByCreateSeesItsHandleBeforeItsCreation)
{
    class CSubclassedWnd : public CWnd
    {
    public:
        std::vector<std::string> seen;
        // Records whether m_hWnd is already set when the hook runs, so a call that came too early
        // would show as "no handle".
        void PreSubclassWindow() override { seen.push_back(m_hWnd != nullptr ? "subclass with handle" : "no handle"); }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_CREATE)
                seen.push_back("create");
            return CWnd::WindowProc(message, wParam, lParam);
        }
    };
    CSubclassedWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("p"), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CSubclassedWnd child;
    ASSERT_TRUE(child.Create(nullptr, _T("c"), WS_CHILD, CRect(0, 0, 10, 10), &parent, 5));
    // Covers both ways of creation, CreateEx for the parent and Create for the child. The exact
    // vector also rules out a second call of the hook.
    for (const CSubclassedWnd* pWnd : {&parent, &child})
        EXPECT_EQ(pWnd->seen, (std::vector<std::string>{"subclass with handle", "create"}));
    parent.DestroyWindow();
}

class CTimerWnd : public CWnd
{
public:
    std::vector<UINT_PTR> m_ticks;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) { m_ticks.push_back(nIDEvent); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTimerWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(WindowTest, TimersFireUntilKilledAndASecondSetRestartsThem)
{
    CTimerWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("t"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(7u, wnd.SetTimer(7, 10, nullptr));
    EXPECT_EQ(9u, wnd.SetTimer(9, 10, nullptr));
    EXPECT_EQ(9u, wnd.SetTimer(9, 10, nullptr)); // replaces the first timer 9
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(wnd.m_ticks.begin(), wnd.m_ticks.end(), 7u) >= 2 &&
               std::count(wnd.m_ticks.begin(), wnd.m_ticks.end(), 9u) >= 2;
    }));
    // The first kill finds the timer and succeeds; the second finds none and fails.
    EXPECT_TRUE(wnd.KillTimer(7));
    EXPECT_FALSE(wnd.KillTimer(7));
    // Cleared after the kill, so a tick of timer 7 found below would have been delivered too late.
    // The three ticks waited for must all come from timer 9.
    wnd.m_ticks.clear();
    ASSERT_TRUE(PumpUntil([&] { return wnd.m_ticks.size() >= 3; }));
    EXPECT_EQ(0, std::count(wnd.m_ticks.begin(), wnd.m_ticks.end(), 7u));
}

TEST(WindowTest, TheCaptureBelongsToOneWindowUntilReleased)
{
    CRecordingWnd first;
    CRecordingWnd second;
    ASSERT_TRUE(first.CreateTopLevel());
    ASSERT_TRUE(second.CreateTopLevel());
    // SetCapture returns the window that had the capture before, here none.
    EXPECT_EQ(nullptr, first.SetCapture());
    EXPECT_EQ(&first, CWnd::GetCapture());
    EXPECT_EQ(&first, second.SetCapture());
    EXPECT_EQ(&second, CWnd::GetCapture());
    EXPECT_EQ(1u, Only(first.m_seen, {WM_CAPTURECHANGED}).size());
    // Mouse input goes to the window with the capture, wherever the cursor is.
    second.m_seen.clear();
    // The cursor is moved over the first window, yet the message must arrive at the second, which
    // holds the capture.
    MouseMoveTo(&first, CPoint(5, 5));
    EXPECT_EQ(1u, Only(second.m_seen, {WM_MOUSEMOVE}).size());
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(nullptr, CWnd::GetCapture());
}

TEST(WindowTest, ChildWindowsAreFoundByTheirIds)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    CRecordingWnd a;
    CRecordingWnd b;
    ASSERT_TRUE(a.CreateChild(&parent, 1500, CRect(0, 0, 10, 10)));
    ASSERT_TRUE(b.CreateChild(&parent, 1501, CRect(0, 20, 10, 30)));
    EXPECT_EQ(&a, parent.GetDlgItem(1500));
    EXPECT_EQ(&b, parent.GetDlgItem(1501));
    EXPECT_EQ(nullptr, parent.GetDlgItem(1502));
    EXPECT_EQ(1501, b.GetDlgCtrlID());
    EXPECT_EQ(&parent, b.GetParent());
    // The walk through the children gives the one created first, then its next sibling.
    EXPECT_EQ(&a, parent.GetWindow(GW_CHILD));
    EXPECT_EQ(&b, a.GetWindow(GW_HWNDNEXT));
    EXPECT_TRUE(parent.IsChild(&b));
    EXPECT_FALSE(b.IsChild(&parent));
    EXPECT_EQ(b.m_hWnd, ::GetDlgItem(parent.m_hWnd, 1501));

    parent.SetDlgItemText(1500, _T("Twelve"));
    CString strText;
    // The result is the length of the text, 6 for "Twelve".
    EXPECT_EQ(6, parent.GetDlgItemText(1500, strText));
    EXPECT_EQ(CString(_T("Twelve")), strText);
    // The value is passed as UINT, and the TRUE has it taken as signed. Reading it back with the
    // same flag gives the same bits, so -42 survives the way through the text.
    parent.SetDlgItemInt(1501, static_cast<UINT>(-42), TRUE);
    BOOL bTranslated = FALSE;
    EXPECT_EQ(static_cast<UINT>(-42), parent.GetDlgItemInt(1501, &bTranslated, TRUE));
    EXPECT_TRUE(bTranslated);
    // "Twelve" is not a number. Only the flag can tell this, as a result of 0 could also be a real
    // value.
    parent.GetDlgItemInt(1500, &bTranslated, TRUE);
    EXPECT_FALSE(bTranslated);
}

TEST(WindowTest, ChildGeometryIsInTheParentsClientCoordinates)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel(400, 300));
    CRecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&parent, 1, CRect(10, 20, 110, 70)));
    child.MoveWindow(30, 40, 120, 60);
    CRect rcWindow;
    child.GetWindowRect(&rcWindow);
    parent.ScreenToClient(&rcWindow);
    // MoveWindow takes a width and a height, CRect the right and bottom edges: 30 + 120 = 150 and
    // 40 + 60 = 100.
    EXPECT_EQ(CRect(30, 40, 150, 100), rcWindow);

    // SWP_NOSIZE makes the two zeros for the size count for nothing, so the child keeps its 120 by
    // 60.
    child.SetWindowPos(nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CPoint pt(0, 0);
    child.ClientToScreen(&pt);
    parent.ScreenToClient(&pt);
    EXPECT_EQ(CPoint(5, 6), pt);
    CRect rcClient;
    child.GetClientRect(&rcClient);
    EXPECT_EQ(CRect(0, 0, 120, 60), rcClient);

    CRect rc(1, 2, 3, 4);
    child.MapWindowPoints(&parent, &rc);
    // The child now lies at (5, 6), so 5 is added to each x and 6 to each y: (1, 2, 3, 4) becomes
    // (6, 8, 8, 10).
    EXPECT_EQ(CRect(6, 8, 8, 10), rc);
}

TEST(WindowTest, ATopLevelWindowIsPlacedAndMeasuredByItsFrame)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    wnd.SetWindowPos(nullptr, 40, 50, 300, 200, SWP_NOZORDER);
    PumpFor(20);
    CRect rcWindow;
    wnd.GetWindowRect(&rcWindow);
    // The size given is that of the whole window with its frame: 40 + 300 = 340 and 50 + 200 =
    // 250.
    EXPECT_EQ(CRect(40, 50, 340, 250), rcWindow);

    // What is read back restores the same place, as a saved placement does next run.
    WINDOWPLACEMENT placement{};
    // The structure's size has to be filled in before the call.
    placement.length = sizeof(placement);
    ASSERT_TRUE(wnd.GetWindowPlacement(&placement));
    EXPECT_EQ(CRect(40, 50, 340, 250), CRect(placement.rcNormalPosition));
    // Writing back the rectangle just read must not shift the window, as it would if the frame
    // were counted in one direction only.
    wnd.MoveWindow(&rcWindow);
    PumpFor(20);
    CRect rcAgain;
    wnd.GetWindowRect(&rcAgain);
    EXPECT_EQ(rcWindow, rcAgain);
    ASSERT_TRUE(wnd.SetWindowPlacement(&placement));
    PumpFor(20);
    wnd.GetWindowRect(&rcAgain);
    EXPECT_EQ(rcWindow, rcAgain);
}

class CRefusingWnd : public CWnd
{
public:
    int m_nCreateCalls = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        ++m_nCreateCalls;
        // The width chooses the outcome: 13 refuses the creation with -1, any other width lets it
        // go on.
        return lpCreateStruct->cx == 13 ? -1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(WindowTest, OnCreateReturningMinusOneFailsTheCreation)
{
    CRefusingWnd refused;
    EXPECT_FALSE(refused.CreateEx(0, nullptr, _T("x"), WS_POPUP, 0, 0, 13, 10, nullptr, nullptr));
    EXPECT_EQ(nullptr, refused.m_hWnd);
    CRefusingWnd accepted;
    EXPECT_TRUE(accepted.CreateEx(0, nullptr, _T("x"), WS_POPUP, 0, 0, 14, 10, nullptr, nullptr));
    // The refused window got its OnCreate once as well, so the failure came from the handler's
    // answer and the creation was not tried again.
    EXPECT_EQ(1, refused.m_nCreateCalls);
    EXPECT_EQ(1, accepted.m_nCreateCalls);
    EXPECT_TRUE(IsWindow(accepted.m_hWnd));
}

TEST(WindowTest, WmGetFontAnswersWithTheFontTheWindowWasGiven)
{
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // Before a font is set the answer is 0, which stands for the system font.
    EXPECT_EQ(0, wnd.SendMessage(WM_GETFONT));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, _T("Sans")));
    wnd.SetFont(&font);
    // The answer is the handle of the very font that was set, not of a copy.
    EXPECT_EQ(reinterpret_cast<LRESULT>(font.m_hObject), wnd.SendMessage(WM_GETFONT));
}

TEST(WindowTest, ShowEnableAndStyleFollowTheWindow)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    CRecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&parent, 1, CRect(0, 0, 10, 10)));
    EXPECT_TRUE(child.IsWindowVisible());
    EXPECT_NE(0u, child.GetStyle() & WS_VISIBLE);
    child.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.IsWindowVisible());
    EXPECT_EQ(0u, child.GetStyle() & WS_VISIBLE);
    // EnableWindow tells whether the window was disabled before the call, so FALSE here means that
    // it was enabled.
    EXPECT_FALSE(child.EnableWindow(FALSE));
    EXPECT_FALSE(child.IsWindowEnabled());
    EXPECT_NE(0u, child.GetStyle() & WS_DISABLED);
    // The first argument is the style to remove, the second the style to add. Changing these two
    // bits also enables and shows the window, as the next checks prove.
    EXPECT_TRUE(child.ModifyStyle(WS_DISABLED, WS_VISIBLE));
    EXPECT_TRUE(child.IsWindowEnabled());
    EXPECT_TRUE(child.IsWindowVisible());
    EXPECT_NE(0u, child.GetStyle() & WS_CHILD);
}

} // namespace
