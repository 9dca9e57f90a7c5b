// The Send to GPS dialog.
#include "receivers/DlgGPSSend.h"

#include "afx/AfxDDX.h"
#include "controls/DlgDataExchange.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "receivers/GPSConnectionTexts.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"

namespace {

// Lets the user choose which kinds of objects go to the current receiver. The constructor takes
// the object counts and the remembered choices, and UpdateControls sets them against the model's
// capabilities and limits to build the labels, grey the boxes and decide about OK. A click on a
// box goes through Flip, which changes the member first and then refreshes the dialog from it. OK
// stores the choices and afterwards trims the public members to what the receiver can take.
constexpr int IDS_NAME = 2318;
constexpr UINT IDC_KINDS_GROUP = 1296;
constexpr UINT IDC_GEOCACHES = 1331;
constexpr UINT IDC_WAYPOINTS = 1330;
constexpr UINT IDC_ROUTES = 1320;
constexpr UINT IDC_TRACKS = 1328;
constexpr UINT IDC_SETTINGS_GROUP = 1260;
constexpr UINT IDC_RECEIVERS = 1601;
constexpr UINT IDC_INSTRUCTIONS = 1602;
constexpr char kSourceFile[] = "receivers/DlgGPSSend";
constexpr TCHAR kSection[] = u"GPS";

// Appends the count and the limit to the resource text, for example " (12 / 500)" for 12 objects
// and room for 500.
CString Label(UINT nId, int nCount, int nLimit)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nId);
    CString strSuffix;
    strSuffix.Format(u" (%d / %d)", nCount, nLimit);
    return strText + strSuffix;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgGPSSend, CSolvantricDialog)
    ON_CBN_SELCHANGE(IDC_RECEIVERS, OnSelChangeReceiver)
    ON_BN_CLICKED(IDC_WAYPOINTS, OnWaypoints)
    ON_BN_CLICKED(IDC_ROUTES, OnRoutes)
    ON_BN_CLICKED(IDC_TRACKS, OnTracks)
    ON_BN_CLICKED(IDC_GEOCACHES, OnGeocaches)
END_MESSAGE_MAP()

CDlgGPSSend::CDlgGPSSend(int nWaypoints, int nRoutes, int nTracks, int nGeocaches, CWnd* pParent)
    : CSolvantricDialog(IDD, IDS_NAME, _T("cmd-send-to-gps.asp"), pParent), m_nWaypointCount(nWaypoints),
      m_nRouteCount(nRoutes), m_nTrackCount(nTracks), m_nGeocacheCount(nGeocaches)
{
    m_nGeocaches = GetSettingInt(kSection, u"SendGeocaches", 1);
    m_nWaypoints = GetSettingInt(kSection, u"SendWaypoints", 1);
    m_nRoutes = GetSettingInt(kSection, u"SendRoutes", 1);
    m_nTracks = GetSettingInt(kSection, u"SendTracks", 0);
}

BOOL CDlgGPSSend::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    CStringUtils::LoadString(__LINE__, m_strKindsGroup, 1125);
    CStringUtils::LoadString(__LINE__, m_strSettingsGroup, 1112);
    UpdateControls();
    return TRUE;
}

// Recomputes everything from the members and the current receiver, so it can be called again after
// any change to either. It pushes members to controls and reads no box, so a choice must be in its
// member before the call.
void CDlgGPSSend::UpdateControls()
{
    CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    FillGPSReceiverCombo(m_receivers);
    // One row per kind. Waypoints and geocaches share a capability but have separate counts,
    // limits and choices. The pointers lead to this dialog's members, so the loop below changes
    // those directly.
    struct Kind
    {
        UINT nControl;
        UINT nLabel;
        uint32_t nCapability;
        int nCount;
        int* pChoice;
        CString* pLabel;
        int nLimit;
    } kinds[] = {
        {IDC_WAYPOINTS, 2478, GPS_CAN_SEND_WAYPOINTS, m_nWaypointCount, &m_nWaypoints, &m_strWaypoints,
         pReceiver ? pReceiver->GetMaxWaypoints() : 0},
        {IDC_GEOCACHES, 2714, GPS_CAN_SEND_WAYPOINTS, m_nGeocacheCount, &m_nGeocaches, &m_strGeocaches,
         pReceiver ? pReceiver->GetMaxGeocaches() : 0},
        {IDC_ROUTES, 2294, GPS_CAN_SEND_ROUTES, m_nRouteCount, &m_nRoutes, &m_strRoutes,
         pReceiver ? pReceiver->GetMaxRoutes() : 0},
        {IDC_TRACKS, 2398, GPS_CAN_SEND_TRACKS, m_nTrackCount, &m_nTracks, &m_strTracks,
         pReceiver ? pReceiver->GetMaxTracks() : 0},
    };
    bool bOK = false;
    for (Kind& kind : kinds) {
        const bool bCapable = pReceiver && pReceiver->HasCapability(kind.nCapability);
        // A model that cannot take the kind loses its choice here: 3 routes chosen become label "
        // (3 / 0)", choice 0 and a greyed box. With no receiver at all the choice is kept,
        // although the box is greyed too.
        if (pReceiver && !bCapable) {
            kind.nLimit = 0;
            *kind.pChoice = 0;
        }
        *kind.pLabel = Label(kind.nLabel, kind.nCount, kind.nLimit);
        // The limit plays no part in this. A count above it shows in the label but does not grey
        // the box.
        const bool bEnabled = kind.nCount != 0 && bCapable;
        if (CWnd* pBox = GetDlgItem(kind.nControl))
            pBox->EnableWindow(bEnabled);
        // One ticked and enabled box is enough for OK. A tick on a kind with no objects does not
        // count.
        if (bEnabled && *kind.pChoice)
            bOK = true;
    }
    if (pReceiver) {
        bool bBlocksOK = false;
        m_strInstructions = GetGPSConnectionInstructions(*pReceiver, true, bBlocksOK);
        // The connection can veto OK but never grant it.
        if (bBlocksOK)
            bOK = false;
    }
    if (CWnd* pOK = GetDlgItem(IDOK))
        pOK->EnableWindow(bOK);
    UpdateData(FALSE);
}

// Treats the member as the source of truth and writes it back to the box, instead of reading the
// box. UpdateControls has to follow because OK depends on whether any enabled kind is still
// chosen.
void CDlgGPSSend::Flip(int& nChoice)
{
    nChoice = nChoice ? 0 : 1;
    UpdateData(FALSE);
    UpdateControls();
}

void CDlgGPSSend::OnWaypoints()
{
    Flip(m_nWaypoints);
}

void CDlgGPSSend::OnRoutes()
{
    Flip(m_nRoutes);
}

void CDlgGPSSend::OnTracks()
{
    Flip(m_nTracks);
}

void CDlgGPSSend::OnGeocaches()
{
    Flip(m_nGeocaches);
}

void CDlgGPSSend::OnSelChangeReceiver()
{
    if (ChooseGPSReceiverFromCombo(m_receivers, kSourceFile))
        UpdateControls();
}

void CDlgGPSSend::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_KINDS_GROUP, m_strKindsGroup);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_SETTINGS_GROUP, m_strSettingsGroup);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_INSTRUCTIONS, m_strInstructions);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_WAYPOINTS, m_strWaypoints);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_GEOCACHES, m_strGeocaches);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_ROUTES, m_strRoutes);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_TRACKS, m_strTracks);
    DDX_Control(pDX, IDC_RECEIVERS, m_receivers);
    DDX_Check(pDX, IDC_GEOCACHES, m_nGeocaches);
    DDX_Check(pDX, IDC_WAYPOINTS, m_nWaypoints);
    DDX_Check(pDX, IDC_ROUTES, m_nRoutes);
    DDX_Check(pDX, IDC_TRACKS, m_nTracks);
    if (!pDX->m_bSaveAndValidate)
        return;
    // Reached only when values are read from the controls, so the refreshes in Flip and
    // UpdateControls do not touch the stored settings.
    SetSettingInt(kSection, u"SendGeocaches", m_nGeocaches);
    SetSettingInt(kSection, u"SendWaypoints", m_nWaypoints);
    SetSettingInt(kSection, u"SendRoutes", m_nRoutes);
    SetSettingInt(kSection, u"SendTracks", m_nTracks);
}

void CDlgGPSSend::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    CSolvantricDialog::OnOK();
    // The masks come after the base call: if that reads the controls again, as MFC's CDialog::OnOK
    // does, earlier masks would be overwritten. They affect only the members the caller reads,
    // because the settings have been stored by then.
    if (const CGPSReceiver* pReceiver = GetCurrentGPSReceiver()) {
        m_nWaypoints &= pReceiver->HasCapability(GPS_CAN_SEND_WAYPOINTS) ? 1 : 0;
        m_nGeocaches &= pReceiver->HasCapability(GPS_CAN_SEND_WAYPOINTS) ? 1 : 0;
        m_nRoutes &= pReceiver->HasCapability(GPS_CAN_SEND_ROUTES) ? 1 : 0;
        m_nTracks &= pReceiver->HasCapability(GPS_CAN_SEND_TRACKS) ? 1 : 0;
    }
}

// Joins the parts with hyphens, each kind as its choice followed by its label, so the counts and
// limits are included. Geocaches are not part of it, and without a receiver the text starts with
// "NoGPS".
CString CDlgGPSSend::BuildHelpReason() const
{
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    CString strReason;
    CStringUtils::Format(strReason, u"%s-%s-%d%s-%d%s-%d%s",
                         pReceiver ? pReceiver->GetDisplayName() : CString(u"NoGPS"), m_strInstructions, m_nWaypoints,
                         m_strWaypoints, m_nRoutes, m_strRoutes, m_nTracks, m_strTracks);
    return strReason;
}

void CDlgGPSSend::ShowHelp()
{
    // Set before the base call so that the reason is current when the help opens.
    m_strHelpReason = BuildHelpReason();
    CSolvantricDialog::ShowHelp();
}
