// The Delete and Cut commands: the question, the per-kind deletes with their cascade (routes
// that lose every waypoint, photos of deleted waypoints, logs and travel bugs of deleted
// geocaches) and the deletion of the selected points of tracks and shapes.

#include "afx/AfxDDX.h"
#include "controls/DlgGenericMessage.h"
#include "document/TerraDoc.h"
#include "document/TerraDocPrivate.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

#include <memory>
#include <vector>

namespace {

// Value handed to the CompactFilteredArray methods to pick out the rows of objects on which
// SetMarked(true) was called. It is separate from the undo mark, which kMarkAdded below belongs
// to.
constexpr BYTE kMarked = 1;
// Undo mark of an object that the open command itself added. An undo mark of 0 means that the
// command has no record of the object yet, which is why the deletes test for 0 before they record
// a change.
constexpr int8_t kMarkAdded = 1;

template <class TList>
bool IsEmptyList(const TList* pList)
{
    // A null list counts as empty, so callers may pass nullptr for the kinds they do not delete.
    return pList == nullptr || pList->IsEmpty();
}

void AppendCount(CString& strText, INT_PTR nCount, UINT nSingularId, UINT nPluralId)
{
    // A count of zero adds no entry, so a description with nothing in it stays empty, and
    // ConfirmDelete relies on that.
    if (nCount == 0)
        return;
    CString strWord;
    strWord.LoadString(nCount == 1 ? nSingularId : nPluralId);
    CString strEntry;
    // Each entry ends in a comma and a space. GetDeleteDescription cuts the last pair off, so a
    // change of this separator must be made there and in AppendPointCount too.
    CStringUtils::Format(strEntry, _T("%d %s, "), static_cast<int>(nCount), strWord);
    strText += strEntry;
}

void AppendPointCount(CString& strText, int nCount, LPCTSTR pszSingular, LPCTSTR pszPlural)
{
    // Same contract as AppendCount, zero check and trailing separator included, but the words come
    // as text instead of string resources.
    if (nCount == 0)
        return;
    CString strEntry;
    CStringUtils::Format(strEntry, _T("%d %s, "), nCount, nCount == 1 ? pszSingular : pszPlural);
    strText += strEntry;
}

// The points of a line whose distance along it lies within its selection; none without a
// selection.
struct SelectedPoints
{
    int nSelected = 0;
    int nTotal = 0;
};

bool IsPointSelected(const CTrackShapeBase* pLine, const CTrackpointBase* pPoint)
{
    const double dStart = pLine->GetSelectionStart();
    const double dEnd = pLine->GetSelectionEnd();
    // A negative start or end means that the line has no selection. RemoveSelectedPoints writes
    // -1.0 into both to clear it.
    if (dStart < 0.0 || dEnd < 0.0)
        return false;
    const double d = pPoint->GetCumulativeDistance();
    // Both ends belong to the selection: with a start of 100 and an end of 250, points at 100, 180
    // and 250 are selected and one at 251 is not.
    return d >= dStart && d <= dEnd;
}

SelectedPoints CountSelectedPoints(CTrackShapeBase* pLine)
{
    SelectedPoints count;
    // The distances must be those of the points as they stand.
    pLine->GetLength();
    // Counts over all segments, so that the caller can compare both numbers: equal numbers mean
    // that the whole line goes. A line without points gives 0 and 0.
    for (int s = 0; s < pLine->GetSegmentCount(); ++s) {
        const CSegment* pSegment = pLine->GetSegment(s);
        for (int i = 0; i < pSegment->GetCount(); ++i) {
            ++count.nTotal;
            if (IsPointSelected(pLine, pSegment->GetPoint(__LINE__, i)))
                ++count.nSelected;
        }
    }
    return count;
}

// A line that goes whole is counted with its kind, not by its points.
template <class TList>
int CountSelectedPointsOf(TList* pLines, const TList* pWhole)
{
    int nCount = 0;
    // A null list starts with a null position and so gives 0 without entering the loop.
    for (POSITION pos = pLines != nullptr ? pLines->GetHeadPosition() : nullptr; pos != nullptr;) {
        auto* pLine = pLines->GetNext(pos);
        // If a track is in the list of whole tracks and also has 12 selected points, those 12 are
        // left out here, so the question does not name the same track twice.
        if (pWhole == nullptr || pWhole->Find(pLine) == nullptr)
            nCount += CountSelectedPoints(pLine).nSelected;
    }
    return nCount;
}

CTrackpoint* CopyPointFor(CTrack* pOwner, const CTrackpointBase* pPoint)
{
    // The cast is unchecked: the point must come from a CTrack, whose points are CTrackpoint
    // objects. The copy is tied to the line that will hold it, not to the one it came from.
    auto* pCopy = new CTrackpoint(*static_cast<const CTrackpoint*>(pPoint));
    pCopy->SetTrack(pOwner);
    return pCopy;
}

CShapepoint* CopyPointFor(CShape*, const CTrackpointBase* pPoint)
{
    // Overload for shapes. The owner parameter only selects this version, since no owner is set on
    // a shape point here.
    return new CShapepoint(pPoint);
}

// The line keeps the points outside its selection, in their segments; a segment that keeps
// none goes. The removed points are freed with the storage they leave.
template <class TLine, class TPoint>
bool RemoveSelectedPoints(TLine* pLine, CString& strError)
{
    // The surviving points are gathered in a second line and swapped in at the end, so a failure
    // halfway leaves the points of the original line untouched. The selection test reads
    // cumulative distances, which CountSelectedPoints has brought up to date just before.
    TLine kept(*pLine, true, true);
    // Index of the source segment that the last kept point came from; -1 until one is kept.
    int nLastSegment = -1;
    for (int s = 0; s < pLine->GetSegmentCount(); ++s) {
        const CSegment* pSegment = pLine->GetSegment(s);
        for (int i = 0; i < pSegment->GetCount(); ++i) {
            const CTrackpointBase* pPoint = pSegment->GetPoint(__LINE__, i);
            if (IsPointSelected(pLine, pPoint))
                continue;
            // The copy is held here until AddPoint has accepted it. If AddPoint refuses or throws,
            // the copy is freed on the way out.
            std::unique_ptr<TPoint> pCopy(CopyPointFor(&kept, pPoint));
            // A new segment starts when the source segment changes, except at the first kept
            // point. With segments A B, C and D E and only C selected, A and B go into the first
            // segment and D opens the second, so no empty segment stays for C.
            const bool bNewSegment = nLastSegment != -1 && nLastSegment != s;
            if (!kept.AddPoint(nullptr, 0, pCopy.get(), bNewSegment, pSegment->GetCount(), true, strError))
                return false;
            // The kept line owns the point now; without the release it would be freed twice.
            pCopy.release();
            nLastSegment = s;
        }
    }
    pLine->SwapPoints(kept);
    // The old range was measured along the old points. Left in place, it could select points that
    // were meant to stay.
    pLine->SetSelectionStartAndEnd(__LINE__, -1.0, -1.0, false);
    return true;
}

// The selected points of each line of the point list go, the line recorded first; a line in
// the list of whole lines, or whose selection covers all its points, joins the whole lines,
// which are taken out of their list. Both lists end empty.
template <class TLine, class TPoint, class TList>
bool TakeSelectedPoints(CTerraDoc* pDoc, TList* pPointLines, TList* pLines, TList& whole,
                        void (CTerraDoc::*record)(int, TLine*, int), int nToken, CString& strError)
{
    // A failure on one line is remembered and the loop goes on with the others, so the result
    // covers the whole list.
    bool bOk = true;
    for (POSITION pos = pPointLines != nullptr ? pPointLines->GetHeadPosition() : nullptr; pos != nullptr;) {
        TLine* pLine = pPointLines->GetNext(pos);
        // This line is already in the list of whole lines and joins them below. Handling it here
        // as well could put it into the whole list twice.
        if (pLines != nullptr && pLines->Find(pLine) != nullptr)
            continue;
        const SelectedPoints selected = CountSelectedPoints(pLine);
        // Nothing selected means no undo record and no modified flag for this line.
        if (selected.nSelected == 0)
            continue;
        // With 5 of 5 points selected the line itself is deleted instead of staying behind empty;
        // with 2 of 5 it is recorded and keeps the other 3.
        if (selected.nSelected == selected.nTotal) {
            whole.AddTail(pLine);
            continue;
        }
        // The record must be taken before the points change. A line whose undo mark is already set
        // has been recorded or added in this command and needs no second record.
        if (pLine->GetUndoMark() == 0)
            (pDoc->*record)(__LINE__, pLine, nToken);
        if (!RemoveSelectedPoints<TLine, TPoint>(pLine, strError))
            bOk = false;
        pLine->SetModified(pDoc, nToken);
    }
    // The caller's lists are emptied before the whole lines are deleted, so they keep no pointers
    // to freed objects.
    if (pPointLines != nullptr)
        pPointLines->RemoveAll();
    if (pLines != nullptr) {
        whole.AddTail(pLines);
        pLines->RemoveAll();
    }
    return bOk;
}

// An object that the open command added and now deletes leaves no trace in the step: it is
// taken off the added lists instead of getting a deletion record.
template <class TObject>
bool ForgetAddition(CTypedPtrList<CPtrList, TObject*>& added, CGuidList& addedGuids, TObject* pObject)
{
    // Only objects added by the open command qualify. For others the false result tells the caller
    // to make a deletion record.
    if (pObject->GetUndoMark() != kMarkAdded)
        return false;
    // The pointer has to leave this list because the caller deletes the object afterwards. The
    // identifier is taken off its own list in step with it.
    if (POSITION pos = added.Find(pObject))
        added.RemoveAt(pos);
    if (POSITION pos = addedGuids.Find(pObject->GetId()))
        addedGuids.RemoveAt(pos);
    return true;
}

// A waypoint or geocache on its way out of this command keeps its records as they are.
bool IsLeaving(const CWaypoint* pWaypoint)
{
    // DeleteObjects marks the geocaches before the first delete runs, and WaypointDeleteList marks
    // its waypoints before it turns to photos and routes. The photo and route deletes called in
    // between can therefore recognise both here.
    return pWaypoint->IsMarked();
}

} // namespace

// Runs the deletes of all kinds within one command, in an order that matters because waypoints
// take photos and routes with them. The non-null lists passed in are used up and should not be
// read afterwards. FALSE means that the question was not confirmed or there was nothing to ask
// about; a failed delete is reported to the user and still gives TRUE.
BOOL CTerraDoc::DeleteObjects(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList* pShapes,
                              CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches,
                              CTrackList* pSelectedTrackPoints, CShapeList* pSelectedShapePoints, BOOL bConfirm,
                              int nCommandId)
{
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->GetMessageLog().AddLastCommandHelp(_T("The Delete command"), _T("cmd-delete.asp"));
    bool bSuccess = true;
    CString strError;
    // GetKeyState is negative while the key is down, so holding Shift skips the question.
    if (bConfirm && GetKeyState(VK_SHIFT) >= 0) {
        CString strDescription;
        // The description is built before any delete runs, while the lists are still full.
        GetDeleteDescription(strDescription, pWaypoints, pRoutes, pTracks, pShapes, pNotes, pPhotos, pGeocaches,
                             pSelectedTrackPoints, pSelectedShapePoints);
        if (!ConfirmDelete(strDescription))
            return FALSE;
    }
    {
        // The enclosing block ends the transaction object before an error is reported below.
        std::unique_ptr<CCommandTransaction> pTransaction;
        // With a command id of 0 the deletes join the command that is already open and use its
        // token; otherwise the new transaction supplies one.
        int nToken = m_nOpenCommand;
        if (nCommandId != 0) {
            pTransaction = std::make_unique<CCommandTransaction>(this, nCommandId, true);
            nToken = pTransaction->GetToken();
        } else if (m_nOpenCommand == -1) {
            // A caller that passes no command id must have a command open; -1 means that there is
            // none.
            ReportAssertion(0, -1, __FILE__, __LINE__);
        }
        RunFormattingExceptions(
            bSuccess, strError, __FILE__, __LINE__,
            [&] {
                // Identifiers are kept instead of pointers, since the waypoint deletes below can
                // free photos that are still in the caller's list.
                std::vector<int64_t> photoIds;
                for (POSITION pos = pPhotos != nullptr ? pPhotos->GetHeadPosition() : nullptr; pos != nullptr;)
                    photoIds.push_back(pPhotos->GetNext(pos)->GetId());
                // Marked ahead of the waypoint deletes so that a route with mixed stops is judged
                // correctly. If a route has one waypoint and one geocache and both are being
                // deleted, WaypointDeleteList sees two marked stops and removes the route instead
                // of keeping it.
                for (POSITION pos = pGeocaches != nullptr ? pGeocaches->GetHeadPosition() : nullptr; pos != nullptr;)
                    pGeocaches->GetNext(pos)->SetMarked(true);
                // Waypoints go before routes: this call takes the affected routes out of the
                // caller's route list and deletes them itself, so the next step handles only the
                // rest.
                if (!IsEmptyList(pWaypoints) && !WaypointDeleteList(pWaypoints, pRoutes, nToken, strError))
                    bSuccess = false;
                if (!IsEmptyList(pRoutes) && !RouteDeleteList(pRoutes, nToken, strError))
                    bSuccess = false;

                // Collects the tracks to delete entirely: those chosen as a whole and those whose
                // selection covers all their points.
                CTrackList wholeTracks;
                if (!TakeSelectedPoints<CTrack, CTrackpoint>(this, pSelectedTrackPoints, pTracks, wholeTracks,
                                                             &CTerraDoc::UndoPointModifyTrack, nToken, strError))
                    bSuccess = false;
                if (!wholeTracks.IsEmpty())
                    TrackDeleteList(&wholeTracks, nToken, TRUE);
                CShapeList wholeShapes;
                if (!TakeSelectedPoints<CShape, CShapepoint>(this, pSelectedShapePoints, pShapes, wholeShapes,
                                                             &CTerraDoc::UndoPointModifyShape, nToken, strError))
                    bSuccess = false;
                if (!wholeShapes.IsEmpty())
                    ShapeDeleteList(&wholeShapes, nToken, TRUE);

                if (!IsEmptyList(pNotes))
                    NoteDeleteList(pNotes, nToken);
                if (!IsEmptyList(pPhotos)) {
                    // The photos of deleted waypoints are gone already.
                    CPhotoList remaining;
                    // A photo that went with its waypoint is no longer found by its identifier.
                    // With identifiers 7 and 9, where 7 belonged to a deleted waypoint, only 9 is
                    // left to delete.
                    for (int64_t nPhotoId : photoIds)
                        if (CPhoto* pPhoto = PhotoGetById(nPhotoId))
                            remaining.AddTail(pPhoto);
                    // Cleared without following its pointers, some of which may refer to freed
                    // photos.
                    pPhotos->RemoveAll();
                    if (!remaining.IsEmpty())
                        PhotoDeleteList(&remaining, nToken);
                }
                if (!IsEmptyList(pGeocaches)) {
                    // The early marks have served the cascade. GeocacheDeleteList sets them again,
                    // each after its deletion record has been made.
                    for (POSITION pos = pGeocaches->GetHeadPosition(); pos != nullptr;)
                        pGeocaches->GetNext(pos)->SetMarked(false);
                    if (!GeocacheDeleteList(pGeocaches, nToken, strError))
                        bSuccess = false;
                }
            },
            InternalErrors::Rethrow);
    }
    if (!bSuccess)
        ReportCommandError(nCommandId, strError, CString());
    return TRUE;
}

// Builds the list of counts shown in the question, such as "2 track points, 1 shape point". The
// text stays empty when there is nothing to delete.
void CTerraDoc::GetDeleteDescription(CString& strText, CWaypointList* pWaypoints, CRouteList* pRoutes,
                                     CTrackList* pTracks, CShapeList* pShapes, CNoteList* pNotes, CPhotoList* pPhotos,
                                     CGeocacheList* pGeocaches, CTrackList* pSelectedTrackPoints,
                                     CShapeList* pSelectedShapePoints)
{
    strText.Empty();
    if (!IsEmptyList(pWaypoints)) {
        // Waypoints used by routes are counted apart, because deleting them also changes or
        // removes those routes. Of 5 waypoints with 2 on routes, 3 go under the first pair of
        // strings and 2 under the second.
        INT_PTR nRouteWaypoints = 0;
        for (POSITION pos = pWaypoints->GetHeadPosition(); pos != nullptr;)
            if (!pWaypoints->GetNext(pos)->GetRouteReferences().empty())
                ++nRouteWaypoints;
        AppendCount(strText, pWaypoints->GetCount() - nRouteWaypoints, 2079, 2080);
        AppendCount(strText, nRouteWaypoints, 2556, 2557);
    }
    if (pRoutes != nullptr)
        AppendCount(strText, pRoutes->GetCount(), 2071, 2072);
    if (pTracks != nullptr)
        AppendCount(strText, pTracks->GetCount(), 2077, 2078);
    if (pShapes != nullptr)
        AppendCount(strText, pShapes->GetCount(), 2073, 2074);
    // Passing the whole tracks keeps their points out of this count.
    AppendPointCount(strText, CountSelectedPointsOf(pSelectedTrackPoints, pTracks), _T("track point"),
                     _T("track points"));
    AppendPointCount(strText, CountSelectedPointsOf(pSelectedShapePoints, pShapes), _T("shape point"),
                     _T("shape points"));
    if (pNotes != nullptr)
        AppendCount(strText, pNotes->GetCount(), 2067, 2068);
    if (pPhotos != nullptr)
        AppendCount(strText, pPhotos->GetCount(), 2087, 2089);
    if (pGeocaches != nullptr)
        AppendCount(strText, pGeocaches->GetCount(), 2715, 2716);
    // Removes the separator after the last entry; an empty text has none to remove.
    if (!strText.IsEmpty())
        strText.Truncate(strText.GetLength() - 2);
}

BOOL CTerraDoc::ConfirmDelete(const CString& strDescription)
{
    // With nothing to delete no question is shown, and the command ends as if it had been
    // declined.
    if (strDescription.IsEmpty())
        return FALSE;
    CString strQuestion;
    AfxFormatString1(strQuestion, 1206, strDescription);
    CString strHelp;
    CStringUtils::Format(strHelp, _T("cmd-delete.asp?reason=%s"), strDescription);
    CDlgGenericQuestion dlg(SIID_DELETE, 1168, strQuestion, 2618, 1104, strHelp, nullptr);
    CSolvantricApp* pApp = GetDocumentApp();
    // The application object shows the dialog when there is one; otherwise the dialog runs
    // directly. Both ways only IDOK counts as consent.
    const INT_PTR nResult = pApp != nullptr ? pApp->DoServiceDialog(dlg) : dlg.DoModal();
    return nResult == IDOK;
}

// Records and marks the waypoints, then deletes their photos, then the routes left without a
// surviving stop, and frees the waypoints last. The order keeps the waypoints alive while photos
// and legs still refer to them. Routes from pCallerRoutes that lose a stop are deleted here and
// removed from that list.
BOOL CTerraDoc::WaypointDeleteList(CWaypointList* pWaypoints, CRouteList* pCallerRoutes, int nToken, CString& strError)
{
    if (pWaypoints == nullptr)
        return TRUE;
    // bOk covers exceptions caught around the whole body, bResult a failure returned by the route
    // delete; both must hold for success.
    bool bOk = true;
    bool bResult = true;
    RunFormattingExceptions(
        bOk, strError, __FILE__, __LINE__,
        [&] {
            CPhotoList photos;
            for (POSITION pos = pWaypoints->GetHeadPosition(); pos != nullptr;) {
                CWaypoint* pWaypoint = pWaypoints->GetNext(pos);
                // A waypoint added by this same command gets no deletion record, and so there is
                // no stored copy to adjust further down.
                const bool bForgotten =
                    m_pUndoState != nullptr && ForgetAddition(m_pUndoState->m_listAddedWaypoints,
                                                              m_pUndoState->m_listAddedWaypointGUIDs, pWaypoint);
                if (!bForgotten)
                    UndoPointDeleteWaypoint(__LINE__, pWaypoint, nToken);
                // Set after the record is made. From here on IsLeaving is true for the waypoint.
                pWaypoint->SetMarked(true);
                if (!pWaypoint->GetRouteReferences().empty()) {
                    if (m_pUndoState == nullptr)
                        ReportAssertion(0, 0, __FILE__, __LINE__);
                    // Undo relinks the restored routes' legs, which gives the references back.
                    CWaypoint* pCopy = bForgotten ? nullptr : m_pUndoState->m_listDeletedWaypointCopies.GetTail();
                    const std::vector<int64_t> references = pWaypoint->GetRouteReferences();
                    for (int64_t nRouteId : references)
                        if (CRoute* pRoute = RouteGetById(nRouteId)) {
                            // At this stage the mark on a route means that it lost a stop and must
                            // be looked at, not that it will be deleted. The pass over the routes
                            // below decides and clears it.
                            pRoute->SetMarked(true);
                            if (pCopy != nullptr)
                                pCopy->RemoveRouteReference(pRoute, this, 0);
                        }
                }
                for (int64_t nPhotoId : pWaypoint->GetPhotoReferences()) {
                    CPhoto* pPhoto = PhotoGetById(nPhotoId);
                    // The mark keeps a photo that several of the waypoints refer to from being
                    // listed twice.
                    if (pPhoto != nullptr && !pPhoto->IsMarked()) {
                        pPhoto->SetMarked(true);
                        photos.AddTail(pPhoto);
                    }
                }
            }
            pWaypoints->RemoveAll();

            if (!photos.IsEmpty()) {
                // These marks only prevented duplicates; PhotoDeleteList sets its own after
                // recording each photo.
                for (POSITION pos = photos.GetHeadPosition(); pos != nullptr;)
                    photos.GetNext(pos)->SetMarked(false);
                // Runs while the waypoints are marked and still in the document, so
                // PhotoDeleteList leaves their photo references alone.
                PhotoDeleteList(&photos, nToken);
            }

            CRouteList routes;
            for (POSITION pos = m_pRouteList->GetHeadPosition(); pos != nullptr;) {
                CRoute* pRoute = m_pRouteList->GetNext(pos);
                if (!pRoute->IsMarked())
                    continue;
                // A route goes when each of its stops is marked. For stops A, B and C, deleting
                // all three removes the route, while deleting only B keeps it with A and C. A leg
                // without a waypoint counts as a stop that stays.
                bool bGone = true;
                for (int i = 0; i < pRoute->GetLegCount() && bGone; ++i) {
                    CWaypoint* pStop = pRoute->GetLeg(i)->GetWaypoint();
                    bGone = pStop != nullptr && pStop->IsMarked();
                }
                // Cleared for every route examined, because RouteDeleteList treats marked routes
                // in the document as the ones to free.
                pRoute->SetMarked(false);
                POSITION posCaller = pCallerRoutes != nullptr ? pCallerRoutes->Find(pRoute) : nullptr;
                if (bGone || posCaller != nullptr) {
                    routes.AddTail(pRoute);
                    // Taken off the caller's list, since the route is freed below and must not be
                    // deleted a second time.
                    if (posCaller != nullptr)
                        pCallerRoutes->RemoveAt(posCaller);
                } else if (pRoute->GetUndoMark() == 0) {
                    // The surviving route is recorded while its legs are still complete;
                    // RemoveFromRoutes shortens it later.
                    UndoPointModifyRoute(__LINE__, pRoute, nToken);
                }
            }
            // The routes go before the waypoints so that their legs can be unlinked from stops
            // that still exist.
            if (!routes.IsEmpty() && !RouteDeleteList(&routes, nToken, strError))
                bResult = false;

            // The filtered rows of marked waypoints are dropped before the objects behind them are
            // freed.
            const BOOL bRowsGone = WaypointCompactFilteredArray(kMarked);
            for (POSITION pos = m_pWaypointList->GetHeadPosition(); pos != nullptr;) {
                // GetNext moves pos on, so the current position is saved for RemoveAt. Removing
                // that node leaves pos valid.
                POSITION posCurrent = pos;
                CWaypoint* pWaypoint = m_pWaypointList->GetNext(pos);
                if (!pWaypoint->IsMarked())
                    continue;
                // References that are left at this point belong to routes that survive; they must
                // let go of the waypoint before it is freed.
                if (!pWaypoint->GetRouteReferences().empty())
                    pWaypoint->RemoveFromRoutes(this, nToken);
                // By now each waypoint should be either recorded as deleted or added by this
                // command, so a mark of 0 shows a missing undo record.
                if (pWaypoint->GetUndoMark() == 0)
                    ReportAssertion(0, 0, __FILE__, __LINE__);
                // The change is announced while the object still exists and is in the list.
                WaypointsChanged(pWaypoint, nToken);
                m_pWaypointList->RemoveAt(posCurrent);
                delete pWaypoint;
            }
            // The views are told only after the loop, when the list and the rows agree again.
            if (bRowsGone)
                UpdateViews(HINT_WAYPOINT_ROWS);
        },
        InternalErrors::Rethrow);
    return bOk && bResult ? TRUE : FALSE;
}

// Works in two passes: the first records and marks each route, the second takes the marked ones
// out of the document, unlinks their legs and frees them. The passed list is emptied in between. A
// null list counts as success.
BOOL CTerraDoc::RouteDeleteList(CRouteList* pRoutes, int nToken, CString& strError)
{
    if (pRoutes == nullptr)
        return TRUE;
    bool bOk = true;
    RunFormattingExceptions(
        bOk, strError, __FILE__, __LINE__,
        [&] {
            for (POSITION pos = pRoutes->GetHeadPosition(); pos != nullptr;) {
                CRoute* pRoute = pRoutes->GetNext(pos);
                // A route added in this same command is only forgotten, as tracks are.
                if (m_pUndoState == nullptr ||
                    !ForgetAddition(m_pUndoState->m_listAddedRoutes, m_pUndoState->m_listAddedRouteGUIDs, pRoute))
                    UndoPointDeleteRoute(__LINE__, pRoute, nToken);
                // The stops of the route lose a reference to it, so each surviving stop without a
                // record gets one before that happens. Stops on their way out are skipped because
                // their own deletion record covers them.
                for (int i = 0; i < pRoute->GetLegCount(); ++i) {
                    CWaypoint* pStop = pRoute->GetLeg(i)->GetWaypoint();
                    if (pStop == nullptr || pStop->GetUndoMark() != 0 || IsLeaving(pStop))
                        continue;
                    // A token that differs from the open command is reported, but the delete
                    // carries on.
                    if (nToken != m_nOpenCommand)
                        ReportUndoRecordError(__LINE__, __LINE__, 0, m_nOpenCommand, nToken);
                    pStop->UndoPointModify(this, nToken);
                }
                // Marks must not be left on routes from earlier steps, because the second pass
                // frees each marked route in the document, whether or not it was in the passed
                // list.
                pRoute->SetMarked(true);
            }
            pRoutes->RemoveAll();
            const BOOL bRowsGone = RouteCompactFilteredArray(kMarked);
            for (POSITION pos = m_pRouteList->GetHeadPosition(); pos != nullptr;) {
                POSITION posCurrent = pos;
                CRoute* pRoute = m_pRouteList->GetNext(pos);
                if (!pRoute->IsMarked())
                    continue;
                m_pRouteList->RemoveAt(posCurrent);
                if (pRoute->GetUndoMark() == 0)
                    LogUndoError(0, 0, __FILE__, __LINE__);
                // Announced before the legs are unlinked, so the route still has its stops at this
                // moment.
                RoutesChanged(pRoute, nToken);
                // A geocache that this command deletes later is still unrecorded: it loses the
                // reference without a change notice, its deletion record comes last.
                for (int i = 0; i < pRoute->GetLegCount(); ++i) {
                    CLeg* pLeg = pRoute->GetLeg(i);
                    CWaypoint* pStop = pLeg->GetWaypoint();
                    // The leg is detached from its stop before the route is freed, so the stop
                    // does not keep a reference to a route that no longer exists.
                    pLeg->Unlink(this, pStop != nullptr && pStop->GetUndoMark() == 0 ? 0 : nToken);
                }
                delete pRoute;
            }
            if (bRowsGone)
                UpdateViews(HINT_ROUTE_ROWS);
        },
        InternalErrors::Rethrow);
    return bOk ? TRUE : FALSE;
}

// The result tells whether filtered rows went away, not whether the delete succeeded. A caller
// that passes FALSE for bSendHint must refresh the views itself when the result is TRUE.
BOOL CTerraDoc::TrackDeleteList(CTrackList* pTracks, int nToken, BOOL bSendHint)
{
    if (pTracks == nullptr)
        return FALSE;
    for (POSITION pos = pTracks->GetHeadPosition(); pos != nullptr;) {
        CTrack* pTrack = pTracks->GetNext(pos);
        // The deletion record is skipped only if the track was added by the command now open.
        if (m_pUndoState == nullptr ||
            !ForgetAddition(m_pUndoState->m_listAddedTracks, m_pUndoState->m_listAddedTrackGUIDs, pTrack))
            UndoPointDeleteTrack(__LINE__, pTrack, nToken);
        pTrack->SetMarked(true);
    }
    // Emptied before the objects are freed, so the caller is not left with dangling pointers.
    pTracks->RemoveAll();
    const BOOL bRowsGone = TrackCompactFilteredArray(kMarked);
    for (POSITION pos = m_pTrackList->GetHeadPosition(); pos != nullptr;) {
        POSITION posCurrent = pos;
        CTrack* pTrack = m_pTrackList->GetNext(pos);
        if (!pTrack->IsMarked())
            continue;
        TracksChanged(pTrack, nToken);
        m_pTrackList->RemoveAt(posCurrent);
        delete pTrack;
    }
    if (bRowsGone && bSendHint)
        UpdateViews(HINT_TRACK_ROWS);
    return bRowsGone;
}

BOOL CTerraDoc::ShapeDeleteList(CShapeList* pShapes, int nToken, BOOL bSendHint)
{
    if (pShapes == nullptr)
        return FALSE;
    // Sets how many shapes pass between two progress updates. Fewer than 50 shapes give 1, which
    // switches progress off; 200 shapes give 200 / 50 + 1 = 5, so every fifth one is reported.
    const int nStep = static_cast<int>(pShapes->GetCount()) / 50 + 1;
    const CString strProgress = _T("Deleting Shapes...");
    int k = 0;
    for (POSITION pos = pShapes->GetHeadPosition(); pos != nullptr;) {
        CShape* pShape = pShapes->GetNext(pos);
        if (m_pUndoState == nullptr ||
            !ForgetAddition(m_pUndoState->m_listAddedShapes, m_pUndoState->m_listAddedShapeGUIDs, pShape))
            UndoPointDeleteShape(__LINE__, pShape, nToken);
        pShape->SetMarked(true);
        ++k;
        // The recording pass covers the lower half of the scale: with 200 shapes and a step of 5
        // it runs from 1 to 40. The added 1 in the step keeps it below 50.
        if (nStep >= 2 && k % nStep == 0)
            ShowCommandProgress(nToken, k / nStep, strProgress);
    }
    pShapes->RemoveAll();
    const BOOL bRowsGone = ShapeCompactFilteredArray(kMarked);
    // Counting starts again for the freeing pass, which reports in the upper half.
    k = 0;
    for (POSITION pos = m_pShapeList->GetHeadPosition(); pos != nullptr;) {
        POSITION posCurrent = pos;
        CShape* pShape = m_pShapeList->GetNext(pos);
        if (!pShape->IsMarked())
            continue;
        ShapesChanged(pShape, nToken);
        m_pShapeList->RemoveAt(posCurrent);
        delete pShape;
        ++k;
        // The offset of 50 continues the scale: with 200 shapes this pass runs from 51 to 90.
        if (nStep >= 2 && k % nStep == 0)
            ShowCommandProgress(nToken, k / nStep + 50, strProgress);
    }
    if (bRowsGone && bSendHint)
        UpdateViews(HINT_SHAPE_ROWS);
    return bRowsGone;
}

// Follows the same pattern as the track delete, except that each note gets a deletion record and
// the row hint is sent whenever rows went away.
BOOL CTerraDoc::NoteDeleteList(CNoteList* pNotes, int nToken)
{
    if (pNotes == nullptr)
        return FALSE;
    for (POSITION pos = pNotes->GetHeadPosition(); pos != nullptr;) {
        CNote* pNote = pNotes->GetNext(pos);
        UndoPointDeleteNote(__LINE__, pNote, nToken);
        pNote->SetMarked(true);
    }
    pNotes->RemoveAll();
    const BOOL bRowsGone = NoteCompactFilteredArray(kMarked);
    for (POSITION pos = m_pNoteList->GetHeadPosition(); pos != nullptr;) {
        POSITION posCurrent = pos;
        CNote* pNote = m_pNoteList->GetNext(pos);
        if (!pNote->IsMarked())
            continue;
        NotesChanged(pNote, nToken);
        m_pNoteList->RemoveAt(posCurrent);
        delete pNote;
    }
    if (bRowsGone)
        UpdateViews(HINT_NOTE_ROWS);
    return bRowsGone;
}

// Besides removing the photos, this detaches them from the waypoints or geocaches that stay.
// Owners that are leaving must already be marked when it is called.
BOOL CTerraDoc::PhotoDeleteList(CPhotoList* pPhotos, int nToken)
{
    if (pPhotos == nullptr)
        return FALSE;
    for (POSITION pos = pPhotos->GetHeadPosition(); pos != nullptr;) {
        CPhoto* pPhoto = pPhotos->GetNext(pos);
        UndoPointDeletePhoto(__LINE__, pPhoto, nToken);
        pPhoto->SetMarked(true);
    }
    pPhotos->RemoveAll();
    const BOOL bRowsGone = PhotoCompactFilteredArray(kMarked);
    for (POSITION pos = m_pPhotoList->GetHeadPosition(); pos != nullptr;) {
        POSITION posCurrent = pos;
        CPhoto* pPhoto = m_pPhotoList->GetNext(pos);
        if (!pPhoto->IsMarked())
            continue;
        // A waypoint or geocache that this command deletes keeps the link in its record, so
        // that Undo links both sides again.
        CWaypoint* pWaypoint = pPhoto->GetWaypointId() != 0 ? WaypointGetById(pPhoto->GetWaypointId()) : nullptr;
        if (pWaypoint != nullptr && !IsLeaving(pWaypoint)) {
            // The owner is about to lose a reference, so its state is recorded first unless this
            // command has already done so.
            if (pWaypoint->GetUndoMark() == 0) {
                if (nToken != m_nOpenCommand)
                    ReportUndoRecordError(__LINE__, __LINE__, 0, m_nOpenCommand, nToken);
                pWaypoint->UndoPointModify(this, nToken);
            }
            // Removed before the photo is freed, so the surviving owner keeps no reference to it.
            pWaypoint->RemovePhotoReference(pPhoto, this, nToken);
        }
        PhotosChanged(pPhoto, nToken);
        m_pPhotoList->RemoveAt(posCurrent);
        delete pPhoto;
    }
    if (bRowsGone)
        UpdateViews(HINT_PHOTO_ROWS);
    return bRowsGone;
}

// Handles geocaches as WaypointDeleteList handles waypoints, routes included, and removes their
// logs and travel bugs as well. A null list counts as success; FALSE reports a failed route
// delete.
BOOL CTerraDoc::GeocacheDeleteList(CGeocacheList* pGeocaches, int nToken, CString& strError)
{
    if (pGeocaches == nullptr)
        return TRUE;
    BOOL bResult = TRUE;
    for (POSITION pos = pGeocaches->GetHeadPosition(); pos != nullptr;) {
        CGeocache* pGeocache = pGeocaches->GetNext(pos);
        UndoPointDeleteGeocache(__LINE__, pGeocache, nToken);
        // Flagged after the deletion record is made. The compact and remove calls further down
        // then clear out the flagged logs and travel bugs.
        pGeocache->SetLogsDeleted(true);
        pGeocache->SetTravelBugsDeleted(true);
        pGeocache->SetMarked(true);
        if (!pGeocache->GetRouteReferences().empty()) {
            if (m_pUndoState == nullptr)
                ReportAssertion(0, 0, __FILE__, __LINE__);
            // The tail is the copy stored by the record made a few lines above, so no other
            // geocache may be recorded in between.
            CGeocache* pCopy = m_pUndoState->m_listDeletedGeocacheCopies.GetTail();
            const std::vector<int64_t> references = pGeocache->GetRouteReferences();
            for (int64_t nRouteId : references)
                if (CRoute* pRoute = RouteGetById(nRouteId)) {
                    // Only a note that the route must be examined; the loop below decides its fate
                    // and clears the mark.
                    pRoute->SetMarked(true);
                    pCopy->RemoveRouteReference(pRoute, this, 0);
                }
        }
    }
    pGeocaches->RemoveAll();

    CRouteList routes;
    for (POSITION pos = m_pRouteList->GetHeadPosition(); pos != nullptr;) {
        CRoute* pRoute = m_pRouteList->GetNext(pos);
        if (!pRoute->IsMarked())
            continue;
        // Same rule as for waypoints: one unmarked stop, or a leg without a waypoint, keeps the
        // route.
        bool bGone = true;
        for (int i = 0; i < pRoute->GetLegCount() && bGone; ++i) {
            CWaypoint* pStop = pRoute->GetLeg(i)->GetWaypoint();
            bGone = pStop != nullptr && pStop->IsMarked();
        }
        pRoute->SetMarked(false);
        if (bGone)
            routes.AddTail(pRoute);
        else if (pRoute->GetUndoMark() == 0)
            UndoPointModifyRoute(__LINE__, pRoute, nToken);
    }
    // Called without an emptiness check, as an empty list passes through without deleting
    // anything. It has to run before the geocaches are freed, because legs still point to them.
    if (!RouteDeleteList(&routes, nToken, strError))
        bResult = FALSE;

    const BOOL bRowsGone = GeocacheCompactFilteredArray(kMarked);
    // For logs and travel bugs alike, the rows are compacted first and the objects removed next,
    // while the geocaches still exist.
    GeocacheLogCompactFilteredArray();
    GeocacheLogRemoveDeleted();
    TravelBugCompactFilteredArray();
    TravelBugRemoveDeleted();
    for (POSITION pos = m_pGeocacheList->GetHeadPosition(); pos != nullptr;) {
        POSITION posCurrent = pos;
        CGeocache* pGeocache = m_pGeocacheList->GetNext(pos);
        if (!pGeocache->IsMarked())
            continue;
        // Only surviving routes can still refer to the geocache here; they drop it before it is
        // freed.
        if (!pGeocache->GetRouteReferences().empty())
            pGeocache->RemoveFromRoutes(this, nToken);
        GeocachesChanged(pGeocache, nToken);
        m_pGeocacheList->RemoveAt(posCurrent);
        delete pGeocache;
    }
    if (bRowsGone) {
        UpdateViews(HINT_GEOCACHE_ROWS);
        UpdateViews(HINT_GEOCACHE_LOG_ROWS);
        UpdateViews(HINT_TRAVEL_BUG_ROWS);
    }
    return bResult;
}

// Frees the geocaches and empties the list, but the list object stays with the caller. No undo
// record is made and the document's own lists are not touched, so it does not suit geocaches that
// the document still holds.
void CTerraDoc::DeleteGeocacheList(CGeocacheList* pGeocaches)
{
    if (pGeocaches == nullptr)
        return;
    while (!pGeocaches->IsEmpty())
        delete pGeocaches->RemoveHead();
}
