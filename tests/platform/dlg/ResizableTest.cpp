/*
 * Checks how controls follow a dialog's size through anchors, and how the dialog's rectangle is
 * kept in the profile and brought back. One test feeds the layout arithmetic with plain numbers;
 * the others create a modeless dialog, and two of them resize it and compare control rectangles in
 * client coordinates. Profile entries go through the shared test application, so the tests use
 * different section names to stay out of each other's way.
 */
#include "afx/AfxCtrl.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "resizable/ResizableDialog.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

enum : UINT
{
    kResizableDialog = 61010,
    kResizableIdList = 1201,
    kIdHint = 1202,
};

const res::DialogControl kResizableControls[] = {
    {u"ListBox", u"", kResizableIdList, 7, 7, 150, 80, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0},
    {u"Static", u"Hint", kIdHint, 7, 92, 100, 8, SS_LEFT, 0},
    {u"Button", u"Select", IDOK, 110, 104, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Cancel", IDCANCEL, 165, 104, 50, 14, WS_TABSTOP, 0},
};

const res::DialogTemplate kResizableTemplates[] = {
    {kResizableDialog, u"Select", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, u"Segoe UI", 9,
     0, 0, 222, 125, kResizableControls, std::size(kResizableControls)},
};

class CAnchoredDialog : public CResizableDialog
{
public:
    CAnchoredDialog() : CResizableDialog(kResizableDialog, nullptr) {}

protected:
    BOOL OnInitDialog() override
    {
        // With one corner given, the control moves without changing size, so both buttons keep
        // their distance to the bottom right.
        AddAnchor(IDOK, BOTTOM_RIGHT);
        AddAnchor(IDCANCEL, BOTTOM_RIGHT);
        // Opposite corners make the list take up the whole growth in both directions.
        AddAnchor(kResizableIdList, TOP_LEFT, BOTTOM_RIGHT);
        // Both corners hold to the bottom edge: the hint moves down and gets wider, but not
        // taller.
        AddAnchor(kIdHint, BOTTOM_LEFT, BOTTOM_RIGHT);
        return CResizableDialog::OnInitDialog();
    }
};

class ResizableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kResizableTemplates, std::size(kResizableTemplates));
    }
};

CRect ResizableChildRect(CWnd& parent, UINT id)
{
    CRect rc;
    parent.GetDlgItem(static_cast<int>(id))->GetWindowRect(&rc);
    // Client coordinates keep a move of the dialog from looking like a move of the control.
    parent.ScreenToClient(&rc);
    return rc;
}

struct AnchorCase
{
    CRect at;
    CSize before, after;
    // NOANCHOR for the second corner makes it follow the first, as in the second case, where both
    // corners move by 100 and 60.
    ANCHOR topLeft, bottomRight;
    // From 200x100 to 300x160 the change is 100 by 60, and MIDDLE_CENTER takes half: (10, 10)
    // becomes (60, 40) and (60, 30) becomes (110, 60). From 200x100 to 150x80 it is -50 by -20:
    // the left edge stays at 10, the right edge falls from 60 to 10, and the top and bottom go to
    // -10 and 10. The result is not clamped, so a width of 0 and a negative top are expected
    // there.
    CRect expected;
};

// Each corner moves by its anchor's share of the size change.
const AnchorCase kAnchorCases[] = {
    {CRect(10, 10, 60, 30), CSize(200, 100), CSize(300, 160), TOP_LEFT, TOP_LEFT, CRect(10, 10, 60, 30)},
    {CRect(10, 10, 60, 30), CSize(200, 100), CSize(300, 160), BOTTOM_RIGHT, NOANCHOR, CRect(110, 70, 160, 90)},
    {CRect(10, 10, 60, 30), CSize(200, 100), CSize(300, 160), TOP_LEFT, BOTTOM_RIGHT, CRect(10, 10, 160, 90)},
    {CRect(10, 10, 60, 30), CSize(200, 100), CSize(300, 160), MIDDLE_CENTER, MIDDLE_CENTER, CRect(60, 40, 110, 60)},
    {CRect(10, 10, 60, 30), CSize(200, 100), CSize(150, 80), BOTTOM_LEFT, BOTTOM_RIGHT, CRect(10, -10, 10, 10)},
};

TEST(ResizableLayout, AnchoredRectMovesEachCornerByItsShare)
{
    for (const AnchorCase& c : kAnchorCases) {
        // A static call on plain numbers, so this test needs neither a window nor the fixture.
        CRect got = CResizableLayout::AnchoredRect(c.at, c.before, c.after, c.topLeft, c.bottomRight);
        EXPECT_EQ(got, c.expected) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

TEST_F(ResizableFixture, GrowingTheDialogMovesAndStretchesTheAnchoredControls)
{
    CAnchoredDialog dlg;
    ASSERT_TRUE(dlg.Create(kResizableDialog, nullptr));
    dlg.ShowWindow(SW_SHOW);
    CRect list0 = ResizableChildRect(dlg, kResizableIdList), ok0 = ResizableChildRect(dlg, IDOK),
          hint0 = ResizableChildRect(dlg, kIdHint);
    CRect window0, client0;
    dlg.GetWindowRect(&window0);
    dlg.GetClientRect(&client0);

    // SWP_NOMOVE makes the two zeros meaningless; only the size changes.
    dlg.SetWindowPos(nullptr, 0, 0, window0.Width() + 80, window0.Height() + 50, SWP_NOMOVE | SWP_NOZORDER);
    CRect client1;
    dlg.GetClientRect(&client1);
    // Controls are laid out in the client area, so the checks use its measured change and not the
    // requested 80 and 50.
    int dx = client1.Width() - client0.Width();
    int dy = client1.Height() - client0.Height();
    // Without this floor a dialog that did not grow at all would pass the control checks below
    // with dx and dy of 0.
    ASSERT_GE(dx, 70);
    ASSERT_GE(dy, 40);

    CRect list1 = ResizableChildRect(dlg, kResizableIdList), ok1 = ResizableChildRect(dlg, IDOK),
          hint1 = ResizableChildRect(dlg, kIdHint);
    EXPECT_EQ(list1.TopLeft(), list0.TopLeft());
    EXPECT_EQ(list1.Width(), list0.Width() + dx);
    EXPECT_EQ(list1.Height(), list0.Height() + dy);
    EXPECT_EQ(ok1.left, ok0.left + dx);
    EXPECT_EQ(ok1.top, ok0.top + dy);
    EXPECT_EQ(ok1.Size(), ok0.Size());
    EXPECT_EQ(hint1.left, hint0.left);
    EXPECT_EQ(hint1.top, hint0.top + dy);
    EXPECT_EQ(hint1.Width(), hint0.Width() + dx);

    // The first size is the smallest.
    dlg.SetWindowPos(nullptr, 0, 0, window0.Width() - 60, window0.Height() - 40, SWP_NOMOVE | SWP_NOZORDER);
    CRect window2;
    dlg.GetWindowRect(&window2);
    // The request was 60 and 40 below window0, the size at creation. The window may shrink from
    // its grown size, but not past that one.
    EXPECT_GE(window2.Width(), window0.Width());
    EXPECT_GE(window2.Height(), window0.Height());
    EXPECT_TRUE(dlg.IsSizeGripVisible());
    // The dialog is modeless, so nothing else closes its window before the object goes out of
    // scope.
    dlg.DestroyWindow();
}

TEST_F(ResizableFixture, TheRectangleSavedUnderANameComesBackAndSharesTheName)
{
    CRect saved, savedList, savedOK;
    {
        CAnchoredDialog first;
        // Named before Create. The test calls neither load nor save itself, so the dialog must
        // restore on its way to being shown and store on its way to being destroyed.
        first.EnableSaveRestore(u"Select Box", TRUE);
        ASSERT_TRUE(first.Create(kResizableDialog, nullptr));
        first.ShowWindow(SW_SHOW);
        CRect rc;
        first.GetWindowRect(&rc);
        // SWP_NOMOVE is left out here, so the later comparison covers the position as well as the
        // size.
        first.SetWindowPos(nullptr, 40, 30, rc.Width() + 70, rc.Height() + 20, SWP_NOZORDER);
        first.GetWindowRect(&saved);
        savedList = ResizableChildRect(first, kResizableIdList);
        savedOK = ResizableChildRect(first, IDOK);
        first.DestroyWindow();
    }
    // The name given to EnableSaveRestore serves as the profile section, with the rectangle as one
    // entry in it.
    CString stored = DlgTestApp().GetProfileString(u"Select Box", u"WindowPlacement");
    EXPECT_FALSE(stored.IsEmpty());

    // A new object with the same name: whatever it knows of the first dialog's rectangle can only
    // come from the profile.
    CAnchoredDialog second;
    second.EnableSaveRestore(u"Select Box", TRUE);
    ASSERT_TRUE(second.Create(kResizableDialog, nullptr));
    second.ShowWindow(SW_SHOW);
    CRect restored;
    second.GetWindowRect(&restored);
    EXPECT_EQ(restored, saved) << restored.left << "," << restored.top << "," << restored.right << ","
                               << restored.bottom << " saved " << saved.left << "," << saved.top << "," << saved.right
                               << "," << saved.bottom;
    // The controls follow the restored size.
    EXPECT_EQ(ResizableChildRect(second, kResizableIdList), savedList);
    EXPECT_EQ(ResizableChildRect(second, IDOK), savedOK);
    second.DestroyWindow();
}

TEST_F(ResizableFixture, ADamagedPlacementLeavesTheTemplateSize)
{
    // The third part is not a number, so the entry cannot be read as a rectangle.
    DlgTestApp().WriteProfileString(u"Damaged Box", u"WindowPlacement", u"10,20,x");
    CAnchoredDialog dlg;
    ASSERT_TRUE(dlg.Create(kResizableDialog, nullptr));
    CRect before;
    dlg.GetWindowRect(&before);
    // EnableSaveRestore was not called, so the load is made by hand and its result can be checked:
    // FALSE, with the size left as it was.
    EXPECT_FALSE(dlg.LoadWindowRect(u"Damaged Box", TRUE));
    CRect after;
    dlg.GetWindowRect(&after);
    EXPECT_EQ(after.Size(), before.Size());
    dlg.DestroyWindow();
}

} // namespace
