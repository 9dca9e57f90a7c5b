/*
 * Exercises the route and track styles from setters and presets through the settings store, the
 * GPX output and drawing. A style loads and saves under its section and type name, so the registry
 * tests either save one object and load another, or seed raw texts and look at what a load makes
 * of them. Stored values outlive the style object that wrote them, so a new registry test needs
 * type names of its own. The drawing tests use a fresh white canvas for each picture and probe
 * pixels around row 30.
 */
#include "styles/RouteStyle.h"
#include "common/Utf8Text.h"
#include "common/XmlWriterFixture.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "geodesy/Units.h"

#include <gtest/gtest.h>

#include <string>

using namespace Gdiplus;

namespace {

// Reads the raw text from the store instead of going through LoadFromRegistry, so that the written
// format itself can be checked.
std::string StoredValue(const CRouteStyle& style, LPCTSTR lpszValue)
{
    CString strValue;
    if (!GetCommonSettingString(style.GetSection(), style.GetType(), lpszValue, strValue))
        return "<missing>";
    return U8(strValue);
}

// Stores only the values passed in; the others are not written, and a load has to cope without
// them.
void Seed(LPCTSTR lpszName, std::initializer_list<std::pair<LPCTSTR, LPCTSTR>> values)
{
    CreateCommonSettingKey(_T("Track Types"), lpszName);
    for (const auto& [name, value] : values)
        SetCommonSettingString(_T("Track Types"), lpszName, name, value);
}

TEST(RouteStyle, DefaultsOfBothKinds)
{
    const CRouteStyle route;
    const CTrackStyle track;
    EXPECT_EQ("Route Types", U8(route.GetSection()));
    EXPECT_EQ("Track Types", U8(track.GetSection()));
    EXPECT_EQ(0xFFFF00FFu, route.GetColor());
    EXPECT_EQ(0xFFFF0000u, track.GetColor());
    EXPECT_FLOAT_EQ(2.0f, route.GetWidth());
    EXPECT_FLOAT_EQ(0.5f, track.GetWidth());
    EXPECT_FALSE(route.IsCased());
    EXPECT_TRUE(track.IsCased());
    for (const CRouteStyle* p : {&route, static_cast<const CRouteStyle*>(&track)}) {
        EXPECT_TRUE(p->GetType().IsEmpty());
        EXPECT_EQ(255, p->GetOpacity());
        EXPECT_EQ(0, p->GetPattern());
        EXPECT_EQ(0xF1F0F1u, p->GetFillColor());
        EXPECT_EQ(127, p->GetFillOpacity());
        EXPECT_EQ(0, p->GetFillPattern());
        EXPECT_FALSE(p->GetDistanceLabel() || p->GetBearingLabel() || p->GetBackBearingLabel());
    }
}

// SetPattern applies the presets of the number it is given, but stores and returns the number that
// is drawn. Pattern 6 takes its own 0.4 mm and black and is stored as 5; looking up the presets
// only after that change would lose them. The numbers outside the table, 38 and -1, become 0 and
// leave width, colour and casing alone.
TEST(RouteStyle, SetPatternAppliesPresets)
{
    struct Case
    {
        int nPattern;
        int nStored;
        float fWidth;
        uint32_t nColor;
        bool bCased;
    };
    // The style starts magenta, 2 mm, uncased; patterns without presets keep those.
    const Case cases[] = {
        {16, 16, 0.35f, 0xFFCB0017, true}, {6, 5, 0.4f, 0xFF000000, false},   {29, 0, 0.01f, 0xFFFF00FF, false},
        {34, 0, 0.0f, 0xFFFF00FF, false},  {38, 0, 2.0f, 0xFFFF00FF, false},  {-1, 0, 2.0f, 0xFFFF00FF, false},
        {2, 2, 2.0f, 0xFFFF00FF, false},   {17, 37, 0.35f, 0xFFCB0017, true},
    };
    for (const Case& c : cases) {
        CRouteStyle style;
        EXPECT_EQ(c.nStored, style.SetPattern(c.nPattern)) << c.nPattern;
        EXPECT_EQ(c.nStored, style.GetPattern()) << c.nPattern;
        EXPECT_FLOAT_EQ(c.fWidth, style.GetWidth()) << c.nPattern;
        EXPECT_EQ(c.nColor, style.GetColor()) << c.nPattern;
        EXPECT_EQ(c.bCased, style.IsCased()) << c.nPattern;
    }
}

TEST(RouteStyle, FillPatternNameCopyAndWidthConversions)
{
    CTrackStyle track;
    // Number 11 is one past the last fill pattern. It leaves the fill at 0 and the casing on,
    // whereas a real fill such as 1 turns the casing off.
    track.SetFillPattern(11);
    EXPECT_EQ(0, track.GetFillPattern());
    EXPECT_TRUE(track.IsCased());
    track.SetFillPattern(1);
    EXPECT_EQ(1, track.GetFillPattern());
    EXPECT_FALSE(track.IsCased());

    track.SetName(CString());
    EXPECT_EQ("Default", U8(track.GetType()));
    track.SetName(_T("Lake"));

    CRouteStyle route;
    // Copy takes over the type name and style values but keeps the target's own section, so a
    // route copied from a track still belongs to the routes. A null source and the object itself
    // change nothing.
    route.Copy(&track);
    route.Copy(nullptr);
    route.Copy(&route);
    EXPECT_EQ("Route Types", U8(route.GetSection()));
    EXPECT_EQ("Lake", U8(route.GetType()));
    EXPECT_EQ(0xFFFF0000u, route.GetColor());
    EXPECT_EQ(1, route.GetFillPattern());

    route.SetWidthFromDisplay(12.0);
    EXPECT_FLOAT_EQ(0.5f, route.GetWidth());
    EXPECT_DOUBLE_EQ(12.0, route.GetWidthForDisplay());
}

TEST(RouteStyleRegistry, RoundTripWritesTheStoredTexts)
{
    CRouteStyle saved;
    saved.SetName(_T("Route"));
    saved.SaveToRegistry();
    // The colour is stored as a decimal without its alpha: FF00FF is 16711935. The width is padded
    // to eight characters with three decimals.
    EXPECT_EQ("16711935", StoredValue(saved, _T("Color")));
    EXPECT_EQ("   2.000", StoredValue(saved, _T("Width")));
    EXPECT_EQ("None", StoredValue(saved, _T("Fill Pattern")));
    EXPECT_EQ("15855857", StoredValue(saved, _T("Fill Color")));
    EXPECT_EQ("0", StoredValue(saved, _T("Cased")));

    CRouteStyle loaded;
    ASSERT_TRUE(loaded.LoadFromRegistry(_T("Route")));
    EXPECT_EQ(0x00FF00FFu, loaded.GetColor());
    EXPECT_FLOAT_EQ(2.0f, loaded.GetWidth());
    EXPECT_EQ(255, loaded.GetOpacity());
    EXPECT_EQ(0, loaded.GetPattern());
    EXPECT_FALSE(loaded.IsCased());
    EXPECT_EQ(0xF1F0F1u, loaded.GetFillColor());
    EXPECT_EQ(127, loaded.GetFillOpacity());
    EXPECT_EQ(0, loaded.GetFillPattern());
    EXPECT_FALSE(loaded.GetDistanceLabel() || loaded.GetBearingLabel() || loaded.GetBackBearingLabel());

    // Every field away from its default, an opaque fill colour (stored negative) and a name
    // with a slash in it, which the store keeps as one key.
    CTrackStyle full;
    full.SetName(_T("Road/Trail"));
    // Pattern 2 has no presets, but with one that has them this call must come before width and
    // colour, or it would overwrite both.
    full.SetPattern(2);
    full.SetColor(0xFF123456);
    full.SetOpacity(200);
    full.SetWidth(1.25f);
    full.SetFillColor(0xFF00FF00);
    full.SetFillOpacity(64);
    full.SetFillPattern(9);
    full.SetDistanceLabel(true);
    full.SetBackBearingLabel(true);
    full.SaveToRegistry();
    // The fill colour keeps its alpha, unlike the line colour, and is written as a signed 32-bit
    // number: FF00FF00 is 4278255360, and less 4294967296 that gives -16711936.
    EXPECT_EQ("-16711936", StoredValue(full, _T("Fill Color")));
    EXPECT_EQ("Dots", StoredValue(full, _T("Fill Pattern")));

    CTrackStyle back;
    ASSERT_TRUE(back.LoadFromRegistry(_T("Road/Trail")));
    EXPECT_EQ(2, back.GetPattern());
    EXPECT_EQ(0x00123456u, back.GetColor());
    EXPECT_EQ(200, back.GetOpacity());
    EXPECT_FLOAT_EQ(1.25f, back.GetWidth());
    EXPECT_EQ(0xFF00FF00u, back.GetFillColor());
    EXPECT_EQ(64, back.GetFillOpacity());
    EXPECT_EQ(9, back.GetFillPattern());
    EXPECT_FALSE(back.IsCased());
    EXPECT_TRUE(back.GetDistanceLabel());
    EXPECT_FALSE(back.GetBearingLabel());
    EXPECT_TRUE(back.GetBackBearingLabel());

    CTrackStyle road;
    road.LoadFromRegistry(_T("Road"));
    EXPECT_EQ(0xFFFF0000u, road.GetColor()) << "the slash made a nested key";

    EXPECT_TRUE(back.DeleteFromRegistry());
    EXPECT_EQ("<missing>", StoredValue(back, _T("Color")));
    EXPECT_EQ("16711935", StoredValue(saved, _T("Color")));
}

// A width chosen on the dialog's scale is kept to three decimals in the settings; read back it is
// the width that was chosen, so a type reads as it did before its first store (the dialog shows
// its step, a saved file its four decimals) in every later run too.
TEST(RouteStyleRegistry, AWidthOfTheDisplayScaleReadsBackAsChosen)
{
    // Twenty units are 20 / 24 = 0.8333 mm, stored as 0.833. Taken as it is, that would be 19.992
    // units and show as 19, so a load has to put a width this close to a whole unit back on it. 30
    // units are 1.25 mm and lose nothing.
    for (const double dShown : {20.0, 10.0, 30.0, 7.0, 1.0}) {
        SCOPED_TRACE(dShown);
        CTrackStyle saved;
        saved.SetName(_T("Shown width"));
        saved.SetWidthFromDisplay(dShown);
        saved.SaveToRegistry();
        CTrackStyle loaded;
        ASSERT_TRUE(loaded.LoadFromRegistry(_T("Shown width")));
        EXPECT_FLOAT_EQ(saved.GetWidth(), loaded.GetWidth());
        EXPECT_EQ(static_cast<int>(dShown), static_cast<int>(loaded.GetWidthForDisplay()));
    }
    // A width off the scale stays as stored.
    CTrackStyle odd;
    odd.SetName(_T("Odd width"));
    // 0.81 mm is 19.44 units, too far from a whole unit to be moved onto one.
    odd.SetWidth(0.81f);
    odd.SaveToRegistry();
    CTrackStyle back;
    ASSERT_TRUE(back.LoadFromRegistry(_T("Odd width")));
    EXPECT_FLOAT_EQ(0.81f, back.GetWidth());
}

TEST(RouteStyleRegistry, PartialAndOddValues)
{
    Seed(_T("Presets"), {{_T("Pattern"), _T("16")}});
    CTrackStyle presets;
    // Casing is switched off first, so the true below must come from the preset of pattern 16.
    // Width and colour were not seeded either and come from the same preset.
    presets.SetCased(false);
    ASSERT_TRUE(presets.LoadFromRegistry(_T("Presets")));
    EXPECT_FLOAT_EQ(0.35f, presets.GetWidth());
    EXPECT_EQ(0xFFCB0017u, presets.GetColor());
    EXPECT_TRUE(presets.IsCased());

    Seed(_T("Odd"), {{_T("Cased"), _T("2")}, {_T("Distance"), _T("2")}, {_T("Fill Pattern"), _T("dots")}});
    CRouteStyle odd;
    // Seed writes to the track section, so this route style has to be pointed there to find the
    // key.
    odd.m_strSection = _T("Track Types");
    odd.SetCased(true);
    ASSERT_TRUE(odd.LoadFromRegistry(_T("Odd")));
    EXPECT_FALSE(odd.IsCased());
    EXPECT_TRUE(odd.GetDistanceLabel());
    EXPECT_EQ(9, odd.GetFillPattern());

    Seed(_T("Unknown fill"), {{_T("Fill Pattern"), _T("Stripes")}});
    CTrackStyle unknown;
    // The order matters: a fill pattern can switch the casing off, so the flag is set after it.
    // The unknown name then leaves both as they were instead of falling back to None.
    unknown.SetFillPattern(3);
    unknown.SetCased(true);
    ASSERT_TRUE(unknown.LoadFromRegistry(_T("Unknown fill")));
    EXPECT_EQ(3, unknown.GetFillPattern());
    EXPECT_TRUE(unknown.IsCased());
}

TEST(RouteStyleRegistry, NamesThatCannotBeKeys)
{
    CTrackStyle unnamed;
    EXPECT_FALSE(unnamed.LoadFromRegistry(CString()));
    EXPECT_TRUE(unnamed.GetType().IsEmpty());
    EXPECT_FALSE(unnamed.DeleteFromRegistry());

    // A backslash would reach a key outside the style's own.
    Seed(_T("Victim"), {{_T("Pattern"), _T("2")}});
    CTrackStyle escaping;
    escaping.SetColor(0xFF0000FF);
    escaping.SaveToRegistry();
    EXPECT_FALSE(escaping.LoadFromRegistry(_T("..\\Track Types\\Victim")));
    EXPECT_EQ(0xFF0000FFu, escaping.GetColor());
    escaping.SetName(_T("Victim\\Sub"));
    escaping.SaveToRegistry();
    EXPECT_FALSE(escaping.DeleteFromRegistry());
    CTrackStyle victim;
    // Neither the refused load nor the save and delete under a name with a backslash may have
    // touched this key.
    victim.LoadFromRegistry(_T("Victim"));
    EXPECT_EQ(2, victim.GetPattern());
}

class StyleElements : public ::testing::Test, protected XmlWriterFixture
{
protected:
    void SetUp() override { StartDocument(); }
};

TEST_F(StyleElements, LineAndFillOfAStyle)
{
    CTrackStyle style;
    // This also switches off the track's casing, which is why the expected line has no cased
    // extension.
    style.SetFillPattern(1);
    style.SetFillColor(0xFF00FF00);
    style.StoreGPXStyle(xml, parent, nullptr, &mask);
    EXPECT_EQ("<p><line" + Ns(GPX_NS_STYLE) +
                  ">\r\n<color>ff0000</color>\r\n<opacity>1.00</opacity>\r\n<width>0.5000</width>\r\n"
                  "<pattern>Solid</pattern>\r\n</line>\r\n<fill" +
                  Ns(GPX_NS_STYLE) +
                  ">\r\n<color>00ff00</color>\r\n<opacity>0.50</opacity>\r\n<pattern>Solid</pattern>\r\n</fill>\r\n"
                  "</p>",
              Xml());
    EXPECT_EQ(GPX_NS_STYLE, mask);
}

TEST_F(StyleElements, UnfilledStyleWritesNoFill)
{
    const CRouteStyle style;
    style.StoreGPXStyle(xml, parent, nullptr, &mask);
    EXPECT_EQ(std::string::npos, Xml().find("fill")) << Xml();
}

TEST_F(StyleElements, LineLabel)
{
    CString strError;
    EXPECT_TRUE(StoreGPXLineLabel(xml, parent, nullptr, true, 47.5, -122.25, _T("Lake & Park"), 3, &mask, strError));
    // Without a point and with an empty text the label element is still written, just empty.
    EXPECT_TRUE(StoreGPXLineLabel(xml, parent, nullptr, false, 0, 0, CString(), 3, &mask, strError));
    EXPECT_EQ("<p><label" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n<point lat=\"47.50000000\" lon=\"-122.25000000\"/>\r\n"
                  "<label_text>Lake &amp; Park</label_text>\r\n</label>\r\n<label" +
                  Ns(GPX_NS_OVERLAY) + ">\r\n</label>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_OVERLAY, mask);
    EXPECT_TRUE(strError.IsEmpty());
}

TEST_F(StyleElements, LineLabelOutOfRangeIsStillWritten)
{
    CString strError;
    // Latitude 91 is past the pole: the call returns false and fills strError, yet the element is
    // written, so a caller cannot take false to mean that nothing was added.
    EXPECT_FALSE(StoreGPXLineLabel(xml, parent, nullptr, true, 91, 10, _T("x"), 3, &mask, strError));
    EXPECT_FALSE(strError.IsEmpty());
    EXPECT_NE(std::string::npos, Xml().find("lat=\"91.00000000\"")) << Xml();
}

constexpr ARGB kWhite = 0xFFFFFFFF;

struct Canvas
{
    Canvas() : bitmap(200, 60, PixelFormat32bppARGB), graphics(&bitmap) { graphics.Clear(Color(kWhite)); }
    ARGB At(int x, int y) const
    {
        Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    bool AllWhite() const
    {
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(x, y) != kWhite)
                    return false;
        return true;
    }
    bool RowHasWhite(int y, int x0, int x1) const
    {
        for (int x = x0; x < x1; ++x)
            if (At(x, y) == kWhite)
                return true;
        return false;
    }
    Bitmap bitmap;
    Graphics graphics;
};

const PointF kLine[] = {{10, 30}, {190, 30}};
// Passed as the override colour, this value leaves the style's own colour in use.
constexpr uint32_t kNone = 0xF1F0F1;
// 100 km as a distance angle.
const double k100km = 100000.0 / RadiansToMeters(1.0);

TEST(RouteStyleDrawing, WidthFollowsTheScale)
{
    const CRouteStyle style; // magenta, 2 mm: 7.6 pixels at 1x, 15.1 at 2x
    Canvas one, two;
    EXPECT_TRUE(style.DrawLine(&one.graphics, kLine, 2, false, 1.0, k100km / 1000, false, false, kNone, 1.0));
    EXPECT_TRUE(style.DrawLine(&two.graphics, kLine, 2, false, 1.0, k100km / 1000, false, false, kNone, 2.0));
    EXPECT_EQ(0xFFFF00FFu, one.At(100, 30));
    // Row 36 is 6 pixels off the middle: outside the half width of 3.8 at 1x, inside the 7.6 at
    // 2x.
    EXPECT_EQ(kWhite, one.At(100, 36));
    EXPECT_EQ(0xFFFF00FFu, two.At(100, 36));
    EXPECT_EQ(kWhite, two.At(100, 40));
}

TEST(RouteStyleDrawing, ColourRules)
{
    CRouteStyle white;
    white.SetColor(0xFFFFFFFF);
    Canvas onWhite;
    white.DrawLine(&onWhite.graphics, kLine, 2, false, 1.0, 0.0, false, true, kNone, 1.0);
    EXPECT_EQ(0xFF000000u, onWhite.At(100, 30));

    Canvas overridden;
    white.DrawLine(&overridden.graphics, kLine, 2, false, 1.0, 0.0, false, false, 0xFF00FF00, 1.0);
    EXPECT_EQ(0xFF00FF00u, overridden.At(100, 30));

    CRouteStyle area;
    area.SetColor(0xFF0000FF);
    area.SetFillPattern(1);
    // The default of 127 would blend with the white, so comparing the exact colour needs full
    // opacity. The fill colour was not set, and the fill takes the line's blue.
    area.SetFillOpacity(255);
    GraphicsPath path;
    path.AddRectangle(RectF(20, 10, 100, 40));
    Canvas filled;
    EXPECT_TRUE(area.DrawFill(&filled.graphics, &path, false, false, kNone));
    EXPECT_EQ(0xFF0000FFu, filled.At(70, 30));
    EXPECT_EQ(kWhite, filled.At(150, 30));
}

// Length is judged by the distance argument and the scale, not by the 180 pixels of kLine. The
// limit lies between 33333 pixels, still dashed, and 50000, drawn solid.
TEST(RouteStyleDrawing, VeryLongPatternedLinesAreDrawnSolid)
{
    CRouteStyle dashed;
    dashed.SetPattern(2);
    Canvas solid, patterned;
    // 100 km: 50000 pixels at 2 m per pixel, 33333 at 3.
    dashed.DrawLine(&solid.graphics, kLine, 2, false, 2.0, k100km, false, false, kNone, 1.0);
    dashed.DrawLine(&patterned.graphics, kLine, 2, false, 3.0, k100km, false, false, kNone, 1.0);
    EXPECT_FALSE(solid.RowHasWhite(30, 12, 188));
    EXPECT_TRUE(patterned.RowHasWhite(30, 12, 188));
}

TEST(RouteStyleDrawing, CasingAndSelection)
{
    const CRouteStyle uncased;
    Canvas none;
    EXPECT_FALSE(uncased.DrawLineCasing(&none.graphics, kLine, 2, false, 1.0, 0.0, 0, false, kNone, 1.0, false));
    EXPECT_TRUE(none.AllWhite());

    Canvas shadow;
    // A shadow layer is drawn even for an uncased style.
    EXPECT_TRUE(uncased.DrawLineCasing(&shadow.graphics, kLine, 2, false, 1.0, 0.0, 1, false, kNone, 1.0, false));
    EXPECT_NE(kWhite, shadow.At(100, 30));

    // A light line gets a dark casing.
    CTrackStyle cased;
    cased.SetColor(0xFFFFFF00);
    // The track's default of 0.5 mm would give a casing of 2.83 pixels, which is left out as too
    // thin.
    cased.SetWidth(2.0f);
    Canvas casing;
    EXPECT_TRUE(cased.DrawLineCasing(&casing.graphics, kLine, 2, false, 1.0, 0.0, 0, false, kNone, 1.0, false));
    EXPECT_NE(kWhite, casing.At(100, 30));

    Canvas selection;
    EXPECT_TRUE(uncased.DrawSelection(&selection.graphics, kLine, 2, 1.0));
    EXPECT_FALSE(selection.AllWhite());
}

} // namespace
