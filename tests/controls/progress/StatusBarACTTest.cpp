/*
 * Checks a status bar whose panes carry click flags, tooltips and widths fitted to their texts.
 * Apart from the flag table, which needs no window, the tests use a real frame window that creates
 * the bar with a stretch pane and two fitted panes, and that records the commands the bar sends
 * back. Mouse messages go straight to the bar at the middle of a pane, so the layout has to be
 * calculated first. Widths are compared with text measured or drawn separately in the same font.
 */
#include "controls/StatusBarACT.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr UINT kReadoutPane = 9411;
constexpr UINT kScalePane = 9412;

TEST(StatusPaneFlags, StoredFlagsGetTheDefaultClickAndButton)
{
    // Two groups of bits are filled in independently: if the bits in 0x0F00 are all clear, 0x0100
    // is added, and if those in 0xF000 are all clear, 0x1000 is. So 0x0202 keeps its 0x0200 and
    // becomes 0x1202, 0x4002 keeps its 0x4000 and becomes 0x4102, and 0x3207 has both and stays as
    // it is.
    const struct
    {
        DWORD given;
        DWORD stored;
    } cases[] = {
        {0x0000, 0x1100}, {0x0002, 0x1102}, {0x3207, 0x3207}, {0x0202, 0x1202},
        {0x4002, 0x4102}, {0x0001, 0x1101}, {0x0F00, 0x1F00}, {0xF000, 0xF100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStatusBarACT::NormalizePaneFlags(c.given), c.stored) << std::hex << c.given;
}

class CBarHost : public CFrameWnd
{
public:
    CStatusBarACT m_bar;
    std::vector<std::pair<UINT, UINT>> m_commands; // pane id, mouse message

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // Returning -1 from the create handler makes the window's creation fail, so a bar that
        // can't be built stops the test at the ASSERT in SetUp.
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // The order here fixes the indexes used by the tests: 0 is the stretch pane, 1 the readout
        // and 2 the scale.
        static const StatusPaneDesc panes[] = {
            {ID_SEPARATOR, nullptr, 0, nullptr},
            {kReadoutPane, _T("Position"), 0x3207, nullptr},
            {kScalePane, nullptr, 0x0002, nullptr},
        };
        if (!m_bar.Create(this) || !m_bar.SetIndicators(panes, int(std::size(panes))))
            return -1;
        return 0;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The bar reports a click as a command with the pane's ID in the low word and the mouse
        // message in the high word. Other commands go on to the frame.
        if (LOWORD(wParam) == kReadoutPane || LOWORD(wParam) == kScalePane) {
            m_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarHost, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class StatusBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Allocated with new and not deleted here, because a CFrameWnd deletes itself once its
        // window is destroyed. After TearDown the pointer must not be used.
        m_pHost = new CBarHost;
        ASSERT_TRUE(m_pHost->Create(nullptr, _T("host"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 300)));
        m_pHost->ShowWindow(SW_SHOW);
        // Places the bar and its panes, so that GetItemRect gives usable rectangles.
        m_pHost->RecalcLayout();
    }
    void TearDown() override { m_pHost->DestroyWindow(); }

    LPARAM PanePoint(int nIndex)
    {
        CRect rect;
        m_pHost->m_bar.GetItemRect(nIndex, &rect);
        const CPoint middle = rect.CenterPoint();
        return MAKELPARAM(middle.x, middle.y);
    }

    CBarHost* m_pHost = nullptr;
};

TEST_F(StatusBarFixture, ClicksArePassedOnOnlyWhenThePanesFlagsAllowThem)
{
    CStatusBarACT& bar = m_pHost->m_bar;
    EXPECT_EQ(bar.GetPaneFlagsByID(kReadoutPane), 0x3207u);
    EXPECT_EQ(bar.GetPaneFlagsByID(kScalePane), 0x1102u);
    // Pane 0 was given no flags and so has both defaults. Index 9 does not exist and reads as 0,
    // and index 3, one past the last pane, can't be set.
    EXPECT_EQ(bar.GetPaneFlags(0), 0x1100u);
    EXPECT_EQ(bar.GetPaneFlags(9), 0u);
    EXPECT_FALSE(bar.SetPaneFlags(3, 0x0002));

    const UINT messages[] = {WM_LBUTTONDOWN,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                             WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_LBUTTONUP};
    // Of these eighteen messages three reach the host. The readout's 0x3207 lets double clicks of
    // the left and the right button through, while the scale's 0x1102 allows a single left click.
    // The middle button and the button's release are not passed on for either pane.
    for (int nIndex : {0, 1, 2})
        for (UINT message : messages)
            bar.SendMessage(message, 0, PanePoint(nIndex));
    const std::vector<std::pair<UINT, UINT>> expected = {
        {kReadoutPane, WM_LBUTTONDBLCLK}, {kReadoutPane, WM_RBUTTONDBLCLK}, {kScalePane, WM_LBUTTONDOWN}};
    EXPECT_EQ(m_pHost->m_commands, expected);
}

TEST_F(StatusBarFixture, ALineFeedInThePaneTextStartsItsTooltip)
{
    CStatusBarACT& bar = m_pHost->m_bar;
    EXPECT_EQ(bar.GetPaneTooltip(1), CString(u"Position"));
    // The text is split at the first line feed alone: what comes before is shown, and the rest,
    // later line feeds included, becomes the tooltip.
    ASSERT_TRUE(bar.SetPaneText(1, _T("47.5 N\nLatitude\nof the cursor")));
    TCHAR szShown[64] = {};
    bar.SendMessage(SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(szShown));
    EXPECT_EQ(CString(szShown), CString(u"47.5 N"));
    EXPECT_EQ(bar.GetPaneTooltip(1), CString(u"Latitude\nof the cursor"));
    // A text without a line feed leaves the tooltip as it was; clearing it takes an explicit empty
    // tooltip.
    bar.SetPaneText(1, _T("48 N"));
    EXPECT_EQ(bar.GetPaneTooltip(1), CString(u"Latitude\nof the cursor"));
    bar.SetPaneTooltip(1, _T(""));
    EXPECT_EQ(bar.GetPaneTooltip(1), CString());
}

TEST_F(StatusBarFixture, AnAutoSizePaneTakesItsTextsWidth)
{
    CStatusBarACT& bar = m_pHost->m_bar;
    // A short text followed by a long one shows that the width is worked out again with each
    // change.
    for (LPCTSTR text : {_T("1:25000"), _T("1:2500000000000")}) {
        bar.SetPaneText(1, text);
        CClientDC dc(&bar);
        CFont* pFont = bar.GetFont();
        CGdiObject* pOld = pFont ? dc.SelectObject(pFont) : dc.SelectStockObject(ANSI_VAR_FONT);
        CRect measured(0, 0, 0, 0);
        // DT_CALCRECT measures without drawing, and DT_NOPREFIX counts an ampersand as an ordinary
        // character.
        dc.DrawText(text, -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(pOld);
        UINT nID, nStyle;
        int cxWidth;
        bar.GetPaneInfo(1, nID, nStyle, cxWidth);
        EXPECT_EQ(cxWidth, measured.Width());
        EXPECT_EQ(nID, kReadoutPane);
    }
}

// The dark columns of a picture of the bar: where its texts have ink.
struct InkColumns
{
    // Stays -1 when no dark column is found, which the ASSERT_GE checks on first then catch.
    int first = -1;
    int last = -1;
};

InkColumns DarkColumns(CDC& dc, const CRect& area)
{
    InkColumns ink;
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y) {
            const COLORREF c = dc.GetPixel(x, y);
            // A pixel is dark when its three channels add up to less than 330: a grey of 100 gives
            // 300 and counts, a grey of 128 gives 384 and doesn't.
            if (c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110) {
                if (ink.first < 0)
                    ink.first = x;
                ink.last = x;
                // One dark pixel is enough for a column, so the rest of it is skipped.
                break;
            }
        }
    return ink;
}

TEST_F(StatusBarFixture, AFittedPaneShowsItsWholeText)
{
    CStatusBarACT& bar = m_pHost->m_bar;
    const CString text = _T("1 : 7247879 | zoom = 6");
    bar.SetPaneText(1, text);
    // Paints the new text at once, since the pixels are copied from the window below.
    m_pHost->UpdateWindow();
    CRect pane;
    bar.GetItemRect(1, &pane);
    CRect client;
    bar.GetClientRect(&client);
    ASSERT_LE(pane.right, client.right);

    CClientDC dcBar(&bar);
    CDC picture;
    ASSERT_TRUE(picture.CreateCompatibleDC(&dcBar));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dcBar, client.Width(), client.Height()));
    CGdiObject* pOldBitmap = picture.SelectObject(&bitmap);
    picture.BitBlt(0, 0, client.Width(), client.Height(), &dcBar, 0, 0, SRCCOPY);
    const InkColumns shown = DarkColumns(picture, pane);

    // The same text drawn alone in the bar's font, with room to spare.
    picture.FillSolidRect(0, 0, client.Width(), client.Height(), RGB(255, 255, 255));
    CFont* pFont = bar.GetFont();
    CGdiObject* pOldFont = pFont ? picture.SelectObject(pFont) : picture.SelectStockObject(ANSI_VAR_FONT);
    picture.SetBkMode(TRANSPARENT);
    // The starting point doesn't matter, because only the distance between the first and last dark
    // columns is compared.
    picture.TextOut(10, 2, text);
    const InkColumns alone = DarkColumns(picture, CRect(0, 0, client.Width(), client.Height()));
    // The old objects go back in because the bitmap is declared after the DC and so is destroyed
    // first, and it must not be deleted while still selected.
    picture.SelectObject(pOldFont);
    picture.SelectObject(pOldBitmap);

    ASSERT_GE(shown.first, pane.left);
    ASSERT_GE(alone.first, 0);
    EXPECT_EQ(shown.last - shown.first, alone.last - alone.first) << "the pane cuts its text off";
    // The ink also has to end short of the pane's right edge, which a text that just touches the
    // border would not do.
    EXPECT_LT(shown.last, pane.right - 1);
}

// Panes keep their texts' widths whatever the frame's width: the stretch pane takes what
// room is left, none when there is none, and the frame never grows to make room.
TEST_F(StatusBarFixture, TheStretchPaneGivesWayAndPanesNeverWidenTheFrame)
{
    CStatusBarACT& bar = m_pHost->m_bar;
    const struct
    {
        int cxFrame;
        LPCTSTR readout;
        LPCTSTR scale;
        bool fits;
    } cases[] = {
        {700, _T("N 47 30.000 E 008 15.000"), _T("1 : 25000"), true},
        {420, _T("N 47 30.000 E 008 15.000"), _T("1 : 7247879 | zoom = 6"), true},
        {260, _T("N 47 30.000 E 008 15.000 WGS 1984 Lat/Lon Degrees"), _T("1 : 7247879 | zoom = 6"), false},
    };
    // The widest case sets the margin and the 420 case has to match it. In the 260 case the last
    // pane runs past the client area, so there is no margin to compare.
    int nRightMargin = -1;
    for (const auto& c : cases) {
        m_pHost->SetWindowPos(nullptr, 0, 0, c.cxFrame, 300, SWP_NOZORDER | SWP_NOMOVE);
        bar.SetWindowText(_T("Click or drag to begin drawing a new track."));
        bar.SetPaneText(1, c.readout);
        bar.SetPaneText(2, c.scale);
        m_pHost->RecalcLayout();
        CRect frame;
        m_pHost->GetWindowRect(&frame);
        EXPECT_EQ(frame.Width(), c.cxFrame);
        CRect client;
        bar.GetClientRect(&client);

        CRect panes[3];
        for (int i = 0; i < 3; ++i)
            bar.GetItemRect(i, &panes[i]);
        UINT nID, nStyle;
        int cxReadout, cxScale;
        bar.GetPaneInfo(1, nID, nStyle, cxReadout);
        bar.GetPaneInfo(2, nID, nStyle, cxScale);
        // GetPaneInfo gives the text's width and GetItemRect the whole pane. The difference is the
        // border, which must be positive and the same for both fitted panes.
        EXPECT_GT(panes[1].Width(), cxReadout) << c.cxFrame;
        EXPECT_EQ(panes[2].Width() - cxScale, panes[1].Width() - cxReadout) << c.cxFrame;
        EXPECT_LT(panes[0].right, panes[1].left) << c.cxFrame;
        EXPECT_LT(panes[1].right, panes[2].left) << c.cxFrame;
        EXPECT_EQ(panes[2].right <= client.right, c.fits) << c.cxFrame;
        // The stretch pane takes the room left: the last pane keeps its place at the right.
        if (c.fits && nRightMargin < 0)
            nRightMargin = client.right - panes[2].right;
        else if (c.fits)
            EXPECT_EQ(client.right - panes[2].right, nRightMargin) << c.cxFrame;
    }
}

} // namespace
