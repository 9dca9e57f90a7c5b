// The GPS Settings dialog.
#include "receivers/DlgGPSSettings.h"

#include "afx/AfxDDX.h"
#include "controls/DlgDataExchange.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/SerialPortList.h"

namespace {

// Edits the connection of the receiver passed to the constructor. The two combos are filled from
// its capabilities and current values, and each entry carries its meaning as item data: a positive
// number is a COM port, a negative one a connection without a port. UpdateControls runs after each
// selection and allows OK only for a complete choice. Nothing is written to the receiver before
// OnOK, which also saves it.
constexpr int IDS_NAME = 1960;
constexpr UINT IDC_PROMPT = 1604;
constexpr UINT IDC_CONNECTION_LABEL = 3010;
constexpr UINT IDC_CONNECTIONS = 3011;
constexpr UINT IDC_SPEED_LABEL = 1202;
constexpr UINT IDC_SPEEDS = 1204;
constexpr char kSourceFile[] = "receivers/DlgGPSSettings";
// Alpha, red, green, blue from the top byte down. A COLORREF has red in its lowest byte, so these
// need ARGBToCOLORREF: used directly, the red would come out blue.
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlack = 0xFF000000;

CString Load(UINT nId)
{
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, nId);
    return strText;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgGPSSettings, CSolvantricDialog)
    ON_CBN_SELCHANGE(IDC_SPEEDS, OnSelChangeBaudRate)
    ON_CBN_SELCHANGE(IDC_CONNECTIONS, OnSelChangeConnection)
END_MESSAGE_MAP()

CDlgGPSSettings::CDlgGPSSettings(CGPSReceiver* pReceiver, CWnd* pParent)
    : CSolvantricDialog(IDD, IDS_NAME, _T("dlg-gps-settings.asp"), pParent), m_pReceiver(pReceiver),
      m_strSpeedLabel(Load(1126)), m_strPrompt(Load(1962)), m_strConnectionLabel(Load(2538))
{}

// The combos are attached but their selections are not exchanged. UpdateControls and OnOK read
// them through Selected.
void CDlgGPSSettings::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONNECTIONS, m_connections);
    DDX_Control(pDX, IDC_SPEEDS, m_speeds);
    DDX_Control(pDX, IDC_CONNECTION_LABEL, m_connectionLabel);
    DDX_Control(pDX, IDC_SPEED_LABEL, m_speedLabel);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_SPEED_LABEL, m_strSpeedLabel);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_PROMPT, m_strPrompt);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_CONNECTION_LABEL, m_strConnectionLabel);
}

BOOL CDlgGPSSettings::OnInitDialog()
{
    LogValueA("CDlgGPSSettings::OnInitDialog", 0);
    CSolvantricDialog::OnInitDialog();
    // A failure while listing ports or speeds is reported and the dialog still opens with whatever
    // was added. The two calls below stay outside the try so that OK is set to match even then.
    try {
        FillConnections();
        FillSpeeds();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CDlgGPSSettings::OnInitDialog", e);
        e->Delete();
    }
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

// Adds the entries the model supports and selects the one in use. The receiver is used without a
// null check here and elsewhere, so it must exist for as long as the dialog does.
void CDlgGPSSettings::FillConnections()
{
    const bool bUSB = m_pReceiver->ConnectsViaUSB();
    const bool bFile = m_pReceiver->ConnectsViaFile();
    const bool bMTP = m_pReceiver->ConnectsViaMTP();
    int nSelect = -1;
    auto add = [this](const CString& strText, int nData) {
        const int nIndex = m_connections.AddString(strText);
        // Widening through intptr_t keeps the sign, so -23 survives the trip into the unsigned
        // item data and back in Selected.
        m_connections.SetItemData(nIndex, static_cast<DWORD_PTR>(static_cast<intptr_t>(nData)));
        return nIndex;
    };
    if (m_pReceiver->HasCapability(GPS_CONNECTS_GARMIN_USB)) {
        const int nIndex = add(Load(2540), kConnectionUSB);
        if (bUSB)
            nSelect = nIndex;
    }
    if (m_pReceiver->HasCapability(GPS_CONNECTS_SERIAL)) {
        CUIntArray ports;
        CStringArray names;
        EnumerateSerialPorts(ports, names);
        for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
            CString strText;
            strText.Format(u"COM%d %s", static_cast<int>(ports[i]), static_cast<LPCTSTR>(names[i]));
            LogValue(strText, ports[i]);
            const int nIndex = add(strText, static_cast<int>(ports[i]));
            // A stored port that is not present now matches nothing. The port may match although
            // the receiver uses MTP or files, and then the entries below replace the selection.
            if (!bUSB && static_cast<int>(ports[i]) == m_pReceiver->GetCOMPort())
                nSelect = nIndex;
        }
    }
    if (m_pReceiver->HasCapability(GPS_CONNECTS_MTP)) {
        const int nIndex = add(u"MTP over USB", kConnectionMTP);
        if (bMTP)
            nSelect = nIndex;
    }
    if (m_pReceiver->HasCapability(GPS_EXCHANGES_FILES | GPS_EXCHANGES_USR_FILES)) {
        CString strText;
        // Text 2540 also names the Garmin USB entry above, so code must tell the two apart by item
        // data and not by text.
        if (!m_pReceiver->IsGarmin() || m_pReceiver->HasCapability(GPS_GPX_ON_DATA_CARD))
            strText = Load(2542);
        else if (m_pReceiver->HasCapability(GPS_CONNECTS_MTP))
            strText = u"Mass Storage over USB";
        else
            strText = Load(2540);
        const int nIndex = add(strText, kConnectionFiles);
        if (bFile)
            nSelect = nIndex;
    }
    LogValueA("Set Sel", static_cast<DWORD>(nSelect));
    // Still -1 if nothing matched, which clears the selection and makes the user choose before OK
    // is enabled.
    m_connections.SetCurSel(nSelect);
}

void CDlgGPSSettings::FillSpeeds()
{
    LogValueA("Baud Rates", 0);
    CUIntArray rates;
    m_pReceiver->GetBaudRates(&rates);
    for (INT_PTR i = 0; i < rates.GetSize(); ++i) {
        CString strText;
        strText.Format(u"%d", static_cast<int>(rates[i]));
        const int nIndex = m_speeds.AddString(strText);
        m_speeds.SetItemData(nIndex, rates[i]);
        // A current rate outside the model's list leaves the combo without a selection, which
        // blocks OK for a serial port.
        if (static_cast<int>(rates[i]) == m_pReceiver->GetBaudRate())
            m_speeds.SetCurSel(nIndex);
    }
}

// Leaves nData untouched when it returns false, so callers have to test the result.
bool CDlgGPSSettings::Selected(CComboBox& combo, int& nData)
{
    const int nSelected = combo.GetCurSel();
    if (nSelected < 0)
        return false;
    const DWORD_PTR dwData = combo.GetItemData(nSelected);
    // GetItemData reports failure as CB_ERR, which is -1. No entry may therefore use -1 as its own
    // item data.
    if (dwData == static_cast<DWORD_PTR>(static_cast<intptr_t>(CB_ERR)))
        ReportAssertion(static_cast<int>(dwData), 0, kSourceFile, __LINE__);
    nData = static_cast<int>(static_cast<intptr_t>(dwData));
    return true;
}

// Handles three cases: no connection chosen (red label, OK off), one without a port (speeds
// hidden, OK on) and a serial port (OK on only with a speed). A red label marks the choice that is
// lacking.
void CDlgGPSSettings::UpdateControls()
{
    CWnd* pOK = GetDlgItem(IDOK);
    auto showSpeeds = [this](bool bShow) {
        for (UINT nId : {IDC_SPEED_LABEL, IDC_SPEEDS})
            if (CWnd* pItem = GetDlgItem(nId))
                pItem->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    };
    int nConnection = 0;
    if (!Selected(m_connections, nConnection)) {
        m_connectionLabel.SetTextColor(ARGBToCOLORREF(kRed), TRUE);
        if (pOK)
            pOK->EnableWindow(FALSE);
        showSpeeds(true);
        return;
    }
    m_connectionLabel.SetTextColor(ARGBToCOLORREF(kBlack), TRUE);
    // Ports have positive item data, so zero and below need no speed.
    if (nConnection <= 0) {
        showSpeeds(false);
        if (pOK)
            pOK->EnableWindow(TRUE);
        return;
    }
    showSpeeds(true);
    int nSpeed = 0;
    const bool bSpeed = Selected(m_speeds, nSpeed);
    m_speedLabel.SetTextColor(ARGBToCOLORREF(bSpeed ? kBlack : kRed), TRUE);
    if (pOK)
        pOK->EnableWindow(bSpeed);
}

void CDlgGPSSettings::OnSelChangeBaudRate()
{
    UpdateControls();
}

void CDlgGPSSettings::OnSelChangeConnection()
{
    UpdateControls();
}

void CDlgGPSSettings::OnOK()
{
    // The combos can still be read after this call because ending a modal dialog does not destroy
    // its window at once.
    CSolvantricDialog::OnOK();
    int nConnection = 0;
    if (Selected(m_connections, nConnection)) {
        // At most one flag ends up true. Port 4 gives three times false plus SetCOMPort(4), while
        // -23 sets only USB and leaves the stored port as it was.
        m_pReceiver->SetUseUSB(nConnection == kConnectionUSB);
        m_pReceiver->SetUseFile(nConnection == kConnectionFiles);
        m_pReceiver->SetUseMTP(nConnection == kConnectionMTP);
        if (nConnection > 0)
            m_pReceiver->SetCOMPort(nConnection);
    }
    int nSpeed = 0;
    // Also applied when the speeds are hidden, so a selected speed is kept for a later return to a
    // serial port.
    if (Selected(m_speeds, nSpeed))
        m_pReceiver->SetBaudRate(nSpeed);
    m_pReceiver->SaveToRegistry();
}
