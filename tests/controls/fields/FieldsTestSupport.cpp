#include "controls/fields/FieldsTestSupport.h"

#include "afx/AfxBrowser.h"
#include "shell/SolvantricApp.h"
#include "win/WinInput.h"

namespace {

FieldsRecord& Record()
{
    static FieldsRecord record;
    return record;
}

class CRecordingApp : public CSolvantricApp
{
public:
    CRecordingApp() { SetRegistryKey(u"Solvantric"); }

    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        Record().boxes.push_back(CString(lpszPrompt));
        return IDOK;
    }
    // The link permission questions and refusals: refused without asking.
    INT_PTR DoServiceDialog(CDialog&) override
    {
        ++Record().serviceDialogs;
        return IDCANCEL;
    }
};

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    Record().urls.push_back(CString(lpszUrl));
    return TRUE;
}

} // namespace

FieldsRecord& FieldsRecorded()
{
    static CRecordingApp* pApp = [] {
        auto* p = new CRecordingApp;
        p->m_strHelpBase = _T("https://help.example/quorvel/");
        AfxSetUrlOpener(RecordUrl);
        return p;
    }();
    g_pApp = pApp;
    Record() = FieldsRecord{};
    return Record();
}

BOOL CFieldsParent::Make(int x, int y, int cx, int cy)
{
    return CreateEx(0, nullptr, _T("parent"), WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr);
}

BOOL CFieldsParent::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* pControl = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    if (pControl && pControl->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    m_messages.push_back(MSG{m_hWnd, WM_COMMAND, wParam, lParam, 0, {}});
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFieldsParent::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    m_messages.push_back(MSG{m_hWnd, WM_NOTIFY, wParam, lParam, 0, {}});
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL TakeOver(CWnd& control, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, const CRect& rect, CWnd* pParent,
              UINT nID)
{
    CWnd plain;
    if (!plain.Create(lpszClass, lpszText, dwStyle | WS_CHILD | WS_VISIBLE, rect, pParent, nID))
        return FALSE;
    plain.Detach();
    return control.SubclassDlgItem(nID, pParent);
}

void ClickAt(int x, int y)
{
    INPUT input[3]{};
    for (INPUT& i : input)
        i.type = INPUT_MOUSE;
    ::SetCursorPos(x, y);
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(3, input, sizeof(INPUT));
}

namespace {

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

bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs)
{
    CTicker ticker;
    const DWORD dwEnd = GetTickCount() + dwTimeoutMs;
    while (!condition()) {
        if (GetTickCount() > dwEnd)
            return false;
        AfxPumpMessage();
    }
    return true;
}
