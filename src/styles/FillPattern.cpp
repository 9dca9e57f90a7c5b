// The fill patterns of closed areas: names, brushes, filling and their GPX form.
#include "styles/FillPattern.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/XMLUtils.h"
#include "geodesy/ReceiverEncodings.h"

#include <iterator>
#include <memory>

namespace {

// A fill pattern is a plain number that indexes one table, which gives its name and its hatch
// style. Drawing turns the number into a GDI+ brush, while the GPX output stores the name, which
// can be turned back into the number. Pattern 0 means no fill in both.
struct FillPatternRow
{
    LPCTSTR pszName;
    int nHatchStyle; // -1: no hatch
};

// The row order is the pattern number: 0 is no fill, 1 a solid brush, and 2 upwards are hatches.
// Inserting a row in the middle would renumber the patterns after it.
const FillPatternRow kFillPatterns[] = {
    {_T("None"), -1},
    {_T("Solid"), -1},
    {_T("Horizontal"), Gdiplus::HatchStyleHorizontal},
    {_T("Vertical"), Gdiplus::HatchStyleVertical},
    {_T("Diagonal Forward"), Gdiplus::HatchStyleForwardDiagonal},
    {_T("Diagonal Backward"), Gdiplus::HatchStyleBackwardDiagonal},
    {_T("Cross"), Gdiplus::HatchStyleCross},
    {_T("Diagonal Cross"), Gdiplus::HatchStyleDiagonalCross},
    {_T("Dashed"), Gdiplus::HatchStyleDashedHorizontal},
    {_T("Dots"), Gdiplus::HatchStyleSmallConfetti},
    {_T("Brick"), Gdiplus::HatchStyleHorizontalBrick},
};

constexpr int kFillPatternCount = static_cast<int>(std::size(kFillPatterns));

} // namespace

int GetFillPatternCount()
{
    return kFillPatternCount;
}

// Numbers outside the table give "None".
CString GetFillPatternName(int nPattern)
{
    return CString(kFillPatterns[nPattern >= 1 && nPattern < kFillPatternCount ? nPattern : 0].pszName);
}

// Letter case is ignored, and an unknown name becomes 0, so it draws nothing.
int GetFillPatternFromName(const CString& strName)
{
    if (strName.IsEmpty())
        return 0;
    for (int i = 0; i < kFillPatternCount; ++i)
        if (strName.CompareNoCase(kFillPatterns[i].pszName) == 0)
            return i;
    return 0;
}

// The result 0 is ambiguous: it stands for patterns without a hatch, but HatchStyleHorizontal is 0
// too. Check that the pattern is 2 or more before using it.
int GetFillPatternHatchStyle(int nPattern)
{
    return nPattern >= 2 && nPattern < kFillPatternCount ? kFillPatterns[nPattern].nHatchStyle : 0;
}

bool FillPathWithPattern(Gdiplus::Graphics* pGraphics, Gdiplus::GraphicsPath* pPath, bool bHighlight, uint32_t nColor,
                         uint8_t nAlpha, int nPattern)
{
    try {
        if (bHighlight) {
            // Highlighting replaces the colour with yellow and keeps the fill visible: an alpha of
            // 20 rises to 63, while 200 stays.
            nColor = 0xFFFFFF00;
            if (nAlpha < 63)
                nAlpha = 63;
        }
        nColor = SetColorAlpha(nColor, nAlpha);
        std::unique_ptr<Gdiplus::Brush> pBrush;
        // The hatch brush gets a fully transparent background, so what was drawn before shows
        // between its lines. Pattern 0 and unknown numbers paint nothing and return false.
        if (nPattern == 1)
            pBrush = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(nColor));
        else if (nPattern >= 2 && nPattern < kFillPatternCount)
            pBrush = std::make_unique<Gdiplus::HatchBrush>(
                static_cast<Gdiplus::HatchStyle>(GetFillPatternHatchStyle(nPattern)), Gdiplus::Color(nColor),
                Gdiplus::Color(0x00000000));
        else
            return false;
        pGraphics->FillPath(pBrush.get(), pPath);
        return true;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nPattern), __FILE__, __LINE__, "An error occurred while filling the route.",
                         e);
        // MFC exceptions caught by pointer must be released with Delete.
        e->Delete();
        return false;
    }
}

bool StoreGPXFillStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                       uint32_t nFillColor, uint8_t nFillOpacity, int nFillPattern)
{
    if (nFillPattern == 0)
        return false;
    MSXML2::IXMLDOMElementPtr pFill =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_STYLE, _T("fill"));
    // Only the low 24 bits are compared, so the alpha byte doesn't matter. When the fill follows
    // the line's colour, no colour element is written.
    if ((nFillColor & 0xFFFFFF) != FILL_COLOR_FROM_LINE)
        CXMLUtils::AddElementColor(pXmlDoc, pFill, pdwNamespaces, GPX_NS_STYLE, _T("color"), nFillColor);
    // Dividing by 255.0 maps the byte to 0 to 1, so 128 gives about 0.502. An integer division
    // would give 0 for everything below 255.
    CXMLUtils::AddElementDouble(pXmlDoc, pFill, pdwNamespaces, GPX_NS_STYLE, _T("opacity"), nFillOpacity / 255.0, 2);
    CXMLUtils::AddElementString(pXmlDoc, pFill, pdwNamespaces, GPX_NS_STYLE, _T("pattern"),
                                GetFillPatternName(nFillPattern));
    return true;
}
