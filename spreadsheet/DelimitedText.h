#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// Tables as delimited text (CSV, tab-separated), read and written the way
// spreadsheet programs do: a record a line, lines ending in LF, CR LF or CR;
// cells apart by the separator; a cell that holds the separator, a
// quotation mark or a line break put in quotation marks with its own
// quotation marks doubled. Read from UTF-8 bytes (char) or from UTF-16 text
// (char16_t) alike.
namespace DelimitedText {

// What one record may hold: more fields, or a longer field, make the record
// an error, and what lies beyond is not kept.
struct Limits {
    std::size_t maxFields = 1024;
    std::size_t maxFieldUnits = 64 * 1024; // bytes or UTF-16 units
};

template <typename Char>
struct Record {
    qint64 line = 0; // where the record begins, from 1
    std::vector<std::basic_string<Char>> fields;
    std::string error; // why the record is not as it should be, if it is not
};

// The records of a text, one at a time. A field may be quoted, and then hold
// separators and line breaks; a quote inside an unquoted field stands for
// itself; text after a closing quote, and a quote not closed by the end, are
// errors of their record, its text kept.
template <typename Char>
class Reader {
public:
    Reader(std::basic_string_view<Char> text, Char separator, const Limits& limits = {})
        : text_(text)
        , separator_(separator)
        , limits_(limits) {}

    // The next record; false at the end of the text.
    bool Next(Record<Char>& record);

private:
    std::basic_string_view<Char> text_;
    const Char separator_;
    const Limits limits_;
    std::size_t at_ = 0;
    qint64 line_ = 1;
};

extern template class Reader<char>;
extern template class Reader<char16_t>;

// The cells of one line of text, each trimmed.
QStringList Cells(QStringView line, QChar separator);

// The separator of a line's cells, as a table pasted or saved separates
// them: a tab, else a comma (ASCII or full-width) or semicolon that is no
// thousands separator ("1,000"); none (a null QChar) for a line of words.
QChar SeparatorOf(QStringView line);

// A row as a line of text, ending in CR LF; the separator is ASCII.
QString Line(const QStringList& cells, QChar separator);
// A cell as a line holds it, UTF-8, appended to `out`.
void AppendCell(QByteArray& out, QByteArrayView cell, char separator);

// A CSV file: the rows in UTF-8 after a byte-order mark, by which
// spreadsheet programs know the encoding and show Chinese text as such.
QByteArray Csv(const QList<QStringList>& rows);

} // namespace DelimitedText
