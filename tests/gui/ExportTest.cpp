/*
 * Drives export and print preview of the main window from MainWindowFixture. It covers search
 * pages to CSV and PDF, product sheets to PDF, and failed or empty exports reported in message
 * boxes. Exporting adds a per-test temporary folder and exportThroughDialog, which answers the
 * modal QFileDialog through WhenModal by typing into its file-name field and accepting. Other
 * tests call ExportActivePage directly with a path and a format. FakeMessageService captures the
 * boxes, and ScriptedServer supplies canned, failing or stalled replies.
 */
#include "MainWindowFixture.h"
#include "PdfText.h"
#include "WhenModal.h"
#include "search/GridPrintout.h"
#include "search/ResultTableModel.h"
#include "support/FakeMessageService.h"
#include "support/QtPrinters.h"
#include "support/ScriptedServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using Server = ScriptedServer;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives an empty array, so any content check on it fails instead
    // of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Exporting : public MainWindowFixture {
protected:
    // Exports the active page through the save dialog, typing `name` into
    // its field as a user does and keeping the first filter; returns the
    // dialog's filters.
    QStringList exportThroughDialog(const QString& name) {
        QStringList filters;
        // The first callable returns false while the dialog has no "fileNameEdit" line edit;
        // otherwise it points the dialog at folder and types name. The second callable records the
        // filters and accepts the dialog.
        WhenModal<QFileDialog> dialog(
            [&](QFileDialog* box) {
                auto* edit = box->findChild<QLineEdit*>(u"fileNameEdit"_s);
                if (!edit)
                    return false;
                box->setDirectory(folder.path());
                edit->setText(name);
                return true;
            },
            [&](QFileDialog* box) {
                filters = box->nameFilters();
                static_cast<QDialog*>(box)->accept();
            });
        // The trigger opens the dialog modally, and WhenModal acts on it while it is open; acted
        // stays false if no file dialog ever appears.
        window->mmExport->trigger();
        EXPECT_TRUE(dialog.acted);
        return filters;
    }

    // Each test gets its own folder, and several tests compare its full listing to prove that no
    // stray or partial files are left.
    QTemporaryDir folder;
};

TEST_F(Exporting, SearchPageToCsvThroughTheDialogInTheDisplayedOrder) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    ResultGrid& grid = *searchPage()->DbGrid;
    // DisplayedText takes (column, row): row 0 is the header, rows 1 to rowCount() are the data,
    // and column 2 is the third CSV field checked below.
    const QString firstAsLoaded = grid.DisplayedText(2, 1);
    const QString lastAsLoaded = grid.DisplayedText(2, grid.model()->rowCount());
    // The export must follow this displayed order: after the descending sort, the last-loaded
    // designation is expected on the first data line.
    grid.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    const QString path = folder.filePath(u"轴承"_s);
    const QStringList filters = exportThroughDialog(u"轴承"_s);
    EXPECT_EQ(filters, (QStringList{u"CSV 文件 (*.csv)"_s, u"PDF 文件 (*.pdf)"_s,
                                    u"Excel 工作簿 (*.xlsx)"_s}));
    // The suffix of the chosen format is added.
    const QByteArray csv = contents(path + u".csv"_s);
    // The file starts with the three-byte UTF-8 byte order mark, which mid(3) drops before
    // decoding.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << csv.left(40).toStdString();
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s);
    // Because the file ends in CR LF, splitting leaves an empty last element, hence header + rows
    // + 1.
    ASSERT_EQ(lines.size(), grid.model()->rowCount() + 2) << "header, rows, and the last CR LF";
    EXPECT_TRUE(lines[0].startsWith(u"序号,产品编号,型号,品牌,类型,内径d(mm)"_s))
        << lines[0].toStdString();
    // Designations from last to first, beside row numbers in order.
    ASSERT_NE(firstAsLoaded, lastAsLoaded);
    // Row numbers are renumbered from 1 in display order rather than travelling with their rows.
    EXPECT_TRUE(lines[1].startsWith(u"1,"_s));
    EXPECT_EQ(lines[1].section(u',', 2, 2), lastAsLoaded);
    EXPECT_EQ(lines[lines.size() - 2].section(u',', 2, 2), firstAsLoaded);
    EXPECT_EQ(lines.last(), QString());
    // A name typed with ".pdf" is written as PDF whatever the filter.
    exportThroughDialog(u"轴承.pdf"_s);
    EXPECT_TRUE(contents(folder.filePath(u"轴承.pdf"_s)).startsWith("%PDF"));
    // entryList is sorted by name; exactly these two entries means no temporary files were left
    // behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{u"轴承.csv"_s, u"轴承.pdf"_s}));
}

TEST_F(Exporting, CsvQuotesCommasAndQuotationMarks) {
    // Worked example of the reply format, a header line followed by column,row,text lines where
    // the text runs to the line end. Cell 2,0 arrives with its quotation marks, so CSV doubles
    // them and wraps the field. Cell 2,1 is "NU 205,E" and gets quoted because of its comma.
    Server scripted(
        {Server::send(Server::response("HTTP/1.1 200 OK", "",
                                       "3,2\r\n0,0,No.\r\n1,0,ID\r\n2,0,\"Model, "
                                       "brand\"\r\n0,1,1\r\n1,1,7\r\n2,1,NU 205,E\r\n"))});
    SetServicePageUrl(scripted.url());
    searchPage()->btSearch->click();
    // Column 1, row 1 reading "7" shows the scripted result has been loaded.
    ASSERT_TRUE(waitFor([&] { return searchPage()->DbGrid->DisplayedText(1, 1) == u"7"_s; }));
    // An earlier file of the name is replaced.
    const QString path = folder.filePath(u"list.csv"_s);
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // The earlier content is longer than the new file, so the exact comparison below also proves
    // the file was truncated, not overwritten in place.
    earlier.write("an earlier export, longer than the new one\r\n");
    earlier.close();
    window->ExportActivePage(path, Export::Format::Csv);
    EXPECT_EQ(contents(path), QByteArray("\xEF\xBB\xBFNo.,ID,\"\"\"Model, brand\"\"\"\r\n"
                                         "1,7,\"NU 205,E\"\r\n"));
}

TEST_F(Exporting, SearchPageAndProductPageToPdf) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(2));
    const QString designation = searchPage()->DbGrid->DisplayedText(2, 2);
    const QString gridPdf = folder.filePath(u"grid.pdf"_s);
    // The grid's PDF is checked immediately, so this export has finished by the time
    // ExportActivePage returns.
    window->ExportActivePage(gridPdf, Export::Format::Pdf);
    const QString gridText = PdfText(gridPdf);
    EXPECT_TRUE(gridText.contains(GridPrintout::TitleLine())) << gridText.toStdString();
    EXPECT_TRUE(gridText.contains(designation));

    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    const QString sheetPdf = folder.filePath(u"sheet.pdf"_s);
    window->ExportActivePage(sheetPdf, Export::Format::Pdf);
    // The sheet's PDF is polled for, allowing for it to appear only after ExportActivePage
    // returns.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(sheetPdf); }));
    EXPECT_TRUE(contents(sheetPdf).startsWith("%PDF"));
    EXPECT_TRUE(PdfText(sheetPdf).contains(designation));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{u"grid.pdf"_s, u"sheet.pdf"_s}));
}

TEST_F(Exporting, FailedExportLeavesNothingBehindAndTellsTheUser) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    QFile(folder.filePath(u"file"_s)).open(QIODevice::WriteOnly);
    QDir(folder.path()).mkdir(u"taken.csv"_s);
    // Each target fails differently: the parent folder is missing, the parent is a plain file, or
    // the target is itself an existing folder.
    QStringList targets = {folder.filePath(u"missing/list.csv"_s),
                           folder.filePath(u"file/list.csv"_s), folder.filePath(u"taken.csv"_s)};
    // A folder without write permission stops everyone but the superuser.
    if (geteuid() != 0) {
        QDir(folder.path()).mkdir(u"locked"_s);
        QFile::setPermissions(folder.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner);
        targets << folder.filePath(u"locked/list.csv"_s);
    }
    for (const Export::Format format : {Export::Format::Csv, Export::Format::Pdf}) {
        for (const QString& target : targets) {
            SCOPED_TRACE(target.toStdString());
            // A fresh FakeMessageService per attempt makes each attempt count exactly one error
            // box.
            FakeMessageService boxes;
            window->ExportActivePage(target, format);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].icon, MessageService::Icon::Error);
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(u"导出失败："_s))
                << boxes.boxes[0].text.toStdString();
        }
    }
    const QStringList left =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Only the entries made above may remain: "file", "taken.csv" and, when not root, "locked".
    // Hidden entries are counted too, so leftover temporary files would show.
    EXPECT_EQ(left.size(), geteuid() != 0 ? 3 : 2) << left.join(u' ').toStdString();
    EXPECT_TRUE(QDir(folder.filePath(u"taken.csv"_s)).isEmpty());
    if (geteuid() != 0) {
        EXPECT_TRUE(QDir(folder.filePath(u"locked"_s)).isEmpty());
        // Write permission is restored so that QTemporaryDir can delete the folder.
        QFile::setPermissions(folder.filePath(u"locked"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(Exporting, NothingToExportIsSaid) {
    FakeMessageService boxes;
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    // The stalled server never answers, so the product sheet opened next stays loading.
    auto slow = std::make_unique<Server>(Server::Reply{Server::stall()});
    SetServicePageUrl(slow->url());
    openSelectedProduct();
    const QString path = folder.filePath(u"sheet.pdf"_s);
    // Nothing to choose a file for: no dialog comes up.
    WhenModal<QDialog> dialog([](QDialog*) { return true; }, [](QDialog* box) { box->reject(); });
    window->mmExport->trigger();
    EXPECT_FALSE(dialog.acted);
    window->ExportActivePage(path, Export::Format::Pdf);
    // Closing every page leaves no active page, which produces the third box rather than the
    // loading one.
    while (pages().ActivePage())
        pages().CloseActivePage();
    window->ExportActivePage(path, Export::Format::Csv);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, u"数据加载未完成，暂时无法导出！"_s);
    EXPECT_EQ(boxes.boxes[1].text, u"数据加载未完成，暂时无法导出！"_s);
    EXPECT_EQ(boxes.boxes[2].text, u"目前无可用于导出的信息！"_s);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // The sheet's request fails once its service is gone, and says so in
    // this test rather than in the next.
    slow.reset();
    ASSERT_TRUE(waitFor([&] { return boxes.boxes.size() == 4u; }));
    EXPECT_EQ(boxes.boxes[3].text, u"获取远程数据失败！"_s);
}

TEST_F(Exporting, GridWithoutTextIsNoFile) {
    FakeMessageService boxes;
    // A new page's grid, and then one that a failed search has emptied.
    Server failing({Server::send(Server::response("HTTP/1.1 500 Oops", "", "x"))});
    // The first trigger hits a brand-new page whose grid has no text, giving box 0.
    WhenModal<QDialog> dialog([](QDialog*) { return true; }, [](QDialog* box) { box->reject(); });
    window->mmExport->trigger();
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    SetServicePageUrl(failing.url());
    searchPage()->btSearch->click();
    // Box 1 is the failed search's own message. It stays open until closeAll, and the page is not
    // re-enabled before that.
    ASSERT_TRUE(waitFor([&] { return boxes.openCount() == 1; }));
    boxes.closeAll();
    ASSERT_TRUE(waitFor([&] {
        return searchPage()->isEnabled() && !searchPage()->DbGrid->resultModel()->hasText();
    }));
    window->mmExport->trigger();
    window->ExportActivePage(folder.filePath(u"rows.csv"_s), Export::Format::Csv);

    EXPECT_FALSE(dialog.acted);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    // Box 1, the failed search's message, is deliberately left out of this check.
    for (const std::size_t box : {0u, 2u, 3u}) {
        EXPECT_EQ(boxes.boxes[box].caption, u"提示"_s);
        EXPECT_EQ(boxes.boxes[box].text, u"目前无可用于导出的信息！"_s);
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(Exporting, PrintPreviewShowsTheGridAndTheSheet) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    // Returns -1 if the preview dialog never reached a state with rendered pages.
    const auto previewPages = [this] {
        int count = -1;
        WhenModal<QPrintPreviewDialog> preview(
            [](QPrintPreviewDialog* dialog) {
                // The dialog is acted on only once its preview widget reports at least one page.
                return dialog->findChild<QPrintPreviewWidget*>()->pageCount() > 0;
            },
            [&](QPrintPreviewDialog* dialog) {
                count = dialog->findChild<QPrintPreviewWidget*>()->pageCount();
                dialog->reject();
            });
        window->mmPreview->trigger();
        return count;
    };
    EXPECT_GE(previewPages(), 1);
    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    EXPECT_GE(previewPages(), 1);
}

} // namespace
