// Printing the map: the device set-up of every paint and printed page, the print loop's
// overrides, the print and preview commands, Print Map and its bar, and the print area.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxDC.h"
#include "afx/AfxPrint.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"

namespace {
// Prints the map by re-aiming the live view: scale, centre and DPI members serve both screen and
// page, and OnPrepareDC switches them over according to the DC it is given. What to print travels
// through the stored Print/Scale setting and the print centre members, which the commands must
// fill before the base class starts the print loop. While the print bar is shown those values are
// kept; otherwise they are taken from the view. UpdatePrintArea turns the same values and the
// printer's metrics into ground corners, which DrawPrintArea projects back onto the screen as a
// frame.
constexpr int kMoveSelectedTool = 4182;

// The print scale as stored: an unsigned number, the default written back when it is taken.
unsigned int ReadPrintScale(double dDefault)
{
    const int nDefault = static_cast<int>(dDefault);
    const int nStored = GetSettingInt(_T("Print"), _T("Scale"), nDefault);
    // A stored value that happens to equal the default also lands here, and rewriting it changes
    // nothing.
    if (nStored == nDefault)
        SetSettingInt(_T("Print"), _T("Scale"), nDefault);
    return static_cast<unsigned int>(nStored);
}

// The stored setting decides, not the state of a window. OnPrintMap flips it, and the print
// commands read it to choose between the settings already made and those of the view.
bool PrintBarShown()
{
    return GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 0;
}
} // namespace

// ---- The print loop ------------------------------------------------------------------------

BOOL CMapView::OnPreparePrinting(CPrintInfo* pInfo)
{
    try {
        // The map goes on a single sheet. The range has to be set before DoPreparePrinting, since
        // the Print dialog takes its page limits from pInfo.
        pInfo->SetMaxPage(1);
        pInfo->m_nNumPreviewPages = 1;
        return DoPreparePrinting(pInfo);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnPreparePrinting", e);
        // An MFC exception caught by pointer belongs to the handler, which must delete it once it
        // has been reported.
        e->Delete();
        // FALSE makes MFC drop the job before OnBeginPrinting.
        return FALSE;
    }
}

void CMapView::OnBeginPrinting(CDC*, CPrintInfo*)
{
    try {
        if (g_pApp) {
            g_pApp->SetPrinterPageMargins();
            // Stays set for the whole job or preview, until OnEndPrinting clears it.
            g_pApp->SetPrinting(true);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnMessage", e);
        e->Delete();
    }
}

void CMapView::OnEndPrinting(CDC*, CPrintInfo*)
{
    try {
        if (g_pApp)
            g_pApp->SetPrinting(false);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnMessage", e);
        e->Delete();
    }
}

// MFC calls this before drawing, for screen paints as well as for pages. The printing branch saves
// the view's scale and sets up the page; the first screen paint afterwards puts that scale back.
void CMapView::OnPrepareDC(CDC* pDC, CPrintInfo*)
{
    if (!pDC)
        return;
    try {
        // Window and viewport extents take effect only in a scalable mapping mode. Both branches
        // then set them equal, so one logical unit is one device pixel.
        pDC->SetMapMode(MM_ANISOTROPIC);
        if (pDC->IsPrinting()) {
            // -1.0 means that nothing is saved. Only the first printing call may save: a repeat
            // call would store the print scale as though it were the view's own.
            if (m_dSavedScale == -1.0)
                m_dSavedScale = GetScale();
            const int nWidth = pDC->GetDeviceCaps(HORZRES);
            const int nHeight = pDC->GetDeviceCaps(VERTRES);
            const int nDpiY = pDC->GetDeviceCaps(LOGPIXELSY);
            // Relative to 96 DPI: a 600 DPI printer gives 6.25, a 96 DPI screen 1.0.
            m_dDpiScale = nDpiY / 96.0;
            m_dDeviceDpi = nDpiY;
            SetSettingDouble(_T("Print"), _T("Last DPI Multiplier"), m_dDpiScale);

            pDC->SetViewportExt(nWidth, nHeight);
            pDC->SetWindowExt(nWidth, nHeight);
            pDC->SetViewportOrg(0, 0);
            pDC->SetWindowOrg(0, 0);
            m_nScreenCenterX = nWidth / 2;
            m_nScreenCenterY = nHeight / 2;
            m_bBoundsDirty = 1;

            // The ground per pixel is measured at the centre, so the page is centred before
            // it is scaled: scaled at the view's centre, a page placed farther north or south
            // would not print at 1 : N.
            CString strError;
            const bool bCentered = SetCenter(m_dPrintCenterLat, m_dPrintCenterLon, strError, kSourceFile, __LINE__);

            // Read after centring, this is the N that the view has now. The scale is then
            // multiplied by stored N over this N: with 48000 here and 24000 stored, it is halved.
            const double dViewDenominator = GetMapScaleRatio();
            unsigned int nScale = ReadPrintScale(dViewDenominator);
            // A stored 0 falls back to the view's own denominator, which leaves the scale nearly
            // unchanged.
            if (nScale < 1)
                nScale = static_cast<unsigned int>(dViewDenominator);
            // Without a scale of the view's own there is nothing to scale from.
            if (dViewDenominator > 0.0 && nScale >= 1)
                SetScale(GetScale() * nScale / dViewDenominator);

            // The coordinates themselves are not used; the call only checks that the centre
            // projects. If centring failed, the short circuit skips it, so strError still holds
            // SetCenter's message.
            double x = 0.0, y = 0.0;
            if (!bCentered || !LatLonToScreen(m_dPrintCenterLat, m_dPrintCenterLon, x, y, strError))
                ReportFatalError(0, kSourceFile, __LINE__, strError);
        } else {
            if (GetSafeHwnd()) {
                CRect rect;
                GetClientRect(&rect);
                m_nScreenCenterX = rect.Width() / 2;
                m_nScreenCenterY = rect.Height() / 2;
                m_bBoundsDirty = 1;
            }
            // Runs once after a print. Resetting the marker keeps later paints from undoing the
            // user's zooming.
            if (m_dSavedScale != -1.0) {
                if (!m_pProjection)
                    ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
                SetScale(m_dSavedScale);
                m_dSavedScale = -1.0;
            }
            const int nWidth = pDC->GetDeviceCaps(HORZRES);
            const int nHeight = pDC->GetDeviceCaps(VERTRES);
            const int nDpiY = pDC->GetDeviceCaps(LOGPIXELSY);
            m_dDpiScale = nDpiY / 96.0;
            // The printing branch leaves m_dScreenDpi alone, so it keeps the display's value
            // during a job.
            m_dDeviceDpi = m_dScreenDpi = nDpiY;
            pDC->SetViewportExt(nWidth, nHeight);
            pDC->SetWindowExt(nWidth, nHeight);
            // Equal origins cancel out: the logical centre falls on the same device pixel, and no
            // offset is added.
            pDC->SetViewportOrg(m_nScreenCenterX, m_nScreenCenterY);
            pDC->SetWindowOrg(m_nScreenCenterX, m_nScreenCenterY);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "OnPrepareDC", e);
        e->Delete();
    }
}

// ---- Print commands ----------------------------------------------------------------------

void CMapView::TakePrintSettingsFromView()
{
    SetSettingInt(_T("Print"), _T("Scale"), static_cast<int>(GetMapScaleRatio()));
    GetCenter(m_dPrintCenterLat, m_dPrintCenterLon);
    // The start pair equals the centre here, so the two begin with no offset between them.
    m_dPrintCenterLatStart = m_dPrintCenterLat;
    m_dPrintCenterLonStart = m_dPrintCenterLon;
}

void CMapView::OnFilePrintMap()
{
    if (!PrintBarShown())
        TakePrintSettingsFromView();
    // The base call runs the whole print loop, so scale and centre must be in place by now. It
    // also returns normally when the user cancels the dialog, so the counter below rises then too.
    CView::OnFilePrint();
    IncrementUsageCounter(_T("Print"));
}

void CMapView::OnFilePrintPreviewMap()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("The Print Preview command"), _T("cmd-print-preview-map.asp"));
    if (PrintBarShown()) {
        // Refreshed first so that the corners logged below match the current scale, centre and
        // printer.
        UpdatePrintArea();
        CString strText;
        strText.Format(_T("Clicked Print Preview from Print Map dialog\r\nScale:%d\r\nPrint Area:\r\nUpper Left: %g, ")
                       _T("%g\r\nUpper Right: %g, %g\r\nLower Left: %g, %g\r\nLower Right: %g, %g\r\nPrinted ")
                       _T("Page:\r\nUpper Left: %g, %g\r\nUpper Right: %g, %g\r\nLower Left: %g, %g\r\nLower Right: ")
                       _T("%g, %g\r\n"),
                       GetSettingInt(_T("Print"), _T("Scale"), 24000), m_dPrintArea[0], m_dPrintArea[1],
                       m_dPrintArea[2], m_dPrintArea[3], m_dPrintArea[4], m_dPrintArea[5], m_dPrintArea[6],
                       m_dPrintArea[7], m_dPrintedPage[0], m_dPrintedPage[1], m_dPrintedPage[2], m_dPrintedPage[3],
                       m_dPrintedPage[4], m_dPrintedPage[5], m_dPrintedPage[6], m_dPrintedPage[7]);
        LogMessage(strText);
        int nWidth = 0, nHeight = 0, nDpiX = 0, nDpiY = 0, nMarginX = 0, nMarginY = 0;
        if (g_pApp)
            g_pApp->GetPrinterPixels(nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY);
        // The DPI values stay 0 without an application object, hence the guarded divisions. As an
        // example, 5100 pixels at 600 DPI are logged as 8.5 inches.
        strText.Format(_T("Printer Details:\r\nDPI: %d x %d\r\nSheet Size: %d x %d pixels, %g x %g inches\r\n"), nDpiX,
                       nDpiY, nWidth, nHeight, nDpiX > 0 ? double(nWidth) / nDpiX : 0.0,
                       nDpiY > 0 ? double(nHeight) / nDpiY : 0.0);
        LogMessage(strText);
        strText.Format(_T("Print basemap zoom level: %d, Symbols: %d\r\n"),
                       GetSettingInt(_T("Map"), _T("Print Zoom Level"), 0), GetSettingInt(_T("Map"), _T("Symbol"), 0));
        LogMessage(strText);
        CTerraDoc* pDoc = GetTerraDoc();
        LogMessage(pDoc ? pDoc->GetMapTitle() : CString());
    } else {
        TakePrintSettingsFromView();
    }
    if (g_pApp)
        g_pApp->ShowPrintMapBar(false, GetDocument(), GetMapType());
    // Set before the base call, because opening the preview already runs the print overrides.
    m_bPrintPreviewPending = 1;
    CView::OnFilePrintPreview();
    IncrementUsageCounter(_T("Print"));
}

void CMapView::OnPrintMap()
{
    if (PrintBarShown()) {
        SetSettingInt(_T("Toolbar"), _T("Print"), 0);
    } else {
        if (g_pApp)
            g_pApp->GetMessageLog().AddLastCommandHelp(_T("Printing the Map"), _T("cmd-print-map.asp"));
        // Only the centre is taken from the view. Unlike TakePrintSettingsFromView, this keeps the
        // stored print scale.
        GetCenter(m_dPrintCenterLat, m_dPrintCenterLon);
        m_dPrintCenterLatStart = m_dPrintCenterLat;
        m_dPrintCenterLonStart = m_dPrintCenterLon;
        SelectPrintArea();
        OnSelectTool(kMoveSelectedTool);
        SetSettingInt(_T("Toolbar"), _T("Print"), 1);
        SetSettingInt(_T("Print"), _T("Reset"), 1);
        // Must follow the centre assignments above, since the frame is laid out around them.
        UpdatePrintArea();
    }
    if (g_pApp)
        g_pApp->ShowPrintMapBar(true, GetDocument(), GetMapType());
    InvalidateMap();
}

void CMapView::OnUpdatePrintMap(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CMapView::DoPrintSetup()
{
    if (g_pApp)
        g_pApp->OnFilePrintSetup();
}

// ---- The print area ------------------------------------------------------------------------

double CMapView::GetWindowDpi()
{
    CDC* pDC = GetSafeHwnd() ? GetDC() : nullptr;
    if (pDC) {
        const int nDpi = pDC->GetDeviceCaps(LOGPIXELSY);
        // A DC from GetDC must be released, whereas the local one below frees itself in its
        // destructor.
        ReleaseDC(pDC);
        return nDpi;
    }
    CDC screen;
    return screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr) ? screen.GetDeviceCaps(LOGPIXELSY) : 96.0;
}

void CMapView::UpdatePrintArea()
{
    int nWidth = 0, nHeight = 0, nDpiX = 0, nDpiY = 0, nMarginX = 0, nMarginY = 0;
    if (g_pApp)
        g_pApp->GetPrinterPixels(nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY);
    // Without a printer resolution there is nothing to convert, and the stored corners keep their
    // previous values.
    if (nDpiX <= 0)
        return;
    const double dScreenDpi = GetWindowDpi();
    const double dCurrent = GetMapScaleRatio();
    unsigned int nScale = ReadPrintScale(dCurrent);
    // A stored 0 would shrink the frame to a point; the current scale stands in for it.
    const double dPrintScale = nScale >= 1 ? double(nScale) : dCurrent;
    const double k = dCurrent > 0.0 ? dPrintScale / dCurrent : 1.0;
    // Screen pixels per printer pixel. With the view at 1 : 48000, print at 1 : 24000, a 96 DPI
    // screen and a 600 DPI printer, k is 0.5 and r is 0.08, so a 5100-pixel sheet spans 408 screen
    // pixels.
    const double r = k * dScreenDpi / nDpiX;
    // Converts layout distances given in 96 DPI pixels to screen pixels at print scale; in the
    // example above one unit is 0.5.
    const double dUnit = m_dDpiScale * k;

    CString strError;
    double cx = 0.0, cy = 0.0;
    if (!LatLonToScreen(m_dPrintCenterLat, m_dPrintCenterLon, cx, cy, strError))
        ReportFatalError(0, kSourceFile, __LINE__, strError);
    // Moves the whole frame down, so the page's middle lies 30 units below the print centre.
    cy += 30 * dUnit;

    const double dLeft = cx - r * nWidth / 2, dRight = cx + r * nWidth / 2;
    const double dTop = cy - r * nHeight / 2, dBottom = cy + r * nHeight / 2;
    // Stores latitude and longitude pairs in the order upper left, upper right, lower left, lower
    // right. The preview log and DrawPrintArea rely on this order.
    const auto storeCorners = [&](double* pCorners, double l, double t, double rt, double b) {
        const double xs[4] = {l, rt, l, rt};
        const double ys[4] = {t, t, b, b};
        for (int i = 0; i < 4; ++i) {
            double x = 0.0, y = 0.0;
            UnrotateScreenPoint(xs[i], ys[i], x, y);
            CString strCornerError;
            if (!ScreenToLatLon(x, y, pCorners[2 * i], pCorners[2 * i + 1], strCornerError))
                ReportFatalError(0, kSourceFile, __LINE__, strCornerError);
        }
    };
    storeCorners(m_dPrintedPage, dLeft, dTop, dRight, dBottom);
    // Inside the printer margins the area is inset by 11 units, except at the bottom, where 103
    // are kept free.
    storeCorners(m_dPrintArea, dLeft + r * nMarginX + 11 * dUnit, dTop + r * nMarginY + 11 * dUnit,
                 dRight - r * nMarginX - 11 * dUnit, dBottom - r * nMarginY - 103 * dUnit);
}

// The corners are stored as ground positions and projected anew on each call, so the frame follows
// the map when the view pans or zooms.
void CMapView::DrawPrintArea(bool, Gdiplus::Graphics* pGraphics, CTerraDoc*, const Gdiplus::RectF*)
{
    if (!pGraphics)
        return;
    // Opaque yellow while the area is selected, opaque blue otherwise.
    Gdiplus::Pen pen(Gdiplus::Color(m_bPrintAreaSelected ? 0xFFFFFF00 : 0xFF0000FF), 3.0f);
    const auto toScreen = [this](const double* pCorners, Gdiplus::PointF* pPoints) {
        for (int i = 0; i < 4; ++i) {
            double x = 0.0, y = 0.0;
            CString strError;
            // One corner that cannot be projected drops its whole outline; the other outline is
            // still tried.
            if (!LatLonToScreen(pCorners[2 * i], pCorners[2 * i + 1], x, y, strError))
                return false;
            pPoints[i] = Gdiplus::PointF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y));
        }
        return true;
    };
    // Must match the corner order written by storeCorners in UpdatePrintArea.
    enum
    {
        TL,
        TR,
        BL,
        BR
    };
    Gdiplus::PointF pt[4];
    if (toScreen(m_dPrintArea, pt)) {
        // The two diagonals set the print area apart from the page outline, which has edges only.
        pGraphics->DrawLine(&pen, pt[TL], pt[BR]);
        pGraphics->DrawLine(&pen, pt[TR], pt[BL]);
        pGraphics->DrawLine(&pen, pt[TL], pt[TR]);
        pGraphics->DrawLine(&pen, pt[TR], pt[BR]);
        pGraphics->DrawLine(&pen, pt[BR], pt[BL]);
        pGraphics->DrawLine(&pen, pt[BL], pt[TL]);
    }
    if (toScreen(m_dPrintedPage, pt)) {
        pGraphics->DrawLine(&pen, pt[TL], pt[TR]);
        pGraphics->DrawLine(&pen, pt[TR], pt[BR]);
        pGraphics->DrawLine(&pen, pt[BR], pt[BL]);
        pGraphics->DrawLine(&pen, pt[BL], pt[TL]);
    }
}

void CMapView::SelectPrintArea()
{
    ClearSelection();
    // Raised after ClearSelection, so that clearing cannot undo it.
    m_bPrintAreaSelected = 1;
}
