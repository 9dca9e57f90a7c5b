#pragma once
// What the data objects ask of their document: undo recording inside a command, the
// per-kind change notices, lookups by id, styles by type name and a few texts and pages.
// The tokens are the command hints: the open command transaction's id, 0 outside one.

#include "afx/afx.h"

#include <cstdint>

class CWaypoint;
class CNote;
class CRoute;
class CTrack;
class CShape;
class CPhoto;
class CGeocache;
class CWaypointStyle;
class CRouteStyle;
class CTrackStyle;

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
};
