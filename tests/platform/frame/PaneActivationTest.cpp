// A press anywhere in a pane, on the view or on a control inside it, makes that pane the
// frame's active view, and both panes are told.

#include "afx/AfxCtrl.h"
#include "afx/AfxFrame.h"
#include "afx/AfxView.h"
#include "afx/AfxWinApp.h"
#include "common/TestSupport.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr UINT kPanesFrame = 9310;

struct Activation
{
    BOOL bActivate;
    CView* pActivateView;
    CView* pDeactiveView;
};

class CPaneView : public CView
{
public:
    void OnDraw(CDC*) override {}
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override
    {
        m_seen.push_back({bActivate, pActivateView, pDeactiveView});
        CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    }
    void PostNcDestroy() override {}

    std::vector<Activation> m_seen;
    CEdit m_edit;
};

void SendMouse(DWORD dwFlags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = dwFlags;
    SendInput(1, &input, sizeof(INPUT));
}

void ClickAt(CWnd* pWnd, CPoint pt)
{
    pWnd->ClientToScreen(&pt);
    SetCursorPos(pt.x, pt.y);
    SendMouse(MOUSEEVENTF_MOVE);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    AfxTestProcessEvents();
}

class PaneActivationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApp = std::make_unique<CWinApp>(u"PanesTest");
        m_pFrame = new CFrameWnd;
        ASSERT_TRUE(m_pFrame->LoadFrame(kPanesFrame));
        m_pApp->m_pMainWnd = m_pFrame;
        m_pFrame->MoveWindow(0, 0, 640, 400);
        for (int i = 0; i < 2; ++i) {
            CPaneView& view = m_views[i];
            const CRect rect(10 + 300 * i, 40, 300 + 300 * i, 340);
            ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, m_pFrame, 0xE910 + i, nullptr));
            ASSERT_TRUE(view.m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &view, 100));
        }
        m_pFrame->ShowWindow(SW_SHOW);
        m_pFrame->SetActiveView(&m_views[0]);
        AfxTestProcessEvents();
        for (CPaneView& view : m_views)
            view.m_seen.clear();
    }

    void TearDown() override
    {
        m_pApp->m_pMainWnd = nullptr;
        for (CPaneView& view : m_views)
            if (view.GetSafeHwnd())
                view.DestroyWindow();
        if (m_pFrame && m_pFrame->GetSafeHwnd())
            m_pFrame->DestroyWindow();
        m_pApp.reset();
    }

    std::unique_ptr<CWinApp> m_pApp;
    CFrameWnd* m_pFrame = nullptr;
    CPaneView m_views[2];
};

// Presses one after another: on a pane's own window or on the text box inside it, and which
// pane then is active and what each was told by that press.
struct PressCase
{
    int nPane;
    bool bOnChild;
    size_t nNewToPane0;
    size_t nNewToPane1;
};

const PressCase kPresses[] = {
    {1, true, 1, 1},  // a child control of the inactive pane: it becomes active, the other hears
    {1, true, 0, 0},  // the active pane hears nothing again
    {1, false, 0, 0}, // nor from a press on its own window
    {0, false, 1, 1}, // the other pane's own window
    {0, true, 0, 0},  {1, false, 1, 1},
};

TEST_F(PaneActivationTest, APressInAPaneMakesItActiveAndTellsBothPanesOnce)
{
    for (const PressCase& press : kPresses) {
        const size_t nBefore[2] = {m_views[0].m_seen.size(), m_views[1].m_seen.size()};
        CPaneView& target = m_views[press.nPane];
        CPaneView& other = m_views[1 - press.nPane];
        if (press.bOnChild)
            ClickAt(&target.m_edit, CPoint(20, 8));
        else
            ClickAt(&target, CPoint(150, 200));
        EXPECT_EQ(m_pFrame->GetActiveView(), &target) << press.nPane << press.bOnChild;
        EXPECT_EQ(m_views[0].m_seen.size() - nBefore[0], press.nNewToPane0) << press.nPane << press.bOnChild;
        EXPECT_EQ(m_views[1].m_seen.size() - nBefore[1], press.nNewToPane1) << press.nPane << press.bOnChild;
        if (press.nNewToPane0 + press.nNewToPane1 == 0)
            continue;
        ASSERT_FALSE(target.m_seen.empty());
        ASSERT_FALSE(other.m_seen.empty());
        EXPECT_TRUE(target.m_seen.back().bActivate);
        EXPECT_EQ(target.m_seen.back().pActivateView, &target);
        EXPECT_EQ(target.m_seen.back().pDeactiveView, &other);
        EXPECT_FALSE(other.m_seen.back().bActivate);
        EXPECT_EQ(other.m_seen.back().pDeactiveView, &other);
    }
}

} // namespace
