#include "TablePrintout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

namespace TablePrintout {

namespace {

// A table's columns as printed: widths in device pixels, which were
// narrowed, and the bands of the columns after the fixed ones.
struct Columns {
    std::vector<int> widths;
    std::vector<bool> narrowed;
    std::vector<std::vector<int>> bands;
};

// A part of a table on a page: a band of its columns over a run of its rows.
struct Block {
    std::size_t table;
    std::size_t band;
    int firstRow;
    int endRow;
    bool caption;
    bool header;
    int y;
};

class Layout {
public:
    Layout(const Document& document, QPaintDevice& device, QRect paper, int dpi)
        : document_(document)
        , dpi_(dpi)
        , left_(mm(document.marginMm))
        , right_(paper.width() - mm(document.marginMm))
        , titleLine_(QFontMetrics(document.titleFont, &device).height())
        , footerLine_(QFontMetrics(document.cellFont, &device).height())
        , padding_(mm(0.8))
        , rowHeight_(QFontMetrics(document.cellFont, &device).height() + 2 * padding_)
        , headerHeight_(QFontMetrics(document.headerFont, &device).height() + 2 * padding_)
        , tableTop_(mm(document.marginMm) + int(document.titleLines.size()) * titleLine_ + mm(3))
        , footerTop_(paper.height() - mm(document.marginMm) - footerLine_)
        , tableBottom_(footerTop_ - mm(2)) {
        for (const Table& table : document.tables)
            columns_.push_back(columnsOf(table, device));
        paginate();
    }

    int mm(double millimetres) const { return int(millimetres * dpi_ / 25.4); }
    int left() const { return left_; }
    int right() const { return right_; }
    int titleLine() const { return titleLine_; }
    int footerTop() const { return footerTop_; }
    int footerLine() const { return footerLine_; }
    int padding() const { return padding_; }
    int rowHeight() const { return rowHeight_; }
    int headerHeight() const { return headerHeight_; }
    const Columns& columns(std::size_t table) const { return columns_[table]; }
    const std::vector<std::vector<Block>>& pages() const { return pages_; }

private:
    Columns columnsOf(const Table& table, QPaintDevice& device) const {
        Columns columns;
        const QFontMetrics cells(document_.cellFont, &device);
        const QFontMetrics header(document_.headerFont, &device);
        for (qsizetype column = 0; column < table.header.size(); ++column) {
            int width = header.horizontalAdvance(table.header[column]);
            for (const QStringList& row : table.rows)
                width = std::max(width, cells.horizontalAdvance(row.value(column)));
            columns.widths.push_back(width + 2 * padding_ + 1);
        }
        // A fixed part takes at most half the paper; any other column at
        // most what the fixed part leaves.
        const int available = right_ - left_;
        int fixed = 0;
        for (int column = 0; column < table.fixedColumns && column < int(columns.widths.size());
             ++column)
            fixed += columns.widths[std::size_t(column)];
        const int fixedLimit = available / 2;
        columns.narrowed.assign(columns.widths.size(), false);
        for (std::size_t column = 0; column < columns.widths.size(); ++column) {
            const bool isFixed = int(column) < table.fixedColumns;
            const int limit = isFixed ? fixedLimit / std::max(1, table.fixedColumns)
                                      : available - std::min(fixed, fixedLimit);
            if (columns.widths[column] > limit && (!isFixed || fixed > fixedLimit)) {
                columns.widths[column] = limit;
                columns.narrowed[column] = true;
            }
        }
        fixed = 0;
        for (int column = 0; column < table.fixedColumns && column < int(columns.widths.size());
             ++column)
            fixed += columns.widths[std::size_t(column)];
        std::vector<int> band;
        int used = fixed;
        for (int column = table.fixedColumns; column < int(columns.widths.size()); ++column) {
            const int width = columns.widths[std::size_t(column)];
            if (!band.empty() && used + width > available) {
                columns.bands.push_back(std::move(band));
                band.clear();
                used = fixed;
            }
            band.push_back(column);
            used += width;
        }
        if (!band.empty() || columns.bands.empty())
            columns.bands.push_back(std::move(band));
        return columns;
    }

    void paginate() {
        pages_.emplace_back();
        int y = tableTop_;
        const auto newPage = [&] {
            pages_.emplace_back();
            y = tableTop_;
        };
        for (std::size_t t = 0; t < document_.tables.size(); ++t) {
            const Table& table = document_.tables[t];
            const std::size_t bands = columns_[t].bands.size();
            if (bands > 1 && !pages_.back().empty())
                newPage();
            const int rows = int(table.rows.size());
            int row = 0;
            bool first = true;
            while (first || row < rows) {
                const bool caption = first && !table.caption.isEmpty();
                const bool header = first || table.headerOnEveryPage;
                const int head = (caption ? headerHeight_ : 0) + (header ? headerHeight_ : 0);
                if (y + head + (rows > row ? rowHeight_ : 0) > tableBottom_
                    && !pages_.back().empty())
                    newPage();
                int end = row;
                for (int bottom = y + head;
                     end < rows && (bottom + rowHeight_ <= tableBottom_ || end == row); ++end)
                    bottom += rowHeight_;
                for (std::size_t band = 0; band < bands; ++band) {
                    if (band > 0)
                        newPage();
                    pages_.back().push_back({t, band, row, end, caption, header, y});
                }
                y += head + (end - row) * rowHeight_;
                row = end;
                first = false;
                if (row < rows || bands > 1)
                    newPage();
            }
            y += mm(4);
        }
        if (pages_.size() > 1 && pages_.back().empty())
            pages_.pop_back();
    }

    const Document& document_;
    const int dpi_;
    const int left_;
    const int right_;
    const int titleLine_;
    const int footerLine_;
    const int padding_;
    const int rowHeight_;
    const int headerHeight_;
    const int tableTop_;
    const int footerTop_;
    const int tableBottom_;
    std::vector<Columns> columns_;
    std::vector<std::vector<Block>> pages_;
};

void paintRow(QPainter& painter, const Layout& layout, const Columns& columns,
              const std::vector<int>& shown, const QStringList& texts, int y, int height,
              bool header) {
    int x = layout.left();
    for (const int column : shown) {
        const int width = columns.widths[std::size_t(column)];
        const QRect cell(x, y, width, height);
        if (header)
            painter.fillRect(cell, QColor(0xe8, 0xe8, 0xe8));
        painter.drawRect(cell);
        const QRect textRect = cell.adjusted(layout.padding(), 0, -layout.padding(), 0);
        QString text = texts.value(column);
        if (columns.narrowed[std::size_t(column)])
            text = painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        x += width;
    }
}

void paint(const Document& document, QPagedPaintDevice& device, int dpi,
           const QDateTime& printedAt) {
    const QRect paper = device.pageLayout().fullRectPixels(dpi);
    const Layout layout(document, device, paper, dpi);
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("打印失败：无法开始打印作业");
    const QPen border(Qt::black, std::max(1, layout.mm(0.2)));
    const auto& pages = layout.pages();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (index > 0 && !device.newPage())
            throw std::runtime_error("打印失败：无法开始新的一页");
        painter.setPen(Qt::black);
        painter.setFont(document.titleFont);
        int y = layout.mm(document.marginMm);
        for (const QString& line : document.titleLines) {
            painter.drawText(
                QRect(layout.left(), y, layout.right() - layout.left(), layout.titleLine()),
                Qt::AlignHCenter | Qt::AlignVCenter, line);
            y += layout.titleLine();
        }
        painter.setFont(document.cellFont);
        const QRect footer(layout.left(), layout.footerTop(), layout.right() - layout.left(),
                           layout.footerLine());
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                         printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         pages.size() > 1 ? QStringLiteral("%1/%2").arg(index + 1).arg(pages.size())
                                          : QString::number(index + 1));

        for (const Block& block : pages[index]) {
            const Table& table = document.tables[block.table];
            const Columns& columns = layout.columns(block.table);
            std::vector<int> shown;
            for (int column = 0; column < table.fixedColumns; ++column)
                shown.push_back(column);
            const std::vector<int>& band = columns.bands[block.band];
            shown.insert(shown.end(), band.begin(), band.end());
            int top = block.y;
            if (block.caption) {
                painter.setPen(Qt::black);
                painter.setFont(document.headerFont);
                painter.drawText(QRect(layout.left(), top, layout.right() - layout.left(),
                                       layout.headerHeight()),
                                 Qt::AlignLeft | Qt::AlignVCenter, table.caption);
                top += layout.headerHeight();
            }
            painter.setPen(border);
            if (block.header) {
                painter.setFont(document.headerFont);
                paintRow(painter, layout, columns, shown, table.header, top, layout.headerHeight(),
                         true);
                top += layout.headerHeight();
            }
            painter.setFont(document.cellFont);
            for (int row = block.firstRow; row < block.endRow; ++row) {
                paintRow(painter, layout, columns, shown, table.rows[row], top, layout.rowHeight(),
                         false);
                top += layout.rowHeight();
            }
        }
    }
    if (!painter.end())
        throw std::runtime_error("打印失败：打印作业未能完成");
}

} // namespace

void Print(const Document& document, QPrinter& printer, const QDateTime& printedAt) {
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    paint(document, printer, printer.resolution(), printedAt);
}

void Print(const Document& document, QPdfWriter& writer, const QDateTime& printedAt) {
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    paint(document, writer, writer.resolution(), printedAt);
}

} // namespace TablePrintout
