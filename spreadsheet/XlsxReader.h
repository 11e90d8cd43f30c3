#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// The first sheet of an XLSX workbook, read from its zip with QXmlStreamReader
// within limits, so that a damaged or hostile file is a clear error and
// never memory or time without bound.
namespace Spreadsheet {

struct ReadLimits {
    qint64 maxFileBytes = qint64(64) << 20;
    // What any one part of the workbook inflates to.
    qint64 maxPartBytes = qint64(512) << 20;
    qint64 maxEntries = 10'000;
    qint64 maxRows = 1'048'576;
    qint64 maxColumns = 16'384;
    qint64 maxCells = 20'000'000;
};

// Why a workbook cannot be read, in English for the service's log and in
// Chinese for the client's user.
class ReadError : public std::runtime_error {
public:
    ReadError(const QString& english, const QString& chinese);
    QString chineseMessage() const { return chinese_; }

private:
    QString chinese_;
};

// The rows of the first sheet from its first row, each cell as text: a
// string as it stands, a number in its shortest form ("25", "16.25"), a
// boolean as TRUE or FALSE. A row or cell the sheet skips is empty; a row
// ends at its last cell. Throws ReadError.
std::vector<QStringList> ReadFirstSheet(const QString& path, const ReadLimits& limits = {});
std::vector<QStringList> ReadFirstSheet(const QByteArray& bytes, const ReadLimits& limits = {});

} // namespace Spreadsheet
