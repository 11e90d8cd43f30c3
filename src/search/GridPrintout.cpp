#include "GridPrintout.h"

#include "BuildConfig.h"
#include "ResultGrid.h"
#include "ResultTableModel.h"
#include "protocol/GridTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>
#include <vector>

namespace {

constexpr double MarginMm = 5;
constexpr double ScreenDpi = 96;

// Tahoma at the height the screen shows (11 pixels, 8.25 points), for print.
QFont printFont(bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(11 * 72 / ScreenDpi);
    font.setBold(bold);
    return font;
}

struct Page {
    int band;     // index into bands
    int firstRow; // grid row
    int endRow;   // one past the last grid row
    bool header;  // the fixed row starts this page
};

class Layout {
public:
    Layout(const ResultGrid& grid, int dpi)
        : model_(*grid.resultModel())
        , scale_(dpi / ScreenDpi)
        , dpi_(dpi) {
        for (int column = 0; column < table().columnCount(); ++column) {
            const int screen = column < table().fixedColumns()
                                   ? grid.verticalHeader()->width()
                                   : grid.columnWidth(column - table().fixedColumns());
            widths_.push_back(int(screen * scale_));
        }
        rowHeight_ = int(grid.verticalHeader()->defaultSectionSize() * scale_);
        headerHeight_ = int(grid.horizontalHeader()->height() * scale_);
    }

    int mm(double millimetres) const { return int(millimetres * dpi_ / 25.4); }
    double scale() const { return scale_; }
    const GridTable& table() const { return model_.table(); }
    QString text(int column, int row) const { return model_.cellText(column, row); }
    int width(int column) const { return widths_[std::size_t(column)]; }
    bool narrowed(int column) const { return narrowed_[std::size_t(column)]; }

    // Keeps every column within `available`: the fixed column takes at most
    // half of it, any other column at most what the fixed column leaves.
    void fitTo(int available) {
        narrowed_.assign(widths_.size(), false);
        const bool hasFixed = table().fixedColumns() > 0 && !widths_.empty();
        const int fixed = hasFixed ? std::min(widths_[0], available / 2) : 0;
        for (std::size_t column = 0; column < widths_.size(); ++column) {
            const int limit = hasFixed && column == 0 ? fixed : available - fixed;
            if (widths_[column] > limit) {
                widths_[column] = limit;
                narrowed_[column] = true;
            }
        }
    }
    int rowHeight(int row) const { return row < table().fixedRows() ? headerHeight_ : rowHeight_; }

    // Columns after the fixed one, in bands that fit `available` beside it.
    std::vector<std::vector<int>> bands(int available) const {
        std::vector<std::vector<int>> result;
        const int fixed = table().fixedColumns() ? width(0) : 0;
        std::vector<int> band;
        int used = fixed;
        for (int column = table().fixedColumns(); column < table().columnCount(); ++column) {
            if (!band.empty() && used + width(column) > available) {
                result.push_back(std::move(band));
                band.clear();
                used = fixed;
            }
            band.push_back(column);
            used += width(column);
        }
        if (!band.empty() || result.empty())
            result.push_back(std::move(band));
        return result;
    }

private:
    const ResultTableModel& model_;
    double scale_;
    int dpi_;
    std::vector<int> widths_;
    std::vector<bool> narrowed_;
    int rowHeight_ = 0;
    int headerHeight_ = 0;
};

} // namespace

QString GridPrintout::TitleLine() {
    return QStringLiteral("Drumlane 网址\uff1a") + QStringLiteral(VESZTA_VENDOR_URL);
}

namespace {

void paint(const ResultGrid& grid, QPagedPaintDevice& device, int dpi, const QDateTime& printedAt) {
    Layout layout(grid, dpi);
    const GridTable& table = layout.table();

    const QRect paper = device.pageLayout().fullRectPixels(dpi);
    const int left = layout.mm(MarginMm);
    const int right = paper.width() - layout.mm(MarginMm);
    layout.fitTo(right - left);
    const QFont titleFont = printFont(true);
    const QFont footerFont = printFont(false);
    const QFont cellFont = printFont(false);
    const QFont fixedFont = printFont(true);
    const int titleLine = QFontMetrics(titleFont, &device).height();
    const int footerLine = QFontMetrics(footerFont, &device).height();
    const int tableTop = layout.mm(MarginMm) + 2 * titleLine + layout.mm(2);
    const int footerTop = paper.height() - layout.mm(MarginMm) - footerLine;
    const int tableBottom = footerTop - layout.mm(2);

    // Pages: each band of columns runs through all rows.
    const std::vector<std::vector<int>> bands = layout.bands(right - left);
    std::vector<Page> pages;
    for (int band = 0; band < int(bands.size()); ++band) {
        int row = 0;
        bool first = true;
        while (row < table.rowCount() || first) {
            Page page{band, row, row, first && table.fixedRows() > 0};
            int y = tableTop;
            if (page.header) {
                y += layout.rowHeight(0);
                page.firstRow = page.endRow = row = table.fixedRows();
            }
            while (row < table.rowCount()
                   && (y + layout.rowHeight(row) <= tableBottom || page.endRow == page.firstRow)) {
                y += layout.rowHeight(row);
                page.endRow = ++row;
            }
            pages.push_back(page);
            first = false;
        }
    }

    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("打印失败：无法开始打印作业");
    const QPen border(Qt::black, std::max(1.0, layout.scale() * 0.75));
    const int textOffset = int(ResultGrid::TextOffset * layout.scale());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (index > 0 && !device.newPage())
            throw std::runtime_error("打印失败：无法开始新的一页");
        const Page& page = pages[index];

        painter.setPen(Qt::black);
        painter.setFont(titleFont);
        painter.drawText(QRect(left, layout.mm(MarginMm), right - left, titleLine),
                         Qt::AlignHCenter | Qt::AlignVCenter, GridPrintout::TitleLine());
        painter.setFont(footerFont);
        const QRect footer(left, footerTop, right - left, footerLine);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                         printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        const QString number = pages.size() > 1
                                   ? QStringLiteral("%1/%2").arg(index + 1).arg(pages.size())
                                   : QString::number(index + 1);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, number);

        std::vector<int> columns;
        for (int column = 0; column < table.fixedColumns(); ++column)
            columns.push_back(column);
        columns.insert(columns.end(), bands[std::size_t(page.band)].begin(),
                       bands[std::size_t(page.band)].end());
        int tableWidth = 0;
        for (const int column : columns)
            tableWidth += layout.width(column);
        const int x0 = left + std::max(0, (right - left - tableWidth) / 2);

        std::vector<int> rows;
        if (page.header)
            rows.push_back(0);
        for (int row = page.firstRow; row < page.endRow; ++row)
            rows.push_back(row);
        int y = tableTop;
        painter.setPen(border);
        for (const int row : rows) {
            int x = x0;
            for (const int column : columns) {
                const QRect cell(x, y, layout.width(column), layout.rowHeight(row));
                const bool fixed = row < table.fixedRows() || column < table.fixedColumns();
                painter.setFont(fixed ? fixedFont : cellFont);
                painter.drawRect(cell);
                painter.save();
                painter.setClipRect(cell);
                const QRect textRect = cell.adjusted(textOffset, 0, 0, 0);
                QString text = layout.text(column, row);
                if (layout.narrowed(column))
                    text = painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
                painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 text);
                painter.restore();
                x += layout.width(column);
            }
            y += layout.rowHeight(row);
        }
    }
    if (!painter.end())
        throw std::runtime_error("打印失败：打印作业未能完成");
}

} // namespace

void GridPrintout::Print(const ResultGrid& grid, QPrinter& printer, const QDateTime& printedAt) {
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(QString());
    paint(grid, printer, printer.resolution(), printedAt);
}

void GridPrintout::Print(const ResultGrid& grid, QPdfWriter& writer, const QDateTime& printedAt) {
    writer.setPageOrientation(QPageLayout::Portrait);
    // No margins of the device's own: the printout keeps its 5 mm.
    writer.setPageMargins(QMarginsF());
    paint(grid, writer, writer.resolution(), printedAt);
}

void GridPrintout::PrintOnDefaultPrinter(const ResultGrid& grid) {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        throw std::runtime_error("没有可用的打印机");
    QPrinter job(printer, QPrinter::HighResolution);
    Print(grid, job, QDateTime::currentDateTime());
}
