#pragma once
// The web engine's view of web pages, which the browser control shows in place of its written
// page when it goes to a web address. It lives in a module of its own, libquorvel_webengine.so,
// opened the first time a web page is shown, so that a start and the many windows that never
// show one load no web engine.

#include <QByteArray>
#include <QString>

class QPrinter;
class QWidget;

// How a load of the top-level page ended.
enum class SiteLoadEnd
{
    Loaded,
    // Stopped, or left for another navigation.
    Stopped,
    // The server answered with an error status (400 and above).
    HttpError,
    // The server's certificate is not trusted.
    Untrusted,
    // The server's name is not known.
    NotFound,
    CannotConnect,
    // Any other failure of the network.
    Failed,
};

// What the view tells the control, on the user-interface thread; nothing once the view or
// the control has begun to go.
class CSiteViewEvents
{
public:
    virtual ~CSiteViewEvents() = default;
    // A navigation of the top-level page, before it happens: false cancels it. pPostData is
    // the body of a form sent by POST, encoded as the form encodes it, and null otherwise.
    virtual bool SiteBeforeNavigate(const QString& url, const QByteArray* pPostData) = 0;
    virtual void SiteLoadStarted() = 0;
    virtual void SiteLoadProgress(int nPercent) = 0;
    // The engine has ended the load of the top-level page, however it ended; SiteLoadFinished
    // follows once the page's text is read, unless another navigation has begun meanwhile.
    virtual void SiteLoadEnded() = 0;
    // nHttpStatus is the server's status for an HttpError, 0 otherwise.
    virtual void SiteLoadFinished(const QString& url, SiteLoadEnd end, int nHttpStatus) = 0;
    virtual void SiteStatusText(const QString& text) = 0;
    virtual void SiteTitleChanged(const QString& title) = 0;
};

class CSiteView
{
public:
    virtual ~CSiteView() = default;
    virtual QWidget* Widget() = 0;
    // Goes to the address without asking the events again: the control has asked.
    virtual void Load(const QString& url) = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    virtual QString Url() const = 0;
    virtual QString Title() const = 0;
    // What the last page that finished loading shows, as plain text.
    virtual QString Text() const = 0;
    // Runs a script in the page, as the page's own scripts run.
    virtual void ExecScript(const QString& script) = 0;
    // Prints the page through the engine and returns once it is printed; false when it failed.
    virtual bool Print(QPrinter* pPrinter) = 0;
};

// The module's one exported function, by this name: a new view as a child of pParent.
inline constexpr const char* kSiteViewModuleEntry = "QuorvelCreateSiteView";
using SiteViewFactory = CSiteView* (*)(QWidget* pParent, CSiteViewEvents* pEvents);
extern "C" CSiteView* QuorvelCreateSiteView(QWidget* pParent, CSiteViewEvents* pEvents);
