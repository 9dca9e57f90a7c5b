// The main frame's map services of the documents, further windows on a document, the Window
// menu's list of open windows with its list of them all, and the check of a file it is asked
// to open.
#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxMsgBox.h"
#include "controls/UsefulResizableSplitterWnd.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "mapview/MapView.h"
#include "shell/DlgSelectWindow.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

#include <algorithm>

namespace {

// Finds a document's map view to select or zoom on it, opens further frames on a document, and
// rebuilds a menu's window rows from the frames that are open. The map services reach their view
// through ActivateChildOfKind, which walks the document's views. The window list is not stored:
// OpenWindows gathers it afresh from templates, documents and views, and ListedWindows cuts it to
// the rows a menu shows. Drawing a row and answering it must therefore both go through
// ListedWindows, or a row's number would mean another window.
constexpr UINT kCommandFailed = 61705;
// Rows take the ids AFX_IDM_FIRST_MDICHILD + 0 to + 8; + 9 is the More Windows row.
constexpr UINT kListedWindows = 9;

// The child frame that holds a map view straight in its splitter, or null.
CSolvantricSplitterMDIChildWnd* SplitterChildOfMap(CView* pView)
{
    // SelectOnMapAndZoom and ZoomMap cast the view that passes here to CMapView with static_cast,
    // so they rest on this class test.
    if (!pView || !pView->IsKindOf(RUNTIME_CLASS(CMapView)))
        return nullptr;
    CWnd* pSplitter = pView->GetParent();
    if (!dynamic_cast<CResizableSplitterWnd*>(pSplitter))
        return nullptr;
    return dynamic_cast<CSolvantricSplitterMDIChildWnd*>(pSplitter->GetParent());
}

// A window chosen from the Window menu comes forward restored, as the system's own list of
// windows brings it: activating a minimised window alone leaves it an icon.
void BringChosenWindowForward(CMDIFrameWnd& frame, CFrameWnd* pWindow)
{
    if (pWindow->IsIconic())
        frame.MDIRestore(pWindow);
    frame.MDIActivate(pWindow);
}

// Says so when there is no document for a further window.
bool CanMakeNewWindow(const CDocument* pDoc, const CMultiDocTemplate* pTemplate)
{
    if (pDoc && pTemplate)
        return true;
    LogMessage(_T("Warning: No active document for WindowNew command.\r\n"));
    AfxMessageBox(kCommandFailed);
    return false;
}

} // namespace

// The first fitting map view in the document's view order wins, so a second window on the same
// document is not reached. A map view outside a splitter child frame is passed over as if it were
// not there.
CView* CSolvantricMDIFrameWnd::ActivateChildOfKind(CDocument* pDoc, BOOL bActivate)
{
    if (!pDoc)
        return nullptr;
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos;) {
        CView* pView = pDoc->GetNextView(pos);
        CSolvantricSplitterMDIChildWnd* pChild = SplitterChildOfMap(pView);
        if (!pChild)
            continue;
        // Without bActivate the search changes no focus, which lets WriteViewReport look up the
        // map and then test which view is active.
        if (bActivate) {
            MDIActivate(pChild);
            pChild->ActivateMapPane();
        }
        return pView;
    }
    return nullptr;
}

// A failed selection does not stop the zoom: both run, the map is invalidated either way, and the
// answer is TRUE only when both succeeded.
BOOL CSolvantricMDIFrameWnd::SelectOnMapAndZoom(CDocument* pDoc, double dLat1, double dLon1, double dLat2, double dLon2,
                                                const CMapObjectLists& objects, CString& strError, CString& strHelp,
                                                BOOL bActivate, CShape* pShape)
{
    auto* pMap = static_cast<CMapView*>(ActivateChildOfKind(pDoc, bActivate));
    if (!pMap)
        return TRUE;
    const BOOL bSelected = pMap->SelectObjects(objects, strError, pShape);
    bool bScaleSet = false;
    const BOOL bZoomed = pMap->ZoomToData(&objects, dLat1, dLon1, dLat2, dLon2, bScaleSet, strError, strHelp);
    pMap->InvalidateMap();
    return bSelected && bZoomed;
}

BOOL CSolvantricMDIFrameWnd::ZoomMap(CDocument* pDoc, int /*nIgnored*/, double dLat1, double dLon1, double dLat2,
                                     double dLon2, CString& strError, CString& strText, BOOL bActivate)
{
    bool bOk = true;
    return RunFormattingExceptions(bOk, strError, __FILE__, __LINE__,
                                   [&] {
                                       auto* pMap = static_cast<CMapView*>(ActivateChildOfKind(pDoc, bActivate));
                                       if (!pMap)
                                           return true;
                                       bool bScaleSet = false;
                                       // The lambda states no return type, so its returns must
                                       // agree; the comparison turns the BOOL into a bool to match
                                       // the plain true above.
                                       const bool bZoomed = pMap->ZoomTo(dLat1, dLon1, dLat2, dLon2, bScaleSet,
                                                                         strError, strText) != FALSE;
                                       pMap->InvalidateMap();
                                       return bZoomed;
                                   })
               ? TRUE
               : FALSE;
}

CFrameWnd* CSolvantricMDIFrameWnd::CreateNewView(CMultiDocTemplate* pTemplate)
{
    try {
        CMDIChildWnd* pActive = MDIGetActive();
        CDocument* pDoc = pActive ? pActive->GetActiveDocument() : nullptr;
        if (!CanMakeNewWindow(pDoc, pTemplate))
            return nullptr;
        CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pActive);
        if (!pFrame) {
            LogMessage(_T("Warning: failed to create new frame.\r\n"));
            return nullptr;
        }
        // CreateNewFrame leaves the views without their initial update; this call sends it.
        pTemplate->InitialUpdateFrame(pFrame, pDoc);
        // Renumbers the titles of the document's frames, so a second window makes them end in :1
        // and :2.
        pDoc->UpdateFrameCounts();
        return pFrame;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::CreateNewView", e);
        e->Delete();
        return nullptr;
    }
}

// Works from the given child, not the active one, so a document in the background can get a window
// too. A null child or template ends in the same message box as in CreateNewView.
CFrameWnd* CSolvantricMDIFrameWnd::CreateNewViewPassChild(CMultiDocTemplate* pTemplate, CFrameWnd* pChild)
{
    try {
        CDocument* pDoc = pChild ? pChild->GetActiveDocument() : nullptr;
        if (!CanMakeNewWindow(pDoc, pTemplate))
            return nullptr;
        CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pChild);
        if (!pFrame)
            LogMessage(_T("Warning: failed to create new frame.\r\n"));
        return pFrame;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::CreateNewViewPassChild", e);
        e->Delete();
        return nullptr;
    }
}

void CSolvantricMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* pActive = MDIGetActive();
    CDocument* pDoc = pActive ? pActive->GetActiveDocument() : nullptr;
    // The document's own template makes the new window of the same kind. With no active document
    // the template is null, and CreateNewView tells the user.
    CreateNewView(pDoc ? dynamic_cast<CMultiDocTemplate*>(pDoc->GetDocTemplate()) : nullptr);
}

void CSolvantricMDIFrameWnd::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CSolvantricMDIFrameWnd::WriteViewReport(FILE* pFile)
{
    if (!pFile)
        return;
    if (CDocument* pDoc = GetActiveTerraDoc()) {
        CMDIChildWnd* pActive = MDIGetActive();
        CView* pMap = ActivateChildOfKind(pDoc, FALSE);
        // The map found is the document's first, which need not lie in the active child, so it is
        // compared with that child's own active view.
        if (pMap && pActive && pActive->GetActiveView() == pMap)
            std::fputs("\r\nMap is Active View", pFile);
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos;) {
            CView* pView = pDoc->GetNextView(pos);
            // Views in one splitter share a frame, so the loop stops after the first report; going
            // on could write the same one again.
            if (auto* pChild = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(pView->GetParentFrame())) {
                pChild->WriteViewReport(pFile);
                break;
            }
        }
    }
    std::fputs("\r\n", pFile);
}

std::vector<CFrameWnd*> CSolvantricMDIFrameWnd::OpenWindows() const
{
    std::vector<CFrameWnd*> windows;
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return windows;
    for (POSITION posTemplate = pApp->GetFirstDocTemplatePosition(); posTemplate;) {
        CDocTemplate* pTemplate = pApp->GetNextDocTemplate(posTemplate);
        for (POSITION posDoc = pTemplate->GetFirstDocPosition(); posDoc;) {
            CDocument* pDoc = pTemplate->GetNextDoc(posDoc);
            for (POSITION posView = pDoc->GetFirstViewPosition(); posView;) {
                CFrameWnd* pFrame = pDoc->GetNextView(posView)->GetParentFrame();
                // A frame with several panes is met once for each view, and the search keeps it to
                // one entry. The main frame is kept out of its own list.
                if (pFrame && pFrame != this && std::find(windows.begin(), windows.end(), pFrame) == windows.end())
                    windows.push_back(pFrame);
            }
        }
    }
    return windows;
}

std::vector<CFrameWnd*> CSolvantricMDIFrameWnd::ListedWindows() const
{
    std::vector<CFrameWnd*> windows = OpenWindows();
    CFrameWnd* pActive = MDIGetActive();
    const auto active = std::find(windows.begin(), windows.end(), pActive);
    // With 12 windows and the active one at index 10, it takes over index 8, and the window that
    // stood there is left to the More Windows list. This must come before the resize, which would
    // cut the active one off.
    if (windows.size() > kListedWindows && active - windows.begin() >= static_cast<ptrdiff_t>(kListedWindows))
        windows[kListedWindows - 1] = pActive;
    if (windows.size() > kListedWindows)
        windows.resize(kListedWindows);
    return windows;
}

void CSolvantricMDIFrameWnd::ListOpenWindows(CMenu* pPopupMenu)
{
    // GetMenuState answers -1 for an id the menu lacks, so menus without New Window are left
    // untouched.
    if (pPopupMenu->GetMenuState(ID_WINDOW_NEW, MF_BYCOMMAND) == static_cast<UINT>(-1))
        return;
    // Rows from an earlier opening go first, or they would pile up. The bound is inclusive to take
    // in the More Windows row; deleting an id that is absent does nothing.
    for (UINT nID = AFX_IDM_FIRST_MDICHILD; nID <= AFX_IDM_FIRST_MDICHILD + kListedWindows; ++nID)
        pPopupMenu->DeleteMenu(nID, MF_BYCOMMAND);
    // The separator above the rows is the last item when the menu had rows before.
    const int nCount = static_cast<int>(pPopupMenu->GetMenuItemCount());
    // An id of 0 without a submenu marks a separator. It goes because a new one is appended below,
    // and with no windows the menu should not end in one.
    if (nCount > 0 && pPopupMenu->GetMenuItemID(nCount - 1) == 0 && !pPopupMenu->GetSubMenu(nCount - 1))
        pPopupMenu->DeleteMenu(static_cast<UINT>(nCount - 1), MF_BYPOSITION);
    const std::vector<CFrameWnd*> windows = ListedWindows();
    if (windows.empty())
        return;
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    CMDIChildWnd* pActive = MDIGetActive();
    for (UINT n = 0; n < windows.size(); ++n) {
        CString strTitle;
        windows[n]->GetWindowText(strTitle);
        CString strText;
        // The first row reads "&1" and the title, which makes the digit its access key.
        strText.Format(_T("&%u %s"), n + 1, strTitle.GetString());
        pPopupMenu->AppendMenu(MF_STRING | (windows[n] == pActive ? MF_CHECKED : MF_UNCHECKED),
                               AFX_IDM_FIRST_MDICHILD + n, strText);
    }
    // Counts the full list again, since the one above is already cut to nine.
    if (OpenWindows().size() > kListedWindows)
        pPopupMenu->AppendMenu(MF_STRING, AFX_IDM_FIRST_MDICHILD + kListedWindows, _T("&More Windows..."));
}

void CSolvantricMDIFrameWnd::OnActivateListedWindow(UINT nID)
{
    const std::vector<CFrameWnd*> windows = ListedWindows();
    // The id's offset is the row's place: + 2 is the third window. The list is built anew, so the
    // bound covers one that has become shorter since the menu was drawn.
    const UINT n = nID - AFX_IDM_FIRST_MDICHILD;
    if (n < windows.size())
        BringChosenWindowForward(*this, windows[n]);
}

void CSolvantricMDIFrameWnd::OnMoreWindows()
{
    const std::vector<CFrameWnd*> windows = OpenWindows();
    std::vector<CString> titles;
    for (CFrameWnd* pWindow : windows) {
        titles.emplace_back();
        pWindow->GetWindowText(titles.back());
    }
    const auto active = std::find(windows.begin(), windows.end(), MDIGetActive());
    // The dialog starts on the active window, or on the first when the active one is not in the
    // list.
    int nChosen = active == windows.end() ? 0 : static_cast<int>(active - windows.begin());
    CDlgSelectWindow dlg(titles, &nChosen, this);
    // With no windows open, index 0 is already out of range, so even OK ends here.
    if (dlg.DoModal() != IDOK || nChosen < 0 || static_cast<size_t>(nChosen) >= windows.size())
        return;
    // A window that closed while the list was open is not there to activate.
    const std::vector<CFrameWnd*> now = OpenWindows();
    // The old pointer is only compared until the fresh list shows its frame is still open; using
    // it sooner could touch a destroyed window.
    if (std::find(now.begin(), now.end(), windows[static_cast<size_t>(nChosen)]) != now.end())
        BringChosenWindowForward(*this, windows[static_cast<size_t>(nChosen)]);
}

BOOL CSolvantricMDIFrameWnd::ValidatePathname(const CString& strPath)
{
    try {
        AfxStatBuf status{};
        // Refuses a folder named trip.gpx, which the extension test alone would accept.
        if (AfxStat(strPath, &status) != 0 || (status.mode & AFX_S_IFMT) != AFX_S_IFREG)
            return FALSE;
        // The extension starts at the last dot, so trip.gpx.txt counts as .txt and fails, while
        // TRIP.GPX passes.
        const CString strExtension(PathFindExtension(strPath));
        for (LPCTSTR lpszAccepted : {_T(".gpx"), _T(".zip"), _T(".gpz"), _T(".loc")}) {
            if (strExtension.CompareNoCase(lpszAccepted) == 0)
                return TRUE;
        }
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::ValidatePathname", TRUE, e);
        e->Delete();
    }
    return FALSE;
}
