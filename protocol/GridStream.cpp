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
        skipLineEndAt(end);
        return line;
    }
    void skipLineEndAt(qsizetype end) { pos_ = std::min(end + 2, body_.size()); }

private:
    QStringView body_;
    qsizetype pos_ = 0;
};

// A cell line in its usual form, "column,row,text" with numbers of at most
// nine digits and no sign, read in one pass. The rest go the general way.
struct PlainCell {
    int column = 0;
    int row = 0;
    qsizetype textBegin = 0;
    qsizetype textEnd = 0;
    bool encoded = false;
};

// The number at `at`, ending at a comma, which is passed.
bool plainNumber(const char16_t*& at, const char16_t* end, int& value) {
    const char16_t* const first = at;
    const char16_t* const limit = std::min(end, at + 9);
    unsigned number = 0;
    for (; at < limit && unsigned(*at - u'0') <= 9; ++at)
        number = number * 10 + unsigned(*at - u'0');
    if (at == first || at == end || *at != u',')
        return false;
    ++at;
    value = int(number);
    return true;
}

bool readPlainCell(QStringView body, qsizetype lineStart, PlainCell& cell) {
    const char16_t* const begin = body.utf16();
    const char16_t* const end = begin + body.size();
    const char16_t* at = begin + lineStart;
    if (!plainNumber(at, end, cell.column) || !plainNumber(at, end, cell.row))
        return false;
    cell.textBegin = at - begin;
    bool encoded = false;
    for (; at < end; ++at) {
        // Only control characters need a second look.
        if (*at < u' ') {
            if (*at == CR)
                break;
            encoded |= *at == EncodedLF;
        }
    }
    cell.textEnd = at - begin;
    cell.encoded = encoded;
    return true;
}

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

void GridStream::Read(const QString& body, GridTable& table, const CellRead& cellRead) {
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
    const auto setCell = [&](int column, int row, qsizetype lineStart, QStringView text,
                             bool encoded) {
        if (encoded) {
            const QString decoded = decodeCellText(text);
            if (loader.setCell(column, row, lineStart, decoded) && cellRead && !decoded.isEmpty())
                cellRead(column, row, decoded);
        } else if (loader.setCellFromSource(column, row, lineStart) && cellRead
                   && !text.isEmpty()) {
            cellRead(column, row, text);
        }
    };
    while (!lines.atEnd()) {
        const qsizetype lineStart = lines.position();
        if (PlainCell plain; readPlainCell(body, lineStart, plain)) {
            setCell(plain.column, plain.row, lineStart,
                    QStringView(body).sliced(plain.textBegin, plain.textEnd - plain.textBegin),
                    plain.encoded);
            lines.skipLineEndAt(plain.textEnd);
            continue;
        }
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
        setCell(column, row, line.data() - body.data(), text, text.contains(QChar(EncodedLF)));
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
