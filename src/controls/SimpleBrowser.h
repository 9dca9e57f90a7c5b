#pragma once
// A child window hosting the web browser control: navigate, write HTML into the page, run
// the browser's commands, and hear of its events through WM_NOTIFY to the parent, which can
// also cancel a navigation.

#include "afx/afxwin.h"
#include "browser/WebBrowser.h"

#include <memory>

// Sent by pointer as the lParam of WM_NOTIFY; valid only while the message is handled.
struct SimpleBrowserNotification
{
    NMHDR hdr;
    CString URL;
    CString frame;
    const BYTE* post_data = nullptr;
    int post_data_size = 0;
    CString headers;
    int progress = 0;
    int progress_max = 0;
    CString text;
    // Of a navigate error: the HTTP status or the INET_E_ code (WebBrowser.h).
    long status_code = 0;
};

class SimpleBrowser : public CWnd, private CWebBrowserEvents
{
public:
    enum NotificationType
    {
        BeforeNavigate2 = 0,
        DocumentComplete = 1,
        DownloadBegin = 2,
        ProgressChange = 3,
        DownloadComplete = 4,
        NavigateComplete2 = 5,
        StatusTextChange = 6,
        TitleChange = 7,
        NavigateError = 8,
    };
    static constexpr UINT kBrowserId = 0xE900;

    SimpleBrowser();
    ~SimpleBrowser() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // FALSE, with nothing made, when the parent has no control of that id.
    BOOL CreateInPlaceOf(CWnd* pParentWnd, int nID);

    void Navigate(LPCTSTR lpszUrl);
    void Write(LPCTSTR lpszHtml);
    // Empties the page so that new HTML can be written.
    void Clear();
    void WriteResource(int nResourceId);
    // The text of an HTML resource: UTF-16 when it starts with a byte-order mark or with
    // "<html" (any case) in UTF-16, otherwise 8-bit text in the ANSI code page.
    static CString DecodeHtmlResource(const BYTE* pBytes, size_t nSize);

    // The hosted browser, or null when there is none.
    CWebBrowser2* GetHtmlDocument() const;

    void GoBack();
    void GoForward();
    void GoHome();
    void Refresh();
    void Stop();
    // Scrolls the page to the anchor of that name; FALSE when it has none.
    BOOL ScrollToAnchor(const CString& strName);
    HRESULT ShowPrintPreview();
    HRESULT ShowPageSetup();
    HRESULT PrintWithHeaderFooter(LPCTSTR lpszHeader, LPCTSTR lpszFooter);

    BOOL GetBusy() const;
    CString GetLocationName() const;
    CString GetLocationURL() const;
    long GetReadyState() const;
    BOOL GetSilent() const;
    void PutSilent(BOOL bSilent = FALSE);

    // TRUE cancels the navigation.
    virtual BOOL OnBeforeNavigate2(CString URL, CString frame, const BYTE* post_data, int post_data_size,
                                   CString headers);
    virtual void OnDocumentComplete(CString URL);
    virtual void OnDownloadBegin();
    virtual void OnProgressChange(int progress, int progress_max);
    virtual void OnDownloadComplete();
    virtual void OnNavigateComplete2(CString URL);
    virtual void OnStatusTextChange(CString text);
    virtual void OnTitleChange(CString text);
    virtual void OnNavigateError(CString URL, long status_code);

protected:
    void PostNcDestroy() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT Notify(SimpleBrowserNotification& notification, UINT nCode);

    // The browser control's events: only the top-level page's navigations are passed on.
    void OnBeforeNavigate2Event(bool bTopFrame, const CString& strUrl, const CString& strFrame,
                                const std::vector<BYTE>* pPostData, bool& bCancel) override;
    void OnDocumentCompleteEvent(bool bTopFrame, const CString& strUrl) override;
    void OnDownloadBeginEvent() override;
    void OnProgressChangeEvent(int nProgress, int nProgressMax) override;
    void OnDownloadCompleteEvent() override;
    void OnNavigateComplete2Event(bool bTopFrame, const CString& strUrl) override;
    void OnStatusTextChangeEvent(const CString& strText) override;
    void OnTitleChangeEvent(const CString& strText) override;
    void OnNavigateErrorEvent(bool bTopFrame, const CString& strUrl, long nStatusCode) override;

    std::unique_ptr<CWebBrowser2> m_pBrowser;
};
