/*
 * Exercises the Print Map bar through the shared application: when it is shown, hidden or made
 * again, what it stores, and what it posts to the main window. CMainRecorder takes the main
 * window's place and keeps the posted messages 0x8001 and 0x8002, which arrive once
 * AfxTestProcessEvents has run the queue. The fixture supplies a single known printer and clears
 * the stored settings. OpenBar writes the reset setting before showing the bar, so a test must
 * store its own settings before calling it.
 */
#include "ServicesTestApp.h"
#include "afx/AfxPrinter.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "shell/DlgPrintMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Posted = std::pair<UINT, WPARAM>;

// Stands for the main frame: keeps the view updates and commands posted to it.
class CMainRecorder : public CWnd
{
public:
    // The window is created at once, so that there is a handle to post to as soon as the
    // application points here.
    CMainRecorder() { CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    // Destroyed here, while the object is still a CMainRecorder and its members exist.
    ~CMainRecorder() override { DestroyWindow(); }
    std::vector<Posted> posted;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only these two messages are kept, since the tests compare the whole list and ordinary
        // window messages would upset it.
        if (message == 0x8001 || message == 0x8002)
            posted.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

AfxPrinterInfo Printer(short nOrientation)
{
    AfxPrinterInfo printer;
    printer.strName = _T("Bar Printer");
    printer.strDriver = _T("TEST");
    printer.strPort = _T("test:");
    printer.nOrientation = nOrientation;
    return printer;
}

// The bar must have a control nId, as the pointer is used without a check.
bool Checked(CWnd& bar, int nId)
{
    return bar.GetDlgItem(nId)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

class PrintMapBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxSetPrinters({Printer(DMORIENT_PORTRAIT)});
        app = &ServicesApp();
        app->m_pMainWnd = &main;
        // Writing a null string deletes the key, so each test starts from the defaults and from no
        // remembered position.
        for (const auto& [section, key] : {std::pair{_T("Toolbar"), _T("Print")},
                                           {_T("Print"), _T("Reset")},
                                           {_T("Print"), _T("Scale")},
                                           {_T("Toolbar"), _T("PrintExport-x")},
                                           {_T("Toolbar"), _T("PrintExport-y")}})
            app->WriteProfileString(section, key, nullptr);
    }
    void TearDown() override
    {
        // The bar is dealt with while the main window and the printer are still in place. The main
        // window pointer is then cleared because main goes away with the fixture.
        CloseBar();
        app->m_pMainWnd = nullptr;
        AfxResetPrinters();
    }
    // The bar is made again for every test, so none sees another's settings.
    void CloseBar()
    {
        app->WriteProfileInt(_T("Toolbar"), _T("Print"), 0);
        if (app->GetPrintMapBar()) {
            // The bar must count as wanted, or ShowPrintMapBar(true) would only hide the old one;
            // with the reset set it builds a new bar, which is hidden straight away.
            app->WriteProfileInt(_T("Toolbar"), _T("Print"), 1);
            app->WriteProfileInt(_T("Print"), _T("Reset"), 1);
            app->ShowPrintMapBar(true);
            app->ShowPrintMapBar(false);
        }
    }
    // Replaces the bar on every call, so a reference from an earlier call must not be used
    // afterwards. Events are run and the record emptied before returning, so the test sees only
    // messages caused by its own steps.
    CDlgPrintMap& OpenBar()
    {
        app->WriteProfileInt(_T("Toolbar"), _T("Print"), 1);
        app->WriteProfileInt(_T("Print"), _T("Reset"), 1);
        app->ShowPrintMapBar(true);
        AfxTestProcessEvents();
        main.posted.clear();
        return *app->GetPrintMapBar();
    }
    CServicesTestApp* app = nullptr;
    CMainRecorder main;
};

TEST_F(PrintMapBarTest, ShownOnlyWhileWantedAndMadeAgainAfterAReset)
{
    // SetUp removed the setting, so the bar does not count as wanted.
    app->ShowPrintMapBar(true);
    EXPECT_EQ(app->GetPrintMapBar(), nullptr) << "not wanted: no bar is made";

    app->WriteProfileInt(_T("Toolbar"), _T("Print"), 1);
    app->ShowPrintMapBar(true);
    CDlgPrintMap* pFirst = app->GetPrintMapBar();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->IsWindowVisible());
    CString strCaption;
    pFirst->GetWindowText(strCaption);
    EXPECT_EQ(U8(strCaption), "Print Map");

    app->ShowPrintMapBar(false);
    // The same pointer as before shows that hiding keeps the object for the next time it is shown.
    EXPECT_EQ(app->GetPrintMapBar(), pFirst);
    EXPECT_FALSE(pFirst->IsWindowVisible()) << "hidden, not destroyed";

    app->ShowPrintMapBar(true);
    EXPECT_EQ(app->GetPrintMapBar(), pFirst);
    EXPECT_TRUE(pFirst->IsWindowVisible());

    app->WriteProfileInt(_T("Toolbar"), _T("Print"), 0);
    app->ShowPrintMapBar(true);
    EXPECT_FALSE(pFirst->IsWindowVisible()) << "shown while the user closed it: hidden";

    app->WriteProfileInt(_T("Toolbar"), _T("Print"), 1);
    // The reset replaces the bar that pFirst points to, so pFirst is not used from here on.
    app->WriteProfileInt(_T("Print"), _T("Reset"), 1);
    app->ShowPrintMapBar(true);
    ASSERT_NE(app->GetPrintMapBar(), nullptr);
    EXPECT_TRUE(app->GetPrintMapBar()->IsWindowVisible());
    // The reset is used up by making one bar; if it stayed at 1, each later showing would replace
    // the bar again.
    EXPECT_EQ(app->GetProfileInt(_T("Print"), _T("Reset"), -1), 0);
}

TEST_F(PrintMapBarTest, OpensWithTheStoredScaleAndThePrinterOrientation)
{
    struct Case
    {
        const char* name;
        int nStoredScale; // -1: none
        short nOrientation;
        const char* shownScale;
        int nCheckedId;
    };
    const Case cases[] = {
        {"defaults", -1, DMORIENT_PORTRAIT, "24000", 2940},
        {"stored scale, landscape printer", 50000, DMORIENT_LANDSCAPE, "50000", 2941},
        {"a stored 0 shows an empty field", 0, DMORIENT_PORTRAIT, "", 2940},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxSetPrinters({Printer(c.nOrientation)});
        // The application has to take up the changed printer before the bar opens, as the bar
        // ticks the button for the orientation it finds.
        app->UpdatePrinterSelection(TRUE);
        // -1 stands for no stored scale, so the key is deleted. A stored 0 is a different case:
        // the field stays empty and the 0 is kept.
        if (c.nStoredScale >= 0)
            app->WriteProfileInt(_T("Print"), _T("Scale"), c.nStoredScale);
        else
            app->WriteProfileString(_T("Print"), _T("Scale"), nullptr);
        CDlgPrintMap& bar = OpenBar();
        CString strScale;
        bar.GetDlgItem(1936)->GetWindowText(strScale);
        EXPECT_EQ(U8(strScale), c.shownScale);
        EXPECT_TRUE(Checked(bar, c.nCheckedId));
        // Opening without a stored scale also stores the default of 24000; a scale already stored
        // is left as it was.
        EXPECT_EQ(app->GetProfileInt(_T("Print"), _T("Scale"), -1), c.nStoredScale >= 0 ? c.nStoredScale : 24000);
        EXPECT_TRUE(main.posted.empty()) << "filling the fields is no change by the user";
    }
}

TEST_F(PrintMapBarTest, ATypedScaleIsStoredOnlyWhenValid)
{
    struct Case
    {
        const char* name;
        const char16_t* typed;
        int nStored;
        bool bUpdate;
        const char* message; // "" none
    };
    const Case cases[] = {
        {"a scale", u"50000", 50000, true, ""},
        {"the largest", u"5000000", 5000000, true, ""},
        {"cleared", u"", 24000, false, ""},
        {"zero", u"0", 24000, false, "Enter a number between 1 and 5000000."},
        {"too large", u"6000000", 24000, false, "Enter a number between 1 and 5000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from 24000, so a rejected entry shows as an unchanged value.
        app->WriteProfileInt(_T("Print"), _T("Scale"), 24000);
        CDlgPrintMap& bar = OpenBar();
        app->shown.clear();
        // Setting the text from outside counts as typing. A value from 1 to 5000000 is stored and
        // posts one view update; 0 and 6000000 bring a message, while an empty field is ignored
        // without one.
        bar.GetDlgItem(1936)->SetWindowText(c.typed);
        AfxTestProcessEvents();
        EXPECT_EQ(app->GetProfileInt(_T("Print"), _T("Scale"), -1), c.nStored);
        EXPECT_EQ(main.posted, (c.bUpdate ? std::vector<Posted>{{0x8001, 73}} : std::vector<Posted>{}));
        if (*c.message) {
            ASSERT_EQ(app->shown.size(), 1u);
            EXPECT_NE(app->shown[0].text.find(c.message), std::string::npos) << app->shown[0].text;
        } else {
            EXPECT_TRUE(app->shown.empty());
        }
    }
}

TEST_F(PrintMapBarTest, ButtonsAndEscapeReachTheMainFrame)
{
    struct Case
    {
        const char* name;
        int nId;
        std::vector<Posted> expected;
        bool bVisibleAfter;
    };
    // The order within a row matters: Print posts 57607 before 58116, and Esc posts the view
    // update before its command. An id of 0 stands for typing a title, which is no button.
    const Case cases[] = {
        {"Print Setup", 5820, {{0x8002, 57606}}, true},
        {"Preview", 2982, {{0x8002, 2983}}, true},
        {"Print", 5943, {{0x8002, 57607}, {0x8002, 58116}}, true},
        {"title typed", 0, {{0x8001, 73}}, true},
        {"Esc", IDCANCEL, {{0x8001, 73}, {0x8002, 4194}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgPrintMap& bar = OpenBar();
        if (c.nId == 0)
            bar.GetDlgItem(3211)->SetWindowText(_T("Trip to the lake"));
        else
            bar.SendMessage(WM_COMMAND, MAKEWPARAM(c.nId, BN_CLICKED),
                            c.nId == IDCANCEL ? 0 : reinterpret_cast<LPARAM>(bar.GetDlgItem(c.nId)->GetSafeHwnd()));
        AfxTestProcessEvents();
        EXPECT_EQ(main.posted, c.expected);
        // Even after Esc the bar is only hidden, so the same object remains; the stored setting
        // turns to 0 so that it is not shown again unasked.
        EXPECT_EQ(app->GetPrintMapBar(), &bar);
        EXPECT_EQ(bar.IsWindowVisible() != FALSE, c.bVisibleAfter);
        EXPECT_EQ(app->GetProfileInt(_T("Toolbar"), _T("Print"), -1), c.bVisibleAfter ? 1 : 0);
    }
}

TEST_F(PrintMapBarTest, TheOrientationButtonsTurnThePrinter)
{
    app->UpdatePrinterSelection(TRUE);
    CDlgPrintMap& bar = OpenBar();
    int nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY;
    // Landscape is clicked first because the fixture's printer starts in portrait; the second
    // click then turns it back. Each click must change the page width the application reports and
    // post one view update.
    for (const auto& [nId, nExpectedWidth] : {std::pair{2941, 6600}, {2940, 5100}}) {
        SCOPED_TRACE(nId);
        main.posted.clear();
        bar.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                        reinterpret_cast<LPARAM>(bar.GetDlgItem(nId)->GetSafeHwnd()));
        AfxTestProcessEvents();
        app->GetPrinterPixels(nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY);
        EXPECT_EQ(nWidth, nExpectedWidth);
        EXPECT_EQ(main.posted, (std::vector<Posted>{{0x8001, 73}}));
    }
}

TEST_F(PrintMapBarTest, ABarMadeAgainOpensWhereTheLastOneWas)
{
    CDlgPrintMap& first = OpenBar();
    first.MoveWindow(120, 90, 400, 100);
    CRect rcFirst;
    // Read before the next OpenBar, because that call replaces the bar.
    first.GetWindowRect(&rcFirst);
    CDlgPrintMap& second = OpenBar();
    // Replacing the bar stores its screen position, and the new one is placed there. Only the top
    // left corner is compared, not the size.
    EXPECT_EQ(app->GetProfileInt(_T("Toolbar"), _T("PrintExport-x"), -1), rcFirst.left);
    EXPECT_EQ(app->GetProfileInt(_T("Toolbar"), _T("PrintExport-y"), -1), rcFirst.top);
    CRect rcSecond;
    second.GetWindowRect(&rcSecond);
    EXPECT_EQ(rcSecond.TopLeft(), rcFirst.TopLeft());
}

} // namespace
