#include "protocol/GridTable.h"

#include <algorithm>
#include <stdexcept>

GridTable::GridTable()
    : columnWidths_(columnCount_, DesignColumnWidth) {}

void GridTable::setColumnCount(int count) {
    if (count > MaxColumns)
        throw std::length_error("too many columns");
    if (count <= 1)
        fixedColumns_ = 0;
    columnCount_ = std::max(count, 1);
    columnWidths_.resize(columnCount_, DesignColumnWidth);
    dropCellsOutside();
}

void GridTable::setRowCount(int count) {
    if (count > MaxRows)
        throw std::length_error("too many rows");
    if (count <= 1)
        fixedRows_ = 0;
    rowCount_ = std::max(count, 1);
    dropCellsOutside();
}

QStringView GridTable::cell(int column, int row) const {
    if (!contains(column, row))
        return {};
    const std::uint64_t key = keyOf(column, row);
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), key,
                                     [](const Cell& c, std::uint64_t k) { return c.key < k; });
    return it != cells_.end() && it->key == key ? textOf(*it) : QStringView();
}

void GridTable::setCell(int column, int row, QStringView text) {
    if (!contains(column, row))
        return;
    const Cell cell = ownedCell(keyOf(column, row), text);
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), cell.key,
                                     [](const Cell& c, std::uint64_t k) { return c.key < k; });
    if (it != cells_.end() && it->key == cell.key)
        *it = cell;
    else
        cells_.insert(it, cell);
}

int GridTable::columnWidth(int column) const {
    return columnWidths_.at(static_cast<std::size_t>(column));
}

void GridTable::setColumnWidth(int column, int width) {
    columnWidths_.at(static_cast<std::size_t>(column)) = width;
}

void GridTable::clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    ordered_ = true;
    source_.clear();
    owned_.clear();
    owned_.squeeze();
}

QStringView GridTable::textOf(const Cell& c) const {
    const QString& buffer = c.inSource ? source_ : owned_;
    return QStringView(buffer).sliced(c.offset, c.length);
}

GridTable::Cell GridTable::ownedCell(std::uint64_t key, QStringView text) {
    if (owned_.size() + text.size() > MaxTextSize)
        throw std::length_error("cell texts too long");
    Cell cell{key, static_cast<std::uint32_t>(owned_.size()),
              static_cast<std::uint32_t>(text.size()), 0};
    owned_.append(text);
    return cell;
}

void GridTable::append(const Cell& cell) {
    if (!cells_.empty() && cells_.back().key >= cell.key) {
        if (cells_.back().key == cell.key) {
            cells_.back() = cell;
            return;
        }
        ordered_ = false;
    }
    cells_.push_back(cell);
}

void GridTable::restoreOrder() {
    if (ordered_)
        return;
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const Cell& a, const Cell& b) { return a.key < b.key; });
    // Of several cells with one key, the last one set wins.
    auto out = cells_.begin();
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        const auto next = std::next(it);
        if (next == cells_.end() || next->key != it->key)
            *out++ = *it;
    }
    cells_.erase(out, cells_.end());
    ordered_ = true;
}

void GridTable::dropCellsOutside() {
    std::erase_if(cells_, [this](const Cell& c) { return !contains(c.column(), c.row()); });
}

void GridTable::detachFromSource() {
    for (Cell& c : cells_) {
        if (c.inSource)
            c = ownedCell(c.key, textOf(c));
    }
    source_.clear();
}

GridTable::Loader::Loader(GridTable& table, const QString& source, qsizetype expectedCells)
    : table_(table) {
    if (source.size() > MaxTextSize)
        throw std::length_error("body too long");
    table_.detachFromSource();
    table_.source_ = source;
    table_.cells_.reserve(table_.cells_.size() + static_cast<std::size_t>(expectedCells));
}

GridTable::Loader::~Loader() {
    table_.restoreOrder();
}

void GridTable::Loader::setCellFromSource(int column, int row, qsizetype offset, qsizetype length) {
    if (table_.contains(column, row))
        table_.append(Cell{keyOf(column, row), static_cast<std::uint32_t>(offset),
                           static_cast<std::uint32_t>(length), 1});
}

void GridTable::Loader::setCell(int column, int row, QStringView text) {
    if (table_.contains(column, row))
        table_.append(table_.ownedCell(keyOf(column, row), text));
}
