#pragma once

#include "protocol/GridStream.h"
#include "protocol/GridTable.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// A loaded result as a table model. The grid's fixed row and column are the
// view's headers, so the model's cells are the table's cells below and right
// of them. All texts stay in the GridTable; the model makes no item per cell.
//
// The rows can be sorted by a column; the fixed column keeps numbering the
// rows as they stand, so only the cells right of it move.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(QObject* parent = nullptr);

    const GridTable& table() const { return table_; }

    // Empties every cell; counts and fixed parts stay.
    void clearCells();
    // Whether any cell, fixed ones included, holds text.
    bool hasText() const { return table_.hasText(); }
    // Reads a grid stream body into the cleared table, telling `cellRead` of
    // each cell as it is read. Throws GridStreamError; what was read before
    // the fault stays.
    void load(const QString& body, const GridStream::CellRead& cellRead = {});

    // The text the grid shows in a cell, fixed cells included, in the rows'
    // displayed order; grid coordinates count the fixed row and column.
    QString cellText(int column, int row) const;
    // The texts of a grid row as displayed, fixed column included.
    QStringList rowTexts(int row) const;
    // Every row as displayed, the fixed row first.
    QList<QStringList> rowsTexts() const;

    // Sorts the rows by a model column; a column below 0 restores the order
    // in which they were loaded. Selections and other persistent indexes
    // follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void restoreLoadedOrder();
    // The table row shown at a model row.
    int tableRow(int row) const;

    GridTable table_;
    // The table row shown at each row below the fixed row; empty while the
    // rows stand as loaded.
    std::vector<int> order_;
};
