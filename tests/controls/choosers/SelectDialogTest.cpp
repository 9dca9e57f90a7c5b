/*
 * Drives the single and multiple choice list dialogs as a user would and checks what they hand
 * back. Each test fills a caller's list, sets a script that runs once the modal loop is up, and
 * compares the answer after DoModal returns. The central rule is that rows are shown sorted while
 * answers are positions in the caller's unsorted list. The helpers read rows and button state
 * through the dialog's controls and imitate clicks with window messages, so no real mouse input is
 * needed.
 */
#include "controls/DlgSelect.h"
#include "controls/choosers/ChoosersTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kIdList = 2084;
constexpr int kNameId = 57344; // "Quorvel"

CString RowText(CDialog& dlg, int nRow)
{
    CString text;
    static_cast<CListBox*>(dlg.GetDlgItem(kIdList))->GetText(nRow, text);
    return text;
}

std::vector<CString> Rows(CDialog& dlg)
{
    std::vector<CString> rows;
    const int nCount = int(dlg.GetDlgItem(kIdList)->SendMessage(LB_GETCOUNT));
    for (int i = 0; i < nCount; ++i)
        rows.push_back(RowText(dlg, i));
    return rows;
}

bool SelectEnabled(CDialog& dlg)
{
    return dlg.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
}

// What the user's click on a row does: the selection, then the list box's notification.
void ClickRow(CDialog& dlg, int nRow, UINT nCode = LBN_SELCHANGE)
{
    // Selecting by message does not make a list box notify its parent, so the WM_COMMAND a real
    // click would cause is sent by hand afterwards.
    CWnd* pList = dlg.GetDlgItem(kIdList);
    // An extended-selection list needs LB_SETSEL, which adds the row to those already selected;
    // LB_SETCURSEL works for single-selection lists only.
    if (pList->GetStyle() & LBS_EXTENDEDSEL)
        pList->SendMessage(LB_SETSEL, TRUE, nRow);
    else
        pList->SendMessage(LB_SETCURSEL, WPARAM(nRow));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kIdList, nCode), LPARAM(pList->GetSafeHwnd()));
}

void Press(CDialog& dlg, int nID)
{
    // The command goes straight to the dialog, so it arrives even when the button is disabled. The
    // empty-list test relies on this to try OK.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), LPARAM(dlg.GetDlgItem(nID)->GetSafeHwnd()));
}

void Fill(CStringList& list, std::initializer_list<const char16_t*> texts)
{
    // Appending keeps the order given, and that order defines the positions the dialogs answer
    // with.
    for (const char16_t* text : texts)
        list.AddTail(CString(text));
}

class SelectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { ChoosersApp(); }
};

TEST_F(SelectDialogTest, ShowsTheTextsSortedAndAnswersWithThePositionInTheCallersList)
{
    CStringList items;
    Fill(items, {u"b", u"a", u"c"});
    // -1 matches no position, so the dialog opens without a selection and with OK disabled.
    int nChosen = -1;
    CScripted<CDlgSelect> dlg(&items, kNameId, &nChosen, _T("dlg-select.asp"), nullptr);
    // The script must be set before DoModal, because OnInitDialog already schedules it.
    dlg.m_script = [](CDialog& d) {
        EXPECT_EQ(Rows(d), (std::vector<CString>{u"a", u"b", u"c"}));
        EXPECT_EQ(d.GetDlgItem(kIdList)->SendMessage(LB_GETCURSEL), LB_ERR);
        EXPECT_FALSE(SelectEnabled(d));
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(title, CString(u"Quorvel"));
        ClickRow(d, 0);
        EXPECT_TRUE(SelectEnabled(d));
        Press(d, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Row 0 shows "a", which is at position 1 of {b, a, c}.
    EXPECT_EQ(nChosen, 1);
}

TEST_F(SelectDialogTest, ThePreselectedEntryIsShownAndCancelKeepsTheAnswer)
{
    CStringList items;
    Fill(items, {u"b", u"a", u"c"});
    int nChosen = 2;
    CScripted<CDlgSelect> dlg(&items, kNameId, &nChosen, CString(), nullptr);
    dlg.m_script = [](CDialog& d) {
        EXPECT_EQ(RowText(d, int(d.GetDlgItem(kIdList)->SendMessage(LB_GETCURSEL))), CString(u"c"));
        EXPECT_TRUE(SelectEnabled(d));
        // With OK this click would answer 1, so the 2 found afterwards proves that Cancel wrote
        // nothing.
        ClickRow(d, 0);
        Press(d, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(nChosen, 2);
}

TEST_F(SelectDialogTest, ADoubleClickOnARowChoosesItAtOnceAndBesideTheRowsDoesNothing)
{
    CStringList items;
    Fill(items, {u"x", u"x", u"w"});
    std::vector<int> answers;
    // Sorted, the list reads w, x, x, so rows 1 and 2 are the equal ones, from positions 0 and 1.
    for (int nRow : {1, 2}) { // the two rows of "x"
        int nChosen = 7;      // matches no entry: nothing preselected
        bool bStayedOpen = false;
        CScripted<CDlgSelect> dlg(&items, kNameId, &nChosen, CString(), nullptr);
        dlg.m_script = [&](CDialog& d) {
            CWnd* pList = d.GetDlgItem(kIdList);
            // With no row selected, a double click notification stands for one beside the rows and
            // must leave the dialog open.
            d.SendMessage(WM_COMMAND, MAKEWPARAM(kIdList, LBN_DBLCLK), LPARAM(pList->GetSafeHwnd()));
            bStayedOpen = d.GetSafeHwnd() != nullptr;
            ClickRow(d, nRow, LBN_DBLCLK);
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(bStayedOpen);
        answers.push_back(nChosen);
    }
    // Which of the two equal rows comes first is left open; together they must give both
    // positions.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<int>{0, 1})); // equal texts keep their own positions
}

TEST_F(SelectDialogTest, AnEmptyListClosesOnlyThroughCancel)
{
    CStringList items;
    int nChosen = -1;
    CScripted<CDlgSelect> dlg(&items, kNameId, &nChosen, CString(), nullptr);
    dlg.m_script = [](CDialog& d) {
        EXPECT_TRUE(Rows(d).empty());
        EXPECT_FALSE(SelectEnabled(d));
        // Sends OK although its button is disabled: the dialog itself has to refuse when no row is
        // selected.
        Press(d, IDOK);
        EXPECT_NE(d.GetSafeHwnd(), nullptr);
        Press(d, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(nChosen, -1);
}

TEST_F(SelectDialogTest, ARowWithoutAPositionIsReportedAndTheDialogStaysOpen)
{
    CStringList items;
    Fill(items, {u"a"});
    // Preselects "a", so that OK has a selected row to work on.
    int nChosen = 0;
    bool bStayedOpen = false;
    CScripted<CDlgSelect> dlg(&items, kNameId, &nChosen, CString(), nullptr);
    dlg.m_script = [&](CDialog& d) {
        // Each row carries its list position as item data; overwriting it with -1 leaves a
        // selected row that stands for no entry.
        d.GetDlgItem(kIdList)->SendMessage(LB_SETITEMDATA, 0, LPARAM(-1));
        Press(d, IDOK);
        bStayedOpen = d.GetSafeHwnd() != nullptr;
        Press(d, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(bStayedOpen);
    EXPECT_EQ(ChoosersRecorded().reports.size(), 1u);
}

TEST_F(SelectDialogTest, TheMultipleChoiceAnswersInTheOrderOfTheTexts)
{
    CStringArray items;
    for (const char16_t* text : {u"b", u"a", u"c"})
        items.Add(CString(text));
    CArray<int, int> chosen;
    // 9 is beyond the three entries, so nothing is preselected. It must also be gone after OK,
    // because the answer replaces the array's contents instead of adding to them.
    chosen.Add(9);
    CScripted<CDlgSelectMulti> dlg(&items, &chosen, kNameId, CString(), nullptr);
    dlg.m_script = [](CDialog& d) {
        EXPECT_EQ(Rows(d), (std::vector<CString>{u"a", u"b", u"c"}));
        EXPECT_FALSE(SelectEnabled(d));
        // Clicked as b, then a, but the answer follows the sorted rows: a is position 1 and b is
        // position 0, giving {1, 0}.
        ClickRow(d, 1); // b
        ClickRow(d, 0); // a
        EXPECT_TRUE(SelectEnabled(d));
        Press(d, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(chosen.GetSize(), 2);
    EXPECT_EQ(chosen[0], 1);
    EXPECT_EQ(chosen[1], 0);

    CScripted<CDlgSelectMulti> cancelled(&items, &chosen, kNameId, CString(), nullptr);
    cancelled.m_script = [](CDialog& d) {
        ClickRow(d, 2);
        Press(d, IDCANCEL);
    };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // Row c was clicked before Cancel, yet the array still holds the two positions from the first
    // run.
    ASSERT_EQ(chosen.GetSize(), 2);
    EXPECT_EQ(chosen[0], 1);
}

TEST_F(SelectDialogTest, TheDialogKeepsItsSizeUnderItsName)
{
    CStringList items;
    Fill(items, {u"a"});
    int nChosen = -1;
    CRect grown;
    {
        CScripted<CDlgSelect> dlg(&items, kNameId, &nChosen, CString(), nullptr);
        dlg.m_script = [&](CDialog& d) {
            CRect rect;
            d.GetWindowRect(&rect);
            d.MoveWindow(rect.left, rect.top, rect.Width() + 80, rect.Height() + 60);
            // The rectangle is read back after the move, so the comparison uses the size the
            // window really took, not the one requested.
            d.GetWindowRect(&grown);
            Press(d, IDCANCEL);
        };
        dlg.DoModal();
    }
    // A second dialog object is made after the first is destroyed, so the size can only come from
    // what was stored outside the dialog.
    CScripted<CDlgSelect> again(&items, kNameId, &nChosen, CString(), nullptr);
    CRect reopened;
    again.m_script = [&](CDialog& d) {
        d.GetWindowRect(&reopened);
        Press(d, IDCANCEL);
    };
    again.DoModal();
    // Only the size is compared; the position may differ.
    EXPECT_EQ(reopened.Size(), grown.Size());
}

} // namespace
