// The button that previews a line or point style in the edit dialogs.
#include "controls/RouteStyleSampleButton.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "gdiplus/Gdiplus.h"
#include "geodesy/ValueTexts.h"
#include "mapview/MapLabels.h"
#include "shell/SolvantricApp.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <cmath>

// Paints a preview of a point style, a line style or both into an owner-drawn button. SetSample
// only stores the settings and DrawItem reads them at the next paint, so a change shows once the
// caller repaints. The point symbol is drawn first and the line figure over it; a null style skips
// its part. Sizes are scaled from 96 dpi to the resolution of the device being painted.
IMPLEMENT_DYNCREATE(CRouteStyleSampleButton, CButton)

namespace {

constexpr uint32_t kNoColorOverride = 0xF1F0F1;
constexpr Gdiplus::ARGB kOpaqueBlack = 0xFF000000;
constexpr Gdiplus::ARGB kDarkLineField = 0xFFCFCFCF;
// The sample as a map scale: its pattern stays (about 212 m of ground per pixel).
constexpr double kZoomFactor = 3.0;
constexpr double kScaleAngle = 0.0001;

// The name is empty when there is no application object.
CString FontFace()
{
    return g_pApp ? g_pApp->GetFontFaceName() : CString();
}

// Weighted brightness from 0 to 255, ignoring alpha; the weights add up to 1000. Pure red gives
// 255 * 222 / 1000 = 56 and pure green 180, so against a limit of 128 red counts as dark and green
// as light.
int Luminance(uint32_t argb)
{
    const int red = static_cast<int>((argb >> 16) & 0xFF);
    const int green = static_cast<int>((argb >> 8) & 0xFF);
    const int blue = static_cast<int>(argb & 0xFF);
    return (red * 222 + green * 707 + blue * 71) / 1000;
}

} // namespace

void CRouteStyleSampleButton::SetSample(const CString& strText, CRouteStyle* pLineStyle, CTerraDoc* pDocument,
                                        bool bShowDistances, CWaypointStyle* pPointStyle, int32_t nSymbolIndex,
                                        int8_t nTextSize, uint32_t nColorOverride, uint8_t nLabelPosition,
                                        double dRotation)
{
    m_sampleText = strText.IsEmpty() ? CString(_T("ABCxyz")) : strText;
    m_lineStyle = pLineStyle;
    m_document = pDocument;
    m_showDistances = bShowDistances;
    m_pointStyle = pPointStyle;
    // The style's symbol is looked up now, not at paint time, so GetSymbolIndex returns the
    // resolved index. Without a point style, -1 stays -1.
    m_symbolIndex = nSymbolIndex == -1 && pPointStyle ? pPointStyle->GetSymbolIndex() : nSymbolIndex;
    m_textSize = nTextSize;
    m_colorOverride = nColorOverride;
    m_labelPosition = nLabelPosition;
    m_rotation = dRotation;
}

void CRouteStyleSampleButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Tells the exception report how far the painting got: 1 setup, 2 point symbol, 3 line figure,
    // 4 fill and line, 5 texts.
    DWORD dwStep = 0;
    try {
        CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
        if (!pDC)
            return;
        dwStep = 1;
        Gdiplus::Graphics graphics(pDC->GetSafeHdc());
        graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        // Scale against 96 dpi: 1.0 at 96, 1.5 at 144.
        const double s = pDC->GetDeviceCaps(LOGPIXELSY) / 96.0;
        const RECT& rc = lpDrawItemStruct->rcItem;
        // Without a document the size is 0, which leaves out the texts of the line sample below.
        const double dTextSize = m_document ? m_document->GetTextPointSize(m_textSize) : 0.0;
        const CString strFace = FontFace();

        if (m_pointStyle) {
            dwStep = 2;
            // The inner cast drops the half pixel: edges 0 and 101 give 50, not 50.5.
            const Gdiplus::PointF center(static_cast<float>(static_cast<int>((rc.left + rc.right) / 2.0)),
                                         static_cast<float>(static_cast<int>((rc.top + rc.bottom) / 2.0)));
            Gdiplus::Font font(strFace.GetString(), static_cast<float>(dTextSize * s), Gdiplus::FontStyleBold,
                               Gdiplus::UnitPixel);
            Gdiplus::RectF bounds;
            // The typographic format measures the text without the padding GDI+ otherwise adds,
            // and the result becomes the label's box.
            graphics.MeasureString(m_sampleText.GetString(), m_sampleText.GetLength(), &font, Gdiplus::PointF(0, 0),
                                   Gdiplus::StringFormat::GenericTypographic(), &bounds);
            CalloutLabelOptions options;
            options.nBackgroundType = 0;
            options.nShadowDepth = 0;
            // Points to the local font, so the options must not be used after this block.
            options.pFont = &font;
            options.rcLabel = bounds;
            options.strDrawText = m_sampleText;
            options.nPlacementCode = m_labelPosition;
            // DrawSymbol takes these two flags, but nothing here reads them afterwards.
            bool bSymbolDrawn = false;
            bool bLabelDrawn = false;
            m_pointStyle->DrawSymbol(&graphics, m_document, kOpaqueBlack, options, center, center, m_symbolIndex,
                                     m_textSize, 0.0, m_sampleText, false, true, false, true, s, m_rotation, nullptr,
                                     bSymbolDrawn, bLabelDrawn);
        }

        if (m_lineStyle) {
            dwStep = 3;
            const uint32_t nLineColor = m_lineStyle->GetColor();
            // A dark cased line gets a light grey field behind it to stand out. Dark blue 0x000080
            // has a brightness of 128 * 71 / 1000 = 9, well under 128.
            if (m_lineStyle->IsCased() && Luminance(nLineColor) < 128) {
                Gdiplus::SolidBrush field{Gdiplus::Color(kDarkLineField)};
                graphics.FillRectangle(&field, static_cast<int>(rc.left), static_cast<int>(rc.top),
                                       static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top));
            }
            // Doubles keep the divisions by 8 below from being cut to whole pixels.
            const double l = rc.left, t = rc.top, w = rc.right - rc.left, h = rc.bottom - rc.top;
            // A trapezoid without its base, in eighths of the button. An 80 x 40 button gives
            // (10,30), (20,10), (60,10) and (70,30).
            const Gdiplus::PointF points[4] = {
                {static_cast<float>(l + 1 * w / 8), static_cast<float>(t + 6 * h / 8)},
                {static_cast<float>(l + 2 * w / 8), static_cast<float>(t + 2 * h / 8)},
                {static_cast<float>(l + 6 * w / 8), static_cast<float>(t + 2 * h / 8)},
                {static_cast<float>(l + 7 * w / 8), static_cast<float>(t + 6 * h / 8)},
            };
            Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
            // AddPolygon closes the figure for the fill; the casing and line calls get the four
            // points themselves.
            path.AddPolygon(points, 4);
            const bool bHasFill = m_lineStyle->GetFillPattern() != 0;
            dwStep = 4;
            // The order matters because later drawing covers earlier: fill at the bottom, then the
            // casing, then the line on top of it.
            m_lineStyle->DrawFill(&graphics, &path, false, false, m_colorOverride);
            m_lineStyle->DrawLineCasing(&graphics, points, 4, false, kZoomFactor, kScaleAngle, 0, false,
                                        m_colorOverride, s, bHasFill);
            m_lineStyle->DrawLine(&graphics, points, 4, false, kZoomFactor, kScaleAngle, bHasFill, false,
                                  m_colorOverride, s);

            dwStep = 5;
            const double e = s * dTextSize;
            if (e > 0) {
                Gdiplus::Font font(strFace.GetString(), static_cast<float>(e), Gdiplus::FontStyleBold,
                                   Gdiplus::UnitPixel);
                // The text is black with the line's opacity as its alpha: an opacity of 128 gives
                // 0x80000000.
                const Gdiplus::ARGB alpha = static_cast<Gdiplus::ARGB>(m_lineStyle->GetOpacity()) << 24;
                Gdiplus::SolidBrush brush{Gdiplus::Color((kOpaqueBlack & 0x00FFFFFFu) | alpha)};
                Gdiplus::StringFormat format;
                // With both alignments centred, the point given to DrawString is the middle of the
                // text; the distance labels rely on this too.
                format.SetAlignment(Gdiplus::StringAlignmentCenter);
                format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
                graphics.DrawString(m_sampleText.GetString(), m_sampleText.GetLength(), &font,
                                    Gdiplus::PointF(static_cast<float>((l + rc.right) / 2.0),
                                                    static_cast<float>((t + rc.bottom) / 2.0)),
                                    &format, &brush);
                if (m_showDistances) {
                    // Four points make three segments, each with its own label.
                    for (int i = 0; i < 3; ++i) {
                        const Gdiplus::PointF& a = points[i];
                        const Gdiplus::PointF& b = points[i + 1];
                        const float dx = a.X - b.X;
                        const float dy = a.Y - b.Y;
                        const double dLength = std::sqrt(dx * dx + dy * dy);
                        CString strDistance;
                        // The value is the segment's length on screen times 1e-6, so it shows the
                        // look of a label and measures nothing in the document.
                        FormatDistance(strDistance, dLength * 1e-6, true);
                        // The quarter turn added here is taken off again in RotateTransform,
                        // leaving the segment's own slope. The level top segment gives 90 - 90 = 0
                        // degrees; in the 80 x 40 example the first one gives about -63.
                        const double dAngle = kPi / 2 + std::atan2(b.Y - a.Y, b.X - a.X);
                        // Move first, then rotate: GDI+ puts each new transform in front, so the
                        // label turns about the segment's midpoint. Swapped, the move itself would
                        // be rotated.
                        graphics.TranslateTransform((a.X + b.X) / 2, (a.Y + b.Y) / 2);
                        graphics.RotateTransform(static_cast<float>(dAngle * 360 / (2 * kPi) - 90));
                        // One text size above the midpoint, measured across the turned segment.
                        graphics.DrawString(strDistance.GetString(), strDistance.GetLength(), &font,
                                            Gdiplus::PointF(0, static_cast<float>(-e)), &format, &brush);
                        // Without the reset the next label's move and turn would add to this
                        // one's.
                        graphics.ResetTransform();
                    }
                }
            }
        }
    } catch (CInternalErrorException*) {
        // Handlers are tried in order, so this one must stay ahead of the CException handler:
        // internal errors go on to the caller instead of being reported and dropped here.
        throw;
    } catch (CException* e) {
        ReportExceptionA(dwStep, __FILE__, __LINE__, "CRouteStyleSampleButton::DrawItem", e);
        // An MFC exception caught by pointer belongs to the handler, and it may be deleted only
        // after the report has used it.
        e->Delete();
    }
}
