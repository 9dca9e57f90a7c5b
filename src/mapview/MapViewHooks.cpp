// How the window system and the document reach the map view: creation, size, mouse
// activation, view activation, the document's update hints and the status pane.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/WinSync.h"
#include "win/WinWindow.h"

#include <cmath>

namespace {
// OnUpdate passes this pair to SetTimer as the timer's identifier and its interval in
// milliseconds, so a tile hint leads to a refresh about a second later.
constexpr UINT_PTR kRefreshTimer = 1020;
constexpr UINT kRefreshDelay = 1000;

// Values of lHint that OnUpdate tells apart. Its switch also accepts a few bare numbers (11 to 16
// and 20) that have no name here, so check there before giving a new hint a value.
enum : LPARAM
{
    kHintDisplaySettings = 1,
    kHintDefaultFormat = 2,
    kHintActivePoint = 7,
    kHintDataImported = 8,
    kHintUndoApplied = 9,
    kHintWaypointRows = 21,
    kHintRouteRows = 22,
    kHintTrackRows = 23,
    kHintShapeRows = 24,
    kHintNoteRows = 25,
    kHintGeocacheRows = 26,
    kHintPhotoRows = 29,
    kHintShapeRange = 50,
    kHintRepaint = 71,
    kHintPrintSettings = 73,
    kHintTileArrived = 81,
    kHintTrackClosed = 122,
    kHintShapeClosed = 127,
};

// Gives null when there is no main window yet or when it is of another class. The runtime class
// test is what makes the static_cast valid, so callers need only check for null.
CSolvantricMDIFrameWnd* MainFrame()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain && pMain->IsKindOf(RUNTIME_CLASS(CSolvantricMDIFrameWnd)) ? static_cast<CSolvantricMDIFrameWnd*>(pMain)
                                                                           : nullptr;
}
} // namespace

int CMapView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    try {
        // A result of -1 makes window creation fail, so it is passed on; anything else becomes 0.
        return CView::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnCreate", e);
        e->Delete();
    }
    return 0;
}

void CMapView::OnSize(UINT nType, int cx, int cy)
{
    try {
        // A zero size (a minimised frame) keeps the previous centre.
        if (cx > 0)
            m_nScreenCenterX = cx / 2;
        if (cy > 0)
            m_nScreenCenterY = cy / 2;
        m_bBoundsDirty = 1;
        // The saved size is twice the halved centre, so it is always even: a width of 801 gives a
        // centre of 400 and is stored as 800. After a zero size the previous figures are written
        // again.
        SetSettingInt(_T("Map"), _T("Width"), 2 * m_nScreenCenterX);
        SetSettingInt(_T("Map"), _T("Height"), 2 * m_nScreenCenterY);
        CView::OnSize(nType, cx, cy);
        // The frame lays its panes out after the views' initial update: until the map is moved
        // or zoomed, it keeps showing the data at the size it gets.
        if (m_bInitialUpdateDone && m_bInitialZoomKept && cx > 0 && cy > 0) {
            double dLat = 0.0, dLon = 0.0;
            GetCenter(dLat, dLon);
            // A paint may round the scale a little; a zoom or a move changes far more.
            const bool bSame = std::abs(dLat - m_dInitialZoomLat) < 1e-9 && std::abs(dLon - m_dInitialZoomLon) < 1e-9 &&
                               std::abs(GetScale() - m_dInitialZoomScale) <= 1e-3 * m_dInitialZoomScale;
            // The scale tolerance is relative: with a remembered scale of 50000, a difference of
            // up to 50 still counts as the same view. The centre must match to within 1e-9
            // degrees.
            if (bSame) {
                // Done again for the saved ground scale, the one-step setting of the scale and
                // the tiles' snap would give the same view another scale after a window
                // manager's late resize.
                if (m_bInitialZoomFitsData && !(m_bInitialZoomShown && InitialZoomDataInView(cx, cy)))
                    DoInitialUpdateZoom();
                // Runs whether or not the zoom was redone, so the next resize is compared with the
                // view as it stands now.
                KeepInitialZoom();
            } else {
                // The user's own view wins from here on: with the flag cleared, later resizes skip
                // this whole block.
                m_bInitialZoomKept = 0;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnSize", e);
        e->Delete();
    }
}

// Callback for EnumThreadWindows. lParam carries the address of the caller's int, which becomes 1
// when a menu window is found and is otherwise left alone.
BOOL CMapView::FindPopupMenuWindowProc(HWND hWnd, LPARAM lParam)
{
    TCHAR szClass[256] = {};
    // A window whose class name can't be read is passed over and the search goes on.
    if (GetClassName(hWnd, szClass, 256) == 0)
        return TRUE;
    // #32768 is the window class Windows itself uses for popup menus.
    if (CString(szClass) == _T("#32768")) {
        *reinterpret_cast<int*>(lParam) = 1;
        // FALSE ends the enumeration, as one open menu is enough.
        return FALSE;
    }
    return TRUE;
}

int CMapView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    try {
        const int nResult = CView::OnMouseActivate(pDesktopWnd, nHitTest, message);
        if (nResult != MA_ACTIVATE)
            return nResult;
        // The click that closes a popup menu over the map does nothing on the map.
        int bPopupOpen = 0;
        // The enumeration finishes before the call returns, so handing out the address of a local
        // is valid.
        EnumThreadWindows(GetCurrentThreadId(), &CMapView::FindPopupMenuWindowProc,
                          reinterpret_cast<LPARAM>(&bPopupOpen));
        // MA_ACTIVATEANDEAT still activates the window but discards the mouse message, so no click
        // handler sees it.
        return bPopupOpen ? MA_ACTIVATEANDEAT : MA_ACTIVATE;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnMouseActivate", e);
        e->Delete();
    }
    return 0;
}

void CMapView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    try {
        CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
        // m_bActive lets each change run its steps once, even if the framework repeats a
        // notification with the same state.
        if (bActivate && !m_bActive) {
            ShowStatusText(true);
            m_bActive = 1;
        } else if (!bActivate && m_bActive) {
            m_wndTitleTip.Hide();
            UpdateCurrentMode(false, false);
            // -1 means no undo transaction is open, so there is no drawing to finish.
            if (m_nUndoTransaction != -1)
                FinishDrawing(__LINE__, true, false);
            if (m_bAltAtPress)
                OnAltKeyUp();
            ShowStatusText(false);
            if (m_bMouseCaptured)
                EndCapture(true);
            // Cleared last, so the steps above still see the view as active, and if one of them
            // throws, the next deactivation runs them again.
            m_bActive = 0;
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnMessage", e);
        e->Delete();
    }
}

void CMapView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    // Any change of the document may move a point the grids hold.
    ++m_nOnscreenGeneration;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc)
            return;
        switch (lHint) {
        case kHintDisplaySettings:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 20:
        case kHintShapeRange:
        case kHintTrackClosed:
        case kHintShapeClosed:
            InvalidateMap();
            break;
        case kHintDefaultFormat: {
            double dLat = 0, dLon = 0;
            GetCenter(dLat, dLon);
            CString strError;
            SetCenter(dLat, dLon, strError, kSourceFile, __LINE__);
            CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
            CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
            auto* pUTM = dynamic_cast<CProjectionUTM*>(pProjection);
            // A null format, a null projection and a projection of another class all leave pUTM
            // null, so this one test covers them.
            if (pUTM && pUTM->GetFormatCode() == LocationCode("utm") && !pUTM->IsUTMStyle() && g_pApp)
                g_pApp->GetPreferences().m_MapGridLines.SetValue(3);
            InvalidateMap();
            break;
        }
        case kHintActivePoint: {
            double dLat = 0, dLon = 0;
            // While the mouse is captured the map must not move under a drag, so the hint is
            // dropped without even a repaint.
            if (m_bMouseCaptured || !pDoc->GetActivePoint(dLat, dLon))
                break;
            const int cx = m_nScreenCenterX, cy = m_nScreenCenterY;
            double x = 0, y = 0;
            CString strError;
            const bool bShown = LatLonToScreen(dLat, dLon, x, y, strError);
            // The map stays put while the point lies in the middle half of the view. With a centre
            // of 400, 300, that is x from 200 to 600 and y from 150 to 450; outside it, or when
            // the conversion fails, the map is centred on the point.
            if (!bShown || x < cx / 2 || x > 3 * cx / 2 || y < cy / 2 || y > 3 * cy / 2)
                SetCenter(dLat, dLon, strError, kSourceFile, __LINE__);
            InvalidateMap();
            break;
        }
        case kHintDataImported:
            ZoomToAddedData();
            break;
        case kHintUndoApplied:
            // Unlike the row hints below, which name one kind of object, this one drops the
            // selection and the on-screen lists as a whole.
            ClearSelection();
            EmptyOnscreenLists();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintWaypointRows:
            // The row hints share this order: selection and on-screen lists are emptied first, so
            // that the status update and the repaint no longer work from the old entries.
            m_listSelWaypoints.RemoveAll();
            m_listOnscreenWaypoints.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintRouteRows:
            m_listSelRoutes.RemoveAll();
            m_listOnscreenRoutes.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintTrackRows:
            m_listSelTracks.RemoveAll();
            // Tracks, like shapes, are held in two on-screen lists, filled and line, and both must
            // be emptied.
            m_listOnscreenFilledTracks.RemoveAll();
            m_listOnscreenLineTracks.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintShapeRows:
            m_listSelShapes.RemoveAll();
            m_listOnscreenFilledShapes.RemoveAll();
            m_listOnscreenLineShapes.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintNoteRows:
            m_listSelNotes.RemoveAll();
            m_listOnscreenNotes.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintGeocacheRows:
            m_listSelGeocaches.RemoveAll();
            m_listOnscreenGeocaches.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintPhotoRows:
            m_listSelPhotos.RemoveAll();
            m_listOnscreenPhotos.RemoveAll();
            UpdateSelectionStatus();
            InvalidateMap();
            break;
        case kHintRepaint:
            InvalidateMap();
            // Only the active view takes the focus, so a repaint hint sent to several views does
            // not pull it away from the one in use.
            if (m_bActive && GetSafeHwnd())
                SetFocus();
            break;
        case kHintPrintSettings:
            // Each area is computed only while its toolbar setting is 1, and before the repaint is
            // requested.
            if (GetSettingInt(_T("Toolbar"), _T("Export Image"), 0) == 1 ||
                GetSettingInt(_T("Toolbar"), _T("Send Map"), 0) == 1)
                ComputeExportArea();
            if (GetSettingInt(_T("Toolbar"), _T("Print"), 0) == 1)
                ComputePrintArea();
            InvalidateMap();
            break;
        case kHintTileArrived:
            // The repaint follows from the refresh timer, which a view waiting for nothing
            // has let run out.
            m_bRefreshPending = 1;
            // A running timer is left alone, because setting it again under the same identifier
            // would restart the interval and a steady stream of tiles could keep putting off the
            // refresh. If SetTimer fails the flag stays false, so the next tile tries again.
            if (!m_bRefreshTimerRunning && GetSafeHwnd())
                m_bRefreshTimerRunning = SetTimer(kRefreshTimer, kRefreshDelay, nullptr) != 0;
            break;
        default:
            break;
        }
    } catch (CException* e) {
        // The hint goes into the report as its first argument, which shows which case failed.
        ReportExceptionA(static_cast<DWORD>(lHint), kSourceFile, __LINE__, "CMapView::OnUpdate", e);
        e->Delete();
    }
}

// Hiding resets the frame's pane but keeps m_strStatusMessage, so OnActivateView can show the same
// text when the view becomes active again.
void CMapView::ShowStatusText(bool bShow)
{
    CSolvantricMDIFrameWnd* pFrame = MainFrame();
    if (!pFrame)
        return;
    if (bShow)
        pFrame->SetStatusText(m_strStatusMessage);
    else
        pFrame->ResetStatusText();
}
