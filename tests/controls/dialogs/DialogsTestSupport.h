#pragma once
// What the dialog tests share: the program's application object, whose message boxes are
// recorded (with the validation page pending while each shows) and answered with IDOK, with
// a browser that records addresses; and a script run by a timer once a dialog's modal loop
// runs, with a deadline that fails the test and ends the dialog when the script does not.

#include "afx/afxwin.h"
#include "common/DialogScript.h"
#include "shell/SolvantricApp.h"

#include <functional>
#include <vector>

struct ShownBox
{
    CString text;
    UINT type;
    CString pendingHelp;
};

std::vector<ShownBox>& DialogsShownBoxes();
std::vector<CString>& DialogsOpenedUrls();

// Makes the application object on first use and clears what was recorded.
CSolvantricApp& DialogsTestApps();

// The script of the next dialog that runs (common/DialogScript.h); it gets the dialog window
// and usually ends it.

// Runs a dialog class's DoModal with the script started once its modal loop runs.
template <class Dialog>
class CScripted : public Dialog
{
public:
    using Dialog::Dialog;

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = Dialog::OnInitDialog();
        StartDialogScript(*this);
        return result;
    }
};

// Types into a control as a paste would and sends the command of a button.
void SetControlText(CWnd& dlg, int nID, const CString& text);
CString ControlText(CWnd& dlg, int nID);
void PressButton(CWnd& dlg, int nID);
