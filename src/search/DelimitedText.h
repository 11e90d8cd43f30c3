#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Tables as delimited text, the way spreadsheet programs read it: one line
// per row ending in CR LF, cells apart by the separator, and a cell that
// holds the separator, a quotation mark or a line break put in quotation
// marks with its own quotation marks doubled.
namespace DelimitedText {

QString Line(const QStringList& cells, QChar separator);

// A CSV file: the rows in UTF-8 after a byte-order mark, by which spreadsheet
// programs know the encoding and show Chinese text as such.
QByteArray Csv(const QList<QStringList>& rows);

} // namespace DelimitedText
