// The mouse on the map: the presses and releases of the Move Map and Zoom tools, the middle
// drag, the right click, the moves that pan, turn and span rectangles, and the wheel zoom.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxConv.h"
#include "afx/AfxGesture.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "mapview/MapTools.h"
#include "objects/Track.h"
#include "win/WinSystem.h"

#include <cmath>
#include <cstdlib>

namespace {
// Turns mouse messages into map actions. A press stores its position and captures the mouse, moves
// go through MouseModeStep, which acts by m_nCurrentTool and m_nCurrentSubmode, and the release
// completes what the tool does. The snapped press in m_dClickX and m_dClickY is kept apart from
// the last pointer position in m_dDownX and m_dDownY, from which movement is measured. Left and
// middle drags have separate capture flags, and the middle one borrows the Move Map tool until its
// release.
constexpr UINT_PTR kPressAndHoldTimer = 1022;

// A finger gets every gesture; a pen or mouse none, so that it is never taken for one.
void ConfigureGestures(CWnd& wnd, bool bEnable)
{
    // Gestures need a window. The same test around the timers and the capture lets the handlers
    // run on a view without one.
    if (!wnd.GetSafeHwnd())
        return;
    CGestureConfig config;
    config.EnableZoom(bEnable);
    config.EnableRotate(bEnable);
    config.EnableTwoFingerTap(bEnable);
    config.EnablePressAndTap(bEnable);
    config.EnablePan(bEnable, 0);
    wnd.SetGestureConfig(&config);
}

} // namespace

// The unrotated window point of a message, replaced by the hover snap point when there is one.
void CMapView::SnapPoint(CPoint point, double& x, double& y)
{
    UnrotateScreenPoint(point.x, point.y, x, y);
    // A hover position of 0, 0 stands for no snap point. The converted point goes through sx and
    // sy, so a failed conversion leaves the pointer's own position in x and y.
    if (m_dHoverLat != 0.0 && m_dHoverLon != 0.0) {
        double sx = 0, sy = 0;
        CString strError;
        if (LatLonToScreen(m_dHoverLat, m_dHoverLon, sx, sy, strError)) {
            x = sx;
            y = sy;
        }
    }
}

void CMapView::OnLButtonDown(UINT nFlags, CPoint point)
{
    int nStep = 0;
    try {
        // The device is asked for when it is unknown and kept until a release sets it back to 0.
        // Kind 2 is a finger.
        if (m_nInputDevice == 0) {
            m_nInputDevice = GetPointerKind();
            ConfigureGestures(*this, m_nInputDevice == 2);
        }
        DrawingToken(__LINE__);
        m_wndTitleTip.Hide();
        nStep = 1;
        const ULONGLONG nNow = GetTickCount64();
        const bool bFinger = m_nInputDevice == 2;
        // A second press can be a double click only while the first is pending and recent.
        // OnMouseMove clears m_bClickPending once IsClick fails, so a quick press after a drag
        // does not count.
        const bool bCandidate = m_bClickPending && nNow - m_nLastClickTick <= m_nDoubleClickTime;
        if (!bFinger) {
            m_nLastClickTick = nNow;
            if (GetSafeHwnd()) {
                KillTimer(kPressAndHoldTimer);
                SetTimer(kPressAndHoldTimer, 1000, nullptr);
            }
        }
        m_bClickPending = 1;
        const int nDistance = bFinger ? 20 : GetSystemMetrics(SM_CYDOUBLECLK);
        // m_ptDown still holds the previous press here, so this test has to stay ahead of the
        // assignment below. With a finger's 20 pixels, presses at 100, 100 and 115, 120 make a
        // double click; a second one at 121, 100 does not.
        if (bCandidate && std::abs(point.x - m_ptDown.x) <= nDistance && std::abs(point.y - m_ptDown.y) <= nDistance) {
            if (GetSafeHwnd())
                KillTimer(kPressAndHoldTimer);
            OnLButtonDblClk(nFlags, point);
            return;
        }
        nStep = 2;
        m_bPressHandled = 0;
        m_bAltAtPress = IsKeyDown(VK_MENU) ? 1 : 0;
        m_ptDown = point;
        m_nDragDistance = 0;
        // The bare position is the one OnMouseMove measures from; the snapped one is what the
        // tools act on.
        UnrotateScreenPoint(point.x, point.y, m_dDownX, m_dDownY);
        SnapPoint(point, m_dClickX, m_dClickY);
        // Forgets what an earlier press hit. The double-click path above has returned before this,
        // so OnLButtonDblClk still finds the object of the first press.
        m_pPressObject = nullptr;
        m_pHitTrack = nullptr;
        m_pHitShape = nullptr;
        std::fill(std::begin(m_ptRubberBand), std::end(m_ptRubberBand), POINT{0, 0});
        nStep = 3;
        double dLat = 0, dLon = 0, x = 0, y = 0;
        CString strError;
        // The point has to convert to the ground and back. Otherwise the press ends before
        // BeginCapture, and the release stops at its m_bMouseCaptured test.
        if (!ScreenToLatLon(m_dClickX, m_dClickY, dLat, dLon, strError) || !LatLonToScreen(dLat, dLon, x, y, strError))
            return;
        const bool bShift = IsKeyDown(VK_SHIFT);
        BeginCapture();
        nStep = 4;
        // The route, waypoint and zoom tools do nothing at the press; their work waits for
        // OnLButtonUp, when a click can be told from a drag.
        switch (m_nCurrentTool) {
        case kToolMoveMap:
            SetSubmode(__LINE__, 1);
            break;
        case kToolMoveSelected:
        case kToolSelect:
            // Without Shift, Move Selected takes hold of the print area unless one is already
            // selected; with Shift it acts like Select.
            if (m_nCurrentTool == kToolMoveSelected && !bShift) {
                if (!m_bPrintAreaSelected)
                    GrabPrintArea();
                break;
            }
            SelectPress(bShift);
            break;
        case kToolTrack: {
            nStep = 5;
            CString strTrackError;
            // A failure that brings no text is passed over in silence.
            if (!ClickAddTrackpoint(false, m_dClickX, m_dClickY, strTrackError) && !strTrackError.IsEmpty()) {
                CString strText;
                strText.Format(_T("A program error occurred while drawing the track.\r\n\r\nLine %d: %s"), nStep,
                               strTrackError.GetString());
                ReportFatalError(static_cast<DWORD>(m_nCurrentSubmode), kSourceFile, __LINE__, strText);
            }
            if (m_pDrawTrack)
                m_nDrawPointIndex = m_pDrawTrack->GetPointCount() - 1;
            break;
        }
        default:
            break;
        }
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("A program error occurred while starting to draw on the map.\r\nCommand: %d/%d, Error: %d"),
                       m_nCurrentTool, m_nCurrentSubmode, nStep);
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, AfxStringToUtf8(strText).c_str(),
                         e);
        e->Delete();
    }
}

void CMapView::OnLButtonUp(UINT, CPoint point)
{
    try {
        if (GetSafeHwnd())
            KillTimer(kPressAndHoldTimer);
        DrawingToken(__LINE__);
        UpdateHoverMarker();
        double x = 0, y = 0;
        SnapPoint(point, x, y);
        m_wndTitleTip.Hide();
        // A double click arrives as press, release, press, release. OnLButtonDblClk has dealt with
        // the second press, and its release would otherwise act as another click.
        if (m_bPressHandled) {
            m_bPressHandled = 0;
            return;
        }
        IncrementUsageCounter(_T("Map Click"));
        m_bAltAtPress = IsKeyDown(VK_MENU) ? 1 : 0;
        const bool bShift = IsKeyDown(VK_SHIFT);
        m_dUpX = x;
        m_dUpY = y;
        if (!m_bMouseCaptured)
            return;
        EndCapture(false);
        m_nInputDevice = 0;
        CString strError;
        switch (m_nCurrentTool) {
        case kToolMoveMap:
            SetSubmode(__LINE__, 0);
            // The moves have already panned the map, so this adds no shift of its own.
            CenterOnScreenPoint(m_nScreenCenterX, m_nScreenCenterY, strError);
            IncrementUsageCounter(_T("Move"));
            // m_nTool can differ from the tool in force. While it is Route or Track, a click made
            // in Move Map must not reach MoveMapClick.
            if (IsClick() && m_nTool != kToolRoute && m_nTool != kToolTrack)
                MoveMapClick(bShift, x, y);
            break;
        case kToolSelect:
        case kToolMoveSelected:
            SelectRelease(point);
            break;
        case kToolRoute:
            // A click adds a leg. A drag has panned the map in submode 1, so the route's own
            // submode has to be restored.
            if (IsClick())
                ClickAddLeg(bShift, x, y);
            else if (m_nCurrentSubmode == 1)
                SetDefaultSubmode();
            break;
        case kToolTrack:
            TrackRelease();
            break;
        case kToolWaypoint:
            WaypointRelease(bShift, x, y);
            break;
        case kToolZoom:
        case kToolZoomOut:
            ZoomAtRelease(x, y);
            // Set after ZoomAtRelease, which picks its action by the old submode: 100 is Zoom, 101
            // Zoom Out, and a finished box leaves 102.
            SetSubmode(__LINE__, m_nCurrentTool == kToolZoom ? 100 : 101);
            break;
        default:
            break;
        }
        UpdateCurrentMode(IsKeyDown(VK_CONTROL), IsKeyDown(VK_SPACE));
        // Drops the snap point, so SnapPoint gives the bare pointer position until another is
        // found.
        m_dHoverLat = m_dHoverLon = 0.0;
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnLButtonUp", e);
        e->Delete();
    }
}

void CMapView::ZoomAtRelease(double x, double y)
{
    if (!m_pProjection)
        ReportAssertion(m_nCurrentTool, m_nCurrentSubmode, kSourceFile, __LINE__);
    CString strError;
    const double dWidth = std::abs(x - m_dClickX), dHeight = std::abs(y - m_dClickY);
    const int nSubmode = m_nCurrentSubmode;
    // A box without width or without height is zoomed by its other side; one without either
    // is a click.
    if (nSubmode == 102 && (dWidth > 0.0 || dHeight > 0.0)) {
        EraseRubberBand();
        // The middle of the box is given in pixels of the present scale, so centring has to come
        // before SetScale.
        CenterOnScreenPoint(static_cast<int>((m_dClickX + x) / 2), static_cast<int>((m_dClickY + y) / 2), strError);
        // The smaller ratio wins, so the whole box fits. A box of 200 by 100 in a window of 800 by
        // 600 gives 4 and 6, and a scale of 40000 becomes 10000. A side of zero gives HUGE_VAL and
        // loses to the other.
        const double rx = dWidth > 0.0 ? 2.0 * m_nScreenCenterX / dWidth : HUGE_VAL;
        const double ry = dHeight > 0.0 ? 2.0 * m_nScreenCenterY / dHeight : HUGE_VAL;
        SetScale(GetScale() / (rx <= ry ? rx : ry));
        IncrementUsageCounter(_T("Zoom"));
        return;
    }
    if (nSubmode == 102)
        EraseRubberBand();
    // The submode gives the direction of a click, 100 in and 101 out. A box that shrank to nothing
    // is still in 102 and goes by the tool.
    const bool bIn = nSubmode == 100 || (nSubmode == 102 && m_nCurrentTool == kToolZoom);
    if (nSubmode != 100 && nSubmode != 101 && nSubmode != 102) {
        ReportAssertion(m_nCurrentTool, nSubmode, kSourceFile, __LINE__);
        return;
    }
    CenterOnScreenPoint(x, y, strError);
    if (bIn)
        ZoomIn();
    else
        ZoomOut();
}

void CMapView::OnLButtonDblClk(UINT, CPoint point)
{
    // OnMouseMove returns at once while this is set, so moves that arrive during the action change
    // nothing. It is cleared after the catch, and so also when a CException was caught.
    m_bInDoubleClick = 1;
    try {
        m_ptDown = point;
        m_nDragDistance = 0;
        SnapPoint(point, m_dClickX, m_dClickY);
        m_wndTitleTip.Hide();
        m_bPressHandled = 1;
        const bool bShift = IsKeyDown(VK_SHIFT);
        if (m_bMouseCaptured)
            EndCapture(false);
        // The object comes from the first press. If it is not a line, the cast gives null and the
        // double click goes on to the other branches.
        CGeoLineObject* pPressed = m_pPressObject ? dynamic_cast<CGeoLineObject*>(m_pPressObject) : nullptr;
        if (m_nCurrentTool == kToolMoveSelected && pPressed)
            pPressed->SetSelectionStartAndEnd(__LINE__, 0.0, pPressed->GetLength(), true);
        else if (m_nCurrentTool == kToolRoute || m_nCurrentTool == kToolTrack)
            FinishDrawing(__LINE__, bShift, false);
        else
            DoubleClickAction(bShift);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnLButtonDblClk", e);
        e->Delete();
    }
    m_bInDoubleClick = 0;
}

void CMapView::OnMButtonDown(UINT, CPoint point)
{
    try {
        // A left drag in progress keeps the middle button out, as both use the same press
        // position, tool and submode.
        if (m_bMouseCaptured)
            return;
        m_ptDown = point;
        m_nDragDistance = 0;
        SnapPoint(point, m_dClickX, m_dClickY);
        m_dDownX = m_dClickX;
        m_dDownY = m_dClickY;
        m_bPressHandled = 0;
        m_bAltAtPress = IsKeyDown(VK_MENU) ? 1 : 0;
        m_pPressObject = nullptr;
        m_pHitTrack = nullptr;
        m_pHitShape = nullptr;
        std::fill(std::begin(m_ptRubberBand), std::end(m_ptRubberBand), POINT{0, 0});
        // A flag of its own, so that code testing m_bMouseCaptured does not take the middle drag
        // for a left one.
        m_bMiddleCapture = 1;
        if (GetSafeHwnd())
            SetCapture();
        // The mode in force comes back at the release: a temporary mode and its saved
        // submode stay as they were.
        m_nMiddleSavedTool = m_nCurrentTool;
        m_nMiddleSavedSubmode = m_nCurrentSubmode;
        m_nCurrentTool = kToolMoveMap;
        SetSubmode(__LINE__, 1);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnMButtonDown", e);
        e->Delete();
    }
}

void CMapView::OnMButtonUp(UINT, CPoint point)
{
    try {
        m_nInputDevice = 0;
        double x = 0, y = 0;
        SnapPoint(point, x, y);
        m_wndTitleTip.Hide();
        if (m_bPressHandled) {
            m_bPressHandled = 0;
            return;
        }
        m_bAltAtPress = IsKeyDown(VK_MENU) ? 1 : 0;
        m_dUpX = x;
        m_dUpY = y;
        if (!m_bMiddleCapture)
            return;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so the drag
        // already counts as over by then. Capture is released only if this window still holds it.
        m_bMiddleCapture = 0;
        if (GetSafeHwnd() && ::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        CString strError;
        CenterOnScreenPoint(m_nScreenCenterX, m_nScreenCenterY, strError);
        m_nCurrentTool = m_nMiddleSavedTool;
        // Written back directly and not through SetSubmode, hence the calls that refresh the
        // status text and the cursor.
        m_nCurrentSubmode = m_nMiddleSavedSubmode;
        UpdateStatusText();
        OnSetCursor(this, HTCLIENT, 0);
        UpdateCurrentMode(IsKeyDown(VK_CONTROL), IsKeyDown(VK_SPACE));
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnMButtonUp", e);
        e->Delete();
    }
}

void CMapView::OnRButtonDown(UINT, CPoint point)
{
    try {
        if (m_bMouseCaptured)
            return;
        m_ptDown = point;
        m_nDragDistance = 0;
        SnapPoint(point, m_dClickX, m_dClickY);
        m_wndTitleTip.Hide();
        // A right press ends a drawing in progress; -1 means no undo transaction is open. A double
        // click ends it too, but passes the Shift state where this passes true.
        if ((m_nCurrentTool == kToolRoute || m_nCurrentTool == kToolTrack) && m_nUndoTransaction != -1)
            FinishDrawing(__LINE__, true, false);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnRButtonDown", e);
        e->Delete();
    }
}

void CMapView::OnRButtonUp(UINT, CPoint point)
{
    try {
        if (m_bMouseCaptured)
            return;
        m_nInputDevice = 0;
        IncrementUsageCounter(_T("Map Right Click"));
        SnapPoint(point, m_dUpX, m_dUpY);
        m_wndTitleTip.Hide();
        // The message brings client coordinates; the menu is given screen coordinates when there
        // is a window to convert them.
        CPoint screen = point;
        if (GetSafeHwnd())
            ClientToScreen(&screen);
        ShowContextMenu(screen);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnRButtonUp", e);
        e->Delete();
    }
}

void CMapView::OnMouseMove(UINT nFlags, CPoint point)
{
    try {
        // A captured move without flags has no button down, so it is not part of a drag.
        if ((m_bMouseCaptured && nFlags == 0) || m_bInDoubleClick)
            return;
        if (GetPointerKind() == 2)
            ConfigureGestures(*this, true);
        double x = 0, y = 0;
        UnrotateScreenPoint(point.x, point.y, x, y);
        // Windows can send a move although the pointer stayed where it was.
        if (x == m_dDownX && y == m_dDownY)
            return;
        // Adds up the path, not the distance from the press: 10 pixels out and 10 back make 20,
        // though the pointer is where it began.
        if (m_bMouseCaptured || m_bMiddleCapture)
            m_nDragDistance = static_cast<int>(m_nDragDistance + std::abs(x - m_dDownX) + std::abs(y - m_dDownY));
        if (!IsClick())
            m_bClickPending = 0;
        // Movement with the left button down ends press-and-hold. Device kind 3 is allowed small
        // movements, as long as IsClick holds.
        if (m_bMouseCaptured && (m_nInputDevice != 3 || !IsClick()) && GetSafeHwnd())
            KillTimer(kPressAndHoldTimer);
        double dLat = 0, dLon = 0, sx = 0, sy = 0;
        CString strError;
        // A pointer off the map ends the move before m_dDownX is updated, so the next good move is
        // measured from the last accepted position.
        if (!ScreenToLatLon(x, y, dLat, dLon, strError))
            return;
        UpdateDistanceBearingIndicator(dLat, dLon);
        DoHover(point, IsKeyDown(VK_SHIFT));
        if (!LatLonToScreen(dLat, dLon, sx, sy, strError))
            return;
        // Reads the previous position from m_dDownX and m_dLastMoveX, so these have to be updated
        // after it.
        MouseModeStep(point, x, y);
        if (!ScreenToLatLon(x, y, dLat, dLon, strError))
            ReportFatalError(0, kSourceFile, __LINE__, strError);
        m_dDownX = x;
        m_dDownY = y;
        m_dLastMoveX = point.x;
        m_dLastMoveY = point.y;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnMouseMove", e);
        e->Delete();
    }
}

void CMapView::MouseModeStep(CPoint point, double x, double y)
{
    CString strError;
    const bool bDrag = m_bMouseCaptured || m_bMiddleCapture;
    switch (m_nCurrentTool) {
    case kToolMoveMap:
    case kToolWaypoint:
    case kToolRoute:
        if (m_nCurrentTool == kToolRoute ? !m_bMouseCaptured : !bDrag) {
            if (m_nCurrentTool == kToolRoute)
                UpdateDrawingFeedback(point);
            break;
        }
        SetSubmode(__LINE__, 1);
        // Alt counts as it was at the press, so letting go of it halfway does not turn a rotation
        // into a pan.
        if (m_bAltAtPress && m_nCurrentTool != kToolRoute) {
            double dCenterLat = 0, dCenterLon = 0, dLat1 = 0, dLon1 = 0, dLat2 = 0, dLon2 = 0, x1 = 0, y1 = 0;
            GetCenter(dCenterLat, dCenterLon);
            // The previous position is kept as a window point and unrotated anew, since the step
            // before may have changed the rotation.
            UnrotateScreenPoint(m_dLastMoveX, m_dLastMoveY, x1, y1);
            if (!ScreenToLatLon(x1, y1, dLat1, dLon1, strError) || !ScreenToLatLon(x, y, dLat2, dLon2, strError)) {
                ReportFatalError(0, kSourceFile, __LINE__, strError);
                break;
            }
            const bool bMagnetic = GetSettingInt(_T("Units"), _T("Magnetic"), 0) != 0;
            const double b1 = GetBearing(dCenterLat, dCenterLon, dLat1, dLon1, bMagnetic ? 1 : 0);
            const double b2 = GetBearing(dCenterLat, dCenterLon, dLat2, dLon2, bMagnetic ? 1 : 0);
            // The turn about the map centre, in radians, brought to 0 or more. From a bearing of
            // 10 degrees to one of 5 it is -5, hence 355; at a rotation of 20, SetScreenRotation
            // gets 375 and stores 15.
            double d = b2 - b1;
            while (d < 0.0)
                d += 2.0 * 3.141592653589793;
            SetScreenRotation(m_dRotation + d * 180.0 / 3.141592653589793);
        } else {
            // The centre moves against the pointer, so the ground follows it: with the centre at
            // 400 and a move of 10 to the right, the point at 390 becomes the centre.
            CenterOnScreenPoint(m_nScreenCenterX - (x - m_dDownX), m_nScreenCenterY - (y - m_dDownY), strError);
        }
        InvalidateMap();
        break;
    case kToolSelect:
    case kToolMoveSelected: {
        if (!m_bMouseCaptured)
            break;
        // A fault here costs this move's rectangle or frame, not the move: the pointer's
        // position is still taken.
        int nStep = 1;
        try {
            // The steps run on into one another: a drag that leaves 105 or 106 shows its rectangle
            // in the same move, and one that leaves 109 drags the print area at once.
            if (m_nCurrentTool == kToolSelect && (m_nCurrentSubmode == 105 || m_nCurrentSubmode == 106) && !IsClick()) {
                SetSubmode(__LINE__, 107);
                std::fill(std::begin(m_ptRubberBand), std::end(m_ptRubberBand), POINT{0, 0});
            }
            nStep = 2;
            if (m_nCurrentSubmode == 107)
                UpdateDrawingFeedback(point);
            nStep = 3;
            if (m_nCurrentSubmode == 109) {
                m_bPrintAreaDrag = 1;
                SetSubmode(__LINE__, 110);
            }
            nStep = 4;
            if (m_nCurrentSubmode == 110)
                DragPrintArea(x, y);
        } catch (CException* e) {
            ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__,
                             "A program error occurred while moving items on the map.", e);
            e->Delete();
        }
        break;
    }
    case kToolTrack: {
        int nStep = 1;
        CString strTrackError;
        // Caught here so that OnMouseMove still records the pointer's position. The error text is
        // declared outside the try, so the report can quote it.
        try {
            if (m_bMouseCaptured && m_pDrawTrack) {
                nStep = 2;
                FreehandStep(x, y, strTrackError);
            } else if (!m_bMouseCaptured && m_nCurrentSubmode == 111) {
                nStep = 3;
                UpdateDrawingFeedback(point);
            }
        } catch (CException* e) {
            CString strText;
            strText.Format(_T("A program error occurred while drawing.\r\n\r\nLine %d: %s"), nStep,
                           strTrackError.GetString());
            ReportExceptionA(static_cast<DWORD>(m_nCurrentSubmode), kSourceFile, __LINE__,
                             AfxStringToUtf8(strText).c_str(), e);
            e->Delete();
        }
        break;
    }
    case kToolZoom:
    case kToolZoomOut:
        if (!m_bMouseCaptured)
            break;
        // More than 4 pixels in either direction start the box, so a distance of 4 is still a
        // click. The box remains one if the pointer comes back, and it cannot start from 101.
        if (m_nCurrentSubmode == 100 && (std::abs(m_dClickX - x) > 4 || std::abs(m_dClickY - y) > 4)) {
            std::fill(std::begin(m_ptRubberBand), std::end(m_ptRubberBand), POINT{0, 0});
            SetSubmode(__LINE__, 102);
        }
        UpdateDrawingFeedback(point);
        break;
    default:
        break;
    }
}

BOOL CMapView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    try {
        if (m_bMouseCaptured)
            return TRUE;
        if (!m_pProjection)
            ReportAssertion(0, zDelta, kSourceFile, __LINE__);
        CPoint point = pt;
        CRect rect(0, 0, 2 * m_nScreenCenterX, 2 * m_nScreenCenterY);
        if (GetSafeHwnd()) {
            // Wheel messages carry screen coordinates, unlike the button messages.
            ScreenToClient(&point);
            GetClientRect(&rect);
        }
        // A message at the centre pixel may come from a wheel without a position: the cursor's
        // is used then. Its sign stays as it is.
        if (point.x == m_nScreenCenterX && point.y == m_nScreenCenterY && GetSafeHwnd()) {
            CPoint cursor;
            GetCursorPos(&cursor);
            ScreenToClient(&cursor);
            if (rect.PtInRect(cursor))
                point = cursor;
        }
        // Less than half a standard notch of 120, or Shift, asks for the fine step.
        WheelZoom(point, zDelta, (zDelta > -60 && zDelta < 60) || (nFlags & MK_SHIFT) != 0, rect);
        return GetSafeHwnd() ? static_cast<BOOL>(Default()) : FALSE;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(zDelta), kSourceFile, __LINE__, "CMapView::OnMouseWheel", e);
        e->Delete();
    }
    return 0;
}

void CMapView::WheelZoom(CPoint point, int nDelta, bool bFine, const CRect& rect)
{
    if (!rect.PtInRect(point))
        return;
    m_wndTitleTip.Hide();
    double dFactor = 0.0;
    if (bFine)
        dFactor = nDelta > 0 ? 1.189207115002721 : 0.810792884997279;
    else
        dFactor = nDelta > 0 ? 2.0 : 0.5;
    double ux = 0, uy = 0;
    UnrotateScreenPoint(point.x, point.y, ux, uy);
    // The ground point under the cursor stays under it: it comes to the centre, the scale
    // changes about it, and the centre moves back by the same pixels.
    double dLat = 0, dLon = 0;
    CString strError;
    // Has to be read under the old scale, before SetScale. If the cursor is off the map, the scale
    // stays as it was.
    if (!ScreenToLatLon(ux, uy, dLat, dLon, strError))
        return;
    SetScale(GetScale() / dFactor);
    // A move of the centre changes the plain map's aspect a little: a few steps bring the
    // point back within a thousandth of a pixel.
    for (int i = 0; i < 8; ++i) {
        double sx = 0, sy = 0, dCenterLat = 0, dCenterLon = 0;
        if (!LatLonToScreen(dLat, dLon, sx, sy, strError))
            break;
        if (std::abs(sx - ux) < 1e-3 && std::abs(sy - uy) < 1e-3)
            break;
        // With the centre at 400 and the cursor at 500, doubling sends the point to 600. The drift
        // is 100, so the ground at 500 becomes the centre and the point comes back to 500.
        if (!ScreenToLatLon(m_nScreenCenterX + (sx - ux), m_nScreenCenterY + (sy - uy), dCenterLat, dCenterLon,
                            strError) ||
            !SetCenter(dCenterLat, dCenterLon, strError, kSourceFile, __LINE__))
            break;
    }
    // Reached also after an early break, as the scale has changed by then.
    InvalidateMap();
}

void CMapView::SetScreenRotation(double dAngle)
{
    // Brings the angle into 0 to 360 and takes less than half a degree from north as 0: 375 gives
    // 15, and -0.3 becomes 359.7 and then 0.
    while (dAngle > 360.0)
        dAngle -= 360.0;
    while (dAngle < 0.0)
        dAngle += 360.0;
    if (dAngle < 0.5 || dAngle > 359.5)
        dAngle = 0.0;
    m_dRotation = dAngle;
    m_strStatusMessage.Format(_T("Screen Rotation: %.1f"), dAngle);
    ShowStatusText(true);
    if (GetSettingInt(_T("Toolbar"), _T("Print"), 0) == 1)
        UpdatePrintArea();
}

// Redraws the selection rectangle, the rubber line or the zoom box, whichever fits the tool and
// submode. In other states it does nothing, so MouseModeStep can call it without testing first.
void CMapView::UpdateDrawingFeedback(CPoint point)
{
    const int x = point.x, y = point.y;
    if ((m_nCurrentTool == kToolSelect || m_nCurrentTool == kToolMoveSelected) && m_bMouseCaptured &&
        m_nCurrentSubmode == 107) {
        // Alt makes the press the middle of the rectangle, with the fixed corner mirrored about
        // it. Pressed at 100, 100 with the pointer at 130, 120, that corner is 70, 80.
        const CPoint fixed = m_bAltAtPress ? CPoint(2 * m_ptDown.x - x, 2 * m_ptDown.y - y) : CPoint(m_ptDown);
        double fx = 0, fy = 0, cx = 0, cy = 0, dLat0 = 0, dLon0 = 0, dLat1 = 0, dLon1 = 0;
        UnrotateScreenPoint(fixed.x, fixed.y, fx, fy);
        UnrotateScreenPoint(x, y, cx, cy);
        CString strError;
        ScreenToLatLon(fx, fy, dLat0, dLon0, strError);
        ScreenToLatLon(cx, cy, dLat1, dLon1, strError);
        CPoint c1, c3;
        // The other two corners join the latitude of one end to the longitude of the other, so the
        // sides follow parallels and meridians on a turned map too. The corners are passed in
        // order round the outline, or the sides would cross.
        PositionToWindow(dLat0, dLon1, c1);
        PositionToWindow(dLat1, dLon0, c3);
        EraseRubberBand(fixed.x, fixed.y, c1.x, c1.y, x, y, c3.x, c3.y);
    } else if ((m_nCurrentTool == kToolRoute && m_pDrawRoute && !m_bStartNewObject && m_nCurrentSubmode != 0 &&
                m_nCurrentSubmode != 1) ||
               (m_nCurrentTool == kToolTrack && m_nCurrentSubmode == 111)) {
        double ux = 0, uy = 0, dLat = 0, dLon = 0;
        UnrotateScreenPoint(x, y, ux, uy);
        CString strError;
        if (!ScreenToLatLon(ux, uy, dLat, dLon, strError)) {
            ReportFatalError(0, kSourceFile, __LINE__, strError);
            return;
        }
        // Over a waypoint (or, drawing a track, any snap point) the line ends on it.
        const bool bSnap =
            m_nCurrentTool == kToolRoute ? m_nCurrentSubmode == 104 : m_dHoverLat != 0.0 && m_dHoverLon != 0.0;
        if (bSnap) {
            dLat = m_dHoverLat;
            dLon = m_dHoverLon;
        }
        // The end is a ground position, so a snapped line ends on the hover point itself and not
        // on a rounded pixel.
        MoveRubberLine(dLat, dLon);
    } else if ((m_nCurrentTool == kToolZoom || m_nCurrentTool == kToolZoomOut) && m_bMouseCaptured &&
               m_nCurrentSubmode == 102) {
        // Unlike the selection rectangle, this box stays square to the window.
        EraseRubberBand(m_ptDown.x, m_ptDown.y, x, m_ptDown.y, x, y, m_ptDown.x, y);
    }
}
