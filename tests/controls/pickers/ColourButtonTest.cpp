/*
 * Drives a colour button and its popup grid with window messages and checks the cell layout, key
 * and mouse movement, the notifications and the colour that remains. A recording parent collects
 * the PKM_ messages, so tests clear it just before the step whose messages they compare. Some
 * tests open the popup through the button and find it by the mouse capture; others build a popup
 * directly to choose its colour and boxes. The colour dialog is replaced by a hook that talks to
 * the tests through globals.
 */
#include "PickersTestSupport.h"
#include "afx/AfxCtrlColorDialog.h"
#include "controls/ColorButton.h"
#include "controls/ColourPopup.h"
#include "controls/PickerMessages.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kButtonId = 1400;
constexpr COLORREF kOffTable = RGB(1, 2, 3);

// Exposes the popup's highlight so that a test can start from any cell.
class CTestPopup : public CColourPopup
{
public:
    using CColourPopup::CColourPopup;
    using CColourPopup::MoveSelection;
};

// These are globals because the hook is a plain function with no access to the fixture. SetUp
// resets the call count alone, so a test that opens the dialog sets the answer and the result
// itself.
COLORREF g_dialogAnswer = 0;
INT_PTR g_dialogResult = IDCANCEL;
int g_dialogCalls = 0;
COLORREF g_dialogStart = 0;

INT_PTR AnswerColourDialog(CHOOSECOLOR& request)
{
    ++g_dialogCalls;
    // The start colour must be saved first, since rgbResult carries both the question and the
    // answer. On any result but IDOK it is left as it came.
    g_dialogStart = request.rgbResult;
    if (g_dialogResult == IDOK)
        request.rgbResult = g_dialogAnswer;
    return g_dialogResult;
}

class ColourButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(TakeOver(button, _T("Button"), _T(""), BS_PUSHBUTTON, CRect(10, 10, 70, 34), &parent, kButtonId));
        // As the edit dialogs use it: the grid and the custom box only.
        button.SetDefaultText(_T(""));
        // With the hook in place the custom box gets its answer at once, without a modal dialog
        // that would wait for a user.
        AfxSetColorDialogHook(&AnswerColourDialog);
        g_dialogCalls = 0;
    }
    void TearDown() override
    {
        AfxSetColorDialogHook(nullptr);
        // A failed ASSERT leaves a test early with its popup still open, so it is closed here,
        // before the button that opened it.
        if (CWnd* pPopup = OpenPopup())
            pPopup->DestroyWindow();
        button.DestroyWindow();
        parent.DestroyWindow();
    }
    CWnd* OpenPopup() const { return button.IsPopupOpen() ? CWnd::GetCapture() : nullptr; }
    CWnd* Open()
    {
        parent.Clear();
        button.SendMessage(BM_CLICK);
        return OpenPopup();
    }
    // A popup of its own, owned by the recording parent.
    CTestPopup* Popup(COLORREF colour, LPCTSTR lpszDefault, LPCTSTR lpszCustom)
    {
        CRect rect;
        button.GetWindowRect(&rect);
        // The parent is passed as the owner instead of the button, so notifications can be read
        // without the button acting on them. The tests end such a popup with DestroyWindow and do
        // not delete the object.
        auto* pPopup = new CTestPopup(CPoint(rect.left, rect.bottom), colour, &parent, lpszDefault, lpszCustom);
        EXPECT_NE(pPopup->GetSafeHwnd(), nullptr);
        return pPopup;
    }
    std::vector<UINT> Notifications() const
    {
        // Keeps the order of arrival. The filter compares message numbers, so it counts on the
        // wanted messages lying between PKM_SELCHANGE and PKM_SELENDCANCEL.
        std::vector<UINT> found;
        for (const RecordedMessage& m : parent.m_messages)
            if (m.message >= PKM_SELCHANGE && m.message <= PKM_SELENDCANCEL)
                found.push_back(m.message);
        return found;
    }
    // The 1 is the repeat count of the key. SendMessage returns after the key has been handled, so
    // the result can be checked on the next line.
    static void Key(CWnd* pPopup, UINT nKey) { pPopup->SendMessage(WM_KEYDOWN, nKey, 1); }

    CRecordingParent parent;
    CColorButton button;
};

TEST_F(ColourButton, TheGridHoldsSixtyNineNamedColoursWithTheirQuirks)
{
    // Stops the test here if the table is short, as the cases below read up to index 68.
    ASSERT_EQ(CColourPopup::GetColourCount(), 69);
    // Names are compared exactly, with the spelling of "Fuscia" and the space at the end of "Pale
    // green ", so tidying the table fails this test. Black stands at 16 and 29 and white at 17 and
    // 68, which matters to the search for the opening colour.
    const struct
    {
        int index;
        const char16_t* name;
        COLORREF colour;
    } cases[] = {
        {0, u"Yellow Highlighter", RGB(243, 243, 21)},
        {10, u"Fuscia", RGB(255, 197, 235)},
        {16, u"DRG Black", RGB(0, 0, 0)},
        {17, u"DRG White", RGB(255, 255, 255)},
        {29, u"Black", RGB(0, 0, 0)},
        {34, u"Dark blue", RGB(0, 0, 139)},
        {44, u"Grey - 40", RGB(102, 102, 102)},
        {64, u"Pale green ", RGB(152, 251, 152)},
        {66, u"Pale blue", RGB(104, 131, 139)},
        {68, u"White", RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CString(CColourPopup::ColourNameAt(c.index)), CString(c.name));
        EXPECT_EQ(CColourPopup::ColourAt(c.index), c.colour);
    }
}

TEST_F(ColourButton, TheOpeningColourChoosesItsCell)
{
    // The search takes the first match, so black gives 16 and not 29. A colour without a cell
    // falls to the custom box, or to CELL_NONE when a null text leaves that box out.
    // AUTOMATIC_COLOR picks the default box if there is one and is otherwise treated like a colour
    // off the table.
    const struct
    {
        const char* name;
        COLORREF colour;
        LPCTSTR defaultText;
        LPCTSTR customText;
        int chosen;
    } cases[] = {
        {"black is the first black", RGB(0, 0, 0), nullptr, _T("More Colors..."), 16},
        {"white is the first white", RGB(255, 255, 255), nullptr, _T("More Colors..."), 17},
        {"off the table: custom", kOffTable, nullptr, _T("More Colors..."), CELL_CUSTOM},
        {"off the table without custom", kOffTable, nullptr, nullptr, CELL_NONE},
        {"automatic without default", AUTOMATIC_COLOR, nullptr, _T("More Colors..."), CELL_CUSTOM},
        {"automatic without either", AUTOMATIC_COLOR, nullptr, nullptr, CELL_NONE},
        {"automatic with default", AUTOMATIC_COLOR, _T("Automatic"), _T("More Colors..."), CELL_DEFAULT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestPopup* pPopup = Popup(c.colour, c.defaultText, c.customText);
        EXPECT_EQ(pPopup->GetChosenCell(), c.chosen);
        // TearDown looks for a popup opened by the button, so this one has to be closed within the
        // loop.
        pPopup->DestroyWindow();
    }
}

TEST_F(ColourButton, WithoutTextsThePopupIsTheGridAlone)
{
    CTestPopup* pPopup = Popup(kOffTable, nullptr, nullptr);
    const int nBox = pPopup->GetBoxSize();
    const int nMargin = pPopup->GetMargin();
    CRect rect;
    pPopup->GetWindowRect(&rect);
    // 69 cells in rows of 8 make eight full rows and a ninth of 5, hence 9 boxes of height. Index
    // 68 is the last cell; 69 would lie in the ninth row too but has no rectangle.
    EXPECT_EQ(rect.Width(), 8 * nBox + 2 * nMargin);
    EXPECT_EQ(rect.Height(), 9 * nBox + 2 * nMargin);
    RECT cell;
    EXPECT_TRUE(pPopup->CellRect(68, &cell));
    EXPECT_FALSE(pPopup->CellRect(69, &cell));
    pPopup->DestroyWindow();
}

TEST_F(ColourButton, ArrowKeysWrapThroughTheBoxes)
{
    // The cells form a ring with the default box before cell 0 and the custom box after cell 68,
    // and a box that is absent is skipped. Down adds 8: from 60 that is 68, the last cell, but
    // from 61 it is 69, which does not exist, so the highlight goes on to the custom box. Up from
    // the custom box returns to 68, whatever column it was left from.
    const struct
    {
        const char* name;
        LPCTSTR defaultText;
        LPCTSTR customText;
        int from;
        UINT key;
        int to;
    } cases[] = {
        {"right from the last to custom", nullptr, _T("More"), 68, VK_RIGHT, CELL_CUSTOM},
        {"right from the last to the first", nullptr, nullptr, 68, VK_RIGHT, 0},
        {"left from the first to custom", nullptr, _T("More"), 0, VK_LEFT, CELL_CUSTOM},
        {"left from the first to the last", nullptr, nullptr, 0, VK_LEFT, 68},
        {"left from the first to default", _T("Auto"), _T("More"), 0, VK_LEFT, CELL_DEFAULT},
        {"right at a row's end goes down", nullptr, nullptr, 7, VK_RIGHT, 8},
        {"left at a row's start goes up", nullptr, nullptr, 8, VK_LEFT, 7},
        {"down below the short row", nullptr, _T("More"), 61, VK_DOWN, CELL_CUSTOM},
        {"down into the short row", nullptr, nullptr, 60, VK_DOWN, 68},
        {"up from custom", nullptr, _T("More"), CELL_CUSTOM, VK_UP, 68},
        {"down from custom to default", _T("Auto"), _T("More"), CELL_CUSTOM, VK_DOWN, CELL_DEFAULT},
        {"down from default", _T("Auto"), _T("More"), CELL_DEFAULT, VK_DOWN, 0},
        {"up from default to custom", _T("Auto"), _T("More"), CELL_DEFAULT, VK_UP, CELL_CUSTOM},
        {"up from the top row to default", _T("Auto"), nullptr, 3, VK_UP, CELL_DEFAULT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestPopup* pPopup = Popup(kOffTable, c.defaultText, c.customText);
        // Sets the starting cell directly, because the off-table colour opens on the custom box or
        // on nothing.
        pPopup->MoveSelection(c.from);
        Key(pPopup, c.key);
        EXPECT_EQ(pPopup->GetCurrentCell(), c.to);
        pPopup->DestroyWindow();
    }
}

TEST_F(ColourButton, HighlightReportsItsColourAndTheCustomBoxTheOpeningOne)
{
    // The opening colour comes from cell 40 and the first move goes to 45, so the custom box's
    // report shows whether it uses the opening colour or the last highlight.
    const COLORREF start = CColourPopup::ColourAt(40);
    CTestPopup* pPopup = Popup(start, _T("Automatic"), _T("More Colors..."));
    // Drops whatever was sent while the popup opened, leaving one PKM_SELCHANGE for each of the
    // three moves.
    parent.Clear();
    pPopup->MoveSelection(45);
    pPopup->MoveSelection(CELL_CUSTOM);
    pPopup->MoveSelection(CELL_DEFAULT);
    const auto changes = parent.Messages(PKM_SELCHANGE);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(COLORREF(changes[0].wParam), RGB(255, 0, 0));
    EXPECT_EQ(COLORREF(changes[1].wParam), start);
    EXPECT_EQ(COLORREF(changes[2].wParam), AUTOMATIC_COLOR);
    pPopup->DestroyWindow();
}

TEST_F(ColourButton, TheHitAreasAreThePaintedBoxes)
{
    CTestPopup* pPopup = Popup(kOffTable, _T("Automatic"), _T("More Colors..."));
    const CRect custom = pPopup->GetCustomRect();
    const CRect automatic = pPopup->GetDefaultRect();
    RECT first;
    ASSERT_TRUE(pPopup->CellRect(0, &first));
    // The right and bottom of a rectangle lie just outside it: right - 1 and bottom - 1 are still
    // cell 0, while bottom is the first pixel row of cell 8 beneath it.
    const struct
    {
        const char* name;
        CPoint point;
        int cell;
    } cases[] = {
        {"custom box's top-left corner", custom.TopLeft(), CELL_CUSTOM},
        {"default box's top-left corner", automatic.TopLeft(), CELL_DEFAULT},
        {"first cell's bottom-right pixel", CPoint(first.right - 1, first.bottom - 1), 0},
        {"first cell's top-left pixel", CPoint(first.left, first.top), 0},
        {"just below the first cell", CPoint(first.left, first.bottom), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 30, which no case expects, shows that the mouse move itself changed the
        // highlight and that nothing is left from the case before.
        pPopup->MoveSelection(30);
        pPopup->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.point.x, c.point.y));
        EXPECT_EQ(pPopup->GetCurrentCell(), c.cell);
    }
    // Right of the custom box, where it is no longer painted, it is no longer chosen.
    pPopup->MoveSelection(30);
    // The x of custom.right is the first column past the box, so this move hits nothing and the
    // highlight stays at 30.
    pPopup->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(custom.right, custom.top + 1));
    EXPECT_EQ(pPopup->GetCurrentCell(), 30);
    pPopup->DestroyWindow();
}

TEST_F(ColourButton, OneClickOpensOnePopupAndTheDialogHearsOfIt)
{
    button.SetColor(RGB(255, 0, 0));
    ASSERT_NE(Open(), nullptr);
    // A click while the popup is open must not announce a second one. The message carries the
    // button's id in wParam and its current colour in lParam.
    button.SendMessage(BM_CLICK);
    const auto dropdowns = parent.Messages(PKM_DROPDOWN);
    ASSERT_EQ(dropdowns.size(), 1u);
    EXPECT_EQ(dropdowns[0].wParam, WPARAM(kButtonId));
    EXPECT_EQ(COLORREF(dropdowns[0].lParam), RGB(255, 0, 0));
}

TEST_F(ColourButton, TheFinalChoiceIsKeptAndReported)
{
    // The first PKM_SELCHANGE in each list is the hover onto cell 1. Without tracking the button
    // keeps its colour until Return, so a second PKM_SELCHANGE follows PKM_SELENDOK. With tracking
    // the colour has already changed and no second one is sent. Escape takes a tracked colour back
    // to the one at opening, ending in PKM_SELENDCANCEL.
    const struct
    {
        const char* name;
        COLORREF start;
        UINT key;
        BOOL track;
        std::vector<UINT> heard;
        COLORREF colourDuringHover;
        COLORREF colourAfter;
    } cases[] = {
        {"return takes the highlight",
         CColourPopup::ColourAt(0),
         VK_RETURN,
         FALSE,
         {PKM_SELCHANGE, PKM_CLOSEUP, PKM_SELENDOK, PKM_SELCHANGE},
         CColourPopup::ColourAt(0),
         CColourPopup::ColourAt(1)},
        {"tracking follows the highlight",
         CColourPopup::ColourAt(0),
         VK_RETURN,
         TRUE,
         {PKM_SELCHANGE, PKM_CLOSEUP, PKM_SELENDOK},
         CColourPopup::ColourAt(1),
         CColourPopup::ColourAt(1)},
        {"escape goes back",
         CColourPopup::ColourAt(0),
         VK_ESCAPE,
         TRUE,
         {PKM_SELCHANGE, PKM_CLOSEUP, PKM_SELENDCANCEL},
         CColourPopup::ColourAt(1),
         CColourPopup::ColourAt(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button.SetColor(c.start);
        button.SetTrackSelection(c.track);
        CWnd* pPopup = Open();
        ASSERT_NE(pPopup, nullptr);
        parent.Clear();
        // From nothing highlighted, Down reaches the custom box, Right cell 0, Right cell 1.
        Key(pPopup, VK_DOWN);
        Key(pPopup, VK_RIGHT);
        // The moves to the custom box and cell 0 only lead up to the test, so their messages are
        // dropped before the move that counts.
        parent.Clear();
        Key(pPopup, VK_RIGHT);
        EXPECT_EQ(button.GetColor(), c.colourDuringHover);
        Key(pPopup, c.key);
        EXPECT_FALSE(button.IsPopupOpen());
        EXPECT_EQ(Notifications(), c.heard);
        EXPECT_EQ(button.GetColor(), c.colourAfter);
    }
}

TEST_F(ColourButton, TheCustomBoxAsksTheColourDialog)
{
    const struct
    {
        const char* name;
        INT_PTR answer;
        UINT ending;
        COLORREF colour;
    } cases[] = {
        {"chosen", IDOK, PKM_SELENDOK, RGB(10, 20, 30)},
        {"cancelled", IDCANCEL, PKM_SELENDCANCEL, RGB(255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_dialogResult = c.answer;
        // Set for both cases, but the hook hands it over with IDOK alone; after a cancel the
        // button must still be red.
        g_dialogAnswer = RGB(10, 20, 30);
        button.SetColor(RGB(255, 0, 0));
        CWnd* pPopup = Open();
        ASSERT_NE(pPopup, nullptr);
        Key(pPopup, VK_LEFT); // from nothing to the custom box
        // Counts from here, so the one call expected below belongs to Return and not to moving
        // onto the custom box.
        g_dialogCalls = 0;
        Key(pPopup, VK_RETURN);
        EXPECT_EQ(g_dialogCalls, 1);
        EXPECT_EQ(g_dialogStart, RGB(255, 0, 0));
        EXPECT_FALSE(button.IsPopupOpen());
        EXPECT_EQ(button.GetColor(), c.colour);
        const auto endings = parent.Messages(c.ending);
        // The ending message reports the colour that remains: the dialog's after IDOK, the opening
        // one after a cancel.
        ASSERT_EQ(endings.size(), 1u);
        EXPECT_EQ(COLORREF(endings[0].wParam), c.colour);
    }
}

TEST_F(ColourButton, ThePopupStaysOnTheScreenNearItsBottom)
{
    const int nScreen = ::GetSystemMetrics(SM_CYSCREEN);
    // The popup has nine rows and does not fit below a button this low, so it is expected above,
    // with its bottom on the button's top. The fixture does not know this parent and button, so
    // the test closes and destroys them itself.
    CRecordingParent low;
    ASSERT_TRUE(low.Make(40, nScreen - 60, 200, 50));
    CColorButton lowButton;
    ASSERT_TRUE(TakeOver(lowButton, _T("Button"), _T(""), BS_PUSHBUTTON, CRect(10, 10, 70, 34), &low, kButtonId));
    lowButton.SendMessage(BM_CLICK);
    CWnd* pPopup = CWnd::GetCapture();
    ASSERT_TRUE(lowButton.IsPopupOpen());
    ASSERT_NE(pPopup, nullptr);
    CRect rcButton, rcPopup;
    lowButton.GetWindowRect(&rcButton);
    pPopup->GetWindowRect(&rcPopup);
    EXPECT_LE(rcPopup.bottom, nScreen);
    EXPECT_EQ(rcPopup.bottom, rcButton.top);
    pPopup->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(lowButton.IsPopupOpen());
    lowButton.DestroyWindow();
    low.DestroyWindow();
}

TEST_F(ColourButton, TheFaceShowsTheColourTheDefaultForAutomaticAndNoSwatchWhenDisabled)
{
    button.SetDefaultColor(RGB(0, 200, 100));
    CRect client;
    button.GetClientRect(&client);
    const struct
    {
        const char* name;
        COLORREF colour;
        UINT state;
        COLORREF shown;
        bool swatch;
    } cases[] = {
        {"a colour", RGB(200, 10, 10), 0, RGB(200, 10, 10), true},
        {"automatic", AUTOMATIC_COLOR, 0, RGB(0, 200, 100), true},
        {"disabled", RGB(200, 10, 10), ODS_DISABLED, RGB(200, 10, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button.SetColor(c.colour);
        CCanvas canvas(client.Width(), client.Height());
        DRAWITEMSTRUCT dis{
            ODT_BUTTON, kButtonId, 0, ODA_DRAWENTIRE, c.state, button.GetSafeHwnd(), canvas.dc.GetSafeHdc(), client, 0};
        button.DrawItem(&dis);
        // More than 100 pixels of the colour count as a swatch, which leaves its exact size open.
        EXPECT_EQ(canvas.Count(c.shown) > 100, c.swatch);
        // AUTOMATIC_COLOR is a marker and must be replaced by the default colour before painting.
        EXPECT_EQ(canvas.Count(AUTOMATIC_COLOR), 0);
    }
    // The button still holds RGB(200, 10, 10) from the last case. GetColorRGB puts red in the
    // highest of the three bytes, giving 0xC80A0A, where a COLORREF keeps red in the lowest.
    // SetColorRGB reads the same order.
    EXPECT_EQ(button.GetColorRGB(), DWORD(0xC80A0A));
    button.SetColorRGB(0x102030);
    EXPECT_EQ(button.GetColor(), RGB(0x10, 0x20, 0x30));
}

} // namespace
