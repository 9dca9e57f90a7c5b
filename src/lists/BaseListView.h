#pragma once
// The list pane of a document window: one kind of the document's objects at a time
// (waypoints, routes, tracks, photos or geocaches) in an owner-data list whose columns come
// from the kind's column set, with the kind box, quick find, in-place editing, the clipboard
// and the kind's commands. The work that differs by kind is one member per kind, chosen by
// the list kind.

#include "afx/AfxOle.h"
#include "controls/OleDataSourceEx.h"
#include "controls/QuickList.h"
#include "document/TerraDoc.h"
#include "resizable/ResizableFormView.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CColumn;
class CComboBox;
class CImageList;
class CSolvantricMenu;
class CQuickListCellInfo;
class CFileInfo;

// The column order after Select Columns, as indexes into the shown ids: the ids that stay
// shown keep their arrangement (displayed, left to right), the newly shown ones follow in the
// set's order.
std::vector<int> ColumnOrderAfterChoice(const std::vector<int>& displayed, const std::vector<int>& shown);

class CBaseListView : public CResizableFormView, public COleDataSourceView
{
    DECLARE_DYNCREATE(CBaseListView)
public:
    static constexpr UINT IDD = 3010;
    static constexpr UINT kListId = 1728;
    static constexpr UINT kKindBoxId = 3045;
    static constexpr UINT kFindBoxId = 3052;
    static constexpr UINT kClearId = 3053;
    static constexpr int kNoColumn = 172;

    CBaseListView();
    ~CBaseListView() override;

    CTerraDoc* GetTerraDoc() const;
    int GetListType() const { return m_nListType; }
    CQuickList& GetList() { return m_wndList; }
    const CString& GetViewTitle() const { return m_strViewTitle; }
    const CString& GetStatusText() const { return m_strStatusText; }
    const CString& GetFindText() const { return m_strFindText; }
    const CString& GetPreviousFindText() const { return m_strPreviousFindText; }
    CImageList* GetRowImageList() const { return m_pImageList; }
    bool IsKeepSelection() const { return m_bKeepSelection; }
    void SetKeepSelection() { m_bKeepSelection = true; }
    // Where distances are measured from, and where the next click counts as a double click.
    void SetLastClickTime(ULONGLONG nTime) { m_nLastClickTime = nTime; }

    // Core.
    void SetListType(int nListType);
    void InvalidateList();
    LRESULT OnGetListItem(WPARAM wParam, LPARAM lParam);
    static void SetCellText(CQuickListCellInfo* pInfo, const CString& strText);
    BOOL RenderGPX(CFile* pFile) override;
    CColumn* GetColumnSet();

    // Columns.
    void UpdateColumns();
    // Whether the list already shows the set's visible columns, with their titles and widths.
    bool ShowsColumnsOf(CColumn* pSet);
    virtual void DoAutoFitColumns();
    virtual void SelectColumns();
    afx_msg void OnSaveColumnOrder();
    int GetColumnIdAtPosition(int nPosition);
    int GetColumnPosition(int nColumn);

    // Selection and clipboard.
    virtual void DoSelectAll();
    virtual void DoClearAll();
    virtual void DoCopy();
    // Copy; false when the selection did not reach the clipboard.
    bool CopySelectionToClipboard();
    virtual void OnPaste();
    virtual void DoCopyExcel();
    virtual void DoPasteExcel();
    virtual bool SaveSelectedAs(CString strPath, CFileInfo* pFileInfo, CString& strError);
    void UpdateSelectionStatus();
    void ShowSelectionStatus(bool bShow);

    // Quick find, show and hide.
    virtual void OnQuickFind();
    virtual bool IsQuickFindEmpty();
    virtual void OnClearQuickFind();
    virtual int DoQuickFind(CString strFind, bool bSearchAll);
    virtual bool DoShowAll();
    virtual bool IsShowingAll();
    virtual bool DoHide();
    // The find text as already applied (the frame's find by text).
    void SetAppliedFindText(const CString& strText);

    // Per-kind dispatch.
    UINT GetTypeNameId() const;
    UINT GetTypeNamePluralId() const;
    int GetFilteredCount();
    virtual bool PasteGPX(CString strText, int nCommandId);
    virtual void DoEdit();
    virtual void DoDelete();
    virtual void DoCut();
    virtual void DoViewOnline();
    virtual void DoSetActivePoint();
    virtual void ShowContextMenu(CPoint ptScreen, int nColumn);
    virtual void AddHeaderMenuItems(CSolvantricMenu* pMenu, int nColumn);
    virtual double GetSelectionDistance();
    virtual double GetSelectionArea();
    virtual void DoRowChanged(WPARAM wParam, NMLISTVIEW* pNotify, LRESULT* pResult);
    virtual void DoLeftDoubleClick(WPARAM wParam, NMITEMACTIVATE* pNotify, LRESULT* pResult);
    virtual void OnColumnClick(WPARAM wParam, NMLISTVIEW* pNotify, LRESULT* pResult);
    virtual void OnEndLabelEdit(NMLVDISPINFO* pNotify, LRESULT* pResult);
    void OnUpdateList(CView* pSender, LPARAM lHint, CObject* pHint);
    void DoKeyDown(WPARAM wParam, NMLVKEYDOWN* pNotify, LRESULT* pResult);
    void DoRightClick(WPARAM wParam, NMITEMACTIVATE* pNotify, LRESULT* pResult);
    void DoHeaderItemChanged(WPARAM wParam, NMHEADER* pNotify, LRESULT* pResult);
    void DumpState(FILE* pFile);

    // The selected objects of the shown kind, each kind in its own list.
    struct SelectedObjects
    {
        CWaypointList waypoints;
        CRouteList routes;
        CTrackList tracks;
        CPhotoList photos;
        CGeocacheList caches;
    };
    bool GetSelectedObjects(SelectedObjects& selected);
    // The one of the command ids given for each kind that names a command on the shown kind.
    int CommandOfKind(int nWaypoints, int nRoutes, int nTracks, int nPhotos, int nGeocaches) const;
    // The selected objects in row order; the number of selected rows.
    int GetSelectedWaypoints(CWaypointList& list);
    int GetSelectedRoutes(CRouteList& list);
    int GetSelectedTracks(CTrackList& list);
    int GetSelectedPhotos(CPhotoList& list);
    int GetSelectedGeocaches(CGeocacheList& list);
    CWaypoint* GetFirstSelectedWaypoint();
    CRoute* GetFirstSelectedRoute();
    CTrack* GetFirstSelectedTrack();
    CPhoto* GetFirstSelectedPhoto();
    CGeocache* GetFirstSelectedGeocache();
    // Selects exactly the rows of the given objects.
    void SelectWaypoints(CWaypointList* pList);
    void SelectRoutes(CRouteList* pList);
    void SelectTracks(CTrackList* pList);
    void SelectPhotos(CPhotoList* pList);
    void SelectGeocaches(CGeocacheList* pList);
    // View on Map of the selected routes (tracks), the map brought forward when asked.
    void ViewSelectedOnMapRoute(bool bActivate);
    void ViewSelectedOnMapTrack(bool bActivate);

    // Drag and drop: a drag of the selection, and the kind's own format and "GPX" on a drop.
    virtual void OnBeginDrag(WPARAM wParam, NMLISTVIEW* pNotify, LRESULT* pResult);
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    bool IsDraggingFromThisView() const { return m_bDraggingFromThisView; }

    // Printing.
    void OnFilePrint();
    void OnFilePrintPreview();
    int CalculatePrintingHeight(CDC* pDC);
    void PrintPage(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight);
    void PrintPageHeader(CDC* pDC, CPrintInfo* pInfo, int nTextHeight);
    void PrintPageFooter(CDC* pDC, CPrintInfo* pInfo, int nTextHeight);
    int GetPrintScale() const { return m_nPrintScale; }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    BOOL OnInitDialog() override;
    void OnInitDialogControls();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnListItemMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSelchangeListView();
    afx_msg void OnDropdownListView();
    afx_msg void OnFindChange();
    afx_msg void OnClearClicked();
    afx_msg void OnNextPane(UINT nId);
    afx_msg void OnSelectAllCommand() { DoSelectAll(); }
    afx_msg void OnCopyCommand() { DoCopy(); }
    afx_msg void OnCutCommand() { DoCut(); }
    afx_msg void OnPasteCommand() { OnPaste(); }
    afx_msg void OnCopyExcelCommand() { DoCopyExcel(); }
    afx_msg void OnPasteExcelCommand() { DoPasteExcel(); }
    afx_msg void OnEditCommand() { DoEdit(); }
    afx_msg void OnDeleteCommand() { DoDelete(); }
    afx_msg void OnShowAllCommand();
    afx_msg void OnViewOnlineCommand();
    afx_msg void OnSetActivePointCommand() { DoSetActivePoint(); }
    afx_msg void OnSelectColumnsCommand() { SelectColumns(); }
    afx_msg void OnAutoFitCommand() { DoAutoFitColumns(); }
    afx_msg void OnViewInPhotoViewer() { DoViewInPhotoViewer(); }
    afx_msg void OnViewGeocacheOnline() { DoViewGeocachePage(); }
    afx_msg void OnViewGeocachePage();
    afx_msg void OnLogGeocacheFind();
    afx_msg void OnDecryptHint();
    afx_msg void OnUpdateHasSelection(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePaste(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewOnline(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSendSelectedToGPS(CCmdUI* pCmdUI);
    afx_msg void DoSendToGPS();
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateSingleGeocache(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDecryptHint(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSetActivePoint(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewInPhotoViewer(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorCoordinateFormat(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorBlank(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // Waypoints.
    int GetDispInfoWaypoint(WPARAM wParam, CQuickListCellInfo* pInfo);
    void OnUpdateWaypoint(CView* pSender, LPARAM lHint, CObject* pHint);
    void OnEndLabelEditWaypoint(NMLVDISPINFO* pNotify, LRESULT* pResult);
    void DoLeftDoubleClickWaypoint(NMITEMACTIVATE* pNotify, LRESULT* pResult);
    void ShowContextMenuWaypoint(CPoint ptScreen, int nColumn);
    void DoSetActivePointWaypoint();
    void PrintPageWaypoint(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight);

    // Routes and tracks.
    int GetDispInfoRoute(WPARAM wParam, CQuickListCellInfo* pInfo);
    int GetDispInfoTrack(WPARAM wParam, CQuickListCellInfo* pInfo);
    void OnUpdateRoute(CView* pSender, LPARAM lHint, CObject* pHint);
    void OnUpdateTrack(CView* pSender, LPARAM lHint, CObject* pHint);
    void OnEndLabelEditRoute(NMLVDISPINFO* pNotify, LRESULT* pResult);
    void OnEndLabelEditTrack(NMLVDISPINFO* pNotify, LRESULT* pResult);
    void DoLeftDoubleClickRoute(NMITEMACTIVATE* pNotify, LRESULT* pResult);
    void DoLeftDoubleClickTrack(NMITEMACTIVATE* pNotify, LRESULT* pResult);
    double GetSelectionDistanceRoute();
    double GetSelectionAreaRoute();
    double GetSelectionDistanceTrack();
    double GetSelectionAreaTrack();
    void PrintPageRoute(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight);
    void PrintPageTrack(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight);

    // Photos.
    int GetDispInfoPhoto(WPARAM wParam, CQuickListCellInfo* pInfo);
    void OnUpdatePhoto(CView* pSender, LPARAM lHint, CObject* pHint);
    void OnEndLabelEditPhoto(NMLVDISPINFO* pNotify, LRESULT* pResult);
    void DoRowChangedPhoto(NMLISTVIEW* pNotify, LRESULT* pResult);
    void DoLeftDoubleClickPhoto(NMITEMACTIVATE* pNotify, LRESULT* pResult);
    void AddHeaderMenuItemsPhoto(CSolvantricMenu* pMenu, int nColumn);
    void DoSetActivePointPhoto();
    // The photo's position becomes the active point; the photos selected stay selected, as the
    // list's reset for the new distances would otherwise deselect them.
    void SetActivePointAtPhoto(CPhoto* pPhoto);
    void PrintPagePhoto(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight);
    void DoViewInPhotoViewer();
    void ShowPhotosInViewer(CPhotoList* pPhotos);

    // Geocaches.
    int GetDispInfo(WPARAM wParam, CQuickListCellInfo* pInfo);
    void OnUpdateGeocache(CView* pSender, LPARAM lHint, CObject* pHint);
    void OnEndLabelEditGeocache(NMLVDISPINFO* pNotify, LRESULT* pResult);
    void DoRowChangedGeocache(NMLISTVIEW* pNotify, LRESULT* pResult);
    void DoLeftDoubleClickGeocache(NMITEMACTIVATE* pNotify, LRESULT* pResult);
    void DoSetActivePointGeocache();
    void PrintPageGeocache(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight);
    void DoViewGeocachePage();

    // Shared by the kinds: the printed records of any kind given its cell texts, and the move
    // of an in-place edit to the next editable column of the row.
    template <class TextOf>
    void PrintRecords(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight, int nCount, const char* pszFile, TextOf textOf);
    void EditNextColumn(int nRow, int nFromPosition, bool (*isEditable)(int));
    template <class List, class Getter>
    int CollectSelected(List& list, Getter get);
    template <class List, class Getter>
    void SelectObjects(List* pList, Getter get);

    bool IsAltHeld() const;
    bool IsShiftHeld() const;

    CQuickList m_wndList;
    COleDropTarget m_dropTarget;
    CComboBox* m_pKindBox = nullptr;
    int m_nListType = 1;
    CString m_strFindText;
    CString m_strPreviousFindText;
    CString m_strViewTitle;
    CString m_strStatusText;
    bool m_bKeepSelection = false;
    // While an operation that keeps the selection runs, every reset of the list keeps it: a
    // command may send several hints.
    int m_nKeepSelectionHold = 0;
    struct KeepSelection
    {
        explicit KeepSelection(CBaseListView* pView) : m_pView(pView)
        {
            ++m_pView->m_nKeepSelectionHold;
            m_pView->m_bKeepSelection = true;
        }
        ~KeepSelection()
        {
            if (--m_pView->m_nKeepSelectionHold == 0)
                m_pView->m_bKeepSelection = false;
        }
        KeepSelection(const KeepSelection&) = delete;
        KeepSelection& operator=(const KeepSelection&) = delete;
        CBaseListView* m_pView;
    };
    CImageList* m_pImageList = nullptr;
    CFont* m_pPrintFont = nullptr;
    CFont* m_pOldFont = nullptr;
    int m_nPrintScale = 12;
    bool m_bDraggingFromThisView = false;
    ULONGLONG m_nLastClickTime = ~0ULL;
    UINT m_nDoubleClickTime = 0;
    int m_nLastClickRow = -1;
    bool m_bSuppressSelectionStatus = false;
    // While the rows are counted again for a change of the document: a focus that moves then,
    // as rows taken away at the end move it, is no row the user chose.
    bool m_bCountingRows = false;
    bool m_bSkipPhotoRowChange = false;
    CString m_strPrintTitle;
    CRect m_rectPrintPage;
};
