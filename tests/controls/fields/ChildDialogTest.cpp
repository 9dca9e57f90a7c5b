/*
 * Tests where a child dialog lands when it is created at a placeholder control or at a point, and
 * how it notifies its parent. The fixture makes a parent with a 30 x 10 static as placeholder, and
 * each test then creates the pane and compares rectangles in the parent's client coordinates. The
 * pane's size comes from its dialog template, so expected sizes are computed from its client area
 * and not written as constants.
 */
#include "controls/RHGenericChildDialog.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPlaceholderId = 1500;
constexpr UINT kPaneTemplate = 2326;
constexpr UINT kEdited = WM_APP + 17;

class CPane : public CRHGenericChildDialog
{
public:
    UINT GetTemplateId() override { return kPaneTemplate; }
};

// Notes the wParam of each kEdited message before passing it on, so the base class still sees all
// traffic.
class CPaneParent : public CFieldsParent
{
public:
    std::vector<WPARAM> m_edited;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kEdited)
            m_edited.push_back(wParam);
        return CFieldsParent::WindowProc(message, wParam, lParam);
    }
};

class ChildDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make(40, 40, 600, 400));
        ASSERT_TRUE(placeholder.Create(_T(""), WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, CRect(30, 40, 60, 50), &parent,
                                       kPlaceholderId));
    }

    // GetWindowRect gives screen coordinates; converting them makes the result independent of
    // where the parent stands.
    CRect InParent(CWnd& wnd)
    {
        CRect rect;
        wnd.GetWindowRect(&rect);
        parent.ScreenToClient(&rect);
        return rect;
    }

    // Members are destroyed in reverse order: the pane and the placeholder go before their parent.
    CPaneParent parent;
    CStatic placeholder;
    CPane pane;
};

TEST_F(ChildDialog, TheChildSitsInsideItsMarginsAndThePlaceholderTakesItsSize)
{
    const RECT margins{5, 5, 5, 5};
    ASSERT_TRUE(pane.CreateAtPlaceholder(&parent, kPlaceholderId, 0, &margins));
    CRect client;
    pane.GetClientRect(&client);
    ASSERT_GT(client.Width(), 0);
    // The placeholder's corner (30, 40) plus margins of 5 gives (35, 45). The placeholder itself
    // grows to the child's size plus 5 on both sides, hence the 10 below.
    EXPECT_EQ(InParent(pane).TopLeft(), CPoint(35, 45));
    EXPECT_EQ(InParent(placeholder), CRect(30, 40, 30 + client.Width() + 10, 40 + client.Height() + 10));
    // The child must come directly after the placeholder in the z-order, which is also the order
    // in which a dialog tabs through its controls.
    EXPECT_EQ(placeholder.GetNextWindow(GW_HWNDNEXT), &pane);
}

TEST_F(ChildDialog, WithoutMarginsAndAfterAMoveThePlaceholderIsTheChild)
{
    ASSERT_TRUE(pane.CreateAtPlaceholder(&parent, kPlaceholderId, 0, nullptr));
    EXPECT_EQ(InParent(placeholder), InParent(pane));
    EXPECT_EQ(placeholder.GetNextWindow(GW_HWNDNEXT), &pane);

    // Both position and size change: the child has to follow to the new corner, and the 10 x 10
    // placeholder has to take the child's size again.
    placeholder.MoveWindow(100, 120, 10, 10);
    EXPECT_TRUE(pane.MoveToPlaceholder(&parent, kPlaceholderId));
    EXPECT_EQ(InParent(pane).TopLeft(), CPoint(100, 120));
    EXPECT_EQ(InParent(placeholder), InParent(pane));
    EXPECT_FALSE(pane.MoveToPlaceholder(&parent, kPlaceholderId + 1));
}

TEST_F(ChildDialog, AMissingPlaceholderMakesNoChild)
{
    EXPECT_FALSE(pane.CreateAtPlaceholder(&parent, kPlaceholderId + 1, 0, nullptr));
    EXPECT_EQ(pane.GetSafeHwnd(), nullptr);
}

TEST_F(ChildDialog, AtAPointTheChildKeepsItsTemplateSize)
{
    const POINT at{200, 10};
    const RECT margins{3, 4, 0, 0};
    ASSERT_TRUE(pane.CreateAtPoint(&parent, &at, 0, &margins));
    // Left and top margins shift the point: 200 + 3 and 10 + 4. The placeholder plays no part and
    // keeps its rectangle.
    EXPECT_EQ(InParent(pane).TopLeft(), CPoint(203, 14));
    EXPECT_EQ(InParent(placeholder), CRect(30, 40, 60, 50));
}

TEST_F(ChildDialog, NoticesToTheParentArePostedWithTheNotifyValue)
{
    // The 7 given here comes back as the wParam of the notice.
    ASSERT_TRUE(pane.CreateAtPlaceholder(&parent, kPlaceholderId, 7, nullptr));
    EXPECT_TRUE(pane.NotifyParent(kEdited, 0));
    EXPECT_TRUE(parent.m_edited.empty()) << "posted, not sent";
    // A posted message waits in the queue until messages are pumped.
    ASSERT_TRUE(PumpUntil([&] { return !parent.m_edited.empty(); }));
    EXPECT_EQ(parent.m_edited, std::vector<WPARAM>{7});
}

} // namespace
