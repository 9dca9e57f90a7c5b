#pragma once
// Error reports of every thread shown in the report window on the user-interface thread. A
// report made on a worker waits there until the user has closed the window; no window is
// ever made off that thread.

#include "foundation/Errors.h"

// Call on the user-interface thread once the windows can be made. Every report then reaches
// uiPresenter on this thread; without one, the presenter installed before (a test's), and
// without that the error report window.
void InstallErrorReportRelay(ErrorReportPresenter uiPresenter = nullptr);
// Puts back the presenter that was there before; on the user-interface thread.
void RemoveErrorReportRelay();
