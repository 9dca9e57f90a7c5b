// Scripts for dialogs opened by the program's own code, and the edit dialog fixture.
#include "EditDialogTestSupport.h"

#include "foundation/Preferences.h"
#include "receivers/GPSReceiver.h"

namespace {
CActiveDialogScripts* g_pScripts = nullptr;
constexpr int kMaxIdleTicks = 300;
} // namespace

CActiveDialogScripts::CActiveDialogScripts(std::vector<EditDialogScript> scripts)
    : m_scripts(scripts.begin(), scripts.end())
{
    g_pScripts = this;
    m_helper.CreateEx(0, _T("Static"), _T(""), WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    m_helper.SetTimer(1, 10, OnTimer);
}

CActiveDialogScripts::~CActiveDialogScripts()
{
    m_helper.KillTimer(1);
    m_helper.DestroyWindow();
    g_pScripts = nullptr;
    EXPECT_TRUE(m_scripts.empty()) << m_scripts.size() << " dialog script(s) never ran";
}

void CActiveDialogScripts::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pScripts)
        g_pScripts->Poll();
}

static BOOL CollectDialog(HWND hWnd, LPARAM lParam)
{
    auto* pDialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    if (pDialog && pDialog->IsWindowVisible())
        reinterpret_cast<std::vector<CDialog*>*>(lParam)->push_back(pDialog);
    return TRUE;
}

void CActiveDialogScripts::Poll()
{
    // A nested dialog need not be the active window yet: every shown dialog of this thread
    // that no script has taken counts. Dialogs are told apart by their handles: one dialog
    // after another may stand at the same address.
    std::vector<CDialog*> shown;
    EnumThreadWindows(GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&shown));
    CDialog* pDialog = nullptr;
    CDialog* pLeftOpen = nullptr;
    for (CDialog* pShown : shown) {
        const HWND hWnd = pShown->GetSafeHwnd();
        if (std::find(m_running.begin(), m_running.end(), hWnd) != m_running.end() ||
            std::find(m_ignored.begin(), m_ignored.end(), hWnd) != m_ignored.end())
            continue;
        if (std::find(m_done.begin(), m_done.end(), hWnd) == m_done.end())
            pDialog = pShown;
        else
            pLeftOpen = pShown;
    }
    if (!pDialog && pLeftOpen) {
        if (++m_nIdleTicks > kMaxIdleTicks) {
            ADD_FAILURE() << "a script left its dialog open";
            m_nIdleTicks = 0;
            pLeftOpen->EndDialog(IDABORT);
        }
        return;
    }
    if (!pDialog)
        return;
    if (m_scripts.empty()) {
        if (++m_nIdleTicks > kMaxIdleTicks) {
            ADD_FAILURE() << "a dialog opened that no script answers";
            m_nIdleTicks = 0;
            pDialog->EndDialog(IDABORT);
        }
        return;
    }
    m_nIdleTicks = 0;
    EditDialogScript script = std::move(m_scripts.front());
    m_scripts.pop_front();
    const HWND hWnd = pDialog->GetSafeHwnd();
    m_running.push_back(hWnd);
    m_done.push_back(hWnd);
    // A timer does not fire again while its own handler runs, so a dialog that the script
    // opens is watched by a fresh one.
    m_helper.SetTimer(1, 10, OnTimer);
    script(*pDialog);
    m_running.pop_back();
}

CString ItemText(CWnd& dlg, int nId)
{
    CString text;
    if (CWnd* pItem = dlg.GetDlgItem(nId))
        pItem->GetWindowText(text);
    return text;
}

void TypeInto(CWnd& dlg, int nId, const CString& text)
{
    if (CWnd* pItem = dlg.GetDlgItem(nId))
        pItem->SetWindowText(text);
}

void PressItem(CWnd& dlg, int nId)
{
    CWnd* pItem = dlg.GetDlgItem(nId);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pItem ? pItem->GetSafeHwnd() : nullptr));
}

void NotifyFrom(CWnd& dlg, int nId, UINT nCode)
{
    CWnd* pItem = dlg.GetDlgItem(nId);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, nCode),
                    reinterpret_cast<LPARAM>(pItem ? pItem->GetSafeHwnd() : nullptr));
}

bool SelectComboText(CWnd& dlg, int nId, const CString& text)
{
    auto* pCombo = static_cast<CComboBox*>(dlg.GetDlgItem(nId));
    if (!pCombo || pCombo->SelectString(-1, text) == CB_ERR)
        return false;
    NotifyFrom(dlg, nId, CBN_SELCHANGE);
    return true;
}

std::vector<std::string> ComboTexts(CWnd& dlg, int nId)
{
    std::vector<std::string> texts;
    auto* pCombo = static_cast<CComboBox*>(dlg.GetDlgItem(nId));
    for (int i = 0; pCombo && i < pCombo->GetCount(); ++i) {
        CString text;
        pCombo->GetLBText(i, text);
        texts.push_back(U8(text));
    }
    return texts;
}

void DeleteStoredWaypointTypes()
{
    const CString strKey = _T("Software\\Solvantric\\Common\\Waypoint Types");
    CStringList names;
    EnumRegistrySubkeys(strKey, names);
    for (POSITION pos = names.GetHeadPosition(); pos;)
        DeleteRegistryKeyTree(strKey, names.GetNext(pos));
}

void EditDialogTest::SetUp()
{
    DocumentTest::SetUp();
    DeleteStoredWaypointTypes();
    // The registry draws its symbol pictures on the main window when it starts.
    m_main.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    app.m_pMainWnd = &m_main;
    m_pPreviousRegistry = SetSymbolRegistry(&registry);
    m_nPreviousFamily = CSymbolRegistry::GetGPSFamily();
    registry.Initialize();
    registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
    // The first opening of the point dialog is tested on its own; the others start after it.
    SetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 1);
}

void EditDialogTest::TearDown()
{
    app.m_pGPS = nullptr;
    app.GetPreferences().SetSettingString(_T("LastWaypoint"), _T("Type"), _T(""));
    registry.SetGPSFamily(m_nPreviousFamily);
    SetSymbolRegistry(m_pPreviousRegistry);
    app.m_pMainWnd = nullptr;
    m_main.DestroyWindow();
    DeleteStoredWaypointTypes();
    DocumentTest::TearDown();
}
