// Another program reading the clipboard, as an editor does when the card is pasted into it:
// prints the types on offer, one a line, and writes the image/png data to the file named by
// its argument.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: clipboard_probe OUT.png\n");
        return 2;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return 1;
    }
    for (const QString& format : data->formats()) {
        std::printf("%s\n", format.toUtf8().constData());
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(data->data(QStringLiteral("image/png"))) >= 0
               ? 0
               : 1;
}
