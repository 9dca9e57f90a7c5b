// The letters of a dialog's labels and buttons: Alt and the letter (or the letter alone off a
// text box) moves to the control the label names, presses a button, checks a box; a letter
// that names nothing changes nothing. Labels paint the letter underlined.

#include "afx/AfxCtrl.h"
#include "afx/AfxDialog.h"
#include "afx/AfxPropSheet.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndPrivate.h"
#include "common/TestSupport.h"
#include "platform/dlg/DialogTestSupport.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum : UINT
{
    kLettersDialog = 61101,
    kIdName = 1101,
    kIdKind = 1102,
    kIdGo = 1103,
    kIdRemember = 1104,
    kIdSalt = 1105,
    kIdOff = 1106,
    kIdBold = 1107,
    kIdBack = 1108,
    kSpeedPage = 61102,
    kFolderPage = 61103,
    kIdSpeed = 1111,
    kIdUnits = 1112,
    kIdFolder = 1113,
};

// The order of the rows matters: a label's letter leads to the control that follows the label. Two
// letters are special: B is shared by the Bold check box and the Back button, in that order, and O
// belongs to a button that is disabled. In "Salt && &Vinegar:" the doubled ampersand is plain
// text, which leaves V as the letter.
const res::DialogControl kLettersControls[] = {
    {u"Static", u"&Name:", -1, 7, 9, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kIdName, 50, 7, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0},
    {u"Static", u"&Kind:", -1, 7, 27, 40, 8, SS_LEFT, 0},
    {u"ComboBox", u"", kIdKind, 50, 25, 100, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {u"Static", u"Salt && &Vinegar:", -1, 7, 45, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kIdSalt, 50, 43, 100, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0},
    {u"Button", u"&Remember", kIdRemember, 7, 61, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {u"Button", u"&Go", kIdGo, 170, 7, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"&Off", kIdOff, 170, 25, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0},
    {u"Button", u"&Bold", kIdBold, 7, 75, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {u"Button", u"&Back", kIdBack, 170, 43, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"OK", IDOK, 170, 61, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Cancel", IDCANCEL, 170, 79, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

// These two pages carry the letters S and U on one side and F on the other, so a letter tells
// which page answered.
const res::DialogControl kSpeedControls[] = {
    {u"Static", u"&Speed:", -1, 7, 9, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kIdSpeed, 50, 7, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Static", u"&Units:", -1, 7, 27, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kIdUnits, 50, 25, 80, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
};
const res::DialogControl kFolderControls[] = {
    {u"Static", u"&Folder:", -1, 7, 9, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", kIdFolder, 50, 7, 150, 14, ES_AUTOHSCROLL | WS_TABSTOP, 0},
};

const res::DialogTemplate kLettersTemplates[] = {
    {kLettersDialog, u"Letters", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 230, 100,
     kLettersControls, std::size(kLettersControls)},
    {kSpeedPage, u"Speed", DS_CONTROL | WS_CHILD | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 200, 60, kSpeedControls,
     std::size(kSpeedControls)},
    {kFolderPage, u"Folder", DS_CONTROL | WS_CHILD | WS_CAPTION, 0, u"Segoe UI", 9, 0, 0, 200, 60, kFolderControls,
     std::size(kFolderControls)},
};

// Runs its script once the sheet's loop runs, the first time it is shown.
class CScriptedPage : public CPropertyPage
{
public:
    explicit CScriptedPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate, 0) {}

    std::function<void()> m_script;

protected:
    // The page becomes active before the sheet's modal loop handles messages, so the script is put
    // off with a short timer that the loop delivers.
    BOOL OnSetActive() override
    {
        // Once the script has run the member is empty, so activating the page again starts no
        // second timer.
        if (m_script)
            SetTimer(1, 10, nullptr);
        return CPropertyPage::OnSetActive();
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        // The timer repeats every 10 ms and the script processes events itself, so it is stopped
        // first; otherwise it could fire again inside the script.
        KillTimer(nIDEvent);
        // The script may activate this page again while it runs. It is moved to a local and the
        // member is emptied explicitly, since a moved-from std::function is not guaranteed to be
        // empty, so OnSetActive finds nothing to schedule.
        std::function<void()> script = std::move(m_script);
        m_script = nullptr;
        script();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScriptedPage, CPropertyPage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// Counts the presses of Go, Off and Back.
class CLettersDialog : public CDialog
{
public:
    CLettersDialog() : CDialog(kLettersDialog, nullptr) {}

    int m_nGo = 0;
    int m_nOff = 0;
    int m_nBack = 0;

protected:
    afx_msg void OnGo() { ++m_nGo; }
    afx_msg void OnOff() { ++m_nOff; }
    afx_msg void OnBack() { ++m_nBack; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLettersDialog, CDialog)
    ON_BN_CLICKED(kIdGo, OnGo)
    ON_BN_CLICKED(kIdOff, OnOff)
    ON_BN_CLICKED(kIdBack, OnBack)
END_MESSAGE_MAP()

void AltKey(WORD wVk)
{
    // Pending events are processed after the press, so that focus moves and clicks have settled
    // before the caller checks them.
    PressAltKey(wVk);
    AfxTestProcessEvents();
}

// Lower-case letters and digits.
void TypeText(const char* psz)
{
    // PressKey takes virtual key codes, which for letters equal the upper-case character and for
    // digits the digit itself: 'k' becomes 'K', while '9' passes unchanged. Other characters would
    // not map to their keys this way.
    for (; *psz; ++psz)
        PressKey(static_cast<WORD>(*psz >= 'a' && *psz <= 'z' ? *psz - 'a' + 'A' : *psz));
    AfxTestProcessEvents();
}

CString TextOf(CWnd* pWnd)
{
    CString text;
    pWnd->GetWindowText(text);
    return text;
}

// Gives 0 when no window of the framework has the focus, which matches none of the ids expected
// here, so a lost focus shows up as a failed comparison.
int FocusId()
{
    CWnd* pFocus = CWnd::GetFocus();
    return pFocus ? pFocus->GetDlgCtrlID() : 0;
}

// A key typed with the focus on one control: where the focus goes, how often Go was pressed,
// and what the controls then hold. The name box holds "trip", the kind box "Alpha" and the
// check box is clear before each.
struct LetterCase
{
    const char* pszName;
    // The control focused before the key is sent; nFocus below is where the focus must be
    // afterwards, the same id when the letter names nothing or is typed as text.
    UINT nStart;
    bool bAlt;
    WORD wVk;
    UINT nFocus;
    int nGo;
    bool bRemember;
    const char16_t* pszText;
};

// The two B rows follow one letter round: from the name box it reaches Bold, the first carrier,
// and from Bold it goes on to Back. The V row shows that the ampersand pair before it is skipped,
// and the last row shows that a text box keeps a bare letter for itself.
const LetterCase kLetterCases[] = {
    {"Alt+N to the box after its label", kIdKind, true, 'N', kIdName, 0, false, u"trip"},
    {"Alt+K to the combo box", kIdName, true, 'K', kIdKind, 0, false, u"trip"},
    {"Alt+G presses the button", kIdName, true, 'G', kIdGo, 1, false, u"trip"},
    {"Alt+R checks the box", kIdName, true, 'R', kIdRemember, 0, true, u"trip"},
    {"a doubled & is no letter", kIdName, true, 'V', kIdSalt, 0, false, u"trip"},
    {"Alt+X names nothing", kIdName, true, 'X', kIdName, 0, false, u"trip"},
    {"Alt+X in the combo box names nothing", kIdKind, true, 'X', kIdKind, 0, false, u"trip"},
    {"a disabled button is not pressed", kIdName, true, 'O', kIdName, 0, false, u"trip"},
    {"a shared letter moves to the first of its controls and checks nothing", kIdName, true, 'B', kIdBold, 0, false,
     u"trip"},
    {"and on to the next, pressing nothing", kIdBold, true, 'B', kIdBack, 0, false, u"trip"},
    {"the letter alone off a text box", kIdGo, false, 'N', kIdName, 0, false, u"trip"},
    {"the letter alone presses from a check box", kIdRemember, false, 'G', kIdGo, 1, false, u"trip"},
    {"the letter alone in a text box is typed", kIdName, false, 'K', kIdName, 0, false, u"tripk"},
};

class DialogMnemonicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DlgTestApp();
        res::AddDialogTemplates(kLettersTemplates, std::size(kLettersTemplates));
    }
};

TEST_F(DialogMnemonicTest, ALetterMovesToPressesOrChecksTheControlThatCarriesIt)
{
    for (const LetterCase& c : kLetterCases) {
        SCOPED_TRACE(c.pszName);
        // A fresh dialog per row keeps the press counters, the check boxes and the texts of one
        // case out of the next.
        CLettersDialog dlg;
        ASSERT_TRUE(dlg.Create(kLettersDialog, nullptr));
        auto* pKind = static_cast<CComboBox*>(dlg.GetDlgItem(kIdKind));
        // "Kilo" and "Xray" begin with letters that the table sends. If Alt+K or Alt+X were also
        // taken as a search in the list, the selection would leave row 0 and the check further
        // down would fail.
        for (const char16_t* pszItem : {u"Alpha", u"Kilo", u"Xray"})
            pKind->AddString(pszItem);
        pKind->SetCurSel(0);
        dlg.SetDlgItemText(kIdName, u"trip");
        dlg.ShowWindow(SW_SHOW);
        dlg.GetDlgItem(static_cast<int>(c.nStart))->SetFocus();
        // The caret is put behind the four letters of "trip" with nothing selected, so a typed k
        // gives "tripk" instead of replacing the text or landing in front of it.
        if (c.nStart == kIdName)
            static_cast<CEdit*>(dlg.GetDlgItem(kIdName))->SetSel(4, 4);
        AfxTestProcessEvents();
        // Without this a case could pass by accident, for example when the focus already stood on
        // the control the letter should reach.
        ASSERT_EQ(FocusId(), static_cast<int>(c.nStart));

        // The table stores the upper-case key code; the plain branch turns it into a lower-case
        // string because TypeText expects one and converts it back.
        if (c.bAlt)
            AltKey(c.wVk);
        else
            TypeText(std::string(1, static_cast<char>(c.wVk - 'A' + 'a')).c_str());

        EXPECT_EQ(FocusId(), static_cast<int>(c.nFocus));
        EXPECT_EQ(dlg.m_nGo, c.nGo);
        // These stay zero in all rows: Off is disabled, and the shared B moves to Back without
        // pressing it.
        EXPECT_EQ(dlg.m_nOff, 0);
        EXPECT_EQ(dlg.m_nBack, 0);
        EXPECT_EQ(dlg.IsDlgButtonChecked(kIdBold), BST_UNCHECKED);
        EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRemember), c.bRemember ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(TextOf(dlg.GetDlgItem(kIdName)), CString(c.pszText));
        EXPECT_EQ(pKind->GetCurSel(), 0);
        EXPECT_EQ(TextOf(dlg.GetDlgItem(kIdSalt)), CString(u""));
        dlg.DestroyWindow();
    }
}

TEST_F(DialogMnemonicTest, AnAltLetterTheDialogCarriesIsKeptFromTheShortcutsOfTheWindow)
{
    CLettersDialog dlg;
    ASSERT_TRUE(dlg.Create(kLettersDialog, nullptr));
    dlg.ShowWindow(SW_SHOW);
    dlg.GetDlgItem(kIdName)->SetFocus();
    AfxTestProcessEvents();
    QWidget* pFocus = QApplication::focusWidget();
    ASSERT_NE(pFocus, nullptr);
    struct
    {
        Qt::Key key;
        const char* pszText;
        bool bKept;
    } const kKeys[] = {{Qt::Key_G, "g", true}, {Qt::Key_K, "k", true}, {Qt::Key_X, "x", false}};
    for (const auto& k : kKeys) {
        QKeyEvent event(QEvent::ShortcutOverride, k.key, Qt::AltModifier, QString::fromLatin1(k.pszText));
        // A QKeyEvent is created in the accepted state. It is set to ignored first, so an accepted
        // event afterwards proves that the dialog claimed the key.
        event.ignore();
        // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut;
        // accepting it makes the key arrive as an ordinary key press. G belongs to a button and K
        // to a label, so both are claimed, while X is left to the window's shortcuts.
        QApplication::sendEvent(pFocus, &event);
        EXPECT_EQ(event.isAccepted(), k.bKept) << k.pszText;
    }
    dlg.DestroyWindow();
}

// The program's own dialogs: keys typed from the first control that takes the focus (or the
// one named), then what each text box holds.
struct TypedStep
{
    bool bAlt;
    const char* pszKeys; // with Alt: one letter
};

struct HeldText
{
    int nId;
    const char16_t* pszText;
};

struct TemplateCase
{
    const char* pszName;
    UINT nTemplate;
    int nStart;
    std::vector<TypedStep> steps;
    std::vector<HeldText> texts;
    int nFocus;
};

constexpr int kWaypointType = 1515;
constexpr int kWaypointComment = 1344;

// The ids are those of the program's own templates. In the last case the focus starts on 3211, the
// first S moves it to 1936, where "25" is typed, and the second S moves it on to 5820, while 3211
// stays empty.
const TemplateCase kTemplateCases[] = {
    {"Edit Waypoint: Alt+C from the type box",
     3280,
     kWaypointType,
     {{true, "c"}, {false, "zz"}},
     {{kWaypointComment, u"zz"}},
     kWaypointComment},
    {"Proxy Password: Alt+U and Alt+P",
     3300,
     1002,
     {{true, "u"}, {false, "walker"}, {true, "p"}, {false, "wrong9"}},
     {{1002, u"walker"}, {1003, u"wrong9"}},
     1003},
    // "Print &Scale" and "Print &Setup..." share their letter: each press moves on, none presses.
    {"Print Map: a shared letter",
     2532,
     3211,
     {{true, "s"}, {false, "25"}, {true, "s"}},
     {{3211, u""}, {1936, u"25"}},
     5820},
};

TEST_F(DialogMnemonicTest, TheProgramsDialogsTakeTheirLabelsLetters)
{
    for (const TemplateCase& c : kTemplateCases) {
        SCOPED_TRACE(c.pszName);
        bool bRan = false;
        // The script runs while the dialog is modal and has to end it itself, or DoModal would not
        // return.
        CScriptedDialog dlg(c.nTemplate, [&](CScriptedDialog& d) {
            bRan = true;
            auto* pType = c.nTemplate == 3280 ? static_cast<CComboBox*>(d.GetDlgItem(kWaypointType)) : nullptr;
            if (pType) {
                // "Campground" begins with the letter that the first step sends with Alt.
                // "Harbour" must still be selected at the end, which shows that Alt+C moved the
                // focus and did not search the list.
                for (const char16_t* pszType : {u"Campground", u"Harbour", u"Summit"})
                    pType->AddString(pszType);
                pType->SelectString(-1, u"Harbour");
            }
            d.GetDlgItem(c.nStart)->SetFocus();
            AfxTestProcessEvents();
            for (const TypedStep& step : c.steps) {
                if (step.bAlt)
                    AltKey(static_cast<WORD>(step.pszKeys[0] - 'a' + 'A'));
                else
                    TypeText(step.pszKeys);
            }
            for (const HeldText& held : c.texts)
                EXPECT_EQ(TextOf(d.GetDlgItem(held.nId)), CString(held.pszText)) << held.nId;
            EXPECT_EQ(FocusId(), c.nFocus);
            if (pType)
                EXPECT_EQ(TextOf(pType), CString(u"Harbour"));
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // The checks sit inside the script, so a script that never ran would otherwise pass
        // unnoticed.
        EXPECT_TRUE(bRan);
    }
}

// The shown page's letters and the sheet's buttons' are one dialog's; a page that is not shown
// carries none.
TEST_F(DialogMnemonicTest, APropertyPageTakesItsLettersWhileItIsShown)
{
    CScriptedPage speed(kSpeedPage);
    CScriptedPage folder(kFolderPage);
    CPropertySheet sheet(u"Preferences");
    sheet.AddPage(&speed);
    sheet.AddPage(&folder);
    bool bRan = false;
    speed.m_script = [&] {
        // Going to the second page and back means that the folder page has been shown and is now
        // hidden, so its F is tested on a page that was really in use.
        ASSERT_TRUE(sheet.SetActivePage(1));
        ASSERT_TRUE(sheet.SetActivePage(0));
        speed.GetDlgItem(kIdSpeed)->SetFocus();
        AfxTestProcessEvents();
        AltKey('U');
        TypeText("kn");
        EXPECT_EQ(TextOf(speed.GetDlgItem(kIdUnits)), CString(u"kn"));
        // F is carried by the hidden page alone, so the focus and both pages' texts must stay as
        // they were.
        AltKey('F');
        EXPECT_EQ(FocusId(), kIdUnits);
        EXPECT_EQ(TextOf(speed.GetDlgItem(kIdUnits)), CString(u"kn"));
        EXPECT_EQ(TextOf(folder.GetDlgItem(kIdFolder)), CString(u""));
        AltKey('S');
        EXPECT_EQ(FocusId(), kIdSpeed);
        // SetModified enables the Apply button. Finding it disabled after Alt+A shows that the
        // letter reached a button of the sheet from a control inside the page, and that the change
        // was applied.
        speed.SetModified();
        AltKey('A');
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
        bRan = true;
        sheet.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(bRan);
}

// Grabs a label of the given text and style, in a window of its own.
QImage LabelImage(const char16_t* pszText, DWORD dwStyle)
{
    CWnd parent;
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 120, 40), nullptr, 0));
    CStatic label;
    EXPECT_TRUE(label.Create(pszText, WS_CHILD | WS_VISIBLE | SS_LEFT | dwStyle, CRect(4, 4, 110, 30), &parent, 1));
    parent.ShowWindow(SW_SHOW);
    AfxTestProcessEvents();
    // The label's widget is drawn straight into an image, so two labels can be compared pixel by
    // pixel. The picture is taken before the parent is destroyed, because the label's window goes
    // with it.
    QImage image = AfxGetWidget(&label)->grab().toImage();
    parent.DestroyWindow();
    return image;
}

TEST_F(DialogMnemonicTest, ALabelUnderlinesItsLetterAndShowsADoubledAmpersandAsOne)
{
    const QImage underlined = LabelImage(u"&Name:", 0);
    // SS_NOPREFIX turns off the special meaning of the ampersand, so both labels show the same
    // letters and differ in the underline. The size is compared first, so that the images cannot
    // be unequal merely because their sizes differ.
    const QImage plain = LabelImage(u"Name:", SS_NOPREFIX);
    ASSERT_EQ(underlined.size(), plain.size());
    EXPECT_NE(underlined, plain);
    EXPECT_EQ(LabelImage(u"Salt && Vinegar", 0), LabelImage(u"Salt & Vinegar", SS_NOPREFIX));
}

} // namespace
