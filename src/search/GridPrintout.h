#pragma once

#include <QDateTime>
#include <QString>

class QPdfWriter;
class QPrinter;
class ResultGrid;

// The printout of a search page's grid: every cell, fixed ones included, in
// the fonts and sizes the grid shows, with single black borders, centred
// between margins of 5 mm, portrait. Every page carries the two title lines
// centred at the top, the print date and time at the bottom left and the page
// number at the bottom right ("n/m", or "n" alone on a single page). The
// fixed row is printed once, at the start of the table. A table wider than
// the page is printed in bands of columns, one after the other, each band
// beginning with the header row and repeating the fixed column, so that
// every printed row can be traced back. A column wider than the printable
// width is narrowed to fit beside the fixed column, its texts cut short with
// an ellipsis, so that every cell stays on the paper.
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
