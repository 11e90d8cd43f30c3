#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PDF document's text as pdftotext lays it out, pages apart by form feeds.
inline QString PdfText(const QString& path) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The first page of a PDF document drawn at `dpi`, as pdftoppm draws it.
inline QImage PdfFirstPage(const QString& path, int dpi = 72) {
    const QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-png"), QStringLiteral("-singlefile"), path,
                  dir.filePath(QStringLiteral("page"))});
    render.waitForFinished(30000);
    return QImage(dir.filePath(QStringLiteral("page.png")));
}
