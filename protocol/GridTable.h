#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The text cells of a result table, addressed by column and row from 0, with
// at most one fixed column and one fixed row, and a width per column.
//
// Storage is proportional to the cells that hold text, whatever the declared
// counts. A loaded body's text is held once, shared with whoever loaded it:
// a cell read from it is the offset of its line in the body, four bytes,
// from which its column, row and text are read again when asked for; these
// sit sorted by (row, column). Cells set one by one, and the few a body
// holds in a form of their own, are copies in a buffer of the table's own.
class GridTable {
public:
    static constexpr int DesignColumnWidth = 63;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxRows = 16 * 1024 * 1024;
    // Cell texts are addressed with 31 bits.
    static constexpr qsizetype MaxTextSize = 0x7fffffff;

    GridTable();

    int columnCount() const { return columnCount_; }
    int rowCount() const { return rowCount_; }
    int fixedColumns() const { return fixedColumns_; }
    int fixedRows() const { return fixedRows_; }

    // A count below 1 is taken as 1. A count of 1 or less removes the fixed
    // column (row) for the rest of the table's life. Cells beyond the new
    // counts are dropped. Counts above the maximums throw std::length_error.
    void setColumnCount(int count);
    void setRowCount(int count);

    // The text of a cell; empty for an empty cell or one outside the table.
    QStringView cell(int column, int row) const;
    // Cells outside the table are ignored.
    void setCell(int column, int row, QStringView text);

    // Throw std::out_of_range for a column outside the table.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // Every cell text becomes empty; counts, fixed parts and widths stay.
    void clear();
    // Whether any cell holds text.
    bool hasText() const {
        bool any = false;
        forEachCell([&any](int, int, QStringView) { any = true; });
        return any;
    }

    // Calls f(column, row, text) for every cell with text, row by row and,
    // within a row, column by column.
    template <typename F>
    void forEachCell(F&& f) const {
        forEachCellIn([](int) { return true; }, std::forward<F>(f));
    }

    // The same for the cells of the columns that `wanted(column)` accepts;
    // the texts of the others are not read.
    template <typename Wanted, typename F>
    void forEachCellIn(Wanted&& wanted, F&& f) const {
        if (cells_.empty()) {
            // Only the body's lines: a line whose column is not wanted is
            // left after its first number.
            for (const std::uint32_t offset : lines_) {
                qsizetype at = offset;
                const int column = numberAt(at);
                if (!wanted(column))
                    continue;
                const int row = numberAt(++at);
                if (const QStringView text = textOf(SourceLine{0, at + 1}); !text.isEmpty())
                    f(column, row, text);
            }
            return;
        }
        std::size_t copied = 0;
        for (std::size_t line = 0;; ++line) {
            const bool more = line < lines_.size();
            const SourceLine read = more ? sourceLine(lines_[line]) : SourceLine{~0ull, 0};
            // The copied cells up to this line's place; of two cells of one
            // place, the one set later.
            bool replaced = false;
            for (; copied < cells_.size() && cells_[copied].key <= read.key; ++copied) {
                const Cell& c = cells_[copied];
                if (more && c.key == read.key && c.order < lines_[line])
                    continue;
                replaced = replaced || (more && c.key == read.key);
                if (c.length != 0 && wanted(c.column()))
                    f(c.column(), c.row(), textOf(c));
            }
            if (!more)
                return;
            const int column = int(read.key & 0xffffffffu);
            if (replaced || !wanted(column))
                continue;
            if (const QStringView text = textOf(read); !text.isEmpty())
                f(column, int(read.key >> 32), text);
        }
    }

    // Fills a table from a body without copying cell texts: cells refer to
    // `source`, which the table keeps a shared reference to. The cells are put
    // in order, a later cell replacing an earlier one, when the loader ends.
    class Loader {
    public:
        Loader(GridTable& table, const QString& source, qsizetype expectedCells);
        ~Loader();
        Loader(const Loader&) = delete;
        Loader& operator=(const Loader&) = delete;

        // The cell whose line ("column,row,text", to a CR or the end) begins
        // at `lineOffset` in the source. Cells outside the table are dropped;
        // false for those.
        bool setCellFromSource(int column, int row, qsizetype lineOffset);
        // A cell of the line at `lineOffset` whose text needs a copy.
        bool setCell(int column, int row, qsizetype lineOffset, QStringView text);

    private:
        GridTable& table_;
    };

private:
    // A copied cell; `order` is the offset of its line in the body, or
    // SetLater for one set one by one, so that of two cells of one place
    // the later wins.
    struct Cell {
        std::uint64_t key; // row in the high half, column in the low half
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t order;

        int column() const { return static_cast<int>(key & 0xffffffffu); }
        int row() const { return static_cast<int>(key >> 32); }
    };
    // A line of the body, read again: its cell's key, and where its text
    // begins in the body.
    struct SourceLine {
        std::uint64_t key;
        qsizetype textStart;
    };
    static constexpr std::uint32_t SetLater = 0xffffffffu;

    static std::uint64_t keyOf(int column, int row) {
        return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(column);
    }
    bool contains(int column, int row) const {
        return column >= 0 && row >= 0 && column < columnCount_ && row < rowCount_;
    }
    // The number of a body line at `at`, a sign and digits, leaving `at` at
    // the comma after it. The loader keeps only lines whose two numbers it
    // read, so the comma is there.
    int numberAt(qsizetype& at) const {
        const char16_t* const text = QStringView(source_).utf16();
        const bool negative = text[at] == u'-';
        if (negative || text[at] == u'+')
            ++at;
        std::int64_t value = 0;
        for (; text[at] != u','; ++at)
            value = value * 10 + (text[at] - u'0');
        return int(negative ? -value : value);
    }
    // The first copied cell at `key` or after it.
    template <typename Cells>
    static auto copiedFrom(Cells& cells, std::uint64_t key) {
        return std::lower_bound(cells.begin(), cells.end(), key,
                                [](const Cell& c, std::uint64_t k) { return c.key < k; });
    }
    SourceLine sourceLine(std::uint32_t lineOffset) const;
    QStringView textOf(const SourceLine& line) const;
    QStringView textOf(const Cell& c) const;
    Cell copiedCell(std::uint64_t key, QStringView text, std::uint32_t order);
    void setCopied(const Cell& cell);
    void appendLine(std::uint64_t key, std::uint32_t lineOffset);
    void restoreOrder();
    void dropCellsOutside();
    void detachFromSource();

    int columnCount_ = 2;
    int rowCount_ = 2;
    int fixedColumns_ = 1;
    int fixedRows_ = 1;
    std::vector<int> columnWidths_;
    // The body's cells by the offsets of their lines.
    std::vector<std::uint32_t> lines_;
    std::uint64_t lastLineKey_ = 0;
    bool ordered_ = true;
    // The copied cells, sorted by key; one key at most once.
    std::vector<Cell> cells_;
    QString source_;
    QString owned_;
};
