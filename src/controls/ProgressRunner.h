#pragma once
// Runs an operation on a worker thread of its own while the progress dialog shows on the
// user-interface thread; returns once the operation has finished and the dialog is gone.

#include "afx/afxwin.h"

#include <atomic>

class CDlgProgress;

typedef int (*PROGRESS_FUNCTION)(void* pUserData, CDlgProgress* pDialog);

// Bits of the runner's flags.
constexpr int PROGRESS_ALLOW_CANCEL = 0x1;
constexpr int PROGRESS_CONFIRM_CANCEL = 0x2;

class CProgressThreadInfo : public CObject
{
    DECLARE_DYNAMIC(CProgressThreadInfo)
public:
    CDlgProgress* m_pDialog = nullptr;
    PROGRESS_FUNCTION m_pFunction = nullptr;
    void* m_pUserData = nullptr;
    // The runner's modal loop has returned: the dialog's window is gone or never came.
    std::atomic<bool> m_bDialogDone{false};
    // The worker no longer touches the dialog or this record.
    std::atomic<bool> m_bWorkerDone{false};
};

// 1 when the run ended without Cancel; 0 when the user cancelled or no thread could start.
// The function's own result travels in the user data. An exception that leaves the
// function is reported and the dialog still closes.
int RunWithProgress(PROGRESS_FUNCTION pFunction, int nTitleId, void* pUserData, int nFlags, CString strCancelQuestion,
                    int nPriority, CWnd* pParent);

UINT ProgressDialogWorkerThread(LPVOID pParam);
