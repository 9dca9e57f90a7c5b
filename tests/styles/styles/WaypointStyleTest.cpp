/*
 * Checks that a waypoint style survives being stored under its name and reloaded, that its picture
 * symbol is named, outlined, fetched and drawn as expected, and that its label is written as GPX
 * XML. The registry tests first build an application, a main window and a symbol registry, install
 * that registry globally and put the previous one back afterwards. The label tests write into a
 * shared XML document and read the result from its parent element, the namespace mask and the
 * error text. The picture tests draw small BMP files made in memory, and two of them install a
 * fetcher of their own in place of the real download.
 */
#include "styles/WaypointStyle.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "common/Utf8Text.h"
#include "common/XmlWriterFixture.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "objects/GeoBase.h"
#include "styles/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

using namespace Gdiplus;

namespace {

// The symbol registry as the program has it after start-up.
class WaypointStyleTest : public ::testing::Test
{
protected:
    // The order matters: the registry's Initialize loads nothing while there is no main window, so
    // the window is created and made the main one before it runs.
    WaypointStyleTest()
    {
        m_wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_app.m_pMainWnd = &m_wnd;
        // The fixture is built anew for each test, but a function-local static is initialised once
        // per process, so the log is opened once. The comma expression gives the bool a value
        // after the call.
        static const bool bLogOpen = (OpenMessageLog(_T("Quorvel")), true);
        static_cast<void>(bLogOpen);
        m_registry.Initialize();
        // The registry that was installed before is kept, so that the destructor can put it back.
        m_pPrevious = SetSymbolRegistry(&m_registry);
    }
    ~WaypointStyleTest() override
    {
        // This body runs before the members are destroyed, so neither the global registry pointer
        // nor the application's window pointer outlives the object it points to.
        SetSymbolRegistry(m_pPrevious);
        m_app.m_pMainWnd = nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the application exists before
    // the window and the registry and outlasts both.
    CWinApp m_app{_T("WaypointStyleTest")};
    CWnd m_wnd;
    CSymbolRegistry m_registry;
    CSymbolRegistry* m_pPrevious = nullptr;
};

TEST_F(WaypointStyleTest, RegistryRoundTrip)
{
    // A fresh style is of the symbol type but has no symbol chosen, which index -1 stands for.
    CWaypointStyle style;
    EXPECT_TRUE(style.m_strName.IsEmpty());
    EXPECT_EQ(SYMBOL_TYPE_SYMBOL, style.GetSymbolType());
    EXPECT_EQ(-1, style.GetSymbolIndex());
    // An empty name isn't kept as it is: it is replaced by "Default".
    style.SetName(CString());
    EXPECT_EQ("Default", U8(style.m_strName));

    // No symbol is stored as the family's default one and comes back as it.
    style.SetName(_T("Camp/Site"));
    // The slash in "Camp/Site" is part of the key's name, not a separator; the setting is read
    // back below under exactly that name.
    style.SaveToRegistry();
    CString strDefault;
    // Asking for the name at index -1 gives the name of the current family's default symbol, the
    // text that the save is expected to have written.
    m_registry.GetSymbolName(-1, strDefault);
    ASSERT_FALSE(strDefault.IsEmpty());
    CString strStored;
    ASSERT_TRUE(GetCommonSettingString(_T("Waypoint Types"), _T("Camp/Site"), _T("GPS Symbol"), strStored));
    EXPECT_EQ(U8(strDefault), U8(strStored));

    CWaypointStyle loaded;
    ASSERT_TRUE(loaded.LoadFromRegistry(_T("Camp/Site")));
    // The symbol is stored by name, so -1 doesn't survive the round trip: the style comes back
    // with the real index of the default symbol.
    EXPECT_NE(-1, loaded.GetSymbolIndex());
    CString strLoaded;
    m_registry.GetSymbolName(loaded.GetSymbolIndex(), strLoaded);
    EXPECT_EQ(U8(strDefault), U8(strLoaded));

    // A marker keeps the address of its picture as well as its type, and both must come back.
    CWaypointStyle marker;
    marker.SetName(_T("Pin"));
    marker.SetSymbolType(SYMBOL_TYPE_MARKER);
    marker.m_strBitmapSymbolUrl = _T("https://example.org/pins/red.png");
    marker.SaveToRegistry();
    CWaypointStyle pin;
    ASSERT_TRUE(pin.LoadFromRegistry(_T("Pin")));
    EXPECT_EQ(SYMBOL_TYPE_MARKER, pin.GetSymbolType());
    EXPECT_EQ("https://example.org/pins/red.png", U8(pin.m_strBitmapSymbolUrl));

    // This entry is written by hand with a type word that the loader doesn't know. Loading still
    // succeeds, but the type becomes none.
    CreateCommonSettingKey(_T("Waypoint Types"), _T("Odd"));
    SetCommonSettingString(_T("Waypoint Types"), _T("Odd"), _T("Symbol Type"), _T("pin"));
    CWaypointStyle odd;
    // Set before loading, to tell a field that was left alone from one that was overwritten with
    // an empty string.
    odd.m_strBitmapSymbolUrl = _T("kept");
    ASSERT_TRUE(odd.LoadFromRegistry(_T("Odd")));
    EXPECT_EQ(SYMBOL_TYPE_NONE, odd.GetSymbolType());
    EXPECT_EQ("kept", U8(odd.m_strBitmapSymbolUrl));

    // Deleting one style removes its own key and leaves its neighbours under the same parent key
    // in place.
    EXPECT_TRUE(pin.DeleteFromRegistry());
    EXPECT_FALSE(GetCommonSettingString(_T("Waypoint Types"), _T("Pin"), _T("Symbol Type"), strStored));
    EXPECT_TRUE(GetCommonSettingString(_T("Waypoint Types"), _T("Camp/Site"), _T("Symbol Type"), strStored));

    // Without a name there is no key to read or delete. Both calls must fail, and the failed load
    // must not turn the empty name into "Default".
    CWaypointStyle unnamed;
    EXPECT_FALSE(unnamed.LoadFromRegistry(CString()));
    EXPECT_TRUE(unnamed.m_strName.IsEmpty());
    EXPECT_FALSE(unnamed.DeleteFromRegistry());
    // A backslash separates registry keys, so a name containing one would reach another key. This
    // one would climb up and come back down to the existing "Camp/Site" entry, and the load
    // refuses it.
    EXPECT_FALSE(unnamed.LoadFromRegistry(_T("..\\Waypoint Types\\Camp/Site")));
    // The same holds for deleting: the call fails, and the "Camp/Site" entry that the name starts
    // with is still there afterwards.
    unnamed.SetName(_T("Camp/Site\\x"));
    EXPECT_FALSE(unnamed.DeleteFromRegistry());
    EXPECT_TRUE(GetCommonSettingString(_T("Waypoint Types"), _T("Camp/Site"), _T("Symbol Type"), strStored));
}

TEST(WaypointStyle, BitmapFileNameIsOneComponent)
{
    // The name is the part after the last slash, with backslashes and colons turned into
    // underscores, so "..\..\evil.png" becomes ".._.._evil.png". It is empty when the address has
    // no slash, ends in one, or leaves just "..", so the result can't lead out of the folder it is
    // joined to.
    const struct
    {
        LPCTSTR lpszUrl;
        const char* pszFile;
    } cases[] = {
        {_T("http://example.org/pins/red.png"), "red.png"},
        {_T("red.png"), ""},
        {_T("http://example.org/pins/"), ""},
        {_T("http://example.org/pins/.."), ""},
        {_T("http://example.org/x/..\\..\\evil.png"), ".._.._evil.png"},
        {_T("http://example.org/C:evil.png"), "C_evil.png"},
    };
    for (const auto& c : cases) {
        CWaypointStyle style;
        style.m_strBitmapSymbolUrl = c.lpszUrl;
        EXPECT_EQ(c.pszFile, U8(style.GetBitmapFileName())) << U8(c.lpszUrl);
    }
}

TEST(WaypointStyle, OutlinedImageHasAPlusShapedWhiteHalo)
{
    // The picture is opaque dark blue throughout, so any white in the result must come from the
    // outline.
    Bitmap picture(4, 4, PixelFormat32bppARGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.SetPixel(x, y, Color(0xFF000080));

    CWaypointStyle style;
    // Size 3 adds a margin of 2 on each side: 4 + 2 x 2 = 8. The picture then covers pixels 2 to 5
    // in both directions. The style keeps the image it returns, so the test doesn't delete it.
    Bitmap* pOutlined = style.GetOutlinedImage(&picture, 3);
    ASSERT_NE(nullptr, pOutlined);
    EXPECT_EQ(8u, pOutlined->GetWidth());
    EXPECT_EQ(8u, pOutlined->GetHeight());
    auto at = [&](int x, int y) {
        Color c;
        pOutlined->GetPixel(x, y, &c);
        return c.GetValue();
    };
    EXPECT_EQ(0xFF000080u, at(2, 2));
    EXPECT_EQ(0xFF000080u, at(5, 5));
    // One pixel left of the picture and one below it are white: a kernel 3 wide reaches one pixel
    // out.
    EXPECT_EQ(0xFFFFFFFFu, at(1, 3));
    EXPECT_EQ(0xFFFFFFFFu, at(3, 6));
    // The shift leaves the alpha byte. Pixel (1, 1) touches the picture diagonally, and (0, 3) is
    // two pixels away, so both stay transparent.
    EXPECT_EQ(0u, at(1, 1) >> 24) << "the kernel has no corners";
    EXPECT_EQ(0u, at(0, 3) >> 24);

    // The same picture and size give the same pointer, so the image isn't built again. Size 7
    // needs a new one with a margin of 6: 4 + 2 x 6 = 16.
    EXPECT_EQ(pOutlined, style.GetOutlinedImage(&picture, 3));
    Bitmap* pWider = style.GetOutlinedImage(&picture, 7);
    EXPECT_EQ(16u, pWider->GetWidth());

    // A copy keeps no picture of the original.
    CWaypointStyle copy(style);
    Bitmap* pCopied = copy.GetOutlinedImage(&picture, 7);
    // Both images exist at this point, so different pointers prove that the copy built its own
    // instead of sharing one that the original owns.
    EXPECT_NE(pWider, pCopied);
    EXPECT_EQ(16u, pCopied->GetWidth());
}

// Each test body is a class derived from this one, so it can reach the document, parent element,
// mask and error text of the protected base.
class LabelElements : public ::testing::Test, protected XmlWriterFixture
{
protected:
    void SetUp() override { StartDocument(); }
    // Takes as parameters just what the cases vary. The longitude, the text "Hut" and the type
    // "Shelter" are fixed, so the expected strings can rely on them.
    MSXML2::IXMLDOMElementPtr Store(const CWaypointStyle& style, bool bPoint, double dLat, int nPosition,
                                    double dHeight, bool bSymbol, double dRotation)
    {
        return style.StoreGPXLabel(xml, parent, nullptr, bPoint, dLat, 8.5, nPosition, 3, dHeight, _T("Hut"),
                                   _T("Shelter"), bSymbol, kNoValue, dRotation, &mask, error);
    }
};

TEST_F(LabelElements, MarkerLabelAsText)
{
    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_MARKER);
    // The ampersand is there to be escaped: it must appear as &amp; in the attribute.
    style.m_strBitmapSymbolUrl = _T("https://example.org/a.png?x=1&y=2");
    // A rotation of 360 is a full turn and is written as 0.00. Position 4 is the centre, so both
    // margins are 0.
    EXPECT_TRUE(Store(style, true, 47.25, 4, 2.5, true, 360));
    // Comparing the whole text also fixes the order of the children, the line breaks and the eight
    // decimals of the coordinates.
    EXPECT_EQ("<p><label" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n<point lat=\"47.25000000\" lon=\"8.50000000\"/>\r\n<rotate>0.00</rotate>\r\n"
                  "<margin dx=\"0\" dy=\"0\"/>\r\n<label_text>Hut</label_text>\r\n<type>Shelter</type>\r\n"
                  "<height>2.5</height>\r\n<extensions>\r\n<point_symbol" +
                  Ns(GPX_NS_PRIVATE) + ">marker</point_symbol>\r\n<marker" + Ns(GPX_NS_PRIVATE) +
                  " url=\"https://example.org/a.png?x=1&amp;y=2\"/>\r\n</extensions>\r\n</label>\r\n</p>",
              Xml());
    // The mask gathers the namespaces that were used, here the overlay one for the label and the
    // private one for the extensions.
    EXPECT_EQ(GPX_NS_OVERLAY | GPX_NS_PRIVATE, mask);
}

TEST_F(LabelElements, ConditionsOfTheChildren)
{
    // Positions 0 and 8 are opposite corners with margins (-2, 2) and (2, -2), while 9 is outside
    // the range and gets no margin element. A zero rotation or height is left out. A style of type
    // symbol writes no extensions unless bSymbol is set, a glyph is written as none, and type none
    // is written even without bSymbol.
    const struct
    {
        uint8_t nType;
        int nPosition;
        double dRotation;
        bool bSymbol;
        // Some fragments span two elements to check that they are neighbours: the type followed
        // directly by the closing label tag proves that nothing comes after it.
        const char* pszPresent;
        const char* pszAbsent;
    } cases[] = {
        {SYMBOL_TYPE_SYMBOL, 9, 0, false, "<label_text>", "<margin"},
        {SYMBOL_TYPE_SYMBOL, 0, -10, false, "<rotate>-10.00</rotate>\r\n<margin dx=\"-2\" dy=\"2\"/>", "<extensions"},
        {SYMBOL_TYPE_SYMBOL, 8, 0, false, "<margin dx=\"2\" dy=\"-2\"/>", "<rotate"},
        {SYMBOL_TYPE_SYMBOL, 4, 0, false, "<type>Shelter</type>\r\n</label>", "<height"},
        {SYMBOL_TYPE_GLYPH, 4, 0, true, ">none</point_symbol>", "<sym"},
        {SYMBOL_TYPE_NONE, 4, 0, false, ">none</point_symbol>", "<marker"},
        {SYMBOL_TYPE_SYMBOL, 4, 0, true, ">symbol</point_symbol>", "<marker"},
    };
    for (const auto& c : cases) {
        // A new parent for each case, otherwise the labels of earlier cases would still be in the
        // text that is searched.
        parent = xml->createElement(u"p");
        CWaypointStyle style;
        style.SetSymbolType(c.nType);
        EXPECT_TRUE(Store(style, false, 0, c.nPosition, 0, c.bSymbol, c.dRotation));
        const std::string text = Xml();
        EXPECT_NE(std::string::npos, text.find(c.pszPresent)) << text;
        EXPECT_EQ(std::string::npos, text.find(c.pszAbsent)) << text;
    }
}

TEST_F(LabelElements, OutOfRangePositionGivesNoElement)
{
    const CWaypointStyle style;
    // Latitude ends at -90, so -90.5 gives a null element and an error text. The point has already
    // been written by then and stays in the parent.
    EXPECT_FALSE(Store(style, true, -90.5, 4, 0, false, 0));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_NE(std::string::npos, Xml().find("lat=\"-90.50000000\"")) << Xml();
}

} // namespace

namespace {

// An opaque 24-bit BMP of one colour.
std::string SolidBmp(int nSize, uint8_t r, uint8_t g, uint8_t b)
{
    // BMP rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes and gets (15 + 3)
    // / 4 * 4 = 16; the widths used here, 8 and 16, need no padding.
    const int nRow = (nSize * 3 + 3) / 4 * 4;
    // The pixels follow a 14-byte file header and a 40-byte info header, so an 8 x 8 picture takes
    // 54 + 24 x 8 = 246 bytes.
    const int nBytes = 54 + nRow * nSize;
    std::string bmp(static_cast<size_t>(nBytes), '\0');
    // Writes the low n bytes of v, lowest first, which is the order BMP wants whatever the
    // machine's own order is.
    auto put = [&](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bmp[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // In order: file size, offset of the pixels, info header size, width, height, one plane and 24
    // bits per pixel. The fields left at zero include the compression, where zero means none.
    put(2, static_cast<uint32_t>(nBytes), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(nSize), 4);
    put(22, static_cast<uint32_t>(nSize), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x) {
            const size_t at = static_cast<size_t>(54 + y * nRow + x * 3);
            // BMP stores a pixel as blue, green, red.
            bmp[at] = static_cast<char>(b);
            bmp[at + 1] = static_cast<char>(g);
            bmp[at + 2] = static_cast<char>(r);
        }
    return bmp;
}

class PictureSymbol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = AfxTestFreshFolder("picture-symbol");
        AfxTestWriteFile(folder + "/red.bmp", SolidBmp(8, 255, 0, 0));
    }
    void TearDown() override { SetSymbolPictureFetcher(previous); }

    struct Canvas
    {
        // The bitmap is declared before the graphics object because that object is built on its
        // address, and it is also destroyed after it. White is the background the tests compare
        // against.
        Canvas() : bitmap(100, 100, PixelFormat32bppARGB), graphics(&bitmap) { graphics.Clear(Color(0xFFFFFFFF)); }
        ARGB At(int x, int y) const
        {
            Color c;
            bitmap.GetPixel(x, y, &c);
            return c.GetValue();
        }
        Bitmap bitmap;
        Graphics graphics;
    };

    std::string folder;
    SymbolPictureFetcher previous;
};

TEST_F(PictureSymbol, FetchedOffTheDrawingThreadAndNeverWaitedFor)
{
    // Guards bRelease, fetchThread and nFetches, which the fetching thread and the test share.
    std::mutex mutex;
    std::condition_variable released;
    bool bRelease = false;
    std::thread::id fetchThread;
    int nFetches = 0;
    const std::string file = folder + "/red.bmp";
    previous = SetSymbolPictureFetcher([&](const CString& strUrl, CString& strLocal) {
        std::unique_lock<std::mutex> lock(mutex);
        fetchThread = std::this_thread::get_id();
        ++nFetches;
        // Waiting gives up the mutex, so the test can take it to set bRelease. The condition also
        // covers a release that comes before the wait starts.
        released.wait(lock, [&] { return bRelease; });
        EXPECT_EQ("https://example.org/pins/red.bmp", U8(strUrl));
        strLocal = AfxUtf8ToString(file);
        return true;
    });

    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_MARKER);
    style.m_strBitmapSymbolUrl = _T("https://example.org/pins/red.bmp");
    Canvas pending;
    RectF rc;
    // The fetcher is still held: drawing must return at once.
    EXPECT_FALSE(style.DrawPictureSymbol(&pending.graphics, PointF(50, 50), false, true, 1.0, rc));
    // A second draw while the fetch is pending must not start another one; the count of 1 checked
    // below proves it.
    EXPECT_FALSE(style.DrawPictureSymbol(&pending.graphics, PointF(50, 50), false, true, 1.0, rc));
    EXPECT_EQ(0xFFFFFFFFu, pending.At(50, 50));
    {
        // The lock ends with this block, before the notification, so the woken thread doesn't run
        // straight into a held mutex.
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    released.notify_all();

    Canvas drawn;
    bool bDrawn = false;
    // Tries up to 500 times with 10 ms between, about 5 seconds, because the finished fetch shows
    // only through a draw that succeeds.
    for (int i = 0; i < 500 && !bDrawn; ++i) {
        bDrawn = style.DrawPictureSymbol(&drawn.graphics, PointF(50, 50), false, true, 1.0, rc);
        if (!bDrawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(bDrawn);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_NE(std::this_thread::get_id(), fetchThread);
        EXPECT_EQ(1, nFetches);
    }
    // The style remembers the local file that the fetcher reported.
    EXPECT_EQ(file, U8(style.m_strLocalSymbolFile));
    // 8 pixels and a 2-pixel margin each side: 12 wide, a white halo round the red.
    EXPECT_EQ(RectF(44, 44, 12, 12).X, rc.X);
    EXPECT_EQ(12.0f, rc.Width);
    EXPECT_EQ(0xFFFF0000u, drawn.At(50, 50));
    // The red starts at 44 + 2 = 46, so pixel 45 lies in the halo. The highlighted draw below
    // turns this same pixel yellow.
    EXPECT_EQ(0xFFFFFFFFu, drawn.At(45, 50));

    Canvas highlighted;
    style.DrawPictureSymbol(&highlighted.graphics, PointF(50, 50), true, true, 1.0, rc);
    EXPECT_EQ(0xFFFF0000u, highlighted.At(50, 50));
    EXPECT_EQ(0xFFFFFF00u, highlighted.At(45, 50)) << "the halo loses its blue";
}

TEST_F(PictureSymbol, VariantsAndFactorsByScale)
{
    std::filesystem::create_directory(folder + "/2x");
    // The larger variant is green and the plain one red, so the colour at the centre tells which
    // file was drawn.
    AfxTestWriteFile(folder + "/2x/red.bmp", SolidBmp(16, 0, 255, 0));
    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_MARKER);
    // With the local file already set, the style can draw at once and needs no address or fetch.
    style.m_strLocalSymbolFile = AfxUtf8ToString(folder + "/red.bmp");

    // The red centre at 4.5 shows that without a 4x folder the plain picture is enlarged, not the
    // 2x one.
    const struct
    {
        double dScale;
        float fWidth;
        ARGB nCentre;
    } cases[] = {
        {1.0, 12, 0xFFFF0000}, // 8 + 2 x 2
        {2.5, 24, 0xFF00FF00}, // the 2x picture: 16 + 2 x 4
        {3.0, 24, 0xFF00FF00},
        {4.5, 24, 0xFFFF0000}, // no 4x picture: the 1x one at factor 4 is 48, over 32, so halved
    };
    for (const auto& c : cases) {
        Canvas canvas;
        RectF rc;
        ASSERT_TRUE(style.DrawPictureSymbol(&canvas.graphics, PointF(50, 50), false, true, c.dScale, rc)) << c.dScale;
        EXPECT_EQ(c.fWidth, rc.Width) << c.dScale;
        EXPECT_EQ(c.nCentre, canvas.At(50, 50)) << c.dScale;
    }
}

TEST_F(PictureSymbol, OtherSchemesAndFailedFetchesEndInNoSymbol)
{
    int nFetches = 0;
    previous = SetSymbolPictureFetcher([&](const CString&, CString&) {
        ++nFetches;
        return false;
    });
    CWaypointStyle local;
    local.SetSymbolType(SYMBOL_TYPE_MARKER);
    // This scheme is turned down at the first draw: the type becomes none straight away, without a
    // call to the fetcher.
    local.m_strBitmapSymbolUrl = _T("file:///etc/passwd");
    RectF rc;
    Canvas canvas;
    EXPECT_FALSE(local.DrawPictureSymbol(&canvas.graphics, PointF(50, 50), false, true, 1.0, rc));
    EXPECT_EQ(SYMBOL_TYPE_NONE, local.GetSymbolType());

    CWaypointStyle failing;
    failing.SetSymbolType(SYMBOL_TYPE_MARKER);
    failing.m_strBitmapSymbolUrl = _T("http://127.0.0.1:9/none.png");
    // The fetch ends on its own time, so drawing is repeated for up to about 5 seconds until the
    // style has given up its marker type.
    for (int i = 0; i < 500 && failing.GetSymbolType() == SYMBOL_TYPE_MARKER; ++i) {
        failing.DrawPictureSymbol(&canvas.graphics, PointF(50, 50), false, true, 1.0, rc);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(SYMBOL_TYPE_NONE, failing.GetSymbolType());
    // One call in all: none for the file address, and no retry for the failing one however often
    // it was drawn.
    EXPECT_EQ(1, nFetches);
}

} // namespace
