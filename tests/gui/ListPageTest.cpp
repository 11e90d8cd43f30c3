// The list page over the real service: an inquiry pasted and found at once,
// brands chosen per line, the inquiry exported, copied and opened from files.

#include "MainWindowFixture.h"
#include "PdfText.h"
#include "lists/Fm_list.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "support/FakeMessageService.h"
#include "support/PythonRun.h"
#include "support/ScriptedServer.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <array>

using namespace Qt::Literals::StringLiterals;
using Server = ScriptedServer;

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
    // Triggering the menu action adds a page; this makes it active and returns null through
    // qobject_cast if it is not a list page.
    TFrameList* openList() {
        window->mmList->trigger();
        pages().SetActivePage(pages().Pages().last());
        return qobject_cast<TFrameList*>(pages().Pages().last()->Frame());
    }
    // Finds `text` on `page` and waits for the service's answer.
    static void find(TFrameList* page, const QString& text) {
        page->txList->setPlainText(text);
        page->btFind->click();
        // Entries that are not sought never become found, so they are excluded from the wait.
        // Because this helper is void and asserts, callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] {
            const auto& entries = page->Model().entries();
            return page->isEnabled() && !entries.empty()
                   && std::all_of(entries.begin(), entries.end(),
                                  [](const auto& e) { return e.found || !e.line.sought(); });
        }));
    }
    // What a line shows: its status, and its chosen product's brand.
    static std::pair<QString, QString> line(const TFrameList* page, std::size_t entry) {
        // The const_cast is there only to reach Model(); the model is read here, not changed.
        ListTableModel& model = const_cast<TFrameList*>(page)->Model();
        const ListTableModel::Entry& e = model.entries()[entry];
        // An entry spans rows starting at firstRowOf(entry), and its status is shown in the Status
        // column of that first row.
        const QString status =
            model.index(model.firstRowOf(entry), ListTableModel::Status).data().toString();
        // chosen indexes products; a negative value means nothing is chosen, shown as an empty
        // brand.
        return {status, e.chosen >= 0 ? e.products[std::size_t(e.chosen)].brand : QString()};
    }

    QTemporaryDir folder;
};

TEST_F(ListPage, APastedInquiryIsFoundLineByLineWithItsBrandsChosen) {
    TFrameList* page = openList();
    ASSERT_TRUE(page);
    EXPECT_EQ(pages().ActivePage()->Caption, u"清单查询"_s);
    // The tester checks the model's consistency on every change it emits during this test and
    // fails at once on a breach.
    QAbstractItemModelTester tester(&page->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_NO_FATAL_FAILURE(find(page, Inquiry));
    // The header line becomes no entry and the blank line is skipped, leaving seven. A line
    // without a brand gets nothing chosen. A brand written in lower case is still chosen and is
    // shown as the catalogue spells it.
    const std::vector<std::pair<QString, QString>> expected = {
        {u"多个（6）"_s, u"Korvin"_s}, {u"多个（6）"_s, QString()}, {u"多个（6）"_s, u"Nordal"_s},
        {u"唯一"_s, u"Korvin"_s},      {u"未找到"_s, QString()},    {u"多个（6）"_s, u"Sakuma"_s},
        {u"未找到"_s, QString()}};
    ASSERT_EQ(page->Model().entries().size(), expected.size());
    for (std::size_t entry = 0; entry < expected.size(); ++entry)
        EXPECT_EQ(line(page, entry), expected[entry]) << entry;
    EXPECT_EQ(page->Model().entries()[1].products[0].designation, u"6205-2RS"_s);
    // The four chosen lines are the found lines that named a brand.
    EXPECT_EQ(page->lbSummary->text(), u"共 7 行，找到 5 行，未找到 2 行；已选定 4 行。"_s);
    EXPECT_EQ(*page->RowCount(), 7);

    // One product a line: choosing another brand drops the one before.
    ListTableModel& model = page->Model();
    // The second row of entry 0 must hold a product of another brand than the one first chosen.
    const int hallberg = model.firstRowOf(0) + 1;
    ASSERT_EQ(model.productAt(hallberg)->brand, u"Hallberg"_s);
    EXPECT_TRUE(model.setData(model.index(hallberg, ListTableModel::Chosen), Qt::Checked,
                              Qt::CheckStateRole));
    EXPECT_EQ(line(page, 0).second, u"Hallberg"_s);
    // At most one product is chosen per entry, so checking one unchecks the row chosen before.
    EXPECT_EQ(model.index(model.firstRowOf(0), ListTableModel::Chosen).data(Qt::CheckStateRole),
              QVariant(Qt::Unchecked));
    // Unchecking the chosen product leaves nothing chosen; the earlier choice does not come back.
    EXPECT_TRUE(model.setData(model.index(hallberg, ListTableModel::Chosen), Qt::Unchecked,
                              Qt::CheckStateRole));
    EXPECT_EQ(line(page, 0).second, QString());

    // Show details opens the current row's product, as from a search page.
    page->ListGrid->setCurrentIndex(model.index(model.firstRowOf(3), ListTableModel::Brand));
    window->mmInfo->trigger();
    EXPECT_EQ(pages().Pages().last()->Caption, u"6206-2RS 信息"_s);
}

// A customer's sheet as a spreadsheet copies it: a title above the header,
// their own numbers, units and notes, and a row of totals.
const QString CustomerSheet = u"华东机电 询价单\n"
                              "序号\t规格型号\t数量\t单位\t品牌\t备注\n"
                              "A1\t6205ZZ\t10\t个\tKorvin\t急用\n"
                              "A2\t6205 2RS\t4\t套\t\t\n"
                              "A3\tnosuch-1\t3\t个\t\t\n"
                              "合计\t\t17\t\t\t\n"_s;

TEST_F(ListPage, TheInquiryKeepsWhatTheCustomerWroteInEveryForm) {
    TFrameList* page = openList();
    ASSERT_NO_FATAL_FAILURE(find(page, CustomerSheet));
    // A list page offers workbook, CSV and PDF, in that order.
    EXPECT_EQ(page->ExportFormats(),
              (QList{Export::Format::Xlsx, Export::Format::Csv, Export::Format::Pdf}));
    const QString today = QDate::currentDate().toString(u"yyyy年M月d日"_s);
    // The title block, the header, a row a line; the totals are no line.
    const QStringList expected = {
        u"华东机电 询价单"_s,
        today,
        QString(),
        ListTableModel::InquiryHeader().join(u','),
        u"A1,6205ZZ,10,个,急用,Korvin,KRV-6205-2Z,6205-2Z,深沟球轴承,25,52,15,14.5,8.09,18200,"_s,
        u"A2,6205 2RS,4,套,,,,6205-2RS,,,,,,,,未选定品牌"_s,
        u"A3,nosuch-1,3,个,,,,,,,,,,,,未找到"_s,
        QString()};

    const QString csv = folder.filePath(u"inquiry.csv"_s);
    window->ExportActivePage(csv, Export::Format::Csv);
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(csvFile.readAll().mid(3)).split(u"\r\n"_s), expected);

    // As a spreadsheet program's reader sees the workbook: the same rows,
    // numbers as numbers, designations as text.
    const QString xlsx = folder.filePath(u"inquiry.xlsx"_s);
    window->ExportActivePage(xlsx, Export::Format::Xlsx);
    // Row 5 is the first list line after title, date, blank and header. C5 is its quantity and
    // must come back as an int, and B5 its designation, which must come back as a str.
    const PythonRun reader =
        RunPython(u"import openpyxl,sys\nsheet=openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(sheet.title)\n"
                  "for row in sheet.iter_rows(values_only=True):\n"
                  "    print(','.join('' if v is None else str(v) for v in row).rstrip(','))\n"
                  "print(type(sheet['C5'].value).__name__, type(sheet['B5'].value).__name__)"_s,
                  {xlsx});
    ASSERT_TRUE(reader.finished);
    QStringList read = QString::fromUtf8(reader.output).split(u'\n');
    EXPECT_EQ(read.takeFirst(), u"询价单"_s);
    // Python's final newline leaves an empty element after the type line.
    EXPECT_EQ(read.takeLast(), QString());
    EXPECT_EQ(read.takeLast(), u"int str"_s) << reader.errors.toStdString();
    QStringList trimmed;
    for (const QString& line : expected.mid(0, expected.size() - 1)) {
        QString row = line;
        // The reader drops trailing empty cells, so the expected CSV rows are trimmed the same
        // way; the expected CSV's trailing empty element is left out.
        while (row.endsWith(u','))
            row.chop(1);
        trimmed << row;
    }
    EXPECT_EQ(read, trimmed);

    const QString pdf = folder.filePath(u"inquiry.pdf"_s);
    window->ExportActivePage(pdf, Export::Format::Pdf);
    const QString text = PdfText(pdf);
    for (const QString& word :
         {u"华东机电 询价单"_s, today, u"单位"_s, u"备注"_s, u"急用"_s, u"KRV-6205-2Z"_s, u"A1"_s,
          u"未找到或无法读取的行"_s, u"nosuch-1"_s, u"未选定品牌"_s})
        EXPECT_TRUE(text.contains(word)) << word.toStdString() << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(u"合计"_s));

    // Ctrl+C copies the selected lines, whole, as tab-separated text.
    ListTableModel& model = page->Model();
    // The grid needs focus for the key press to reach it; selecting the first row of entry 1 with
    // Rows selects whole rows.
    page->ListGrid->setFocus();
    page->ListGrid->selectionModel()->select(model.index(model.firstRowOf(1), 0),
                                             QItemSelectionModel::ClearAndSelect
                                                 | QItemSelectionModel::Rows);
    QTest::keyClick(page->ListGrid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              ListTableModel::InquiryHeader().join(u'\t') + u"\r\n"_s
                  + model.inquiryRow(1).join(u'\t') + u"\r\n"_s);
    // The totals row is counted separately as a line that is not a designation, so only three
    // lines are counted.
    EXPECT_EQ(page->lbSummary->text(),
              u"共 3 行，找到 2 行，未找到 1 行；已选定 1 行；另有 1 行不是型号。"_s);
}

TEST_F(ListPage, AFileSavedByASpreadsheetProgramOpensIntoTheList) {
    TFrameList* page = openList();
    QStringEncoder gb18030("GB18030");
    const QString path = folder.filePath(u"询价.csv"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second data row has an empty brand cell, so only one line ends up chosen.
    file.write(gb18030(u"品牌,规格型号,数量\r\nKorvin,6205ZZ,10\r\n,6206 2RS,2\r\n"_s));
    file.close();
    page->OpenFile(path);
    ASSERT_TRUE(waitFor([&] {
        return page->isEnabled() && !page->Model().entries().empty()
               && page->Model().entries().front().found;
    }));
    // The file's commas become tabs and its CR LF becomes LF in the text box.
    EXPECT_EQ(page->txList->toPlainText(),
              u"品牌\t规格型号\t数量\nKorvin\t6205ZZ\t10\n\t6206 2RS\t2\n"_s);
    EXPECT_EQ(page->lbSummary->text(),
              u"文件 询价.csv（GB18030）：共 2 行，找到 2 行，未找到 0 行；已选定 1 行。"_s);

    // The summary names the file while the box holds what was read of it,
    // and says when a list's header names no quantity.
    page->txList->setPlainText(u"型号\t品牌\n6206\tKorvin"_s);
    page->btFind->click();
    ASSERT_TRUE(waitFor([&] { return page->isEnabled() && page->Model().entries()[0].found; }));
    EXPECT_EQ(page->lbSummary->text(),
              u"共 1 行，找到 1 行，未找到 0 行；已选定 1 行；清单没有数量列。"_s);

    // A file that cannot be read is told, and the list stays as it was.
    FakeMessageService boxes;
    page->OpenFile(folder.filePath(u"missing.xlsx"_s));
    ASSERT_TRUE(waitFor([&] { return boxes.boxes.size() == 1; }));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(u"无法读取工作簿："_s))
        << boxes.boxes[0].text.toStdString();
    // The single entry from the typed search is still there after the failed read.
    EXPECT_EQ(page->Model().entries().size(), 1u);
}

TEST_F(ListPage, ACustomersSheetOpensBelowItsTitleRowsAndFindsEveryLine) {
    // As the customer's spreadsheet program saves it: a merged title and a
    // date above the header, designations as numbers, a blank row, totals
    // and a footnote; and the same saved as GB18030 text.
    const QString workbook = folder.filePath(u"询价.xlsx"_s);
    // The workbook has a merged title, a date row, the header on row 3, designations stored as
    // numbers, an empty row, a totals row and a footnote.
    const PythonRun maker =
        RunPython(u"import openpyxl,sys\nb=openpyxl.Workbook()\ns=b.active\n"
                  "s.append(['德隆轴承贸易有限公司询价单'])\ns.merge_cells('A1:G1')\n"
                  "s.append(['日期：2026年12月1日'])\n"
                  "s.append(['序号','品名','规格型号','品牌','数量','单位','备注'])\n"
                  "s.append([1,'深沟球轴承',6205,'Korvin',10,'个','急用'])\n"
                  "s.append([2,'深沟球轴承',6206,None,5,'套','C3游隙'])\n"
                  "s.append([])\n"
                  "s.append([3,'圆锥滚子轴承',30205,None,2,'套',None])\n"
                  "s.append(['合计',None,None,None,17])\n"
                  "s.append(['注：请于三日内报价'])\n"
                  "b.save(sys.argv[1])"_s,
                  {workbook});
    ASSERT_TRUE(maker.finished);
    ASSERT_EQ(maker.exitCode, 0) << maker.errors.toStdString();
    QStringEncoder gb18030("GB18030");
    const QString text = folder.filePath(u"询价.csv"_s);
    QFile csv(text);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(gb18030(u"德隆轴承贸易有限公司询价单,,,,,,\r\n日期：2026年12月1日,,,,,,\r\n"
                      "序号,品名,规格型号,品牌,数量,单位,备注\r\n"
                      "1,深沟球轴承,6205,Korvin,10,个,急用\r\n2,深沟球轴承,6206,,5,套,C3游隙\r\n"
                      ",,,,,,\r\n3,圆锥滚子轴承,30205,,2,套,\r\n合计,,,,17,,\r\n"
                      "注：请于三日内报价,,,,,,\r\n"_s));
    csv.close();
    // Both files must give the same entries, each opened on a new list page.
    for (const QString& path : {workbook, text}) {
        TFrameList* page = openList();
        page->OpenFile(path);
        ASSERT_TRUE(waitFor([&] {
            const auto& entries = page->Model().entries();
            // Five entries come from three bearing lines plus the totals and the footnote; the
            // empty row gives none.
            return page->isEnabled() && entries.size() == 5 && entries[0].found;
        })) << path.toStdString();
        const ListTableModel& model = page->Model();
        EXPECT_EQ(model.title(),
                  (QStringList{u"德隆轴承贸易有限公司询价单"_s, u"日期：2026年12月1日"_s}));
        QStringList read;
        // Each entry is encoded as customer number | designation | quantity with unit | note |
        // kind; a line without a quantity shows 0.
        for (const auto& entry : model.entries())
            read << entry.line.customerNumber + u'|' + entry.line.designation + u'|'
                        + QString::number(entry.line.quantity) + entry.line.unit + u'|'
                        + entry.line.note + u'|'
                        + (entry.line.notADesignation ? u"apart"_s
                           : entry.products.empty()   ? u"未找到"_s
                                                      : u"found"_s);
        EXPECT_EQ(read, (QStringList{u"1|6205|10个|急用|found"_s, u"2|6206|5套|C3游隙|found"_s,
                                     u"3|30205|2套||found"_s, u"合计||17||apart"_s,
                                     u"||0|注 请于三日内报价|apart"_s}))
            << path.toStdString();
        EXPECT_EQ(line(page, 0), std::pair(u"多个（6）"_s, u"Korvin"_s));
        // Only the three bearing lines are counted as lines; the totals and footnote stand apart.
        EXPECT_TRUE(page->lbSummary->text().contains(u"共 3 行，找到 3 行，未找到 0 行"_s))
            << page->lbSummary->text().toStdString();
    }
}

TEST_F(ListPage, AHostileWorkbookIsReadAwayFromTheWindowAndRefusedWithItsLimit) {
    TFrameList* page = openList();
    // MakeWorkbooks writes each workbook named in cases into the folder.
    const PythonRun made = MakeWorkbooks(folder.path());
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    // A successful find first means each refusal can be shown to leave the text box unchanged.
    ASSERT_NO_FATAL_FAILURE(find(page, u"6205 10 Korvin"_s));
    FakeMessageService boxes;
    // Each file breaks a different limit, and the message must name it exactly.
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
    // The chosen product is of the type that the designation names, not a neighbour reached
    // through an old designation.
    EXPECT_EQ(tapered.products[std::size_t(tapered.chosen)].type, u"圆锥滚子轴承"_s);
    EXPECT_EQ(line(page, 1), std::pair(u"多个（6）"_s, u"Sakuma"_s));
    // When a line is matched through old designations, the status carries that grade next to the
    // count, and the Match column repeats it.
    EXPECT_EQ(line(page, 2), std::pair(u"多个（6，旧型号相同）"_s, u"Nordal"_s));
    ListTableModel& model = page->Model();
    EXPECT_EQ(model.index(model.firstRowOf(2), ListTableModel::Match).data().toString(),
              u"旧型号相同"_s);
    EXPECT_EQ(model.headerData(ListTableModel::Match, Qt::Horizontal).toString(), u"匹配"_s);
}

// An answer of the service, a row a product: line, grade word, brand and
// designation.
QString listAnswer(const std::vector<std::array<QString, 4>>& rows) {
    // Row 0 stays empty as the header, and answer rows start at row 1. Each product id is its row
    // number, so ids run from 1 to n.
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

TEST_F(ListPage, ItsColumnsAreHeadedAsTheServiceHeadsThem) {
    // A service that heads its columns in words of its own.
    const QStringList captions = {u"行"_s,   u"匹配"_s, u"编号"_s, u"规格"_s, u"厂家型号"_s,
                                  u"厂家"_s, u"类别"_s, u"d"_s,    u"D"_s,    u"B"_s,
                                  u"Cr"_s,   u"C0r"_s,  u"n"_s,    u"说明"_s};
    GridTable table;
    GridStream::Read(listAnswer({{u"1"_s, u"exact"_s, u"Korvin"_s, u"6205"_s}}), table);
    // Row 0 is the header row, so writing captions there makes the service head the columns in its
    // own words.
    for (int column = 0; column < Protocol::ListColumnCount; ++column)
        table.setCell(column, 0, captions[column]);
    // Every request gets this same reply, whatever it asks.
    Server service([&](const QByteArray&, int) {
        return Server::Reply{Server::send(
            Server::response("HTTP/1.1 200 OK", "Content-Type: text/plain; charset=utf-8\r\n",
                             GridStream::Write(table).toUtf8()))};
    });
    // The URL is set before openList, so the new page asks this service.
    SetServicePageUrl(service.url());
    TFrameList* page = openList();
    ASSERT_NO_FATAL_FAILURE(find(page, u"6205 Korvin"_s));

    const QAbstractItemModel& model = *page->ListGrid->model();
    const auto header = [&](ListTableModel::Column column) {
        return model.headerData(column, Qt::Horizontal).toString();
    };
    EXPECT_EQ(header(ListTableModel::Brand), u"厂家"_s);
    EXPECT_EQ(header(ListTableModel::Designation), u"规格"_s);
    EXPECT_EQ(header(ListTableModel::BrandDesignation), u"厂家型号"_s);
    EXPECT_EQ(header(ListTableModel::Type), u"类别"_s);
    EXPECT_EQ(header(ListTableModel::Bore), u"d"_s);
    EXPECT_EQ(header(ListTableModel::LimitingSpeed), u"n"_s);
    // The page's own columns keep their words.
    EXPECT_EQ(header(ListTableModel::Text), u"清单内容"_s);
    EXPECT_EQ(header(ListTableModel::Chosen), u"选用"_s);
}

TEST(ListModel, OnlyTheBestAnswersOfALineAreCountedAndChosen) {
    ListTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The brand list passed to the reader lets it recognise brand words within a line.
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
        {u"多个（2），Korvin 无此型号"_s, {}, u"型号相同"_s},
        {u"唯一"_s, u"2205"_s, u"型号相同"_s},
        {u"唯一（旧型号相同）"_s, u"6205-2RS"_s, u"旧型号相同"_s},
        {u"多个（2，型号开头相同）"_s, u"6205-2RS"_s, u"开头相同"_s},
    };
    ASSERT_EQ(model.entries().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ListTableModel::Entry& entry = model.entries()[i];
        // The Match column of an entry's first row shows the grade of its best answers.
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

// An inquiry as a customer sends it in a chat: a greeting, bearings written
// every way buyers write them, things that are no bearings, a closing line.
const QString ChatInquiry = u"您好，以下轴承请报价：\n"
                            "1、6205-2RS 10\n"
                            "2、6206ZZ 20个\n"
                            "轴承6207 数量:5\n"
                            "6208-2Z轴承 8个\n"
                            "6209-2RSH 国产 12\n"
                            "6210-2RS 4个 急用\n"
                            "7205AC 配对 2套\n"
                            "6305DDU*8\n"
                            "6001ZZ×50\n"
                            "16005 数量：8\n"
                            "(11) 6302-2RS 10\n"
                            "6308ZZ Sakuma 6只\n"
                            "32210 Korvin 2\n"
                            "6205ZZ 1,000\n"
                            "6312-2RS/C3 4\n"
                            "6208 C3 10\n"
                            "7206 AC/P5 2套\n"
                            "22310CA/W33 1\n"
                            "6800 20\n"
                            "NU205E 5\n"
                            "N206E 3件\n"
                            "30205 数量 6\n"
                            "1205 4\n"
                            "51105 10\n"
                            "61900-2RS 6\n"
                            "6003 2RS 20\n"
                            "油封 TC35*52*7 20个\n"
                            "润滑脂 2桶\n"
                            "补充两个：\n"
                            "6211 5\n"
                            "6212-2Z （3个）\n"
                            "谢谢！"_s;

TEST_F(ListPage, AChatInquiryFindsEveryBearingTheCatalogueHolds) {
    TFrameList* page = openList();
    ASSERT_NO_FATAL_FAILURE(find(page, ChatInquiry));
    const auto& entries = page->Model().entries();
    QStringList notFound;
    QStringList apart;
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
        const QString status = line(page, entry).first;
        // Lines that are not designations go to apart; sought lines without products go to
        // notFound, together with their status.
        if (entries[entry].line.notADesignation)
            apart << entries[entry].line.text;
        else if (entries[entry].products.empty())
            notFound << entries[entry].line.text + u": "_s + status;
    }
    // The oil seal is no bearing of the catalogue; the greeting, the grease,
    // the word before two more lines and the thanks are no lines of the list.
    EXPECT_EQ(notFound, QStringList{u"油封 TC35*52*7 20个: 未找到"_s});
    EXPECT_EQ(apart, (QStringList{u"您好，以下轴承请报价："_s, u"润滑脂 2桶"_s, u"补充两个："_s,
                                  u"谢谢！"_s}));
    // What the lines say besides their designations.
    const auto indexOf = [&](const QString& text) {
        // The position of the entry whose text is exactly the given line.
        return std::size_t(std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return e.line.text == text; })
                           - entries.begin());
    };
    const auto entryOf = [&](const QString& text) { return entries[indexOf(text)]; };
    // The /C3 suffix is set aside to find the base designation, and the status says that C3 is not
    // listed.
    EXPECT_EQ(entryOf(u"6312-2RS/C3 4"_s).products.front().designation, u"6312-2RS"_s);
    EXPECT_TRUE(line(page, indexOf(u"6312-2RS/C3 4"_s)).first.startsWith(u"多个（"_s));
    EXPECT_TRUE(line(page, indexOf(u"6312-2RS/C3 4"_s)).first.contains(u"基本型号相同"_s));
    EXPECT_TRUE(line(page, indexOf(u"6312-2RS/C3 4"_s)).first.contains(u"C3 未列出，请另询"_s));
    // The designation 6800 is answered by 61800.
    EXPECT_EQ(entryOf(u"6800 20"_s).products.front().designation, u"61800"_s);
    EXPECT_EQ(entryOf(u"6308ZZ Sakuma 6只"_s).line.brand, u"Sakuma"_s);
    EXPECT_EQ(entryOf(u"6210-2RS 4个 急用"_s).line.note, u"急用"_s);
    // "1,000" is read as a thousands separator, giving 1000.
    EXPECT_EQ(entryOf(u"6205ZZ 1,000"_s).line.quantity, 1000);
    // A leading number in parentheses becomes the customer's own number.
    EXPECT_EQ(entryOf(u"(11) 6302-2RS 10"_s).line.customerNumber, u"11"_s);
}

TEST_F(ListPage, AListTooLongIsToldAndNothingIsAsked) {
    TFrameList* page = openList();
    FakeMessageService boxes;
    // 2001 lines is one more than the limit; the box is checked without waiting, so the refusal
    // happens before any request is made.
    page->txList->setPlainText(QString(u"6205\n"_s).repeated(2001));
    page->btFind->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"清单最多 2000 行，请分成几份查询。"_s);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(page->Model().entries().empty());
}

} // namespace
