// Change recording: full copies of objects before their first change and before their
// deletion, taken into the open command's undo state.

#include "document/TerraDoc.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <memory>

namespace {

// Saves the state of an object in the open command's undo state before the command changes or
// deletes it. A modify recorder lists the live object, its id and a copy side by side; a delete
// recorder lists a copy, and most of them also clear the live object's earlier entries. Each then
// sets the object's undo mark, by which a second record in the same command is noticed. Callers
// must pass the open command's token and record before their first change, since the copy holds
// whatever the object contains at that moment. m_nSize grows with the amount recorded: points,
// legs, or 1 for a simple object.
constexpr int8_t kMarkModified = 2;
constexpr int8_t kMarkDeleted = 4;
// Reported in the place of the undo mark when an object is marked, so the report can be told from
// one about mark 2 or 4.
constexpr int kStatusMarked = 999;

// Lists the waypoint id of each leg in leg order, repeats included; a route without legs gives an
// empty array. The caller owns the array.
CGuidArray* NewLegGuids(CRoute* pRoute)
{
    auto* pGuids = new CGuidArray();
    for (int i = 0; i < pRoute->GetLegCount(); ++i)
        pGuids->Add(pRoute->GetLeg(i)->GetWaypointId());
    return pGuids;
}

// Sets id and index explicitly after copying, so that the copy stands for the same object at the
// same place whatever the copy constructor does with them. The caller owns the copy until it is
// listed.
template <class TObject>
TObject* CopyWithIdentity(const TObject* pObject)
{
    auto* pCopy = new TObject(*pObject);
    pCopy->SetId(pObject->GetId());
    pCopy->SetIndex(pObject->GetIndex());
    return pCopy;
}

// An object recorded as added or changed and then deleted in one command is gone when the
// command ends: its entry among the live objects is cleared, so that the end of the command
// does not reach it (the copies and ids stay).
template <class TObject>
void ForgetDeletedLiveObject(CTypedPtrList<CPtrList, TObject*>& modified, TObject* pObject)
{
    for (POSITION pos = modified.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the position of the entry being tested is kept for SetAt.
        POSITION posCurrent = pos;
        // The entry is set to null and not removed, because the lists of ids and copies beside it
        // are matched by position. Whoever walks the live list must therefore expect null entries.
        // The loop runs on to the end and clears every entry of the object.
        if (modified.GetNext(pos) == pObject)
            modified.SetAt(posCurrent, nullptr);
    }
}

} // namespace

// The consistency checks every recorder makes: a second record of one object in one
// command, a foreign token and a marked object are reported, and recording goes on.
#define CHECK_RECORD(pObject, nToken, nCallerLine)                                                                     \
    do {                                                                                                               \
        if ((pObject)->GetUndoMark() != 0 || (nToken) != m_nOpenCommand)                                               \
            ReportUndoRecordError(__LINE__, nCallerLine, (pObject)->GetUndoMark(), m_nOpenCommand, nToken);            \
        if ((pObject)->IsMarked())                                                                                     \
            ReportUndoRecordError(__LINE__, nCallerLine, kStatusMarked, m_nOpenCommand, nToken);                       \
    } while (0)

// The pattern of the modify recorders: check, copy, list, count, then mark and stamp the live
// object.
void CTerraDoc::UndoPointModifyWaypoint(int nCallerLine, CWaypoint* pWaypoint, int nToken)
{
    if (pWaypoint == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // Reads the mark from the object, so the null test has to come first. The macro expands in
    // place: its __LINE__ names this recorder, while nCallerLine names the place that asked for
    // the record.
    CHECK_RECORD(pWaypoint, nToken, nCallerLine);
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // Entry n of the three lists belongs to one object, so they must be added to together and in
    // the same order.
    m_pUndoState->m_listModifiedWaypoints.AddTail(pWaypoint);
    m_pUndoState->m_listModifiedWaypointGUIDs.AddTail(pWaypoint->GetId());
    m_pUndoState->m_listModifiedWaypointCopies.AddTail(CopyWithIdentity(pWaypoint));
    m_pUndoState->m_nSize += 1;
    // Mark and time are set after the copy is made, so the copy keeps the state from before the
    // command.
    pWaypoint->SetUndoMark(kMarkModified);
    pWaypoint->SetModifiedTime(GetCommandTime(nToken));
}

void CTerraDoc::UndoPointModifyRoute(int nCallerLine, CRoute* pRoute, int nToken)
{
    if (pRoute == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // Moved forward before each stage, so the message in the handler below can tell which stage
    // failed.
    int nLine = __LINE__;
    try {
        CHECK_RECORD(pRoute, nToken, nCallerLine);
        nLine = __LINE__;
        if (m_pUndoState == nullptr)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        // All or nothing: the copy and the leg ids are made before anything is listed.
        nLine = __LINE__;
        auto* pCopy = new CRoute(*pRoute, true, true);
        // The copy has to belong to this document; one that does not is freed and reported before
        // anything is listed.
        if (pCopy->GetDocument() != this) {
            delete pCopy;
            ReportPointerAssertion(pCopy, this, __FILE__, __LINE__);
        }
        pCopy->SetIndex(pRoute->GetIndex());
        nLine = __LINE__;
        CGuidArray* pLegGuids = nullptr;
        // The copy has no owner yet, so it is freed here if collecting the leg ids fails; the
        // exception then goes on to the outer handlers.
        try {
            pLegGuids = NewLegGuids(pRoute);
        } catch (...) {
            delete pCopy;
            throw;
        }
        nLine = __LINE__;
        // Four lists run in step for routes: live object, id, copy and leg ids.
        m_pUndoState->m_listModifiedRoutes.AddTail(pRoute);
        m_pUndoState->m_listModifiedRouteGUIDs.AddTail(pRoute->GetId());
        m_pUndoState->m_listModifiedRouteCopies.AddTail(pCopy);
        m_pUndoState->m_listModifiedRouteLegGUIDs.AddTail(pLegGuids);
        // A route counts by its legs: one with 5 legs adds 5, one without legs adds 0.
        m_pUndoState->m_nSize += static_cast<int32_t>(pLegGuids->GetSize());
        nLine = __LINE__;
        pRoute->SetUndoMark(kMarkModified);
        pRoute->SetModifiedTime(GetCommandTime(nToken));
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while modifying a route. %d %d"), nLine, nToken);
        ReportException(static_cast<DWORD>(nToken), __FILE__, __LINE__, strMessage, e);
        e->Delete();
    }
}

// Differs from the waypoint recorder in that the points are copied in a step of their own and the
// size counts points.
void CTerraDoc::UndoPointModifyTrack(int nCallerLine, CTrack* pTrack, int nToken)
{
    if (pTrack == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    CHECK_RECORD(pTrack, nToken, nCallerLine);
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // A copy whose points did not fit is not recorded.
    auto pOwnedCopy = std::make_unique<CTrack>(*pTrack, true, true);
    CTrack* pCopy = pOwnedCopy.get();
    pCopy->SetIndex(pTrack->GetIndex());
    CString strError;
    // Done while the unique_ptr still owns the copy, so an exception here frees it and leaves the
    // lists untouched.
    pCopy->CopyPoints(pTrack, strError);
    m_pUndoState->m_listModifiedTracks.AddTail(pTrack);
    m_pUndoState->m_listModifiedTrackGUIDs.AddTail(pTrack->GetId());
    // Ownership passes to the list with release; pCopy still points to the same object and can be
    // used for the count below.
    m_pUndoState->m_listModifiedTrackCopies.AddTail(pOwnedCopy.release());
    // A track of 250 copied points adds 250.
    m_pUndoState->m_nSize += pCopy->GetPointCount();
    pTrack->SetUndoMark(kMarkModified);
    pTrack->SetModifiedTime(GetCommandTime(nToken));
}

// Follows the track recorder step by step: the copy is owned locally until its points are in, then
// listed and counted by its points.
void CTerraDoc::UndoPointModifyShape(int nCallerLine, CShape* pShape, int nToken)
{
    if (pShape == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    CHECK_RECORD(pShape, nToken, nCallerLine);
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // A copy whose points did not fit is not recorded.
    auto pOwnedCopy = std::make_unique<CShape>(*pShape, true, true);
    CShape* pCopy = pOwnedCopy.get();
    pCopy->SetIndex(pShape->GetIndex());
    CString strError;
    pCopy->CopyPoints(pShape, strError);
    m_pUndoState->m_listModifiedShapes.AddTail(pShape);
    m_pUndoState->m_listModifiedShapeGUIDs.AddTail(pShape->GetId());
    m_pUndoState->m_listModifiedShapeCopies.AddTail(pOwnedCopy.release());
    m_pUndoState->m_nSize += pCopy->GetPointCount();
    pShape->SetUndoMark(kMarkModified);
    pShape->SetModifiedTime(GetCommandTime(nToken));
}

// A note has no points or legs to bring over, so a plain copy with its identity is enough and it
// counts as 1.
void CTerraDoc::UndoPointModifyNote(int nCallerLine, CNote* pNote, int nToken)
{
    if (pNote == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    CHECK_RECORD(pNote, nToken, nCallerLine);
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_pUndoState->m_listModifiedNotes.AddTail(pNote);
    m_pUndoState->m_listModifiedNoteGUIDs.AddTail(pNote->GetId());
    m_pUndoState->m_listModifiedNoteCopies.AddTail(CopyWithIdentity(pNote));
    m_pUndoState->m_nSize += 1;
    pNote->SetUndoMark(kMarkModified);
    pNote->SetModifiedTime(GetCommandTime(nToken));
}

// Recorded like a note: one entry in each of three lists, and 1 added to the size.
void CTerraDoc::UndoPointModifyPhoto(int nCallerLine, CPhoto* pPhoto, int nToken)
{
    if (pPhoto == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    CHECK_RECORD(pPhoto, nToken, nCallerLine);
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_pUndoState->m_listModifiedPhotos.AddTail(pPhoto);
    m_pUndoState->m_listModifiedPhotoGUIDs.AddTail(pPhoto->GetId());
    m_pUndoState->m_listModifiedPhotoCopies.AddTail(CopyWithIdentity(pPhoto));
    m_pUndoState->m_nSize += 1;
    pPhoto->SetUndoMark(kMarkModified);
    pPhoto->SetModifiedTime(GetCommandTime(nToken));
}

void CTerraDoc::UndoPointModifyGeocache(int nCallerLine, CGeocache* pGeocache, int nToken)
{
    if (pGeocache == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // A geocache may be changed repeatedly in one command. The first copy already holds the state
    // from before the command, so a later call only renews the time; a second copy would record a
    // half-changed state.
    if (pGeocache->GetUndoMark() == kMarkModified) {
        pGeocache->SetModifiedTime(GetCommandTime(nToken));
        return;
    }
    // Past the early return, a mark other than 0, such as 4 for deleted, is an error.
    if (pGeocache->GetUndoMark() != 0)
        ReportAssertion(pGeocache->GetUndoMark(), 0, __FILE__, __LINE__);
    if (pGeocache->IsMarked())
        ReportUndoRecordError(__LINE__, nCallerLine, kStatusMarked, m_nOpenCommand, nToken);
    if (nToken != m_nOpenCommand)
        ReportAssertion(m_nOpenCommand, nToken, __FILE__, __LINE__);
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_pUndoState->m_listModifiedGeocaches.AddTail(pGeocache);
    m_pUndoState->m_listModifiedGeocacheGUIDs.AddTail(pGeocache->GetId());
    m_pUndoState->m_listModifiedGeocacheCopies.AddTail(CopyWithIdentity(pGeocache));
    m_pUndoState->m_nSize += 1;
    pGeocache->SetUndoMark(kMarkModified);
    pGeocache->SetModifiedTime(GetCommandTime(nToken));
}

// The pattern of the delete recorders. pWaypoint must not be null and must still be alive and
// complete, since the copy is made from it.
void CTerraDoc::UndoPointDeleteWaypoint(int nCallerLine, CWaypoint* pWaypoint, int nToken)
{
    CHECK_RECORD(pWaypoint, nToken, nCallerLine);
    CWaypoint* pCopy = CopyWithIdentity(pWaypoint);
    // No list owns the copy yet, so it is freed before the report.
    if (m_pUndoState == nullptr) {
        delete pCopy;
        ReportAssertion(0, 0, __FILE__, __LINE__);
    }
    m_pUndoState->m_listDeletedWaypointCopies.AddTail(pCopy);
    // The object may have been recorded earlier in the command as changed or as added, so both
    // live lists are searched.
    ForgetDeletedLiveObject(m_pUndoState->m_listModifiedWaypoints, pWaypoint);
    ForgetDeletedLiveObject(m_pUndoState->m_listAddedWaypoints, pWaypoint);
    m_pUndoState->m_nSize += 1;
    // Replaces an earlier mark: an object changed before in this command goes from 2 to 4.
    pWaypoint->SetUndoMark(kMarkDeleted);
}

void CTerraDoc::UndoPointDeleteRoute(int nCallerLine, CRoute* pRoute, int nToken)
{
    try {
        CHECK_RECORD(pRoute, nToken, nCallerLine);
        auto* pCopy = new CRoute(*pRoute, true, true);
        if (pCopy->GetDocument() != this) {
            delete pCopy;
            ReportPointerAssertion(pCopy, this, __FILE__, __LINE__);
        }
        pCopy->SetIndex(pRoute->GetIndex());
        CGuidArray* pLegGuids = nullptr;
        try {
            pLegGuids = NewLegGuids(pRoute);
            // Tested inside the inner try, so that if the report throws, both the copy and the leg
            // ids are freed.
            if (m_pUndoState == nullptr)
                ReportAssertion(0, 0, __FILE__, __LINE__);
        } catch (...) {
            delete pCopy;
            // Still null when NewLegGuids itself threw; deleting a null pointer does nothing.
            delete pLegGuids;
            throw;
        }
        m_pUndoState->m_listDeletedRouteCopies.AddTail(pCopy);
        ForgetDeletedLiveObject(m_pUndoState->m_listModifiedRoutes, pRoute);
        ForgetDeletedLiveObject(m_pUndoState->m_listAddedRoutes, pRoute);
        // Kept in step with the list of deleted route copies: entry n holds the leg ids of copy n.
        m_pUndoState->m_listDeletedRouteLegGUIDs.AddTail(pLegGuids);
        m_pUndoState->m_nSize += static_cast<int32_t>(pLegGuids->GetSize());
        pRoute->SetUndoMark(kMarkDeleted);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportException(0, __FILE__, __LINE__, _T("An error occurred while deleting a route."), e);
        e->Delete();
    }
}

void CTerraDoc::UndoPointDeleteTrack(int nCallerLine, CTrack* pTrack, int nToken)
{
    CHECK_RECORD(pTrack, nToken, nCallerLine);
    auto* pCopy = new CTrack(*pTrack, true, true);
    CString strError;
    // The points must be brought over while the live track still has them; the caller deletes it
    // only after this record.
    pCopy->CopyPoints(pTrack, strError);
    if (m_pUndoState == nullptr) {
        delete pCopy;
        ReportAssertion(0, 0, __FILE__, __LINE__);
    }
    m_pUndoState->m_listDeletedTrackCopies.AddTail(pCopy);
    ForgetDeletedLiveObject(m_pUndoState->m_listModifiedTracks, pTrack);
    ForgetDeletedLiveObject(m_pUndoState->m_listAddedTracks, pTrack);
    m_pUndoState->m_nSize += pTrack->GetPointCount();
    pTrack->SetUndoMark(kMarkDeleted);
}

// Same course as for a track, with the size counted by the shape's points.
void CTerraDoc::UndoPointDeleteShape(int nCallerLine, CShape* pShape, int nToken)
{
    CHECK_RECORD(pShape, nToken, nCallerLine);
    auto* pCopy = new CShape(*pShape, true, true);
    CString strError;
    pCopy->CopyPoints(pShape, strError);
    if (m_pUndoState == nullptr) {
        delete pCopy;
        ReportAssertion(0, 0, __FILE__, __LINE__);
    }
    m_pUndoState->m_listDeletedShapeCopies.AddTail(pCopy);
    ForgetDeletedLiveObject(m_pUndoState->m_listModifiedShapes, pShape);
    ForgetDeletedLiveObject(m_pUndoState->m_listAddedShapes, pShape);
    m_pUndoState->m_nSize += pShape->GetPointCount();
    pShape->SetUndoMark(kMarkDeleted);
}

// Same course as for a waypoint, with one copy and 1 added to the size.
void CTerraDoc::UndoPointDeleteNote(int nCallerLine, CNote* pNote, int nToken)
{
    CHECK_RECORD(pNote, nToken, nCallerLine);
    CNote* pCopy = CopyWithIdentity(pNote);
    if (m_pUndoState == nullptr) {
        delete pCopy;
        ReportAssertion(0, 0, __FILE__, __LINE__);
    }
    m_pUndoState->m_listDeletedNoteCopies.AddTail(pCopy);
    ForgetDeletedLiveObject(m_pUndoState->m_listModifiedNotes, pNote);
    ForgetDeletedLiveObject(m_pUndoState->m_listAddedNotes, pNote);
    m_pUndoState->m_nSize += 1;
    pNote->SetUndoMark(kMarkDeleted);
}

// Same course as for a waypoint; earlier live entries of the photo are cleared in both lists.
void CTerraDoc::UndoPointDeletePhoto(int nCallerLine, CPhoto* pPhoto, int nToken)
{
    CHECK_RECORD(pPhoto, nToken, nCallerLine);
    CPhoto* pCopy = CopyWithIdentity(pPhoto);
    if (m_pUndoState == nullptr) {
        delete pCopy;
        ReportAssertion(0, 0, __FILE__, __LINE__);
    }
    m_pUndoState->m_listDeletedPhotoCopies.AddTail(pCopy);
    ForgetDeletedLiveObject(m_pUndoState->m_listModifiedPhotos, pPhoto);
    ForgetDeletedLiveObject(m_pUndoState->m_listAddedPhotos, pPhoto);
    m_pUndoState->m_nSize += 1;
    pPhoto->SetUndoMark(kMarkDeleted);
}

void CTerraDoc::UndoPointDeleteGeocache(int nCallerLine, CGeocache* pGeocache, int nToken)
{
    if (nToken != m_nOpenCommand)
        ReportAssertion(m_nOpenCommand, nToken, __FILE__, __LINE__);
    if (pGeocache->GetUndoMark() != 0)
        ReportAssertion(pGeocache->GetUndoMark(), 0, __FILE__, __LINE__);
    if (pGeocache->IsMarked())
        ReportUndoRecordError(__LINE__, nCallerLine, kStatusMarked, m_nOpenCommand, nToken);
    // Tested before the copy is made, unlike in the other delete recorders, so there is no
    // unlisted copy to free.
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_pUndoState->m_listDeletedGeocacheCopies.AddTail(CopyWithIdentity(pGeocache));
    m_pUndoState->m_nSize += 1;
    pGeocache->SetUndoMark(kMarkDeleted);
}
