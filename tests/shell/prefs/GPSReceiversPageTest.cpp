/*
 * Drives the GPS receivers preferences page through a scripted property sheet and checks that its
 * list is sorted and that selecting or removing a receiver acts immediately. Each snapshot
 * combines what the page shows with the application's current receiver, so the two can be
 * compared. The stored default is read separately from the settings, to show that a selection is
 * also saved. The stored receivers are deleted before the application is created, and the sheet is
 * cancelled at the end to show that the changes do not depend on OK.
 */
#include "afx/AfxPropSheet.h"
#include "afx/afxwin.h"
#include "common/DialogScript.h"
#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/PagePrefsGPSReceivers.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CReceiversTestApp : public CSolvantricApp
{
public:
    CReceiversTestApp() { SetRegistryKey(_T("Solvantric")); }
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

class CScriptedReceiversSheet : public CPropertySheet
{
public:
    CScriptedReceiversSheet() : CPropertySheet(_T("Select a GPS Receiver"), nullptr, 0u) {}
    BOOL OnInitDialog() override
    {
        // The controls have to be set up by the base class before the script can use them.
        const BOOL bResult = CPropertySheet::OnInitDialog();
        StartDialogScript(*this);
        return bResult;
    }
};

struct ReceiversPageState
{
    std::vector<std::string> rows;
    std::string selected;
    std::string current; // the current receiver's name, "" for none
    bool bRemoveEnabled = false;
    bool bSettingsEnabled = false;
    bool bAddEnabled = false;
    // Starts true and is cleared by the first row that does not fit, so an empty list counts as
    // matching.
    bool bRowDataMatches = true;
};

// Besides the texts, the receiver pointer kept with each row is checked against the row's text. A
// list that sorted its texts without moving their pointers along would be caught here.
ReceiversPageState ReceiverStateOf(CWnd& page)
{
    ReceiversPageState state;
    auto& list = *static_cast<CListBox*>(page.GetDlgItem(1732));
    for (int i = 0; i < list.GetCount(); ++i) {
        CString strRow;
        list.GetText(i, strRow);
        state.rows.push_back(U8(strRow));
        const auto* pReceiver = static_cast<CGPSReceiver*>(list.GetItemDataPtr(i));
        if (!pReceiver || pReceiver->GetDisplayName() != strRow)
            state.bRowDataMatches = false;
    }
    if (list.GetCurSel() >= 0) {
        CString strRow;
        list.GetText(list.GetCurSel(), strRow);
        state.selected = U8(strRow);
    }
    if (const CGPSReceiver* pCurrent = GetCurrentGPSReceiver())
        state.current = U8(pCurrent->GetDisplayName());
    state.bRemoveEnabled = page.GetDlgItem(2060)->IsWindowEnabled() != FALSE;
    state.bSettingsEnabled = page.GetDlgItem(1602)->IsWindowEnabled() != FALSE;
    state.bAddEnabled = page.GetDlgItem(1154)->IsWindowEnabled() != FALSE;
    return state;
}

// SendMessage returns after the page has handled the click, so a snapshot taken next already
// includes the result.
void ClickReceivers(CWnd& page, int nId)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(nId)->GetSafeHwnd()));
}

// Setting the selection from code raises no LBN_SELCHANGE, so it is sent separately to make the
// page act as it would for a user. The search starts at the top of the list because of the -1.
void SelectReceiverRow(CWnd& page, const char* pszRow)
{
    auto& list = *static_cast<CListBox*>(page.GetDlgItem(1732));
    list.SetCurSel(list.FindStringExact(-1, AfxUtf8ToString(pszRow)));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1732, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
}

// Reads the saved setting instead of asking for the current receiver, so it shows whether the
// choice was written out.
CString StoredDefault()
{
    CString strName;
    GetCommonSettingString(u"GPS Receivers", nullptr, u"Default GPS", strName);
    return strName;
}

TEST(GPSReceiversPageTest, RowsAreSortedAndSelectingOrRemovingActsAtOnce)
{
    // Receivers saved by an earlier run would otherwise be able to appear in the list, which must
    // start empty.
    DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", u"GPS Receivers");
    CReceiversTestApp app;
    g_pApp = &app;
    ASSERT_TRUE(app.GetGPSReceiverList().IsEmpty());
    // Listed out of alphabetical order.
    for (const char* pszName : {"Windows Generic NMEA GPS Receiver", "Garmin GPSMAP 60CSx", "Lowrance HDS-10"}) {
        auto* pReceiver = new CGPSReceiver(GPSModelTable::FindModelByName(AfxUtf8ToString(pszName)));
        ASSERT_TRUE(pReceiver->AddToGPSReceiverList());
    }
    // The current receiver is neither first in the order of adding nor first alphabetically, so a
    // page that simply selected its top row would fail.
    app.SetGPSReceiver(FindGPSReceiverByName(u"Lowrance HDS-10"));

    std::vector<ReceiversPageState> states;
    std::string storedAfterSelect;
    CPagePrefsGPSReceivers page;
    CScriptedReceiversSheet sheet;
    sheet.AddPage(&page);
    SetDialogScript([&](CWnd& wnd) {
        states.push_back(ReceiverStateOf(page));
        SelectReceiverRow(page, "Windows Generic NMEA GPS Receiver");
        storedAfterSelect = U8(StoredDefault());
        states.push_back(ReceiverStateOf(page));
        // Removes the receiver selected just above, which is also the current one.
        ClickReceivers(page, 2060);
        states.push_back(ReceiverStateOf(page));
        // No row is selected between these clicks: each removal leaves the next current receiver
        // selected, so the second click has a row to remove as well.
        ClickReceivers(page, 2060);
        ClickReceivers(page, 2060);
        states.push_back(ReceiverStateOf(page));
        static_cast<CPropertySheet&>(wnd).PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The checks below index four snapshots, so a script that stopped early ends the test here.
    ASSERT_EQ(states.size(), 4u);

    const std::vector<std::string> sorted = {"Garmin GPSMAP 60CSx", "Lowrance HDS-10",
                                             "Windows Generic NMEA GPS Receiver"};
    EXPECT_EQ(states[0].rows, sorted);
    EXPECT_TRUE(states[0].bRowDataMatches);
    EXPECT_EQ(states[0].selected, "Lowrance HDS-10");
    EXPECT_TRUE(states[0].bRemoveEnabled);
    EXPECT_TRUE(states[0].bSettingsEnabled);
    EXPECT_TRUE(states[0].bAddEnabled);

    EXPECT_EQ(states[1].current, "Windows Generic NMEA GPS Receiver");
    EXPECT_EQ(states[1].selected, states[1].current);
    EXPECT_EQ(storedAfterSelect, "Windows Generic NMEA GPS Receiver");

    // The first receiver left in the application's list becomes current and is selected.
    EXPECT_EQ(states[2].rows, (std::vector<std::string>{"Garmin GPSMAP 60CSx", "Lowrance HDS-10"}));
    // Removing a row must keep the remaining pointers beside their own texts.
    EXPECT_TRUE(states[2].bRowDataMatches);
    EXPECT_EQ(states[2].current, "Garmin GPSMAP 60CSx");
    EXPECT_EQ(states[2].selected, "Garmin GPSMAP 60CSx");

    EXPECT_TRUE(states[3].rows.empty());
    EXPECT_EQ(states[3].selected, "");
    EXPECT_EQ(states[3].current, "");
    EXPECT_FALSE(states[3].bRemoveEnabled);
    EXPECT_FALSE(states[3].bSettingsEnabled) << "settings need a selected receiver";
    // Adding needs no selected row, so the button stays enabled even with an empty list.
    EXPECT_TRUE(states[3].bAddEnabled);
    EXPECT_TRUE(app.GetGPSReceiverList().IsEmpty()) << "removals reach the list although the sheet was cancelled";
    // Removing the last receiver also clears the saved default, so no name of a removed receiver
    // remains in the settings.
    EXPECT_EQ(U8(StoredDefault()), "");
    // Cleared because the application ends with this test.
    g_pApp = nullptr;
}

} // namespace
