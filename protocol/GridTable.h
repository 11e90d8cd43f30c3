#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

// The text cells of a result table, addressed by column and row from 0, with
// at most one fixed column and one fixed row, and a width per column.
//
// Storage is proportional to the cells that hold text, whatever the declared
// counts: cells sit in one vector sorted by (row, column), and their texts are
// either views into a loaded body that the table shares, or copies in a buffer
// of its own.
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
        return std::any_of(cells_.begin(), cells_.end(),
                           [](const Cell& c) { return c.length != 0; });
    }

    // Calls f(column, row, text) for every cell with text, row by row and,
    // within a row, column by column.
    template <typename F>
    void forEachCell(F&& f) const {
        for (const Cell& c : cells_) {
            if (c.length != 0)
                f(c.column(), c.row(), textOf(c));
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

        // Cells outside the table are dropped.
        void setCellFromSource(int column, int row, qsizetype offset, qsizetype length);
        void setCell(int column, int row, QStringView text);

    private:
        GridTable& table_;
    };

private:
    struct Cell {
        std::uint64_t key; // row in the high half, column in the low half
        std::uint32_t offset;
        std::uint32_t length : 31;
        std::uint32_t inSource : 1;

        int column() const { return static_cast<int>(key & 0xffffffffu); }
        int row() const { return static_cast<int>(key >> 32); }
    };

    static std::uint64_t keyOf(int column, int row) {
        return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(column);
    }
    bool contains(int column, int row) const {
        return column >= 0 && row >= 0 && column < columnCount_ && row < rowCount_;
    }
    QStringView textOf(const Cell& c) const;
    Cell ownedCell(std::uint64_t key, QStringView text);
    void append(const Cell& cell);
    void restoreOrder();
    void dropCellsOutside();
    void detachFromSource();

    int columnCount_ = 2;
    int rowCount_ = 2;
    int fixedColumns_ = 1;
    int fixedRows_ = 1;
    std::vector<int> columnWidths_;
    std::vector<Cell> cells_;
    bool ordered_ = true;
    QString source_;
    QString owned_;
};
