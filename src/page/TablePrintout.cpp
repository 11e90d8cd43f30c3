#include "TablePrintout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <numeric>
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
        , footerLine_(QFontMetrics(document.footerFont, &device).height())
        , padding_(mm(0.6))
        , rowHeight_(height(document.rowHeight, document.cellFont, device))
        , headerHeight_(height(document.headerHeight, document.headerFont, device))
        , tableTop_(mm(document.marginMm) + int(document.titleLines.size()) * titleLine_ + mm(2))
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

    // The columns a band prints, the fixed ones first where it holds them.
    std::vector<int> shown(std::size_t table, std::size_t band) const {
        const Table& t = document_.tables[table];
        std::vector<int> columns;
        if (band == 0 || t.repeatFixedColumns) {
            for (int column = 0; column < t.fixedColumns; ++column)
                columns.push_back(column);
        }
        const std::vector<int>& own = columns_[table].bands[band];
        columns.insert(columns.end(), own.begin(), own.end());
        return columns;
    }
    // Where a band's cells begin.
    int x(std::size_t table, const std::vector<int>& shown) const {
        if (!document_.centred)
            return left_;
        int width = 0;
        for (const int column : shown)
            width += columns_[table].widths[std::size_t(column)];
        return left_ + std::max(0, (right_ - left_ - width) / 2);
    }

private:
    int height(double points, const QFont& font, QPaintDevice& device) const {
        return points > 0 ? int(points * dpi_ / 72)
                          : QFontMetrics(font, &device).height() + 2 * padding_;
    }

    Columns columnsOf(const Table& table, QPaintDevice& device) const {
        Columns columns;
        const QFontMetrics cells(document_.cellFont, &device);
        const QFontMetrics header(document_.headerFont, &device);
        qsizetype count = table.header.size();
        for (const QStringList& row : table.rows)
            count = std::max(count, row.size());
        for (qsizetype column = 0; column < count; ++column) {
            const QFontMetrics& font = column < table.fixedColumns ? header : cells;
            int width = header.horizontalAdvance(table.header.value(column));
            for (const QStringList& row : table.rows)
                width = std::max(width, font.horizontalAdvance(row.value(column)));
            const double least = table.minimumWidths.size() > std::size_t(column)
                                     ? table.minimumWidths[std::size_t(column)]
                                     : 0;
            columns.widths.push_back(std::max(width + 2 * padding_ + 1, int(least * dpi_ / 72)));
        }
        const auto fixedWidth = [&columns, &table] {
            const auto fixedEnd =
                columns.widths.begin()
                + std::min<std::ptrdiff_t>(table.fixedColumns, std::ssize(columns.widths));
            return std::accumulate(columns.widths.begin(), fixedEnd, 0);
        };
        // The fixed columns take at most half the paper; any other column at
        // most what they leave.
        const int available = right_ - left_;
        const int fixed = fixedWidth();
        const int fixedLimit = available / 2;
        columns.narrowed.assign(columns.widths.size(), false);
        for (std::size_t column = 0; column < columns.widths.size(); ++column) {
            const bool isFixed = int(column) < table.fixedColumns;
            if (isFixed && fixed <= fixedLimit)
                continue;
            const int limit =
                isFixed ? fixedLimit / table.fixedColumns : available - std::min(fixed, fixedLimit);
            if (columns.widths[column] > limit) {
                columns.widths[column] = limit;
                columns.narrowed[column] = true;
            }
        }
        // The fixed columns as narrowed.
        const int fixedPrinted = fixedWidth();
        std::vector<int> band;
        int used = fixedPrinted;
        for (int column = table.fixedColumns; column < int(columns.widths.size()); ++column) {
            const int width = columns.widths[std::size_t(column)];
            if (!band.empty() && used + width > available) {
                columns.bands.push_back(std::move(band));
                band.clear();
                used = table.repeatFixedColumns ? fixedPrinted : 0;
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
                const bool header = (first || table.headerOnEveryPage) && !table.header.isEmpty();
                const int head = (caption ? headerHeight_ : 0) + (header ? headerHeight_ : 0);
                if (y + head + (rows > row ? rowHeight_ : 0) > tableBottom_
                    && !pages_.back().empty())
                    newPage();
                int end = row;
                for (int bottom = y + head;
                     end < rows && (bottom + rowHeight_ <= tableBottom_ || end == row); ++end)
                    bottom += rowHeight_;
                // Across: each band of columns over this run of rows, a page each.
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

// A row of cells from `x`, the header's and the fixed columns' in the header
// font; a header in the cells' own font is told apart by its shade.
void paintRow(QPainter& painter, const Document& document, const Layout& layout, const Table& table,
              const Columns& columns, const std::vector<int>& shown, const QStringList& texts,
              QPoint at, int height, bool header) {
    int x = at.x();
    for (const int column : shown) {
        const int width = columns.widths[std::size_t(column)];
        const QRect cell(x, at.y(), width, height);
        painter.setFont(header || column < table.fixedColumns ? document.headerFont
                                                              : document.cellFont);
        if (header && document.headerFont.bold() == document.cellFont.bold())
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
        painter.setFont(document.footerFont);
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
            const std::vector<int> shown = layout.shown(block.table, block.band);
            const int x = layout.x(block.table, shown);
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
                paintRow(painter, document, layout, table, columns, shown, table.header, {x, top},
                         layout.headerHeight(), true);
                top += layout.headerHeight();
            }
            for (int row = block.firstRow; row < block.endRow; ++row) {
                paintRow(painter, document, layout, table, columns, shown, table.rows[row],
                         {x, top}, layout.rowHeight(), false);
                top += layout.rowHeight();
            }
        }
    }
    if (!painter.end())
        throw std::runtime_error("打印失败：打印作业未能完成");
}

} // namespace

void Print(const Document& document, QPrinter& printer, const QDateTime& printedAt) {
    printer.setPageOrientation(document.orientation);
    printer.setFullPage(true);
    paint(document, printer, printer.resolution(), printedAt);
}

void Print(const Document& document, QPdfWriter& writer, const QDateTime& printedAt) {
    writer.setPageOrientation(document.orientation);
    writer.setPageMargins(QMarginsF());
    paint(document, writer, writer.resolution(), printedAt);
}

} // namespace TablePrintout
