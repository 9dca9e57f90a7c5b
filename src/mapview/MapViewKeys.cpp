// The keys of the map: finishing and cancelling a drawing, the Esc layers, the zoom keys, the
// tool letters, the temporary modes of Ctrl and Space, the Alt flip of the Zoom tool, and the
// command hook that ends a drawing before any command runs.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxConv.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "mapview/MapTools.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

namespace {
// Esc without Shift: the point ranges of the selected lines go first.
template <class T>
bool RemoveRanges(CTypedPtrList<CPtrList, T*>& list)
{
    bool bChanged = false;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        T* pLine = list.GetNext(pos);
        // A range counts as present when either end differs from -1; setting both to -1 removes
        // it.
        if (pLine->GetSelectionStart() != -1 || pLine->GetSelectionEnd() != -1) {
            pLine->SetSelectionStartAndEnd(__LINE__, -1, -1, false);
            bChanged = true;
        }
    }
    // True tells the Esc handling that this layer had something to remove, so the selection itself
    // is kept for the next press.
    return bChanged;
}
} // namespace

// Runs the shared first half, then the map type keys, then the shared second half. The result of
// OnKeyDownBegin is not used here, whereas OnKeyDownOSM stops on true.
void CMapView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    try {
        if (g_pApp) {
            g_pApp->GetMessageLog().AddLastCommandHelp(_T("Additional Keyboard Shortcuts"), _T("shortcut-keys.asp"));
            g_pApp->GetMessageLog().LogEvent('K', nChar, nFlags, 1);
        }
        OnKeyDownBegin(nChar, nRepCnt, nFlags);
        // -1 means the key picks no map type.
        int nMapType = -1;
        switch (nChar) {
        case 'A':
            nMapType = MAP_TYPE_AERIAL;
            break;
        case 'O':
            nMapType = MAP_TYPE_STREET;
            break;
        case 'Q':
            nMapType = MAP_TYPE_WHITE;
            break;
        default:
            break;
        }
        if (nMapType >= 0) {
            // The choice is stored as well as applied.
            SetSettingInt(_T("Initial View"), _T("Map View"), nMapType);
            SwitchMapType(nMapType, __LINE__);
        }
        OnKeyDownEnd(nChar, nRepCnt, nFlags);
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CMapView::OnKeyDown", e);
        e->Delete();
    }
}

// Variant without the map type letters. It ends at once when OnKeyDownBegin reports the key as
// dealt with, which includes keys pressed during a mouse capture that reach its end.
void CMapView::OnKeyDownOSM(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (g_pApp)
        g_pApp->GetMessageLog().LogEvent('K', nChar, nFlags, 1);
    if (OnKeyDownBegin(nChar, nRepCnt, nFlags))
        return;
    // Alt gives each zoom tool the other's submode: Zoom rests at 100 and goes to 101, Zoom Out
    // the reverse. Returning here keeps Alt from OnKeyDownEnd, which would hide the tip and call
    // Default.
    if (nChar == VK_MENU) {
        if (m_nCurrentTool == kToolZoom)
            SetSubmode(__LINE__, 101);
        else if (m_nCurrentTool == kToolZoomOut)
            SetSubmode(__LINE__, 100);
        return;
    }
    OnKeyDownEnd(nChar, nRepCnt, nFlags);
}

// Handles keys whose meaning depends on an open drawing or a mouse capture. True means the key is
// dealt with; keys that break out of the switch return the capture state from entry.
bool CMapView::OnKeyDownBegin(UINT nChar, UINT, UINT)
{
    try {
        // Taken once at the start because EndCapture may change the member, while the Space case
        // and the return value need to know how things stood when the key came.
        const bool bCaptured = m_bMouseCaptured != 0;
        // An undo transaction other than -1 means a drawing is in progress.
        const bool bDrawing = m_nUndoTransaction != -1;
        switch (nChar) {
        case VK_RETURN:
            if (!bDrawing) {
                DoEdit();
            } else if (!bCaptured) {
                // With a waypoint selected in a route drawing, Enter edits that waypoint and
                // leaves the drawing open, so a second Enter finishes it. Shift+Enter skips the
                // edit and finishes at once.
                if (m_nTool == kToolRoute && !m_listSelWaypoints.IsEmpty()) {
                    if (!IsKeyDown(VK_SHIFT)) {
                        m_wndTitleTip.Hide();
                        // The pointer must be fetched before the list is emptied. The edit gets
                        // the drawing's own transaction number, so it belongs to the same undo
                        // step.
                        CWaypoint* pWaypoint = m_listSelWaypoints.GetHead();
                        m_listSelWaypoints.RemoveAll();
                        if (CTerraDoc* pDoc = GetTerraDoc())
                            pWaypoint->Edit(pDoc, m_nUndoTransaction, true);
                        InvalidateMap();
                        return true;
                    }
                    m_listSelWaypoints.RemoveAll();
                }
                FinishDrawing(__LINE__, false, false);
            }
            return true;
        case VK_CONTROL:
            if (!bCaptured) {
                // Takes the rubber line back to the anchor before the mode changes.
                MoveRubberLine(m_dAnchorLat, m_dAnchorLon);
                UpdateCurrentMode(true, false);
            }
            break;
        // Outside a drawing, one press undoes one layer: a capture, then the point ranges, then
        // the selection, then the active point. During a drawing, Esc without a capture cancels,
        // and with a capture it is swallowed.
        case VK_ESCAPE:
            if (!bDrawing) {
                if (bCaptured) {
                    EndCapture(true);
                    break;
                }
                bool bChanged = false;
                // Shift+Esc selects the full length of a line instead, if exactly one track is
                // selected, or failing that exactly one shape. Two tracks and one shape therefore
                // pick the shape.
                if (IsKeyDown(VK_SHIFT)) {
                    CGeoLineObject* pLine = nullptr;
                    if (m_listSelTracks.GetCount() == 1)
                        pLine = m_listSelTracks.GetHead();
                    else if (m_listSelShapes.GetCount() == 1)
                        pLine = m_listSelShapes.GetHead();
                    if (pLine) {
                        pLine->SetSelectionStartAndEnd(__LINE__, 0, pLine->GetLength(), true);
                        bChanged = true;
                    }
                } else {
                    bChanged = RemoveRanges(m_listSelTracks);
                    // The call stands before the || on purpose: with bChanged first, a removed
                    // track range would short-circuit it and the shapes would keep theirs.
                    bChanged = RemoveRanges(m_listSelShapes) || bChanged;
                }
                if (!bChanged) {
                    const bool bAny = !m_listSelWaypoints.IsEmpty() || !m_listSelRoutes.IsEmpty() ||
                                      !m_listSelTracks.IsEmpty() || !m_listSelShapes.IsEmpty() ||
                                      !m_listSelNotes.IsEmpty() || !m_listSelPhotos.IsEmpty() ||
                                      !m_listSelGeocaches.IsEmpty();
                    if (bAny)
                        ClearSelection();
                    else if (CTerraDoc* pDoc = GetTerraDoc())
                        pDoc->DoClearActivePoint();
                }
                UpdateSelectionStatus();
                InvalidateMap();
                break;
            }
            if (!bCaptured) {
                // The first Esc only drops the selected waypoint; the next one cancels the
                // drawing.
                if (m_nTool == kToolRoute && !m_listSelWaypoints.IsEmpty()) {
                    m_listSelWaypoints.RemoveAll();
                    InvalidateMap();
                } else {
                    FinishDrawing(__LINE__, true, false);
                }
            }
            return true;
        case VK_SPACE:
            // Space is ignored while the Move Selected tool is dragging.
            if (bCaptured && m_nCurrentTool == kToolMoveSelected)
                break;
            // The capture ends under the old mode and starts again under the new one, so a drag
            // can go on after the switch. Ctrl's state is passed along because both keys may be
            // held.
            if (bCaptured)
                EndCapture(true);
            UpdateCurrentMode(IsKeyDown(VK_CONTROL), true);
            if (bCaptured)
                BeginCapture();
            break;
        case VK_DELETE:
            if (!bCaptured) {
                // The drawing is cancelled before anything is deleted, so the deletion doesn't
                // land in its open transaction.
                FinishDrawing(__LINE__, true, false);
                DoDelete();
            }
            break;
        case VK_APPS:
            if (!bCaptured) {
                m_wndTitleTip.Hide();
                if ((m_nCurrentTool == kToolRoute || m_nCurrentTool == kToolTrack) && bDrawing)
                    FinishDrawing(__LINE__, true, false);
                CPoint point;
                // Screen coordinates, passed on without conversion; the menu opens at the pointer,
                // not at a selected object.
                GetCursorPos(&point);
                ShowContextMenu(point);
            }
            break;
        case VK_F4:
            InvalidateMap();
            return true;
        default:
            break;
        }
        return bCaptured;
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CMapView::OnKeyDownBegin", e);
        e->Delete();
    }
    return false;
}

// The second half of a key press: the hover refresh, the zoom keys and the tool letters.
void CMapView::OnKeyDownEnd(UINT nChar, UINT, UINT)
{
    try {
        // Shift and Ctrl can change what a hover means, so it is run again at once rather than at
        // the next mouse move. DoHover expects client coordinates, hence the conversion.
        if ((nChar == VK_SHIFT || nChar == VK_CONTROL) && !m_bMouseCaptured && GetSafeHwnd()) {
            CPoint point;
            GetCursorPos(&point);
            ScreenToClient(&point);
            DoHover(point, IsKeyDown(VK_SHIFT));
        }
        // Shift and Ctrl are left out because the hover just above may have put up a fresh tip.
        if (nChar != VK_SHIFT && nChar != VK_CONTROL)
            m_wndTitleTip.Hide();
        switch (nChar) {
        case VK_PRIOR:
        case VK_ADD:
        case VK_OEM_PLUS:
            OnZoomIn();
            break;
        case VK_NEXT:
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            OnZoomOut();
            break;
        case VK_INSERT:
            DoViewInList(false);
            break;
        case 'D':
            DoNewWaypointAtCursor();
            break;
        case 'K':
            OnSelectTool(kToolTrack);
            break;
        case 'M':
            OnSelectTool(kToolMoveMap);
            break;
        case 'R':
            OnSelectTool(kToolRoute);
            break;
        case 'S':
            OnSelectTool(kToolSelect);
            break;
        case 'W':
            OnSelectTool(kToolWaypoint);
            break;
        case 'Z':
            OnSelectTool(kToolZoom);
            break;
        default:
            // Keys not used here go on to the window's default handling. Default works on the
            // message now being processed and needs a window.
            if (GetSafeHwnd())
                Default();
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CMapView::OnKeyDownEnd", e);
        e->Delete();
    }
}

LRESULT CMapView::OnMapKeyDownEnd(WPARAM wParam, LPARAM lParam)
{
    // The parameter is split as in WM_KEYDOWN: repeat count in the low word, flags in the high
    // word.
    OnKeyDownEnd(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
}

void CMapView::OnKeyUp(UINT nChar, UINT, UINT)
{
    try {
        switch (nChar) {
        case VK_CONTROL:
            // During a drag, releasing Ctrl leaves the mode alone, just as pressing it does.
            if (!m_bMouseCaptured)
                UpdateCurrentMode(false, false);
            break;
        case VK_SPACE:
            // Acts only if the temporary Space mode is on. If Ctrl is still down, its mode takes
            // over instead of the plain tool.
            if (m_bSpaceMoveTool)
                UpdateCurrentMode(IsKeyDown(VK_CONTROL), false);
            break;
        // Windows can report the release of Alt as a plain key-up or as a system key-up, so both
        // handlers call OnAltKeyUp.
        case VK_MENU:
            OnAltKeyUp();
            break;
        default:
            if (GetSafeHwnd())
                Default();
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CMapView::OnKeyUp", e);
        e->Delete();
    }
}

void CMapView::OnSysKeyDown(UINT nChar, UINT, UINT)
{
    try {
        // When Alt has flipped a zoom tool, the message is kept from the default handling, which
        // could otherwise move the focus to the menu.
        if (nChar == VK_MENU && !OnAltKeyDown())
            return;
        if (GetSafeHwnd())
            Default();
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CMapView::OnSysKeyDown", e);
        e->Delete();
    }
}

void CMapView::OnSysKeyUp(UINT nChar, UINT, UINT)
{
    try {
        if (nChar == VK_MENU)
            OnAltKeyUp();
        if (GetSafeHwnd())
            Default();
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CMapView::OnSysKeyUp", e);
        e->Delete();
    }
}

// Returns false when the press was used to flip a zoom tool. The submode is tested too, so the
// flip happens only from the tool's resting submode.
bool CMapView::OnAltKeyDown()
{
    m_bAltAtPress = 1;
    if (m_nCurrentTool == kToolZoom && m_nCurrentSubmode == 100) {
        SetSubmode(__LINE__, 101);
        return false;
    }
    if (m_nCurrentTool == kToolZoomOut && m_nCurrentSubmode == 101) {
        SetSubmode(__LINE__, 100);
        return false;
    }
    return true;
}

// Reverses OnAltKeyDown. A second call for the same release does no harm, since the zoom submode
// is then back at rest and matches neither branch.
void CMapView::OnAltKeyUp()
{
    m_bAltAtPress = 0;
    if (m_nCurrentTool == kToolSelect && m_nCurrentSubmode == 107) {
        if (GetSafeHwnd()) {
            CPoint point;
            GetCursorPos(&point);
            ScreenToClient(&point);
            // Releasing Alt moves no mouse, so the feedback is updated here, after the flag has
            // been cleared.
            UpdateDrawingFeedback(point);
        }
    } else if (m_nCurrentTool == kToolZoom && m_nCurrentSubmode == 101) {
        SetSubmode(__LINE__, 100);
    } else if (m_nCurrentTool == kToolZoomOut && m_nCurrentSubmode == 100) {
        SetSubmode(__LINE__, 101);
    }
}

BOOL CMapView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    try {
        // Code 0 without extra data is a command being carried out; the menu and toolbar state
        // queries that take the same route use another code and must not end a drawing.
        if (nCode == 0 && !pExtra) {
            // Drops the temporary Ctrl tool before the command runs, but keeps the Space mode if
            // that key is still down.
            if (m_bCtrlToolSwitch)
                UpdateCurrentMode(false, IsKeyDown(VK_SPACE));
            if (m_nUndoTransaction != -1) {
                // The capture has to end before the drawing it belongs to is cancelled.
                if (m_bMouseCaptured)
                    EndCapture(true);
                FinishDrawing(__LINE__, true, false);
            }
        }
        return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    } catch (CException* e) {
        CString strCommand;
        // The command's string resource names it in the report, with the ampersands that mark menu
        // shortcuts removed.
        strCommand.LoadString(nID);
        strCommand.Replace(_T("&"), _T(""));
        CString strText;
        strText.Format(_T("An error occurred during the command %s.\r\nMap Command: %d, Code: %d, Extra: %08x"),
                       strCommand.GetString(), static_cast<int>(nID), nCode,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pExtra)));
        ReportExceptionA(nID, kSourceFile, __LINE__, AfxStringToUtf8(strText).c_str(), e);
        e->Delete();
    }
    // After an exception the command is reported as not handled.
    return 0;
}
