// The browser host: creation in place of a placeholder, writing pages, the browser's
// commands and queries, and its events as notices to the parent.
#include "controls/SimpleBrowser.h"

#include "afx/AfxConv.h"
#include "res/HtmlResources.h"

#include <string_view>

// Hosts a web browser control that fills a child window and turns its events into WM_NOTIFY
// messages to the parent. An event arrives in a private ...Event override, which drops subframe
// navigations, then passes through a public virtual that a derived class may replace, and Notify
// sends it on. Commands and queries go straight to the hosted browser. It exists only from a
// successful Create until the window is destroyed; outside that time commands do nothing and
// queries return neutral values.
BEGIN_MESSAGE_MAP(SimpleBrowser, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

SimpleBrowser::SimpleBrowser() = default;

SimpleBrowser::~SimpleBrowser()
{
    // PostNcDestroy has normally released the browser by now; this covers a browser window that is
    // still open.
    if (m_pBrowser && m_pBrowser->GetSafeHwnd())
        m_pBrowser->DestroyWindow();
}

BOOL SimpleBrowser::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    const LPCTSTR lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
    if (!CWnd::Create(lpszClass, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    auto pBrowser = std::make_unique<CWebBrowser2>();
    // This object is passed twice, as the parent window and as the receiver of the browser's
    // events.
    if (!pBrowser->Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, client.Width(), client.Height()), this, kBrowserId,
                          this)) {
        // A host without a browser is of no use, so the window just made goes too. m_pBrowser is
        // still null at this point.
        DestroyWindow();
        return FALSE;
    }
    // Stored only after success, so the other methods do not meet a half-made browser.
    m_pBrowser = std::move(pBrowser);
    // The blank page gives the browser a document that Write can fill.
    m_pBrowser->Navigate(_T("about:blank"));
    return TRUE;
}

BOOL SimpleBrowser::CreateInPlaceOf(CWnd* pParentWnd, int nID)
{
    CWnd* pControl = pParentWnd ? pParentWnd->GetDlgItem(nID) : nullptr;
    if (!pControl)
        return FALSE;
    CRect rect;
    // The rectangle has to be read and converted before the control is destroyed. The new window
    // takes over its id as well, so GetDlgItem on the parent then finds the browser.
    pControl->GetWindowRect(&rect);
    pParentWnd->ScreenToClient(&rect);
    pControl->DestroyWindow();
    return Create(WS_CHILD | WS_VISIBLE, rect, pParentWnd, static_cast<UINT>(nID));
}

void SimpleBrowser::PostNcDestroy()
{
    // This is the window's last call, by which time its child windows are gone, so the browser
    // object can be freed. Later commands find null and do nothing.
    m_pBrowser.reset();
    CWnd::PostNcDestroy();
}

void SimpleBrowser::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The first WM_SIZE can arrive inside CWnd::Create, before there is a browser.
    if (m_pBrowser && m_pBrowser->GetSafeHwnd()) {
        m_pBrowser->MoveWindow(0, 0, cx, cy);
        m_pBrowser->Invalidate();
    }
}

// Null also when the browser exists but has no document yet. The pointer stays owned by m_pBrowser
// and must not be deleted or kept past the window.
CWebBrowser2* SimpleBrowser::GetHtmlDocument() const
{
    return m_pBrowser && m_pBrowser->HasDocument() ? m_pBrowser.get() : nullptr;
}

void SimpleBrowser::Navigate(LPCTSTR lpszUrl)
{
    if (m_pBrowser)
        m_pBrowser->Navigate(lpszUrl);
}

void SimpleBrowser::Write(LPCTSTR lpszHtml)
{
    // Without a document the text is dropped, not kept for later.
    if (CWebBrowser2* pDocument = GetHtmlDocument())
        pDocument->DocumentWrite(lpszHtml);
}

void SimpleBrowser::Clear()
{
    if (!m_pBrowser)
        return;
    if (CWebBrowser2* pDocument = GetHtmlDocument()) {
        // Closing ends the current document's output, so that opening starts an empty one in place
        // of adding to the old text.
        pDocument->DocumentClose();
        if (pDocument->DocumentOpen() == S_OK)
            pDocument->Refresh();
        return;
    }
    // With no document to reopen, loading the blank page provides one.
    m_pBrowser->Navigate(_T("about:blank"));
}

CString SimpleBrowser::DecodeHtmlResource(const BYTE* pBytes, size_t nSize)
{
    if (!pBytes)
        return CString();
    const auto unit = [pBytes](size_t i) {
        // Joins two bytes, low byte first: 0x3C 0x00 becomes '<'. Working bytewise makes no demand
        // on the alignment of the resource.
        return static_cast<TCHAR>(pBytes[2 * i] | (static_cast<unsigned>(pBytes[2 * i + 1]) << 8));
    };
    const auto utf16 = [&](size_t nFirst, size_t nCount) {
        CString strText;
        for (size_t i = nFirst; i < nFirst + nCount; ++i)
            strText.AppendChar(unit(i));
        return strText;
    };
    // The mark itself is left out: 10 bytes are 5 units, of which 4 are text. An odd last byte is
    // ignored.
    if (nSize > 1 && unit(0) == 0xFEFF)
        return utf16(1, nSize / 2 - 1);
    // Units 0 to 4 take 10 bytes, hence the size check. 8-bit text does not match, because "<h"
    // reads as the single unit 0x683C.
    if (nSize > 9 && unit(0) == '<') {
        const CString strTag = utf16(1, 4);
        if (strTag.CompareNoCase(_T("HTML")) == 0)
            return utf16(0, nSize / 2);
    }
    // The length is passed along, so the bytes need no terminating zero.
    return AfxAnsiToString(std::string_view(reinterpret_cast<const char*>(pBytes), nSize));
}

void SimpleBrowser::WriteResource(int nResourceId)
{
    const res::HtmlResource* pResource = res::FindHtmlResource(static_cast<uint32_t>(nResourceId));
    // An unknown id gives empty text, and the old page is still cleared.
    const CString strText = pResource ? DecodeHtmlResource(pResource->bytes, pResource->size) : CString();
    Clear();
    Write(strText);
}

void SimpleBrowser::GoBack()
{
    if (m_pBrowser)
        m_pBrowser->GoBack();
}

void SimpleBrowser::GoForward()
{
    if (m_pBrowser)
        m_pBrowser->GoForward();
}

void SimpleBrowser::GoHome()
{
    if (m_pBrowser)
        m_pBrowser->GoHome();
}

void SimpleBrowser::Refresh()
{
    if (m_pBrowser)
        m_pBrowser->Refresh();
}

void SimpleBrowser::Stop()
{
    if (m_pBrowser)
        m_pBrowser->Stop();
}

BOOL SimpleBrowser::ScrollToAnchor(const CString& strName)
{
    return m_pBrowser ? m_pBrowser->ScrollToAnchor(strName) : FALSE;
}

HRESULT SimpleBrowser::ShowPrintPreview()
{
    // S_OK is also the answer when there is no browser, so it does not prove that a preview was
    // shown. The same holds for the page setup and print calls below.
    return m_pBrowser ? m_pBrowser->ExecWB(OLECMDID_PRINTPREVIEW, OLECMDEXECOPT_PROMPTUSER) : S_OK;
}

HRESULT SimpleBrowser::ShowPageSetup()
{
    return m_pBrowser ? m_pBrowser->ExecWB(OLECMDID_PAGESETUP, OLECMDEXECOPT_PROMPTUSER) : S_OK;
}

HRESULT SimpleBrowser::PrintWithHeaderFooter(LPCTSTR lpszHeader, LPCTSTR lpszFooter)
{
    return m_pBrowser ? m_pBrowser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DODEFAULT, lpszHeader, lpszFooter) : S_OK;
}

BOOL SimpleBrowser::GetBusy() const
{
    return m_pBrowser ? m_pBrowser->GetBusy() : FALSE;
}

CString SimpleBrowser::GetLocationName() const
{
    return m_pBrowser ? m_pBrowser->GetLocationName() : CString();
}

CString SimpleBrowser::GetLocationURL() const
{
    return m_pBrowser ? m_pBrowser->GetLocationURL() : CString();
}

long SimpleBrowser::GetReadyState() const
{
    // 0 stands for no browser as well.
    return m_pBrowser ? m_pBrowser->GetReadyState() : 0;
}

BOOL SimpleBrowser::GetSilent() const
{
    return m_pBrowser ? m_pBrowser->GetSilent() : FALSE;
}

void SimpleBrowser::PutSilent(BOOL bSilent)
{
    // A setting made before Create is lost, since nothing here remembers it.
    if (m_pBrowser)
        m_pBrowser->PutSilent(bSilent);
}

// --- events ------------------------------------------------------------------------------

LRESULT SimpleBrowser::Notify(SimpleBrowserNotification& notification, UINT nCode)
{
    // Without a parent the answer is 0, which OnBeforeNavigate2 takes as leave to go on.
    CWnd* pParent = GetParent();
    if (!pParent)
        return 0;
    notification.hdr.hwndFrom = m_hWnd;
    notification.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notification.hdr.code = nCode;
    // Sent, not posted: the notification is a local variable of the caller and must outlive the
    // parent's handling of it.
    return pParent->SendMessage(WM_NOTIFY, notification.hdr.idFrom, reinterpret_cast<LPARAM>(&notification));
}

BOOL SimpleBrowser::OnBeforeNavigate2(CString URL, CString frame, const BYTE* post_data, int post_data_size,
                                      CString headers)
{
    SimpleBrowserNotification notification{};
    notification.URL = URL;
    notification.frame = frame;
    notification.post_data = post_data;
    notification.post_data_size = post_data_size;
    notification.headers = headers;
    // Any nonzero answer from the parent cancels the navigation. The post data is only borrowed
    // for the length of this call.
    return Notify(notification, BeforeNavigate2) != 0;
}

void SimpleBrowser::OnDocumentComplete(CString URL)
{
    SimpleBrowserNotification notification{};
    notification.URL = URL;
    Notify(notification, DocumentComplete);
}

void SimpleBrowser::OnDownloadBegin()
{
    // Carries no data beyond the header; the code alone tells the parent what happened.
    SimpleBrowserNotification notification{};
    Notify(notification, DownloadBegin);
}

void SimpleBrowser::OnProgressChange(int progress, int progress_max)
{
    SimpleBrowserNotification notification{};
    notification.progress = progress;
    notification.progress_max = progress_max;
    Notify(notification, ProgressChange);
}

void SimpleBrowser::OnDownloadComplete()
{
    SimpleBrowserNotification notification{};
    Notify(notification, DownloadComplete);
}

void SimpleBrowser::OnNavigateComplete2(CString URL)
{
    SimpleBrowserNotification notification{};
    notification.URL = URL;
    Notify(notification, NavigateComplete2);
}

void SimpleBrowser::OnStatusTextChange(CString text)
{
    SimpleBrowserNotification notification{};
    notification.text = text;
    Notify(notification, StatusTextChange);
}

void SimpleBrowser::OnTitleChange(CString text)
{
    SimpleBrowserNotification notification{};
    notification.text = text;
    Notify(notification, TitleChange);
}

void SimpleBrowser::OnNavigateError(CString URL, long status_code)
{
    SimpleBrowserNotification notification{};
    notification.URL = URL;
    notification.status_code = status_code;
    Notify(notification, NavigateError);
}

void SimpleBrowser::OnBeforeNavigate2Event(bool bTopFrame, const CString& strUrl, const CString& strFrame,
                                           const std::vector<BYTE>* pPostData, bool& bCancel)
{
    // Navigations inside frames go ahead without asking the parent, and bCancel keeps the value it
    // came with.
    if (!bTopFrame)
        return;
    // An empty body is passed as null with size 0, the same as no body, so a receiver needs only
    // one test.
    const bool bPost = pPostData && !pPostData->empty();
    // The headers argument is an empty string here, so the parent gets no request headers.
    bCancel = OnBeforeNavigate2(strUrl, strFrame, bPost ? pPostData->data() : nullptr,
                                bPost ? static_cast<int>(pPostData->size()) : 0, CString()) != FALSE;
}

void SimpleBrowser::OnDocumentCompleteEvent(bool bTopFrame, const CString& strUrl)
{
    if (bTopFrame)
        OnDocumentComplete(strUrl);
}

void SimpleBrowser::OnDownloadBeginEvent()
{
    OnDownloadBegin();
}

void SimpleBrowser::OnProgressChangeEvent(int nProgress, int nProgressMax)
{
    // Progress comes without a frame flag, so it is passed on unfiltered, as are the download,
    // status and title events.
    OnProgressChange(nProgress, nProgressMax);
}

void SimpleBrowser::OnDownloadCompleteEvent()
{
    OnDownloadComplete();
}

void SimpleBrowser::OnNavigateComplete2Event(bool bTopFrame, const CString& strUrl)
{
    if (bTopFrame)
        OnNavigateComplete2(strUrl);
}

void SimpleBrowser::OnStatusTextChangeEvent(const CString& strText)
{
    OnStatusTextChange(strText);
}

void SimpleBrowser::OnTitleChangeEvent(const CString& strText)
{
    OnTitleChange(strText);
}

void SimpleBrowser::OnNavigateErrorEvent(bool bTopFrame, const CString& strUrl, long nStatusCode)
{
    // A failed frame inside a page that otherwise loads is not reported to the parent.
    if (bTopFrame)
        OnNavigateError(strUrl, nStatusCode);
}
