#pragma once

#include <QProcess>
#include <QString>

// A PDF document's text as pdftotext lays it out, pages apart by form feeds.
inline QString PdfText(const QString& path) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}
