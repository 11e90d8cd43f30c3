#include "spreadsheet/DelimitedText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The records of `text`, each its line, fields and error, as one string:
// "1:a|b" or "3:a|b!text after a closing quote".
template <typename Char>
std::vector<std::string> recordsOf(std::basic_string_view<Char> text, Char separator,
                                   const DelimitedText::Limits& limits = {}) {
    DelimitedText::Reader<Char> reader(text, separator, limits);
    std::vector<std::string> records;
    for (DelimitedText::Record<Char> record; reader.Next(record);) {
        std::string shown = std::to_string(record.line) + ':';
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            const auto& field = record.fields[i];
            if constexpr (std::is_same_v<Char, char>)
                shown += (i ? "|" : "") + field;
            else
                shown += (i ? "|" : "") + QString::fromStdU16String(field).toStdString();
        }
        if (!record.error.empty())
            shown += '!' + record.error;
        records.push_back(shown);
    }
    return records;
}

// One table of cases, read from UTF-8 bytes as the server reads a catalogue
// and from UTF-16 text as the client reads a list: the same records.
TEST(DelimitedText, ReadsRecordsAsSpreadsheetProgramsWriteThem) {
    const struct {
        const char* text;
        std::vector<std::string> records;
    } cases[] = {
        {"a,b\nc,d\n", {"1:a|b", "2:c|d"}},
        {"a,b\r\nc,d", {"1:a|b", "2:c|d"}},
        {"a,b\rc,d\r", {"1:a|b", "2:c|d"}},
        {"a,,\n,\n", {"1:a||", "2:|"}},
        {"\"a,b\",\"say \"\"hi\"\"\"\n", {"1:a,b|say \"hi\""}},
        // A quoted line break is the field's; the next record counts it.
        {"\"two\nlines\",x\ny,z\n", {"1:two\nlines|x", "3:y|z"}},
        {"\"two\r\nlines\"\nnext", {"1:two\r\nlines", "3:next"}},
        // A quote inside an unquoted field stands for itself.
        {"6205 \"2RS\",3\n", {"1:6205 \"2RS\"|3"}},
        {"\"Korvin\"x,y\n", {"1:Korvinx|y!text after a closing quote"}},
        {"a,\"open\nend", {"1:a|open\nend!a quote is not closed before the end of the file"}},
        {"", {}},
        {"\n", {"1:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bytes = c.text;
        EXPECT_EQ(recordsOf<char>(bytes, ','), c.records);
        const std::u16string units = QString::fromUtf8(c.text).toStdU16String();
        EXPECT_EQ(recordsOf<char16_t>(units, u','), c.records);
    }
    // Tabs and semicolons as the separator.
    EXPECT_EQ(recordsOf<char>("a\tb,c\n", '\t'), std::vector<std::string>{"1:a|b,c"});
    EXPECT_EQ(recordsOf<char16_t>(u"型号；数量\n", u'；'), std::vector<std::string>{"1:型号|数量"});
}

TEST(DelimitedText, ARecordBeyondItsLimitsIsAnErrorAndKeepsNoMore) {
    const DelimitedText::Limits limits{.maxFields = 3, .maxFieldUnits = 4 * 1024};
    const std::string wide = "a,b,c,d,e\nf\n";
    EXPECT_EQ(recordsOf<char>(wide, ',', limits),
              (std::vector<std::string>{"1:a|b|c!more than 3 fields", "2:f"}));
    const std::string longField = std::string(5000, 'x') + ",y\n";
    const std::vector<std::string> records = recordsOf<char>(longField, ',', limits);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "1:" + std::string(4096, 'x') + "|y!a field longer than 4 KiB");
}

TEST(DelimitedText, ALinesSeparatorIsTheOneItUses) {
    const struct {
        QString line;
        QChar separator;
        QStringList cells;
    } cases[] = {
        {u"6205ZZ\t10\tKorvin"_s, u'\t', {u"6205ZZ"_s, u"10"_s, u"Korvin"_s}},
        {u"6205, 10"_s, u',', {u"6205"_s, u"10"_s}},
        {u"6205，10个"_s, u'，', {u"6205"_s, u"10个"_s}},
        {u"6205;10"_s, u';', {u"6205"_s, u"10"_s}},
        {u"\"6205, 2RS\",3"_s, u',', {u"6205, 2RS"_s, u"3"_s}},
        // A thousands separator separates no cells.
        {u"6205 1,000个"_s, QChar(), {}},
        {u"轴承 6205 急用"_s, QChar(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(DelimitedText::SeparatorOf(c.line), c.separator);
        if (!c.separator.isNull()) {
            EXPECT_EQ(DelimitedText::Cells(c.line, c.separator), c.cells);
        }
    }
}

TEST(DelimitedText, QuotesOnlyCellsThatNeedIt) {
    const struct {
        QString cell;
        QString comma;
        QString tab;
    } cases[] = {
        {u"6205-2RS"_s, u"6205-2RS"_s, u"6205-2RS"_s},
        {u"深沟球轴承"_s, u"深沟球轴承"_s, u"深沟球轴承"_s},
        {u""_s, u""_s, u""_s},
        {u"a,b"_s, u"\"a,b\""_s, u"a,b"_s},
        {u"a\tb"_s, u"a\tb"_s, u"\"a\tb\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"two\nlines"_s, u"\"two\nlines\""_s, u"\"two\nlines\""_s},
        {u"cr\rend"_s, u"\"cr\rend\""_s, u"\"cr\rend\""_s},
        {u" spaced "_s, u" spaced "_s, u" spaced "_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(DelimitedText::Line({c.cell, u"x"_s}, u','), c.comma + u",x\r\n"_s);
        EXPECT_EQ(DelimitedText::Line({c.cell, u"x"_s}, u'\t'), c.tab + u"\tx\r\n"_s);
    }
}

TEST(DelimitedText, CsvIsUtf8AfterAByteOrderMark) {
    const QByteArray csv = DelimitedText::Csv({{u"型号"_s, u"d"_s}, {u"6205,Z"_s, u"25"_s}});
    EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF"
                              "\xE5\x9E\x8B\xE5\x8F\xB7,d\r\n\"6205,Z\",25\r\n"));
    EXPECT_EQ(DelimitedText::Csv({}), QByteArray("\xEF\xBB\xBF"));
}

} // namespace
