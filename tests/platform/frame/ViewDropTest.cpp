#include "afx/AfxOle.h"
#include "afx/AfxView.h"
#include "afx/afxwin.h"

#include <gtest/gtest.h>

namespace {

class CDropView : public CView
{
public:
    CPoint m_lastPoint{-1, -1};
    bool m_bLeft = false;

    void OnDraw(CDC*) override {}
    DROPEFFECT OnDragEnter(COleDataObject*, DWORD, CPoint point) override
    {
        m_lastPoint = point;
        return DROPEFFECT_COPY;
    }
    DROPEFFECT OnDragOver(COleDataObject*, DWORD dwKeyState, CPoint) override
    {
        return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    void OnDragLeave() override { m_bLeft = true; }
    BOOL OnDrop(COleDataObject*, DROPEFFECT dropEffect, CPoint) override { return dropEffect == DROPEFFECT_COPY; }
};

// A drop target with no overrides of its own hands a drag over a view to the view, and
// refuses one over any other window.
TEST(ViewDropTest, TheTargetsDefaultsAskTheViewUnderTheDrag)
{
    COleDropTarget target;
    COleDataObject data;
    CDropView view;
    CWnd plain;

    EXPECT_EQ(target.OnDragEnter(&view, &data, 0, CPoint(3, 4)), DROPEFFECT_COPY);
    EXPECT_EQ(view.m_lastPoint, CPoint(3, 4));
    EXPECT_EQ(target.OnDragOver(&view, &data, MK_CONTROL, CPoint(5, 5)), DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragOver(&view, &data, 0, CPoint(5, 5)), DROPEFFECT_MOVE);
    EXPECT_EQ(target.OnDropEx(&view, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint()), static_cast<DROPEFFECT>(-1))
        << "a view without OnDropEx leaves the drop to OnDrop";
    EXPECT_TRUE(target.OnDrop(&view, &data, DROPEFFECT_COPY, CPoint()));
    EXPECT_FALSE(target.OnDrop(&view, &data, DROPEFFECT_MOVE, CPoint()));
    target.OnDragLeave(&view);
    EXPECT_TRUE(view.m_bLeft);

    EXPECT_EQ(target.OnDragEnter(&plain, &data, 0, CPoint()), DROPEFFECT_NONE);
    EXPECT_EQ(target.OnDragOver(&plain, &data, 0, CPoint()), DROPEFFECT_NONE);
    EXPECT_FALSE(target.OnDrop(&plain, &data, DROPEFFECT_COPY, CPoint()));
}

} // namespace
