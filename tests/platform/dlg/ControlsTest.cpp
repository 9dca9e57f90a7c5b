/*
 * Checks how list boxes, a combo box, a group box and a progress bar behave once a dialog template
 * has made them. The fixture registers the template, then creates and shows a modeless dialog for
 * the test and destroys it afterwards. Tests either cast the control that the dialog returns and
 * drive it directly, or lay a reflecting subclass over it, which records in its own member the
 * notifications meant for the parent. A subclass object is a local of its test while the dialog
 * belongs to the fixture, so it is unsubclassed before it goes out of scope.
 */
#include "afx/AfxCtrl.h"
#include "afx/AfxDialog.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

enum : UINT
{
    kControlsDialog = 61050,
    kIdMulti = 1701,
    kIdDrop = 1702,
    kIdBar = 1703,
    kIdGroup = 1704,
    kIdSingle = 1705,
};

const res::DialogControl kControls[] = {
    {u"ListBox", u"", kIdMulti, 7, 7, 100, 60, LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0},
    {u"ComboBox", u"", kIdDrop, 115, 7, 100, 80, CBS_DROPDOWN | WS_TABSTOP, 0},
    {u"msctls_progress32", u"", kIdBar, 115, 30, 100, 10, 0, 0},
    {u"Button", u"OK", IDOK, 165, 50, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Options", kIdGroup, 115, 45, 45, 20, BS_GROUPBOX, 0},
    {u"ListBox", u"", kIdSingle, 7, 70, 100, 40, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0},
};

const res::DialogTemplate kTemplates[] = {
    {kControlsDialog, u"Controls", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 222,
     115, kControls, std::size(kControls)},
};

// A combo box that hears its own drop-down notifications before its parent does.
class CReflectingCombo : public CComboBox
{
public:
    std::vector<UINT> m_heard;

protected:
    afx_msg void OnDropDown() { m_heard.push_back(CBN_DROPDOWN); }
    afx_msg void OnCloseUp() { m_heard.push_back(CBN_CLOSEUP); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingCombo, CComboBox)
    ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropDown)
    ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

// A list box that hears its own selection notifications.
class CReflectingList : public CListBox
{
public:
    int m_nSelChanges = 0;

protected:
    afx_msg void OnSelChange() { ++m_nSelChanges; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingList, CListBox)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

class ControlsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object has to exist and the template has to be registered before Create,
        // which finds the template by its id.
        DlgTestApp();
        res::AddDialogTemplates(kTemplates, std::size(kTemplates));
        ASSERT_TRUE(m_dlg.Create(kControlsDialog, nullptr));
        m_dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    CDialog m_dlg;
};

TEST_F(ControlsFixture, AGroupBoxGivesBackTheTitleItWasGiven)
{
    CString strText;
    m_dlg.GetDlgItemText(kIdGroup, strText);
    EXPECT_EQ(strText, CString(_T("Options")));
    m_dlg.SetDlgItemText(kIdGroup, _T("Units"));
    m_dlg.GetDlgItemText(kIdGroup, strText);
    EXPECT_EQ(strText, CString(_T("Units")));
}

TEST_F(ControlsFixture, ExtendedSelectionGivesTheSelectedRowsInListOrder)
{
    auto* pList = static_cast<CListBox*>(m_dlg.GetDlgItem(kIdMulti));
    for (LPCTSTR s : {u"one", u"two", u"three", u"four"})
        pList->AddString(s);
    EXPECT_EQ(pList->GetSelCount(), 0);
    // The rows are selected in the order 3, 1, so the check for 1, 3 below holds only if the
    // result follows the list and not the order of selection.
    pList->SetSel(3);
    pList->SetSel(1);
    EXPECT_EQ(pList->GetSelCount(), 2);
    int rows[4] = {-1, -1, -1, -1};
    EXPECT_EQ(pList->GetSelItems(4, rows), 2);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 3);
    // Only as many as the caller has room for.
    EXPECT_EQ(pList->GetSelItems(1, rows), 1);
    // Index -1 addresses all rows of a multiple-selection list at once, so this clears the whole
    // selection.
    pList->SetSel(-1, FALSE);
    EXPECT_EQ(pList->GetSelCount(), 0);
    // SetCurSel belongs to single-selection lists.
    EXPECT_EQ(pList->SetCurSel(0), LB_ERR);
}

TEST_F(ControlsFixture, ATakenOverComboHearsItsReflectedNotifications)
{
    CReflectingCombo combo;
    ASSERT_TRUE(combo.SubclassDlgItem(kIdDrop, &m_dlg));
    combo.AddString(u"alpha");
    combo.ShowDropDown(TRUE);
    combo.ShowDropDown(FALSE);
    // Comparing the whole vector checks the order as well as the count: one opening, then one
    // closing, and nothing else.
    EXPECT_EQ(combo.m_heard, (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP}));

    // A drop-down combo takes any text; a listed text selects its row.
    combo.SetWindowText(u"typed");
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, u"typed");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // The search starts after row -1, that is at the top, and matches by beginning: "al" finds
    // "alpha" in row 0 and puts the full text into the field.
    EXPECT_EQ(combo.SelectString(-1, u"al"), 0);
    combo.GetWindowText(text);
    EXPECT_EQ(text, u"alpha");
    combo.UnsubclassWindow();
}

TEST_F(ControlsFixture, ProgressBarSteppingAndColours)
{
    auto* pBar = static_cast<CProgressCtrl*>(m_dlg.GetDlgItem(kIdBar));
    pBar->SetRange32(0, 10);
    int lo = -1, hi = -1;
    pBar->GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    // The moving calls return the position before the move: SetPos gives 0, OffsetPos gives 4 and
    // leaves 4 + 3 = 7. SetStep likewise returns the old step, 10 by default, so StepIt returns 7
    // and lands on 9.
    EXPECT_EQ(pBar->SetPos(4), 0);
    EXPECT_EQ(pBar->OffsetPos(3), 4);
    EXPECT_EQ(pBar->GetPos(), 7);
    EXPECT_EQ(pBar->SetStep(2), 10);
    EXPECT_EQ(pBar->StepIt(), 7);
    EXPECT_EQ(pBar->GetPos(), 9);
    // Past the end the bar starts again from the beginning.
    pBar->StepIt();
    // 9 + 2 = 11 passes the upper end 10 by 1, so the bar stands 1 above the lower end 0.
    EXPECT_EQ(pBar->GetPos(), 1);
    // Positions outside the range are held at its ends.
    pBar->SetPos(50);
    EXPECT_EQ(pBar->GetPos(), 10);
    // The colour setters return the previous colour. CLR_DEFAULT means that none was set, and
    // passing it takes the colour away again.
    EXPECT_EQ(pBar->SetBarColor(RGB(0, 128, 0)), CLR_DEFAULT);
    EXPECT_EQ(pBar->SetBarColor(CLR_DEFAULT), RGB(0, 128, 0));
    EXPECT_EQ(pBar->SetBkColor(RGB(255, 255, 255)), CLR_DEFAULT);
}

} // namespace

// Keys that move the caret of a single-selection list box select the row it lands on and
// tell the parent, also when the caret stays where it was.
TEST_F(ControlsFixture, CaretKeysOfASingleSelectionListSelectAndNotify)
{
    CReflectingList list;
    ASSERT_TRUE(list.SubclassDlgItem(kIdSingle, &m_dlg));
    for (LPCTSTR s : {u"one", u"two", u"three"})
        list.AddString(s);
    // PressKey names no target, so the dialog is made active and the list's focus is asserted
    // before the first key.
    m_dlg.SetActiveWindow();
    list.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &list);
    const struct
    {
        WORD wKey;
        int nSelected;
    } keys[] = {{VK_HOME, 0}, {VK_END, 2}, {VK_UP, 1}, {VK_HOME, 0}, {VK_DOWN, 1}};
    int nHeard = 0;
    for (const auto& k : keys) {
        PressKey(k.wKey);
        EXPECT_EQ(list.GetCurSel(), k.nSelected) << k.wKey;
        // The expected count grows by one per key, so a key that notified twice or not at all
        // fails at its own row.
        EXPECT_EQ(list.m_nSelChanges, ++nHeard) << k.wKey;
    }
    list.SetCurSel(-1);
    // The count is read again after the selection is cleared, so the check below measures the Home
    // key alone.
    nHeard = list.m_nSelChanges;
    PressKey(VK_HOME);
    EXPECT_EQ(list.GetCurSel(), 0) << "the caret was on the first row already";
    EXPECT_EQ(list.m_nSelChanges, nHeard + 1);
    list.UnsubclassWindow();
}
