// The print bar that the map view shows while a page is being set up for printing.
#include "afx/AfxFrameMDI.h"
#include "document/TerraDoc.h"
#include "foundation/Preferences.h"
#include "shell/DlgPrintMap.h"
#include "shell/SolvantricApp.h"

#include <memory>

namespace {
// Keeps one print bar for the application, creating it when first wanted and afterwards showing or
// hiding the same window. Its title follows the map in the active child frame.
constexpr UINT kIdleUpdateCmdUI = 0x0363;
}

void CSolvantricApp::CPrintMapBarDeleter::operator()(CDlgPrintMap* pBar) const
{
    // The window is destroyed while the whole object still exists, so messages sent during
    // destruction still reach the derived class.
    if (pBar && pBar->GetSafeHwnd())
        pBar->DestroyWindow();
    delete pBar;
}

CTerraDoc* CSolvantricApp::GetActiveFrameDocument() const
{
    auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pMainWnd);
    // Each step may yield null: no MDI frame, no open child, or a document of another type.
    // Callers must test the result.
    CMDIChildWnd* pChild = pFrame && pFrame->GetSafeHwnd() ? pFrame->MDIGetActive() : nullptr;
    return pChild ? DYNAMIC_DOWNCAST(CTerraDoc, pChild->GetActiveDocument()) : nullptr;
}

void CSolvantricApp::ShowPrintMapBar(bool bShow, CDocument*, int)
{
    const bool bWanted = bShow && GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 0;
    if (bWanted) {
        // A pending reset discards the old bar so that a new one is built below. The flag is
        // cleared at once, or each later call would rebuild it.
        if (m_pPrintMapBar && GetSettingInt(_T("Print"), _T("Reset"), 0) != 0) {
            m_pPrintMapBar.reset();
            SetSettingInt(_T("Print"), _T("Reset"), 0);
        }
        if (!m_pPrintMapBar) {
            std::unique_ptr<CDlgPrintMap, CPrintMapBarDeleter> pBar(new CDlgPrintMap(AfxGetMainWnd()));
            // If Create fails, the local pointer deletes the bar and the member stays empty, so
            // the next call tries again.
            if (pBar->Create())
                m_pPrintMapBar = std::move(pBar);
        }
    }
    // A request to hide a bar that does not exist ends here without creating one.
    if (!m_pPrintMapBar)
        return;
    ShowWindowOnMonitor(m_pPrintMapBar.get(), bWanted);
    if (CTerraDoc* pDoc = GetActiveFrameDocument())
        m_pPrintMapBar->SetTitle(pDoc->GetMapTitle());
}

LRESULT CSolvantricApp::UpdatePrintMapBar()
{
    if (m_pPrintMapBar && m_pPrintMapBar->GetSafeHwnd() && m_pPrintMapBar->IsWindowVisible())
        m_pPrintMapBar->SendMessage(kIdleUpdateCmdUI, 0, 0);
    return 0;
}

void CSolvantricApp::SetActiveDocumentMapTitle(const CString& strTitle)
{
    if (CTerraDoc* pDoc = GetActiveFrameDocument())
        pDoc->SetMapTitle(strTitle);
}
