#pragma once
// The geocache page pane above the list: one geocache's page written into the browser
// control, the child frame titled after the cache, the page kept in step with the document,
// and every navigation of the browser filtered: anchors scroll, the page's own commands act
// on the document, the site's log and sign-in pages open in the pane (a log posted there is
// recorded), and every other link opens in the user's browser.

#include "controls/SimpleBrowser.h"
#include "resizable/ResizableFormView.h"

#include <cstdint>

class CGeocache;
class CTerraDoc;

class CGeocacheHTMLView : public CResizableFormView
{
    DECLARE_DYNCREATE(CGeocacheHTMLView)
public:
    static constexpr UINT IDD = 3009;
    static constexpr UINT kBrowserId = 3044;

    CGeocacheHTMLView();
    ~CGeocacheHTMLView() override;

    // The cache's page with that log (0 none) highlighted and scrolled to; null empties it.
    void SetGeocache(CGeocache* pGeocache, int nLogId);
    // The site's log form of the cache, in the pane.
    void ShowLogForm(CGeocache* pGeocache);
    BOOL ScrollToAnchor(const CString& strName);
    afx_msg void OnPrintPage();

    CTerraDoc* GetTerraDoc() const;
    CGeocache* GetGeocache() const { return m_pGeocache; }
    // The shown cache while the document still holds it, else null.
    CGeocache* GetShownGeocache();
    int64_t GetGeocacheId() const { return m_nGeocacheId; }
    const CString& GetTitle() const { return m_strTitle; }
    SimpleBrowser& GetBrowser() { return m_wndBrowser; }

    // A navigation of the browser as its notification brings it; TRUE cancels it. A log posted
    // from the site's form is recorded once the site's answer has come without an error.
    BOOL FilterNavigation(const CString& strUrl, const BYTE* pPostData, int nPostDataSize);

protected:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDownloadComplete(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnBeforeNavigate2(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnNavigateError(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnStatusTextChange(NMHDR* pNotify, LRESULT* pResult);
    afx_msg LRESULT OnLogRefused(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNextPane();
    afx_msg void OnPageSetup();
    afx_msg void OnLogGeocacheFind();
    afx_msg void OnViewOnline();
    afx_msg void OnDecryptHint();
    afx_msg void OnEdit();
    afx_msg void OnUpdateNeedsGeocache(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDecryptHint(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    void GiveTitle(CGeocache* pGeocache);
    void WritePage(CGeocache* pGeocache, int nLogId);
    void RefreshChangedPage();
    void RecordPostedLog();
    void ShowUntrustedSite(const CString& strUrl);

    CGeocache* m_pGeocache = nullptr;
    // The page last written for the shown cache, which an edit of the cache makes out of date.
    CString m_strShownPage;
    int m_nShownLogId = 0;
    int64_t m_nGeocacheId = 0;
    // The id the shown cache had when it was shown, by the page or the log form.
    int64_t m_nPointerId = 0;
    // The text of a log posted from the site's form whose answer has not come yet, and where it went.
    CString m_strPostedLog;
    CString m_strPostedAddress;
    // A log the site refused, until the pane has asked for its form again.
    CString m_strRefusedLog;
    CString m_strRefusedAddress;
    long m_nRefusedStatus = 0;
    unsigned m_nRefusals = 0;
    // What was posted, to be put back into the log form once it has come again.
    CString m_strRefill;
    SimpleBrowser m_wndBrowser;
    CString m_strTitle;
    HCURSOR m_hSavedCursor = nullptr;
};
