// Lists as buyers and sales staff bring them: pasted from a spreadsheet or an
// e-mail, typed, or saved by a spreadsheet program, and what each line of
// them becomes.

#include "lists/ListReader.h"

#include "support/PeakMemory.h"
#include "support/PythonRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Brand catalogue passed to every Read call. Tests expect a brand written in any case or spacing
// to come back spelled as here, and a word that is not in the list to be reported as an unknown
// brand.
const QStringList Brands = {u"Korvin"_s, u"Hallberg"_s, u"Taiyuan Precision"_s,
                            u"Nordal"_s, u"Ostrava"_s,  u"Sakuma"_s};

// A line as the tests expect it: number, designation, quantity, brand,
// problem, and what else the customer wrote on it.
struct Expected {
    // Line of the input this ListLine came from, counting from 1. Blank, header and title lines
    // count too, so a header row pushes the first item to 2.
    int number = 0;
    QString designation = {};
    // 0 both when the line names no quantity and when the quantity it names is refused; problem
    // then tells which.
    int quantity = 0;
    QString brand = {};
    // Empty when the line reads cleanly; otherwise the exact message the user is shown.
    QString problem = {};
    QString unit = {};
    QString note = {};
    // The customer's own numbering, taken from a sequence column or a leading "1、" or "(12)". A
    // totals row puts its label here.
    QString customerNumber = {};
    // True for greetings, totals and footnotes. Their words go to note and a lone number to
    // quantity, and designation stays empty.
    bool notADesignation = false;
};

// Compares field by field after asserting the count, so each wrong field is reported on its own.
// The ASSERT on size returns before the loop when the counts differ, which keeps expected[i] in
// range.
void expectLines(const std::vector<ListLine>& lines, const std::vector<Expected>& expected,
                 const QString& input) {
    ASSERT_EQ(lines.size(), expected.size()) << input.toStdString();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Tags every failure below with the input text and the line index, because the case loops
        // give gtest no other way to tell which case failed.
        SCOPED_TRACE(input.toStdString() + " line " + std::to_string(i));
        EXPECT_EQ(lines[i].number, expected[i].number);
        EXPECT_EQ(lines[i].designation, expected[i].designation);
        EXPECT_EQ(lines[i].quantity, expected[i].quantity);
        EXPECT_EQ(lines[i].brand, expected[i].brand);
        EXPECT_EQ(lines[i].problem, expected[i].problem);
        EXPECT_EQ(lines[i].unit, expected[i].unit);
        EXPECT_EQ(lines[i].note, expected[i].note);
        EXPECT_EQ(lines[i].customerNumber, expected[i].customerNumber);
        EXPECT_EQ(lines[i].notADesignation, expected[i].notADesignation);
    }
}

// Each text is read as a whole list, so a case may expect several lines or a line number above 1.
TEST(ListReader, EachPastedLineBecomesADesignationWithItsQuantityAndBrand) {
    const struct {
        QString text;
        // Positional braces fill number, designation, quantity, brand and problem in that order.
        // Designated initializers are used where unit, note or a later field is needed.
        std::vector<Expected> lines;
    } cases[] = {
        // a spreadsheet's cells, copied
        {u"6205ZZ\t10\tKorvin"_s, {{1, u"6205ZZ"_s, 10, u"Korvin"_s}}},
        {u"6205ZZ\tnordal\t3"_s, {{1, u"6205ZZ"_s, 3, u"Nordal"_s}}},
        {u"\t5\tKorvin"_s, {{1, QString(), 5, u"Korvin"_s, u"没有型号"_s}}},
        // an e-mail's lines
        {u"6205 2RS 10"_s, {{1, u"6205 2RS"_s, 10}}},
        {u"6205 2RS"_s, {{1, u"6205 2RS"_s}}},
        {u"6205-2RS, 4, NORDAL"_s, {{1, u"6205-2RS"_s, 4, u"Nordal"_s}}},
        {u"6205LLU；2"_s, {{1, u"6205LLU"_s, 2}}},
        {u"6205，２０个"_s,
         {{.number = 1, .designation = u"6205"_s, .quantity = 20, .unit = u"个"_s}}},
        {u"Taiyuan Precision 6205 2RS 8"_s, {{1, u"6205 2RS"_s, 8, u"Taiyuan Precision"_s}}},
        {u"6205 2RS 10 pcs"_s,
         {{.number = 1, .designation = u"6205 2RS"_s, .quantity = 10, .unit = u"pcs"_s}}},
        {u"6205\tx5"_s, {{1, u"6205"_s, 5}}},
        {u"\"6205, 2RS\",3"_s, {{1, u"6205 2RS"_s, 3}}},
        // blank lines are passed over, and lines keep their numbers
        {u"  6205  \n\n \n6206\t\r\n"_s, {{1, u"6205"_s}, {4, u"6206"_s}}},
        // a header says which column holds what
        {u"型号\t数量\t品牌\n6205\t3\tSakuma"_s, {{2, u"6205"_s, 3, u"Sakuma"_s}}},
        {u"品牌,规格型号,数量,备注\nKorvin,6205,2,急用\n,6206,,"_s,
         {{.number = 2,
           .designation = u"6205"_s,
           .quantity = 2,
           .brand = u"Korvin"_s,
           .note = u"急用"_s},
          {3, u"6206"_s}}},
        {u"序号\tDesignation\tQty\n1\t6205\t4"_s,
         {{.number = 2, .designation = u"6205"_s, .quantity = 4, .customerNumber = u"1"_s}}},
        // what cannot be read says why
        {u"6205\t0"_s, {{1, u"6205"_s, 0, {}, u"数量须为大于 0 的整数：0"_s}}},
        {u"6205\t2.5"_s, {{1, u"6205"_s, 0, {}, u"数量须为大于 0 的整数：2.5"_s}}},
        {u"6205\tSKFF"_s, {{1, u"6205"_s, 0, {}, u"目录中没有这个品牌：SKFF"_s}}},
        {u"6205\t2\tKorvin\textra"_s, {{1, u"6205"_s, 2, u"Korvin"_s, u"多余的内容：extra"_s}}},
        {QString(101, u'6'), {{1, QString(101, u'6'), 0, {}, u"型号过长（最多 100 个字符）"_s}}},
        {u"6-2\t5"_s, {{1, u"6-2"_s, 5, {}, u"型号过短（至少 3 个字母或数字）"_s}}},
    };
    // The ASSERT in expectLines only leaves expectLines itself. ASSERT_NO_FATAL_FAILURE makes a
    // wrong line count stop this loop as well.
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(
            expectLines(ListReader::Read(c.text, Brands).lines, c.lines, c.text));
}

// Single lines as typed in a message, where the designation, quantity, unit, brand and notes have
// no columns. The reader must split them out by their form alone.
TEST(ListReader, AMessagesLineIsReadAsBuyersWriteIt) {
    const struct {
        QString text;
        // One Expected per text, since each of these texts is meant to become exactly one line.
        Expected line;
    } cases[] = {
        // a word, numbering, a brand or a note beside the designation
        {u"轴承6206 数量:20"_s,
         {.number = 1, .designation = u"6206"_s, .quantity = 20, .note = u"轴承"_s}},
        {u"6206-2Z轴承 5个"_s,
         {.number = 1,
          .designation = u"6206-2Z"_s,
          .quantity = 5,
          .unit = u"个"_s,
          .note = u"轴承"_s}},
        {u"6206-2RSH 国产 10"_s,
         {.number = 1, .designation = u"6206-2RSH"_s, .quantity = 10, .note = u"国产"_s}},
        {u"6310-2RS 4个 急用"_s,
         {.number = 1,
          .designation = u"6310-2RS"_s,
          .quantity = 4,
          .unit = u"个"_s,
          .note = u"急用"_s}},
        {u"7205AC 配对 2套"_s,
         {.number = 1,
          .designation = u"7205AC"_s,
          .quantity = 2,
          .unit = u"套"_s,
          .note = u"配对"_s}},
        {u"6212 C3游隙 3"_s,
         {.number = 1, .designation = u"6212 C3"_s, .quantity = 3, .note = u"游隙"_s}},
        {u"1、6302-2RS 10"_s,
         {.number = 1, .designation = u"6302-2RS"_s, .quantity = 10, .customerNumber = u"1"_s}},
        {u"(12) 6303 4"_s,
         {.number = 1, .designation = u"6303"_s, .quantity = 4, .customerNumber = u"12"_s}},
        {u"6308ZZ Sakuma 6只"_s,
         {.number = 1,
          .designation = u"6308ZZ"_s,
          .quantity = 6,
          .brand = u"Sakuma"_s,
          .unit = u"只"_s}},
        {u"32210 korvin 2"_s, {1, u"32210"_s, 2, u"Korvin"_s}},
        {u"taiyuan  precision 6205 2"_s, {1, u"6205"_s, 2, u"Taiyuan Precision"_s}},
        // a quantity in each of its forms
        {u"6205DDU*8"_s, {1, u"6205DDU"_s, 8}},
        {u"6001ZZ×50"_s, {1, u"6001ZZ"_s, 50}},
        {u"16005 数量：8"_s, {1, u"16005"_s, 8}},
        {u"6205ZZ 1,000"_s, {1, u"6205ZZ"_s, 1000}},
        {u"6205 2RS （10个）"_s,
         {.number = 1, .designation = u"6205 2RS"_s, .quantity = 10, .unit = u"个"_s}},
        {u"6205 x 6"_s, {1, u"6205"_s, 6}},
        // numbers that are the designation's own
        {u"6205、10个"_s, {.number = 1, .designation = u"6205"_s, .quantity = 10, .unit = u"个"_s}},
        {u"X19 2"_s, {.number = 1, .designation = u"X19"_s, .quantity = 2}},
        {u"(1000) 6310 6"_s,
         {.number = 1, .designation = u"6310"_s, .quantity = 6, .customerNumber = u"1000"_s}},
        {u"NU 205 E"_s, {1, u"NU 205 E"_s}},
        {u"NU 205"_s, {1, u"NU 205"_s}},
        // lines that hold no designation
        {u"以下轴承请报价："_s,
         {.number = 1, .note = u"以下轴承请报价"_s, .notADesignation = true}},
        {u"合计 120"_s, {.number = 1, .quantity = 120, .note = u"合计"_s, .notADesignation = true}},
        {u"谢谢！"_s, {.number = 1, .note = u"谢谢"_s, .notADesignation = true}},
        // and what a buyer must be asked about
        {u"6205ZZ 2.5"_s, {1, u"6205ZZ"_s, 0, {}, u"数量须为大于 0 的整数：2.5"_s}},
        {u"Korvin 10"_s, {1, {}, 10, u"Korvin"_s, u"没有型号"_s}},
    };
    // The single expected line is wrapped in a one-element vector so expectLines also checks that
    // no second line appeared.
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(
            expectLines(ListReader::Read(c.text, Brands).lines, {c.line}, c.text));
}

TEST(ListReader, ACustomersSheetIsReadBelowItsTitleByItsHeader) {
    const QString sheet = u"德隆轴承贸易有限公司询价单\t\t\t\t\t\t\n"
                          "日期：2026年12月1日\n"
                          "序号\t品名\t规格型号\t品牌\t采购数量\t单位\t备注\n"
                          "1\t深沟球轴承\t6205ZZ\tKorvin\t10\t个\t急用\n"
                          "2\t深沟球轴承\t6206\t\t5\t套\tC3游隙\n"
                          "\t\t\t\t\t\t\n"
                          "3\t圆锥滚子轴承\tNU 205\t\t2\t套\t\n"
                          "合计\t\t\t\t17\t\t\n"
                          "注：请于三日内报价\n"_s;
    const ReadList list = ListReader::Read(sheet, Brands);
    // Lines above the header are kept as the title, the first one without its trailing tabs.
    EXPECT_EQ(list.title, (QStringList{u"德隆轴承贸易有限公司询价单"_s, u"日期：2026年12月1日"_s}));
    // False here because the header names a purchase-quantity column, 采购数量.
    EXPECT_FALSE(list.withoutQuantity);
    ASSERT_NO_FATAL_FAILURE(expectLines(
        list.lines,
        {{.number = 4,
          .designation = u"6205ZZ"_s,
          .quantity = 10,
          .brand = u"Korvin"_s,
          .unit = u"个"_s,
          .note = u"急用"_s,
          .customerNumber = u"1"_s},
         {.number = 5,
          .designation = u"6206"_s,
          .quantity = 5,
          .unit = u"套"_s,
          .note = u"C3游隙"_s,
          .customerNumber = u"2"_s},
         {.number = 7,
          .designation = u"NU 205"_s,
          .quantity = 2,
          .unit = u"套"_s,
          .customerNumber = u"3"_s},
         {.number = 8, .quantity = 17, .customerNumber = u"合计"_s, .notADesignation = true},
         {.number = 9, .note = u"注 请于三日内报价"_s, .notADesignation = true}},
        sheet));

    // A sheet that names no quantity column says so.
    EXPECT_TRUE(ListReader::Read(u"型号\t品牌\n6205\tKorvin"_s, Brands).withoutQuantity);
    // A line given again is flagged with the line it repeats.
    const ReadList repeated = ListReader::Read(u"6205ZZ 2\n6206 1\n6205zz 4"_s, Brands);
    // The third designation differs from the first only in letter case. Its repeats holds 1, which
    // is the first line's number, while 0 marks a line that repeats none.
    EXPECT_EQ(repeated.lines[2].repeats, 1);
    EXPECT_EQ(repeated.lines[1].repeats, 0);
}

TEST(ListReader, AListOfMoreThanItsMostLinesIsRefused) {
    QString text;
    // Builds exactly MaxLines non-blank lines, the most a list may hold.
    for (int i = 0; i < ListReader::MaxLines; ++i)
        text += u"6205\n"_s;
    // At the limit every line is still read.
    EXPECT_EQ(ListReader::Read(text, Brands).lines.size(), std::size_t(ListReader::MaxLines));
    // One more line goes over. The refusal is expected as a thrown ListReader::Error, not as a
    // problem on a line.
    text += u"6206\n"_s;
    try {
        ListReader::Read(text, Brands);
        ADD_FAILURE() << "a list too long was read";
    } catch (const ListReader::Error& error) {
        // The message spells out 2000, so this test also pins MaxLines at 2000.
        EXPECT_EQ(error.message(), u"清单最多 2000 行，请分成几份查询。"_s);
    }
}

TEST(ListReader, FilesAreReadAsSpreadsheetProgramsSaveThem) {
    QTemporaryDir folder;
    // Returns the path even when open fails; the EXPECT records that failure without stopping the
    // test.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The second data row has a quoted designation containing a space and an empty brand. Both
    // rows must come out the same from every encoding and separator below.
    const QString csv = u"型号,数量,品牌\r\n6205ZZ,10,Korvin\r\n\"6205 2RS\",4,\r\n"_s;
    QStringEncoder gb18030("GB18030");
    // UTF-16 little-endian, written with a byte-order mark ahead of the text.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const std::vector<Expected> expected = {{2, u"6205ZZ"_s, 10, u"Korvin"_s},
                                            {3, u"6205 2RS"_s, 4}};
    // The encoding column is the name ReadFile should report. The BOM file and the semicolon file
    // both report UTF-8.
    const struct {
        QString path;
        QString encoding;
    } files[] = {
        {write(u"gb18030.csv"_s, gb18030(csv)), u"GB18030"_s},
        {write(u"bom.csv"_s, "\xef\xbb\xbf" + csv.toUtf8()), u"UTF-8"_s},
        {write(u"semicolons.csv"_s, QString(csv).replace(u',', u';').toUtf8()), u"UTF-8"_s},
        {write(u"unicode.txt"_s, utf16(QString(csv).replace(u',', u'\t'))), u"UTF-16"_s},
    };
    for (const auto& f : files) {
        // ReadFile only turns bytes into text, and the lines still come from Read, so each file
        // goes through both.
        const ListReader::File file = ListReader::ReadFile(f.path);
        EXPECT_EQ(file.encoding, f.encoding) << f.path.toStdString();
        ASSERT_NO_FATAL_FAILURE(
            expectLines(ListReader::Read(file.text, Brands).lines, expected, f.path));
    }

    // A workbook as a spreadsheet program saves it.
    const QString workbook = folder.filePath(u"inquiry.xlsx"_s);
    // Builds the workbook with openpyxl in a Python child. The second row stores 6205 as an
    // integer and 4.0 as a float, and these are expected back as the text "6205" and the quantity
    // 4. The third row has a lowercase brand and no quantity.
    const PythonRun maker =
        RunPython(u"import openpyxl,sys\nb=openpyxl.Workbook()\ns=b.active\n"
                  "s.append(['品牌','规格型号','数量'])\ns.append(['Korvin','6205ZZ',10])\n"
                  "s.append([None,6205,4.0])\ns.append(['nordal','62052RS',None])\n"
                  "b.save(sys.argv[1])"_s,
                  {workbook});
    // Checked before exitCode, so a run that did not finish stops the test here.
    ASSERT_TRUE(maker.finished);
    ASSERT_EQ(maker.exitCode, 0) << maker.errors.toStdString();
    const ListReader::File sheet = ListReader::ReadFile(workbook);
    // A workbook carries no text encoding, so none is reported.
    EXPECT_TRUE(sheet.encoding.isEmpty());
    ASSERT_NO_FATAL_FAILURE(expectLines(
        ListReader::Read(sheet.text, Brands).lines,
        {{2, u"6205ZZ"_s, 10, u"Korvin"_s}, {3, u"6205"_s, 4}, {4, u"62052RS"_s, 0, u"Nordal"_s}},
        workbook));

    // A workbook that is none is told in the user's words.
    for (const QString& name :
         {write(u"damaged.xlsx"_s, "PK\x03\x04 not a zip"), folder.filePath(u"missing.txt"_s)}) {
        // One file starts like a zip archive but is not one, and the other does not exist. Either
        // message prefix is accepted for either file.
        try {
            ListReader::ReadFile(name);
            ADD_FAILURE() << name.toStdString() << " was read";
        } catch (const ListReader::Error& error) {
            EXPECT_TRUE(error.message().startsWith(u"不是 XLSX 工作簿"_s)
                        || error.message().startsWith(u"无法读取文件"_s))
                << error.message().toStdString();
        }
    }
}

} // namespace

namespace {

// Each hostile file must be refused with a message naming the limit it breaks, within 5 seconds
// and without a large rise in peak memory.
TEST(ListReader, AHostileFileIsRefusedSoonNamingTheLimitItPasses) {
    QTemporaryDir folder;
    // Writes far-cells.xlsx and long-shared.xlsx into the folder, the two workbooks named in the
    // table below.
    const PythonRun made = MakeWorkbooks(folder.path());
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QStringEncoder gb18030("GB18030");
    // A valid header and row in GB18030, 20 bytes long: 11 bytes for the header line and 9 for
    // "6205,10\r\n". The broken row is appended after it, so its byte offset is known.
    const QByteArray inquiry = gb18030(u"型号,数量\r\n6205,10\r\n"_s);
    const struct {
        QString path;
        QString message;
    } cases[] = {
        // a value in the last of a sheet's 16,384 columns, row after row
        {folder.filePath(u"far-cells.xlsx"_s),
         u"文件第 1 行第 16384 列有内容：清单最多 100 列。"_s},
        // one shared string of 40,000 characters in 300 rows
        {folder.filePath(u"long-shared.xlsx"_s), u"XLSX 工作簿过大：单元格超过 1000 个字符"_s},
        // a 4 MiB text file of line breaks
        {write(u"breaks.txt"_s, QByteArray(4 << 20, '\n')), u"文件过长：清单文件最多 20000 行。"_s},
        {write(u"broken.csv"_s, inquiry
                                    + "62\x80"
                                      "06,1\r\n"),
         u"文件第 3 行（第 %1 字节起）不是 GB18030 文本，无法读取。"_s.arg(inquiry.size() + 2)},
    };
    for (const auto& c : cases) {
        // Started before the read, so the check after the read covers the whole refusal.
        const QDeadlineTimer soon(5000);
        // Measures how far peak memory rose while the lambda ran. When no figure is available the
        // result is empty.
        const std::optional<qint64> growth = PeakGrowthKiB([&] {
            try {
                ListReader::ReadFile(c.path);
                ADD_FAILURE() << c.path.toStdString() << " was read";
            } catch (const ListReader::Error& error) {
                EXPECT_EQ(error.message(), c.message);
            }
        });
        EXPECT_FALSE(soon.hasExpired()) << c.path.toStdString();
        // Sanitizer runtimes add their own allocations, so the bound is only checked without them.
        // 64 * 1024 KiB is 64 MiB, against inputs of a few MiB.
        if (growth && !UnderSanitizers) {
            EXPECT_LT(*growth, 64 * 1024) << c.path.toStdString() << ": KiB at the peak";
        }
    }
}

} // namespace
