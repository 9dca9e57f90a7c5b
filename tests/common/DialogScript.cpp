/*
 * Keeps one pending script and runs it from a window timer, so it executes inside the dialog's own
 * message loop, while a second timer acts as the deadline.
 */
#include "common/DialogScript.h"

#include <gtest/gtest.h>

namespace {

DialogScript& Script()
{
    static DialogScript script;
    return script;
}

void RunScript(HWND hWnd, UINT, UINT_PTR idEvent, DWORD)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd)
        return;
    pWnd->KillTimer(idEvent);
    // Emptied before the call, so a script that opens another dialog can set the next script
    // without losing it on return.
    DialogScript script = std::move(Script());
    Script() = nullptr;
    if (script)
        script(*pWnd);
}

// Ends the innermost dialog first, then fires again until its own dialog is gone.
void EndOverdueDialog(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd)
        return;
    ADD_FAILURE() << "the dialog's script did not end it in time";
    auto* pInner = dynamic_cast<CDialog*>(CWnd::GetActiveWindow());
    // This timer is not killed here, so with an inner dialog open the outer one is ended on a
    // later tick.
    if (pInner && pInner != pWnd) {
        pInner->EndDialog(IDABORT);
        return;
    }
    if (auto* pDialog = dynamic_cast<CDialog*>(pWnd))
        pDialog->EndDialog(IDABORT);
    else
        pWnd->DestroyWindow();
}

} // namespace

void SetDialogScript(DialogScript script)
{
    Script() = std::move(script);
}

void StartDialogScript(CWnd& dlg)
{
    dlg.SetTimer(0x5C, 10, RunScript);
    dlg.SetTimer(0x5D, 5000, EndOverdueDialog);
}
