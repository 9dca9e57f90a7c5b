#pragma once
// What the dialog tests share: one application object with a profile, and a dialog that
// runs a script from its own timer once its modal loop is running.

#include "afx/AfxDialog.h"
#include "afx/AfxWinApp.h"

#include <functional>
#include <vector>

// The application object of the tests; its message boxes are recorded, never shown, and
// answered with IDOK.
CWinApp& DlgTestApp();
std::vector<CString>& DlgTestPrompts();

// Presses and releases a key through the synthetic input, alone or with Alt held.
void PressKey(WORD wVk);
void PressAltKey(WORD wVk);

// Runs the script from a timer once the dialog's modal loop runs; the script usually ends
// the dialog. m_init and m_exchange stand in for OnInitDialog and DoDataExchange.
class CScriptedDialog : public CDialog
{
public:
    using Script = std::function<void(CScriptedDialog&)>;

    CScriptedDialog(UINT nIDTemplate, Script script) : CDialog(nIDTemplate, nullptr), m_script(std::move(script)) {}

    std::function<void(CDataExchange*)> m_exchange;
    std::function<BOOL()> m_init;
    int m_nOK = 0;
    int m_nCancel = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    Script m_script;
};
