/*
 * Runs the error report dialog modally under a script and checks what each button opens, returns
 * and stores. The fixture installs an app that records message boxes and a URL opener that records
 * addresses, so neither a box nor a browser appears. A test sets its script before DoModal, and
 * the script ends by sending a button command, which closes the dialog and lets DoModal return.
 * The last test asks for a report from a worker thread, where no dialog may answer.
 */
#include "foundation/DlgReportError.h"
#include "afx/AfxBrowser.h"
#include "afx/AfxDCWindow.h"
#include "afx/AfxWinApp.h"
#include "common/DialogScript.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// Shared by RecordUrl and the tests; SetUp empties it so that no test counts the pages of an
// earlier one.
std::vector<CString> g_opened;

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    g_opened.push_back(CString(lpszUrl));
    return TRUE;
}

class CScriptedReport : public CDlgReportError
{
public:
    using CDlgReportError::CDlgReportError;

protected:
    BOOL OnInitDialog() override
    {
        // The base class goes first, so that the script finds the dialog set up.
        const BOOL result = CDlgReportError::OnInitDialog();
        StartDialogScript(*this);
        return result;
    }
};

class CBoxRecordingApp : public CSolvantricApp
{
public:
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        // Answers at once instead of showing a box, which would wait for a user and stall the
        // test.
        boxes.push_back(CString(lpszPrompt));
        return IDOK;
    }
    std::vector<CString> boxes;
};

class ReportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, so one CWinApp is built at the first SetUp and serves the later tests as well.
        static CWinApp winApp(u"Report Dialog Tests");
        app.m_strVersionText = _T("Quorvel 1.0");
        app.m_strHelpBase = _T("https://help.example/quorvel");
        // The global points into the fixture, so TearDown has to clear it before the app member is
        // destroyed.
        g_pApp = &app;
        g_opened.clear();
        m_previous = AfxSetUrlOpener(RecordUrl);
    }
    void TearDown() override
    {
        AfxSetUrlOpener(m_previous);
        g_pApp = nullptr;
    }

    CBoxRecordingApp app;
    AFX_URL_OPENER m_previous = nullptr;
};

TEST_F(ReportDialogTest, OKOpensTheHelpQueryBeforeClosing)
{
    CString title, text;
    LONG style = 0;
    // Starts at a count the test can't produce, so the check for 0 fails if the script never runs.
    size_t openedBeforeClose = 99;
    CScriptedReport dlg(1045, _T("Something broke.\r\nClick Check for Solution."), _T("err-report.asp?code=7"),
                        nullptr);
    // The window exists only while DoModal runs, so the script copies out what the checks below
    // need and sends the closing command last.
    SetDialogScript([&](CWnd& w) {
        w.GetWindowText(title);
        w.GetDlgItem(1568)->GetWindowText(text);
        style = LONG(w.GetDlgItem(1568)->GetStyle());
        openedBeforeClose = g_opened.size();
        w.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(title, CString(u"An Error Occurred"));
    EXPECT_EQ(text, CString(u"Something broke.\r\nClick Check for Solution."));
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_EQ(openedBeforeClose, 0u);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], app.GetHelpPageAddress(_T("err-report.asp?code=7")));
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Last Error"), 0), 1045);
}

TEST_F(ReportDialogTest, WithoutTheMakersSiteOKOnlyCloses)
{
    // With both addresses empty, a relative page has no site to be opened on, while a full address
    // still opens: hence 0 and 1 in the table.
    app.m_strHelpBase.Empty();
    app.m_strWebSite.Empty();
    const struct
    {
        const char* page;
        size_t nOpened;
    } cases[] = {{"err-report.asp?code=7", 0}, {"https://elsewhere.example/page", 1}};
    for (const auto& c : cases) {
        g_opened.clear();
        CScriptedReport dlg(1045, _T("Something broke."), AfxUtf8ToString(c.page), nullptr);
        app.boxes.clear();
        SetDialogScript([&](CWnd& w) { w.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.page;
        EXPECT_EQ(g_opened.size(), c.nOpened) << c.page;
        EXPECT_TRUE(app.boxes.empty()) << c.page << ": no second box follows the report";
    }
}

TEST_F(ReportDialogTest, CancelClosesWithoutOpeningAnything)
{
    CScriptedReport dlg(2026, _T("Import failed."), _T("err-import.asp"), nullptr);
    SetDialogScript([](CWnd& w) { w.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(g_opened.empty());
    // The error number is stored even when the user cancels. It differs from the 1045 of the other
    // tests, so a value left by them can't pass for it.
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Last Error"), 0), 2026);
}

// A long report is shown whole: the window grows to hold its lines, and a report longer than
// the screen stays on it and scrolls.
TEST_F(ReportDialogTest, ALongReportIsShownWhole)
{
    // The two-line case has to stay ahead of the 400-line one, because it sets nShortHeight,
    // against which the tall window is compared.
    const struct
    {
        int nLines;
        bool bFits;
    } cases[] = {{2, true}, {14, true}, {400, false}};
    int nShortHeight = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nLines);
        CString strText;
        for (int i = 1; i <= c.nLines; ++i)
            strText.AppendFormat(_T("Line %d of the report.\r\n"), i);
        // Adds one line to those of the loop, so the case of 14 shows 15 lines; the height check
        // therefore uses nLines + 1.
        strText += _T("The last line.");
        CScriptedReport dlg(1045, strText, _T("err-report.asp"), nullptr);
        CRect window, text;
        int nLineHeight = 0;
        LONG style = 0;
        CString shown;
        SetDialogScript([&](CWnd& w) {
            w.GetWindowRect(&window);
            CWnd* pText = w.GetDlgItem(1568);
            pText->GetClientRect(&text);
            pText->GetWindowText(shown);
            style = LONG(pText->GetStyle());
            CClientDC dc(pText);
            // A new device context doesn't carry the control's font, so it is selected before
            // measuring and the old one is put back afterwards.
            CFont* pOld = dc.SelectObject(pText->GetFont());
            TEXTMETRIC metrics{};
            dc.GetTextMetrics(&metrics);
            dc.SelectObject(pOld);
            nLineHeight = metrics.tmHeight;
            w.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        dlg.DoModal();
        EXPECT_EQ(shown, strText);
        // A height of 0 would let the check for room pass with any window.
        ASSERT_GT(nLineHeight, 0);
        if (c.nLines == 2)
            nShortHeight = window.Height();
        if (c.bFits) {
            EXPECT_GE(text.Height(), (c.nLines + 1) * nLineHeight) << "every line has room";
        } else {
            EXPECT_LE(window.Height(), GetSystemMetrics(SM_CYSCREEN));
            EXPECT_GT(window.Height(), nShortHeight) << "as tall as the screen allows";
            EXPECT_TRUE(style & WS_VSCROLL) << "the rest scrolls";
        }
    }
}

TEST_F(ReportDialogTest, AReportOfAnotherThreadShowsNoWindow)
{
    // The presenter is shared state, so the one found here is kept and put back at the end.
    ErrorReportPresenter previous = SetErrorReportPresenter(nullptr);
    InstallErrorReportDialog();
    // Starts as true, so the false expected below can only come from the worker's call; the join
    // makes it safe to read.
    bool answered = true;
    std::thread worker([&] { answered = ShowErrorReport(_T("Worker failed."), _T("err-worker.asp")); });
    worker.join();
    SetErrorReportPresenter(previous);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(g_opened.empty());
}

} // namespace
