// The list page over the real service: an inquiry pasted and found at once,
// brands chosen per line, the inquiry exported, copied and opened from files.

#include "MainWindowFixture.h"
#include "PdfText.h"
#include "lists/Fm_list.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "support/FakeMessageService.h"
#include "support/PythonRun.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// An inquiry as a spreadsheet copies it: a header, designations as buyers
// write them, quantities, some brands, two the catalogue lacks.
const QString Inquiry = u"型号\t数量\t品牌\n"
                        "6205ZZ\t10\tKorvin\n"
                        "6205 2RS\t4\n"
                        "62052RS\t2\tnordal\n"
                        "KRV-6206-2RS\t1\n"
                        "nosuch-1\t3\n"
                        "\n"
                        "6205\t5\tSakuma\n"
                        "XYZ 99\t7\n"_s;

class ListPage : public MainWindowFixture {
protected:
    TFrameList* openList() {
        window->mmList->trigger();
        pages().SetActivePage(pages().Pages().last());
        return qobject_cast<TFrameList*>(pages().Pages().last()->Frame());
    }
    // Finds `text` on `page` and waits for the service's answer.
    static void find(TFrameList* page, const QString& text) {
        page->txList->setPlainText(text);
        page->btFind->click();
        ASSERT_TRUE(waitFor([&] {
            return page->isEnabled() && !page->Model().entries().empty()
                   && page->Model().entries().front().found;
        }));
    }
    // What a line shows: its status, and its chosen product's brand.
    static std::pair<QString, QString> line(const TFrameList* page, std::size_t entry) {
        ListTableModel& model = const_cast<TFrameList*>(page)->Model();
        const ListTableModel::Entry& e = model.entries()[entry];
        const QString status =
            model.index(model.firstRowOf(entry), ListTableModel::Status).data().toString();
        return {status, e.chosen >= 0 ? e.products[std::size_t(e.chosen)].brand : QString()};
    }

    QTemporaryDir folder;
};

TEST_F(ListPage, APastedInquiryIsFoundLineByLineWithItsBrandsChosen) {
    TFrameList* page = openList();
    ASSERT_TRUE(page);
    EXPECT_EQ(pages().ActivePage()->Caption, u"清单查询"_s);
    QAbstractItemModelTester tester(&page->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_NO_FATAL_FAILURE(find(page, Inquiry));
    const std::vector<std::pair<QString, QString>> expected = {
        {u"多个（6）"_s, u"Korvin"_s}, {u"多个（6）"_s, QString()}, {u"多个（6）"_s, u"Nordal"_s},
        {u"唯一"_s, u"Korvin"_s},      {u"未找到"_s, QString()},    {u"多个（6）"_s, u"Sakuma"_s},
        {u"未找到"_s, QString()}};
    ASSERT_EQ(page->Model().entries().size(), expected.size());
    for (std::size_t entry = 0; entry < expected.size(); ++entry)
        EXPECT_EQ(line(page, entry), expected[entry]) << entry;
    EXPECT_EQ(page->Model().entries()[1].products[0].designation, u"6205-2RS"_s);
    EXPECT_EQ(page->lbSummary->text(), u"共 7 行，找到 5 行，未找到 2 行；已选定 4 行。"_s);
    EXPECT_EQ(*page->RowCount(), 7);

    // One product a line: choosing another brand drops the one before.
    ListTableModel& model = page->Model();
    const int hallberg = model.firstRowOf(0) + 1;
    ASSERT_EQ(model.productAt(hallberg)->brand, u"Hallberg"_s);
    EXPECT_TRUE(model.setData(model.index(hallberg, ListTableModel::Chosen), Qt::Checked,
                              Qt::CheckStateRole));
    EXPECT_EQ(line(page, 0).second, u"Hallberg"_s);
    EXPECT_EQ(model.index(model.firstRowOf(0), ListTableModel::Chosen).data(Qt::CheckStateRole),
              QVariant(Qt::Unchecked));
    EXPECT_TRUE(model.setData(model.index(hallberg, ListTableModel::Chosen), Qt::Unchecked,
                              Qt::CheckStateRole));
    EXPECT_EQ(line(page, 0).second, QString());

    // Show details opens the current row's product, as from a search page.
    page->ListGrid->setCurrentIndex(model.index(model.firstRowOf(3), ListTableModel::Brand));
    window->mmInfo->trigger();
    EXPECT_EQ(pages().Pages().last()->Caption, u"6206-2RS 信息"_s);
}

TEST_F(ListPage, TheInquiryIsWrittenAsCsvXlsxAndPdfAndCopied) {
    TFrameList* page = openList();
    ASSERT_NO_FATAL_FAILURE(find(page, Inquiry));
    EXPECT_EQ(page->ExportFormats(),
              (QList{Export::Format::Xlsx, Export::Format::Csv, Export::Format::Pdf}));

    const QString csv = folder.filePath(u"inquiry.csv"_s);
    window->ExportActivePage(csv, Export::Format::Csv);
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csvFile.readAll().mid(3)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 9) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], ListTableModel::InquiryHeader().join(u','));
    EXPECT_EQ(lines[1], u"2,6205ZZ,10,Korvin,6205-2Z,深沟球轴承,25,52,15,14.5,8.09,18200,"_s);
    EXPECT_EQ(lines[2], u"3,6205 2RS,4,,,,,,,,,,未选定品牌"_s);
    EXPECT_EQ(lines[5], u"6,nosuch-1,3,,,,,,,,,,未找到"_s);

    // As a spreadsheet program's reader sees the workbook: numbers as
    // numbers, designations as text.
    const QString xlsx = folder.filePath(u"inquiry.xlsx"_s);
    window->ExportActivePage(xlsx, Export::Format::Xlsx);
    const PythonRun reader =
        RunPython(u"import openpyxl,sys\nsheet=openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(sheet.title)\n"
                  "for row in sheet.iter_rows(max_row=2):\n"
                  "    print('|'.join(f'{type(c.value).__name__}:{c.value}' for c in row))"_s,
                  {xlsx});
    ASSERT_TRUE(reader.finished);
    EXPECT_EQ(QString::fromUtf8(reader.output),
              u"询价单\n"
              "str:行|str:询价型号|str:数量|str:品牌|str:型号|str:类型|str:d(mm)|str:D(mm)|"
              "str:B(mm)|str:C(kN)|str:C0(kN)|str:极限转速(r/min)|str:状态\n"
              "int:2|str:6205ZZ|int:10|str:Korvin|str:6205-2Z|str:深沟球轴承|int:25|int:52|int:15|"
              "float:14.5|float:8.09|int:18200|NoneType:None\n"_s)
        << reader.errors.toStdString();

    const QString pdf = folder.filePath(u"inquiry.pdf"_s);
    window->ExportActivePage(pdf, Export::Format::Pdf);
    const QString text = PdfText(pdf);
    for (const QString& expected : {u"询价单"_s, u"6205ZZ"_s, u"Korvin"_s,
                                    u"未找到或无法读取的行"_s, u"XYZ 99"_s, u"未选定品牌"_s})
        EXPECT_TRUE(text.contains(expected))
            << expected.toStdString() << " in " << text.toStdString();

    // Ctrl+C copies the selected lines, whole, as tab-separated text.
    ListTableModel& model = page->Model();
    page->ListGrid->setFocus();
    page->ListGrid->selectionModel()->select(model.index(model.firstRowOf(3), 0),
                                             QItemSelectionModel::ClearAndSelect
                                                 | QItemSelectionModel::Rows);
    QTest::keyClick(page->ListGrid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              ListTableModel::InquiryHeader().join(u'\t') + u"\r\n"_s
                  + model.inquiryRow(3).join(u'\t') + u"\r\n"_s);
}

TEST_F(ListPage, AFileSavedByASpreadsheetProgramOpensIntoTheList) {
    TFrameList* page = openList();
    QStringEncoder gb18030("GB18030");
    const QString path = folder.filePath(u"询价.csv"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gb18030(u"品牌,规格型号,数量\r\nKorvin,6205ZZ,10\r\n,6206 2RS,2\r\n"_s));
    file.close();
    page->OpenFile(path);
    ASSERT_TRUE(waitFor([&] {
        return page->isEnabled() && !page->Model().entries().empty()
               && page->Model().entries().front().found;
    }));
    EXPECT_EQ(page->txList->toPlainText(),
              u"品牌\t规格型号\t数量\nKorvin\t6205ZZ\t10\n\t6206 2RS\t2\n\n"_s);
    EXPECT_EQ(page->lbSummary->text(),
              u"文件 询价.csv（GB18030）：共 2 行，找到 2 行，未找到 0 行；已选定 1 行。"_s);

    // A file that cannot be read is told, and the list stays as it was.
    FakeMessageService boxes;
    page->OpenFile(folder.filePath(u"missing.xlsx"_s));
    ASSERT_TRUE(waitFor([&] { return boxes.boxes.size() == 1; }));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(u"无法读取工作簿："_s))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(page->Model().entries().size(), 2u);
}

TEST_F(ListPage, AHostileWorkbookIsReadAwayFromTheWindowAndRefusedWithItsLimit) {
    TFrameList* page = openList();
    QProcess maker;
    maker.start(u"/usr/bin/python3"_s, {QStringLiteral(MAKE_WORKBOOKS), folder.path()});
    ASSERT_TRUE(maker.waitForFinished(60000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
    ASSERT_NO_FATAL_FAILURE(find(page, u"6205 10 Korvin"_s));
    FakeMessageService boxes;
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {u"far-cells.xlsx"_s, u"文件第 1 行第 16384 列有内容：清单最多 100 列。"_s},
        {u"long-shared.xlsx"_s, u"XLSX 工作簿过大：单元格超过 1000 个字符"_s},
        {u"white.xlsx"_s, u"XLSX 工作簿已损坏：xl/worksheets/list.xml：两个标记之间超过 1 MiB"_s},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        page->OpenFile(folder.filePath(c.file));
        // The window goes on while the file is read; the page says it is busy.
        EXPECT_FALSE(page->isEnabled()) << c.file.toStdString();
        EXPECT_TRUE(page->pLoading->isVisible()) << c.file.toStdString();
        ASSERT_TRUE(waitFor([&] { return boxes.boxes.size() == 1; })) << c.file.toStdString();
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_TRUE(page->isEnabled());
        EXPECT_FALSE(page->pLoading->isVisible());
        EXPECT_EQ(page->txList->toPlainText(), u"6205 10 Korvin"_s);
    }
}

TEST_F(ListPage, ALineIsAnsweredByTheBearingItNamesNeverByANeighbour) {
    TFrameList* page = openList();
    // On the sample, NU205E's old designation is 32205E and N205E's 2205E.
    ASSERT_NO_FATAL_FAILURE(find(page, u"32205 Korvin\n2205 2 Sakuma\n180205 1 Nordal\n"_s));
    EXPECT_EQ(line(page, 0), std::pair(u"多个（3）"_s, u"Korvin"_s));
    const ListTableModel::Entry& tapered = page->Model().entries()[0];
    EXPECT_EQ(tapered.products[std::size_t(tapered.chosen)].type, u"圆锥滚子轴承"_s);
    EXPECT_EQ(line(page, 1), std::pair(u"多个（6）"_s, u"Sakuma"_s));
    EXPECT_EQ(line(page, 2), std::pair(u"多个（6，旧型号相同）"_s, u"Nordal"_s));
    ListTableModel& model = page->Model();
    EXPECT_EQ(model.index(model.firstRowOf(2), ListTableModel::Match).data().toString(),
              u"旧型号相同"_s);
    EXPECT_EQ(model.headerData(ListTableModel::Match, Qt::Horizontal).toString(), u"匹配"_s);
}

// An answer of the service, a row a product: line, grade word, brand and
// designation.
QString listAnswer(const std::vector<std::array<QString, 4>>& rows) {
    GridTable table;
    table.setColumnCount(Protocol::ListColumnCount);
    table.setRowCount(int(rows.size()) + 1);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto& [line, grade, brand, designation] = rows[row];
        const int at = int(row) + 1;
        table.setCell(Protocol::ListLineNumber, at, line);
        table.setCell(Protocol::ListMatch, at, grade);
        table.setCell(Protocol::ListProductId, at, QString::number(at));
        table.setCell(Protocol::ListBrand, at, brand);
        table.setCell(Protocol::ListDesignation, at, designation);
    }
    return GridStream::Write(table);
}

TEST(ListModel, OnlyTheBestAnswersOfALineAreCountedAndChosen) {
    ListTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLines(ListReader::Read(u"32205 Korvin\n2205\n180205\n6205-2R Korvin\n"_s,
                                    {u"Korvin"_s, u"Nordal"_s}));
    model.setFound(listAnswer({{u"1"_s, u"exact"_s, u"Nordal"_s, u"32205"_s},
                               {u"1"_s, u"exact"_s, u"Ostrava"_s, u"32205"_s},
                               {u"1"_s, u"old"_s, u"Korvin"_s, u"NU205"_s},
                               {u"2"_s, u"exact"_s, u"Korvin"_s, u"2205"_s},
                               {u"2"_s, u"old"_s, u"Korvin"_s, u"N205"_s},
                               {u"3"_s, u"old"_s, u"Korvin"_s, u"6205-2RS"_s},
                               {u"4"_s, u"begins"_s, u"Korvin"_s, u"6205-2RS"_s},
                               {u"4"_s, u"begins"_s, u"Korvin"_s, u"6205-2RS/C3"_s}}));
    const struct {
        QString status;
        QString chosen; // designation
        QString firstMatch;
    } expected[] = {
        // Korvin's NU205 only had 32205 for its old designation.
        {u"多个（2）"_s, {}, u"型号相同"_s},
        {u"唯一"_s, u"2205"_s, u"型号相同"_s},
        {u"唯一（旧型号相同）"_s, u"6205-2RS"_s, u"旧型号相同"_s},
        {u"多个（2，型号开头相同）"_s, u"6205-2RS"_s, u"开头相同"_s},
    };
    ASSERT_EQ(model.entries().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ListTableModel::Entry& entry = model.entries()[i];
        const int first = model.firstRowOf(i);
        EXPECT_EQ(model.index(first, ListTableModel::Status).data().toString(), expected[i].status)
            << i;
        EXPECT_EQ(entry.chosen < 0 ? QString()
                                   : entry.products[std::size_t(entry.chosen)].designation,
                  expected[i].chosen)
            << i;
        EXPECT_EQ(model.index(first, ListTableModel::Match).data().toString(),
                  expected[i].firstMatch)
            << i;
    }
}

TEST_F(ListPage, AListTooLongIsToldAndNothingIsAsked) {
    TFrameList* page = openList();
    FakeMessageService boxes;
    page->txList->setPlainText(QString(u"6205\n"_s).repeated(2001));
    page->btFind->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"清单最多 2000 行，请分成几份查询。"_s);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(page->Model().entries().empty());
}

} // namespace
