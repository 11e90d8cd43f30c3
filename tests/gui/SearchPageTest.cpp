/*
 * Drives search pages through clicks, keys and resizes against HTTP services, checking the grid
 * each one fills, the requests it sends, the boxes it raises, its busy state, focus, layout and
 * clipboard. The fixture shares one RecordedService across the suite and gives each test a fresh
 * LoadedCatalogue to build pages on. A test that needs scripted answers calls SetServicePageUrl
 * with a ScriptedServer's address before it searches, which replaces the recorded service's
 * address set in SetUp. The tests call waitFor with a condition and keep it in their asserts, and
 * most wait for idle() together with a grid cell or a request count, so that each step starts only
 * after the previous search has ended.
 */
#include "LoadedCatalogue.h"
#include "LoadingLabel.h"
#include "search/Fm_search.h"
#include "search/ResultTableModel.h"
#include "support/FakeMessageService.h"
#include "support/QtPrinters.h"
#include "support/RecordedService.h"
#include "support/ScriptedServer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using Server = ScriptedServer;

namespace {

// Search pages on the sample catalogue's recorded answers; each test points
// the searches at the service it needs.
class SearchPage : public testing::Test {
protected:
    // The recorded service is started once for the whole suite and shared by every test in it; it
    // is released after the last test.
    static void SetUpTestSuite() { catalogueService = std::make_unique<RecordedService>(); }
    static void TearDownTestSuite() { catalogueService.reset(); }

    void SetUp() override {
        // Every test starts out pointed at the recorded service. The last header test changes the
        // address on a page that already exists and gets the new server's answer, so a page takes
        // the address when it searches, not when it is built.
        SetServicePageUrl(catalogueService->pageUrl());
        // A new catalogue for each test, so no test sees a store that another has changed.
        catalogue = std::make_unique<LoadedCatalogue>();
    }
    // Runs after every test, including those that answered from their own server.
    void TearDown() override { ExpectEveryAnswerRecorded(*catalogueService); }

    std::unique_ptr<TFrameSearch> newPage() {
        auto page = std::make_unique<TFrameSearch>(Catalogue::Of(catalogue->store));
        // Shown so that visibility, focus, geometry and window activation behave as they would on
        // screen.
        page->show();
        return page;
    }
    static bool idle(const TFrameSearch& page) {
        // Both halves change while a search runs: BusyWhileTheSearchRuns sees the page disabled
        // with the loading panel visible. For a hidden page the panel is never visible, so only
        // the enabled half tells anything there.
        return page.isEnabled() && !page.pLoading->isVisible();
    }
    static QString cell(const TFrameSearch& page, int column, int row) {
        // Takes the column first, then the row. Row 0 is the table's header row, as in cell(page,
        // 0, 0) == "序号".
        return page.DbGrid->DisplayedText(column, row);
    }

    // Answers each search, once released, with a table whose one data cell
    // is the request's model text.
    static Server::Reply echoModelTextOnRelease(const QByteArray& request, int) {
        // Splitting a request such as "GET
        // /Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=first&..." at '&' puts
        // "Model=first" at index 4, and mid(6) drops the six characters of "Model=". The text
        // stays percent-encoded, so the tests use only plain letters and digits.
        const QByteArray model = request.split('&')[4].mid(6);
        // Sends nothing until release(), then a table of 3 columns and 2 rows whose only cell is
        // column 2 of row 1. The tests read that cell back with cell(page, 2, 1).
        return Server::Reply{
            Server::hang(),
            Server::send(Server::response("HTTP/1.1 200 OK", "", "3,2\r\n2,1," + model + "\r\n"))};
    }

    static inline std::unique_ptr<RecordedService> catalogueService;
    std::unique_ptr<LoadedCatalogue> catalogue;
};

TEST_F(SearchPage, SearchFillsTheGrid) {
    auto page = newPage();
    page->txInnerDia->setText(u"25"_s);
    page->txOuterDia->setText(u"52"_s);
    page->txThickness->setText(u"15.0"_s);
    page->btSearch->click();
    // Waiting for the header text as well as idle() makes sure the result has been loaded, not
    // only that the page is enabled.
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 0, 0) == u"序号"_s; }));
    const GridTable& table = page->DbGrid->resultModel()->table();
    EXPECT_EQ(table.columnCount(), 11);
    EXPECT_EQ(cell(*page, 0, 0), u"序号"_s);
    EXPECT_EQ(page->DbGrid->model()->headerData(1, Qt::Horizontal).toString(), u"型号"_s);
    // Row 0 is the header, so the loop checks the data rows only. The thickness typed as "15.0"
    // comes back as "15".
    for (int row = 1; row < table.rowCount(); ++row) {
        EXPECT_EQ(cell(*page, 5, row), u"25"_s);
        EXPECT_EQ(cell(*page, 7, row), u"15"_s);
    }
    // The first data row is the current one, and columns fit their texts.
    EXPECT_EQ(page->DbGrid->SelectedRowCount(), 1);
    // FirstSelectedRow counts table rows, with the header at row 0, so 1 is the first data row.
    EXPECT_EQ(page->DbGrid->FirstSelectedRow(), 1);
    const QFontMetrics cells(page->DbGrid->font());
    // Column 1 is at least as wide as the advance of "6205-2RS" in the grid's font, plus 7 pixels.
    EXPECT_GE(page->DbGrid->columnWidth(1), cells.horizontalAdvance(u"6205-2RS"_s) + 7);
}

TEST_F(SearchPage, FreshPageSendsTheDefaultsAndEnterSearches) {
    // Answers with a table header and no cells, so the searches complete without filling the grid.
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "2,2\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    // Enter in an edit, and in a choice list, runs the search.
    QTest::keyClick(page->txThickness, Qt::Key_Return);
    // The count and idle() must both hold before the second key, so the two searches never
    // overlap.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1 && idle(*page); }));
    // Enter on the keypad in a combo box also searches.
    QTest::keyClick(page->cbBrand, Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2 && idle(*page); }));
    // The default request asks for every brand and type, ModelType 1, an empty model and zero for
    // each dimension.
    EXPECT_TRUE(server.requests()[0].startsWith(
        "GET /Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=0"
        "&OuterDia=0&Thickness=0 HTTP/1.1\r\n"))
        << server.requests()[0].toStdString();
}

TEST_F(SearchPage, ChosenEntriesSendTheirIds) {
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "2,2\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    // The brand entry at index 3 is sent as BrandID 13, and the designation kind at index 2 as
    // ModelType 3. These are ids from the catalogue, not the indexes.
    page->cbBrand->setCurrentIndex(3);
    page->cbType->setCurrentIndex(5);
    page->cbModelType->setCurrentIndex(2);
    // Percent-encoding the space and the '&' (%20 and %26) keeps the model text from splitting the
    // query.
    page->txModel->setText(u"30205 a&b"_s);
    // The surrounding spaces and the trailing zeros go, and "25.00" is sent as InnerDia=25.
    page->txInnerDia->setText(u" 25.00 "_s);
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1 && idle(*page); }));
    EXPECT_TRUE(server.requests()[0].startsWith(
        "GET /Parvik.html?T=Search&BrandID=13&TypeID=5&ModelType=3&Model=30205%20a%26b"
        "&InnerDia=25&OuterDia=0&Thickness=0 HTTP/1.1"))
        << server.requests()[0].toStdString();
}

TEST_F(SearchPage, MalformedDimensionsShowTheirFieldsMessageAndSendNothing) {
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "2,2\r\n"))});
    SetServicePageUrl(server.url());
    FakeMessageService boxes;
    auto page = newPage();
    // The fields are checked in the order inner, outer, thickness, and only the first bad one gets
    // a message. "1.8E308" overflows a double and is refused. A blank " " and "12,5" with a
    // decimal comma are refused too. In the last case the inner field is refused before the empty
    // ones are looked at.
    const struct {
        QString inner, outer, thickness, message;
    } cases[] = {
        {u"x"_s, u"y"_s, u"z"_s, u"输入的内径，格式不正确！"_s},
        {u"1"_s, u" "_s, u"3"_s, u"输入的外径，格式不正确！"_s},
        {u"1"_s, u"2"_s, u"1.8E308"_s, u"输入的厚度，格式不正确！"_s},
        {u"12,5"_s, u""_s, u""_s, u"输入的内径，格式不正确！"_s},
    };
    for (const auto& c : cases) {
        page->txInnerDia->setText(c.inner);
        page->txOuterDia->setText(c.outer);
        page->txThickness->setText(c.thickness);
        page->btSearch->click();
        // Each click must raise a box. The size check at the end shows each click raises exactly
        // one.
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().caption, u"提示"_s);
        EXPECT_EQ(boxes.boxes.back().text, c.message);
        EXPECT_EQ(boxes.boxes.back().icon, MessageService::Icon::None);
        EXPECT_TRUE(boxes.boxes.back().modal);
        // Still idle, so no search was started.
        EXPECT_TRUE(idle(*page));
    }
    // One box for each of the four cases.
    EXPECT_EQ(boxes.boxes.size(), std::size(cases));
    // Gives any stray request 50 ms to reach the server before the test asserts that none arrived.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SearchPage, BusyWhileTheSearchRuns) {
    // The answer is held back until release(), so the page stays busy until then.
    Server server(
        {Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK", "", "2,2\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return !page->isEnabled(); }));
    EXPECT_TRUE(page->pLoading->isVisible());
    EXPECT_EQ(page->lbLoading->text(), u"载入中..."_s);
    // Checks how the loading label's text is drawn, through DrawnInWindowText.
    EXPECT_TRUE(DrawnInWindowText(*page->lbLoading));
    server.release();
    EXPECT_TRUE(waitFor([&] { return idle(*page); }));
}

TEST_F(SearchPage, FailedSearchShowsTheBoxThenEmptiesTheGrid) {
    // A first search loads a table; the second one fails.
    Server server([](const QByteArray&, int connection) {
        // The first connection gets a table of 3 by 3; every later one gets a 500 error.
        if (connection == 0)
            return Server::Reply{Server::send(Server::response(
                "HTTP/1.1 200 OK", "", "3,3\r\n0,0,No.\r\n1,0,ID\r\n1,1,100\r\n"))};
        return Server::Reply{Server::send(Server::response("HTTP/1.1 500 Oops", "", "x"))};
    });
    SetServicePageUrl(server.url());
    FakeMessageService boxes;
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 1) == u"100"_s; }));

    page->btSearch->click();
    // The box opens while the page is still disabled. It is not modal, so the test has to close
    // it.
    ASSERT_TRUE(waitFor([&] { return boxes.openCount() == 1; }));
    EXPECT_FALSE(page->isEnabled());
    EXPECT_EQ(boxes.boxes.back().text, u"获取远程数据失败！"_s);
    EXPECT_FALSE(boxes.boxes.back().modal);
    boxes.closeAll();
    // The grid empties only after the box has been closed.
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 1).isEmpty(); }));
    const GridTable& table = page->DbGrid->resultModel()->table();
    // The emptied table keeps the 3 by 3 shape of the last result. Every checked cell is blank,
    // the header included, and column 0 is 7 pixels wide.
    EXPECT_EQ(table.columnCount(), 3);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(cell(*page, 0, 0), QString());
    EXPECT_EQ(page->DbGrid->columnWidth(0), 7);
}

TEST_F(SearchPage, MalformedBodyIsReportedAndThePageStaysUsable) {
    // The first line "3,2,1" is read as a column count of 3 and a row count of "2,1". "2,1" is not
    // an integer, and the message quotes it.
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "3,2,1\r\n0,0,x\r\n"))});
    SetServicePageUrl(server.url());
    FakeMessageService boxes;
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return !boxes.boxes.empty(); }));
    // A parse failure gets the application's caption and the Error icon, unlike the "提示" boxes for
    // input and fetch errors.
    EXPECT_EQ(boxes.boxes[0].caption, u"Veszta 轴承型号查询系统"_s);
    EXPECT_EQ(boxes.boxes[0].text, u"'2,1' is not a valid integer value."_s);
    EXPECT_EQ(boxes.boxes[0].icon, MessageService::Icon::Error);
    // After the error the page is idle again, ready for another search.
    EXPECT_TRUE(idle(*page));
}

TEST_F(SearchPage, TwoPagesSearchingAtOnceGetTheirOwnResults) {
    // Each answer holds the model text of its own request, after both have arrived.
    Server server(echoModelTextOnRelease);
    SetServicePageUrl(server.url());
    auto first = newPage();
    auto second = newPage();
    first->txModel->setText(u"first"_s);
    second->txModel->setText(u"second"_s);
    first->btSearch->click();
    second->btSearch->click();
    // Both requests must reach the server before release(), so the two searches are in flight at
    // once. Each page then has to show the text from its own request.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2; }));
    server.release();
    ASSERT_TRUE(waitFor([&] { return idle(*first) && idle(*second); }));
    EXPECT_EQ(cell(*first, 2, 1), u"first"_s);
    EXPECT_EQ(cell(*second, 2, 1), u"second"_s);
}

TEST_F(SearchPage, TwentyPagesSearchingAtOnceEachGetTheirOwnResult) {
    // The same check as the previous test, with twenty searches in flight at once.
    constexpr int Pages = 20;
    Server server(echoModelTextOnRelease);
    SetServicePageUrl(server.url());
    std::vector<std::unique_ptr<TFrameSearch>> pages;
    for (int i = 0; i < Pages; ++i) {
        pages.push_back(newPage());
        // Each page gets a model text that differs from all the others, so a swapped answer would
        // show.
        pages.back()->txModel->setText(u"page%1"_s.arg(i));
        pages.back()->btSearch->click();
    }
    ASSERT_TRUE(waitFor([&] { return int(server.requests().size()) == Pages; }));
    server.release();
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(pages.begin(), pages.end(),
                           [](const auto& page) { return idle(*page); });
    }));
    for (int i = 0; i < Pages; ++i)
        EXPECT_EQ(cell(*pages[std::size_t(i)], 2, 1), u"page%1"_s.arg(i));
}

TEST_F(SearchPage, HiddenPageStillLoadsItsLateResult) {
    // The answer is held until release(), which the test calls only after hiding the page.
    Server server({Server::hang(),
                   Server::send(Server::response("HTTP/1.1 200 OK", "", "3,2\r\n2,1,late\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }));
    page->hide();
    server.release();
    // Checks isEnabled rather than idle(): the loading panel of a hidden page is never visible.
    ASSERT_TRUE(waitFor([&] { return page->isEnabled() && cell(*page, 2, 1) == u"late"_s; }));
}

TEST_F(SearchPage, ClosedPageLetsGoOfItsControlsAndDropsItsLateResult) {
    // The first search fills two data rows. The second is held until release() and then answers
    // "late".
    Server server([](const QByteArray&, int connection) {
        if (connection == 0)
            return Server::Reply{Server::send(Server::response(
                "HTTP/1.1 200 OK", "", "3,3\r\n0,0,No.\r\n1,1,100\r\n1,2,101\r\n"))};
        return Server::Reply{Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK", "",
                                                                           "3,2\r\n2,1,late\r\n"))};
    });
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 2) == u"101"_s; }));
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2 && !page->isEnabled(); }));

    page->hide();
    // A guarded pointer to the grid's model, so the test can see it destroyed once the grid is
    // gone.
    const QPointer<ResultTableModel> rows = page->DbGrid->resultModel();
    // Closes the page while its second search is still waiting for the server.
    page->Close();
    EXPECT_EQ(page->DbGrid, nullptr);
    EXPECT_FALSE(page->SelectedProduct());
    // Waits, because the model may be destroyed after Close has returned.
    EXPECT_TRUE(waitFor([&] { return rows.isNull(); }));
    // After Close the page has no child widgets left.
    EXPECT_TRUE(page->findChildren<QWidget*>().isEmpty());
    server.release();
    // The late answer reaches a page with no grid, and the page still becomes enabled again.
    EXPECT_TRUE(waitFor([&] { return page->isEnabled(); }));
    // Resizing afterwards must not reach any of the controls that have gone.
    page->resize(400, 300);
}

TEST_F(SearchPage, KeyboardComesBackToTheControlThatStartedTheSearch) {
    Server server([](const QByteArray&, int) {
        return Server::Reply{
            Server::send(Server::response("HTTP/1.1 200 OK", "", "3,2\r\n2,1,x\r\n"))};
    });
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    const auto enterIn = [](QWidget* control) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
    };
    // Each entry pairs a control with the way a user starts a search from it: Return in the model
    // edit and in the grid, and a mouse click on the button.
    const std::pair<QWidget*, std::function<void(QWidget*)>> starts[] = {
        {page->txModel, enterIn},
        {page->DbGrid, enterIn},
        {page->btSearch, [](QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }},
    };
    // Counts the searches so that each wait is for that step's own request.
    std::size_t searches = 0;
    for (const auto& [control, start] : starts) {
        start(control);
        ++searches;
        // Focus is checked only after the search has ended, when the page has given the keyboard
        // back.
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == searches && idle(*page); }));
        EXPECT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
    }
    // Enter where the keyboard came back searches again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return server.requests().size() == searches + 1 && idle(*page); }));
}

TEST_F(SearchPage, HeaderTextsKeepClearOfTheSortIndicator) {
    Server server(
        {Server::send(Server::response("HTTP/1.1 200 OK", "",
                                       "3,3\r\n0,0,No.\r\n1,0,内径d(mm)\r\n2,0,Model\r\n1,1,10\r\n"
                                       "2,1,a much longer designation\r\n1,2,9\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 2) == u"9"_s; }));
    QHeaderView* const header = page->DbGrid->horizontalHeader();
    // Section 0 and section 1 hold table columns 1 and 2, "内径d(mm)" and "Model". The option is
    // filled the way the header fills it when it paints a section sorted downwards. The style then
    // gives the rect where it puts the arrow.
    for (int section : {0, 1}) {
        header->setSortIndicator(section, Qt::DescendingOrder);
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.section = section;
        option.sortIndicator = QStyleOptionHeader::SortDown;
        option.text = header->model()->headerData(section, Qt::Horizontal).toString();
        option.rect = QRect(header->sectionViewportPosition(section), 0,
                            header->sectionSize(section), header->height());
        const QRect arrow =
            header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
        // The text starts ResultGrid::TextOffset pixels into the section. Its far end must not
        // pass the left edge of the arrow.
        const int textEnd = option.rect.left() + ResultGrid::TextOffset
                            + QFontMetrics(header->font()).horizontalAdvance(option.text);
        EXPECT_LE(textEnd, arrow.left()) << option.text.toStdString();
    }
}

TEST_F(SearchPage, SmallPageKeepsEveryControlInReach) {
    auto page = newPage();
    page->resize(912, 539);
    // At 912 by 539 the button and the grid sit at exactly these rects.
    EXPECT_EQ(page->btSearch->geometry(), QRect(850, 9, 49, 22));
    EXPECT_EQ(page->DbGrid->geometry(), QRect(9, 36, 890, 490));
    page->resize(700, 300);
    // At 700 by 300 every direct child must still lie wholly inside the page.
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(page->rect().contains(control->geometry()))
            << control->objectName().toStdString();
    }
    // The button stays aligned with the grid's right edge, and the thickness edit stays left of
    // the button.
    EXPECT_EQ(page->btSearch->geometry().right(), page->DbGrid->geometry().right());
    EXPECT_LT(page->txThickness->geometry().right(), page->btSearch->x());
    // Back at its size, every control is where the form puts it.
    page->resize(912, 539);
    EXPECT_EQ(page->btSearch->geometry(), QRect(850, 9, 49, 22));
    EXPECT_EQ(page->DbGrid->geometry(), QRect(9, 36, 890, 490));
}

TEST_F(SearchPage, TabLeavesTheGridForThePagesNeighbouringControls) {
    auto page = newPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->txInnerDia->setText(u"25"_s);
    page->btSearch->click();
    // An inner diameter of 25 on the recorded catalogue gives more than 100 rows, enough for Page
    // Down to move a full page.
    ASSERT_TRUE(waitFor([&] { return idle(*page) && page->DbGrid->ProductRowCount() > 100; }));
    ResultGrid* const grid = page->DbGrid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(3, 2));
    // The arrow and paging keys move within the grid.
    QTest::keyClick(grid, Qt::Key_Down);
    // The current cell starts at row 3. Down takes it to row 4, and Page Down moves it further.
    QTest::keyClick(grid, Qt::Key_PageDown);
    // In a table view Home goes to the first column of the same row, so the row stays past 4.
    QTest::keyClick(grid, Qt::Key_Home);
    const int row = grid->currentIndex().row();
    EXPECT_GT(row, 4);
    // Tab and Shift+Tab leave it, and move no row; the page's tab order
    // goes round.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab from the grid lands on the button before it. Tab from the button comes back to the
    // grid, Tab from the grid wraps round to the brand box, and Shift+Tab from the brand box
    // returns to the grid.
    EXPECT_EQ(QApplication::focusWidget(), page->btSearch);
    QTest::keyClick(page->btSearch, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->cbBrand);
    QTest::keyClick(page->cbBrand, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // Leaving the grid and coming back has not changed its current row.
    EXPECT_EQ(grid->currentIndex().row(), row);
    // Find puts the keyboard in the designation field, its text selected.
    page->txModel->setText(u"6205"_s);
    // FindDesignation moves focus to the designation field and selects all of its text.
    page->FindDesignation();
    EXPECT_EQ(QApplication::focusWidget(), page->txModel);
    EXPECT_EQ(page->txModel->selectedText(), u"6205"_s);
}

TEST_F(SearchPage, OnASmallScreenEveryLabelStaysWhole) {
    auto page = newPage();
    // The page of a window that fits 800 x 600.
    for (const QSize size : {QSize(912, 539), QSize(780, 470), QSize(700, 400)}) {
        // The three sizes are those of the page inside a window that fits 800 by 600.
        page->resize(size);
        for (QLabel* label : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // Hidden labels and empty labels are skipped. Each label left must be wide enough for
            // its whole text in its own font.
            if (label->isVisibleTo(page.get()) && !label->text().isEmpty()) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString() << " at " << size.width();
            }
        }
    }
}

TEST_F(SearchPage, ItsSearchTellsThePageApart) {
    auto page = newPage();
    // Records each DescriptionChanged signal so that the count can be checked at the end.
    QSignalSpy described(page.get(), &Page::DescriptionChanged);
    EXPECT_TRUE(page->Description().isEmpty());
    page->btSearch->click();
    // The description is set at the click, before the result has arrived.
    EXPECT_EQ(page->Description(), u"查询：全部轴承"_s);
    ASSERT_TRUE(waitFor([&] { return idle(*page); }));
    page->cbType->setCurrentIndex(1);
    page->txModel->setText(u"6205ZZ"_s);
    page->txInnerDia->setText(u"25"_s);
    page->btSearch->click();
    // The text is built from the chosen type's text, the quoted model text and the inner diameter
    // in mm.
    EXPECT_EQ(page->Description(),
              u"查询："_s + page->cbType->currentText() + u"，所有型号“6205ZZ”，内径 25 mm"_s);
    // One signal for each of the two searches.
    EXPECT_EQ(described.size(), 2);
}

TEST_F(SearchPage, CopyOfAGridWithoutTextLeavesTheClipboardAlone) {
    auto page = newPage();
    // Puts known text on the clipboard, so the test can tell whether copying replaced it.
    QGuiApplication::clipboard()->setText(u"kept"_s);
    // The page has not searched, so its grid holds no text to copy.
    page->DbGrid->CopySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"kept"_s);
}

TEST_F(SearchPage, CopyPutsTheHeaderAndTheSelectedRowOnTheClipboard) {
    // The Model cells hold a tab and double quotes, to test how copied cells are quoted.
    Server server({Server::send(
        Server::response("HTTP/1.1 200 OK", "",
                         "3,3\r\n0,0,No.\r\n1,0,ID\r\n2,0,Model\r\n0,1,1\r\n1,1,100\r\n2,1,a\tb\r\n"
                         "0,2,2\r\n1,2,101\r\n2,2,say \"hi\"\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 2) == u"101"_s; }));
    // Model row 1 is table row 2, the product with No. 2 and ID 101.
    page->DbGrid->setCurrentIndex(page->DbGrid->model()->index(1, 0));
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->DbGrid->setFocus();
    // Ctrl+C works only with the grid focused in an active window, which is why the page is
    // activated first.
    QTest::keyClick(page->DbGrid, Qt::Key_C, Qt::ControlModifier);
    // The header row and the current row go onto the clipboard, with cells joined by tabs and
    // lines ended by CRLF. A cell that holds a quote is quoted and its own quotes doubled: say
    // "hi" becomes "say ""hi""".
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"No.\tID\tModel\r\n2\t101\t\"say \"\"hi\"\"\"\r\n"_s);
    page->DbGrid->setCurrentIndex(page->DbGrid->model()->index(0, 0));
    // A cell that holds a tab is quoted too, so a b with its tab becomes "a<tab>b" inside quotes.
    EXPECT_EQ(page->DbGrid->SelectedRowsAsText(), u"No.\tID\tModel\r\n1\t100\t\"a\tb\"\r\n"_s);
    // The grid has one action, and the context menu shows the grid's actions.
    ASSERT_EQ(page->DbGrid->actions().size(), 1);
    EXPECT_EQ(page->DbGrid->contextMenuPolicy(), Qt::ActionsContextMenu);
}

TEST_F(SearchPage, HeaderClicksSortTheRowsAndTheRowNumbersStay) {
    // Row 4 has a number and a model but no ID and no d.
    Server server(
        {Server::send(Server::response("HTTP/1.1 200 OK", "",
                                       "4,5\r\n0,0,No.\r\n1,0,ID\r\n2,0,Model\r\n3,0,d\r\n"
                                       "0,1,1\r\n1,1,11\r\n2,1,62205\r\n3,1,15\r\n"
                                       "0,2,2\r\n1,2,12\r\n2,2,6210\r\n3,2,9.5\r\n"
                                       "0,3,3\r\n1,3,13\r\n2,3,6205\r\n3,3,100\r\n"
                                       "0,4,4\r\n2,4,more on request\r\n"))});
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 3) == u"13"_s; }));
    ResultGrid& grid = *page->DbGrid;
    // Joins the texts of table rows 1 to 4 in a grid column, with one space between them.
    const auto column = [&](int gridColumn) {
        QStringList texts;
        for (int row = 1; row <= 4; ++row)
            texts << cell(*page, gridColumn, row);
        return texts.join(u' ');
    };
    const auto clickHeader = [&](int gridColumn) {
        QHeaderView* header = grid.horizontalHeader();
        // Header sections run one behind the grid columns, because table column 0 is shown as row
        // numbers in the vertical header. Clicking grid column 2 therefore sets the sort indicator
        // on section 1.
        const int section = gridColumn - 1;
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 3));
    };
    // Model row 1 is table row 2, the product with ID 12 and model 6210.
    grid.setCurrentIndex(grid.model()->index(1, 0)); // 6210

    // The first click sorts ascending.
    clickHeader(2);
    EXPECT_EQ(column(2), u"6205 6210 62205 more on request"_s);
    // The row-number column keeps counting 1 to 4 after the rows have moved.
    EXPECT_EQ(column(0), u"1 2 3 4"_s);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), u"1"_s);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 1);
    // The selection stays on its product.
    EXPECT_EQ(cell(*page, 1, grid.FirstSelectedRow()), u"12"_s);

    // A second click on the same header sorts descending. The row with no ID stays last in both
    // orders.
    clickHeader(2);
    EXPECT_EQ(column(2), u"62205 6210 6205 more on request"_s);
    EXPECT_EQ(column(1), u"11 12 13 "_s);
    // The copied row is still 6210, so the current row followed its product.
    EXPECT_EQ(grid.SelectedRowsAsText(), u"No.\tID\tModel\td\r\n2\t12\t6210\t9.5\r\n"_s);

    clickHeader(3);
    // Sorted by value: as plain text "100" would come before "15" and "9.5". The empty cell of row
    // 4 stays last.
    EXPECT_EQ(column(3), u"9.5 15 100 "_s);

    // A new result stands in the order it came in.
    Server again({Server::send(
        Server::response("HTTP/1.1 200 OK", "", "3,3\r\n0,1,1\r\n1,1,21\r\n0,2,2\r\n1,2,20\r\n"))});
    // Changes the address on a page that already exists; the next search goes to the new server.
    SetServicePageUrl(again.url());
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 1, 1) == u"21"_s; }));
    // The new result clears the sort indicator and keeps its rows in the order they came: 21
    // before 20.
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(SearchPage, OneRowTableLosesItsHeaderRowForGood) {
    Server server([](const QByteArray&, int connection) {
        // The first answer is a single row and the second has two; both have text at cell 0,0.
        return Server::Reply{Server::send(Server::response(
            "HTTP/1.1 200 OK", "", connection == 0 ? "3,1\r\n0,0,a\r\n" : "3,2\r\n0,0,b\r\n"))};
    });
    SetServicePageUrl(server.url());
    auto page = newPage();
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 0, 0) == u"a"_s; }));
    // With only one row, the first result shows no horizontal header.
    EXPECT_FALSE(page->DbGrid->horizontalHeader()->isVisible());
    page->btSearch->click();
    ASSERT_TRUE(waitFor([&] { return idle(*page) && cell(*page, 0, 0) == u"b"_s; }));
    // After the two-row result the header is still hidden, and both rows count as model rows.
    EXPECT_FALSE(page->DbGrid->horizontalHeader()->isVisible());
    EXPECT_EQ(page->DbGrid->model()->rowCount(), 2);
}

} // namespace
