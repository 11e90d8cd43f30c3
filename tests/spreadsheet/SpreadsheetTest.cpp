// Workbooks and text files as traders' programs save them, damaged and
// hostile ones among them, read and written by the spreadsheet library.

#include "spreadsheet/TextFile.h"
#include "spreadsheet/XlsxReader.h"
#include "spreadsheet/XlsxWriter.h"
#include "support/PeakMemory.h"
#include "support/PythonRun.h"

#include <QDeadlineTimer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The rows of a sheet as a table: rows and cells the sheet skips empty.
std::vector<QStringList> padded(const auto& source, const Spreadsheet::ReadLimits& limits = {}) {
    std::vector<QStringList> rows;
    Spreadsheet::ReadFirstSheet(source, limits,
                                [&rows](qint64 row, const std::vector<Spreadsheet::Cell>& cells) {
                                    rows.resize(std::size_t(row) + 1);
                                    for (const Spreadsheet::Cell& cell : cells) {
                                        rows.back().resize(cell.column + 1);
                                        rows.back()[cell.column] = cell.text;
                                    }
                                });
    return rows;
}

class Workbooks : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        const PythonRun made = MakeWorkbooks(folder->path());
        ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    }
    static void TearDownTestSuite() { delete folder; }
    static QString path(const QString& name) { return folder->filePath(name); }

    static inline QTemporaryDir* folder = nullptr;
};

TEST_F(Workbooks, TheFirstSheetIsReadWithEveryKindOfCell) {
    const std::vector<QStringList> rows = padded(path(u"parts.xlsx"_s));
    const std::vector<QStringList> expected = {
        {u"型号"_s, u"数量"_s},
        {u" 6205 2RS "_s, u"10"_s},
        {},
        {u"6205ZZ"_s, QString(), u"0.131"_s},
        {u"6205ZZ"_s, u"TRUE"_s, u"#N/A"_s},
        {u"6205"_s, u"0.015"_s},
    };
    EXPECT_EQ(rows, expected);

    const std::vector<QStringList> saved = padded(path(u"inquiry.xlsx"_s));
    const std::vector<QStringList> inquiry = {{u"品牌"_s, u"规格型号"_s, u"数量"_s},
                                              {u"Korvin"_s, u"6205ZZ"_s, u"10"_s},
                                              {QString(), u"6205"_s, u"4"_s},
                                              {u"nordal"_s, u"62052RS"_s, u"2"_s}};
    EXPECT_EQ(saved, inquiry);
}

TEST_F(Workbooks, ADamagedOrHostileWorkbookIsAClearErrorSoon) {
    Spreadsheet::ReadLimits limits;
    limits.maxPartBytes = 8 << 20;
    limits.maxCells = 100'000;
    const struct {
        QString file;
        QString message; // how the Chinese message begins
    } cases[] = {
        {u"truncated.xlsx"_s, u"不是 XLSX 工作簿："_s},
        {u"text.xlsx"_s, u"不是 XLSX 工作簿："_s},
        {u"missing.xlsx"_s, u"无法读取工作簿："_s},
        {u"no-sheet.xlsx"_s, u"不是 XLSX 工作簿：没有工作表"_s},
        {u"inflating.xlsx"_s, u"XLSX 工作簿过大：xl/worksheets/list.xml 解压后超过 8 MiB"_s},
        {u"white.xlsx"_s, u"XLSX 工作簿已损坏：xl/worksheets/list.xml：两个标记之间超过 1 MiB"_s},
        {u"long-shared.xlsx"_s, u"XLSX 工作簿过大：单元格超过 32767 个字符"_s},
        {u"cells.xlsx"_s, u"XLSX 工作簿过大：多于 100000 个单元格"_s},
        {u"far-row.xlsx"_s, u"XLSX 工作簿过大：多于 1048576 行"_s},
        {u"far-column.xlsx"_s, u"XLSX 工作簿过大：多于 16384 列"_s},
        {u"laughs.xlsx"_s, u"XLSX 工作簿已损坏：xl/sharedStrings.xml："_s},
        {u"no-string.xlsx"_s,
         u"XLSX 工作簿已损坏：xl/worksheets/list.xml：没有第 7 个共享字符串"_s},
        {u"broken-xml.xlsx"_s, u"XLSX 工作簿已损坏：xl/worksheets/list.xml：第 1 行有误"_s},
    };
    for (const auto& c : cases) {
        const QDeadlineTimer soon(10000);
        try {
            Spreadsheet::ReadFirstSheet(path(c.file), limits, [](qint64, const auto&) {});
            ADD_FAILURE() << c.file.toStdString() << " was read";
        } catch (const Spreadsheet::ReadError& error) {
            EXPECT_TRUE(error.chineseMessage().startsWith(c.message))
                << c.file.toStdString() << ": " << error.chineseMessage().toStdString();
            EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
        }
        EXPECT_FALSE(soon.hasExpired()) << c.file.toStdString();
    }
}

TEST_F(Workbooks, WhatARowHoldsIsAllItCostsWhateverTheSheetSpellsOut) {
    // A cell in the last column of each row; a shared string in every cell
    // of its rows: read a row at a time, as sparse as they are.
    const struct {
        QString file;
        qint64 rows;
        qint64 cells;
    } cases[] = {{u"far-cells.xlsx"_s, 10'000, 10'000}, {u"wide-shared.xlsx"_s, 100, 1'638'400}};
    for (const auto& c : cases) {
        qint64 rows = 0;
        qint64 cells = 0;
        const QDeadlineTimer soon(20000);
        const std::optional<qint64> growth = PeakGrowthKiB([&] {
            Spreadsheet::ReadFirstSheet(path(c.file), {}, [&](qint64, const auto& row) {
                ++rows;
                cells += qint64(row.size());
            });
        });
        EXPECT_EQ(rows, c.rows) << c.file.toStdString();
        EXPECT_EQ(cells, c.cells) << c.file.toStdString();
        EXPECT_FALSE(soon.hasExpired()) << c.file.toStdString();
        if (growth && !UnderSanitizers) {
            EXPECT_LT(*growth, 64 * 1024) << c.file.toStdString() << ": KiB at the peak";
        }
    }
}

TEST_F(Workbooks, WrittenNumbersStayNumbersAndDesignationsStayText) {
    const QByteArray bytes =
        Spreadsheet::XlsxBytes({.name = u"询价单"_s,
                                .header = {u"行"_s, u"型号"_s, u"内径d(mm)"_s, u"说明"_s},
                                .rows = {{u"1"_s, u"6205"_s, u"25"_s, u"两面密封"_s},
                                         {u"2"_s, u"30205"_s, u"16.25"_s, QString()}},
                                .numericColumns = {true, false, true, false}});
    EXPECT_EQ(padded(bytes),
              (std::vector<QStringList>{{u"行"_s, u"型号"_s, u"内径d(mm)"_s, u"说明"_s},
                                        {u"1"_s, u"6205"_s, u"25"_s, u"两面密封"_s},
                                        {u"2"_s, u"30205"_s, u"16.25"_s}}));
    // As a spreadsheet program's reader sees the cells.
    const QString written = folder->filePath(u"written.xlsx"_s);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const PythonRun reader =
        RunPython(u"import openpyxl,sys\n"
                  "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
                  "    print(' '.join(type(c.value).__name__ for c in row))"_s,
                  {written});
    ASSERT_TRUE(reader.finished);
    EXPECT_EQ(reader.output, "str str str str\nint str int str\nint str float NoneType\n")
        << reader.errors.toStdString();
}

TEST(TextFiles, AreReadInTheEncodingTheyAreWrittenIn) {
    const QString text = u"型号,数量\r\n6205,10\r\n"_s;
    QStringEncoder gb18030("GB18030");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const struct {
        QByteArray bytes;
        Spreadsheet::Encoding encoding;
    } cases[] = {
        {text.toUtf8(), Spreadsheet::Encoding::Utf8},
        {"\xef\xbb\xbf" + text.toUtf8(), Spreadsheet::Encoding::Utf8},
        {gb18030(text), Spreadsheet::Encoding::Gb18030},
        {utf16(text), Spreadsheet::Encoding::Utf16},
    };
    for (const auto& c : cases) {
        const Spreadsheet::DecodedText decoded = Spreadsheet::DecodeText(c.bytes);
        EXPECT_EQ(decoded.text, text) << Spreadsheet::EncodingName(c.encoding).toStdString();
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_TRUE(decoded.malformed.empty());
    }
}

TEST(TextFiles, BytesNotTextInTheirEncodingAreToldByLineAndOffset) {
    QStringEncoder gb18030("GB18030");
    const QByteArray gb = gb18030(u"型号,数量\r\n6205,10\r\n"_s);
    const QByteArray utf8 = u"型号,数量\n深沟球轴承,6205\n"_s.toUtf8();
    QByteArray utf16 = "\xff\xfe";
    for (const char16_t unit : u"型号\n6205\n62\xD800"
                               "05\n")
        utf16 += QByteArray(reinterpret_cast<const char*>(&unit), 2);
    utf16.chop(2); // the literal's end
    const struct {
        const char* what;
        QByteArray bytes;
        Spreadsheet::Encoding encoding;
        std::vector<Spreadsheet::Malformed> malformed;
    } cases[] = {
        // a byte no GB18030 sequence begins with, twice on line 3; one cut
        // short at the end
        {"GB18030",
         gb
             + "62\x80"
               "06\xff\r\n",
         Spreadsheet::Encoding::Gb18030,
         {{3, gb.size() + 2}}},
        {"GB18030 cut short",
         gb + "6207\xB0",
         Spreadsheet::Encoding::Gb18030,
         {{3, gb.size() + 4}}},
        // UTF-8 with a stray byte stays UTF-8
        {"UTF-8",
         utf8
             + "62\xff"
               "08\n",
         Spreadsheet::Encoding::Utf8,
         {{3, utf8.size() + 2}}},
        {"UTF-16", utf16, Spreadsheet::Encoding::Utf16, {{3, 2 + 2 * 10}}},
    };
    for (const auto& c : cases) {
        const Spreadsheet::DecodedText decoded = Spreadsheet::DecodeText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
        EXPECT_EQ(decoded.malformed, c.malformed) << c.what;
    }
}

} // namespace
