// The print bar.
#include "shell/DlgPrintMap.h"

#include "afx/AfxPrinter.h"
#include "controls/DlgDataExchange.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"

namespace {

constexpr UINT kMsgUpdateAllViews = 0x8001;
constexpr UINT kMsgSendCommand = 0x8002;
constexpr WPARAM kHintPrintSettings = 73;
constexpr int kNameStringId = 2619;
constexpr int kDefaultScale = 24000;

// Posts instead of sending, so the caller finishes before the main frame acts on the message.
// Without a main window the message is dropped.
void PostToMainFrame(UINT nMessage, WPARAM wParam)
{
    if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->GetSafeHwnd())
        pMain->PostMessage(nMessage, wParam, 0);
}

// Reads the orientation from the default printer's DEVMODE. With no application, no printer
// defaults or no lockable DEVMODE the answer is false, which the constructor takes as portrait.
bool DefaultPrinterIsLandscape()
{
    PRINTDLGW pd{};
    pd.lStructSize = 120;
    if (!AfxGetApp() || !AfxGetApp()->GetPrinterDeviceDefaults(&pd))
        return false;
    const auto* pDevMode = static_cast<const DEVMODEW*>(GlobalLock(pd.hDevMode));
    // The orientation is copied out before the unlock, because the pointer holds only while the
    // block is locked.
    const bool bLandscape = pDevMode && pDevMode->dmOrientation == DMORIENT_LANDSCAPE;
    GlobalUnlock(pd.hDevMode);
    return bLandscape;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgPrintMap, CSolvantricDialog)
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_EN_CHANGE(1936, OnChangeScale)
    ON_EN_CHANGE(3211, OnChangeTitle)
    ON_BN_CLICKED(2940, OnPortrait)
    ON_BN_CLICKED(2941, OnLandscape)
    ON_BN_CLICKED(5820, OnPrintSetup)
    ON_BN_CLICKED(2982, OnPreview)
    ON_BN_CLICKED(5943, OnPrint)
END_MESSAGE_MAP()

CDlgPrintMap::CDlgPrintMap(CWnd* pParent)
    : CSolvantricDialog(IDD, kNameStringId, _T("cmd-print-map.asp"), pParent), m_pParent(pParent)
{
    m_nScale = GetSettingInt(_T("Print"), _T("Scale"), kDefaultScale);
    // Writing the default back means the setting exists from now on, even if the read fell back to
    // it.
    if (m_nScale == kDefaultScale)
        SetSettingInt(_T("Print"), _T("Scale"), kDefaultScale);
    // m_nOrientation is the index DDX_Radio uses, counted from button 2940: 0 is portrait, 1 is
    // landscape. OnFilePrintSetupOrientation counts from 1 instead, so the two numbers must not be
    // mixed.
    m_nOrientation = DefaultPrinterIsLandscape() ? 1 : 0;
}

BOOL CDlgPrintMap::Create()
{
    return CSolvantricDialog::Create(IDD, m_pParent);
}

// May be called before the window exists: the title then waits in the member until an exchange
// fills the field.
void CDlgPrintMap::SetTitle(const CString& strTitle)
{
    m_strTitle = strTitle;
    if (GetSafeHwnd())
        UpdateData(FALSE);
}

void CDlgPrintMap::DoDataExchange(CDataExchange* pDX)
{
    // Sets m_bFilling while members go to the controls and clears it while they are read. The
    // destructor puts the earlier value back on every way out, including the early return below
    // and an exception from a failed validation. Setting an edit's text raises EN_CHANGE, and
    // OnChangeScale and OnChangeTitle return at once while the flag is set.
    struct FillingGuard
    {
        bool& bFilling;
        const bool bWas;
        FillingGuard(bool& b, bool bNow) : bFilling(b), bWas(b) { bFilling = bNow; }
        ~FillingGuard() { bFilling = bWas; }
    } guard(m_bFilling, !pDX->m_bSaveAndValidate);

    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(kNameStringId, pDX, 3211, m_strTitle);
    DDX_Radio(pDX, 2940, m_nOrientation);
    CString strScale;
    GetDlgItemText(1936, strScale);
    // An empty field keeps the scale until a valid one is typed, instead of printing at 1 : 1.
    if (pDX->m_bSaveAndValidate && strScale.Trim().IsEmpty())
        return;
    // A scale of 0 is shown as a blank field when loading; when saving, the typed number must lie
    // between 1 and 5000000.
    if (pDX->m_bSaveAndValidate || m_nScale != 0) {
        DDX_DlgTextInt(kNameStringId, pDX, 1936, m_nScale);
        DDV_DlgMinMaxInt(kNameStringId, pDX, m_nScale, 1, 5000000);
    } else {
        SetDlgItemText(1936, _T(""));
    }
}

BOOL CDlgPrintMap::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    CRect rect;
    GetWindowRect(&rect);
    // The default is where the window came up, so without a stored position the move changes
    // nothing. The size is kept.
    const int x = GetSettingInt(_T("Toolbar"), _T("PrintExport-x"), rect.left);
    const int y = GetSettingInt(_T("Toolbar"), _T("PrintExport-y"), rect.top);
    MoveWindow(x, y, rect.Width(), rect.Height(), TRUE);
    return TRUE;
}

void CDlgPrintMap::OnDestroy()
{
    // The position must be read here, while the window still exists; hiding the bar does not store
    // it.
    CRect rect;
    GetWindowRect(&rect);
    SetSettingInt(_T("Toolbar"), _T("PrintExport-x"), rect.left);
    SetSettingInt(_T("Toolbar"), _T("PrintExport-y"), rect.top);
    CSolvantricDialog::OnDestroy();
}

void CDlgPrintMap::Hide()
{
    SetSettingInt(_T("Toolbar"), _T("Print"), 0);
    PostToMainFrame(kMsgUpdateAllViews, kHintPrintSettings);
    PostToMainFrame(kMsgSendCommand, 4194);
    ShowWindow(SW_HIDE);
}

void CDlgPrintMap::OnClose()
{
    Hide();
}

// CDialog::OnCancel is not called because it ends a modal dialog, and this one is modeless.
void CDlgPrintMap::OnCancel()
{
    Hide();
}

// Runs at each edit, not once at the end: typing 24000 passes through 2, 24, 240, 2400 and 24000,
// and each of them is valid, stored and announced to the views.
void CDlgPrintMap::OnChangeScale()
{
    if (m_bFilling)
        return;
    CString strScale;
    GetDlgItemText(1936, strScale);
    // DoDataExchange lets an empty field pass with the old scale, so without this test that scale
    // would be stored and announced again.
    if (strScale.Trim().IsEmpty())
        return;
    if (UpdateData(TRUE) && m_nScale > 0) {
        SetSettingInt(_T("Print"), _T("Scale"), m_nScale);
        PostToMainFrame(kMsgUpdateAllViews, kHintPrintSettings);
    }
}

// The text goes straight from the field to the active document; m_strTitle takes it only at the
// next exchange that saves.
void CDlgPrintMap::OnChangeTitle()
{
    if (m_bFilling)
        return;
    CString strTitle;
    GetDlgItemText(3211, strTitle);
    if (g_pApp)
        g_pApp->SetActiveDocumentMapTitle(strTitle);
    PostToMainFrame(kMsgUpdateAllViews, kHintPrintSettings);
}

void CDlgPrintMap::OnPortrait()
{
    if (g_pApp)
        g_pApp->OnFilePrintSetupOrientation(1);
}

void CDlgPrintMap::OnLandscape()
{
    if (g_pApp)
        g_pApp->OnFilePrintSetupOrientation(2);
}

void CDlgPrintMap::OnPrintSetup()
{
    PostToMainFrame(kMsgSendCommand, 57606);
}

void CDlgPrintMap::OnPreview()
{
    PostToMainFrame(kMsgSendCommand, 2983);
}

void CDlgPrintMap::OnPrint()
{
    // Both commands are posted to the same window from one thread, so they are handled in this
    // order.
    PostToMainFrame(kMsgSendCommand, 57607);
    PostToMainFrame(kMsgSendCommand, 58116);
}

// Passes each notification to the parent in place of the base class's handling, so an ON_NOTIFY
// entry in this class's message map would not be reached. A nonzero answer from the parent counts
// as handled.
BOOL CDlgPrintMap::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT*)
{
    CWnd* pParent = GetParent();
    return pParent && pParent->SendMessage(WM_NOTIFY, wParam, lParam) != 0;
}
