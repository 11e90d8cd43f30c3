#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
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
    // Cells that hold text.
    qint64 maxCells = 20'000'000;
    // What a spreadsheet program lets a cell hold.
    qint64 maxCellCharacters = 32'767;
    // The shared strings together, which are kept while the sheet is read.
    qint64 maxSharedCharacters = qint64(64) << 20;
};

// A cell that holds text, and its column from 0.
struct Cell {
    qint64 column = 0;
    QString text;
    bool operator==(const Cell&) const = default;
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

// Reads the first sheet a row at a time: `row` gets each row that holds
// text, in the sheet's order, with its number from 0 and its cells that hold
// text, left to right. A cell is text as it stands, a number in its shortest
// form ("25", "16.25"), a boolean as TRUE or FALSE. What a workbook costs is
// bounded by what is kept, the shared strings and one row, never by what its
// parts inflate to: white space and empty cells cost nothing. Throws
// ReadError, and lets through what `row` throws.
using RowReader = std::function<void(qint64 row, const std::vector<Cell>& cells)>;
void ReadFirstSheet(const QString& path, const ReadLimits& limits, const RowReader& row);
void ReadFirstSheet(const QByteArray& bytes, const ReadLimits& limits, const RowReader& row);

} // namespace Spreadsheet
