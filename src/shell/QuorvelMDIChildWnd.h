#pragma once
// The child frame of every document: the geocache page above the list on the left, the map
// on the right, pane sizes kept in "Frame" across runs, and the first list and map of a
// document chosen once it has been read.

#include "shell/SolvantricSplitterMDIChildWnd.h"

class CGeocache;
class CGeocacheHTMLView;

// The view of the geocache page pane.
const CRuntimeClass* GeocachePaneViewClass();

class CQuorvelMDIChildWnd : public CSolvantricSplitterMDIChildWnd
{
    DECLARE_DYNCREATE(CQuorvelMDIChildWnd)
public:
    CQuorvelMDIChildWnd() = default;

    void DoInitialListView(CDocument* pDoc) override;
    void DoInitialMapView(CDocument* pDoc) override;
    void UpdatePanes() override;
    void ActivateListPane() override;
    CView* GetListView() override;
    // The cache's page (null: an empty page) with that log highlighted, in the page pane.
    virtual void ShowGeocache(CGeocache* pGeocache, int nLogId);
    // The cache's log form on the site, titled in the page pane.
    virtual void ShowGeocacheLogPage(CGeocache* pGeocache);
    // The list pane's view replaced by one of another class; null when that failed.
    virtual CView* ReplaceSecondPane(const CRuntimeClass* pViewClass);
    // The page pane's view; null when the frame has none.
    CGeocacheHTMLView* GetGeocacheView();

    // The first list of a document (kinds 1, 2, 3, 7 and 8; any other saved kind counts
    // geocaches and leaves the list as it was made).
    static UINT ChooseInitialListKind(UINT nSavedKind, const CTerraDoc* pDoc);
    // The map type a saved one opens: 0, 5 and 6 stay, anything else is the white background.
    static int ChooseInitialMapType(int nSavedType);
    int GetMapType() const { return m_nMapType; }
    CUsefulResizableSplitterWnd& GetInnerSplitter() { return m_wndInnerSplitter; }

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    afx_msg void OnDestroy();
    // Print preview of the page pane (command 5969) when another pane is active.
    afx_msg void DoPrintPreview(UINT nId);
    // Enabled while the page pane shows a cache, its page or its log form.
    afx_msg void OnUpdatePrintPreview(CCmdUI* pCmdUI);

    CUsefulResizableSplitterWnd m_wndInnerSplitter;
    int m_nMapType = 0;

    DECLARE_MESSAGE_MAP()
};
