#include "ResultTableModel.h"

#include "RowOrder.h"
#include "protocol/Service.h"

#include <QScopeGuard>

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void ResultTableModel::clearCells() {
    beginResetModel();
    table_.clear();
    restoreLoadedOrder();
    endResetModel();
}

void ResultTableModel::load(const QString& body, const GridStream::CellRead& cellRead) {
    beginResetModel();
    // The model is reset also when reading fails half-way.
    const auto end = qScopeGuard([this] { endResetModel(); });
    restoreLoadedOrder();
    GridStream::Read(body, table_, cellRead);
}

QString ResultTableModel::cellText(int column, int row) const {
    if (column >= table_.fixedColumns() && row >= table_.fixedRows() && row < table_.rowCount())
        row = tableRow(row - table_.fixedRows());
    return table_.cell(column, row).toString();
}

QStringList ResultTableModel::rowTexts(int row) const {
    QStringList cells;
    for (int column = 0; column < table_.columnCount(); ++column)
        cells << cellText(column, row);
    return cells;
}

QList<QStringList> ResultTableModel::rowsTexts() const {
    QList<QStringList> rows;
    for (int row = 0; row < table_.rowCount(); ++row)
        rows << rowTexts(row);
    return rows;
}

int ResultTableModel::tableRow(int row) const {
    return order_.empty() ? row + table_.fixedRows() : order_[std::size_t(row)];
}

void ResultTableModel::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount())
        return;
    std::vector<int> sorted;
    if (column >= 0)
        sorted =
            RowOrder::Sorted(table_, column + table_.fixedColumns(), order, Protocol::ProductId);
    Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> fromTableRows;
    fromTableRows.reserve(std::size_t(from.size()));
    for (const QModelIndex& index : from)
        fromTableRows.push_back(tableRow(index.row()));
    order_ = std::move(sorted);
    std::vector<int> shownAt(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        shownAt[std::size_t(tableRow(row) - table_.fixedRows())] = row;
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int shown = shownAt[std::size_t(fromTableRows[std::size_t(i)] - table_.fixedRows())];
        to << index(shown, from[i].column());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, VerticalSortHint);
}

void ResultTableModel::restoreLoadedOrder() {
    order_.clear();
    order_.shrink_to_fit();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount() - table_.fixedRows();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.columnCount() - table_.fixedColumns();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cellText(index.column() + table_.fixedColumns(), index.row() + table_.fixedRows());
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return table_.fixedRows() ? cellText(section + table_.fixedColumns(), 0) : QVariant();
    return table_.fixedColumns() ? cellText(0, section + table_.fixedRows()) : QVariant();
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
