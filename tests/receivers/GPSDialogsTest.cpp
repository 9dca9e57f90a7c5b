/*
 * Tests the receive, send, settings and add dialogs for GPS receivers, with the list of serial
 * ports they offer. Most dialogs are created without a modal loop through Show, and subclasses
 * open up their controls and handlers so a test can act like a user. Where the code opens a modal
 * dialog itself, a CScriptHost timer finds it and answers it from inside its loop. CFakeSystem
 * lays out a port tree on disk, so the ports of the machine do not matter. SetUp clears the stored
 * settings and points the port list at that tree; TearDown undoes it and frees the receivers.
 */
#include "ModelRows.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "receivers/DlgAddGPS.h"
#include "receivers/DlgGPSReceive.h"
#include "receivers/DlgGPSSend.h"
#include "receivers/DlgGPSSettings.h"
#include "receivers/GPSConnectionTexts.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/SerialPortList.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reports a name that is not in the table, but returns the negative row all the same, so the
// caller's test goes on.
int Named(LPCTSTR lpszDisplayName)
{
    const int nRow = GPSModelTable::FindModelByName(lpszDisplayName);
    EXPECT_GE(nRow, 0) << U8(lpszDisplayName);
    return nRow;
}

class CDialogsApp : public CSolvantricApp
{
public:
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        boxes.push_back(U8(lpszPrompt));
        return IDOK;
    }
    std::vector<std::string> boxes;
};

std::string ComboText(CComboBox& combo, int i)
{
    CString text;
    combo.GetLBText(i, text);
    return U8(text);
}

std::vector<std::string> ListTexts(CListBox& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        texts.push_back(U8(text));
    }
    return texts;
}

// Answers the next modal dialog that has the marker control, once its loop runs: the script
// may look and act, then its answer ends the dialog. Whatever is still open at the deadline
// is cancelled, so no test waits for a user.
struct ModalScript
{
    // Tells which dialog the script is for: the active window must have a control with this
    // number. With 0 the first active window is taken.
    UINT nMarker = 0;
    // Returns the button that ends the dialog, after whatever it did to the controls.
    std::function<UINT(CWnd&)> script;
    // Set once the script has run. A test checks it to learn whether the dialog opened at all.
    bool bSeen = false;
};
// A timer callback gets no pointer of ours, so the script is found through this global. It points
// to a local of the test, which must live until the dialog has closed.
ModalScript* g_pScript = nullptr;
constexpr UINT_PTR kScriptTimer = 0x5C1;
constexpr UINT_PTR kDeadlineTimer = 0x5C2;

// A sheet ends by its buttons, a dialog by the command of the button.
void EndModal(CWnd& window, UINT nAnswer)
{
    // On a property sheet an answer other than IDOK presses Cancel.
    if (auto* pSheet = dynamic_cast<CPropertySheet*>(&window))
        pSheet->PressButton(nAnswer == IDOK ? PSBTN_OK : PSBTN_CANCEL);
    else
        window.SendMessage(WM_COMMAND, nAnswer, 0);
}

void RunScript(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    CWnd* pActive = CWnd::GetActiveWindow();
    // While no fitting dialog is active the function just returns, and the timer calls it again
    // about 10 ms later.
    if (!g_pScript || g_pScript->bSeen || !pActive || (g_pScript->nMarker && !pActive->GetDlgItem(g_pScript->nMarker)))
        return;
    if (CWnd* pHost = CWnd::FromHandlePermanent(hWnd))
        pHost->KillTimer(kScriptTimer);
    // The timer is stopped and the mark set before the script runs. Its actions may dispatch
    // messages, and a second tick must not start it again.
    g_pScript->bSeen = true;
    const UINT nAnswer = g_pScript->script(*pActive);
    EndModal(*pActive, nAnswer);
}

// Stops both timers and cancels the active window once. If the script has not run by then, bSeen
// is still false and the test fails instead of hanging.
void CancelOverdue(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    if (CWnd* pHost = CWnd::FromHandlePermanent(hWnd)) {
        pHost->KillTimer(kDeadlineTimer);
        pHost->KillTimer(kScriptTimer);
    }
    if (CWnd* pActive = CWnd::GetActiveWindow())
        EndModal(*pActive, IDCANCEL);
}

class CScriptHost : public CWnd
{
public:
    // A window that is not shown, needed because the timers have to belong to one.
    CScriptHost() { CreateEx(0, nullptr, _T("script host"), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
    ~CScriptHost() override
    {
        // Without a script a late tick does nothing.
        g_pScript = nullptr;
        DestroyWindow();
    }
    // Must be called before the action that opens the dialog: that call does not return until the
    // dialog has closed, and the timers fire inside its loop. Calling it again replaces the script
    // and starts both times afresh.
    void Answer(ModalScript& script)
    {
        g_pScript = &script;
        SetTimer(kScriptTimer, 10, RunScript);
        // Five seconds is the most that one unanswered dialog can cost.
        SetTimer(kDeadlineTimer, 5000, CancelOverdue);
    }
};

constexpr UINT IDC_SETTINGS_CONNECTIONS = 3011;
constexpr UINT IDC_SETTINGS_SPEEDS = 1204;
constexpr UINT IDC_ADD_MANUFACTURERS = 1156;

// The dialogs shown without their modal loops, so a test can look at them and act on them.
class CShownReceive : public CDlgGPSReceive
{
public:
    using CDlgGPSReceive::OnOK;
    using CDlgGPSReceive::OnSelChangeReceiver;
    CComboBox& Receivers() { return m_receivers; }
    bool Enabled(UINT nId) { return GetDlgItem(nId)->IsWindowEnabled() != FALSE; }
    // Reads the style of the control itself. Asking whether it is visible on screen would also
    // depend on the dialog around it.
    bool Visible(UINT nId) { return (GetDlgItem(nId)->GetStyle() & WS_VISIBLE) != 0; }
    // Changes the tick without a click, so no handler of the dialog runs.
    void Tick(UINT nId, bool bTick) { CheckDlgButton(nId, bTick ? BST_CHECKED : BST_UNCHECKED); }
};

class CShownSend : public CDlgGPSSend
{
public:
    using CDlgGPSSend::CDlgGPSSend;
    using CDlgGPSSend::OnOK;
    using CDlgGPSSend::OnTracks;
    using CDlgGPSSend::OnWaypoints;
    bool Enabled(UINT nId) { return GetDlgItem(nId)->IsWindowEnabled() != FALSE; }
    bool Ticked(UINT nId) { return IsDlgButtonChecked(nId) == BST_CHECKED; }
    std::string Text(UINT nId)
    {
        CString text;
        GetDlgItemText(nId, text);
        return U8(text);
    }
};

class CShownSettings : public CDlgGPSSettings
{
public:
    using CDlgGPSSettings::CDlgGPSSettings;
    using CDlgGPSSettings::OnOK;
    CComboBox& Connections() { return m_connections; }
    CComboBox& Speeds() { return m_speeds; }
    bool OKEnabled() { return GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
    bool SpeedsShown() { return (GetDlgItem(IDC_SETTINGS_SPEEDS)->GetStyle() & WS_VISIBLE) != 0; }
    COLORREF ConnectionLabelColour() const { return m_connectionLabel.GetTextColor(); }
    // Picks the first connection whose text starts with the prefix, so "COM2" finds the entry
    // whatever device name follows the number.
    void Choose(const std::string& strPrefix)
    {
        for (int i = 0; i < m_connections.GetCount(); ++i)
            if (ComboText(m_connections, i).rfind(strPrefix, 0) == 0) {
                m_connections.SetCurSel(i);
                // Selecting by code sends no notification, so the handler is called by hand.
                // Without it the label and the OK button would stay as they were.
                OnSelChangeConnection();
                return;
            }
        ADD_FAILURE() << "no connection " << strPrefix;
    }
};

class CShownAddGPS : public CDlgAddGPS
{
public:
    using CDlgAddGPS::OnOK;
    CListBox& Manufacturers() { return m_manufacturers; }
    CListBox& Models() { return m_models; }
    bool OKEnabled() { return GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
    COLORREF ModelLabelColour() const { return m_modelLabel.GetTextColor(); }
    void ChooseManufacturer(const std::string& strName)
    {
        const int nIndex = m_manufacturers.FindStringExact(-1, W(strName));
        // Leaves this function only; the test that called it continues with the failure noted.
        ASSERT_GE(nIndex, 0) << strName;
        m_manufacturers.SetCurSel(nIndex);
        OnSelChangeManufacturers();
    }
    void ChooseModel(int nRow)
    {
        // Looks for the table row kept with each entry, because the position in the list need not
        // be the row.
        for (int i = 0; i < m_models.GetCount(); ++i)
            if (static_cast<int>(m_models.GetItemData(i)) == nRow) {
                m_models.SetCurSel(i);
                OnSelChangeModels();
                return;
            }
        ADD_FAILURE() << "model row " << nRow << " not listed";
    }
};

// A serial tree of the system laid out in a folder: ports in class/tty with their device
// links, USB devices with their strings, by-id links.
class CFakeSystem
{
public:
    // Starts from an empty tree, so a test gets only the ports it adds itself.
    explicit CFakeSystem(const fs::path& root) : m_root(root)
    {
        fs::remove_all(root);
        fs::create_directories(root / "class" / "tty");
        fs::create_directories(root / "by-id");
        fs::create_directories(root / "dev");
    }
    SerialPortRoots Roots() const
    {
        SerialPortRoots roots;
        roots.strClassTty = W((m_root / "class" / "tty").string());
        roots.strById = W((m_root / "by-id").string());
        roots.strDevices = W((m_root / "dev").string());
        return roots;
    }
    void AddUSB(const std::string& strTty, const std::string& strMaker, const std::string& strProduct,
                const std::string& strById)
    {
        // The maker and product texts lie two folders above the one the port links to, so the code
        // that lists ports has to climb from the port to its USB device.
        const fs::path usb = m_root / "devices" / ("usb-" + strById);
        const fs::path function = usb / "1-1:1.0" / strTty;
        fs::create_directories(function);
        AfxTestWriteFile((usb / "manufacturer").string(), strMaker + "\n");
        AfxTestWriteFile((usb / "product").string(), strProduct + "\n");
        Tty(strTty, function);
        // No device node is created behind this link. What ties it to the port is the kernel name
        // at the end of its target.
        fs::create_symlink("../../dev/" + strTty, m_root / "by-id" / strById);
    }
    void AddLegacy(const std::string& strTty, int nType)
    {
        const fs::path device = m_root / "devices" / "platform" / "serial8250";
        fs::create_directories(device);
        // Comes before the type file is written, because it creates the folder which that file
        // goes into.
        Tty(strTty, device);
        AfxTestWriteFile((m_root / "class" / "tty" / strTty / "type").string(), std::to_string(nType) + "\n");
    }
    // Has a folder but no device link, which is what sets it apart from a real port.
    void AddVirtualTerminal(const std::string& strTty) { fs::create_directories(m_root / "class" / "tty" / strTty); }
    void Unplug(const std::string& strTty, const std::string& strById)
    {
        // Removes the link to the device but not the device folder behind it.
        fs::remove_all(m_root / "class" / "tty" / strTty);
        fs::remove(m_root / "by-id" / strById);
    }

private:
    void Tty(const std::string& strTty, const fs::path& device)
    {
        const fs::path tty = m_root / "class" / "tty" / strTty;
        fs::create_directories(tty);
        // The link is the way from a port name to the hardware.
        fs::create_directory_symlink(device, tty / "device");
    }
    fs::path m_root;
};

std::vector<std::string> Ports(const SerialPortRoots& roots)
{
    CUIntArray ports;
    CStringArray names;
    // Ports and names are filled side by side, so one index serves for both.
    EXPECT_TRUE(EnumerateSerialPorts(ports, names, roots));
    // The blank is added even without a name, so an unnamed COM1 reads as "1 " with a blank at its
    // end.
    std::vector<std::string> entries;
    for (INT_PTR i = 0; i < ports.GetSize(); ++i)
        entries.push_back(std::to_string(ports[i]) + " " + U8(names[i]));
    return entries;
}

class GPSDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        g_pApp = &app;
        DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", u"GPS Receivers");
        DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", u"Serial Ports");
        // With no key and no value the call removes the whole section, and with it the ticks
        // stored by earlier tests.
        GetPreferenceProfile()->WriteProfileString(u"GPS", nullptr, nullptr);
        system = std::make_unique<CFakeSystem>(fs::path(AfxTestFreshFolder("ports")) / "sys");
        // From here on the port list reads the tree of the test. The old roots are kept so
        // TearDown can restore them.
        m_previousRoots = SetSerialPortRoots(system->Roots());
    }
    void TearDown() override
    {
        SetSerialPortRoots(m_previousRoots);
        // No receiver may be current when the list and the loose ones are deleted below.
        app.SetGPSReceiver(nullptr);
        DeleteGPSReceiverList(app.GetGPSReceiverList());
        for (CGPSReceiver* p : m_loose)
            delete p;
        g_pApp = nullptr;
    }
    // A configured receiver of the row, current unless asked otherwise.
    CGPSReceiver* Add(int nModel, bool bCurrent = true)
    {
        // The receiver goes into the app's list, and TearDown frees it from there.
        auto* pReceiver = new CGPSReceiver(nModel);
        pReceiver->AddToGPSReceiverList();
        if (bCurrent)
            app.SetGPSReceiver(pReceiver);
        return pReceiver;
    }
    // Makes a receiver that is neither listed nor current, for code that takes one as an argument.
    // The fixture owns it.
    CGPSReceiver* Loose(int nModel)
    {
        m_loose.push_back(new CGPSReceiver(nModel));
        return m_loose.back();
    }
    template <class Dialog, class... Args>
    std::unique_ptr<Dialog> Show(Args&&... args)
    {
        auto pDialog = std::make_unique<Dialog>(std::forward<Args>(args)...);
        // Creates the window and fills its controls but starts no loop, so the test keeps control
        // and has to destroy the window itself.
        EXPECT_TRUE(pDialog->Create(Dialog::IDD, nullptr));
        return pDialog;
    }
    // A result of "-1" means that the key has not been written, because -1 is the default asked
    // for.
    static std::string Stored(LPCTSTR lpszKey) { return std::to_string(GetSettingInt(u"GPS", lpszKey, -1)); }

    CDialogsApp app;
    std::unique_ptr<CFakeSystem> system;

private:
    SerialPortRoots m_previousRoots;
    std::vector<CGPSReceiver*> m_loose;
};

// The receive and send dialogs use the same numbers for the kinds they have in common.
constexpr UINT IDC_GEOCACHES = 1331;
constexpr UINT IDC_WAYPOINTS = 1330;
constexpr UINT IDC_ROUTES = 1320;
constexpr UINT IDC_TRACKS = 1328;
constexpr UINT IDC_SAVED_TRACKS = 1329;
constexpr UINT IDC_ONLY_NEW = 1332;
constexpr UINT IDC_INSTRUCTIONS = 1602;

} // namespace

TEST_F(GPSDialogsTest, ConnectionInstructionsFollowTheReceiversConnection)
{
    const int nSerialGarmin = Named(_T("Garmin GPSMAP 60CSx"));
    // The start and the end of each text are given, as the middle depends on the case. An empty
    // end puts no demand on the text.
    struct Case
    {
        const char* pszWhat;
        CGPSReceiver* pReceiver;
        bool bSend;
        const char* pszStart;
        const char* pszEnd;
        bool bBlocksOK;
    } cases[] = {
        {"Garmin USB", Loose(nSerialGarmin), false, "Connect your GPS to your computer with the Garmin USB data cable",
         "Click OK above to receive data from your GPS.", false},
        {"phone", Loose(FirstOfFamily(GPS_FAMILY_ANDROID, GPS_CONNECTS_MTP)), true,
         "Connect your phone to your computer", "click OK above to send data to your phone.", false},
        {"Lowrance card", Loose(Named(_T("Lowrance HDS-10"))), false,
         "On your GPS, export your waypoints, routes, and tracks to a User Data file", "select the USR file to read.",
         false},
        {"Magellan card", Loose(FirstOfFamily(GPS_FAMILY_MAGELLAN, GPS_EXCHANGES_FILES)), true,
         "Place the data card from your GPS",
         "import the GPX file from the data card.\r\n(See your GPS manual for "
         "the exact steps to do this).",
         false},
        {"serial on COM3", Loose(Named(_T("Windows Generic NMEA GPS Receiver"))), true, "Connect on COM3 at 4800 baud.",
         "", false},
        {"serial without a port", Loose(Named(_T("Windows Generic NMEA GPS Receiver"))), false,
         "Error: no serial port selected.", "", true},
    };
    // The receivers are set up after the table because Loose returns them in their default state.
    // The indexes follow the order of the rows, so both must be changed together.
    cases[0].pReceiver->SetUseUSB(true);
    cases[2].pReceiver->SetUseFile(true);
    cases[3].pReceiver->SetUseFile(true);
    cases[4].pReceiver->SetCOMPort(3);
    cases[4].pReceiver->SetBaudRate(4800);
    // Port 0 stands for no port chosen, the one case here that blocks OK.
    cases[5].pReceiver->SetCOMPort(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        bool bBlocksOK = false;
        const std::string strText = U8(GetGPSConnectionInstructions(*c.pReceiver, c.bSend, bBlocksOK));
        EXPECT_EQ(strText.rfind(c.pszStart, 0), 0u) << strText;
        // The distance from the last match to the end of the text must equal the length of the
        // expected end, which means that nothing follows it. An empty end matches at the very end
        // and gives 0 on both sides.
        EXPECT_EQ(strText.size() - strText.rfind(c.pszEnd), std::string(c.pszEnd).size()) << strText;
        EXPECT_EQ(bBlocksOK, c.bBlocksOK);
    }
    // A Garmin removable drive names the mode the unit asks for.
    CGPSReceiver* pDrive = Loose(FirstOfFamily(GPS_FAMILY_GARMIN_OUTDOORS, GPS_EXCHANGES_FILES,
                                               GPS_CONNECTS_MTP | GPS_GPX_ON_DATA_CARD | GPS_CONNECTS_GARMIN_USB));
    pDrive->SetUseFile(true);
    bool bBlocksOK = false;
    const std::string strDrive = U8(GetGPSConnectionInstructions(*pDrive, false, bBlocksOK));
    // Which mode the text names depends on a capability of the row that was found, so the test
    // takes the expectation from the table as well.
    const char* pszMode = pDrive->HasCapability(GPS_ASKS_BASESTATION_MODE) ? "Enter BaseStation Mode, tap NO."
                                                                           : "Enter Mass Storage Mode, tap YES.";
    EXPECT_NE(strDrive.find(pszMode), std::string::npos) << strDrive;
    EXPECT_NE(strDrive.find("WHITE icon"), std::string::npos);
}

TEST_F(GPSDialogsTest, AWatchThatCannotTakeTracksRefusesTheSend)
{
    int nWatch = -1;
    // Stops at the first watch without the ability to take tracks; the name of the model does not
    // matter.
    for (int i = 0; i < GPSModelTable::GetModelCount() && nWatch < 0; ++i)
        if (GPSModelTable::GetDeviceKind(i) == GPS_DEVICE_KIND_WATCH &&
            !GPSModelTable::HasCapability(i, GPS_CAN_SEND_TRACKS))
            nWatch = i;
    ASSERT_GE(nWatch, 0);
    Add(nWatch);
    // The four counts are waypoints, routes, tracks and geocaches, in that order.
    auto pDialog = Show<CShownSend>(5, 1, 1, 0);
    EXPECT_EQ(U8(pDialog->GetInstructions()).rfind("Garmin watches cannot reliably receive", 0), 0u);
    // Blocked although there are waypoints to send as well.
    EXPECT_FALSE(pDialog->Enabled(IDOK));
    pDialog->DestroyWindow();
    // Receiving from the same watch gets the cradle text.
    auto pReceive = Show<CShownReceive>();
    EXPECT_EQ(U8(pReceive->GetInstructions()).rfind("Place your watch in the charging cradle", 0), 0u);
    EXPECT_TRUE(pReceive->Enabled(IDOK));
    pReceive->DestroyWindow();
}

TEST_F(GPSDialogsTest, TheReceiveDialogOffersWhatTheModelDeliversAndStoresItMasked)
{
    // Without receivers: only the set-up entry, nothing selected, nothing to choose.
    {
        auto pDialog = Show<CShownReceive>();
        ASSERT_EQ(pDialog->Receivers().GetCount(), 1);
        EXPECT_EQ(ComboText(pDialog->Receivers(), 0), "[Add GPS/Edit GPS Settings...]");
        // The set-up entry is listed but not selected, so it cannot pass for a receiver.
        EXPECT_EQ(pDialog->Receivers().GetCurSel(), -1);
        for (UINT nId : {IDC_GEOCACHES, IDC_WAYPOINTS, IDC_ROUTES, IDC_TRACKS, IDC_SAVED_TRACKS, UINT(IDOK)})
            EXPECT_FALSE(pDialog->Enabled(nId)) << nId;
        EXPECT_TRUE(pDialog->GetInstructions().IsEmpty());
        pDialog->DestroyWindow();
    }

    // Chosen by capability and not by name: it delivers waypoints and uses files but has no
    // tracks.
    const int nNoTracks = FirstOfFamily(GPS_FAMILY_GARMIN_AUTOMOTIVE, GPS_CAN_RECEIVE_WAYPOINTS | GPS_EXCHANGES_FILES,
                                        GPS_CAN_RECEIVE_TRACKS);
    const int nGarminMTP = FirstOfFamily(GPS_FAMILY_GARMIN_OUTDOORS, GPS_CAN_RECEIVE_TRACKS | GPS_CONNECTS_MTP);
    struct Case
    {
        const char* pszWhat;
        int nModel;
        bool bTracks;
        bool bOnlyNew;
    } cases[] = {
        {"no tracks", nNoTracks, false, true},
        {"Garmin over MTP", nGarminMTP, true, true},
        {"Lowrance", Named(_T("Lowrance HDS-10")), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // All three start as ticked in the settings. A stored 0 after OK then proves that the
        // dialog masked what the model cannot do.
        SetSettingInt(u"GPS", u"ReceiveTracks", 1);
        SetSettingInt(u"GPS", u"ReceiveTracksSaved", 1);
        SetSettingInt(u"GPS", u"ReceiveOnlyNew", 1);
        CGPSReceiver* pReceiver = Add(c.nModel);
        // Rows without MTP are set to files, so the dialog has a connection to describe and allows
        // OK.
        if (!pReceiver->ConnectsViaMTP())
            pReceiver->SetUseFile(true);
        auto pDialog = Show<CShownReceive>();
        ASSERT_GE(pDialog->Receivers().GetCurSel(), 0);
        EXPECT_EQ(ComboText(pDialog->Receivers(), pDialog->Receivers().GetCurSel()), U8(pReceiver->GetDisplayName()));
        EXPECT_EQ(pDialog->Enabled(IDC_TRACKS), c.bTracks);
        EXPECT_EQ(pDialog->Enabled(IDC_SAVED_TRACKS), c.bTracks);
        EXPECT_EQ(pDialog->Visible(IDC_ONLY_NEW), c.bOnlyNew);
        EXPECT_TRUE(pDialog->Enabled(IDOK));
        EXPECT_FALSE(pDialog->GetInstructions().IsEmpty());
        // Saved tracks ticked without tracks asks for tracks too, where the model has them.
        pDialog->Tick(IDC_TRACKS, false);
        // This runs the real handler, which stores the ticks and fills the members that the caller
        // reads.
        pDialog->OnOK();
        // Tracks were unticked a moment ago, so the 1 can only come from the tick on saved tracks.
        EXPECT_EQ(Stored(u"ReceiveTracks"), c.bTracks ? "1" : "0");
        EXPECT_EQ(Stored(u"ReceiveTracksSaved"), c.bTracks ? "1" : "0");
        // A hidden tick is stored as 0, even though the setting was 1 before.
        EXPECT_EQ(Stored(u"ReceiveOnlyNew"), c.bOnlyNew ? "1" : "0");
        EXPECT_EQ(pDialog->m_nTracks, c.bTracks ? 1 : 0);
        pDialog->DestroyWindow();
    }
}

TEST_F(GPSDialogsTest, ChoosingAnotherReceiverInTheComboMakesItCurrentEvenAfterCancel)
{
    CGPSReceiver* pFirst = Add(Named(_T("Lowrance HDS-10")));
    CGPSReceiver* pSecond = Add(FirstOfFamily(GPS_FAMILY_BRYTON), false);
    auto pDialog = Show<CShownReceive>();
    CComboBox& combo = pDialog->Receivers();
    // Two receivers and the set-up entry.
    ASSERT_EQ(combo.GetCount(), 3);
    // Entries are told apart by the receiver pointer kept with them, so neither names nor sort
    // order matter.
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetItemDataPtr(i) == pSecond)
            combo.SetCurSel(i);
    pDialog->OnSelChangeReceiver();
    EXPECT_EQ(GetCurrentGPSReceiver(), pSecond);
    EXPECT_EQ(combo.GetItemDataPtr(combo.GetCurSel()), pSecond) << "the list was rebuilt around the new one";
    pDialog->DestroyWindow();
    EXPECT_EQ(GetCurrentGPSReceiver(), pSecond);
    // Changing the receiver takes effect at once, but the ticks wait for OK.
    EXPECT_EQ(Stored(u"ReceiveWaypoints"), "-1") << "nothing written without OK";
    (void)pFirst;
}

TEST_F(GPSDialogsTest, TheSendDialogCountsAgainstTheLimitsAndOKFollowsTheTicks)
{
    const int nNoTracks =
        FirstOfFamily(GPS_FAMILY_GARMIN_AUTOMOTIVE, GPS_CAN_SEND_WAYPOINTS | GPS_EXCHANGES_FILES, GPS_CAN_SEND_TRACKS);
    CGPSReceiver* pReceiver = Add(nNoTracks);
    pReceiver->SetUseFile(true);
    // Ticks for kinds this model does not take, stored on purpose: the dialog has to clear them.
    SetSettingInt(u"GPS", u"SendTracks", 1);
    SetSettingInt(u"GPS", u"SendRoutes", 1);
    auto pDialog = Show<CShownSend>(12, 0, 3, 0);
    // The text shows the number to send and then the limit of the model.
    EXPECT_EQ(pDialog->Text(IDC_WAYPOINTS), "Waypoints (12 / " + std::to_string(pReceiver->GetMaxWaypoints()) + ")");
    EXPECT_EQ(pDialog->Text(IDC_TRACKS), "Tracks (3 / 0)");
    EXPECT_FALSE(pDialog->Enabled(IDC_TRACKS));
    EXPECT_FALSE(pDialog->Ticked(IDC_TRACKS));
    // No geocaches to send: disabled, but the tick and its stored value stay.
    EXPECT_FALSE(pDialog->Enabled(IDC_GEOCACHES));
    // Being disabled for lack of geocaches differs from being refused by the model: here the tick
    // survives, while tracks and routes lose theirs.
    EXPECT_TRUE(pDialog->Ticked(IDC_GEOCACHES));
    EXPECT_FALSE(pDialog->Ticked(IDC_ROUTES)) << "the model takes no routes";
    EXPECT_TRUE(pDialog->Enabled(IDOK));
    // Unticking the only enabled ticked kind disables OK at once; ticking it again enables it.
    pDialog->OnWaypoints();
    EXPECT_FALSE(pDialog->Enabled(IDOK));
    pDialog->OnWaypoints();
    EXPECT_TRUE(pDialog->Enabled(IDOK));
    const std::string strReason = U8(pDialog->BuildHelpReason());
    EXPECT_EQ(strReason.rfind(U8(pReceiver->GetDisplayName()) + "-Connect your GPS", 0), 0u) << strReason;
    // The digit before each label is the state of its tick: 1 for the waypoints, 0 for the tracks.
    EXPECT_NE(strReason.find("-1Waypoints (12 / "), std::string::npos) << strReason;
    EXPECT_NE(strReason.find("-0Tracks (3 / 0)"), std::string::npos) << strReason;
    pDialog->OnOK();
    EXPECT_EQ(Stored(u"SendTracks"), "0");
    EXPECT_EQ(Stored(u"SendRoutes"), "0");
    // The tick that was kept is stored as well, so it is back when there are geocaches to send.
    EXPECT_EQ(Stored(u"SendGeocaches"), "1");
    EXPECT_EQ(Stored(u"SendWaypoints"), "1");
    EXPECT_EQ(pDialog->m_nTracks, 0);
    pDialog->DestroyWindow();

    // Without a receiver every kind and OK are off and every limit reads 0.
    app.SetGPSReceiver(nullptr);
    // All counts are above 0 here, so the disabled controls come from the missing receiver and not
    // from a lack of data.
    auto pNone = Show<CShownSend>(12, 1, 3, 2);
    for (UINT nId : {IDC_WAYPOINTS, IDC_GEOCACHES, IDC_ROUTES, IDC_TRACKS, UINT(IDOK)})
        EXPECT_FALSE(pNone->Enabled(nId)) << nId;
    EXPECT_EQ(pNone->Text(IDC_GEOCACHES), "Geocaches (2 / 0)");
    EXPECT_EQ(U8(pNone->BuildHelpReason()).rfind("NoGPS-", 0), 0u);
    pNone->DestroyWindow();
}

TEST_F(GPSDialogsTest, TheSerialPortListNamesUSBDevicesAndKeepsTheirNumbers)
{
    // The second argument goes into the type file, where 0 marks a port without hardware behind
    // it.
    system->AddLegacy("ttyS0", 4);
    system->AddLegacy("ttyS1", 0);
    system->AddVirtualTerminal("tty1");
    system->AddUSB("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI_FT232R_A1-if00-port0");
    // Added after ttyUSB0 but numbered before it, since ttyACM0 sorts first by name. COM2 is free
    // because ttyS1 does not count.
    system->AddUSB("ttyACM0", "Acme", "Handheld", "usb-Acme_Handheld_42-if00");
    // Two paths with a semicolon and a blank between them; the blank must not become part of the
    // second path.
    SetCommonSettingString(u"Serial Ports", nullptr, u"Virtual", u"/tmp/gps-a; /tmp/gps-b");
    // ttyS0 is COM1; ttyS1 has no UART; the USB devices take the lowest free numbers in name
    // order; the virtual ports come last.
    EXPECT_EQ(Ports(system->Roots()), (std::vector<std::string>{"1 ", "2 Acme Handheld", "3 FTDI FT232R USB UART",
                                                                "4 Virtual Port", "5 Virtual Port"}));
    CString strPath;
    // The stored assignment names the by-id link and not the kernel name, which is why it survives
    // the replugging below.
    GetCommonSettingString(u"Serial Ports", nullptr, u"COM 3", strPath);
    EXPECT_EQ(U8(strPath), U8(system->Roots().strById) + "/usb-FTDI_FT232R_A1-if00-port0");
    EXPECT_EQ(U8(GetSerialPortPath(4)), "/tmp/gps-a");

    // Replugged under another kernel name, the adapter keeps COM3; a new device takes the
    // number left free.
    system->Unplug("ttyACM0", "usb-Acme_Handheld_42-if00");
    // Both devices are gone from the tree now, but their stored numbers are not.
    system->Unplug("ttyUSB0", "usb-FTDI_FT232R_A1-if00-port0");
    system->AddUSB("ttyUSB1", "FTDI", "FT232R USB UART", "usb-FTDI_FT232R_A1-if00-port0");
    system->AddUSB("ttyUSB2", "Other", "Dongle", "usb-Other_Dongle_7-if00-port0");
    // COM2 stays reserved for the unplugged handheld and 4 and 5 belong to the virtual ports, so
    // the new device gets 6. The list keeps its order of plain, USB and virtual ports, so 6 comes
    // before 4.
    EXPECT_EQ(Ports(system->Roots()), (std::vector<std::string>{"1 ", "3 FTDI FT232R USB UART", "6 Other Dongle",
                                                                "4 Virtual Port", "5 Virtual Port"}));
    EXPECT_EQ(U8(GetSerialPortPath(2)), U8(system->Roots().strById) + "/usb-Acme_Handheld_42-if00")
        << "an unplugged device keeps its number";
    // Number 9 has no stored path, so the plain port with the number one lower is used: 9 gives
    // ttyS8.
    EXPECT_EQ(U8(GetSerialPortPath(9)), "/dev/ttyS8");
    // Number 0 means no port and must not turn into a path.
    EXPECT_TRUE(GetSerialPortPath(0).IsEmpty());
}

TEST_F(GPSDialogsTest, GPSSettingsOffersTheModelsConnectionsAndSpeeds)
{
    system->AddUSB("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI_A-if00-port0");
    system->AddUSB("ttyUSB1", "Prolific", "PL2303", "usb-Prolific_B-if00-port0");
    // A Garmin on USB: no speeds to choose but 9600, and none shown.
    CGPSReceiver* pGarmin = Loose(Named(_T("Garmin GPSMAP 60CSx")));
    // The checks below hold for a unit that connects by USB from the start, so the test ends if
    // that default differs.
    ASSERT_TRUE(pGarmin->ConnectsViaUSB());
    auto pDialog = Show<CShownSettings>(pGarmin, nullptr);
    ASSERT_GE(pDialog->Connections().GetCount(), 1);
    EXPECT_EQ(ComboText(pDialog->Connections(), 0), "USB");
    EXPECT_EQ(pDialog->Connections().GetCurSel(), 0);
    // One speed is in the list although it is hidden.
    ASSERT_EQ(pDialog->Speeds().GetCount(), 1);
    EXPECT_EQ(ComboText(pDialog->Speeds(), 0), "9600");
    EXPECT_FALSE(pDialog->SpeedsShown());
    EXPECT_TRUE(pDialog->OKEnabled());
    pDialog->DestroyWindow();

    // The generic NMEA receiver: the ports by number and name, eight speeds.
    CGPSReceiver* pNMEA = Loose(Named(_T("Windows Generic NMEA GPS Receiver")));
    auto pSerial = Show<CShownSettings>(pNMEA, nullptr);
    CComboBox& connections = pSerial->Connections();
    // The two fake devices and nothing else, as the legacy ports were not added.
    ASSERT_EQ(connections.GetCount(), 2);
    EXPECT_EQ(ComboText(connections, 0), "COM1 FTDI FT232R USB UART");
    EXPECT_EQ(ComboText(connections, 1), "COM2 Prolific PL2303");
    EXPECT_EQ(connections.GetCurSel(), 0) << "the stored COM1";
    EXPECT_EQ(pSerial->Speeds().GetCount(), 8);
    EXPECT_EQ(ComboText(pSerial->Speeds(), 6), "76800");
    EXPECT_TRUE(pSerial->SpeedsShown());
    pSerial->Choose("COM2");
    // The speed is looked up by its text, so its position in the list may change.
    pSerial->Speeds().SetCurSel(pSerial->Speeds().FindStringExact(-1, u"38400"));
    pSerial->OnOK();
    pSerial->DestroyWindow();
    EXPECT_EQ(pNMEA->GetCOMPort(), 2);
    EXPECT_EQ(pNMEA->GetBaudRate(), 38400);
    // The values are stored under the name of the receiver, besides being set in the object.
    EXPECT_EQ(GetCommonSettingInt(u"GPS Receivers", pNMEA->GetDisplayName(), u"COM Port"), 2);
    EXPECT_EQ(GetCommonSettingInt(u"GPS Receivers", pNMEA->GetDisplayName(), u"Baud Rate"), 38400);

    // A stored port that is gone is not listed: nothing is chosen, the label is red and OK
    // waits; choosing a port mends both. Without OK nothing changes.
    pNMEA->SetCOMPort(7);
    auto pGone = Show<CShownSettings>(pNMEA, nullptr);
    // COM7 is not in the tree. The dialog selects nothing instead of quietly falling back to
    // another port.
    EXPECT_EQ(pGone->Connections().GetCurSel(), -1);
    EXPECT_FALSE(pGone->OKEnabled());
    EXPECT_EQ(pGone->ConnectionLabelColour(), RGB(255, 0, 0));
    pGone->Choose("COM1");
    EXPECT_EQ(pGone->ConnectionLabelColour(), RGB(0, 0, 0));
    EXPECT_TRUE(pGone->OKEnabled());
    pGone->DestroyWindow();
    // Picking COM1 had changed only the dialog. The stored 2 also shows that SetCOMPort alone
    // writes no setting.
    EXPECT_EQ(pNMEA->GetCOMPort(), 7);
    EXPECT_EQ(GetCommonSettingInt(u"GPS Receivers", pNMEA->GetDisplayName(), u"COM Port"), 2);
}

TEST_F(GPSDialogsTest, TheFilesEntryIsNamedForTheModel)
{
    // The same way of connecting has different names, which depend on the data card, on MTP and on
    // the family.
    struct Case
    {
        const char* pszWhat;
        int nModel;
        const char* pszEntry;
    } cases[] = {
        {"Lowrance", Named(_T("Lowrance HDS-10")), "Memory Card"},
        {"Garmin on a data card", FirstOfFamily(GPS_FAMILY_GARMIN_MARINE, GPS_GPX_ON_DATA_CARD | GPS_EXCHANGES_FILES),
         "Memory Card"},
        {"Garmin with MTP",
         FirstOfFamily(GPS_FAMILY_GARMIN_OUTDOORS, GPS_EXCHANGES_FILES | GPS_CONNECTS_MTP, GPS_GPX_ON_DATA_CARD),
         "Mass Storage over USB"},
        {"Garmin drive",
         FirstOfFamily(GPS_FAMILY_GARMIN_OUTDOORS, GPS_EXCHANGES_FILES, GPS_CONNECTS_MTP | GPS_GPX_ON_DATA_CARD),
         "USB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        auto pDialog = Show<CShownSettings>(Loose(c.nModel), nullptr);
        CComboBox& connections = pDialog->Connections();
        int nFiles = -1;
        // The entry is found by its stored value, because its text is what the test wants to
        // check.
        for (int i = 0; i < connections.GetCount(); ++i)
            if (static_cast<int>(static_cast<intptr_t>(connections.GetItemData(i))) == kConnectionFiles)
                nFiles = i;
        ASSERT_GE(nFiles, 0);
        EXPECT_EQ(ComboText(connections, nFiles), c.pszEntry);
        pDialog->DestroyWindow();
    }
}

TEST_F(GPSDialogsTest, AddGPSListsTheManufacturersModelsAndWhatCanBeExchanged)
{
    auto pDialog = Show<CShownAddGPS>();
    ASSERT_GE(pDialog->Manufacturers().GetCurSel(), 0);
    CString strSelected;
    pDialog->Manufacturers().GetText(pDialog->Manufacturers().GetCurSel(), strSelected);
    EXPECT_EQ(U8(strSelected), "Garmin Outdoors");
    // A lower bound, so that adding models to the table does not break the test.
    EXPECT_GT(pDialog->Models().GetCount(), 10);
    // With many models none is chosen beforehand; the red label and the disabled OK ask the user
    // to choose.
    EXPECT_EQ(pDialog->Models().GetCurSel(), -1);
    EXPECT_FALSE(pDialog->OKEnabled());
    EXPECT_EQ(pDialog->ModelLabelColour(), RGB(255, 0, 0));
    EXPECT_TRUE(pDialog->GetCapabilitySentence().IsEmpty());
    const std::vector<std::string> outdoors = ListTexts(pDialog->Models());
    // The size is checked first, so a short list fails the comparison instead of reading past its
    // end.
    EXPECT_EQ(outdoors.size() > 2 ? outdoors[2] : "", "Alpha 200i");
    // The stored "!" marks read as blanks.
    const int nMarked = Named(_T("Garmin GPSMAP 60CSx"));
    // The expected text is built from the raw name in the same way as the dialog must show it.
    CString strRaw = GPSModelTable::GetRawModelName(nMarked);
    strRaw.Replace(u"!", u" ");
    EXPECT_NE(std::find(outdoors.begin(), outdoors.end(), U8(strRaw)), outdoors.end());

    // A manufacturer can be listed without having models, and then OK has to stay disabled.
    pDialog->ChooseManufacturer("Eagle");
    EXPECT_EQ(pDialog->Models().GetCount(), 0);
    EXPECT_FALSE(pDialog->OKEnabled());

    pDialog->ChooseManufacturer("Windows");
    // No model was picked by the test: choosing this manufacturer selected one by itself, and that
    // is enough for OK.
    ASSERT_GE(pDialog->Models().GetCurSel(), 0);
    CString strModel;
    pDialog->Models().GetText(pDialog->Models().GetCurSel(), strModel);
    EXPECT_EQ(U8(strModel), "Generic NMEA GPS Receiver");
    EXPECT_TRUE(pDialog->OKEnabled());
    EXPECT_EQ(pDialog->ModelLabelColour(), RGB(0, 0, 0));
    pDialog->DestroyWindow();

    // The sentence for models of each kind of capability.
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
        const bool bSend =
            GPSModelTable::HasCapability(i, GPS_CAN_SEND_WAYPOINTS | GPS_CAN_SEND_ROUTES | GPS_CAN_SEND_TRACKS);
        const bool bReceive = GPSModelTable::HasCapability(i, GPS_CAN_RECEIVE_WAYPOINTS | GPS_CAN_RECEIVE_ROUTES |
                                                                  GPS_CAN_RECEIVE_TRACKS);
        const std::string strSentence = U8(CDlgAddGPS::BuildCapabilitySentence(i));
        // This start is common to the sentences of all rows, and the test stops at the first one
        // without it.
        ASSERT_EQ(strSentence.rfind("Quorvel can ", 0), 0u);
        // The full sentence is checked just for rows that take waypoints and routes, give nothing
        // back and take no tracks. A model with the tracks capability but a limit of 0 counts as
        // taking none, so both are asked.
        if (bSend && !bReceive && GPSModelTable::GetMaxWaypoints(i) != 0 && GPSModelTable::GetMaxRoutes(i) != 0 &&
            GPSModelTable::HasCapability(i, GPS_CAN_SEND_ROUTES) &&
            !(GPSModelTable::HasCapability(i, GPS_CAN_SEND_TRACKS) && GPSModelTable::GetMaxTracks(i) != 0) &&
            GPSModelTable::HasCapability(i, GPS_CAN_SEND_WAYPOINTS))
            EXPECT_EQ(strSentence, "Quorvel can send waypoints and routes to your GPS, but receiving waypoint or "
                                   "track data back is not supported.");
        if (!bSend && !bReceive)
            EXPECT_EQ(strSentence, "Quorvel can not send or receive waypoint, route, or track data, to or from your "
                                   "GPS.");
    }
    EXPECT_EQ(U8(CDlgAddGPS::BuildCapabilitySentence(Named(_T("Garmin GPSMAP 60CSx")))),
              "Quorvel can send and receive waypoints, routes, and tracks, to and from your GPS.");
    const int nBryton = FirstOfFamily(GPS_FAMILY_BRYTON);
    // The position at which the second half starts must equal the length of the first half, which
    // ties the two parts together without a gap.
    if (!GPSModelTable::HasCapability(nBryton, GPS_CAN_SEND_WAYPOINTS | GPS_CAN_SEND_ROUTES | GPS_CAN_SEND_TRACKS))
        EXPECT_EQ(U8(CDlgAddGPS::BuildCapabilitySentence(nBryton))
                      .find(" from your GPS, but sending waypoint or "
                            "track data back is not supported."),
                  std::string("Quorvel can receive waypoints and tracks").size());
}

TEST_F(GPSDialogsTest, AddingAsksForTheConnectionOnlyWhereTheModelHasSeveral)
{
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
        const bool bSerial = GPSModelTable::HasCapability(i, GPS_CONNECTS_SERIAL);
        const bool bUSB = GPSModelTable::HasCapability(i, GPS_CONNECTS_GARMIN_USB);
        // Counts the connections that need no port number. A unit with USB and files reaches 2 and
        // is asked about; one with USB alone stays at 1.
        const int nOthers = (bUSB ? 1 : 0) + (GPSModelTable::HasCapability(i, GPS_EXCHANGES_FILES) ? 1 : 0) +
                            (GPSModelTable::HasCapability(i, GPS_EXCHANGES_USR_FILES) ? 1 : 0);
        // A serial unit without USB is asked because its port has to be chosen. With serial and
        // USB but nothing else, the count is 1 and USB is taken without asking.
        const bool bExpected = (bSerial && !bUSB) || nOthers >= 2;
        // Goes through the whole table, so a new row is covered without changing the test.
        ASSERT_EQ(CDlgAddGPS::AsksForConnection(i), bExpected) << U8(GPSModelTable::GetDisplayName(i));
    }
    EXPECT_TRUE(CDlgAddGPS::AsksForConnection(Named(_T("Windows Generic NMEA GPS Receiver"))));
}

TEST_F(GPSDialogsTest, OKAddsTheReceiverAfterItsSettingsAndCancelledSettingsAddNothing)
{
    // Declared first, so that it outlives the scripts and dialogs of this test.
    CScriptHost host;
    const int nNMEA = Named(_T("Windows Generic NMEA GPS Receiver"));
    // Gives the settings dialog one port to offer, COM1.
    system->AddUSB("ttyUSB0", "FTDI", "FT232R USB UART", "usb-FTDI_A-if00-port0");

    // Cancelled settings: the dialog ends with Cancel and nothing is added.
    {
        auto pDialog = Show<CShownAddGPS>();
        pDialog->ChooseManufacturer("Windows");
        pDialog->ChooseModel(nNMEA);
        ModalScript script{IDC_SETTINGS_CONNECTIONS, [](CWnd&) { return UINT(IDCANCEL); }};
        // The answer has to be waiting before OnOK, which opens the settings dialog and returns
        // only when that has closed.
        host.Answer(script);
        pDialog->OnOK();
        // Without this check the empty list below could also mean that the settings had not been
        // asked for.
        EXPECT_TRUE(script.bSeen) << "the settings dialog opened";
        EXPECT_EQ(app.GetGPSReceiverList().GetCount(), 0);
        EXPECT_EQ(GetCurrentGPSReceiver(), nullptr);
        pDialog->DestroyWindow();
    }
    // Settings confirmed on COM1 at 4800: listed, current, stored.
    {
        auto pDialog = Show<CShownAddGPS>();
        pDialog->ChooseManufacturer("Windows");
        pDialog->ChooseModel(nNMEA);
        ModalScript script{IDC_SETTINGS_CONNECTIONS, [](CWnd& dialog) {
                               auto* pConnections =
                                   static_cast<CComboBox*>(dialog.GetDlgItem(IDC_SETTINGS_CONNECTIONS));
                               auto* pSpeeds = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_SETTINGS_SPEEDS));
                               // Entry 0 is COM1, the one port in the tree. No handler is called
                               // here, so OK must read the combos themselves.
                               pConnections->SetCurSel(0);
                               pSpeeds->SetCurSel(pSpeeds->FindStringExact(-1, u"4800"));
                               return UINT(IDOK);
                           }};
        host.Answer(script);
        pDialog->OnOK();
        EXPECT_TRUE(script.bSeen);
        ASSERT_EQ(app.GetGPSReceiverList().GetCount(), 1);
        CGPSReceiver* pAdded = GetCurrentGPSReceiver();
        ASSERT_NE(pAdded, nullptr);
        EXPECT_EQ(pAdded->GetModelIndex(), nNMEA);
        EXPECT_EQ(pAdded->GetCOMPort(), 1);
        EXPECT_EQ(pAdded->GetBaudRate(), 4800);
        // The speed has reached the settings too, so it is there after a restart.
        EXPECT_EQ(GetCommonSettingInt(u"GPS Receivers", pAdded->GetDisplayName(), u"Baud Rate"), 4800);
        pDialog->DestroyWindow();
    }
    // A model without a choice of connection is added at once; the same model again replaces it.
    const int nLowrance = Named(_T("Lowrance HDS-10"));
    // The second round adds the same model again.
    for (int nTimes = 0; nTimes < 2; ++nTimes) {
        auto pDialog = Show<CShownAddGPS>();
        pDialog->ChooseManufacturer("Lowrance");
        pDialog->ChooseModel(nLowrance);
        // Whether settings open depends on the table, so a script is set up only where a dialog
        // will wait for it.
        if (CDlgAddGPS::AsksForConnection(nLowrance)) {
            ModalScript script{IDC_SETTINGS_CONNECTIONS, [](CWnd&) { return UINT(IDOK); }};
            host.Answer(script);
            pDialog->OnOK();
        } else {
            pDialog->OnOK();
        }
        pDialog->DestroyWindow();
    }
    // One entry from the serial receiver and one from this model, although it was added twice.
    EXPECT_EQ(app.GetGPSReceiverList().GetCount(), 2);
    EXPECT_EQ(GetCurrentGPSReceiver()->GetModelIndex(), nLowrance);
}

TEST_F(GPSDialogsTest, ReceiverSetUpOpensAddGPSWithoutADriverAndThePageAddsAndSetsUp)
{
    CScriptHost host;
    // No receiver, no driver: 5898 opens Add GPS Receiver.
    {
        // The marker is the list of manufacturers, so the script answers the add dialog and no
        // other.
        ModalScript script{IDC_ADD_MANUFACTURERS, [](CWnd&) { return UINT(IDCANCEL); }};
        host.Answer(script);
        // Sends the command the way a menu does; the call returns once the dialog has been
        // cancelled.
        app.OnCmdMsg(5898, CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(script.bSeen);
    }
    // 5899 always opens it; picking a model there adds the receiver.
    {
        const int nBryton = FirstOfFamily(GPS_FAMILY_BRYTON);
        ModalScript script{IDC_ADD_MANUFACTURERS, [nBryton](CWnd& dialog) {
                               auto* pMakers = static_cast<CListBox*>(dialog.GetDlgItem(IDC_ADD_MANUFACTURERS));
                               pMakers->SetCurSel(pMakers->FindStringExact(-1, u"Bryton"));
                               // Selecting by code sends no notification. The dialog gets it here
                               // by hand, because it fills the list of models in response, and the
                               // search below needs that list.
                               dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD_MANUFACTURERS, LBN_SELCHANGE),
                                                  reinterpret_cast<LPARAM>(pMakers->GetSafeHwnd()));
                               auto* pModels = static_cast<CListBox*>(dialog.GetDlgItem(1158));
                               // The model is found by its table row and selected without a
                               // notification, so OK has to read the selection from the list.
                               for (int i = 0; i < pModels->GetCount(); ++i)
                                   if (static_cast<int>(pModels->GetItemData(i)) == nBryton)
                                       pModels->SetCurSel(i);
                               return UINT(IDOK);
                           }};
        host.Answer(script);
        app.OnCmdMsg(5899, CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(script.bSeen);
        ASSERT_NE(GetCurrentGPSReceiver(), nullptr);
        EXPECT_EQ(GetCurrentGPSReceiver()->GetModelIndex(), nBryton);
        // The new receiver is not just listed: its driver has been built too.
        EXPECT_NE(app.m_pGPS, nullptr);
    }
}
