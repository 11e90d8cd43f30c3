#pragma once

#include <QDateTime>
#include <QString>

class QPdfWriter;
class QPrinter;
class ResultGrid;

// The printout of a search page's grid, a TablePrintout of it: every cell,
// fixed ones included, in the fonts the grid shows (the fixed row and column
// bold), with single black borders, centred between margins of 5 mm, the two
// title lines at the top. The fixed row and the fixed column are printed
// once.
namespace GridPrintout {

// "Drumlane 网址：" and the vendor's web address.
QString TitleLine();

// Prints on `printer`, or into a PDF document. Throws std::runtime_error
// when it cannot.
void Print(const ResultGrid& grid, QPrinter& printer, const QDateTime& printedAt);
void Print(const ResultGrid& grid, QPdfWriter& writer, const QDateTime& printedAt);

// Prints on the default printer, without a dialog. Throws std::runtime_error
// when there is no printer or the job fails.
void PrintOnDefaultPrinter(const ResultGrid& grid);

} // namespace GridPrintout
