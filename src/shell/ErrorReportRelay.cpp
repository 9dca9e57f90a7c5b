// Error reports of every thread, shown in the report window on the user-interface thread.
#include "shell/ErrorReportRelay.h"

#include "afx/afxwin.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"

#include <memory>

namespace {

constexpr UINT kShowReportMessage = WM_APP + 0x51;

// One report on its way between threads. It lives on the sender's stack and only points at the
// strings, which is enough because SendMessage blocks until the handler has filled in bOk.
struct ReportRequest
{
    const CString* pMessage;
    const CString* pHelpQuery;
    bool bOk;
};

// A hidden window of the user-interface thread: a SendMessage from a worker waits until its
// handler, which runs the report window there, has returned.
class CReportRelayWnd : public CWnd
{
public:
    explicit CReportRelayWnd(ErrorReportPresenter presenter) : m_presenter(std::move(presenter)) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kShowReportMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* pRequest = reinterpret_cast<ReportRequest*>(lParam);
        pRequest->bOk = m_presenter(*pRequest->pMessage, *pRequest->pHelpQuery);
        // Must be nonzero: the sender takes 0, which SendMessage also returns when it fails, as a
        // report that was not shown.
        return 1;
    }

private:
    ErrorReportPresenter m_presenter;
};

struct RelayState
{
    // Left alone at the process's end when never removed: no window may go after Qt has.
    CReportRelayWnd* pWnd = nullptr;
    ErrorReportPresenter previous;
    bool bInstalled = false;
};

RelayState& Relay()
{
    static RelayState state;
    return state;
}

} // namespace

void InstallErrorReportRelay(ErrorReportPresenter uiPresenter)
{
    RelayState& relay = Relay();
    if (relay.bInstalled)
        return;
    // The setter returns the presenter it replaces, so setting null is how the current one is
    // fetched.
    ErrorReportPresenter previous = SetErrorReportPresenter(nullptr);
    ErrorReportPresenter dialogPresenter = uiPresenter ? std::move(uiPresenter) : previous;
    if (!dialogPresenter) {
        // The standard dialog is installed only to obtain its presenter and is taken out again.
        // The variable previous stays empty, so removal restores having none.
        InstallErrorReportDialog();
        dialogPresenter = SetErrorReportPresenter(nullptr);
    }

    auto pWnd = std::make_unique<CReportRelayWnd>(dialogPresenter);
    if (!pWnd->CreateEx(0, nullptr, _T("Error Report Relay"), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) {
        // Without the relay window the presenter is installed directly. The state is still marked
        // installed, so RemoveErrorReportRelay can restore the previous presenter.
        SetErrorReportPresenter(dialogPresenter);
        relay.previous = std::move(previous);
        relay.bInstalled = true;
        return;
    }
    // The lambda captures the plain handle and thread id, so a worker never touches the CWnd
    // object.
    const HWND hRelay = pWnd->GetSafeHwnd();
    const DWORD dwUiThread = GetCurrentThreadId();
    // Ownership passes to the relay state; RemoveErrorReportRelay deletes the object.
    relay.pWnd = pWnd.release();
    relay.previous = std::move(previous);
    relay.bInstalled = true;
    SetErrorReportPresenter(
        [dialogPresenter, hRelay, dwUiThread](const CString& strMessage, const CString& strHelpQuery) {
            if (GetCurrentThreadId() == dwUiThread)
                return dialogPresenter(strMessage, strHelpQuery);
            ReportRequest request{&strMessage, &strHelpQuery, false};
            if (::SendMessage(hRelay, kShowReportMessage, 0, reinterpret_cast<LPARAM>(&request)) == 0)
                return false;
            return request.bOk;
        });
}

void RemoveErrorReportRelay()
{
    RelayState& relay = Relay();
    if (!relay.bInstalled)
        return;
    // The old presenter goes back before the window is destroyed, so that new reports no longer
    // head for it.
    SetErrorReportPresenter(std::move(relay.previous));
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    relay.previous = nullptr;
    if (relay.pWnd && relay.pWnd->GetSafeHwnd())
        relay.pWnd->DestroyWindow();
    delete relay.pWnd;
    relay.pWnd = nullptr;
    relay.bInstalled = false;
}
