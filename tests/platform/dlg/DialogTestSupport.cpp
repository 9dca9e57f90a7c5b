/*
 * Builds the shared application object and prompt list on first use, runs a dialog's script from a
 * one-shot timer, and feeds synthetic key strokes into the input queue. OnInitDialog starts the
 * timer, and OnTimer calls the script.
 */
#include "platform/dlg/DialogTestSupport.h"

#include "win/WinInput.h"

namespace {

class CDlgTestApp : public CWinApp
{
public:
    CDlgTestApp() : CWinApp(u"Dialog Tests") { SetRegistryKey(u"Solvantric"); }

    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        DlgTestPrompts().push_back(CString(lpszPrompt));
        return IDOK;
    }
};

} // namespace

std::vector<CString>& DlgTestPrompts()
{
    static std::vector<CString> prompts;
    return prompts;
}

CWinApp& DlgTestApp()
{
    static CDlgTestApp app;
    return app;
}

BEGIN_MESSAGE_MAP(CScriptedDialog, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CScriptedDialog::OnInitDialog()
{
    // A set m_init replaces the base call, so the initial load through DoDataExchange happens only
    // if m_init asks for it.
    BOOL result = m_init ? m_init() : CDialog::OnInitDialog();
    SetTimer(1, 10, nullptr);
    return result;
}

void CScriptedDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    if (m_exchange)
        m_exchange(pDX);
}

void CScriptedDialog::OnOK()
{
    ++m_nOK;
    CDialog::OnOK();
}

void CScriptedDialog::OnCancel()
{
    ++m_nCancel;
    CDialog::OnCancel();
}

void CScriptedDialog::OnTimer(UINT_PTR nIDEvent)
{
    // Stopped before the script runs, because a script that pumps messages would otherwise be
    // entered again by the next tick.
    KillTimer(nIDEvent);
    if (m_script)
        m_script(*this);
}

void PressKey(WORD wVk)
{
    for (DWORD dwFlags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        input.ki.dwFlags = dwFlags;
        SendInput(1, &input, sizeof(INPUT));
    }
}

void PressAltKey(WORD wVk)
{
    INPUT alt{};
    alt.type = INPUT_KEYBOARD;
    alt.ki.wVk = VK_MENU;
    SendInput(1, &alt, sizeof(INPUT));
    PressKey(wVk);
    // Alt is released last, or it would stay down for later input.
    alt.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &alt, sizeof(INPUT));
}
