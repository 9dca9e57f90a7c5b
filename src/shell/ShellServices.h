#pragma once
// What the data objects ask of the application's windows: opening a link found in data,
// the update notices to the main frame and the tracking of shortcut menus. The application
// installs CSolvantricShellServices at start-up; until then links are not opened, notices
// go nowhere and menus choose nothing.

#include "afx/afx.h"

class CTerraDoc;
class CSolvantricMenu;
class CDocument;
class CView;
class CWaypoint;
class CRoute;
class CTrack;
class CShape;
class CNote;
class CPhoto;
class CGeocache;
class CTrackpoint;
class CShapepoint;

// The objects a map view is to select, in the order its selection takes them; a null list
// gives nothing of its kind.
struct CMapObjectLists
{
    CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints = nullptr;
    CTypedPtrList<CPtrList, CRoute*>* pRoutes = nullptr;
    CTypedPtrList<CPtrList, CTrack*>* pTracks = nullptr;
    CTypedPtrList<CPtrList, CShape*>* pShapes = nullptr;
    CTypedPtrList<CPtrList, CNote*>* pNotes = nullptr;
    CTypedPtrList<CPtrList, CPhoto*>* pPhotos = nullptr;
    CTypedPtrList<CPtrList, CGeocache*>* pGeocaches = nullptr;
    CTypedPtrList<CPtrList, CTrackpoint*>* pTrackpoints = nullptr;
    CTypedPtrList<CPtrList, CShapepoint*>* pShapepoints = nullptr;
};

class CShellServices
{
public:
    virtual ~CShellServices() = default;

    // Opens a link in the user's browser or through the shell, asking first where the
    // host or folder is not trusted; a relative path needs a saved document.
    virtual void LaunchLink(const CString& strLink, CTerraDoc* pDoc) = 0;
    // Posts a message to the main frame window (0x8001: an update hint for the views of the
    // active document).
    virtual void PostToMainFrame(UINT nMessage, WPARAM wParam, LPARAM lParam) = 0;
    // Shows the menu at the screen point and returns the chosen command id, 0 for none.
    virtual UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint ptScreen) = 0;
    // Sends the command through the main frame's command routing.
    virtual void RouteCommand(UINT nCommandId) = 0;
    // View on Map: the document's map view selects exactly the objects and zooms to the box
    // of the two corners. TRUE when both succeed, and when the document has no map view, which
    // is all that services without map views can answer.
    virtual BOOL SelectOnMapAndZoom(CDocument* pDoc, double dLat1, double dLon1, double dLat2, double dLon2,
                                    const CMapObjectLists& objects, CString& strError, CString& strHelp, BOOL bActivate,
                                    CShape* pShape);
    // The same zoom without a selection.
    virtual BOOL ZoomMap(CDocument* pDoc, int nIgnored, double dLat1, double dLon1, double dLat2, double dLon2,
                         CString& strError, CString& strText, BOOL bActivate);
    // The document's map view, its window made the active one and brought to the front when
    // asked; null when the document has none.
    virtual CView* ActivateChildOfKind(CDocument* pDoc, BOOL bActivate);
};

// The services over the application object and its main frame.
class CSolvantricShellServices : public CShellServices
{
public:
    void LaunchLink(const CString& strLink, CTerraDoc* pDoc) override;
    void PostToMainFrame(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
    UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint ptScreen) override;
    void RouteCommand(UINT nCommandId) override;
    BOOL SelectOnMapAndZoom(CDocument* pDoc, double dLat1, double dLon1, double dLat2, double dLon2,
                            const CMapObjectLists& objects, CString& strError, CString& strHelp, BOOL bActivate,
                            CShape* pShape) override;
    BOOL ZoomMap(CDocument* pDoc, int nIgnored, double dLat1, double dLon1, double dLat2, double dLon2,
                 CString& strError, CString& strText, BOOL bActivate) override;
    CView* ActivateChildOfKind(CDocument* pDoc, BOOL bActivate) override;
};

// Returns the previous services.
CShellServices* SetShellServices(CShellServices* pServices);
CShellServices* GetShellServices();
