// Undo and Redo: one step is applied kind by kind, the reverse step is built while it is
// applied, and the step moves between the two histories.

#include "document/TerraDoc.h"
#include "document/TerraDocPrivate.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <memory>
#include <new>

namespace {

// Wraps a lookup in place: a missing object is reported with the caller's line, and the pointer is
// passed on unchanged. The callers use the result at once, so every id recorded in a step must
// still name an object in the document when the step is applied.
template <class TObject>
TObject* Require(TObject* pObject, UINT nLine)
{
    if (pObject == nullptr)
        ReportAssertion(0, 0, __FILE__, nLine);
    return pObject;
}

// Legs are recorded as waypoint ids in leg order, not as pointers, because a waypoint that is
// deleted and brought back is a different object with the same id. A route that visits one
// waypoint twice yields that id twice. The caller owns the new array.
CGuidArray* LegGuidsOf(CRoute* pRoute)
{
    auto* pGuids = new CGuidArray();
    for (int i = 0; i < pRoute->GetLegCount(); ++i)
        pGuids->Add(pRoute->GetLeg(i)->GetWaypointId());
    return pGuids;
}

// Looks at the ids of added objects and the copies of changed and deleted ones, for all seven
// kinds; the lists of live pointers and the leg lists are not consulted. Applying a step empties
// some of these lists, so the question has to be asked before the step is applied.
bool StateHoldsAnything(const CUndoState& state)
{
    return !state.m_listAddedWaypointGUIDs.IsEmpty() || !state.m_listModifiedWaypointCopies.IsEmpty() ||
           !state.m_listDeletedWaypointCopies.IsEmpty() || !state.m_listAddedRouteGUIDs.IsEmpty() ||
           !state.m_listModifiedRouteCopies.IsEmpty() || !state.m_listDeletedRouteCopies.IsEmpty() ||
           !state.m_listAddedTrackGUIDs.IsEmpty() || !state.m_listModifiedTrackCopies.IsEmpty() ||
           !state.m_listDeletedTrackCopies.IsEmpty() || !state.m_listAddedShapeGUIDs.IsEmpty() ||
           !state.m_listModifiedShapeCopies.IsEmpty() || !state.m_listDeletedShapeCopies.IsEmpty() ||
           !state.m_listAddedNoteGUIDs.IsEmpty() || !state.m_listModifiedNoteCopies.IsEmpty() ||
           !state.m_listDeletedNoteCopies.IsEmpty() || !state.m_listAddedPhotoGUIDs.IsEmpty() ||
           !state.m_listModifiedPhotoCopies.IsEmpty() || !state.m_listDeletedPhotoCopies.IsEmpty() ||
           !state.m_listAddedGeocacheGUIDs.IsEmpty() || !state.m_listModifiedGeocacheCopies.IsEmpty() ||
           !state.m_listDeletedGeocacheCopies.IsEmpty();
}

// The records of one kind in a state: what its restore and the sorting of a step into the
// state around it work on.
template <class TObject>
struct KindRecords
{
    // The lists are parallel: added goes with addedGuids, and modified with modifiedGuids and
    // modifiedCopies, entry by entry. Code that takes a record out of one must take the same
    // position out of the others.
    CTypedPtrList<CPtrList, TObject*>& added;
    CGuidList& addedGuids;
    CTypedPtrList<CPtrList, TObject*>& modified;
    CGuidList& modifiedGuids;
    CTypedPtrList<CPtrList, TObject*>& modifiedCopies;
    // These copies are not mere descriptions: when the step is applied, the recorded object itself
    // goes back into the document and becomes the live one.
    CTypedPtrList<CPtrList, TObject*>& deletedCopies;
    // Routes only: the leg ids beside each modified and deleted copy.
    CGuidArrayList* pModifiedLegs = nullptr;
    // Both leg pointers stay null for the other kinds, and FoldKind tests them to tell whether
    // there are legs to carry along.
    CGuidArrayList* pDeletedLegs = nullptr;
};

// Binds the lists by pasted name, so KIND_RECORDS(s, Note) refers to s.m_listAddedNotes,
// s.m_listAddedNoteGUIDs and so on. The initializers are positional and must keep the order of the
// fields in KindRecords. The leg pointers keep their null defaults until ForEachKind sets them for
// routes.
#define KIND_RECORDS(state, Kind)                                                                                      \
    KindRecords<C##Kind>                                                                                               \
    {                                                                                                                  \
        (state).m_listAdded##Kind##s, (state).m_listAdded##Kind##GUIDs, (state).m_listModified##Kind##s,               \
            (state).m_listModified##Kind##GUIDs, (state).m_listModified##Kind##Copies,                                 \
            (state).m_listDeleted##Kind##Copies                                                                        \
    }

// What restoring one kind needs of the document and of the kind.
template <class TObject, class TArray>
struct KindAccess
{
    // The document's list of the kind's objects. RestoreKind deletes the objects it takes out of
    // this list, while rows only points at them.
    CTypedPtrList<CPtrList, TObject*>* pObjects;
    TArray& rows;
    int32_t& nCount;
    std::function<TObject*(int64_t)> find;
    // Runs after the objects to be removed are marked and before they are deleted, so the row
    // array is dealt with while its pointers are still valid.
    std::function<void()> compact;
    // A copy that takes the object's place in the other state (points move, never copied).
    std::function<TObject*(TObject*)> takeOut;
    // The live object takes the recorded contents; the result is the reverse record.
    std::function<TObject*(TObject* pLive, TObject* pRecorded)> exchange;
    // What a record adds to the size of its state: 1 for a point object, the number of points for
    // a track or shape.
    std::function<int(const TObject*)> size;
};

// Removes what the step added, brings back what it deleted, exchanges what it changed, and
// fills the reverse step.
template <class TObject, class TArray>
void RestoreKind(KindRecords<TObject> from, KindRecords<TObject> to, int32_t& nToSize, KindAccess<TObject, TArray> kind)
{
    // Additions and deletions trade places in the reverse step. A step that added 2 notes, changed
    // 1 and deleted 3 gives a reverse step with 3 added, 1 changed and 2 deleted, and its size
    // grows by 6. These two lists hold the objects until the end, where they are recorded and
    // measured.
    CTypedPtrList<CPtrList, TObject*> removed;
    CTypedPtrList<CPtrList, TObject*> returned;
    if (!from.addedGuids.IsEmpty()) {
        for (POSITION pos = from.addedGuids.GetHeadPosition(); pos != nullptr;) {
            // The object is found by id and not through the pointers in from.added, since an undo
            // and redo in between may have replaced the object by another one with the same id.
            TObject* pLive = Require(kind.find(from.addedGuids.GetNext(pos)), __LINE__);
            removed.AddTail(kind.takeOut(pLive));
            pLive->SetMarked(true);
        }
        // The step forgets its pointers before the objects behind them are deleted below.
        from.added.RemoveAll();
        from.addedGuids.RemoveAll();
        kind.compact();
        for (POSITION pos = kind.pObjects->GetHeadPosition(); pos != nullptr;) {
            // GetNext moves pos on before the current node is removed, so the removal does not
            // disturb the walk.
            POSITION posCurrent = pos;
            TObject* pObject = kind.pObjects->GetNext(pos);
            if (pObject->IsMarked()) {
                kind.pObjects->RemoveAt(posCurrent);
                delete pObject;
            }
        }
    }
    // The recorded object passes from the step to the document without being copied. It joins the
    // end of the row array rather than its former place: with nine rows present Add returns 9, the
    // object gets index 9 and the count becomes 10.
    while (!from.deletedCopies.IsEmpty()) {
        TObject* pObject = from.deletedCopies.RemoveHead();
        pObject->SetMarked(false);
        pObject->SetUndoMark(0);
        returned.AddTail(pObject);
        kind.pObjects->AddTail(pObject);
        const int nRow = static_cast<int>(kind.rows.Add(pObject));
        pObject->SetIndex(nRow);
        kind.nCount = nRow + 1;
    }
    // Ids and copies are walked side by side. The copies stay in the step after the exchange, in
    // contrast to the deleted ones, and go away with it.
    POSITION posGuid = from.modifiedGuids.GetHeadPosition();
    for (POSITION pos = from.modifiedCopies.GetHeadPosition(); pos != nullptr && posGuid != nullptr;) {
        TObject* pRecorded = from.modifiedCopies.GetNext(pos);
        const int64_t nGuid = from.modifiedGuids.GetNext(posGuid);
        TObject* pLive = Require(kind.find(nGuid), __LINE__);
        TObject* pReverse = kind.exchange(pLive, pRecorded);
        // The reverse step gets the id and the copy but no entry in its modified list: applying a
        // step finds the live object by id and never reads that list.
        to.modifiedGuids.AddTail(nGuid);
        to.modifiedCopies.AddTail(pReverse);
        nToSize += kind.size(pReverse);
    }
    while (!returned.IsEmpty()) {
        TObject* pObject = returned.RemoveHead();
        to.added.AddTail(pObject);
        to.addedGuids.AddTail(pObject->GetId());
        nToSize += kind.size(pObject);
    }
    while (!removed.IsEmpty()) {
        TObject* pCopy = removed.RemoveHead();
        to.deletedCopies.AddTail(pCopy);
        nToSize += kind.size(pCopy);
    }
}

// The three exchanges of a point object: the reverse record, then the recorded contents,
// keeping the live object's row and, for waypoints, the route references that the route
// legs rebuild.
template <class TObject>
TObject* ExchangePoint(TObject* pLive, TObject* pRecorded)
{
    // The live object keeps its address and only its contents change, so the pointers in the
    // document's list and row array stay valid. The reverse record has to be complete before the
    // recorded contents overwrite the live ones.
    auto* pReverse = new TObject(*pLive);
    pReverse->CopyFrom(pLive, true);
    // The index tells where the live object stands in the row array now. The recorded one may date
    // from a time when the rows were different, so the present value is put back after the copy.
    const int32_t nIndex = pLive->GetIndex();
    pLive->CopyFrom(pRecorded, true);
    pLive->SetIndex(nIndex);
    pLive->SetUndoMark(0);
    pLive->SetMarked(false);
    return pReverse;
}

template <class TObject>
TObject* ExchangeWaypoint(TObject* pLive, TObject* pRecorded)
{
    // A copy of the list and not a reference to it, because the exchange overwrites the waypoint's
    // own. The recorded list describes the routes of an earlier moment, whereas the present one
    // already reflects the legs that UndoRestoreRoutesBegin took away.
    const std::vector<int64_t> references = pLive->GetRouteReferences();
    TObject* pReverse = ExchangePoint(pLive, pRecorded);
    pLive->SetRouteReferences(references);
    return pReverse;
}

template <class TLine>
TLine* TakeOutLine(TLine* pLive)
{
    // Usable only on an object about to be removed, since the swap takes its points away. The copy
    // is in no row array, hence the index of -1. RestoreKind measures the copy after the swap, so
    // it counts the points that were moved.
    auto* pCopy = new TLine(*pLive, true, true);
    pCopy->SwapPoints(*pLive);
    pCopy->SetIndex(-1);
    return pCopy;
}

template <class TLine>
TLine* ExchangeLine(TLine* pLive, TLine* pRecorded)
{
    // Two swaps pass the points along. With 500 points in the live track and 300 in the recorded
    // one, the first swap gives the 500 to the reverse record, and the last gives the 300 to the
    // live track. The first has to come first, or the 500 would end up in the record that is used
    // up. Afterwards the recorded object no longer holds its points, so a step can be applied just
    // once.
    auto* pReverse = new TLine(*pLive, true, true);
    pReverse->SwapPoints(*pLive);
    const int32_t nIndex = pLive->GetIndex();
    pLive->CopyFrom(pRecorded, true, true);
    pLive->SetIndex(nIndex);
    pLive->SetUndoMark(0);
    pLive->SetMarked(false);
    pLive->SwapPoints(*pRecorded);
    return pReverse;
}

} // namespace

void CTerraDoc::OnUndo()
{
    MoveUndoState(m_undoList, m_redoList, true);
}

void CTerraDoc::OnRedo()
{
    MoveUndoState(m_redoList, m_undoList, false);
}

void CTerraDoc::MoveUndoState(CUndoStateList& from, CUndoStateList& to, bool bUndo)
{
    if (from.IsEmpty())
        return;
    // The newest step stands at the head of both histories, so taking from one head and adding to
    // the other keeps undo and redo in opposite order. An undo also clears m_pUndoState, which may
    // point at the very state that is deleted below.
    CUndoState* pFrom = from.RemoveHead();
    if (bUndo)
        m_pUndoState = nullptr;
    auto* pTo = new CUndoState();
    pTo->m_strCommandName = pFrom->m_strCommandName;
    // The two times are exchanged through the step. If the document stands at 20 and the step
    // recorded 10, the undo stores 20 in the reverse step and sets the document to 10, and a redo
    // brings back 20.
    pTo->m_dModificationTime = m_fileInfo.m_dModificationTime;
    to.AddHead(pTo);
    // Asked now because applying the step moves its records out, after which it could look empty.
    const bool bRestores = StateHoldsAnything(*pFrom);
    try {
        ApplyUndoState(pFrom, pTo);
    } catch (CException* e) {
        // Nothing half restored may be redone or undone again: both histories go, with the
        // two states of this step.
        ReportExceptionA(0, __FILE__, __LINE__, bUndo ? "CTerraDoc::OnUndo" : "CTerraDoc::OnRedo", e);
        // MFC exceptions caught by pointer are freed with Delete. The reverse state is already in
        // its history at this point, so it is taken out before it is deleted, or the loops below
        // would delete it a second time.
        e->Delete();
        to.RemoveAt(to.Find(pTo));
        delete pTo;
        delete pFrom;
        m_pUndoState = nullptr;
        while (!m_undoList.IsEmpty())
            delete m_undoList.RemoveHead();
        while (!m_redoList.IsEmpty())
            delete m_redoList.RemoveHead();
        // The exception may have left ApplyUndoState before its own refresh, and the document may
        // be half changed, so the views are updated here as well.
        UpdateViews(HINT_UNDO_APPLIED);
        if (bRestores)
            MarkModifiedByUndo();
        return;
    }
    m_fileInfo.m_dModificationTime = pFrom->m_dModificationTime;
    delete pFrom;
    // A step back past a save leaves the document unlike its file.
    if (bRestores)
        MarkModifiedByUndo();
}

void CTerraDoc::MarkModifiedByUndo()
{
    SetModified(true);
    // The flag works once: it is cleared before the message is posted, so repeated undo steps post
    // nothing more until the flag is set again.
    if (m_bUpdateFrameTitle) {
        m_bUpdateFrameTitle = false;
        if (CShellServices* pServices = GetShellServices())
            pServices->PostToMainFrame(0x8002, 5765, 0);
    }
}

// Shows the step that OnUndo would take, the one at the head. A head named Delete Note gives the
// text Undo Delete Note, with the shortcut after the tab in the menu's right column. An empty
// history disables the command and leaves out the name.
void CTerraDoc::OnUpdateUndo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_undoList.IsEmpty());
    CString strName = m_undoList.IsEmpty() ? CString() : m_undoList.GetHead()->m_strCommandName;
    pCmdUI->SetText(_T("&Undo ") + strName + _T("\tCtrl+Z"));
}

void CTerraDoc::OnUpdateRedo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_redoList.IsEmpty());
    CString strName = m_redoList.IsEmpty() ? CString() : m_redoList.GetHead()->m_strCommandName;
    pCmdUI->SetText(_T("&Redo ") + strName + _T("\tCtrl+Y"));
}

void CTerraDoc::ApplyUndoState(CUndoState* pFrom, CUndoState* pTo)
{
    // DoWaitCursor keeps a count, so each 1 needs its -1. Leaving that to the destructor keeps the
    // count balanced when restoring throws.
    struct WaitCursor
    {
        WaitCursor()
        {
            if (CWinApp* pApp = AfxGetApp())
                pApp->DoWaitCursor(1);
        }
        ~WaitCursor()
        {
            if (CWinApp* pApp = AfxGetApp())
                pApp->DoWaitCursor(-1);
        }
    } waitCursor;
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->GetMessageLog().AddLastCommandHelp(_T("The Undo and Redo commands"), _T("cmd-undo.asp"));
    RestoreFromUndoState(pFrom, pTo);
    UpdateViews(HINT_UNDO_APPLIED);
    // Redo comes through here too and is counted under the same name.
    IncrementUsageCounter(_T("Undo"));
}

// The order matters because route legs refer to waypoints. Say a step deleted waypoint W and so
// turned route A-W-B into A-B. Its undo first strips the route, then brings W back, and only then
// rebuilds the three legs by id. Rebuilding the route earlier would not find W.
void CTerraDoc::RestoreFromUndoState(CUndoState* pFrom, CUndoState* pTo)
{
    CRouteList removedRoutes(10);
    CGuidArrayList removedRouteLegs(10);
    CGuidArrayList currentRouteLegs(10);
    try {
        UndoRestoreRoutesBegin(pFrom, pTo, removedRoutes, removedRouteLegs, currentRouteLegs);
        UndoRestoreWaypoints(pFrom, pTo);
        UndoRestoreGeocaches(pFrom, pTo);
        UndoRestoreRoutesEnd(pFrom, pTo, removedRoutes, removedRouteLegs, currentRouteLegs);
        UndoRestoreTracks(pFrom, pTo);
        UndoRestoreShapes(pFrom, pTo);
        UndoRestoreNotes(pFrom, pTo);
        UndoRestorePhotos(pFrom, pTo);
    } catch (...) {
        // The three lists own what is still in them. UndoRestoreRoutesEnd takes each entry out as
        // it hands it to the reverse step, so only what was not handed over is freed here. The
        // exception goes on to the caller, which decides what becomes of the histories.
        while (!removedRoutes.IsEmpty())
            delete removedRoutes.RemoveHead();
        while (!removedRouteLegs.IsEmpty())
            delete removedRouteLegs.RemoveHead();
        while (!currentRouteLegs.IsEmpty())
            delete currentRouteLegs.RemoveHead();
        throw;
    }
}

namespace {

// The mark on a live object says how the state now being recorded already knows it; 0 means that
// this state has no record of it.
constexpr int8_t kUndoMarkAdded = 1;
constexpr int8_t kUndoMarkModified = 2;
// Borne for a moment by the objects the enclosing state recorded, while a step's records are
// sorted into it.
constexpr int8_t kUndoMarkEnclosing = -1;

// Entries may be null and are skipped. Deleted copies get no mark, since they are not in the
// document.
template <class TObject>
void MarkRecorded(KindRecords<TObject> records, int8_t nAddedMark, int8_t nModifiedMark)
{
    for (POSITION pos = records.added.GetHeadPosition(); pos != nullptr;)
        if (TObject* pObject = records.added.GetNext(pos))
            pObject->SetUndoMark(nAddedMark);
    for (POSITION pos = records.modified.GetHeadPosition(); pos != nullptr;)
        if (TObject* pObject = records.modified.GetNext(pos))
            pObject->SetUndoMark(nModifiedMark);
}

// The result counts from 0 and serves as the index into the parallel lists: among 40, 50 and 60
// the id 50 gives 1. A missing id gives -1. The search is linear.
INT_PTR GuidIndex(const CGuidList& guids, int64_t nId)
{
    INT_PTR nIndex = 0;
    for (POSITION pos = guids.GetHeadPosition(); pos != nullptr; ++nIndex)
        if (guids.GetNext(pos) == nId)
            return nIndex;
    return -1;
}

// The index must come from a successful GuidIndex on a parallel list. The value is read before its
// node is removed, and a pointer taken this way belongs to the caller.
template <class TList>
auto TakeRecordAt(TList& list, INT_PTR nIndex)
{
    const POSITION pos = list.FindIndex(nIndex);
    auto value = list.GetAt(pos);
    list.RemoveAt(pos);
    return value;
}

// Each record leaves the step's list before it joins the enclosing state's, so the node it
// frees is the one the other list takes: sorting the step in needs no memory of its own.
template <class TObject>
void FoldKind(KindRecords<TObject> step, KindRecords<TObject> into)
{
    // With the enclosing state's objects marked, the test for an earlier record needs no search as
    // long as the live object is known.
    MarkRecorded(into, kUndoMarkEnclosing, kUndoMarkEnclosing);
    while (!step.added.IsEmpty())
        into.added.AddTail(step.added.RemoveHead());
    while (!step.addedGuids.IsEmpty())
        into.addedGuids.AddTail(step.addedGuids.RemoveHead());
    // A change of an object that the enclosing state recorded already is covered by that
    // record, taken before the state's first change of it.
    while (!step.modifiedCopies.IsEmpty()) {
        TObject* pLive = step.modified.RemoveHead();
        const int64_t nId = step.modifiedGuids.RemoveHead();
        TObject* pCopy = step.modifiedCopies.RemoveHead();
        CGuidArray* pLegs = step.pModifiedLegs ? step.pModifiedLegs->RemoveHead() : nullptr;
        // Without a live pointer the id is looked up instead. Example: the command found a note as
        // A and made it B, and the step made it C and recorded B. The enclosing state already
        // holds A, so the copy of B is dropped, and undoing the command gives A.
        const bool bCovered = pLive != nullptr
                                  ? pLive->GetUndoMark() == kUndoMarkEnclosing
                                  : GuidIndex(into.addedGuids, nId) >= 0 || GuidIndex(into.modifiedGuids, nId) >= 0;
        if (bCovered) {
            delete pCopy;
            delete pLegs;
            continue;
        }
        into.modified.AddTail(pLive);
        into.modifiedGuids.AddTail(nId);
        into.modifiedCopies.AddTail(pCopy);
        if (pLegs != nullptr)
            into.pModifiedLegs->AddTail(pLegs);
    }
    // An object the enclosing state added leaves no trace when the step deletes it; one it
    // changed is deleted as it was before that state's first change of it.
    while (!step.deletedCopies.IsEmpty()) {
        TObject* pCopy = step.deletedCopies.RemoveHead();
        CGuidArray* pLegs = step.pDeletedLegs ? step.pDeletedLegs->RemoveHead() : nullptr;
        const int64_t nId = pCopy->GetId();
        // The id and the pointer sit at the same index and are removed together. With the step's
        // copy gone too, undoing the command neither removes nor brings back this object.
        if (const INT_PTR nAdded = GuidIndex(into.addedGuids, nId); nAdded >= 0) {
            TakeRecordAt(into.addedGuids, nAdded);
            TakeRecordAt(into.added, nAdded);
            delete pCopy;
            delete pLegs;
            continue;
        }
        if (const INT_PTR nModified = GuidIndex(into.modifiedGuids, nId); nModified >= 0) {
            TakeRecordAt(into.modifiedGuids, nModified);
            TakeRecordAt(into.modified, nModified);
            delete pCopy;
            // The older copy replaces the step's. If the command changed a route from A to B and
            // the step then deleted it, the deletion is recorded with A, and the leg ids are
            // exchanged likewise so that contents and legs belong to the same moment.
            pCopy = TakeRecordAt(into.modifiedCopies, nModified);
            if (pLegs != nullptr) {
                delete pLegs;
                pLegs = TakeRecordAt(*into.pModifiedLegs, nModified);
            }
        }
        into.deletedCopies.AddTail(pCopy);
        if (pLegs != nullptr)
            into.pDeletedLegs->AddTail(pLegs);
    }
    // Gives the usual marks to the old records and to those just sorted in, so that what follows
    // in the command finds these objects already recorded.
    MarkRecorded(into, kUndoMarkAdded, kUndoMarkModified);
}

// The enclosing state's records of objects that a step deletes and its take-back brings back
// name the copies that come back.
template <class TObject>
void PointAtReturningCopies(KindRecords<TObject> step, KindRecords<TObject> into)
{
    // Has to run before the step is applied, because that empties deletedCopies. It can run so
    // early since the recorded objects themselves return to the document, so their addresses are
    // known already. The marks set after the take-back are written through these pointers.
    for (POSITION pos = step.deletedCopies.GetHeadPosition(); pos != nullptr;) {
        TObject* pCopy = step.deletedCopies.GetNext(pos);
        if (const INT_PTR nAdded = GuidIndex(into.addedGuids, pCopy->GetId()); nAdded >= 0)
            into.added.SetAt(into.added.FindIndex(nAdded), pCopy);
        if (const INT_PTR nModified = GuidIndex(into.modifiedGuids, pCopy->GetId()); nModified >= 0)
            into.modified.SetAt(into.modified.FindIndex(nModified), pCopy);
    }
}

// Calls visit once per kind with the records of both states. Each kind has its own type, so the
// visitors are generic lambdas. KindRecords holds references, so a visitor that takes it by value
// still changes the states. Routes are spelled out because their leg lists have to be attached.
template <class TVisit>
void ForEachKind(CUndoState& step, CUndoState& into, TVisit visit)
{
    visit(KIND_RECORDS(step, Waypoint), KIND_RECORDS(into, Waypoint));
    auto stepRoutes = KIND_RECORDS(step, Route);
    stepRoutes.pModifiedLegs = &step.m_listModifiedRouteLegGUIDs;
    stepRoutes.pDeletedLegs = &step.m_listDeletedRouteLegGUIDs;
    auto intoRoutes = KIND_RECORDS(into, Route);
    intoRoutes.pModifiedLegs = &into.m_listModifiedRouteLegGUIDs;
    intoRoutes.pDeletedLegs = &into.m_listDeletedRouteLegGUIDs;
    visit(stepRoutes, intoRoutes);
    visit(KIND_RECORDS(step, Track), KIND_RECORDS(into, Track));
    visit(KIND_RECORDS(step, Shape), KIND_RECORDS(into, Shape));
    visit(KIND_RECORDS(step, Note), KIND_RECORDS(into, Note));
    visit(KIND_RECORDS(step, Photo), KIND_RECORDS(into, Photo));
    visit(KIND_RECORDS(step, Geocache), KIND_RECORDS(into, Geocache));
}

} // namespace

// Runs handOver as a step that can be taken back within the open command. True means its changes
// stand. False means that memory ran out and the document is back where the step began, with the
// command still open. Any other exception is passed on, with the changes made so far kept and
// recorded.
bool CTerraDoc::HandOverOrTakeBack(int nToken, const std::function<void()>& handOver)
{
    // Outside a command there is nothing to take back with.
    if (nToken != m_nOpenCommand || m_pUndoState == nullptr) {
        handOver();
        return true;
    }
    // The step records into a state of its own, with the enclosing state's objects unmarked,
    // so that it also records its first change of an object changed before it.
    CUndoState* pEnclosing = m_pUndoState;
    // Name and time are copied because this state may take the enclosing one's place in the
    // history.
    auto pStep = std::make_unique<CUndoState>();
    pStep->m_strCommandName = pEnclosing->m_strCommandName;
    pStep->m_dModificationTime = pEnclosing->m_dModificationTime;
    // The document keeps two notions of being modified. Both are saved, because a step taken back
    // must not leave the document looking changed.
    const bool bWasModified = GetModifiedState();
    const BOOL bWasModifiedFlag = IsModified();
    ForEachKind(*pStep, *pEnclosing, [](auto, auto into) { MarkRecorded(into, 0, 0); });
    m_pUndoState = pStep.get();
    const auto sortIn = [&] {
        // Done first, so that m_pUndoState does not go on pointing at a state that pStep will
        // free.
        m_pUndoState = pEnclosing;
        // The step that is its command's first change (a file's open) becomes its state whole.
        if (POSITION pos = !StateHoldsAnything(*pEnclosing) ? m_undoList.Find(pEnclosing) : nullptr) {
            // The step takes over the enclosing state's node, so its place in the history stays
            // the same. Release gives up ownership before the function ends, and pEnclosing must
            // not be used after this.
            m_undoList.SetAt(pos, pStep.get());
            m_pUndoState = pStep.release();
            delete pEnclosing;
            return;
        }
        ForEachKind(*pStep, *pEnclosing, [](auto step, auto into) { FoldKind(step, into); });
        pEnclosing->m_nSize += pStep->m_nSize;
    };
    // Memory failure can arrive as an MFC exception or as a standard one. Both handlers fall
    // through to the take-back below.
    try {
        handOver();
        sortIn();
        return true;
    } catch (CMemoryException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    } catch (...) {
        // The changes made before the exception stay in the document, so their records have to
        // join the command's state for its undo to cover them.
        sortIn();
        throw;
    }
    // The step's records are the whole step: applying them brings the document back to where
    // the step began. The objects they free leave room for it.
    m_pUndoState = pEnclosing;
    ForEachKind(*pStep, *pEnclosing, [](auto step, auto into) { PointAtReturningCopies(step, into); });
    try {
        // Restoring always builds a reverse step. Nothing redoes a take-back, so this one lives
        // only to the end of the block.
        CUndoState reverse;
        RestoreFromUndoState(pStep.get(), &reverse);
    } catch (CException*) {
        // Half taken back: no earlier command may be undone over it.
        ForEachKind(*pStep, *pEnclosing,
                    [](auto, auto into) { MarkRecorded(into, kUndoMarkAdded, kUndoMarkModified); });
        // The tail is the oldest end, so this keeps just the newest state. The rethrow below
        // passes on the same exception object, which is why it is not deleted here.
        while (m_undoList.GetCount() > 1)
            delete m_undoList.RemoveTail();
        while (!m_redoList.IsEmpty())
            delete m_redoList.RemoveHead();
        UpdateViews(HINT_UNDO_APPLIED);
        throw;
    }
    // Recording goes on in the enclosing state, so its objects get their marks back, including
    // those that the take-back returned or exchanged with a mark of 0.
    ForEachKind(*pStep, *pEnclosing, [](auto, auto into) { MarkRecorded(into, kUndoMarkAdded, kUndoMarkModified); });
    UpdateViews(HINT_UNDO_APPLIED);
    m_bModifiedState = bWasModified;
    SetModifiedFlag(bWasModifiedFlag);
    return false;
}

void CTerraDoc::UndoRestoreWaypoints(CUndoState* pFrom, CUndoState* pTo)
{
    RestoreKind<CWaypoint, CWaypointArray>(KIND_RECORDS(*pFrom, Waypoint), KIND_RECORDS(*pTo, Waypoint), pTo->m_nSize,
                                           {m_pWaypointList, m_waypointArray, m_nWaypointArrayCount,
                                            [this](int64_t nId) { return WaypointGetById(nId); },
                                            [this] { WaypointCompactFilteredArray(1); },
                                            [](CWaypoint* p) {
                                                auto* pCopy = new CWaypoint(*p);
                                                // The copy has to answer to the same id: when it is
                                                // brought back, its id is recorded as the added one,
                                                // and route legs and other steps look it up by that
                                                // id.
                                                pCopy->SetId(p->GetId());
                                                return pCopy;
                                            },
                                            ExchangeWaypoint<CWaypoint>, [](const CWaypoint*) { return 1; }});
}

void CTerraDoc::UndoRestoreTracks(CUndoState* pFrom, CUndoState* pTo)
{
    // Tracks, like shapes below, go through the line helpers and are measured in points, so a
    // removed track of 500 points adds 500 to the reverse step's size.
    RestoreKind<CTrack, CTrackArray>(KIND_RECORDS(*pFrom, Track), KIND_RECORDS(*pTo, Track), pTo->m_nSize,
                                     {m_pTrackList, m_trackArray, m_nTrackArrayCount,
                                      [this](int64_t nId) { return TrackGetById(nId); },
                                      [this] { TrackCompactFilteredArray(1); }, TakeOutLine<CTrack>,
                                      ExchangeLine<CTrack>, [](const CTrack* p) { return p->GetPointCount(); }});
}

void CTerraDoc::UndoRestoreShapes(CUndoState* pFrom, CUndoState* pTo)
{
    RestoreKind<CShape, CShapeArray>(KIND_RECORDS(*pFrom, Shape), KIND_RECORDS(*pTo, Shape), pTo->m_nSize,
                                     {m_pShapeList, m_shapeArray, m_nShapeArrayCount,
                                      [this](int64_t nId) { return ShapeGetById(nId); },
                                      [this] { ShapeCompactFilteredArray(1); }, TakeOutLine<CShape>,
                                      ExchangeLine<CShape>, [](const CShape* p) { return p->GetPointCount(); }});
}

void CTerraDoc::UndoRestoreNotes(CUndoState* pFrom, CUndoState* pTo)
{
    RestoreKind<CNote, CNoteArray>(KIND_RECORDS(*pFrom, Note), KIND_RECORDS(*pTo, Note), pTo->m_nSize,
                                   {m_pNoteList, m_noteArray, m_nNoteArrayCount,
                                    [this](int64_t nId) { return NoteGetById(nId); },
                                    [this] { NoteCompactFilteredArray(1); },
                                    [](CNote* p) {
                                        auto* pCopy = new CNote(*p);
                                        pCopy->SetId(p->GetId());
                                        return pCopy;
                                    },
                                    ExchangePoint<CNote>, [](const CNote*) { return 1; }});
}

void CTerraDoc::UndoRestorePhotos(CUndoState* pFrom, CUndoState* pTo)
{
    RestoreKind<CPhoto, CPhotoArray>(KIND_RECORDS(*pFrom, Photo), KIND_RECORDS(*pTo, Photo), pTo->m_nSize,
                                     {m_pPhotoList, m_photoArray, m_nPhotoArrayCount,
                                      [this](int64_t nId) { return PhotoGetById(nId); },
                                      [this] { PhotoCompactFilteredArray(1); },
                                      [](CPhoto* p) {
                                          auto* pCopy = new CPhoto(*p);
                                          pCopy->SetId(p->GetId());
                                          return pCopy;
                                      },
                                      ExchangePoint<CPhoto>, [](const CPhoto*) { return 1; }});
}

void CTerraDoc::UndoRestoreGeocaches(CUndoState* pFrom, CUndoState* pTo)
{
    // The caches' logs and travel bugs leave the document's lists before their caches are
    // removed or exchanged, and the kept ones are listed again afterwards.
    const auto dropFlagged = [this] {
        // The arrays are compacted before the flagged entries are removed, the same order that
        // RestoreKind keeps for the objects themselves.
        GeocacheLogCompactFilteredArray();
        GeocacheLogRemoveDeleted();
        TravelBugCompactFilteredArray();
        TravelBugRemoveDeleted();
    };
    const auto registerEntries = [this](CGeocache* pCache) {
        pCache->SetLogsDeleted(false);
        pCache->SetTravelBugsDeleted(false);
        for (POSITION pos = pCache->GetLogs().GetHeadPosition(); pos != nullptr;)
            GeocacheLogAdd(pCache->GetLogs().GetNext(pos), 0);
        for (POSITION pos = pCache->GetTravelBugs().GetHeadPosition(); pos != nullptr;)
            TravelBugAdd(pCache->GetTravelBugs().GetNext(pos), 0);
    };
    // All changed caches are flagged first, so that their logs and travel bugs are dropped in one
    // pass and not once per cache.
    for (POSITION pos = pFrom->m_listModifiedGeocacheGUIDs.GetHeadPosition(); pos != nullptr;) {
        CGeocache* pCache = Require(GeocacheGetById(pFrom->m_listModifiedGeocacheGUIDs.GetNext(pos)), __LINE__);
        pCache->SetLogsDeleted(true);
        pCache->SetTravelBugsDeleted(true);
    }
    if (!pFrom->m_listModifiedGeocacheGUIDs.IsEmpty())
        dropFlagged();
    // The list may hold entries already, and only those behind them are new. With 2 present, index
    // 2 is the first cache brought back; if none came back, FindIndex gives null and the loop at
    // the end does nothing.
    const int nReturnedBefore = static_cast<int>(pTo->m_listAddedGeocaches.GetCount());
    RestoreKind<CGeocache, CGeocacheArray>(KIND_RECORDS(*pFrom, Geocache), KIND_RECORDS(*pTo, Geocache), pTo->m_nSize,
                                           {m_pGeocacheList, m_geocacheArray, m_nGeocacheArrayCount,
                                            [this](int64_t nId) { return GeocacheGetById(nId); },
                                            [this, dropFlagged] {
                                                // By now takeOut has flagged the entries of every
                                                // cache to be removed, so dropFlagged takes them out
                                                // of the document's lists before RestoreKind deletes
                                                // the caches.
                                                GeocacheCompactFilteredArray(1);
                                                dropFlagged();
                                            },
                                            [](CGeocache* p) {
                                                auto* pCopy = new CGeocache(*p);
                                                pCopy->SetId(p->GetId());
                                                // Flagged only after the copy is made, so the mark
                                                // falls on the cache that goes away and not on the
                                                // one kept in the reverse step.
                                                p->SetLogsDeleted(true);
                                                p->SetTravelBugsDeleted(true);
                                                return pCopy;
                                            },
                                            [registerEntries](CGeocache* pLive, CGeocache* pRecorded) {
                                                CGeocache* pReverse = ExchangeWaypoint(pLive, pRecorded);
                                                // The live cache was flagged before it was copied,
                                                // so the flags are cleared on the reverse record.
                                                // The live cache then lists the logs and travel bugs
                                                // it has just received.
                                                pReverse->SetLogsDeleted(false);
                                                pReverse->SetTravelBugsDeleted(false);
                                                registerEntries(pLive);
                                                return pReverse;
                                            },
                                            [](const CGeocache*) { return 1; }});
    // The caches brought back list their logs and travel bugs again.
    POSITION pos = pTo->m_listAddedGeocaches.FindIndex(nReturnedBefore);
    while (pos != nullptr)
        registerEntries(pTo->m_listAddedGeocaches.GetNext(pos));
}

void CTerraDoc::UndoRestoreRoutesBegin(CUndoState* pFrom, CUndoState* /*pTo*/, CRouteList& removedRoutes,
                                       CGuidArrayList& removedRouteLegs, CGuidArrayList& currentRouteLegs)
{
    // Routes do not go through RestoreKind, because their legs can be rebuilt only after the
    // waypoints are settled. Until then the copies and their leg ids wait in the caller's lists,
    // in matching order.
    if (!pFrom->m_listAddedRouteGUIDs.IsEmpty()) {
        for (POSITION pos = pFrom->m_listAddedRouteGUIDs.GetHeadPosition(); pos != nullptr;) {
            CRoute* pLive = Require(RouteGetById(pFrom->m_listAddedRouteGUIDs.GetNext(pos)), __LINE__);
            auto* pCopy = new CRoute(this, CString(), CString(), CString(), CString());
            CRoute::CopyFrom(pCopy, pLive, true, true);
            if (pCopy->GetDocument() != this)
                ReportPointerAssertion(pCopy->GetDocument(), this, __FILE__, __LINE__);
            pCopy->SetIndex(-1);
            removedRoutes.AddTail(pCopy);
            removedRouteLegs.AddTail(LegGuidsOf(pLive));
            pLive->SetMarked(true);
        }
        pFrom->m_listAddedRoutes.RemoveAll();
        pFrom->m_listAddedRouteGUIDs.RemoveAll();
        RouteCompactFilteredArray(1);
        for (POSITION pos = m_pRouteList->GetHeadPosition(); pos != nullptr;) {
            POSITION posCurrent = pos;
            CRoute* pRoute = m_pRouteList->GetNext(pos);
            if (!pRoute->IsMarked())
                continue;
            m_pRouteList->RemoveAt(posCurrent);
            // This list points at routes too, so the entry goes before the route is deleted.
            if (POSITION posChanged = m_changedRoutes.Find(pRoute))
                m_changedRoutes.RemoveAt(posChanged);
            // The waypoints still exist at this stage and must drop their references to the route
            // before it is freed.
            pRoute->UnlinkWaypoints(this, 0);
            delete pRoute;
        }
    }
    for (POSITION pos = pFrom->m_listModifiedRouteGUIDs.GetHeadPosition(); pos != nullptr;) {
        CRoute* pLive = Require(RouteGetById(pFrom->m_listModifiedRouteGUIDs.GetNext(pos)), __LINE__);
        // The ids are read before the legs are stripped. They follow the order of the modified
        // ids, which lets UndoRestoreRoutesEnd take them from the head one by one.
        currentRouteLegs.AddTail(LegGuidsOf(pLive));
        pLive->StripLegs(this);
    }
}

void CTerraDoc::UndoRestoreRoutesEnd(CUndoState* pFrom, CUndoState* pTo, CRouteList& removedRoutes,
                                     CGuidArrayList& removedRouteLegs, CGuidArrayList& currentRouteLegs)
{
    // An id without a waypoint is passed over: legs 5, 9 and 12 with 9 missing give a route
    // through 5 and 12.
    const auto addLegs = [this](CRoute* pRoute, const CGuidArray& legs) {
        for (INT_PTR i = 0; i < legs.GetSize(); ++i)
            if (CWaypoint* pWaypoint = WaypointGetById(legs[i]))
                pRoute->AddWaypoint(this, 0, pWaypoint);
    };
    if (!pFrom->m_listModifiedRouteCopies.IsEmpty()) {
        // The copies, their ids, their recorded legs and their current legs are walked together,
        // so the four lists must be equally long.
        const INT_PTR nCount = pFrom->m_listModifiedRouteCopies.GetCount();
        if (pFrom->m_listModifiedRouteGUIDs.GetCount() != nCount ||
            pFrom->m_listModifiedRouteLegGUIDs.GetCount() != nCount || currentRouteLegs.GetCount() != nCount)
            ReportAssertion(static_cast<int>(nCount), static_cast<int>(currentRouteLegs.GetCount()), __FILE__,
                            __LINE__);
        POSITION posGuid = pFrom->m_listModifiedRouteGUIDs.GetHeadPosition();
        POSITION posLegs = pFrom->m_listModifiedRouteLegGUIDs.GetHeadPosition();
        for (POSITION pos = pFrom->m_listModifiedRouteCopies.GetHeadPosition(); pos != nullptr;) {
            CRoute* pRecorded = pFrom->m_listModifiedRouteCopies.GetNext(pos);
            const int64_t nGuid = pFrom->m_listModifiedRouteGUIDs.GetNext(posGuid);
            CGuidArray* pRecordedLegs = pFrom->m_listModifiedRouteLegGUIDs.GetNext(posLegs);
            CGuidArray* pCurrentLegs = currentRouteLegs.RemoveHead();
            CRoute* pLive = Require(RouteGetById(nGuid), __LINE__);
            // The live route lost its legs in UndoRestoreRoutesBegin, so the reverse record pairs
            // its contents with the leg ids saved there. That array now belongs to the reverse
            // step.
            auto* pReverse = new CRoute(this, CString(), CString(), CString(), CString());
            pReverse->SetId(nGuid);
            CRoute::CopyFrom(pReverse, pLive, true, true);
            pTo->m_listModifiedRouteGUIDs.AddTail(nGuid);
            pTo->m_listModifiedRouteCopies.AddTail(pReverse);
            pTo->m_listModifiedRouteLegGUIDs.AddTail(pCurrentLegs);
            pTo->m_nSize += static_cast<int32_t>(pCurrentLegs->GetSize());
            const int32_t nIndex = pLive->GetIndex();
            CRoute::CopyFrom(pLive, pRecorded, true, true);
            pLive->SetIndex(nIndex);
            pLive->SetUndoMark(0);
            pLive->SetMarked(false);
            // The legs are added after the contents are copied and are updated once from the
            // first, not after each addition.
            addLegs(pLive, *pRecordedLegs);
            pLive->UpdateLegsFrom(0);
        }
        while (!pFrom->m_listModifiedRouteLegGUIDs.IsEmpty())
            delete pFrom->m_listModifiedRouteLegGUIDs.RemoveHead();
    }

    if (pFrom->m_listDeletedRouteLegGUIDs.GetCount() != pFrom->m_listDeletedRouteCopies.GetCount())
        ReportAssertion(static_cast<int>(pFrom->m_listDeletedRouteCopies.GetCount()),
                        static_cast<int>(pFrom->m_listDeletedRouteLegGUIDs.GetCount()), __FILE__, __LINE__);
    CRouteList returned;
    while (!pFrom->m_listDeletedRouteCopies.IsEmpty()) {
        CRoute* pRoute = pFrom->m_listDeletedRouteCopies.RemoveHead();
        // Copy and leg ids leave their lists together, which keeps the remaining heads matched.
        // The array is freed as soon as the legs are rebuilt.
        CGuidArray* pLegs = pFrom->m_listDeletedRouteLegGUIDs.RemoveHead();
        pRoute->SetMarked(false);
        pRoute->SetUndoMark(0);
        returned.AddTail(pRoute);
        m_pRouteList->AddTail(pRoute);
        addLegs(pRoute, *pLegs);
        delete pLegs;
        const int nRow = static_cast<int>(m_routeArray.Add(pRoute));
        pRoute->SetIndex(nRow);
        m_nRouteArrayCount = nRow + 1;
    }

    // A route brought back is measured by its rebuilt legs, so this comes after the loop above.
    while (!returned.IsEmpty()) {
        CRoute* pRoute = returned.RemoveHead();
        pTo->m_listAddedRoutes.AddTail(pRoute);
        pTo->m_listAddedRouteGUIDs.AddTail(pRoute->GetId());
        pTo->m_nSize += pRoute->GetLegCount();
    }
    // The routes removed at the beginning become the deletions of the reverse step, each with its
    // leg ids at the same position.
    while (!removedRoutes.IsEmpty()) {
        CGuidArray* pLegs = removedRouteLegs.RemoveHead();
        pTo->m_listDeletedRouteCopies.AddTail(removedRoutes.RemoveHead());
        pTo->m_listDeletedRouteLegGUIDs.AddTail(pLegs);
        pTo->m_nSize += static_cast<int32_t>(pLegs->GetSize());
    }
    // Applying the reverse step will walk these lists in parallel, so their lengths are compared
    // as soon as they are complete.
    const INT_PTR nCopies = pTo->m_listModifiedRouteCopies.GetCount();
    if (pTo->m_listModifiedRouteGUIDs.GetCount() != nCopies || pTo->m_listModifiedRouteLegGUIDs.GetCount() != nCopies ||
        pTo->m_listDeletedRouteCopies.GetCount() != pTo->m_listDeletedRouteLegGUIDs.GetCount())
        ReportAssertion(static_cast<int>(nCopies), static_cast<int>(pTo->m_listModifiedRouteLegGUIDs.GetCount()),
                        __FILE__, __LINE__);
}
