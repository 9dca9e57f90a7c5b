/*
 * Checks that a window's paint handler, its client DCs and a GDI+ graphics all work on one picture
 * of the client area, and which operations make the window paint again. PaintedWnd counts its
 * paints and erases; tests compare the counts around an operation and read pixels through a client
 * DC. The WindowDC fixture shows the window and pumps messages until the first paint, so its tests
 * start from finished contents. The tests outside the fixture need what it hides: a window that
 * has not painted yet, and the screen.
 */
#include "afx/afxwin.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kFace = RGB(0, 128, 255);
constexpr COLORREF kMark = RGB(255, 0, 0);

// Paints its client area in kFace with a kMark square at the top left. A drag with the left
// button shows a rubber band, drawn by inverting through client DCs.
class PaintedWnd : public CWnd
{
public:
    int paints = 0;
    int erases = 0;
    // Taken from the paint structure in OnPaint; it would be TRUE if the erase handler had left
    // the background to the painter.
    BOOL eraseWasAsked = FALSE;
    // The paint handler also draws through a client DC and a graphics of its own, in
    // between its paint DC's drawing.
    bool layered = false;

protected:
    // Inverting makes this its own undo: the first call shows m_band and the next removes it,
    // provided m_band has not changed and nothing repainted in between. The null brush keeps the
    // interior out of it; with a filling brush the whole rectangle would be inverted.
    void DrawBand()
    {
        CClientDC dc(this);
        dc.SetROP2(R2_NOT);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&m_band);
    }
    afx_msg void OnLButtonDown(UINT, CPoint point)
    {
        m_anchor = point;
        m_band = CRect(point, point);
        m_dragging = true;
        // Whatever the empty starting band draws is undone by the first DrawBand in OnMouseMove,
        // so the calls stay paired from the start.
        DrawBand();
    }
    afx_msg void OnMouseMove(UINT, CPoint point)
    {
        if (!m_dragging)
            return;
        // The old band must be removed before m_band is overwritten, since its position is not
        // kept anywhere else.
        DrawBand();
        m_band = CRect(m_anchor, point);
        // Dragging up or left gives swapped edges: anchor (20, 15) and point (4, 4) become the
        // rectangle from (4, 4) to (20, 15).
        m_band.NormalizeRect();
        DrawBand();
    }
    afx_msg void OnLButtonUp(UINT, CPoint)
    {
        // Takes away the band that is still showing. A button release without a drag must not
        // draw, as that would leave an inverted rectangle behind.
        if (m_dragging)
            DrawBand();
        m_dragging = false;
    }
    afx_msg void OnPaint()
    {
        // Constructing the paint DC begins the painting and sends the erase message, so erases
        // goes up before paints, and fErase already reflects the handler's answer.
        CPaintDC dc(this);
        ++paints;
        eraseWasAsked = dc.m_ps.fErase;
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, kFace);
        dc.FillSolidRect(0, 0, 5, 5, kMark);
        if (!layered)
            return;
        {
            CClientDC inner(this);
            inner.FillSolidRect(10, 0, 5, 5, kMark);
        }
        dc.FillSolidRect(20, 0, 5, 5, kMark);
        {
            // Both drawing interfaces take turns on one HDC, and the order decides the picture:
            // blue x 30 to 34, then red over rows 3 and 4, then blue again over x 33 and 34. So
            // (31, 3) ends red and (33, 3) blue.
            Gdiplus::Graphics graphics(dc.m_hDC);
            Gdiplus::SolidBrush blue{Gdiplus::Color(0xFF0000FFu)};
            graphics.FillRectangle(&blue, 30, 0, 5, 5);
            dc.FillSolidRect(30, 3, 5, 2, kMark);
            graphics.FillRectangle(&blue, 33, 0, 2, 5);
        }
    }
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        ++erases;
        // A nonzero answer claims the background is erased although nothing was drawn; OnPaint
        // fills the whole client area itself.
        return pDC != nullptr;
    }
    DECLARE_MESSAGE_MAP()

private:
    CPoint m_anchor;
    CRect m_band;
    bool m_dragging = false;
};

BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

constexpr COLORREF kInvertedFace = RGB(255, 127, 0);

class WindowDC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("painted"), 0, 0, 0, 40, 30, nullptr, nullptr));
        wnd.ShowWindow(SW_SHOW);
        PumpUntilPaintedAfter(0);
    }
    // Until the window is on the screen only grabbing it paints it.
    void PumpUntilPaintedAfter(int paints)
    {
        // AfxPumpMessage waits for a message, so the timer keeps supplying them and the limit of
        // 400 stops the loop if no paint comes. Running out is not reported here; callers check
        // paints afterwards.
        wnd.SetTimer(1, 5, nullptr);
        for (int i = 0; i < 400 && wnd.paints <= paints; ++i)
            AfxPumpMessage();
        wnd.KillTimer(1);
    }
    // Handles a fixed number of messages, timer ticks included, so that pending or unwanted paints
    // get their chance to happen before a test looks.
    void Pump(int nMessages)
    {
        wnd.SetTimer(1, 5, nullptr);
        for (int i = 0; i < nMessages; ++i)
            AfxPumpMessage();
        wnd.KillTimer(1);
    }
    void TearDown() override { wnd.DestroyWindow(); }
    PaintedWnd wnd;
};

TEST_F(WindowDC, ClientDCSeesWhatThePaintHandlerDrew)
{
    ASSERT_GT(wnd.paints, 0);
    CClientDC dc(&wnd);
    EXPECT_GT(wnd.erases, 0);
    EXPECT_FALSE(wnd.eraseWasAsked); // the erase handler answered
    EXPECT_EQ(kMark, dc.GetPixel(1, 1));
    EXPECT_EQ(kFace, dc.GetPixel(20, 20));
}

TEST_F(WindowDC, ClientDrawingStaysUntilTheWindowPaintsAgain)
{
    {
        CClientDC dc(&wnd);
        dc.SetROP2(R2_NOT);
        dc.MoveTo(10, 10);
        dc.LineTo(30, 10);
    }
    {
        // Rubber-band style: a second client DC sees the first one's line and removes it.
        CClientDC dc(&wnd);
        EXPECT_EQ(RGB(255, 127, 0), dc.GetPixel(15, 10));
        dc.SetROP2(R2_NOT);
        dc.MoveTo(10, 10);
        dc.LineTo(30, 10);
        EXPECT_EQ(kFace, dc.GetPixel(15, 10));
        // A colour the paint handler does not use, left behind on purpose: only a new paint can
        // turn (21, 21) back into kFace.
        dc.FillSolidRect(20, 20, 4, 4, RGB(9, 9, 9));
    }
    // What the canvas shows reaches the screen before the window is invalidated.
    Pump(10);
    const int paintsBefore = wnd.paints;
    wnd.Invalidate();
    PumpUntilPaintedAfter(paintsBefore);
    ASSERT_GT(wnd.paints, paintsBefore);
    CClientDC dc(&wnd);
    EXPECT_EQ(kFace, dc.GetPixel(21, 21));
}

TEST_F(WindowDC, ARubberBandDraggedOverTheWindowLeavesItsPaintingAlone)
{
    Pump(5);
    const int paintsBefore = wnd.paints;
    // SendMessage runs the handler before it returns, so the band is in place without real mouse
    // input.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    for (const CPoint point : {CPoint(12, 9), CPoint(20, 15), CPoint(30, 25)}) {
        wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        Pump(3);
    }
    {
        // The band from (4, 4) to (30, 25) shows inverted; the earlier ones are gone.
        CClientDC dc(&wnd);
        // The right and bottom edges are exclusive, so the band's last column is x 29 and its last
        // row y 24, while x 30 stays untouched.
        EXPECT_EQ(kInvertedFace, dc.GetPixel(4, 15));
        EXPECT_EQ(kInvertedFace, dc.GetPixel(29, 15));
        EXPECT_EQ(kInvertedFace, dc.GetPixel(15, 24));
        EXPECT_EQ(kFace, dc.GetPixel(15, 15));
        EXPECT_EQ(kFace, dc.GetPixel(19, 10)); // the corner of the band before
        EXPECT_EQ(kFace, dc.GetPixel(30, 15));
    }
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 25));
    Pump(3);
    // With no paint in between, the restored pixels below can only come from DrawBand inverting
    // them back.
    EXPECT_EQ(paintsBefore, wnd.paints);
    CClientDC dc(&wnd);
    EXPECT_EQ(kFace, dc.GetPixel(4, 15));
    EXPECT_EQ(kFace, dc.GetPixel(15, 24));
    EXPECT_EQ(kMark, dc.GetPixel(1, 1));
}

TEST_F(WindowDC, ABlitFromTheWindowCopiesWhatItLastPaintedWithoutPaintingAgain)
{
    Pump(5);
    const int paintsBefore = wnd.paints;
    CClientDC window(&wnd);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&window));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&window, 40, 30));
    CBitmap* old = memory.SelectObject(&bitmap);
    ASSERT_TRUE(memory.BitBlt(0, 0, 40, 30, &window, 0, 0, SRCCOPY));
    EXPECT_EQ(kMark, memory.GetPixel(1, 1));
    EXPECT_EQ(kFace, memory.GetPixel(20, 20));
    // bitmap is destroyed before memory, so it has to be selected out first.
    memory.SelectObject(old);
    EXPECT_EQ(paintsBefore, wnd.paints);
}

TEST_F(WindowDC, AWindowRedrawnForItsFontShowsItselfAgainOverClientDrawing)
{
    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(20, 20, 4, 4, RGB(9, 9, 9));
    }
    Pump(10);
    const int paintsBefore = wnd.paints;
    LOGFONT lf{};
    lf.lfHeight = -12;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    // TRUE asks for a redraw, which should cover the grey patch. The window goes on using the
    // font, so it is detached at the end, before the local font is destroyed.
    wnd.SetFont(&font, TRUE);
    PumpUntilPaintedAfter(paintsBefore);
    EXPECT_GT(wnd.paints, paintsBefore);
    {
        CClientDC dc(&wnd);
        EXPECT_EQ(kFace, dc.GetPixel(21, 21));
    }
    wnd.SetFont(nullptr, FALSE);
}

TEST_F(WindowDC, APaintHandlerDrawsThroughSeveralContextsInTurn)
{
    wnd.layered = true;
    const int paintsBefore = wnd.paints;
    wnd.Invalidate();
    PumpUntilPaintedAfter(paintsBefore);
    ASSERT_GT(wnd.paints, paintsBefore);
    CClientDC dc(&wnd);
    EXPECT_EQ(kMark, dc.GetPixel(11, 1));
    EXPECT_EQ(kMark, dc.GetPixel(21, 1));
    EXPECT_EQ(kFace, dc.GetPixel(26, 1));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(31, 1));
    EXPECT_EQ(kMark, dc.GetPixel(31, 3));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(33, 3));
    EXPECT_EQ(kFace, dc.GetPixel(31, 6));
    wnd.layered = false;
}

TEST_F(WindowDC, ClientDCsOpenTogetherDrawInTurn)
{
    // Both DCs stay open together. The last fill through first comes after second was created, yet
    // second must see it, so neither may work on a private copy.
    CClientDC first(&wnd);
    first.FillSolidRect(10, 10, 4, 4, kMark);
    CClientDC second(&wnd);
    second.FillSolidRect(20, 10, 4, 4, kMark);
    first.FillSolidRect(30, 10, 4, 4, kMark);
    EXPECT_EQ(kMark, second.GetPixel(11, 11));
    EXPECT_EQ(kMark, first.GetPixel(21, 11));
    EXPECT_EQ(kMark, second.GetPixel(31, 11));
}

TEST_F(WindowDC, PaintDCOutsidePaintingDrawsNothing)
{
    CPaintDC dc(&wnd);
    // Nothing was invalidated, so the update region is empty and clips away the fill that follows.
    EXPECT_TRUE(IsRectEmpty(&dc.m_ps.rcPaint));
    dc.FillSolidRect(0, 0, 40, 30, RGB(1, 1, 1));
    CClientDC check(&wnd);
    EXPECT_EQ(kFace, check.GetPixel(20, 20));
}

TEST_F(WindowDC, TheWindowFontIsSelectedIntoItsDC)
{
    EXPECT_EQ(nullptr, wnd.GetFont());
    {
        // Without a font of its own the window's DC writes in what the window shows, not in
        // the bold system font of a bare context.
        CClientDC plain(&wnd);
        TEXTMETRIC tm{};
        plain.GetTextMetrics(&tm);
        EXPECT_EQ(FW_NORMAL, tm.tmWeight);
        CDC bare;
        ASSERT_TRUE(bare.CreateCompatibleDC(&plain));
        bare.GetTextMetrics(&tm);
        EXPECT_EQ(FW_BOLD, tm.tmWeight);
    }
    LOGFONT lf{};
    // A negative height asks for the character height without internal leading, so the full
    // tmHeight is at least 30.
    lf.lfHeight = -30;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    wnd.SetFont(&font, FALSE);
    EXPECT_EQ(&font, wnd.GetFont());
    CDC* pDC = wnd.GetDC();
    ASSERT_NE(nullptr, pDC);
    // Handles are compared rather than CFont pointers, because GetCurrentFont may return a
    // temporary wrapper for the same font.
    EXPECT_EQ(font.m_hObject, pDC->GetCurrentFont()->m_hObject);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    EXPECT_GE(tm.tmHeight, 30);
    EXPECT_EQ(1, wnd.ReleaseDC(pDC));
    wnd.SetFont(nullptr, FALSE);
}

// A window that has not painted yet is painted into a picture for a client DC that draws
// on it or reads it; one that only answers metrics must not cost that paint.
TEST(ClientDC, OnlyDrawingOrReadingPaintsTheWindowItsPicture)
{
    PaintedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, _T("painted"), 0, 0, 0, 40, 30, nullptr, nullptr));
    wnd.ShowWindow(SW_SHOW);
    // No message has been pumped since ShowWindow, so the paint is still pending.
    ASSERT_EQ(0, wnd.paints);
    {
        CClientDC dc(&wnd);
        EXPECT_GT(dc.GetDeviceCaps(LOGPIXELSY), 0);
        EXPECT_GT(dc.GetTextExtent(CString(_T("metrics"))).cx, 0);
    }
    EXPECT_EQ(0, wnd.paints);
    {
        CClientDC dc(&wnd);
        EXPECT_EQ(kMark, dc.GetPixel(1, 1));
    }
    EXPECT_EQ(1, wnd.paints);
    wnd.DestroyWindow();
}

TEST(ScreenDC, NullWindowGivesTheScreen)
{
    CClientDC screen(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.GetDeviceCaps(HORZRES));
    EXPECT_EQ(CLR_INVALID, screen.GetPixel(0, 0));
}

} // namespace
