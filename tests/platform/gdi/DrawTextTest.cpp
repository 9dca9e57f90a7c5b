/*
 * Text output is checked by drawing into a memory bitmap and counting the pixels that are no
 * longer white. The fixture prepares a white 400 x 200 bitmap, a selected font and that font's
 * metrics, and the tests derive the expected positions from measured extents, not from fixed pixel
 * numbers, since glyph sizes depend on the font found. Measuring with DT_CALCRECT changes only the
 * rectangle, while drawing leaves ink, so a test that draws twice uses a separate band or clears
 * the bitmap in between.
 */
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"

#include <gtest/gtest.h>

namespace {

// A white memory DC with a 16-pixel font selected.
class TextCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CDC screen;
        ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
        // Made compatible with the screen because a new memory DC holds a monochrome bitmap, and a
        // bitmap compatible with that would have no colours.
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 400, 200));
        oldBitmap = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 400, 200, RGB(255, 255, 255));
        LOGFONT lf{};
        // A negative height sets the character height without internal leading, so the full line
        // height may exceed 16.
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        oldFont = dc.SelectObject(&font);
        // Read after the font is selected, since the metrics are those of the current font.
        dc.GetTextMetrics(&tm);
    }
    // The members are destroyed in reverse order, font and bitmap before the DC. Both must be
    // deselected first, because a GDI object still selected into a DC cannot be properly deleted.
    void TearDown() override
    {
        dc.SelectObject(oldFont);
        dc.SelectObject(oldBitmap);
    }

    // Counts the pixels that differ from the background; the right and bottom edges are excluded,
    // as usual for a rectangle. The area must lie within the bitmap, since GetPixel returns an
    // invalid colour outside it and that would count as ink.
    int InkIn(const CRect& r, COLORREF background = RGB(255, 255, 255)) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += dc.GetPixel(x, y) != background ? 1 : 0;
        return n;
    }

    CDC dc;
    CBitmap bitmap;
    CFont font;
    CBitmap* oldBitmap = nullptr;
    CFont* oldFont = nullptr;
    TEXTMETRIC tm{};
};

TEST_F(TextCanvas, MetricsDescribeTheSelectedFont)
{
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GE(tm.tmHeight, 16);
    EXPECT_LE(tm.tmHeight, 24);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_LT(tm.tmAveCharWidth, 16);
    const CSize one = dc.GetTextExtent(CString(_T("M")));
    const CSize ten = dc.GetTextExtent(CString(_T("MMMMMMMMMM")));
    EXPECT_EQ(tm.tmHeight, one.cy);
    // The tolerance of 2 pixels allows for rounding when ten widths are added up.
    EXPECT_NEAR(10 * one.cx, ten.cx, 2);
    EXPECT_EQ(0, dc.GetTextExtent(CString()).cx);
}

TEST_F(TextCanvas, CalcRectMeasuresOneLineAndBrokenLines)
{
    const CString text(_T("alpha beta gamma delta"));
    // Begins as a single pixel at (10, 10) to show that measuring keeps the left and top edges and
    // moves only the right and bottom ones.
    CRect single(10, 10, 11, 11);
    EXPECT_EQ(tm.tmHeight, dc.DrawText(text, &single, DT_SINGLELINE | DT_CALCRECT));
    EXPECT_EQ(10 + dc.GetTextExtent(text).cx, single.right);
    EXPECT_EQ(10 + tm.tmHeight, single.bottom);
    EXPECT_EQ(0, InkIn(CRect(0, 0, 400, 200))); // measuring draws nothing

    // Broken where the words no longer fit: the widest line decides the width.
    const int first = dc.GetTextExtent(CString(_T("alpha beta"))).cx;
    const int second = dc.GetTextExtent(CString(_T("gamma delta"))).cx;
    // Wide enough for either pair of words but, as the assertion confirms, not for three words, so
    // the text must break into exactly two lines.
    const int width = std::max(first, second) + 2;
    ASSERT_GT(dc.GetTextExtent(CString(_T("alpha beta gamma"))).cx, width);
    CRect wrapped(0, 0, width, 0);
    const int height = dc.DrawText(text, &wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(2 * tm.tmHeight, height);
    EXPECT_EQ(std::max(first, second), wrapped.Width());

    // A word wider than the rectangle stays whole and widens it.
    CRect narrow(0, 0, 5, 0);
    // At 5 pixels no two words share a line, so the four words take four lines.
    EXPECT_EQ(4 * tm.tmHeight, dc.DrawText(text, &narrow, DT_WORDBREAK | DT_CALCRECT));
    EXPECT_EQ(dc.GetTextExtent(CString(_T("gamma"))).cx, narrow.Width());

    // Line breaks in the text start new lines unless the text is a single line.
    CRect lines(0, 0, 400, 0);
    // "\r\n" counts as one break, so the text has three lines, not four.
    EXPECT_EQ(3 * tm.tmHeight, dc.DrawText(CString(_T("one\r\ntwo\nthree")), &lines, DT_CALCRECT));
}

TEST_F(TextCanvas, EllipsisKeepsTheTextInsideTheRectangle)
{
    const CString text(_T("a rather long file name that cannot fit.gpx"));
    const int full = dc.GetTextExtent(text).cx;
    CRect r(0, 0, full / 2, 0);
    dc.DrawText(text, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(r.Width(), full / 2);
    // The lower bound catches a text cut far shorter than the room requires.
    EXPECT_GT(r.Width(), full / 4);

    // Drawing the same text without ellipsis ink spills to the clip edge only.
    CRect drawn(0, 50, full / 2, 50 + tm.tmHeight);
    dc.DrawText(text, &drawn, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_GT(InkIn(drawn), 0);
    EXPECT_EQ(0, InkIn(CRect(full / 2, 50, 400, 50 + tm.tmHeight)));
}

TEST_F(TextCanvas, TextIsClippedToTheRectangleUnlessNoClip)
{
    const CString text(_T("WWWWWWWWWWWWWWWWWWWW"));
    CRect r(0, 0, 40, tm.tmHeight);
    dc.DrawText(text, &r, DT_SINGLELINE);
    EXPECT_GT(InkIn(CRect(0, 0, 40, tm.tmHeight)), 0);
    EXPECT_EQ(0, InkIn(CRect(40, 0, 400, tm.tmHeight)));

    // Drawn 100 pixels lower so that ink from the clipped text cannot be mistaken for the overflow
    // looked for here.
    CRect free(0, 100, 40, 100 + tm.tmHeight);
    dc.DrawText(text, &free, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(InkIn(CRect(40, 100, 400, 100 + tm.tmHeight)), 0);
}

TEST_F(TextCanvas, AlignmentPlacesTheLine)
{
    const CString text(_T("Ix"));
    const int w = dc.GetTextExtent(text).cx;
    CRect r(0, 0, 300, 100);
    const int height = dc.DrawText(text, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    EXPECT_EQ(100, height); // from the rectangle's top to the text's bottom
    // The area stops one pixel short of the text's left edge, leaving room for a glyph that
    // reaches slightly past its extent.
    EXPECT_EQ(0, InkIn(CRect(0, 0, 300 - w - 1, 100)));
    EXPECT_GT(InkIn(CRect(300 - w, 100 - tm.tmHeight, 300, 100)), 0);

    // The right-aligned text would otherwise still be there and count as ink beside the centred
    // one.
    dc.FillSolidRect(0, 0, 400, 200, RGB(255, 255, 255));
    const int centred = dc.DrawText(text, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The result is the distance from the rectangle's top to the text's bottom. With a line height
    // of 20 that is (100 - 20) / 2 + 20 = 60.
    EXPECT_EQ((100 - tm.tmHeight) / 2 + tm.tmHeight, centred);
    const int left = (300 - w) / 2;
    EXPECT_EQ(0, InkIn(CRect(0, 0, left - 1, 100)));
    EXPECT_EQ(0, InkIn(CRect(left + w + 1, 0, 300, 100)));
    EXPECT_GT(InkIn(CRect(left, 0, left + w, 100)), 0);
}

TEST_F(TextCanvas, PrefixesAndTabs)
{
    // "&&" is one ampersand, "&x" only underlines x; DT_NOPREFIX keeps them.
    CRect a(0, 0, 400, 0), b(0, 0, 400, 0), c(0, 0, 400, 0);
    dc.DrawText(CString(_T("Save &As")), &a, DT_SINGLELINE | DT_CALCRECT);
    dc.DrawText(CString(_T("Save As")), &b, DT_SINGLELINE | DT_CALCRECT);
    dc.DrawText(CString(_T("Save &As")), &c, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    // The single ampersand takes no width, so the label measures the same as one without it.
    EXPECT_EQ(b.Width(), a.Width());
    EXPECT_GT(c.Width(), a.Width());
    CRect amp(0, 0, 400, 0);
    dc.DrawText(CString(_T("A&&B")), &amp, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(dc.GetTextExtent(CString(_T("A&B"))).cx, amp.Width());

    // Expanded tabs stop every eight average characters.
    CRect tab(0, 0, 400, 0);
    dc.DrawText(CString(_T("a\tb")), &tab, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
    // The letter before the tab is narrower than the first stop, so the second letter starts
    // exactly there. With an average width of 8, that is at 64.
    EXPECT_EQ(8 * tm.tmAveCharWidth + dc.GetTextExtent(CString(_T("b"))).cx, tab.Width());
}

TEST_F(TextCanvas, TextOutAlignsToTheReferencePointAndFillsWhenOpaque)
{
    const CString text(_T("Hg"));
    const CSize size = dc.GetTextExtent(text);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 255, 0));
    dc.TextOut(100, 100, text);
    // The corner of the text cell shows the background colour, while the pixels just left and
    // right of the cell stay white, so the fill covers the extent and no more.
    EXPECT_EQ(RGB(0, 255, 0), dc.GetPixel(100, 100));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(99, 100));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(100 + size.cx, 100));

    dc.FillSolidRect(0, 0, 400, 200, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    // The reference point is now the bottom right corner of the text, so the ink must lie left of
    // 200 and above 150.
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(200, 150, text);
    EXPECT_GT(InkIn(CRect(200 - size.cx, 150 - size.cy, 200, 150)), 0);
    EXPECT_EQ(0, InkIn(CRect(200, 0, 400, 200)));
    EXPECT_EQ(0, InkIn(CRect(0, 150, 400, 200)));
}

} // namespace
