// quorvel_statustext TEXT OUT.ppm: TEXT drawn as the main window's message pane draws it (a
// frameless label on the status bar of a main window, in the display's default font and
// colours), written as a PPM picture. The runs on a virtual X screen compare what the
// program's message pane shows with this picture, made on the same display: no text
// recognition is needed to tell one text from another. Exit status 0, 1 when the picture
// could not be written, 2 for wrong usage.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quorvel_statustext TEXT OUT.ppm\n");
        return 2;
    }
    // The same parents as the frame's first pane, so that the label takes their font and palette.
    QMainWindow window;
    auto* pBar = new QStatusBar(&window);
    window.setStatusBar(pBar);
    auto* pStrip = new QWidget(pBar);
    pBar->addWidget(pStrip, 1);
    auto* pLabel = new QLabel(args[1], pStrip);
    pLabel->setFrameShape(QFrame::NoFrame);
    pLabel->setIndent(0);
    pLabel->setContentsMargins(2, 0, 2, 0);
    pLabel->ensurePolished();
    pLabel->resize(pLabel->sizeHint());

    const QImage image = pLabel->grab().toImage().convertToFormat(QImage::Format_RGB888);
    FILE* pFile = std::fopen(args[2].toLocal8Bit().constData(), "wb");
    if (!pFile)
        return 1;
    std::fprintf(pFile, "P6\n%d %d\n255\n", image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::fwrite(image.constScanLine(y), 3, size_t(image.width()), pFile);
    return std::fclose(pFile) == 0 ? 0 : 1;
}
