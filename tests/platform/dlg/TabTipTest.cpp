/*
 * Checks a tab control and a tooltip control inside a dialog that counts the notices it receives.
 * The fixture creates the dialog modeless before each test, and the tests call the controls
 * directly. The counters tell which calls come back to the parent: a tool with callback text makes
 * it ask, while a selection made by code stays silent.
 */
#include "afx/AfxCtrlList.h"
#include "afx/AfxCtrlTab.h"
#include "afx/AfxDialog.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

enum : UINT
{
    kTabDialog = 61040,
    kIdTabs = 1501,
    // Also stands in the message map as the sender of TTN_NEEDTEXT, so OnNeedText answers for this
    // tool only.
    kTipTool = 5,
};

const res::DialogControl kTabTipControls[] = {
    {u"SysTabControl32", u"", kIdTabs, 7, 7, 200, 100, WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 215, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
};

const res::DialogTemplate kTabTipTemplates[] = {
    {kTabDialog, u"Tabs", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 272, 120,
     kTabTipControls, std::size(kTabTipControls)},
};

class CTipParent : public CDialog
{
public:
    int m_nAsked = 0;
    int m_nSelChange = 0;

protected:
    afx_msg void OnNeedText(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* pInfo = reinterpret_cast<NMTTDISPINFO*>(pNMHDR);
        ++m_nAsked;
        CString text;
        // idFrom carries the tool's id, so the text for kTipTool is "tip 5".
        text.Format(_T("tip %d"), static_cast<int>(pInfo->hdr.idFrom));
        // The extra character is the terminating null. "tip 5" takes 6 characters, well within the
        // 80 of szText.
        std::copy_n(text.GetString(), text.GetLength() + 1, pInfo->szText);
        *pResult = 0;
    }
    afx_msg void OnSelChange(NMHDR*, LRESULT* pResult)
    {
        ++m_nSelChange;
        *pResult = 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipParent, CDialog)
    ON_NOTIFY(TTN_NEEDTEXT, kTipTool, OnNeedText)
    ON_NOTIFY(TCN_SELCHANGE, kIdTabs, OnSelChange)
END_MESSAGE_MAP()

class TabTipFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kTabTipTemplates, std::size(kTabTipTemplates));
        ASSERT_TRUE(m_dlg.Create(kTabDialog, nullptr));
        m_dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    CTipParent m_dlg;
};

TEST_F(TabTipFixture, TabsKeepTheirTextsAndDataAndChangeQuietlyFromCode)
{
    auto* pTabs = static_cast<CTabCtrl*>(m_dlg.GetDlgItem(kIdTabs));
    ASSERT_TRUE(pTabs->IsKindOf(RUNTIME_CLASS(CTabCtrl)));
    EXPECT_EQ(pTabs->InsertItem(0, u"General"), 0);
    EXPECT_EQ(pTabs->InsertItem(1, u"Units"), 1);
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPTSTR>(u"Folders");
    item.lParam = 99;
    // Inserting at 1 pushes Units to index 2, so the order is now General, Folders, Units.
    EXPECT_EQ(pTabs->InsertItem(1, &item), 1);
    EXPECT_EQ(pTabs->GetItemCount(), 3);

    TCHAR buffer[32] = {};
    TCITEM read{};
    read.mask = TCIF_TEXT | TCIF_PARAM;
    read.pszText = buffer;
    // GetItem writes into the caller's buffer, so it has to be told the size.
    read.cchTextMax = 32;
    ASSERT_TRUE(pTabs->GetItem(1, &read));
    EXPECT_EQ(CString(buffer), u"Folders");
    EXPECT_EQ(read.lParam, 99);

    int changes = m_dlg.m_nSelChange;
    // Returns the former selection: 0, because the first tab inserted became the selected one.
    EXPECT_EQ(pTabs->SetCurSel(2), 0);
    EXPECT_EQ(pTabs->GetCurSel(), 2);
    EXPECT_EQ(m_dlg.m_nSelChange, changes);

    // The page area lies inside the control, below the tabs, and converts back.
    CRect whole;
    pTabs->GetClientRect(&whole);
    CRect page = whole;
    pTabs->AdjustRect(FALSE, &page);
    CRect tab;
    ASSERT_TRUE(pTabs->GetItemRect(0, &tab));
    // The page area may overlap the tab's lower edge by up to 2 pixels.
    EXPECT_GE(page.top, tab.bottom - 2);
    EXPECT_LT(page.Width(), whole.Width());
    pTabs->AdjustRect(TRUE, &page);
    EXPECT_EQ(page, whole);
}

TEST_F(TabTipFixture, ToolTipsAskForTheirTextOnlyOverTheirTool)
{
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&m_dlg));
    CRect area(10, 10, 60, 40);
    // The callback value stores no text; each time it is needed the tool asks the dialog. The area
    // is in the dialog's client coordinates.
    ASSERT_TRUE(tips.AddTool(&m_dlg, LPSTR_TEXTCALLBACK, &area, kTipTool));
    // Without a rectangle or an id the tool is the button's whole window, and later calls name it
    // by that window alone.
    ASSERT_TRUE(tips.AddTool(m_dlg.GetDlgItem(IDOK), u"Closes the box"));
    EXPECT_EQ(tips.GetToolCount(), 2);

    CString text;
    tips.GetText(text, &m_dlg, kTipTool);
    EXPECT_EQ(text, u"tip 5");
    tips.GetText(text, m_dlg.GetDlgItem(IDOK));
    EXPECT_EQ(text, u"Closes the box");
    tips.UpdateTipText(u"Saves and closes", m_dlg.GetDlgItem(IDOK));
    tips.GetText(text, m_dlg.GetDlgItem(IDOK));
    EXPECT_EQ(text, u"Saves and closes");

    // GetText has already made the dialog answer once, so the count is compared with its value
    // here and not with 0.
    int asked = m_dlg.m_nAsked;
    MSG msg{};
    msg.hwnd = m_dlg.GetSafeHwnd();
    msg.message = WM_MOUSEMOVE;
    // (100, 100) lies outside the area of 10 to 60 by 10 to 40, so nothing is asked; (20, 20) lies
    // inside and must cause exactly one request.
    msg.lParam = MAKELPARAM(100, 100);
    tips.RelayEvent(&msg);
    EXPECT_EQ(m_dlg.m_nAsked, asked);
    msg.lParam = MAKELPARAM(20, 20);
    tips.RelayEvent(&msg);
    EXPECT_EQ(m_dlg.m_nAsked, asked + 1);
    // Moving within the same tool shows the same tip without asking again.
    msg.lParam = MAKELPARAM(25, 22);
    tips.RelayEvent(&msg);
    EXPECT_EQ(m_dlg.m_nAsked, asked + 1);

    // Returns the former width, where -1 means that none was set; the next call gets back the 300.
    EXPECT_EQ(tips.SetMaxTipWidth(300), -1);
    EXPECT_EQ(tips.SetMaxTipWidth(200), 300);
    tips.DestroyWindow();
}

} // namespace
