// The map tools: the chosen tool, the mode in force, its submode, the temporary modes of Ctrl
// and Space, the mouse capture, the cursor and the hint in the message pane.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxConv.h"
#include "afx/AfxCursor.h"
#include "afx/AfxDCWindow.h"
#include "controls/MemoryDC.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "mapview/MapCursors.h"
#include "mapview/MapTools.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/TrackpointBase.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

#include <algorithm>
#include <cmath>

namespace {
// Ties a tool id to the letter kept in the settings and to the help title and page that
// SetDefaultSubmode adds to the message log.
struct Tool
{
    int nId;
    char cLetter;
    LPCTSTR pszPage;
    LPCTSTR pszTitle;
};

// Letters are compared by case: Z is Zoom and z is Zoom Out, though both share one help page. A
// tool with no row here gets no default submode, because SetDefaultSubmode reports it and returns.
const Tool kTools[] = {
    {kToolMoveMap, 'M', _T("tool-move-map.asp"), _T("Using the Move Map tool")},
    {kToolZoom, 'Z', _T("tool-zoom.asp"), _T("Using the Zoom tool")},
    {kToolZoomOut, 'z', _T("tool-zoom.asp"), _T("Using the Zoom tool")},
    {kToolSelect, 'S', _T("tool-select.asp"), _T("Using the Select tool")},
    {kToolWaypoint, 'W', _T("tool-waypoint.asp"), _T("Using the Waypoint tool")},
    {kToolRoute, 'R', _T("tool-route.asp"), _T("Using the Route tool")},
    {kToolTrack, 'K', _T("tool-track.asp"), _T("Using the Track tool")},
    {kToolMoveSelected, 'u', _T("tool-move-selected.asp"), _T("Using the Move Selected tool")},
};

// The result points into the static table, so it stays valid and must not be freed. It is null for
// an unknown id, which callers have to test.
const Tool* FindTool(int nId)
{
    for (const Tool& tool : kTools)
        if (tool.nId == nId)
            return &tool;
    return nullptr;
}

bool IsZoomMode(int nMode)
{
    return nMode == kToolZoom || nMode == kToolZoomOut;
}
} // namespace

// Reverses LetterOfTool for the stored setting. An unknown letter, and u as well, falls back to
// Move Map.
UINT CMapView::ToolOfLetter(int nLetter)
{
    // The low byte alone counts: 0x15A is cut to 0x5A, the letter Z, and gives Zoom.
    const char cLetter = static_cast<char>(nLetter & 0xFF);
    // Move Selected is stored as u but never comes back by its letter.
    for (const Tool& tool : kTools)
        if (tool.cLetter == cLetter && tool.nId != kToolMoveSelected)
            return static_cast<UINT>(tool.nId);
    return kToolMoveMap;
}

// An unknown id is stored as u, which ToolOfLetter later reads as Move Map.
int CMapView::LetterOfTool(int nTool)
{
    const Tool* pTool = FindTool(nTool);
    return pTool ? pTool->cLetter : 'u';
}

void CMapView::OnSelectTool(UINT nToolId)
{
    // A map without transforms keeps its mode: choosing a tool there is no program error.
    if (m_nMapType == MAP_TYPE_WHITE || IsOnlineMapType(m_nMapType))
        OnChangeMode(nToolId);
    // Saves the tool in force after the attempt, not nToolId, so a map type that refused the
    // change writes its old tool's letter again.
    SetSettingInt(_T("Map"), _T("Tool"), LetterOfTool(m_nCurrentTool));
    IncrementUsageCounter(_T("Switch Tool"));
}

void CMapView::OnChangeMode(UINT nToolId)
{
    try {
        // -1 means that no drawing is open. An open one is finished while the old tool is still in
        // force; with a transaction left open, SetDefaultSubmode would put Route or Track into 111
        // instead of starting a new object.
        if (m_nUndoTransaction != -1)
            FinishDrawing(__LINE__, true, false);
        // m_nTool is the chosen tool and m_nCurrentTool the one in force. They part while Ctrl or
        // Space is held, and UpdateCurrentMode goes back to m_nTool when the key is released.
        m_nTool = m_nCurrentTool = static_cast<int>(nToolId);
        SetDefaultSubmode();
        // GetKeyState sets the high bit for a key that is down, which makes its signed result
        // negative.
        if (m_nCurrentTool == kToolZoom && GetKeyState(VK_SHIFT) < 0)
            ZoomToAllData();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nToolId), kSourceFile, __LINE__, "CMapView::OnChangeMode", e);
        // MFC exceptions are caught by pointer, so the handler that swallows one must release it
        // with Delete.
        e->Delete();
    }
}

// Derives the starting submode from m_nCurrentTool, the capture flag and the open transaction, so
// these must be up to date before the call. The submode goes through SetSubmode, which also
// refreshes hint and cursor.
void CMapView::SetDefaultSubmode()
{
    try {
        const Tool* pTool = FindTool(m_nCurrentTool);
        // An unknown tool leaves submode, hint and cursor as they were.
        if (!pTool) {
            ReportAssertion(m_nCurrentTool, m_nCurrentSubmode, kSourceFile, __LINE__);
            return;
        }
        if (g_pApp)
            g_pApp->GetMessageLog().AddLastCommandHelp(pTool->pszTitle, pTool->pszPage);
        switch (m_nCurrentTool) {
        case kToolMoveMap:
            // Submode 1 shows the grabbing hand while the mouse is captured, 0 the open one.
            SetSubmode(__LINE__, m_bMouseCaptured ? 1 : 0);
            break;
        case kToolZoom:
            SetSubmode(__LINE__, 100);
            break;
        case kToolZoomOut:
            SetSubmode(__LINE__, 101);
            break;
        case kToolSelect:
        case kToolMoveSelected:
            SetSubmode(__LINE__, 105);
            break;
        case kToolWaypoint:
            SetSubmode(__LINE__, 0);
            break;
        default: // Route and Track
            // A drawing is still open, as after a temporary Ctrl or Space mode. It goes on in 111,
            // without marking a new object or moving the anchor; UpdateCurrentMode then sets the
            // anchor from the last point drawn.
            if (m_nUndoTransaction != -1) {
                SetSubmode(__LINE__, 111);
                break;
            }
            SetSubmode(__LINE__, 0);
            m_bStartNewObject = 1;
            if (GetSafeHwnd()) {
                CPoint point;
                GetCursorPos(&point);
                ScreenToClient(&point);
                double x = 0.0, y = 0.0;
                // The cursor is turned back by the map's rotation first, because ScreenToLatLon
                // works on the unrotated picture. PositionToWindow goes the opposite way: convert,
                // then rotate.
                UnrotateScreenPoint(point.x, point.y, x, y);
                // A cursor beyond the map's reach (past a pole) has no position: the anchor
                // waits for the first click, which sets it anyway.
                CString strError;
                double dLat = 0.0, dLon = 0.0;
                if (ScreenToLatLon(x, y, dLat, dLon, strError)) {
                    // Both ends get the same position, so the rubber line starts with no length.
                    m_dAnchorLat = m_dAnchorLat2 = dLat;
                    m_dAnchorLon = m_dAnchorLon2 = dLon;
                }
            }
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::SetDefaultSubmode", e);
        e->Delete();
    }
}

// nSourceLine is the caller's line and serves the report alone. The report does not stop the
// change: the submode is stored all the same.
void CMapView::SetSubmode(int nSourceLine, int nSubmode)
{
    if (m_nCurrentTool == kToolRoute && (nSubmode == 105 || nSubmode == 106))
        ReportAssertion(nSourceLine, nSubmode, kSourceFile, __LINE__);
    // Must be stored before the two calls below, since both the hint and the cursor are looked up
    // from it.
    m_nCurrentSubmode = nSubmode;
    UpdateStatusText();
    // Called directly so that the cursor changes at once, without waiting for the next mouse
    // movement to bring a WM_SETCURSOR.
    OnSetCursor(this, HTCLIENT, 0);
}

// Gives the string resource of the hint, or 0 for a pair of mode and submode that has none.
// UpdateStatusText treats 0 as an error.
UINT CMapView::HintOfMode(int nMode, int nSubmode)
{
    switch (nMode) {
    case kToolMoveMap:
        return 2518;
    case kToolMoveSelected:
        return 2521;
    case kToolRoute:
        return 2527;
    case kToolWaypoint:
        return 2535;
    case kToolSelect:
        return nSubmode == 105 || nSubmode == 106 ? 2671 : nSubmode == 107 ? 2672 : 0;
    case kToolTrack:
        return nSubmode == 0 ? 2662 : nSubmode == 111 ? 2664 : 0;
    case kToolZoom:
    case kToolZoomOut:
        // The zoom hints follow the submode, not the tool: 100 gives 2668, 101 gives 2669 and 102
        // gives 2670.
        return nSubmode >= 100 && nSubmode <= 102 ? static_cast<UINT>(2568 + nSubmode) : 0;
    default:
        return 0;
    }
}

void CMapView::UpdateStatusText()
{
    // A tool outside the table is reported twice: here, and again below, because HintOfMode has no
    // hint for it either.
    if (!FindTool(m_nCurrentTool))
        ReportAssertion(m_nCurrentTool, m_nCurrentSubmode, kSourceFile, __LINE__);
    const UINT nHint = HintOfMode(m_nCurrentTool, m_nCurrentSubmode);
    if (nHint == 0 || !m_strStatusMessage.LoadString(nHint)) {
        CString strError;
        strError.Format(_T("Failed to set status %d.%d"), m_nCurrentTool, m_nCurrentSubmode);
        ReportFatalError(0, kSourceFile, __LINE__, strError);
        return;
    }
    ShowStatusText(true);
}

// Gives a cursor id, or 0 when the pair has no cursor, which OnSetCursor reports.
UINT CMapView::CursorOfMode(int nMode, int nSubmode)
{
    switch (nMode) {
    case kToolMoveMap:
        return nSubmode == 1 ? IDC_MAP_GRAB : IDC_MAP_HAND;
    case kToolSelect:
    case kToolMoveSelected:
        switch (nSubmode) {
        case 105:
            return IDC_MAP_ARROW;
        case 106:
            return IDC_MAP_ARROW_AGAIN;
        case 107:
            // Stands for the system's cross, which OnSetCursor loads from Windows instead of
            // through LoadMapCursor.
            return kCursorCross;
        case 109:
            return IDC_MAP_MOVE;
        default:
            // Move Selected has a plain arrow for its other submodes; Select has no such fallback.
            return nMode == kToolMoveSelected ? IDC_MAP_PLAIN_ARROW : 0;
        }
    case kToolRoute:
        switch (nSubmode) {
        case 103:
        case 104:
            return IDC_MAP_RING;
        case 108:
            return IDC_MAP_RING_PLUS;
        case 111:
            return IDC_MAP_CROSSHAIR;
        case 1:
            return IDC_MAP_GRAB;
        default:
            return IDC_MAP_TARGET;
        }
    case kToolTrack:
        return nSubmode == 111 ? IDC_MAP_SQUARE : IDC_MAP_PENCIL;
    case kToolWaypoint:
        return nSubmode == 1 ? IDC_MAP_GRAB : IDC_MAP_CROSSHAIR;
    case kToolZoom:
    case kToolZoomOut:
        // The submode decides here too, so Zoom in submode 101 shows the zoom-out cursor.
        return nSubmode == 100   ? IDC_MAP_ZOOM_IN
               : nSubmode == 101 ? IDC_MAP_ZOOM_OUT
               : nSubmode == 102 ? IDC_MAP_ZOOM_BOX
                                 : 0;
    default:
        return 0;
    }
}

BOOL CMapView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        // While the document wants the wait cursor, the cursor is left alone, also when SetSubmode
        // asks for a new one.
        if (pDoc && pDoc->m_bWaitCursor)
            return FALSE;
        if (!GetSafeHwnd())
            return FALSE;
        CPoint point;
        // The real pointer position is tested because nHitTest can't be relied on: SetSubmode
        // passes HTCLIENT wherever the pointer is.
        GetCursorPos(&point);
        CRect rect;
        GetClientRect(&rect);
        ClientToScreen(&rect);
        if (!rect.PtInRect(point))
            return CView::OnSetCursor(pWnd, nHitTest, message);
        const UINT nCursor = CursorOfMode(m_nCurrentTool, m_nCurrentSubmode);
        if (nCursor == 0) {
            ReportAssertion(m_nCurrentTool, m_nCurrentSubmode, kSourceFile, __LINE__);
            return FALSE;
        }
        HCURSOR hCursor = nCursor == kCursorCross ? ::LoadCursor(nullptr, IDC_CROSS) : LoadMapCursor(nCursor);
        if (hCursor)
            ::SetCursor(hCursor);
        // TRUE tells Windows the message is handled, so that no default cursor replaces this one.
        // It is returned even if loading failed and the previous cursor stays.
        return TRUE;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::OnSetCursor", e);
        e->Delete();
    }
    return FALSE;
}

// Handles at most one key change per call, Ctrl before Space. The two flags remember which switch
// is in force, so repeated calls with the same keys do nothing. With Route chosen, Ctrl down puts
// Move Map in force and Ctrl up brings Route back, while m_nTool stays Route throughout.
void CMapView::UpdateCurrentMode(bool bCtrlDown, bool bSpaceDown)
{
    try {
        // The end of the line being drawn, where the rubber line starts again.
        auto reanchor = [this]() -> bool {
            // A route ends at the waypoint of its last leg. The result is true only if an anchor
            // was set; an empty route or line gives false and leaves the anchor alone.
            if (m_nCurrentTool == kToolRoute && m_pDrawRoute && m_pDrawRoute->GetLegCount() > 0) {
                CLeg* pLeg = m_pDrawRoute->GetLeg(m_pDrawRoute->GetLegCount() - 1);
                CWaypoint* pWaypoint = pLeg ? pLeg->GetWaypoint() : nullptr;
                if (!pWaypoint) {
                    ReportAssertion(m_pDrawRoute->GetLegCount(), 0, kSourceFile, __LINE__);
                    return false;
                }
                m_dAnchorLat = m_dAnchorLat2 = pWaypoint->GetLatitude();
                m_dAnchorLon = m_dAnchorLon2 = pWaypoint->GetLongitude();
                return true;
            }
            // A track goes before a shape. The casts give both the common base that the
            // conditional needs, and pLine is null when neither is being drawn.
            CTrackShapeBase* pLine = m_pDrawTrack ? static_cast<CTrackShapeBase*>(m_pDrawTrack)
                                                  : static_cast<CTrackShapeBase*>(m_pDrawShape);
            if (m_nCurrentTool == kToolTrack && pLine && pLine->GetPointCount() > 0) {
                CTrackpointBase* pPoint = pLine->GetPoint(__LINE__, pLine->GetPointCount() - 1);
                if (!pPoint) {
                    ReportAssertion(pLine->GetPointCount(), 0, kSourceFile, __LINE__);
                    return false;
                }
                m_dAnchorLat = m_dAnchorLat2 = pPoint->GetLatitude();
                m_dAnchorLon = m_dAnchorLon2 = pPoint->GetLongitude();
                return true;
            }
            return false;
        };
        auto restore = [this]() {
            // SetDefaultSubmode reads m_nCurrentTool, so the chosen tool must be back in place
            // before it runs.
            m_nCurrentTool = m_nTool;
            m_nCurrentSubmode = m_nSubmode;
            SetDefaultSubmode();
        };
        if (bCtrlDown && !m_bCtrlToolSwitch) {
            m_bCtrlToolSwitch = 1;
            // Ctrl turns Move Map into Zoom, and Route, Track and both zoom tools into Move Map.
            // Other tools stay in force but still restart in their default submode.
            switch (m_nTool) {
            case kToolMoveMap:
                m_nCurrentTool = kToolZoom;
                break;
            case kToolRoute:
            case kToolTrack:
            case kToolZoom:
            case kToolZoomOut:
                m_nCurrentTool = kToolMoveMap;
                break;
            default:
                m_nCurrentTool = m_nTool;
                break;
            }
            // Has to be kept before SetDefaultSubmode overwrites m_nCurrentSubmode.
            m_nSubmode = m_nCurrentSubmode;
            SetDefaultSubmode();
        } else if (!bCtrlDown && m_bCtrlToolSwitch) {
            m_bCtrlToolSwitch = 0;
            restore();
            reanchor();
        } else if (bSpaceDown && !m_bSpaceMoveTool) {
            m_bSpaceMoveTool = 1;
            // Pulling the free end back to the anchor inverts the drawn line away before the map
            // can be moved beneath it.
            if (m_pDrawRoute || m_pDrawTrack || m_pDrawShape)
                MoveRubberLine(m_dAnchorLat, m_dAnchorLon);
            m_nCurrentTool = kToolMoveMap;
            m_nSubmode = m_nCurrentSubmode;
            SetDefaultSubmode();
        } else if (!bSpaceDown && m_bSpaceMoveTool) {
            m_bSpaceMoveTool = 0;
            restore();
            // With a line in progress, the rubber line is drawn again from its last point to the
            // cursor. The new anchor must be set first, as MoveRubberLine starts from it.
            if (reanchor() && GetSafeHwnd()) {
                CPoint point;
                GetCursorPos(&point);
                ScreenToClient(&point);
                double x = 0.0, y = 0.0, dLat = 0.0, dLon = 0.0;
                UnrotateScreenPoint(point.x, point.y, x, y);
                CString strError;
                if (!ScreenToLatLon(x, y, dLat, dLon, strError))
                    ReportFatalError(0, kSourceFile, __LINE__, strError);
                else
                    MoveRubberLine(dLat, dLon);
            } else if ((m_nCurrentTool == kToolSelect || IsZoomMode(m_nCurrentTool)) && m_bMouseCaptured) {
                EndCapture(true);
            }
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nCurrentTool), kSourceFile, __LINE__, "CMapView::UpdateCurrentMode", e);
        e->Delete();
    }
}

void CMapView::BeginCapture()
{
    // The middle button's capture is given up first, so the two capture flags are not set
    // together.
    if (m_bMiddleCapture) {
        ::ReleaseCapture();
        m_bMiddleCapture = 0;
    }
    if (GetSafeHwnd())
        SetCapture();
    m_bMouseCaptured = 1;
}

void CMapView::EndCapture(bool bReset)
{
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a handler then already
    // sees the capture as ended.
    m_bMouseCaptured = 0;
    // Releases the capture only if this window holds it, so that another window's capture is left
    // alone.
    if (GetSafeHwnd() && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!bReset)
        return;
    // A box is being dragged in submode 107 of the selection tools or 102 of the zoom tools. Then
    // bReset also removes the box and returns to the starting submode.
    const bool bBox =
        ((m_nCurrentTool == kToolSelect || m_nCurrentTool == kToolMoveSelected) && m_nCurrentSubmode == 107) ||
        (IsZoomMode(m_nCurrentTool) && m_nCurrentSubmode == 102);
    if (bBox) {
        EraseRubberBand();
        SetDefaultSubmode();
    }
}

bool CMapView::IsOnPrintArea(int x, int y)
{
    return m_bPrintAreaSelected && HitTestPrintArea(x, y);
}

int CMapView::GetPointerKind()
{
    // The low seven bits are dropped: 0xFF515783 becomes 0xFF515780 and gives 2, while 0xFF515703
    // gives 3. The extra information belongs to the thread's latest message, so ask while that
    // message is being handled.
    switch (static_cast<uint32_t>(GetMessageExtraInfo()) & 0xFFFFFF80u) {
    case 0xFF515700u:
        return 3;
    case 0xFF515780u:
        return 2;
    case 0:
        return 4;
    default:
        return 1;
    }
}

// The last stop for MFC exceptions that a message handler of the view lets through: they are
// reported with the message number and the message returns 0.
LRESULT CMapView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return CView::WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An exception error occurred on the map while processing message %d."),
                       static_cast<int>(message));
        ReportExceptionA(message, kSourceFile, __LINE__, AfxStringToUtf8(strText).c_str(), e);
        e->Delete();
    }
    return 0;
}

// ---- Rotation, the rubber line and the segment test ------------------------------------------

void CMapView::RotateScreenPoint(double x, double y, double& xOut, double& yOut)
{
    // An unrotated map passes the values through exactly, without rounding from the sine and
    // cosine.
    if (m_dRotation == 0.0) {
        xOut = x;
        yOut = y;
        return;
    }
    const double a = m_dRotation * 3.141592653589793 / 180.0;
    // Offsets from the centre are taken from the by-value inputs, so a caller may pass the same
    // variables as input and output, as PositionToWindow does. At 90 degrees about (100, 100), the
    // point (110, 100) goes to (100, 110): clockwise, as y grows downwards.
    const double dx = x - m_nScreenCenterX, dy = y - m_nScreenCenterY;
    xOut = m_nScreenCenterX + dx * std::cos(a) - dy * std::sin(a);
    yOut = m_nScreenCenterY + dx * std::sin(a) + dy * std::cos(a);
}

bool CMapView::HitTestPrintArea(int x, int y)
{
    // With the setting at 0 or missing, nothing is hit, whatever corners are stored.
    if (GetSettingInt(_T("Toolbar"), _T("Print"), 0) == 0)
        return false;
    // The map area's diagonals and sides, then the page's sides, as they are drawn.
    const double* a = m_dPrintArea;
    // Both arrays hold x and y pairs. Each enum value is the index of a corner's x, with y right
    // after it, so BR is elements 6 and 7.
    const double* p = m_dPrintedPage;
    enum
    {
        TL = 0,
        TR = 2,
        BL = 4,
        BR = 6
    };
    const double segments[10][4] = {
        {a[TL], a[TL + 1], a[BR], a[BR + 1]}, {a[TR], a[TR + 1], a[BL], a[BL + 1]},
        {a[TL], a[TL + 1], a[TR], a[TR + 1]}, {a[TR], a[TR + 1], a[BR], a[BR + 1]},
        {a[BR], a[BR + 1], a[BL], a[BL + 1]}, {a[BL], a[BL + 1], a[TL], a[TL + 1]},
        {p[TL], p[TL + 1], p[TR], p[TR + 1]}, {p[TR], p[TR + 1], p[BR], p[BR + 1]},
        {p[BR], p[BR + 1], p[BL], p[BL + 1]}, {p[BL], p[BL + 1], p[TL], p[TL + 1]},
    };
    for (const auto& s : segments)
        if (HitTestSegment(s[0], s[1], s[2], s[3], x, y))
            return true;
    return false;
}

// The print handle is not drawn and moves nothing, so only the frame's lines are grabbed.
bool CMapView::GrabPrintArea()
{
    // Tests the stored click in whole pixels. Unlike IsOnPrintArea it doesn't ask whether the area
    // is already selected, since a hit here is what selects it.
    if (!HitTestPrintArea(static_cast<int>(m_dClickX), static_cast<int>(m_dClickY)))
        return false;
    SelectPrintArea();
    return true;
}

// One inverted figure: drawn on a copy of what the screen shows, which goes back in one block.
template <class Draw>
void CMapView::DrawInvertedFigure(int nPenWidth, Draw draw)
{
    if (!GetSafeHwnd())
        return;
    // The order of declaration matters: memDC goes before dc and can still write its picture back
    // to it, and the pen goes before memDC, so it must be deselected by then.
    CClientDC dc(this);
    CMemoryDC memDC(&dc);
    CRect rect;
    dc.GetClipBox(&rect);
    memDC.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &dc, rect.left, rect.top, SRCCOPY);
    // R2_NOT inverts what is there and ignores the pen's colour. Drawing the same figure a second
    // time restores the pixels, which is how callers erase.
    const int nOldMode = memDC.SetROP2(R2_NOT);
    CPen pen(PS_SOLID, nPenWidth, RGB(0, 0, 0));
    CPen* pOldPen = memDC.SelectObject(&pen);
    draw(memDC);
    memDC.SetROP2(nOldMode);
    memDC.SelectObject(pOldPen);
}

// On failure point is left untouched. Coordinates are cut to whole pixels the same way each time,
// so a figure drawn again in an unchanged view covers its old pixels.
bool CMapView::PositionToWindow(double dLat, double dLon, CPoint& point)
{
    double x = 0, y = 0;
    CString strError;
    if (!LatLonToScreen(dLat, dLon, x, y, strError))
        return false;
    RotateScreenPoint(x, y, x, y);
    point = CPoint(static_cast<int>(x), static_cast<int>(y));
    return true;
}

void CMapView::MoveRubberLine(double dLat, double dLon)
{
    // A coordinate of 0 counts as not set. In that case, or without a window, the new end is just
    // stored and nothing is drawn.
    const bool bSet = dLat != 0.0 && dLon != 0.0 && m_dAnchorLat != 0.0 && m_dAnchorLon != 0.0;
    if (!bSet || !GetSafeHwnd()) {
        m_dAnchorLat2 = dLat;
        m_dAnchorLon2 = dLon;
        return;
    }
    DrawInvertedFigure(2, [&](CDC& dc) {
        CPoint anchor, end;
        const bool bConverted =
            PositionToWindow(m_dAnchorLat, m_dAnchorLon, anchor) && PositionToWindow(m_dAnchorLat2, m_dAnchorLon2, end);
        // Inverts the old line away. This must use the old end, so the new one is stored
        // afterwards.
        if (bConverted) {
            dc.MoveTo(anchor);
            dc.LineTo(end);
        }
        m_dAnchorLat2 = dLat;
        m_dAnchorLon2 = dLon;
        CPoint point;
        // anchor is filled in by the first conversion, so without that success the new line can't
        // be drawn either.
        if (bConverted && PositionToWindow(dLat, dLon, point)) {
            dc.MoveTo(anchor);
            dc.LineTo(point);
        }
    });
}

// Replaces the band: the old outline is inverted away, the new corners are stored and drawn. Four
// corners at the origin therefore erase without drawing anew. Four separate corners let the band
// be a turned rectangle.
void CMapView::EraseRubberBand(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3)
{
    const POINT corners[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    if (!GetSafeHwnd()) {
        std::copy(corners, corners + 4, m_ptRubberBand);
        return;
    }
    DrawInvertedFigure(1, [&](CDC& dc) {
        auto outline = [&dc](const POINT* pt) {
            // Corners all at the window origin draw nothing.
            if (std::all_of(pt, pt + 4, [](const POINT& p) { return p.x == 0 && p.y == 0; }))
                return;
            dc.MoveTo(pt[0]);
            // The remainder closes the outline: i = 4 leads back to corner 0.
            for (int i = 1; i <= 4; ++i)
                dc.LineTo(pt[i % 4]);
        };
        outline(m_ptRubberBand);
        std::copy(corners, corners + 4, m_ptRubberBand);
        outline(m_ptRubberBand);
    });
}

// m_dHoverLat and m_dHoverLon are the wanted position, m_dHoverPointX and m_dHoverPointY the one
// last drawn. The latter pair holds latitude and longitude too, not pixels.
void CMapView::UpdateHoverMarker()
{
    // Nothing is wanted and nothing is drawn, so there is nothing to erase.
    if (m_dHoverLat == 0.0 && m_dHoverPointX == 0.0)
        return;
    auto circle = [this](CDC& dc, double dLat, double dLon) {
        CPoint point;
        if (dLat == 0.0 || dLon == 0.0 || !PositionToWindow(dLat, dLon, point))
            return;
        const CRect box(point.x - 5, point.y - 5, point.x + 5, point.y + 5);
        const CPoint start(point.x + 5, point.y);
        // Arc with equal start and end points draws the full ellipse, here a circle about 10
        // pixels wide.
        dc.Arc(&box, start, start);
    };
    if (!GetSafeHwnd()) {
        m_dHoverPointX = m_dHoverLat;
        m_dHoverPointY = m_dHoverLon;
        return;
    }
    DrawInvertedFigure(2, [&](CDC& dc) {
        // Erases the marker at its old place before the new position is stored and drawn. If the
        // position is unchanged, the two inversions cancel and the marker stays; a wanted latitude
        // of 0 just removes it.
        circle(dc, m_dHoverPointX, m_dHoverPointY);
        m_dHoverPointX = m_dHoverLat;
        m_dHoverPointY = m_dHoverLon;
        circle(dc, m_dHoverPointX, m_dHoverPointY);
    });
}
