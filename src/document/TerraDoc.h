#pragma once
// The document of one GPS data file: it owns every object of the file in per-kind lists,
// keeps the filtered arrays the lists show, runs every change as one command transaction
// with its undo record, and tells its views what changed through update hints.
//
// The tokens that the objects pass back are the open command's id (UndoPointBegin's
// result); 0 stands for no transaction and records nothing.

#include "afx/AfxDocument.h"
#include "afx/afx.h"
#include "columns/GeocacheColumn.h"
#include "columns/GeocacheLogColumn.h"
#include "columns/PhotoColumn.h"
#include "columns/RouteColumn.h"
#include "columns/TravelBugColumn.h"
#include "msxml/MsXml.h"
#include "objects/FileInfo.h"
#include "objects/TrackColumn.h"
#include "objects/WaypointColumn.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"
#include "win/WinWindow.h"

#include <cstdint>
#include <functional>
#include <unordered_set>

class CWaypoint;
class CNote;
class CRoute;
class CTrack;
class CShape;
class CPhoto;
class CGeocache;
class CGeocacheLog;
class CTravelBug;
class CProgressBar;
class CUndoState;
class CCmdUI;
class CView;
class CWaypointStyle;
class CRouteStyle;
class CTrackStyle;
class CFileInfo;

typedef CTypedPtrList<CPtrList, CWaypoint*> CWaypointList;
typedef CTypedPtrList<CPtrList, CRoute*> CRouteList;
typedef CTypedPtrList<CPtrList, CTrack*> CTrackList;
typedef CTypedPtrList<CPtrList, CShape*> CShapeList;
typedef CTypedPtrList<CPtrList, CNote*> CNoteList;
typedef CTypedPtrList<CPtrList, CPhoto*> CPhotoList;
typedef CTypedPtrList<CPtrList, CGeocache*> CGeocacheList;
typedef CTypedPtrList<CPtrList, CGeocacheLog*> CDocGeocacheLogList;
typedef CTypedPtrList<CPtrList, CTravelBug*> CDocTravelBugList;
typedef CTypedPtrList<CPtrList, CUndoState*> CUndoStateList;
typedef CTypedPtrArray<CPtrArray, CWaypoint*> CWaypointArray;
typedef CTypedPtrArray<CPtrArray, CRoute*> CRouteArray;
typedef CTypedPtrArray<CPtrArray, CTrack*> CTrackArray;
typedef CTypedPtrArray<CPtrArray, CShape*> CShapeArray;
typedef CTypedPtrArray<CPtrArray, CNote*> CNoteArray;
typedef CTypedPtrArray<CPtrArray, CPhoto*> CPhotoArray;
typedef CTypedPtrArray<CPtrArray, CGeocache*> CGeocacheArray;
typedef CTypedPtrArray<CPtrArray, CGeocacheLog*> CGeocacheLogArray;
typedef CTypedPtrArray<CPtrArray, CTravelBug*> CTravelBugArray;

// Update hints the document sends to its views.
enum DocumentHint : LPARAM
{
    HINT_ACTIVE_POINT = 7,
    HINT_DATA_IMPORTED = 8,
    HINT_UNDO_APPLIED = 9,
    HINT_WAYPOINTS_CHANGED = 11,
    HINT_ROUTES_CHANGED = 12,
    HINT_TRACKS_CHANGED = 13,
    HINT_SHAPES_CHANGED = 14,
    HINT_NOTES_CHANGED = 15,
    HINT_GEOCACHES_CHANGED = 16,
    HINT_GEOCACHE_LOGS_CHANGED = 17,
    HINT_TRAVEL_BUGS_CHANGED = 18,
    HINT_PHOTOS_CHANGED = 20,
    HINT_WAYPOINT_ROWS = 21,
    HINT_ROUTE_ROWS = 22,
    HINT_TRACK_ROWS = 23,
    HINT_SHAPE_ROWS = 24,
    HINT_NOTE_ROWS = 25,
    HINT_GEOCACHE_ROWS = 26,
    HINT_GEOCACHE_LOG_ROWS = 27,
    HINT_TRAVEL_BUG_ROWS = 28,
    HINT_PHOTO_ROWS = 29,
    HINT_ONE_ROUTE_CHANGED = 131,
};

// Reading files in these two commands does not make the document modified.
constexpr int kCommandOpenGPXFile = 5029;
constexpr int kCommandOpenLOCFile = 5030;
// The undo history is trimmed beyond this many size units (the two newest states stay).
constexpr int kUndoHistoryLimit = 10000000;

class CTerraDoc : public CDocument
{
    DECLARE_DYNCREATE(CTerraDoc)
public:
    CTerraDoc();
    ~CTerraDoc() override;

    // ---- The document object ----------------------------------------------------------
    BOOL OnNewDocument() override;
    // Only .gpx, .loc, .xml, .gpz and .zip files are read; any other type is refused with
    // a message and FALSE. After an open, untitled unmodified documents are closed.
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void DeleteContents() override;
    virtual void DeleteDocumentContents();
    void SetTitle(LPCTSTR lpszTitle) override;
    void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) override;

    // Delete every object of a list and empty it (routes are unlinked first, with token 0).
    void DeleteWaypointList(CWaypointList* pList);
    void DeleteRouteList(CRouteList* pList);
    void DeleteTrackList(CTrackList* pList);
    void DeleteShapeList(CShapeList* pList);
    void DeleteNoteList(CNoteList* pList);
    void DeletePhotoList(CPhotoList* pList);
    void CloseUntouchedDocuments();

    int WaypointGetCount() const;
    int RouteGetCount() const;
    int TrackGetCount() const;
    int ShapeGetCount() const;
    int NoteGetCount() const;
    int PhotoGetCount() const;
    int GeocacheGetCount() const;
    int WaypointGetFilteredCount() const { return m_nWaypointArrayCount; }
    int RouteGetFilteredCount() const { return m_nRouteArrayCount; }
    int TrackGetFilteredCount() const { return m_nTrackArrayCount; }
    int ShapeGetFilteredCount() const { return m_nShapeArrayCount; }
    int NoteGetFilteredCount() const { return m_nNoteArrayCount; }
    int PhotoGetFilteredCount() const { return m_nPhotoArrayCount; }
    int GeocacheGetFilteredCount() const { return m_nGeocacheArrayCount; }
    int GeocacheLogGetFilteredCount() const { return m_nGeocacheLogArrayCount; }
    int TravelBugGetFilteredCount() const { return m_nTravelBugArrayCount; }

    // Kinds 1 waypoint, 2 route, 3 track, 6 photo, 7 geocache, 8 log, 9 travel bug; any
    // other kind is a failed internal check.
    CColumn* GetColumnSet(int nKind);
    // True when an active point is set; the elevation only when pElevation is not null.
    bool GetActivePoint(double& dLatitude, double& dLongitude, double* pElevation = nullptr);
    bool IsAnyObjectHidden() const;
    void SetModified(bool bModified);
    bool GetModifiedState() const { return m_bModifiedState; }

    // ---- Command transactions ----------------------------------------------------------
    int UndoPointBegin(int nCommandId, bool bShowWaitCursor);
    void UndoPointEnd(int nToken);
    // A token other than -1 that is not the open command's is reported as an undo error; the
    // open command's token is returned either way.
    int CheckUndoToken(int nCallerLine, int nToken);
    // The id of the open command, -1 between commands.
    int GetOpenCommand() const { return m_nOpenCommand; }
    void BeginCommandWaitCursor(int nToken);
    double GetCommandTime(int nToken);
    void ShowCommandProgress(int nUnused, int nPercent, const CString& strText);

    // Change notices: the object changed inside the open command.
    void WaypointsChanged(CWaypoint* pWaypoint, int nToken);
    void RoutesChanged(CRoute* pRoute, int nToken);
    void TracksChanged(CTrack* pTrack, int nToken);
    void ShapesChanged(CShape* pShape, int nToken);
    void NotesChanged(CNote* pNote, int nToken);
    void PhotosChanged(CPhoto* pPhoto, int nToken);
    void GeocachesChanged(CGeocache* pGeocache, int nToken);
    void GeocacheLogsChanged(CGeocacheLog* pLog, int nToken);
    void TravelBugsChanged(CTravelBug* pTravelBug, int nToken);
    void ObjectsChanged(int nToken);
    // Lists the route for hint 131 at the end of the command (no duplicates).
    void AddChangedRoute(CRoute* pRoute, int nToken);
    bool RouteIsInDocument(const CRoute* pRoute) const;

    void ViewLastCommandInList(int nUnused);
    bool ViewInList(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList* pShapes,
                    CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches, bool bFlag);
    void ReportCommandError(int nCommandId, const CString& strMessage, const CString& strHelpPage);
    void ReportUndoRecordError(int nCheckLine, int nCallerLine, int nStatus, int nCommandId, int nToken);

    // ---- Change recording ---------------------------------------------------------------
    // Called before an object's first change in the open command: a full copy goes into
    // the undo state and the undo mark becomes 2.
    void UndoPointModifyWaypoint(int nCallerLine, CWaypoint* pWaypoint, int nToken);
    void UndoPointModifyRoute(int nCallerLine, CRoute* pRoute, int nToken);
    void UndoPointModifyTrack(int nCallerLine, CTrack* pTrack, int nToken);
    void UndoPointModifyShape(int nCallerLine, CShape* pShape, int nToken);
    void UndoPointModifyNote(int nCallerLine, CNote* pNote, int nToken);
    void UndoPointModifyPhoto(int nCallerLine, CPhoto* pPhoto, int nToken);
    void UndoPointModifyGeocache(int nCallerLine, CGeocache* pGeocache, int nToken);
    // Called before an object is taken out of the document: a full copy goes into the undo
    // state and the undo mark becomes 4.
    void UndoPointDeleteWaypoint(int nCallerLine, CWaypoint* pWaypoint, int nToken);
    void UndoPointDeleteRoute(int nCallerLine, CRoute* pRoute, int nToken);
    void UndoPointDeleteTrack(int nCallerLine, CTrack* pTrack, int nToken);
    void UndoPointDeleteShape(int nCallerLine, CShape* pShape, int nToken);
    void UndoPointDeleteNote(int nCallerLine, CNote* pNote, int nToken);
    void UndoPointDeletePhoto(int nCallerLine, CPhoto* pPhoto, int nToken);
    void UndoPointDeleteGeocache(int nCallerLine, CGeocache* pGeocache, int nToken);

    // ---- Undo and redo -----------------------------------------------------------------------
    // Restores the document from pFrom and fills the empty pTo with the reverse step.
    void ApplyUndoState(CUndoState* pFrom, CUndoState* pTo);
    // Runs a step of the open command that hands a read's objects to the document. When
    // memory runs out in it, everything the step changed is taken back and the answer is
    // false: the command stays open with what it changed before the step (also a step around
    // this one), and the modified state is as before the step. Steps may nest.
    bool HandOverOrTakeBack(int nToken, const std::function<void()>& handOver);
    // ApplyUndoState's restore, without its notices.
    void RestoreFromUndoState(CUndoState* pFrom, CUndoState* pTo);
    void UndoRestoreWaypoints(CUndoState* pFrom, CUndoState* pTo);
    void UndoRestoreGeocaches(CUndoState* pFrom, CUndoState* pTo);
    void UndoRestoreTracks(CUndoState* pFrom, CUndoState* pTo);
    void UndoRestoreShapes(CUndoState* pFrom, CUndoState* pTo);
    void UndoRestoreNotes(CUndoState* pFrom, CUndoState* pTo);
    void UndoRestorePhotos(CUndoState* pFrom, CUndoState* pTo);
    // Routes in two passes: their legs leave while every leg's waypoint is there, and come
    // back from waypoint ids once waypoints and geocaches are restored.
    void UndoRestoreRoutesBegin(CUndoState* pFrom, CUndoState* pTo, CRouteList& removedRoutes,
                                CTypedPtrList<CPtrList, CArray<int64_t, int64_t>*>& removedRouteLegs,
                                CTypedPtrList<CPtrList, CArray<int64_t, int64_t>*>& currentRouteLegs);
    void UndoRestoreRoutesEnd(CUndoState* pFrom, CUndoState* pTo, CRouteList& removedRoutes,
                              CTypedPtrList<CPtrList, CArray<int64_t, int64_t>*>& removedRouteLegs,
                              CTypedPtrList<CPtrList, CArray<int64_t, int64_t>*>& currentRouteLegs);
    // The Undo and Redo commands (public for the tests and the shortcut menus).
    afx_msg void OnUndo();
    afx_msg void OnRedo();
    afx_msg void OnUpdateUndo(CCmdUI* pCmdUI);
    afx_msg void OnUpdateRedo(CCmdUI* pCmdUI);

    CUndoState* GetUndoState() const { return m_pUndoState; }
    const CUndoStateList& GetUndoList() const { return m_undoList; }
    const CUndoStateList& GetRedoList() const { return m_redoList; }
    // The history starts again from what the document holds now (after the read of the file
    // the document was made from, which no Undo may take back). Only between transactions.
    void ForgetUndoHistory();

    // ---- Filtered arrays ---------------------------------------------------------------------
    // The kind's rows become the source's objects in sort order (the source may be the rows
    // themselves); every other object of the kind gets row -1. No hint is sent.
    void WaypointCreateFilteredArray(const CWaypointArray& source);
    void RouteCreateFilteredArray(const CRouteArray& source);
    void TrackCreateFilteredArray(const CTrackArray& source);
    void ShapeCreateFilteredArray(const CShapeArray& source);
    void PhotoCreateFilteredArray(const CPhotoArray& source);
    void GeocacheCreateFilteredArray(const CGeocacheArray& source);
    // A click on a column header of the kind's list.
    void WaypointSetSortColumn(int nColumn);
    void RouteSetSortColumn(int nColumn);
    void TrackSetSortColumn(int nColumn);
    void PhotoSetSortColumn(int nColumn);
    void GeocacheSetSortColumn(int nColumn);
    int GetWaypointSortColumn() const { return m_nWaypointSortColumn; }
    int GetRouteSortColumn() const { return m_nRouteSortColumn; }
    int GetTrackSortColumn() const { return m_nTrackSortColumn; }
    int GetPhotoSortColumn() const { return m_nPhotoSortColumn; }
    int GetGeocacheSortColumn() const { return m_nGeocacheSortColumn; }
    bool GetWaypointRankAscending() const { return m_bWaypointRankAscending; }
    bool GetGeocacheRankAscending() const { return m_bGeocacheRankAscending; }
    // The object at a row; null after a report for a row outside the rows.
    CWaypoint* WaypointGetInFilteredArray(int nIndex);
    CRoute* GetRouteInFilteredArray(int nIndex);
    CTrack* GetTrackInFilteredArray(int nIndex);
    CShape* GetShapeInFilteredArray(int nIndex);
    CNote* NoteGetInFilteredArray(int nIndex);
    CPhoto* PhotoGetInFilteredArray(int nIndex);
    CGeocache* GeocacheGetInFilteredArray(int nIndex);
    // Appends the kind's objects that have a row, in document order.
    void RouteGetFilteredList(CRouteList& list);
    void TrackGetFilteredList(CTrackList& list);
    void NoteGetFilteredList(CNoteList& list);
    void PhotoGetFilteredList(CPhotoList& list);
    void GeocacheGetFilteredList(CGeocacheList& list);
    // Drop the rows whose marked flag equals the mark; TRUE when one left the rows.
    BOOL WaypointCompactFilteredArray(BYTE nMark);
    BOOL RouteCompactFilteredArray(BYTE nMark);
    BOOL TrackCompactFilteredArray(BYTE nMark);
    BOOL ShapeCompactFilteredArray(BYTE nMark);
    BOOL NoteCompactFilteredArray(BYTE nMark);
    BOOL PhotoCompactFilteredArray(BYTE nMark);
    BOOL GeocacheCompactFilteredArray(BYTE nMark);

    // ---- Adding objects ---------------------------------------------------------------------
    // Each object is recorded as added in the open command, joins the document's list and
    // stands at the end of its rows until they are next sorted. The document owns it, but
    // when memory runs out in the add: then it is in none of the document's lists and records
    // and is still the caller's.
    void WaypointAdd(int nCallerLine, CWaypoint* pWaypoint, int nToken);
    void RouteAdd(int nCallerLine, CRoute* pRoute, int nToken, BOOL bAllowEmpty);
    void TrackAdd(int nCallerLine, CTrack* pTrack, int nToken, BOOL bAllowEmpty);
    void ShapeAdd(int nCallerLine, CShape* pShape, int nToken, BOOL bAllowEmpty);
    void NoteAdd(int nCallerLine, CNote* pNote, int nToken);
    void PhotoAdd(int nCallerLine, CPhoto* pPhoto, int nToken);
    // FALSE when the geocache is on the ignore list: it is then deleted, nothing recorded.
    BOOL GeocacheAdd(CGeocache* pGeocache, int nToken);
    // For tests: the next nAllowed objects added to a document enter it and every one after
    // them fails as memory that has run out, until it is called again; a negative count lets
    // all through.
    static void FailAddsAfterForTesting(long long nAllowed);
    bool IsGeocacheIgnored(CGeocache* pGeocache);
    void WaypointAddList(int nCallerLine, const CWaypointList* pList, int nToken);
    void RouteAddList(const CRouteList* pList, int nToken);
    void TrackAddList(const CTrackList* pList, int nToken);
    void ShapeAddList(const CShapeList* pList, int nToken);
    void NoteAddList(const CNoteList* pList, int nToken);
    void PhotoAddList(const CPhotoList* pList, int nToken);
    // Ignored geocaches, deleted by GeocacheAdd, are taken out of the list.
    void GeocacheAddList(CGeocacheList* pList, int nToken);

    // ---- Merging imported objects ------------------------------------------------------------
    // Each incoming object that duplicates one of the document's brings it up to date and is
    // deleted; the others go to the new objects, to be added in the same command. The
    // all-results list (may be null) gets one entry per incoming object: the object that
    // took it, or the incoming object. A new geocache on the ignore list is deleted and
    // listed in neither. Waypoints set aside (placed by the same file) take no waypoint.
    // When memory runs out in the merge of one incoming object, that object is neither
    // deleted nor among the new objects: it is still the caller's.
    void WaypointMerge(const CWaypointList* pIncoming, CWaypointList* pAllResults, CWaypointList* pNewObjects,
                       int nToken, const std::unordered_set<const CWaypoint*>* pSetAside = nullptr);
    void NoteMerge(const CNoteList* pIncoming, CNoteList* pAllResults, CNoteList* pNewObjects, int nToken);
    void RouteMerge(const CRouteList* pIncoming, CRouteList* pAllResults, CRouteList* pNewObjects, int nToken);
    void TrackMerge(const CTrackList* pIncoming, CTrackList* pAllResults, CTrackList* pNewObjects, int nToken);
    void ShapeMerge(const CShapeList* pIncoming, CShapeList* pAllResults, CShapeList* pNewObjects, int nToken);
    void GeocacheMerge(const CGeocacheList* pIncoming, CGeocacheList* pAllResults, CGeocacheList* pNewObjects,
                       int nToken);
    void PhotoMerge(const CPhotoList* pIncoming, CPhotoList* pAllResults, CPhotoList* pNewObjects, int nToken);
    // A received route point: TRUE with the document's waypoint that stands for it, else it
    // is added and is its own result.
    BOOL WaypointFindOrAdd(CWaypoint* pReceived, CWaypoint** ppExisting, int nToken);
    // The first waypoint whose GPS name, as this document shows it, is exactly the text.
    CWaypoint* FindWaypointByGPSName(const CString& strName);

    // ---- Finding objects ----------------------------------------------------------------
    // The first waypoint (never a geocache) whose GPS name is exactly the text.
    CWaypoint* WaypointGetByName(const CString& strName);
    // The first route of the rows whose last leg ends at the waypoint.
    CRoute* RouteGetEndingAtWaypoint(CWaypoint* pWaypoint);
    // Waypoints, then geocaches.
    CWaypoint* WaypointGetById(int64_t nId);
    CRoute* RouteGetById(int64_t nId);
    CTrack* TrackGetById(int64_t nId);
    CShape* ShapeGetById(int64_t nId);
    CNote* NoteGetById(int64_t nId);
    CPhoto* PhotoGetById(int64_t nId);
    CGeocache* GeocacheGetById(int64_t nId);

    // ---- Geocache logs and travel bugs ----------------------------------------------------
    // Register a log or travel bug of a geocache in the document's list and array.
    bool GeocacheLogAdd(CGeocacheLog* pLog, int nToken);
    bool TravelBugAdd(CTravelBug* pTravelBug, int nToken);
    BOOL GeocacheLogCompactFilteredArray();
    BOOL TravelBugCompactFilteredArray();
    void GeocacheLogRemoveDeleted();
    void TravelBugRemoveDeleted();
    // Flags the travel bugs deleted, records their caches unless bNoUndo, takes them out
    // of the document and their caches, and frees them. TRUE when one left the rows.
    BOOL TravelBugDeleteList(const CTypedPtrList<CPtrList, CTravelBug*>& travelBugs, int nToken, bool bNoUndo);

    // The route drops its last leg to the waypoint.
    void RouteRemoveWaypoint(CRoute* pRoute, CWaypoint* pWaypoint, int nToken);

    // ---- Styles, labels and geocache commands ---------------------------------------------
    // Null when there is no style of that type name; an empty name means "Default".
    CWaypointStyle* GetWaypointStyle(CString strType, BOOL bSearchDocument);
    CRouteStyle* GetRouteStyle(CString strType, BOOL bSearchDocument);
    CTrackStyle* GetTrackStyle(CString strType, BOOL bSearchDocument);
    // Never null.
    CWaypointStyle* GetDefaultWaypointStyle() { return &m_defaultWaypointStyle; }
    CRouteStyle* GetDefaultRouteStyle() { return &m_defaultRouteStyle; }
    CTrackStyle* GetDefaultTrackStyle() { return &m_defaultTrackStyle; }
    double GetTextPointSize(int nSizeCode);
    // The hover block "From Active Point"; empty when no active point is set.
    CString GetFromActivePointText(CString& strText, double dLatitude, double dLongitude, double dElevation);
    void ViewWaypointOnline(double dLatitude, double dLongitude, double dElevation, const CString& strName,
                            const CString& strDescription);
    void GeocacheLogDecrypt(CGeocache* pGeocache, int nLogId);
    BOOL GeocacheLogAddNew(CGeocache* pGeocache, int nLogType, int nMonth, int nDay, int nYear,
                           const CString& strFormText, bool bEncrypt);

    // ---- The document's own styles, new waypoints, View on Map and the map centre -------
    // The document takes the style, which is deleted (and FALSE returned) when the list has
    // one of that name already.
    BOOL AddWaypointStyle(CWaypointStyle* pStyle);
    BOOL AddRouteStyle(CRouteStyle* pStyle);
    BOOL AddTrackStyle(CTrackStyle* pStyle);
    // The document's own style of that name, moved to the head of its list; null for none.
    CWaypointStyle* FindWaypointStyle(const CString& strType);
    CRouteStyle* FindRouteStyle(const CString& strType);
    CTrackStyle* FindTrackStyle(const CString& strType);
    BOOL RemoveWaypointStyle(const CString& strType);
    BOOL RemoveRouteStyle(const CString& strType);
    BOOL RemoveTrackStyle(const CString& strType);
    // Stores a style the user confirmed as the user's type (the caller keeps it), dropping
    // the document's own style of that name; TRUE when the type is new.
    BOOL SaveWaypointStyle(CWaypointStyle* pStyle);
    BOOL SaveRouteStyle(CRouteStyle* pStyle);
    BOOL SaveTrackStyle(CTrackStyle* pStyle);
    // A waypoint not yet in the document: an empty type is the last one used, no time is now.
    CWaypoint* CreateNewWaypoint(CString strType, double dLatitude, double dLongitude, double dElevation, double dTime);
    // The map selects exactly these objects and shows their box; a failure is reported under
    // View on Map. True also when there was nothing to show.
    bool ViewOnMap(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList* pShapes,
                   CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches, bool bActivate);
    void SetMapCenter(double dLatitude, double dLongitude, double dMetersPerPixel);
    // Each value goes where its pointer is given; true once a centre was stored.
    bool GetMapCenter(double* pdLatitude, double* pdLongitude, double* pdMetersPerPixel) const;
    // The title the print bar edits and the printed page shows.
    const CString& GetMapTitle() const { return m_strMapTitle; }
    void SetMapTitle(const CString& strTitle) { m_strMapTitle = strTitle; }
    // Decrypt Hint (ROT13 outside brackets, so it also encrypts); always TRUE.
    BOOL GeocacheDecryptHints(CGeocacheList* pGeocaches);
    // TRUE when the list held a geocache.
    BOOL GeocacheQuickEditColumn(CGeocacheList* pGeocaches, int nColumn, const CString& strText);

    // ---- The active point, new waypoints and drawing on the map ---------------------------
    // Where distances and bearings are measured from; 0, 0 clears it. The caller's file and
    // line name the place in the report of an invalid position.
    void SetActivePoint(double dLatitude, double dLongitude, double dElevation, LPCSTR pszCallerFile, int nCallerLine);
    afx_msg void DoClearActivePoint();
    afx_msg void OnUpdateClearActivePoint(CCmdUI* pCmdUI);
    // The New Waypoint command at a position the map chose: the edit dialog first, then one
    // command that adds the waypoint.
    void DoWaypointNew(double dLatitude, double dLongitude, double dElevation);
    // Command id 0 adds the waypoint to the open command. Null when the dialog was cancelled.
    CWaypoint* WaypointNewAtLocation(int nCallerLine, double dLatitude, double dLongitude, double dElevation,
                                     double dTime, const CString& strLabel, bool bNoDialog, int nCommandId);
    // A drawing runs in one command that stays open until its end call: the begin calls hand
    // out its token, and the new object is in the document, still empty, at once.
    int RouteDrawBegin(CRoute** ppRoute);
    int TrackDrawBegin(CTrack** ppTrack);
    int ShapeDrawBegin(CShape** ppShape);
    int RouteExtendBegin(CRoute* pRoute);
    int TrackExtendBegin(CTrack* pTrack);
    int ShapeExtendBegin(CShape* pShape);
    void RouteDrawEnd(int nToken);
    void TrackDrawEnd(int nToken);
    void ShapeDrawEnd(int nToken);
    // A leg to the waypoint at the route's end; the caller has recorded both.
    void RouteAddWaypoint(CRoute* pRoute, CWaypoint* pWaypoint, int nToken);
    afx_msg void OnEditFileInfo();

    // ---- Quick Find, Show All and Hide All -------------------------------------------------
    // They rebuild the kind's rows (no command, nothing to undo) and send its rows hint. Show
    // and Hide All report a failure and answer false.
    bool WaypointShowAll();
    bool WaypointHideAll();
    bool RouteShowAll();
    bool RouteHideAll();
    bool TrackShowAll();
    bool TrackHideAll();
    bool GeocacheShowAll();
    bool GeocacheHideAll();
    bool PhotoShowAll();
    bool PhotoHideAll();
    // Keeps the rows in which a visible column holds the lower-case find text (from every
    // object of the kind with bFromAll); the number of rows left. Waypoints and photos
    // report their own failures; routes, tracks and geocaches pass them to the caller.
    int WaypointQuickFind(const CString& strFind, bool bFromAll);
    int RouteQuickFind(const CString& strFind, bool bFromAll);
    int TrackQuickFind(const CString& strFind, bool bFromAll);
    int PhotoQuickFind(const CString& strFind, bool bFromAll);
    int GeocacheQuickFind(const CString& strFind, bool bFromAll);

    // ---- Edit commands and bounds ------------------------------------------------------------
    // One command in which the first non-empty kind of geocaches, waypoints, routes, tracks
    // and photos is edited, dialog by dialog until one is cancelled; TRUE when one was
    // confirmed or nothing was to be edited.
    BOOL EditObjects(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList* pShapes,
                     CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches, int nCommandId);
    BOOL WaypointEditList(CWaypointList* pWaypoints, int nToken);
    // A filled route or track of more than one point is closed after its dialog; the text of
    // a close that failed goes to strError.
    BOOL RouteEditList(CRouteList* pRoutes, int nToken, CString& strError);
    BOOL TrackEditList(CTrackList* pTracks, int nToken, CString& strError);
    BOOL GeocacheEditList(CGeocacheList* pGeocaches, int nToken);
    // Three or more photos are not edited.
    BOOL PhotoEditList(CPhotoList* pPhotos, int nToken);
    // One column of every object given set to the text, in one command; with bFillDefaults
    // the objects without a stored text store the text the column shows for them instead.
    BOOL WaypointQuickEditColumn(CWaypointList* pWaypoints, int nColumn, const CString& strText, BOOL bFillDefaults);
    // False (and reported) when the list held a null entry.
    bool RouteQuickEditColumn(CRouteList* pRoutes, int nColumn, const CString& strText, bool bFillDefaults);
    bool TrackQuickEditColumn(CTrackList* pTracks, int nColumn, const CString& strText, bool bFillDefaults);
    // The box of every object, and of the objects the newest command added (both flags FALSE
    // and the corners untouched when there is no newest command). FALSE with the message
    // when a corner is no position.
    BOOL GetBounds(double& dMinLat, double& dMinLon, double& dMaxLat, double& dMaxLon, BOOL& bAnyObject,
                   BOOL& bHasExtent, CString& strError);
    BOOL GetLastCommandBounds(double& dMinLat, double& dMinLon, double& dMaxLat, double& dMaxLon, BOOL& bAnyObject,
                              BOOL& bHasExtent, CString& strError);
    // ---- Photos ----------------------------------------------------------------------------
    // Add Photos: JPEG files from the file dialog (copied first from a removable drive), or
    // with Shift held a typed list of paths.
    afx_msg void OnAddPhotos();
    // One command: every JPEG of the list that can be read is added, a photo without a
    // position of its own at the point of the first track that covers its time taken. The
    // photos that no track covers are left out and reported. True when a JPEG had no
    // position of its own. The drop position and extent play no part.
    bool AddPhotoFiles(CStringList& paths, CPoint ptDrop = CPoint(0, 0), int nExtent = 0);
    // Files and folders dropped from the desktop: JPEG files (a folder's, one level deep)
    // become photos; GPX, LOC, ZIP and GPZ files are imported, each as its own command.
    void AddDroppedPhotos(HDROP hDrop, CPoint ptDrop, int nExtent);
    void AddDroppedFile(const CString& strPath, CStringList& photoPaths);
    afx_msg void OnShowPhotoViewer();
    bool PhotoQuickEditColumn(CPhotoList* pPhotos, int nColumn, const CString& strText);
    // The photo viewer's actions: 0 show, 1 previous, 2 next, 4 edit, 5 delete (after moving on
    // to the next); previous and next go round the photo rows. Null does nothing.
    void PhotoViewerAction(CPhoto* pPhoto, int nAction);

    // ---- Deleting objects ------------------------------------------------------------------
    // Deletes the selection of every kind in one command (0: inside the caller's open command)
    // with what depends on it: routes that lose all their waypoints, photos linked to deleted
    // waypoints, the logs and travel bugs of deleted geocaches. The two point lists carry
    // tracks and shapes whose selected whole points go; one whose selection covers every point
    // is deleted whole. FALSE only when the user declined; every list given is emptied.
    BOOL DeleteObjects(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList* pShapes,
                       CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches,
                       CTrackList* pSelectedTrackPoints, CShapeList* pSelectedShapePoints, BOOL bConfirm,
                       int nCommandId);
    // "2 waypoints, 1 route waypoint, 1 track"; the point lists count their selected points.
    void GetDeleteDescription(CString& strText, CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks,
                              CShapeList* pShapes, CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches,
                              CTrackList* pSelectedTrackPoints = nullptr, CShapeList* pSelectedShapePoints = nullptr);
    BOOL ConfirmDelete(const CString& strDescription);
    // Success, FALSE with the error text after a failure (the other kinds are still deleted).
    BOOL WaypointDeleteList(CWaypointList* pWaypoints, CRouteList* pCallerRoutes, int nToken, CString& strError);
    BOOL RouteDeleteList(CRouteList* pRoutes, int nToken, CString& strError);
    BOOL GeocacheDeleteList(CGeocacheList* pGeocaches, int nToken, CString& strError);
    // TRUE when the kind's rows lost one.
    BOOL TrackDeleteList(CTrackList* pTracks, int nToken, BOOL bSendHint);
    BOOL ShapeDeleteList(CShapeList* pShapes, int nToken, BOOL bSendHint);
    BOOL NoteDeleteList(CNoteList* pNotes, int nToken);
    BOOL PhotoDeleteList(CPhotoList* pPhotos, int nToken);
    // Frees every geocache of the list with its logs and travel bugs, without undo.
    void DeleteGeocacheList(CGeocacheList* pGeocaches);

    // ---- Reading files ---------------------------------------------------------------------
    // The file's own information, which a read fills.
    CFileInfo* GetFileInfo() { return &m_fileInfo; }
    // A Geocaching LOC file loaded into pXml: one geocache per "waypoint" element below the
    // "loc" root, appended to geocaches for the caller to merge. False for another root.
    static bool ImportLOC(CTerraDoc* pDoc, MSXML2::IXMLDOMDocument2* pXml,
                          CTypedPtrList<CPtrList, CGeocache*>& geocaches, CString& strError);
    // A Training Center file loaded into pXml: each activity and course becomes a track of
    // pTracks, each course point with a position a waypoint of pWaypoints. Nothing is read
    // without a track list. False for another root (with its text) or a failed track.
    // A FIT activity file as a receiver keeps it, merged into the document under the open
    // command: its track, and lap waypoints when waypoints are asked for (the other kind
    // flags are not used). False with the text when the file could not be read whole; what
    // was read is merged all the same, and nothing of a file that is not FIT.
    static bool ImportFITFile(CTerraDoc* pDoc, bool bGeocaches, bool bWaypoints, bool bRoutes, bool bTracks,
                              CString strPath, int nCommandId, CString& strError);
    static bool LoadTCX(CTerraDoc* pDoc, MSXML2::IXMLDOMDocument2* pXml,
                        CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                        int nCommandId, CString& strError, const CString& strSourcePath = CString());

    // ---- Saving ----------------------------------------------------------------------------
    // A document is always saved as GPX 1.1. Save writes to the document's path when that is
    // a .gpx file the user may write outside the program's and the system's folders; any
    // other path, and Save As, ask for one. A save of a copy (bReplace false) does nothing.
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
    // Writes the document to the path; a failure is reported under Save. On success the
    // document is unmodified and has the path.
    bool SaveDocument(const CString& strPath);
    // The save dialog offers the proposal without its extension; false when cancelled.
    bool SaveDocumentAs(const CString& strProposed);
    // The whole document as GPX 1.1, links relative to the path's folder unless
    // "GPX"\"Absolute Path" is set. False with the reason; the file is then as it was.
    bool WriteGPXFile(const CString& strPath, CString& strError);
    // The lists given (null ones are left out) as GPX 1.1 or 1.0, on the caller's thread.
    bool WriteGPXLists(bool bGPX10, const CString& strPath, CWaypointList* pWaypoints, CRouteList* pRoutes,
                       CTrackList* pTracks, CShapeList* pShapes, CNoteList* pNotes, CPhotoList* pPhotos,
                       CGeocacheList* pGeocaches, CString& strError);
    // Save is enabled whatever the document's state.
    afx_msg void OnUpdateFileSave(CCmdUI* pCmdUI);
    // ---- Opening, loading and importing files ---------------------------------------------
    // Loading only: picks the reader by the file's extension and runs it as one command;
    // failures are reported from inside. Storing is refused (documents are saved by DoSave).
    void Serialize(CArchive& ar) override;
    // The options of one read. Geocaches, waypoints, routes and tracks each go on to the
    // document only when their flag is set; shapes, notes and photos only when all four are.
    // bFromReceiver applies the receiver rules; bPrivateFileInfo keeps the file's metadata
    // apart from the document's (and lets a file under 10 bytes read as nothing); bMergeLines
    // folds duplicate routes, tracks and shapes into existing ones. The transaction of
    // nCommandId must be open. bUnused is not read.
    // An XML file by its root: GPX, Training Center or LOC; a file that is not well formed is
    // cleaned of control characters and leading blanks and read again from memory.
    bool OpenXMLFile(bool bGeocaches, bool bWaypoints, bool bRoutes, bool bTracks, bool bFromReceiver, CString strPath,
                     bool bUnused, bool bPrivateFileInfo, bool bMergeLines, int nCommandId, CString& strError,
                     CString& strHelpPage);
    // A GPX file merged into the document; photos whose files moved are looked for. A parse
    // that stops on an error merges nothing (but route points of finished routes).
    bool LoadGPXFile(bool bGeocaches, bool bWaypoints, bool bRoutes, bool bTracks, bool bFromReceiver, CString strPath,
                     bool bUnused, bool bPrivateFileInfo, bool bMergeLines, int nCommandId, CString& strError,
                     CString& strHelpPage);
    // GPX or Training Center text into the caller's lists (null lists skip their kind); only
    // route points reach the document. What was read before a failure stays in the lists.
    // The readers' messages name strSourcePath, a file whose first nLinesBefore lines the
    // text left out.
    bool LoadGPXFromText(CString strText, CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks,
                         CShapeList* pShapes, CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches,
                         void* pUnused, int nCommandId, CString& strError, CString& strHelpPage,
                         const CString& strSourcePath = CString(), int nLinesBefore = 0);
    // The GPX and LOC files of a ZIP archive (also KMZ or GPZ), extracted into a folder beside
    // it named after it, merged into the document.
    bool ImportArchive(CString strPath, bool bUnused, bool bPrivateFileInfo, int nCommandId, CString& strError,
                       CString& strHelpPage);
    // A dropped .gpx, .loc, .zip or .gpz file merged into pDoc under the open command; a
    // failure is reported under Import.
    static void ImportDroppedFile(CTerraDoc* pDoc, CString strPath, int nCommandId);
    // Import Geocaches: the chosen GPX, LOC and ZIP files as one command, up to the first
    // that fails.
    afx_msg void OnImportGeocaches();

    // ---- Pasting and dropping GPX data ------------------------------------------------------
    // Each parses the text into the kinds it takes, merges and adds them as one command and
    // reports a failed parse; what was read before the failure is still added (but by
    // TrackPasteGPX). True when the text was parsed.
    bool PasteGPX(CString strText, int nCommandId);
    bool WaypointPasteGPX(CString strText, int nCommandId);
    // The pasted waypoints also become a new route (command 5026).
    bool RoutePasteGPX(CString strText);
    bool TrackPasteGPX(CString strText, int nCommandId);
    // Photos, moved to the drop position unless it is 0, 0; false also when a position was
    // refused.
    bool PhotoDropOnMap(CString strText, double dLatitude, double dLongitude, int nCommandId);
    bool GeocachePasteGPX(CString strText, int nCommandId);
    // A route through the waypoints, added when Shift is held or its edit dialog confirmed.
    bool NewRouteFromWaypoints(CWaypointList* pWaypoints, int nToken);

    // ---- Fields ----------------------------------------------------------------------------
    bool m_bMapCenterValid;
    double m_dMapCenterLat;
    double m_dMapCenterLon;
    double m_dMapCenterMetersPerPixel;
    CString m_strMapTitle;
    bool m_bGeocacheAscending;
    bool m_bGeocacheRankAscending;
    int32_t m_nGeocacheSortColumn;
    bool m_bWaypointAscending;
    bool m_bRouteAscending;
    bool m_bTrackAscending;
    bool m_bShapeAscending;
    bool m_bPhotoAscending;
    bool m_bWaypointRankAscending;
    bool m_bPhotoRankAscending;
    int32_t m_nWaypointSortColumn;
    int32_t m_nRouteSortColumn;
    int32_t m_nTrackSortColumn;
    int32_t m_nShapeSortColumn;
    int32_t m_nPhotoSortColumn;
    CWaypointColumn m_waypointColumns;
    CRouteColumn m_routeColumns;
    CTrackColumn m_trackColumns;
    CPhotoColumn m_photoColumns;
    CGeocacheColumn m_geocacheColumns;
    CGeocacheLogColumn m_geocacheLogColumns;
    CTravelBugColumn m_travelBugColumns;
    CWaypointList* m_pWaypointList;
    CGeocacheList* m_pGeocacheList;
    double m_dCommandTime;
    CWaypointArray m_waypointArray;
    int32_t m_nWaypointArrayCount;
    CRouteList* m_pRouteList;
    CRouteArray m_routeArray;
    int32_t m_nRouteArrayCount;
    CTrackList* m_pTrackList;
    CTrackArray m_trackArray;
    int32_t m_nTrackArrayCount;
    CShapeList* m_pShapeList;
    CShapeArray m_shapeArray;
    int32_t m_nShapeArrayCount;
    CNoteList* m_pNoteList;
    CNoteArray m_noteArray;
    int32_t m_nNoteArrayCount;
    CPhotoList* m_pPhotoList;
    CPhotoArray m_photoArray;
    int32_t m_nPhotoArrayCount;
    CGeocacheArray m_geocacheArray;
    int32_t m_nGeocacheArrayCount;
    CDocGeocacheLogList* m_pGeocacheLogList;
    CGeocacheLogArray m_geocacheLogArray;
    int32_t m_nGeocacheLogArrayCount;
    CDocTravelBugList* m_pTravelBugList;
    CTravelBugArray m_travelBugArray;
    int32_t m_nTravelBugArrayCount;
    CString m_strCommandName;
    int32_t m_nOpenCommand;
    CProgressBar* m_pProgressBar;
    uint64_t m_nProgressTick;
    CUndoState* m_pUndoState;
    CUndoStateList m_undoList;
    CUndoStateList m_redoList;
    bool m_bWaypointsChanged;
    bool m_bRoutesChanged;
    bool m_bTracksChanged;
    bool m_bShapesChanged;
    bool m_bNotesChanged;
    bool m_bPhotosChanged;
    bool m_bGeocachesChanged;
    bool m_bGeocacheLogsChanged;
    bool m_bTravelBugsChanged;
    CRouteList m_changedRoutes;
    // The document's own styles (track styles also serve shapes); the document owns them.
    CTypedPtrList<CPtrList, CTrackStyle*> m_listTrackStyles;
    CTypedPtrList<CPtrList, CRouteStyle*> m_listRouteStyles;
    CTypedPtrList<CPtrList, CWaypointStyle*> m_listWaypointStyles;
    bool m_bModifiedState;
    CTrackStyle m_defaultTrackStyle;
    CRouteStyle m_defaultRouteStyle;
    CWaypointStyle m_defaultWaypointStyle;
    CFileInfo m_fileInfo;
    bool m_bUpdateFrameTitle;
    bool m_bViewLastCommandInList;
    bool m_bWaitCursor;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Undo (bUndo) or Redo: the head of one history is applied and its reverse goes to the
    // head of the other. A failure empties both histories.
    void MoveUndoState(CUndoStateList& from, CUndoStateList& to, bool bUndo);
    void MarkModifiedByUndo();
    void CloseOpenTransaction();
    void TrimUndoHistory();
    void UpdateViews(LPARAM lHint, CObject* pHint = nullptr);
};

// Opens a command transaction and closes it when the scope ends, however it ends: a
// command that throws keeps what it recorded, so one Undo reverses it, and the next
// command starts cleanly.
class CCommandTransaction
{
public:
    CCommandTransaction(CTerraDoc* pDoc, int nCommandId, bool bShowWaitCursor = false)
        : m_pDoc(pDoc), m_nToken(pDoc->UndoPointBegin(nCommandId, bShowWaitCursor))
    {}
    CCommandTransaction(const CCommandTransaction&) = delete;
    CCommandTransaction& operator=(const CCommandTransaction&) = delete;
    ~CCommandTransaction() { End(); }

    int GetToken() const { return m_nToken; }
    // Ends the transaction now; later calls and the destructor do nothing.
    void End();

private:
    CTerraDoc* m_pDoc;
    int m_nToken;
    bool m_bOpen = true;
};
