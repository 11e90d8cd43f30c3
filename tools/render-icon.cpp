// Renders the application icon's vector source into the bitmaps the desktop
// needs: render-icon SOURCE.svg OUTPUT-FOLDER NAME writes
// OUTPUT-FOLDER/<size>x<size>/NAME.png for 16, 32, 64 and 128 pixels, with
// alpha, and OUTPUT-FOLDER/NAME.ico holding all four.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: render-icon SOURCE.svg OUTPUT-FOLDER NAME\n");
        return 2;
    }
    QSvgRenderer source(arguments[1]);
    if (!source.isValid())
        return 1;
    const QDir output(arguments[2]);
    for (const int size : {16, 32, 64, 128}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        source.render(&painter);
        painter.end();
        const QString folder = QStringLiteral("%1x%1").arg(size);
        output.mkpath(folder);
        if (!image.save(output.filePath(folder + u'/' + arguments[3] + QStringLiteral(".png"))))
            return 1;
    }
    // The Windows icon resource: the largest bitmap, which the format scales.
    QImage large(
        output.filePath(QStringLiteral("128x128/") + arguments[3] + QStringLiteral(".png")));
    QImageWriter ico(output.filePath(arguments[3] + QStringLiteral(".ico")), "ico");
    ico.write(large);
    return 0;
}
