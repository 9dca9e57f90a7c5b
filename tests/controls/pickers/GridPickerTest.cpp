/*
 * Tests a symbol picker: a button that shows the chosen symbol and opens a popup grid to change
 * it. Tests hand it generated pictures, open the popup with a click and steer it by keys or real
 * mouse input. Results are read from the selected index, from the CBN_ codes the parent recorded
 * and from pixels of a known colour. Most grids hold 150 symbols, in 12 columns and 13 rows whose
 * last has 6, so the edge cases around that short row come up again and again.
 */
#include "PickersTestSupport.h"
#include "controls/GenericPickerPopup.h"
#include "controls/PickerGPSSymbol.h"
#include "controls/PickerMessages.h"
#include "gdiplus/Gdiplus.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr UINT kPickerId = 1211;
// Must stay equal to the colour SymbolPictures paints, since the drawing tests find symbols by it.
constexpr COLORREF kSymbolColour = RGB(0, 128, 255);

// Symbol pictures of one colour on a magenta ground, so what is drawn can be told apart.
class SymbolPictures
{
public:
    explicit SymbolPictures(int nCount, int nSize = 16, int nMarked = 0)
    {
        for (int i = 0; i < nCount; ++i) {
            auto pBitmap = std::make_unique<Gdiplus::Bitmap>(nSize, nSize, Gdiplus::PixelFormat32bppARGB);
            for (int y = 0; y < nSize; ++y)
                for (int x = 0; x < nSize; ++x) {
                    // nMarked is the width of a magenta margin around the symbol. With the default
                    // of 0 the whole picture has the symbol's colour, so a picture of 16 gives 256
                    // pixels to count.
                    const bool bMark = x >= nMarked && y >= nMarked && x < nSize - nMarked && y < nSize - nMarked;
                    pBitmap->SetPixel(x, y,
                                      bMark ? Gdiplus::Color(255, 0, 128, 255) : Gdiplus::Color(255, 255, 0, 255));
                }
            array.Add(pBitmap.get());
            owned.push_back(std::move(pBitmap));
        }
    }
    // Holds bare pointers to the bitmaps in owned, so the pictures can be drawn only while this
    // object lives. Moving a unique_ptr into owned leaves the bitmap where it is, so the pointers
    // stay good.
    CPtrArray array;
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> owned;
};

class GridPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(
            TakeOver(picker, _T("Button"), _T("Symbol"), BS_PUSHBUTTON, CRect(10, 10, 110, 40), &parent, kPickerId));
    }
    void TearDown() override
    {
        // Closes a popup that a test left open, on purpose or through a failed ASSERT, before its
        // button goes.
        if (CWnd* pPopup = OpenPopup())
            pPopup->DestroyWindow();
        picker.DestroyWindow();
        parent.DestroyWindow();
    }
    // The open popup holds the mouse capture.
    CWnd* OpenPopup() const { return picker.IsPopupOpen() ? CWnd::GetCapture() : nullptr; }
    CWnd* Open()
    {
        // Cleared first, so the codes a test compares begin with this opening.
        parent.Clear();
        picker.SendMessage(BM_CLICK);
        return OpenPopup();
    }
    void Key(CWnd* pPopup, UINT nKey) { pPopup->SendMessage(WM_KEYDOWN, nKey, 1); }

    CRecordingParent parent;
    CPickerGPSSymbol picker;
};

TEST_F(GridPicker, SymbolGridIsNearSquareWithTheLastRowShort)
{
    const struct
    {
        int count;
        int columns;
        // The column count is the whole part of the square root, and the rows take what is left:
        // 150 gives 12 columns and 13 rows, 17 gives 4 and 5.
        int rows;
    } cases[] = {{150, 12, 13}, {1, 1, 1}, {16, 4, 4}, {17, 4, 5}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SymbolPictures pictures(c.count);
        picker.SetSymbolBitmaps(&pictures.array, 0, 16, 16, 1.0);
        EXPECT_EQ(picker.GetColumnCount(), c.columns);
        EXPECT_EQ(picker.GetRowCount(), c.rows);
    }
    SymbolPictures pictures(150);
    picker.SetSymbolBitmaps(&pictures.array, 0, 16, 16, 1.0);
    // Arguments are column and row. (5, 12) is 12 * 12 + 5 = 149, the last symbol; (6, 12) would
    // be 150.
    EXPECT_TRUE(picker.IsCellValid(5, 12));
    EXPECT_FALSE(picker.IsCellValid(6, 12));
}

TEST_F(GridPicker, ValueAndSelectedIndexFollowTheSymbolIndex)
{
    SymbolPictures pictures(150);
    const struct
    {
        int selected;
        DWORD value;
        // The value packs the column into the low word and the row into the high word: 13 is one
        // full row of 12 plus 1, so MAKELONG(1, 1). No choice is -1 in both forms.
        int index;
    } cases[] = {{0, MAKELONG(0, 0), 0}, {13, MAKELONG(1, 1), 13}, {149, MAKELONG(5, 12), 149}, {-1, DWORD(-1), -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        picker.SetSymbolBitmaps(&pictures.array, c.selected, 16, 16, 1.0);
        EXPECT_EQ(picker.GetValue(), c.value);
        EXPECT_EQ(picker.GetSelectedIndex(), c.index);
    }
    // An empty place of the last row names no symbol.
    picker.SetValue(MAKELONG(7, 12));
    EXPECT_EQ(picker.GetSelectedIndex(), -1);
    // With no symbols at all, the requested index 3 names nothing, and the value is the one for no
    // choice.
    SymbolPictures none(0);
    picker.SetSymbolBitmaps(&none.array, 3, 16, 16, 1.0);
    EXPECT_EQ(picker.GetValue(), DWORD(-1));
}

TEST_F(GridPicker, ASmallButtonGrowsToHoldItsArrow)
{
    CPickerGPSSymbol small;
    ASSERT_TRUE(TakeOver(small, _T("Button"), _T(""), BS_PUSHBUTTON, CRect(5, 50, 8, 53), &parent, 1300));
    const int cxEdge = ::GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = ::GetSystemMetrics(SM_CYEDGE);
    // The arrow is a square as large as the largest of these measures. The button, made 3 by 3,
    // must grow to two arrows wide and one high, plus an edge on each side.
    const int nArrow =
        std::max({::GetSystemMetrics(SM_CXHTHUMB), 5 * cxEdge, ::GetSystemMetrics(SM_CYVTHUMB), 5 * cyEdge});
    CRect rect;
    small.GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 2 * nArrow + 2 * cxEdge);
    EXPECT_EQ(rect.Height(), nArrow + 2 * cyEdge);
    EXPECT_EQ(small.m_arrowRect,
              CRect(rect.Width() - nArrow - cxEdge, cyEdge, rect.Width() - cxEdge, rect.Height() - cyEdge));
    // It was created as BS_PUSHBUTTON and has to become owner-drawn for DrawItem to be called. The
    // type bits hold one value and not separate flags, hence the mask.
    EXPECT_EQ(small.GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    small.DestroyWindow();
}

TEST_F(GridPicker, PicturesAreScaledDownByHalvesAndCentredNeverEnlarged)
{
    // The size is the picture times the scale, halved until it fits, then centred. 16 at 1.5 is
    // 24, too large for 20, so it becomes 12 and not 20, starting at (20 - 12) / 2 = 4. 64 needs
    // two halvings to reach 16.
    const struct
    {
        const char* name;
        int picture;
        double scale;
        CRect drawn; // in a 20 x 20 cell at (0, 0)
    } cases[] = {
        {"smaller stays its size", 8, 1.0, CRect(6, 6, 14, 14)},
        {"scale doubles it", 8, 2.0, CRect(2, 2, 18, 18)},
        {"too large halves", 32, 1.0, CRect(2, 2, 18, 18)},
        {"much too large halves twice", 64, 1.0, CRect(2, 2, 18, 18)},
        {"scaled too large halves", 16, 1.5, CRect(4, 4, 16, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolPictures pictures(1, c.picture);
        picker.SetSymbolBitmaps(&pictures.array, 0, 16, 16, c.scale);
        CCanvas canvas(20, 20, RGB(255, 255, 255));
        PickerCellInfo info{CRect(0, 0, 20, 20), &canvas.dc, 0, 0, 0};
        picker.DrawCell(&info, 1);
        EXPECT_EQ(canvas.Bounds(kSymbolColour), c.drawn);
        // The magenta ground is left out.
        EXPECT_EQ(canvas.Count(RGB(255, 0, 255)), 0);
    }
}

TEST_F(GridPicker, TheFaceShowsTheChosenSymbolOrNothing)
{
    SymbolPictures pictures(4);
    CRect client;
    picker.GetClientRect(&client);
    for (int selected : {2, -1}) {
        SCOPED_TRACE(selected);
        picker.SetSymbolBitmaps(&pictures.array, selected, 16, 16, 1.0);
        CCanvas canvas(client.Width(), client.Height(), RGB(255, 255, 255));
        DRAWITEMSTRUCT dis{ODT_BUTTON, kPickerId, 0, ODA_DRAWENTIRE, 0, picker.GetSafeHwnd(), canvas.dc.GetSafeHdc(),
                           client,     0};
        picker.DrawItem(&dis);
        const int nSymbol = canvas.Count(kSymbolColour);
        // At scale 1 the picture is drawn pixel for pixel, so the count is exact. Without a choice
        // the face must not fall back to some symbol.
        EXPECT_EQ(nSymbol, selected < 0 ? 0 : 16 * 16);
        // The symbol lies left of the arrow.
        if (selected >= 0) {
            EXPECT_LE(canvas.Bounds(kSymbolColour).right, picker.m_arrowRect.left);
        }
    }
}

TEST_F(GridPicker, ThePopupOpensBelowTheButtonSizedByItsCells)
{
    SymbolPictures pictures(150);
    picker.SetSymbolBitmaps(&pictures.array, 0, 16, 16, 1.0);
    CWnd* pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    const auto dropdowns = parent.Messages(PKM_DROPDOWN);
    ASSERT_EQ(dropdowns.size(), 1u);
    // The button's id comes in lParam here, whereas the colour button sends its id in wParam.
    EXPECT_EQ(dropdowns[0].lParam, LPARAM(kPickerId));
    CRect button, popup;
    picker.GetWindowRect(&button);
    pPopup->GetWindowRect(&popup);
    const int cxEdge = ::GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = ::GetSystemMetrics(SM_CYEDGE);
    // A cell is the 16-pixel picture plus 2, with an edge on both sides, and the popup has one
    // more edge all round. With edges of 2 pixels that is 4 + 12 * 22 = 268 wide and 4 + 13 * 22 =
    // 290 high.
    EXPECT_EQ(popup.Width(), 2 * cxEdge + 12 * (18 + 2 * cxEdge));
    EXPECT_EQ(popup.Height(), 2 * cyEdge + 13 * (18 + 2 * cyEdge));
    EXPECT_EQ(popup.left, button.left);
    // Below the button, or above it where the screen ends.
    EXPECT_TRUE(popup.top == button.bottom || popup.bottom == button.top);
}

TEST_F(GridPicker, HighlightMovesTellTheDialogAndEscapeKeepsTheLastCell)
{
    SymbolPictures pictures(150);
    picker.SetSymbolBitmaps(&pictures.array, 0, 16, 16, 1.0);
    CWnd* pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    Key(pPopup, VK_RIGHT);
    Key(pPopup, VK_DOWN);
    // Right goes from 0 to 1 and Down adds a row of 12. Each move changes the picker's value at
    // once, while the popup is still open.
    EXPECT_EQ(picker.GetSelectedIndex(), 13);
    Key(pPopup, VK_ESCAPE);
    EXPECT_FALSE(picker.IsPopupOpen());
    // Escape does not restore symbol 0; it differs from Return in the closing code,
    // CBN_SELENDCANCEL in place of CBN_SELENDOK.
    EXPECT_EQ(picker.GetSelectedIndex(), 13);
    EXPECT_EQ(parent.CommandCodes(kPickerId),
              (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDCANCEL}));
}

TEST_F(GridPicker, ReturnEndsWithOkAndNoChangeBeyondTheMoves)
{
    SymbolPictures pictures(150);
    picker.SetSymbolBitmaps(&pictures.array, 5, 16, 16, 1.0);
    CWnd* pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    Key(pPopup, VK_LEFT);
    Key(pPopup, VK_RETURN);
    EXPECT_EQ(picker.GetSelectedIndex(), 4);
    // The one CBN_SELCHANGE is for the move from 5 to 4. Return adds none, because the value has
    // already changed.
    EXPECT_EQ(parent.CommandCodes(kPickerId), (std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}));
    // The button opens again.
    ASSERT_NE(Open(), nullptr);
}

TEST_F(GridPicker, ArrowKeysStayOnRealCells)
{
    SymbolPictures pictures(150);
    // Unlike the colour grid, this one does not wrap, and a key that finds no cell leaves the
    // highlight alone. From 137, in column 5, Down gives 149, the last symbol. From 140 and 143 it
    // would give 152 and 155, which do not exist. Right from 11 does not run on to 12 in the next
    // row.
    const struct
    {
        const char* name;
        int from;
        UINT key;
        int to;
    } cases[] = {
        {"down onto an empty place", 143, VK_DOWN, 143},
        {"right past the last symbol", 149, VK_RIGHT, 149},
        {"right at the row's end", 11, VK_RIGHT, 11},
        {"left at the row's start", 12, VK_LEFT, 12},
        {"up at the top", 3, VK_UP, 3},
        {"down into the short row", 137, VK_DOWN, 149},
        {"down beside the short row", 140, VK_DOWN, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker.SetSymbolBitmaps(&pictures.array, c.from, 16, 16, 1.0);
        CWnd* pPopup = Open();
        ASSERT_NE(pPopup, nullptr);
        Key(pPopup, c.key);
        EXPECT_EQ(picker.GetSelectedIndex(), c.to);
        // Closes the popup, so that the click of the next case opens a new one with its own
        // starting cell.
        Key(pPopup, VK_RETURN);
        EXPECT_FALSE(picker.IsPopupOpen());
    }
}

TEST_F(GridPicker, TheMouseChoosesAndAClickOutsideCancels)
{
    SymbolPictures pictures(150);
    picker.SetSymbolBitmaps(&pictures.array, 0, 16, 16, 1.0);
    const int cxEdge = ::GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = ::GetSystemMetrics(SM_CYEDGE);
    // The distance from one cell to the next; adding half of it lands in the middle of a cell.
    const int nPitchX = 18 + 2 * cxEdge;
    const int nPitchY = 18 + 2 * cyEdge;
    const auto click = [](int x, int y) {
        INPUT input[3]{};
        for (INPUT& i : input)
            i.type = INPUT_MOUSE;
        ::SetCursorPos(x, y);
        // A move by zero, sent after the cursor has been placed, so that the popup hears of the
        // new position before the button goes down.
        input[0].mi.dwFlags = MOUSEEVENTF_MOVE;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ::SendInput(3, input, sizeof(INPUT));
    };

    CWnd* pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    CRect popup;
    pPopup->GetWindowRect(&popup);
    // The middle of cell (3, 2).
    click(popup.left + cxEdge + 3 * nPitchX + nPitchX / 2, popup.top + cyEdge + 2 * nPitchY + nPitchY / 2);
    EXPECT_FALSE(picker.IsPopupOpen());
    // Column 3 of row 2, counted from 0, is symbol 27.
    EXPECT_EQ(picker.GetSelectedIndex(), 2 * 12 + 3);

    pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    pPopup->GetWindowRect(&popup);
    // An empty place of the last row is no cell: the click keeps the value.
    click(popup.left + cxEdge + 9 * nPitchX + nPitchX / 2, popup.top + cyEdge + 12 * nPitchY + nPitchY / 2);
    // Column 9 of row 12 would be symbol 153, past the last one at 149, so the 27 from the first
    // click stays.
    EXPECT_EQ(picker.GetSelectedIndex(), 27);
    EXPECT_FALSE(picker.IsPopupOpen());

    pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    pPopup->GetWindowRect(&popup);
    click(popup.right + 5, popup.bottom + 5);
    EXPECT_FALSE(picker.IsPopupOpen());
    // Open cleared the earlier codes, so these belong to the click outside alone: it closes and
    // cancels without a CBN_SELCHANGE.
    EXPECT_EQ(parent.CommandCodes(kPickerId), (std::vector<UINT>{CBN_CLOSEUP, CBN_SELENDCANCEL}));
}

TEST_F(GridPicker, ThePopupPaintsEveryRealCellAndHighlightsTheCurrentOne)
{
    SymbolPictures pictures(150);
    picker.SetSymbolBitmaps(&pictures.array, 14, 16, 16, 1.0);
    CWnd* pPopup = Open();
    ASSERT_NE(pPopup, nullptr);
    CRect client;
    pPopup->GetClientRect(&client);
    CCanvas canvas(client.Width(), client.Height());
    CaptureWindow(*pPopup, canvas);
    // The exact total shows that all 150 symbols are painted whole, the highlighted one included,
    // and that the empty places of the last row stay empty.
    EXPECT_EQ(canvas.Count(kSymbolColour), 150 * 16 * 16);
    // The current cell is raised: its edge shows the dark shadow colour.
    const int cxEdge = ::GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = ::GetSystemMetrics(SM_CYEDGE);
    // Symbol 14 is 12 + 2, so it lies in column 2 of row 1, counted from 0.
    const CRect current(CPoint(cxEdge + 2 * (18 + 2 * cxEdge), cyEdge + 1 * (18 + 2 * cyEdge)),
                        CSize(18 + 2 * cxEdge, 18 + 2 * cyEdge));
    EXPECT_GT(canvas.Count(::GetSysColor(COLOR_3DDKSHADOW), current), 0);
    // The neighbour on the right, symbol 15, begins where the current cell ends, so a raised edge
    // that spilled over or a second highlight would show here.
    const CRect other = current + CPoint(18 + 2 * cxEdge, 0);
    EXPECT_EQ(canvas.Count(::GetSysColor(COLOR_3DDKSHADOW), other), 0);
}

} // namespace
