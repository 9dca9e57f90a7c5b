/*
 * Drives the coordinate formats preferences page inside a live property sheet and checks that
 * selecting or removing a row changes the application's format list straight away, not when the
 * sheet is confirmed. The test registers a script before DoModal; the sheet starts it from
 * OnInitDialog, and it works the page through the notifications a user's action would send. Page
 * snapshots are taken as plain strings while the dialog is open and compared after it has closed,
 * because neither the controls nor the removed formats exist by then.
 */
#include "afx/AfxPropSheet.h"
#include "afx/afxwin.h"
#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "common/DialogScript.h"
#include "common/Utf8Text.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "shell/PagePrefsCoordinateFormats.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class CFormatsTestApp : public CSolvantricApp
{
public:
    CFormatsTestApp() { SetRegistryKey(_T("Solvantric")); }
    // Answers at once, so a prompt raised by the page cannot block the scripted run.
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

class CScriptedFormatsSheet : public CPropertySheet
{
public:
    CScriptedFormatsSheet() : CPropertySheet(_T("Preferences"), nullptr, 0u) {}
    BOOL OnInitDialog() override
    {
        // The base class sets up the sheet before the script starts, because the script reads and
        // operates the page's controls.
        const BOOL bResult = CPropertySheet::OnInitDialog();
        StartDialogScript(*this);
        return bResult;
    }
};

// The row is looked up in the dynamic format table, so that table has to be built first. The
// returned pointer is only borrowed: the format belongs to the list once added.
CCoordinateFormat* AddFormat(const CString& strLocation, UINT nCode)
{
    const int nRow = FindDynamicFormat(LocationCode("equi"), nCode);
    auto* pFormat = new CCoordinateFormat(strLocation, nRow, GetDatumWGS84());
    pFormat->AddToFormatList();
    return pFormat;
}

CString ShortName(CCoordinateFormat* pFormat)
{
    CString strName;
    pFormat->GetShortName(strName, false, false);
    return strName;
}

struct PageState
{
    std::vector<std::string> rows;
    std::string selected; // "" when no row is selected
    bool bRemoveEnabled = false;
    bool bPrecisionEnabled = false;
};

PageState StateOf(CWnd& page)
{
    PageState state;
    auto& list = *static_cast<CListBox*>(page.GetDlgItem(1730));
    for (int i = 0; i < list.GetCount(); ++i) {
        CString strRow;
        list.GetText(i, strRow);
        state.rows.push_back(U8(strRow));
    }
    // GetCurSel gives LB_ERR, which is -1, when no row is selected; the selected name then stays
    // empty.
    if (list.GetCurSel() >= 0) {
        CString strRow;
        list.GetText(list.GetCurSel(), strRow);
        state.selected = U8(strRow);
    }
    state.bRemoveEnabled = page.GetDlgItem(2058)->IsWindowEnabled() != FALSE;
    state.bPrecisionEnabled = page.GetDlgItem(1154)->IsWindowEnabled() != FALSE;
    return state;
}

// The message is sent, not posted, so the page's handler has finished on return and the next
// snapshot shows its effect.
void Click(CWnd& page, int nId)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(nId)->GetSafeHwnd()));
}

// SetCurSel does not notify the parent, so LBN_SELCHANGE is sent by hand; without it the page
// would not learn of the new row. A text that is not found gives -1, which clears the selection.
void SelectRow(CWnd& page, const CString& strRow)
{
    auto& list = *static_cast<CListBox*>(page.GetDlgItem(1730));
    list.SetCurSel(list.FindStringExact(-1, strRow));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1730, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
}

TEST(CoordinateFormatsPageTest, RowsFollowTheListAndEveryActionTakesEffectAtOnce)
{
    AfxTestEnsureDatumTable();
    // The table outlives a single test, so it is built only when nothing has filled it yet.
    if (GetDynamicFormatCount() == 0)
        BuildDynamicFormats();
    CFormatsTestApp app;
    g_pApp = &app;
    CCoordinateFormatList& formats = app.GetCoordinateFormatList();
    ASSERT_TRUE(formats.IsEmpty());
    CCoordinateFormat* pWorldDD = AddFormat(_T("World"), LocationCode("dd"));
    CCoordinateFormat* pFranceDD = AddFormat(_T("france"), LocationCode("dd"));
    CCoordinateFormat* pWorldDMM = AddFormat(_T("World"), LocationCode("dmm"));
    SetDefaultCoordinateFormat(pWorldDMM, false);
    app.GetCoordinateFormatList();
    // Names are read after all three formats exist, because two formats with the same code are
    // told apart by their locations.
    std::vector<std::string> names = {U8(ShortName(pWorldDD)), U8(ShortName(pFranceDD)), U8(ShortName(pWorldDMM))};
    EXPECT_NE(names[0], names[1]) << "equal short names show their locations";
    const std::string removedDefault = names[2];
    const CString strFrance = ShortName(pFranceDD);
    const CString strWorldDMM = ShortName(pWorldDMM);

    std::vector<PageState> states;
    std::string defaultAfterSelect;
    CPagePrefsCoordinateFormats page(0, 0, false);
    CScriptedFormatsSheet sheet;
    sheet.AddPage(&page);
    // The page deletes the formats it removes: only their names are used from here on.
    SetDialogScript([&](CWnd& wnd) {
        // The four snapshots show the page as opened with three rows, after the france row is
        // selected, after one removal (two rows) and after two more removals (none).
        states.push_back(StateOf(page));
        SelectRow(page, strFrance);
        defaultAfterSelect = U8(ShortName(GetDefaultCoordinateFormat()));
        states.push_back(StateOf(page));
        SelectRow(page, strWorldDMM);
        Click(page, 2058);
        states.push_back(StateOf(page));
        Click(page, 2058);
        Click(page, 2058);
        states.push_back(StateOf(page));
        static_cast<CPropertySheet&>(wnd).PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Stops here if the script ended early, since the checks below index all four snapshots.
    ASSERT_EQ(states.size(), 4u);

    std::vector<std::string> sortedRows = states[0].rows;
    // Both sides are sorted because the row order is not what is tested. The default's name was
    // copied from names[2] earlier, as sorting moves it.
    std::sort(sortedRows.begin(), sortedRows.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(sortedRows, names);
    EXPECT_EQ(states[0].selected, removedDefault);
    EXPECT_TRUE(states[0].bRemoveEnabled && states[0].bPrecisionEnabled);

    EXPECT_EQ(defaultAfterSelect, U8(strFrance)) << "a selected row becomes the default at once";
    EXPECT_EQ(states[1].selected, defaultAfterSelect);

    EXPECT_EQ(states[2].rows.size(), 2u);
    EXPECT_EQ(std::count(states[2].rows.begin(), states[2].rows.end(), removedDefault), 0);
    EXPECT_FALSE(states[2].selected.empty()) << "the new default is selected";

    EXPECT_TRUE(states[3].rows.empty());
    EXPECT_EQ(states[3].selected, "");
    EXPECT_FALSE(states[3].bRemoveEnabled);
    EXPECT_FALSE(states[3].bPrecisionEnabled);
    EXPECT_TRUE(app.GetCoordinateFormatList().IsEmpty()) << "removals reach the list although the sheet was cancelled";
    // The application is a local object, so the global pointer must not outlive it.
    g_pApp = nullptr;
}

} // namespace
