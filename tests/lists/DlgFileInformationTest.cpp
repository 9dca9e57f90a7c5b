// The File Information dialog on a real file information: what it shows, what OK and Cancel
// write back, its limits, its Go buttons and its links pane.
#include "lists/DlgFileInformation.h"
#include "common/DialogScript.h"
#include "common/ObjectDoubles.h"
#include "common/TestSupport.h"
#include "geodesy/TimeUtils.h"
#include "lists/EditDialogs.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A function-level static shared by the application class and the tests. It lasts for the whole
// run, so it has to be cleared before a test reads it.
std::vector<CString>& ShownBoxes()
{
    static std::vector<CString> boxes;
    return boxes;
}

// Records each message text and answers OK without showing a box, which would otherwise wait for a
// user and stop the run.
class CBoxRecordingApp : public CSolvantricApp
{
public:
    CBoxRecordingApp() { SetRegistryKey(u"Solvantric"); }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        ShownBoxes().push_back(CString(lpszPrompt));
        return IDOK;
    }
};

// The application is created at the first call and kept for the rest of the run; later calls only
// make it current again and forget the recorded messages.
void UseTestApp()
{
    static std::unique_ptr<CSolvantricApp> app = std::make_unique<CBoxRecordingApp>();
    g_pApp = app.get();
    ShownBoxes().clear();
}

// The real dialog with one addition: it starts the waiting script once it is initialised.
class CScriptedFileInformation : public CDlgFileInformation
{
public:
    using CDlgFileInformation::CDlgFileInformation;

protected:
    BOOL OnInitDialog() override
    {
        // The base class goes first, so the script finds the controls already created and filled.
        // Its result is returned unchanged, because it decides where the focus goes.
        const BOOL result = CDlgFileInformation::OnInitDialog();
        StartDialogScript(*this);
        return result;
    }
};

// Edit Link answers: the href typed, or Cancel when there is none.
class CLinkAnswers : public CEditDialogPresenter
{
public:
    // Installs itself on construction and keeps the presenter it replaces, which the destructor
    // puts back. Declaring one as a local variable therefore limits it to that test, and nested
    // ones unwind in reverse order.
    CLinkAnswers() : m_pPrevious(SetEditDialogPresenter(this)) {}
    ~CLinkAnswers() override { SetEditDialogPresenter(m_pPrevious); }
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDCANCEL; }
    INT_PTR ShowEditTrack(CDlgEditTrack&) override { return IDCANCEL; }
    INT_PTR ShowEditLink(CDlgEditLink& dialog) override
    {
        // Each answer is used once, so the number of answers decides how many links can be added
        // before further requests are cancelled.
        if (answers.empty())
            return IDCANCEL;
        // Writes to the dialog's link before returning IDOK, since the dialog itself is not shown
        // and nothing else fills the address in.
        dialog.m_pLink->m_strHref = answers.front();
        answers.erase(answers.begin());
        return IDOK;
    }
    std::vector<CString> answers;

private:
    CEditDialogPresenter* m_pPrevious;
};

CString Text(CWnd& dlg, int nId)
{
    CString text;
    dlg.GetDlgItem(nId)->GetWindowText(text);
    return text;
}

void Type(CWnd& dlg, int nId, const CString& text)
{
    dlg.GetDlgItem(nId)->SetWindowText(text);
}

// Sends the click to the parent and not to the button, so the handler has run when the call
// returns. A disabled button would be handled too, so a test that cares about that state must read
// it separately.
void Press(CWnd& dlg, int nId)
{
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), LPARAM(dlg.GetDlgItem(nId)->GetSafeHwnd()));
}

// Finds the pane by its Add button, 1722, which is a child of the pane and not of the dialog.
// GetDlgItem looks at direct children only, hence the walk; null means that no child has the
// button.
CWnd* LinksPane(CWnd& dlg)
{
    for (CWnd* pChild = dlg.GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
        if (pChild->GetDlgItem(1722))
            return pChild;
    return nullptr;
}

class DlgFileInformationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTestApp();
        info.m_strName = _T("Trip");
        info.m_strDescription = _T("Two days\r\nin the hills");
        info.m_strKeywords = _T("hiking");
        info.m_strBaseUrl = _T("https://example.org/trips/");
        info.m_strAuthorName = _T("Ann");
        info.m_strAuthorEmail = _T("ann@example.org");
        info.m_authorLink.m_strText = _T("Ann's site");
        info.m_authorLink.m_strHref = _T("https://ann.example.org");
        info.m_strCopyrightAuthor = _T("Ann");
        info.m_nCopyrightYear = 2019;
        info.m_strLicense = _T("https://example.org/licence");
        info.m_bUseDocStyle = true;
    }

    // Stores the script before the dialog exists, because OnInitDialog starts it during DoModal.
    // The dialog is new at each call but works on the same info, so one test can run it several
    // times.
    INT_PTR Run(DialogScript script)
    {
        SetDialogScript(std::move(script));
        CScriptedFileInformation dlg(&info, nullptr);
        return dlg.DoModal();
    }

    CFileInfo info;
    // Collects the opened addresses in its links list, in order, for the tests to compare.
    CRecordingShell shell;
};

TEST_F(DlgFileInformationTest, OpensWithTheFieldsAndOkWithoutChangesKeepsThemAll)
{
    // Only the creation time is set. The modification time is left alone, and its field, 1810, is
    // expected to be empty.
    info.m_dTime = 1500000000.0;
    CString strCreated;
    // The expected text comes from the same formatter, so the test does not depend on the local
    // time zone or date format.
    FormatDateTime(strCreated, info.m_dTime, true);
    std::vector<std::pair<int, CString>> shown;
    // Both flags start as true, the opposite of what is expected, so a script that did not run
    // would make the test fail.
    bool bOverrideVisible = true;
    bool bStylesheetVisible = true;
    CString strTitle;
    EXPECT_EQ(Run([&](CWnd& dlg) {
                  dlg.GetWindowText(strTitle);
                  // The ids must keep the order of the expected list below, because the two
                  // vectors are compared element by element.
                  for (int nId : {1524, 1368, 1692, 1197, 1194, 1192, 1200, 1196, 1352, 1358, 1354, 1811, 1810})
                      shown.push_back({nId, Text(dlg, nId)});
                  bOverrideVisible = dlg.GetDlgItem(1522)->IsWindowVisible();
                  bStylesheetVisible = dlg.GetDlgItem(2156)->IsWindowVisible();
                  Press(dlg, IDOK);
              }),
              IDOK);
    const std::vector<std::pair<int, CString>> expected = {
        {1524, _T("Trip")},
        {1368, _T("Two days\r\nin the hills")},
        {1692, _T("hiking")},
        {1197, _T("https://example.org/trips/")},
        {1194, _T("Ann")},
        {1192, _T("ann@example.org")},
        {1200, _T("Ann's site")},
        {1196, _T("https://ann.example.org")},
        {1352, _T("Ann")},
        {1358, _T("2019")},
        {1354, _T("https://example.org/licence")},
        {1811, strCreated},
        {1810, _T("")}, // no modification time
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(strTitle, _T("File Information"));
    // Without this check, an empty text from the formatter would match an empty field and the
    // comparison above would prove nothing.
    EXPECT_FALSE(strCreated.IsEmpty());
    EXPECT_FALSE(bOverrideVisible);
    EXPECT_FALSE(bStylesheetVisible);
    EXPECT_EQ(info.m_strName, _T("Trip"));
    EXPECT_EQ(info.m_strDescription, _T("Two days\r\nin the hills"));
    EXPECT_EQ(info.m_authorLink.m_strHref, _T("https://ann.example.org"));
    EXPECT_EQ(info.m_nCopyrightYear, 2019);
    EXPECT_TRUE(info.m_bUseDocStyle);
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(DlgFileInformationTest, OkWritesTheEditsBackAndCancelWritesNothing)
{
    // The same edits serve both runs. Cancel comes first, so the OK run still starts from the
    // original values.
    const auto edit = [](CWnd& dlg) {
        Type(dlg, 1524, _T("Renamed"));
        Type(dlg, 1196, _T("https://new.example.org"));
        Type(dlg, 1200, _T("New site"));
        Type(dlg, 1358, _T("2024"));
    };
    EXPECT_EQ(Run([&](CWnd& dlg) {
                  edit(dlg);
                  Press(dlg, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(info.m_strName, _T("Trip"));
    EXPECT_EQ(info.m_nCopyrightYear, 2019);

    EXPECT_EQ(Run([&](CWnd& dlg) {
                  edit(dlg);
                  Press(dlg, IDOK);
              }),
              IDOK);
    EXPECT_EQ(info.m_strName, _T("Renamed"));
    EXPECT_EQ(info.m_authorLink.m_strHref, _T("https://new.example.org"));
    EXPECT_EQ(info.m_authorLink.m_strText, _T("New site"));
    EXPECT_EQ(info.m_nCopyrightYear, 2024);
    EXPECT_EQ(info.m_strBaseUrl, _T("https://example.org/trips/"));
}

TEST_F(DlgFileInformationTest, TextsOverTheirLimitsKeepTheDialogOpen)
{
    struct Case
    {
        int nId;
        int nLength;
        const char16_t* message;
    };
    // Each length is one character over its limit: 4001 against 4000 for the description and 256
    // against 255 for the name.
    const Case cases[] = {
        {1368, 4001, u"Enter no more than 4000 characters."},
        {1524, 256, u"Enter no more than 255 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nId);
        ShownBoxes().clear();
        bool bStillOpen = false;
        EXPECT_EQ(Run([&](CWnd& dlg) {
                      // Typing is limited; a pasted or programmatic text is not.
                      dlg.GetDlgItem(c.nId)->SendMessage(EM_LIMITTEXT, 0, 0);
                      Type(dlg, c.nId, CString(_T('x'), c.nLength));
                      Press(dlg, IDOK);
                      bStillOpen = dlg.IsWindowVisible() != FALSE;
                      // The refused OK leaves the modal loop running, so the script has to cancel
                      // to end it. That is why the run returns IDCANCEL.
                      Press(dlg, IDCANCEL);
                  }),
                  IDCANCEL);
        EXPECT_TRUE(bStillOpen);
        ASSERT_FALSE(ShownBoxes().empty());
        EXPECT_NE(ShownBoxes().front().Find(c.message), -1) << AfxStringToUtf8(ShownBoxes().front());
        EXPECT_EQ(info.m_strName, _T("Trip"));
    }
}

TEST_F(DlgFileInformationTest, GoButtonsOpenTheUrlAsTyped)
{
    Run([&](CWnd& dlg) {
        // The stored author link is not empty, so the empty address recorded for this button shows
        // that it reads the box and not the file information.
        Type(dlg, 1196, _T(""));
        Press(dlg, 1198);
        Type(dlg, 1354, _T("https://typed.example.org/licence"));
        Press(dlg, 1356);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(shell.links, (std::vector<std::string>{"", "https://typed.example.org/licence"}));
    EXPECT_EQ(info.m_strLicense, _T("https://example.org/licence"));
}

TEST_F(DlgFileInformationTest, TheLinksPaneAddsALinkThatOkHandsBackAndViewsASingleLink)
{
    CLinkAnswers answers;
    // One answer for two Add presses: the first takes it, the second finds the list empty and is
    // cancelled. The count of one link below depends on this.
    answers.answers = {_T("https://first.example.org")};
    bool bViewAtFirst = true;
    bool bViewAfterAdd = false;
    Run([&](CWnd& dlg) {
        CWnd* pPane = LinksPane(dlg);
        ASSERT_NE(pPane, nullptr);
        // View is disabled while there are no links and becomes enabled after the add. With a
        // single link, pressing it opens that link directly.
        bViewAtFirst = pPane->GetDlgItem(1726)->IsWindowEnabled() != FALSE;
        Press(*pPane, 1722); // Add with an href
        Press(*pPane, 1722); // Add cancelled: nothing is added
        bViewAfterAdd = pPane->GetDlgItem(1726)->IsWindowEnabled() != FALSE;
        Press(*pPane, 1726);
        Press(dlg, IDOK);
    });
    EXPECT_FALSE(bViewAtFirst);
    EXPECT_TRUE(bViewAfterAdd);
    ASSERT_EQ(info.m_links.GetCount(), 1);
    EXPECT_EQ(info.m_links.GetHead()->m_strHref, _T("https://first.example.org"));
    EXPECT_EQ(shell.links, (std::vector<std::string>{"https://first.example.org"}));
}

// Timer callback that plays the user for a dialog that runs no script. Until the File Information
// dialog is the active window it does nothing and waits for the next tick.
void EndActiveDialogWithOk(HWND hWnd, UINT, UINT_PTR idEvent, DWORD)
{
    CWnd* pActive = CWnd::GetActiveWindow();
    auto* pDialog = dynamic_cast<CDlgFileInformation*>(pActive);
    if (!pDialog)
        return;
    // Stops the timer before pressing OK, so that no further tick acts on a dialog that is already
    // closing.
    CWnd::FromHandle(hWnd)->KillTimer(idEvent);
    Type(*pDialog, 1524, _T("From the command"));
    Press(*pDialog, IDOK);
}

TEST_F(DlgFileInformationTest, WithoutAPresenterTheCallingFormShowsTheRealDialog)
{
    // With no presenter installed, the calling form has to open the real dialog. The previous
    // presenter is kept and put back at the end for the tests that follow.
    CEditDialogPresenter* pPrevious = SetEditDialogPresenter(nullptr);
    // A tiny window that is never shown and only owns the timer. Its ticks are delivered by the
    // message loop that runs inside DoModal.
    CWnd helper;
    ASSERT_TRUE(helper.CreateEx(0, _T("Static"), _T(""), WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    // Started before DoModal, which blocks until the dialog closes; nothing after that call could
    // end it.
    helper.SetTimer(1, 10, EndActiveDialogWithOk);
    CDlgEditFileInfo dialog(&info, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(info.m_strName, _T("From the command"));
    helper.DestroyWindow();
    SetEditDialogPresenter(pPrevious);
}

} // namespace
