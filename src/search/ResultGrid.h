#pragma once

#include <QStringList>
#include <QTableView>

#include <utility>

class ResultTableModel;

// The result table of a search page: a read-only grid of single-line text
// cells whose fixed row and column are the headers, one whole row selected at
// a time, sized to its content after each load.
class ResultGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int Padding = 5;    // around a cell's text, after a load
    static constexpr int TextOffset = 2; // from the cell's left edge to its text
    static constexpr int DesignRowHeight = 22;

    explicit ResultGrid(QWidget* parent = nullptr);
    ~ResultGrid() override;

    ResultTableModel* resultModel() const { return model_; }

    // Empties every cell, reads `body` and sizes the cells to their content,
    // repainting once at the end. Throws GridStreamError for a malformed body;
    // the cells read before the fault are shown, sized, all the same.
    void LoadResult(const QString& body);

    // The empty grid of a new page: its columns share the grid's width.
    void StretchColumnsToWidth();

    // Rows selected: 1 whenever the grid has a current row.
    int SelectedRowCount() const;
    // The upper selected row in grid rows (the fixed row counts as row 0), or -1.
    int FirstSelectedRow() const;
    // The text the grid shows at a grid column and row, fixed cells included.
    QString DisplayedText(int column, int row) const;
    // The rows below the fixed row that name a product.
    int ProductRowCount() const;
    // The header row and the selected rows as tab-separated text, as a
    // spreadsheet takes it from the clipboard.
    QString SelectedRowsAsText() const;
    // Puts SelectedRowsAsText on the clipboard (Ctrl+C, or "复制" in the
    // grid's context menu); nothing when the grid holds no text.
    void CopySelection() const;

Q_SIGNALS:
    // A double-click anywhere on the grid's cells, fixed ones included.
    void DblClickCell();
    // A result has been loaded, or the load failed half-way.
    void Loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps a header double-click from sorting; true for an event it takes.
    bool headerMouseEvent(const QEvent* event);
    void applyLayout();
    class ColumnTexts;
    // Fits the columns to the widest texts read into them.
    void sizeToContent(const ColumnTexts& texts);
    // The width a header's sort indicator takes at its right.
    int sortIndicatorRoom() const;

    ResultTableModel* model_;
    // Rows grow with their content and never shrink.
    int rowHeight_ = DesignRowHeight;
    int headerHeight_ = DesignRowHeight;
    std::pair<int, Qt::SortOrder> sortBeforePress_{-1, Qt::AscendingOrder};
    bool releaseEndsDoubleClick_ = false;
};
