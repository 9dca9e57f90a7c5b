/*
 * Runs property pages built from an in-memory dialog template, inside a sheet or on their own, and
 * checks their naming, data exchange, help, exception reports and command trace. RunSheet puts a
 * page in a sheet and hands it a script; activating the page starts that script on a timer, and
 * the script works the controls and presses a sheet button to end DoModal. The results are then
 * read from the page's members, the shared records and the application's message log. CAlonePage
 * replaces the activation step for a page that has no sheet.
 */
#include "controls/choosers/ChoosersTestSupport.h"
#include "foundation/MessageLog.h"
#include "res/DialogTemplates.h"
#include "shell/SolvantricPropertyPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

constexpr UINT kPageTemplate = 61090;
// The ampersand and the part after the tab are there to be stripped: the page's name has to come
// out as "Delete Note".
constexpr UINT kDeleteNoteId = 4767; // "&Delete Note\tDelete"
constexpr UINT kCaptionId = 57344;
constexpr int kIdValue = 1401;
constexpr int kIdThrow = 1402;

const res::DialogControl kControls[] = {
    {u"Edit", u"", kIdValue, 7, 7, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Button", u"Throw", kIdThrow, 7, 28, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};
const res::DialogTemplate kTemplates[] = {
    {kPageTemplate, u"Page", DS_CONTROL | WS_CHILD | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 200, 100, kControls,
     std::size(kControls)},
};

class CTestPage : public CSolvantricPropertyPage
{
public:
    CTestPage(CString strHelpPage, CString strReason = CString())
        : CSolvantricPropertyPage(kPageTemplate, kDeleteNoteId, strHelpPage)
    {
        m_strHelpReason = strReason;
    }

    // Shown in the edit control at the start, and still expected after a cancelled run.
    int m_value = 3;
    bool m_bThrowOnChange = false;
    std::function<void(CTestPage&)> m_script;
    // Points to the sheet local to RunSheet, so it may be used only while that sheet's DoModal
    // runs.
    CPropertySheet* m_pSheet = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CSolvantricPropertyPage::DoDataExchange(pDX);
        // Works in both directions: it fills the edit from m_value when the page opens and reads
        // it back when the page's data is saved.
        DDX_Text(pDX, kIdValue, m_value);
    }
    BOOL OnSetActive() override
    {
        const BOOL result = CSolvantricPropertyPage::OnSetActive();
        // Activation is the moment the sheet has the page up, so the script can reach both. The
        // deadline ends the sheet, not the page, because the sheet owns the modal loop.
        if (m_script)
            RunScriptOn(
                *this, [this] { m_script(*this); }, [this] { m_pSheet->EndDialog(IDCANCEL); });
        return result;
    }
    afx_msg void OnChange()
    {
        if (m_bThrowOnChange)
            AfxThrowNotSupportedException();
    }
    afx_msg void OnThrow() { AfxThrowNotSupportedException(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPage, CSolvantricPropertyPage)
    ON_EN_CHANGE(kIdValue, OnChange)
    ON_BN_CLICKED(kIdThrow, OnThrow)
END_MESSAGE_MAP()

INT_PTR RunSheet(CTestPage& page, std::function<void(CTestPage&)> script)
{
    // The sheet lives only for this call, while the page belongs to the caller, who can read its
    // values afterwards.
    CSolvantricPropertySheet sheet(kCaptionId);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&page);
    // Sheet pointer and script must be set before DoModal, since OnSetActive uses them as soon as
    // the page comes up.
    page.m_pSheet = &sheet;
    page.m_script = std::move(script);
    return sheet.DoModal();
}

class PropertyPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChoosersApp();
        res::AddDialogTemplates(kTemplates, std::size(kTemplates));
    }
};

TEST_F(PropertyPageTest, ThePageIsNamedAndRecordedAndAppliesOnOkOnly)
{
    CTestPage page(_T("dlg-units-of-measure.asp"));
    // GetName drops the ampersand and everything from the tab on, while GetTitle keeps the raw
    // resource text. The window caption checked in the script uses the stripped form.
    EXPECT_EQ(page.GetName(), CString(u"Delete Note"));
    EXPECT_EQ(page.GetTitle(), CString(u"&Delete Note\tDelete"));
    EXPECT_EQ(RunSheet(page,
                       [](CTestPage& p) {
                           CString title;
                           p.GetWindowText(title);
                           EXPECT_EQ(title, CString(u"Delete Note"));
                           p.SetDlgItemText(kIdValue, _T("42"));
                           p.m_pSheet->PressButton(PSBTN_OK);
                       }),
              IDOK);
    // The typed 42 reaches the member only because OK ran the data exchange; the cancelled page
    // below keeps its 3 although 17 was typed.
    EXPECT_EQ(page.m_value, 42);
    // The trace holds the dialog's name without its spaces.
    EXPECT_NE(g_pApp->GetMessageLog().GetLastCommands().Find(u" DDeleteNote"), -1);
    CString help;
    ASSERT_TRUE(g_pApp->GetMessageLog().GetLastCommandHelpMenu(1, help));
    EXPECT_EQ(help, CString(u"Learn more about the Delete Note dialog"));

    CTestPage cancelled(_T("dlg-units-of-measure.asp"));
    EXPECT_EQ(RunSheet(cancelled,
                       [](CTestPage& p) {
                           p.SetDlgItemText(kIdValue, _T("17"));
                           p.m_pSheet->PressButton(PSBTN_CANCEL);
                       }),
              IDCANCEL);
    EXPECT_EQ(cancelled.m_value, 3);
}

TEST_F(PropertyPageTest, FOneTheQuestionMarkAndCommandHelpOpenTheSameAddress)
{
    // Covers a page without a reason, a reason that is appended as a query with its space encoded
    // as %20, and a page that already has a query, where the reason is left out.
    const struct
    {
        const char16_t* page;
        const char16_t* reason;
        const char16_t* opened;
    } cases[] = {
        {u"dlg-units-of-measure.asp", u"", u"dlg-units-of-measure.asp"},
        {u"dlg-units-of-measure.asp", u"north up", u"dlg-units-of-measure.asp?type=dlg&reason=north%20up"},
        {u"geocaching.asp?type=dlg&anchor=geocaching-username", u"north",
         u"geocaching.asp?type=dlg&anchor=geocaching-username"},
    };
    for (const auto& c : cases) {
        // SetUp clears the records once per test, so each case has to start its own list.
        ChoosersRecorded().urls.clear();
        CTestPage page{CString(c.page), CString(c.reason)};
        RunSheet(page, [](CTestPage& p) {
            HELPINFO info{};
            info.cbSize = sizeof(info);
            p.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            p.SendMessage(WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
            p.SendMessage(WM_COMMANDHELP, 0, 0);
            p.m_pSheet->PressButton(PSBTN_CANCEL);
        });
        const CString expected = g_pApp->GetHelpPageAddress(CString(c.opened));
        // Three equal entries are expected, one for each of the three help messages sent.
        EXPECT_EQ(ChoosersRecorded().urls, (std::vector<CString>(3, expected))) << AfxStringToUtf8(CString(c.page));
    }
}

TEST_F(PropertyPageTest, AnExceptionInAMessageIsReportedUnlessAnEditReportsAChange)
{
    CTestPage page(_T("dlg-units-of-measure.asp"));
    page.m_bThrowOnChange = true;
    bool bStayedOpen = false;
    RunSheet(page, [&](CTestPage& p) {
        CWnd* pEdit = p.GetDlgItem(kIdValue);
        // SendMessage returning 0 shows that the exception did not leave the page's message
        // handling. A change notice from an edit is swallowed without a report, while the button
        // click below adds one.
        EXPECT_EQ(p.SendMessage(WM_COMMAND, MAKEWPARAM(kIdValue, EN_CHANGE), LPARAM(pEdit->GetSafeHwnd())), 0);
        EXPECT_TRUE(ChoosersRecorded().reports.empty());
        CWnd* pButton = p.GetDlgItem(kIdThrow);
        const WPARAM wParam = MAKEWPARAM(kIdThrow, BN_CLICKED);
        EXPECT_EQ(p.SendMessage(WM_COMMAND, wParam, LPARAM(pButton->GetSafeHwnd())), 0);
        // Read before Cancel is pressed, since the window is gone by the time RunSheet returns.
        bStayedOpen = p.GetSafeHwnd() != nullptr;
        p.m_pSheet->PressButton(PSBTN_CANCEL);
    });
    EXPECT_TRUE(bStayedOpen);
    ASSERT_EQ(ChoosersRecorded().reports.size(), 1u);
    CString expected;
    // The two numbers are the message and its wParam. BN_CLICKED is 0, so MAKEWPARAM(1402, 0) is
    // 1402 and the text ends in "273.1402".
    expected.Format(_T("An exception error occurred in the Delete Note dialog while processing message %d.%d."),
                    WM_COMMAND, int(MAKEWPARAM(kIdThrow, BN_CLICKED)));
    EXPECT_NE(ChoosersRecorded().reports[0].Find(expected), -1) << AfxStringToUtf8(ChoosersRecorded().reports[0]);
}

// Without a sheet nobody activates the page: its script starts from OnInitDialog.
class CAlonePage : public CTestPage
{
public:
    using CTestPage::CTestPage;
    int m_nEnd = IDOK;

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = CTestPage::OnInitDialog();
        // Here the page is the modal dialog itself, so both the script and the deadline end it
        // directly.
        RunScriptOn(
            *this, [this] { EndDialog(m_nEnd); }, [this] { EndDialog(IDABORT); });
        return result;
    }
};

TEST_F(PropertyPageTest, APageRunOnItsOwnRecordsHowItClosed)
{
    const struct
    {
        int end;
        const char16_t* trace;
    } cases[] = {{IDOK, u" dOK"}, {IDCANCEL, u" dCncl"}};
    for (const auto& c : cases) {
        CAlonePage page(_T("dlg-units-of-measure.asp"));
        page.m_nEnd = c.end;
        EXPECT_EQ(page.DoModal(), c.end);
        const CString& trace = g_pApp->GetMessageLog().GetLastCommands();
        // Only the end of the trace is compared: the application object outlives a single case and
        // the log may still hold earlier entries.
        const CString expected(c.trace);
        EXPECT_EQ(trace.Right(expected.GetLength()), expected) << AfxStringToUtf8(trace);
    }
}

} // namespace
