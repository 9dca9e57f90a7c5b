// Labels of point objects: callouts, label styles, font-glyph symbols and the contrast rule.
#include "mapview/MapLabels.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/Units.h"
#include "mapview/MapGlobals.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Gdiplus;

namespace {
// Draws the text labels of map points and symbols made of one font glyph, and stores a label's
// text size as XML. DrawCalloutLabel and DrawCenteredGlyph share one path: ChooseInk settles the
// kind and colours, a box is sized and positioned, and DrawLabelInk paints either the ink or its
// shadows inside a Save/Restore pair. Callouts take a box measured by the caller, while glyphs are
// measured here in the symbol font. A label list passed from call to call carries the boxes
// already placed, so earlier labels win over later ones. CreateMapGlobals has to run before the
// shared format or family is used.
constexpr ARGB kYellow = 0xFFFFFF00;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr BYTE kHalfHaloAlpha = 127;
// Compared with the size before dScale is applied, so scaling up does not bring back a label that
// is too small.
constexpr double kMinCalloutPoints = 7;
// A width of 0 strokes one device pixel whatever the transform.
constexpr REAL kHairline = 0;
constexpr double kBoxGrowth = 1.05;
// Share of the pixel text size by which boxes above or below the point are pulled back towards it:
// 7 pixels for 20-pixel text.
constexpr double kBaselineShare = 0.35;
constexpr double kDiagonal = 0.7071;

enum class LabelKind
{
    Plain,
    Halo,
    Box,
};

struct LabelInk
{
    LabelKind kind;
    LabelColors colors;
};

bool IsLight(ARGB argb)
{
    return GetColorLuminance(argb) > 127;
}

// Unknown background types keep the plain kind and the given colour, even when tagged. A plain
// tagged label with dark text becomes a halo label, because yellow has to go behind the text
// there; light text simply turns yellow.
LabelInk ChooseInk(ARGB argbText, uint16_t nBackgroundType, bool bTagged, bool bOpaqueHalo)
{
    LabelInk ink{LabelKind::Plain, {argbText, kWhite}};
    switch (nBackgroundType) {
    case LABEL_BACKGROUND_PLAIN:
        if (bTagged && IsLight(argbText)) {
            ink.colors.argbText = kYellow;
        } else if (bTagged) {
            ink.kind = LabelKind::Halo;
            ink.colors.argbHalo = kYellow;
        }
        break;
    case LABEL_BACKGROUND_HALF_HALO:
    case LABEL_BACKGROUND_HALO:
        ink = {LabelKind::Halo, GetLabelContrastColors(argbText, bTagged, nBackgroundType, bOpaqueHalo)};
        break;
    case LABEL_BACKGROUND_BOX:
        ink = {LabelKind::Box, GetLabelContrastColors(argbText, bTagged, nBackgroundType, bOpaqueHalo)};
        break;
    default:
        break;
    }
    // Text is opaque whatever alpha the caller's colour carried. The shadow alpha of plain and
    // halo labels is computed from this value, so it starts from 255 as well.
    ink.colors.argbText = WithAlpha(ink.colors.argbText, 255);
    // Only the half halo keeps the alpha that GetLabelContrastColors chose, 127 or 255.
    if (nBackgroundType != LABEL_BACKGROUND_HALF_HALO)
        ink.colors.argbHalo = WithAlpha(ink.colors.argbHalo, 255);
    return ink;
}

// The measured text grown to the label's box; a box also leaves room for its frame.
void GrowBox(RectF& rc, uint16_t nBackgroundType)
{
    rc.Height = static_cast<REAL>(rc.Height * kBoxGrowth);
    rc.Width = static_cast<REAL>(rc.Width * kBoxGrowth);
    // Uses the height already grown above, so the order matters: text of 100 x 20 becomes 105 x
    // 21, then 105 + 5.25 + 0.5 = 110.75 wide. DrawLabelInk moves the text in by half of that
    // added quarter.
    if (nBackgroundType == LABEL_BACKGROUND_BOX)
        rc.Width = static_cast<REAL>(rc.Width + rc.Height / 4 + 0.5);
}

// The placement code that faces away from the anchor: each of the eight directions covers
// the 45-degree sector centred on it.
int LeaderPlacementCode(const PointF& ptAnchor, const PointF& ptLabel, double dRotation)
{
    // The added 9/8 pi is half a turn plus half a sector, which puts "label left of anchor" (-pi)
    // in the middle of sector 0. With y growing downwards, a label straight above gives -pi/2 +
    // 9pi/8 = 5pi/8, which is sector 2 and code 1, above. Adding the rotation expresses the
    // direction in the label's own upright frame.
    double dTheta = std::atan2(ptLabel.Y - ptAnchor.Y, ptLabel.X - ptAnchor.X) + dRotation * kPi / 180 + 9 * kPi / 8;
    // A rotated map can carry the angle past either end of one turn.
    dTheta = std::fmod(dTheta, kTwoPi);
    // fmod keeps the sign of its argument, so a negative remainder is lifted into the range of the
    // table.
    if (dTheta < 0)
        dTheta += kTwoPi;
    static const int kCodeBySector[8] = {3, 0, 1, 2, 5, 8, 7, 6};
    const int n = static_cast<int>(dTheta * 4 / kPi);
    // Lifting a tiny negative angle can round to exactly one full turn and give n = 8. That
    // direction borders sector 0, so it gets the same code 3.
    return n >= 0 && n < 8 ? kCodeBySector[n] : 3;
}

// The box's position for a placement code round the label point.
void PlaceBox(RectF& rc, int nCode, const PointF& ptLabel, const RectF& rcSymbol, double dPixels)
{
    int hw = 0;
    int hh = 0;
    // A zero width means there is no symbol to clear, and the box then starts at the label point
    // itself. Otherwise the clearance is half the symbol plus 2 pixels, cut to whole pixels: a 16
    // x 16 symbol gives 10 along the axes and 7 on the diagonals.
    if (rcSymbol.Width != 0) {
        hw = static_cast<int>(rcSymbol.Width / 2 + 2);
        hh = static_cast<int>(rcSymbol.Height / 2 + 2);
    }
    const int dx = static_cast<int>(kDiagonal * hw);
    const int dy = static_cast<int>(kDiagonal * hh);
    const double dBaseline = kBaselineShare * dPixels;
    const double W = rc.Width;
    const double H = rc.Height;
    // Starts centred on both axes; each case overrides only the axes it moves, so codes 1 and 7
    // stay centred across and 3 and 5 stay centred vertically.
    double x = ptLabel.X - W / 2;
    double y = ptLabel.Y - H / 2;
    switch (nCode) {
    case 0:
        x = ptLabel.X - dx - W;
        y = ptLabel.Y - dy + dBaseline - H;
        break;
    case 1:
        y = ptLabel.Y - hh + dBaseline - H;
        break;
    case 2:
        x = ptLabel.X + dx;
        y = ptLabel.Y - dy + dBaseline - H;
        break;
    case 3:
        x = ptLabel.X - hw - W;
        break;
    case 4:
        break;
    case 6:
        x = ptLabel.X - dx - W;
        y = ptLabel.Y + dy - dBaseline;
        break;
    case 7:
        y = ptLabel.Y + hh - dBaseline;
        break;
    case 8:
        x = ptLabel.X + dx;
        y = ptLabel.Y + dy - dBaseline;
        break;
    // Code 5, and also any value outside 0 to 8, such as one that came from the preference.
    default:
        x = ptLabel.X + hw;
        break;
    }
    rc.X = static_cast<REAL>(x);
    rc.Y = static_cast<REAL>(y);
}

// Applies the same pivot and angle as TurnAbout, so the corners match the box as drawn. It needs
// the box in its original coordinates, before TurnAbout makes it relative to the pivot, and room
// for four points.
void WriteCorners(Point* pCorners, const RectF& rc, const PointF& ptPivot, double dRotation)
{
    const PointF corners[4] = {PointF(rc.GetLeft(), rc.GetTop()), PointF(rc.GetLeft(), rc.GetBottom()),
                               PointF(rc.GetRight(), rc.GetBottom()), PointF(rc.GetRight(), rc.GetTop())};
    const double dAngle = -dRotation * kPi / 180;
    const double c = std::cos(dAngle);
    const double s = std::sin(dAngle);
    for (int i = 0; i < 4; ++i) {
        double x = corners[i].X;
        double y = corners[i].Y;
        if (dRotation != 0) {
            const double rx = x - ptPivot.X;
            const double ry = y - ptPivot.Y;
            x = ptPivot.X + rx * c - ry * s;
            y = ptPivot.Y + rx * s + ry * c;
        }
        pCorners[i] = Point(static_cast<INT>(x), static_cast<INT>(y));
    }
}

// Turns the drawing about the pivot so that the label stays upright on a rotated map, and
// gives the box relative to the pivot.
void TurnAbout(Graphics* pGraphics, RectF& rc, const PointF& ptPivot, double dRotation)
{
    pGraphics->TranslateTransform(ptPivot.X, ptPivot.Y);
    pGraphics->RotateTransform(static_cast<REAL>(-dRotation));
    rc.Offset(-ptPivot.X, -ptPivot.Y);
}

// Carries the text in both forms that DrawLabelInk may need: pFont and bstrText for DrawString,
// the other members for a glyph outline. It holds only pointers and a reference, so the font,
// family and strings must outlive it.
struct LabelText
{
    const Font* pFont;
    const FontFamily* pFamily;
    int nStyle;
    REAL emSize;
    const WCHAR* bstrText;
    const CString& strText;
};

// The pen is centred on the outline, so half its width falls inside the letters. Filling after
// stroking covers that half; the other order would let the halo eat into the glyphs.
void DrawHaloPath(Graphics* pGraphics, const LabelText& text, const RectF& rc, const Pen& pen, ARGB argbFill)
{
    GraphicsPath path;
    path.AddString(text.strText.GetString(), text.strText.GetLength(), text.pFamily, text.nStyle, text.emSize, rc,
                   g_pTypographicFormat);
    pGraphics->DrawPath(&pen, &path);
    SolidBrush brush{Color(argbFill)};
    pGraphics->FillPath(&brush, &path);
}

void DrawPlainString(Graphics* pGraphics, const LabelText& text, const RectF& rc, ARGB argb)
{
    SolidBrush brush{Color(argb)};
    // The length of -1 requires a null-terminated string.
    pGraphics->DrawString(text.bstrText, -1, text.pFont, rc, g_pTypographicFormat, &brush);
}

// The label itself, or with bTextPass false its drop shadows: the k-th copy (k = 1 ...
// depth) shifted k x dScale right and down.
void DrawLabelInk(Graphics* pGraphics, const LabelInk& ink, const RectF& rc, const LabelText& text, bool bTextPass,
                  uint16_t nShadowDepth, double dScale, bool bBoxWithoutSmoothing)
{
    const auto Shadow = [&](int k) {
        RectF shifted = rc;
        shifted.Offset(static_cast<REAL>(k * dScale), static_cast<REAL>(k * dScale));
        return shifted;
    };
    switch (ink.kind) {
    case LabelKind::Box: {
        // Smoothing would blur the straight edges of an upright box. The mode is put back below,
        // so whatever is drawn next keeps the caller's setting.
        const SmoothingMode previous = pGraphics->GetSmoothingMode();
        if (bBoxWithoutSmoothing)
            pGraphics->SetSmoothingMode(SmoothingModeNone);
        if (bTextPass) {
            SolidBrush fill{Color(ink.colors.argbHalo)};
            pGraphics->FillRectangle(&fill, rc);
            Pen frame(Color(ink.colors.argbText), kHairline);
            pGraphics->DrawRectangle(&frame, rc);
            RectF inner = rc;
            inner.X += rc.Height / 8;
            DrawPlainString(pGraphics, text, inner, ink.colors.argbText);
        } else {
            // The shadow's alpha follows the fill, which is the large area casting it, and not the
            // text.
            SolidBrush shadow{
                Color(WithAlpha(kBlack, GetLabelShadowAlpha(Color(ink.colors.argbHalo).GetA(), nShadowDepth)))};
            for (int k = 1; k <= nShadowDepth; ++k)
                pGraphics->FillRectangle(&shadow, Shadow(k));
        }
        if (bBoxWithoutSmoothing)
            pGraphics->SetSmoothingMode(previous);
        break;
    }
    case LabelKind::Halo:
        if (bTextPass) {
            Pen halo(Color(ink.colors.argbHalo), static_cast<REAL>(3 * dScale));
            // A low miter limit keeps sharp letter corners from growing long spikes.
            halo.SetMiterLimit(2);
            DrawHaloPath(pGraphics, text, rc, halo, ink.colors.argbText);
        } else {
            const ARGB argbShadow =
                WithAlpha(kBlack, GetLabelShadowAlpha(Color(ink.colors.argbText).GetA(), nShadowDepth));
            Pen pen{Color(argbShadow), 3};
            pen.SetMiterLimit(2);
            for (int k = 1; k <= nShadowDepth; ++k)
                DrawHaloPath(pGraphics, text, Shadow(k), pen, argbShadow);
        }
        break;
    case LabelKind::Plain:
        if (bTextPass) {
            DrawPlainString(pGraphics, text, rc, ink.colors.argbText);
        } else {
            const ARGB argbShadow =
                WithAlpha(kBlack, GetLabelShadowAlpha(Color(ink.colors.argbText).GetA(), nShadowDepth));
            for (int k = 1; k <= nShadowDepth; ++k)
                DrawPlainString(pGraphics, text, Shadow(k), argbShadow);
        }
        break;
    }
}

// The symbol font, or the sans-serif family when that face is not installed.
std::unique_ptr<FontFamily> SymbolFontFamily()
{
    const CString strFace = g_pApp ? g_pApp->GetSymbolFontFaceName() : CString();
    auto pFamily = std::make_unique<FontFamily>(strFace.GetString());
    // GenericSansSerif returns an object that GDI+ shares and owns, so the unique_ptr is given a
    // clone that it may delete.
    if (!pFamily->IsAvailable())
        pFamily.reset(FontFamily::GenericSansSerif()->Clone());
    return pFamily;
}

// UnitPixel makes the size independent of the device's resolution and equal to the em size used
// for halo outlines.
Font SymbolFont(const FontFamily& family, int nFontStyle, double dSize, double dScale)
{
    return Font(&family, static_cast<REAL>(dSize * dScale), nFontStyle, UnitPixel);
}

// Shared by measuring and drawing so that both give the same box. Unlike GrowBox, it grows only
// the height: a 40 x 20 glyph becomes 40 x 21, or 45.75 x 21 with a box background. The text is
// measured at the origin and then centred on the point.
RectF GlyphBox(Graphics* pGraphics, const Font& font, uint16_t nBackgroundType, const PointF& ptCenter,
               const CString& strText)
{
    RectF rc;
    pGraphics->MeasureString(strText.GetString(), strText.GetLength(), &font, PointF(0, 0), g_pTypographicFormat, &rc);
    rc.Height = static_cast<REAL>(rc.Height * kBoxGrowth);
    if (nBackgroundType == LABEL_BACKGROUND_BOX)
        rc.Width = static_cast<REAL>(rc.Width + rc.Height / 4 + 0.5);
    rc.X = ptCenter.X - rc.Width / 2;
    rc.Y = ptCenter.Y - rc.Height / 2;
    return rc;
}
} // namespace

LabelColors GetLabelContrastColors(ARGB argbText, bool bTagged, uint16_t nBackgroundType, bool bOpaqueHalo)
{
    LabelColors colors{argbText, IsLight(argbText) ? kBlack : kWhite};
    // The halo was already picked from the incoming colour, so light text that turns yellow keeps
    // its black halo.
    if (bTagged) {
        if (IsLight(argbText))
            colors.argbText = kYellow;
        else
            colors.argbHalo = kYellow;
    }
    const BYTE nHaloAlpha = nBackgroundType == LABEL_BACKGROUND_HALF_HALO && !bOpaqueHalo ? kHalfHaloAlpha : 255;
    colors.argbHalo = WithAlpha(colors.argbHalo, nHaloAlpha);
    return colors;
}

BYTE GetLabelShadowAlpha(BYTE nAlpha, uint16_t nShadowDepth)
{
    // The extra 1 keeps each copy fainter than the original and avoids dividing by zero at depth
    // 0. At alpha 255 and depth 2 each copy gets 85, and where both overlap the shadow is denser.
    return static_cast<BYTE>(nAlpha / (nShadowDepth + 1));
}

// Settles the box completely before touching the Graphics, so a dropped label leaves no trace in
// the drawing. rcLabel is enlarged in place, so each call needs a freshly measured box; passing
// back a placed one would grow it again.
bool DrawCalloutLabel(Graphics* pGraphics, ARGB argbText, uint16_t nBackgroundType, uint16_t nShadowDepth,
                      const Font* pFont, RectF& rcLabel, const WCHAR* bstrText, const PointF& ptAnchor,
                      const PointF& ptLabel, const CString& strText, int nFontStyle, int nPlacementCode,
                      Point* pCorners, bool bTagged, double dSize, RectF& rcSymbol, bool bTextPass, bool bOpaqueHalo,
                      double dScale, double dRotation, CPtrList* pLabelList, bool* pbOverflow)
{
    if (dSize <= kMinCalloutPoints) {
        // Zeroed corners keep stale ones from a previous draw from being taken for this label. The
        // other early exits leave pCorners as they were.
        if (pCorners)
            std::fill(pCorners, pCorners + 4, Point());
        return false;
    }
    const double dPixels = dSize * dScale;
    if (strText.IsEmpty())
        return true;
    CreateMapGlobals();
    const LabelInk ink = ChooseInk(argbText, nBackgroundType, bTagged, bOpaqueHalo);
    GrowBox(rcLabel, nBackgroundType);

    const bool bLeader = !ptLabel.Equals(ptAnchor);
    int nCode = nPlacementCode;
    if (bLeader) {
        // Clearing the caller's symbol size makes PlaceBox start the label right at the end of the
        // leader.
        rcSymbol.Width = 0;
        rcSymbol.Height = 0;
        nCode = LeaderPlacementCode(ptAnchor, ptLabel, dRotation);
    }
    // Leader codes lie within 0 to 8, so the preference is asked only for labels without a leader.
    if (nCode >= 9)
        nCode = MapPreference(&CPreferences::m_MapDefaultTextAlignment, _T("Map"), _T("Default Text Alignment"), 5);
    // Centred text would cover the symbol, so it moves below; without a symbol it stays centred.
    if (nCode == 4 && rcSymbol.Width != 0)
        nCode = 7;
    PlaceBox(rcLabel, nCode, ptLabel, rcSymbol, dPixels);

    if (pLabelList) {
        // The count is tested before adding, so a label is still placed when the list holds
        // exactly 1000 boxes. Boxes are compared and stored unturned, in the coordinates of
        // rcLabel. A list given to both passes of one label would make the second collide with the
        // box the first one added.
        if (pLabelList->GetCount() > kMaxPlacedLabelBoxes || OverlapsPlacedLabel(rcLabel, *pLabelList)) {
            if (pbOverflow)
                *pbOverflow = true;
            return false;
        }
        // With the preference off the list does not grow, and labels avoid only the boxes it
        // already held.
        if (MapPreference(&CPreferences::m_MapHideOverlappingText, _T("Map"), _T("Hide Overlapping Text"), 1))
            pLabelList->AddHead(new RectF(rcLabel));
    }

    // The state covers the rendering hint and the transform changed below. The leader comes before
    // TurnAbout because its end points are not relative to the pivot.
    const GraphicsState state = pGraphics->Save();
    if (bLeader) {
        Pen leader(Color(ink.colors.argbText), kHairline);
        pGraphics->DrawLine(&leader, ptAnchor, ptLabel);
    }
    if (pCorners)
        WriteCorners(pCorners, rcLabel, ptLabel, dRotation);
    // A copy is turned so that rcLabel returns to the caller in the original coordinates.
    RectF rcDraw = rcLabel;
    if (dRotation != 0) {
        pGraphics->SetTextRenderingHint(TextRenderingHintAntiAlias);
        TurnAbout(pGraphics, rcDraw, ptLabel, dRotation);
    }
    // Halo text takes its face and size from the label family and dPixels, plain and boxed text
    // from pFont. The caller's font has to agree with these or the kinds will differ in size.
    const LabelText text{pFont, g_pLabelFontFamily, nFontStyle, static_cast<REAL>(dPixels), bstrText, strText};
    DrawLabelInk(pGraphics, ink, rcDraw, text, bTextPass, nShadowDepth, dScale, dRotation == 0);
    pGraphics->Restore(state);
    return true;
}

RectF MeasureCenteredGlyph(Graphics* pGraphics, uint16_t nBackgroundType, const PointF& ptCenter,
                           const CString& strText, int nFontStyle, double dSize, double dScale)
{
    if (dSize <= 0 || strText.IsEmpty())
        return RectF();
    CreateMapGlobals();
    const std::unique_ptr<FontFamily> pFamily = SymbolFontFamily();
    const Font font = SymbolFont(*pFamily, nFontStyle, dSize, dScale);
    return GlyphBox(pGraphics, font, nBackgroundType, ptCenter, strText);
}

bool DrawCenteredGlyph(Graphics* pGraphics, ARGB argbText, uint16_t nBackgroundType, uint16_t nShadowDepth,
                       const PointF& ptCenter, const CString& strText, int nFontStyle, bool bTagged, double dSize,
                       RectF& rcBox, bool bTextPass, bool bOpaqueHalo, double dScale, double dRotation)
{
    if (dSize <= 0)
        return false;
    if (strText.IsEmpty())
        return true;
    CreateMapGlobals();
    const LabelInk ink = ChooseInk(argbText, nBackgroundType, bTagged, bOpaqueHalo);
    const std::unique_ptr<FontFamily> pFamily = SymbolFontFamily();
    const Font font = SymbolFont(*pFamily, nFontStyle, dSize, dScale);
    RectF rc = GlyphBox(pGraphics, font, nBackgroundType, ptCenter, strText);
    // Only the size is handed back; X and Y keep the caller's values, and the early returns above
    // leave rcBox untouched.
    rcBox.Width = rc.Width;
    rcBox.Height = rc.Height;

    const GraphicsState state = pGraphics->Save();
    // The box turns about its own centre, so the glyph stays on the point whatever the rotation.
    if (dRotation != 0)
        TurnAbout(pGraphics, rc, ptCenter, dRotation);
    const LabelText text{&font,  pFamily.get(), nFontStyle, static_cast<REAL>(dSize * dScale), strText.GetString(),
                         strText};
    DrawLabelInk(pGraphics, ink, rc, text, bTextPass, nShadowDepth, dScale, true);
    pGraphics->Restore(state);
    return true;
}

bool WriteLabelStyleXML(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, int nSizeCode,
                        DWORD* pdwNamespaces)
{
    // The default size leaves no element at all. A reader therefore has to start from code 3 to
    // get it back, since ReadLabelStyleXML does not set it.
    if (nSizeCode == 3)
        return true;
    MSXML2::IXMLDOMElementPtr pText =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_STYLE, _T("text"));
    MSXML2::IXMLDOMElementPtr pFont =
        CXMLUtils::CreateChildElement(pXmlDoc, pText, pdwNamespaces, GPX_NS_STYLE, _T("font"));
    CXMLUtils::AddElementDouble(pXmlDoc, pFont, pdwNamespaces, GPX_NS_STYLE, _T("size"),
                                SizeIndexToTextSize(static_cast<int8_t>(nSizeCode)), 3);
    return true;
}

// Expects the text element itself, whereas WriteLabelStyleXML takes that element's parent; font is
// looked for only among direct children.
bool ReadLabelStyleXML(MSXML2::IXMLDOMNode* pElement, int& nSizeCode)
{
    if (!pElement)
        return false;
    // By local name: the form is read back from whatever prefix its writer chose.
    MSXML2::IXMLDOMNodePtr pFont = pElement->selectSingleNode(_T("*[local-name()='font']"));
    if (!pFont)
        return false;
    double dSize = 0;
    // When no size is read the caller's code stands, and the result is still true because a font
    // was found.
    if (CXMLUtils::GetElementDouble(pFont, _T("*[local-name()='size']"), dSize))
        nSizeCode = TextSizeToSizeIndex(dSize);
    return true;
}

// The section, key and default matter only when there is no application. They must name the same
// setting as pItem, or the two routes will disagree.
int MapPreference(CPreferenceItem CPreferences::*pItem, LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault)
{
    if (g_pApp)
        return (g_pApp->GetPreferences().*pItem).GetValue();
    return GetSettingInt(lpszSection, lpszKey, nDefault);
}

ARGB WithAlpha(ARGB argb, BYTE nAlpha)
{
    // The cast comes before the shift so that an alpha of 128 or more is not shifted into the sign
    // bit of an int. For example, 0xFFFFFF00 with alpha 127 gives 0x7FFFFF00.
    return (argb & 0x00FFFFFFu) | (static_cast<ARGB>(nAlpha) << 24);
}

// Walks the list from the head and stops at the first hit. Boxes that merely touch along an edge
// do not count as overlapping, and null entries are skipped.
bool OverlapsPlacedLabel(const RectF& rc, CPtrList& list)
{
    POSITION pos = list.GetHeadPosition();
    while (pos) {
        const auto* pPlaced = static_cast<const RectF*>(list.GetNext(pos));
        if (pPlaced && rc.IntersectsWith(*pPlaced))
            return true;
    }
    return false;
}
