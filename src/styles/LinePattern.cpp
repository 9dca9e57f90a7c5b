// The line patterns: names, presets, drawn patterns, dash tables and widths.
#include "styles/LinePattern.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "geodesy/ReceiverEncodings.h"

#include <iterator>
#include <vector>

using namespace Gdiplus;

namespace {

// Two constant tables drive everything here: one gives each pattern number its name and presets,
// the other gives dash lengths to the patterns that have them. A preset is first mapped to the
// pattern it is drawn as, and the dash table and the renderer's switch know only those drawn
// numbers. A cased line takes two calls of DrawStyledPolyline over the same points, the wider
// casing first and then the line, and both derive their dashes from the same row so that the marks
// stay aligned. No state is kept between calls.
constexpr float kNoWidth = -1;
constexpr uint32_t kNoColor = 0;

struct LinePatternRow
{
    LPCTSTR pszName;
    bool bListed;
    // A listed row holds its own index and an unlisted row the index of a listed one, so mapping
    // twice changes nothing: 17 gives 37, and 37 gives 37.
    int nDrawn;
    // Zero is a real preset, that of "None": the renderer draws nothing at zero width.
    float fWidth;    // kNoWidth: no preset
    uint32_t nColor; // kNoColor: no preset
    int nCased;      // -1: no preset
};

// The position of a row is its pattern number, and styles store these numbers, so inserting or
// moving a row would change what stored styles mean.
const LinePatternRow kLinePatterns[LINE_PATTERN_COUNT] = {
    {_T("Solid"), true, 0, kNoWidth, kNoColor, -1},
    {_T("Dot"), true, 1, kNoWidth, kNoColor, -1},
    {_T("Dash"), true, 2, kNoWidth, kNoColor, -1},
    {_T("Long Dash"), true, 3, kNoWidth, kNoColor, -1},
    {_T("Dash Dot"), true, 4, kNoWidth, kNoColor, -1},
    {_T("Dash Dot Dot"), true, 5, kNoWidth, kNoColor, -1},
    {_T("Boundary - National"), false, 5, 0.4f, 0xFF000000, 0},
    {_T("Boundary - State"), false, 5, 0.3f, 0xFF000000, 0},
    {_T("Boundary - County"), false, 4, 0.25f, 0xFF000000, 0},
    {_T("Boundary - Township"), false, 4, 0.2f, 0xFF000000, 0},
    {_T("Boundary - City"), false, 4, 0.2f, 0xFF000000, 0},
    {_T("Boundary - Reservation"), false, 4, 0.25f, 0xFF000000, 0},
    {_T("Boundary - Park"), false, 2, 0.2f, 0xFF000000, 0},
    {_T("Contour - Intermediate"), false, 14, 0.15f, 0xFF834225, 0},
    {_T("Contour Line"), true, 14, 0.25f, 0xFF834225, 0},
    {_T("Stream"), true, 15, 0.2f, 0xFF0097A4, 0},
    {_T("Highway"), true, 16, 0.35f, 0xFFCB0017, 1},
    {_T("Highway - Secondary"), false, 37, 0.35f, 0xFFCB0017, 1},
    {_T("Road"), true, 18, 0.375f, 0xFF000000, 1},
    {_T("Road - Gravel"), false, 18, 0.2f, 0xFF000000, 0},
    {_T("Road - 4WD"), true, 20, 0.35f, 0xFF000000, 0},
    {_T("Railroad"), true, 21, 0.125f, 0xFF000000, 0},
    {_T("Railroad - European"), false, 37, 0.35f, 0xFFCB0017, 1},
    {_T("Fence"), true, 23, 0.125f, 0xFF834225, 0},
    {_T("Pipeline"), true, 24, 0.125f, 0xFF000000, 0},
    {_T("Power Line"), true, 25, 0.125f, 0xFF000000, 0},
    {_T("Telephone Line"), false, 2, 0.125f, 0xFF000000, 0},
    {_T("Path"), true, 27, 0.175f, kNoColor, -1},
    {_T("Trail"), true, 28, 0.175f, kNoColor, -1},
    {_T("Hairline"), false, 0, 0.01f, kNoColor, -1},
    {_T("Arrow"), true, 30, kNoWidth, kNoColor, -1},
    {_T("Double Arrow"), true, 31, kNoWidth, kNoColor, -1},
    {_T("Distance"), true, 32, kNoWidth, kNoColor, -1},
    {_T("Direction Arrows"), true, 33, kNoWidth, kNoColor, -1},
    {_T("None"), false, 0, 0.0f, kNoColor, -1},
    {_T("Dash 1"), true, 35, 1.0f, kNoColor, -1},
    {_T("Dash 2"), true, 36, 1.0f, kNoColor, -1},
    {_T("Dash 3"), true, 37, 1.0f, kNoColor, -1},
};

// Lengths are in pen widths, as GDI+ takes them, so a pattern grows with its line. Entries beyond
// nPairs are zero and must not reach a pen.
struct DashRow
{
    int nPattern;
    int nPairs;
    float marks[4];
    float spaces[4];
};

const DashRow kDashes[] = {
    {1, 1, {1}, {0.7f}},
    {2, 1, {3}, {3}},
    {3, 1, {10}, {5}},
    {4, 2, {6, 2}, {2, 2}},
    {5, 3, {6, 2, 2}, {2, 2, 2}},
    {20, 1, {3.5714285f}, {1.4285715f}},
    {21, 1, {0.125f}, {5}},
    {23, 1, {20}, {4}},
    {24, 1, {20}, {4}},
    {25, 4, {0.008f, 6.6f, 6.6f, 6.6f}, {5.096f, 3.4f, 3.4f, 5.104f}},
    {27, 1, {2}, {1}},
    {28, 1, {7.142857f}, {2.857143f}},
    {35, 1, {1}, {1}},
    {36, 1, {2}, {2}},
    {37, 1, {3.5f}, {3.5f}},
};

const LinePatternRow* Row(int nPattern)
{
    return nPattern >= 0 && nPattern < LINE_PATTERN_COUNT ? &kLinePatterns[nPattern] : nullptr;
}

// Shown width to pen width in pixels: 24 / 6.35 = 96 / 25.4.
constexpr float kPixelsPerShownWidth = 1 / 6.35f;

float ShownWidth(float fWidth)
{
    // A stored 0.5 gives 12, and 12 / 6.35 makes a pen of 1.89 pixels at a scale factor of 1.
    return fWidth * 24000 / 1000;
}

// The dash array of a pattern with each mark lengthened and each space shortened by a,
// both then scaled by s.
std::vector<REAL> DashArray(int nPattern, float a, float s)
{
    float marks[4], spaces[4];
    const int n = GetLinePatternDashes(nPattern, marks, spaces);
    std::vector<REAL> dashes;
    for (int i = 0; i < n / 2; ++i) {
        // The period keeps its length: for pattern 2 with a = 0.5 and s = 1 / 1.5, 3 and 3 become
        // 2.333 and 1.667 casing widths, which are 3.5 and 2.5 line widths, still 6 together. The
        // shift a must stay below the shortest space, 0.7 in pattern 1, because GDI+ takes only
        // positive lengths.
        dashes.push_back((marks[i] + a) * s);
        dashes.push_back((spaces[i] - a) * s);
    }
    return dashes;
}

void SetDashes(Pen& pen, const std::vector<REAL>& dashes)
{
    if (!dashes.empty())
        pen.SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
}

const REAL kCompoundHalves[] = {0, 0.5f, 0.5f, 1};
const REAL kCompoundRails[] = {0, 0.2f, 0.8f, 1};

} // namespace

CString GetLinePatternName(int nPattern)
{
    return CString(kLinePatterns[nPattern >= 1 && nPattern < LINE_PATTERN_COUNT ? nPattern : 0].pszName);
}

// The name of an unlisted preset gives the pattern it is drawn as, without its width or colour:
// "Railroad - European" gives 37. An unknown name gives 0, the same as "Solid".
int GetLinePatternFromName(const CString& strName)
{
    if (strName.IsEmpty())
        return 0;
    for (int i = 0; i < LINE_PATTERN_COUNT; ++i)
        if (strName.CompareNoCase(kLinePatterns[i].pszName) == 0)
            return GetDrawnLinePattern(i);
    return 0;
}

bool IsLinePatternSelectable(int nPattern)
{
    const LinePatternRow* pRow = Row(nPattern);
    return !pRow || pRow->bListed;
}

int GetDrawnLinePattern(int nPattern)
{
    const LinePatternRow* pRow = Row(nPattern);
    return pRow ? pRow->nDrawn : nPattern;
}

// fCurrent is passed by value, so a caller may name the same variable for fOut, as
// CRouteStyle::SetPattern does.
bool GetLinePatternPresetWidth(int nPattern, float fCurrent, float& fOut)
{
    const LinePatternRow* pRow = Row(nPattern);
    const bool bKeep = !pRow || pRow->fWidth == kNoWidth;
    fOut = bKeep ? fCurrent : pRow->fWidth;
    return bKeep;
}

bool GetLinePatternPresetColor(int nPattern, uint32_t nCurrent, uint32_t& nOut)
{
    const LinePatternRow* pRow = Row(nPattern);
    const bool bKeep = !pRow || pRow->nColor == kNoColor;
    nOut = bKeep ? nCurrent : pRow->nColor;
    return bKeep;
}

bool GetLinePatternPresetCased(int nPattern, bool bCurrent, bool& bOut)
{
    const LinePatternRow* pRow = Row(nPattern);
    const bool bKeep = !pRow || pRow->nCased < 0;
    bOut = bKeep ? bCurrent : pRow->nCased != 0;
    return bKeep;
}

// The result counts entries, not pairs, so callers halve it: pattern 4 fills two marks and two
// spaces and returns 4. Later entries stay untouched.
int GetLinePatternDashes(int nPattern, float marks[4], float spaces[4])
{
    for (const DashRow& row : kDashes) {
        if (row.nPattern == nPattern) {
            for (int i = 0; i < row.nPairs; ++i) {
                marks[i] = row.marks[i];
                spaces[i] = row.spaces[i];
            }
            return 2 * row.nPairs;
        }
    }
    return 0;
}

float LineWidthToDisplay(float fWidth)
{
    return fWidth * 24000 / 1000;
}

float LineWidthFromDisplay(float fDisplay)
{
    return fDisplay * 1000 / 24000;
}

int GetLineLuminance(uint32_t nColor)
{
    // Alpha is ignored. The weights add up to 1000, so black gives 0, white 255 and pure red 56.
    const int r = (nColor >> 16) & 0xFF, g = (nColor >> 8) & 0xFF, b = nColor & 0xFF;
    return (r * 222 + g * 707 + b * 71) / 1000;
}

uint32_t GetLineContrastColor(int nLuminance)
{
    return nLuminance > 127 ? 0xFF000000 : 0xFFFFFFFF;
}

void DrawPolylineOrPolygon(Graphics* pGraphics, const Pen* pPen, const PointF* pPoints, int nCount, bool bClosed)
{
    if (bClosed)
        pGraphics->DrawPolygon(pPen, pPoints, nCount);
    else
        pGraphics->DrawLines(pPen, pPoints, nCount);
}

// W stays in shown units until a pen is made, while dash lengths are multiples of their own pen's
// width. An extra pen of another width, for poles or ties, therefore needs its dashes worked out
// again.
bool DrawStyledPolyline(Graphics* pGraphics, const PointF* pPoints, int nCount, bool bHighlight, float fWidth,
                        uint32_t nColor, int nPattern, uint8_t nOpacity, bool bClosed, bool bCasing,
                        uint16_t nShadowLayers)
{
    const float k = 0.5f;
    float a = 0, s = 1, fOffset = 0;
    if (fWidth == 0)
        return false;
    float W = ShownWidth(fWidth);
    uint32_t C = bHighlight ? 0xFFFFFF00 : nColor;
    // Taken before C is replaced, because the casing and the gaps of patterns 35 to 37 must
    // contrast with the line's own or highlighted colour.
    const int nLuminance = GetLineLuminance(C);
    if (bCasing) {
        s = 1 / (1 + k);
        a = k;
        W *= 1 + k;
        fOffset = 0;
        C = GetLineContrastColor(nLuminance);
        // A width of 0.5 gives a casing of 0.5 * 24 * 1.5 / 6.35 = 2.83 pixels, which is skipped;
        // 0.6 gives 3.40, which is drawn.
        if (W * kPixelsPerShownWidth < 3 && nShadowLayers == 0)
            return false;
    } else {
        fOffset = -k / 2;
    }
    C = SetColorAlpha(C, nOpacity);
    // A shadow layer is black whatever the style's colour and replaces the opacity just applied.
    // More layers make each one fainter: three give an alpha of 255 / 4 = 63.
    if (nShadowLayers != 0)
        C = SetColorAlpha(0xFF000000, static_cast<BYTE>(255 / (nShadowLayers + 1)));
    const std::vector<REAL> dashes = DashArray(nPattern, a, s);
    const REAL fPenWidth = W * kPixelsPerShownWidth;
    auto draw = [&](const Pen& pen) { DrawPolylineOrPolygon(pGraphics, &pen, pPoints, nCount, bClosed); };
    bool bResult = true;

    switch (nPattern) {
    case 1: {
        Pen pen(Color(C), fPenWidth);
        pen.SetLineCap(LineCapRound, LineCapRound, DashCapRound);
        pen.SetMiterLimit(5);
        pen.SetLineJoin(LineJoinBevel);
        SetDashes(pen, dashes);
        draw(pen);
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 20:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28: {
        Pen pen(Color(C), fPenWidth);
        pen.SetLineCap(LineCapFlat, LineCapFlat, DashCapFlat);
        pen.SetMiterLimit(nPattern == 20 ? 1.0f : 5.0f);
        pen.SetLineJoin(LineJoinBevel);
        SetDashes(pen, dashes);
        pen.SetDashOffset(fOffset);
        // The casing stays one full band, so in pattern 20 it also shows between the two lines.
        if (!bCasing)
            pen.SetCompoundArray(nPattern == 20 ? kCompoundRails : kCompoundHalves, 4);
        draw(pen);
        if (nPattern != 25)
            break;
        // One round pole per period of the dashes.
        REAL fPeriod = 0;
        for (REAL v : dashes)
            fPeriod += v;
        const float T = fPeriod * W;
        float W2 = ShownWidth(fWidth) * 3.4f;
        // The limit amounts to a line one pixel wide and is tested before the casing is added, so
        // both passes drop their poles together. At the preset width 0.125 the poles would be 1.61
        // pixels, so the wires are drawn alone and the result is false.
        if (W2 * kPixelsPerShownWidth < 3.4f) {
            bResult = false;
            break;
        }
        const float k2 = k / 3.4f;
        float a2 = a, s2 = s;
        if (bCasing) {
            s2 = 1 / (1 + k2);
            a2 = k2;
            W2 *= 1 + k2;
        }
        Pen poles(Color(C), W2 * kPixelsPerShownWidth);
        poles.SetLineCap(LineCapRound, LineCapRound, DashCapRound);
        poles.SetMiterLimit(5);
        poles.SetLineJoin(LineJoinBevel);
        // This comes to 1 in both passes, a mark as long as the pole is wide, and the rest of the
        // period is the gap: 36.808 / 3.4 - 1 = 9.826 pole widths for the line.
        const REAL d0 = (1 + a2) * s2;
        const REAL poleDashes[] = {d0, T / W2 - d0};
        poles.SetDashPattern(poleDashes, 2);
        draw(poles);
        break;
    }
    case 21: {
        Pen rail(Color(C), fPenWidth);
        rail.SetLineCap(LineCapFlat, LineCapFlat, DashCapFlat);
        draw(rail);
        // The ties are a much wider pen over the solid rail. Their mark of 0.125 is one rail width
        // along the line and their space of 5 is 40. In the casing the pen is 8.5 rail widths, the
        // mark 1.5 and the space 39.5, so the period stays 41.
        float Wt = ShownWidth(fWidth) * 8;
        const float kt = k / 8;
        float at = 0, st = 1, fTieOffset = 0;
        if (bCasing) {
            st = 1 / (1 + kt);
            at = kt;
            Wt *= 1 + kt;
        } else {
            fTieOffset = -kt / 2;
        }
        Pen ties(Color(C), Wt * kPixelsPerShownWidth);
        ties.SetLineCap(LineCapFlat, LineCapFlat, DashCapFlat);
        SetDashes(ties, DashArray(21, at, st));
        ties.SetDashOffset(fTieOffset);
        if (!bCasing)
            ties.SetCompoundArray(kCompoundHalves, 4);
        draw(ties);
        break;
    }
    case 35:
    case 36:
    case 37:
        if (bCasing) {
            // Keeps the alpha and drops the colour, so this casing is black even where the
            // contrast colour is white. It is solid because the line pass leaves no gaps.
            Pen pen(Color(C & 0xFF000000), fPenWidth);
            pen.SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat);
            pen.SetMiterLimit(1);
            draw(pen);
        } else {
            // The second pen fills the gaps of the first in the contrasting colour.
            const REAL pair[] = {dashes[0], dashes[1]};
            Pen first(Color(C), fPenWidth);
            Pen second(Color(SetColorAlpha(GetLineContrastColor(nLuminance), nOpacity)), fPenWidth);
            for (Pen* pPen : {&first, &second}) {
                pPen->SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat);
                pPen->SetMiterLimit(5);
                pPen->SetLineJoin(LineJoinBevel);
                pPen->SetCompoundArray(kCompoundHalves, 4);
                pPen->SetDashPattern(pair, 2);
            }
            first.SetDashOffset(-fOffset);
            // Starting one mark further into the pattern puts the second pen's marks on the first
            // pen's spaces, which needs mark and space to be equal. With 2 and 2, the first pen
            // paints 0 to 1.75 and the second 1.75 to 3.75.
            second.SetDashOffset(-fOffset + pair[0]);
            draw(first);
            draw(second);
        }
        break;
    case 30:
    case 31: {
        // Cap sizes are multiples of the pen width, so the casing's smaller numbers still come out
        // larger: 2.2 * 1.5 = 3.3 line widths high against 3.
        AdjustableArrowCap arrow(bCasing ? 2.2f : 3.0f, bCasing ? 2.7f : 3.0f, TRUE);
        Pen pen(Color(C), fPenWidth);
        pen.SetStartCap(LineCapSquare);
        if (nPattern == 31)
            pen.SetCustomStartCap(&arrow);
        pen.SetCustomEndCap(&arrow);
        pen.SetDashCap(DashCapFlat);
        pen.SetMiterLimit(1);
        draw(pen);
        break;
    }
    case 32: {
        const REAL fHalf = bCasing ? 2.2f : 3.0f;
        GraphicsPath bar;
        bar.AddLine(fHalf, 0.0f, -fHalf, 0.0f);
        CustomLineCap cap(nullptr, &bar, LineCapFlat, 0);
        Pen pen(Color(C), fPenWidth);
        pen.SetCustomStartCap(&cap);
        pen.SetCustomEndCap(&cap);
        pen.SetDashCap(DashCapFlat);
        pen.SetMiterLimit(1);
        draw(pen);
        break;
    }
    // Takes pattern 0 and the drawn patterns without a case of their own, such as 14 to 16, 18 and
    // 33.
    default: {
        Pen pen(Color(C), fPenWidth);
        pen.SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat);
        pen.SetMiterLimit(1);
        draw(pen);
        break;
    }
    }
    return bResult;
}

bool DrawLineSelection(Graphics* pGraphics, const PointF* pPoints, int nCount, float fWidth, uint8_t nAlpha)
{
    const Color color(SetColorAlpha(0xFFFF00FF, nAlpha));
    // Four times the line's pixel width, held between 12 and 30: a width of 0.5 gives 7.56 and
    // becomes 12, while 2.0 gives 30.2 and becomes 30.
    float S = 2 * (2 * ShownWidth(fWidth) * kPixelsPerShownWidth);
    S = std::min(30.0f, std::max(12.0f, S));
    if (nCount <= 0)
        return true;
    // Two equal points have no length for a pen to follow, so they get the dot too.
    const bool bOnePoint = nCount == 1 || (nCount == 2 && pPoints[0].Equals(pPoints[1]));
    if (bOnePoint) {
        SolidBrush brush(color);
        pGraphics->FillEllipse(&brush, pPoints[0].X - S / 2, pPoints[0].Y - S / 2, S, S);
    } else {
        Pen pen(color, S);
        pen.SetLineCap(LineCapRound, LineCapRound, DashCapFlat);
        pen.SetMiterLimit(1);
        pGraphics->DrawLines(&pen, pPoints, nCount);
    }
    return true;
}

bool StoreGPXLineStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                       uint32_t nColor, uint8_t nOpacity, float fWidth, int nPattern, bool bCased)
{
    MSXML2::IXMLDOMElementPtr pLine =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_STYLE, _T("line"));
    CXMLUtils::AddElementColor(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("color"), nColor);
    CXMLUtils::AddElementDouble(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("opacity"), nOpacity / 255.0, 2);
    CXMLUtils::AddElementDouble(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("width"), fWidth, 4);
    CXMLUtils::AddElementString(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("pattern"),
                                GetLinePatternName(nPattern));
    if (nPattern == 1)
        CXMLUtils::AddElementString(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("linecap"), _T("round"));
    float marks[4], spaces[4];
    const int nDashes = GetLinePatternDashes(nPattern, marks, spaces);
    if (nDashes > 0) {
        MSXML2::IXMLDOMElementPtr pDashArray =
            CXMLUtils::CreateChildElement(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("dasharray"));
        for (int i = 0; i < nDashes / 2; ++i) {
            MSXML2::IXMLDOMElementPtr pDash =
                CXMLUtils::CreateChildElement(pXmlDoc, pDashArray, pdwNamespaces, GPX_NS_STYLE, _T("dash"), true);
            CXMLUtils::SetAttributeDouble(pXmlDoc, pDash, _T("mark"), marks[i], 3);
            CXMLUtils::SetAttributeDouble(pXmlDoc, pDash, _T("space"), spaces[i], 3);
        }
    }
    if (bCased) {
        MSXML2::IXMLDOMElementPtr pExtensions =
            CXMLUtils::CreateChildElement(pXmlDoc, pLine, pdwNamespaces, GPX_NS_STYLE, _T("extensions"));
        // The casing is written under the private namespace; an uncased line gets no "extensions"
        // element here.
        CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("cased"), _T("true"));
    }
    return true;
}
