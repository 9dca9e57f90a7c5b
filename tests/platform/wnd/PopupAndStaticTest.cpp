// Statics that tell their parent of clicks, tip windows that show without taking the focus
// from the window they explain, and message boxes that open over the program.

#include "WndTestSupport.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxWinApp.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StaticCase
{
    DWORD dwStyle;
    bool bNotifyAddedLater;
    bool bDouble;
    std::vector<UINT> codes; // the notifications the parent gets, in order
};

const StaticCase kStaticCases[] = {
    {SS_LEFT | SS_NOTIFY, false, false, {STN_CLICKED}},
    {SS_LEFT | SS_NOTIFY, false, true, {STN_CLICKED, STN_DBLCLK}},
    {SS_LEFT, true, false, {STN_CLICKED}}, // as a link class sets the style after the window is made
    {SS_LEFT, false, false, {}},
    {SS_LEFT, false, true, {}},
};

TEST(PopupAndStaticTest, AStaticThatAsksForItTellsItsParentOfClicksAndDoubleClicks)
{
    constexpr UINT kStaticId = 3053;
    for (const StaticCase& c : kStaticCases) {
        CRecordingWnd parent;
        ASSERT_TRUE(parent.CreateTopLevel());
        CStatic label;
        ASSERT_TRUE(
            label.Create(u"Clear", WS_CHILD | WS_VISIBLE | c.dwStyle, CRect(20, 20, 120, 40), &parent, kStaticId));
        if (c.bNotifyAddedLater)
            label.ModifyStyle(0, SS_NOTIFY);
        PumpFor(20);
        parent.m_seen.clear();

        Click(&label, CPoint(10, 5));
        if (c.bDouble)
            Click(&label, CPoint(10, 5));
        PumpFor(20);

        std::vector<UINT> codes;
        for (const SeenMessage& m : parent.m_seen)
            if (m.nMsg == WM_COMMAND && LOWORD(m.wParam) == kStaticId &&
                reinterpret_cast<HWND>(m.lParam) == label.GetSafeHwnd())
                codes.push_back(HIWORD(m.wParam));
        EXPECT_EQ(codes, c.codes) << std::hex << c.dwStyle << " later " << c.bNotifyAddedLater << " double "
                                  << c.bDouble;
        parent.DestroyWindow();
    }
}

// A popup of a registered class, as tips and drop-downs make them.
class CPopup : public CWnd
{
public:
    BOOL CreatePopup(DWORD dwExStyle, DWORD dwStyle)
    {
        static LPCTSTR lpszClass =
            AfxRegisterWndClass(CS_SAVEBITS, nullptr, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_INFOBK + 1)));
        return CreateEx(dwExStyle, lpszClass, nullptr, dwStyle, 40, 40, 120, 20, nullptr, nullptr);
    }
};

struct PopupCase
{
    DWORD dwExStyle;
    DWORD dwStyle;
    const char* pszKind;
    bool bKeepsFocusAway;
};

const PopupCase kPopupCases[] = {
    {WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WS_POPUP | WS_BORDER, "tip frameless unfocused", true}, // a title tip
    {WS_EX_TOOLWINDOW, WS_POPUP, "tip frameless unfocused", true},
    {0, WS_POPUP | WS_BORDER, "tool frameless", false}, // a drop-down takes the keys
    {0, WS_POPUP | WS_CAPTION | WS_SYSMENU, "window", false},
};

TEST(PopupAndStaticTest, ATipWindowShowsWithoutAFrameAndLeavesTheFocusWhereItWas)
{
    for (const PopupCase& c : kPopupCases) {
        CRecordingWnd owner;
        ASSERT_TRUE(owner.CreateTopLevel());
        ASSERT_TRUE(GiveFocus(&owner));
        CPopup popup;
        ASSERT_TRUE(popup.CreatePopup(c.dwExStyle, c.dwStyle));
        popup.ShowWindow(SW_SHOWNOACTIVATE);
        PumpFor(50);
        EXPECT_TRUE(popup.IsWindowVisible());
        if (c.bKeepsFocusAway)
            EXPECT_EQ(CWnd::GetFocus(), &owner) << std::hex << c.dwExStyle << " " << c.dwStyle;
        EXPECT_EQ(AfxTestWindowKind(&popup), c.pszKind) << std::hex << c.dwExStyle << " " << c.dwStyle;
        popup.DestroyWindow();
        owner.DestroyWindow();
    }
}

// Where the box that is up shows, seen from its own modal loop.
RECT g_boxRect{};
bool g_bBoxSeen = false;

void LookAtTheBox(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD)
{
    CWnd::FromHandle(hWnd)->KillTimer(nIDEvent);
    g_bBoxSeen = PumpUntil([] { return AfxTestModalWindowRect(&g_boxRect); });
    AfxTestCloseModalWindow();
}

TEST(PopupAndStaticTest, AMessageBoxWhileNoWindowIsActiveOpensOverTheMainWindow)
{
    CWinApp app(u"BoxTest");
    CRecordingWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_OVERLAPPED | WS_VISIBLE, 430, 330, 360, 260, nullptr, nullptr));
    app.m_pMainWnd = &main;
    {
        // The user is elsewhere: the window that had the activation is gone.
        CRecordingWnd other;
        ASSERT_TRUE(other.CreateTopLevel());
        ASSERT_TRUE(GiveFocus(&other));
        other.DestroyWindow();
        PumpFor(20);
    }
    CWnd script;
    ASSERT_TRUE(script.CreateEx(0, nullptr, u"script", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    script.SetTimer(1, 10, LookAtTheBox);
    g_bBoxSeen = false;
    EXPECT_EQ(AfxMessageBox(u"An error occurred.", MB_OK | MB_ICONEXCLAMATION), IDOK);
    ASSERT_TRUE(g_bBoxSeen);

    CRect rectMain;
    main.GetWindowRect(&rectMain);
    const CPoint centre = CRect(g_boxRect).CenterPoint();
    EXPECT_TRUE(rectMain.PtInRect(centre)) << centre.x << "," << centre.y;
    script.DestroyWindow();
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

} // namespace
