/*
 * Splits delimited text into records and fields, and writes rows back with the quoting the reader
 * undoes. Reader::Next moves a cursor and a line count that persist between calls, so one reader
 * hands out records in order. Cells and SeparatorOf serve single pasted lines. appendLine, Line
 * and Csv all quote through AppendCell.
 */
#include "DelimitedText.h"

#include <QRegularExpression>

#include <algorithm>

namespace DelimitedText {

template <typename Char>
bool Reader<Char>::Next(Record<Char>& record) {
    // An empty text yields no record, and a text ending in a line break yields none after it.
    if (at_ >= text_.size())
        return false;
    record.line = line_;
    record.fields.clear();
    record.error.clear();
    std::basic_string<Char> field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field's quotes have closed
    // Only the first fault of a record is kept.
    const auto fail = [&record](const std::string& why) {
        if (record.error.empty())
            record.error = why;
    };
    // Keeps `c` unless the field or the record has grown beyond its limit.
    const auto keep = [&](Char c) {
        // A unit past the limit is dropped: with 65536 units the message reads "a field longer
        // than 64 KiB" (65536 >> 10).
        if (field.size() < limits_.maxFieldUnits)
            field += c;
        else
            fail("a field longer than " + std::to_string(limits_.maxFieldUnits >> 10) + " KiB");
    };
    const auto endField = [&] {
        if (record.fields.size() < limits_.maxFields)
            record.fields.push_back(std::move(field));
        else
            fail("more than " + std::to_string(limits_.maxFields) + " fields");
        // The moved-from string is cleared before the next field, and a field beyond maxFields is
        // dropped here.
        field.clear();
    };
    while (at_ < text_.size()) {
        const Char c = text_[at_++];
        if (quoted) {
            if (c == Char('"')) {
                // Two quotes inside a quoted field stand for one: "a""b" reads as a"b.
                if (at_ < text_.size() && text_[at_] == Char('"')) {
                    keep(c);
                    ++at_;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                // A line per LF, or per CR not followed by LF, so CR LF inside quotes adds one
                // line, not two.
                line_ += c == Char('\n')
                         || (c == Char('\r') && (at_ == text_.size() || text_[at_] != Char('\n')));
                keep(c);
            }
            continue;
        }
        if (c == separator_) {
            endField();
            wasQuoted = false;
        } else if (c == Char('\n') || c == Char('\r')) {
            // Consumes the LF of a CR LF pair, so it cannot end an empty record on the next call.
            at_ += c == Char('\r') && at_ < text_.size() && text_[at_] == Char('\n');
            ++line_;
            endField();
            return true;
        } else if (wasQuoted) {
            fail("text after a closing quote");
            keep(c);
        } else if (c == Char('"') && field.empty()) {
            quoted = true;
        } else {
            keep(c);
        }
    }
    if (quoted)
        fail("a quote is not closed before the end of the file");
    endField();
    return true;
}

template class Reader<char>;
template class Reader<char16_t>;

// Reads only the first record, so a quoted cell keeps its line breaks but anything after the first
// unquoted break is ignored; the record's error is not looked at, and an empty line gives an empty
// list.
QStringList Cells(QStringView line, QChar separator) {
    Reader<char16_t> reader(std::u16string_view(line.utf16(), std::size_t(line.size())),
                            separator.unicode());
    Record<char16_t> record;
    QStringList cells;
    // A line break outside quotes ends the line.
    if (reader.Next(record)) {
        for (const std::u16string& field : record.fields)
            cells.append(QString::fromStdU16String(field).trimmed());
    }
    return cells;
}

QChar SeparatorOf(QStringView line) {
    // Drops a comma between a digit and exactly three digits: in "1,234,567" both go, in "1,2345"
    // or "a,123" none does.
    static const QRegularExpression thousands(QStringLiteral("(?<=\\d),(?=\\d{3}(?!\\d))"));
    if (line.contains(u'\t'))
        return u'\t';
    const QString withoutThousands = line.toString().remove(thousands);
    // Tried in this order, not in the order they appear: "1;2,3" gives a comma.
    for (const QChar candidate : {QChar(u','), QChar(u'，'), QChar(u';'), QChar(u'；')}) {
        if (withoutThousands.contains(candidate))
            return candidate;
    }
    return {};
}

namespace {

// A row as a line of UTF-8, ending in CR LF, appended to `out`.
void appendLine(QByteArray& out, const QStringList& cells, char separator) {
    for (qsizetype index = 0; index < cells.size(); ++index) {
        if (index > 0)
            out += separator;
        AppendCell(out, cells[index].toUtf8(), separator);
    }
    out += "\r\n";
}

} // namespace

QString Line(const QStringList& cells, QChar separator) {
    QByteArray line;
    appendLine(line, cells, separator.toLatin1());
    return QString::fromUtf8(line);
}

void AppendCell(QByteArray& out, QByteArrayView cell, char separator) {
    // UTF-8 multi-byte sequences use only bytes of 0x80 and up, so they never match the ASCII
    // characters tested here.
    const bool plain = std::none_of(cell.begin(), cell.end(), [separator](char c) {
        return c == separator || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        out += cell;
        return;
    }
    // A cell that needs quotes is wrapped and its quotes doubled: a"b becomes "a""b".
    out += '"';
    for (const char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

QByteArray Csv(const QList<QStringList>& rows) {
    QByteArray csv = QByteArrayLiteral("\xEF\xBB\xBF");
    for (const QStringList& row : rows)
        appendLine(csv, row, ',');
    return csv;
}

} // namespace DelimitedText
