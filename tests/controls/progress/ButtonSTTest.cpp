/*
 * Takes over real push buttons and check boxes, paints them into a memory bitmap and reads the
 * pixels back to see which face, frame, caption or image was used. Tests on the fixture call Make
 * first, because it creates the window and gives each state its own colour, and then Draw with the
 * item state to be shown. Check and style messages go to the window itself, so what they change
 * shows in the next Draw. The colour and set-up tests at the end use a button without a window.
 */
#include "controls/ButtonST.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kIn = RGB(200, 0, 0);
constexpr COLORREF kOut = RGB(0, 150, 0);
constexpr COLORREF kFocus = RGB(0, 0, 180);
constexpr COLORREF kCaption = RGB(255, 0, 255);
// Has the same value as kCaption. The two don't collide because tests with a bitmap have no
// caption and the caption test has no bitmap.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr int kWidth = 60;
constexpr int kHeight = 30;
constexpr UINT kButtonId = 1500;

// A button taken over from an ordinary push button (as dialog data exchange does), drawn
// into a memory DC of its own size.
class ButtonFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("host"), WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
    }
    // The bitmap is released from the DC before either is destroyed, and the button goes before
    // the parent that holds its window.
    void TearDown() override
    {
        dc.SelectObject(old);
        button.DestroyWindow();
        parent.DestroyWindow();
    }
    void Make(DWORD dwStyle, LPCTSTR lpszCaption = _T(""))
    {
        CButton plain;
        ASSERT_TRUE(plain.Create(lpszCaption, dwStyle | WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &parent,
                                 kButtonId));
        // Gives up the handle so that the destructor of plain leaves the window alive and button
        // can attach to it by its id.
        plain.Detach();
        ASSERT_TRUE(button.SubclassDlgItem(kButtonId, &parent));
        button.SetStateColor(CButtonST::BTNST_COLOR_BK_IN, kIn, FALSE);
        button.SetStateColor(CButtonST::BTNST_COLOR_BK_OUT, kOut, FALSE);
        button.SetStateColor(CButtonST::BTNST_COLOR_BK_FOCUS, kFocus, FALSE);
        button.SetStateColor(CButtonST::BTNST_COLOR_FG_OUT, kCaption, FALSE);
    }
    void Draw(UINT nState)
    {
        // Wipes the previous drawing with a colour that no test looks for, so a pixel the button
        // fails to paint can't pass by accident.
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(1, 2, 3));
        DRAWITEMSTRUCT dis{ODT_BUTTON,
                           kButtonId,
                           0,
                           ODA_DRAWENTIRE,
                           nState,
                           button.GetSafeHwnd(),
                           dc.GetSafeHdc(),
                           {0, 0, kWidth, kHeight},
                           0};
        button.DrawItem(&dis);
    }
    int CountPixels(COLORREF cr)
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += dc.GetPixel(x, y) == cr;
        return n;
    }

    CWnd parent;
    CButtonST button;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST_F(ButtonFixture, TakingOverMakesTheButtonOwnerDrawnAndClassifiesIt)
{
    Make(BS_DEFPUSHBUTTON);
    // Owner-drawn replaces the default style in the same type bits, so the button has to remember
    // separately that it was the default. IsDefaultStyle and the dialog code both answer from that
    // memory.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    EXPECT_TRUE(button.IsDefaultStyle());
    EXPECT_EQ(button.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, LRESULT(DLGC_DEFPUSHBUTTON));
    // A dialog sends this when the default moves to another button. It must clear the remembered
    // default without replacing the owner-drawn type.
    button.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
    EXPECT_FALSE(button.IsDefaultStyle());
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
}

TEST_F(ButtonFixture, FaceAndFrameFollowTheButtonsState)
{
    // The frame uses system colours, which depend on the user's settings, so they are read at run
    // time.
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF darkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    // A raised button keeps one shadow colour around the whole frame when pressed, while a flat
    // one turns to shadow at the top left and highlight at the bottom right. Without a frame, the
    // flat button shows its face right up to both corners.
    const struct
    {
        const char* name;
        BOOL flat;
        UINT state;
        COLORREF face;    // inside, away from frame and caption
        COLORREF corner;  // top-left pixel
        COLORREF farEdge; // pixel (right - 1, bottom - 1)
    } cases[] = {
        {"raised", FALSE, 0, kOut, highlight, darkShadow},
        {"raised pressed", FALSE, ODS_SELECTED, kIn, shadow, shadow},
        {"raised focused gets a black frame", FALSE, ODS_FOCUS, kFocus, RGB(0, 0, 0), RGB(0, 0, 0)},
        {"flat shows no frame", TRUE, 0, kOut, kOut, kOut},
        {"flat pressed is sunken", TRUE, ODS_SELECTED, kIn, shadow, highlight},
    };
    Make(BS_PUSHBUTTON);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button.SetFlatStyle(c.flat, FALSE);
        Draw(c.state);
        EXPECT_EQ(dc.GetPixel(kWidth / 2, kHeight / 2), c.face);
        EXPECT_EQ(dc.GetPixel(0, 0), c.corner);
        EXPECT_EQ(dc.GetPixel(kWidth - 1, kHeight - 1), c.farEdge);
    }
}

TEST_F(ButtonFixture, ACheckedCheckBoxPaintsPressedAndClicksToggleIt)
{
    Make(BS_CHECKBOX);
    Draw(0);
    EXPECT_EQ(dc.GetPixel(kWidth / 2, kHeight / 2), kOut);
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    // The item state is still 0, so the pressed face can only come from the check set by the
    // message.
    Draw(0);
    EXPECT_EQ(dc.GetPixel(kWidth / 2, kHeight / 2), kIn);

    const struct
    {
        WPARAM sent;
        LRESULT read;
    } checks[] = {{BST_CHECKED, 1}, {BST_UNCHECKED, 0}, {BST_INDETERMINATE, 1}, {3, 0}};
    for (const auto& c : checks) {
        button.SendMessage(BM_SETCHECK, c.sent);
        EXPECT_EQ(button.SendMessage(BM_GETCHECK), c.read) << c.sent;
    }
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(button.GetCheckState(), 1);
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(button.GetCheckState(), 0);
}

TEST_F(ButtonFixture, APushButtonIgnoresTheCheckState)
{
    Make(BS_PUSHBUTTON);
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 0);
}

TEST_F(ButtonFixture, ADisabledCaptionIsEmbossedInsteadOfColoured)
{
    Make(BS_PUSHBUTTON, _T("Go"));
    Draw(0);
    EXPECT_GT(CountPixels(kCaption), 0);
    Draw(ODS_DISABLED);
    EXPECT_EQ(CountPixels(kCaption), 0);
    EXPECT_GT(CountPixels(::GetSysColor(COLOR_BTNSHADOW)), 0);
}

// An 8 x 8 blue square with a one-pixel magenta (transparent) rim.
HBITMAP MakeRimmedSquare()
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HBITMAP h = ::CreateBitmap(8, 8, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(CBitmap::FromHandle(h));
    dc.FillSolidRect(0, 0, 8, 8, kMagenta);
    dc.FillSolidRect(1, 1, 6, 6, kBlue);
    // The bitmap must leave this DC before it is returned, because a bitmap can be selected into
    // only one DC at a time.
    dc.SelectObject(pOld);
    return h;
}

TEST_F(ButtonFixture, ABitmapIsDrawnThroughItsMaskWhereThePlacementPutsIt)
{
    Make(BS_PUSHBUTTON);
    // Flat, so that no frame covers the corner pixel where the overlap placement puts the rim.
    button.SetFlatStyle(TRUE, FALSE);
    ASSERT_EQ(button.SetButtonBitmaps(MakeRimmedSquare(), kMagenta, nullptr, 0), DWORD(CButtonST::BTNST_OK));
    // Centring gives (60 - 8) / 2 = 26 across and (30 - 8) / 2 = 11 down.
    const struct
    {
        BYTE placement;
        int left, top; // where the image lands without a caption
    } cases[] = {
        {CButtonST::ST_ALIGN_HORIZ, (kWidth - 8) / 2, (kHeight - 8) / 2},
        {CButtonST::ST_ALIGN_VERT, (kWidth - 8) / 2, (kHeight - 8) / 2},
        {CButtonST::ST_ALIGN_HORIZ_RIGHT, (kWidth - 8) / 2, 0}, // centred but kept at the top
        {CButtonST::ST_ALIGN_OVERLAP, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.placement));
        ASSERT_EQ(button.SetImagePlacement(c.placement, FALSE), DWORD(CButtonST::BTNST_OK));
        Draw(0);
        EXPECT_EQ(dc.GetPixel(c.left + 1, c.top + 1), kBlue);
        EXPECT_EQ(dc.GetPixel(c.left + 6, c.top + 6), kBlue);
        EXPECT_EQ(dc.GetPixel(c.left, c.top), kOut); // the rim shows the face
        // Exactly 36 blue pixels show that the image was neither clipped nor scaled, and that
        // nothing of an earlier placement remains.
        EXPECT_EQ(CountPixels(kBlue), 36);
    }
    EXPECT_EQ(button.SetImagePlacement(4, FALSE), DWORD(CButtonST::BTNST_INVALIDALIGN));

    // Pressed, a push button's image moves by the press offset.
    button.SetImagePlacement(CButtonST::ST_ALIGN_OVERLAP, FALSE);
    Draw(ODS_SELECTED);
    // Unpressed, the blue starts at (1, 1). Moved by one pixel each way it covers (2, 2) to (7,
    // 7), and the face shows where it was.
    EXPECT_EQ(dc.GetPixel(1, 1), kIn);
    EXPECT_EQ(dc.GetPixel(2, 2), kBlue);
    EXPECT_EQ(dc.GetPixel(7, 7), kBlue);
}

TEST_F(ButtonFixture, TheGreyOutImageShowsUntilTheButtonIsPressed)
{
    Make(BS_PUSHBUTTON);
    button.SetImagePlacement(CButtonST::ST_ALIGN_OVERLAP, FALSE);
    // BTNST_AUTO_GRAY takes the place of a second bitmap handle and makes the button derive the
    // grey image from the first, which is then found at index 1.
    ASSERT_EQ(
        button.SetButtonBitmaps(MakeRimmedSquare(), kMagenta, reinterpret_cast<HBITMAP>(CButtonST::BTNST_AUTO_GRAY), 0),
        DWORD(CButtonST::BTNST_OK));
    ASSERT_NE(button.GetBitmapHandle(1), nullptr);
    const COLORREF grey = CButtonST::GrayColor(kBlue);
    Draw(0);
    EXPECT_EQ(dc.GetPixel(3, 3), grey);
    EXPECT_EQ(dc.GetPixel(0, 0) == kMagenta, false);
    Draw(ODS_SELECTED);
    // Pressing brings back the original colours and shifts the image by one, so (4, 4) shows what
    // was at (3, 3).
    EXPECT_EQ(dc.GetPixel(4, 4), kBlue);
}

TEST(ButtonColours, ShiftingMovesAllChannelsByOneAmountWithinRange)
{
    // The shift is cut to what the tightest channel allows, which keeps the differences between
    // channels. From (250, 10, 100), +10 shrinks to +5 because red stops at 255, and -20 shrinks
    // to -10 because green stops at 0. Black can't go lower, yet the call still succeeds, whereas
    // 256 and -256 are refused and change nothing.
    const struct
    {
        COLORREF start;
        short shift;
        DWORD result;
        COLORREF expected;
    } cases[] = {
        {RGB(100, 50, 20), 30, CButtonST::BTNST_OK, RGB(130, 80, 50)},
        {RGB(250, 10, 100), 10, CButtonST::BTNST_OK, RGB(255, 15, 105)}, // limited by red
        {RGB(250, 10, 100), -20, CButtonST::BTNST_OK, RGB(240, 0, 90)},  // limited by green
        {RGB(0, 0, 0), -5, CButtonST::BTNST_OK, RGB(0, 0, 0)},
        {RGB(1, 2, 3), 256, CButtonST::BTNST_BADPARAM, RGB(1, 2, 3)},
        {RGB(1, 2, 3), -256, CButtonST::BTNST_BADPARAM, RGB(1, 2, 3)},
    };
    CButtonST button;
    for (const auto& c : cases) {
        button.SetStateColor(CButtonST::BTNST_COLOR_BK_IN, c.start, FALSE);
        EXPECT_EQ(button.ShiftStateColor(CButtonST::BTNST_COLOR_BK_IN, c.shift, FALSE), c.result);
        COLORREF cr = 0;
        button.GetStateColor(CButtonST::BTNST_COLOR_BK_IN, &cr);
        EXPECT_EQ(cr, c.expected) << c.shift;
    }
    EXPECT_EQ(button.ShiftStateColor(6, 1, FALSE), DWORD(CButtonST::BTNST_INVALIDINDEX));
    EXPECT_EQ(button.SetStateColor(6, 0, FALSE), DWORD(CButtonST::BTNST_INVALIDINDEX));
}

TEST(ButtonColours, GreyAndDarkerPixels)
{
    EXPECT_EQ(CButtonST::GrayColor(RGB(255, 255, 255)), RGB(255, 255, 255));
    // The channels are weighted: a plain average of pure blue would give 85 instead of 29.
    EXPECT_EQ(CButtonST::GrayColor(RGB(0, 0, 255)), RGB(29, 29, 29));
    // Each channel keeps three quarters and loses its fraction: 3 becomes 2.25 and then 2. A
    // factor of 1.5 is out of range and leaves the colour unchanged.
    EXPECT_EQ(CButtonST::DarkenColor(RGB(200, 100, 3), 0.25), RGB(150, 75, 2));
    EXPECT_EQ(CButtonST::DarkenColor(RGB(200, 100, 3), 1.5), RGB(200, 100, 3));
}

TEST(ButtonSetUp, PressOffsetModesAndAnOverlongLink)
{
    CButtonST button;
    // Mode 1 moves the pressed image straight down by two pixels, unlike the diagonal step of one
    // that a button starts with.
    EXPECT_EQ(button.SetPressedOffset(1, FALSE), DWORD(CButtonST::BTNST_OK));
    EXPECT_EQ(button.m_pressOffset.x, 0);
    EXPECT_EQ(button.m_pressOffset.y, 2);
    EXPECT_EQ(button.SetPressedOffset(2, FALSE), DWORD(CButtonST::BTNST_INVALIDPRESSEDSTYLE));
    const CString strLong(u'x', 260);
    EXPECT_EQ(button.SetLinkTarget(strLong), DWORD(CButtonST::BTNST_BADPARAM));
    EXPECT_EQ(button.SetLinkTarget(_T("https://example.org/")), DWORD(CButtonST::BTNST_OK));
    // Null icons are accepted and leave the button without an icon, so this also serves to clear
    // them.
    EXPECT_EQ(button.SetButtonIcons(nullptr, nullptr), DWORD(CButtonST::BTNST_OK));
    EXPECT_EQ(button.GetIcon(0), nullptr);
}

} // namespace
