/*
 * Tests the units, username, generic choice and map folder pages, and the whole preferences sheet,
 * by scripting real dialogs. Single pages go through RunPage; the sheet is opened by its menu
 * command, and CPrefsTestApp then shows the pages in a scripted sheet of its own. A test usually
 * stores known settings, lets the script read or change controls and press a button, and compares
 * the settings after DoModal returns. The application object is shared between tests, so its
 * recorded message boxes, chosen button and hook are state to set or clear with care.
 */
#include "afx/AfxPropSheet.h"
#include "afx/afxwin.h"
#include "common/DialogScript.h"
#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "shell/PagePrefsGeneric.h"
#include "shell/PagePrefsGeocachingUsername.h"
#include "shell/PagePrefsMapFolder.h"
#include "shell/PagePrefsUnits.h"
#include "shell/QuorvelApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A sheet that runs the test's script once it shows.
class CScriptedSheet : public CPropertySheet
{
public:
    explicit CScriptedSheet(LPCTSTR lpszCaption = _T("Preferences")) : CPropertySheet(lpszCaption, nullptr, 0u)
    {
        // Leaves out the Apply button, so a page run alone is closed by OK or Cancel.
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
    }
    BOOL OnInitDialog() override
    {
        // The script starts after the base class has prepared the sheet, since it reaches for the
        // page's controls.
        const BOOL bResult = CPropertySheet::OnInitDialog();
        StartDialogScript(*this);
        return bResult;
    }
    // The caption another sheet was made with.
    static CString CaptionOf(const CPropertySheet& sheet) { return sheet.*(&CScriptedSheet::m_strCaption); }
};

// Message boxes are recorded and answered OK; dialogs of the services are answered from
// a queue of scripts, each of which may fill the dialog's outputs.
class CPrefsTestApp : public CQuorvelApp
{
public:
    CPrefsTestApp()
    {
        SetRegistryKey(_T("Solvantric"));
        GetPreferences().Initialize(this);
        m_strProgramName = _T("Quorvel");
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        boxes.push_back(U8(lpszPrompt));
        return IDOK;
    }
    // Shows every page once, notes its title, then answers the sheet with the chosen button.
    INT_PTR RunPreferencesSheet(CPropertySheet& sheet) override
    {
        // Titles from an earlier run are dropped first, because the application object is used for
        // several sheets.
        pageTitles.clear();
        CScriptedSheet shown(CScriptedSheet::CaptionOf(sheet));
        // Copied after construction, because the constructor of CScriptedSheet sets PSH_NOAPPLYNOW
        // itself. The sheet shown then has exactly the flags of the one the application built.
        shown.m_psh.dwFlags = sheet.m_psh.dwFlags;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            shown.AddPage(sheet.GetPage(i));
        SetDialogScript([this, &shown](CWnd&) {
            CString strCaption;
            shown.GetWindowText(strCaption);
            caption = U8(strCaption);
            // Activating a page creates its window if it has none yet. The tour therefore runs the
            // opening code of all pages, even when the sheet is cancelled afterwards.
            for (int i = 0; i < shown.GetPageCount(); ++i) {
                shown.SetActivePage(i);
                pageTitles.push_back(U8(shown.GetPage(i)->GetTitle()));
            }
            // The hook runs after the tour, when every page has its controls, and before the
            // button closes the sheet.
            if (beforeButton)
                beforeButton(shown);
            shown.PressButton(nSheetButton);
        });
        // The flag means that there is no Apply button, so the test is inverted.
        bApplyButton = (sheet.m_psh.dwFlags & PSH_NOAPPLYNOW) == 0;
        return shown.DoModal();
    }
    std::vector<std::string> boxes;
    std::vector<std::string> pageTitles;
    std::string caption;
    // Starts true so that a check for a missing Apply button cannot pass before a sheet has run.
    bool bApplyButton = true;
    // Keeps its value between runs, so a test that depends on the button sets it first.
    int nSheetButton = PSBTN_OK;
    // Optional step before the button is pressed. It stays set until replaced, so a test whose
    // hook refers to its own locals has to clear it.
    std::function<void(CPropertySheet&)> beforeButton;
};

// Gives the tests one shared application and makes it current. A reference from an earlier call
// stays valid until another application takes over; the next call then destroys the old object.
// Each call also empties the recorded boxes, so they must be read before calling again, including
// through StoreUnits or StoredMapFolder.
CPrefsTestApp& PrefsApp()
{
    static std::unique_ptr<CPrefsTestApp> app = std::make_unique<CPrefsTestApp>();
    // Another test's application leaves the framework without one: take over again.
    if (AfxGetApp() != app.get()) {
        std::unique_ptr<CPrefsTestApp> fresh = std::make_unique<CPrefsTestApp>();
        // The new application is complete before the swap; the old one passes to the local pointer
        // and is destroyed at the end of this block.
        app.swap(fresh);
    }
    g_pApp = app.get();
    app->boxes.clear();
    return *app;
}

// Shows one page in a scripted sheet and returns the answer of DoModal. The script may capture the
// caller's locals by reference, because the call blocks until the sheet has closed. It must press
// a button that really closes the sheet, or DoModal does not return.
INT_PTR RunPage(CPropertyPage& page, std::function<void(CPropertySheet&, CPropertyPage&)> script)
{
    CScriptedSheet sheet;
    sheet.AddPage(&page);
    SetDialogScript([&](CWnd& wnd) { script(static_cast<CPropertySheet&>(wnd), page); });
    return sheet.DoModal();
}

void SetText(CWnd& page, int nId, const char16_t* text)
{
    page.GetDlgItem(nId)->SetWindowText(text);
}

CString GetText(CWnd& page, int nId)
{
    CString strText;
    page.GetDlgItem(nId)->GetWindowText(strText);
    return strText;
}

// The cast is unchecked, so nId has to name a combo box on the page.
CComboBox& Combo(CWnd& page, int nId)
{
    return *static_cast<CComboBox*>(page.GetDlgItem(nId));
}

// Setting the row from code sends no CBN_SELCHANGE, so the notification is sent here; the page
// reacts to that, not to the new row itself.
void ChooseNorth(CWnd& page, int nRow)
{
    Combo(page, 1908).SetCurSel(nRow);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1908, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(1908)->GetSafeHwnd()));
}

// The degrees field stands in for the declination controls. A window counts as visible only while
// its parents are too, so this has to be asked while the sheet is open.
bool DeclinationShown(CWnd& page)
{
    return page.GetDlgItem(1416)->IsWindowVisible() != FALSE;
}

// Writes straight to the preferences, so a test knows what is stored before its page opens. The
// tests that need the declination fields pass 3 as the north reference.
void StoreUnits(int nNorth, double dDeclination)
{
    CPreferences& prefs = PrefsApp().GetPreferences();
    prefs.m_UnitsMagnetic.SetValue(nNorth);
    prefs.SetCustomDeclination(dDeclination);
}

// The page splits the signed declination into whole degrees, minutes and an east or west row, and
// OK joins them again. The stored value must survive that round trip when nothing is edited.
TEST(UnitsPageTest, OpeningAndConfirmingKeepsTheStoredDeclination)
{
    struct Case
    {
        double dStored;
        const char* degrees;
        const char* minutes;
        int nEastWest;
    };
    // For -10.5 the fields are 10 and 30 with row 1 for the negative sign. For -0.75 the degrees
    // are 0, so only the row can carry the sign. For 7.123456 the minutes are 0.123456 * 60 =
    // 7.40736.
    const Case cases[] = {
        {-10.5, "10", "30", 1}, {12.25, "12", "15", 0},  {0.0, "0", "0", 0},
        {-0.75, "0", "45", 1},  {359.5, "359", "30", 0}, {7.123456, "7", "7.40736", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dStored);
        StoreUnits(3, c.dStored);
        CPrefsTestApp& app = PrefsApp();
        CPagePrefsUnits page;
        std::string degrees, minutes;
        // Starts at -1, which is none of the expected rows, so a script that did not run is
        // noticed.
        int nEastWest = -1;
        bool bShown = false;
        const INT_PTR nResult = RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& shown) {
            degrees = U8(GetText(shown, 1416));
            minutes = U8(GetText(shown, 1418));
            nEastWest = Combo(shown, 1746).GetCurSel();
            bShown = DeclinationShown(shown);
            sheet.PressButton(PSBTN_OK);
        });
        EXPECT_EQ(nResult, IDOK);
        EXPECT_TRUE(bShown);
        EXPECT_EQ(degrees, c.degrees);
        EXPECT_EQ(minutes, c.minutes);
        EXPECT_EQ(nEastWest, c.nEastWest);
        EXPECT_NEAR(PrefsApp().GetPreferences().GetCustomDeclination(), c.dStored, 1e-9);
        EXPECT_TRUE(app.boxes.empty());
    }
}

TEST(UnitsPageTest, TypedDeclinationIsStoredOnOk)
{
    struct Case
    {
        const char* name;
        const char16_t* degrees;
        const char16_t* minutes;
        int nEastWest;
        double dExpected;
    };
    // The result is degrees plus minutes / 60, negated for row 1: 10 and 30 give -10.5 there and
    // 10.5 for row 0. Empty fields count as 0. The degrees and minutes limits apply separately, so
    // 360 with almost 60 minutes is accepted and gives nearly 361.
    const Case cases[] = {
        {"west", u"10", u"30", 1, -10.5},
        {"east", u"10", u"30", 0, 10.5},
        {"empty fields", u"", u"", 1, 0.0},
        {"empty minutes", u"45", u"", 0, 45.0},
        {"largest", u"360", u"59.99999999", 0, 360 + 59.99999999 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting value 1.0 is not the expected result of any case, so a page that stored
        // nothing would fail.
        StoreUnits(3, 1.0);
        CPagePrefsUnits page;
        const INT_PTR nResult = RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& shown) {
            SetText(shown, 1416, c.degrees);
            SetText(shown, 1418, c.minutes);
            Combo(shown, 1746).SetCurSel(c.nEastWest);
            sheet.PressButton(PSBTN_OK);
        });
        EXPECT_EQ(nResult, IDOK);
        EXPECT_NEAR(PrefsApp().GetPreferences().GetCustomDeclination(), c.dExpected, 1e-9);
    }
}

// A refused entry must show its message, leave the sheet open and keep the stored declination.
TEST(UnitsPageTest, OutOfRangeDeclinationKeepsTheSheetOpen)
{
    struct Case
    {
        const char* name;
        const char16_t* degrees;
        const char16_t* minutes;
        const char* message;
    };
    // The messages are searched for as parts of the box text, so a case may give only a fragment,
    // as the last one does.
    const Case cases[] = {
        {"degrees above 360", u"400", u"0", "Enter a number between 0 and 360."},
        {"negative minutes", u"10", u"-1", "Enter a number from 0.00 up to, but not including, 60.00."},
        {"sixty minutes", u"10", u"60", "Enter a number from 0.00 up to, but not including, 60.00."},
        {"degrees not a number", u"x", u"0", "Please enter an integer."},
        {"minutes not a number", u"1", u"x", "is not valid input."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreUnits(3, 2.5);
        CPrefsTestApp& app = PrefsApp();
        CPagePrefsUnits page;
        bool bStillOpen = false;
        const INT_PTR nResult = RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& shown) {
            SetText(shown, 1416, c.degrees);
            SetText(shown, 1418, c.minutes);
            sheet.PressButton(PSBTN_OK);
            // Asked between the two buttons: a refused OK must leave the window there and visible.
            bStillOpen = sheet.GetSafeHwnd() != nullptr && sheet.IsWindowVisible();
            // The refused OK did not end DoModal, so the sheet is cancelled to let RunPage return.
            sheet.PressButton(PSBTN_CANCEL);
        });
        EXPECT_EQ(nResult, IDCANCEL);
        EXPECT_TRUE(bStillOpen);
        // The next check reads the first box, so at least one has to exist.
        ASSERT_FALSE(app.boxes.empty());
        EXPECT_NE(app.boxes[0].find(c.message), std::string::npos) << app.boxes[0];
        EXPECT_NEAR(app.GetPreferences().GetCustomDeclination(), 2.5, 1e-9);
    }
}

// Changing the north reference stores the whole page, not just that one choice, and Cancel does
// not take it back.
TEST(UnitsPageTest, ChangingTheNorthReferenceStoresThePageAtOnce)
{
    StoreUnits(3, -4.0);
    CPreferences& prefs = PrefsApp().GetPreferences();
    // The value 7 has no row in the distance list, so the page opens with nothing selected there.
    prefs.m_UnitsDistance.SetValue(7);
    prefs.m_UnitsSpeed.SetValue(0);
    CPagePrefsUnits page;
    bool bShownFirst = false;
    // Starts with the opposite of the expected value, so only the script can make the check pass.
    bool bShownAfter = true;
    int nDistanceRow = 0;
    const INT_PTR nResult = RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& shown) {
        bShownFirst = DeclinationShown(shown);
        nDistanceRow = Combo(shown, 1900).GetCurSel();
        // Changed without a notification, so the page stores the speed only as part of handling
        // the north change on the next line.
        Combo(shown, 1904).SetCurSel(1);
        ChooseNorth(shown, 0);
        bShownAfter = DeclinationShown(shown);
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_TRUE(bShownFirst);
    EXPECT_FALSE(bShownAfter);
    EXPECT_EQ(nDistanceRow, -1) << "a stored value outside the table selects nothing";
    EXPECT_EQ(prefs.m_UnitsDistance.GetValue(), 0) << "nothing selected stores 0";
    EXPECT_EQ(prefs.m_UnitsSpeed.GetValue(), 1) << "Knots, stored although the sheet was cancelled";
    EXPECT_EQ(prefs.m_UnitsMagnetic.GetValue(), 0);
    EXPECT_NEAR(prefs.GetCustomDeclination(), -4.0, 1e-9) << "True north leaves the declination alone";
}

TEST(GeocachingUsernamePageTest, ShowsTheUserAndAnEditForgetsTheId)
{
    CPrefsTestApp& app = PrefsApp();
    app.GetGeocachingUser().m_nId = 4711;
    app.GetGeocachingUser().m_strName = _T("old name");
    CPagePrefsGeocachingUsername page;
    std::string name;
    std::string id;
    RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& shown) {
        name = U8(GetText(shown, 3134));
        id = U8(GetText(shown, 3137));
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(name, "old name");
    EXPECT_EQ(id, "4711");

    // An id of 0 counts as not known, and the page shows a word instead of the digit.
    app.GetGeocachingUser().m_nId = 0;
    // A second page object is used, so the field is filled from the changed user and not from the
    // first run.
    CPagePrefsGeocachingUsername unknown;
    RunPage(unknown, [&](CPropertySheet& sheet, CPropertyPage& shown) {
        id = U8(GetText(shown, 3137));
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(id, "Unknown");
}

// The page is given a table that pairs each row's text with the value to store. Opening turns the
// stored value into a row and OK turns the chosen row back into a value.
TEST(GenericPageTest, SelectsTheStoredChoiceAndStoresTheChosenOne)
{
    // The pair of zeros ends the table and adds no row, so the combo box shows three.
    static const CPrefsChoice kChoices[] = {{2152, 10}, {2150, 20}, {2551, 30}, {0, 0}};
    struct Case
    {
        const char* name;
        const TCHAR* key;
        int nStored; // -1: nothing stored
        int nShownRow;
        int nChosenRow;
        int nExpected;
    };
    // Stored 20 opens on row 1, and choosing row 2 stores 30. With no setting, row 0 is shown. The
    // value 99 matches no row, so the selection is -1, and confirming that stores 0.
    const Case cases[] = {
        {"stored value", _T("Stored"), 20, 1, 2, 30},
        {"nothing stored: the first row", _T("Unset"), -1, 0, 1, 20},
        {"value outside the table", _T("Outside"), 99, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsApp();
        // A negative value writes nothing, which leaves the key to the page's own default.
        if (c.nStored >= 0)
            SetSettingInt(_T("Generic Test"), c.key, c.nStored);
        CPagePrefsGeneric page(2410, 1226, 2224, _T("Generic Test"), c.key, kChoices, _T("dlg-test.asp"));
        // Starts at -2 because -1 is a genuine result, meaning that no row is selected.
        int nShownRow = -2;
        std::string caption;
        std::vector<std::string> rows;
        const INT_PTR nResult = RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& shown) {
            nShownRow = Combo(shown, 1900).GetCurSel();
            caption = U8(GetText(shown, 1890));
            for (int i = 0; i < Combo(shown, 1900).GetCount(); ++i) {
                CString strRow;
                Combo(shown, 1900).GetLBText(i, strRow);
                rows.push_back(U8(strRow));
            }
            Combo(shown, 1900).SetCurSel(c.nChosenRow);
            sheet.PressButton(PSBTN_OK);
        });
        EXPECT_EQ(nResult, IDOK);
        EXPECT_EQ(caption, "Distance");
        EXPECT_EQ(rows, (std::vector<std::string>{"Miles", "Meters", "Yards"}));
        EXPECT_EQ(nShownRow, c.nShownRow);
        // The fallback -5 is not expected by any case, so a setting that was not written cannot
        // pass as a stored one.
        EXPECT_EQ(GetSettingInt(_T("Generic Test"), c.key, -5), c.nExpected);
    }
}

TEST(PreferencesSheetTest, ShowsItsPagesInOrderAndStoresThemOnlyThroughThem)
{
    struct Case
    {
        int nButton;
        INT_PTR nExpected;
    };
    for (const Case& c : {Case{PSBTN_OK, IDOK}, Case{PSBTN_CANCEL, IDCANCEL}}) {
        SCOPED_TRACE(c.nButton);
        StoreUnits(1, -3.25);
        CPrefsTestApp& app = PrefsApp();
        // An existing folder is stored because the map folder page refuses a missing one, and OK
        // would then leave the sheet open.
        app.GetPreferences().SetSettingString(_T("Storage"), _T("Map Folder"),
                                              AfxUtf8ToString(std::getenv("QUORVEL_TEST_HOME")));
        // The value 9 matches no speed row, so the 0 found afterwards shows that the units page
        // really stored its choices.
        app.GetPreferences().m_UnitsSpeed.SetValue(9);
        app.nSheetButton = c.nButton;
        // Goes through command routing like the menu item does, which leads to RunPreferencesSheet
        // above. The call returns after the sheet has closed.
        ASSERT_TRUE(app.OnCmdMsg(4012, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(app.caption, "Preferences");
        EXPECT_FALSE(app.bApplyButton);
        EXPECT_EQ(app.pageTitles,
                  (std::vector<std::string>{"My GPS Receivers", "Geocaching Username", "Units of Measure",
                                            "My Coordinate Formats", "Map Folder"}));
        // The Units page stores itself as it opens, so either answer leaves its choices stored.
        EXPECT_EQ(app.GetPreferences().m_UnitsSpeed.GetValue(), 0);
        EXPECT_EQ(app.GetPreferences().m_UnitsMagnetic.GetValue(), 1);
        EXPECT_NEAR(app.GetPreferences().GetCustomDeclination(), -3.25, 1e-9);
        EXPECT_TRUE(app.boxes.empty());
    }
}

} // namespace

namespace {

// Lets each command update a probe in place of a real menu item and reads back whether it was
// enabled.
TEST(PreferencesCommandsTest, MenuItemsOfThePreferenceCommandsAreEnabled)
{
    struct Probe : CCmdUI
    {
        // The value -1 means that Enable was not called, which is different from a disabled item
        // with 0.
        int nEnabled = -1;
        void Enable(BOOL bOn) override
        {
            nEnabled = bOn ? 1 : 0;
            // The framework enables or disables an item by itself when this flag is unset, so the
            // override sets it to keep the handler's decision.
            m_bEnableChanged = TRUE;
        }
    };
    CPrefsTestApp& app = PrefsApp();
    for (const UINT nId : {4012u, 5566u, 5564u, 5795u, 5813u, 5718u}) {
        SCOPED_TRACE(nId);
        Probe probe;
        probe.m_nID = nId;
        // TRUE asks for items without a handler to be disabled, so a command that nobody handles
        // gives 0.
        probe.DoUpdate(&app, TRUE);
        EXPECT_EQ(probe.nEnabled, 1);
    }
}

} // namespace

namespace {

// Deletes whatever an earlier run left under that name and makes the folder again, so the test
// starts from an empty one. The environment variable has to be set, because a path cannot be built
// from a null pointer.
std::filesystem::path FreshFolder(const char* name)
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("QUORVEL_TEST_HOME")) / "maps" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The fallback "(none)" keeps a missing entry apart from one stored as an empty text.
CString StoredMapFolder()
{
    return PrefsApp().GetProfileString(_T("Storage"), _T("Map Folder"), _T("(none)"));
}

TEST(MapFolderPageTest, ShowsTheDefaultFolderUntilOneIsStored)
{
    // A null value removes the entry instead of storing an empty one.
    PrefsApp().WriteProfileString(_T("Storage"), _T("Map Folder"), nullptr);
    {
        // Replaced, so that no setting read before is remembered.
        CPrefsTestApp replaced;
    }
    // Has to follow the block above: the application created there took over from the shared one,
    // so PrefsApp now builds a new object, and an earlier reference would no longer be valid.
    CPrefsTestApp& app = PrefsApp();
    std::string shown;
    std::string tab;
    {
        CPagePrefsMapFolder page;
        RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& p) {
            shown = U8(GetText(p, 1898));
            tab = U8(page.GetTitle());
            sheet.PressButton(PSBTN_CANCEL);
        });
    }
    EXPECT_EQ(tab, "Map Folder");
    // With nothing stored, the folder is built from the user's data directory.
    EXPECT_EQ(shown, std::string(std::getenv("XDG_DATA_HOME")) + "/Solvantric/Map Folder");

    app.GetPreferences().SetSettingString(_T("Storage"), _T("Map Folder"), _T("/stored/maps"));
    // The second page is created after the setting is stored, so what it shows comes from the new
    // value.
    CPagePrefsMapFolder stored;
    RunPage(stored, [&](CPropertySheet& sheet, CPropertyPage& p) {
        shown = U8(GetText(p, 1898));
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(shown, "/stored/maps");
    EXPECT_EQ(U8(StoredMapFolder()), "/stored/maps") << "Cancel stores nothing";
}

TEST(MapFolderPageTest, StoresAnExistingFolderAndNeverTheTileCacheItself)
{
    const std::filesystem::path root = FreshFolder("choices");
    // Real folders are needed because the page checks the typed path on disk. The second one ends
    // with the cache folder's name but is a different folder.
    std::filesystem::create_directories(root / "Solvantric Image Files" / "Street");
    std::filesystem::create_directories(root / "MySolvantric Image Files");
    std::ofstream(root / "a file.txt") << "x";
    const std::string base = root.string();
    struct Case
    {
        const char* name;
        std::string typed;
        std::string stored; // empty: the sheet stays open with the message
        std::string message;
    };
    // Cache paths are cut back to the parent and keep its closing slash, so base + "/Solvantric
    // Image Files/Street" is stored as base + "/". The similar name is stored whole. Missing
    // folders, plain files and empty input are refused, each with its own message.
    const Case cases[] = {
        {"an existing folder", base, base, ""},
        {"the tile cache", base + "/Solvantric Image Files", base + "/", ""},
        {"a folder inside the tile cache", base + "/Solvantric Image Files/Street", base + "/", ""},
        {"a name that only ends like the cache", base + "/MySolvantric Image Files", base + "/MySolvantric Image Files",
         ""},
        {"a missing folder", base + "/missing", "", base + "/missing does not exist."},
        {"a file", base + "/a file.txt", "", base + "/a file.txt is not a folder."},
        {"nothing", "", "", "Enter an existing file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrefsTestApp& app = PrefsApp();
        // This value differs from every typed path, so it shows whether a refused entry left the
        // setting alone.
        app.GetPreferences().SetSettingString(_T("Storage"), _T("Map Folder"), _T("/before"));
        CPagePrefsMapFolder page;
        bool bStillOpen = false;
        const INT_PTR nResult = RunPage(page, [&](CPropertySheet& sheet, CPropertyPage& p) {
            p.GetDlgItem(1898)->SetWindowText(AfxUtf8ToString(c.typed.c_str()));
            sheet.PressButton(PSBTN_OK);
            bStillOpen = sheet.GetSafeHwnd() != nullptr && sheet.IsWindowVisible();
            // An accepted path has already closed the sheet; only a refused one still needs Cancel
            // to end DoModal.
            if (bStillOpen)
                sheet.PressButton(PSBTN_CANCEL);
        });
        if (c.stored.empty()) {
            EXPECT_EQ(nResult, IDCANCEL);
            EXPECT_TRUE(bStillOpen);
            // Compares the whole list, so a refused path must raise exactly one message. The boxes
            // are read before StoredMapFolder, which empties them.
            EXPECT_EQ(app.boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(U8(StoredMapFolder()), "/before");
        } else {
            EXPECT_EQ(nResult, IDOK);
            EXPECT_TRUE(app.boxes.empty());
            EXPECT_EQ(U8(StoredMapFolder()), c.stored);
        }
    }
}

// MapFolderOf works on the text alone, so paths that do not exist can be tested without opening a
// page.
TEST(MapFolderPageTest, TheTileCacheFolderIsCutOnlyAtAWholeFolderName)
{
    struct Case
    {
        const char16_t* chosen;
        const char* expected;
    };
    // The cache name counts only when it fills a whole part between slashes. In the fourth case
    // the first occurrence follows an x and is passed over, so the cut falls at the second one and
    // leaves "/data/xSolvantric Image Files/". A cache folder directly under the root leaves "/",
    // and an empty path stays empty.
    const Case cases[] = {
        {u"/data/maps", "/data/maps"},
        {u"/data/maps/Solvantric Image Files", "/data/maps/"},
        {u"/data/maps/Solvantric Image Files/Street/12", "/data/maps/"},
        {u"/data/xSolvantric Image Files/Solvantric Image Files", "/data/xSolvantric Image Files/"},
        {u"/data/xSolvantric Image Files", "/data/xSolvantric Image Files"},
        {u"/Solvantric Image Files", "/"},
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(CPagePrefsMapFolder::MapFolderOf(c.chosen)), c.expected) << U8(c.chosen);
}

// The cache folder appearing inside the stored map folder is used as the sign that the check ran
// after the sheet closed.
TEST(PreferencesSheetTest, ACheckOfTheMapFolderFollowsOnlyAConfirmedChange)
{
    const std::filesystem::path oldFolder = FreshFolder("old");
    const std::filesystem::path newFolder = FreshFolder("new");
    struct Case
    {
        const char* name;
        int nButton;
        std::filesystem::path typed;
        bool bChecked; // the tile cache folder was made in the stored folder
    };
    const Case cases[] = {
        {"confirmed change", PSBTN_OK, newFolder, true},
        {"confirmed, unchanged", PSBTN_OK, oldFolder, false},
        {"cancelled change", PSBTN_CANCEL, newFolder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are cleared for each case, because a cache folder left by the case before
        // would look like a new check.
        std::filesystem::remove_all(oldFolder / "Solvantric Image Files");
        std::filesystem::remove_all(newFolder / "Solvantric Image Files");
        CPrefsTestApp& app = PrefsApp();
        app.GetPreferences().SetSettingString(_T("Storage"), _T("Map Folder"),
                                              AfxUtf8ToString(oldFolder.string().c_str()));
        app.nSheetButton = c.nButton;
        app.beforeButton = [&](CPropertySheet& sheet) {
            // The map folder page is the last of the five, so its index is the page count minus
            // one. It has to be active for GetActivePage to return it.
            sheet.SetActivePage(sheet.GetPageCount() - 1);
            sheet.GetActivePage()->GetDlgItem(1898)->SetWindowText(AfxUtf8ToString(c.typed.string().c_str()));
        };
        ASSERT_TRUE(app.OnCmdMsg(4012, CN_COMMAND, nullptr, nullptr));
        // The hook refers to this loop's variables, while the shared application lives on, so it
        // is removed before they go out of scope.
        app.beforeButton = nullptr;
        const std::filesystem::path stored(U8(StoredMapFolder()));
        // Only OK stores the typed path; after Cancel the old folder must still be the setting.
        EXPECT_EQ(stored, c.nButton == PSBTN_OK ? c.typed : oldFolder);
        EXPECT_EQ(std::filesystem::is_directory(stored / "Solvantric Image Files"), c.bChecked);
        EXPECT_TRUE(app.boxes.empty());
    }
}

} // namespace
