/*
 * Shows a read list as a table in which each list line takes one row per product found for it, or
 * a single row when none is found. setLines fills the entries from a ReadList and clears every
 * search result; designationsToFind gives the designations to send; setFound reads the service's
 * grid answer back onto the same entries by position and picks a product where only one fits.
 * rebuildRows flattens entries into rows_ as (entry, product) pairs, product -1 for an entry
 * without products, and the Qt model methods, choose and the inquiry export all read through
 * rows_.
 */
#include "ListTableModel.h"

#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "protocol/Service.h"

#include <QBrush>
#include <QColor>

namespace {

// The list answer's column each of the page's shows, where it shows one.
constexpr Protocol::ListColumn AnswerColumns[ListTableModel::ColumnCount] = {
    Protocol::ListLineNumber,   Protocol::ListColumnCount, Protocol::ListColumnCount,
    Protocol::ListColumnCount,  Protocol::ListColumnCount, Protocol::ListMatch,
    Protocol::ListBrand,        Protocol::ListDesignation, Protocol::ListBrandDesignation,
    Protocol::ListType,         Protocol::ListBore,        Protocol::ListOutsideDiameter,
    Protocol::ListWidth,        Protocol::ListDynamicLoad, Protocol::ListStaticLoad,
    Protocol::ListLimitingSpeed};

constexpr QStringView QuantityCaption = u"数量";
constexpr QStringView StatusCaption = u"状态";

} // namespace

ListTableModel::ListTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// Every earlier search result is dropped with the old entries, so each line starts as not yet
// searched and with nothing chosen.
void ListTableModel::setLines(ReadList list) {
    beginResetModel();
    entries_.clear();
    for (ListLine& line : list.lines)
        entries_.push_back({std::move(line), {}, false, {}, -1, false});
    title_ = std::move(list.title);
    withoutQuantity_ = list.withoutQuantity;
    rebuildRows();
    endResetModel();
}

QStringList ListTableModel::designationsToFind() const {
    QStringList designations;
    for (const Entry& entry : entries_) {
        if (entry.line.sought())
            designations.append(entry.line.designation);
    }
    return designations;
}

void ListTableModel::setFound(const QString& answer) {
    GridTable table;
    GridStream::Read(answer, table);
    // The request's lines are the sought entries, in order.
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].line.sought())
            asked.push_back(i);
    }
    // Only the sought entries are cleared and marked found; unreadable lines and lines that are
    // not designations keep their state.
    beginResetModel();
    for (const std::size_t i : asked) {
        Entry& entry = entries_[i];
        entry.products.clear();
        entry.note.clear();
        entry.chosen = -1;
        entry.brandLacks = false;
        entry.found = true;
    }
    using namespace Protocol;
    // The service's captions head its columns.
    if (table.rowCount() > 0 && table.columnCount() >= ListColumnCount) {
        for (int column = 0; column < ListColumnCount; ++column) {
            if (const QString caption = table.cell(column, 0).toString(); !caption.isEmpty())
                captions_[column] = caption;
        }
    }
    for (int row = 1; row < table.rowCount(); ++row) {
        bool ok = false;
        const int line = table.cell(ListLineNumber, row).toInt(&ok);
        // A row whose line number is not a number, or is outside 1..asked.size(), is dropped
        // rather than guessed at.
        if (!ok || line < 1 || std::size_t(line) > asked.size())
            continue;
        Entry& entry = entries_[asked[std::size_t(line) - 1]];
        const auto cell = [&](int column) { return table.cell(column, row).toString(); };
        // A row without a product id carries only a remark for the line, shown after its status,
        // and adds no product.
        if (table.cell(ListProductId, row).isEmpty()) {
            entry.note = cell(ListNote);
            continue;
        }
        const auto word = std::find(std::begin(Lists::GradeWords), std::end(Lists::GradeWords),
                                    table.cell(ListMatch, row));
        // A word this client does not know promises no more than a beginning.
        const MatchGrade grade = word == std::end(Lists::GradeWords)
                                     ? MatchGrade::Begins
                                     : MatchGrade(word - std::begin(Lists::GradeWords));
        entry.products.push_back({grade, cell(ListProductId), cell(ListDesignation),
                                  cell(ListBrandDesignation), cell(ListBrand), cell(ListType),
                                  cell(ListBore), cell(ListOutsideDiameter), cell(ListWidth),
                                  cell(ListDynamicLoad), cell(ListStaticLoad),
                                  cell(ListLimitingSpeed)});
    }
    // Of the products that answer the line best, the one of the brand the
    // line names, else, where it names none, the only one: a neighbour, or
    // another brand than the one asked for, is never chosen for it.
    for (const std::size_t i : asked) {
        Entry& entry = entries_[i];
        // The stable sort puts the lowest grade first and keeps the service's order within a
        // grade, which bestAnswers needs to count the leading run.
        std::stable_sort(entry.products.begin(), entry.products.end(),
                         [](const Product& a, const Product& b) { return a.grade < b.grade; });
        const int best = bestAnswers(entry);
        if (entry.line.brand.isEmpty()) {
            if (best == 1)
                entry.chosen = 0;
            continue;
        }
        for (int p = 0; p < best; ++p) {
            if (entry.products[std::size_t(p)].brand.compare(entry.line.brand, Qt::CaseInsensitive)
                == 0) {
                entry.chosen = p;
                break;
            }
        }
        // Set only when there were best products and none had the named brand; statusOf and
        // inquiryRow then report that brand lacks the designation.
        entry.brandLacks = best > 0 && entry.chosen < 0;
    }
    rebuildRows();
    endResetModel();
}

// Null for an out-of-range row and for the single row of an entry without products.
const ListTableModel::Product* ListTableModel::productAt(int row) const {
    if (row < 0 || std::size_t(row) >= rows_.size())
        return nullptr;
    const auto [entry, product] = rows_[std::size_t(row)];
    return product < 0 ? nullptr : &entries_[entry].products[std::size_t(product)];
}

bool ListTableModel::toggleChoiceAt(int row) {
    if (!productAt(row))
        return false;
    const auto [entry, product] = rows_[std::size_t(row)];
    // Clicking the chosen product again clears the choice; any other product replaces it.
    choose(entry, entries_[entry].chosen == product ? -1 : product);
    return true;
}

// Linear scan; rows of one entry are contiguous because rebuildRows emits them entry by entry.
int ListTableModel::firstRowOf(std::size_t entry) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].first == entry)
            return int(row);
    }
    return -1;
}

// product -1 clears the choice; an index past the entry's products is ignored.
void ListTableModel::choose(std::size_t entry, int product) {
    Entry& chosenFor = entries_[entry];
    if (product >= int(chosenFor.products.size()))
        return;
    chosenFor.chosen = product;
    const int first = firstRowOf(entry);
    // The whole block is refreshed because choosing one product unchecks the others: an entry with
    // 3 products at row 5 updates rows 5 to 7, and an entry without products still spans one row.
    const int last = first + std::max(1, int(chosenFor.products.size())) - 1;
    Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

// Sixteen captions, matched cell for cell by InquiryNumericColumns and by each inquiryRow.
QStringList ListTableModel::InquiryHeader() {
    using namespace Protocol;
    const auto caption = [](ListColumn column) { return ListCaptions[column].toString(); };
    return {ResultCaptions[RowNumber].toString(),
            QStringLiteral("询价型号"),
            QuantityCaption.toString(),
            QStringLiteral("单位"),
            QStringLiteral("备注"),
            caption(ListBrand),
            caption(ListBrandDesignation),
            caption(ListDesignation),
            caption(ListType),
            QStringLiteral("d(mm)"),
            QStringLiteral("D(mm)"),
            QStringLiteral("B(mm)"),
            caption(ListDynamicLoad),
            caption(ListStaticLoad),
            caption(ListLimitingSpeed),
            StatusCaption.toString()};
}

// True for the row number, the quantity, and the three dimensions, two loads and speed.
std::vector<bool> ListTableModel::InquiryNumericColumns() {
    return {true,  false, true, false, false, false, false, false,
            false, true,  true, true,  true,  true,  true,  false};
}

QStringList ListTableModel::inquiryRow(std::size_t entry) const {
    const Entry& e = entries_[entry];
    const ListLine& line = e.line;
    // The customer's own numbering is kept when the list has one, otherwise the line's number in
    // the text.
    QStringList row = {
        line.customerNumber.isEmpty() ? QString::number(line.number) : line.customerNumber,
        line.designation, line.quantity > 0 ? QString::number(line.quantity) : QString(), line.unit,
        line.note};
    if (e.chosen >= 0) {
        const Product& p = e.products[std::size_t(e.chosen)];
        // Ten product cells and an empty status make sixteen with the five line cells.
        row << p.brand << p.brandDesignation << p.designation << p.type << p.bore
            << p.outsideDiameter << p.width << p.dynamicLoad << p.staticLoad << p.limitingSpeed
            << QString();
        return row;
    }
    // Without a choice, the designation is still filled when every product found shares one; brand
    // and brand designation stay empty, then seven blanks pad to the status.
    row << QString() << QString() << onlyDesignation(e);
    for (int i = 0; i < 7; ++i)
        row << QString();
    QString status;
    if (e.products.empty())
        status = statusOf(e);
    else if (e.brandLacks)
        status = QStringLiteral("%1 无此型号").arg(line.brand);
    else
        status = QStringLiteral("未选定品牌");
    row << status;
    return row;
}

// notADesignation lines are counted apart and not as lines; unreadable, notFound and found exclude
// one another, a line not yet searched is in none of them, and chosen is counted independently.
ListTableModel::Counts ListTableModel::counts() const {
    Counts counts;
    for (const Entry& entry : entries_) {
        if (entry.line.notADesignation) {
            ++counts.notDesignations;
            continue;
        }
        ++counts.lines;
        if (!entry.line.problem.isEmpty())
            ++counts.unreadable;
        else if (entry.found && entry.products.empty())
            ++counts.notFound;
        else if (!entry.products.empty())
            ++counts.found;
        if (entry.chosen >= 0)
            ++counts.chosen;
    }
    return counts;
}

QString ListTableModel::statusOf(const Entry& entry) const {
    if (entry.line.notADesignation)
        return QStringLiteral("不是型号");
    if (!entry.line.problem.isEmpty())
        return QStringLiteral("无法读取：") + entry.line.problem;
    if (!entry.found)
        return QStringLiteral("待查询");
    QString status;
    // Counts only the best-graded products, so a line with one exact match and several lesser ones
    // reads as unique.
    const int count = bestAnswers(entry);
    // How the products counted answer the line, but for the same designation.
    // "开头相同" alone would not say what begins.
    const auto howFound = [](Protocol::MatchGrade grade) {
        switch (grade) {
        case Protocol::MatchGrade::Same:
            return QString();
        case Protocol::MatchGrade::Begins:
            return QStringLiteral("型号开头相同");
        default:
            return Protocol::MatchGradeTexts[int(grade)].toString();
        }
    };
    // Grades of the counted products are all equal, so the first one speaks for them: three Begins
    // products give "多个（3，型号开头相同）", one Same product gives "唯一".
    const QString how = count > 0 ? howFound(entry.products.front().grade) : QString();
    if (count == 0)
        status = QStringLiteral("未找到");
    else if (count == 1)
        status = how.isEmpty() ? QStringLiteral("唯一") : QStringLiteral("唯一（%1）").arg(how);
    else
        status = how.isEmpty() ? QStringLiteral("多个（%1）").arg(count)
                               : QStringLiteral("多个（%1，%2）").arg(count).arg(how);
    if (entry.brandLacks)
        status += QStringLiteral("，%1 无此型号").arg(entry.line.brand);
    if (entry.line.repeats > 0)
        status += QStringLiteral("，与第 %1 行重复").arg(entry.line.repeats);
    if (!entry.note.isEmpty())
        status += QStringLiteral("，") + entry.note;
    return status;
}

// Length of the leading run of products with the first product's grade; this holds only after
// setFound's sort. Grades Same, Same, Begins give 2.
int ListTableModel::bestAnswers(const Entry& entry) {
    const auto& products = entry.products;
    if (products.empty())
        return 0;
    return int(std::find_if(products.begin(), products.end(),
                            [&](const Product& p) { return p.grade != products.front().grade; })
               - products.begin());
}

// Empty when there are no products or any two differ in designation.
QString ListTableModel::onlyDesignation(const Entry& entry) {
    const auto& products = entry.products;
    if (products.empty() || std::any_of(products.begin(), products.end(), [&](const Product& p) {
            return p.designation != products.front().designation;
        }))
        return {};
    return products.front().designation;
}

// Every entry gets at least one row, so a line with nothing found is still shown.
void ListTableModel::rebuildRows() {
    rows_.clear();
    for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
        const int products = int(entries_[entry].products.size());
        if (products == 0)
            rows_.emplace_back(entry, -1);
        for (int product = 0; product < products; ++product)
            rows_.emplace_back(entry, product);
    }
}

int ListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto [entryIndex, productIndex] = rows_[std::size_t(index.row())];
    const Entry& entry = entries_[entryIndex];
    // The line's own cells are shown once per block, on its first row, whether that is product 0
    // or the productless row; later rows leave them blank.
    const bool firstOfBlock = productIndex <= 0;
    if (role == Qt::CheckStateRole) {
        if (index.column() != Chosen || productIndex < 0)
            return {};
        return entry.chosen == productIndex ? Qt::Checked : Qt::Unchecked;
    }
    // The first matching case wins: not a designation grey, unreadable orange, searched and not
    // found red, otherwise green on the chosen product only.
    if (role == Qt::BackgroundRole) {
        if (entry.line.notADesignation)
            return QBrush(QColor(0xee, 0xee, 0xee));
        if (!entry.line.problem.isEmpty())
            return QBrush(QColor(0xff, 0xe6, 0xc8));
        if (entry.found && entry.products.empty())
            return QBrush(QColor(0xff, 0xd6, 0xd6));
        if (productIndex >= 0 && entry.chosen == productIndex)
            return QBrush(QColor(0xdc, 0xf2, 0xdc));
        return {};
    }
    // Tooltips repeat the displayed text, so long list text can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Line:
        return firstOfBlock ? QString::number(entry.line.number) : QString();
    case Text:
        // A spreadsheet's cells, apart as the grid cannot show tabs.
        return firstOfBlock ? QString(entry.line.text).replace(u'\t', QStringLiteral("  "))
                            : QString();
    case Quantity:
        return firstOfBlock && entry.line.quantity > 0
                   ? QString::number(entry.line.quantity) + entry.line.unit
                   : QString();
    case Status:
        return firstOfBlock ? statusOf(entry) : QString();
    default:
        break;
    }
    // Answer columns stay empty on a row without a product.
    if (productIndex < 0)
        return {};
    const Product& p = entry.products[std::size_t(productIndex)];
    switch (index.column()) {
    case Match:
        return Protocol::MatchGradeTexts[int(p.grade)].toString();
    case Brand:
        return p.brand;
    case Designation:
        return p.designation;
    case BrandDesignation:
        return p.brandDesignation;
    case Type:
        return p.type;
    case Bore:
        return p.bore;
    case OutsideDiameter:
        return p.outsideDiameter;
    case Width:
        return p.width;
    case DynamicLoad:
        return p.dynamicLoad;
    case StaticLoad:
        return p.staticLoad;
    case LimitingSpeed:
        return p.limitingSpeed;
    default:
        return {};
    }
}

bool ListTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != Chosen)
        return false;
    const auto [entry, product] = rows_[std::size_t(index.row())];
    if (product < 0)
        return false;
    // Unchecking clears the entry's choice outright; since chosen holds one index, checking a
    // product replaces whatever was chosen before.
    choose(entry, value.value<Qt::CheckState>() == Qt::Checked ? product : -1);
    return true;
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return {};
    using namespace Protocol;
    // The page's own columns, then the answer's, headed as the service heads them.
    switch (Column(section)) {
    case Text:
        return QStringLiteral("清单内容");
    case Quantity:
        return QuantityCaption.toString();
    case Status:
        return StatusCaption.toString();
    case Chosen:
        return QStringLiteral("选用");
    default:
        return captions_[AnswerColumns[section]];
    }
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only product rows carry a check box; the row of an entry without products has none to
    // toggle.
    if (index.column() == Chosen && rows_[std::size_t(index.row())].second >= 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
