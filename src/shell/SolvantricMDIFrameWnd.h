#pragma once
// The main frame: every command enters here to be recorded, routed and trapped, and the
// other windows reach the documents through its private messages.

#include "afx/AfxBars.h"
#include "afx/AfxFrameMDI.h"
#include "afx/afxwin.h"
#include "controls/StatusBarACT.h"
#include "shell/ShellServices.h"

#include <map>
#include <vector>

#include <cstdio>

class CMultiDocTemplate;
class CTerraDoc;

// Private messages of the main frame.
#define WM_ZOLX_UPDATE_ALL_VIEWS 0x8001     // wParam hint, lParam CObject* or 0
#define WM_ZOLX_SEND_COMMAND 0x8002         // wParam command word, lParam its second parameter
#define WM_ZOLX_PHOTO_COMMAND 0x8009        // wParam photo object id, lParam action
#define WM_ZOLX_UPDATE_ALL_DOCUMENTS 0x800B // as 0x8001, for every open document

class CSolvantricMDIFrameWnd : public CMDIFrameWnd
{
    DECLARE_DYNAMIC(CSolvantricMDIFrameWnd)
public:
    CSolvantricMDIFrameWnd();
    ~CSolvantricMDIFrameWnd() override;

    virtual void SaveFrameState();
    virtual void OnSizeFrame(UINT nType, int cx, int cy);
    virtual void GetStatusMessage(UINT nID, CString& strText);
    // The tutorial page of the last prompt looked up, or the help contents before any.
    virtual void ShowHelpTopic(int nData, int nCommand);

    // The kept text stands in the message pane in place of the idle prompt until reset.
    void SetStatusText(CString strText);
    void ResetStatusText();
    void SetCommandMessageString(UINT nID, CString strText);
    void InitializeMenus();
    // The document of the active MDI child, when it is a GPS data document.
    CTerraDoc* GetActiveTerraDoc();
    const CString& GetKeptStatusText() const { return m_strKeptStatusText; }
    CStatusBarACT& GetStatusBar() { return m_wndStatusBar; }
    CToolBar& GetToolBar() { return m_wndToolBar; }

    // The map services of the documents; without a map view of the document both answer TRUE.
    BOOL SelectOnMapAndZoom(CDocument* pDoc, double dLat1, double dLon1, double dLat2, double dLon2,
                            const CMapObjectLists& objects, CString& strError, CString& strHelp, BOOL bActivate,
                            CShape* pShape);
    BOOL ZoomMap(CDocument* pDoc, int nIgnored, double dLat1, double dLon1, double dLat2, double dLon2,
                 CString& strError, CString& strText, BOOL bActivate);
    // The document's map view, its child frame activated when asked; null when it has none.
    virtual CView* ActivateChildOfKind(CDocument* pDoc, BOOL bActivate);
    // A further window on the active document (Window New), or on the given child's document
    // without its initial update; null when there is no document or no window could be made.
    CFrameWnd* CreateNewView(CMultiDocTemplate* pTemplate);
    CFrameWnd* CreateNewViewPassChild(CMultiDocTemplate* pTemplate, CFrameWnd* pChild);
    // The state of the active document's views, for an error report.
    void WriteViewReport(FILE* pFile);
    // A key the list view does not use goes to the second key step of the active document's
    // map view (message kMsgMapKeyDownEnd: key, repeat count and flags), which stays inactive.
    void OnKeyDownMap(UINT nChar, UINT nRepCnt, UINT nFlags);
    static constexpr UINT kMsgMapKeyDownEnd = 0x8121;
    // TRUE for an existing regular file ending in .gpx, .zip, .gpz or .loc (in any case).
    static BOOL ValidatePathname(const CString& strPath);
    // The file a symbolic link leads to (through every link on the way, even to a file that
    // is not there); empty for anything else. A desktop entry is not followed.
    static CString ExpandShortcut(const CString& strPath);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose() { SaveFrameState(); }
    afx_msg void OnSize(UINT nType, int cx, int cy) { OnSizeFrame(nType, cx, cy); }
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnZOLXUpdateAllViews(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnZOLXSendCommand(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPhotoCommandById(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnZOLXUpdateAllDocuments(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSelectUnitsOfMeasure(UINT nID);
    afx_msg void OnUpdateSelectUnitsOfMeasure(CCmdUI* pCmdUI);
    afx_msg void OnHelpIndex();
    afx_msg BOOL OnHelpInfo(HELPINFO* pInfo);
    afx_msg void OnHelpLastCommand(UINT nID);
    afx_msg void OnContextHelp();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnUpdateHelpLastCommand(CCmdUI* pCmdUI);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnSelectCoordinateFormat(UINT nID);
    afx_msg void OnUpdateSelectCoordinateFormat(CCmdUI* pCmdUI);
    afx_msg void OnSponsorLogoButton();
    afx_msg void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    afx_msg void OnWindowNew();
    // The Window menu's rows of the open windows, in the order of their documents.
    afx_msg void OnActivateListedWindow(UINT nID);
    // The list of every open window; the one chosen is activated.
    afx_msg void OnMoreWindows();
    // Each dropped file that is, or links to, a file the program opens becomes a document.
    afx_msg void OnDropFiles(HDROP hDropInfo);
    DECLARE_MESSAGE_MAP()

private:
    void ShowUnitsMenu();
    void ShowCoordinateFormatMenu();
    // The recent-command help rows of a menu show only the entries there are, so unused ones
    // leave no blank rows; a submenu of them with none to show is greyed.
    void ShowOnlyUsedLastCommandHelp(CMenu* pPopupMenu);
    // A menu that holds New Window lists the open windows below it, the active one ticked;
    // past nine, "More Windows..." follows.
    void ListOpenWindows(CMenu* pPopupMenu);
    std::vector<CFrameWnd*> OpenWindows() const;
    // The first nine open windows, the active one in the ninth place when it stands later.
    std::vector<CFrameWnd*> ListedWindows() const;
    BOOL SetToolbarImageLists();
    BOOL LoadToolbarImageList(CImageList& imageList, UINT nBitmapId);

    CStatusBarACT m_wndStatusBar;
    CToolBar m_wndToolBar;
    CImageList m_imlToolbarNormal;
    CImageList m_imlToolbarDisabled;
    CImageList m_imlToolbarHot;
    CReBar m_wndReBar;
    UINT m_nLastPromptId;
    CMapStringToString m_mapPromptOverrides;
    CString m_strKeptStatusText;
    // Where the recent-command help rows start in each menu that holds them.
    std::map<HMENU, UINT> m_lastCommandHelpRows;
};
