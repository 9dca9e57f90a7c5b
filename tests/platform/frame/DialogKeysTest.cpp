// Keys typed into a text box while the main frame has accelerators for the same keys: a
// modal dialog keeps every key; a modeless one, and a pane of the frame itself, give the frame
// what their text boxes do not type or edit with.

#include "afx/AfxCtrl.h"
#include "afx/AfxDialog.h"
#include "afx/AfxDialogBar.h"
#include "afx/AfxFrame.h"
#include "afx/AfxView.h"
#include "afx/AfxWinApp.h"
#include "common/DialogScript.h"
#include "common/TestSupport.h"
#include "res/DialogTemplates.h"
#include "res/MenuResources.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr UINT kKeysFrame = 9300;
constexpr UINT kKeysDialog = 9301;
constexpr UINT kKeysBar = 9302;
constexpr int kIdText = 1001;

constexpr UINT kCmdNew = 57600;
constexpr UINT kCmdCopy = 57634;
constexpr UINT kCmdCut = 57635;
constexpr UINT kCmdPaste = 57637;
constexpr UINT kCmdUndo = 57643;
constexpr UINT kCmdSelectAll = 4399;
constexpr UINT kCmdZoomIn = 4676;
constexpr UINT kCmdZoomOut = 4678;
constexpr UINT kCmdPrint = 5943;

constexpr uint8_t kCtrl = res::kAccelVirtualKey | res::kAccelControl;
constexpr uint8_t kPlain = res::kAccelVirtualKey;
const res::AcceleratorRecord kAccelerators[] = {
    {kCtrl, 'N', kCmdNew},        {kCtrl, 'C', kCmdCopy},
    {kCtrl, 'X', kCmdCut},        {kCtrl, 'V', kCmdPaste},
    {kCtrl, 'Z', kCmdUndo},       {kCtrl, 'A', kCmdSelectAll},
    {kPlain, VK_ADD, kCmdZoomIn}, {kPlain, VK_SUBTRACT, kCmdZoomOut},
};

const res::DialogControl kControls[] = {
    {u"Edit", u"", kIdText, 7, 7, 120, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0},
    {u"Button", u"OK", IDOK, 7, 28, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
};

const res::DialogControl kBarControls[] = {
    {u"Static", u"Map &Title:", -1, 4, 4, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kIdText, 46, 2, 80, 12, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Button", u"&Print...", kCmdPrint, 130, 1, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

const res::DialogTemplate kTemplates[] = {
    {kKeysDialog, u"Keys", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 140, 50,
     kControls, std::size(kControls)},
    {kKeysBar, u"", WS_CHILD, 0, u"Segoe UI", 9, 0, 0, 180, 16, kBarControls, std::size(kBarControls)},
};

// Notes the accelerator commands it carries out.
class CKeysFrame : public CFrameWnd
{
public:
    std::vector<UINT> m_commands;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nID == kCmdPrint) {
            if (nCode == CN_COMMAND && !pExtra && !pHandlerInfo)
                m_commands.push_back(nID);
            return nCode == CN_COMMAND;
        }
        for (const res::AcceleratorRecord& accel : kAccelerators)
            if (accel.command == nID) {
                if (nCode == CN_COMMAND && !pExtra && !pHandlerInfo)
                    m_commands.push_back(nID);
                return nCode == CN_COMMAND;
            }
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

class CKeysDialog : public CDialog
{
public:
    CKeysDialog() : CDialog(kKeysDialog, nullptr) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_bModal)
            StartDialogScript(*this);
        return TRUE;
    }
};

void SendKey(WORD wVk, DWORD dwFlags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = wVk;
    input.ki.dwFlags = dwFlags;
    SendInput(1, &input, sizeof(INPUT));
}

void PlainKey(WORD wVk)
{
    SendKey(wVk, 0);
    SendKey(wVk, KEYEVENTF_KEYUP);
}

void ControlKey(WORD wVk)
{
    SendKey(VK_CONTROL, 0);
    PlainKey(wVk);
    SendKey(VK_CONTROL, KEYEVENTF_KEYUP);
}

void AltKey(WORD wVk)
{
    SendKey(VK_MENU, 0);
    PlainKey(wVk);
    SendKey(VK_MENU, KEYEVENTF_KEYUP);
}

// A pane of the frame with nothing to draw, to hold a text box.
class CKeysView : public CView
{
public:
    void OnDraw(CDC*) override {}
};

CString TextOf(CWnd* pWnd)
{
    CString strText;
    pWnd->GetWindowText(strText);
    return strText;
}

// A key, with Ctrl or alone, typed into a text box that holds "trip" with the caret at its
// end, step after step: what the box then holds and selects (-1: not looked at).
struct EditStep
{
    WORD wVk;
    bool bControl;
    const char16_t* pszText;
    int nSelStart;
    int nSelEnd;
};

const EditStep kEditSteps[] = {
    {VK_ADD, false, u"trip+", 5, 5},
    {VK_SUBTRACT, false, u"trip+-", 6, 6},
    {'A', true, u"trip+-", 0, 6},
    {'C', true, u"trip+-", 0, 6},
    {'X', true, u"", 0, 0},
    {'V', true, u"trip+-", 6, 6},
    {'V', true, u"trip+-trip+-", 12, 12},
    {'Z', true, u"trip+-", -1, -1},
};

std::string KeyName(const EditStep& step)
{
    if (!step.bControl)
        return step.wVk == VK_ADD ? "number-pad +" : "number-pad -";
    return std::string("Ctrl+") + char(step.wVk);
}

class DialogKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        res::RegisterAcceleratorTable({kKeysFrame, kAccelerators, std::size(kAccelerators)});
        res::AddDialogTemplates(kTemplates, std::size(kTemplates));
        m_pApp = std::make_unique<CWinApp>(u"KeysTest");
        m_pFrame = new CKeysFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(kKeysFrame));
        m_pApp->m_pMainWnd = m_pFrame;
        m_pFrame->ShowWindow(SW_SHOW);
        AfxTestProcessEvents();
    }

    void TearDown() override
    {
        m_pApp->m_pMainWnd = nullptr;
        if (m_pFrame && m_pFrame->GetSafeHwnd())
            m_pFrame->DestroyWindow();
        m_pApp.reset();
    }

    // Types the steps into the text box; each step must leave the frame without a command.
    void TypeEditSteps(CEdit* pEdit)
    {
        pEdit->SetWindowText(u"trip");
        pEdit->SetFocus();
        AfxTestProcessEvents();
        ASSERT_EQ(CWnd::GetFocus(), pEdit);
        pEdit->SetSel(4, 4);
        for (const EditStep& step : kEditSteps) {
            SCOPED_TRACE(KeyName(step));
            if (step.bControl)
                ControlKey(step.wVk);
            else
                PlainKey(step.wVk);
            AfxTestProcessEvents();
            EXPECT_EQ(TextOf(pEdit), CString(step.pszText));
            if (step.nSelStart >= 0) {
                int nStart = -1;
                int nEnd = -1;
                pEdit->GetSel(nStart, nEnd);
                EXPECT_EQ(nStart, step.nSelStart);
                EXPECT_EQ(nEnd, step.nSelEnd);
            }
            EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{});
            m_pFrame->m_commands.clear();
        }
    }

    std::unique_ptr<CWinApp> m_pApp;
    CKeysFrame* m_pFrame = nullptr;
};

TEST_F(DialogKeysTest, AModalDialogKeepsEveryKeyAndItsTextBoxEdits)
{
    CKeysDialog dlg;
    bool bRan = false;
    SetDialogScript([&](CWnd& wnd) {
        bRan = true;
        TypeEditSteps(static_cast<CEdit*>(wnd.GetDlgItem(kIdText)));
        // Neither a key that no text box edits with nor any key off the box reaches the frame.
        ControlKey('N');
        wnd.GetDlgItem(IDOK)->SetFocus();
        AfxTestProcessEvents();
        ControlKey('V');
        ControlKey('N');
        AfxTestProcessEvents();
        EXPECT_TRUE(m_pFrame->m_commands.empty());
        static_cast<CDialog&>(wnd).EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(bRan);
    EXPECT_TRUE(m_pFrame->m_commands.empty());
}

TEST_F(DialogKeysTest, AModelessWindowGivesTheFrameTheKeysItsTextBoxesDoNotEditWith)
{
    CKeysDialog dlg;
    ASSERT_TRUE(dlg.Create(kKeysDialog, m_pFrame));
    dlg.ShowWindow(SW_SHOW);
    AfxTestProcessEvents();
    auto* pEdit = static_cast<CEdit*>(dlg.GetDlgItem(kIdText));
    TypeEditSteps(pEdit);

    // A key that no text box edits with is the frame's, and off the box every key is.
    pEdit->SetFocus();
    AfxTestProcessEvents();
    ControlKey('N');
    dlg.GetDlgItem(IDOK)->SetFocus();
    AfxTestProcessEvents();
    ControlKey('V');
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->m_commands, (std::vector<UINT>{kCmdNew, kCmdPaste}));
    dlg.DestroyWindow();
}

TEST_F(DialogKeysTest, ATextBoxInAPaneOfTheFrameEditsWithItsKeysAndTheFrameKeepsTheRest)
{
    auto* pView = new CKeysView;
    ASSERT_TRUE(
        pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), m_pFrame, AFX_IDW_PANE_FIRST));
    m_pFrame->RecalcLayout();
    m_pFrame->SetActiveView(pView);
    CEdit edit;
    ASSERT_TRUE(edit.Create(ES_AUTOHSCROLL | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(5, 5, 200, 25),
                            pView, kIdText));
    AfxTestProcessEvents();
    TypeEditSteps(&edit);

    // A key that no text box edits with is the frame's, and off the box every key is.
    edit.SetFocus();
    AfxTestProcessEvents();
    ControlKey('N');
    pView->SetFocus();
    AfxTestProcessEvents();
    ControlKey('V');
    PlainKey(VK_ADD);
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->m_commands, (std::vector<UINT>{kCmdNew, kCmdPaste, kCmdZoomIn}));
    EXPECT_EQ(TextOf(&edit), CString(u"trip+-"));
    edit.DestroyWindow();
}

// A bar of the frame takes its own letters while the focus is in it, before the frame's menus
// see them; the letters it does not carry are the frame's, and none is typed.
TEST_F(DialogKeysTest, ADialogBarTakesItsLettersFirstAndLeavesTheOthersToTheFrame)
{
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(m_pFrame, kKeysBar, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE805));
    m_pFrame->RecalcLayout();
    AfxTestProcessEvents();
    CWnd* pEdit = bar.GetDlgItem(kIdText);
    pEdit->SetWindowText(u"trip");
    pEdit->SetFocus();
    AfxTestProcessEvents();
    ASSERT_EQ(CWnd::GetFocus(), pEdit);

    QWidget* pFocus = QApplication::focusWidget();
    ASSERT_NE(pFocus, nullptr);
    for (const auto& [key, pszText, bKept] : {std::tuple{Qt::Key_P, "p", true}, std::tuple{Qt::Key_F, "f", false}}) {
        QKeyEvent event(QEvent::ShortcutOverride, key, Qt::AltModifier, QString::fromLatin1(pszText));
        event.ignore();
        QApplication::sendEvent(pFocus, &event);
        EXPECT_EQ(event.isAccepted(), bKept) << pszText;
    }

    AltKey('P');
    AfxTestProcessEvents();
    EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{kCmdPrint});
    AltKey('T');
    AltKey('Q');
    AfxTestProcessEvents();
    EXPECT_EQ(CWnd::GetFocus(), pEdit);
    EXPECT_EQ(TextOf(pEdit), CString(u"trip"));
    EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{kCmdPrint});
    bar.DestroyWindow();
}

} // namespace
