// The layout of a printed map page: printer margins, the framed map, the white bands that
// wipe what the layers drew beyond it, and the footer with the logo and the map title.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <memory>

namespace {
// Resource id that SetUpPrintedPage looks up in the module given by AfxGetInstanceHandle.
constexpr UINT kLogoBitmap = 5946;

// The caller passes its own __LINE__, because the macro used in here would give the same line for
// each failed call.
void CheckClip(Gdiplus::Status status, int nLine)
{
    if (status != Gdiplus::Ok)
        ReportAssertion(status, 0, kSourceFile, static_cast<UINT>(nLine));
}

// The cast cuts off the fraction: a scale of 1.25 gives 37, not 37.5. LayOutPrintedPage adds this
// whole number and EndPrintedPage subtracts it, so both must see the same scale.
int CenterShift(double s)
{
    return static_cast<int>(30.0 * s);
}
} // namespace

// Splits the page p into its parts, with all distances multiplied by s. The footer takes the
// bottom 92, and the map keeps 11 free on each side of what is left, hence 114 = 92 + 22. With s =
// 2 and a page of 2000 x 3000 at the origin, the map runs from 22 to 2794 down the page and the
// footer starts at 2816.
CMapView::PaintAreas CMapView::GetPrintedPageAreas(const Gdiplus::RectF& p, double s)
{
    using Gdiplus::REAL;
    const auto px = [s](double d) { return static_cast<REAL>(d * s); };
    PaintAreas areas;
    areas.full = p;
    areas.map = Gdiplus::RectF(p.X + px(11), p.Y + px(11), p.Width - px(22), p.Height - px(114));
    areas.page = Gdiplus::RectF(p.X, p.Y, p.Width, p.Height - px(92));
    areas.footer = Gdiplus::RectF(p.X, p.Y + p.Height - px(92), p.Width, px(92));
    areas.overlay = p;
    return areas;
}

// Shrinks the caller's rectangle in place, so it has to run before DrawPaint copies that rectangle
// into its areas. Without g_pApp the margins stay 0 and the rectangle keeps its size.
void CMapView::SetUpPrintedPage(Gdiplus::RectF* pArea)
{
    int nWidth = 0, nHeight = 0, nDpiX = 0, nDpiY = 0, nMarginX = 0, nMarginY = 0;
    if (g_pApp)
        g_pApp->GetPrinterPixels(nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY);
    pArea->X += static_cast<Gdiplus::REAL>(nMarginX);
    pArea->Y += static_cast<Gdiplus::REAL>(nMarginY);
    pArea->Width -= static_cast<Gdiplus::REAL>(2 * nMarginX);
    pArea->Height -= static_cast<Gdiplus::REAL>(2 * nMarginY);

    // The pointer is cleared before the load, so a failed load leaves null for DrawPageFooter to
    // test and not a deleted image.
    delete m_pLogoImage;
    m_pLogoImage = nullptr;
    // A missing logo leaves the page without one.
    std::unique_ptr<Gdiplus::Bitmap> pResource(
        Gdiplus::Bitmap::FromResource(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kLogoBitmap)));
    // GDI+ can return an object whose load failed, so the status is tested as well as the pointer.
    // The clone belongs to the view; the loaded original is freed on return.
    if (pResource && pResource->GetLastStatus() == Gdiplus::Ok && pResource->GetWidth() > 0 &&
        pResource->GetHeight() > 0)
        m_pLogoImage = pResource->Clone(0, 0, static_cast<INT>(pResource->GetWidth()),
                                        static_cast<INT>(pResource->GetHeight()), Gdiplus::PixelFormat32bppPARGB);
}

void CMapView::LayOutPrintedPage(PaintAreas& areas)
{
    // The areas are returned by value, so areas.full is read in full before the assignment
    // overwrites it.
    areas = GetPrintedPageAreas(areas.full, m_dDpiScale);
    CString strError;
    CenterOnScreenPoint(m_nScreenCenterX + 0.0, m_nScreenCenterY + CenterShift(m_dDpiScale), strError);
}

// Takes back the shift of LayOutPrintedPage and must run once for each call of it; a second run
// would move the screen map off its centre.
void CMapView::EndPrintedPage()
{
    CString strError;
    CenterOnScreenPoint(m_nScreenCenterX - 0.0, m_nScreenCenterY - CenterShift(m_dDpiScale), strError);
}

// Expects the rotation to be undone already, or the bands and the frame would be tilted. It leaves
// the clip at the whole page, which the footer and overlays drawn next need.
void CMapView::DrawPageFrame(Gdiplus::Graphics* g, const PaintAreas& areas)
{
    using Gdiplus::Rect;
    const Gdiplus::RectF& full = areas.full;
    const Gdiplus::RectF& map = areas.map;
    const double s = m_dDpiScale;
    CheckClip(g->SetClip(Rect(static_cast<INT>(full.X - 50), static_cast<INT>(full.Y - 50),
                              static_cast<INT>(full.Width + 100), static_cast<INT>(full.Height + 100)),
                         Gdiplus::CombineModeReplace),
              __LINE__);
    const auto band = [](double x, double y, double w, double h) {
        return Rect(static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(w), static_cast<INT>(h));
    };
    // Left, right, top and bottom. With s = 1 and a page of 800 x 1000 at the origin, the left
    // band runs from -50 to 11, where the map begins, and the bottom one starts at 897, where it
    // ends.
    const Rect bands[] = {
        band(full.X - 50 * s, full.Y - 50 * s, map.X - full.X + 50 * s, full.Height + 100 * s),
        band(map.X + map.Width, full.Y - 50 * s, map.X - full.X + 50 * s, full.Height + 100 * s),
        band(full.X - 50 * s, full.Y - 50 * s, full.Width + 100 * s, map.Y - full.Y + 50 * s),
        band(full.X - 50 * s, map.Y + map.Height, full.Width + 100 * s, 200 * s),
    };
    Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
    for (const Rect& rc : bands)
        g->FillRectangle(&white, rc.X, rc.Y, rc.Width, rc.Height);
    Gdiplus::Pen frame(Gdiplus::Color(0xFF000000), static_cast<Gdiplus::REAL>(s));
    g->DrawRectangle(&frame, map);
    CheckClip(g->SetClip(full, Gdiplus::CombineModeReplace), __LINE__);
}

// Lays out the footer from the left: logo, then title. The width dOverlayOffset is held back at
// the right end. areas.footer is changed on purpose, since DrawScaleBar gets the narrowed
// rectangle afterwards.
void CMapView::DrawPageFooter(Gdiplus::Graphics* g, CTerraDoc* pDoc, PaintAreas& areas, double dOverlayOffset)
{
    using namespace Gdiplus;
    const double s = m_dDpiScale;
    RectF& footer = areas.footer;
    footer.Width = std::max<REAL>(0, footer.Width - static_cast<REAL>(dOverlayOffset));

    // The logo at the left, centred in the bottom 70s of the page; halved at most twice to fit.
    double dLogoWidth = 0.0;
    if (m_pLogoImage && m_pLogoImage->GetHeight() > 0) {
        const double h0 = 70.0 * s;
        double h = h0;
        double w = m_pLogoImage->GetWidth() * h / m_pLogoImage->GetHeight();
        const double dRoom = areas.page.Width - dOverlayOffset;
        for (int i = 0; i < 2 && dRoom < w; ++i) {
            w /= 2;
            h /= 2;
        }
        if (dRoom >= w) {
            // Half of the lost height goes below the logo. With h0 = 140 and h = 35 it ends 52.5
            // above the page bottom, so its middle stays at 70.
            const RectF dest(areas.page.X, static_cast<REAL>(areas.full.Y + areas.full.Height - h - (h0 - h) / 2),
                             static_cast<REAL>(w), static_cast<REAL>(h));
            g->DrawImage(m_pLogoImage, dest, 0, 0, static_cast<REAL>(m_pLogoImage->GetWidth()),
                         static_cast<REAL>(m_pLogoImage->GetHeight()), UnitPixel);
            dLogoWidth = w;
        }
    }
    footer.X += static_cast<REAL>(dLogoWidth);
    footer.Width = std::max<REAL>(0, footer.Width - static_cast<REAL>(dLogoWidth));

    const CString strTitle = pDoc ? pDoc->GetMapTitle() : CString();
    const RectF box(footer.X, static_cast<REAL>(footer.Y + 10 * s), footer.Width,
                    static_cast<REAL>(footer.Height - 10 * s));
    if (strTitle.IsEmpty() || box.Width <= 0 || box.Height <= 0)
        return;
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentNear);
    const PointF origin(box.X + box.Width / 2, box.Y);
    const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI"));
    FontFamily family(strFace);
    const FontFamily* pFamily = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
    double dSize = 24.0;
    // Measures with the same origin, format and font settings as the final DrawString, so the
    // bounds describe the text as it will be drawn.
    const auto measure = [&](double dEm) {
        Font font(pFamily, static_cast<REAL>(dEm * s), FontStyleBold, UnitPixel);
        RectF bounds;
        g->MeasureString(strTitle, strTitle.GetLength(), &font, origin, &format, &bounds);
        return bounds;
    };
    RectF bounds = measure(dSize);
    // Each step cuts the size by a fifth: 24, 19.2, 15.36 and so on. The limit of 20 steps ends
    // the loop near 0.28 even if the title still does not fit.
    for (int i = 0; i < 20 && (bounds.Width > box.Width || bounds.Height > box.Height); ++i) {
        dSize *= 0.8;
        bounds = measure(dSize);
    }
    Font font(pFamily, static_cast<REAL>(dSize * s), FontStyleBold, UnitPixel);
    SolidBrush black(Color(0xFF000000));
    g->DrawString(strTitle, strTitle.GetLength(), &font, origin, &format, &black);
}
