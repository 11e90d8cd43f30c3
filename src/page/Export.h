#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writing a page's contents to a file the user has chosen. Every file is
// written atomically: it appears whole under its name, or an earlier file of
// that name stays as it was and nothing else is left behind. Failures throw
// std::runtime_error with a message for the user.
namespace Export {

enum class Format { Csv, Pdf, Xlsx };

// A format's file name suffix, "csv", "pdf" or "xlsx", and the file dialog's
// filter for it.
QString Suffix(Format format);
QString NameFilter(Format format);

void WriteFile(const QString& path, const QByteArray& bytes);
// The file as `write` fills the device it is given.
void WriteWith(const QString& path, const std::function<void(QIODevice&)>& write);

// A file name for a page's caption: characters that cannot stand in a file
// name become "-".
QString FileNameFor(const QString& caption, Format format);

} // namespace Export
