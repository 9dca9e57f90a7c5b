/*
 * Checks the data exchange of dialogs in both directions: variables into controls when the dialog
 * is created, and controls into variables on UpdateData(TRUE). The Dialog in ExchangeFixture owns
 * a Values and passes its members through DDX and DDV calls in a fixed order, which the bad-input
 * cases rely on to see where an exchange stopped. Those tests drive a modeless dialog directly;
 * the last one runs a modal CScriptedDialog whose script sends OK twice. Message texts come from
 * the shared prompt list, which SetUp empties.
 */
#include "afx/AfxCtrl.h"
#include "afx/AfxDialog.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

enum : UINT
{
    kExchangeDialog = 61002,
    kIdText = 1101,
    kIdInt = 1102,
    kIdUInt = 1103,
    kExchangeIdReal = 1104,
    kExchangeIdCheck = 1105,
    kIdRadioA = 1106,
    kIdRadioB = 1107,
    kExchangeIdCombo = 1108,
    kExchangeIdList = 1109,
    kExchangeIdDate = 1110,
    kIdLong = 1111,
};

// Order matters for the radio buttons: WS_GROUP on A opens their group and WS_GROUP on the combo
// box closes it after B. DDX_Radio starts at A and counts within that group, so A is 0 and B is 1.
const res::DialogControl kExchangeControls[] = {
    {u"Edit", u"", kIdText, 7, 7, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdInt, 7, 25, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdUInt, 7, 43, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kExchangeIdReal, 7, 61, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdLong, 110, 61, 60, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Button", u"Check", kExchangeIdCheck, 7, 79, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {u"Button", u"A", kIdRadioA, 7, 92, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {u"Button", u"B", kIdRadioB, 50, 92, 40, 10, BS_AUTORADIOBUTTON, 0},
    {u"ComboBox", u"", kExchangeIdCombo, 7, 105, 100, 60, CBS_DROPDOWN | WS_TABSTOP | WS_GROUP, 0},
    {u"ListBox", u"", kExchangeIdList, 110, 7, 60, 40, LBS_NOTIFY | WS_TABSTOP, 0},
    {u"SysDateTimePick32", u"", kExchangeIdDate, 110, 50, 60, 14, WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 110, 105, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Cancel", IDCANCEL, 165, 105, 50, 14, WS_TABSTOP, 0},
};

const res::DialogTemplate kExchangeTemplates[] = {
    {kExchangeDialog, u"Exchange", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 220,
     125, kExchangeControls, std::size(kExchangeControls)},
};

// The starting values are what the load must show. Here radio and list are zero-based, so 1 means
// button B and 2 means the third list entry, "three".
struct Values
{
    CString text = u"hello";
    int i = 7;
    UINT u = 9;
    double d = 2.5;
    long l = -40;
    int check = 1;
    int radio = 1;
    CString combo = u"beta";
    int list = 2;
    CTime date = CTime(2024, 2, 29, 0, 0, 0);
};

class ExchangeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object has to exist before a dialog is made, since it is the one that
        // records the message boxes.
        DlgTestApp();
        res::AddDialogTemplates(kExchangeTemplates, std::size(kExchangeTemplates));
        // The prompt list is static and outlives a test, so texts left by an earlier one are
        // dropped here.
        DlgTestPrompts().clear();
    }

    // A modeless dialog holding the values; the exchange runs when the test says.
    struct Dialog : public CDialog
    {
        Values v;
        int maxChars = 10;
        void DoDataExchange(CDataExchange* pDX) override
        {
            DDX_Text(pDX, kIdText, v.text);
            // A DDV check reports against the control of the DDX call before it, so it must stay
            // directly after its own field's DDX line.
            DDV_MaxChars(pDX, v.text, maxChars);
            DDX_Text(pDX, kIdInt, v.i);
            DDV_MinMaxInt(pDX, v.i, -50, 50);
            DDX_Text(pDX, kIdUInt, v.u);
            DDX_Text(pDX, kExchangeIdReal, v.d);
            DDV_MinMaxDouble(pDX, v.d, 0.0, 100.0);
            DDX_Text(pDX, kIdLong, v.l);
            DDX_Check(pDX, kExchangeIdCheck, v.check);
            DDX_Radio(pDX, kIdRadioA, v.radio);
            DDX_CBString(pDX, kExchangeIdCombo, v.combo);
            DDX_LBIndex(pDX, kExchangeIdList, v.list);
            DDX_DateTimeCtrl(pDX, kExchangeIdDate, v.date);
        }
        BOOL OnInitDialog() override
        {
            auto* pCombo = static_cast<CComboBox*>(GetDlgItem(kExchangeIdCombo));
            for (LPCTSTR s : {u"alpha", u"beta", u"gamma"})
                pCombo->AddString(s);
            auto* pList = static_cast<CListBox*>(GetDlgItem(kExchangeIdList));
            for (LPCTSTR s : {u"one", u"two", u"three"})
                pList->AddString(s);
            // The base call comes last because it runs the load, and "beta" and index 2 can only
            // be selected once the strings are in the lists.
            return CDialog::OnInitDialog();
        }
    };
};

CString Text(CWnd& dlg, UINT id)
{
    CString s;
    dlg.GetDlgItemText(static_cast<int>(id), s);
    return s;
}

TEST_F(ExchangeFixture, LoadPutsEveryValueIntoItsControlAndSaveReadsItBack)
{
    Dialog dlg;
    ASSERT_TRUE(dlg.Create(kExchangeDialog, nullptr));
    EXPECT_EQ(Text(dlg, kIdText), u"hello");
    EXPECT_EQ(Text(dlg, kIdInt), u"7");
    EXPECT_EQ(Text(dlg, kIdUInt), u"9");
    EXPECT_EQ(Text(dlg, kExchangeIdReal), u"2.5");
    EXPECT_EQ(Text(dlg, kIdLong), u"-40");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kExchangeIdCheck), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRadioB), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRadioA), BST_UNCHECKED);
    EXPECT_EQ(Text(dlg, kExchangeIdCombo), u"beta");
    EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(kExchangeIdCombo))->GetCurSel(), 1);
    EXPECT_EQ(static_cast<CListBox*>(dlg.GetDlgItem(kExchangeIdList))->GetCurSel(), 2);
    CTime shown;
    EXPECT_EQ(static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(kExchangeIdDate))->GetTime(shown),
              static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(shown.GetYear(), 2024);
    EXPECT_EQ(shown.GetMonth(), 2);
    EXPECT_EQ(shown.GetDay(), 29);

    dlg.SetDlgItemText(kIdText, u"world");
    // The new texts probe the parsers: blanks around -12 are accepted, 4000000000 is too big for
    // an int but fits a UINT, and 1.25e1 is read as 12.5.
    dlg.SetDlgItemText(kIdInt, u" -12 ");
    dlg.SetDlgItemText(kIdUInt, u"4000000000");
    dlg.SetDlgItemText(kExchangeIdReal, u"1.25e1");
    dlg.SetDlgItemText(kIdLong, u"123456");
    dlg.CheckDlgButton(kExchangeIdCheck, BST_UNCHECKED);
    // A click is sent because an automatic radio button then clears the others in its group, which
    // CheckDlgButton on A alone would not do to B.
    dlg.GetDlgItem(kIdRadioA)->SendMessage(BM_CLICK);
    // This matches no list entry, so the value has to come from the combo box's edit part.
    dlg.SetDlgItemText(kExchangeIdCombo, u"typed");
    static_cast<CListBox*>(dlg.GetDlgItem(kExchangeIdList))->SetCurSel(0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.v.text, u"world");
    EXPECT_EQ(dlg.v.i, -12);
    EXPECT_EQ(dlg.v.u, 4000000000u);
    EXPECT_DOUBLE_EQ(dlg.v.d, 12.5);
    EXPECT_EQ(dlg.v.l, 123456);
    EXPECT_EQ(dlg.v.check, 0);
    EXPECT_EQ(dlg.v.radio, 0);
    EXPECT_EQ(dlg.v.combo, u"typed");
    EXPECT_EQ(dlg.v.list, 0);
    EXPECT_TRUE(DlgTestPrompts().empty());
    dlg.DestroyWindow();
}

// One text for one field and the message it must cause. A text can fail in parsing, as 4294967296
// does by being one more than a UINT holds, or in the range check, as 51 does against the limit of
// 50. "eleven char" has 11 characters against a limit of 10.
struct BadInput
{
    UINT id;
    const char16_t* text;
    const char16_t* prompt;
};

// Each text fails its field with the framework's message; the rest of the exchange is not
// reached, so the variables after it keep their values.
const BadInput kBadInputs[] = {
    {kIdInt, u"", u"Please enter an integer."},
    {kIdInt, u"12-3", u"Please enter an integer."},
    {kIdInt, u"1.0", u"Please enter an integer."},
    {kIdInt, u"99999999999", u"Please enter an integer."},
    {kIdInt, u"51", u"Please enter an integer between -50 and 50."},
    {kIdUInt, u"-1", u"Please enter a positive integer."},
    {kIdUInt, u"4294967296", u"Please enter a positive integer."},
    {kExchangeIdReal, u"1,5", u"Please enter a number."},
    {kExchangeIdReal, u"abc", u"Please enter a number."},
    {kExchangeIdReal, u"", u"Please enter a number."},
    {kExchangeIdReal, u"100.5", u"Please enter a number between 0 and 100."},
    {kIdText, u"eleven char", u"Please enter no more than 10 characters."},
};

TEST_F(ExchangeFixture, BadInputFailsWithTheFrameworkMessageAndFocusesTheField)
{
    for (const BadInput& bad : kBadInputs) {
        Dialog dlg;
        ASSERT_TRUE(dlg.Create(kExchangeDialog, nullptr));
        dlg.ShowWindow(SW_SHOW);
        dlg.SetDlgItemText(static_cast<int>(bad.id), bad.text);
        // The check box is exchanged after all the fields in the table. Clearing it while v.check
        // is 1 makes it a witness: the variable turns 0 only if the exchange runs past the
        // failure.
        dlg.CheckDlgButton(kExchangeIdCheck, BST_UNCHECKED);
        // Cleared again for this pass, so the count of one below belongs to this UpdateData call.
        DlgTestPrompts().clear();
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << bad.id;
        ASSERT_EQ(DlgTestPrompts().size(), 1u) << bad.id;
        EXPECT_EQ(DlgTestPrompts()[0], bad.prompt);
        EXPECT_EQ(dlg.v.check, 1) << "the exchange went on past the bad field";
        CWnd* pField = dlg.GetDlgItem(static_cast<int>(bad.id));
        EXPECT_EQ(CWnd::GetFocus(), pField) << bad.id;
        int start = -1, end = -1;
        static_cast<CEdit*>(pField)->GetSel(start, end);
        // The whole text is selected, ready to be typed over; for an empty text both ends are 0.
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, CString(bad.text).GetLength());
        dlg.DestroyWindow();
    }
}

TEST_F(ExchangeFixture, MaxCharsLimitsTheFieldWhenLoading)
{
    Dialog dlg;
    // Set before Create, because the load that passes the limit to the edit control runs during
    // creation.
    dlg.maxChars = 4;
    dlg.v.text = u"abc";
    ASSERT_TRUE(dlg.Create(kExchangeDialog, nullptr));
    auto* pEdit = static_cast<CEdit*>(dlg.GetDlgItem(kIdText));
    EXPECT_EQ(pEdit->GetLimitText(), 4u);
    dlg.DestroyWindow();
}

TEST_F(ExchangeFixture, OkThatFailsKeepsTheModalDialogOpenUntilTheInputIsMended)
{
    int shownPrompts = 0;
    // SendMessage returns after OK has been handled, so the script can look at the outcome at
    // once. The first OK fails on "x" and leaves one prompt and a visible dialog; the second reads
    // 5 and ends the loop.
    CScriptedDialog dlg(kExchangeDialog, [&](CScriptedDialog& d) {
        if (d.m_nOK == 0) {
            d.SetDlgItemText(kIdInt, u"x");
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            shownPrompts = static_cast<int>(DlgTestPrompts().size());
            EXPECT_TRUE(d.IsWindowVisible());
            d.SetDlgItemText(kIdInt, u"5");
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        }
    });
    int value = 0;
    dlg.m_exchange = [&](CDataExchange* pDX) { DDX_Text(pDX, kIdInt, value); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shownPrompts, 1);
    // OnOK counts before the base class validates, so the failed attempt is included.
    EXPECT_EQ(dlg.m_nOK, 2);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

} // namespace
