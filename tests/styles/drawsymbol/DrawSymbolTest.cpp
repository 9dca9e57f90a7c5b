/*
 * Draws single waypoints through CWaypointStyle::DrawSymbol onto small grey canvases and judges
 * the outcome by the returned flags, the label's rectangle and the pixels that changed. The tests
 * mostly go through Draw, which turns a Request into one call; handing over a list of placed
 * labels makes that call a label pass, leaving it out makes it a symbol pass. Several tests run
 * both passes on one style, the second on a fresh canvas. The symbol registry and the picture
 * fetcher are global, so the fixture swaps them in before a test and puts the old ones back
 * afterwards.
 */
#include "objects/objbase/ObjectDoubles.h"

#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/MessageLog.h"
#include "mapview/MapLabels.h"
#include "mapview/labels/LabelCanvas.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"
#include "win/WinShell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace Gdiplus;

namespace {
namespace fs = std::filesystem;

// Opaque colours, alpha in the top byte. kGrey fills each canvas before a drawing, so a pixel that
// still equals it is taken as untouched; the colours expected of pictures and halos must differ
// from it.
constexpr ARGB kGrey = 0xFF808080;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kGreen = 0xFF00FF00;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kYellow = 0xFFFFFF00;

// A canvas 120 pixels a side, so that the fixture's centre of (60, 60) is its middle.
struct Canvas : LabelCanvas
{
    Canvas() : LabelCanvas(120, kGrey) {}
};

// What one drawing of a point asks for; the defaults are a symbol pass at scale 1.
struct Request
{
    int nSizeCode = 3;
    double dHeight = 0;
    CString strLabel;
    bool bHighlighted = false;
    bool bDrawSymbols = true;
    double dScale = 1;
    int32_t nSymbolIndex = -1;
    bool bLabelPass = false;
};

// The return value, the two flags the call writes, and the label's rectangle as the call left it.
// The tests read the gap between symbol and label from rcLabel.X.
struct Result
{
    bool bReturned;
    bool bSymbolDrawn;
    bool bLabelDrawn;
    RectF rcLabel;
};

// Holds what a drawing needs besides the style: a main window, a registry, a document, a font and
// a folder for pictures.
class DrawSymbolTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // The static makes the log open once per process, at the first test, however many tests
        // follow; the comma expression only gives the variable a value.
        static const bool bLogOpen = (OpenMessageLog(_T("Quorvel")), true);
        static_cast<void>(bLogOpen);
        wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &wnd;
        registry.Initialize();
        previousRegistry = SetSymbolRegistry(&registry);
        // With no fetcher installed a picture can come from local files only. A test that needs a
        // fetch installs its own.
        previousFetcher = SetSymbolPictureFetcher(nullptr);
        folder = AfxTestFreshFolder("drawsymbol");
    }
    void TearDown() override
    {
        // This also drops a fetcher a test installed, whose lambda may refer to that test's
        // locals. The registry and the window are members of the fixture, so the global pointers
        // to them must be gone before it is destroyed.
        SetSymbolPictureFetcher(previousFetcher);
        SetSymbolRegistry(previousRegistry);
        app.m_pMainWnd = nullptr;
        ObjectTest::TearDown();
    }

    // Makes one DrawSymbol call at the centre in black. The list of placed labels is new each
    // time, so a label from an earlier call can't push this one aside.
    Result Draw(CWaypointStyle& style, Canvas& canvas, const Request& r)
    {
        CalloutLabelOptions options;
        options.pFont = &font;
        options.nPlacementCode = 5;
        // The call needs the label's size beforehand. It is measured from the origin, so the X
        // near 60 and above that the tests expect afterwards comes from DrawSymbol.
        canvas.graphics.MeasureString(r.strLabel.GetString(), r.strLabel.GetLength(), &font, PointF(0, 0),
                                      StringFormat::GenericTypographic(), &options.rcLabel);
        PlacedLabelList placed;
        // Zeroed first, so a flag the call does not write reads as false.
        Result result{};
        result.bReturned =
            style.DrawSymbol(&canvas.graphics, &doc, kBlack, options, centre, centre, r.nSymbolIndex, r.nSizeCode,
                             r.dHeight, r.strLabel, r.bHighlighted, r.bDrawSymbols, false, true, r.dScale, 0,
                             r.bLabelPass ? &placed.list : nullptr, result.bSymbolDrawn, result.bLabelDrawn);
        result.rcLabel = options.rcLabel;
        return result;
    }

    // A picture style over a copy of the fixture pictures: name to path below the folder.
    CWaypointStyle PictureStyle(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [fixture, path] : files) {
            fs::create_directories(fs::path(folder + "/" + path).parent_path());
            // Cases of one test may copy the same picture to the same path again, which copy_file
            // would refuse without this option.
            fs::copy_file(AfxTestFixturePath("drawsymbol/" + fixture), folder + "/" + path,
                          fs::copy_options::overwrite_existing);
        }
        CWaypointStyle style;
        style.SetSymbolType(SYMBOL_TYPE_MARKER);
        // The style is given the first file only, so the list must not be empty and must begin
        // with the 1x picture. Variants such as 2x/pin.png have to be found from its path.
        style.m_strLocalSymbolFile = AfxUtf8ToString(folder + "/" + files.front().second);
        return style;
    }

    CWnd wnd;
    CSymbolRegistry registry;
    CTerraDoc doc;
    Font font{u"DejaVu Sans", 12, FontStyleBold, UnitPixel};
    const PointF centre{60, 60};
    std::string folder;

private:
    CSymbolRegistry* previousRegistry = nullptr;
    SymbolPictureFetcher previousFetcher;
};

// Text under 7 points is not shown, and a height other than 0 takes the place of the size code:
// 6.5 with code 5 shows nothing, while 9 with code 1 shows the label. In the symbol pass small
// text makes the call return false; in the label pass it returns true with the label flag false.
TEST_F(DrawSymbolTest, WithoutASymbolSmallTextShowsNothingAtAll)
{
    const struct
    {
        const char* pszCase;
        int nSizeCode;
        double dHeight;
        bool bDrawSymbols;
        bool bLabelPass;
        bool bReturned;
        bool bLabelDrawn;
        bool bSomethingDrawn;
    } cases[] = {
        {"6 points", 1, 0, true, false, false, false, false},
        {"6 points with dots for symbols: the dot only", 1, 0, false, false, true, false, true},
        {"a height under 7 wins over the code", 5, 6.5, true, false, false, false, false},
        {"10 points", 3, 0, true, false, true, true, true},
        {"a height of 9 wins over code 1", 1, 9, true, false, true, true, true},
        {"6 points in the label pass: the label is refused", 1, 0, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        CWaypointStyle style;
        style.SetSymbolType(SYMBOL_TYPE_NONE);
        Canvas canvas;
        Request r;
        r.nSizeCode = c.nSizeCode;
        r.dHeight = c.dHeight;
        r.strLabel = _T("Hut");
        r.bDrawSymbols = c.bDrawSymbols;
        r.bLabelPass = c.bLabelPass;
        const Result result = Draw(style, canvas, r);
        EXPECT_EQ(c.bReturned, result.bReturned) << c.pszCase;
        EXPECT_EQ(c.bLabelDrawn, result.bLabelDrawn) << c.pszCase;
        EXPECT_FALSE(result.bSymbolDrawn) << c.pszCase;
        EXPECT_EQ(c.bSomethingDrawn, canvas.Changed() > 0) << c.pszCase;
    }
}

// The expected image is drawn by the registry itself at the same centre, so the test needs no
// stored picture and still holds when the registry's picture changes.
TEST_F(DrawSymbolTest, AGpsSymbolIsTheRegistrysPicture)
{
    const int32_t nIndex = registry.GetSymbolIndexFromName(_T("Flag"));
    CWaypointStyle style;
    Canvas canvas;
    Request r;
    r.nSymbolIndex = nIndex;
    const Result result = Draw(style, canvas, r);
    EXPECT_TRUE(result.bReturned);
    EXPECT_TRUE(result.bSymbolDrawn);

    Canvas expected;
    RectF rc;
    registry.DrawSymbolBitmap(&expected.graphics, centre, nIndex, false, rc, false, 0, true, 1.0, 0, false);
    // Two blank canvases would also compare equal, so the registry must have drawn something
    // first.
    ASSERT_GT(expected.Changed(), 0);
    int nDifferent = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            nDifferent += canvas.At(x, y) != expected.At(x, y);
    EXPECT_EQ(0, nDifferent);

    // The label pass only measures the symbol, and keeps its label clear of it.
    Canvas labels;
    r.strLabel = _T("Hut");
    r.bLabelPass = true;
    const Result labelled = Draw(style, labels, r);
    EXPECT_TRUE(labelled.bLabelDrawn);
    // The label starts 2 pixels right of the symbol's edge: a symbol 20 wide would put it at 60 +
    // 10 + 2 = 72.
    EXPECT_FLOAT_EQ(centre.X + rc.Width / 2 + 2, labelled.rcLabel.X);
}

TEST_F(DrawSymbolTest, ALargePictureIsHalvedPastTwiceTheIconSize)
{
    CWaypointStyle style = PictureStyle({{"red64.png", "pin.png"}});
    Canvas canvas;
    const Result drawn = Draw(style, canvas, Request());
    EXPECT_TRUE(drawn.bSymbolDrawn);
    // 64 pixels and a margin of 2 each side make 68, over 32: drawn 34 wide from x = 43.
    EXPECT_EQ(kRed, canvas.At(60, 60));
    // Halving leaves 32 red pixels, 44 to 75, inside a margin of 1, so 46 and 74 are still red.
    EXPECT_EQ(kRed, canvas.At(46, 60));
    EXPECT_EQ(kRed, canvas.At(74, 60));
    // 43 + 34 = 77, so the picture with its margin covers 43 to 76, and 42 and 77 are its nearest
    // untouched neighbours.
    EXPECT_EQ(kGrey, canvas.At(42, 60));
    EXPECT_EQ(kGrey, canvas.At(77, 60));

    Request r;
    r.strLabel = _T("Hut");
    r.bLabelPass = true;
    Canvas labels;
    const Result labelled = Draw(style, labels, r);
    // 60 + 17 + 2 = 79. The label is placed by the halved width, not by the 68 pixels before it.
    EXPECT_FLOAT_EQ(60 + 34 / 2 + 2, labelled.rcLabel.X);
    EXPECT_EQ(kGrey, labels.At(60, 60)) << "the label pass does not draw the picture again";
}

// Each variant has its own colour, so the pixel at the centre tells which file was used, and the
// label's X tells how wide it was drawn. The sets lie in separate folders so that one set can't
// pick up another's variants.
TEST_F(DrawSymbolTest, PictureVariantsByScale)
{
    const std::vector<std::pair<std::string, std::string>> all = {
        {"red8.png", "all/pin.png"}, {"green16.png", "all/2x/pin.png"}, {"blue16.png", "all/4x/pin.png"}};
    const std::vector<std::pair<std::string, std::string>> twoOnly = {{"red8.png", "two/pin.png"},
                                                                      {"green16.png", "two/2x/pin.png"}};
    const std::vector<std::pair<std::string, std::string>> plain = {{"red8.png", "plain/pin.png"}};
    const struct
    {
        const std::vector<std::pair<std::string, std::string>>* pFiles;
        double dScale;
        ARGB nCentre;
        float fWidth; // of the symbol, as the label sees it
    } cases[] = {
        {&all, 1.0, kRed, 12},     // 8 + 2 x 2
        {&all, 2.5, kGreen, 24},   // 16 + 2 x 4, kernel 5
        {&plain, 2.5, kRed, 24},   // 12 at factor 2
        {&all, 4.5, kBlue, 28},    // 16 + 2 x 6, kernel 7, factor 1
        {&twoOnly, 4.5, kRed, 24}, // no 4x: the 1x picture at factor 4 is 48, halved
        {&plain, 6.0, kRed, 30},   // factor 5: 60, halved
    };
    for (const auto& c : cases) {
        CWaypointStyle style = PictureStyle(*c.pFiles);
        Canvas canvas;
        Request r;
        r.dScale = c.dScale;
        Draw(style, canvas, r);
        EXPECT_EQ(c.nCentre, canvas.At(60, 60)) << c.pFiles->front().second << " at " << c.dScale;

        r.strLabel = _T("Hut");
        r.bLabelPass = true;
        Canvas labels;
        const Result labelled = Draw(style, labels, r);
        // Half the width and the gap of 2 are added, then cut to a whole number: 12 gives 60 + 8 =
        // 68, 30 gives 60 + 17 = 77.
        EXPECT_FLOAT_EQ(60 + static_cast<int>(c.fWidth / 2 + 2), labelled.rcLabel.X)
            << c.pFiles->front().second << " at " << c.dScale;
    }
}

// Highlighting clears the blue channel of picture and halo alike: white FFFFFF becomes yellow
// FFFF00, blue 0000FF becomes black, and red, which has no blue, stays as it is.
TEST_F(DrawSymbolTest, HighlightingTakesTheBlueOut)
{
    const struct
    {
        const char* pszFixture;
        bool bHighlighted;
        ARGB nCentre;
        ARGB nHalo;
    } cases[] = {
        {"red8.png", false, kRed, kWhite},
        {"red8.png", true, kRed, kYellow},
        {"blue8.png", false, kBlue, kWhite},
        {"blue8.png", true, kBlack, kYellow},
    };
    for (const auto& c : cases) {
        CWaypointStyle style = PictureStyle({{c.pszFixture, c.pszFixture}});
        Canvas canvas;
        Request r;
        r.bHighlighted = c.bHighlighted;
        Draw(style, canvas, r);
        // 12 wide from x = 54: the halo is the second column.
        EXPECT_EQ(c.nCentre, canvas.At(60, 60)) << c.pszFixture << " " << c.bHighlighted;
        // The 12 columns run from 54 to 65 with the picture's 8 at 56 to 63, so 55 is halo and 53
        // lies just outside.
        EXPECT_EQ(c.nHalo, canvas.At(55, 60)) << c.pszFixture << " " << c.bHighlighted;
        EXPECT_EQ(kGrey, canvas.At(53, 60)) << c.pszFixture << " " << c.bHighlighted;
    }
}

TEST_F(DrawSymbolTest, AGlyphSymbolIsDrawnInTheSymbolPassAndOnlyMeasuredInTheLabelPass)
{
    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_GLYPH);
    Canvas canvas;
    Request r;
    r.nSizeCode = 9; // 22 points
    const Result drawn = Draw(style, canvas, r);
    EXPECT_TRUE(drawn.bReturned);
    // Measured with the size and weight the style is expected to use, so the drawing can be
    // checked against a rectangle rather than against single pixels.
    const RectF glyph = MeasureCenteredGlyph(&canvas.graphics, LABEL_BACKGROUND_HALO, centre, CString(u"\uE114"),
                                             FontStyleBold, 22, 1.0);
    // An empty measurement would leave nothing to compare the drawing with.
    ASSERT_GT(glyph.Width, 0);
    RectF around = glyph;
    // Leaves 3 pixels on each side for what is drawn beyond the measured glyph.
    around.Inflate(3, 3);
    EXPECT_GT(canvas.Changed(around, true), 0);
    EXPECT_EQ(0, canvas.Changed(around, false));

    r.strLabel = _T("Hut");
    r.bLabelPass = true;
    Canvas labels;
    const Result labelled = Draw(style, labels, r);
    EXPECT_TRUE(labelled.bLabelDrawn);
    // The label begins right of the centre, so a change in the left half could come only from the
    // glyph.
    const RectF leftHalf(around.X, around.Y, around.Width / 2, around.Height); // the label lies to the right
    EXPECT_EQ(0, labels.Changed(leftHalf, true)) << "the glyph is not drawn twice";
    // The offset is cut to a whole number: a glyph 21 wide gives 10.5 + 2 = 12.5, so the label
    // would start at 72.
    EXPECT_FLOAT_EQ(60 + static_cast<int>(glyph.Width / 2 + 2), labelled.rcLabel.X);
}

// Calls DrawSymbol directly, since Draw fixes the colour to black and this test looks for the
// colour passed in. The label is empty, so the options need no font.
TEST_F(DrawSymbolTest, WithoutSymbolsAPointIsADot)
{
    CWaypointStyle style;
    Canvas canvas;
    CalloutLabelOptions options;
    // Both start as true, so that finding them false proves the call wrote them.
    bool bSymbol = true;
    bool bLabel = true;
    EXPECT_TRUE(style.DrawSymbol(&canvas.graphics, &doc, kBlue, options, centre, centre, -1, 3, 0, CString(), false,
                                 false, false, true, 1.0, 0, nullptr, bSymbol, bLabel));
    EXPECT_FALSE(bSymbol);
    EXPECT_FALSE(bLabel);
    EXPECT_EQ(kBlue, canvas.At(59, 59));
    EXPECT_EQ(kBlue, canvas.At(60, 60));
    // Four pixels in all, with (59, 59) and (60, 60) among them: the dot lies around the centre,
    // not to one side of it.
    EXPECT_EQ(4, canvas.Changed());

    Canvas labels;
    PlacedLabelList placed;
    style.DrawSymbol(&labels.graphics, &doc, kBlue, options, centre, centre, -1, 3, 0, CString(), false, false, false,
                     true, 1.0, 0, &placed.list, bSymbol, bLabel);
    EXPECT_EQ(0, labels.Changed()) << "no dot in the label pass";
}

// A symbol folder names its address in a readme.txt. A picture address made of that address, the
// folder's name and a file name is served from the folder, without a fetcher.
TEST_F(DrawSymbolTest, AnAddressBelowACustomSymbolFolderIsReadFromThatFolder)
{
    TCHAR szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szPath);
    const std::string trail = U8(szPath) + "/Solvantric/Symbols/trail";
    fs::create_directories(trail);
    // The address stops short of the folder's own name: adding "trail/pin.png" to it gives the
    // address the style asks for below.
    AfxTestWriteFile(trail + "/readme.txt", "https://symbols.example/sets/\r\n");
    fs::copy_file(AfxTestFixturePath("drawsymbol/red8.png"), trail + "/pin.png", fs::copy_options::overwrite_existing);

    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_MARKER);
    style.m_strBitmapSymbolUrl = _T("https://symbols.example/sets/trail/pin.png");
    Canvas canvas;
    EXPECT_TRUE(Draw(style, canvas, Request()).bSymbolDrawn);
    // The style keeps the path it found, so the result of the lookup can be read from it.
    EXPECT_EQ(trail + "/pin.png", U8(style.m_strLocalSymbolFile));
    EXPECT_EQ(kRed, canvas.At(60, 60));

    // Elsewhere, with nothing installed to fetch it, there is no symbol; the label stays.
    CWaypointStyle elsewhere;
    elsewhere.SetSymbolType(SYMBOL_TYPE_MARKER);
    elsewhere.m_strBitmapSymbolUrl = _T("https://other.example/sets/trail/pin.png");
    Request r;
    r.strLabel = _T("Hut");
    r.bLabelPass = true;
    Canvas labels;
    EXPECT_TRUE(Draw(elsewhere, labels, r).bLabelDrawn);
    // A picture that can't be had turns the style into one without a symbol, while its label is
    // still drawn.
    EXPECT_EQ(SYMBOL_TYPE_NONE, elsewhere.GetSymbolType());
}

// The fetcher is held until the test releases it. The first drawings must return in the meantime,
// which they could not if the fetch ran on the drawing thread.
TEST_F(DrawSymbolTest, WhileThePictureIsFetchedOnlyTheLabelIsDrawn)
{
    std::mutex mutex;
    std::condition_variable released;
    bool bRelease = false;
    bool bFinished = false;
    SetSymbolPictureFetcher([&](const CString&, CString&) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked under the lock, so a release that comes before the fetcher
        // waits is not missed.
        released.wait(lock, [&] { return bRelease; });
        bFinished = true;
        return false;
    });
    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_MARKER);
    style.m_strBitmapSymbolUrl = _T("https://example.org/pins/slow.png");

    Canvas symbols;
    // The call reports success although nothing is drawn yet.
    EXPECT_TRUE(Draw(style, symbols, Request()).bReturned);
    EXPECT_EQ(0, symbols.Changed());
    Request r;
    r.strLabel = _T("Hut");
    r.bLabelPass = true;
    Canvas labels;
    const Result labelled = Draw(style, labels, r);
    EXPECT_TRUE(labelled.bLabelDrawn);
    // Neither half a symbol's width nor the gap of 2 is added, so the label starts at the centre
    // itself.
    EXPECT_FLOAT_EQ(60, labelled.rcLabel.X) << "no symbol to keep clear of yet";
    EXPECT_GT(labels.Changed(), 0);

    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    released.notify_all();
    // The result arrives from another thread at no fixed moment, so the style is drawn again every
    // 10 ms, up to 500 times or about 5 s, until it gives up its symbol type.
    for (int i = 0; i < 500 && style.GetSymbolType() == SYMBOL_TYPE_MARKER; ++i) {
        Canvas again;
        Draw(style, again, Request());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(SYMBOL_TYPE_NONE, style.GetSymbolType()) << "a failed fetch leaves no symbol";
    // bFinished is written by the fetching thread under this mutex, so it is read under it too.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(bFinished);
}
} // namespace
