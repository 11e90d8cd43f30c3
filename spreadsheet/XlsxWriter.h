#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A table as an XLSX workbook of one sheet, written by libxlsxwriter.
namespace Spreadsheet {

struct SheetTable {
    QString name;                     // the sheet's tab
    QStringList titleLines = {};      // above the header, in bold, a blank row after them
    QStringList header;               // the header row, in bold, frozen with what is above
    QList<QStringList> rows;          // the rows below it
    std::vector<bool> numericColumns; // by column: a cell that reads as a number is one
};

// The workbook's bytes. A numeric column's cell that reads as a decimal
// number is written as that number, every other cell as text, so that
// designations such as "6205" stay text. Throws std::runtime_error.
QByteArray XlsxBytes(const SheetTable& table);

} // namespace Spreadsheet
