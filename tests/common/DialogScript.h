#pragma once
// Scripted modal dialogs: the script of the next dialog runs once its modal loop runs, and a
// deadline ends a dialog whose script failed or forgot to end it, so a failure fails the test
// instead of hanging it.

#include "afx/afxwin.h"

#include <functional>

using DialogScript = std::function<void(CWnd& dlg)>;
void SetDialogScript(DialogScript script);
// Called from the dialog's OnInitDialog.
void StartDialogScript(CWnd& dlg);
