#pragma once
// The modal dialog shown while a long operation runs on a worker thread: a progress bar, a
// status line, the estimated time left and, when allowed, Cancel, which raises a flag the
// operation polls. It closes only once the operation has returned (or left by throwing).

#include "controls/ButtonST.h"
#include "controls/SolvantricDialog.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class CDlgProgress : public CSolvantricDialog
{
public:
    enum
    {
        IDD = 2538
    };

    CDlgProgress(BOOL bCancelAllowed, BOOL bConfirmCancel, CWnd* pParent);

    // Called by the operation, on the worker thread.
    void SetProgress(int nPercent);
    void SetStatusText(CString strText);
    int IsCancelled();

    // The worker's close request: allowed to close, then WM_CLOSE.
    void PostClose();
    void VisitWebsite();

    // The text for the time left after nElapsed seconds at nPercent (1 to 100).
    static CString RemainingText(long long nElapsed, int nPercent);

    CString m_strTitle;
    CString m_strCancelQuestion;
    CWinThread* m_pWorkerThread = nullptr;

    // Set once the dialog has set its bar up (user-interface thread).
    std::atomic<bool> m_bReady{false};
    std::atomic<bool> m_bMayClose{false};
    std::atomic<bool> m_bCancelled{false};

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnCancelButton();
    DECLARE_MESSAGE_MAP()

private:
    // While the cancel question is open the worker is held at its next call here.
    void WaitWhileHeld();

    CProgressCtrl m_progress;
    CButtonST m_logo;
    CTime m_startTime;
    std::atomic<int> m_nLastPercent{0};
    CString m_strFrameCaption;
    BOOL m_bCancelAllowed;
    BOOL m_bConfirmCancel;

    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    bool m_bHeld = false;
};
