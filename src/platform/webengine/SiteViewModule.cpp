// The web engine module: web pages in a Qt WebEngine view whose every top-level navigation is
// asked about first, a form sent by POST with its body.
#include "browser/SiteViewPrivate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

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
    SitePage(QWebEngineProfile* pProfile, CSiteViewEvents* pEvents, QObject* pParent)
        : QWebEnginePage(pProfile, pParent), m_pEvents(pEvents), m_pForms(new FormChannel(this))
    {
        auto* pChannel = new QWebChannel(this);
        pChannel->registerObject(QStringLiteral("quorvelForms"), m_pForms);
        setWebChannel(pChannel, QWebEngineScript::ApplicationWorld);
    }

    bool AskLink(const QUrl& url) { return m_pEvents->SiteBeforeNavigate(url.toString(), nullptr); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame) override
    {
        // The control's own loads were asked about already; the engine's redirects and reloads
        // are the page's own business, as they are to any browser's host.
        if (!bMainFrame || type == NavigationTypeTyped || type == NavigationTypeRedirect ||
            type == NavigationTypeReload)
            return true;
        FormChannel::Posted posted;
        const bool bForm = type == NavigationTypeFormSubmitted && m_pForms->Take(posted);
        const bool bPost = bForm && posted.bPost && SameTarget(posted.action, url);
        return m_pEvents->SiteBeforeNavigate(url.toString(), bPost ? &posted.body : nullptr);
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        auto* pPopup = new PopupPage(profile(), this);
        // A window that never navigates is not kept.
        QTimer::singleShot(30000, pPopup, &QObject::deleteLater);
        return pPopup;
    }

private:
    CSiteViewEvents* m_pEvents;
    FormChannel* m_pForms;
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

class SiteView : public CSiteView
{
public:
    SiteView(QWidget* pParent, CSiteViewEvents* pEvents) : m_pEvents(pEvents)
    {
        m_pView = new QWebEngineView(pParent);
        m_pPage = new SitePage(SiteProfile(), pEvents, m_pView);
        m_pView->setPage(m_pPage);
        m_pView->setAcceptDrops(false);
        QObject::connect(m_pPage, &QWebEnginePage::loadStarted, m_pView, [this] { m_pEvents->SiteLoadStarted(); });
        QObject::connect(m_pPage, &QWebEnginePage::loadProgress, m_pView,
                         [this](int nPercent) { m_pEvents->SiteLoadProgress(nPercent); });
        QObject::connect(m_pPage, &QWebEnginePage::loadFinished, m_pView, [this](bool) { TakeText(); });
        QObject::connect(m_pPage, &QWebEnginePage::linkHovered, m_pView,
                         [this](const QString& url) { m_pEvents->SiteStatusText(url); });
        QObject::connect(m_pPage, &QWebEnginePage::titleChanged, m_pView,
                         [this](const QString& title) { m_pEvents->SiteTitleChanged(title); });
    }
    ~SiteView() override { delete m_pView.data(); }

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
    void TakeText()
    {
        const QPointer<QWebEngineView> pAlive = m_pView;
        const QString url = m_pPage->url().toString();
        m_pPage->toPlainText([this, pAlive, url](const QString& text) {
            if (!pAlive)
                return;
            m_text = text;
            m_pEvents->SiteLoadFinished(url);
        });
    }

    CSiteViewEvents* m_pEvents;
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
