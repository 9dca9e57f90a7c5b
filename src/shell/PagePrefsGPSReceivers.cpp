// The GPS receivers preference page: the configured receivers, the current one, adding, settings and removing.
#include "shell/PagePrefsGPSReceivers.h"

#include "afx/AfxDDX.h"
#include "foundation/Errors.h"
#include "receivers/DlgAddGPS.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"

namespace {

constexpr int kListId = 1732;
constexpr int kAddButton = 1154;
constexpr int kSettingsButton = 1602;
constexpr int kGeocachingButton = 1212;
constexpr int kRemoveButton = 2060;

} // namespace

BEGIN_MESSAGE_MAP(CPagePrefsGPSReceivers, CSolvantricPropertyPage)
    ON_BN_CLICKED(kAddButton, OnAddGPS)
    ON_BN_CLICKED(kRemoveButton, OnRemove)
    ON_BN_CLICKED(kGeocachingButton, OnGeocaching)
    ON_BN_CLICKED(kSettingsButton, OnSettings)
    ON_LBN_SELCHANGE(kListId, OnSelchangeList)
END_MESSAGE_MAP()

CPagePrefsGPSReceivers::CPagePrefsGPSReceivers() : CSolvantricPropertyPage(IDD, 2160, _T("dlg-my-gps-receivers.asp")) {}

void CPagePrefsGPSReceivers::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
}

BOOL CPagePrefsGPSReceivers::OnInitDialog()
{
    CSolvantricPropertyPage::OnInitDialog();
    RefreshList();
    return TRUE;
}

// Refills the list box from the application's receivers and selects the current one, matched by
// pointer. With no current receiver nothing is selected, and UpdateUI then disables the buttons
// that need a selection.
void CPagePrefsGPSReceivers::RefreshList()
{
    m_list.ResetContent();
    CGPSReceiverList& receivers = g_pApp->GetGPSReceiverList();
    for (POSITION pos = receivers.GetHeadPosition(); pos;) {
        CGPSReceiver* pReceiver = receivers.GetNext(pos);
        const int nIndex = m_list.AddString(pReceiver->GetDisplayName());
        m_list.SetItemDataPtr(nIndex, pReceiver);
    }
    const CGPSReceiver* pCurrent = GetCurrentGPSReceiver();
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (pCurrent && m_list.GetItemDataPtr(i) == pCurrent)
            m_list.SetCurSel(i);
    // Called by hand after the selection is settled, since SetCurSel sends no LBN_SELCHANGE.
    UpdateUI();
    m_list.SetFocus();
}

void CPagePrefsGPSReceivers::UpdateUI()
{
    for (int nId : {kRemoveButton, kSettingsButton, kGeocachingButton})
        if (CWnd* pButton = GetDlgItem(nId))
            pButton->EnableWindow(m_list.GetCurSel() >= 0);
}

// Returns null when no row is selected. The receiver belongs to the application's list, so callers
// must not keep the pointer past its removal.
CGPSReceiver* CPagePrefsGPSReceivers::GetSelectedReceiver()
{
    const int nSelected = m_list.GetCurSel();
    if (nSelected < 0)
        return nullptr;
    void* pData = m_list.GetItemDataPtr(nSelected);
    // A failed read comes back as LB_ERR cast to a pointer, not as null.
    if (pData == reinterpret_cast<void*>(static_cast<intptr_t>(LB_ERR)))
        ReportPointerAssertion(pData, nullptr, "src/shell/PagePrefsGPSReceivers", __LINE__);
    return static_cast<CGPSReceiver*>(pData);
}

void CPagePrefsGPSReceivers::OnAddGPS()
{
    CDlgAddGPS dlg(nullptr);
    // The page adds nothing itself: after OK it reads the application's list again, and Cancel
    // leaves the rows as they are.
    if (dlg.DoModal() == IDOK)
        RefreshList();
}

void CPagePrefsGPSReceivers::OnSettings()
{
    CGPSReceiver* pReceiver = GetSelectedReceiver();
    if (!pReceiver)
        return;
    pReceiver->DoSettingsDlg(0);
    // Takes the same path as a click on the row: the receiver is made the current one and the list
    // is rebuilt, which also shows a changed display name.
    OnSelchangeList();
}

void CPagePrefsGPSReceivers::OnRemove()
{
    CGPSReceiver* pReceiver = GetSelectedReceiver();
    if (!pReceiver)
        return;
    // Only a receiver that left the list is deleted: the list owns the others.
    if (RemoveGPSReceiver(pReceiver))
        delete pReceiver;
    // Needed after a deletion because the list box still holds the old pointer; it also runs when
    // the receiver was not removed.
    RefreshList();
}

// Makes the selected receiver current, then rebuilds. The row selected afterwards is the one
// GetCurrentGPSReceiver names, so the list follows the application's state and not the click.
void CPagePrefsGPSReceivers::OnSelchangeList()
{
    if (CGPSReceiver* pReceiver = GetSelectedReceiver())
        g_pApp->SetGPSReceiver(pReceiver);
    RefreshList();
}

void CPagePrefsGPSReceivers::OnGeocaching()
{
    CGPSReceiver* pReceiver = GetSelectedReceiver();
    // UpdateUI disables the button while nothing is selected, so a null here is unexpected and is
    // reported, whereas OnSettings and OnRemove just return.
    if (!pReceiver) {
        ReportPointerAssertion(pReceiver, nullptr, __FILE__, __LINE__);
        return;
    }
    pReceiver->DoGeocachingSettingsDialog();
}
