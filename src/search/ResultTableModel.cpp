#include "ResultTableModel.h"

#include "GridStream.h"

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void ResultTableModel::clearCells() {
    beginResetModel();
    table_.clear();
    endResetModel();
}

void ResultTableModel::load(const QString& body) {
    beginResetModel();
    // The model is reset also when reading fails half-way.
    struct End {
        ResultTableModel* model;
        ~End() { model->endResetModel(); }
    } end{this};
    GridStream::Read(body, table_);
}

QString ResultTableModel::cellText(int column, int row) const {
    return table_.cell(column, row).toString();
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
