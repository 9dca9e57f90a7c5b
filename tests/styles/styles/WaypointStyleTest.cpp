#include "afx/afxwin.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "objects/GeoBase.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <string>

using namespace Gdiplus;

namespace
{

std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

// The symbol registry as the program has it after start-up.
class WaypointStyleTest : public ::testing::Test
{
protected:
    WaypointStyleTest()
    {
        m_wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_app.m_pMainWnd = &m_wnd;
        static const bool bLogOpen = (OpenMessageLog(_T("Quorvel")), true);
        static_cast<void>(bLogOpen);
        m_registry.Initialize();
        m_pPrevious = SetSymbolRegistry(&m_registry);
    }
    ~WaypointStyleTest() override
    {
        SetSymbolRegistry(m_pPrevious);
        m_app.m_pMainWnd = nullptr;
    }

    CWinApp m_app{_T("WaypointStyleTest")};
    CWnd m_wnd;
    CSymbolRegistry m_registry;
    CSymbolRegistry* m_pPrevious = nullptr;
};

TEST_F(WaypointStyleTest, RegistryRoundTrip)
{
    CWaypointStyle style;
    EXPECT_TRUE(style.m_strName.IsEmpty());
    EXPECT_EQ(SYMBOL_TYPE_SYMBOL, style.GetSymbolType());
    EXPECT_EQ(-1, style.GetSymbolIndex());
    style.SetName(CString());
    EXPECT_EQ("Default", Utf8(style.m_strName));

    // No symbol is stored as the family's default one and comes back as it.
    style.SetName(_T("Camp/Site"));
    style.SaveToRegistry();
    CString strDefault;
    m_registry.GetSymbolName(-1, strDefault);
    ASSERT_FALSE(strDefault.IsEmpty());
    CString strStored;
    ASSERT_TRUE(GetCommonSettingString(_T("Waypoint Types"), _T("Camp/Site"), _T("GPS Symbol"), strStored));
    EXPECT_EQ(Utf8(strDefault), Utf8(strStored));

    CWaypointStyle loaded;
    ASSERT_TRUE(loaded.LoadFromRegistry(_T("Camp/Site")));
    EXPECT_NE(-1, loaded.GetSymbolIndex());
    CString strLoaded;
    m_registry.GetSymbolName(loaded.GetSymbolIndex(), strLoaded);
    EXPECT_EQ(Utf8(strDefault), Utf8(strLoaded));

    CWaypointStyle marker;
    marker.SetName(_T("Pin"));
    marker.SetSymbolType(SYMBOL_TYPE_MARKER);
    marker.m_strBitmapSymbolUrl = _T("https://example.org/pins/red.png");
    marker.SaveToRegistry();
    CWaypointStyle pin;
    ASSERT_TRUE(pin.LoadFromRegistry(_T("Pin")));
    EXPECT_EQ(SYMBOL_TYPE_MARKER, pin.GetSymbolType());
    EXPECT_EQ("https://example.org/pins/red.png", Utf8(pin.m_strBitmapSymbolUrl));

    CreateCommonSettingKey(_T("Waypoint Types"), _T("Odd"));
    SetCommonSettingString(_T("Waypoint Types"), _T("Odd"), _T("Symbol Type"), _T("pin"));
    CWaypointStyle odd;
    odd.m_strBitmapSymbolUrl = _T("kept");
    ASSERT_TRUE(odd.LoadFromRegistry(_T("Odd")));
    EXPECT_EQ(SYMBOL_TYPE_NONE, odd.GetSymbolType());
    EXPECT_EQ("kept", Utf8(odd.m_strBitmapSymbolUrl));

    EXPECT_TRUE(pin.DeleteFromRegistry());
    EXPECT_FALSE(GetCommonSettingString(_T("Waypoint Types"), _T("Pin"), _T("Symbol Type"), strStored));
    EXPECT_TRUE(GetCommonSettingString(_T("Waypoint Types"), _T("Camp/Site"), _T("Symbol Type"), strStored));

    CWaypointStyle unnamed;
    EXPECT_FALSE(unnamed.LoadFromRegistry(CString()));
    EXPECT_TRUE(unnamed.m_strName.IsEmpty());
    EXPECT_FALSE(unnamed.DeleteFromRegistry());
    EXPECT_FALSE(unnamed.LoadFromRegistry(_T("..\\Waypoint Types\\Camp/Site")));
    unnamed.SetName(_T("Camp/Site\\x"));
    EXPECT_FALSE(unnamed.DeleteFromRegistry());
    EXPECT_TRUE(GetCommonSettingString(_T("Waypoint Types"), _T("Camp/Site"), _T("Symbol Type"), strStored));
}

TEST(WaypointStyle, BitmapFileNameIsOneComponent)
{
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
        EXPECT_EQ(c.pszFile, Utf8(style.GetBitmapFileName())) << Utf8(c.lpszUrl);
    }
}

TEST(WaypointStyle, OutlinedImageHasAPlusShapedWhiteHalo)
{
    Bitmap picture(4, 4, PixelFormat32bppARGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.SetPixel(x, y, Color(0xFF000080));

    CWaypointStyle style;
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
    EXPECT_EQ(0xFFFFFFFFu, at(1, 3));
    EXPECT_EQ(0xFFFFFFFFu, at(3, 6));
    EXPECT_EQ(0u, at(1, 1) >> 24) << "the kernel has no corners";
    EXPECT_EQ(0u, at(0, 3) >> 24);

    EXPECT_EQ(pOutlined, style.GetOutlinedImage(&picture, 3));
    Bitmap* pWider = style.GetOutlinedImage(&picture, 7);
    EXPECT_EQ(16u, pWider->GetWidth());

    // A copy keeps no picture of the original.
    CWaypointStyle copy(style);
    Bitmap* pCopied = copy.GetOutlinedImage(&picture, 7);
    EXPECT_NE(pWider, pCopied);
    EXPECT_EQ(16u, pCopied->GetWidth());
}

class LabelElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CString strError;
        xml = CXMLUtils::CreateDOMDocument(strError);
        ASSERT_TRUE(xml);
        parent = xml->createElement(u"p");
    }
    std::string Xml() const { return AfxStringToUtf8(parent->Getxml().View()); }
    static std::string Ns(DWORD dwBit) { return " xmlns=\"" + AfxStringToUtf8(GetXMLNamespaceURI(dwBit)) + "\""; }
    MSXML2::IXMLDOMElementPtr Store(const CWaypointStyle& style, bool bPoint, double dLat, int nPosition,
                                    double dHeight, bool bSymbol, double dRotation)
    {
        return style.StoreGPXLabel(xml, parent, nullptr, bPoint, dLat, 8.5, nPosition, 3, dHeight, _T("Hut"),
                                   _T("Shelter"), bSymbol, kNoValue, dRotation, &mask, error);
    }

    MSXML2::IXMLDOMDocument2Ptr xml;
    MSXML2::IXMLDOMElementPtr parent;
    DWORD mask = 0;
    CString error;
};

TEST_F(LabelElements, MarkerLabelAsText)
{
    CWaypointStyle style;
    style.SetSymbolType(SYMBOL_TYPE_MARKER);
    style.m_strBitmapSymbolUrl = _T("https://example.org/a.png?x=1&y=2");
    EXPECT_TRUE(Store(style, true, 47.25, 4, 2.5, true, 360));
    EXPECT_EQ("<p><label" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n<point lat=\"47.25000000\" lon=\"8.50000000\"/>\r\n<rotate>0.00</rotate>\r\n"
                  "<margin dx=\"0\" dy=\"0\"/>\r\n<label_text>Hut</label_text>\r\n<type>Shelter</type>\r\n"
                  "<height>2.5</height>\r\n<extensions>\r\n<point_symbol" +
                  Ns(GPX_NS_PRIVATE) + ">marker</point_symbol>\r\n<marker" + Ns(GPX_NS_PRIVATE) +
                  " url=\"https://example.org/a.png?x=1&amp;y=2\"/>\r\n</extensions>\r\n</label>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_OVERLAY | GPX_NS_PRIVATE, mask);
}

TEST_F(LabelElements, ConditionsOfTheChildren)
{
    const struct
    {
        uint8_t nType;
        int nPosition;
        double dRotation;
        bool bSymbol;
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
    EXPECT_FALSE(Store(style, true, -90.5, 4, 0, false, 0));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_NE(std::string::npos, Xml().find("lat=\"-90.50000000\"")) << Xml();
}

} // namespace
