// Form views: a template's controls in a view that scrolls, exchanges data and lays its
// controls out by their anchors.
#include "afx/AfxCtrl.h"
#include "afx/AfxFormView.h"
#include "common/TestSupport.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "resizable/ResizableFormView.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

enum : UINT
{
    kForm = 61060,
    kFormViewIdName = 1301,
    kFormViewIdList = 1302,
    kIdButton = 1303,
};

const res::DialogControl kFormViewControls[] = {
    {u"Edit", u"", kFormViewIdName, 7, 7, 100, 12, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Static", u"&Name", -1, 110, 9, 40, 8, SS_LEFT, 0},
    {u"ListBox", u"", kFormViewIdList, 7, 24, 150, 60, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 0},
    {u"Button", u"Go", kIdButton, 110, 90, 47, 14, WS_TABSTOP, 0},
};

const res::DialogTemplate kFormViewTemplates[] = {
    {kForm, nullptr, WS_CHILD, 0, u"Segoe UI", 9, 0, 0, 164, 110, kFormViewControls, std::size(kFormViewControls)},
};

class CNameForm : public CFormView
{
public:
    CNameForm() : CFormView(kForm) {}
    CString m_strName = u"first";

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kFormViewIdName, m_strName); }
};

class CAnchoredForm : public CResizableFormView
{
public:
    CAnchoredForm() : CResizableFormView(kForm) {}

    BOOL OnInitDialog() override
    {
        CResizableFormView::OnInitDialog();
        AddAnchor(kFormViewIdList, TOP_LEFT, BOTTOM_RIGHT);
        AddAnchor(kIdButton, BOTTOM_RIGHT);
        return TRUE;
    }
};

class FormViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kFormViewTemplates, std::size(kFormViewTemplates));
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600),
                                      nullptr, 0));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    // Views free themselves when their window goes, with the host at the end of the test.
    template <class View>
    View* MakeView(int cx, int cy)
    {
        auto* pView = new View;
        EXPECT_TRUE(pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &m_parent, 0xE900));
        pView->OnInitialUpdate();
        return pView;
    }

    static CRect ChildRect(CWnd* pView, UINT id)
    {
        CRect rc;
        pView->GetDlgItem(static_cast<int>(id))->GetWindowRect(&rc);
        pView->ScreenToClient(&rc);
        return rc;
    }

    CWnd m_parent;
};

TEST_F(FormViewFixture, AFormWithoutItsTemplateIsNotMade)
{
    class CNoForm : public CFormView
    {
    public:
        CNoForm() : CFormView(61999) {}
    } view;
    EXPECT_FALSE(view.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 100, 100), &m_parent, 0xE900));
    EXPECT_EQ(view.GetSafeHwnd(), nullptr);
}

TEST_F(FormViewFixture, TheInitialUpdateFillsTheControlsAndUpdateDataReadsThem)
{
    CNameForm* pView = MakeView<CNameForm>(400, 300);
    CString text;
    pView->GetDlgItemText(kFormViewIdName, text);
    EXPECT_EQ(text, u"first");
    pView->SetDlgItemText(kFormViewIdName, u"second");
    ASSERT_TRUE(pView->UpdateData(TRUE));
    EXPECT_EQ(pView->m_strName, u"second");
    EXPECT_TRUE(pView->GetDlgItem(kFormViewIdList)->IsKindOf(RUNTIME_CLASS(CListBox)));
}

// A label's letter, with Alt or alone off a text box, leads to the first control after it
// that takes the Tab key, wrapping round the form's controls.
TEST_F(FormViewFixture, ALabelsLetterLeadsToTheControlAfterIt)
{
    CNameForm* pView = MakeView<CNameForm>(400, 300);
    AfxTestProcessEvents();
    for (const bool bAlt : {true, false}) {
        pView->GetDlgItem(kIdButton)->SetFocus();
        AfxTestProcessEvents();
        if (bAlt)
            PressAltKey('N');
        else
            PressKey('N');
        AfxTestProcessEvents();
        EXPECT_EQ(CWnd::GetFocus(), pView->GetDlgItem(kFormViewIdList)) << bAlt;
        CString text;
        pView->GetDlgItemText(kFormViewIdName, text);
        EXPECT_EQ(text, u"first");
    }
}

// The total is the template's size; a smaller view scrolls its controls within the range
// the view leaves, and a larger one needs no scrolling.
TEST_F(FormViewFixture, ASmallFormScrollsItsControlsWithinTheTotal)
{
    CNameForm* pView = MakeView<CNameForm>(100, 80);
    const CSize total = pView->GetTotalSize();
    EXPECT_EQ(total, pView->GetTemplateSize());
    ASSERT_GT(total.cx, 100);
    ASSERT_GT(total.cy, 80);
    const CSize view = pView->GetViewSize();
    EXPECT_LT(view.cx, 100) << "the vertical bar takes its width";
    EXPECT_LT(view.cy, 80) << "the horizontal bar takes its height";

    const CRect before = ChildRect(pView, kIdButton);
    pView->ScrollToPosition(CPoint(30, 20));
    EXPECT_EQ(pView->GetScrollPosition(), CPoint(30, 20));
    CRect moved = before;
    moved.OffsetRect(-30, -20);
    EXPECT_EQ(ChildRect(pView, kIdButton), moved);

    pView->ScrollToPosition(CPoint(100000, -5));
    EXPECT_EQ(pView->GetScrollPosition(), CPoint(total.cx - view.cx, 0));
    pView->SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(pView->GetScrollPosition().y, total.cy - view.cy);
    pView->SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_LT(pView->GetScrollPosition().y, total.cy - view.cy);

    // Grown past the total, the view shows all of it from the top left.
    pView->MoveWindow(0, 0, 600, 500);
    EXPECT_EQ(pView->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(pView->GetViewSize(), CSize(600, 500));
    EXPECT_EQ(ChildRect(pView, kIdButton), before);
}

// Above the template's size the anchors divide the growth; below it the layout keeps the
// template's size and scrolls, so no control is squeezed.
TEST_F(FormViewFixture, AResizableFormLaysOutAtLeastAtItsTemplatesSize)
{
    CAnchoredForm* pView = MakeView<CAnchoredForm>(800, 600);
    const CSize templ = pView->GetTemplateSize();
    pView->MoveWindow(0, 0, templ.cx, templ.cy);
    const CRect list = ChildRect(pView, kFormViewIdList);
    const CRect button = ChildRect(pView, kIdButton);

    pView->MoveWindow(0, 0, templ.cx + 100, templ.cy + 40);
    EXPECT_EQ(ChildRect(pView, kFormViewIdList), CRect(list.left, list.top, list.right + 100, list.bottom + 40));
    CRect buttonMoved = button;
    buttonMoved.OffsetRect(100, 40);
    EXPECT_EQ(ChildRect(pView, kIdButton), buttonMoved);
    EXPECT_EQ(pView->GetScrollPosition(), CPoint(0, 0));

    pView->MoveWindow(0, 0, templ.cx / 2, templ.cy / 2);
    EXPECT_EQ(ChildRect(pView, kFormViewIdList), list) << "the layout stays at the template's size";
    pView->ScrollToPosition(CPoint(10, 15));
    CRect listScrolled = list;
    listScrolled.OffsetRect(-10, -15);
    EXPECT_EQ(ChildRect(pView, kFormViewIdList), listScrolled);
    // A size change while scrolled lays out in the scrolled place.
    pView->MoveWindow(0, 0, templ.cx / 2 + 4, templ.cy / 2 + 4);
    EXPECT_EQ(ChildRect(pView, kFormViewIdList), listScrolled);

    EXPECT_FALSE(pView->IsSizeGripVisible());
    pView->ShowSizeGrip(TRUE);
    EXPECT_TRUE(pView->IsSizeGripVisible());
    pView->ShowSizeGrip(FALSE);
    EXPECT_FALSE(pView->IsSizeGripVisible());
}

} // namespace
