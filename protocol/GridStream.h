#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class GridTable;

// A body that breaks the grid stream where a number or a column is needed.
// The message is the one the user sees.
class GridStreamError : public std::runtime_error {
public:
    explicit GridStreamError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The line-oriented text format of a search result: a size line "cols,rows",
// column-width lines "cw col,width", and cell lines "col,row,text", each line
// ended by CR LF.
namespace GridStream {

// Called with each cell with text that a body puts in the table, as it is
// read; a cell that a later line replaces is reported too. The text is valid
// during the call.
using CellRead = std::function<void(int column, int row, QStringView text)>;

// Reads `body` into `table`, which the caller has cleared. Throws
// GridStreamError on a malformed number or column; cells read before the faulty
// line stay in the table.
void Read(const QString& body, GridTable& table, const CellRead& cellRead = {});

// The body that Read turns back into `table`: the size line, a width line for
// every column, then every cell with text, row by row.
QString Write(const GridTable& table);

// A cell's text as its cell line carries it.
QString EncodedCellText(QStringView text);

} // namespace GridStream
