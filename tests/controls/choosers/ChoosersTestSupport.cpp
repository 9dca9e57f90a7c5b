/*
 * Gives the chooser tests a shared application object and the means to drive a modal loop from
 * inside. ChoosersApp builds the application once, routes message boxes, opened addresses and
 * error reports into one static record, and clears that record on each call. RunScriptOn stores a
 * script under the window's handle and starts two timers on that window: one runs the script a
 * single time, the other fails the test and aborts the loop. PumpUntil and SendKeys serve tests
 * that wait for messages or need keyboard input.
 */
#include "controls/choosers/ChoosersTestSupport.h"

#include "afx/AfxBrowser.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class CRecordingApp : public CSolvantricApp
{
public:
    CRecordingApp() { SetRegistryKey(u"Solvantric"); }

    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        ChoosersRecorded().boxes.push_back(CString(lpszPrompt));
        return IDOK;
    }
};

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    ChoosersRecorded().urls.push_back(CString(lpszUrl));
    return TRUE;
}

struct Script
{
    std::function<void()> run;
    std::function<void()> abort;
};

std::map<HWND, Script>& Scripts()
{
    static std::map<HWND, Script> scripts;
    return scripts;
}

// The two ids must differ: RunScript kills the timer that called it, and the deadline has to go on
// running.
constexpr UINT_PTR kRunTimer = 0x7C1;
constexpr UINT_PTR kDeadlineTimer = 0x7C2;

void RunScript(HWND hWnd, UINT, UINT_PTR idEvent, DWORD)
{
    auto it = Scripts().find(hWnd);
    // Window timers repeat, so this one is stopped before the script runs; a script that pumps
    // messages would otherwise be called by later ticks.
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
        pWnd->KillTimer(idEvent);
    if (it == Scripts().end() || !it->second.run)
        return;
    // The function is moved out of the map first, so it stays alive while it runs even if its
    // entry is replaced, and a second tick finds nothing to run.
    std::function<void()> run = std::move(it->second.run);
    it->second.run = nullptr;
    run();
}

void EndOverdue(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    auto it = Scripts().find(hWnd);
    if (it == Scripts().end())
        return;
    ADD_FAILURE() << "the script did not end its loop in time";
    if (it->second.abort)
        it->second.abort();
}

// Wakes the loop regularly so that PumpUntil can look at its condition.
class CTicker : public CWnd
{
public:
    CTicker()
    {
        CreateEx(0, nullptr, _T("ticker"), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
        SetTimer(1, 5, nullptr);
    }
};

} // namespace

ChoosersRecord& ChoosersRecorded()
{
    static ChoosersRecord record;
    return record;
}

CSolvantricApp& ChoosersApp()
{
    // The hooks are installed once, with the object; the lines after this initializer run on every
    // call.
    static std::unique_ptr<CSolvantricApp> app = [] {
        auto made = std::make_unique<CRecordingApp>();
        made->m_strHelpBase = _T("https://help.example/quorvel/");
        made->GetMessageLog().EnableLastCommands();
        AfxSetUrlOpener(RecordUrl);
        SetErrorReportPresenter([](const CString& strMessage, const CString&) {
            ChoosersRecorded().reports.push_back(strMessage);
            return true;
        });
        return made;
    }();
    g_pApp = app.get();
    app->m_pMainWnd = nullptr;
    ChoosersRecorded() = ChoosersRecord{};
    return *app;
}

void RunScriptOn(CWnd& wnd, std::function<void()> script, std::function<void()> abort)
{
    Scripts()[wnd.GetSafeHwnd()] = Script{std::move(script), std::move(abort)};
    wnd.SetTimer(kRunTimer, 20, RunScript);
    wnd.SetTimer(kDeadlineTimer, 5000, EndOverdue);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs)
{
    // AfxPumpMessage waits for a message, so without the ticker's 5 ms timer an idle queue could
    // block past the timeout.
    CTicker ticker;
    const DWORD dwEnd = GetTickCount() + dwTimeoutMs;
    while (!condition()) {
        if (GetTickCount() > dwEnd)
            return false;
        AfxPumpMessage();
    }
    return true;
}

void SendKeys(const std::vector<WORD>& keys)
{
    // Each key goes down and up before the next, so {A, B} sends A down, A up, B down, B up, not a
    // chord.
    for (WORD wVk : keys)
        for (DWORD dwFlags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = wVk;
            input.ki.dwFlags = dwFlags;
            SendInput(1, &input, sizeof(INPUT));
        }
}
