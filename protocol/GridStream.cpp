#include "protocol/GridStream.h"

#include "protocol/GridTable.h"

#include <QStringBuilder>

#include <charconv>
#include <limits>

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
// Control characters that stand for CR, LF and U+0000 inside an encoded cell text.
constexpr char16_t EncodedCR = u'\x09';
constexpr char16_t EncodedLF = u'\x08';
constexpr char16_t EncodedNul = u'\x01';

// Offending texts longer than this are shortened in error messages, so that a
// body of megabytes never ends up in a message box.
constexpr qsizetype MaxQuotedText = 200;

[[noreturn]] void throwNotAnInteger(QStringView text) {
    QString quoted = text.size() > MaxQuotedText
                         ? text.first(MaxQuotedText).toString() + QStringLiteral("...")
                         : text.toString();
    throw GridStreamError(QStringLiteral("'%1' is not a valid integer value").arg(quoted));
}

[[noreturn]] void throwTooLarge(const QString& what, int count, int limit) {
    throw GridStreamError(
        QStringLiteral("结果表格的%1 %2 超出上限 %3，无法载入").arg(what).arg(count).arg(limit));
}

// A decimal integer with an optional sign that fits in an int.
int toInt(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        throwNotAnInteger(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throwNotAnInteger(text);
        value = value * 10 + (c - u'0');
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
            throwNotAnInteger(text);
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        throwNotAnInteger(text);
    return static_cast<int>(value);
}

// Splits `text` at its first comma: the part before it, and the rest after it.
struct Split {
    QStringView head;
    QStringView tail;
    bool hasComma;
};

Split splitAtComma(QStringView text) {
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return {QStringView(), text, false};
    return {text.first(comma), text.sliced(comma + 1), true};
}

// Cuts the body into lines: a line ends at CR, and the one code unit after the
// CR is skipped whatever it is.
class LineReader {
public:
    explicit LineReader(QStringView body)
        : body_(body) {}
    bool atEnd() const { return pos_ >= body_.size(); }
    qsizetype position() const { return pos_; }
    QStringView next() {
        qsizetype end = body_.indexOf(QChar(CR), pos_);
        if (end < 0)
            end = body_.size();
        const QStringView line = body_.sliced(pos_, end - pos_);
        pos_ = std::min(end + 2, body_.size());
        return line;
    }

private:
    QStringView body_;
    qsizetype pos_ = 0;
};

// An encoded text keeps what stands before its first encoded CR, with LF and
// U+0000 restored, since cells show one line.
QString decodeCellText(QStringView text) {
    const qsizetype cut = text.indexOf(QChar(EncodedCR));
    QString decoded = (cut < 0 ? text : text.first(cut)).toString();
    for (QChar& c : decoded) {
        if (c == EncodedLF)
            c = LF;
        else if (c == EncodedNul)
            c = QChar(0);
    }
    return decoded;
}

void appendInt(QString& out, int value) {
    char buffer[16];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    for (const char* p = buffer; p != result.ptr; ++p)
        out.append(QLatin1Char(*p));
}

void appendEncodedCellText(QString& out, QStringView text) {
    if (!text.contains(QChar(CR))) {
        out.append(text);
        return;
    }
    for (const QChar c : text) {
        switch (c.unicode()) {
        case CR:
            out.append(QChar(EncodedCR));
            break;
        case LF:
            out.append(QChar(EncodedLF));
            break;
        case 0:
            out.append(QChar(EncodedNul));
            break;
        default:
            out.append(c);
        }
    }
}

void appendLineEnd(QString& out) {
    out.append(QChar(CR));
    out.append(QChar(LF));
}

} // namespace

GridStreamError::GridStreamError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

void GridStream::Read(const QString& body, GridTable& table) {
    LineReader lines(body);
    if (lines.atEnd())
        return;

    if (const QStringView sizeLine = lines.next(); !sizeLine.isEmpty()) {
        const Split size = splitAtComma(sizeLine);
        const int columns = toInt(size.head);
        if (columns > GridTable::MaxColumns)
            throwTooLarge(QStringLiteral("列数"), columns, GridTable::MaxColumns);
        table.setColumnCount(columns);
        const int rows = toInt(size.tail);
        if (rows > GridTable::MaxRows)
            throwTooLarge(QStringLiteral("行数"), rows, GridTable::MaxRows);
        table.setRowCount(rows);
    }

    // The shortest cell line, "0,0," with its line end, takes six code units.
    const qsizetype expectedCells = std::min<qsizetype>(
        qsizetype(table.columnCount()) * table.rowCount(), (body.size() - lines.position()) / 6);
    GridTable::Loader loader(table, body, expectedCells);
    while (!lines.atEnd()) {
        const QStringView line = lines.next();
        if (line.startsWith(u"cw")) {
            const Split width = splitAtComma(line.sliced(std::min<qsizetype>(3, line.size())));
            const int column = toInt(width.head);
            const int pixels = toInt(width.tail);
            if (column < 0 || column >= table.columnCount())
                throw GridStreamError(QStringLiteral("Grid index out of range"));
            table.setColumnWidth(column, pixels);
            continue;
        }

        const Split first = splitAtComma(line);
        if (!first.hasComma || first.head.isEmpty())
            break;
        const int column = toInt(first.head);
        const Split second = splitAtComma(first.tail);
        if (!second.hasComma || second.head.isEmpty())
            break;
        const int row = toInt(second.head);

        const QStringView text = second.tail;
        if (text.contains(QChar(EncodedLF)))
            loader.setCell(column, row, decodeCellText(text));
        else
            loader.setCellFromSource(column, row, text.data() - body.data(), text.size());
    }
}

QString GridStream::EncodedCellText(QStringView text) {
    QString out;
    appendEncodedCellText(out, text);
    return out;
}

QString GridStream::Write(const GridTable& table) {
    QString out;
    appendInt(out, table.columnCount());
    out.append(u',');
    appendInt(out, table.rowCount());
    appendLineEnd(out);
    for (int column = 0; column < table.columnCount(); ++column) {
        out.append(u"cw ");
        appendInt(out, column);
        out.append(u',');
        appendInt(out, table.columnWidth(column));
        appendLineEnd(out);
    }
    table.forEachCell([&out](int column, int row, QStringView text) {
        appendInt(out, column);
        out.append(u',');
        appendInt(out, row);
        out.append(u',');
        appendEncodedCellText(out, text);
        appendLineEnd(out);
    });
    return out;
}
