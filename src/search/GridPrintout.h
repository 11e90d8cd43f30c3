#pragma once

#include <QDateTime>
#include <QString>

class QPdfWriter;
class QPrinter;
class ResultGrid;

// The printout of a search page's grid: every cell, fixed ones included, in
// the fonts the grid shows (the fixed row and column bold), with single
// black borders, centred between margins of 5 mm, portrait, unscaled. Every
// page carries the two title lines centred at the top, the print date and
// time at the bottom left and the page number at the bottom right ("n/m",
// or "n" alone on a single page). Each column is as wide as the widest text
// it prints, in those fonts; a column wider than the printable width is
// narrowed, its texts cut short with an ellipsis. The fixed row and the
// fixed column are printed once. A table still wider than the paper is
// printed in bands of columns, the bands of a run of rows one after the
// other before the next run, so that a row's continuation is on the very
// next page.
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
