#include "ServicesTestApp.h"
#include "afx/AfxPrinter.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Stands for the main frame: keeps the view updates posted to it.
class CUpdateRecorder : public CWnd
{
public:
    CUpdateRecorder() { CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~CUpdateRecorder() override { DestroyWindow(); }
    std::vector<WPARAM> hints;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x8001)
            hints.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

AfxPrinterInfo Printer(const char16_t* name, int nDpi, int nBorder = 0)
{
    AfxPrinterInfo printer;
    printer.strName = name;
    printer.strDriver = _T("TEST");
    printer.strPort = _T("test:");
    printer.nDpi = nDpi;
    printer.nBorderLeft = printer.nBorderTop = printer.nBorderRight = printer.nBorderBottom = nBorder;
    return printer;
}

struct Metrics
{
    int nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY;
    bool operator==(const Metrics&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Metrics& m)
{
    return os << m.nWidth << " x " << m.nHeight << " at " << m.nDpiX << " x " << m.nDpiY << ", margins " << m.nMarginX
              << ", " << m.nMarginY;
}

Metrics Read(CSolvantricApp& app)
{
    Metrics m{};
    app.GetPrinterPixels(m.nWidth, m.nHeight, m.nDpiX, m.nDpiY, m.nMarginX, m.nMarginY);
    return m;
}

short AppOrientation(CWinApp& app)
{
    const auto* pDevMode = static_cast<const DEVMODEW*>(GlobalLock(app.m_hDevMode));
    const short n = pDevMode ? pDevMode->dmOrientation : short(0);
    GlobalUnlock(app.m_hDevMode);
    return n;
}

// The metrics are read once per application object: each case takes a new one.
CServicesTestApp& FreshApp()
{
    {
        CServicesTestApp replaced;
    }
    return ServicesApp();
}

class PrinterTest : public ::testing::Test
{
protected:
    void SetUp() override { AfxSetPrinters({}); }
    void TearDown() override
    {
        AfxSetPrintSetupHook(nullptr);
        AfxResetPrinters();
        WriteProfileMargin(-1);
    }
    static void WriteProfileMargin(int nMargin)
    {
        if (nMargin < 0)
            ServicesApp().WriteProfileString(_T("Print"), _T("Margin"), nullptr);
        else
            ServicesApp().WriteProfileInt(_T("Print"), _T("Margin"), nMargin);
    }
};

TEST_F(PrinterTest, PageMetricsOfThePrinter)
{
    AfxPrinterInfo offsetAcross = Printer(u"Offset across", 600);
    offsetAcross.nBorderLeft = 250;
    struct Case
    {
        const char* name;
        std::vector<AfxPrinterInfo> printers;
        int nMargin; // "Print"\"Margin", -1 unset
        Metrics expected;
    };
    const Case cases[] = {
        {"no printer: a Letter page", {}, -1, {5100, 6600, 600, 600, 0, 0}},
        {"no unprintable border", {Printer(u"Borderless", 600)}, -1, {5100, 6600, 600, 600, 150, 150}},
        {"a wider margin set", {Printer(u"Borderless", 600)}, 48, {5100, 6600, 600, 600, 300, 300}},
        {"300 dpi", {Printer(u"Low", 300)}, 25, {2550, 3300, 300, 300, 78, 78}},
        {"a border all round", {Printer(u"Bordered", 600, 250)}, -1, {4800, 6300, 600, 600, 0, 0}},
        {"a border on the left only", {offsetAcross}, -1, {4950, 6600, 600, 600, 0, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxSetPrinters(c.printers);
        WriteProfileMargin(c.nMargin);
        EXPECT_EQ(Read(FreshApp()), c.expected);
    }
}

TEST_F(PrinterTest, TheDefaultPrinterIsThePdfFileWithoutSystemPrinters)
{
    AfxResetPrinters();
    const std::vector<AfxPrinterInfo> printers = AfxGetPrinters();
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(U8(printers.back().strName), "PDF File");
    EXPECT_EQ(printers.back().nDpi, 600);
}

TEST_F(PrinterTest, OrientationChangesThePrinterAndAlwaysUpdatesTheViews)
{
    AfxPrinterInfo fixed = Printer(u"Fixed", 600);
    fixed.bCanRotate = false;
    AfxPrinterInfo refusing = Printer(u"Refusing", 600);
    refusing.bAcceptsSettings = false;
    struct Case
    {
        const char* name;
        AfxPrinterInfo printer;
        int nAsked;
        bool bChanged;
        short nOrientation;
        Metrics expected;
    };
    const Case cases[] = {
        {"to landscape", Printer(u"Turning", 600), 2, true, DMORIENT_LANDSCAPE, {6600, 5100, 600, 600, 150, 150}},
        {"portrait already", Printer(u"Turning", 600), 1, false, DMORIENT_PORTRAIT, {5100, 6600, 600, 600, 150, 150}},
        {"any other value is portrait",
         Printer(u"Turning", 600),
         7,
         false,
         DMORIENT_PORTRAIT,
         {5100, 6600, 600, 600, 150, 150}},
        {"cannot turn", fixed, 2, false, DMORIENT_PORTRAIT, {5100, 6600, 600, 600, 150, 150}},
        {"refuses the settings", refusing, 2, false, DMORIENT_PORTRAIT, {5100, 6600, 600, 600, 150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxSetPrinters({c.printer});
        CServicesTestApp& app = FreshApp();
        CUpdateRecorder main;
        app.m_pMainWnd = &main;
        app.UpdatePrinterSelection(TRUE);
        EXPECT_EQ(app.SetPrinterOrientation(c.nAsked == 2), c.bChanged);
        EXPECT_FALSE(app.SetPrinterOrientation(c.nAsked == 2)) << "asked again: nothing to change";
        app.OnFilePrintSetupOrientation(c.nAsked);
        AfxTestProcessEvents();
        app.m_pMainWnd = nullptr;
        EXPECT_EQ(AppOrientation(app), c.nOrientation);
        EXPECT_EQ(Read(app), c.expected);
        EXPECT_EQ(main.hints, std::vector<WPARAM>{73});
    }
}

TEST_F(PrinterTest, LandscapeWhenAlreadyLandscapeStillRecomputesAndUpdates)
{
    AfxSetPrinters({Printer(u"Turning", 600)});
    CServicesTestApp& app = FreshApp();
    app.UpdatePrinterSelection(TRUE);
    ASSERT_TRUE(app.SetPrinterOrientation(true));
    WriteProfileMargin(48);
    CUpdateRecorder main;
    app.m_pMainWnd = &main;
    EXPECT_FALSE(app.SetPrinterOrientation(true));
    app.OnFilePrintSetupOrientation(2);
    AfxTestProcessEvents();
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(Read(app), (Metrics{6600, 5100, 600, 600, 300, 300}));
    EXPECT_EQ(main.hints, std::vector<WPARAM>{73});
}

AfxPrintSetupRequest g_asked;
AfxPrintSetupRequest g_answer;
INT_PTR g_nAnswer = IDOK;
INT_PTR AnswerPrintSetup(AfxPrintSetupRequest& request)
{
    g_asked = request;
    request.nPrinter = g_answer.nPrinter;
    request.nOrientation = g_answer.nOrientation;
    request.nPaperSize = g_answer.nPaperSize;
    return g_nAnswer;
}

TEST_F(PrinterTest, PrintSetupTakesTheChosenPrinterAndPage)
{
    struct Case
    {
        const char* name;
        INT_PTR nAnswer;
        int nPrinter;
        short nOrientation;
        short nPaper;
        Metrics expected;
    };
    const Case cases[] = {
        {"second printer, landscape", IDOK, 1, DMORIENT_LANDSCAPE, DMPAPER_LETTER, {3300, 2550, 300, 300, 75, 75}},
        {"A4 on the first", IDOK, 0, DMORIENT_PORTRAIT, DMPAPER_A4, {4960, 7015, 600, 600, 150, 150}},
        {"cancelled", IDCANCEL, 1, DMORIENT_LANDSCAPE, DMPAPER_A4, {5100, 6600, 600, 600, 150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxSetPrinters({Printer(u"First", 600), Printer(u"Second", 300)});
        CServicesTestApp& app = FreshApp();
        app.UpdatePrinterSelection(TRUE);
        g_answer.nPrinter = c.nPrinter;
        g_answer.nOrientation = c.nOrientation;
        g_answer.nPaperSize = c.nPaper;
        g_nAnswer = c.nAnswer;
        AfxSetPrintSetupHook(&AnswerPrintSetup);
        CUpdateRecorder main;
        app.m_pMainWnd = &main;
        ASSERT_TRUE(app.OnCmdMsg(57606, CN_COMMAND, nullptr, nullptr));
        AfxTestProcessEvents();
        app.m_pMainWnd = nullptr;
        EXPECT_EQ(g_asked.printers.size(), 2u);
        EXPECT_EQ(g_asked.nPrinter, 0);
        EXPECT_EQ(g_asked.nOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(Read(app), c.expected);
        EXPECT_EQ(main.hints, std::vector<WPARAM>{73});
    }
}

TEST_F(PrinterTest, APrinterThatWentAwayIsReplacedByTheDefault)
{
    AfxSetPrinters({Printer(u"First", 600), Printer(u"Second", 300)});
    CServicesTestApp& app = FreshApp();
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    ASSERT_TRUE(AfxMakePrinterHandles(_T("Second"), nullptr, hDevMode, hDevNames));
    GlobalFree(app.m_hDevMode);
    GlobalFree(app.m_hDevNames);
    app.m_hDevMode = hDevMode;
    app.m_hDevNames = hDevNames;
    app.UpdatePrinterSelection(FALSE);
    EXPECT_EQ(U8(AfxDeviceNameOf(app.m_hDevNames)), "Second");
    AfxSetPrinters({Printer(u"First", 600)});
    app.UpdatePrinterSelection(FALSE);
    EXPECT_EQ(U8(AfxDeviceNameOf(app.m_hDevNames)), "First");
    AfxSetPrinters({});
    app.UpdatePrinterSelection(FALSE);
    EXPECT_EQ(app.m_hDevNames, nullptr);
    CDC dc;
    EXPECT_FALSE(app.CreatePrinterDC(dc));
}

} // namespace
