#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <vector>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

// Tables printed on the printer's paper, portrait, unscaled: title lines centred at the top
// of every page, the print date and time at the bottom left and the page
// number at the bottom right ("n/m", or "n" alone on a single page). Each
// column is as wide as the widest text it prints, in the printout's fonts; a
// column wider than the paper is narrowed to fit, its texts cut short with
// an ellipsis. A table wider than the paper is printed in bands of columns:
// the bands of a run of rows follow one another (across), before the next
// run of rows (down), so a row's continuation is on the very next page.
namespace TablePrintout {

struct Table {
    QString caption = {}; // a line above the table; may be empty
    QStringList header = {};
    QList<QStringList> rows = {};
    // The first columns, in the header's font, which every band repeats, or
    // only the first when `repeatFixedColumns` is off.
    int fixedColumns = 0;
    bool repeatFixedColumns = true;
    // The least width of each column, in points; a column is as wide as its
    // widest text, or this.
    std::vector<double> minimumWidths = {};
    // Whether the header row heads every page the table spans, or only the
    // pages of its first run of rows, so that each header cell prints once.
    bool headerOnEveryPage = true;
};

struct Document {
    QStringList titleLines;
    QFont titleFont;
    QFont headerFont; // the header row and fixed columns
    QFont cellFont;
    QFont footerFont;
    double marginMm = 10;
    // Row heights in points; 0 for the fonts' own with some room.
    double rowHeight = 0;
    double headerHeight = 0;
    bool centred = false; // each table between the margins, else at the left
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<Table> tables; // one after the other
};

// Throws std::runtime_error when it cannot print.
void Print(const Document& document, QPrinter& printer, const QDateTime& printedAt);
void Print(const Document& document, QPdfWriter& writer, const QDateTime& printedAt);

} // namespace TablePrintout
