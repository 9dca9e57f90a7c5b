/*
 * Tests the fonts, colours and icon of CXColorStatic on a real child window. Font tests read back
 * the LOGFONT of the font the control reports, while the painting test redraws the window and
 * counts pixels of an exact colour. The fixture puts four wide letters in the control so that the
 * text leaves enough pixels to find.
 */
#include "controls/XColorStatic.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kPromptId = 1031;

LOGFONT LogFontOf(CFont& font)
{
    LOGFONT lf{};
    font.GetLogFont(&lf);
    return lf;
}

// Copies the client area into a 32-bit bitmap and counts there, so one redraw serves all the pixel
// reads.
int PixelsOf(CWnd& wnd, COLORREF cr)
{
    // RDW_UPDATENOW paints before the call returns; otherwise the copy could show the state before
    // the last setter.
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    CRect rc;
    wnd.GetClientRect(&rc);
    CClientDC screen(&wnd);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(rc.Width(), rc.Height(), 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &screen, 0, 0, SRCCOPY);
    int n = 0;
    for (int y = 0; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x)
            n += dc.GetPixel(x, y) == cr;
    dc.SelectObject(pOld);
    return n;
}

class ColourStatic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(TakeOver(prompt, _T("Static"), _T("WWWW"), SS_LEFT, CRect(10, 10, 150, 50), &parent, kPromptId));
    }

    CFieldsParent parent;
    CXColorStatic prompt;
};

TEST_F(ColourStatic, AStaticWithoutAFontTakesTheStockGuiFont)
{
    CFont gui;
    gui.Attach(::GetStockObject(DEFAULT_GUI_FONT));
    const LOGFONT expected = LogFontOf(gui);
    // The stock font belongs to the system, so it is detached before the CFont destructor can
    // delete it.
    gui.Detach();
    const LOGFONT lf = LogFontOf(prompt.GetTextFont());
    EXPECT_EQ(CString(lf.lfFaceName), CString(expected.lfFaceName));
    EXPECT_EQ(lf.lfHeight, expected.lfHeight);
}

TEST_F(ColourStatic, TheBoldFlagDecidesTheWeightOfEveryLaterFont)
{
    LOGFONT thin{};
    thin.lfHeight = -20;
    thin.lfWeight = FW_THIN;
    // Six characters: the five letters and the terminating null.
    std::copy_n(_T("Serif"), 6, thin.lfFaceName);

    prompt.SetBold(TRUE);
    EXPECT_EQ(LogFontOf(prompt.GetTextFont()).lfWeight, FW_BOLD);
    // The font asks for FW_THIN, but the bold flag set before wins. Its height of -20 is kept.
    prompt.SetFont(&thin);
    EXPECT_EQ(LogFontOf(prompt.GetTextFont()).lfWeight, FW_BOLD);
    EXPECT_EQ(LogFontOf(prompt.GetTextFont()).lfHeight, -20);
    prompt.SetBold(FALSE);
    // Clearing the flag gives FW_NORMAL, not the FW_THIN that the font asked for.
    EXPECT_EQ(LogFontOf(prompt.GetTextFont()).lfWeight, FW_NORMAL);

    // Bold starts again from the window's own font, not from the face set before.
    prompt.SetFont(_T("Serif"), 30);
    EXPECT_EQ(CString(LogFontOf(prompt.GetTextFont()).lfFaceName), CString(_T("Serif")));
    prompt.SetBold(TRUE);
    CFont gui;
    gui.Attach(::GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(CString(LogFontOf(prompt.GetTextFont()).lfFaceName), CString(LogFontOf(gui).lfFaceName));
    gui.Detach();
}

TEST_F(ColourStatic, PaintsItsTextOrInItsPlaceAnIcon)
{
    const COLORREF crText = RGB(255, 0, 0);
    const COLORREF crBack = RGB(10, 200, 30);
    prompt.SetTextColor(crText, FALSE);
    prompt.SetBackgroundColor(crBack, TRUE);
    // How many pixels the letters fill depends on the font, so the test asks for some and not for
    // a fixed number.
    EXPECT_GT(PixelsOf(prompt, crText), 0);
    EXPECT_GT(PixelsOf(prompt, crBack), 0);

    prompt.SetIcon(::LoadIcon(nullptr, IDI_INFORMATION));
    // The icon replaces the text but not the background. Setting a null icon brings the text back.
    EXPECT_EQ(PixelsOf(prompt, crText), 0);
    EXPECT_GT(PixelsOf(prompt, crBack), 0);
    prompt.SetIcon(nullptr);
    EXPECT_GT(PixelsOf(prompt, crText), 0);
}

} // namespace
