#pragma once

#include "GridTable.h"

#include <QAbstractTableModel>

// A loaded result as a table model. The grid's fixed row and column are the
// view's headers, so the model's cells are the table's cells below and right
// of them. All texts stay in the GridTable; the model makes no item per cell.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(QObject* parent = nullptr);

    const GridTable& table() const { return table_; }

    // Empties every cell; counts and fixed parts stay.
    void clearCells();
    // Reads a grid stream body into the cleared table. Throws GridStreamError;
    // what was read before the fault stays.
    void load(const QString& body);

    // The text the grid shows in a cell, fixed cells included; grid
    // coordinates count the fixed row and column.
    QString cellText(int column, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    GridTable table_;
};
