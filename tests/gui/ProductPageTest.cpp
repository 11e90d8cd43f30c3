/*
 * Opens product pages from a search page's result grid and checks how they load, show, close,
 * print and export their sheets. Tests lean on MainWindowFixture helpers: searchAndSelect(n) runs
 * a search and selects result row n, mmInfo or a grid double-click appends a TFrameProduct page
 * whose web view fetches a sheet, and waitFor holds a test until a condition turns true, with
 * CanPrint marking a loaded sheet. ScriptedServer instances, installed with SetServicePageUrl,
 * take over the sheet source to script failures, hangs, stalls and very large replies, while
 * FakeMessageService records message boxes instead of showing them. Printed and exported PDFs are
 * read back through pdftotext and pdftoppm.
 */
#include "LoadingLabel.h"
#include "MainWindowFixture.h"
#include "PdfText.h"
#include "WhenModal.h"
#include "support/FakeMessageService.h"
#include "support/QtPrinters.h"
#include "support/ScriptedServer.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Server = ScriptedServer;

namespace {

using ProductPage = MainWindowFixture;

// Closing the only page just hides it, so Pages() still counts one; with no active page at all,
// Show details must add nothing.
TEST_F(ProductPage, ShowDetailsDoesNothingWithoutASelectedProduct) {
    // An empty result table has no product ID.
    window->mmInfo->trigger();
    EXPECT_EQ(pages().Pages().size(), 1);
    // No page at all.
    pages().CloseActivePage();
    window->mmInfo->trigger();
    EXPECT_EQ(pages().Pages().size(), 1);
}

TEST_F(ProductPage, ShowDetailsOpensTheSelectedProductAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(3));
    TFrameSearch* search = searchPage();
    // DisplayedText takes a column and a 1-based row; the ID, designation and heading come from
    // the selected row 3, as the grid shows them.
    const QString designation = search->DbGrid->DisplayedText(2, 3);
    const QString id = search->DbGrid->DisplayedText(1, 3);
    const QString heading = search->DbGrid->DisplayedText(3, 3) + u' ' + designation + u' '
                            + search->DbGrid->DisplayedText(4, 3);
    // A double-click on any cell acts on the selected row.
    Q_EMIT search->DbGrid->DblClickCell();
    ASSERT_EQ(pages().Pages().size(), 2);
    // The product page is appended at the end while the search page stays active.
    EXPECT_EQ(pages().ActivePage(), pages().Pages().first());
    TTabSheet* page = pages().Pages().last();
    EXPECT_EQ(page->Caption, designation + u" 信息"_s);
    TFrameProduct* product = lastProduct();
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->objectName(), u"Fm"_s + page->objectName());
    // The start notice came from the worker's constructor, before any reply.
    EXPECT_FALSE(product->isEnabled());
    EXPECT_FALSE(product->pLoading->isHidden());
    EXPECT_TRUE(DrawnInWindowText(*product->lbLoading));
    EXPECT_EQ(sheetView(product)->contextMenuPolicy(), Qt::NoContextMenu);

    // CanPrint turns true once the sheet has loaded, and loading re-enables the frame and hides
    // the panel.
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    EXPECT_TRUE(product->isEnabled());
    EXPECT_TRUE(product->pLoading->isHidden());
    // html() gives the shown sheet's markup; the designation, ID and heading read from the grid
    // must appear as its h1, its product number row and its title.
    const QString sheet = html(product);
    EXPECT_TRUE(sheet.contains(u"<h1>"_s + designation + u"</h1>"_s))
        << sheet.left(300).toStdString();
    EXPECT_TRUE(sheet.contains(u"<tr><th>产品编号</th><td>"_s + id + u"</td></tr>"_s));
    EXPECT_TRUE(sheet.contains(u"<title>"_s + heading + u"</title>"_s)) << heading.toStdString();

    // A product page is no search page: Show details on it does nothing.
    pages().SetActivePage(page);
    window->mmInfo->trigger();
    EXPECT_EQ(pages().Pages().size(), 2);
}

TEST_F(ProductPage, ShowDetailsAfterSortingOpensTheRowAsDisplayed) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    ResultGrid& grid = *searchPage()->DbGrid;
    const QString firstAsLoaded = grid.DisplayedText(1, 1);
    // Designations in reverse order: the last one loaded comes first.
    grid.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    ASSERT_NE(grid.DisplayedText(1, 1), firstAsLoaded);
    // Selects model row 0, the top displayed row, which DisplayedText reads as row 1; the opened
    // page must show that row's ID rather than the first one loaded.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    const QString designation = grid.DisplayedText(2, 1);
    const QString id = grid.DisplayedText(1, 1);
    window->mmInfo->trigger();
    ASSERT_EQ(pages().Pages().size(), 2);
    EXPECT_EQ(pages().Pages().last()->Caption, designation + u" 信息"_s);
    ASSERT_TRUE(waitFor([&] { return lastProduct()->CanPrint(); }));
    EXPECT_TRUE(
        html(lastProduct()).contains(u"<tr><th>产品编号</th><td>"_s + id + u"</td></tr>"_s));
}

TEST_F(ProductPage, HeaderDoubleClickOpensTheSelectedProductAndKeepsTheOrder) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(3));
    ResultGrid& grid = *searchPage()->DbGrid;
    QHeaderView& header = *grid.horizontalHeader();
    // IDs (column 1) of all rows in displayed order, from top to bottom.
    const auto ids = [&] {
        QStringList texts;
        for (int row = 1; row <= grid.model()->rowCount(); ++row)
            texts << grid.DisplayedText(1, row);
        return texts;
    };
    // Centre of a header section, 5 px below its top edge, mapped from the header's viewport into
    // window coordinates for window-level events.
    const auto headerPoint = [&](int section) {
        return header.viewport()->mapTo(
            window.get(),
            QPoint(header.sectionViewportPosition(section) + header.sectionSize(section) / 2, 5));
    };
    // Unsorted, then sorted by designation: a double-click on the bore's
    // header leaves either order as it stands, as a window system delivers it.
    for (const int sortedBy : {-1, 1}) {
        SCOPED_TRACE(sortedBy);
        if (sortedBy >= 0)
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, headerPoint(sortedBy));
        const QStringList before = ids();
        const QString designation = grid.DisplayedText(2, grid.FirstSelectedRow());
        const qsizetype pagesBefore = pages().Pages().size();
        // Well past the double-click interval of the click before.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, headerPoint(3), 1000);
        EXPECT_EQ(ids(), before);
        // A double-click on section 3 must neither sort by it nor clear the indicator, which stays
        // -1 when the grid is unsorted.
        EXPECT_EQ(header.sortIndicatorSection(), sortedBy);
        ASSERT_EQ(pages().Pages().size(), pagesBefore + 1);
        EXPECT_EQ(pages().Pages().last()->Caption, designation + u" 信息"_s);
    }
}

// Two pages opened one after the other must each show the row selected when it was opened, not the
// later one.
TEST_F(ProductPage, TwoPagesOpenedInARowShowTheirOwnProducts) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    const QString first = searchPage()->DbGrid->DisplayedText(1, 1);
    window->mmInfo->trigger();
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(2));
    const QString second = searchPage()->DbGrid->DisplayedText(1, 2);
    window->mmInfo->trigger();
    ASSERT_EQ(pages().Pages().size(), 3);
    auto* one = qobject_cast<TFrameProduct*>(pages().Pages()[1]->Frame());
    auto* two = qobject_cast<TFrameProduct*>(pages().Pages()[2]->Frame());
    ASSERT_TRUE(waitFor([&] { return one->CanPrint() && two->CanPrint(); }));
    EXPECT_TRUE(html(one).contains(u"<td>"_s + first + u"</td>"_s));
    EXPECT_TRUE(html(two).contains(u"<td>"_s + second + u"</td>"_s));
}

TEST_F(ProductPage, FailedRequestLeavesABlankUsablePage) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    // Scripted to answer the one sheet request with a 500 status and a one-byte body.
    Server failing({Server::send(Server::response("HTTP/1.1 500 Oops", "", "x"))});
    SetServicePageUrl(failing.url());
    FakeMessageService boxes;
    window->mmInfo->trigger();
    TFrameProduct* product = lastProduct();
    // The failure is reported in a box; the frame is only checked once that box has been closed.
    ASSERT_TRUE(waitFor([&] { return boxes.openCount() == 1; }));
    EXPECT_EQ(boxes.boxes[0].text, u"获取远程数据失败！"_s);
    boxes.closeAll();
    ASSERT_TRUE(waitFor([&] { return product->isEnabled(); }));
    EXPECT_TRUE(product->pLoading->isHidden());
    // Nothing of a sheet is shown, so no h1 appears.
    EXPECT_FALSE(html(product).contains(u"<h1>"_s));
}

TEST_F(ProductPage, ALinkToAnotherProductOpensItAsShowDetailsDoes) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    const QString designation = searchPage()->DbGrid->DisplayedText(2, 1);
    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    // Captures the numeric ID of the first product link in the markup, where the ampersand appears
    // escaped as &amp;.
    const QString other = QRegularExpression(u"href=\"Parvik\\.html\\?T=Product&amp;ID=(\\d+)"_s)
                              .match(html(product))
                              .captured(1);
    ASSERT_FALSE(other.isEmpty());
    const qsizetype pages_ = pages().Pages().size();
    // Clicks the first anchor from inside the page, as a user's click on the link would.
    sheetPage(product)->runJavaScript(u"document.querySelector('a').click()"_s);
    ASSERT_TRUE(waitFor([&] { return pages().Pages().size() == pages_ + 1; }));
    // The new page is captioned with the designation from the search row, while its content is
    // that of the linked product.
    EXPECT_EQ(pages().Pages().last()->Caption, designation + u" 信息"_s);
    // The page that held the link stays active; the new page is appended behind it.
    EXPECT_EQ(pages().ActivePage(), pages().Pages()[pages_ - 1]);
    const TFrameProduct* opened = lastProduct();
    ASSERT_TRUE(waitFor([&] { return opened->CanPrint(); }));
    EXPECT_TRUE(html(lastProduct()).contains(u"<td>"_s + other + u"</td>"_s));
}

TEST_F(ProductPage, ShownSheetTakesTheKeyboard) {
    // Keyboard focus only settles in an active window, so the window is activated before anything
    // is opened.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->isEnabled() && product->CanPrint(); }));
    EXPECT_TRUE(product->WebBrowser->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ProductPage, ClosedTabLetsGoOfItsBrowserAndStillTakesItsNotices) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    const QString id = searchPage()->DbGrid->DisplayedText(1, 1);
    // The first request hangs until release() and is then answered with a small sheet.
    Server slow(
        {Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK",
                                                       "Content-Type: text/html; charset=utf-8\r\n",
                                                       "<h1>late sheet</h1>"))});
    SetServicePageUrl(slow.url());
    window->mmInfo->trigger();
    TFrameProduct* product = lastProduct();
    ASSERT_TRUE(waitFor([&] { return !slow.requests().empty(); }));
    // The request line carries the selected product's ID in the query string.
    EXPECT_TRUE(
        slow.requests()[0].startsWith("GET /Parvik.html?T=Product&ID=" + id.toUtf8() + " "));
    pages().SetActivePage(pages().Pages().last());
    const QPointer<QWebEnginePage> browserPage = sheetPage(product);
    pages().CloseActivePage();
    // Closing the tab destroys the frame's web page and every child widget, while the frame object
    // itself stays, since closed pages are kept.
    EXPECT_TRUE(waitFor([&] { return browserPage.isNull(); }));
    EXPECT_TRUE(product->findChildren<QWidget*>().isEmpty());
    // Releasing the held reply makes the frame enabled again, but with no browser left it never
    // becomes printable.
    slow.release();
    EXPECT_TRUE(waitFor([&] { return product->isEnabled(); }));
    EXPECT_FALSE(product->CanPrint());
}

TEST_F(ProductPage, PrintRoutesAndTheirMessages) {
    FakeMessageService boxes;
    // A product page whose sheet has not arrived has nothing to print.
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    // A stalled server never answers, so the product page's sheet never arrives.
    Server slow({Server::stall()});
    SetServicePageUrl(slow.url());
    openSelectedProduct();
    window->mmPrint->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"提示"_s);
    EXPECT_EQ(boxes.boxes[0].text, u"数据加载未完成，暂时无法打印！"_s);
    // The grid goes straight to the default printer; without one, the
    // standard error box says so.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        pages().SetActivePage(pages().Pages().first());
        // Clicked, so that the error travels the way a user's click does.
        QTest::mouseClick(window->ToolBar->widgetForAction(window->mmPrint), Qt::LeftButton);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].caption, u"Veszta 轴承型号查询系统"_s);
        EXPECT_EQ(boxes.boxes[1].text, u"没有可用的打印机."_s);
        EXPECT_EQ(boxes.boxes[1].icon, MessageService::Icon::Error);
    }
    // No page: nothing to print.
    while (pages().ActivePage())
        pages().CloseActivePage();
    window->mmPrint->trigger();
    EXPECT_EQ(boxes.boxes.back().text, u"目前无可用于打印的信息！"_s);
    // The no-page message box is shown modal.
    EXPECT_TRUE(boxes.boxes.back().modal);
}

TEST_F(ProductPage, SheetOfFiveMegabytesShowsAndPrintsAndFetchesNothing) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    // An image on a server of its own would be the browser's only request.
    Server elsewhere({Server::send(Server::response("HTTP/1.1 200 OK", "", "x"))});
    // 5 << 20 is 5,242,880 bytes of hidden filler; the tail paragraph after it proves the whole
    // sheet was shown and printed.
    const QByteArray sheet = "<html><body><h1>大号数据表</h1><img src=\"" + elsewhere.url("/x.png")
                             + "\"><div style=\"display:none\">" + QByteArray(5 << 20, 'x')
                             + "</div><p>TAIL OF THE SHEET</p></body></html>";
    Server large({Server::send(
        Server::response("HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8\r\n", sheet))});
    SetServicePageUrl(large.url());
    TFrameProduct* product = openSelectedProduct();
    // Loading and printing five megabytes gets a 60-second limit instead of the default.
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }, 60000));
    const QString shown = html(product);
    EXPECT_TRUE(shown.contains(u"大号数据表"_s));
    EXPECT_TRUE(shown.contains(u"TAIL OF THE SHEET"_s));

    QByteArray document;
    bool printed = false;
    // PrintToPdf hands the finished PDF bytes to the callback, which runs later; printed tells the
    // wait when it has.
    product->PrintToPdf([&](const QByteArray& pdf) {
        document = pdf;
        printed = true;
    });
    ASSERT_TRUE(waitFor([&] { return printed; }, 60000));
    QTemporaryDir dir;
    QFile file(dir.filePath(u"sheet.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    const QString text = PdfText(file.fileName());
    EXPECT_TRUE(text.contains(u"大号数据表"_s)) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(u"TAIL OF THE SHEET"_s));
    EXPECT_EQ(elsewhere.connections(), 0);
}

// Where the ink of a PDF's first page lies, in millimetres from the sheet's
// top left corner.
QRectF inkMillimetres(const QString& pdf) {
    // Renders the first page at 144 dpi and takes the bounding box of every pixel with gray value
    // below 224; a page with no such pixel yields a null rectangle and an all-zero result.
    const QImage page = PdfFirstPage(pdf, 144);
    QRect ink;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 224)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // One pixel at 144 dpi is 25.4 / 144 ≈ 0.176 mm, so ink starting at x = 57 lies about 10.05 mm
    // from the left edge.
    const double mm = 25.4 / 144;
    return {ink.x() * mm, ink.y() * mm, ink.width() * mm, ink.height() * mm};
}

TEST_F(ProductPage, EveryPrintOfTheSheetKeepsMarginsOfTenMillimetres) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    const QMarginsF tenMm(10, 10, 10, 10);
    QTemporaryDir dir;

    // The print dialog's printer, made to write a file, as printing to a
    // file from the dialog does.
    const QString printed = dir.filePath(u"printed.pdf"_s);
    // The predicate accepts the first print dialog; the action checks the margins, sends output to
    // a PDF file and accepts, so printing proceeds as it would from the dialog.
    WhenModal<QPrintDialog> dialog(
        [](QPrintDialog*) { return true; },
        [&](QPrintDialog* box) {
            EXPECT_EQ(box->printer()->pageLayout().margins(QPageLayout::Millimeter), tenMm);
            box->printer()->setOutputFormat(QPrinter::PdfFormat);
            box->printer()->setOutputFileName(printed);
            box->done(QDialog::Accepted);
        });
    window->mmPrint->trigger();
    ASSERT_TRUE(dialog.acted);
    ASSERT_TRUE(waitFor([&] { return QFile(printed).size() > 0; }, 30000));
    // The preview prints on a printer of the same layout.
    WhenModal<QPrintPreviewDialog> preview(
        [](QPrintPreviewDialog*) { return true; },
        [&](QPrintPreviewDialog* box) {
            EXPECT_EQ(box->printer()->pageLayout().margins(QPageLayout::Millimeter), tenMm);
            box->reject();
        });
    window->mmPreview->trigger();
    ASSERT_TRUE(preview.acted);
    // Exported as PDF.
    const QString exported = dir.filePath(u"exported.pdf"_s);
    window->ExportActivePage(exported, Export::Format::Pdf);
    ASSERT_TRUE(waitFor([&] { return QFile(exported).size() > 0; }, 30000));

    // Both files must keep every mark at least 9.5 mm from the left and top edges and 9.5 mm from
    // the right edge of a 210 mm-wide sheet, with half a millimetre of slack for rendering.
    for (const QString& pdf : {printed, exported}) {
        SCOPED_TRACE(pdf.toStdString());
        const QRectF ink = inkMillimetres(pdf);
        EXPECT_GE(ink.left(), 10 - 0.5);
        EXPECT_GE(ink.top(), 10 - 0.5);
        EXPECT_LE(ink.right(), 210 - 10 + 0.5);
        // The sheet's rule runs to the right margin.
        EXPECT_GE(ink.right(), 210 - 10 - 2);
    }
}

TEST_F(ProductPage, OnPaperTheCalculatorIsItsLastResultOrNothing) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(1));
    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    QTemporaryDir dir;
    // Exports the active page as PDF and returns its text with whitespace collapsed, so phrases
    // broken across lines still match.
    const auto printedText = [&](const QString& name) {
        const QString pdf = dir.filePath(name);
        window->ExportActivePage(pdf, Export::Format::Pdf);
        EXPECT_TRUE(waitFor([&] { return QFile(pdf).size() > 0; }, 30000));
        return PdfText(pdf).simplified();
    };
    // Nothing typed: no calculator, no prompt, no input boxes.
    const QString blank = printedText(u"blank.pdf"_s);
    EXPECT_TRUE(blank.contains(u"其他品牌的同一轴承"_s)) << blank.toStdString();
    // None of the calculator's heading, input label or prompt may appear when nothing was typed.
    for (const QString& left : {u"额定寿命计算"_s, u"当量动载荷"_s, u"请输入"_s})
        EXPECT_FALSE(blank.contains(left)) << left.toStdString();

    // A result: printed as text, the boxes still left out.
    bool typed = false;
    // Fills both inputs but fires an input event only on the load box; the trailing true gives the
    // callback a result to signal completion.
    sheetPage(product)->runJavaScript(
        u"var load = document.getElementById('load'), speed = document.getElementById('speed');"
        "load.value = '2'; speed.value = '1500';"
        "load.dispatchEvent(new Event('input')); true"_s,
        [&](const QVariant&) { typed = true; });
    ASSERT_TRUE(waitFor([&] { return typed; }));
    const QString result = printedText(u"result.pdf"_s);
    EXPECT_TRUE(result.contains(u"额定寿命计算"_s)) << result.toStdString();
    // The result appears as a single line of text, while the input label stays off the paper.
    EXPECT_TRUE(result.contains(u"P = 2 kN，n = 1500 r/min：p = 3"_s)) << result.toStdString();
    EXPECT_FALSE(result.contains(u"当量动载荷"_s)) << result.toStdString();
}

TEST_F(ProductPage, TabsTellTheirPagesApartByTheirTips) {
    ASSERT_NO_FATAL_FAILURE(searchAndSelect(2));
    const ResultGrid& grid = *searchPage()->DbGrid;
    // The search page's tip lists the three dimensions of the fixture's search.
    EXPECT_EQ(pages().Pages().first()->ToolTip, u"查询：内径 25 mm，外径 52 mm，厚度 15 mm"_s);
    // The product tip joins grid columns 3, 2 and 4 of the selected row with spaces, the same text
    // the sheet's title uses.
    const QString expected = grid.DisplayedText(3, 2) + u' ' + grid.DisplayedText(2, 2) + u' '
                             + grid.DisplayedText(4, 2);
    TFrameProduct* product = openSelectedProduct();
    ASSERT_TRUE(waitFor([&] { return product->CanPrint(); }));
    // The tip is set only once the sheet arrives, so it is waited for rather than read straight
    // away.
    ASSERT_TRUE(waitFor([&] { return pages().Pages().last()->ToolTip == expected; }))
        << pages().Pages().last()->ToolTip.toStdString() << " for " << expected.toStdString();
    // The captions stay as they are.
    EXPECT_EQ(pages().Pages().last()->Caption, grid.DisplayedText(2, 2) + u" 信息"_s);
    EXPECT_EQ(pages().Pages().first()->Caption, u"轴承查询"_s);
}

} // namespace
