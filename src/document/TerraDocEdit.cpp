// The Edit command of the lists and the map, the waypoint list's quick edit of one column,
// the File Information command, and the boxes of the document and of the newest command's
// additions.
#include "document/TerraDoc.h"

#include "document/TerraDocPrivate.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "lists/EditDialogs.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"

namespace {
// Runs the edit commands and measures boxes of objects. EditObjects opens one transaction, picks
// the first kind with entries and passes the transaction's token to that kind's edit list. Each
// edit list records an undo point before an object's Edit and stops at the first one that is
// refused; routes and tracks with a filled style are closed afterwards, and a failed close comes
// back as text. The two box functions share the application's GetBounds: one passes the document's
// own lists, the other temporary lists of what the undo state records as added.
constexpr int kCommandQuickEditWaypoint = 5549;
// The column whose text is also looked up as a waypoint style, so that writing it can change the
// symbol too.
constexpr int kColumnType = 1;
constexpr INT_PTR kMaxEditedPhotos = 2;

// A null list counts as empty, so a caller may pass null for a kind that is not selected.
template <class TList>
bool HasEntries(const TList* pList)
{
    return pList != nullptr && !pList->IsEmpty();
}

// The list without the entries of objects that the command added and then deleted again.
template <class TObject>
void CopyLiveEntries(const CTypedPtrList<CPtrList, TObject*>& list, CTypedPtrList<CPtrList, TObject*>& live)
{
    // Such entries are null pointers: A, null, B gives A, B. Only pointers are copied, so both
    // lists refer to the same objects and the copy must not outlive them.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        if (TObject* pObject = list.GetNext(pos))
            live.AddTail(pObject);
}

CSolvantricApp* RequireApp()
{
    CSolvantricApp* pApp = GetDocumentApp();
    if (pApp == nullptr)
        ReportPointerAssertion(pApp, nullptr, __FILE__, __LINE__);
    return pApp;
}
} // namespace

// Edits one kind only. The order of the tests below decides when several lists have entries: two
// routes and a track passed together open just the routes. The result tells whether an edit was
// confirmed, not whether the command succeeded; an exception or a failed close is shown through
// ReportCommandError and leaves it as it was.
BOOL CTerraDoc::EditObjects(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList*,
                            CNoteList*, CPhotoList* pPhotos, CGeocacheList* pGeocaches, int nCommandId)
{
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->GetMessageLog().AddLastCommandHelp(_T("The Edit command"), _T("cmd-edit.asp"));
    bool bOk = true;
    CString strError;
    CString strCloseError;
    BOOL bResult = TRUE;
    try {
        // Lives inside the try block, so that it is destroyed on normal exit and on unwinding
        // alike, before a handler or the error report below runs. Its token ties the undo points
        // and the changes to this one command.
        CCommandTransaction transaction(this, nCommandId, true);
        const int nToken = transaction.GetToken();
        if (HasEntries(pGeocaches))
            bResult = GeocacheEditList(pGeocaches, nToken);
        else if (HasEntries(pWaypoints))
            bResult = WaypointEditList(pWaypoints, nToken);
        else if (HasEntries(pRoutes))
            bResult = RouteEditList(pRoutes, nToken, strCloseError);
        else if (HasEntries(pTracks))
            bResult = TrackEditList(pTracks, nToken, strCloseError);
        else if (HasEntries(pPhotos))
            bResult = PhotoEditList(pPhotos, nToken);
    } catch (const _com_error& e) {
        // A _com_error is not a CException and is thrown by value, so the handler below would not
        // catch it.
        FormatComExceptionText(e, bOk, strError, __FILE__, __LINE__);
    } catch (CException* e) {
        FormatExceptionText(e, bOk, strError, __FILE__, __LINE__);
        // MFC exceptions are caught by pointer and have to be released with Delete, after their
        // text has been read.
        e->Delete();
    }
    // A route or track that could not be closed keeps its edits in the command; the user
    // learns that it stayed open.
    if (bOk && !strCloseError.IsEmpty()) {
        // Clearing the flag sends the text through ReportCommandError and keeps the command out of
        // the usage count, although the edits stand.
        bOk = false;
        strError = strCloseError;
    }
    if (bOk)
        IncrementUsageCounter(_T("Edit"));
    else
        ReportCommandError(nCommandId, strError, CString());
    return bResult;
}

// TRUE once one waypoint was confirmed, even if a later one is refused: confirming the first of
// three and cancelling the second returns TRUE, and the third is not opened.
BOOL CTerraDoc::WaypointEditList(CWaypointList* pWaypoints, int nToken)
{
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->GetMessageLog().AddLastCommandHelp(_T("Editing Waypoints"), _T("cmd-edit-waypoint.asp"));
    BOOL bConfirmed = FALSE;
    for (POSITION pos = pWaypoints->GetHeadPosition(); pos != nullptr;) {
        CWaypoint* pWaypoint = pWaypoints->GetNext(pos);
        // Has to come before Edit, while the waypoint still has its old values. It is recorded
        // even when Edit is then refused.
        UndoPointModifyWaypoint(__LINE__, pWaypoint, nToken);
        if (!pWaypoint->Edit(this, nToken, false))
            break;
        bConfirmed = TRUE;
    }
    return bConfirmed;
}

// A failed close neither ends the loop nor changes the result. strError holds one text, so a later
// failure replaces an earlier one.
BOOL CTerraDoc::RouteEditList(CRouteList* pRoutes, int nToken, CString& strError)
{
    BOOL bConfirmed = FALSE;
    for (POSITION pos = pRoutes->GetHeadPosition(); pos != nullptr;) {
        CRoute* pRoute = pRoutes->GetNext(pos);
        UndoPointModifyRoute(__LINE__, pRoute, nToken);
        if (!pRoute->Edit(this, nToken))
            break;
        bConfirmed = TRUE;
        // Looked up after Edit, which may have given the route another style. A non-zero fill
        // pattern calls for a closed outline; with no leg or a single one there is nothing to
        // close.
        const CRouteStyle* pStyle = pRoute->FindStyle(this);
        if (pStyle != nullptr && pStyle->GetFillPattern() != 0 && pRoute->GetLegCount() > 1) {
            CString strCloseError;
            if (!pRoute->Close(this, nToken, strCloseError))
                strError = strCloseError;
        }
    }
    return bConfirmed;
}

BOOL CTerraDoc::TrackEditList(CTrackList* pTracks, int nToken, CString& strError)
{
    BOOL bConfirmed = FALSE;
    for (POSITION pos = pTracks->GetHeadPosition(); pos != nullptr;) {
        CTrack* pTrack = pTracks->GetNext(pos);
        UndoPointModifyTrack(__LINE__, pTrack, nToken);
        if (!pTrack->Edit(this, nToken))
            break;
        bConfirmed = TRUE;
        const CTrackStyle* pStyle = pTrack->FindStyle(this);
        if (pStyle != nullptr && pStyle->GetFillPattern() != 0 && pTrack->GetPointCount() > 1) {
            // A fresh string for each track, so that the empty test below sees this track's
            // message and not one left by an earlier track.
            CString strCloseError;
            // EditObjects recognises a failed close by its text being non-empty. A close that
            // fails without a message therefore gets a fixed one, or the failure would pass
            // unreported.
            if (!pTrack->Close(this, nToken, strCloseError))
                strError =
                    strCloseError.IsEmpty() ? CString(_T("An error occurred while closing the track.")) : strCloseError;
        }
    }
    return bConfirmed;
}

// FALSE means that the list was empty or that its very first cache was refused; a refusal further
// on still returns TRUE.
BOOL CTerraDoc::GeocacheEditList(CGeocacheList* pGeocaches, int nToken)
{
    BOOL bConfirmed = FALSE;
    for (POSITION pos = pGeocaches->GetHeadPosition(); pos != nullptr;) {
        CGeocache* pGeocache = pGeocaches->GetNext(pos);
        UndoPointModifyGeocache(__LINE__, pGeocache, nToken);
        if (!pGeocache->Edit(this, nToken))
            break;
        bConfirmed = TRUE;
    }
    return bConfirmed;
}

// Unlike the other edit lists, the result does not tell whether an edit was confirmed.
BOOL CTerraDoc::PhotoEditList(CPhotoList* pPhotos, int nToken)
{
    // One or two photos are opened in turn. With three or more the function returns before it
    // records an undo point or opens anything.
    if (pPhotos->GetCount() > kMaxEditedPhotos)
        return TRUE;
    for (POSITION pos = pPhotos->GetHeadPosition(); pos != nullptr;) {
        CPhoto* pPhoto = pPhotos->GetNext(pos);
        UndoPointModifyPhoto(__LINE__, pPhoto, nToken);
        if (!pPhoto->Edit(this, nToken))
            break;
    }
    return TRUE;
}

// Writes one column of the listed waypoints under a single command. With bFillDefaults, strText is
// ignored and a waypoint whose stored text is empty receives the text shown for it; otherwise
// strText goes to all of them. The result says that the list had an entry, not that a value
// changed.
BOOL CTerraDoc::WaypointQuickEditColumn(CWaypointList* pWaypoints, int nColumn, const CString& strText,
                                        BOOL bFillDefaults)
{
    BOOL bAny = FALSE;
    CCommandTransaction transaction(this, kCommandQuickEditWaypoint, true);
    const int nToken = transaction.GetToken();
    double dActiveLatitude = 0;
    double dActiveLongitude = 0;
    // Fetched once before the loop, so that texts depending on the active point are worked out
    // from the same position for the whole list.
    GetActivePoint(dActiveLatitude, dActiveLongitude);
    for (POSITION pos = pWaypoints != nullptr ? pWaypoints->GetHeadPosition() : nullptr; pos != nullptr;) {
        CWaypoint* pWaypoint = pWaypoints->GetNext(pos);
        if (bFillDefaults) {
            if (nColumn == COLUMN_NONE)
                ReportAssertion(nColumn, COLUMN_NONE, __FILE__, __LINE__);
            CString strStored;
            // The raw text tells a stored value from one that is merely displayed. If it is empty
            // while the column shows "Camp", "Camp" is written; a waypoint with a raw text keeps
            // it.
            pWaypoint->GetRawStr(this, nColumn, strStored, dActiveLatitude, dActiveLongitude, true);
            if (strStored.IsEmpty()) {
                // Recorded only once the column has proved empty, so waypoints that are left alone
                // add nothing to the undo state.
                UndoPointModifyWaypoint(__LINE__, pWaypoint, nToken);
                CString strShown;
                pWaypoint->GetStr(this, nColumn, strShown, dActiveLatitude, dActiveLongitude, true);
                pWaypoint->SetStr(this, nToken, nColumn, strShown);
            }
        } else {
            UndoPointModifyWaypoint(__LINE__, pWaypoint, nToken);
            pWaypoint->SetStr(this, nToken, nColumn, strText);
            // A type that matches a style also takes over that style's symbol; without a match the
            // symbol stays. The undo point above covers both changes.
            if (nColumn == kColumnType)
                if (const CWaypointStyle* pStyle = GetWaypointStyle(strText, TRUE))
                    pWaypoint->SetSymbolIndex(this, nToken, pStyle->GetSymbolIndex());
        }
        bAny = TRUE;
    }
    return bAny;
}

void CTerraDoc::OnEditFileInfo()
{
    // The dialog receives a pointer to m_fileInfo, and nothing is copied back here, whatever
    // DoModal returns.
    CDlgEditFileInfo dialog(&m_fileInfo, this);
    dialog.DoModal();
}

BOOL CTerraDoc::GetBounds(double& dMinLat, double& dMinLon, double& dMaxLat, double& dMaxLon, BOOL& bAnyObject,
                          BOOL& bHasExtent, CString& strError)
{
    // The application's GetBounds takes pointers to bool, while this interface uses BOOL, which is
    // an int, so the flags pass through locals.
    bool bSeen = false;
    bool bExtent = false;
    const bool bResult = RequireApp()->GetBounds(m_pWaypointList, m_pRouteList, m_pTrackList, m_pShapeList, m_pNoteList,
                                                 m_pPhotoList, m_pGeocacheList, nullptr, nullptr, dMinLat, dMinLon,
                                                 dMaxLat, dMaxLon, &bSeen, &bExtent, strError);
    bAnyObject = bSeen ? TRUE : FALSE;
    bHasExtent = bExtent ? TRUE : FALSE;
    return bResult ? TRUE : FALSE;
}

BOOL CTerraDoc::GetLastCommandBounds(double& dMinLat, double& dMinLon, double& dMaxLat, double& dMaxLon,
                                     BOOL& bAnyObject, BOOL& bHasExtent, CString& strError)
{
    if (m_pUndoState == nullptr) {
        // No command to measure is a success with both flags FALSE. The four limits stay
        // untouched, so a caller must look at bAnyObject before it uses the box.
        bAnyObject = FALSE;
        bHasExtent = FALSE;
        return TRUE;
    }
    const CUndoState& state = *m_pUndoState;
    // These lists hold pointers only; destroying them at the end leaves the objects alone.
    CWaypointList waypoints;
    CRouteList routes;
    CTrackList tracks;
    CShapeList shapes;
    CNoteList notes;
    CPhotoList photos;
    CGeocacheList geocaches;
    CopyLiveEntries(state.m_listAddedWaypoints, waypoints);
    CopyLiveEntries(state.m_listAddedRoutes, routes);
    CopyLiveEntries(state.m_listAddedTracks, tracks);
    CopyLiveEntries(state.m_listAddedShapes, shapes);
    CopyLiveEntries(state.m_listAddedNotes, notes);
    CopyLiveEntries(state.m_listAddedPhotos, photos);
    CopyLiveEntries(state.m_listAddedGeocaches, geocaches);
    bool bSeen = false;
    bool bExtent = false;
    const bool bResult =
        RequireApp()->GetBounds(&waypoints, &routes, &tracks, &shapes, &notes, &photos, &geocaches, nullptr, nullptr,
                                dMinLat, dMinLon, dMaxLat, dMaxLon, &bSeen, &bExtent, strError);
    bAnyObject = bSeen ? TRUE : FALSE;
    bHasExtent = bExtent ? TRUE : FALSE;
    return bResult ? TRUE : FALSE;
}
