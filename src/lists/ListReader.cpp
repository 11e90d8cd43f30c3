#include "ListReader.h"

#include "spreadsheet/DelimitedText.h"
#include "spreadsheet/TextFile.h"
#include "spreadsheet/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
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

// What a sheet's column holds.
enum class Role { Designation, Quantity, Brand, Unit, Note, Number, Name };

std::optional<Role> headerRole(QStringView cell) {
    // A unit in brackets after a header's word names no other column:
    // "数量(个)" is 数量.
    const QString normal = cell.toString().normalized(QString::NormalizationForm_KC).trimmed();
    const qsizetype bracket = normal.indexOf(u'(');
    const QString word = folded(bracket > 0 ? normal.left(bracket) : normal);
    static const QStringList designation = {
        QStringLiteral("型号"),     QStringLiteral("规格"),        QStringLiteral("规格型号"),
        QStringLiteral("型号规格"), QStringLiteral("轴承型号"),    QStringLiteral("产品型号"),
        QStringLiteral("品名规格"), QStringLiteral("designation"), QStringLiteral("model"),
        QStringLiteral("partno"),   QStringLiteral("partnumber"),  QStringLiteral("part"),
        QStringLiteral("item")};
    static const QStringList quantity = {QStringLiteral("数目"), QStringLiteral("件数"),
                                         QStringLiteral("qty"), QStringLiteral("quantity"),
                                         QStringLiteral("pcs")};
    static const QStringList brand = {QStringLiteral("品牌"),  QStringLiteral("厂家"),
                                      QStringLiteral("厂商"),  QStringLiteral("制造商"),
                                      QStringLiteral("brand"), QStringLiteral("make"),
                                      QStringLiteral("maker"), QStringLiteral("manufacturer")};
    static const QStringList unit = {QStringLiteral("单位"), QStringLiteral("unit")};
    static const QStringList note = {QStringLiteral("备注"),   QStringLiteral("说明"),
                                     QStringLiteral("要求"),   QStringLiteral("note"),
                                     QStringLiteral("notes"),  QStringLiteral("remark"),
                                     QStringLiteral("remarks")};
    static const QStringList number = {QStringLiteral("序号"), QStringLiteral("行号"),
                                       QStringLiteral("编号"), QStringLiteral("no."),
                                       QStringLiteral("no")};
    static const QStringList name = {QStringLiteral("品名"), QStringLiteral("名称"),
                                     QStringLiteral("产品名称"), QStringLiteral("货品名称"),
                                     QStringLiteral("name")};
    if (designation.contains(word))
        return Role::Designation;
    // 采购数量, 订货数量, 需求数量: every kind of 数量.
    if (quantity.contains(word) || word.endsWith(QStringLiteral("数量")))
        return Role::Quantity;
    if (brand.contains(word))
        return Role::Brand;
    if (unit.contains(word))
        return Role::Unit;
    if (note.contains(word))
        return Role::Note;
    if (number.contains(word))
        return Role::Number;
    if (name.contains(word))
        return Role::Name;
    return std::nullopt;
}

// The units a quantity is counted in.
const QString Units = QStringLiteral("pcs|pc|个|件|套|只|粒|盒|片|支|对");
// A count as written: "8", "1,000", "2.5" (which is none).
const QString Count = QStringLiteral("(\\d{1,3}(?:,\\d{3})+|\\d+(?:\\.\\d+)?)");

// A quantity as the text of a count: a whole number above 0, else 0.
int countOf(QString text) {
    bool ok = false;
    const int value = text.remove(u',').toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// A quantity as a cell holds one: "10", "10 pcs", "10个", "x5", "数量：8",
// "1,000"; full-width forms too.
struct Quantity {
    int count = 0; // 0 when it is no whole number above 0
    QString unit;
};
std::optional<Quantity> quantityOf(QStringView cell) {
    static const QRegularExpression pattern(QStringLiteral("^(?:数量\\s*:?\\s*)?[x×*]?\\s*") + Count
                                                + QStringLiteral("\\s*(") + Units
                                                + QStringLiteral(")?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        pattern.match(cell.toString().normalized(QString::NormalizationForm_KC).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return Quantity{countOf(match.captured(1)), match.captured(2)};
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

bool holdsDigit(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// What buyers write around a designation, read out of a text.
struct Words {
    QString number;      // "1、", "(1)"
    QString designation; // what remains
    std::optional<Quantity> quantity;
    QString quantityText; // as written, for a problem
    QString brand;
    QStringList notes; // Chinese words: "轴承", "急用"
};

// The catalogue's brands, each with the pattern that finds it as words of
// their own in a line, the longest names first.
using BrandPatterns = std::vector<std::pair<QString, QRegularExpression>>;
BrandPatterns brandPatterns(QStringList brands) {
    std::stable_sort(brands.begin(), brands.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    BrandPatterns patterns;
    for (const QString& brand : brands) {
        QString words = QRegularExpression::escape(brand.simplified());
        words.replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
        patterns.emplace_back(brand, QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])") + words
                                                            + QStringLiteral("(?![A-Za-z0-9])"),
                                                        QRegularExpression::CaseInsensitiveOption));
    }
    return patterns;
}

// Reads a message's line, or a cell that holds a designation, as buyers
// write them: numbering first, a quantity in any of its forms, a brand
// anywhere, Chinese words as notes, and the rest its designation. A number
// after the designation is its quantity, but where `lastNumberCounts` is
// false ("NU 205" in a sheet that has a quantity column).
Words readWords(QStringView line, const BrandPatterns& brands, bool lastNumberCounts = true) {
    Words words;
    QString text = line.toString().normalized(QString::NormalizationForm_KC);
    static const QRegularExpression thousands(QStringLiteral("(?<=\\d),(?=\\d{3}(?!\\d))"));
    text.remove(thousands);
    static const QRegularExpression numbering(QStringLiteral(
        "^\\s*(?:\\(\\s*(\\d{1,4})\\s*\\)|(\\d{1,4})\\s*(?:、|\\)|\\.(?!\\d)))\\s*"));
    // Numbering stands before a designation ("1、6205"), never is one
    // ("6205、10个").
    static const QRegularExpression designationLike(QStringLiteral("[A-Za-z0-9]*\\d[A-Za-z0-9]*"));
    if (const QRegularExpressionMatch match = numbering.match(text); match.hasMatch()) {
        const bool beforeDesignation = [&] {
            for (QRegularExpressionMatchIterator it =
                     designationLike.globalMatch(text, match.capturedLength());
                 it.hasNext();) {
                if (it.next().capturedLength() >= MinDesignationCharacters)
                    return true;
            }
            return false;
        }();
        if (beforeDesignation) {
            words.number = match.captured(1) + match.captured(2);
            text.remove(0, match.capturedLength());
        }
    }
    // Each form of a quantity, the clearest first; the first found counts.
    // A count against a designation ("*8", "x 8") follows one.
    static const QRegularExpression quantities[] = {
        QRegularExpression(QStringLiteral("数量\\s*:?\\s*") + Count + QStringLiteral("\\s*(")
                               + Units + QStringLiteral(")?"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\(\\s*") + Count + QStringLiteral("\\s*(") + Units
                               + QStringLiteral(")?\\s*\\)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9./*×-])") + Count + QStringLiteral("\\s*(")
                               + Units + QStringLiteral(")(?![A-Za-z])"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("[*×]\\s*") + Count + QStringLiteral("\\s*(") + Units
                               + QStringLiteral(")?"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9./-])[x]\\s*") + Count
                               + QStringLiteral("(?![A-Za-z0-9])"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression& form : quantities) {
        const QRegularExpressionMatch match = form.match(text);
        if (!match.hasMatch())
            continue;
        const bool againstDesignation = &form >= &quantities[3];
        if (againstDesignation && !holdsDigit(QStringView(text).first(match.capturedStart())))
            continue;
        words.quantity = Quantity{countOf(match.captured(1)), match.captured(2)};
        words.quantityText = match.captured(0).trimmed();
        text.replace(match.capturedStart(), match.capturedLength(), u' ');
        break;
    }
    for (const auto& [brand, name] : brands) {
        if (const QRegularExpressionMatch match = name.match(text); match.hasMatch()) {
            words.brand = brand;
            text.replace(match.capturedStart(), match.capturedLength(), u' ');
            break;
        }
    }
    // Chinese words, and what stands between words as punctuation.
    static const QRegularExpression chinesePunctuation(QStringLiteral("[\\x{3000}-\\x{303F}]"));
    text.replace(chinesePunctuation, QStringLiteral(" "));
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{2E80}-\\x{2FFF}\\x{3040}-\\x{9FFF}\\x{F900}-\\x{FAFF}]+"));
    for (QRegularExpressionMatchIterator it = chinese.globalMatch(text); it.hasNext();)
        words.notes.append(it.next().captured(0));
    text.replace(chinese, QStringLiteral(" "));
    static const QRegularExpression punctuation(QStringLiteral("[:;,!?~\"']|\\s-\\s"));
    text.replace(punctuation, QStringLiteral(" "));
    QStringList tokens = text.simplified().split(u' ', Qt::SkipEmptyParts);
    // A number last, after a designation, is its quantity ("NU 205" holds
    // none).
    static const QRegularExpression count(QStringLiteral("^") + Count + QStringLiteral("$"));
    if (lastNumberCounts && !words.quantity && tokens.size() > 1
        && holdsDigit(tokens.mid(0, tokens.size() - 1).join(u' '))) {
        if (const QRegularExpressionMatch match = count.match(tokens.constLast());
            match.hasMatch()) {
            words.quantity = Quantity{countOf(match.captured(1)), {}};
            words.quantityText = tokens.takeLast();
        }
    }
    // A number too short to be a designation is the quantity of a line
    // that has none ("Korvin 10").
    if (!words.quantity && tokens.size() == 1 && tokens.front().size() < MinDesignationCharacters) {
        if (const QRegularExpressionMatch match = count.match(tokens.front()); match.hasMatch()) {
            words.quantity = Quantity{countOf(match.captured(1)), {}};
            words.quantityText = tokens.takeFirst();
        }
    }
    words.designation = tokens.join(u' ');
    return words;
}

// A CSV file's records, their cells separated as its first line separates
// them; quoted cells may hold separators, doubled quotes and line breaks.
std::vector<QStringList> csvRows(QStringView text) {
    const QChar guessed = DelimitedText::SeparatorOf(text.left(text.indexOf(u'\n')));
    DelimitedText::Reader<char16_t> reader(
        std::u16string_view(text.utf16(), std::size_t(text.size())),
        guessed.isNull() ? u',' : guessed.unicode());
    std::vector<QStringList> rows;
    for (DelimitedText::Record<char16_t> record; reader.Next(record);) {
        QStringList& row = rows.emplace_back();
        for (const std::u16string& field : record.fields)
            row.append(QString::fromStdU16String(field));
    }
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

// A line of the text before it is read: its number, its text, and its cells
// where it has any.
struct RawLine {
    int number;
    QString text;
    QStringList cells; // empty for a line of words
};

// The lines among which a sheet's header may stand, from the first.
constexpr int HeaderWithin = 10;

class Reader {
public:
    explicit Reader(const QStringList& brands)
        : brands_(brands)
        , patterns_(brandPatterns(brands)) {}

    ReadList read(const std::vector<RawLine>& raw) && {
        std::size_t first = 0;
        for (std::size_t i = 0; i < raw.size() && i < std::size_t(HeaderWithin); ++i) {
            if (readHeader(raw[i].cells.isEmpty() ? QStringList{raw[i].text} : raw[i].cells)) {
                for (std::size_t title = 0; title < i; ++title)
                    list_.title.append(titleOf(raw[title]));
                list_.withoutQuantity =
                    std::none_of(columns_.begin(), columns_.end(), [](const auto& column) {
                        return column.second == Role::Quantity;
                    });
                first = i + 1;
                break;
            }
        }
        for (std::size_t i = first; i < raw.size(); ++i) {
            if (int(list_.lines.size()) >= MaxLines)
                throw Error(QStringLiteral("清单最多 %1 行，请分成几份查询。").arg(MaxLines));
            const RawLine& line = raw[i];
            list_.lines.push_back(!columns_.empty()      ? byHeader(line)
                                  : line.cells.isEmpty() ? byWords(line)
                                                         : byCells(line));
        }
        flagRepeats();
        return std::move(list_);
    }

private:
    static QString titleOf(const RawLine& line) {
        QStringList cells = line.cells.isEmpty() ? QStringList{line.text} : line.cells;
        cells.removeAll(QString());
        return cells.join(u' ');
    }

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

    bool hasColumn(Role role) const {
        return std::any_of(columns_.begin(), columns_.end(),
                           [role](const auto& column) { return column.second == role; });
    }

    void setQuantity(ListLine& read, const Quantity& quantity, const QString& written) const {
        if (quantity.count == 0) {
            read.problem = QStringLiteral("数量须为大于 0 的整数：") + written;
            return;
        }
        read.quantity = quantity.count;
        if (read.unit.isEmpty())
            read.unit = quantity.unit;
    }

    void setBrand(ListLine& read, const QString& cell) const {
        read.brand = brandOf(cell, brands_);
        if (read.brand.isEmpty())
            read.problem = QStringLiteral("目录中没有这个品牌：") + cell;
    }

    // What the words around a designation say, where no column says it.
    void takeWords(ListLine& read, const Words& words, QStringList& notes) const {
        read.designation = words.designation;
        notes += words.notes;
        if (read.customerNumber.isEmpty())
            read.customerNumber = words.number;
        if (read.brand.isEmpty())
            read.brand = words.brand;
        if (words.quantity && read.quantity == 0 && read.problem.isEmpty())
            setQuantity(read, *words.quantity, words.quantityText);
    }

    // A sheet's row, each cell as its column's header says; a line of text
    // below a sheet of several columns, by its words.
    ListLine byHeader(const RawLine& line) const {
        if (line.cells.isEmpty() && columns_.size() > 1)
            return byWords(line);
        ListLine read{.number = line.number, .text = line.text};
        const QStringList& cells = line.cells.isEmpty() ? QStringList{line.text} : line.cells;
        QStringList notes;
        const bool quantityColumn = hasColumn(Role::Quantity);
        for (const auto& [column, role] : columns_) {
            const QString cell = cells.value(column).trimmed();
            if (cell.isEmpty())
                continue;
            switch (role) {
            case Role::Designation:
                takeWords(read, readWords(cell, patterns_, !quantityColumn), notes);
                break;
            case Role::Quantity:
                if (const std::optional<Quantity> quantity = quantityOf(cell))
                    setQuantity(read, *quantity, cell);
                else
                    read.problem = QStringLiteral("数量须为大于 0 的整数：") + cell;
                break;
            case Role::Brand:
                setBrand(read, cell);
                break;
            case Role::Unit:
                read.unit = cell;
                break;
            case Role::Note:
                notes.prepend(cell);
                break;
            case Role::Number:
                read.customerNumber = cell;
                break;
            case Role::Name:
                break;
            }
        }
        return finished(std::move(read), notes);
    }

    // Cells without a header: the designation first; a quantity, a brand and
    // words after it, each told by its content.
    ListLine byCells(const RawLine& line) const {
        ListLine read{.number = line.number, .text = line.text};
        QStringList notes;
        takeWords(read, readWords(line.cells.value(0), patterns_), notes);
        for (qsizetype i = 1; i < line.cells.size() && read.problem.isEmpty(); ++i) {
            const QString& cell = line.cells[i];
            if (cell.isEmpty())
                continue;
            if (const std::optional<Quantity> quantity = quantityOf(cell); quantity) {
                if (read.quantity == 0)
                    setQuantity(read, *quantity, cell);
                else
                    read.problem = QStringLiteral("多余的内容：") + cell;
            } else if (!std::any_of(cell.begin(), cell.end(), [](QChar c) {
                           return c.unicode() < 0x80 && c.isLetterOrNumber();
                       })) {
                notes.append(cell);
            } else if (read.brand.isEmpty()) {
                setBrand(read, cell);
            } else {
                read.problem = QStringLiteral("多余的内容：") + cell;
            }
        }
        return finished(std::move(read), notes);
    }

    // A line of words, as in a message.
    ListLine byWords(const RawLine& line) const {
        ListLine read{.number = line.number, .text = line.text};
        QStringList notes;
        takeWords(read, readWords(line.text, patterns_), notes);
        return finished(std::move(read), notes);
    }

    ListLine finished(ListLine read, const QStringList& notes) const {
        read.note = notes.join(u' ');
        // A line of totals names no bearing, whatever its number.
        static const QRegularExpression totals(QStringLiteral("^(合计|总计|小计|共计|总数)"));
        if (std::any_of(notes.begin(), notes.end(),
                        [](const QString& note) { return totals.match(note).hasMatch(); })
            && !std::any_of(read.designation.begin(), read.designation.end(),
                            [](QChar c) { return c.isLetter(); })) {
            if (read.quantity == 0 && read.problem.isEmpty())
                read.quantity = countOf(read.designation);
            read.designation.clear();
            read.notADesignation = true;
            return read;
        }
        if (!read.problem.isEmpty())
            return read;
        if (!holdsDigit(read.designation)) {
            // Without a designation, a line that names a brand lacks one;
            // any other is a greeting, a total or a footnote.
            if (read.brand.isEmpty())
                read.notADesignation = true;
            else
                read.problem = QStringLiteral("没有型号");
        } else if (read.designation.size() > MaxDesignationLength) {
            read.problem = QStringLiteral("型号过长（最多 %1 个字符）").arg(MaxDesignationLength);
        } else if (std::count_if(read.designation.cbegin(), read.designation.cend(),
                                 [](QChar c) { return c.isLetterOrNumber(); })
                   < MinDesignationCharacters) {
            read.problem =
                QStringLiteral("型号过短（至少 %1 个字母或数字）").arg(MinDesignationCharacters);
        }
        return read;
    }

    void flagRepeats() {
        QHash<QString, int> first;
        for (ListLine& line : list_.lines) {
            if (!line.sought())
                continue;
            const QString key = folded(line.designation) + u'\n' + line.brand;
            if (const auto seen = first.constFind(key); seen != first.cend())
                line.repeats = *seen;
            else
                first.insert(key, line.number);
        }
    }

    const QStringList& brands_;
    const BrandPatterns patterns_;
    std::vector<std::pair<qsizetype, Role>> columns_;
    ReadList list_;
};

} // namespace

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()) {}

ReadList Read(QStringView text, const QStringList& brands) {
    std::vector<RawLine> raw;
    int number = 0;
    for (const QStringView line : text.tokenize(u'\n')) {
        ++number;
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QChar separator = DelimitedText::SeparatorOf(line);
        QStringList cells;
        if (!separator.isNull()) {
            // A sheet's empty first cells still count their columns.
            cells = DelimitedText::Cells(separator == u'\t' ? line : trimmed, separator);
            if (std::all_of(cells.begin(), cells.end(),
                            [](const QString& cell) { return cell.isEmpty(); }))
                continue;
        }
        raw.push_back({number, trimmed.toString(), std::move(cells)});
    }
    return Reader(brands).read(raw);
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
