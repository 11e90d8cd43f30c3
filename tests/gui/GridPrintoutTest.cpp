#include "search/GridPrintout.h"

#include "PdfText.h"
#include "net/T_httpgetthread.h"
#include "search/ResultGrid.h"
#include "search/ResultTableModel.h"
#include "support/QtPrinters.h"
#include "support/RecordedService.h"

#include <QDateTime>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A loaded grid of `rows` data rows under a header row, `columns` columns
// after the row-number column.
std::unique_ptr<ResultGrid> gridOf(int rows, int columns) {
    QString body = u"%1,%2\r\n0,0,No.\r\n"_s.arg(columns + 1).arg(rows + 1);
    for (int column = 1; column <= columns; ++column)
        body += u"%1,0,Column %1\r\n"_s.arg(column);
    for (int row = 1; row <= rows; ++row) {
        body += u"0,%1,%1\r\n"_s.arg(row);
        for (int column = 1; column <= columns; ++column)
            body += u"%1,%2,r%2c%1\r\n"_s.arg(column).arg(row);
    }
    auto grid = std::make_unique<ResultGrid>();
    grid->resize(890, 490);
    grid->show();
    grid->LoadResult(body);
    return grid;
}

void printToPdf(const ResultGrid& grid, const QString& pdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    GridPrintout::Print(grid, printer, QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
}

// The printout as text, a string per page.
QStringList printedPages(const ResultGrid& grid) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"grid.pdf"_s);
    printToPdf(grid, pdf);
    QStringList pages = PdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pageNumber(const QString& page) {
    const QRegularExpression footer(u"2026-12-12 09:05:07\\s+(\\S+)\\s*$"_s);
    return footer.match(page).captured(1);
}

TEST(GridPrintout, ThreePagesAreNumberedOfThree) {
    const auto grid = gridOf(110, 4);
    const QStringList pages = printedPages(*grid);
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pageNumber(pages[i]), u"%1/3"_s.arg(i + 1)) << pages[i].right(200).toStdString();
        EXPECT_TRUE(pages[i].contains(GridPrintout::TitleLine()));
    }
    // The header row is printed once, at the start of the table.
    EXPECT_TRUE(pages[0].contains(u"Column 1"_s));
    EXPECT_FALSE(pages[1].contains(u"Column 1"_s));
    EXPECT_TRUE(pages[2].contains(u"r110c4"_s));
    // Every row is printed once.
    const QString all = pages.join(QString());
    for (int row = 1; row <= 110; ++row)
        EXPECT_EQ(all.count(u"r%1c1 "_s.arg(row)) + all.count(u"r%1c1\n"_s.arg(row)), 1) << row;
}

TEST(GridPrintout, OnePageIsNumberedAlone) {
    const auto grid = gridOf(3, 3);
    const QStringList pages = printedPages(*grid);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pageNumber(pages[0]), u"1"_s);
    EXPECT_TRUE(pages[0].contains(u"Drumlane 网址："_s));
}

TEST(GridPrintout, EmptyGridPrintsItsInitialState) {
    ResultGrid grid;
    grid.resize(890, 490);
    grid.StretchColumnsToWidth();
    const QStringList pages = printedPages(grid);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pageNumber(pages[0]), u"1"_s);
}

TEST(GridPrintout, AWideTablePrintsEachRowsContinuationOnTheNextPage) {
    const auto grid = gridOf(90, 40);
    const QStringList pages = printedPages(*grid);
    const QString all = pages.join(QString());
    // Each band of columns over a run of rows is a page: the pages of a row,
    // from its first column to its last, follow one another.
    const auto pageOf = [&](const QString& cell) {
        for (qsizetype page = 0; page < pages.size(); ++page) {
            if (pages[page].contains(cell + u' ') || pages[page].contains(cell + u'\n'))
                return page;
        }
        return qsizetype(-1);
    };
    const qsizetype bands = pageOf(u"r1c40"_s) - pageOf(u"r1c1"_s) + 1;
    ASSERT_GE(bands, 2);
    for (int row = 1; row <= 90; ++row) {
        const qsizetype first = pageOf(u"r%1c1"_s.arg(row));
        ASSERT_GE(first, 0) << row;
        for (int column = 2; column <= 40; ++column) {
            const qsizetype page = pageOf(u"r%1c%2"_s.arg(row).arg(column));
            EXPECT_GE(page, first) << row << ", " << column;
            EXPECT_LT(page, first + bands) << row << ", " << column;
        }
    }
    EXPECT_GT(pages.size(), bands);
    // The fixed row and column are printed once: each header cell and row
    // number once.
    EXPECT_EQ(all.count(u"No."_s), 1);
    for (int column = 1; column <= 40; ++column)
        EXPECT_EQ(all.count(QRegularExpression(u"Column %1\\b"_s.arg(column))), 1) << column;
    for (const QString& page : pages)
        EXPECT_EQ(pageNumber(page).section(u'/', 1), QString::number(pages.size()));
}

// Where the table's left and right borders lie on the first page, in
// millimetres from the sheet's left edge, read from the page drawn at
// 72 dpi: the ends of the dark pixels on the line just below the table's
// top border, the first line of the page that holds a long dark run.
std::pair<double, double> tableBorders(const ResultGrid& grid) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"grid.pdf"_s);
    printToPdf(grid, pdf);
    const QImage page = PdfFirstPage(pdf);
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 192; };
    for (int y = 0; y + 2 < page.height(); ++y) {
        int run = 0;
        int longest = 0;
        for (int x = 0; x < page.width(); ++x) {
            run = dark(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest < 50)
            continue;
        int first = 0;
        while (first < page.width() && !dark(first, y + 2))
            ++first;
        int last = page.width() - 1;
        while (last > first && !dark(last, y + 2))
            --last;
        const double mmPerPixel = 25.4 / 72;
        return {first * mmPerPixel, (last + 1) * mmPerPixel};
    }
    return {0, 0};
}

TEST(GridPrintout, EveryColumnStaysOnThePaperAndTheTableIsCentred) {
    // A new page's two stretched empty columns, a column of one long text,
    // and an ordinary table.
    ResultGrid empty;
    empty.resize(890, 490);
    empty.StretchColumnsToWidth();
    auto wide = std::make_unique<ResultGrid>();
    wide->resize(890, 490);
    wide->show();
    wide->LoadResult(u"2,2\r\n0,0,No.\r\n1,0,Note\r\n0,1,1\r\n1,1,"_s + QString(400, u'W')
                     + u"\r\n"_s);
    const auto ordinary = gridOf(3, 3);
    const double sheet = 210;
    for (const ResultGrid* grid : {&empty, wide.get(), ordinary.get()}) {
        SCOPED_TRACE(grid->DisplayedText(1, 0).toStdString());
        const auto [left, right] = tableBorders(*grid);
        EXPECT_GE(left, 5 - 0.5);
        EXPECT_LE(right, sheet - 5 + 0.5);
        EXPECT_NEAR(left, sheet - right, 1);
    }
    // The long text is cut short, not lost from its start.
    EXPECT_TRUE(printedPages(*wide).join(QString()).contains(u"WWWWWWWWWW…"_s));
}

TEST(GridPrintout, SortedGridPrintsItsRowsAsDisplayed) {
    const auto grid = gridOf(5, 3);
    grid->resultModel()->sort(0, Qt::DescendingOrder);
    const QStringList pages = printedPages(*grid);
    ASSERT_EQ(pages.size(), 1);
    // The row numbers stay in order beside the reversed rows.
    for (int number = 1; number <= 5; ++number) {
        const QRegularExpression line(u"^\\s*%1\\s+r%2c1\\s+r%2c2\\s"_s.arg(number).arg(6 - number),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(pages[0]).hasMatch()) << number << "\n" << pages[0].toStdString();
    }
}

} // namespace

namespace {

// A result of the sample catalogue, as a search page's grid shows it.
class SampleResultPrintout : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<RecordedService>(); }
    static void TearDownTestSuite() { server.reset(); }
    void TearDown() override { ExpectEveryAnswerRecorded(*server); }

    std::unique_ptr<ResultGrid> searched(const QByteArray& criteria) {
        auto grid = std::make_unique<ResultGrid>();
        grid->resize(890, 490);
        grid->show();
        grid->LoadResult(
            HttpGet(server->pageUrl() + "?T=Search&BrandID=All&TypeID=All" + criteria, {}));
        return grid;
    }
    // Each page's lines, spaces run together.
    static std::vector<QSet<QString>> pageLines(const ResultGrid& grid) {
        std::vector<QSet<QString>> pages;
        for (const QString& page : printedPages(grid)) {
            QSet<QString> lines;
            for (const QString& line : page.split(u'\n'))
                lines.insert(line.simplified());
            pages.push_back(lines);
        }
        return pages;
    }
    // The page that holds `row` whole, every column on one line; -1 if none.
    static int pageOfWholeRow(const std::vector<QSet<QString>>& pages, const ResultGrid& grid,
                              int row) {
        const QString line = grid.resultModel()->rowTexts(row).join(u' ').simplified();
        for (std::size_t page = 0; page < pages.size(); ++page) {
            if (pages[page].contains(line))
                return int(page);
        }
        return -1;
    }

    static inline std::unique_ptr<RecordedService> server;
};

TEST_F(SampleResultPrintout, EveryRowIsPrintedWholeWithEveryColumn) {
    // A search by designation: its rows say how they matched, in a twelfth
    // column that fits on the paper with the others.
    const auto few = searched("&ModelType=2&Model=6205&InnerDia=0&OuterDia=0&Thickness=0");
    ASSERT_EQ(few->ProductRowCount(), 30);
    ASSERT_EQ(few->resultModel()->rowTexts(0).last(), u"匹配"_s);
    EXPECT_EQ(few->resultModel()->rowTexts(1).last(), u"型号相同"_s);
    EXPECT_EQ(few->resultModel()->rowTexts(30).last(), u"开头相同"_s);
    const std::vector<QSet<QString>> one = pageLines(*few);
    EXPECT_EQ(one.size(), 1u);
    for (int row = 0; row <= 30; ++row)
        EXPECT_EQ(pageOfWholeRow(one, *few, row), 0) << row;

    // Every deep groove ball bearing of the sample and more: thousands of
    // rows, each whole on its page, the pages in the rows' order.
    const auto many = searched("&ModelType=1&Model=6&InnerDia=0&OuterDia=0&Thickness=0");
    ASSERT_GT(many->ProductRowCount(), 2000);
    const std::vector<QSet<QString>> pages = pageLines(*many);
    int previous = 0;
    for (int row = 0; row <= many->ProductRowCount(); ++row) {
        const int page = pageOfWholeRow(pages, *many, row);
        ASSERT_GE(page, previous) << "row " << row << " is not whole on any page, or not in order";
        previous = page;
    }
    EXPECT_EQ(previous + 1, int(pages.size()));
}

} // namespace
