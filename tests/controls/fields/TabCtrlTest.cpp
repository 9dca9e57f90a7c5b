/*
 * Tests a tab control that owns the showing, hiding and placing of one page per tab. Pages are
 * either windows made by the caller or dialogs made from a template, and both are found by index
 * or by an id that need not be unique. The tests add pages, switch between them in code or by a
 * real click, and remove them, checking visibility, selection, focus and the hooks called. The
 * hooks are recorded as text by a derived class, and tests clear that record after the set-up so
 * that only the step under test is compared.
 */
#include "controls/TabCtrlSSL.h"
#include "controls/TabPageSSL.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kTabId = 1200;
// A dialog template rather than a window: the control makes the page from it.
constexpr UINT kPaneTemplate = 2326;

// Records the hooks it is called with.
class CHookedTabs : public CTabCtrlSSL
{
public:
    // Each entry reads "hook index/id", for example "activated 1/20", so one comparison covers the
    // hook, its arguments and the order.
    std::vector<std::string> m_calls;

protected:
    BOOL OnPageAdded(int nIndex, int nPageID) override
    {
        m_calls.push_back("added " + std::to_string(nIndex) + "/" + std::to_string(nPageID));
        return TRUE;
    }
    void OnPageActivated(int nIndex, int nPageID) override
    {
        m_calls.push_back("activated " + std::to_string(nIndex) + "/" + std::to_string(nPageID));
    }
    void OnPageDeactivated(int nIndex, int nPageID) override
    {
        m_calls.push_back("deactivated " + std::to_string(nIndex) + "/" + std::to_string(nPageID));
    }
    void OnPageRemoved(int nIndex, int nPageID) override
    {
        m_calls.push_back("removed " + std::to_string(nIndex) + "/" + std::to_string(nPageID));
    }
};

// A page the caller makes: a plain child window with three edits.
struct CallerPage
{
    CWnd window;
    CEdit edits[3];
    bool Make(CWnd* pParent)
    {
        // Made without WS_VISIBLE, so when a page turns out to be visible it was the tab control
        // that showed it.
        if (!window.CreateEx(0, nullptr, _T(""), WS_CHILD, CRect(0, 0, 100, 100), pParent, 0))
            return false;
        // The edits are 20 pixels high and 25 apart, with tops at 5, 30 and 55 and ids 100 to 102.
        for (int i = 0; i < 3; ++i)
            if (!edits[i].Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5 + 25 * i, 90, 25 + 25 * i), &window,
                                 100 + i))
                return false;
        return true;
    }
};

class Tabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make(40, 40, 500, 400));
        ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 310), &parent, kTabId));
        for (auto& page : pages)
            ASSERT_TRUE(page.Make(&parent));
    }

    // Reads the page's own style bit, so the answer does not depend on whether its parents are
    // visible. An index without a page counts as not visible.
    bool Visible(int nIndex) { return tabs.GetPage(nIndex) && (tabs.GetPage(nIndex)->GetStyle() & WS_VISIBLE); }

    CFieldsParent parent;
    CHookedTabs tabs;
    CallerPage pages[3];
};

TEST_F(Tabs, TheFirstPageShowsAtOnceAndTheOthersWhenSelected)
{
    EXPECT_EQ(tabs.AddPage(_T("Units"), 10, &pages[0].window), 0);
    EXPECT_EQ(tabs.AddPage(_T("Folders"), 20, &pages[1].window), 1);
    EXPECT_EQ(tabs.AddPage(_T("Pane"), 30, kPaneTemplate), 2);
    EXPECT_EQ(tabs.GetPageCount(), 3);
    EXPECT_TRUE(Visible(0));
    EXPECT_FALSE(Visible(1));
    EXPECT_FALSE(Visible(2));
    EXPECT_EQ(tabs.GetPage(1), &pages[1].window);
    EXPECT_TRUE(tabs.GetPage(2)->IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_EQ(tabs.GetPage(3), nullptr);

    // The page lies below the headers, 4 pixels in.
    CRect header;
    tabs.GetItemRect(0, &header);
    CRect page;
    pages[0].window.GetWindowRect(&page);
    tabs.ScreenToClient(&page);
    // The control is 400 by 300, so the right and bottom edges lie at 396 and 296; only the top
    // depends on the height of the header.
    EXPECT_EQ(page, CRect(4, header.Height() + 4, 400 - 4, 300 - 4));

    tabs.m_calls.clear();
    EXPECT_TRUE(tabs.ActivatePage(2));
    EXPECT_TRUE(Visible(2));
    EXPECT_FALSE(Visible(0));
    EXPECT_EQ(tabs.GetActivePageIndex(), 2);
    EXPECT_TRUE(tabs.m_calls.empty()) << "no hooks on this path";
    // Activating the page that is already active succeeds, while an index one past the last fails.
    EXPECT_TRUE(tabs.ActivatePage(2));
    EXPECT_FALSE(tabs.ActivatePage(3));
}

TEST_F(Tabs, TitlesAndIdsAnswerForTheirTabsOnly)
{
    tabs.AddPage(_T("Units"), 10, &pages[0].window);
    // The same id as the first page on purpose, to see which of the two a search finds.
    tabs.AddPage(_T("Folders"), 10, &pages[1].window);
    CString strTitle;
    EXPECT_TRUE(tabs.GetPageTitle(1, strTitle));
    EXPECT_EQ(strTitle, CString(_T("Folders")));
    EXPECT_TRUE(tabs.SetPageTitle(1, _T("Map Folder")));
    EXPECT_TRUE(tabs.GetPageTitle(1, strTitle));
    EXPECT_EQ(strTitle, CString(_T("Map Folder")));
    EXPECT_FALSE(tabs.GetPageTitle(2, strTitle));
    EXPECT_FALSE(tabs.SetPageTitle(2, _T("x")));

    EXPECT_EQ(tabs.FindPageById(10), 0) << "the lower of two";
    EXPECT_EQ(tabs.FindPageById(99), -1);
    // Returns the id it replaces, so -1 is left to mean that there is no such tab.
    EXPECT_EQ(tabs.SetPageId(1, 20), 10);
    EXPECT_EQ(tabs.GetPageId(1), 20);
    EXPECT_EQ(tabs.FindPageById(20), 1);
    EXPECT_EQ(tabs.SetPageId(2, 5), -1);
    EXPECT_EQ(tabs.GetPageId(2), -1);
}

TEST_F(Tabs, RemovingTheSelectedTabSelectsANeighbourFirst)
{
    struct Case
    {
        int selected;
        int removed;
        int selectedAfter; // among the tabs that are left
    };
    const Case cases[] = {
        {2, 2, 1}, // the last of three: count - 2
        {0, 0, 0}, // the first: the next, which then moves up
        {1, 0, 0}, // another than the selected one keeps the selection on its page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        CHookedTabs local;
        // A fresh control for every case, with another id because the fixture's own tab control
        // already uses kTabId under the same parent.
        ASSERT_TRUE(local.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 310), &parent, kTabId + 1));
        CallerPage own[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(own[i].Make(&parent));
            local.AddPage(_T("Page"), 10 + i, &own[i].window);
        }
        local.ActivatePage(c.selected);
        // Removing the selected first or last of three selects the middle page.
        const CWnd* pKept = local.GetPage(c.selected == c.removed ? 1 : c.selected);
        // The page to be kept was looked up before the removal because indexes shift: in the third
        // case it sits at 1 before and at 0 after.
        local.m_calls.clear();
        EXPECT_TRUE(local.RemovePage(c.removed));
        // The hook gets the index and id the page had before it went, for example "removed 2/12"
        // in the first case, and comes before any other hook.
        EXPECT_EQ(local.m_calls.front(), "removed " + std::to_string(c.removed) + "/" + std::to_string(10 + c.removed));
        EXPECT_EQ(local.GetPageCount(), 2);
        EXPECT_EQ(local.GetActivePageIndex(), c.selectedAfter);
        EXPECT_EQ(local.GetPage(local.GetActivePageIndex()), pKept);
        // The caller's page is still the caller's object; only its window is gone.
        EXPECT_EQ(own[c.removed].window.GetSafeHwnd(), nullptr);
        local.DestroyWindow();
    }
}

TEST_F(Tabs, RemovingTheOnlyTabLeavesNoSelection)
{
    tabs.AddPage(_T("Pane"), 30, kPaneTemplate);
    // There is one tab, so index 1 is out of range and must leave it in place.
    EXPECT_FALSE(tabs.RemovePage(1));
    EXPECT_TRUE(tabs.RemovePage(0));
    EXPECT_EQ(tabs.GetPageCount(), 0);
    EXPECT_EQ(tabs.GetActivePageIndex(), -1);
    EXPECT_EQ(tabs.GetPage(0), nullptr);
}

TEST_F(Tabs, AClickOnATabCallsTheHooksOfTheOldThenTheNewPage)
{
    tabs.AddPage(_T("Units"), 10, &pages[0].window);
    tabs.AddPage(_T("Folders"), 20, &pages[1].window);
    tabs.m_calls.clear();
    CRect header;
    tabs.GetItemRect(1, &header);
    // The click is made at a screen position, as a user would make it. Unlike ActivatePage, this
    // path calls the hooks.
    tabs.ClientToScreen(&header);
    ClickAt(header.CenterPoint().x, header.CenterPoint().y);
    EXPECT_EQ(tabs.m_calls, (std::vector<std::string>{"deactivated 0/10", "activated 1/20"}));
    EXPECT_TRUE(Visible(1));
    EXPECT_FALSE(Visible(0));
}

TEST_F(Tabs, APageGetsBackTheFocusItHadWhenItWasLeft)
{
    tabs.AddPage(_T("Units"), 10, &pages[0].window);
    tabs.AddPage(_T("Folders"), 20, &pages[1].window);
    // The last edit rather than the first, so that a control which merely focused the first field
    // of a page could not pass.
    pages[0].edits[2].SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &pages[0].edits[2]);
    tabs.ActivatePage(1);
    pages[1].edits[1].SetFocus();
    tabs.ActivatePage(0);
    EXPECT_EQ(CWnd::GetFocus(), &pages[0].edits[2]);
    tabs.ActivatePage(1);
    EXPECT_EQ(CWnd::GetFocus(), &pages[1].edits[1]);
}

TEST_F(Tabs, APagesCommandsReachTheDialogAndEnterClosesNothing)
{
    tabs.AddPage(_T("Pane"), 30, kPaneTemplate);
    CWnd* pPage = tabs.GetPage(0);
    ASSERT_NE(pPage, nullptr);
    // Drops what the parent heard while the page was being made, so exactly one forwarded command
    // can be expected.
    parent.m_messages.clear();
    pPage->SendMessage(WM_COMMAND, MAKEWPARAM(1234, BN_CLICKED), 0);
    ASSERT_EQ(parent.m_messages.size(), 1u);
    EXPECT_EQ(parent.m_messages[0].wParam, static_cast<WPARAM>(MAKEWPARAM(1234, BN_CLICKED)));

    // A dialog's default handling of these two ids would end it, and for a dialog used as a page
    // that means being hidden; hence both the window and its visibility are checked.
    pPage->SendMessage(WM_COMMAND, IDOK, 0);
    pPage->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_NE(pPage->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(Visible(0));
}

} // namespace
