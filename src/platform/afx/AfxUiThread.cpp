// Calls handed to the user-interface thread, over Qt's queued invocation.
#include "afx/AfxUiThread.h"

#include <QApplication>
#include <QThread>

#include <exception>

// Runs a call on the thread that owns the Qt application object and waits for it to end; on that
// thread, or with no application object, the call runs directly.
bool AfxIsUserInterfaceThread()
{
    QCoreApplication* pApp = QCoreApplication::instance();
    return pApp == nullptr || QThread::currentThread() == pApp->thread();
}

bool AfxShowsWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void AfxRunOnUserInterfaceThread(const std::function<void()>& call)
{
    // A blocking queued call to one's own thread would deadlock.
    if (AfxIsUserInterfaceThread()) {
        call();
        return;
    }
    std::exception_ptr pFailure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                call();
            } catch (...) {
                // Carried back to the caller, since an exception must not pass through Qt's event
                // loop.
                pFailure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (pFailure)
        std::rethrow_exception(pFailure);
}
