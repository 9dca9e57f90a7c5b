#include "afx/AfxConv.h"
#include "controls/HyperLink.h"
#include "controls/Label.h"
#include "controls/fields/FieldsTestSupport.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <vector>

namespace {

constexpr UINT kLinkId = 1306;
constexpr UINT kLabelId = 1307;

// What the window shows now, painted for the copy: the pixels of one colour and their bounds.
struct LinkShown
{
    int count = 0;
    CRect bounds{10000, 10000, -1, -1};
};

LinkShown LinkPixelsOf(CWnd& wnd, COLORREF cr)
{
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect rc;
    wnd.GetClientRect(&rc);
    CClientDC screen(&wnd);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(rc.Width(), rc.Height(), 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &screen, 0, 0, SRCCOPY);
    LinkShown shown;
    for (int y = 0; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x)
            if (dc.GetPixel(x, y) == cr) {
                ++shown.count;
                shown.bounds.left = std::min<LONG>(shown.bounds.left, x);
                shown.bounds.top = std::min<LONG>(shown.bounds.top, y);
                shown.bounds.right = std::max<LONG>(shown.bounds.right, x + 1);
                shown.bounds.bottom = std::max<LONG>(shown.bounds.bottom, y + 1);
            }
    dc.SelectObject(pOld);
    return shown;
}

class LinkLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        record = &FieldsRecorded();
        ASSERT_TRUE(parent.Make());
    }

    FieldsRecord* record = nullptr;
    CFieldsParent parent;
};

TEST_F(LinkLabels, AHelpLinkOpensItsPageAsALink)
{
    struct Case
    {
        LPCTSTR address;
        LPCTSTR page;
    };
    const Case cases[] = {
        {_T("type.asp"), _T("type.asp?type=link")},
        {_T("text-labels.asp?from=edit"), _T("text-labels.asp?from=edit")},
        {_T("cmd-edit-waypoint.asp#symbols"), _T("cmd-edit-waypoint.asp#symbols?type=link")},
    };
    CHyperLink link;
    ASSERT_TRUE(TakeOver(link, _T("Static"), _T(""), SS_LEFT, CRect(10, 10, 200, 30), &parent, kLinkId));
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.address)));
        record->urls.clear();
        link.FlagVisited(FALSE);
        link.SetLink(_T("&Type:"), _T("tip"), c.address);
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(kLinkId, STN_CLICKED), reinterpret_cast<LPARAM>(link.m_hWnd));
        EXPECT_EQ(record->urls, std::vector<CString>{g_pApp->GetHelpPageAddress(c.page)});
        EXPECT_TRUE(link.IsVisited());
    }
}

TEST_F(LinkLabels, ALinkIsDrawnInTheVisitedColourOnceUsedAndAnEmptyOneDoesNothing)
{
    CHyperLink link;
    ASSERT_TRUE(TakeOver(link, _T("Static"), _T(""), SS_LEFT, CRect(10, 10, 200, 30), &parent, kLinkId));
    link.SetLink(_T("MMMMMMMM"), _T("Types are THE essential feature in Halvistor."), CString());
    EXPECT_EQ(link.GetToolTipText(), CString(_T("Types are THE essential feature in Quorvel.")));
    const COLORREF crLink = RGB(0, 72, 127);
    const COLORREF crVisited = RGB(85, 26, 139);
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kLinkId, STN_CLICKED), reinterpret_cast<LPARAM>(link.m_hWnd));
    EXPECT_TRUE(record->urls.empty());
    EXPECT_GT(LinkPixelsOf(link, crLink).count, 0);
    EXPECT_EQ(LinkPixelsOf(link, crVisited).count, 0);

    link.SetLink(_T("MMMMMMMM"), CString(), _T("type.asp"));
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kLinkId, STN_CLICKED), reinterpret_cast<LPARAM>(link.m_hWnd));
    EXPECT_GT(LinkPixelsOf(link, crVisited).count, 0);
    EXPECT_EQ(LinkPixelsOf(link, crLink).count, 0);
}

TEST_F(LinkLabels, AnUnderlinedLinkDrawsItsLine)
{
    CHyperLink link;
    ASSERT_TRUE(TakeOver(link, _T("Static"), _T(""), SS_LEFT, CRect(10, 10, 200, 30), &parent, kLinkId));
    link.SetLink(_T("MMMMMMMM"), CString(), _T("type.asp"));
    const LinkShown plain = LinkPixelsOf(link, RGB(0, 72, 127));
    link.EnableUnderline(TRUE);
    const LinkShown underlined = LinkPixelsOf(link, RGB(0, 72, 127));
    EXPECT_GT(underlined.count, plain.count);
    EXPECT_GT(underlined.bounds.bottom, plain.bounds.bottom - 1);
}

TEST_F(LinkLabels, OpenErrorsSayWhatWentWrong)
{
    struct Case
    {
        int code;
        LPCTSTR text;
    };
    const Case cases[] = {
        {2, _T("The specified file was not found.")},
        {26, _T("A sharing violation occurred. ")},
        {31, _T("There is no application associated\r\nwith the given filename extension.")},
        {99, _T("Unknown Error (99) occurred.")},
    };
    for (const Case& c : cases) {
        record->boxes.clear();
        CHyperLink::ShowOpenError(c.code);
        EXPECT_EQ(record->boxes, std::vector<CString>{CString(_T("Unable to open hyperlink:\r\n\r\n")) + c.text});
    }
}

TEST_F(LinkLabels, TheDefaultValueOfAKeyIsRead)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, _T("Software\\Solvantric\\LinkTest\\Open"), 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    const CString strValue = _T("viewer \"%1\"");
    ::RegSetValueEx(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.GetString()),
                    static_cast<DWORD>((strValue.GetLength() + 1) * sizeof(TCHAR)));
    ::RegCloseKey(hKey);
    TCHAR szValue[260] = {};
    EXPECT_EQ(ReadRegistryDefaultValue(HKEY_CURRENT_USER, _T("Software\\Solvantric\\LinkTest\\Open"), szValue),
              ERROR_SUCCESS);
    EXPECT_EQ(CString(szValue), strValue);
    EXPECT_NE(ReadRegistryDefaultValue(HKEY_CURRENT_USER, _T("Software\\Solvantric\\LinkTest\\Missing"), szValue),
              ERROR_SUCCESS);
}

class Labels : public LinkLabels
{
protected:
    void Make(DWORD dwStyle, const CRect& rect = CRect(10, 10, 210, 70))
    {
        ASSERT_TRUE(TakeOver(label, _T("Static"), _T("window text"), dwStyle, rect, &parent, kLabelId));
    }
    CLabel label;
};

TEST_F(Labels, PaintsOnlyItsCaptionAndOnlyOnceItHasAWindow)
{
    CLabel early;
    early.SetCaption(_T("too early"));
    EXPECT_TRUE(early.GetCaption().IsEmpty());

    Make(SS_LEFT);
    label.SetForeground(RGB(200, 0, 0));
    EXPECT_EQ(LinkPixelsOf(label, RGB(200, 0, 0)).count, 0) << "the window text is not painted";
    label.SetCaption(_T("MMMM"));
    EXPECT_GT(LinkPixelsOf(label, RGB(200, 0, 0)).count, 0);
}

TEST_F(Labels, CentresOneLineBothWaysAndSeveralOnlyAcross)
{
    Make(SS_LEFT | SS_CENTERIMAGE, CRect(10, 10, 210, 110));
    label.SetForeground(RGB(0, 0, 200)).MakeBold(TRUE);
    label.SetCaption(_T("MMMM"));
    const CRect one = LinkPixelsOf(label, RGB(0, 0, 200)).bounds;
    label.SetCaption(_T("MMMM\r\nMMMM"));
    const CRect two = LinkPixelsOf(label, RGB(0, 0, 200)).bounds;
    EXPECT_NEAR((one.left + one.right) / 2, 100, 3);
    EXPECT_NEAR((one.top + one.bottom) / 2, 50, 4);
    EXPECT_NEAR((two.left + two.right) / 2, 100, 3);
    EXPECT_LT(two.top, 20) << "two lines start at the top";
}

TEST_F(Labels, BlinkingTextAlternatesWithBlackWithoutABackground)
{
    Make(SS_LEFT);
    label.SetForeground(RGB(0, 160, 0)).SetCaption(_T("MMMM"));
    label.BlinkText(TRUE);
    EXPECT_EQ(LinkPixelsOf(label, RGB(0, 160, 0)).count, 0);
    const int nBlack = LinkPixelsOf(label, RGB(0, 0, 0)).count;
    EXPECT_GT(nBlack, 0);
    for (int i = 0; i < 3; ++i) {
        label.SendMessage(WM_TIMER, 1);
        EXPECT_EQ(label.GetBlinkPhase(), i % 2 == 0);
        EXPECT_EQ(LinkPixelsOf(label, RGB(0, 160, 0)).count > 0, i % 2 == 0);
    }
    label.BlinkText(FALSE);
    EXPECT_GT(LinkPixelsOf(label, RGB(0, 160, 0)).count, 0);
}

TEST_F(Labels, AGradientUsesAtMostOneBandPerPixel)
{
    struct Case
    {
        int width;
        int bands;
        int bandWidth;
    };
    const Case cases[] = {{50, 50, 1}, {300, 100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(c.width, 4, 1, 32, nullptr);
        CBitmap* pOld = dc.SelectObject(&bitmap);
        CLabel::FillGradient(&dc, CRect(0, 0, c.width, 4), RGB(0, 0, 0), RGB(200, 100, 250), 100);
        std::vector<COLORREF> columns;
        for (int x = 0; x < c.width; ++x)
            columns.push_back(dc.GetPixel(x, 1));
        dc.SelectObject(pOld);
        EXPECT_EQ(std::set<COLORREF>(columns.begin(), columns.end()).size(), static_cast<size_t>(c.bands));
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(columns[x], columns[(x / c.bandWidth) * c.bandWidth]) << x;
        EXPECT_EQ(columns.front(), RGB(0, 0, 0));
    }
}

TEST_F(Labels, FontSettersChangeTheDescription)
{
    Make(SS_LEFT);
    label.SetFace(CString(_T("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd")));
    EXPECT_EQ(CString(label.GetLogFont().lfFaceName), CString(_T("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")));
    label.MakeBold(TRUE).MakeItalic(TRUE).SetAngle(90);
    EXPECT_EQ(label.GetLogFont().lfWeight, FW_BOLD);
    EXPECT_TRUE(label.GetLogFont().lfItalic);
    EXPECT_EQ(label.GetLogFont().lfEscapement, 900);
    label.MakeBold(FALSE);
    EXPECT_EQ(label.GetLogFont().lfWeight, FW_NORMAL);
}

TEST_F(Labels, AClickNotifiesTheParentOrOpensItsTargetAsALink)
{
    Make(SS_LEFT);
    CRect window;
    label.GetWindowRect(&window);
    label.EnableOpenOnClick(TRUE, TRUE);
    EXPECT_TRUE(label.GetStyle() & SS_NOTIFY);
    // The static under the label reports the click as well (STN_CLICKED): the label's own
    // notice is the one WM_NOTIFY.
    auto notices = [&] {
        return std::count_if(parent.m_messages.begin(), parent.m_messages.end(),
                             [](const auto& m) { return m.message == static_cast<UINT>(WM_NOTIFY); });
    };
    ClickAt(window.left + 5, window.top + 5);
    ASSERT_FALSE(parent.m_messages.empty());
    EXPECT_EQ(parent.m_messages[0].message, static_cast<UINT>(WM_NOTIFY));
    EXPECT_EQ(notices(), 1);
    EXPECT_TRUE(record->urls.empty());

    parent.m_messages.clear();
    label.EnableOpenOnClick(TRUE, FALSE).SetClickTarget(_T("https://www.openstreetmap.org/about"));
    // Far enough from the last click not to make a double click.
    ClickAt(window.left + 60, window.top + 5);
    EXPECT_EQ(notices(), 0);
    EXPECT_EQ(record->serviceDialogs, 0);
    EXPECT_EQ(record->urls, std::vector<CString>{CString(_T("https://www.openstreetmap.org/about"))});

    record->urls.clear();
    label.EnableOpenOnClick(FALSE);
    EXPECT_FALSE(label.GetStyle() & SS_NOTIFY);
    ClickAt(window.left + 120, window.top + 5);
    EXPECT_TRUE(record->urls.empty());
}

} // namespace
