/*
 * Tests two combo boxes: one that draws a picture from a strip beside each text, and one that
 * completes what is typed from its list. The picture tests mostly call MeasureItem and DrawItem
 * directly and then count or bound known colours on a canvas. The completion tests send
 * keystrokes, which go to the window with the focus, and compare the text and the selection after
 * them.
 */
#include "PickersTestSupport.h"
#include "controls/BitmapPickerCombo.h"
#include "controls/ComboCompletion.h"
#include "gdiplus/Gdiplus.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

constexpr UINT kComboId = 1606;
constexpr int kCell = 16;
// Cell i of the strip is one colour of its own inside a magenta border of 2 pixels.
COLORREF CellColour(int i)
{
    // Gives (20, 200, 90), (60, 160, 90) and (100, 120, 90) for the three cells used. The parts
    // stay within a byte up to i = 5, where green reaches 0.
    return RGB(20 + 40 * i, 200 - 40 * i, 90);
}

std::unique_ptr<Gdiplus::Bitmap> MakeStrip(int nCells)
{
    auto pStrip = std::make_unique<Gdiplus::Bitmap>(nCells * kCell, kCell, Gdiplus::PixelFormat32bppARGB);
    for (int i = 0; i < nCells; ++i)
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                // With cells of 16 pixels this leaves columns and rows 2 to 13 for the cell's own
                // colour, 12 by 12 pixels.
                const bool bBorder = x < 2 || y < 2 || x >= kCell - 2 || y >= kCell - 2;
                const COLORREF cr = CellColour(i);
                pStrip->SetPixel(i * kCell + x, y,
                                 bBorder ? Gdiplus::Color(255, 255, 0, 255)
                                         : Gdiplus::Color(255, GetRValue(cr), GetGValue(cr), GetBValue(cr)));
            }
    return pStrip;
}

// Scaling blends the border into the edge pixels: sides may differ by one pixel.
::testing::AssertionResult Near(const CRect& actual, const CRect& expected)
{
    if (std::abs(actual.left - expected.left) <= 1 && std::abs(actual.top - expected.top) <= 1 &&
        std::abs(actual.right - expected.right) <= 1 && std::abs(actual.bottom - expected.bottom) <= 1)
        return ::testing::AssertionSuccess();
    std::ostringstream os;
    PrintTo(actual, &os);
    os << " is not near ";
    PrintTo(expected, &os);
    return ::testing::AssertionFailure() << os.str();
}

class ImageCombo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(TakeOver(combo, _T("ComboBox"), _T(""),
                             CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | WS_VSCROLL,
                             CRect(10, 10, 190, 40), &parent, kComboId));
        strip = MakeStrip(3);
    }
    void TearDown() override
    {
        combo.DestroyWindow();
        parent.DestroyWindow();
    }
    void Draw(CCanvas& canvas, int nItem, UINT nState = ODS_SELECTED)
    {
        // Filled in by hand so that a test can choose the row's size and state without opening the
        // list. A negative item has no data to look up and passes 0.
        DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                           kComboId,
                           static_cast<UINT>(nItem),
                           ODA_DRAWENTIRE,
                           nState,
                           combo.GetSafeHwnd(),
                           canvas.dc.GetSafeHdc(),
                           {0, 0, canvas.width, canvas.height},
                           nItem >= 0 ? combo.GetItemData(nItem) : 0};
        combo.DrawItem(&dis);
    }

    CRecordingParent parent;
    CBitmapPickerCombo combo;
    // Owns the picture, while the combo box is given a bare pointer. It is freed before the combo
    // member, but TearDown has destroyed the window by then.
    std::unique_ptr<Gdiplus::Bitmap> strip;
};

TEST_F(ImageCombo, OnlyImageItemsComeInAndEachKeepsItsPicture)
{
    EXPECT_EQ(combo.AddImageItem(2, _T("Flag")), 0);
    EXPECT_EQ(combo.AddImageItem(0, nullptr), 1);
    // Flag and the empty item stand at 0 and 1 here; inserting in front moves them to 1 and 2, and
    // their pictures must move with them.
    EXPECT_EQ(combo.InsertImageItem(0, 1, _T("Boat")), 0);
    EXPECT_EQ(combo.InsertImageItem(9, 1, _T("Past the end")), CB_ERR);
    // Adding a plain string would make an item without a picture, so these calls are refused and
    // the count stays at 3.
    EXPECT_EQ(combo.AddString(_T("Plain")), -1);
    EXPECT_EQ(combo.InsertString(0, _T("Plain")), -1);
    EXPECT_EQ(combo.DeleteString(0), -1);
    ASSERT_EQ(combo.GetCount(), 3);
    const struct
    {
        int item;
        const char16_t* text;
        // The picture's index in the strip is kept as the item's data.
        DWORD_PTR picture;
    } expected[] = {{0, u"Boat", 1}, {1, u"Flag", 2}, {2, u"", 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.item);
        CString text;
        combo.GetLBText(e.item, text);
        EXPECT_EQ(text, CString(e.text));
        EXPECT_EQ(combo.GetItemData(e.item), e.picture);
    }
}

TEST_F(ImageCombo, ItemsAreAsHighAsThePictureOrTheMenuBar)
{
    for (int nDraw : {16, 32, 48}) {
        SCOPED_TRACE(nDraw);
        combo.SetImageStrip(strip.get(), kCell, nDraw);
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX, kComboId, 0, 0, 0, 0};
        combo.MeasureItem(&mis);
        // The picture gets one pixel more on each side, so 32 measures 34. The height does not
        // fall below that of a menu bar, which can decide the smallest case.
        EXPECT_EQ(mis.itemWidth, UINT(nDraw + 2));
        EXPECT_EQ(mis.itemHeight, UINT(std::max(nDraw + 2, ::GetSystemMetrics(SM_CYMENU))));
    }
}

TEST_F(ImageCombo, PicturesArePlacedAsTheTextAndCellSizeSay)
{
    // Cells of 16 are drawn at 32, so the border of 2 becomes 4 and the inside runs from 4 to 28.
    // In a row 50 high the picture starts at 25 - 16 = 9, which puts the inside at 13 to 37.
    combo.SetImageStrip(strip.get(), kCell, 32);
    combo.AddImageItem(1, _T("Boat"));
    combo.AddImageItem(2, _T(""));
    CCanvas withText(120, 50);
    Draw(withText, 0);
    // Left of the text, 2 pixels in, centred on the row; the border of the cell (magenta)
    // is left out, so the drawn picture shows its inside only.
    EXPECT_TRUE(Near(withText.Bounds(CellColour(1)), CRect(2 + 4, 25 - 16 + 4, 2 + 28, 25 - 16 + 28)));
    EXPECT_EQ(withText.Count(RGB(255, 0, 255)), 0);
    // No text: placed by the strip's cell size, half a cell left of and above the centre.
    CCanvas alone(80, 60);
    Draw(alone, 1);
    // The centre of 80 by 60 is (40, 30). Half a strip cell is 8, not half the drawn 32, so the
    // picture starts at (32, 22).
    EXPECT_TRUE(Near(alone.Bounds(CellColour(2)), CRect(32 + 4, 22 + 4, 32 + 28, 22 + 28)));
    // Selected rows are drawn in the highlight colour, others in the window colour.
    EXPECT_GT(withText.Count(::GetSysColor(COLOR_HIGHLIGHT)), 0);
    CCanvas plain(120, 50);
    Draw(plain, 0, 0);
    EXPECT_EQ(plain.Count(::GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(plain.Count(::GetSysColor(COLOR_WINDOW)), 0);
}

TEST_F(ImageCombo, WithoutAStripOrWithABadIndexOnlyTheTextIsDrawn)
{
    // The strip has cells 0 to 2, so 7 names none. The first drawing has no strip at all, the
    // second a strip that is too short.
    combo.AddImageItem(7, _T("Boat"));
    CCanvas none(120, 50);
    Draw(none, 0);
    combo.SetImageStrip(strip.get(), kCell, 16);
    CCanvas outside(120, 50);
    Draw(outside, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(none.Count(CellColour(i)), 0);
        EXPECT_EQ(outside.Count(CellColour(i)), 0);
    }
    EXPECT_GT(outside.Count(::GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
}

TEST_F(ImageCombo, TheClosedBoxShowsTheSelectedItemsPicture)
{
    combo.SetImageStrip(strip.get(), kCell, 16);
    combo.AddImageItem(0, _T("Boat"));
    combo.AddImageItem(2, _T("Flag"));
    // Item 1 holds picture 2, so mixing up the two numbers would show. Drawn at its own size the
    // picture is not blended, and the count is exactly the 12 by 12 inside.
    combo.SetCurSel(1);
    CRect client;
    combo.GetClientRect(&client);
    CCanvas canvas(client.Width(), client.Height());
    CaptureWindow(combo, canvas);
    EXPECT_EQ(canvas.Count(CellColour(2)), 12 * 12);
    EXPECT_EQ(canvas.Count(CellColour(0)), 0);
}

void TypeKeys(const std::vector<WORD>& keys)
{
    // Each key is pressed and released before the next. The codes are virtual keys sent without
    // Shift, so letters arrive in lower case.
    for (WORD wVk : keys)
        for (DWORD dwFlags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = wVk;
            input.ki.dwFlags = dwFlags;
            ::SendInput(1, &input, sizeof(INPUT));
        }
}

class Completion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(TakeOver(combo, _T("ComboBox"), _T(""), CBS_DROPDOWN | CBS_SORT | WS_VSCROLL,
                             CRect(10, 10, 190, 40), &parent, kComboId));
        // Two items begin with "tr", and the sorted list puts "Track" first, so that is the one
        // offered.
        for (LPCTSTR item : {_T("Route"), _T("Track"), _T("Trail Head")})
            combo.AddString(item);
        combo.SetFocus();
    }
    void TearDown() override
    {
        combo.DestroyWindow();
        parent.DestroyWindow();
    }
    CString Text() const
    {
        CString text;
        combo.GetWindowText(text);
        return text;
    }
    std::pair<int, int> Selection() const
    {
        // The low word is the start of the selection and the high word its end; equal values mean
        // a bare caret.
        const DWORD dw = combo.GetEditSel();
        return {LOWORD(dw), HIWORD(dw)};
    }

    CRecordingParent parent;
    CComboCompletion combo;
};

TEST_F(Completion, TypingCompletesAndSelectsTheTail)
{
    // Each step goes on from the text the last one left. "tr" is completed to "Track" in the
    // item's own spelling with 2 to 5 selected, so the next letter overwrites the offered tail.
    // Backspace at {4, 5} removes that tail alone, and the typed "K" then ends the word with
    // nothing left to select.
    const struct
    {
        std::vector<WORD> keys;
        const char16_t* text;
        std::pair<int, int> selection;
    } steps[] = {
        {{'T', 'R'}, u"Track", {2, 5}},
        {{'A', 'C'}, u"Track", {4, 5}},
        {{VK_BACK}, u"Trac", {4, 4}},
        {{'K'}, u"Track", {5, 5}},
    };
    for (const auto& step : steps) {
        TypeKeys(step.keys);
        EXPECT_EQ(Text(), CString(step.text));
        EXPECT_EQ(Selection(), step.selection);
    }
}

TEST_F(Completion, DeletingNeverCompletesAgain)
{
    TypeKeys({'T', 'R', 'A', 'C'});
    ASSERT_EQ(Text(), CString(u"Track"));
    TypeKeys({VK_BACK});
    EXPECT_EQ(Text(), CString(u"Trac"));
    // Nothing is selected any more, so this deletes a typed letter. "Tra" begins two items, yet
    // none is offered until the next letter, when "Trai" fits "Trail Head" and 4 to 10 is
    // selected.
    TypeKeys({VK_BACK});
    EXPECT_EQ(Text(), CString(u"Tra"));
    EXPECT_EQ(Selection(), (std::pair<int, int>{3, 3}));
    TypeKeys({'I'});
    EXPECT_EQ(Text(), CString(u"Trail Head"));
    EXPECT_EQ(Selection(), (std::pair<int, int>{4, 10}));
}

TEST_F(Completion, TextThatBeginsNoItemStaysAsTyped)
{
    TypeKeys({'W', 'A'});
    EXPECT_EQ(Text(), CString(u"wa"));
    EXPECT_EQ(Selection(), (std::pair<int, int>{2, 2}));
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // Each edit reaches the box itself, not its dialog.
    EXPECT_TRUE(parent.CommandCodes(kComboId).size() > 0);
    // The parent must have received some codes, or this loop would prove nothing; CBN_EDITUPDATE
    // must not be among them, as the box handles it.
    for (UINT nCode : parent.CommandCodes(kComboId))
        EXPECT_NE(nCode, UINT(CBN_EDITUPDATE));
}

} // namespace
