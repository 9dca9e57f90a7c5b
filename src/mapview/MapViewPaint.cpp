// The map paint: the double buffer of the window, the fixed order of the layers and
// overlays, the drawing quality, the recovery from a view that cannot be drawn, the slow-paint
// warnings and the refresh timer.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Geodesic.h"
#include "geodesy/TimeUtils.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "projections/Projection.h"
#include "shell/SolvantricApp.h"
#include "win/WinSync.h"
#include "win/WinSystem.h"
#include "win/WinTime.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {
constexpr UINT_PTR kRefreshTimer = 1020;
constexpr UINT_PTR kPressAndHoldTimer = 1022;
constexpr UINT_PTR kPictureTimer = 1024;
// In milliseconds, counted anew from each finished screen paint by StartRefreshTimer.
constexpr UINT kRefreshDelay = 1000;
// Milliseconds the paint buffer outlives the last paint before ReleaseIdlePicture frees it.
constexpr UINT kPictureKeep = 2000;
// With more visible objects than this, DrawPaint gives up the high drawing quality.
constexpr size_t kQualityLimit = 15000;
constexpr size_t kFastPointLimit = 50000;
// Takes the place of kFastPointLimit while the mouse is captured, when paints follow each other
// quickly.
constexpr size_t kFastPointLimitCaptured = 500;
constexpr ULONGLONG kSlowPaint = 1500;
constexpr double kRetrievalMessageSeconds = 5.0;
constexpr double kScreenMargin = 11.0;
// What the message a paint posts to its own window shows.
constexpr WPARAM kAfterPaintReports = 0;
constexpr WPARAM kAfterPaintPrintBar = 1;

void CheckStatus(Gdiplus::Status status, int nLine)
{
    if (status != Gdiplus::Ok)
        ReportAssertion(status, 0, kSourceFile, static_cast<UINT>(nLine));
}

// The list holds untyped pointers, so each one is cast back to RectF before it is deleted.
// Emptying the list afterwards lets DrawPaint call this and the LabelBoxes destructor call it
// again without a double delete.
void FreeLabelBoxes(CPtrList& list)
{
    POSITION pos = list.GetHeadPosition();
    while (pos)
        delete static_cast<Gdiplus::RectF*>(list.GetNext(pos));
    list.RemoveAll();
}

// The label boxes of one paint: freed together, on every way out of the paint.
struct LabelBoxes
{
    ~LabelBoxes() { FreeLabelBoxes(list); }
    CPtrList list{10};
};

// Runs a callable when its scope ends, also when an exception ends it. Copying is forbidden so
// that the callable runs once. A destructor is noexcept by default, so an exception that leaves
// the callable would end the program.
template <class Exit>
struct OnExit
{
    explicit OnExit(Exit exit) : exit(std::move(exit)) {}
    ~OnExit() { exit(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    Exit exit;
};

} // namespace

// Reports filed while the map is drawn wait until the paint is over: the report's window would
// run a message loop inside the paint. The user-interface thread's reports are kept; those of
// other threads pass straight on.
class CMapView::CPaintReportScope
{
public:
    // OnDraw opens one scope and the DoDraw it calls opens another; only the outermost, which
    // finds the depth at 0, replaces the presenter. A DoDraw called without OnDraw is itself the
    // outermost.
    explicit CPaintReportScope(CMapView* pView) : m_pView(pView)
    {
        if (m_pView->m_nPaintReportDepth++ > 0)
            return;
        // The state is shared with the presenter below, which keeps its own reference: a copy of
        // the presenter still held elsewhere does not point into a scope that has ended.
        auto state = std::make_shared<State>();
        state->nThread = GetCurrentThreadId();
        m_state = state;
        state->previous = SetErrorReportPresenter([state](const CString& strMessage, const CString& strHelp) {
            if (GetCurrentThreadId() != state->nThread)
                return state->previous ? state->previous(strMessage, strHelp) : false;
            // Shortages of memory are only noted here. TellOutOfMemoryOnce turns any number of
            // them into a single report.
            if (strHelp == kOutOfMemoryHelpPage)
                state->bOutOfMemory = true;
            else
                state->reports.emplace_back(strMessage, strHelp);
            return true;
        });
    }
    // The order matters: the former presenter goes back first, then the memory report joins the
    // list, and only then is the list tested for being empty. Nested scopes lower the depth and
    // stop, as they have no state.
    ~CPaintReportScope()
    {
        if (--m_pView->m_nPaintReportDepth > 0 || !m_state)
            return;
        SetErrorReportPresenter(m_state->previous);
        TellOutOfMemoryOnce();
        if (m_state->reports.empty())
            return;
        // Added to the view's list and not put in its place, since reports of an earlier paint may
        // still wait there for their message.
        for (auto& report : m_state->reports)
            m_pView->m_paintReports.push_back(std::move(report));
        // With a window the paint came from its paint message: the reports follow it through
        // the queue. Without one nothing is painting around us.
        if (m_pView->GetSafeHwnd())
            m_pView->PostMessage(kMsgAfterPaint, kAfterPaintReports, 0);
        else
            m_pView->ShowPaintReports();
    }
    CPaintReportScope(const CPaintReportScope&) = delete;
    CPaintReportScope& operator=(const CPaintReportScope&) = delete;

private:
    struct State
    {
        // The thread that opened the scope; reports from another thread go to the previous
        // presenter at once.
        DWORD nThread = 0;
        ErrorReportPresenter previous;
        std::vector<std::pair<CString, CString>> reports;
        bool bOutOfMemory = false;
    };
    // Every paint of a map that lacks memory would fail again in the same way.
    void TellOutOfMemoryOnce()
    {
        // A shortage reaches this point in two ways: as a report with the memory help page, or as
        // an exception that OnDraw caught and noted in the view.
        const bool bOutOfMemory = m_state->bOutOfMemory || m_pView->m_bPaintOutOfMemory;
        m_pView->m_bPaintOutOfMemory = 0;
        if (!bOutOfMemory) {
            // A paint without a shortage arms the message again. If four paints go short, short,
            // well, short, the user is told at the first and the fourth.
            m_pView->m_bPaintMemoryTold = 0;
            return;
        }
        if (m_pView->m_bPaintMemoryTold)
            return;
        m_pView->m_bPaintMemoryTold = 1;
        // Comes before the text is loaded and the list grows, as both need memory themselves.
        FreeMemoryReserve();
        CString strText;
        strText.LoadString(3716);
        LogMessage(strText);
        m_state->reports.emplace_back(strText, kOutOfMemoryHelpPage);
    }
    CMapView* m_pView;
    std::shared_ptr<State> m_state;
};

// Shows what the paints have collected. The list is swapped out first, because a presenter may run
// a message loop in which another paint adds reports; those wait for their own turn and do not
// disturb the loop below.
void CMapView::ShowPaintReports()
{
    std::vector<std::pair<CString, CString>> reports;
    reports.swap(m_paintReports);
    // Setting a presenter returns the former one, so the current one is read by taking it out and
    // putting it straight back.
    ErrorReportPresenter presenter = SetErrorReportPresenter(nullptr);
    SetErrorReportPresenter(presenter);
    for (const auto& [strMessage, strHelp] : reports)
        if (presenter)
            presenter(strMessage, strHelp);
}

// Handles the kMsgAfterPaint messages that a paint posts to its own window, so that windows open
// only when the paint has returned.
LRESULT CMapView::OnAfterPaint(WPARAM wParam, LPARAM)
{
    if (wParam == kAfterPaintPrintBar) {
        if (g_pApp)
            g_pApp->ShowPrintMapBar(true, nullptr, GetMapType());
    } else {
        ShowPaintReports();
    }
    return 0;
}

// ---- The window's paint ------------------------------------------------------------------

void CMapView::OnDraw(CDC* pDC)
{
    if (!m_pProjection || !pDC)
        return;
    // A paint asked for while one runs (a message loop inside it) comes again afterwards;
    // meanwhile the buffer stays the running paint's.
    if (m_bInOnDraw || m_bInDraw) {
        // Any number of requests made during a paint end in one repaint, started at the end of
        // OnDraw.
        m_bPaintAgain = 1;
        return;
    }
    if (m_bInitialZoomPending)
        ReleaseInitialZoom();
    // Stays set until the block below is closed, so the report scope ends while the view still
    // counts as painting. On screen the map is drawn into a memory bitmap and copied to the window
    // in one go; a printer is drawn to directly.
    m_bInOnDraw = 1;
    {
        CPaintReportScope reports(this);
        try {
            const bool bPrinting = pDC->IsPrinting() != FALSE;
            CDC* pDrawDC = pDC;
            bool bBitmapSelected = false;
            // GDI does not delete a bitmap that is still selected into a device context. If the
            // drawing throws, this puts the old one back so that the buffer can be freed later.
            // The variables are captured by reference, so their values at the exit count.
            OnExit deselect([&] {
                if (bBitmapSelected && m_pMemDC)
                    m_pMemDC->SelectObject(m_pOldMemBitmap);
                m_pPaintDC = nullptr;
            });
            if (!bPrinting) {
                CRect rcClip;
                pDC->GetClipBox(&rcClip);
                m_pPaintDC = pDC;
                // A map whose paint runs (a message loop inside it) keeps its picture.
                if (s_pPictureHolder && s_pPictureHolder != this && !s_pPictureHolder->m_bInOnDraw) {
                    // Only one map keeps its buffer between paints; the previous holder gives up
                    // its memory here.
                    s_pPictureHolder->ReleasePaintPicture();
                    s_pPictureHolder = nullptr;
                }
                // If the holder is busy painting it stays the holder. This view then paints with a
                // buffer of its own and frees it at the end of OnDraw.
                if (!s_pPictureHolder)
                    s_pPictureHolder = this;
                if (!m_pMemDC || m_rcMemDC.Width() != rcClip.Width() || m_rcMemDC.Height() != rcClip.Height()) {
                    // Both pointers are null before anything is allocated, and the new objects are
                    // handed over only when complete. If a step throws, the next paint finds no
                    // buffer and builds it again.
                    delete m_pMemDC;
                    m_pMemDC = nullptr;
                    delete m_pMemBitmap;
                    m_pMemBitmap = nullptr;
                    auto pMemDC = std::make_unique<CDC>();
                    pMemDC->CreateCompatibleDC(pDC);
                    m_rcMemDC = rcClip;
                    // The bitmap needs its size in device units, while the window origin set below
                    // is in logical ones, hence the conversion here and back again.
                    pDC->LPtoDP(&m_rcMemDC);
                    auto pBitmap = std::make_unique<CBitmap>();
                    // Without its picture the paint is told as a shortage of memory, and the
                    // next paint asks for the picture again.
                    if (!pBitmap->CreateCompatibleBitmap(pDC, m_rcMemDC.Width(), m_rcMemDC.Height()))
                        AfxThrowMemoryException();
                    pMemDC->SetMapMode(pDC->GetMapMode());
                    pMemDC->SetWindowExt(pDC->GetWindowExt());
                    pMemDC->SetViewportExt(pDC->GetViewportExt());
                    pDC->DPtoLP(&m_rcMemDC);
                    // With the origin at the corner of the clip box, drawing code uses the same
                    // coordinates for the buffer as for the window.
                    pMemDC->SetWindowOrg(m_rcMemDC.left, m_rcMemDC.top);
                    m_pMemDC = pMemDC.release();
                    m_pMemBitmap = pBitmap.release();
                }
                m_pOldMemBitmap = m_pMemDC->SelectObject(m_pMemBitmap);
                bBitmapSelected = true;
                m_pMemDC->FillSolidRect(&m_rcMemDC, m_pMemDC->GetBkColor());
                pDrawDC = m_pMemDC;
                // The bar is a window: it opens once the paint is over.
                if (m_bPrintPreviewPending) {
                    // Cleared before posting, so later paints do not open the bar again.
                    m_bPrintPreviewPending = 0;
                    PostMessage(kMsgAfterPaint, kAfterPaintPrintBar, 0);
                }
            }

            CTerraDoc* pDoc = GetTerraDoc();
            CRect rcArea;
            // On paper the area is the printable page, in logical units. On screen it is the whole
            // client area and not just the clip box, so the layout does not depend on which part
            // needs repainting.
            if (bPrinting) {
                rcArea.SetRect(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
                pDC->DPtoLP(&rcArea);
            } else {
                GetClientRect(&rcArea);
            }
            Gdiplus::RectF area(static_cast<Gdiplus::REAL>(rcArea.left), static_cast<Gdiplus::REAL>(rcArea.top),
                                static_cast<Gdiplus::REAL>(rcArea.Width()),
                                static_cast<Gdiplus::REAL>(rcArea.Height()));
            // During a change of map type nothing is drawn, and the window gets the buffer with
            // its plain background.
            if (!m_bSwitchingMapType) {
                DoDraw(pDrawDC, pDoc, &area, bPrinting, true, true, bPrinting, !bPrinting);
                if (!bPrinting)
                    m_bInitialZoomShown = 1;
            }

            if (!bPrinting) {
                m_pPaintDC->BitBlt(m_rcMemDC.left, m_rcMemDC.top, m_rcMemDC.Width(), m_rcMemDC.Height(), m_pMemDC,
                                   m_rcMemDC.left, m_rcMemDC.top, SRCCOPY);
                // The bitmap is released before RefreshHover, and the flag tells the exit guard
                // that this is done. m_pPaintDC stays set until the guard runs, so it is still
                // there during the hover update.
                m_pMemDC->SelectObject(m_pOldMemBitmap);
                bBitmapSelected = false;
                RefreshHover();
            }
        } catch (CMemoryException* e) {
            // This handler must stand before the one for CException, its base class, which would
            // otherwise report the shortage as an ordinary error. The flag is read when the report
            // scope closes just below.
            e->Delete();
            m_bPaintOutOfMemory = 1;
        } catch (const std::bad_alloc&) {
            m_bPaintOutOfMemory = 1;
        } catch (CException* e) {
            ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnDraw", e);
            e->Delete();
        }
    }
    m_bInOnDraw = 0;
    // A view that painted while another one was the holder keeps no buffer. The holder starts the
    // timer afresh with each paint, so steady repainting reuses the buffer.
    if (s_pPictureHolder != this)
        ReleasePaintPicture();
    else if (m_pMemBitmap && GetSafeHwnd())
        SetTimer(kPictureTimer, kPictureKeep, nullptr);
    if (m_bPaintAgain) {
        // Cleared first, so that a request arriving from here on is not lost.
        m_bPaintAgain = 0;
        InvalidateMap();
    }
}

// The view whose buffer is kept between paints, or null. The pointer is shared by all map views
// and does not own the view.
CMapView* CMapView::s_pPictureHolder = nullptr;

// Frees the buffer but leaves s_pPictureHolder alone, because OnDraw also calls this for a view
// that is not the holder. The context goes before the bitmap, so the bitmap is no longer selected
// when it is deleted.
void CMapView::ReleasePaintPicture()
{
    delete m_pMemDC;
    m_pMemDC = nullptr;
    delete m_pMemBitmap;
    m_pMemBitmap = nullptr;
    m_rcMemDC.SetRectEmpty();
}

// Called when the picture timer fires. It stops the timer first, as a window timer would go on
// firing; if a paint is under way, OnDraw sets the timer again when it ends.
void CMapView::ReleaseIdlePicture()
{
    if (GetSafeHwnd())
        KillTimer(kPictureTimer);
    // A paint under way (a message loop inside it) still draws into the picture.
    if (m_bInOnDraw || m_bInDraw || s_pPictureHolder != this)
        return;
    ReleasePaintPicture();
    s_pPictureHolder = nullptr;
}

// The copy to the window wiped whatever the tools drew over the previous picture.
void CMapView::RefreshHover()
{
    // GetKeyState sets the high bit while the key is down, which makes the value negative.
    const bool bShift = GetKeyState(VK_SHIFT) < 0;
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    // What the last hover left is cleared before DoHover works it out again for the present
    // pointer position.
    m_dHoverPointX = m_dHoverPointY = 0.0;
    m_dHoverLat = m_dHoverLon = 0.0;
    m_dHoverLineDistance = 0.0;
    m_nHoverLineId = 0;
    DoHover(point, bShift);
    m_dAnchorLat2 = m_dAnchorLat;
    m_dAnchorLon2 = m_dAnchorLon;
    delete[] m_pMovePointsShown;
    m_pMovePointsShown = nullptr;
    m_nMovePointsShown = 0;
    // As a mouse move there, a pointer with no map position draws nothing (it may lie far
    // outside the window).
    double x = 0, y = 0, dLat = 0, dLon = 0;
    CString strError;
    UnrotateScreenPoint(point.x, point.y, x, y);
    if (ScreenToLatLon(x, y, dLat, dLon, strError))
        UpdateDrawingFeedback(point);
}

// ---- The one drawing of the map ------------------------------------------------------------

void CMapView::DoDraw(CDC* pDC, CTerraDoc* pDoc, Gdiplus::RectF* pArea, bool bPrintTiles, bool bDrawBackground,
                      bool bDrawData, bool bPrinting, bool bInteractive)
{
    CheckDrawToken(pDoc, __LINE__);
    // A nested call returns without drawing and, unlike in OnDraw, without asking for a repaint.
    if (m_bInDraw)
        return;
    CPaintReportScope reports(this);
    m_bInDraw = 1;
    OnExit endDraw([this] { m_bInDraw = 0; });
    DrawPaint(pDC, pDoc, pArea, bPrintTiles, bDrawBackground, bDrawData, bPrinting, bInteractive);
    // The guard above covers the ways out by exception. On the normal way the flag falls here,
    // before the second token check and before the report scope closes, which without a window
    // shows the reports directly.
    m_bInDraw = 0;
    CheckDrawToken(pDoc, __LINE__);
}

// Called before and after each drawing with the transaction number the view holds; without a
// document there is nothing to compare.
void CMapView::CheckDrawToken(CTerraDoc* pDoc, int nLine)
{
    if (pDoc)
        pDoc->CheckUndoToken(nLine, m_nUndoTransaction);
}

// Does one complete paint in a fixed order: fonts and areas, a view that can be drawn, white
// ground, tiles, data layers, then frame and overlays. Tiles and data are drawn rotated and
// clipped to the map; the rest follows once the saved graphics state is back. It relies on DoDraw
// to keep a second drawing out.
void CMapView::DrawPaint(CDC* pDC, CTerraDoc* pDoc, Gdiplus::RectF* pArea, bool bPrintTiles, bool bDrawBackground,
                         bool bDrawData, bool bPrinting, bool bInteractive)
{
    m_bBearingLabelsDrawn = 0;
    m_bPlainBackground = 1;
    std::memset(m_ptRubberBand, 0, sizeof(m_ptRubberBand));
    const ULONGLONG nStart = GetTickCount64();
    m_nLastDrawTick = nStart;
    m_pStyleCache = nullptr;
    m_strStyleCacheType = _T("No Type Match");

    CreateMapGlobals();
    // The label fonts are made anew for each paint, since their size comes from the document and
    // the display scale. Without a document all sizes are 0 and no font is created.
    DeleteLabelFonts();
    for (int i = 0; i < 10; ++i) {
        const double dSize = pDoc ? pDoc->GetTextPointSize(i) * m_dDpiScale : 0.0;
        if (g_pLabelFontFamily && dSize > 0.0)
            m_apLabelFonts[i] = new Gdiplus::Font(g_pLabelFontFamily, static_cast<Gdiplus::REAL>(dSize),
                                                  Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    }

    if (bPrinting)
        SetUpPrintedPage(pArea);
    m_bLabelOverflow = 0;
    // All five areas start as the full one, which for a page is already reduced by the printer
    // margins.
    PaintAreas areas{*pArea, *pArea, *pArea, *pArea, *pArea};
    m_dMetersPerPixel = GetMetersPerPixel();
    m_dPaintScaleDenominator = GetMapScaleRatio();
    // The alpha bits are forced on, so a colour stored as 0x00FF0000 is drawn as opaque
    // 0xFFFF0000.
    m_argbTextColor =
        static_cast<Gdiplus::ARGB>(GetSettingInt(m_strBasemapSection, _T("Text Color"), static_cast<int>(0xFF000000))) |
        0xFF000000u;
    m_bNoWritePermission = 0;
    // A page that fails still gives the screen map its centre back.
    bool bPageCentreMoved = false;
    // Acts only between the shift by LayOutPrintedPage and the normal EndPrintedPage further down;
    // the flag marks that stretch.
    OnExit undoPageCentre([&] {
        if (!bPageCentreMoved)
            return;
        // This runs inside a destructor, so the exception is swallowed here and must not travel
        // on.
        try {
            EndPrintedPage();
        } catch (CException* e) {
            e->Delete();
        }
    });
    if (bPrinting) {
        LayOutPrintedPage(areas);
        bPageCentreMoved = true;
    } else {
        const auto margin = static_cast<Gdiplus::REAL>(kScreenMargin * m_dDpiScale);
        areas.footer.Height -= margin;
        areas.overlay.Width -= margin;
        areas.overlay.Height -= margin;
    }

    // The lists still hold the objects of the previous paint, so the quality is chosen from that
    // count. They are emptied just below and filled again in DrawDataLayers.
    const size_t nVisible = static_cast<size_t>(
        m_listOnscreenWaypoints.GetCount() + m_listOnscreenRoutes.GetCount() + m_listOnscreenFilledTracks.GetCount() +
        m_listOnscreenLineTracks.GetCount() + m_listOnscreenFilledShapes.GetCount() +
        m_listOnscreenLineShapes.GetCount() + m_listOnscreenNotes.GetCount() + m_listOnscreenPhotos.GetCount() +
        m_listOnscreenGeocaches.GetCount());
    // A captured mouse alone is not a drag; the pointer must also have left the place where the
    // button went down.
    const bool bDragging = m_bMouseCaptured && (m_dDownX != m_dClickX || m_dDownY != m_dClickY);
    const bool bHighQuality = nVisible <= kQualityLimit && !bDragging;
    EmptyOnscreenLists();
    LabelBoxes labelBoxes;

    CString strError;
    // Checks that the present view can be drawn. A view that passes is remembered with its centre
    // and scale; one that fails is replaced by the last remembered view, and the user gets a hint
    // instead of an error.
    bool bBounds = UpdateBounds(areas.full, strError);
    if (bBounds) {
        GetCenter(m_dRestoreLat, m_dRestoreLon);
        m_dRestoreScale = GetScale();
        m_bRestoreView = 1;
    } else if (m_bRestoreView) {
        if (!m_pProjection)
            ReportAssertion(0, 1, kSourceFile, __LINE__);
        CString strCenterError;
        // The three results are kept separately, so that scale and bounds are still set when an
        // earlier step fails.
        const bool bCenter = SetCenter(m_dRestoreLat, m_dRestoreLon, strCenterError, kSourceFile, __LINE__);
        const bool bScale = SetScale(m_dRestoreScale);
        const bool bAgain = UpdateBounds(areas.full, strError);
        if (bCenter && bScale && bAgain) {
            m_strStatusMessage =
                _T("Could not draw the map at this location.  Try moving the map in the other direction, or zoom in.");
            ShowStatusText(true);
            bBounds = true;
        } else {
            // The remembered view failed as well, so it is dropped and the next paint does not try
            // it again.
            m_bRestoreView = 0;
        }
    }
    if (!bBounds)
        ReportFatalError(0, kSourceFile, __LINE__, strError);
    const double dSavedScale = GetScale();

    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    if (!pFormat || !pFormat->GetProjection())
        ReportAssertion(0, 1, kSourceFile, __LINE__);

    if (!pDC || !pDC->GetSafeHdc())
        ReportAssertion(0, 1, kSourceFile, __LINE__);
    const int nOldBkMode = pDC->SetBkMode(TRANSPARENT);
    std::unique_ptr<Gdiplus::Graphics> pGraphics;
    // The Graphics object must be gone before GDI uses the device context again, on the way out by
    // exception too. The normal path does the same near the end, after which this repeats it
    // without effect.
    OnExit restoreDC([&] {
        pGraphics.reset();
        pDC->SetBkMode(nOldBkMode);
    });
    const Gdiplus::RectF& full = areas.full;
    // Done with GDI, hence before the Graphics object is created on the same context.
    pDC->FillSolidRect(CRect(static_cast<int>(full.X), static_cast<int>(full.Y), static_cast<int>(full.X + full.Width),
                             static_cast<int>(full.Y + full.Height)),
                       RGB(255, 255, 255));
    pGraphics = std::make_unique<Gdiplus::Graphics>(pDC->GetSafeHdc());
    if (pGraphics->GetLastStatus() != Gdiplus::Ok)
        ReportAssertion(0, 1, kSourceFile, __LINE__);
    Gdiplus::Graphics* g = pGraphics.get();
    CheckStatus(g->SetPageUnit(Gdiplus::UnitPixel), __LINE__);
    ApplyQuality(g, bHighQuality);
    CheckStatus(g->SetPageUnit(Gdiplus::UnitMillimeter), __LINE__);
    // Makes one unit equal to one device pixel although the page unit is the millimetre: at 96 dpi
    // the scale is 25.4 / 96, about 0.265 mm. All coordinates can therefore stay in pixels.
    CheckStatus(g->SetPageScale(static_cast<Gdiplus::REAL>(25.4 / g->GetDpiY())), __LINE__);
    CheckStatus(g->SetClip(areas.map, Gdiplus::CombineModeReplace), __LINE__);
    // Saved after the clip and before the rotation, so restoring it brings back an upright drawing
    // still clipped to the map.
    const Gdiplus::GraphicsState state = g->Save();
    ApplyRotation(g);

    // Cleared before the tiles are drawn, so that a request made from here on is still set when
    // the refresh timer looks at it.
    m_bRefreshPending = 0;
    CString strMapText;
    const ULONGLONG nTileStart = GetTickCount64();
    if (bDrawBackground)
        DrawMapIfOnline(false, g, pDoc, &areas.map, bPrintTiles, bPrinting, strMapText);
    m_nTileDrawTime = GetTickCount64() - nTileStart;

    // Hiding the data leaves the tiles visible but also skips the overlays and, in print, the
    // frame and footer.
    const bool bHidden = g_pApp && g_pApp->IsMapDataHidden();
    if (bHidden) {
        m_strStatusMessage =
            _T("Everything on the map is currently hidden. Press F11 to return to normal viewing mode.");
        ShowStatusText(true);
    }
    if (!bHidden && bDrawData) {
        bool bGridDrawn = false;
        DrawDataLayers(g, pDoc, areas, bPrinting, pFormat, labelBoxes.list, bGridDrawn);
        // Ends the rotation and drops the smoothing that the labels switched on, before anything
        // upright is drawn.
        CheckStatus(g->Restore(state), __LINE__);
        if (bPrinting)
            DrawPageFrame(g, areas);
        DrawOverlays(g, pDoc, areas, bPrinting, bInteractive, pFormat, bGridDrawn, strMapText);
    }

    FreeLabelBoxes(labelBoxes.list);
    ClearSelectionTags();
    // Counts from the start of the paint, so it includes the tile time.
    m_nDrawTime = GetTickCount64() - nStart;
    ShowSlowWarning();

    pGraphics.reset();
    pDC->SetBkMode(nOldBkMode);
    if (!m_pProjection)
        ReportAssertion(0, 1, kSourceFile, __LINE__);
    // While one of the area bars is open, the scale from before the drawing is put back.
    if (!bPrinting && IsAreaBarOpen())
        SetScale(dSavedScale);
    if (bPrinting) {
        // Lowered before the call, so the guard does not shift the centre a second time, even if
        // EndPrintedPage throws.
        bPageCentreMoved = false;
        EndPrintedPage();
    } else {
        StartRefreshTimer();
    }
    if (m_bLabelOverflow) {
        if (g_pApp)
            g_pApp->GetMessageLog().AddLastCommandHelp(_T("Overlapping and Hidden Text Labels"), _T("text-labels.asp"));
        m_bLabelOverflow = 0;
    }
}

// Sets all quality modes together, either for looks or for speed. The compositing mode is the same
// in both cases, so transparent colours always blend with what lies below.
void CMapView::ApplyQuality(Gdiplus::Graphics* g, bool bHighQuality)
{
    using namespace Gdiplus;
    CheckStatus(g->SetCompositingQuality(bHighQuality ? CompositingQualityHighQuality : CompositingQualityHighSpeed),
                __LINE__);
    CheckStatus(g->SetSmoothingMode(bHighQuality ? SmoothingModeHighQuality : SmoothingModeNone), __LINE__);
    CheckStatus(g->SetCompositingMode(CompositingModeSourceOver), __LINE__);
    CheckStatus(g->SetInterpolationMode(bHighQuality ? InterpolationModeHighQuality : InterpolationModeLowQuality),
                __LINE__);
    CheckStatus(g->SetPixelOffsetMode(bHighQuality ? PixelOffsetModeHighQuality : PixelOffsetModeNone), __LINE__);
}

// Turns the drawing about the screen centre. GDI+ puts each new transform in front of the earlier
// ones, so a point is first moved by the last line, then turned, then moved back. With the centre
// at (400, 300) and 90 degrees, (500, 300) lands on (400, 400). Callers save the graphics state
// beforehand to undo it.
void CMapView::ApplyRotation(Gdiplus::Graphics* g)
{
    if (m_dRotation == 0.0)
        return;
    const auto cx = static_cast<Gdiplus::REAL>(m_nScreenCenterX), cy = static_cast<Gdiplus::REAL>(m_nScreenCenterY);
    CheckStatus(g->TranslateTransform(cx, cy), __LINE__);
    CheckStatus(g->RotateTransform(static_cast<Gdiplus::REAL>(m_dRotation)), __LINE__);
    CheckStatus(g->TranslateTransform(-cx, -cy), __LINE__);
}

// The ground size of a pixel and the hit tolerances, both measured at the screen centre.
void CMapView::ComputePixelValues()
{
    const double cx = m_nScreenCenterX, cy = m_nScreenCenterY;
    double dLat0 = 0, dLon0 = 0, dLat1 = 0, dLon1 = 0;
    CString strError;
    // The second point lies one pixel right and one down, so the values describe a diagonal step.
    if (ScreenToLatLon(cx, cy, dLat0, dLon0, strError) && ScreenToLatLon(cx + 1, cy + 1, dLat1, dLon1, strError)) {
        m_dPaintPixelAngle = GetDistance(dLat0, dLon0, dLat1, dLon1);
        m_dPaintThirdPixelLat = std::fabs(dLat1 - dLat0) / 3.0;
        m_dPaintThirdPixelLon = std::fabs(dLon1 - dLon0) / 3.0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (m_pProjection) {
            m_pProjection->FromLatLonCode(dLat0, dLon0, x0, y0);
            m_pProjection->FromLatLonCode(dLat1, dLon1, x1, y1);
        }
        // Five such diagonal steps in projection units. Without a projection both points stay at 0
        // and so does the tolerance.
        m_dLegHitToleranceUnits = 5.0 * std::hypot(x1 - x0, y1 - y0);
    } else {
        ReportFatalError(0, kSourceFile, __LINE__, strError);
    }
    const double d = m_nHitTolerance;
    // The same measurement again, over as many pixels as the hit tolerance has.
    if (ScreenToLatLon(cx, cy, dLat0, dLon0, strError) && ScreenToLatLon(cx + d, cy + d, dLat1, dLon1, strError)) {
        m_dHitToleranceLat = std::fabs(dLat1 - dLat0);
        m_dHitToleranceLon = std::fabs(dLon1 - dLon0);
        m_dHitToleranceAngle = GetGreatCircleDistance(dLat0, dLon0, dLat1, dLon1);
    } else {
        ReportFatalError(0, kSourceFile, __LINE__, strError);
    }
}

// Collects the visible objects once and draws them from bottom to top: fills, lines, symbols,
// grid, labels. It runs after the lists were emptied and under the map rotation. bGridDrawn tells
// the caller whether grid labels are needed later, outside the rotation.
void CMapView::DrawDataLayers(Gdiplus::Graphics* g, CTerraDoc* pDoc, const PaintAreas& areas, bool bPrinting,
                              CCoordinateFormat* pFormat, CPtrList& labelBoxes, bool& bGridDrawn)
{
    double dStepUnits = 0.0;
    CString strUnit;
    GetScaleBarLength(GetMetersPerPixel(), m_dPaintScaleBarStep, dStepUnits, strUnit);
    ComputePixelValues();

    GetOnscreenWaypoints(pDoc);
    GetOnscreenNotes(pDoc);
    GetOnscreenPhotos(pDoc);
    GetOnscreenGeocaches(pDoc);
    GetOnscreenRoutes(pDoc);
    GetOnscreenTracks(pDoc);
    GetOnscreenShapes(pDoc);
    // Above the limit the points take the quick path, without labels. During a captured mouse 600
    // waypoints are already too many; otherwise they are drawn in full.
    const size_t nFastLimit = m_bMouseCaptured ? kFastPointLimitCaptured : kFastPointLimit;
    m_bPaintFastWaypoints = static_cast<size_t>(m_listOnscreenWaypoints.GetCount()) > nFastLimit;
    m_bPaintFastNotes = static_cast<size_t>(m_listOnscreenNotes.GetCount()) > nFastLimit;

    const Gdiplus::RectF* pMap = &areas.map;
    const double den = m_dPaintScaleDenominator, step = m_dPaintScaleBarStep, angle = m_dPaintPixelAngle;
    const double dThirdLat = m_dPaintThirdPixelLat, dThirdLon = m_dPaintThirdPixelLon;

    // All fills come before any line, so that no area covers the outline of another object.
    FillShapes(&m_listOnscreenFilledShapes, false, g, pDoc, pMap, den, step, angle, dThirdLat, dThirdLon, 0, 0, false,
               0.0, 0.0, 0.0);
    FillTracks(&m_listOnscreenFilledTracks, false, g, pDoc, pMap, den, step, angle, 0, 0, false, 0.0, 0.0, 0.0);
    FillRoutes(false, g, pDoc, pMap, den, step, angle);
    // Casings (mode 1) under lines (mode 2); within a mode shapes under tracks under routes,
    // and the selected objects (pass 1) over the others.
    for (int nMode : {1, 2}) {
        // The filled objects are in the loop too, since only their interiors have been drawn so
        // far.
        for (auto* pList : {&m_listOnscreenFilledShapes, &m_listOnscreenLineShapes})
            for (int nPass : {0, 1})
                DrawShapes(pList, true, g, pDoc, pMap, den, step, angle, dThirdLat, dThirdLon, nMode, 0, 2, 0, 0, false,
                           0.0, 0.0, 0.0, nPass);
        for (auto* pList : {&m_listOnscreenFilledTracks, &m_listOnscreenLineTracks})
            for (int nPass : {0, 1})
                DrawTracks(pList, true, g, pDoc, pMap, den, step, angle, nMode, 0, 2, 0, 0, false, 0.0, 0.0, 0.0,
                           nPass);
        for (int nPass : {0, 1})
            DrawRoutes(true, g, pDoc, pMap, den, step, angle, nMode, 0, 2, nullptr, nPass);
    }

    // The symbols, without labels.
    FreeLabelBoxes(labelBoxes);
    if (m_bPaintFastNotes)
        FastDrawWaypoints(true, g, pDoc, &m_listOnscreenNotes);
    else
        DrawNotes(true, g, pDoc, pMap, bPrinting, true, 0, 2, nullptr, true);
    DrawPhotos(true, g, pDoc, pMap, den, bPrinting, true, 0, 2, nullptr, true);
    if (m_bPaintFastWaypoints)
        FastDrawWaypoints(true, g, pDoc, &m_listOnscreenWaypoints);
    else
        DrawWaypoints(true, g, pDoc, pMap, bPrinting, true, 0, 2, nullptr, true);
    DrawGeocaches(true, g, pDoc, pMap, bPrinting, true, 0, 2, nullptr, true);
    bGridDrawn = DrawGrid(true, g, pDoc, pMap, bPrinting, pFormat->GetProjection());

    // Labels are always smooth. With overlapping text hidden, the selected objects' labels
    // claim their places first; otherwise they come last and lie on top.
    CheckStatus(g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality), __LINE__);
    CheckStatus(g->SetCompositingQuality(Gdiplus::CompositingQualityHighQuality), __LINE__);
    const bool bSelectedFirst =
        MapPreference(&CPreferences::m_MapHideOverlappingText, _T("Map"), _T("Hide Overlapping Text"), 1) != 0;
    // Runs through both values once: true then false when overlapping text is hidden, false then
    // true when it is not.
    for (bool bSelectedOnly : {bSelectedFirst, !bSelectedFirst}) {
        DrawGeocaches(false, g, pDoc, pMap, bPrinting, true, 0, 2, &labelBoxes, bSelectedOnly);
        if (!m_bPaintFastWaypoints)
            DrawWaypoints(false, g, pDoc, pMap, bPrinting, true, 0, 2, &labelBoxes, bSelectedOnly);
        DrawPhotos(false, g, pDoc, pMap, den, bPrinting, true, 0, 2, &labelBoxes, bSelectedOnly);
        if (!m_bPaintFastNotes)
            DrawNotes(false, g, pDoc, pMap, bPrinting, true, 0, 2, &labelBoxes, bSelectedOnly);
    }

    // Line labels come after those of the points and share the same list of boxes, in which the
    // point labels were entered first.
    DrawRouteLabels(true, g, pDoc, pMap, bPrinting, true, 0, 2, &labelBoxes, den);
    // The flag says whether a list holds shapes or tracks, as one method labels both.
    const std::pair<CPtrList*, bool> lineLabelLists[] = {
        {&m_listOnscreenLineTracks, false},
        {&m_listOnscreenLineShapes, true},
        {&m_listOnscreenFilledTracks, false},
        {&m_listOnscreenFilledShapes, true},
    };
    for (const auto& [pList, bShapes] : lineLabelLists)
        DrawTrackShapeLabels(pList, bShapes, true, g, pDoc, pMap, bPrinting, true, 0, 2, &labelBoxes, den);
}

// Draws what does not turn with the map, over the finished layers. dOffset adds up the width the
// corner items take, so each one starts beside the last: if they return 40 and 60, the footer
// gives up 100. The footer therefore comes after them, and the scale bar after the footer.
void CMapView::DrawOverlays(Gdiplus::Graphics* g, CTerraDoc* pDoc, PaintAreas& areas, bool bPrinting, bool bInteractive,
                            CCoordinateFormat* pFormat, bool bGridDrawn, const CString& strMapText)
{
    using namespace Gdiplus;
    const double den = m_dPaintScaleDenominator;
    CProjection* pFormatProjection = pFormat->GetProjection();
    const PixelOffsetMode nKeptOffsetMode = g->GetPixelOffsetMode();
    CheckStatus(g->SetPixelOffsetMode(PixelOffsetModeNone), __LINE__);
    CheckStatus(g->SetSmoothingMode(SmoothingModeNone), __LINE__);
    CheckStatus(g->SetInterpolationMode(InterpolationModeLowQuality), __LINE__);

    double dOffset = 0.0;
    dOffset += DrawUSNG(dOffset, false, g, pDoc, &areas.overlay, pFormat, bPrinting, den);
    if (bPrinting)
        dOffset += DrawNorthArrow(dOffset, false, g, pDoc, &areas.overlay, pFormatProjection, bPrinting, den);
    if (bPrinting)
        DrawBasemapWarning(0.0, false, g, &areas.map, true, strMapText);
    else
        DrawBasemapWarning(dOffset, false, g, &areas.overlay, false, strMapText);
    if (bGridDrawn)
        DrawGridLabels(false, g, pDoc, &areas.page, &areas.map, pFormatProjection, bPrinting);
    if (bPrinting)
        DrawPageFooter(g, pDoc, areas, dOffset);
    // On paper this is the room the logo has left, and on screen the area less its bottom margin.
    DrawScaleBar(false, g, pDoc, &areas.footer, pFormat, bPrinting, den);

    // The active point and the print area belong to places on the map, so the rotation is switched
    // on again just for them.
    const GraphicsState state = g->Save();
    ApplyRotation(g);
    if (bInteractive)
        DrawActivePoint(true, g, pDoc, &areas.map);
    if (!bPrinting && IsAreaBarOpen())
        DrawPrintArea(true, g, pDoc, &areas.full);
    CheckStatus(g->SetPixelOffsetMode(nKeptOffsetMode), __LINE__);
    CheckStatus(g->Restore(state), __LINE__);

    if (bPrinting)
        return;
    if (m_nOnlineNoticeCount != 0) {
        DrawStatusText(false, g, pDoc);
    } else if (MapPreference(&CPreferences::m_InternetConnect, _T("Internet"), _T("Connect"), 1) == 0 && g_pApp &&
               GetCurrentUnixTime() - g_pApp->m_dRunStartTime < kRetrievalMessageSeconds) {
        DrawMapMessage(false, g, pDoc,
                       _T("Map Retrieval is disabled. To download new maps, click\n")
                       _T("Enable Internet Map Image Retrieval on the Map menu."),
                       m_nScreenCenterX, 24.0);
    }
}

bool CMapView::IsAreaBarOpen()
{
    return GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 0 ||
           GetSettingInt(_T("Toolbar"), _T("Export Image"), 0) != 0 ||
           GetSettingInt(_T("Toolbar"), _T("Send Map"), 0) != 0;
}

// Shows at most one warning, the first in the table that exceeds the limit. Tiles stand before the
// whole draw because their time is part of it: with 1600 ms for tiles the total is over the limit
// as well, and the tiles are named as the cause. Exactly 1500 ms gives no warning.
void CMapView::ShowSlowWarning()
{
    struct Warning
    {
        ULONGLONG nTime;
        LPCTSTR pszText;
    };
    const Warning warnings[] = {
        {m_nTileDrawTime, _T("Map Tile Draw was very slow! (%llu milliseconds) Please contact ")},
        {m_nHoverTime, _T("Map Hover was very slow! (%llu milliseconds) Please contact ")},
        {m_nDrawTime, _T("Map Draw was very slow! (%llu milliseconds) Please contact ")},
    };
    for (const Warning& warning : warnings) {
        if (warning.nTime <= kSlowPaint)
            continue;
        CString strContact = g_pApp && !g_pApp->m_strSupportPage.IsEmpty() ? g_pApp->m_strSupportPage
                                                                           : CString(_T("Solvantric support"));
        m_strStatusMessage.Format(warning.pszText, warning.nTime);
        m_strStatusMessage += strContact + _T(" for assistance!");
        ShowStatusText(true);
        return;
    }
}

// Each screen paint pushes the timer back, so it fires one second after the last one. A view
// without a window has no timer.
void CMapView::StartRefreshTimer()
{
    if (!GetSafeHwnd())
        return;
    KillTimer(kRefreshTimer);
    m_bRefreshTimerRunning = SetTimer(kRefreshTimer, kRefreshDelay, nullptr) != 0;
}

// Serves the three timers of the view. Exceptions are reported and end here, so they do not leave
// the message handler.
void CMapView::OnTimer(UINT_PTR nIDEvent)
{
    try {
        if (nIDEvent == kRefreshTimer) {
            // Window timers repeat, so this one is stopped to fire once. If a refresh is pending,
            // the repaint starts it again, and the cycle runs until no paint leaves a refresh
            // pending.
            KillTimer(kRefreshTimer);
            m_bRefreshTimerRunning = 0;
            // Every view repaints itself: the frame's repaint notice would reach only the
            // active document, and a view of another one would wait for tiles for ever.
            if (m_bRefreshPending) {
                m_bRefreshPending = 0;
                InvalidateMap();
            }
        } else if (nIDEvent == kPictureTimer) {
            ReleaseIdlePicture();
        } else if (nIDEvent == kPressAndHoldTimer) {
            KillTimer(kPressAndHoldTimer);
            // The second counts from when the press was handled: on a busy machine the moves of
            // a drag begun within it may still wait their turn. A mouse no longer where it was
            // pressed was not held still, and its moves come next.
            CPoint cursor;
            if (m_nInputDevice != 3 && GetCursorPos(&cursor) && GetSafeHwnd()) {
                ScreenToClient(&cursor);
                // A difference of a single pixel already counts as movement.
                if (cursor.x != m_ptDown.x || cursor.y != m_ptDown.y)
                    return;
            }
            if (m_bMouseCaptured)
                EndCapture(true);
            UpdateHoverMarker();
            m_wndTitleTip.Hide();
            // The value -1 stands for no open transaction; otherwise the drawing in progress is
            // finished before the menu opens.
            if (m_nUndoTransaction != -1) {
                if (m_bMouseCaptured)
                    EndCapture(true);
                FinishDrawing(__LINE__, true, true);
            }
            // Read again, because the menu wants screen coordinates and the earlier point was
            // converted to those of the client area.
            CPoint point;
            GetCursorPos(&point);
            ShowContextMenu(point);
        } else {
            ReportAssertion(0, static_cast<int>(nIDEvent), kSourceFile, __LINE__);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnTimer", e);
        e->Delete();
    }
}

// ---- Notices and the status pane -------------------------------------------------------------

void CMapView::DrawMapMessage(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc*, const CString& strText, double x,
                              double y)
{
    using namespace Gdiplus;
    // The box is placed in screen coordinates, so a caller that has the rotation on is reported.
    if (bRotated)
        ReportAssertion(1, 0, kSourceFile, __LINE__);
    CreateMapGlobals();
    const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI"));
    FontFamily family(strFace);
    const FontFamily* pFamily = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
    Font font(pFamily, static_cast<REAL>(18.0 * m_dDpiScale), FontStyleRegular, UnitPixel);
    RectF box;
    pGraphics->MeasureString(strText, strText.GetLength(), &font, PointF(0, 0), g_pTypographicFormat, &box);
    // The text is measured at the origin and then moved so that (x, y) is its middle: a box of 300
    // x 40 for the point (400, 24) starts at (250, 4).
    const PointF origin(static_cast<REAL>(x - box.Width / 2), static_cast<REAL>(y - box.Height / 2));
    box.X = origin.X;
    box.Y = origin.Y;
    SolidBrush yellow(Color(0xFFFFFF00));
    pGraphics->FillRectangle(&yellow, box);
    Pen frame(Color(0xFF000000), 2.0f);
    pGraphics->DrawRectangle(&frame, box);
    SolidBrush black(Color(0xFF000000));
    pGraphics->DrawString(strText, strText.GetLength(), &font, origin, g_pTypographicFormat, &black);
}

// The notice of an added object has no text in this program, so nothing is drawn.
void CMapView::DrawStatusText(bool bRotated, Gdiplus::Graphics*, CTerraDoc*)
{
    if (bRotated)
        ReportAssertion(1, 0, kSourceFile, __LINE__);
}
