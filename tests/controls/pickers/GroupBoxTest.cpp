/*
 * Builds group boxes and edit controls side by side in one recording parent window, then checks
 * which of them are enabled after the box's check changes by code, by a click on its title or by
 * disabling the box. The fixture's Box and Control create siblings, so a control belongs to a box
 * by the position of its rectangle and not by parentage. Both return references to objects that
 * the fixture's vectors own until TearDown. The last test builds its own parent and covers a row
 * of owner-drawn buttons.
 */
#include "PickersTestSupport.h"
#include "controls/ButtonGroupCtl.h"
#include "controls/CheckableGroupBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GroupBox : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.Make(40, 40, 400, 300)); }
    // The boxes and controls go first, while the parent window that holds them still exists.
    void TearDown() override
    {
        boxes.clear();
        controls.clear();
        parent.DestroyWindow();
    }
    // The window is taken over before the title box is made, and the group number is set before
    // CreateTitleBox. The id must be new within the parent, because TakeOver finds the control
    // again by its id.
    CCheckableGroupBox& Box(UINT nID, const CRect& rect, UINT nTitleStyle, int nGroup = 0)
    {
        boxes.push_back(std::make_unique<CCheckableGroupBox>());
        CCheckableGroupBox& box = *boxes.back();
        EXPECT_TRUE(TakeOver(box, _T("Button"), _T("Use a proxy"), BS_GROUPBOX, rect, &parent, nID));
        box.SetGroupNumber(nGroup);
        box.CreateTitleBox(nTitleStyle);
        return box;
    }
    CWnd& Control(UINT nID, const CRect& rect)
    {
        auto pEdit = std::make_unique<CEdit>();
        EXPECT_TRUE(pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rect, &parent, nID));
        controls.push_back(std::move(pEdit));
        return *controls.back();
    }
    static void ClickTitle(CCheckableGroupBox& box)
    {
        box.GetDlgItem(CCheckableGroupBox::kTitleBoxId)->SendMessage(BM_CLICK);
    }

    CRecordingParent parent;
    std::vector<std::unique_ptr<CCheckableGroupBox>> boxes;
    std::vector<std::unique_ptr<CWnd>> controls;
};

// Windows from earlier rounds stay until TearDown, so the style is added to the ids to keep them
// apart: BS_GROUPBOX is 7 and gives 1007 and 1107. A check of -1 means that there is no title box,
// and SetCheck must then leave both the check and the contents alone.
TEST_F(GroupBox, WithoutATitleBoxThereIsNoCheck)
{
    for (UINT nStyle : {BS_PUSHBUTTON, BS_CHECKBOX, BS_GROUPBOX}) {
        SCOPED_TRACE(nStyle);
        CCheckableGroupBox& box = Box(1000 + nStyle, CRect(10, 10, 200, 120), nStyle);
        CWnd& inside = Control(1100 + nStyle, CRect(20, 40, 100, 60));
        EXPECT_EQ(box.GetCheck(), -1);
        EXPECT_EQ(box.SendMessage(BM_GETCHECK), -1);
        box.SetCheck(BST_UNCHECKED);
        EXPECT_EQ(box.GetCheck(), -1);
        EXPECT_TRUE(inside.IsWindowEnabled());
    }
}

TEST_F(GroupBox, TheTitleBoxEnablesWhatLiesInTheBox)
{
    CCheckableGroupBox& box = Box(1000, CRect(10, 10, 200, 120), BS_AUTOCHECKBOX);
    // Overlap is enough to follow the box: the partly inside control shares x 180 to 200 and y 100
    // to 120 with it. A control that encloses the box overlaps it too but must stay enabled.
    const struct
    {
        const char* name;
        CRect rect;
        bool follows;
    } cases[] = {
        {"inside", CRect(20, 40, 100, 60), true},
        {"partly inside", CRect(180, 100, 260, 140), true},
        {"outside", CRect(220, 150, 300, 170), false},
        {"covering the whole box", CRect(0, 0, 390, 290), false},
    };
    std::vector<CWnd*> windows;
    UINT nID = 1200;
    for (const auto& c : cases)
        windows.push_back(&Control(nID++, c.rect));
    // Starting and ending unchecked tests the change in both directions.
    for (int nCheck : {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}) {
        SCOPED_TRACE(nCheck);
        box.SetCheck(nCheck);
        EXPECT_EQ(box.GetCheck(), nCheck);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(windows[i]->IsWindowEnabled() != FALSE, !cases[i].follows || nCheck == BST_CHECKED);
        }
    }
}

TEST_F(GroupBox, AClickOnTheTitleTogglesAndReachesTheDialogAsTheBoxs)
{
    CCheckableGroupBox& box = Box(1000, CRect(10, 10, 200, 120), BS_AUTOCHECKBOX);
    CWnd& inside = Control(1200, CRect(20, 40, 100, 60));
    box.SetCheck(BST_UNCHECKED);
    // Drops what was recorded during the set-up, so that the codes compared below come from the
    // two clicks alone.
    parent.Clear();
    ClickTitle(box);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(inside.IsWindowEnabled());
    ClickTitle(box);
    EXPECT_FALSE(inside.IsWindowEnabled());
    EXPECT_EQ(parent.CommandCodes(1000), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
    EXPECT_TRUE(parent.CommandCodes(CCheckableGroupBox::kTitleBoxId).empty());
}

TEST_F(GroupBox, ANestedBoxKeepsItsOwnCheckWhenItsOuterBoxComesBack)
{
    CCheckableGroupBox& outer = Box(1000, CRect(10, 10, 300, 250), BS_AUTOCHECKBOX);
    CCheckableGroupBox& inner = Box(1001, CRect(20, 40, 200, 150), BS_AUTOCHECKBOX);
    // This control lies in both boxes, while shallow lies below the inner one (top 180 against
    // bottom 150) and so depends on the outer box alone.
    CWnd& deep = Control(1200, CRect(30, 70, 120, 90));
    CWnd& shallow = Control(1201, CRect(30, 180, 120, 200));
    inner.SetCheck(BST_UNCHECKED);
    outer.SetCheck(BST_UNCHECKED);
    EXPECT_FALSE(inner.IsWindowEnabled());
    EXPECT_FALSE(inner.GetDlgItem(CCheckableGroupBox::kTitleBoxId)->IsWindowEnabled());
    EXPECT_FALSE(deep.IsWindowEnabled());
    EXPECT_FALSE(shallow.IsWindowEnabled());
    // Bringing back the outer box enables the inner box itself, but deep stays disabled because
    // the inner check is still off. Enabling whatever lies in the outer rectangle would break
    // this.
    outer.SetCheck(BST_CHECKED);
    EXPECT_TRUE(inner.IsWindowEnabled());
    EXPECT_TRUE(shallow.IsWindowEnabled());
    EXPECT_FALSE(deep.IsWindowEnabled());
    inner.SetCheck(BST_CHECKED);
    EXPECT_TRUE(deep.IsWindowEnabled());
}

TEST_F(GroupBox, RadioBoxesOfOneGroupUncheckEachOther)
{
    CCheckableGroupBox& first = Box(1000, CRect(10, 10, 120, 100), BS_AUTORADIOBUTTON, 1);
    CCheckableGroupBox& second = Box(1001, CRect(130, 10, 240, 100), BS_AUTORADIOBUTTON, 1);
    CCheckableGroupBox& other = Box(1002, CRect(250, 10, 360, 100), BS_AUTORADIOBUTTON, 2);
    CWnd& inSecond = Control(1200, CRect(140, 40, 230, 60));
    // Both can be checked at once because their group numbers differ, 1 and 2. The click on first
    // must then clear second and leave other as it is.
    second.SetCheck(BST_CHECKED);
    other.SetCheck(BST_CHECKED);
    ASSERT_TRUE(inSecond.IsWindowEnabled());
    ClickTitle(first);
    EXPECT_EQ(first.GetCheck(), BST_CHECKED);
    EXPECT_EQ(second.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(inSecond.IsWindowEnabled());
    EXPECT_EQ(other.GetCheck(), BST_CHECKED);
}

TEST_F(GroupBox, DisablingTheBoxDisablesItsTitleAndContents)
{
    CCheckableGroupBox& box = Box(1000, CRect(10, 10, 200, 120), BS_AUTOCHECKBOX);
    CWnd& inside = Control(1200, CRect(20, 40, 100, 60));
    box.SetCheck(BST_CHECKED);
    box.EnableWindow(FALSE);
    EXPECT_FALSE(box.GetDlgItem(CCheckableGroupBox::kTitleBoxId)->IsWindowEnabled());
    EXPECT_FALSE(inside.IsWindowEnabled());
    // The contents come back because the box is still checked; disabling it did not clear the
    // check.
    box.EnableWindow(TRUE);
    EXPECT_TRUE(inside.IsWindowEnabled());
}

TEST(ButtonRow, FlatButtonsLineUpFromTheRightAndPassTheirClicksOn)
{
    CRecordingParent parent;
    ASSERT_TRUE(parent.Make(40, 40, 400, 100));
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 5, 0));
    CButtonGroupCtl row;
    // The buttons are added and the image list is set before the row has a window; the count after
    // the takeover shows that they were kept.
    for (int i = 0; i < 5; ++i)
        row.AddButton(5000 + i, i, _T("tip"));
    row.SetImageList(&images);
    ASSERT_TRUE(TakeOver(row, _T("Static"), _T(""), SS_LEFT, CRect(10, 10, 210, 40), &parent, 1700));
    ASSERT_EQ(row.GetButtonCount(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        CRect rect;
        row.GetButton(i)->GetWindowRect(&rect);
        row.ScreenToClient(&rect);
        // The row's client area is 200 by 30. Each button is 24 wide with a gap of 1, counted from
        // the right: button 0 spans x 175 to 199 and button 4 spans 75 to 99.
        EXPECT_EQ(rect, CRect(199 - 25 * i - 24, 1, 199 - 25 * i, 29));
        EXPECT_EQ(row.GetButton(i)->GetDlgCtrlID(), 5000 + i);
        EXPECT_EQ(row.GetButton(i)->GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    }
    parent.Clear();
    row.GetButton(2)->SendMessage(BM_CLICK);
    EXPECT_EQ(parent.CommandCodes(5002), (std::vector<UINT>{BN_CLICKED}));
    row.EnableButton(5003, FALSE);
    EXPECT_FALSE(row.GetButton(3)->IsWindowEnabled());
    EXPECT_TRUE(row.GetButton(2)->IsWindowEnabled());
    // An id that no button has must be tolerated; this passes as long as the call returns.
    row.EnableButton(4242, FALSE);
    row.DestroyWindow();
    EXPECT_EQ(row.GetButton(0)->GetSafeHwnd(), nullptr);
    parent.DestroyWindow();
}

} // namespace
