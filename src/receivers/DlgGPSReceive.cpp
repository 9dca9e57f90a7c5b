// The Receive from GPS dialog.
#include "receivers/DlgGPSReceive.h"

#include "afx/AfxDDX.h"
#include "controls/DlgDataExchange.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "receivers/GPSConnectionTexts.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"

namespace {

// Lets the user pick a receiver and tick what to read from it. The ticks start from the stored
// settings, UpdateControls fits the controls to the current receiver's capabilities, and the
// exchange towards the members trims the ticks to those capabilities and stores them. The current
// receiver is fetched afresh in each step rather than kept in the dialog, so a change made in the
// combo takes effect once UpdateControls runs again. The caller reads the public members after the
// dialog has closed.
constexpr int IDS_NAME = 2264;
constexpr UINT IDC_KINDS_GROUP = 3084;
constexpr UINT IDC_GEOCACHES = 1331;
constexpr UINT IDC_WAYPOINTS = 1330;
constexpr UINT IDC_ROUTES = 1320;
constexpr UINT IDC_TRACKS = 1328;
constexpr UINT IDC_SAVED_TRACKS = 1329;
constexpr UINT IDC_ONLY_NEW = 1332;
constexpr UINT IDC_SETTINGS_GROUP = 1260;
constexpr UINT IDC_RECEIVERS = 1601;
constexpr UINT IDC_INSTRUCTIONS = 1602;
constexpr char kSourceFile[] = "receivers/DlgGPSReceive";
constexpr TCHAR kSection[] = u"GPS";

CString Load(UINT nId)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nId);
    return strText;
}

void Enable(CWnd* pDialog, UINT nId, bool bEnable)
{
    if (CWnd* pItem = pDialog->GetDlgItem(nId))
        pItem->EnableWindow(bEnable);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgGPSReceive, CSolvantricDialog)
    ON_CBN_SELCHANGE(IDC_RECEIVERS, OnSelChangeReceiver)
END_MESSAGE_MAP()

CDlgGPSReceive::CDlgGPSReceive(CWnd* pParent)
    : CSolvantricDialog(IDD, IDS_NAME, _T("cmd-receive-from-gps.asp"), pParent)
{
    // Without stored settings geocaches, waypoints and routes start ticked, while both track kinds
    // and the only-new choice start clear.
    m_nGeocaches = GetSettingInt(kSection, u"ReceiveGeocaches", 1);
    m_nWaypoints = GetSettingInt(kSection, u"ReceiveWaypoints", 1);
    m_nRoutes = GetSettingInt(kSection, u"ReceiveRoutes", 1);
    m_nTracks = GetSettingInt(kSection, u"ReceiveTracks", 0);
    m_nSavedTracks = GetSettingInt(kSection, u"ReceiveTracksSaved", 0);
    m_nOnlyNew = GetSettingInt(kSection, u"ReceiveOnlyNew", 0);
}

BOOL CDlgGPSReceive::OnInitDialog()
{
    // The base call comes first because MFC attaches m_receivers during the initial exchange, and
    // UpdateControls fills that combo.
    CSolvantricDialog::OnInitDialog();
    m_strGeocaches = Load(2714);
    m_strWaypoints = Load(2478);
    m_strRoutes = Load(2294);
    m_strTracks = Load(2398);
    m_strSavedTracks = Load(2967);
    m_strKindsGroup = Load(1124);
    m_strSettingsGroup = Load(1112);
    m_strOnlyNew = u"Only New Data";
    UpdateControls();
    return TRUE;
}

// Brings the whole dialog in line with the current receiver, on opening and after each successful
// change in the combo. Without a receiver the capability flags are all false, so the kinds and OK
// are greyed and the instructions keep their former text.
void CDlgGPSReceive::UpdateControls()
{
    CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    FillGPSReceiverCombo(m_receivers);
    const bool bWaypoints = pReceiver && pReceiver->HasCapability(GPS_CAN_RECEIVE_WAYPOINTS);
    const bool bRoutes = pReceiver && pReceiver->HasCapability(GPS_CAN_RECEIVE_ROUTES);
    const bool bTracks = pReceiver && pReceiver->HasCapability(GPS_CAN_RECEIVE_TRACKS);
    const bool bOnlyNew = pReceiver && pReceiver->CanReceiveOnlyNew();
    m_strGeocaches = Load(2714);
    m_strWaypoints = Load(2478);
    m_strRoutes = Load(2294);
    m_strTracks = Load(2398);
    Enable(this, IDC_GEOCACHES, bWaypoints);
    Enable(this, IDC_WAYPOINTS, bWaypoints);
    Enable(this, IDC_ROUTES, bRoutes);
    Enable(this, IDC_TRACKS, bTracks);
    Enable(this, IDC_SAVED_TRACKS, bTracks);
    // Hidden instead of greyed, unlike the kinds above.
    if (CWnd* pOnlyNew = GetDlgItem(IDC_ONLY_NEW))
        pOnlyNew->ShowWindow(bOnlyNew ? SW_SHOW : SW_HIDE);
    bool bOK = bWaypoints || bRoutes || bTracks;
    if (pReceiver) {
        bool bBlocksOK = false;
        m_strInstructions = GetGPSConnectionInstructions(*pReceiver, false, bBlocksOK);
        // The connection can only take OK away. It never enables OK for a model that delivers none
        // of the kinds.
        if (bBlocksOK)
            bOK = false;
    }
    Enable(this, IDOK, bOK);
    // Comes last so that the labels and instructions set above reach the controls. In this
    // direction DoDataExchange returns before the part that stores settings.
    UpdateData(FALSE);
}

void CDlgGPSReceive::OnSelChangeReceiver()
{
    if (ChooseGPSReceiverFromCombo(m_receivers, kSourceFile))
        UpdateControls();
}

void CDlgGPSReceive::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_KINDS_GROUP, m_strKindsGroup);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_SETTINGS_GROUP, m_strSettingsGroup);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_INSTRUCTIONS, m_strInstructions);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_GEOCACHES, m_strGeocaches);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_WAYPOINTS, m_strWaypoints);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_ROUTES, m_strRoutes);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_TRACKS, m_strTracks);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_SAVED_TRACKS, m_strSavedTracks);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_ONLY_NEW, m_strOnlyNew);
    DDX_Control(pDX, IDC_RECEIVERS, m_receivers);
    DDX_Check(pDX, IDC_GEOCACHES, m_nGeocaches);
    DDX_Check(pDX, IDC_WAYPOINTS, m_nWaypoints);
    DDX_Check(pDX, IDC_ROUTES, m_nRoutes);
    DDX_Check(pDX, IDC_TRACKS, m_nTracks);
    DDX_Check(pDX, IDC_SAVED_TRACKS, m_nSavedTracks);
    DDX_Check(pDX, IDC_ONLY_NEW, m_nOnlyNew);
    if (!pDX->m_bSaveAndValidate)
        return;
    if (const CGPSReceiver* pReceiver = GetCurrentGPSReceiver()) {
        // Saved tracks imply tracks, and this has to precede the masks. With saved 1 and tracks 0,
        // a model with tracks ends with both at 1, and one without ends with both at 0.
        if (m_nSavedTracks == 1)
            m_nTracks = 1;
        const int nWaypoints = pReceiver->HasCapability(GPS_CAN_RECEIVE_WAYPOINTS) ? 1 : 0;
        const int nRoutes = pReceiver->HasCapability(GPS_CAN_RECEIVE_ROUTES) ? 1 : 0;
        const int nTracks = pReceiver->HasCapability(GPS_CAN_RECEIVE_TRACKS) ? 1 : 0;
        // Clears a tick left in a greyed or hidden box, so the members never ask for something the
        // model cannot deliver.
        m_nGeocaches &= nWaypoints;
        m_nWaypoints &= nWaypoints;
        m_nRoutes &= nRoutes;
        m_nTracks &= nTracks;
        m_nSavedTracks &= nTracks;
        m_nOnlyNew &= pReceiver->CanReceiveOnlyNew() ? 1 : 0;
    }
    // The trimmed values are stored, so OK with a model lacking routes also leaves routes unticked
    // the next time.
    SetSettingInt(kSection, u"ReceiveGeocaches", m_nGeocaches);
    SetSettingInt(kSection, u"ReceiveWaypoints", m_nWaypoints);
    SetSettingInt(kSection, u"ReceiveRoutes", m_nRoutes);
    SetSettingInt(kSection, u"ReceiveTracks", m_nTracks);
    SetSettingInt(kSection, u"ReceiveTracksSaved", m_nSavedTracks);
    SetSettingInt(kSection, u"ReceiveOnlyNew", m_nOnlyNew);
}

void CDlgGPSReceive::OnOK()
{
    // A failed exchange keeps the dialog open.
    if (UpdateData(TRUE))
        CSolvantricDialog::OnOK();
}
