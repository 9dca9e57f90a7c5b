// Running an operation on its own worker thread while the progress dialog shows.
#include "controls/ProgressRunner.h"

#include "controls/DlgProgress.h"
#include "foundation/Errors.h"
#include "foundation/SeException.h"
#include "foundation/StringUtils.h"

#include <chrono>
#include <thread>

IMPLEMENT_DYNAMIC(CProgressThreadInfo, CObject)

namespace {

// Whatever way the function leaves (return, exception, thread end), the dialog is asked to
// close once it exists, and the runner learns that the worker is done with the record.
class WorkerFinish
{
public:
    explicit WorkerFinish(CProgressThreadInfo* pInfo) : m_pInfo(pInfo) {}
    WorkerFinish(const WorkerFinish&) = delete;
    WorkerFinish& operator=(const WorkerFinish&) = delete;
    ~WorkerFinish()
    {
        CDlgProgress* pDialog = m_pInfo->m_pDialog;
        while (!pDialog->m_bReady && !m_pInfo->m_bDialogDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!m_pInfo->m_bDialogDone)
            pDialog->PostClose();
        m_pInfo->m_bWorkerDone = true;
        // Wakes the user-interface thread if it waits for this worker; the record may be
        // gone from here on.
        ::SendMessage(nullptr, WM_NULL, 0, 0);
    }

private:
    CProgressThreadInfo* m_pInfo;
};

} // namespace

UINT ProgressDialogWorkerThread(LPVOID pParam)
{
    auto* pInfo = static_cast<CProgressThreadInfo*>(pParam);
    _set_se_translator(TranslateStructuredException);
    WorkerFinish finish(pInfo);
    try {
        pInfo->m_pFunction(pInfo->m_pUserData, pInfo->m_pDialog);
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "ProgressDialogWorkerThread error", TRUE, e);
        e->Delete();
    }
    return 0;
}

int RunWithProgress(PROGRESS_FUNCTION pFunction, int nTitleId, void* pUserData, int nFlags, CString strCancelQuestion,
                    int nPriority, CWnd* pParent)
{
    CDlgProgress dialog((nFlags & PROGRESS_ALLOW_CANCEL) != 0, (nFlags & PROGRESS_CONFIRM_CANCEL) != 0, pParent);
    CStringUtils::LoadString(__LINE__, dialog.m_strTitle, UINT(nTitleId));
    dialog.m_strCancelQuestion = strCancelQuestion;

    CProgressThreadInfo info;
    info.m_pDialog = &dialog;
    info.m_pFunction = pFunction;
    info.m_pUserData = pUserData;

    CWinThread* pThread = AfxBeginThread(ProgressDialogWorkerThread, &info, nPriority, 0, CREATE_SUSPENDED, nullptr);
    if (!pThread)
        return 0;
    dialog.m_pWorkerThread = pThread;
    pThread->ResumeThread();

    dialog.DoModal();

    info.m_bDialogDone = true;
    // The thread object deletes itself when the thread ends: only the record's flag is read.
    while (!info.m_bWorkerDone)
        AfxPumpMessage();
    return dialog.m_bCancelled ? 0 : 1;
}
