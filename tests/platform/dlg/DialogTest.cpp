/*
 * Checks that a dialog template turns into working controls and that dialogs treat keys, closing,
 * notifications and focus as the Windows dialog manager does. The fixture registers one large
 * template, and the tests create dialogs from it either modeless, driven from outside and then
 * destroyed, or modal through CScriptedDialog, whose callback acts while DoModal runs. Keyboard
 * tests hand a prepared message to the thread's PreTranslateMessage and read the outcome from
 * DoModal's result. Small derived classes count or record what reaches them, so that a test can
 * compare order and number. The application object is shared by the tests, so a changed main
 * window has to be put back.
 */
#include "afx/AfxCtrl.h"
#include "afx/AfxDC.h"
#include "afx/AfxDialog.h"
#include "afx/AfxWinApp.h"
#include "common/TestSupport.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// The three radio ids must stay consecutive and in this order, because a message map entry below
// covers them as one range.
enum : UINT
{
    kTestDialog = 61001,
    kDialogIdName = 1001,
    kIdNumber = 1002,
    kDialogIdCheck = 1003,
    kIdRadio1 = 1004,
    kIdRadio2 = 1005,
    kIdRadio3 = 1006,
    kDialogIdCombo = 1007,
    kDialogIdList = 1008,
    kIdNotes = 1009,
    kIdProgress = 1010,
    kDialogIdDate = 1011,
    kDialogIdReal = 1012,
    kIdLabel = 1013,
    kDialogIdGroup = 1014,
};

// WS_GROUP on the first radio button opens the group and WS_GROUP on the combo box ends it, so
// just the three radio buttons in between exclude each other. Moving a row across these borders
// changes the group.
const res::DialogControl kDialogControls[] = {
    {u"Static", u"&Name:", kIdLabel, 7, 9, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kDialogIdName, 50, 7, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0},
    {u"Edit", u"", kIdNumber, 50, 25, 40, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kDialogIdReal, 100, 25, 50, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Button", u"&Check", kDialogIdCheck, 7, 43, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {u"Button", u"Kinds", kDialogIdGroup, 7, 56, 150, 40, BS_GROUPBOX, 0},
    {u"Button", u"One", kIdRadio1, 12, 66, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {u"Button", u"Two", kIdRadio2, 12, 76, 40, 10, BS_AUTORADIOBUTTON, 0},
    {u"Button", u"Three", kIdRadio3, 12, 86, 40, 10, BS_AUTORADIOBUTTON, 0},
    {u"ComboBox", u"", kDialogIdCombo, 7, 100, 100, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0},
    {u"ListBox", u"", kDialogIdList, 7, 118, 100, 40, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0},
    {u"Edit", u"", kIdNotes, 115, 118, 100, 40, ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, 0},
    {u"msctls_progress32", u"", kIdProgress, 7, 162, 100, 8, 0, 0},
    {u"SysDateTimePick32", u"", kDialogIdDate, 115, 162, 100, 14, WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 170, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Cancel", IDCANCEL, 170, 25, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

const res::DialogTemplate kDialogTemplates[] = {
    {kTestDialog, u"Test Dialog", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 230, 180,
     kDialogControls, std::size(kDialogControls)},
};

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kDialogTemplates, std::size(kDialogTemplates));
    }
};

// GetWindowRect gives screen coordinates; converting them to the parent's client area makes them
// comparable with template positions and between two different windows.
CRect DialogChildRect(CWnd* pParent, CWnd* pChild)
{
    CRect rc;
    pChild->GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    return rc;
}

struct KindCase
{
    UINT id;
    const CRuntimeClass* kind;
};

TEST_F(DialogFixture, TemplateBecomesControlsWithTheirIdsKindsAndPlaces)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog, nullptr));

    const KindCase kinds[] = {
        {kIdLabel, RUNTIME_CLASS(CStatic)},
        {kDialogIdName, RUNTIME_CLASS(CEdit)},
        {kDialogIdCheck, RUNTIME_CLASS(CButton)},
        {kIdRadio2, RUNTIME_CLASS(CButton)},
        {kDialogIdCombo, RUNTIME_CLASS(CComboBox)},
        {kDialogIdList, RUNTIME_CLASS(CListBox)},
        {kIdNotes, RUNTIME_CLASS(CEdit)},
        {kIdProgress, RUNTIME_CLASS(CProgressCtrl)},
        {kDialogIdDate, RUNTIME_CLASS(CDateTimeCtrl)},
        {IDOK, RUNTIME_CLASS(CButton)},
    };
    for (const KindCase& k : kinds) {
        CWnd* pCtrl = dlg.GetDlgItem(static_cast<int>(k.id));
        ASSERT_NE(pCtrl, nullptr) << k.id;
        EXPECT_TRUE(pCtrl->IsKindOf(k.kind)) << k.id;
        EXPECT_EQ(pCtrl->GetDlgCtrlID(), static_cast<int>(k.id));
    }

    CRect client;
    dlg.GetClientRect(&client);
    // The template's 230 x 180 dialog units describe the client area, so the mapped size is
    // compared with the client rectangle and not with the outer window, which also has a caption
    // and a frame.
    CRect expected(0, 0, 230, 180);
    dlg.MapDialogRect(&expected);
    EXPECT_EQ(client.Width(), expected.Width());
    EXPECT_EQ(client.Height(), expected.Height());
    EXPECT_GT(client.Width(), 230); // dialog units are bigger than pixels in any usable font

    for (const res::DialogControl& c : kDialogControls) {
        // The right and bottom edges are mapped as positions, so the expected size is the
        // difference of two mapped edges and rounds the same way as the control's rectangle must.
        CRect want(c.x, c.y, c.x + c.cx, c.y + c.cy);
        dlg.MapDialogRect(&want);
        CRect got = DialogChildRect(&dlg, dlg.GetDlgItem(c.id));
        EXPECT_EQ(got.left, want.left) << c.id;
        EXPECT_EQ(got.top, want.top) << c.id;
        EXPECT_EQ(got.Width(), want.Width()) << c.id;
        // A combo box is as tall as its closed field; the template's height is its list's.
        if (c.id != kDialogIdCombo) {
            EXPECT_EQ(got.Height(), want.Height()) << c.id;
        }
    }

    CString text;
    dlg.GetWindowText(text);
    EXPECT_EQ(text, u"Test Dialog");
    dlg.GetDlgItemText(kIdLabel, text);
    EXPECT_EQ(text, u"&Name:");
    // The low word holds the id of the default button and the high word the marker that there is
    // one.
    EXPECT_EQ(LOWORD(dlg.GetDefID()), IDOK);
    EXPECT_EQ(HIWORD(dlg.GetDefID()), DC_HASDEFID);
    dlg.DestroyWindow();
}

TEST_F(DialogFixture, ATemplatesControlsCanFillAnyWindow)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog, nullptr));
    CWnd form;
    // A plain window with another style and size is used on purpose: the controls must land at the
    // same client positions as in the real dialog.
    ASSERT_TRUE(form.CreateEx(0, nullptr, u"Form", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0));
    ASSERT_TRUE(AfxCreateTemplateControls(&form, kTestDialog));
    for (UINT id : {UINT(kDialogIdName), UINT(kDialogIdList), UINT(IDOK)}) {
        CWnd* pCtrl = form.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(pCtrl, nullptr) << id;
        EXPECT_EQ(DialogChildRect(&form, pCtrl), DialogChildRect(&dlg, dlg.GetDlgItem(static_cast<int>(id)))) << id;
    }
    EXPECT_TRUE(form.GetDlgItem(kDialogIdList)->IsKindOf(RUNTIME_CLASS(CListBox)));
    // No template is registered here under 61999, so nothing can be created and the call reports
    // failure.
    EXPECT_FALSE(AfxCreateTemplateControls(&form, 61999));
    form.DestroyWindow();
    dlg.DestroyWindow();
}

TEST_F(DialogFixture, AutomaticRadioButtonsOfAGroupExcludeEachOther)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog, nullptr));
    dlg.CheckDlgButton(kIdRadio1, BST_CHECKED);
    // BM_CLICK acts like a user's click and so triggers the automatic exclusion; the first button,
    // checked directly above, must lose its mark.
    dlg.GetDlgItem(kIdRadio3)->SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRadio1), BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRadio3), BST_CHECKED);
    // Clearing the checked one leaves none checked.
    dlg.CheckDlgButton(kIdRadio3, BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRadio3), BST_UNCHECKED);
    dlg.DestroyWindow();
}

TEST_F(DialogFixture, DialogItemTextAndNumbers)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog, nullptr));
    // The value travels as UINT, so -12 is cast on the way in and back on the way out; TRUE asks
    // for the signed reading in both directions.
    dlg.SetDlgItemInt(kIdNumber, static_cast<UINT>(-12), TRUE);
    CString text;
    dlg.GetDlgItemText(kIdNumber, text);
    EXPECT_EQ(text, u"-12");
    // Starting from FALSE makes sure that the later check sees a value set by GetDlgItemInt.
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(kIdNumber, &ok, TRUE)), -12);
    EXPECT_TRUE(ok);
    // Multi-line edits give their lines with CR LF.
    dlg.SetDlgItemText(kIdNotes, u"one\r\ntwo");
    dlg.GetDlgItemText(kIdNotes, text);
    EXPECT_EQ(text, u"one\r\ntwo");
    EXPECT_EQ(static_cast<CEdit*>(dlg.GetDlgItem(kIdNotes))->GetLineCount(), 2);
    dlg.DestroyWindow();
}

} // namespace

namespace {

// Builds the message without queuing it. The focus is not moved: the window handle in the message
// alone says which control the key is meant for.
MSG KeyDown(CWnd* pTarget, UINT vk)
{
    MSG msg{};
    msg.hwnd = pTarget->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    return msg;
}

struct KeyCase
{
    UINT focus; // the control the key goes to
    UINT vk;
    // For the other values the key itself must end the dialog with that result.
    INT_PTR result; // -2: the dialog stays open
};

// Return presses the default button unless the focus is on another push button or on an
// edit that takes Return; Escape cancels from anywhere.
const KeyCase kKeyCases[] = {
    {kDialogIdName, VK_RETURN, IDOK}, {kDialogIdName, VK_ESCAPE, IDCANCEL}, {IDCANCEL, VK_RETURN, IDCANCEL},
    {kIdNotes, VK_RETURN, -2},        {kIdNotes, VK_ESCAPE, IDCANCEL},      {kDialogIdCheck, VK_RETURN, IDOK},
};

TEST_F(DialogFixture, ReturnAndEscapeEndTheModalDialogAsTheDialogManagerDoes)
{
    for (const KeyCase& k : kKeyCases) {
        bool stayed = false;
        CScriptedDialog dlg(kTestDialog, [&](CScriptedDialog& d) {
            MSG msg = KeyDown(d.GetDlgItem(static_cast<int>(k.focus)), k.vk);
            // This is the step at which a message loop offers a key to the dialog before
            // dispatching it. FALSE means that the dialog left the key to the control, as it must
            // for Return in the notes box, which has ES_WANTRETURN.
            BOOL used = AfxGetThread()->PreTranslateMessage(&msg);
            if (k.result == -2) {
                EXPECT_FALSE(used);
                // Visibility is read before the script ends the dialog itself, which proves that
                // the key had not closed it.
                stayed = d.IsWindowVisible() != FALSE;
                d.EndDialog(-2);
            }
        });
        EXPECT_EQ(dlg.DoModal(), k.result) << k.focus << " " << k.vk;
        if (k.result == -2) {
            EXPECT_TRUE(stayed);
        }
        // Return on the Cancel button must give IDCANCEL without passing through OK, so the
        // counter is 1 just in the rows that expect IDOK.
        EXPECT_EQ(dlg.m_nOK, k.result == IDOK ? 1 : 0);
    }
}

TEST_F(DialogFixture, CloseRequestsBecomeCancelAndTheDefaultButtonCanMove)
{
    // The close request is posted, not sent, so the modal loop handles it after the script has
    // returned.
    CScriptedDialog closed(kTestDialog, [](CScriptedDialog& d) { d.PostMessage(WM_CLOSE); });
    EXPECT_EQ(closed.DoModal(), IDCANCEL);
    EXPECT_EQ(closed.m_nCancel, 1);

    CScriptedDialog moved(kTestDialog, [](CScriptedDialog& d) {
        // With Cancel as the default button, Return in the name box now ends the dialog with
        // IDCANCEL, where the same key gave IDOK in the table above.
        d.SendMessage(DM_SETDEFID, IDCANCEL);
        EXPECT_EQ(LOWORD(d.SendMessage(DM_GETDEFID)), IDCANCEL);
        MSG msg = KeyDown(d.GetDlgItem(kDialogIdName), VK_RETURN);
        AfxGetThread()->PreTranslateMessage(&msg);
    });
    EXPECT_EQ(moved.DoModal(), IDCANCEL);
    EXPECT_EQ(moved.m_nOK, 0);
}

TEST_F(DialogFixture, EndDialogDuringInitialisationReturnsWithoutALoop)
{
    CScriptedDialog dlg(kTestDialog, nullptr);
    // The callback needs the dialog it belongs to, so it is set after construction and not passed
    // to the constructor.
    dlg.m_init = [&dlg] {
        dlg.EndDialog(42);
        return TRUE;
    };
    EXPECT_EQ(dlg.DoModal(), 42);
    // The window must be gone although no script ever ended a running loop.
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST_F(DialogFixture, AMissingTemplateFailsAtOnce)
{
    CDialog modal(61999, nullptr);
    // -1 is DoModal's result when the dialog could not be created, distinct from the ids that
    // buttons return.
    EXPECT_EQ(modal.DoModal(), -1);
    CDialog modeless;
    EXPECT_FALSE(modeless.Create(61999, nullptr));
}

} // namespace

namespace {

// Records the notifications its controls send.
class CNotifiedDialog : public CDialog
{
public:
    std::vector<std::pair<UINT, UINT>> m_events; // control id, code

protected:
    afx_msg void OnNameChange() { m_events.emplace_back(kDialogIdName, EN_CHANGE); }
    afx_msg void OnCheckClicked() { m_events.emplace_back(kDialogIdCheck, BN_CLICKED); }
    // The range entry passes the id of the button that was clicked, so one handler can record
    // which of the three it was.
    afx_msg void OnRadio(UINT nID) { m_events.emplace_back(nID, BN_CLICKED); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifiedDialog, CDialog)
    ON_EN_CHANGE(kDialogIdName, OnNameChange)
    ON_BN_CLICKED(kDialogIdCheck, OnCheckClicked)
    ON_CONTROL_RANGE(BN_CLICKED, kIdRadio1, kIdRadio3, OnRadio)
END_MESSAGE_MAP()

// A button that draws itself; the dialog hands WM_DRAWITEM back to it.
class COwnerButton : public CButton
{
public:
    int m_nDrawn = 0;
    UINT m_nID = 0;
    CRect m_rcItem;
    // The values are copied out because the structure belongs to the caller, and the test reads
    // them after the dialog has closed.
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override
    {
        ++m_nDrawn;
        m_nID = lpDrawItemStruct->CtlID;
        m_rcItem = lpDrawItemStruct->rcItem;
        CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
        EXPECT_NE(pDC, nullptr);
    }
};

TEST_F(DialogFixture, ControlsNotifyTheirDialog)
{
    CNotifiedDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog, nullptr));
    // Notifications sent while the dialog was being created are dropped, so the list holds just
    // the three actions that follow.
    dlg.m_events.clear();
    dlg.SetDlgItemText(kDialogIdName, u"typed");
    dlg.GetDlgItem(kDialogIdCheck)->SendMessage(BM_CLICK);
    dlg.GetDlgItem(kIdRadio2)->SendMessage(BM_CLICK);
    const std::vector<std::pair<UINT, UINT>> expected = {
        {kDialogIdName, EN_CHANGE}, {kDialogIdCheck, BN_CLICKED}, {kIdRadio2, BN_CLICKED}};
    EXPECT_EQ(dlg.m_events, expected);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kDialogIdCheck), BST_CHECKED);
    dlg.DestroyWindow();
}

TEST_F(DialogFixture, SortedListBoxKeepsEachRowsDataAndPosition)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog, nullptr));
    auto* pList = static_cast<CListBox*>(dlg.GetDlgItem(kDialogIdList));
    const char16_t* texts[] = {u"b", u"a", u"c", u"B"};
    // AddString returns the row where the sorted text landed, and the data is attached there at
    // once. The rows come out as 0, 0, 2, 2: "a" pushes "b" down, and "B" goes behind "b" and
    // pushes "c" to row 3. The data must move with its row, which gives 1, 0, 3, 2 at the end.
    for (int i = 0; i < 4; ++i)
        pList->SetItemData(pList->AddString(texts[i]), static_cast<DWORD_PTR>(i));
    CString row;
    std::vector<std::u16string> shown;
    std::vector<DWORD_PTR> data;
    for (int i = 0; i < pList->GetCount(); ++i) {
        pList->GetText(i, row);
        shown.emplace_back(row.View());
        data.push_back(pList->GetItemData(i));
    }
    // Sorted without regard to case; equal texts keep the order they came in.
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"a", u"b", u"B", u"c"}));
    EXPECT_EQ(data, (std::vector<DWORD_PTR>{1, 0, 3, 2}));
    // The whole text must match but its case need not, so "C" finds "c" in row 3.
    EXPECT_EQ(pList->FindStringExact(-1, u"C"), 3);
    EXPECT_EQ(pList->FindStringExact(-1, u"d"), LB_ERR);
    EXPECT_EQ(pList->GetCurSel(), LB_ERR);
    EXPECT_EQ(pList->SetCurSel(2), 2);
    EXPECT_EQ(pList->GetCurSel(), 2);
    // A single-selection list has no multiple selection to count.
    EXPECT_EQ(pList->GetSelCount(), LB_ERR);

    auto* pCombo = static_cast<CComboBox*>(dlg.GetDlgItem(kDialogIdCombo));
    // The combo box has no sort style, so the texts stay in the order they were added, and
    // "second" is row 1.
    pCombo->AddString(u"first");
    pCombo->SetItemData(pCombo->AddString(u"second"), 20);
    EXPECT_EQ(pCombo->GetCurSel(), CB_ERR);
    EXPECT_EQ(pCombo->FindStringExact(-1, u"SECOND"), 1);
    EXPECT_EQ(pCombo->GetItemData(1), 20u);
    CString text;
    pCombo->GetLBText(1, text);
    EXPECT_EQ(text, u"second");
    // With two rows, index 5 is out of range and is refused with CB_ERR.
    EXPECT_EQ(pCombo->SetCurSel(5), CB_ERR);
    dlg.DestroyWindow();
}

const res::DialogControl kOwnerDrawControls[] = {
    {u"Button", u"", 1601, 7, 7, 60, 20, BS_OWNERDRAW | WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 80, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
};
const res::DialogTemplate kOwnerDrawTemplates[] = {
    {61003, u"Owner", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 140, 40, kOwnerDrawControls,
     std::size(kOwnerDrawControls)},
};

TEST_F(DialogFixture, AnOwnerDrawnButtonDrawsItselfWhenItPaints)
{
    // This template is registered in addition to the fixture's, as no other test needs it.
    res::AddDialogTemplates(kOwnerDrawTemplates, std::size(kOwnerDrawTemplates));
    COwnerButton button;
    CScriptedDialog dlg(61003, [](CScriptedDialog& d) { d.EndDialog(IDOK); });
    // The exchange ties the template's button 1601 to the object above, so that the drawing
    // request sent back by the dialog reaches its DrawItem.
    dlg.m_exchange = [&button](CDataExchange* pDX) { DDX_Control(pDX, 1601, button); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_GT(button.m_nDrawn, 0);
    EXPECT_EQ(button.m_nID, 1601u);
    // The item rectangle is the button's own, in pixels of the template's 60 x 20 units.
    EXPECT_GT(button.m_rcItem.Width(), 60);
    EXPECT_GT(button.m_rcItem.Height(), 20);
    // After the dialog has closed, the object must no longer hold a window handle; it outlives the
    // dialog's window.
    EXPECT_EQ(button.GetSafeHwnd(), nullptr);
}

} // namespace

namespace {

// A main window that counts the commands it is sent.
class CCommandCountingWnd : public CWnd
{
public:
    int m_nCommands = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override
    {
        // Commands are counted whatever their source, and TRUE reports them as handled, so they go
        // no further.
        ++m_nCommands;
        return TRUE;
    }
};

TEST_F(DialogFixture, AClosingDialogsFocusedControlSendsItsOwnerNoCommand)
{
    CCommandCountingWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    // The former main window is remembered and put back at the end, since the application object
    // outlives this test and would otherwise keep a pointer to a local.
    CWnd* pPrevious = DlgTestApp().m_pMainWnd;
    DlgTestApp().m_pMainWnd = &main;
    // Both kinds of control notify their parent when they lose the focus, as they do when the
    // dialog closes around them. Such a notification must not end up as a command at the main
    // window.
    for (UINT nFocus : {kDialogIdCombo, kDialogIdName}) {
        SCOPED_TRACE(nFocus);
        bool bFocused = false;
        CScriptedDialog dlg(kTestDialog, [&](CScriptedDialog& d) {
            d.GetDlgItem(static_cast<int>(nFocus))->SetFocus();
            AfxTestProcessEvents();
            // Recorded so that a run in which the control never had the focus, and so could not
            // lose it, does not count as a pass.
            bFocused = CWnd::GetFocus() == d.GetDlgItem(static_cast<int>(nFocus));
            d.EndDialog(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // Events still waiting after the dialog has closed are processed here, so a late command
        // is counted before the total is checked.
        AfxTestProcessEvents();
        EXPECT_TRUE(bFocused);
    }
    EXPECT_EQ(main.m_nCommands, 0);
    DlgTestApp().m_pMainWnd = pPrevious;
    main.DestroyWindow();
}

} // namespace
