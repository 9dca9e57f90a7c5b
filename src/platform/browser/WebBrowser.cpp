// The web browser control over QTextBrowser: links are taken from it and asked about
// first, and it loads nothing but local files.
#include "browser/WebBrowser.h"

#include "afx/AfxWndPrivate.h"
#include "afx/AfxWndStatePrivate.h"

#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace {

constexpr LPCTSTR kClassName = u"AfxWebBrowser";

class PageView : public QTextBrowser
{
public:
    explicit PageView(QWidget* pParent) : QTextBrowser(pParent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }

protected:
    // Pictures and style sheets of local files only: a page never reaches the network.
    QVariant loadResource(int type, const QUrl& url) override
    {
        if (!url.isLocalFile())
            return QVariant();
        return QTextBrowser::loadResource(type, url);
    }
};

QWidget* MakePageView(CWnd*, const CREATESTRUCT&, QWidget* pParent)
{
    return new PageView(pParent);
}

PageView* ViewOf(const CWnd* pWnd)
{
    return dynamic_cast<PageView*>(AfxGetWidget(pWnd));
}

CString WithoutFragment(const CString& strUrl)
{
    const int nHash = strUrl.Find(_T('#'));
    return nHash >= 0 ? strUrl.Left(nHash) : strUrl;
}

bool IsLocalAddress(const CString& strUrl)
{
    return strUrl.Left(7).CompareNoCase(_T("file://")) == 0 || (!strUrl.IsEmpty() && strUrl[0] == '/');
}

QPrinter& SharedPrinter()
{
    static QPrinter printer;
    return printer;
}

} // namespace

IMPLEMENT_DYNAMIC(CWebBrowser2, CWnd)

CWebBrowser2::CWebBrowser2()
{
    static const bool bRegistered = [] {
        AfxRegisterWidgetClass(kClassName, &MakePageView);
        return true;
    }();
    static_cast<void>(bRegistered);
}

BOOL CWebBrowser2::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CWebBrowserEvents* pEvents)
{
    m_pEvents = pEvents;
    if (!CreateEx(0, kClassName, nullptr, dwStyle | WS_CHILD, rect, pParent, nID))
        return FALSE;
    if (PageView* pView = ViewOf(this)) {
        const HWND hWnd = m_hWnd;
        QObject::connect(pView, &QTextBrowser::anchorClicked, pView, [hWnd](const QUrl& url) {
            if (auto* pBrowser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hWnd)))
                pBrowser->FollowLink(AfxCString(url.toString()));
        });
        QObject::connect(pView, &QTextBrowser::highlighted, pView, [hWnd](const QUrl& url) {
            if (auto* pBrowser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hWnd)))
                if (pBrowser->m_pEvents)
                    pBrowser->m_pEvents->OnStatusTextChangeEvent(AfxCString(url.toString()));
        });
    }
    return TRUE;
}

bool CWebBrowser2::AskBeforeNavigate(const CString& strUrl)
{
    bool bCancel = false;
    if (m_pEvents)
        m_pEvents->OnBeforeNavigate2Event(true, strUrl, CString(), nullptr, bCancel);
    return !bCancel;
}

HRESULT CWebBrowser2::Navigate(const CString& strUrl)
{
    if (!ViewOf(this))
        return E_FAIL;
    return AskBeforeNavigate(strUrl) ? Load(strUrl) : S_OK;
}

HRESULT CWebBrowser2::Load(const CString& strUrl)
{
    PageView* pView = ViewOf(this);
    if (!pView)
        return E_FAIL;
    if (!strUrl.IsEmpty() && strUrl[0] == '#') {
        ScrollToAnchor(strUrl.Mid(1));
        return S_OK;
    }
    // A link to an anchor of the page shown stays on it.
    const int nHash = strUrl.Find(_T('#'));
    if (nHash > 0 && m_bDocument && strUrl.Left(nHash) == WithoutFragment(m_strLocation)) {
        ScrollToAnchor(strUrl.Mid(nHash + 1));
        return S_OK;
    }
    if (strUrl.CompareNoCase(_T("about:blank")) == 0) {
        ShowPage(strUrl, CString());
        return S_OK;
    }
    if (IsLocalAddress(strUrl)) {
        const QUrl url = strUrl[0] == '/' ? QUrl::fromLocalFile(AfxQString(strUrl)) : QUrl(AfxQString(strUrl));
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return E_FAIL;
        pView->document()->setBaseUrl(url);
        ShowPage(strUrl, AfxCString(QString::fromUtf8(file.readAll())));
        return S_OK;
    }
    // Web pages are not shown here: the host opens them where they belong.
    return E_ACCESSDENIED;
}

void CWebBrowser2::ShowPage(const CString& strUrl, const CString& strHtml)
{
    if (m_pEvents)
        m_pEvents->OnDownloadBeginEvent();
    if (m_bDocument && !m_strLocation.IsEmpty() && m_strLocation != strUrl)
        m_back.push_back(m_strLocation);
    m_strLocation = strUrl;
    m_strHtml = strHtml;
    m_bDocument = true;
    ShowHtml();
    if (m_pEvents) {
        m_pEvents->OnProgressChangeEvent(100, 100);
        m_pEvents->OnNavigateComplete2Event(true, strUrl);
        m_pEvents->OnDownloadCompleteEvent();
        m_pEvents->OnDocumentCompleteEvent(true, strUrl);
    }
}

void CWebBrowser2::ShowHtml()
{
    PageView* pView = ViewOf(this);
    if (!pView)
        return;
    pView->setHtml(AfxQString(m_strHtml));
    const CString strTitle = AfxCString(pView->documentTitle());
    if (strTitle != m_strTitle) {
        m_strTitle = strTitle;
        if (m_pEvents)
            m_pEvents->OnTitleChangeEvent(strTitle);
    }
}

void CWebBrowser2::FollowLink(const CString& strUrl)
{
    if (!ViewOf(this))
        return;
    // A link to an anchor is asked about as the page's own address with the anchor, as a
    // written page's "about:blank#name".
    const CString strTarget =
        !strUrl.IsEmpty() && strUrl[0] == '#'
            ? WithoutFragment(m_strLocation.IsEmpty() ? CString(_T("about:blank")) : m_strLocation) + strUrl
            : strUrl;
    if (AskBeforeNavigate(strTarget))
        Load(strTarget);
}

BOOL CWebBrowser2::ScrollToAnchor(const CString& strName)
{
    PageView* pView = ViewOf(this);
    if (!pView || strName.IsEmpty())
        return FALSE;
    const QString name = AfxQString(strName);
    bool bFound = false;
    for (QTextBlock block = pView->document()->begin(); block.isValid() && !bFound; block = block.next())
        for (auto it = block.begin(); !it.atEnd() && !bFound; ++it)
            bFound = it.fragment().charFormat().anchorNames().contains(name);
    if (bFound)
        pView->scrollToAnchor(name);
    return bFound;
}

int CWebBrowser2::GetScrollTop() const
{
    PageView* pView = ViewOf(this);
    return pView ? pView->verticalScrollBar()->value() : 0;
}

HRESULT CWebBrowser2::GoBack()
{
    return MoveInHistory(m_back, m_forward);
}

HRESULT CWebBrowser2::GoForward()
{
    return MoveInHistory(m_forward, m_back);
}

HRESULT CWebBrowser2::MoveInHistory(std::vector<CString>& from, std::vector<CString>& to)
{
    if (from.empty() || !ViewOf(this))
        return E_FAIL;
    const CString strUrl = from.back();
    if (!AskBeforeNavigate(strUrl))
        return S_OK;
    // The page left goes to the other list, not back onto this one.
    const CString strLeft = m_strLocation;
    m_strLocation.Empty();
    const HRESULT hr = Load(strUrl);
    if (hr != S_OK) {
        m_strLocation = strLeft;
        return hr;
    }
    from.pop_back();
    to.push_back(strLeft);
    return S_OK;
}

HRESULT CWebBrowser2::GoHome()
{
    return Navigate(_T("about:blank"));
}

HRESULT CWebBrowser2::Refresh()
{
    if (!m_bDocument)
        return E_FAIL;
    if (m_pEvents)
        m_pEvents->OnDownloadBeginEvent();
    ShowHtml();
    if (m_pEvents)
        m_pEvents->OnDownloadCompleteEvent();
    return S_OK;
}

HRESULT CWebBrowser2::Stop()
{
    return ViewOf(this) ? S_OK : E_FAIL;
}

BOOL CWebBrowser2::HasDocument() const
{
    return m_bDocument && ViewOf(this) != nullptr;
}

HRESULT CWebBrowser2::DocumentOpen()
{
    if (!HasDocument())
        return E_FAIL;
    m_strHtml.Empty();
    ShowHtml();
    return S_OK;
}

HRESULT CWebBrowser2::DocumentWrite(const CString& strHtml)
{
    if (!HasDocument())
        return E_FAIL;
    m_strHtml += strHtml;
    ShowHtml();
    return S_OK;
}

HRESULT CWebBrowser2::DocumentClose()
{
    if (!HasDocument())
        return E_FAIL;
    if (m_pEvents)
        m_pEvents->OnDocumentCompleteEvent(true, m_strLocation);
    return S_OK;
}

CString CWebBrowser2::GetDocumentText() const
{
    PageView* pView = ViewOf(this);
    return pView ? AfxCString(pView->toPlainText()) : CString();
}

HRESULT CWebBrowser2::ExecWB(int nCommand, int nOption, const CString& strHeader, const CString& strFooter)
{
    PageView* pView = ViewOf(this);
    if (!pView)
        return E_FAIL;
    QPrinter& printer = SharedPrinter();
    const auto print = [pView, strHeader, strFooter](QPrinter* pPrinter) {
        std::unique_ptr<QTextDocument> pCopy(pView->document()->clone());
        QTextCursor cursor(pCopy.get());
        if (!strHeader.IsEmpty()) {
            cursor.movePosition(QTextCursor::Start);
            cursor.insertText(AfxQString(strHeader));
            cursor.insertBlock();
        }
        if (!strFooter.IsEmpty()) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock();
            cursor.insertText(AfxQString(strFooter));
        }
        pCopy->print(pPrinter);
    };
    switch (nCommand) {
    case OLECMDID_PRINT:
        if (nOption == OLECMDEXECOPT_PROMPTUSER) {
            QPrintDialog dialog(&printer, pView);
            if (dialog.exec() != QDialog::Accepted)
                return S_OK;
        }
        print(&printer);
        return S_OK;
    case OLECMDID_PRINTPREVIEW: {
        QPrintPreviewDialog dialog(&printer, pView);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, print);
        dialog.exec();
        return S_OK;
    }
    case OLECMDID_PAGESETUP: {
        QPageSetupDialog dialog(&printer, pView);
        dialog.exec();
        return S_OK;
    }
    default:
        return E_INVALIDARG;
    }
}
