#pragma once
// The web browser control: it shows pages the program writes or local files, with no
// scripts, no plug-ins and no remote loads (pictures come only from local files), and web
// pages (http and https) in a web engine, created the first time one is shown. Every
// navigation, the program's own, every followed link and every form a web page sends, first
// asks the control's events, which may cancel it.

#include "afx/afxwin.h"
#include "win/WinUrlMon.h"

#include <memory>
#include <vector>

// What the control tells its host. The top-frame flag is always set: pages have no frames.
class CWebBrowserEvents
{
public:
    virtual ~CWebBrowserEvents() = default;
    // Set bCancel to keep the current page. pPostData is null for anything but a form of a
    // web page sent by POST: then it holds the body as the form encodes it.
    virtual void OnBeforeNavigate2Event(bool bTopFrame, const CString& strUrl, const CString& strFrame,
                                        const std::vector<BYTE>* pPostData, bool& bCancel) = 0;
    virtual void OnDocumentCompleteEvent(bool bTopFrame, const CString& strUrl) = 0;
    virtual void OnDownloadBeginEvent() = 0;
    virtual void OnProgressChangeEvent(int nProgress, int nProgressMax) = 0;
    virtual void OnDownloadCompleteEvent() = 0;
    virtual void OnNavigateComplete2Event(bool bTopFrame, const CString& strUrl) = 0;
    virtual void OnStatusTextChangeEvent(const CString& strText) = 0;
    virtual void OnTitleChangeEvent(const CString& strText) = 0;
    // A web page's navigation failed, before the page it leaves shows: nStatusCode is the
    // server's HTTP status (400 and above) or an INET_E_ code (INET_E_INVALID_CERTIFICATE for
    // a certificate that is not trusted), E_ABORT for a navigation stopped or left.
    virtual void OnNavigateErrorEvent(bool bTopFrame, const CString& strUrl, long nStatusCode) = 0;
};

// The commands of ExecWB.
#define OLECMDID_PRINT 6
#define OLECMDID_PRINTPREVIEW 7
#define OLECMDID_PAGESETUP 8
#define OLECMDEXECOPT_DODEFAULT 0
#define OLECMDEXECOPT_PROMPTUSER 1

// Ready states.
#define READYSTATE_UNINITIALIZED 0
#define READYSTATE_COMPLETE 4

class CSiteBridge;
class QPrinter;

// How long the web engine's page is kept once the control has left it for a page it writes,
// so that going back soon is quick; after that its memory and its renderer process are
// given back. Returns the time it replaces.
int AfxSetWebPageKeptFor(int nMilliseconds);

class CWebBrowser2 : public CWnd
{
    DECLARE_DYNAMIC(CWebBrowser2)
public:
    CWebBrowser2();
    ~CWebBrowser2() override;

    // The browser's window as a child of pParent, telling pEvents (not owned) what happens.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CWebBrowserEvents* pEvents);

    HRESULT Navigate(const CString& strUrl);
    HRESULT GoBack();
    HRESULT GoForward();
    HRESULT GoHome();
    // Shows the page again; its download begins and completes.
    HRESULT Refresh();
    HRESULT Stop();
    // Print, preview and page set-up (with the two texts as header and footer of a print).
    HRESULT ExecWB(int nCommand, int nOption, const CString& strHeader = CString(),
                   const CString& strFooter = CString());

    // Prints the page on that printer without asking (a web page through the engine).
    HRESULT PrintTo(QPrinter* pPrinter, const CString& strHeader = CString(), const CString& strFooter = CString());

    // The document the program writes into: open empties it, write adds text, close ends it.
    BOOL HasDocument() const;
    HRESULT DocumentOpen();
    HRESULT DocumentWrite(const CString& strHtml);
    HRESULT DocumentClose();
    CString GetDocumentHtml() const { return m_strHtml; }
    // What the page shows, as plain text (of a web page, once it has finished loading).
    CString GetDocumentText() const;
    // Whether the page shown is a web page, in the web engine.
    BOOL IsShowingWebPage() const { return m_bWebPage; }
    // Whether the control holds a web engine's page, shown or kept for a return.
    BOOL HoldsWebPage() const { return m_pSite != nullptr; }
    // Whether a web page is on its way: the wait cursor shows over the control meanwhile.
    BOOL IsWebPageLoading() const { return m_bWebLoading; }
    // Runs a script in a web page as its own scripts run; written pages run none.
    HRESULT ExecScript(const CString& strScript);

    BOOL GetBusy() const { return FALSE; }
    CString GetLocationName() const { return m_strTitle; }
    CString GetLocationURL() const { return m_strLocation; }
    long GetReadyState() const { return m_bDocument ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED; }
    BOOL GetSilent() const { return m_bSilent; }
    void PutSilent(BOOL bSilent) { m_bSilent = bSilent; }

    // A click on the page's link to the address, as the user makes it.
    void FollowLink(const CString& strUrl);
    // Scrolls the page so that the anchor of that name (compared exactly) is at its top;
    // FALSE when the page has no such anchor.
    BOOL ScrollToAnchor(const CString& strName);
    // How far the page is scrolled down, in pixels.
    int GetScrollTop() const;

private:
    friend class CSiteBridge;
    bool AskBeforeNavigate(const CString& strUrl, const std::vector<BYTE>* pPostData = nullptr);
    // The navigation itself, once asked.
    HRESULT Load(const CString& strUrl);
    HRESULT MoveInHistory(std::vector<CString>& from, std::vector<CString>& to);
    void ShowPage(const CString& strUrl, const CString& strHtml);
    void ShowHtml();
    HRESULT ShowWebPage(const CString& strUrl);
    void Remember(const CString& strUrl);
    void BeginWebWait();
    void EndWebWait();
    // Gives the web engine's page back once it has not been shown for a while.
    void ReleaseWebPageLater();

    CWebBrowserEvents* m_pEvents = nullptr;
    CString m_strHtml;
    CString m_strLocation;
    CString m_strTitle;
    std::vector<CString> m_back;
    std::vector<CString> m_forward;
    bool m_bDocument = false;
    BOOL m_bSilent = FALSE;
    bool m_bWebPage = false;
    bool m_bWebLoading = false;
    // Counts the times a web page was shown, so that a release planned before is not made.
    unsigned m_nWebShown = 0;
    std::unique_ptr<CSiteBridge> m_pSite;
};
