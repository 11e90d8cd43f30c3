#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class ResultGrid;
class ResultTableModel;

// Writing a page's contents to a file the user has chosen. Every file is
// written atomically: it appears whole under its name, or an earlier file of
// that name stays as it was and nothing else is left behind. Failures throw
// std::runtime_error with a message for the user.
namespace Export {

enum class Format { Csv, Pdf };

// A result's rows as displayed, the header row first, as a CSV file.
void WriteCsv(const ResultTableModel& result, const QString& path);
// The grid's printout as a PDF document.
void WriteGridPdf(const ResultGrid& grid, const QString& path, const QDateTime& printedAt);
void WriteFile(const QString& path, const QByteArray& bytes);

// A file name for a page's caption: characters that cannot stand in a file
// name become "-".
QString FileNameFor(const QString& caption, Format format);

} // namespace Export
