// The web engine module: web pages in a Qt WebEngine view whose every top-level navigation is
// asked about first, a form sent by POST with its body.
#include "browser/SiteViewPrivate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>

#include <malloc.h>

#include <unistd.h>

// The engine's own set-up, which it runs by itself only when it is linked into the program
// rather than opened after the application object exists.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace {

// What the page's script tells of a form being sent.
class FormChannel : public QObject
{
    Q_OBJECT
public:
    struct Posted
    {
        QUrl action;
        bool bPost = false;
        QByteArray body;
    };

    using QObject::QObject;
    Q_INVOKABLE void posted(const QString& action, const QString& method, const QString& body)
    {
        m_last = Posted{QUrl(action), method == QLatin1String("post"), body.toUtf8()};
        m_bHeld = true;
    }
    // The form last sent, once.
    bool Take(Posted& posted)
    {
        posted = m_last;
        const bool bHeld = m_bHeld;
        m_bHeld = false;
        return bHeld;
    }

private:
    Posted m_last;
    bool m_bHeld = false;
};

// The engine does not hand a request's body to its host, so the page tells it: the entry list
// of a form being sent ("formdata" fires for submit() as for a button) is encoded here as the
// form encodes it and handed over at once, before the navigation it causes begins. Only the
// first entry list of a task is the one sent; the engine builds another for itself.
const char kFormScript[] = R"JS(
(function () {
  var submitter = null, taken = false;
  function escape(text) {
    return encodeURIComponent(text).replace(/%20/g, '+').replace(/[!'()~]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }
  function normalise(text) { return String(text).replace(/\r?\n|\r/g, '\r\n'); }
  function encode(entries, enctype) {
    var parts = [];
    if (enctype === 'multipart/form-data') {
      var boundary = '----QuorvelForm' + Math.random().toString(16).slice(2);
      entries.forEach(function (e) {
        var head = '--' + boundary + '\r\nContent-Disposition: form-data; name="' +
          e[0].replace(/"/g, '%22') + '"';
        if (typeof e[1] === 'string')
          parts.push(head + '\r\n\r\n' + normalise(e[1]) + '\r\n');
        else
          parts.push(head + '; filename="' + e[1].name.replace(/"/g, '%22') + '"\r\nContent-Type: ' +
            (e[1].type || 'application/octet-stream') + '\r\n\r\n\r\n');
      });
      return {type: enctype + '; boundary=' + boundary, body: parts.join('') + '--' + boundary + '--\r\n'};
    }
    entries.forEach(function (e) {
      var value = typeof e[1] === 'string' ? e[1] : e[1].name;
      parts.push(enctype === 'text/plain' ? e[0] + '=' + value + '\r\n'
                                         : escape(normalise(e[0])) + '=' + escape(normalise(value)));
    });
    return {type: enctype, body: parts.join(enctype === 'text/plain' ? '' : '&')};
  }
  window.addEventListener('submit', function (event) { submitter = event.submitter || null; }, true);
  window.addEventListener('formdata', function (event) {
    if (taken) return;
    taken = true;
    setTimeout(function () { taken = false; }, 0);
    var form = event.target, by = submitter && submitter.form === form ? submitter : null;
    submitter = null;
    var method = ((by && by.hasAttribute('formmethod')) ? by.formMethod : form.method).toLowerCase();
    var action = (by && by.hasAttribute('formaction')) ? by.formAction : form.action;
    var enctype = (by && by.hasAttribute('formenctype')) ? by.formEnctype : form.enctype;
    var encoded = encode(Array.from(event.formData.entries()), enctype);
    qt.webChannelTransport.send(JSON.stringify(
      {type: 6, object: 'quorvelForms', method: 'posted', args: [action, method, encoded.body], id: 0}));
  });
})();
)JS";

// One profile for the run, kept under the user's data folder, so that a sign-in lasts.
QWebEngineProfile* SiteProfile()
{
    static QWebEngineProfile* const pProfile = [] {
        auto* pNew = new QWebEngineProfile(QStringLiteral("Site"), QCoreApplication::instance());
        QWebEngineScript script;
        script.setName(QStringLiteral("quorvel-forms"));
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(QString::fromUtf8(kFormScript));
        pNew->scripts()->insert(script);
        return pNew;
    }();
    return pProfile;
}

bool SameTarget(QUrl a, QUrl b)
{
    a.setFragment(QString());
    b.setFragment(QString());
    return a == b;
}

int PortOf(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && PortOf(a) == PortOf(b);
}

// What the view's objects may still tell the control. The engine answers a request for a
// page's text also while the page is being destroyed, and a view's teardown runs its page's
// teardown, so the link is cut first, by the view's and the control's teardown alike.
struct SiteLink
{
    CSiteViewEvents* pEvents = nullptr;
    // Counts the top-level navigations begun, so that the end of one left since is not told.
    unsigned nNavigation = 0;
};
using SiteLinkPtr = std::shared_ptr<SiteLink>;

class SitePage;

// A page that a link asks to open in a new window: its address is asked about as a link of
// the page that made it, and shown there when it may proceed; the pane has no other windows.
class PopupPage : public QWebEnginePage
{
public:
    PopupPage(QWebEngineProfile* pProfile, SitePage* pOpener) : QWebEnginePage(pProfile), m_pOpener(pOpener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame) override;

private:
    QPointer<SitePage> m_pOpener;
};

class SitePage : public QWebEnginePage
{
public:
    SitePage(QWebEngineProfile* pProfile, SiteLinkPtr link, QObject* pParent)
        : QWebEnginePage(pProfile, pParent), m_link(std::move(link)), m_pForms(new FormChannel(this))
    {
        auto* pChannel = new QWebChannel(this);
        pChannel->registerObject(QStringLiteral("quorvelForms"), m_pForms);
        setWebChannel(pChannel, QWebEngineScript::ApplicationWorld);
    }

    bool AskLink(const QUrl& url) { return Ask(url, nullptr); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame) override
    {
        if (!bMainFrame)
            return true;
        if (!m_link->pEvents)
            return false;
        // The control's own loads were asked about already, and a reload stays on its page. A
        // redirect within the origin of the navigation it continues is the site's business; one
        // that leaves it is asked about as a link to its target is.
        if (type == NavigationTypeTyped || type == NavigationTypeReload) {
            Begin(url);
            return true;
        }
        if (type == NavigationTypeRedirect && SameOrigin(url, m_origin))
            return true;
        FormChannel::Posted posted;
        const bool bForm = type == NavigationTypeFormSubmitted && m_pForms->Take(posted);
        const bool bPost = bForm && posted.bPost && SameTarget(posted.action, url);
        return Ask(url, bPost ? &posted.body : nullptr);
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        auto* pPopup = new PopupPage(profile(), this);
        // A window that never navigates is not kept.
        QTimer::singleShot(30000, pPopup, &QObject::deleteLater);
        return pPopup;
    }

private:
    bool Ask(const QUrl& url, const QByteArray* pPostData)
    {
        if (!m_link->pEvents || !m_link->pEvents->SiteBeforeNavigate(url.toString(), pPostData) || !m_link->pEvents)
            return false;
        Begin(url);
        return true;
    }
    void Begin(const QUrl& url)
    {
        m_origin = url;
        ++m_link->nNavigation;
    }

    SiteLinkPtr m_link;
    FormChannel* m_pForms;
    // Where the top-level navigation under way was let go.
    QUrl m_origin;
};

bool PopupPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame)
{
    if (!bMainFrame)
        return false;
    deleteLater();
    // A form sent into a new window would lose its body on the way, so it is not sent.
    if (type != NavigationTypeFormSubmitted && m_pOpener && m_pOpener->AskLink(url))
        m_pOpener->load(url);
    return false;
}

// The engine's view, whose teardown cuts the link before its page goes.
class SiteWebView : public QWebEngineView
{
public:
    SiteWebView(QWidget* pParent, SiteLinkPtr link) : QWebEngineView(pParent), m_link(std::move(link)) {}
    ~SiteWebView() override { m_link->pEvents = nullptr; }

private:
    SiteLinkPtr m_link;
};

SiteLoadEnd LoadEndOf(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return SiteLoadEnd::Loaded;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return SiteLoadEnd::Stopped;
    default:
        break;
    }
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return SiteLoadEnd::HttpError;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return SiteLoadEnd::Untrusted;
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return SiteLoadEnd::NotFound;
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return SiteLoadEnd::CannotConnect;
    default:
        return SiteLoadEnd::Failed;
    }
}

class SiteView : public CSiteView
{
public:
    SiteView(QWidget* pParent, CSiteViewEvents* pEvents) : m_link(std::make_shared<SiteLink>())
    {
        m_link->pEvents = pEvents;
        m_pView = new SiteWebView(pParent, m_link);
        m_pPage = new SitePage(SiteProfile(), m_link, m_pView);
        m_pView->setPage(m_pPage);
        m_pView->setAcceptDrops(false);
        const SiteLinkPtr link = m_link;
        QObject::connect(m_pPage, &QWebEnginePage::loadStarted, m_pView, [link] {
            if (link->pEvents) {
                ++link->nNavigation;
                link->pEvents->SiteLoadStarted();
            }
        });
        QObject::connect(m_pPage, &QWebEnginePage::loadProgress, m_pView, [link](int nPercent) {
            if (link->pEvents)
                link->pEvents->SiteLoadProgress(nPercent);
        });
        QObject::connect(m_pPage, &QWebEnginePage::loadingChanged, m_pView,
                         [this, link](const QWebEngineLoadingInfo& info) {
                             if (!link->pEvents || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                                 return;
                             link->pEvents->SiteLoadEnded();
                             if (link->pEvents)
                                 TakeText(LoadEndOf(info), info.errorCode());
                         });
        QObject::connect(m_pPage, &QWebEnginePage::linkHovered, m_pView, [link](const QString& url) {
            if (link->pEvents)
                link->pEvents->SiteStatusText(url);
        });
        QObject::connect(m_pPage, &QWebEnginePage::titleChanged, m_pView, [link](const QString& title) {
            if (link->pEvents)
                link->pEvents->SiteTitleChanged(title);
        });
    }
    ~SiteView() override
    {
        m_link->pEvents = nullptr;
        delete m_pView.data();
        // The engine frees its side of the page on its own threads over the next moments; what
        // it freed stays in the heap's free lists, between blocks still held, until trimmed.
        if (QCoreApplication* pApp = QCoreApplication::instance())
            QTimer::singleShot(2000, pApp, [] { malloc_trim(0); });
    }

    QWidget* Widget() override { return m_pView; }
    void Load(const QString& url) override { m_pPage->load(QUrl(url)); }
    void Reload() override { m_pPage->triggerAction(QWebEnginePage::Reload); }
    void Stop() override { m_pPage->triggerAction(QWebEnginePage::Stop); }
    QString Url() const override { return m_pPage->url().toString(); }
    QString Title() const override { return m_pPage->title(); }
    QString Text() const override { return m_text; }
    void ExecScript(const QString& script) override { m_pPage->runJavaScript(script); }

    bool Print(QPrinter* pPrinter) override
    {
        bool bDone = false, bPrinted = false;
        QEventLoop loop;
        const auto connection = QObject::connect(m_pView, &QWebEngineView::printFinished, &loop, [&](bool bSuccess) {
            bDone = true;
            bPrinted = bSuccess;
            loop.quit();
        });
        m_pView->print(pPrinter);
        if (!bDone)
            loop.exec();
        QObject::disconnect(connection);
        return bPrinted;
    }

private:
    // The page's text is read from its renderer, so the load is reported finished once it is here.
    void TakeText(SiteLoadEnd end, int nErrorCode)
    {
        const SiteLinkPtr link = m_link;
        const unsigned nNavigation = link->nNavigation;
        const QString url = m_pPage->url().toString();
        const int nHttpStatus = end == SiteLoadEnd::HttpError ? nErrorCode : 0;
        m_pPage->toPlainText([this, link, nNavigation, url, end, nHttpStatus](const QString& text) {
            // The link is whole only while this view and its page are.
            if (!link->pEvents || link->nNavigation != nNavigation)
                return;
            m_text = text;
            link->pEvents->SiteLoadFinished(url, end, nHttpStatus);
        });
    }

    SiteLinkPtr m_link;
    // Qt deletes it with its parent when the control's window goes first.
    QPointer<QWebEngineView> m_pView;
    SitePage* m_pPage = nullptr;
    QString m_text;
};

} // namespace

extern "C" Q_DECL_EXPORT CSiteView* QuorvelCreateSiteView(QWidget* pParent, CSiteViewEvents* pEvents)
{
    static const bool bReady = [] {
        // The engine's sandbox cannot run as root; a user's program never runs as root.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QtWebEngineCore::initialize();
        return true;
    }();
    static_cast<void>(bReady);
    return new SiteView(pParent, pEvents);
}

#include "SiteViewModule.moc"
