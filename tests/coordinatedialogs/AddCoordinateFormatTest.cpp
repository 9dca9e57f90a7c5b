/*
 * Drives the dialog for adding a coordinate format without its modal loop, through a subclass that
 * opens up its tree, its lists and its OK handler. The fixture prepares the application object,
 * the datum table and the formats, clears what earlier dialogs stored, and gives the dialog its
 * own members to write the answer to. Where the dialog opens a text prompt, a timer set beforehand
 * types the answer from inside the prompt's loop. Web pages are not opened: a replacement opener
 * notes their addresses for the test to read.
 */
#include "afx/AfxBrowser.h"
#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "coordinatedialogs/DlgAddCoordinateFormat.h"
#include "foundation/Preferences.h"
#include "geodesy/Locations.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr UINT IDC_LOCATIONS = 2210;
constexpr UINT IDC_FORMATS = 1554;
constexpr UINT IDC_DATUMS = 1360;

class CQuietApp : public CSolvantricApp
{
public:
    CQuietApp() { SetRegistryKey(u"Solvantric"); }
    // Answers each message box with OK at once, since a real one would wait for a user.
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

std::vector<CString>& OpenedUrls()
{
    static std::vector<CString> urls;
    return urls;
}

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    OpenedUrls().push_back(CString(lpszUrl));
    return TRUE;
}

// The application is made once, on the first call, and kept for the whole process, while g_pApp is
// pointed at it on each call. The fixture's SetUp calls this first because the steps after it use
// g_pApp and the preferences.
CSolvantricApp& App()
{
    static std::unique_ptr<CSolvantricApp> app = [] {
        auto made = std::make_unique<CQuietApp>();
        made->m_strHelpBase = _T("https://help.example/quorvel/");
        AfxSetUrlOpener(RecordUrl);
        return made;
    }();
    g_pApp = app.get();
    return *app;
}

// Answers the next text prompt once its modal loop runs: types the answer and presses OK.
// A prompt still open at the deadline is cancelled, which fails the test.
CString g_promptAnswer;
bool g_promptAnswered = false;
constexpr UINT_PTR kAnswerTimer = 0x7A1;
constexpr UINT_PTR kDeadlineTimer = 0x7A2;
constexpr UINT kPromptEdit = 1578;

void AnswerPrompt(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    // The timer may fire before the prompt is up. Then the active window lacks the edit control,
    // the function returns with the timer still running, and the next tick tries again.
    CWnd* pActive = CWnd::GetActiveWindow();
    if (!pActive || !pActive->GetDlgItem(kPromptEdit))
        return;
    // The timer is stopped before OK is sent, so a second tick can't answer again.
    // FromHandlePermanent finds the host because it already has a lasting CWnd attached.
    if (CWnd* pHost = CWnd::FromHandlePermanent(hWnd))
        pHost->KillTimer(kAnswerTimer);
    pActive->SetDlgItemText(kPromptEdit, g_promptAnswer);
    g_promptAnswered = true;
    pActive->SendMessage(WM_COMMAND, IDOK, 0);
}

void CancelOverdue(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    if (CWnd* pHost = CWnd::FromHandlePermanent(hWnd))
        pHost->KillTimer(kDeadlineTimer);
    // The edit control is looked for first, so that Cancel goes to an open prompt and not to
    // another window that happens to be active.
    if (CWnd* pActive = CWnd::GetActiveWindow())
        if (pActive->GetDlgItem(kPromptEdit))
            pActive->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

// Has to be called before the message that opens the prompt, as that SendMessage doesn't return
// until the prompt has closed. The host must keep its window while the timers run.
void AnswerNextPrompt(CWnd& host, LPCTSTR lpszAnswer)
{
    g_promptAnswer = lpszAnswer;
    g_promptAnswered = false;
    // Tries every 10 ms until the prompt is found, with 5 seconds allowed before it is cancelled.
    host.SetTimer(kAnswerTimer, 10, AnswerPrompt);
    host.SetTimer(kDeadlineTimer, 5000, CancelOverdue);
}

// The dialog shown without its modal loop, so that a test can look at it and answer it.
class CShownDialog : public CDlgAddCoordinateFormat
{
public:
    using CDlgAddCoordinateFormat::CDlgAddCoordinateFormat;
    using CDlgAddCoordinateFormat::OnOK;

    CTreeCtrl& Tree() { return *static_cast<CTreeCtrl*>(GetDlgItem(IDC_LOCATIONS)); }
    CListBox& Formats() { return *static_cast<CListBox*>(GetDlgItem(IDC_FORMATS)); }
    CListBox& Datums() { return *static_cast<CListBox*>(GetDlgItem(IDC_DATUMS)); }
    std::vector<CString> FormatTexts()
    {
        std::vector<CString> texts;
        for (int i = 0; i < Formats().GetCount(); ++i) {
            CString text;
            Formats().GetText(i, text);
            texts.push_back(text);
        }
        return texts;
    }
    CString SelectedLocationName() { return Tree().GetItemText(Tree().GetSelectedItem()); }
    UINT SelectedLocationCode() { return static_cast<UINT>(Tree().GetItemData(Tree().GetSelectedItem())); }
    // Walks the whole tree and selects the first item with this code, which matters for a country
    // that is listed twice. Returns false when no item has it.
    bool Select(UINT nLocation)
    {
        for (HTREEITEM h = Tree().GetRootItem(); h; h = GetNextTreeItem(Tree(), h))
            if (Tree().GetItemData(h) == nLocation)
                return Tree().SelectItem(h) != FALSE;
        return false;
    }
    int Items(UINT nLocation)
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (HTREEITEM h = Tree().GetRootItem(); h; h = GetNextTreeItem(Tree(), h))
            n += Tree().GetItemData(h) == nLocation;
        return n;
    }
    void PickFormat(int nItem)
    {
        Formats().SetCurSel(nItem);
        // SetCurSel does not send the selection notification that a user's click would, so the
        // handler is called directly.
        OnSelChangeFormat();
    }
};

class AddCoordinateFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        AfxTestEnsureDatumTable();
        // The formats outlive a single test, so they are built just once per process.
        if (GetDynamicFormatCount() == 0)
            BuildDynamicFormats();
        // A null entry deletes the whole section. Without this the location remembered by one test
        // would be the starting one in the next.
        GetPreferenceProfile()->WriteProfileString(_T("Coordinate Formats Quorvel"), nullptr, nullptr);
        g_pApp->GetPreferences().SetLastWaypoint(0.0, 0.0, 0.0, false);
    }
    std::unique_ptr<CShownDialog> Show(double dLatitude = 40.0, double dLongitude = -100.0)
    {
        auto pDialog =
            std::make_unique<CShownDialog>(dLatitude, dLongitude, &location, &format, &datum, false, nullptr);
        EXPECT_TRUE(pDialog->Create(CDlgAddCoordinateFormat::IDD, nullptr));
        return pDialog;
    }
    static CString LongName(UINT nKind, UINT nCode)
    {
        CString name;
        GetDynamicFormatLongName(FindDynamicFormat(nKind, nCode), name);
        return name;
    }

    // Starting values that no choice in the dialog would give, so a test can tell whether the
    // dialog has written to them.
    CString location = _T("untouched");
    int format = -7;
    CDatum* datum = nullptr;
};

TEST_F(AddCoordinateFormat, TheFirstRunOffersTheUnitedStatesFormats)
{
    auto pDialog = Show();
    EXPECT_EQ(pDialog->SelectedLocationCode(), LocationCode("us"));
    std::vector<CString> expected = {
        LongName(LocationCode("equi"), LocationCode("dd")),  LongName(LocationCode("equi"), LocationCode("dmm")),
        LongName(LocationCode("equi"), LocationCode("dms")), LongName(LocationCode("utm"), LocationCode("utm")),
        LongName(LocationCode("utm"), LocationCode("mgrs")), LongName(LocationCode("utm"), LocationCode("usng")),
    };
    // The codes above are in no useful order; the list box is expected to show the names sorted
    // without regard to case.
    std::sort(expected.begin(), expected.end(),
              [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    EXPECT_EQ(pDialog->FormatTexts(), expected);
    EXPECT_EQ(pDialog->Formats().GetCurSel(), 0);
    EXPECT_GT(pDialog->Datums().GetCount(), 0);
    EXPECT_EQ(pDialog->Datums().GetCurSel(), 0);
    EXPECT_TRUE(pDialog->GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_FALSE(pDialog->GetDlgItem(2982)->IsWindowVisible());
    // Find returns the position of a match: 0 means that the sample starts with this text, and a
    // result above 0 that it comes later on. A text that is missing gives -1 and fails both.
    EXPECT_EQ(pDialog->GetSampleText().Find(_T("Sample Projected Coordinates: ")), 0);
    EXPECT_GT(pDialog->GetSampleText().Find(_T("at the center of the map")), 0);
    pDialog->DestroyWindow();
}

TEST_F(AddCoordinateFormat, TheTreeHoldsEachRowOnceButTheTwoContinentCountries)
{
    auto pDialog = Show();
    // Armenia and Turkey appear under two parents, Sweden and the world once, and the two aus rows
    // not at all.
    const struct
    {
        const char* code;
        UINT location;
        int items;
    } cases[] = {
        {"am", LocationCode("am"), 2},     {"tr", LocationCode("tr"), 2},     {"se", LocationCode("se"), 1},
        {"wrld", LocationCode("wrld"), 1}, {"aus1", LocationCode("aus1"), 0}, {"aus4", LocationCode("aus4"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(pDialog->Items(c.location), c.items);
    }
    // Armenia's first item in the walk is the Asian one.
    ASSERT_TRUE(pDialog->Select(LocationCode("am")));
    CTreeCtrl& tree = pDialog->Tree();
    EXPECT_EQ(tree.GetItemData(tree.GetParentItem(tree.GetSelectedItem())), DWORD_PTR(LocationCode("asia")));
    pDialog->DestroyWindow();
}

TEST_F(AddCoordinateFormat, SwedenAddsItsNationalGridsAndAGridSampleNamesItsCentre)
{
    auto pDialog = Show(40.0, -100.0);
    ASSERT_TRUE(pDialog->Select(LocationCode("se")));
    const std::vector<CString> texts = pDialog->FormatTexts();
    EXPECT_EQ(texts.size(), 5u + 8u);
    int nGrid = -1;
    // Looks the grid up by its region and not by its place in the list, which depends on the
    // sorting. If several belong to Sweden, the last one is used.
    for (int i = 0; i < pDialog->Formats().GetCount(); ++i)
        if (GetDynamicFormatRegion(static_cast<int>(pDialog->Formats().GetItemData(i))) == LocationCode("se"))
            nGrid = i;
    ASSERT_GE(nGrid, 0);
    pDialog->PickFormat(nGrid);
    const CString sample = pDialog->GetSampleText();
    EXPECT_EQ(sample.Find(_T("Sample: ")), 0) << AfxStringToUtf8(sample);
    EXPECT_GT(sample.Find(_T("is not used at the location currently displayed on the map")), 0);
    EXPECT_GT(sample.Find(_T("  This coordinate format is centered on E")), 0) << AfxStringToUtf8(sample);
    pDialog->DestroyWindow();
}

TEST_F(AddCoordinateFormat, TheLocationIsRememberedAlsoWhenCancelled)
{
    {
        // The first dialog is closed without OK, and before the second is made. The untouched
        // outputs show that nothing was handed back, while the second dialog still opens on
        // Sweden.
        auto pDialog = Show();
        ASSERT_TRUE(pDialog->Select(LocationCode("se")));
        pDialog->DestroyWindow();
    }
    EXPECT_EQ(location, CString(_T("untouched")));
    EXPECT_EQ(datum, nullptr);
    auto pDialog = Show();
    EXPECT_EQ(pDialog->SelectedLocationCode(), LocationCode("se"));
    pDialog->DestroyWindow();
}

TEST_F(AddCoordinateFormat, OkHandsBackTheChoiceAndStoresTheCountry)
{
    auto pDialog = Show();
    ASSERT_TRUE(pDialog->Select(LocationCode("se")));
    pDialog->PickFormat(2);
    // The item's data is the format's index, which differs from its row in the list. Both expected
    // values are read before OnOK, while the lists still show the choice.
    const int nIndex = static_cast<int>(pDialog->Formats().GetItemData(2));
    auto* pDatum = static_cast<CDatum*>(pDialog->Datums().GetItemDataPtr(pDialog->Datums().GetCurSel()));
    pDialog->OnOK();
    EXPECT_EQ(location, CString(_T("Sweden")));
    EXPECT_EQ(format, nIndex);
    EXPECT_EQ(datum, pDatum);
    // Starts with another text, so that a setting that was never stored can't pass for Sweden.
    CString country = _T("none");
    g_pApp->GetPreferences().GetSettingString(_T("Stats"), _T("Country"), country);
    EXPECT_EQ(country, CString(_T("Sweden")));
}

TEST_F(AddCoordinateFormat, OnlyNoPositionAtAllTakesTheLastWaypoint)
{
    // Only latitude and longitude both at 0 count as no position. The first case therefore shows
    // the waypoint's 51.5, while 0 with 30.25 is a real place on the equator and keeps its own
    // longitude.
    g_pApp->GetPreferences().SetLastWaypoint(51.5, -3.25, 0.0, false);
    const struct
    {
        const char* name;
        double latitude;
        double longitude;
        LPCTSTR shown;
    } cases[] = {
        {"no position", 0.0, 0.0, _T("51.5")},
        {"on the equator", 0.0, 30.25, _T("30.25")},
        {"elsewhere", 40.0, -100.0, _T("100.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pDialog = Show(c.latitude, c.longitude);
        pDialog->Select(LocationCode("wrld"));
        pDialog->PickFormat(0);
        EXPECT_GT(pDialog->GetSampleText().Find(c.shown), 0) << AfxStringToUtf8(pDialog->GetSampleText());
        pDialog->DestroyWindow();
    }
}

TEST_F(AddCoordinateFormat, AMissingFormatIsAskedForAsOneQueryValue)
{
    auto pDialog = Show();
    ASSERT_TRUE(pDialog->Select(LocationCode("se")));
    OpenedUrls().clear();
    // The answer holds characters with a meaning in an address, and each must be escaped to stay
    // part of one value: the space becomes %20, & becomes %26, = becomes %3D and # becomes %23.
    // The selected country follows after a comma.
    AnswerNextPrompt(*pDialog, _T("Grid & Co=1#2"));
    pDialog->SendMessage(WM_COMMAND, MAKEWPARAM(2981, BN_CLICKED),
                         reinterpret_cast<LPARAM>(pDialog->GetDlgItem(2981)->GetSafeHwnd()));
    // The prompt has closed by now, so the deadline is called off before it can fire in a later
    // step.
    pDialog->KillTimer(kDeadlineTimer);
    ASSERT_TRUE(g_promptAnswered);
    ASSERT_EQ(OpenedUrls().size(), 1u);
    const CString url = OpenedUrls()[0];
    EXPECT_GT(
        url.Find(_T("coordinate-format-not-listed.asp_QUESTION_format=Grid%20%26%20Co%3D1%232,%20Sweden_AMP_pro=0")), 0)
        << AfxStringToUtf8(url);
    pDialog->DestroyWindow();
}

TEST_F(AddCoordinateFormat, FindByEPSGJumpsToTheSystemOrAsksTheHelpService)
{
    // A known number moves the selection to its country and asks nothing. Text that is not purely
    // a number, such as "grid 3006", and an unknown code leave the United States selected and open
    // one page.
    const struct
    {
        const char* name;
        LPCTSTR answer;
        UINT location;
        bool asked;
    } cases[] = {
        {"a Swedish grid", _T("3006"), LocationCode("se"), false},
        {"no number", _T("grid 3006"), LocationCode("us"), true},
        {"an unknown code", _T("99"), LocationCode("us"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated for each case because the Swedish one leaves Sweden remembered, and the cases
        // after it expect to start from the United States.
        GetPreferenceProfile()->WriteProfileString(_T("Coordinate Formats Quorvel"), nullptr, nullptr);
        auto pDialog = Show();
        OpenedUrls().clear();
        AnswerNextPrompt(*pDialog, c.answer);
        pDialog->SendMessage(WM_COMMAND, MAKEWPARAM(2982, BN_CLICKED),
                             reinterpret_cast<LPARAM>(pDialog->GetDlgItem(2982)->GetSafeHwnd()));
        pDialog->KillTimer(kDeadlineTimer);
        ASSERT_TRUE(g_promptAnswered);
        EXPECT_EQ(pDialog->SelectedLocationCode(), c.location);
        EXPECT_EQ(OpenedUrls().size(), c.asked ? 1u : 0u);
        if (!c.asked) {
            UINT nLocation = 0;
            CDatum* pDatum = nullptr;
            int nZone = 0;
            // Resolves the same code directly to get the expected index; the location, datum and
            // zone are filled in as well but not compared.
            const int nIndex = ResolveEPSGCode(3006, nLocation, pDatum, nZone);
            EXPECT_EQ(static_cast<int>(pDialog->Formats().GetItemData(pDialog->Formats().GetCurSel())), nIndex);
        }
        pDialog->DestroyWindow();
    }
}

} // namespace
