/*
 * Runs the generic prompt, question, error and message dialogs modally and checks what they show,
 * return, log and open as help. DoModal blocks, so a test first sets a script, and CScripted
 * starts it once the dialog is up; the script reads controls into locals and presses a button to
 * end the loop. The expectations on those locals come after DoModal, when the controls no longer
 * exist. Opened addresses and shown boxes land in lists shared by the tests, which SetUp empties.
 */
#include "controls/DlgGenericGetText.h"
#include "controls/DlgGenericMessage.h"
#include "controls/DlgMessages.h"
#include "controls/dialogs/DialogsTestSupport.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"

#include <gtest/gtest.h>

namespace {

constexpr int kAnyDialogName = 1045; // "An Error Occurred"
constexpr int kOther = 2026;         // "Import File"

class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_app = &DialogsTestApps(); }

    CString HelpAddress(const CString& page) const { return m_app->GetHelpPageAddress(page); }

    CSolvantricApp* m_app = nullptr;
};

// A plain dialog that throws from its buttons and its edit's change notification.
class CThrowingPrompt : public CDlgGenericGetText
{
public:
    using CDlgGenericGetText::CDlgGenericGetText;
    void SetReason(const CString& reason) { m_strHelpReason = reason; }

protected:
    // The low word is the control id for a button click as well as an edit change, so both throw
    // here before the base class sees them. IDOK and IDCANCEL pass through and still close the
    // dialog.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == 1578 || LOWORD(wParam) == 1576)
            AfxThrowInvalidArgException();
        return CDlgGenericGetText::OnCommand(wParam, lParam);
    }
};

TEST_F(DialogsTest, EveryHelpRequestOpensTheSameAddress)
{
    CString prompt = _T("Name?"), value;
    CScripted<CThrowingPrompt> dlg(kAnyDialogName, &prompt, &value, _T("map_legend.asp"), nullptr);
    SetDialogScript([](CWnd& w) {
        HELPINFO info{};
        // Four routes to help: the F1 message, the help command, the title bar's question mark and
        // the Help button. They are sent, not posted, so all four addresses are recorded before
        // Cancel.
        w.SendMessage(WM_HELP, 0, LPARAM(&info));
        w.SendMessage(WM_COMMANDHELP, 0, 0);
        w.SendMessage(WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        w.SendMessage(WM_COMMAND, ID_HELP, 0);
        PressButton(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const CString expected = HelpAddress(_T("map-legend.asp"));
    ASSERT_EQ(DialogsOpenedUrls().size(), 4u);
    for (const CString& url : DialogsOpenedUrls())
        EXPECT_EQ(url, expected);
}

TEST_F(DialogsTest, AReasonIsAddedOnlyToAPageWithoutAQuery)
{
    // The reason's space and ampersand must be escaped, as a bare & would start a new query
    // parameter. A page that already has a ? is opened unchanged and the reason is dropped.
    struct Case
    {
        const char16_t* page;
        const char16_t* reason;
        const char16_t* opened;
    } cases[] = {
        {u"dlg-send.asp", u"", u"dlg-send.asp"},
        {u"dlg-send.asp", u"No GPS&more", u"dlg-send.asp?type=dlg&reason=No%20GPS%26more"},
        {u"geocaching.asp?type=dlg&anchor=geocaching-settings", u"NoGPS",
         u"geocaching.asp?type=dlg&anchor=geocaching-settings"},
    };
    for (const Case& c : cases) {
        CString prompt, value;
        CScripted<CThrowingPrompt> dlg(kAnyDialogName, &prompt, &value, c.page, nullptr);
        dlg.SetReason(c.reason);
        // The list grows from case to case; without this the second case would find two addresses.
        DialogsOpenedUrls().clear();
        SetDialogScript([](CWnd& w) {
            w.SendMessage(WM_COMMANDHELP, 0, 0);
            PressButton(w, IDCANCEL);
        });
        dlg.DoModal();
        ASSERT_EQ(DialogsOpenedUrls().size(), 1u);
        EXPECT_EQ(DialogsOpenedUrls()[0], HelpAddress(c.opened));
    }
}

TEST_F(DialogsTest, AnExceptionInAMessageIsReportedUnlessFromAnEditChange)
{
    std::vector<CString> reports;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& message, const CString&) {
        reports.push_back(message);
        return false;
    });
    CString prompt, value;
    CScripted<CThrowingPrompt> dlg(kAnyDialogName, &prompt, &value, CString(), nullptr);
    BOOL stillOpen = FALSE;
    SetDialogScript([&](CWnd& w) {
        // OnCommand throws for the edit change too, but that exception must be swallowed without a
        // report.
        w.SendMessage(WM_COMMAND, MAKEWPARAM(1578, EN_CHANGE), 0);
        EXPECT_TRUE(reports.empty());
        w.SendMessage(WM_COMMAND, MAKEWPARAM(1576, BN_CLICKED), 0);
        stillOpen = IsWindow(w.GetSafeHwnd());
        PressButton(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Restored before the first ASSERT, whose early return would otherwise leave the presenter
    // referring to a vector that is gone.
    SetErrorReportPresenter(previous);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(reports.size(), 1u);
    // 273 is WM_COMMAND (0x0111) and 1576 the id that was sent; the dialog is named by the text of
    // its name string.
    EXPECT_NE(reports[0].Find(
                  u"An exception error occurred in the An Error Occurred dialog while processing message 273.0.1576."),
              -1);
}

TEST_F(DialogsTest, ClosingRecordsOKOrCancel)
{
    struct Case
    {
        int button;
        INT_PTR result;
        const char16_t* recorded;
    } cases[] = {{IDOK, IDOK, u" dOK"}, {IDCANCEL, IDCANCEL, u" dCncl"}};
    for (const Case& c : cases) {
        CString prompt, value;
        CScripted<CDlgGenericGetText> dlg(kOther, &prompt, &value, CString(), nullptr);
        SetDialogScript([&](CWnd& w) { PressButton(w, c.button); });
        EXPECT_EQ(dlg.DoModal(), c.result);
        const CString& trace = m_app->GetMessageLog().GetLastCommands();
        // The way of closing must be the very last entry. The entry for opening is the dialog's
        // name without its space: "Import File" gives DImportFile.
        EXPECT_EQ(trace.Right(CString(c.recorded).GetLength()), CString(c.recorded));
        EXPECT_NE(trace.Find(u" DImportFile"), -1);
    }
}

TEST_F(DialogsTest, TextPromptReturnsTheEditedTextOnlyAfterOK)
{
    CString prompt = _T("Your name:"), value = _T("Ann");
    CString shownTitle, shownValue;
    LRESULT limit = 0;
    {
        CScripted<CDlgGenericGetText> dlg(kOther, &prompt, &value, CString(), nullptr);
        SetDialogScript([&](CWnd& w) {
            w.GetWindowText(shownTitle);
            shownValue = ControlText(w, 1578);
            limit = w.GetDlgItem(1578)->SendMessage(EM_GETLIMITTEXT);
            SetControlText(w, 1578, _T("Bob"));
            PressButton(w, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(shownTitle, CString(u"Import File"));
    EXPECT_EQ(shownValue, CString(u"Ann"));
    EXPECT_EQ(limit, LRESULT(512));
    // Bob was in the edit when Cancel was pressed, yet value is still Ann: the caller's string is
    // written only on OK.
    EXPECT_EQ(value, CString(u"Ann"));

    CScripted<CDlgGenericGetText> dlg(kOther, &prompt, &value, CString(), nullptr);
    SetDialogScript([](CWnd& w) {
        SetControlText(w, 1578, _T("Bob"));
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(value, CString(u"Bob"));
    EXPECT_EQ(prompt, CString(u"Your name:"));
}

TEST_F(DialogsTest, NumberPromptKeepsTheDialogOpenOutsideItsBounds)
{
    int value = 30;
    CString prompt = _T("Days between checks:");
    CString shown;
    size_t boxesAfterRefusal = 0;
    bool openAfterRefusal = false;
    {
        CScripted<CDlgGenericGetNumber> dlg(kOther, &prompt, CString(), &value, 0, 365, nullptr);
        SetDialogScript([&](CWnd& w) {
            shown = ControlText(w, 1574);
            // 400 is above the limit of 365, so OK shows a box and the dialog stays. The recording
            // application answers the box at once, so the script goes on.
            SetControlText(w, 1574, _T("400"));
            PressButton(w, IDOK);
            boxesAfterRefusal = DialogsShownBoxes().size();
            openAfterRefusal = IsWindow(w.GetSafeHwnd());
            PressButton(w, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(shown, CString(u"30"));
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(boxesAfterRefusal, 1u);
    EXPECT_EQ(DialogsShownBoxes()[0].text, CString(u"Enter a number between 0 and 365."));
    // The refused number never reaches the caller, even though it was read before the check.
    EXPECT_EQ(value, 30);

    CScripted<CDlgGenericGetNumber> dlg(kOther, &prompt, CString(), &value, 0, 365, nullptr);
    SetDialogScript([](CWnd& w) {
        SetControlText(w, 1574, _T("365"));
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(value, 365);
}

TEST_F(DialogsTest, BigTextPromptTakesLineBreaksAndGrows)
{
    CString prompt = _T("Notes:"), value = _T("one");
    CRect before, after;
    CScripted<CDlgGenericGetTextBig> dlg(kOther, &prompt, &value, CString(), nullptr);
    SetDialogScript([&](CWnd& w) {
        SetControlText(w, 1578, _T("one\r\ntwo"));
        // Both rectangles are in screen coordinates, but only their sizes are compared, so the
        // dialog's position does not matter. The edit must take up the whole growth, 100 in width
        // and 60 in height.
        w.GetDlgItem(1578)->GetWindowRect(&before);
        CRect rc;
        w.GetWindowRect(&rc);
        w.MoveWindow(rc.left, rc.top, rc.Width() + 100, rc.Height() + 60);
        w.GetDlgItem(1578)->GetWindowRect(&after);
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(value, CString(u"one\r\ntwo"));
    EXPECT_EQ(after.Width() - before.Width(), 100);
    EXPECT_EQ(after.Height() - before.Height(), 60);
}

TEST_F(DialogsTest, QuestionShowsTheCallersButtonTexts)
{
    struct Case
    {
        int button;
        INT_PTR result;
    } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        CString okText, cancelText, question, title;
        // 4767 supplies the OK button's text. kOther serves for both the Cancel button and the
        // title, so those two expectations share a string.
        CScripted<CDlgGenericQuestion> dlg(SIID_DELETE, kOther, CString(_T("Delete 3 waypoints?")), 4767, kOther,
                                           CString(), nullptr);
        // Starts as TRUE so that the check fails if the script never reads it. With an empty help
        // page the button must be hidden.
        BOOL helpVisible = TRUE;
        SetDialogScript([&](CWnd& w) {
            okText = ControlText(w, IDOK);
            cancelText = ControlText(w, IDCANCEL);
            question = ControlText(w, 1590);
            w.GetWindowText(title);
            helpVisible = w.GetDlgItem(ID_HELP)->IsWindowVisible();
            PressButton(w, c.button);
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(okText, CString(u"&Delete Note\tDelete"));
        EXPECT_EQ(cancelText, CString(u"Import File"));
        EXPECT_EQ(question, CString(u"Delete 3 waypoints?"));
        EXPECT_EQ(title, CString(u"Import File"));
        EXPECT_FALSE(helpVisible);
    }
}

TEST_F(DialogsTest, ErrorBoxAddsTheHelpLineAndTheErrorTitle)
{
    // 2404 has an OK button, 3021 shows Retry on the same id and 3022 has no IDOK at all.
    struct Case
    {
        int templ;
        bool hasOK;
        const char16_t* okText;
    } cases[] = {{2404, true, u"OK"}, {3021, true, u"Retry"}, {3022, false, u""}};
    for (const Case& c : cases) {
        CString title, message, okText;
        bool hasOK = false;
        CScripted<CDlgGenericError> dlg(4767, CString(_T("The file is locked.")), 7, CString(_T("err-file.asp")),
                                        nullptr, c.templ);
        SetDialogScript([&](CWnd& w) {
            w.GetWindowText(title);
            message = ControlText(w, 1568);
            // ControlText uses the control without a null check, so the text is read only where
            // IDOK exists.
            hasOK = w.GetDlgItem(IDOK) != nullptr;
            if (hasOK)
                okText = ControlText(w, IDOK);
            w.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            PressButton(w, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // The title is made from "&Delete Note\tDelete": the ampersand and the part from the tab
        // on are dropped, and " Error" is added.
        EXPECT_EQ(title, CString(u"Delete Note Error"));
        EXPECT_EQ(message, CString(u"The file is locked.\r\n\r\nClick Help for further assistance."));
        EXPECT_EQ(hasOK, c.hasOK);
        EXPECT_EQ(okText, CString(c.okText));
    }
}

TEST_F(DialogsTest, MessageBoxesShareTheirSizeByTitle)
{
    CRect first, second;
    {
        CScripted<CDlgGenericWarning> dlg(kOther, CString(_T("Careful.")), 3, CString(), nullptr);
        SetDialogScript([&](CWnd& w) {
            CRect rc;
            w.GetWindowRect(&rc);
            w.MoveWindow(rc.left, rc.top, rc.Width() + 80, rc.Height() + 40);
            // Read back after the move, so that a size the dialog adjusted itself is the one
            // compared.
            w.GetWindowRect(&first);
            PressButton(w, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    // A different class with the same title must open at the enlarged size; the position is not
    // compared.
    CScripted<CDlgGenericInformation> dlg(2418, kOther, CString(_T("Done.")), CString(), nullptr);
    SetDialogScript([&](CWnd& w) {
        w.GetWindowRect(&second);
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(second.Size(), first.Size());
}

TEST_F(DialogsTest, MessageDialogShowsItsTextReadOnly)
{
    CString text;
    LONG style = 0;
    CScripted<CDlgMessageBox> dlg(kOther, CString(_T("line 1\r\nline 2")), CString(), nullptr);
    SetDialogScript([&](CWnd& w) {
        text = ControlText(w, 1786);
        // Read here because the control is gone once DoModal returns. ES_READONLY is one bit among
        // the edit's styles, hence the mask below.
        style = LONG(w.GetDlgItem(1786)->GetStyle());
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(text, CString(u"line 1\r\nline 2"));
    EXPECT_TRUE(style & ES_READONLY);
}

} // namespace
