#include "protocol/GridTable.h"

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

GridTable::SourceLine GridTable::sourceLine(std::uint32_t lineOffset) const {
    qsizetype at = lineOffset;
    const int column = numberAt(at);
    const int row = numberAt(++at);
    return {keyOf(column, row), at + 1};
}

QStringView GridTable::textOf(const SourceLine& line) const {
    // Cell texts are short: a plain loop finds their end sooner than a search.
    const QStringView source(source_);
    const char16_t* const begin = source.utf16() + line.textStart;
    const char16_t* const end = source.utf16() + source.size();
    const char16_t* at = begin;
    while (at < end && *at != u'\r')
        ++at;
    return QStringView(begin, at);
}

QStringView GridTable::cell(int column, int row) const {
    if (!contains(column, row))
        return {};
    const std::uint64_t key = keyOf(column, row);
    const auto copied = copiedFrom(cells_, key);
    const bool hasCopy = copied != cells_.end() && copied->key == key;
    const auto line = std::lower_bound(
        lines_.begin(), lines_.end(), key,
        [this](std::uint32_t offset, std::uint64_t k) { return sourceLine(offset).key < k; });
    if (line != lines_.end() && (!hasCopy || copied->order < *line)) {
        const SourceLine read = sourceLine(*line);
        if (read.key == key)
            return textOf(read);
    }
    return hasCopy ? textOf(*copied) : QStringView();
}

void GridTable::setCell(int column, int row, QStringView text) {
    if (contains(column, row))
        setCopied(copiedCell(keyOf(column, row), text, SetLater));
}

int GridTable::columnWidth(int column) const {
    return columnWidths_.at(static_cast<std::size_t>(column));
}

void GridTable::setColumnWidth(int column, int width) {
    columnWidths_.at(static_cast<std::size_t>(column)) = width;
}

void GridTable::clear() {
    lines_.clear();
    lines_.shrink_to_fit();
    cells_.clear();
    cells_.shrink_to_fit();
    ordered_ = true;
    source_.clear();
    owned_.clear();
    owned_.squeeze();
}

QStringView GridTable::textOf(const Cell& c) const {
    return QStringView(owned_).sliced(c.offset, c.length);
}

GridTable::Cell GridTable::copiedCell(std::uint64_t key, QStringView text, std::uint32_t order) {
    if (owned_.size() + text.size() > MaxTextSize)
        throw std::length_error("cell texts too long");
    const Cell cell{key, static_cast<std::uint32_t>(owned_.size()),
                    static_cast<std::uint32_t>(text.size()), order};
    owned_.append(text);
    return cell;
}

void GridTable::setCopied(const Cell& cell) {
    const auto it = copiedFrom(cells_, cell.key);
    if (it != cells_.end() && it->key == cell.key)
        *it = cell;
    else
        cells_.insert(it, cell);
}

void GridTable::appendLine(std::uint64_t key, std::uint32_t lineOffset) {
    if (!lines_.empty() && lastLineKey_ >= key) {
        if (lastLineKey_ == key) {
            lines_.back() = lineOffset;
            return;
        }
        ordered_ = false;
    }
    lines_.push_back(lineOffset);
    lastLineKey_ = key;
}

void GridTable::restoreOrder() {
    if (ordered_)
        return;
    // Of several lines of one place, the last wins: by key, then offset.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(lines_.size());
    for (const std::uint32_t offset : lines_)
        keyed.emplace_back(sourceLine(offset).key, offset);
    std::sort(keyed.begin(), keyed.end());
    lines_.clear();
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i + 1 == keyed.size() || keyed[i + 1].first != keyed[i].first)
            lines_.push_back(keyed[i].second);
    }
    lines_.shrink_to_fit();
    ordered_ = true;
}

void GridTable::dropCellsOutside() {
    std::erase_if(cells_, [this](const Cell& c) { return !contains(c.column(), c.row()); });
    std::erase_if(lines_, [this](std::uint32_t offset) {
        const std::uint64_t key = sourceLine(offset).key;
        return !contains(int(key & 0xffffffffu), int(key >> 32));
    });
}

void GridTable::detachFromSource() {
    // The body's cells that a copy does not replace become copies.
    for (const std::uint32_t offset : lines_) {
        const SourceLine read = sourceLine(offset);
        const auto it = copiedFrom(cells_, read.key);
        if (it == cells_.end() || it->key != read.key || it->order < offset)
            setCopied(copiedCell(read.key, textOf(read), 0));
    }
    for (Cell& c : cells_)
        c.order = 0;
    lines_.clear();
    source_.clear();
}

GridTable::Loader::Loader(GridTable& table, const QString& source, qsizetype expectedCells)
    : table_(table) {
    if (source.size() > MaxTextSize)
        throw std::length_error("body too long");
    table_.detachFromSource();
    table_.source_ = source;
    table_.lines_.reserve(table_.lines_.size() + static_cast<std::size_t>(expectedCells));
}

GridTable::Loader::~Loader() {
    table_.restoreOrder();
}

bool GridTable::Loader::setCellFromSource(int column, int row, qsizetype lineOffset) {
    if (!table_.contains(column, row))
        return false;
    table_.appendLine(keyOf(column, row), static_cast<std::uint32_t>(lineOffset));
    return true;
}

bool GridTable::Loader::setCell(int column, int row, qsizetype lineOffset, QStringView text) {
    if (!table_.contains(column, row))
        return false;
    table_.setCopied(
        table_.copiedCell(keyOf(column, row), text, static_cast<std::uint32_t>(lineOffset)));
    return true;
}
