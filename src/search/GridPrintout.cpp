#include "GridPrintout.h"

#include "ResultGrid.h"
#include "ResultTableModel.h"
#include "config/BuildConfig.h"
#include "page/TablePrintout.h"
#include "protocol/GridTable.h"

#include <QHeaderView>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

namespace {

constexpr double ScreenDpi = 96;

// Tahoma at the height the screen shows (11 pixels, 8.25 points), for print.
QFont printFont(bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(11 * 72 / ScreenDpi);
    font.setBold(bold);
    return font;
}

double points(int screenPixels) {
    return screenPixels * 72 / ScreenDpi;
}

// The grid's cells as the rows display them, the fixed row a header printed
// once and the fixed column printed once, beside the rows it numbers.
TablePrintout::Document documentOf(const ResultGrid& grid) {
    const ResultTableModel& model = *grid.resultModel();
    const GridTable& table = model.table();
    TablePrintout::Document document;
    document.titleLines = {GridPrintout::TitleLine(), QString()};
    document.titleFont = printFont(true);
    document.headerFont = printFont(true);
    document.cellFont = printFont(false);
    document.footerFont = printFont(false);
    document.marginMm = 5;
    document.rowHeight = points(grid.verticalHeader()->defaultSectionSize());
    document.headerHeight = points(grid.horizontalHeader()->height());
    document.centred = true;

    TablePrintout::Table printed;
    printed.fixedColumns = table.fixedColumns();
    printed.repeatFixedColumns = false;
    printed.headerOnEveryPage = false;
    QList<QStringList> rows = model.rowsTexts();
    if (table.fixedRows() > 0 && !rows.isEmpty())
        printed.header = rows.takeFirst();
    printed.rows = std::move(rows);
    // A column without any text keeps the width the grid shows it at.
    for (int column = 0; column < table.columnCount(); ++column) {
        bool empty = printed.header.value(column).isEmpty();
        for (qsizetype row = 0; empty && row < printed.rows.size(); ++row)
            empty = printed.rows[row].value(column).isEmpty();
        const int screen = column < table.fixedColumns()
                               ? grid.verticalHeader()->width()
                               : grid.columnWidth(column - table.fixedColumns());
        printed.minimumWidths.push_back(empty ? points(screen) : 0);
    }
    document.tables.push_back(std::move(printed));
    return document;
}

} // namespace

QString GridPrintout::TitleLine() {
    return QStringLiteral("Drumlane 网址\uff1a") + QStringLiteral(VESZTA_VENDOR_URL);
}

void GridPrintout::Print(const ResultGrid& grid, QPrinter& printer, const QDateTime& printedAt) {
    printer.setDocName(QString());
    TablePrintout::Print(documentOf(grid), printer, printedAt);
}

void GridPrintout::Print(const ResultGrid& grid, QPdfWriter& writer, const QDateTime& printedAt) {
    TablePrintout::Print(documentOf(grid), writer, printedAt);
}

void GridPrintout::PrintOnDefaultPrinter(const ResultGrid& grid) {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        throw std::runtime_error("没有可用的打印机");
    QPrinter job(printer, QPrinter::HighResolution);
    Print(grid, job, QDateTime::currentDateTime());
}
