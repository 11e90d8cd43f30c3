#include "ListReader.h"

#include "spreadsheet/TextFile.h"
#include "spreadsheet/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace ListReader {

namespace {

// A cell as compared with header words and brand names: lower case, without
// spaces, colons and brackets (full-width ones are ASCII once normalized).
QString folded(QStringView cell) {
    const QString normal = cell.toString().normalized(QString::NormalizationForm_KC).toLower();
    QString text;
    text.reserve(normal.size());
    for (const QChar c : normal) {
        if (!c.isSpace() && c != u':' && c != u'(' && c != u')')
            text += c;
    }
    return text;
}

enum class Role { Designation, Quantity, Brand };

std::optional<Role> headerRole(QStringView cell) {
    static const QStringList designation = {
        QStringLiteral("型号"),     QStringLiteral("规格"),        QStringLiteral("规格型号"),
        QStringLiteral("型号规格"), QStringLiteral("轴承型号"),    QStringLiteral("产品型号"),
        QStringLiteral("品名规格"), QStringLiteral("designation"), QStringLiteral("model"),
        QStringLiteral("partno"),   QStringLiteral("partnumber"),  QStringLiteral("part"),
        QStringLiteral("item")};
    static const QStringList quantity = {QStringLiteral("数量"),     QStringLiteral("数目"),
                                         QStringLiteral("需求数量"), QStringLiteral("询价数量"),
                                         QStringLiteral("件数"),     QStringLiteral("qty"),
                                         QStringLiteral("quantity"), QStringLiteral("pcs")};
    static const QStringList brand = {QStringLiteral("品牌"),  QStringLiteral("厂家"),
                                      QStringLiteral("厂商"),  QStringLiteral("制造商"),
                                      QStringLiteral("brand"), QStringLiteral("make"),
                                      QStringLiteral("maker"), QStringLiteral("manufacturer")};
    const QString word = folded(cell);
    if (designation.contains(word))
        return Role::Designation;
    if (quantity.contains(word))
        return Role::Quantity;
    if (brand.contains(word))
        return Role::Brand;
    return std::nullopt;
}

// A quantity as lists write one: a whole number above 0, perhaps after "x"
// or "×" and before a unit ("10", "10 pcs", "10个"); full-width digits too.
// Empty when `cell` is no quantity; 0 when it is one but not a whole number
// above 0.
std::optional<int> quantityOf(QStringView cell) {
    static const QRegularExpression pattern(
        QStringLiteral("^[x×*]?\\s*(\\d+(?:[.,]\\d+)?)\\s*(?:pcs|pc|个|件|套|只|粒|盒|片)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        pattern.match(cell.toString().normalized(QString::NormalizationForm_KC).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// The catalogue's spelling of a brand `cell` names; empty when none.
QString brandOf(QStringView cell, const QStringList& brands) {
    const QString wanted = folded(cell);
    for (const QString& brand : brands) {
        if (!wanted.isEmpty() && folded(brand) == wanted)
            return brand;
    }
    return {};
}

// The cells of a pasted line: split at tabs, else at commas or semicolons
// outside quotes; empty when the line is none of these.
QStringList delimitedCells(QStringView line) {
    QChar separator;
    for (const QChar candidate :
         {QChar(u'\t'), QChar(u','), QChar(u'，'), QChar(u';'), QChar(u'；')}) {
        if (line.contains(candidate)) {
            separator = candidate;
            break;
        }
    }
    if (separator.isNull())
        return {};
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"' && quoted && i + 1 < line.size() && line[i + 1] == u'"') {
            cell += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell.trimmed());
    return cells;
}

// "designation [quantity] [brand]" as words separated by spaces; a brand
// may stand before the designation too.
QStringList spacedCells(QStringView line, const QStringList& brands) {
    QStringList words = line.toString().simplified().split(u' ', Qt::SkipEmptyParts);
    QString brand;
    QString quantity;
    // A brand's name may hold spaces of its own ("Taiyuan Precision").
    for (const QString& name : brands) {
        const qsizetype count = name.simplified().count(u' ') + 1;
        if (words.size() <= count)
            continue;
        if (folded(words.mid(words.size() - count).join(u' ')) == folded(name)) {
            brand = name;
            words.remove(words.size() - count, count);
            break;
        }
        if (folded(words.mid(0, count).join(u' ')) == folded(name)) {
            brand = name;
            words.remove(0, count);
            break;
        }
    }
    if (words.size() > 1 && quantityOf(words.constLast())) {
        quantity = words.takeLast();
    } else if (words.size() > 2 && quantityOf(words.mid(words.size() - 2).join(u' '))) {
        quantity = words.mid(words.size() - 2).join(u' '); // "10 pcs"
        words.remove(words.size() - 2, 2);
    }
    return {words.join(u' '), quantity, brand};
}

// A CSV file's records: cells separated by commas, or by semicolons or tabs
// where its first line has those and no commas; quoted cells may hold
// separators, doubled quotes and line breaks.
std::vector<QStringList> csvRows(QStringView text) {
    const QStringView firstLine = text.left(text.indexOf(u'\n'));
    QChar separator = u',';
    if (!firstLine.contains(u','))
        separator = firstLine.contains(u';') ? u';' : firstLine.contains(u'\t') ? u'\t' : u',';
    std::vector<QStringList> rows(1);
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            rows.back().append(cell);
            cell.clear();
        } else if (c == u'\n') {
            rows.back().append(cell);
            cell.clear();
            rows.emplace_back();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    rows.back().append(cell);
    return rows;
}

// A file's rows as the text of a list, cells joined by tabs, a line a row
// from the first; what a cell holds of tabs and line breaks becomes spaces.
// Rows and cells beyond a list's limits are refused, naming them.
class ListText {
public:
    void add(qint64 row, const std::vector<Spreadsheet::Cell>& cells) {
        if (row >= MaxFileLines)
            throw tooLong();
        for (; rows_ < row; ++rows_)
            text_ += u'\n';
        qint64 column = 0;
        for (const Spreadsheet::Cell& cell : cells) {
            if (cell.column >= MaxColumns)
                throw Error(QStringLiteral("文件第 %1 行第 %2 列有内容：清单最多 %3 列。")
                                .arg(row + 1)
                                .arg(cell.column + 1)
                                .arg(MaxColumns));
            if (cell.text.size() > MaxCellLength)
                throw Error(QStringLiteral("文件第 %1 行有单元格超过 %2 个字符。")
                                .arg(row + 1)
                                .arg(MaxCellLength));
            for (; column < cell.column; ++column)
                text_ += u'\t';
            for (const QChar c : cell.text)
                text_ += c == u'\t' || c == u'\r' || c == u'\n' ? QChar(u' ') : c;
        }
        text_ += u'\n';
        ++rows_;
    }
    QString text() && { return std::move(text_); }

    static Error tooLong() {
        return Error(QStringLiteral("文件过长：清单文件最多 %1 行。").arg(MaxFileLines));
    }

private:
    QString text_;
    qint64 rows_ = 0;
};

// The cells of a CSV file's records as a list's text.
QString linesOf(const std::vector<QStringList>& rows) {
    ListText text;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::vector<Spreadsheet::Cell> cells;
        for (qsizetype column = 0; column < rows[row].size(); ++column) {
            if (!rows[row][column].isEmpty())
                cells.push_back({column, rows[row][column]});
        }
        text.add(qint64(row), cells);
    }
    return std::move(text).text();
}

class Reader {
public:
    explicit Reader(const QStringList& brands)
        : brands_(brands) {}

    // Reads a line of cells.
    void add(int number, const QString& text, const QStringList& cells) {
        if (std::all_of(cells.begin(), cells.end(), [](const QString& c) { return c.isEmpty(); }))
            return;
        if (!headerSeen_) {
            headerSeen_ = true;
            if (readHeader(cells))
                return;
        }
        if (int(lines_.size()) >= MaxLines)
            throw Error(QStringLiteral("清单最多 %1 行，请分成几份查询。").arg(MaxLines));
        lines_.push_back(columns_.empty() ? byContent(number, text, cells)
                                          : byHeader(number, text, cells));
    }

    std::vector<ListLine> lines() && { return std::move(lines_); }

private:
    bool readHeader(const QStringList& cells) {
        std::vector<std::pair<qsizetype, Role>> columns;
        bool designation = false;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (const std::optional<Role> role = headerRole(cells[i])) {
                columns.emplace_back(i, *role);
                designation = designation || *role == Role::Designation;
            }
        }
        if (designation)
            columns_ = std::move(columns);
        return designation;
    }

    ListLine line(int number, const QString& text) const {
        ListLine read;
        read.number = number;
        read.text = text;
        return read;
    }

    void setDesignation(ListLine& read, const QString& cell) const {
        read.designation = cell.simplified();
        if (read.designation.isEmpty())
            read.problem = QStringLiteral("没有型号");
        else if (read.designation.size() > MaxDesignationLength)
            read.problem = QStringLiteral("型号过长（最多 %1 个字符）").arg(MaxDesignationLength);
        else if (std::count_if(read.designation.cbegin(), read.designation.cend(),
                               [](QChar c) { return c.isLetterOrNumber(); })
                 < MinDesignationCharacters)
            read.problem =
                QStringLiteral("型号过短（至少 %1 个字母或数字）").arg(MinDesignationCharacters);
    }

    void setQuantity(ListLine& read, const QString& cell) const {
        const std::optional<int> quantity = quantityOf(cell);
        if (!quantity || *quantity == 0)
            read.problem = QStringLiteral("数量须为大于 0 的整数：") + cell;
        else
            read.quantity = *quantity;
    }

    void setBrand(ListLine& read, const QString& cell) const {
        read.brand = brandOf(cell, brands_);
        if (read.brand.isEmpty())
            read.problem = QStringLiteral("目录中没有这个品牌：") + cell;
    }

    ListLine byHeader(int number, const QString& text, const QStringList& cells) const {
        ListLine read = line(number, text);
        for (const auto& [column, role] : columns_) {
            const QString cell = cells.value(column);
            if (role == Role::Designation)
                setDesignation(read, cell);
            else if (!cell.isEmpty() && role == Role::Quantity)
                setQuantity(read, cell);
            else if (!cell.isEmpty() && role == Role::Brand)
                setBrand(read, cell);
            if (!read.problem.isEmpty())
                break;
        }
        return read;
    }

    // The designation first; a quantity and a brand after it, in either
    // order, each told by its content.
    ListLine byContent(int number, const QString& text, const QStringList& cells) const {
        ListLine read = line(number, text);
        setDesignation(read, cells.value(0));
        for (qsizetype i = 1; i < cells.size() && read.problem.isEmpty(); ++i) {
            const QString& cell = cells[i];
            if (cell.isEmpty())
                continue;
            if (quantityOf(cell) && read.quantity == 0)
                setQuantity(read, cell);
            else if (read.brand.isEmpty() && !quantityOf(cell))
                setBrand(read, cell);
            else
                read.problem = QStringLiteral("多余的内容：") + cell;
        }
        return read;
    }

    const QStringList& brands_;
    bool headerSeen_ = false;
    std::vector<std::pair<qsizetype, Role>> columns_;
    std::vector<ListLine> lines_;
};

} // namespace

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()) {}

std::vector<ListLine> Read(QStringView text, const QStringList& brands) {
    Reader reader(brands);
    int number = 0;
    for (const QStringView line : text.tokenize(u'\n')) {
        ++number;
        // A sheet's empty first cells still count their columns.
        const QStringView cellsOfLine = line.contains(u'\t') ? line : line.trimmed();
        QStringList cells = delimitedCells(cellsOfLine);
        if (cells.isEmpty())
            cells = spacedCells(cellsOfLine, brands);
        reader.add(number, line.trimmed().toString(), cells);
    }
    return std::move(reader).lines();
}

File ReadFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx") {
        Spreadsheet::ReadLimits limits;
        limits.maxFileBytes = MaxWorkbookBytes;
        limits.maxPartBytes = 4 * MaxWorkbookBytes;
        limits.maxRows = MaxFileLines;
        limits.maxCellCharacters = MaxCellLength;
        limits.maxSharedCharacters = MaxFileBytes;
        ListText text;
        try {
            Spreadsheet::ReadFirstSheet(
                path, limits, [&text](qint64 row, const auto& cells) { text.add(row, cells); });
        } catch (const Spreadsheet::ReadError& error) {
            throw Error(error.chineseMessage());
        }
        return {std::move(text).text(), {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：") + file.errorString());
    if (file.size() > MaxFileBytes)
        throw Error(QStringLiteral("文件过大：清单文件最多 %1 MiB。").arg(MaxFileBytes >> 20));
    const Spreadsheet::DecodedText decoded = Spreadsheet::DecodeText(file.readAll());
    const QString encoding = Spreadsheet::EncodingName(decoded.encoding);
    if (!decoded.malformed.empty()) {
        const Spreadsheet::Malformed& first = decoded.malformed.front();
        throw Error(QStringLiteral("文件第 %1 行（第 %2 字节起）不是 %3 文本，无法读取。")
                        .arg(first.line)
                        .arg(first.offset)
                        .arg(encoding));
    }
    if (decoded.text.count(u'\n') >= MaxFileLines)
        throw ListText::tooLong();
    if (suffix == u"csv")
        return {linesOf(csvRows(decoded.text)), encoding};
    return {decoded.text, encoding};
}

} // namespace ListReader
