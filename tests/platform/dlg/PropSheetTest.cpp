/*
 * Runs property sheets modally and drives them from inside their own message loop. A page starts a
 * short timer when it is first activated or initialised, and the timer handler runs the test's
 * lambda, which types into the edit box, switches pages or presses the sheet's buttons and so ends
 * DoModal. After that the test reads counters and values from the page objects, which outlive
 * their windows. The fixture registers the page templates before each test, since the pages are
 * constructed from template ids alone.
 */
#include "afx/AfxPropSheet.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

enum : UINT
{
    kPageUnits = 61030,
    kPageFolder = 61031,
    // Both page templates give their edit box this id, so the page object decides which box is
    // meant.
    kIdValue = 1401,
    kCaptionString = 57344, // "Quorvel"
};

const res::DialogControl kUnitsControls[] = {
    {u"Edit", u"", kIdValue, 7, 7, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
};
const res::DialogControl kFolderControls[] = {
    {u"Edit", u"", kIdValue, 7, 7, 150, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
};

const res::DialogTemplate kPropSheetTemplates[] = {
    {kPageUnits, u"Units", DS_CONTROL | WS_CHILD | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 200, 100, kUnitsControls,
     std::size(kUnitsControls)},
    {kPageFolder, u"Map Folder", DS_CONTROL | WS_CHILD | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 220, 80, kFolderControls,
     std::size(kFolderControls)},
};

class CCountingPage : public CPropertyPage
{
public:
    CCountingPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(nIDTemplate, nIDCaption) {}

    // No test types 3, so a page still holding it shows that its exchange never ran.
    int m_value = 3;
    int m_nSetActive = 0;
    int m_nKillActive = 0;
    int m_nOK = 0;
    // Runs once, from the timer after the first activation; while it is empty no timer is started.
    std::function<void(CCountingPage&)> m_onFirstActive;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, kIdValue, m_value);
        // Has to follow DDX_Text, because it checks the m_value just read from the box. The prompt
        // on failure names these two bounds.
        DDV_MinMaxInt(pDX, m_value, 0, 100);
    }
    BOOL OnSetActive() override
    {
        ++m_nSetActive;
        BOOL result = CPropertyPage::OnSetActive();
        // The script waits for a timer because it may switch pages or press buttons, which must
        // not happen while the sheet is still activating this page. The count was raised above, so
        // 1 means the first activation and a later return to the page does not start the script
        // again.
        if (m_nSetActive == 1 && m_onFirstActive)
            SetTimer(1, 10, nullptr);
        return result;
    }
    BOOL OnKillActive() override
    {
        ++m_nKillActive;
        return CPropertyPage::OnKillActive();
    }
    void OnOK() override
    {
        ++m_nOK;
        CPropertyPage::OnOK();
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        // Makes the timer fire once; left running, it could enter the script again whenever the
        // script handles messages.
        KillTimer(nIDEvent);
        m_onFirstActive(*this);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingPage, CPropertyPage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class SheetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kPropSheetTemplates, std::size(kPropSheetTemplates));
        // The prompt list outlives a single test, and leftovers would upset the count of two
        // expected further down.
        DlgTestPrompts().clear();
    }
};

TEST_F(SheetFixture, PagesTakeTheirTitlesFromTheCaptionIdOrTheTemplate)
{
    // A caption id sets the title from the string table and turns on PSP_USETITLE; the 0 below
    // leaves the template's caption as the title.
    CCountingPage named(kPageUnits, kCaptionString);
    CCountingPage plain(kPageFolder, 0);
    EXPECT_EQ(named.GetTitle(), u"Quorvel");
    EXPECT_TRUE(named.m_psp.dwFlags & PSP_USETITLE);
    EXPECT_EQ(plain.GetTitle(), u"Map Folder");
}

TEST_F(SheetFixture, OkRunsTheExchangeOfEveryPageThatWasShown)
{
    CCountingPage units(kPageUnits, 0);
    CCountingPage folder(kPageFolder, 0);
    // Shares the folder template but is never activated, so neither its exchange nor its OnOK
    // runs.
    CCountingPage never(kPageFolder, 0);
    CPropertySheet sheet(kCaptionString);
    // Set before DoModal builds the sheet; the script then finds no Apply button.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&units);
    sheet.AddPage(&folder);
    sheet.AddPage(&never);
    units.m_onFirstActive = [&](CCountingPage& page) {
        EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
        page.SetDlgItemText(kIdValue, u"42");
        // Leaving the first page runs its exchange, and entering the second creates the window
        // that the SetDlgItemText on folder needs.
        ASSERT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        folder.SetDlgItemText(kIdValue, u"17");
        sheet.PressButton(PSBTN_OK);
    };
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(units.m_value, 42);
    EXPECT_EQ(folder.m_value, 17);
    EXPECT_EQ(never.m_value, 3);
    EXPECT_EQ(never.m_nSetActive, 0);
    EXPECT_EQ(units.m_nOK, 1);
    EXPECT_EQ(folder.m_nOK, 1);
    EXPECT_EQ(never.m_nOK, 0);
    // The windows are gone once DoModal returns, which is why results are read from members and
    // not from controls.
    EXPECT_EQ(units.GetSafeHwnd(), nullptr);
    EXPECT_EQ(sheet.GetSafeHwnd(), nullptr);
}

TEST_F(SheetFixture, APageWithBadInputKeepsTheFocusAndTheSheetOpen)
{
    CCountingPage units(kPageUnits, 0);
    CCountingPage folder(kPageFolder, 0);
    CPropertySheet sheet(u"Preferences");
    sheet.AddPage(&units);
    sheet.AddPage(&folder);
    int stayed = -1;
    units.m_onFirstActive = [&](CCountingPage& page) {
        // 500 is above the limit of 100, so the page switch and the OK press each fail in the
        // exchange and each raise a prompt, two in all.
        page.SetDlgItemText(kIdValue, u"500");
        EXPECT_FALSE(sheet.SetActivePage(1));
        sheet.PressButton(PSBTN_OK);
        stayed = sheet.GetActiveIndex();
        EXPECT_EQ(DlgTestPrompts().size(), 2u);
        // Cancel ends the sheet without the exchange.
        sheet.PressButton(PSBTN_CANCEL);
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(stayed, 0);
    // The number was stored before its range check failed, as the framework does it.
    EXPECT_EQ(units.m_value, 500);
    EXPECT_EQ(units.m_nOK, 0);
    EXPECT_EQ(folder.m_nSetActive, 0);
    ASSERT_FALSE(DlgTestPrompts().empty());
    EXPECT_EQ(DlgTestPrompts()[0], u"Please enter an integer between 0 and 100.");
}

TEST_F(SheetFixture, EscapeCancelsAndReturnAppliesFromInsideAPage)
{
    struct Case
    {
        UINT vk;
        INT_PTR result;
    };
    // Each key ends its sheet, so each gets a fresh page and sheet. Escape must leave the OnOK
    // count at 0, Return must raise it to 1.
    for (Case c : {Case{VK_ESCAPE, IDCANCEL}, Case{VK_RETURN, IDOK}}) {
        CCountingPage units(kPageUnits, 0);
        CPropertySheet sheet(u"Preferences");
        sheet.AddPage(&units);
        units.m_onFirstActive = [&](CCountingPage& page) {
            MSG msg{};
            // The key is addressed to the edit box, so the translation has to find the sheet from
            // a control inside the page.
            msg.hwnd = page.GetDlgItem(kIdValue)->GetSafeHwnd();
            msg.message = WM_KEYDOWN;
            msg.wParam = c.vk;
            // TRUE means the key was used up and would not be dispatched to the edit box.
            EXPECT_TRUE(AfxGetThread()->PreTranslateMessage(&msg));
        };
        EXPECT_EQ(sheet.DoModal(), c.result);
        EXPECT_EQ(units.m_nOK, c.result == IDOK ? 1 : 0);
    }
}

} // namespace

#include "resizable/ResizablePage.h"

namespace {

// Starts its script from OnInitDialog instead of the first activation. The script is called
// without a check for empty, so it must be set before the sheet opens.
class CStretchingPage : public CResizablePage
{
public:
    CStretchingPage() : CResizablePage(kPageUnits) {}
    CRect m_before, m_after;
    std::function<void(CStretchingPage&)> m_script;

protected:
    BOOL OnInitDialog() override
    {
        // The left edge holds to the left and the right edge to the right, both at the top: the
        // width follows the page, the height stays.
        AddAnchor(kIdValue, TOP_LEFT, TOP_RIGHT);
        BOOL result = CResizablePage::OnInitDialog();
        SetTimer(1, 10, nullptr);
        return result;
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        KillTimer(nIDEvent);
        m_script(*this);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStretchingPage, CResizablePage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CRect ValueRect(CWnd& page)
{
    CRect rc;
    page.GetDlgItem(kIdValue)->GetWindowRect(&rc);
    // In client coordinates the result does not depend on where the sheet stands on the screen.
    page.ScreenToClient(&rc);
    return rc;
}

TEST_F(SheetFixture, AResizablePageStretchesItsAnchoredControlsWithTheSheet)
{
    CStretchingPage page;
    CPropertySheet sheet(u"Preferences");
    sheet.AddPage(&page);
    page.m_script = [&](CStretchingPage& p) {
        p.m_before = ValueRect(p);
        CRect rc;
        sheet.GetWindowRect(&rc);
        sheet.SetWindowPos(nullptr, 0, 0, rc.Width() + 90, rc.Height() + 30, SWP_NOMOVE | SWP_NOZORDER);
        p.m_after = ValueRect(p);
        sheet.PressButton(PSBTN_CANCEL);
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(page.m_after.TopLeft(), page.m_before.TopLeft());
    // The sheet grew by 90, so up to 10 pixels may be lost on the way from the sheet to the
    // control.
    EXPECT_GE(page.m_after.Width(), page.m_before.Width() + 80);
    EXPECT_EQ(page.m_after.Height(), page.m_before.Height());
}

} // namespace
