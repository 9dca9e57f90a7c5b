#pragma once
// What the tests of the choosers share: the program's application object with recorded
// message boxes, help addresses and error reports; a script that a timer runs once a modal
// loop (dialog, sheet or menu) is running, with a deadline that fails the test and ends the
// loop; and a pump that waits for a condition.

#include "afx/afxwin.h"
#include "shell/SolvantricApp.h"

#include <functional>
#include <vector>

struct ChoosersRecord
{
    std::vector<CString> boxes;
    std::vector<CString> urls;
    std::vector<CString> reports;
};

// Makes the application object on first use, with no main window, and clears the records.
CSolvantricApp& ChoosersApp();
ChoosersRecord& ChoosersRecorded();

// Runs script on wnd's timer once the loop runs; when it has not ended the loop within the
// deadline, the test fails and abort is called (again every deadline until wnd is gone).
void RunScriptOn(CWnd& wnd, std::function<void()> script, std::function<void()> abort);

// Dialog's DoModal with the script started from OnInitDialog; the deadline ends it with IDABORT.
template <class Dialog>
class CScripted : public Dialog
{
public:
    using Dialog::Dialog;
    std::function<void(CDialog&)> m_script;

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = Dialog::OnInitDialog();
        RunScriptOn(
            *this, [this] { m_script(*this); }, [this] { this->EndDialog(IDABORT); });
        return result;
    }
};

bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 3000);
void SendKeys(const std::vector<WORD>& keys);
