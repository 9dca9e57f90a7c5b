#pragma once
// What the data objects ask of their document: undo recording inside a command, the
// per-kind change notices, lookups by id, styles by type name and a few texts and pages.
// The tokens are the command hints: the open command transaction's id, 0 outside one.

#include "afx/afx.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CWaypoint;
class CNote;
class CRoute;
class CTrack;
class CShape;
class CPhoto;
class CGeocache;
class CGeocacheLog;
class CTravelBug;
class CWaypointStyle;
class CRouteStyle;
class CTrackStyle;
class CFileInfo;

class CTerraDoc
{
public:
    virtual ~CTerraDoc() = default;

    // Called before an object is changed inside a command, while its undo mark is 0:
    // stores the prior state in the open command's undo state and sets the mark to 2 (the
    // waypoint and note forms also stamp the modified time with the command's start).
    virtual void UndoPointModifyWaypoint(int nCallerLine, CWaypoint* pWaypoint, int nToken) = 0;
    virtual void UndoPointModifyNote(int nCallerLine, CNote* pNote, int nToken) = 0;
    virtual void UndoPointModifyRoute(int nCallerLine, CRoute* pRoute, int nToken) = 0;
    virtual void UndoPointModifyTrack(int nCallerLine, CTrack* pTrack, int nToken) = 0;
    virtual void UndoPointModifyShape(int nCallerLine, CShape* pShape, int nToken) = 0;
    virtual void UndoPointModifyPhoto(int nCallerLine, CPhoto* pPhoto, int nToken) = 0;
    virtual void UndoPointModifyGeocache(int nCallerLine, CGeocache* pGeocache, int nToken) = 0;

    // The change notices: the kind's changed flag is set so that the end of the command
    // updates the views of that kind.
    virtual void SetWaypointsModified(CWaypoint* pWaypoint, int nToken) = 0;
    virtual void SetNotesModified(CNote* pNote, int nToken) = 0;
    virtual void SetRoutesModified(CRoute* pRoute, int nToken) = 0;
    virtual void SetTracksModified(CTrack* pTrack, int nToken) = 0;
    virtual void SetShapesModified(CShape* pShape, int nToken) = 0;
    virtual void SetPhotosModified(CPhoto* pPhoto, int nToken) = 0;
    virtual void SetGeocachesModified(CGeocache* pGeocache, int nToken) = 0;
    // Geocache logs and travel bugs are also listed by the document: the Add forms put one
    // into the document's list and array (always true); the Changed forms mark the kind
    // changed in the open command and the document modified (not for file open or import).
    virtual bool GeocacheLogAdd(CGeocacheLog* pLog, int nToken) = 0;
    virtual bool TravelBugAdd(CTravelBug* pTravelBug, int nToken) = 0;
    virtual void SetGeocacheLogsChanged(CGeocacheLog* pLog, int nToken) = 0;
    virtual void SetTravelBugsChanged(CTravelBug* pTravelBug, int nToken) = 0;
    // Flags the travel bugs deleted, records their caches for undo unless bNoUndo, removes
    // them from their caches and the document, and frees them.
    virtual void TravelBugDelete(const CTypedPtrList<CPtrList, CTravelBug*>& travelBugs, int nToken, bool bNoUndo) = 0;
    // Commands of their own: "Decrypt Geocache Log" (5645) and the log posted through the
    // site's form (5676; the text still form-encoded). The latter is true when a log was added.
    virtual void GeocacheDecryptLog(CGeocache* pGeocache, int nLogId) = 0;
    virtual bool GeocacheLogAddNew(CGeocache* pGeocache, int nLogType, int nMonth, int nDay, int nYear,
                                   const CString& strFormText, bool bEncrypt) = 0;
    // The point size of a text size code: 0 for code 0, else max(0, 10 + 2 (code - 3) +
    // the application's font-size offset).
    virtual double GetTextPointSize(int nSizeCode) = 0;

    // Lists the route for the update hint 131 at the end of the command (no duplicates).
    virtual void AddChangedRoute(CRoute* pRoute, int nToken) = 0;

    // Null when the document holds no object of that id (waypoints: the waypoint list,
    // then the geocache list).
    virtual CWaypoint* WaypointGetById(int64_t nId) = 0;
    virtual CRoute* RouteGetById(int64_t nId) = 0;
    virtual CPhoto* PhotoGetById(int64_t nId) = 0;
    // The route drops its last leg to the waypoint, tells the document and resets its
    // elevation statistics.
    virtual void RouteRemoveWaypoint(CRoute* pRoute, CWaypoint* pWaypoint, int nToken) = 0;

    // The style of that name among the document's own styles and the application's types;
    // an empty name means "Default". Null when there is none.
    virtual CWaypointStyle* GetWaypointStyle(const CString& strType, bool bSearch) = 0;
    virtual CRouteStyle* GetRouteStyle(const CString& strType, bool bIncludeDocumentStyles) = 0;
    virtual CTrackStyle* GetTrackStyle(const CString& strType, bool bFlag) = 0;
    // Never null.
    virtual CWaypointStyle* GetDefaultWaypointStyle() = 0;
    virtual CRouteStyle* GetDefaultRouteStyle() = 0;
    virtual CTrackStyle* GetDefaultTrackStyle() = 0;

    // The hover block "From Active Point", one CR LF-ended line per value; empty when no
    // active point is set.
    virtual void GetFromActivePointText(CString& strText, double dLatitude, double dLongitude, double dElevation) = 0;
    // Opens the view-waypoint page of the maker's web site for the position.
    virtual void ViewWaypointOnline(double dLatitude, double dLongitude, double dElevation, const CString& strName,
                                    const CString& strDescription) = 0;

    // ---- What the GPX reader asks of the document ----
    // Each incoming object that duplicates one of the document's brings it up to date and
    // is deleted; the others go to the new objects. The all-results list (may be null) gets
    // one entry per incoming object: the document's object that took it, or the incoming one.
    virtual void WaypointMerge(const CTypedPtrList<CPtrList, CWaypoint*>* pIncoming,
                               CTypedPtrList<CPtrList, CWaypoint*>* pAllResults,
                               CTypedPtrList<CPtrList, CWaypoint*>* pNewObjects, int nToken) = 0;
    virtual void GeocacheMerge(const CTypedPtrList<CPtrList, CGeocache*>* pIncoming,
                               CTypedPtrList<CPtrList, CGeocache*>* pAllResults,
                               CTypedPtrList<CPtrList, CGeocache*>* pNewObjects, int nToken) = 0;
    // The document takes every object of the list.
    virtual void WaypointAddList(int nCallerLine, const CTypedPtrList<CPtrList, CWaypoint*>* pList, int nToken) = 0;
    virtual void GeocacheAddList(CTypedPtrList<CPtrList, CGeocache*>* pList, int nToken) = 0;
    // The document takes the style, unless it holds one of that name (case ignored, empty
    // is "Default"): the style is then deleted and the answer is false.
    virtual bool AddWaypointStyle(CWaypointStyle* pStyle) = 0;
    virtual bool AddRouteStyle(CRouteStyle* pStyle) = 0;
    virtual bool AddTrackStyle(CTrackStyle* pStyle) = 0;
    // The document's own file information.
    virtual CFileInfo* GetFileInfo() = 0;

    // A Training Center file loaded into pXml: each activity and course becomes a track of
    // pTracks, each course point with a position a waypoint of pWaypoints. Nothing is read
    // without a track list. False for another root (with its text) or a failed track.
    // A Geocaching LOC file loaded into pXml: one geocache per "waypoint" element below the
    // "loc" root, appended to geocaches for the caller to merge. False for another root.
    static bool ImportLOC(CTerraDoc* pDoc, MSXML2::IXMLDOMDocument2* pXml,
                          CTypedPtrList<CPtrList, CGeocache*>& geocaches, CString& strError);
    static bool LoadTCX(CTerraDoc* pDoc, MSXML2::IXMLDOMDocument2* pXml,
                        CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                        int nCommandId, CString& strError);
};
