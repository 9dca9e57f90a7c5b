// The web browser control over QTextBrowser, which loads nothing but local files, and the web
// engine's view for web pages: links are taken from both and asked about first.
#include "browser/WebBrowser.h"

#include "afx/AfxBrowser.h"
#include "afx/AfxWndPrivate.h"
#include "afx/AfxWndStatePrivate.h"
#include "browser/SiteViewPrivate.h"
#include "win/WinModule.h"

#include <QEvent>
#include <QFile>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

// Page requests pass through AskBeforeNavigate, where the host may cancel, and then Load, which
// picks by address: scroll to an anchor, lay out a written page or local file, or hand a web page
// to the engine. Written pages live in m_strHtml and are drawn by ShowHtml, while web pages are
// drawn by a view lying over the same widget, whose reports come back through CSiteBridge. The
// flag m_bWebPage decides which of the two is in charge, and the bridge stays silent towards the
// host while it is false. Remember and MoveInHistory keep the back and forward lists around
// m_strLocation. A web view that has been left is kept for a time and then dropped by a timer.
constexpr LPCTSTR kClassName = u"AfxWebBrowser";

class PageView : public QTextBrowser
{
public:
    explicit PageView(QWidget* pParent) : QTextBrowser(pParent)
    {
        // With both off, a click only emits anchorClicked, which Create connects to FollowLink;
        // otherwise the widget would follow the link itself before the host was asked.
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

// Null when the window has no widget or one of another kind, so callers also use it as the test
// for a live window.
PageView* ViewOf(const CWnd* pWnd)
{
    return dynamic_cast<PageView*>(AfxGetWidget(pWnd));
}

// The web engine's view lies over the written page, as large as it, while a web page shows;
// a window that never shows one has no more widgets than before.
class CoverWritten : public QObject
{
public:
    // Being a child of the web widget, the filter goes away with it, and Qt then drops it from the
    // written widget.
    CoverWritten(QWidget* pWritten, QWidget* pWeb) : QObject(pWeb), m_pWeb(pWeb)
    {
        pWritten->installEventFilter(this);
        pWeb->setGeometry(pWritten->rect());
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Resize)
            m_pWeb->setGeometry(static_cast<QWidget*>(pWatched)->rect());
        // False lets the written page handle its own resize as well.
        return false;
    }

private:
    QWidget* m_pWeb;
};

// Lies over the control while a web page is on its way: the wait cursor shows there, which the
// engine would otherwise replace with the cursor its page asks for as the mouse moves, and the
// page under it takes no clicks meanwhile.
class LoadVeil : public QWidget
{
public:
    explicit LoadVeil(QWidget* pWritten) : QWidget(pWritten)
    {
        // The veil must not take the keyboard focus from the control.
        setFocusPolicy(Qt::NoFocus);
        setGeometry(pWritten->rect());
        pWritten->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched == parent() && pEvent->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget*>(pWatched)->rect());
        return false;
    }
    // Mouse and wheel events are accepted and reported as handled, since Qt would otherwise pass
    // an ignored one on to the parent, the written page.
    bool event(QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            pEvent->accept();
            return true;
        default:
            return QWidget::event(pEvent);
        }
    }
};

// Finds the veil among the direct children, so no pointer to it has to be kept. A null widget
// gives null, which EndWebWait relies on when the window is gone.
LoadVeil* VeilOf(QWidget* pWritten)
{
    if (pWritten)
        for (QObject* pChild : pWritten->children())
            if (auto* pVeil = dynamic_cast<LoadVeil*>(pChild))
                return pVeil;
    return nullptr;
}

// Thirty seconds by default; ReleaseWebPageLater reads it when it starts a timer.
int g_nWebPageKeptMs = 30000;

bool IsWebAddress(const CString& strUrl)
{
    return strUrl.Left(7).CompareNoCase(_T("http://")) == 0 || strUrl.Left(8).CompareNoCase(_T("https://")) == 0;
}

// The engine says, as it is opened after the application object, how it would rather be
// set up; it sets itself up in its module all the same.
QtMessageHandler g_pfnOuterHandler = nullptr;
// Drops the two set-up messages by how they begin and passes all others to the handler that was
// installed before.
void QuietEngineSetUp(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")) ||
        message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set")))
        return;
    if (g_pfnOuterHandler)
        g_pfnOuterHandler(type, context, message);
}

// Null when the module is not installed.
CSiteView* MakeSiteView(QWidget* pParent, CSiteViewEvents* pEvents)
{
    static QtMessageHandler pfnOuter = nullptr;
    // The module is looked up once, on the first call. If that fails the null pointer stays, and
    // later calls return null without trying again.
    static const SiteViewFactory pfnCreate = [] {
        pfnOuter = qInstallMessageHandler(QuietEngineSetUp);
        // Set before the module is opened, so that other messages written during the opening still
        // reach the outer handler.
        g_pfnOuterHandler = pfnOuter;
        SiteViewFactory pfn = nullptr;
        AfxFindFunction(AfxOpenLibrary(kAfxWebEngineModule), kSiteViewModuleEntry, pfn);
        return pfn;
    }();
    static bool bFirst = true;
    CSiteView* pView = pfnCreate ? pfnCreate(pParent, pEvents) : nullptr;
    // The quiet handler stays through the first creation too, and is then replaced by the one
    // found before it. This happens even when there was no module to create a view from.
    if (bFirst) {
        bFirst = false;
        qInstallMessageHandler(pfnOuter);
    }
    return pView;
}

// For example "about:blank#top" gives "about:blank"; an address without '#' comes back as it is.
CString WithoutFragment(const CString& strUrl)
{
    const int nHash = strUrl.Find(_T('#'));
    return nHash >= 0 ? strUrl.Left(nHash) : strUrl;
}

bool IsLocalAddress(const CString& strUrl)
{
    return strUrl.Left(7).CompareNoCase(_T("file://")) == 0 || (!strUrl.IsEmpty() && strUrl[0] == '/');
}

// Built on first use and then shared by all browser controls, so what is chosen in page set-up or
// a print dialog still holds for the next print.
QPrinter& SharedPrinter()
{
    static QPrinter printer;
    return printer;
}

} // namespace

// The web engine's view of the control and what it tells the control.
class CSiteBridge : public CSiteViewEvents
{
public:
    explicit CSiteBridge(CWebBrowser2* pOwner) : m_pOwner(pOwner) {}
    // The bridge owns the view, so resetting m_pSite in the control destroys the engine's page
    // with it.
    ~CSiteBridge() override { delete m_pView; }

    bool Make(QWidget* pParent)
    {
        m_pView = MakeSiteView(pParent, this);
        return m_pView != nullptr;
    }
    CSiteView* View() const { return m_pView; }

    // Whether the engine is in a call to the control, which the engine's page must outlive.
    bool InCall() const { return m_nCalls > 0; }

    // Decides on a navigation the engine wants to make. Once the control has left for a written
    // page, it is refused without asking the host. An allowed one is entered in the history here,
    // before the load starts.
    bool SiteBeforeNavigate(const QString& url, const QByteArray* pPostData) override
    {
        const InCallScope scope(m_nCalls);
        if (!m_pOwner->GetSafeHwnd() || !m_pOwner->m_bWebPage)
            return false;
        const CString strUrl = AfxCString(url);
        std::vector<BYTE> post;
        // The copy lives only for the length of the question, so the host must not keep the
        // pointer. A POST with an empty body still passes a non-null pointer, to an empty vector.
        if (pPostData)
            post.assign(pPostData->begin(), pPostData->end());
        if (!m_pOwner->AskBeforeNavigate(strUrl, pPostData ? &post : nullptr))
            return false;
        // The page may have been left while it was asked about.
        if (!m_pOwner->m_bWebPage)
            return false;
        m_pOwner->Remember(strUrl);
        return true;
    }
    void SiteLoadStarted() override
    {
        const InCallScope scope(m_nCalls);
        if (!Shown())
            return;
        m_pOwner->BeginWebWait();
        Events()->OnDownloadBeginEvent();
    }
    void SiteLoadProgress(int nPercent) override
    {
        const InCallScope scope(m_nCalls);
        if (Shown())
            Events()->OnProgressChangeEvent(nPercent, 100);
    }
    // Takes the veil away at once, while SiteLoadFinished may come later. No host event is raised
    // from here, so the call is not counted.
    void SiteLoadEnded() override
    {
        if (Shown())
            m_pOwner->EndWebWait();
    }
    // Ends a load for the host. A failure raises the error event first and then the same
    // completion events as a success, so a host waiting for the document to complete is told in
    // both cases.
    void SiteLoadFinished(const QString& url, SiteLoadEnd end, int nHttpStatus) override
    {
        const InCallScope scope(m_nCalls);
        if (!Shown())
            return;
        m_pOwner->EndWebWait();
        const CString strUrl = AfxCString(url);
        if (end != SiteLoadEnd::Loaded) {
            Events()->OnNavigateErrorEvent(true, strUrl, NavigateErrorCode(end, nHttpStatus));
            // The host may have written a page of its own in answer to the error; the completion
            // events of the web page must not follow that.
            if (!Shown())
                return;
        }
        // Assigned directly and not through Remember, so an end address that differs from the one
        // asked for, as after a redirect, adds no entry to the back list.
        m_pOwner->m_strLocation = strUrl;
        Events()->OnNavigateComplete2Event(true, strUrl);
        Events()->OnDownloadCompleteEvent();
        Events()->OnDocumentCompleteEvent(true, strUrl);
    }
    void SiteStatusText(const QString& text) override
    {
        const InCallScope scope(m_nCalls);
        if (Shown())
            Events()->OnStatusTextChangeEvent(AfxCString(text));
    }
    void SiteTitleChanged(const QString& title) override
    {
        const InCallScope scope(m_nCalls);
        if (!Shown())
            return;
        m_pOwner->m_strTitle = AfxCString(title);
        Events()->OnTitleChangeEvent(m_pOwner->m_strTitle);
    }

private:
    // Counts a call for as long as it lasts, whichever return ends it. It is a count and not a
    // flag because calls can nest: 0, 1, 2, and back to 1 still means the engine is inside a call.
    struct InCallScope
    {
        explicit InCallScope(int& nCalls) : m_nCalls(nCalls) { ++m_nCalls; }
        ~InCallScope() { --m_nCalls; }
        int& m_nCalls;
    };

    // Turns the end of a load into the code the host gets. An HTTP error passes its status
    // through, so a missing page arrives as 404, while the other failures become E_ABORT or
    // INET_E_ codes.
    static long NavigateErrorCode(SiteLoadEnd end, int nHttpStatus)
    {
        switch (end) {
        case SiteLoadEnd::Loaded:
            return S_OK;
        case SiteLoadEnd::Stopped:
            return E_ABORT;
        case SiteLoadEnd::HttpError:
            return nHttpStatus;
        case SiteLoadEnd::Untrusted:
            return INET_E_INVALID_CERTIFICATE;
        case SiteLoadEnd::NotFound:
            return INET_E_RESOURCE_NOT_FOUND;
        case SiteLoadEnd::CannotConnect:
            return INET_E_CANNOT_CONNECT;
        case SiteLoadEnd::Failed:
            break;
        }
        return INET_E_DOWNLOAD_FAILURE;
    }
    // Nothing is told once the control's window is gone.
    bool Shown() const { return m_pOwner->m_bWebPage && m_pOwner->m_pEvents && m_pOwner->GetSafeHwnd(); }
    CWebBrowserEvents* Events() const { return m_pOwner->m_pEvents; }

    // Not owned; the control holds the bridge, so the owner outlives it.
    CWebBrowser2* m_pOwner;
    CSiteView* m_pView = nullptr;
    int m_nCalls = 0;
};

// Applies to timers started from now on; one already running keeps its old delay.
int AfxSetWebPageKeptFor(int nMilliseconds)
{
    const int nBefore = g_nWebPageKeptMs;
    g_nWebPageKeptMs = nMilliseconds;
    return nBefore;
}

IMPLEMENT_DYNAMIC(CWebBrowser2, CWnd)

CWebBrowser2::CWebBrowser2()
{
    // The window class is registered once, with the first control made, and must be known before
    // Create asks for it by name.
    static const bool bRegistered = [] {
        AfxRegisterWidgetClass(kClassName, &MakePageView);
        return true;
    }();
    static_cast<void>(bRegistered);
}

// Defined here because destroying m_pSite needs the full CSiteBridge, which the header only
// declares.
CWebBrowser2::~CWebBrowser2() = default;

BOOL CWebBrowser2::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CWebBrowserEvents* pEvents)
{
    // Set before the window exists, so that it is in place for whatever happens during creation.
    m_pEvents = pEvents;
    if (!CreateEx(0, kClassName, nullptr, dwStyle | WS_CHILD, rect, pParent, nID))
        return FALSE;
    if (PageView* pView = ViewOf(this)) {
        // The handlers hold the window handle and look the control up at each signal, because the
        // control object may be gone while its widget still lives.
        const HWND hWnd = m_hWnd;
        QObject::connect(pView, &QTextBrowser::anchorClicked, pView, [hWnd](const QUrl& url) {
            if (auto* pBrowser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hWnd)))
                pBrowser->FollowLink(AfxCString(url.toString()));
        });
        // Qt also emits this with an empty address when the mouse leaves a link, which clears the
        // host's status text.
        QObject::connect(pView, &QTextBrowser::highlighted, pView, [hWnd](const QUrl& url) {
            if (auto* pBrowser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hWnd)))
                if (pBrowser->m_pEvents)
                    pBrowser->m_pEvents->OnStatusTextChangeEvent(AfxCString(url.toString()));
        });
    }
    return TRUE;
}

// With no host events every navigation is allowed. The host has to set bCancel to stop one, as it
// starts out false.
bool CWebBrowser2::AskBeforeNavigate(const CString& strUrl, const std::vector<BYTE>* pPostData)
{
    bool bCancel = false;
    if (m_pEvents)
        m_pEvents->OnBeforeNavigate2Event(true, strUrl, CString(), pPostData, bCancel);
    return !bCancel;
}

// A navigation the host cancels still returns S_OK; E_FAIL here means there is no window.
HRESULT CWebBrowser2::Navigate(const CString& strUrl)
{
    if (!ViewOf(this))
        return E_FAIL;
    return AskBeforeNavigate(strUrl) ? Load(strUrl) : S_OK;
}

// The order of the tests matters: anchors of the page shown come first, as they must not load it
// again. An address that fits none of the kinds is refused with E_ACCESSDENIED. No question is
// asked here, so callers must have asked already.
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
    // With "/a/b.html#one" shown, "/a/b.html#two" matches on "/a/b.html" and only scrolls to
    // "two". The result is S_OK even if there is no such anchor.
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
        // The file is opened before anything is changed, so a file that cannot be read leaves the
        // current page and history as they were.
        if (!file.open(QIODevice::ReadOnly))
            return E_FAIL;
        // Relative addresses of pictures and style sheets resolve against this base into file
        // addresses, the only kind PageView loads.
        pView->document()->setBaseUrl(url);
        ShowPage(strUrl, AfxCString(QString::fromUtf8(file.readAll())));
        return S_OK;
    }
    if (IsWebAddress(strUrl))
        return ShowWebPage(strUrl);
    return E_ACCESSDENIED;
}

// Makes strUrl the current address and puts the one it replaces on the back list. Nothing is added
// for the first page, for the same address again, or when the location was emptied beforehand, as
// MoveInHistory does.
void CWebBrowser2::Remember(const CString& strUrl)
{
    if (m_bDocument && !m_strLocation.IsEmpty() && m_strLocation != strUrl)
        m_back.push_back(m_strLocation);
    m_strLocation = strUrl;
}

HRESULT CWebBrowser2::ShowWebPage(const CString& strUrl)
{
    PageView* pWritten = ViewOf(this);
    if (!pWritten)
        return E_FAIL;
    // The engine's first page takes seconds to come, part of them before the run loop runs again.
    BeginWebWait();
    if (!m_pSite) {
        auto pSite = std::make_unique<CSiteBridge>(this);
        // The bridge becomes m_pSite only after its view was made, so a non-null m_pSite can be
        // relied on to have one.
        if (!pSite->Make(pWritten)) {
            EndWebWait();
            // Without the engine installed, the page opens where web pages open.
            return AfxOpenUrl(strUrl) ? S_OK : E_FAIL;
        }
        new CoverWritten(pWritten, pSite->View()->Widget());
        m_pSite = std::move(pSite);
    }
    Remember(strUrl);
    m_bDocument = true;
    // Has to be true before the load starts: the bridge refuses navigations and drops reports
    // while it is false.
    m_bWebPage = true;
    // Makes any release planned before this moment void; see ReleaseWebPageLater.
    ++m_nWebShown;
    QWidget* pWeb = m_pSite->View()->Widget();
    pWeb->show();
    pWeb->raise();
    // Raising the web view has put it above the veil, so the veil is raised again.
    BeginWebWait();
    m_pSite->View()->Load(AfxQString(strUrl));
    return S_OK;
}

// Shows the veil, made on first need and reused afterwards. It may be called repeatedly for one
// load, as each call only shows and raises it again.
void CWebBrowser2::BeginWebWait()
{
    PageView* pWritten = ViewOf(this);
    if (!pWritten)
        return;
    LoadVeil* pVeil = VeilOf(pWritten);
    if (!pVeil)
        pVeil = new LoadVeil(pWritten);
    // SetCursor puts its cursor on whatever widget is under the mouse, this one too.
    pVeil->setCursor(Qt::WaitCursor);
    pVeil->show();
    pVeil->raise();
    m_bWebLoading = true;
}

// May be called with no wait under way or no window left; it then just clears the flag.
void CWebBrowser2::EndWebWait()
{
    m_bWebLoading = false;
    if (LoadVeil* pVeil = VeilOf(ViewOf(this)))
        pVeil->hide();
}

// Plans the end of the kept web view. The timer belongs to the written widget and so dies with it.
void CWebBrowser2::ReleaseWebPageLater()
{
    PageView* pWritten = ViewOf(this);
    if (!pWritten || !m_pSite)
        return;
    // If the page is left at count 1, shown again at count 2 and left again, the first timer finds
    // 2 instead of 1 and does nothing, and the second one releases the view after its full time.
    const unsigned nShown = m_nWebShown;
    // The control may go before its window.
    const HWND hWnd = m_hWnd;
    QTimer::singleShot(g_nWebPageKeptMs, pWritten, [hWnd, nShown] {
        auto* pBrowser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hWnd));
        if (!pBrowser || pBrowser->m_bWebPage || pBrowser->m_nWebShown != nShown || !pBrowser->m_pSite)
            return;
        // The engine's page goes only once no call of its own is under way.
        if (pBrowser->m_pSite->InCall()) {
            // Waits another whole period, since deleting the view now would pull it from under the
            // engine's call that is still on the stack.
            pBrowser->ReleaseWebPageLater();
            return;
        }
        pBrowser->m_pSite.reset();
    });
}

// Shows a written page or file and raises the whole series of events before it returns. The title
// event, if the title changed, comes from ShowHtml, between the download's begin and its progress.
void CWebBrowser2::ShowPage(const CString& strUrl, const CString& strHtml)
{
    if (m_pEvents)
        m_pEvents->OnDownloadBeginEvent();
    Remember(strUrl);
    // Kept because Refresh lays it out again and DocumentWrite adds to it.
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

// Lays out all of m_strHtml anew, and is also the way out of a web page: the engine's view is
// hidden first and its release planned.
void CWebBrowser2::ShowHtml()
{
    PageView* pView = ViewOf(this);
    if (!pView)
        return;
    if (m_bWebPage) {
        // Cleared first, so that whatever the engine reports while it is being put away no longer
        // reaches the host.
        m_bWebPage = false;
        EndWebWait();
        // What is written is the page "about:blank", as a new page written into the browser.
        Remember(_T("about:blank"));
        m_pSite->View()->Widget()->hide();
        ReleaseWebPageLater();
        // The web page left stops its scripts and loads, once the engine is out of the call
        // that may have led here.
        QPointer<QWidget> pEngine = m_pSite->View()->Widget();
        CSiteBridge* pSite = m_pSite.get();
        QTimer::singleShot(0, pEngine, [this, pEngine, pSite] {
            // By the time this runs the view may have been destroyed or a web page shown again,
            // and a new bridge may have taken the old one's place; the blank page must go to none
            // of these.
            if (pEngine && !m_bWebPage && m_pSite.get() == pSite)
                pSite->View()->Load(QStringLiteral("about:blank"));
        });
    }
    pView->setHtml(AfxQString(m_strHtml));
    const CString strTitle = AfxCString(pView->documentTitle());
    // The host hears of a title only when it differs from the last, so repeated writes to one
    // document do not repeat the event.
    if (strTitle != m_strTitle) {
        m_strTitle = strTitle;
        if (m_pEvents)
            m_pEvents->OnTitleChangeEvent(strTitle);
    }
}

// With "/a/b.html#one" shown, a click on "#two" becomes "/a/b.html#two". The host sees a full
// address, and Load recognises it as an anchor of the page shown.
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
    if (!pView || strName.IsEmpty() || m_bWebPage)
        return FALSE;
    const QString name = AfxQString(strName);
    bool bFound = false;
    // Searches the text fragments for the name first, because QTextBrowser's scrollToAnchor does
    // not say whether it found anything.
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

// Serves both directions, with the two lists swapped. A cancelled move returns S_OK and leaves
// both lists alone.
HRESULT CWebBrowser2::MoveInHistory(std::vector<CString>& from, std::vector<CString>& to)
{
    if (from.empty() || !ViewOf(this))
        return E_FAIL;
    const CString strUrl = from.back();
    if (!AskBeforeNavigate(strUrl))
        return S_OK;
    // The page left goes to the other list, not back onto this one.
    const CString strLeft = m_strLocation;
    // Emptied so that Remember adds nothing to the back list during the load. Going back from "/b"
    // to "/a", the location ends as "/a", "/a" leaves the back list and "/b" joins the forward
    // list.
    m_strLocation.Empty();
    const HRESULT hr = Load(strUrl);
    if (hr != S_OK) {
        // The lists have not been touched yet, so putting the address back is enough to undo the
        // move.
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

// A web page is reloaded by the engine, and its events arrive through the bridge. A written page
// is laid out again from m_strHtml, so a local file is not read again.
HRESULT CWebBrowser2::Refresh()
{
    if (!m_bDocument)
        return E_FAIL;
    if (m_bWebPage) {
        m_pSite->View()->Reload();
        return S_OK;
    }
    if (m_pEvents)
        m_pEvents->OnDownloadBeginEvent();
    ShowHtml();
    if (m_pEvents)
        m_pEvents->OnDownloadCompleteEvent();
    return S_OK;
}

// Only a web page can still be loading; a written page or file is complete before Navigate
// returns.
HRESULT CWebBrowser2::Stop()
{
    if (!ViewOf(this))
        return E_FAIL;
    if (m_bWebPage)
        m_pSite->View()->Stop();
    return S_OK;
}

// S_OK says that the script was handed to the engine, not that it ran without error.
HRESULT CWebBrowser2::ExecScript(const CString& strScript)
{
    if (!ViewOf(this) || !m_bWebPage)
        return E_FAIL;
    m_pSite->View()->ExecScript(AfxQString(strScript));
    return S_OK;
}

BOOL CWebBrowser2::HasDocument() const
{
    return m_bDocument && ViewOf(this) != nullptr;
}

// Over a web page this also leaves it, through ShowHtml, and the address becomes "about:blank".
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
    // The whole text is laid out at each write, so markup may be split between calls: "<b>a"
    // followed by "</b>" ends up as one bold "a".
    m_strHtml += strHtml;
    ShowHtml();
    return S_OK;
}

// Changes nothing in the page; it only tells the host that the document is complete.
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
    if (pView && m_bWebPage)
        return AfxCString(m_pSite->View()->Text());
    return pView ? AfxCString(pView->toPlainText()) : CString();
}

// A written page is printed from a copy, so the header and footer never appear in the page on
// screen. The copy is freed on return.
HRESULT CWebBrowser2::PrintTo(QPrinter* pPrinter, const CString& strHeader, const CString& strFooter)
{
    PageView* pView = ViewOf(this);
    if (!pView || !pPrinter)
        return E_FAIL;
    // A web page prints as the engine lays it out, with its own header and footer.
    if (m_bWebPage)
        return m_pSite->View()->Print(pPrinter) ? S_OK : E_FAIL;
    std::unique_ptr<QTextDocument> pCopy(pView->document()->clone());
    QTextCursor cursor(pCopy.get());
    if (!strHeader.IsEmpty()) {
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(AfxQString(strHeader));
        // The new block parts the header from the page's first paragraph; for the footer the block
        // comes before the text for the same reason.
        cursor.insertBlock();
    }
    if (!strFooter.IsEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(AfxQString(strFooter));
    }
    pCopy->print(pPrinter);
    return S_OK;
}

HRESULT CWebBrowser2::ExecWB(int nCommand, int nOption, const CString& strHeader, const CString& strFooter)
{
    PageView* pView = ViewOf(this);
    if (!pView)
        return E_FAIL;
    QPrinter& printer = SharedPrinter();
    // Holds its own copies of the two texts, as the preview asks for the pages again whenever it
    // has to redraw them, such as after a change of paper.
    const auto print = [this, strHeader, strFooter](QPrinter* pPrinter) { PrintTo(pPrinter, strHeader, strFooter); };
    switch (nCommand) {
    case OLECMDID_PRINT:
        if (nOption == OLECMDEXECOPT_PROMPTUSER) {
            QPrintDialog dialog(&printer, pView);
            // Closing the dialog without printing is the user's choice and not a failure. With any
            // option other than OLECMDEXECOPT_PROMPTUSER the print starts without a dialog.
            if (dialog.exec() != QDialog::Accepted)
                return S_OK;
        }
        return PrintTo(&printer, strHeader, strFooter);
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
