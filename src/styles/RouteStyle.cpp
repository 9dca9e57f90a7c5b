// The drawing style of a line object and its stored form.
#include "styles/RouteStyle.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/Units.h"
#include "mapview/MapLabels.h"
#include "styles/FillPattern.h"
#include "styles/LabelPointPrivate.h"
#include "styles/LinePattern.h"
#include "styles/WaypointStyle.h"
#include "win/WinCrt.h"

#include <cmath>

namespace {
// Holds one named line style, moves it to and from the registry and GPX, and hands it to the
// shared line and fill renderers. The section set by the constructor picks the registry branch and
// survives copying, so route and track styles of one name stay apart. SetPattern overwrites width,
// colour and casing with the pattern's presets, so a caller's own values have to be set after it,
// and loading keeps that order. DrawLine and DrawLineCasing share DrawStyled; the casing is wider
// and has to be drawn before the line, or it would cover it.
constexpr uint32_t kNoColorOverride = 0xF1F0F1;
// Beyond this many pixels a dashed line costs far more to draw than it shows.
constexpr double kLongestPatternedLine = 40000.0;

// A backslash would make the name a path to some other key.
bool IsStorableName(const CString& strName)
{
    return !strName.IsEmpty() && strName.Find(_T('\\')) < 0;
}

uint32_t DrawingColor(uint32_t nColor, bool bWhiteBackground)
{
    // Pure white would vanish on a white background, so it turns black and keeps its alpha:
    // 0xFFFFFFFF becomes 0xFF000000, while 0xFFFFFFFE stays.
    if (bWhiteBackground && (nColor & 0x00FFFFFF) == 0x00FFFFFF)
        return nColor & 0xFF000000;
    return nColor;
}

CString FormatInt(int64_t n)
{
    CString s;
    s.Format(_T("%d"), n);
    return s;
}
} // namespace

CRouteStyle::CRouteStyle() : CRouteStyle(_T("Route Types"), 0xFFFF00FF, 2.0f, false) {}

// The fill starts switched off by pattern 0, with a colour that follows the line and about half
// opacity ready for when a pattern is chosen.
CRouteStyle::CRouteStyle(LPCTSTR lpszSection, uint32_t nColor, float fWidth, bool bCased)
    : m_strSection(lpszSection), m_nOpacity(255), m_nColor(nColor), m_fWidth(fWidth), m_nPattern(0), m_bCased(bCased),
      m_nFillColor(FILL_COLOR_FROM_LINE), m_nFillOpacity(127), m_nFillPattern(0), m_bDistanceLabel(false),
      m_bBearingLabel(false), m_bBackBearingLabel(false)
{}

CTrackStyle::CTrackStyle() : CRouteStyle(_T("Track Types"), 0xFFFF0000, 0.5f, true) {}

void CRouteStyle::Copy(const CRouteStyle* pOther)
{
    if (!pOther || pOther == this)
        return;
    const CString strSection = m_strSection;
    *this = *pOther;
    m_strSection = strSection;
}

void CRouteStyle::SetName(const CString& strName)
{
    m_strName = strName.IsEmpty() ? CString(_T("Default")) : strName;
}

int CRouteStyle::SetPattern(int nPattern)
{
    if (nPattern < 0 || nPattern >= LINE_PATTERN_COUNT)
        nPattern = 0;
    // The presets are looked up with the number that came in, before it is mapped: 17 sets width
    // 0.35, its own colour and the casing and is then stored as 37, whose preset width is 1.0.
    GetLinePatternPresetWidth(nPattern, m_fWidth, m_fWidth);
    GetLinePatternPresetColor(nPattern, m_nColor, m_nColor);
    GetLinePatternPresetCased(nPattern, m_bCased, m_bCased);
    m_nPattern = GetDrawnLinePattern(nPattern);
    return m_nPattern;
}

void CRouteStyle::SetFillPattern(int nFillPattern)
{
    if (nFillPattern < 0 || nFillPattern >= GetFillPatternCount())
        nFillPattern = 0;
    // Pattern 0 leaves the casing alone, so removing a fill does not bring back the casing it
    // cleared.
    if (nFillPattern != 0)
        m_bCased = false;
    m_nFillPattern = nFillPattern;
}

double CRouteStyle::GetWidthForDisplay() const
{
    return LineWidthToDisplay(m_fWidth);
}

void CRouteStyle::SetWidthFromDisplay(double dDisplay)
{
    m_fWidth = LineWidthFromDisplay(static_cast<float>(dDisplay));
}

namespace {

CString WidthText(float fWidth)
{
    CString strWidth;
    // The text is padded to eight characters, which is why StoredWidth trims before it compares.
    strWidth.Format(_T("%8.3f"), static_cast<double>(fWidth));
    return strWidth;
}

// The settings keep three decimals. A width of the dialog's scale, which its text stands for,
// comes back as that width, so that the dialog, the map and a saved file see what was chosen.
float StoredWidth(const CString& strValue)
{
    const float fStored = static_cast<float>(_wtof(strValue));
    // A shown width of 5 is 0.208333 and is stored as 0.208; read back, 4.992 rounds to 5 and the
    // text matches, so 0.208333 is returned. A stored 0.200 shows as 4.8, rounds to 5 and gives
    // 0.208, which does not match, so 0.2 is kept.
    const float fOnScale = LineWidthFromDisplay(std::round(LineWidthToDisplay(fStored)));
    return WidthText(fOnScale).Trim() == CString(strValue).Trim() ? fOnScale : fStored;
}

} // namespace

void CRouteStyle::SaveToRegistry() const
{
    if (!IsStorableName(m_strName))
        return;
    CreateCommonSettingKey(m_strSection, m_strName);
    const CString strWidth = WidthText(m_fWidth);
    // The line pattern is saved by number, the fill pattern by name. The fill colour keeps its
    // bits, so the marker for "the line colour" survives, while the line colour is saved as a
    // COLORREF and converted back on loading. The signed cast makes an opaque fill such as
    // 0xFFFF0000 into -65536.
    const struct
    {
        LPCTSTR lpszName;
        CString strValue;
    } values[] = {
        {_T("Pattern"), FormatInt(m_nPattern)},
        {_T("Color"), FormatInt(static_cast<int32_t>(ARGBToCOLORREF(m_nColor)))},
        {_T("Cased"), CString(m_bCased ? _T("1") : _T("0"))},
        {_T("Opacity"), FormatInt(m_nOpacity)},
        {_T("Width"), strWidth},
        {_T("Fill Color"), FormatInt(static_cast<int32_t>(m_nFillColor))},
        {_T("Fill Opacity"), FormatInt(m_nFillOpacity)},
        {_T("Fill Pattern"), GetFillPatternName(m_nFillPattern)},
        {_T("Distance"), FormatInt(m_bDistanceLabel)},
        {_T("Bearing"), FormatInt(m_bBearingLabel)},
        {_T("Back Bearing"), FormatInt(m_bBackBearingLabel)},
    };
    for (const auto& value : values)
        SetCommonSettingString(m_strSection, m_strName, value.lpszName, value.strValue);
}

// A value that is not found leaves its field as it was, so true says that the name could be used,
// not that anything was stored. The name is taken over even when the result is false.
bool CRouteStyle::LoadFromRegistry(const CString& strName)
{
    m_strName = strName;
    if (!IsStorableName(m_strName))
        return false;
    CString strValue;
    auto read = [&](LPCTSTR lpszValueName) {
        return GetCommonSettingString(m_strSection, m_strName, lpszValueName, strValue);
    };
    // Read first because SetPattern writes presets over width, colour and casing, which the stored
    // values then replace. A line saved from 17 loads as 37 with width 1.0 until its own 0.35 is
    // read.
    if (read(_T("Pattern")))
        SetPattern(_wtoi(strValue));
    if (read(_T("Cased")))
        m_bCased = _wtoi(strValue) == 1;
    if (read(_T("Color")))
        m_nColor = COLORREFToRGB(static_cast<DWORD>(_wtoi(strValue)));
    if (read(_T("Opacity")))
        m_nOpacity = static_cast<uint8_t>(_wtoi(strValue));
    if (read(_T("Width")))
        m_fWidth = StoredWidth(strValue);
    if (read(_T("Fill Color")))
        m_nFillColor = static_cast<uint32_t>(_wtoi(strValue));
    if (read(_T("Fill Opacity")))
        m_nFillOpacity = static_cast<uint8_t>(_wtoi(strValue));
    if (read(_T("Fill Pattern"))) {
        // A name that matches no pattern leaves the fill unchanged. A match other than "None"
        // clears the casing, whatever was read for "Cased" above.
        for (int nFill = 0; nFill < GetFillPatternCount(); ++nFill) {
            if (strValue.CompareNoCase(GetFillPatternName(nFill)) == 0) {
                SetFillPattern(nFill);
                break;
            }
        }
    }
    if (read(_T("Distance")))
        m_bDistanceLabel = _wtoi(strValue) != 0;
    if (read(_T("Bearing")))
        m_bBearingLabel = _wtoi(strValue) != 0;
    if (read(_T("Back Bearing")))
        m_bBackBearingLabel = _wtoi(strValue) != 0;
    return true;
}

bool CRouteStyle::DeleteFromRegistry() const
{
    if (!IsStorableName(m_strName))
        return false;
    return DeleteRegistryKeyTree(CString(_T("Software\\Solvantric\\Common\\")) + m_strSection, m_strName);
}

void CRouteStyle::StoreGPXStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc*,
                                DWORD* pdwNamespaces) const
{
    StoreGPXLineStyle(pXmlDoc, pParent, pdwNamespaces, m_nColor, m_nOpacity, m_fWidth, m_nPattern, m_bCased);
    StoreGPXFillStyle(pXmlDoc, pParent, pdwNamespaces, m_nFillColor, m_nFillOpacity, m_nFillPattern);
}

bool CRouteStyle::DrawFill(Gdiplus::Graphics* pGraphics, Gdiplus::GraphicsPath* pPath, bool bHighlight,
                           bool bWhiteBackground, uint32_t nColorOverride) const
{
    uint32_t nColor = nColorOverride;
    // An override wins, then the style's own fill colour, then the line colour. The white test
    // runs on the result, so a white line colour used for the fill turns black too.
    if (nColor == kNoColorOverride)
        nColor = m_nFillColor == FILL_COLOR_FROM_LINE ? m_nColor : m_nFillColor;
    return FillPathWithPattern(pGraphics, pPath, bHighlight, DrawingColor(nColor, bWhiteBackground), m_nFillOpacity,
                               m_nFillPattern);
}

int CRouteStyle::DrawnPattern(double dMetresPerPixel, double dLength) const
{
    // The comparison is negated so that a quotient that is not a number, such as 0 / 0, also falls
    // back to solid. 100 km at 2 metres per pixel is 50000 pixels and is drawn solid; at 2.5 it is
    // 40000 and keeps its pattern.
    if (m_nPattern != 0 && !(RadiansToMeters(dLength) / dMetresPerPixel <= kLongestPatternedLine))
        return 0;
    return m_nPattern;
}

bool CRouteStyle::DrawStyled(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, bool bHighlight,
                             double dMetresPerPixel, double dLength, bool bClosed, bool bWhiteBackground,
                             uint32_t nColorOverride, double dScale, bool bCasing, uint16_t nShadowLayers) const
{
    const uint32_t nColor =
        DrawingColor(nColorOverride == kNoColorOverride ? m_nColor : nColorOverride, bWhiteBackground);
    return DrawStyledPolyline(pGraphics, pPoints, nCount, bHighlight, static_cast<float>(m_fWidth * dScale), nColor,
                              DrawnPattern(dMetresPerPixel, dLength), m_nOpacity, bClosed, bCasing, nShadowLayers);
}

bool CRouteStyle::DrawLine(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, bool bHighlight,
                           double dMetresPerPixel, double dLength, bool bClosed, bool bWhiteBackground,
                           uint32_t nColorOverride, double dScale) const
{
    return DrawStyled(pGraphics, pPoints, nCount, bHighlight, dMetresPerPixel, dLength, bClosed, bWhiteBackground,
                      nColorOverride, dScale, false, 0);
}

bool CRouteStyle::DrawLineCasing(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount,
                                 bool bHighlight, double dMetresPerPixel, double dLength, uint16_t nShadowLayers,
                                 bool bWhiteBackground, uint32_t nColorOverride, double dScale, bool bClosed) const
{
    if (!m_bCased && nShadowLayers == 0)
        return false;
    // An uncased style gets here only for a shadow, which then has the width of the line; the
    // shadow of a cased style has the width of the casing.
    return DrawStyled(pGraphics, pPoints, nCount, bHighlight, dMetresPerPixel, dLength, bClosed, bWhiteBackground,
                      nColorOverride, dScale, m_bCased, nShadowLayers);
}

bool CRouteStyle::DrawSelection(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount,
                                double dScale) const
{
    // The highlight has three fifths of the line's opacity: 255 gives 153.
    return DrawLineSelection(pGraphics, pPoints, nCount, static_cast<float>(m_fWidth * dScale),
                             static_cast<uint8_t>(m_nOpacity * 3 / 5));
}

bool StoreGPXLineLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc*, bool bHasPoint,
                       double dLatitude, double dLongitude, const CString& strText, uint8_t nSizeCode,
                       DWORD* pdwNamespaces, CString& strError)
{
    bool bOk = true;
    MSXML2::IXMLDOMElementPtr pLabel =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("label"));
    // A coordinate out of range does not stop the label: the text and its style still follow, and
    // the result reports the error. Without a point the result is true.
    if (bHasPoint)
        bOk = StoreGPXLabelPoint(pXmlDoc, pLabel, pdwNamespaces, dLatitude, dLongitude, strError);
    CXMLUtils::AddElementString(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("label_text"), strText);
    WriteLabelStyleXML(pXmlDoc, pLabel, nSizeCode, pdwNamespaces);
    return bOk;
}
