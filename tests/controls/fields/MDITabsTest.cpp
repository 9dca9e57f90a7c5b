/*
 * Exercises the MDI tab strip on a real frame window: child windows are opened, renamed, closed
 * and activated, and the strip is then compared with them. The fixture makes a new frame for each
 * test, and its helpers add children, read the tab titles back through the control and find points
 * on tabs. The strip follows the frame's children when Update is called, so the tests call it
 * after opening, renaming or closing a window and before they read the tabs. User actions are
 * imitated by sending messages, and pending events are processed before their outcome is checked.
 */
#include "controls/MDITabs.h"
#include "afx/AfxWndIcon.h"
#include "common/TestSupport.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A child's view that answers the strip's menu question with the menu it is given.
class CMenuView : public CWnd
{
public:
    // Borrowed: whoever sets it must keep the menu alive as long as the view may be asked. While
    // it is null the view offers no menu of its own, and the strip falls back to the system menu.
    HMENU m_hAnswer = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CMDITabs::WM_GETTABSYSMENU)
            return reinterpret_cast<LRESULT>(m_hAnswer);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // It goes with its child window.
    void PostNcDestroy() override { delete this; }
};

// Records the menus it is asked to show and chooses m_nChoice.
class CRecordingTabs : public CMDITabs
{
public:
    // One entry for each menu shown, holding its command ids in menu order, so an empty outer
    // vector means that no menu was opened.
    std::vector<std::vector<UINT>> m_menus;
    UINT m_nChoice = 0;

protected:
    // Takes the place of real menu tracking, which would wait for a user. The ids are copied out
    // because the menu need not outlive the call.
    UINT TrackTabMenu(CMenu& menu, CPoint) override
    {
        std::vector<UINT> ids;
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
            ids.push_back(menu.GetMenuItemID(i));
        m_menus.push_back(ids);
        return m_nChoice;
    }
};

// 16 x 16 pixels of an image of the list.
std::vector<COLORREF> Pixels(CImageList& list, int nImage)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(16, 16, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    // An unusual background colour shows through the transparent parts of the image, so two
    // results are equal only if their masks agree as well as their colours.
    dc.FillSolidRect(0, 0, 16, 16, RGB(1, 2, 3));
    list.Draw(&dc, nImage, CPoint(0, 0), ILD_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(dc.GetPixel(x, y));
    // The bitmap must be out of the device context before its destructor can delete it.
    dc.SelectObject(pOld);
    return pixels;
}

// Sends the icon through an image list of its own, so it is drawn by the same path as an image of
// the strip and the two pixel lists can be compared directly.
std::vector<COLORREF> IconPixels(HICON hIcon)
{
    CImageList list;
    list.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
    list.Add(hIcon);
    return Pixels(list, 0);
}

class MDITabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        // On the heap because a frame window deletes its own object when its window is destroyed;
        // TearDown therefore destroys the window and deletes nothing.
        m_pFrame = new CMDIFrameWnd;
        ASSERT_TRUE(m_pFrame->Create(nullptr, _T("Tabs"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        m_pFrame->ShowWindow(SW_SHOW);
        AfxTestProcessEvents();
    }
    void TearDown() override
    {
        if (m_pFrame && m_pFrame->GetSafeHwnd())
            m_pFrame->DestroyWindow();
        AfxTestProcessEvents();
    }

    // Adds a child with a view and makes it the active one. Views are appended in the order of
    // opening, so m_views[0] belongs to the first window opened. Returns null if the frame window
    // cannot be made.
    CMDIChildWnd* Open(const CString& strTitle, HICON hIcon = nullptr)
    {
        auto* pChild = new CMDIChildWnd;
        if (!pChild->LoadFrame(0, WS_CHILD | WS_OVERLAPPEDWINDOW, m_pFrame))
            return nullptr;
        pChild->SetWindowText(strTitle);
        if (hIcon)
            ::SetClassLongPtr(pChild->GetSafeHwnd(), GCLP_HICONSM, reinterpret_cast<LONG_PTR>(hIcon));
        auto* pView = new CMenuView;
        // AFX_IDW_PANE_FIRST is the id under which a frame's main view is found.
        pView->CreateEx(0, _T("Static"), _T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), pChild,
                        AFX_IDW_PANE_FIRST);
        m_views.push_back(pView);
        pChild->ActivateFrame(SW_SHOW);
        AfxTestProcessEvents();
        return pChild;
    }

    // The buffer of 300 is longer than the 255 characters a title is cut to, so a cut seen in the
    // result was made by the strip and not by this reading.
    static std::vector<std::string> Titles(CMDITabs& tabs)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < tabs.GetItemCount(); ++i) {
            TCHAR szText[300] = {};
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = szText;
            item.cchTextMax = 300;
            tabs.GetItem(i, &item);
            titles.push_back(AfxStringToUtf8(szText));
        }
        return titles;
    }

    // In screen coordinates, which is what WM_CONTEXTMENU carries.
    static CPoint TabCentre(CMDITabs& tabs, int nTab)
    {
        CRect rect;
        tabs.GetItemRect(nTab, &rect);
        CPoint point = rect.CenterPoint();
        tabs.ClientToScreen(&point);
        return point;
    }

    CMDIFrameWnd* m_pFrame = nullptr;
    // Not owned: each view deletes itself with its window, so an entry may be used only while its
    // child is open.
    std::vector<CMenuView*> m_views;
};

TEST_F(MDITabs, FromTwoWindowsOnTheStripShowsATabPerChildWithTheActiveOneSelected)
{
    CMDITabs tabs;
    ASSERT_TRUE(tabs.Create(m_pFrame, CMDITabs::MT_HIDEWLT2VIEWS));
    Open(_T("Alps"));
    // One window gets its tab, but the strip stays hidden until there are two.
    tabs.Update();
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"Alps"}));
    EXPECT_FALSE(tabs.IsWindowVisible());

    CMDIChildWnd* pCoast = Open(_T("Coast"));
    tabs.Update();
    AfxTestProcessEvents();
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"Alps", "Coast"}));
    EXPECT_TRUE(tabs.IsWindowVisible());
    EXPECT_GT(tabs.GetStripHeight(), 2);
    ASSERT_EQ(m_pFrame->MDIGetActive(), pCoast);
    EXPECT_EQ(tabs.GetCurSel(), 1);

    // A renamed window keeps its tab; a title longer than 255 characters is cut there.
    pCoast->SetWindowText(CString(_T('c'), 300));
    tabs.Update();
    ASSERT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(Titles(tabs)[1], std::string(255, 'c'));
}

TEST_F(MDITabs, ClosingAWindowTakesExactlyItsTabAndItsImage)
{
    const HICON hFirst = ::LoadIcon(nullptr, IDI_ERROR);
    const HICON hSecond = ::LoadIcon(nullptr, IDI_INFORMATION);
    // Without this the last comparison would prove nothing, since two icons that look alike would
    // also pass with the wrong image left behind.
    ASSERT_NE(IconPixels(hFirst), IconPixels(hSecond));
    CMDITabs tabs;
    ASSERT_TRUE(tabs.Create(m_pFrame, CMDITabs::MT_TOP | CMDITabs::MT_IMAGES));
    CMDIChildWnd* pFirst = Open(_T("First"), hFirst);
    Open(_T("Second"), hSecond);
    tabs.Update();
    ASSERT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.GetTabImages().GetImageCount(), 2);

    // Closing the first window moves the second one down to tab 0 and image 0, so both a wrong
    // image removed and an image index left at 1 would show up below.
    pFirst->MDIDestroy();
    AfxTestProcessEvents();
    tabs.Update();
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"Second"}));
    ASSERT_EQ(tabs.GetTabImages().GetImageCount(), 1);
    TCITEM item{};
    item.mask = TCIF_IMAGE;
    ASSERT_TRUE(tabs.GetItem(0, &item));
    ASSERT_EQ(item.iImage, 0);
    EXPECT_EQ(Pixels(tabs.GetTabImages(), 0), IconPixels(hSecond));
}

TEST_F(MDITabs, ATabBringsItsWindowToTheTopAndADoubleClickMaximisesIt)
{
    CMDITabs tabs;
    ASSERT_TRUE(tabs.Create(m_pFrame, 0));
    CMDIChildWnd* pFirst = Open(_T("First"));
    Open(_T("Second"));
    tabs.Update();
    // Selecting a tab in code sends no TCN_SELCHANGE, so the notification a click would cause is
    // built and sent to the frame by hand.
    tabs.SetCurSel(0);
    NMHDR hdr{tabs.GetSafeHwnd(), CMDITabs::kControlId, TCN_SELCHANGE};
    m_pFrame->SendMessage(WM_NOTIFY, CMDITabs::kControlId, reinterpret_cast<LPARAM>(&hdr));
    AfxTestProcessEvents();
    // Starts as TRUE so that the FALSE expected below must have been written by the call.
    BOOL bMaximized = TRUE;
    EXPECT_EQ(m_pFrame->MDIGetActive(&bMaximized), pFirst);
    EXPECT_FALSE(bMaximized);

    tabs.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->MDIGetActive(&bMaximized), pFirst);
    EXPECT_TRUE(bMaximized);
}

TEST_F(MDITabs, TheRightButtonOpensTheViewsMenuOrTheSystemMenuOnATabOnly)
{
    CRecordingTabs tabs;
    ASSERT_TRUE(tabs.Create(m_pFrame, 0));
    Open(_T("First"));
    const HWND hSecond = Open(_T("Second"))->GetSafeHwnd();
    tabs.Update();
    AfxTestProcessEvents();

    CRect last;
    tabs.GetItemRect(1, &last);
    // Twenty pixels to the right of the last tab: at the height of the tabs but on none of them.
    CPoint beside(last.right + 20, last.CenterPoint().y);
    tabs.ClientToScreen(&beside);
    tabs.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tabs.GetSafeHwnd()), MAKELPARAM(beside.x, beside.y));
    EXPECT_TRUE(tabs.m_menus.empty());

    CMenu own;
    own.CreatePopupMenu();
    own.AppendMenu(MF_STRING, 4711, _T("Own"));
    m_views[0]->m_hAnswer = own.GetSafeHmenu();
    const CPoint first = TabCentre(tabs, 0);
    tabs.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tabs.GetSafeHwnd()), MAKELPARAM(first.x, first.y));
    ASSERT_EQ(tabs.m_menus.size(), 1u);
    EXPECT_EQ(tabs.m_menus[0], (std::vector<UINT>{4711}));
    // The right click also selects the tab it hits; before it the second window, opened last, was
    // the active one.
    EXPECT_EQ(tabs.GetCurSel(), 0);

    // The second view still answers null, so its tab shows the system menu, and the choice made
    // there must close that window.
    tabs.m_nChoice = SC_CLOSE;
    const CPoint second = TabCentre(tabs, 1);
    tabs.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tabs.GetSafeHwnd()), MAKELPARAM(second.x, second.y));
    ASSERT_EQ(tabs.m_menus.size(), 2u);
    EXPECT_NE(std::find(tabs.m_menus[1].begin(), tabs.m_menus[1].end(), UINT(SC_CLOSE)), tabs.m_menus[1].end());
    AfxTestProcessEvents();
    // Looks only among the windows that have a permanent object, so null means the child's object
    // has let go of its handle.
    EXPECT_EQ(CWnd::FromHandlePermanent(hSecond), nullptr);
    tabs.Update();
    EXPECT_EQ(Titles(tabs), (std::vector<std::string>{"First"}));
}

} // namespace
