// filedrag: files dragged as a file manager drags them, for the runs on a virtual X screen. A
// small window titled "filedrag" names the files given; a press in it and a move start a drag
// of their file: addresses (text/uri-list) that offers copy, move and link. Prints "shown" once
// the window is up, "action NAME" whenever the window under the pointer takes the drag or
// refuses it, and "dropped NAME" when the drag ends. It stays until it is ended, as a file
// manager does: the window that took the drop reads the addresses from it after the drop.
//   filedrag FILE...
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

const char* ActionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "none";
    }
}

void Say(const char* pszWhat, const char* pszName = nullptr)
{
    if (pszName)
        std::printf("%s %s\n", pszWhat, pszName);
    else
        std::printf("%s\n", pszWhat);
    std::fflush(stdout);
}

class FileList : public QLabel
{
public:
    explicit FileList(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        QStringList names;
        for (const QUrl& url : m_urls)
            names << QFileInfo(url.toLocalFile()).fileName();
        setText(names.join(QLatin1Char('\n')));
        setAlignment(Qt::AlignCenter);
        setWindowTitle(QStringLiteral("filedrag"));
    }

protected:
    void showEvent(QShowEvent* pEvent) override
    {
        QLabel::showEvent(pEvent);
        QTimer::singleShot(0, [] { Say("shown"); });
    }
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        if (pEvent->button() == Qt::LeftButton) {
            m_press = pEvent->position().toPoint();
            m_bPressed = true;
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_bPressed = false; }
    void mouseMoveEvent(QMouseEvent* pEvent) override
    {
        if (!m_bPressed ||
            (pEvent->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
            return;
        m_bPressed = false;
        auto* pDrag = new QDrag(this);
        auto* pData = new QMimeData;
        pData->setUrls(m_urls);
        pDrag->setMimeData(pData);
        QObject::connect(pDrag, &QDrag::actionChanged,
                         [](Qt::DropAction action) { Say("action", ActionName(action)); });
        const Qt::DropAction result = pDrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        Say("dropped", ActionName(result));
    }

private:
    QList<QUrl> m_urls;
    QPoint m_press;
    bool m_bPressed = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : app.arguments().mid(1))
        urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (urls.isEmpty()) {
        std::fprintf(stderr, "usage: filedrag FILE...\n");
        return 2;
    }
    FileList list(urls);
    list.resize(240, 120);
    list.show();
    return app.exec();
}
