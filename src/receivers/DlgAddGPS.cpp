// The Add GPS Receiver dialog.
#include "receivers/DlgAddGPS.h"

#include "afx/AfxDDX.h"
#include "controls/DlgDataExchange.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"

#include <memory>

namespace {

constexpr int IDS_NAME = 1042;
constexpr UINT IDC_PROMPT = 1222;
constexpr UINT IDC_MANUFACTURER_LABEL = 3082;
constexpr UINT IDC_MANUFACTURERS = 1156;
constexpr UINT IDC_MODEL_LABEL = 3083;
constexpr UINT IDC_MODELS = 1158;
constexpr UINT IDC_SENTENCE = 2074;
constexpr char kSourceFile[] = "receivers/DlgAddGPS";
// Colours are ARGB with an opaque top byte; ARGBToCOLORREF turns them into the form the labels
// take.
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlack = 0xFF000000;
constexpr uint32_t kFirstFamily = GPS_FAMILY_GARMIN_OUTDOORS;

// True while the stored first task is setting up a receiver; the dialog then logs the choices made
// and counts the completion.
bool IsConfiguringFirstGPS()
{
    if (!g_pApp)
        return false;
    CString strTask;
    g_pApp->GetPreferences().GetSettingString(u"Stats", u"First Task", strTask);
    return strTask == u"configure_gps";
}

// The phrase of one direction: the bits of waypoints, routes and tracks of it.
CString Phrase(const CGPSReceiver& receiver, LPCTSTR lpszVerb, uint32_t nWaypoints, uint32_t nRoutes, uint32_t nTracks)
{
    // A kind of data counts only if the receiver has the capability bit and also a maximum other
    // than zero, so a model that has the bit but room for no tracks is not said to handle tracks.
    const bool bTracks = receiver.HasCapability(nTracks) && receiver.GetMaxTracks() != 0;
    const bool bWaypoints = receiver.HasCapability(nWaypoints) && receiver.GetMaxWaypoints() != 0;
    const bool bRoutes = receiver.HasCapability(nRoutes) && receiver.GetMaxRoutes() != 0;
    CString strWhat;
    if (bWaypoints) {
        if (bRoutes)
            strWhat = bTracks ? u"waypoints, routes, and tracks" : u"waypoints and routes";
        else
            strWhat = bTracks ? u"waypoints and tracks" : u"waypoints";
    } else if (bRoutes) {
        strWhat = bTracks ? u"routes and tracks" : u"routes";
    } else if (bTracks) {
        strWhat = u"tracks";
    } else {
        // An empty phrase tells BuildCapabilitySentence that nothing moves in this direction.
        return CString();
    }
    return CString(lpszVerb) + u" " + strWhat;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgAddGPS, CResizableSolvantricDialog)
    ON_LBN_SELCHANGE(IDC_MANUFACTURERS, OnSelChangeManufacturers)
    ON_LBN_SELCHANGE(IDC_MODELS, OnSelChangeModels)
END_MESSAGE_MAP()

CDlgAddGPS::CDlgAddGPS(CWnd* pParent) : CResizableSolvantricDialog(IDD, IDS_NAME, _T("dlg-add-gps.asp"), pParent)
{
    // Loaded before the window exists, so that the first data exchange already has the text to put
    // into the control.
    CStringUtils::LoadString(__LINE__, m_strPrompt, 2310);
}

void CDlgAddGPS::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MANUFACTURERS, m_manufacturers);
    DDX_Control(pDX, IDC_MODELS, m_models);
    DDX_Control(pDX, IDC_MANUFACTURER_LABEL, m_manufacturerLabel);
    DDX_Control(pDX, IDC_MODEL_LABEL, m_modelLabel);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_PROMPT, m_strPrompt);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_SENTENCE, m_strSentence);
}

// Fills the manufacturer list, selects the starting family and then builds the model list from
// that selection.
BOOL CDlgAddGPS::OnInitDialog()
{
    // The manufacturer list grows only in height, while the model list takes up the extra width as
    // well.
    AddAnchor(IDC_PROMPT, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_MANUFACTURER_LABEL, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_MANUFACTURERS, TOP_LEFT, BOTTOM_LEFT);
    AddAnchor(IDC_MODEL_LABEL, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_MODELS, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(IDOK, BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(IDCANCEL, BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(IDC_SENTENCE, BOTTOM_LEFT, BOTTOM_RIGHT);
    // The base call runs the data exchange that attaches the list members to their controls, so
    // the lists can be filled only after it.
    CResizableSolvantricDialog::OnInitDialog();
    for (int m = 0; m < GPSModelTable::GetManufacturerCount(); ++m) {
        CString strName;
        CStringUtils::LoadString(__LINE__, strName, GPSModelTable::GetManufacturerNameID(m));
        // The item is addressed by the index AddString returns, not by m, since a sorting list box
        // may insert it elsewhere. The family travels with the item as its data.
        const int nIndex = m_manufacturers.AddString(strName);
        m_manufacturers.SetItemData(nIndex, GPSModelTable::GetManufacturerFamily(m));
    }
    // The starting manufacturer is found by its family rather than by position, which depends on
    // the order of the names.
    for (int i = 0; i < m_manufacturers.GetCount(); ++i)
        if (m_manufacturers.GetItemData(i) == kFirstFamily)
            m_manufacturers.SetCurSel(i);
    // SetCurSel sends no LBN_SELCHANGE, so the handler is called directly to fill the models.
    OnSelChangeManufacturers();
    UpdateControls();
    return TRUE;
}

// Returns the number stored with the selected item, a family or a model index depending on the
// list, or -1 when nothing is selected.
int CDlgAddGPS::SelectedData(CListBox& list)
{
    const int nSelected = list.GetCurSel();
    if (nSelected < 0)
        return -1;
    const DWORD_PTR dwData = list.GetItemData(nSelected);
    // LB_ERR is -1 and is widened with its sign, so that it equals the pointer-sized error value
    // in a 64-bit build too. The error is reported and -1 still goes back to the caller.
    if (dwData == static_cast<DWORD_PTR>(static_cast<intptr_t>(LB_ERR)))
        ReportAssertion(static_cast<int>(dwData), 0, kSourceFile, __LINE__);
    return static_cast<int>(dwData);
}

void CDlgAddGPS::OnSelChangeManufacturers()
{
    const int nSelected = m_manufacturers.GetCurSel();
    // With no selection the family is 0 and the model list below stays empty.
    const uint32_t nFamily = nSelected < 0 ? 0 : static_cast<uint32_t>(SelectedData(m_manufacturers));
    if (IsConfiguringFirstGPS() && g_pApp)
        for (int m = 0; m < GPSModelTable::GetManufacturerCount(); ++m)
            if (GPSModelTable::GetManufacturerFamily(m) == nFamily) {
                CString strName;
                CStringUtils::LoadString(__LINE__, strName, GPSModelTable::GetManufacturerNameID(m));
                g_pApp->GetMessageLog().AddLastCommand('_', strName);
            }
    m_models.ResetContent();
    int nLastPosition = -1;
    if (nSelected >= 0)
        for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
            if (GPSModelTable::GetFamily(i) != nFamily)
                continue;
            CString strName = GPSModelTable::GetRawModelName(i);
            // An exclamation mark in the raw table name stands where the list shows a space: "A!B"
            // appears as "A B".
            strName.Replace(u"!", u" ");
            nLastPosition = m_models.AddString(strName);
            // The item keeps the model's index in the table, which SelectedData later returns for
            // the sentence and for OnOK.
            m_models.SetItemData(nLastPosition, static_cast<DWORD_PTR>(i));
        }
    // A family with a single model gets it selected at once, as its position is 0. An empty list
    // leaves nothing selected.
    m_models.SetCurSel(nLastPosition == 0 ? 0 : -1);
    UpdateControls();
}

void CDlgAddGPS::OnSelChangeModels()
{
    UpdateControls();
}

// Creates a receiver of the model just to question it; it is freed on return and never reaches the
// receiver list. If only the receive phrase exists, say "receive waypoints", the text runs
// "Quorvel can receive waypoints from your GPS, but sending waypoint or track data back is not
// supported."
CString CDlgAddGPS::BuildCapabilitySentence(int nModel)
{
    const auto pReceiver = std::make_unique<CGPSReceiver>(nModel);
    const CString strSend =
        Phrase(*pReceiver, u"send", GPS_CAN_SEND_WAYPOINTS, GPS_CAN_SEND_ROUTES, GPS_CAN_SEND_TRACKS);
    const CString strReceive =
        Phrase(*pReceiver, u"receive", GPS_CAN_RECEIVE_WAYPOINTS, GPS_CAN_RECEIVE_ROUTES, GPS_CAN_RECEIVE_TRACKS);
    CString strSentence = u"Quorvel can ";
    if (strSend.IsEmpty() && strReceive.IsEmpty())
        strSentence += u"not send or receive waypoint, route, or track data, to or from your GPS.";
    else if (strSend.IsEmpty())
        strSentence += strReceive + u" from your GPS, but sending waypoint or track data back is not supported.";
    else if (strReceive.IsEmpty())
        strSentence += strSend + u" to your GPS, but receiving waypoint or track data back is not supported.";
    else
        strSentence += u"send and receive waypoints, routes, and tracks, to and from your GPS.";
    return strSentence;
}

// Tells whether the user must choose how the receiver connects, by counting the ways the model
// offers.
bool CDlgAddGPS::AsksForConnection(int nModel)
{
    int n = 0;
    // Serial without Garmin USB starts at 5 and so asks in every case. Serial with USB starts at 0
    // and the loop adds 1 for USB, so it asks only if a file exchange brings the count to 2.
    if (GPSModelTable::HasCapability(nModel, GPS_CONNECTS_SERIAL))
        n = GPSModelTable::HasCapability(nModel, GPS_CONNECTS_GARMIN_USB) ? 0 : 5;
    for (uint32_t nBit : {GPS_CONNECTS_GARMIN_USB, GPS_EXCHANGES_FILES, GPS_EXCHANGES_USR_FILES})
        if (GPSModelTable::HasCapability(nModel, nBit))
            ++n;
    // A model with one file exchange and no other way counts 1 and is not asked about; one with
    // both kinds of file exchange counts 2 and is.
    return n > 1;
}

// Brings labels, sentence and OK button in line with the two selections. A red label marks the
// list that still needs a choice.
void CDlgAddGPS::UpdateControls()
{
    const bool bManufacturer = m_manufacturers.GetCurSel() >= 0;
    m_manufacturerLabel.SetTextColor(ARGBToCOLORREF(bManufacturer ? kBlack : kRed), TRUE);
    const bool bModel = m_models.GetCurSel() >= 0;
    if (!bModel) {
        m_strSentence.Empty();
        m_modelLabel.SetTextColor(ARGBToCOLORREF(kRed), TRUE);
    } else {
        m_strSentence = BuildCapabilitySentence(SelectedData(m_models));
        m_modelLabel.SetTextColor(ARGBToCOLORREF(kBlack), TRUE);
    }
    // Copies the members to the controls, so the sentence must be set before this.
    UpdateData(FALSE);
    if (CWnd* pOK = GetDlgItem(IDOK))
        pOK->EnableWindow(bManufacturer && bModel);
}

void CDlgAddGPS::OnOK()
{
    const int nModel = SelectedData(m_models);
    if (nModel < 0 || !UpdateData(TRUE))
        return;
    // Held by the smart pointer until it is accepted, so leaving through the cancelled settings
    // dialog frees it.
    auto pReceiver = std::make_unique<CGPSReceiver>(nModel);
    // Cancelling the connection choice adds nothing, and the caller must not take it for OK.
    if (AsksForConnection(nModel) && !pReceiver->DoSettingsDlg(0)) {
        EndDialog(IDCANCEL);
        return;
    }
    // Ownership leaves the smart pointer here; the same object then goes into the receiver list
    // and becomes the application's current receiver.
    CGPSReceiver* pAdded = pReceiver.release();
    pAdded->AddToGPSReceiverList();
    if (g_pApp)
        g_pApp->SetGPSReceiver(pAdded);
    if (IsConfiguringFirstGPS()) {
        IncrementUsageCounter(u"First Task Complete");
        if (g_pApp)
            g_pApp->GetMessageLog().AddLastCommand('_', GPSModelTable::GetModelName(nModel));
    }
    // Closes the dialog itself instead of calling the base OnOK, as the data exchange was already
    // done above.
    EndDialog(IDOK);
}

// True only when a receiver was added; cancelling either the dialog or its connection choice gives
// false.
bool DoAddGPSReceiverDialog()
{
    CDlgAddGPS dlg(nullptr);
    if (dlg.DoModal() != IDOK)
        return false;
    // Posted rather than sent, so this function returns without waiting for the documents to
    // update.
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(kMessageUpdateAllDocuments, 1, 0);
    return true;
}
