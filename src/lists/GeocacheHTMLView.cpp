// The geocache page pane.
#include "lists/GeocacheHTMLView.h"

#include "afx/AfxCursor.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "lists/GeocachePageNavigation.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"

namespace {

constexpr UINT kMessageSendCommand = 0x8002;
constexpr UINT kCommandLogFoundGeocaches = 5796;
constexpr UINT kCommandEditGeocache = 4990;
constexpr int kHintUndoRedo = 9;
constexpr int kHintGeocacheArrayRebuilt = 26;
constexpr UINT kStringUntrustedSite = 6130;
constexpr UINT kStringLogRefused = 6131;
// Posted to the view once the site has refused a log, out of the web engine's call that told it.
constexpr UINT kMessageLogRefused = WM_APP + 0x21;

CString WithoutFragment(const CString& strUrl)
{
    const int nHash = strUrl.Find(_T('#'));
    return nHash >= 0 ? strUrl.Left(nHash) : strUrl;
}

bool HasLog(const CGeocache* pGeocache, int nLogId)
{
    for (POSITION pos = pGeocache->GetLogs().GetHeadPosition(); pos;)
        if (pGeocache->GetLogs().GetNext(pos)->GetLogId() == nLogId)
            return true;
    return false;
}

} // namespace

IMPLEMENT_DYNCREATE(CGeocacheHTMLView, CResizableFormView)

BEGIN_MESSAGE_MAP(CGeocacheHTMLView, CResizableFormView)
    ON_NOTIFY(SimpleBrowser::DownloadComplete, CGeocacheHTMLView::kBrowserId, OnDownloadComplete)
    ON_NOTIFY(SimpleBrowser::BeforeNavigate2, CGeocacheHTMLView::kBrowserId, OnBeforeNavigate2)
    ON_NOTIFY(SimpleBrowser::StatusTextChange, CGeocacheHTMLView::kBrowserId, OnStatusTextChange)
    ON_NOTIFY(SimpleBrowser::NavigateError, CGeocacheHTMLView::kBrowserId, OnNavigateError)
    ON_MESSAGE(kMessageLogRefused, OnLogRefused)
    ON_COMMAND(57680, OnNextPane)
    ON_COMMAND(57681, OnNextPane)
    ON_COMMAND(5969, OnPrintPage)
    ON_COMMAND(57609, OnPrintPage)
    ON_COMMAND(57606, OnPageSetup)
    ON_COMMAND(5681, OnLogGeocacheFind)
    ON_COMMAND(4144, OnViewOnline)
    ON_COMMAND(5926, OnViewOnline)
    ON_COMMAND(5643, OnDecryptHint)
    ON_COMMAND(4124, OnEdit)
    ON_UPDATE_COMMAND_UI(5969, OnUpdateNeedsGeocache)
    ON_UPDATE_COMMAND_UI(57609, OnUpdateNeedsGeocache)
    ON_UPDATE_COMMAND_UI(57607, OnUpdateNeedsGeocache)
    ON_UPDATE_COMMAND_UI(5681, OnUpdateNeedsGeocache)
    ON_UPDATE_COMMAND_UI(4124, OnUpdateNeedsGeocache)
    ON_UPDATE_COMMAND_UI(5926, OnUpdateNeedsGeocache)
    ON_UPDATE_COMMAND_UI(5643, OnUpdateDecryptHint)
END_MESSAGE_MAP()

CGeocacheHTMLView::CGeocacheHTMLView() : CResizableFormView(IDD) {}

CGeocacheHTMLView::~CGeocacheHTMLView() = default;

CTerraDoc* CGeocacheHTMLView::GetTerraDoc() const
{
    return dynamic_cast<CTerraDoc*>(GetDocument());
}

void CGeocacheHTMLView::DoDataExchange(CDataExchange* pDX)
{
    CResizableFormView::DoDataExchange(pDX);
}

void CGeocacheHTMLView::OnDraw(CDC*) {}

BOOL CGeocacheHTMLView::OnInitDialog()
{
    m_wndBrowser.CreateInPlaceOf(this, kBrowserId);
    AddAnchor(kBrowserId, TOP_LEFT, BOTTOM_RIGHT);
    return TRUE;
}

void CGeocacheHTMLView::GiveTitle(CGeocache* pGeocache)
{
    CString strTitle;
    if (pGeocache)
        pGeocache->GetDisplayName(strTitle, -1);
    if (auto* pFrame = dynamic_cast<CSolvantricMDIChildWnd*>(GetParentFrame()))
        pFrame->SetViewTitle(strTitle);
    m_strTitle = strTitle;
    UpdateData(FALSE);
}

void CGeocacheHTMLView::SetGeocache(CGeocache* pGeocache, int nLogId)
{
    // The pointer alone could be a new cache where a deleted one was.
    if (nLogId == 0 && pGeocache == m_pGeocache && (pGeocache ? pGeocache->GetId() : 0) == m_nGeocacheId)
        return;
    WritePage(pGeocache, nLogId);
}

void CGeocacheHTMLView::WritePage(CGeocache* pGeocache, int nLogId)
{
    int nStep = 2;
    try {
        if (CWnd* pBrowser = GetDlgItem(kBrowserId))
            pBrowser->EnableWindow(FALSE);
        m_hSavedCursor = GetCursor();
        nStep = 3;
        m_pGeocache = pGeocache;
        m_nPointerId = pGeocache ? pGeocache->GetId() : 0;
        m_strPostedLog.Empty();
        m_strRefusedLog.Empty();
        m_strRefill.Empty();
        nStep = 4;
        if (pGeocache) {
            CString strPage;
            pGeocache->BuildHTMLPage(strPage, nLogId);
            m_strShownPage = strPage;
            m_nShownLogId = nLogId;
            try {
                m_wndBrowser.Clear();
                m_wndBrowser.Write(strPage);
                m_wndBrowser.Refresh();
            } catch (CException* e) {
                ReportExceptionA(0, __FILE__, __LINE__, "m_wndBrowser.Write HTML failed", e);
                e->Delete();
            }
            m_nGeocacheId = pGeocache->GetId();
            if (nLogId != 0) {
                CString strAnchor;
                strAnchor.Format(_T("%d"), nLogId);
                ScrollToAnchor(strAnchor);
            }
        } else {
            nStep = 5;
            m_nGeocacheId = 0;
            m_strShownPage.Empty();
            m_wndBrowser.Clear();
            m_wndBrowser.Write(_T("<html></html>"));
            m_wndBrowser.Refresh();
        }
        nStep = 6;
        GiveTitle(pGeocache);
    } catch (CException* e) {
        ReportExceptionA(nStep, __FILE__, __LINE__, "CGeocacheHTMLView::SetGeocache", e);
        e->Delete();
    }
}

// An edited cache (Edit Geocache, a list cell, a receive) shows its new page at once rather than
// the old one until it is chosen again; a page that reads the same is left, scrolled as it was.
void CGeocacheHTMLView::RefreshChangedPage()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!m_pGeocache || m_nGeocacheId == 0 || !pDoc || pDoc->GeocacheGetById(m_nGeocacheId) != m_pGeocache)
        return;
    // The site's pages stay until a cache is shown: a log posted there changes the cache while
    // the site's answer is on its way.
    if (CWebBrowser2* pBrowser = m_wndBrowser.GetHtmlDocument(); pBrowser && pBrowser->IsShowingWebPage())
        return;
    CString strPage;
    m_pGeocache->BuildHTMLPage(strPage, m_nShownLogId);
    if (strPage == m_strShownPage)
        return;
    m_strShownPage = strPage;
    m_wndBrowser.Clear();
    m_wndBrowser.Write(strPage);
    m_wndBrowser.Refresh();
    GiveTitle(m_pGeocache);
}

void CGeocacheHTMLView::ShowLogForm(CGeocache* pGeocache)
{
    m_pGeocache = pGeocache;
    m_nPointerId = pGeocache ? pGeocache->GetId() : 0;
    m_strPostedLog.Empty();
    m_strRefusedLog.Empty();
    m_strRefill.Empty();
    if (!pGeocache)
        return;
    m_wndBrowser.Navigate(GeocacheLogFormAddress(GetGeocachingSiteAddress(), pGeocache->GetCacheID()));
    GiveTitle(pGeocache);
}

CGeocache* CGeocacheHTMLView::GetShownGeocache()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!m_pGeocache || m_nPointerId == 0 || !pDoc || pDoc->GeocacheGetById(m_nPointerId) != m_pGeocache)
        return nullptr;
    return m_pGeocache;
}

BOOL CGeocacheHTMLView::ScrollToAnchor(const CString& strName)
{
    m_wndBrowser.ScrollToAnchor(strName);
    return TRUE;
}

void CGeocacheHTMLView::OnDownloadComplete(NMHDR*, LRESULT* pResult)
{
    if (CWnd* pBrowser = GetDlgItem(kBrowserId))
        pBrowser->EnableWindow(TRUE);
    if (m_hSavedCursor) {
        SetCursor(m_hSavedCursor);
        m_hSavedCursor = nullptr;
    }
    try {
        RecordPostedLog();
        // The form of a refused log has come again: what was posted goes back into it.
        if (!m_strRefill.IsEmpty()) {
            const CString strRefill = m_strRefill;
            m_strRefill.Empty();
            if (CWebBrowser2* pBrowser = m_wndBrowser.GetHtmlDocument(); pBrowser && pBrowser->IsShowingWebPage())
                pBrowser->ExecScript(FormRefillScript(strRefill));
        }
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CGeocacheHTMLView::OnDownloadComplete", e);
        e->Delete();
    }
    *pResult = 0;
}

// The site may refuse a log (an error page) or its answer may never come; a log is the
// user's only once the site has taken it, and one post records it once.
void CGeocacheHTMLView::RecordPostedLog()
{
    const CString strLog = m_strPostedLog;
    m_strPostedLog.Empty();
    CGeocache* pShown = GetShownGeocache();
    if (strLog.IsEmpty() || !pShown)
        return;
    if (CGeocache::LogGeocache(pShown, GetTerraDoc(), strLog))
        if (CShellServices* pShell = GetShellServices())
            pShell->PostToMainFrame(kMessageSendCommand, kCommandLogFoundGeocaches, 0);
}

void CGeocacheHTMLView::OnNavigateError(NMHDR* pNotify, LRESULT* pResult)
{
    const auto* pNote = reinterpret_cast<const SimpleBrowserNotification*>(pNotify);
    const CString strPosted = m_strPostedLog;
    m_strPostedLog.Empty();
    m_strRefill.Empty();
    if (pNote->status_code == INET_E_INVALID_CERTIFICATE) {
        ShowUntrustedSite(pNote->URL);
    } else if (!strPosted.IsEmpty() && pNote->status_code >= 400 && pNote->status_code < 600 && GetShownGeocache()) {
        if (WithoutFragment(pNote->URL) != WithoutFragment(m_strPostedAddress)) {
            // The page that failed is not the one posted to: the site answered the post with a
            // redirect within the site, so it has the log, wherever the redirect led.
            m_strPostedLog = strPosted;
            RecordPostedLog();
            *pResult = 0;
            return;
        }
        // The site's error page shows in place of the form: the form comes again, with what was
        // typed, once the engine is out of this call.
        m_strRefusedLog = strPosted;
        m_strRefusedAddress = m_strPostedAddress;
        m_nRefusedStatus = pNote->status_code;
        PostMessage(kMessageLogRefused, ++m_nRefusals, 0);
    }
    *pResult = 0;
}

LRESULT CGeocacheHTMLView::OnLogRefused(WPARAM wParam, LPARAM)
{
    const CString strRefused = m_strRefusedLog;
    m_strRefusedLog.Empty();
    CWebBrowser2* pBrowser = m_wndBrowser.GetHtmlDocument();
    // The pane went on meanwhile: another page, another cache, or the cache gone.
    if (wParam != m_nRefusals || strRefused.IsEmpty() || !GetShownGeocache() || !pBrowser ||
        !pBrowser->IsShowingWebPage())
        return 0;
    try {
        m_wndBrowser.Navigate(m_strRefusedAddress);
        m_strRefill = strRefused;
        CString strFormat;
        CStringUtils::LoadString(__LINE__, strFormat, kStringLogRefused);
        CString strText;
        strText.Format(strFormat, SiteOfAddress(m_strRefusedAddress).GetString(), static_cast<int>(m_nRefusedStatus));
        AfxMessageBox(strText, MB_OK | MB_ICONEXCLAMATION);
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CGeocacheHTMLView::OnLogRefused", e);
        e->Delete();
    }
    return 0;
}

// The engine's own page tells of a refused certificate in its terms; the user is told which
// site it was and why nothing of it shows.
void CGeocacheHTMLView::ShowUntrustedSite(const CString& strUrl)
{
    CString strFormat;
    CStringUtils::LoadString(__LINE__, strFormat, kStringUntrustedSite);
    CString strText;
    strText.Format(strFormat, SiteOfAddress(strUrl).GetString());
    m_wndBrowser.Clear();
    m_wndBrowser.Write(_T("<html><body><p>") + CStringUtils::EscapeMarkup(strText) + _T("</p></body></html>"));
    m_wndBrowser.Refresh();
}

BOOL CGeocacheHTMLView::FilterNavigation(const CString& strUrl, const BYTE* pPostData, int nPostDataSize)
{
    // The shown cache only while the document still holds it: a log form outlives list changes.
    CGeocache* pShown = GetShownGeocache();
    const bool bShown = pShown != nullptr;
    const CGeocachePageNavigation nav =
        FilterGeocachePageNavigation(strUrl, pPostData, nPostDataSize, bShown, GetGeocachingSiteAddress());
    CTerraDoc* pDoc = GetTerraDoc();
    if (!nav.strAnchor.IsEmpty())
        ScrollToAnchor(nav.strAnchor);
    // The site answered a posted log by sending the pane off the site: a redirect, so the site
    // has the log. It is recorded once, and the cache's page takes the form's place, so that
    // the log is not sent again.
    if (nav.bOpenOutside && !m_strPostedLog.IsEmpty()) {
        RecordPostedLog();
        if (CGeocache* pPosted = GetShownGeocache())
            WritePage(pPosted, 0);
    }
    // The pane goes on to another page: the answer to an earlier post is not the one that shows.
    if (!nav.bCancel) {
        m_strPostedLog = nav.strPostedLog;
        m_strPostedAddress = strUrl;
        m_strRefill.Empty();
    }
    if (nav.bOpenOutside)
        if (CShellServices* pShell = GetShellServices())
            pShell->LaunchLink(strUrl, pDoc);
    if (nav.bPageCommand && bShown) {
        // A log that the cache does not hold gives no empty step in the history.
        if (nav.bDecrypt && pDoc && HasLog(m_pGeocache, nav.nLogId))
            pDoc->GeocacheLogDecrypt(m_pGeocache, nav.nLogId);
        SetGeocache(m_pGeocache, nav.nLogId);
    }
    return nav.bCancel ? TRUE : FALSE;
}

void CGeocacheHTMLView::OnBeforeNavigate2(NMHDR* pNotify, LRESULT* pResult)
{
    const auto* pNote = reinterpret_cast<const SimpleBrowserNotification*>(pNotify);
    try {
        *pResult = FilterNavigation(pNote->URL, pNote->post_data, pNote->post_data_size);
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CGeocacheHTMLView::OnBeforeNavigate2", e);
        e->Delete();
    }
}

void CGeocacheHTMLView::OnStatusTextChange(NMHDR* pNotify, LRESULT* pResult)
{
    const auto* pNote = reinterpret_cast<const SimpleBrowserNotification*>(pNotify);
    if (pNote->text.CompareNoCase(_T("about:blank")) != 0)
        if (auto* pMain = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd()))
            pMain->SetStatusText(pNote->text);
    *pResult = 0;
}

void CGeocacheHTMLView::OnNextPane()
{
    if (auto* pFrame = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(GetParentFrame()))
        pFrame->OnPaneChanged(false, false, 0);
}

void CGeocacheHTMLView::OnPrintPage()
{
    m_wndBrowser.ShowPrintPreview();
}

void CGeocacheHTMLView::OnPageSetup()
{
    m_wndBrowser.ShowPageSetup();
}

void CGeocacheHTMLView::OnLogGeocacheFind()
{
    CGeocache* pShown = GetShownGeocache();
    if (!pShown)
        return;
    if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
        pFrame->ShowGeocacheLogPage(pShown);
}

void CGeocacheHTMLView::OnViewOnline()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("The View Online command"), _T("cmd-view-online.asp"));
    if (CGeocache* pShown = GetShownGeocache())
        pShown->ViewOnline(GetTerraDoc());
}

void CGeocacheHTMLView::OnDecryptHint()
{
    CTerraDoc* pDoc = GetTerraDoc();
    CGeocache* pShown = GetShownGeocache();
    if (!pShown || !pDoc)
        return;
    CGeocacheList geocaches;
    geocaches.AddTail(pShown);
    pDoc->GeocacheDecryptHints(&geocaches);
}

void CGeocacheHTMLView::OnEdit()
{
    CTerraDoc* pDoc = GetTerraDoc();
    CGeocache* pShown = GetShownGeocache();
    if (!pShown || !pDoc)
        return;
    CGeocacheList geocaches;
    geocaches.AddTail(pShown);
    pDoc->EditObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &geocaches, kCommandEditGeocache);
}

void CGeocacheHTMLView::OnUpdateNeedsGeocache(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pGeocache != nullptr);
}

void CGeocacheHTMLView::OnUpdateDecryptHint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pGeocache != nullptr);
}

void CGeocacheHTMLView::OnInitialUpdate()
{
    CResizableFormView::OnInitialUpdate();
    CTerraDoc* pDoc = GetTerraDoc();
    if (pDoc && pDoc->GeocacheGetFilteredCount() > 0)
        SetGeocache(pDoc->m_geocacheArray[0], 0);
}

void CGeocacheHTMLView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    try {
        CResizableFormView::OnUpdate(pSender, lHint, pHint);
        CTerraDoc* pDoc = GetTerraDoc();
        const bool bPageGone = (lHint == kHintUndoRedo || lHint == kHintGeocacheArrayRebuilt) && m_nGeocacheId != 0 &&
                               (!pDoc || !pDoc->GeocacheGetById(m_nGeocacheId));
        // The cache of a log form need not be the page's, and any change may take it away: the
        // pane then keeps nothing of it, since the document frees it.
        const bool bHeldGone = m_pGeocache && !GetShownGeocache();
        if (bPageGone || bHeldGone)
            SetGeocache(nullptr, 0);
        else
            RefreshChangedPage();
    } catch (CException* e) {
        ReportExceptionA(static_cast<int>(lHint), __FILE__, __LINE__, "CGeocacheHTMLView::OnUpdate", e);
        e->Delete();
    }
}

void CGeocacheHTMLView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CResizableFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate)
        if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
            pFrame->UpdatePanes();
}

BOOL CGeocacheHTMLView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nCode == CN_COMMAND && pExtra == nullptr && nID != 57670 && g_pApp)
        g_pApp->m_nCurrentCommandId = nID;
    try {
        return CResizableFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    } catch (CException* e) {
        CString strCommand;
        CStringUtils::LoadString(__LINE__, strCommand, LOWORD(nID));
        strCommand.Remove(_T('&'));
        CString strText;
        strText.Format(_T("An error occurred during the command %s.\r\nHTML View Command: %d, Code: %d, Extra: %08x"),
                       strCommand.GetString(), static_cast<int>(nID), nCode,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pExtra)));
        ReportException(nID, __FILE__, __LINE__, strText, e);
        e->Delete();
        return FALSE;
    }
}
