// Opening web addresses in the user's browser.
#include "afx/AfxBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace {

// Atomic, so an opener can be swapped on one thread while another is inside AfxOpenUrl.
std::atomic<AFX_URL_OPENER> g_pOpener{nullptr};

// A text without a scheme, such as "readme.txt", parses with an empty one and is refused.
bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

} // namespace

BOOL AfxOpenUrl(LPCTSTR lpszUrl)
{
    if (!lpszUrl || !*lpszUrl)
        return FALSE;
    const QUrl url(QString::fromUtf16(lpszUrl), QUrl::TolerantMode);
    if (!IsWebAddress(url))
        return FALSE;
    // Runs on the caller's own thread and before the application check, so a replaced opener needs
    // no QCoreApplication.
    if (AFX_URL_OPENER pOpener = g_pOpener.load())
        return pOpener(lpszUrl);

    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp)
        return FALSE;
    // Off the application's thread the call is queued with its own copy of the address; TRUE then
    // means queued, not opened.
    if (QThread::currentThread() != pApp->thread()) {
        QMetaObject::invokeMethod(
            pApp, [url]() { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
        return TRUE;
    }
    return QDesktopServices::openUrl(url) ? TRUE : FALSE;
}

AFX_URL_OPENER AfxSetUrlOpener(AFX_URL_OPENER pfnOpener)
{
    return g_pOpener.exchange(pfnOpener);
}
