/*
 * Names and writes export files. Writes go through QSaveFile, which fills a temporary file and
 * puts it under the target name only on commit. Any failed open, short write or failed commit ends
 * in fail, which throws a runtime_error with Qt's error text. The message names the folder when
 * the file could not be opened, and the file itself otherwise.
 */
#include "Export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QSaveFile& file, const QString& path) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString what =
        file.error() == QFileDevice::OpenError
            ? QStringLiteral("无法在“%1”中创建文件").arg(folder)
            : QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path));
    throw std::runtime_error(
        QStringLiteral("导出失败：%1（%2）").arg(what, file.errorString()).toStdString());
}

QSaveFile& opened(QSaveFile& file, const QString& path) {
    if (!file.open(QIODevice::WriteOnly))
        fail(file, path);
    return file;
}

void commit(QSaveFile& file, const QString& path) {
    if (!file.commit())
        fail(file, path);
}

} // namespace

QString Export::Suffix(Format format) {
    switch (format) {
    case Format::Csv:
        return QStringLiteral("csv");
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Xlsx:
        return QStringLiteral("xlsx");
    }
    return {};
}

QString Export::NameFilter(Format format) {
    switch (format) {
    case Format::Csv:
        return QStringLiteral("CSV 文件 (*.csv)");
    case Format::Pdf:
        return QStringLiteral("PDF 文件 (*.pdf)");
    case Format::Xlsx:
        return QStringLiteral("Excel 工作簿 (*.xlsx)");
    }
    return {};
}

void Export::WriteFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // A write that stores fewer bytes than it was given counts as a failure, so a partial file is
    // never committed.
    if (opened(file, path).write(bytes) != bytes.size())
        fail(file, path);
    commit(file, path);
}

void Export::WriteWith(const QString& path, const std::function<void(QIODevice&)>& write) {
    QSaveFile file(path);
    write(opened(file, path));
    commit(file, path);
}

QString Export::FileNameFor(const QString& caption, Format format) {
    QString name = caption.trimmed();
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    }
    // An empty name, or one starting with a dot, gets a prefix: "" becomes "导出.csv" and ".x"
    // becomes "导出.x.csv", while "a/b" becomes "a-b.csv".
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("导出"));
    return name + u'.' + Suffix(format);
}
