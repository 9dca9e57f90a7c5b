// The system clipboard's plain Unicode text.
#include "afx/AfxClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QThread>

namespace {

// The explicit length keeps the copy from stopping at a null character inside the text.
QString ToQString(const CString& text)
{
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

} // namespace

BOOL AfxSetClipboardText(const CString& strText)
{
    // The cast gives null without an application and also for a plain QCoreApplication, which has
    // no clipboard.
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!pApp)
        return FALSE;
    QString text = ToQString(strText);
    // The clipboard belongs to the user-interface thread; a worker must not wait for it,
    // since that thread may be waiting for the worker.
    if (QThread::currentThread() != pApp->thread()) {
        // The lambda holds its own copy of the text, as it runs after this function has returned.
        // TRUE means queued: a read before that thread handles the event still finds the old text.
        QMetaObject::invokeMethod(
            pApp, [text]() { QGuiApplication::clipboard()->setText(text); }, Qt::QueuedConnection);
        return TRUE;
    }
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (!pClipboard)
        return FALSE;
    pClipboard->setText(text);
    return TRUE;
}

CString AfxGetClipboardText()
{
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // A read needs its result at once and so can't be queued like a write; a worker gets an empty
    // string, just as for a clipboard without text.
    if (!pApp || QThread::currentThread() != pApp->thread())
        return CString();
    QString text = QGuiApplication::clipboard()->text();
    return CString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
}

std::vector<CString> AfxGetClipboardMimeTypes()
{
    std::vector<CString> types;
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Null without a GUI application or when the clipboard offers no data; the list then stays
    // empty.
    const QMimeData* pData = pApp ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (pData)
        for (const QString& type : pData->formats())
            types.emplace_back(reinterpret_cast<const char16_t*>(type.utf16()), static_cast<int>(type.size()));
    return types;
}

std::string AfxGetClipboardMimeData(const CString& strMimeType)
{
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QMimeData* pData = pApp ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!pData)
        return {};
    // The bytes are passed on undecoded, with their count, so zero bytes survive. A type the
    // clipboard lacks gives an empty string.
    const QByteArray bytes = pData->data(ToQString(strMimeType));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
