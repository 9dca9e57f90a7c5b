// What the data objects ask of the application's windows.
#include "shell/ShellServices.h"

#include "afx/AfxDocument.h"
#include "afx/afxwin.h"
#include "document/TerraDoc.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricMenu.h"

#include <atomic>

namespace {
// Keeps the one pointer through which data code reaches the windows, and implements the services
// over the application object and the main frame. Each call looks its target up afresh, so a call
// made while there is no main frame does nothing or gives a neutral answer. Reading and replacing
// the pointer is atomic, but the object is not owned here: whoever installs it must keep it alive
// while it can still be called.
std::atomic<CShellServices*> g_pShellServices{nullptr};
}

void CSolvantricShellServices::LaunchLink(const CString& strLink, CTerraDoc* pDoc)
{
    if (g_pApp)
        g_pApp->LaunchLink(strLink, dynamic_cast<CDocument*>(pDoc));
}

void CSolvantricShellServices::PostToMainFrame(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // Posting returns before the message is handled, so whatever wParam or lParam points to must
    // outlive this call.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->PostMessage(nMessage, wParam, lParam);
}

UINT CSolvantricShellServices::TrackPopupMenu(const CSolvantricMenu& menu, CPoint ptScreen)
{
    CWnd* pMainWnd = AfxGetMainWnd();
    if (!pMainWnd)
        return 0;
    CMenu popup;
    if (!popup.CreatePopupMenu())
        return 0;
    for (const CSolvantricMenu::Item& item : menu.GetItems()) {
        if (item.bSeparator)
            popup.AppendMenu(MF_SEPARATOR);
        else
            popup.AppendMenu(MF_STRING, item.nId, item.strText);
    }
    // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending it as a
    // command. Since 0 stands for a menu closed without a choice, no item can use 0 as its id.
    const UINT nChosen = static_cast<UINT>(
        popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, ptScreen.x, ptScreen.y, pMainWnd));
    popup.DestroyMenu();
    return nChosen;
}

void CSolvantricShellServices::RouteCommand(UINT nCommandId)
{
    // Sent, not posted: the command has been carried out when this returns. The zero lParam and
    // high word make it look like a menu choice.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->SendMessage(WM_COMMAND, nCommandId, 0);
}

BOOL CShellServices::SelectOnMapAndZoom(CDocument*, double, double, double, double, const CMapObjectLists&, CString&,
                                        CString&, BOOL, CShape*)
{
    // Both texts stay as the caller passed them, here and in ZoomMap below.
    return TRUE;
}

BOOL CShellServices::ZoomMap(CDocument*, int, double, double, double, double, CString&, CString&, BOOL)
{
    return TRUE;
}

CView* CShellServices::ActivateChildOfKind(CDocument*, BOOL)
{
    return nullptr;
}

// Without a main frame there is no map view, which the frame's answer for a document without
// one covers.
BOOL CSolvantricShellServices::SelectOnMapAndZoom(CDocument* pDoc, double dLat1, double dLon1, double dLat2,
                                                  double dLon2, const CMapObjectLists& objects, CString& strError,
                                                  CString& strHelp, BOOL bActivate, CShape* pShape)
{
    // The cast gives null both without a main window and for one of another class, so the two
    // cases share an answer.
    auto* pFrame = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd());
    return pFrame ? pFrame->SelectOnMapAndZoom(pDoc, dLat1, dLon1, dLat2, dLon2, objects, strError, strHelp, bActivate,
                                               pShape)
                  : TRUE;
}

BOOL CSolvantricShellServices::ZoomMap(CDocument* pDoc, int nIgnored, double dLat1, double dLon1, double dLat2,
                                       double dLon2, CString& strError, CString& strText, BOOL bActivate)
{
    auto* pFrame = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd());
    return pFrame ? pFrame->ZoomMap(pDoc, nIgnored, dLat1, dLon1, dLat2, dLon2, strError, strText, bActivate) : TRUE;
}

CView* CSolvantricShellServices::ActivateChildOfKind(CDocument* pDoc, BOOL bActivate)
{
    auto* pFrame = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd());
    return pFrame ? pFrame->ActivateChildOfKind(pDoc, bActivate) : nullptr;
}

CShellServices* SetShellServices(CShellServices* pServices)
{
    // Swapping in one step means that two threads installing services cannot both get the same
    // previous pointer.
    return g_pShellServices.exchange(pServices);
}

CShellServices* GetShellServices()
{
    return g_pShellServices.load();
}
