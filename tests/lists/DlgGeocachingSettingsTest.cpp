// The Geocaching Settings dialog on a settings store with one configured receiver: what it
// shows for a new colour-symbol receiver, what OK stores (and reads back) and what Cancel
// leaves.
#include "EditDialogTestSupport.h"

#include "afx/AfxPropSheet.h"
#include "common/DialogScript.h"
#include "lists/DlgGeocachingSettings.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/PagePrefsGPSReceivers.h"

namespace {

// The tests drive the dialog through scripts: Run queues one script and opens the dialog from the
// receiver, and the script reads or changes the combo boxes by the control ids below, then presses
// OK or Cancel. The fixture saves a receiver to the registry before a test and deletes it
// afterwards. Stored loads a second object by the same display name, so checks on it see what was
// written and not what the receiver holds in memory. The last test reaches the dialog through a
// button of the receiver page, with separate scripts for the sheet and the dialog.
constexpr int kNameSource = 3071;
constexpr int kCommentSource = 3072;
constexpr int kSymbol = 1606;
constexpr int kFoundSymbol = 1607;

// No selection reads as "(none)", so a failed comparison prints text and not an index. nId must
// name a combo box of dlg, since the cast is not checked.
std::string Selected(CWnd& dlg, int nId)
{
    auto* pCombo = static_cast<CComboBox*>(dlg.GetDlgItem(nId));
    const int nItem = pCombo->GetCurSel();
    if (nItem == CB_ERR)
        return "(none)";
    CString text;
    pCombo->GetLBText(nItem, text);
    return U8(text);
}

class DlgGeocachingSettingsTest : public EditDialogTest
{
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        const int nModel = GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx"));
        ASSERT_GE(nModel, 0);
        receiver = std::make_unique<CGPSReceiver>(nModel);
        receiver->SaveToRegistry();
    }
    void TearDown() override
    {
        receiver->DeleteFromRegistry();
        // Removing the current receiver on the page made the application a driver of its own.
        app.SetGPSReceiver(nullptr);
        EditDialogTest::TearDown();
    }
    bool Run(EditDialogScript script)
    {
        // The scripts are answered from a timer while the dialog's modal loop runs, so this object
        // must exist before the dialog opens. Its destructor fails the test if the script was
        // never taken.
        CActiveDialogScripts run({std::move(script)});
        return receiver->DoGeocachingSettingsDialog();
    }
    CGPSReceiver Stored()
    {
        // The object starts from another model than the saved receiver; LoadFromRegistry then
        // fills it from the entry under that display name.
        CGPSReceiver stored(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        EXPECT_TRUE(stored.LoadFromRegistry(receiver->GetDisplayName()));
        return stored;
    }

    std::unique_ptr<CGPSReceiver> receiver;
};

TEST_F(DlgGeocachingSettingsTest, ANewColourSymbolReceiverOpensWithItsDefaults)
{
    std::vector<std::string> shown;
    std::vector<std::string> comments;
    EXPECT_FALSE(Run([&](CDialog& dlg) {
        for (int nId : {kNameSource, kCommentSource, kSymbol, kFoundSymbol})
            shown.push_back(Selected(dlg, nId));
        comments = ComboTexts(dlg, kCommentSource);
        PressItem(dlg, IDCANCEL);
    }));
    EXPECT_EQ(shown, (std::vector<std::string>{"Geocache ID", "Geocache Name", "Geocache", "Geocache Found"}));
    EXPECT_EQ(comments, (std::vector<std::string>{"None", "Geocache Name", "Geocache Hint (decrypted)"}));
}

TEST_F(DlgGeocachingSettingsTest, OkStoresTheChoicesAndCancelLeavesReceiverAndStore)
{
    const int32_t nFoundBefore = receiver->GetGeocacheFoundSymbol();
    const auto choose = [](CDialog& dlg) {
        SelectComboText(dlg, kNameSource, _T("Geocache Name"));
        SelectComboText(dlg, kCommentSource, _T("None"));
        // Win32 sends no CBN_SELCHANGE for SetCurSel, and unlike SelectComboText nothing here
        // sends it by hand. The check after OK therefore shows that this choice is stored without
        // the notification.
        static_cast<CComboBox*>(dlg.GetDlgItem(kFoundSymbol))->SetCurSel(0);
    };
    EXPECT_FALSE(Run([&](CDialog& dlg) {
        choose(dlg);
        PressItem(dlg, IDCANCEL);
    }));
    EXPECT_EQ(receiver->GetGeocacheNameSource(), 0);
    EXPECT_EQ(receiver->GetGeocacheFoundSymbol(), nFoundBefore);
    EXPECT_EQ(Stored().GetGeocacheNameSource(), 0);

    EXPECT_TRUE(Run([&](CDialog& dlg) {
        choose(dlg);
        PressItem(dlg, IDOK);
    }));
    // Item 0 of the symbol combo box is expected to be supported symbol 0, whose UID is the form
    // the receiver keeps.
    const int32_t nFirst = registry.GetUIDFromSymbolIndex(registry.GetSupportedSymbolIndex(0));
    // If the first symbol were already the found symbol, the checks below would pass without any
    // change.
    ASSERT_NE(nFirst, nFoundBefore);
    const CGPSReceiver stored = Stored();
    EXPECT_EQ(stored.GetGeocacheNameSource(), 1);
    // The value is the place in the combo box: "None" heads the comment list, which gives 0.
    EXPECT_EQ(stored.GetGeocacheCommentSource(), 0);
    EXPECT_EQ(stored.GetGeocacheFoundSymbol(), nFirst);
    EXPECT_EQ(receiver->GetGeocacheFoundSymbol(), nFirst);
    EXPECT_EQ(stored.GetGeocacheSymbol(), receiver->GetGeocacheSymbol()) << "the unfound symbol is unchanged";
}

// The receiver page of the preferences, as the Preferences command shows it.
class CScriptedReceiversSheet : public CPropertySheet
{
public:
    CScriptedReceiversSheet() : CPropertySheet(_T("Preferences"), nullptr, 0u) {}
    BOOL OnInitDialog() override
    {
        const BOOL bResult = CPropertySheet::OnInitDialog();
        // The script starts after the base class has set up the sheet, because it uses the page's
        // controls and the sheet's buttons.
        StartDialogScript(*this);
        return bResult;
    }
};

TEST_F(DlgGeocachingSettingsTest, TheReceiverPagesGeocachingButtonEditsTheSelectedReceiver)
{
    auto* pListed = new CGPSReceiver(GPSModelTable::FindModelByName(_T("Lowrance HDS-10")));
    ASSERT_TRUE(pListed->AddToGPSReceiverList());
    // The name is taken now because the script removes the receiver before the sheet closes.
    const CString strName = pListed->GetDisplayName();
    // The starting values are the opposite of the expected ones, so a sheet script that never runs
    // fails the test.
    bool bEnabledWithoutSelection = true, bEnabledWithSelection = false;
    int nStoredNameSource = -1;
    CPagePrefsGPSReceivers page;
    CScriptedReceiversSheet sheet;
    sheet.AddPage(&page);
    CActiveDialogScripts run({[](CDialog& dlg) {
        SelectComboText(dlg, kNameSource, _T("Geocache Name"));
        PressItem(dlg, IDOK);
    }});
    SetDialogScript([&](CWnd& wnd) {
        auto& list = *static_cast<CListBox*>(page.GetDlgItem(1732));
        list.SetCurSel(-1);
        // A list box does not report a selection made by SetCurSel, so the notification is sent by
        // hand to make the page update its buttons.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(1732, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        bEnabledWithoutSelection = page.GetDlgItem(1212)->IsWindowEnabled() != FALSE;
        list.SetCurSel(list.FindStringExact(-1, strName));
        page.SendMessage(WM_COMMAND, MAKEWPARAM(1732, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        bEnabledWithSelection = page.GetDlgItem(1212)->IsWindowEnabled() != FALSE;
        // PressItem uses SendMessage, so it returns after the settings dialog has closed and the
        // registry can be read on the next lines.
        PressItem(page, 1212);
        CGPSReceiver stored(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        if (stored.LoadFromRegistry(strName))
            nStoredNameSource = stored.GetGeocacheNameSource();
        PressItem(page, 2060); // removes the receiver again
        // The sheet is cancelled, so the stored value cannot come from an OK of the preferences.
        static_cast<CPropertySheet&>(wnd).PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(bEnabledWithoutSelection);
    EXPECT_TRUE(bEnabledWithSelection);
    EXPECT_EQ(nStoredNameSource, 1) << "OK of the dialog stores the receiver at once";
}

} // namespace
