#pragma once
// A document child frame split into a list pane (column 0) and a map pane (column 1): it
// chooses the list and the map a new document shows, switches the list kind and the map type
// on command, hands the map's commands to the map pane whichever pane is active, activates and
// highlights the panes, and fills the list's kind box with the counts.

#include "controls/UsefulResizableSplitterWnd.h"
#include "document/TerraDoc.h"
#include "shell/SolvantricMDIChildWnd.h"

#include <cstdio>

class CBaseListView;
class CCmdUI;
class CComboBox;
class CObList;
class CMapView;
class CTerraDoc;

// The lists a child frame numbers by kind, and the list type the list view gives each.
struct CListKindInfo
{
    UINT nKind;
    UINT nNameId;  // the plural name in the string table
    int nListType; // 0: the list view has none
    UINT nCommand; // 0: none
};
// Null for a kind that is not in the table (6 and anything above 13).
const CListKindInfo* FindListKind(UINT nKind);
// The document's number of objects of a kind; 0 for the kinds without a count, or no document.
int CountOfListKind(const CTerraDoc* pDoc, UINT nKind);

// The views of the panes.
const CRuntimeClass* ListPaneViewClass();
const CRuntimeClass* MapPaneViewClass();

class CSolvantricSplitterMDIChildWnd : public CSolvantricMDIChildWnd
{
    DECLARE_DYNCREATE(CSolvantricSplitterMDIChildWnd)
public:
    CSolvantricSplitterMDIChildWnd();

    // Asks for a list kind through the main frame, so the change comes after the caller's handler.
    virtual void DoListView(UINT nKind);
    virtual void DoInitialListView(CDocument* pDoc);
    virtual void DoInitialMapView(CDocument* pDoc);
    // Resets a list view's kind box to the one kind.
    virtual void InitializeListView(CComboBox* pCombo, UINT nKind);
    virtual CMapView* SwitchMapType(int nType) { return SwitchMapView(nType, nullptr); }
    virtual BOOL OnPaneChanged(bool bToList, bool bUnused, UINT nId);
    virtual void UpdatePanes();
    virtual void ActivateMapPane();
    virtual void ActivateListPane();
    virtual CView* GetListView();
    virtual CView* GetMapView();
    // Shows the kind at once (kinds 1, 2, 3, 7 and 8); only activates when it is shown already.
    virtual void DoListViewImmediate(UINT nKind, BOOL bActivate);
    // Shows the first non-empty of the lists given selected in the list pane (waypoints,
    // routes, tracks, photos, geocaches in that order); the shapes, notes and the last list
    // are not read.
    virtual void ViewInList(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks, CShapeList* pShapes,
                            CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches, CObList* pOther,
                            BOOL bActivate);
    // Shows the kind with the text in its Find box, taken as already searched.
    void ViewInListByText(CString strText, UINT nKind);
    // The list pane's view when it is a list view.
    CBaseListView* GetBaseListView();
    void RequestCloseView(CView* pView) override;

    // Keeps the map's centre in the document (unless the map asked to be closed), stores the
    // type for new windows and switches the map; null when there is no map or it failed.
    CMapView* SwitchMapView(int nType, void* pContext);
    void OnWindowNewLatLonMapView() { SwitchMapView(0, nullptr); }
    void OnWindowNewOSMMapView() { SwitchMapView(5, nullptr); }
    void OnWindowNewOSMAerialView() { SwitchMapView(6, nullptr); }
    // Enabled; ticked when the map shows the type of the command (5 for 4461, 6 for 4462, the
    // white background for any other).
    void OnUpdateMapType(CCmdUI* pCmdUI);
    // "Show <name>\tCtrl+Shift+&n" for custom map n (1 to 9).
    void OnUpdateCustomMapView(CCmdUI* pCmdUI, int n);
    // The map view's report after the list view's, for an error report.
    void WriteViewReport(FILE* pFile);

    // Stores the kind as the next initial list, activates the list pane when asked and has
    // the list pane show the list type.
    void ShowListKind(UINT nKind, int nListType, BOOL bActivate);
    // Refills the kind box with "Name (count)" for kinds 1, 2, 3, 7 and 8; the kind chosen
    // before stays chosen.
    void GetListViews(CComboBox* pCombo, CDocument* pDoc);
    // The list type the list pane shows.
    int GetListType() const { return m_nListType; }
    // The first list of a document: the saved kind while the document has objects of it,
    // else the kind with most objects, else still the saved kind.
    static UINT ChooseInitialListKind(UINT nSavedKind, const CTerraDoc* pDoc);
    // The list type a kind is shown with; 0 when the frame does not switch to it.
    static int ListTypeOfKind(UINT nKind);
    CUsefulResizableSplitterWnd& GetSplitter() { return m_wndSplitter; }
    bool IsKeepCenterSkipped() const { return m_bSkipKeepCenter; }

protected:
    // A column dragged shut is opened again with the other column's width; the other shuts.
    static void OpenShutColumn(CSplitterWnd& splitter, int nOpen);
    // The list type the list view has when it is created.
    static constexpr int kCreatedListType = 1;

    afx_msg void OnWindowNewWaypointListView() { ShowListKind(1, 1, TRUE); }
    afx_msg void OnWindowNewRouteListView() { ShowListKind(2, 2, TRUE); }
    afx_msg void OnWindowNewTrackListView() { ShowListKind(3, 3, TRUE); }
    afx_msg void OnWindowNewPhotoListView() { ShowListKind(7, 6, TRUE); }
    afx_msg void OnWindowNewGeocacheListView() { ShowListKind(8, 7, TRUE); }
    // AutoFit, Select Columns and the list's print preview reach the list from any pane.
    afx_msg void DoAutoFitColumns();
    afx_msg void DoSelectColumns();
    afx_msg void OnFilePrintPreview(UINT nID);
    afx_msg void OnUpdateListKind(CCmdUI* pCmdUI);
    // The list view takes the list type of the frame.
    void ApplyListType();
    // Map type, Print Map, Print, New Waypoint and the map's other commands of the menus and
    // keys: the map pane takes them whichever pane is active.
    afx_msg void OnMapPaneCommand(UINT nID);
    afx_msg void OnUpdateMapPaneCommand(CCmdUI* pCmdUI);
    // The status bar's coordinate format, cursor, distance and scale panes show this window's
    // map while the active pane does not fill them itself (a new window's first updates).
    afx_msg void OnUpdateMapStatusPane(CCmdUI* pCmdUI);
    // The map tools: the map pane comes forward and its view makes the tool current.
    afx_msg void OnChangeMode(UINT nID);
    afx_msg void OnUpdateMode(CCmdUI* pCmdUI);
    // The map view of the map pane, when it is one.
    CMapView* GetMapPaneView();

    CUsefulResizableSplitterWnd m_wndSplitter;
    bool m_bSkipKeepCenter;
    int m_nListType;

    DECLARE_MESSAGE_MAP()
};
