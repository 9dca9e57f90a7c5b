/*
 * These tests pin down how a splitter shares out its space, first as plain arithmetic on a table
 * of cases and then in real windows. The windowed tests share a fixture that opens a document in a
 * maximized child frame, whose client area is one splitter nested in the left column of another.
 * They set sizes through the row and column calls or through mouse messages sent to the bar, then
 * compare the stored sizes with the client sizes of the panes. Stored sizes reach the windows only
 * through a layout pass, so RecalcLayout comes before the checks or the drag.
 */
#include "FrameTestSupport.h"

#include "afx/AfxSplitter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the layout arithmetic of the splitter to a table of cases.
class CLayoutProbe : public CSplitterWnd
{
public:
    using CSplitterWnd::LayoutRowCol;
};

// One row of the table: the panes before the layout, the space they share and the sizes wanted
// after it. A current size of -1 is a start value that the layout has to replace.
struct LayoutCase
{
    const char* name;
    std::vector<CSplitterWnd::CRowColInfo> in; // {min, ideal, current}
    int nSize;
    std::vector<int> expectedCur;
    std::vector<int> expectedIdeal;
};

// The ideal sizes are checked as well as the current ones because the layout may write both. A
// pane shut for being under its minimum loses its ideal size (50 becomes 0), while one merely
// squeezed or stretched keeps it (900 stays 900 though only 800 fit).
TEST(SplitterLayout, PanesTakeTheirIdealSizesAndTheLastTakesTheRest)
{
    // The bar's width comes off the total once between neighbours: 800 - 300 - 8 leaves 492, and
    // three panes in 500 leave 500 - 100 - 200 - 2 * 8 = 184. With 780 taken, only 12 remain for a
    // pane that needs 40, so it shuts and the first grows to 792.
    const int kGap = 8;
    const LayoutCase cases[] = {
        {"two panes", {{100, 300, -1}, {50, 0, -1}}, 800, {300, 492}, {300, 0}},
        {"below its minimum a pane shuts", {{100, 50, -1}, {50, 0, -1}}, 800, {0, 792}, {0, 0}},
        {"shut stays shut", {{140, 0, 600}, {40, 1002, 0}}, 1010, {0, 1002}, {0, 1002}},
        {"a last pane below its minimum gives its room to the one before",
         {{10, 780, -1}, {40, 0, -1}},
         800,
         {792, 0},
         {780, 0}},
        {"no room for the bar", {{10, 795, -1}, {10, 0, -1}}, 800, {800, 0}, {795, 0}},
        {"three panes", {{10, 100, -1}, {10, 200, -1}, {10, 0, -1}}, 500, {100, 200, 184}, {100, 200, 0}},
        {"a first pane wider than all", {{10, 900, -1}, {10, 0, -1}}, 800, {800, 0}, {900, 0}},
        {"nothing to share", {{10, 100, -1}, {10, 0, -1}}, 0, {0, 0}, {100, 0}},
    };
    for (const LayoutCase& c : cases) {
        // The layout writes its results into the array it is given, so it works on a copy of the
        // constant case.
        std::vector<CSplitterWnd::CRowColInfo> info = c.in;
        CLayoutProbe::LayoutRowCol(info.data(), int(info.size()), c.nSize, kGap);
        for (size_t i = 0; i < info.size(); ++i) {
            EXPECT_EQ(info[i].nCurSize, c.expectedCur[i]) << c.name << ", pane " << i;
            EXPECT_EQ(info[i].nIdealSize, c.expectedIdeal[i]) << c.name << ", pane " << i;
        }
    }
}

// A child frame split like the program's: a column holding two rows, and a second column.
class CSplitChild : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CSplitChild)
public:
    CSplitterWnd m_outer;
    CSplitterWnd m_inner;

protected:
    // The outer splitter must exist before the inner one, which is its child and takes the id of
    // pane (0, 0); that id is how the outer splitter finds it as a pane. The chain stops at the
    // first failure and reports it as the result.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        return m_outer.CreateStatic(this, 1, 2) &&
               m_inner.CreateStatic(&m_outer, 2, 1, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 0)) &&
               m_inner.CreateView(1, 0, RUNTIME_CLASS(CTestView), CSize(600, 400), pContext) &&
               m_inner.CreateView(0, 0, RUNTIME_CLASS(CTestView), CSize(600, 400), pContext) &&
               m_outer.CreateView(0, 1, RUNTIME_CLASS(CTestView), CSize(100, 100), pContext);
    }
};

// Pairs with DECLARE_DYNCREATE so that the document template can create the frame from its runtime
// class.
IMPLEMENT_DYNCREATE(CSplitChild, CMDIChildWnd)

class SplitterFrameTest : public MdiFixture
{
protected:
    void SetUp() override
    {
        Start(new CMultiDocTemplate(kTemplateResource, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CSplitChild),
                                    RUNTIME_CLASS(CTestView)),
              new CMDIFrameWnd, 1000, 700);
        m_pApp->OnFileNew();
        AfxTestProcessEvents();
        m_pChild = DYNAMIC_DOWNCAST(CSplitChild, m_pFrame->MDIGetActive());
        // A fatal failure here keeps the test body from running with a null child frame.
        ASSERT_NE(m_pChild, nullptr);
        m_pChild->MDIMaximize();
        AfxTestProcessEvents();
    }

    static CSize SizeOf(CWnd* pWnd)
    {
        CRect rect;
        pWnd->GetClientRect(&rect);
        return rect.Size();
    }

    CSplitChild* m_pChild = nullptr;
};

TEST_F(SplitterFrameTest, NestedPanesAreFoundByRowAndColumn)
{
    CSplitterWnd& outer = m_pChild->m_outer;
    CSplitterWnd& inner = m_pChild->m_inner;
    EXPECT_EQ(outer.GetRowCount(), 1);
    EXPECT_EQ(outer.GetColumnCount(), 2);
    EXPECT_EQ(inner.GetRowCount(), 2);
    EXPECT_EQ(outer.GetPane(0, 0), &inner);
    // Pane ids count 16 per row and 1 per column, so (0, 1) is the first id + 1 and (1, 0) is the
    // first id + 16.
    EXPECT_EQ(inner.GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(outer.IdFromRowCol(0, 1), AFX_IDW_PANE_FIRST + 1);
    EXPECT_EQ(inner.IdFromRowCol(1, 0), AFX_IDW_PANE_FIRST + 16);

    CDocument* pDoc = m_pChild->GetActiveDocument();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(ViewsOf(pDoc).size(), 3u);
    // The frame's first pane, looked for through the splitters, is the active view.
    EXPECT_EQ(m_pChild->GetActiveView(), inner.GetPane(0, 0));
    int row = -1;
    int col = -1;
    EXPECT_TRUE(outer.IsChildPane(outer.GetPane(0, 1), &row, &col));
    EXPECT_EQ(col, 1);
    // A pane of the inner splitter is not a direct child of the outer one, so it does not count as
    // its pane.
    EXPECT_FALSE(outer.IsChildPane(inner.GetPane(1, 0), &row, &col));
}

TEST_F(SplitterFrameTest, ColumnAndRowInfoLayTheNestedPanesOut)
{
    CSplitterWnd& outer = m_pChild->m_outer;
    CSplitterWnd& inner = m_pChild->m_inner;
    // The outer splitter is laid out first because its column fixes the width the inner one has to
    // work with.
    outer.SetColumnInfo(0, 300, 140);
    outer.SetColumnInfo(1, 100, 40);
    outer.RecalcLayout();
    inner.SetRowInfo(0, 200, 20);
    inner.SetRowInfo(1, 140, 20);
    inner.RecalcLayout();
    AfxTestProcessEvents();

    const int nWidth = SizeOf(&outer).cx;
    const int nHeight = SizeOf(&inner).cy;
    // Column 0, the bar and the second column's minimum need 300 + 7 + 40 = 347 pixels; in a
    // narrower window the second column would shut and the sums below would not hold.
    ASSERT_GT(nWidth, 400);
    int cxCur = 0;
    int cxMin = 0;
    outer.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(cxCur, 300);
    EXPECT_EQ(cxMin, 140);
    outer.GetColumnInfo(1, cxCur, cxMin);
    EXPECT_EQ(cxCur, nWidth - 300 - 7);
    EXPECT_EQ(SizeOf(outer.GetPane(0, 1)).cx, nWidth - 300 - 7);
    EXPECT_EQ(SizeOf(&inner).cx, 300);

    int cyCur = 0;
    int cyMin = 0;
    inner.GetRowInfo(0, cyCur, cyMin);
    EXPECT_EQ(cyCur, 200);
    EXPECT_EQ(SizeOf(inner.GetPane(0, 0)), CSize(300, 200));
    EXPECT_EQ(SizeOf(inner.GetPane(1, 0)), CSize(300, nHeight - 200 - 7));
}

TEST_F(SplitterFrameTest, DraggingABarSetsTheColumnAndBelowItsMinimumShutsIt)
{
    CSplitterWnd& outer = m_pChild->m_outer;
    outer.SetColumnInfo(0, 300, 140);
    outer.RecalcLayout();
    AfxTestProcessEvents();
    const LPARAM bar = MAKELPARAM(303, 50); // inside the bar right of column 0

    // The bar starts at 300, so the press lands 3 pixels into it. Moving from 303 to 253 shifts it
    // by 50, and the column ends at 250, not at the mouse position.
    outer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, bar);
    outer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(253, 50));
    outer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(253, 50));
    int cxCur = 0;
    int cxMin = 0;
    outer.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(cxCur, 250);

    // The bar now starts at 250. A move from 253 to 100 would leave 97 pixels, less than the
    // minimum of 140, so the column shuts to 0 instead of stopping at its minimum.
    outer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(253, 50));
    outer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 50));
    outer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
    outer.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(cxCur, 0);
    EXPECT_FALSE(m_pChild->m_inner.IsWindowVisible());
    // The bar of a shut column still takes its 7 pixels.
    EXPECT_EQ(SizeOf(outer.GetPane(0, 1)).cx, SizeOf(&outer).cx - 7);
}

} // namespace
