#include "ResultGrid.h"

#include "ResultTableModel.h"
#include "app/Fonts.h"
#include "protocol/Service.h"
#include "spreadsheet/DelimitedText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

namespace {

const QString GridStyle = QStringLiteral(
    "QTableView { gridline-color: rgb(235,237,241); selection-background-color: rgb(170,195,220);"
    " selection-color: palette(window-text); background: white; }"
    // Beyond their last section the headers are the grid's white, as the cells' area is.
    "QHeaderView { background: white; }"
    "QHeaderView::section, QTableCornerButton::section {"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(246,249,251),"
    " stop:1 rgb(210,219,232)); color: palette(window-text);"
    " border: 0; border-right: 1px solid rgb(164,187,209); border-bottom: 1px solid "
    "rgb(164,187,209);"
    " padding: 0 0 0 2px; }"
    "QHeaderView::section:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 rgb(223,226,228), stop:0.5 rgb(205,211,219), stop:0.51 rgb(205,211,219),"
    " stop:1 rgb(188,197,210)); border-color: rgb(135,159,183); }"
    "QHeaderView::section:pressed { background: rgb(157,193,228); }");

// Draws a cell's text as the grid shows it: one line, 2 pixels from the left,
// never elided.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = std::exchange(item.text, QString());
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(ResultGrid::TextOffset, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }
};

// Text widths for sizing: a per-character table finds, for each column, the
// few cells that may be widest; only those are measured exactly.
class WidthMeter {
public:
    explicit WidthMeter(const QFont& font)
        : metrics_(font)
        , advances_(0x10000, -1) {}

    int estimate(QStringView text) {
        int width = 0;
        for (const QChar c : text) {
            int& advance = advances_[c.unicode()];
            if (advance < 0)
                advance = c.isSurrogate() ? metrics_.horizontalAdvance(QChar(0x4E00)) / 2
                                          : metrics_.horizontalAdvance(c);
            width += advance;
        }
        return width;
    }
    int exact(QStringView text) const { return metrics_.horizontalAdvance(text.toString()); }
    int height() const { return metrics_.height(); }

private:
    QFontMetrics metrics_;
    std::vector<int> advances_;
};

// The widest of many texts of one column: estimated for all, measured for
// the widest few. A candidate is kept by its row and measured as the table
// holds it once all are read.
class WidestText {
public:
    static constexpr std::size_t Candidates = 8;

    void add(int row, int estimate) {
        if (candidates_.size() == Candidates && estimate <= candidates_.front().first)
            return;
        candidates_.emplace_back(estimate, row);
        std::push_heap(candidates_.begin(), candidates_.end(), std::greater<>());
        if (candidates_.size() > Candidates) {
            std::pop_heap(candidates_.begin(), candidates_.end(), std::greater<>());
            candidates_.pop_back();
        }
    }
    int width(const GridTable& table, int column, const WidthMeter& meter) const {
        int widest = 0;
        for (const auto& [estimate, row] : candidates_)
            widest = std::max(widest, meter.exact(table.cell(column, row)));
        return widest;
    }

private:
    std::vector<std::pair<int, int>> candidates_;
};

} // namespace

// The widest texts of each column of a result, gathered as its cells are
// read, while each text is at hand.
class ResultGrid::ColumnTexts {
public:
    ColumnTexts(const QFont& cellFont, const QFont& fixedFont)
        : cells(cellFont)
        , fixed(fixedFont) {}

    void add(const GridTable& table, int column, int row, QStringView text) {
        if (std::size_t(column) >= widest_.size())
            widest_.resize(std::size_t(column) + 1);
        const bool isFixed = row < table.fixedRows() || column < table.fixedColumns();
        widest_[std::size_t(column)].add(row, (isFixed ? fixed : cells).estimate(text));
    }
    int width(const GridTable& table, int column) const {
        // The fixed column's texts are bold.
        const WidthMeter& meter = column < table.fixedColumns() ? fixed : cells;
        return std::size_t(column) < widest_.size()
                   ? widest_[std::size_t(column)].width(table, column, meter)
                   : 0;
    }

    WidthMeter cells;
    WidthMeter fixed;

private:
    std::vector<WidestText> widest_;
};

ResultGrid::ResultGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new ResultTableModel(this)) {
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    setFont(Tahoma(11));
    horizontalHeader()->setFont(Tahoma(11, true));
    verticalHeader()->setFont(Tahoma(11, true));
    setStyleSheet(GridStyle);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Tab leaves the grid for the page's next control; the arrow and paging
    // keys move within it.
    setTabKeyNavigation(false);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(ScrollPerPixel);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsMovable(false);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setTextElideMode(Qt::ElideNone);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setMinimumSectionSize(0);
        connect(header, &QHeaderView::sectionDoubleClicked, this, &ResultGrid::DblClickCell);
    }
    connect(this, &QTableView::doubleClicked, this, &ResultGrid::DblClickCell);
    // A click on a column's header sorts by it, a second click reverses.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, model_,
            &ResultTableModel::sort);
    horizontalHeader()->viewport()->installEventFilter(this);
    auto* copy = new QAction(QStringLiteral("复制(&C)"), this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &ResultGrid::CopySelection);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The top-left fixed cell shows its text like the other fixed cells.
    if (auto* corner = findChild<QAbstractButton*>()) {
        corner->setEnabled(false);
        corner->installEventFilter(this);
    }
    applyLayout();
    horizontalHeader()->setDefaultSectionSize(GridTable::DesignColumnWidth);
}

ResultGrid::~ResultGrid() = default;

void ResultGrid::LoadResult(const QString& body) {
    setUpdatesEnabled(false);
    ColumnTexts texts(font(), horizontalHeader()->font());
    const auto resume = qScopeGuard([this, &texts] {
        sizeToContent(texts);
        applyLayout();
        if (model_->rowCount() > 0)
            setCurrentIndex(model_->index(0, 0));
        setUpdatesEnabled(true);
        Q_EMIT Loaded();
    });
    // A new result stands in the order it came in.
    {
        const QSignalBlocker blocker(horizontalHeader());
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    model_->clearCells();
    const GridTable& table = model_->table();
    model_->load(body, [&texts, &table](int column, int row, QStringView text) {
        texts.add(table, column, row, text);
    });
}

void ResultGrid::StretchColumnsToWidth() {
    const GridTable& table = model_->table();
    const int columns = table.columnCount();
    // Laid out or not, the grid's own width less its border and one line per
    // column is what the columns share.
    const int available = width() - 2 * frameWidth() - columns;
    int total = 0;
    for (int column = 0; column < columns; ++column)
        total += table.columnWidth(column);
    int left = available;
    for (int column = 0; column < columns; ++column) {
        const int width = column + 1 == columns
                              ? left
                              : available * table.columnWidth(column) / std::max(total, 1);
        left -= width;
        if (column < table.fixedColumns())
            verticalHeader()->setFixedWidth(width);
        else
            horizontalHeader()->resizeSection(column - table.fixedColumns(), width);
    }
}

int ResultGrid::SelectedRowCount() const {
    return int(selectionModel()->selectedRows().size());
}

int ResultGrid::FirstSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.front().row();
    for (const QModelIndex& row : rows)
        first = std::min(first, row.row());
    return first + model_->table().fixedRows();
}

QString ResultGrid::DisplayedText(int column, int row) const {
    return model_->cellText(column, row);
}

int ResultGrid::ProductRowCount() const {
    const GridTable& table = model_->table();
    int rows = 0;
    table.forEachCellIn([](int column) { return column == Protocol::ProductId; },
                        [&rows, &table](int, int row, QStringView) {
                            if (row >= table.fixedRows())
                                ++rows;
                        });
    return rows;
}

QString ResultGrid::SelectedRowsAsText() const {
    const int fixedRows = model_->table().fixedRows();
    QList<int> rows;
    for (int row = 0; row < fixedRows; ++row)
        rows << row;
    QList<int> selected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected << index.row() + fixedRows;
    std::sort(selected.begin(), selected.end());
    QString text;
    for (const int row : rows + selected)
        text += DelimitedText::Line(model_->rowTexts(row), u'\t');
    return text;
}

void ResultGrid::CopySelection() const {
    // A grid without text has nothing to copy; the clipboard keeps what it has.
    if (!model_->hasText())
        return;
    QGuiApplication::clipboard()->setText(SelectedRowsAsText());
}

int ResultGrid::sortIndicatorRoom() const {
    const QHeaderView* const header = horizontalHeader();
    return header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
           + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

void ResultGrid::applyLayout() {
    const GridTable& table = model_->table();
    horizontalHeader()->setVisible(table.fixedRows() > 0);
    verticalHeader()->setVisible(table.fixedColumns() > 0);
    horizontalHeader()->setFixedHeight(headerHeight_);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
}

void ResultGrid::sizeToContent(const ColumnTexts& texts) {
    const GridTable& table = model_->table();
    const int indicatorRoom = sortIndicatorRoom();
    for (int column = 0; column < table.columnCount(); ++column) {
        const bool isFixed = column < table.fixedColumns();
        int textWidth = texts.width(table, column);
        // A header's text is bold and keeps clear of the sort indicator at its
        // right.
        if (const QStringView header = table.fixedRows() ? table.cell(column, 0) : QStringView();
            !isFixed && !header.isEmpty())
            textWidth = std::max(textWidth, texts.fixed.exact(header) + indicatorRoom);
        const int width = textWidth + Padding + TextOffset;
        if (isFixed)
            verticalHeader()->setFixedWidth(width);
        else
            horizontalHeader()->resizeSection(column - table.fixedColumns(), width);
    }
    rowHeight_ = std::max(rowHeight_, std::max(texts.cells.height(), texts.fixed.height()) + Padding
                                          + TextOffset);
    if (table.fixedRows())
        headerHeight_ = std::max(headerHeight_, texts.fixed.height() + Padding + TextOffset);
}

bool ResultGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport())
        return headerMouseEvent(event);
    if (event->type() == QEvent::Paint && watched == findChild<QAbstractButton*>()) {
        auto* corner = static_cast<QWidget*>(watched);
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = model_->table().fixedRows() && model_->table().fixedColumns()
                          ? model_->cellText(0, 0)
                          : QString();
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.state |= QStyle::State_Enabled;
        painter.setFont(horizontalHeader()->font());
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool ResultGrid::headerMouseEvent(const QEvent* event) {
    // The first click of a double-click has sorted already, and the header
    // would sort again on its release: a double-click puts the order back as
    // it was before the first click and leaves Show details to the
    // header's double-click signal.
    QHeaderView* const header = horizontalHeader();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        sortBeforePress_ = {header->sortIndicatorSection(), header->sortIndicatorOrder()};
        releaseEndsDoubleClick_ = false;
        return false;
    case QEvent::MouseButtonDblClick:
        header->setSortIndicator(sortBeforePress_.first, sortBeforePress_.second);
        releaseEndsDoubleClick_ = true;
        return false;
    case QEvent::MouseButtonRelease:
        return std::exchange(releaseEndsDoubleClick_, false);
    default:
        return false;
    }
}
