/*
 * Drives the main window through Qt Test input and checks its caption, menus, toolbar, tab strip,
 * keyboard shortcuts and status panels, plus the stamp function behind tab page names. Each
 * fixture test starts from the window that MainWindowFixture shows and reaches the tab control
 * through pages(). The local MainWindow subclass adds helpers that list the visible tabs and
 * click, double-click or close a tab at the centre of its rectangle. Closing a tab only hides it,
 * so tests compare Pages(), which keeps closed pages, against visiblePages(). The TabStamp test
 * checks that stamps taken back to back still rise by at least a millisecond, which is what keeps
 * quickly made page names apart.
 */
#include "MainWindowFixture.h"
#include "config/BuildConfig.h"
#include "mainwin/TabStamp.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture subclass that only adds tab-strip helpers; window, catalogue and pages() come from
// MainWindowFixture.
class MainWindow : public MainWindowFixture {
protected:
    // Filters Pages() by TabVisible and keeps strip order, because a closed tab stays in Pages()
    // and is only hidden.
    QList<TTabSheet*> visiblePages() const {
        QList<TTabSheet*> visible;
        for (TTabSheet* page : pages().Pages()) {
            if (page->TabVisible)
                visible << page;
        }
        return visible;
    }
    // A single left click at the tab's centre, sent to the tab control itself rather than through
    // the window.
    void clickTab(TTabSheet* page) {
        QTest::mouseClick(&pages(), Qt::LeftButton, {}, pages().TabRect(page).center());
    }
    // Press and release come before mouseDClick so the tab first gets a plain click, as the first
    // half of a real double-click gives; the closing test relies on that click activating the tab
    // before the double-click closes it.
    void doubleClickTab(TTabSheet* page) {
        const QPoint at = pages().TabRect(page).center();
        QTest::mousePress(&pages(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(&pages(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(&pages(), Qt::LeftButton, {}, at);
    }
    // The close button's rectangle lies inside its tab, so this click must close the tab rather
    // than merely activate it.
    void clickClose(TTabSheet* page) {
        QTest::mouseClick(&pages(), Qt::LeftButton, {}, pages().CloseButtonRect(page).center());
    }
};

// The caption is fixed text followed by the VESZTA_VENDOR_URL build constant, so it changes with
// the build configuration.
TEST_F(MainWindow, HasItsCaptionMenusToolsAndStatus) {
    EXPECT_EQ(window->windowTitle(), u"Veszta 进口轴承查询系统 2010——Drumlane 网址："_s
                                         + QStringLiteral(VESZTA_VENDOR_URL));
    EXPECT_EQ(window->size(), QSize(912, 632));
    // Equal minimum and maximum sizes, together with the missing maximize button, keep the window
    // at exactly 912 by 632.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->StatusPanel->text(), u"就绪"_s);
    // A non-native menu bar stays drawn inside the window instead of being handed to a platform's
    // global menu, so its actions can be read the same way everywhere.
    EXPECT_FALSE(window->MainMenuBar->isNativeMenuBar());

    // Each menu is flattened to "Title: item, item" with "-" for separators, so one comparison
    // checks order, mnemonics and separator positions together.
    QStringList menus;
    for (QAction* menu : window->MainMenuBar->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? u"-"_s : item->text());
        menus << menu->text() + u": "_s + items.join(u", "_s);
    }
    EXPECT_EQ(menus,
              (QStringList{
                  u"文件(&F): 导出...(&E), -, 关闭当前页(&W), 下一页(&N), 上一页(&B), -, "
                  u"退出(&X)"_s,
                  u"编辑(&E): 打印(&P), 打印预览(&V), -, 新建查询(&S), 清单查询(&L), 查找型号(&F), "
                  "查看详细信息(&I)"_s,
                  u"帮助(&H): 关于我们(&C), 关于...(&A)"_s}));

    // Entries without a tool tip are listed by object name, so the two unnamed spacer entries keep
    // their place in the order.
    QStringList tools;
    for (QAction* tool : window->ToolBar->actions())
        tools << (tool->toolTip().isEmpty() ? tool->objectName() : tool->toolTip());
    EXPECT_EQ(tools, (QStringList{u"打印当前页"_s, u"导出当前页"_s, u"bsSkinBevel1"_s,
                                  u"新建查询"_s, u"清单查询"_s, u"显示产品详细信息"_s,
                                  u"bsSkinBevel2"_s, u"关于我们"_s}));
    // Each of the six command actions must have a 25 by 25 button and an icon that still yields a
    // pixmap at 20 by 20.
    for (QAction* tool : {window->mmPrint, window->mmExport, window->mmSearch, window->mmList,
                          window->mmInfo, window->mmContact}) {
        EXPECT_EQ(window->ToolBar->widgetForAction(tool)->size(), QSize(25, 25));
        EXPECT_FALSE(tool->icon().pixmap(20, 20).isNull());
    }
}

TEST_F(MainWindow, FirstShowingOpensTheFirstSearchPageWithItsLists) {
    ASSERT_EQ(pages().Pages().size(), 1);
    TTabSheet* page = pages().ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption, u"轴承查询"_s);
    // Seventeen digits is the length of a yyyyMMddHHmmsszzz stamp, the format the TabStamp test
    // parses.
    EXPECT_TRUE(QRegularExpression(u"^Tab\\d{17}$"_s).match(page->objectName()).hasMatch())
        << page->objectName().toStdString();
    auto* frame = qobject_cast<TFrameSearch*>(page->Frame());
    ASSERT_NE(frame, nullptr);
    // The frame's name is the page's name with "Fm" in front, so frame names are as distinct as
    // page names.
    EXPECT_EQ(frame->objectName(), u"Fm"_s + page->objectName());
    EXPECT_STREQ(frame->metaObject()->className(), "TFrameSearch");

    const auto items = [](const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    EXPECT_EQ(items(frame->cbBrand).value(0), u"所有品牌"_s);
    EXPECT_EQ(items(frame->cbBrand).size(), 7);
    EXPECT_EQ(items(frame->cbType).value(0), u"所有类型"_s);
    EXPECT_EQ(items(frame->cbType).value(1), u"深沟球轴承"_s);
    // The two middle entries start with an ideographic space (U+3000), which indents them under
    // the first entry.
    EXPECT_EQ(items(frame->cbModelType), (QStringList{u"所有型号："_s, u"\u3000新型号："_s,
                                                      u"\u3000旧型号："_s, u"品牌型号："_s}));
    // All three boxes start on their first entry and accept no typed text.
    for (const QComboBox* box : {frame->cbBrand, frame->cbType, frame->cbModelType}) {
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_FALSE(box->isEditable());
    }
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(frame->pLoading->isVisible());
    EXPECT_EQ(frame->DbGrid->geometry(), QRect(9, 36, 890, 490));
    EXPECT_EQ(frame->btSearch->geometry(), QRect(850, 9, 49, 22));
}

// A new search page is appended at the end of the strip; the previously active page stays active,
// and each of the three pages gets its own name and frame.
TEST_F(MainWindow, NewSearchAddsALastTabAndKeepsTheActivePage) {
    TTabSheet* first = pages().ActivePage();
    window->mmSearch->trigger();
    window->mmSearch->trigger();
    ASSERT_EQ(pages().Pages().size(), 3);
    EXPECT_EQ(pages().ActivePage(), first);
    EXPECT_EQ(pages().Pages().last()->Caption, u"轴承查询"_s);
    QSet<QString> names;
    for (TTabSheet* page : pages().Pages()) {
        names << page->objectName();
        EXPECT_NE(page->Frame(), nullptr);
    }
    EXPECT_EQ(names.size(), 3);
}

// Trace with tabs A B C D: closing B makes C active; closing the last tab D moves focus to C, now
// last; after C and A close, nothing is visible and ActivePage() is null.
TEST_F(MainWindow, ClosingTabsHidesThemAndMovesTheActivePage) {
    for (int i = 0; i < 3; ++i)
        window->mmSearch->trigger();
    const QList<TTabSheet*> all = pages().Pages(); // A B C D
    // Double-clicking an inactive tab activates it, then closes it; the tab
    // that took its place becomes active.
    doubleClickTab(all[1]);
    EXPECT_FALSE(all[1]->TabVisible);
    EXPECT_EQ(pages().ActivePage(), all[2]);
    // The last tab's close button: the new last tab becomes active.
    clickTab(all[3]);
    clickClose(all[3]);
    EXPECT_EQ(visiblePages(), (QList{all[0], all[2]}));
    EXPECT_EQ(pages().ActivePage(), all[2]);
    // A double-click on the strip outside every tab closes nothing.
    QTest::mouseDClick(&pages(), Qt::LeftButton, {}, QPoint(pages().width() - 5, 10));
    EXPECT_EQ(visiblePages().size(), 2);
    clickClose(all[2]);
    doubleClickTab(all[0]);
    EXPECT_TRUE(visiblePages().isEmpty());
    EXPECT_EQ(pages().ActivePage(), nullptr);
    // Closed pages stay alive with their frames.
    EXPECT_EQ(pages().Pages().size(), 4);
    EXPECT_NE(all[1]->Frame(), nullptr);
    // With no tab left, a new search page becomes active.
    window->mmSearch->trigger();
    EXPECT_EQ(pages().ActivePage(), pages().Pages().last());
}

// Each case closes one of five tabs and checks which tab becomes active: closing tab 2 activates
// the former tab 3, closing tab 1 activates the former tab 2, and closing the last tab activates
// the new last one.
TEST_F(MainWindow, DoubleClickClosesExactlyTheTabItLandsOn) {
    // Tabs of unequal widths; the double-click comes through the window as
    // the window system delivers one: press, release, press, release.
    enum class Spot { Text, RightPart, CloseButton };
    // tab indexes both captions and Pages(); visibleAfter and activeAfter are given as captions,
    // in strip order.
    struct Case {
        int tab;
        Spot spot;
        QStringList visibleAfter;
        QString activeAfter;
    };
    const QStringList captions = {u"轴承查询"_s, u"6205 信息"_s, u"6205-2RS 信息"_s,
                                  u"1205K 信息"_s, u"轴承查询"_s};
    const Case cases[] = {
        {2, Spot::RightPart, {captions[0], captions[1], captions[3], captions[4]}, captions[3]},
        {2, Spot::Text, {captions[0], captions[1], captions[3], captions[4]}, captions[3]},
        {2, Spot::CloseButton, {captions[0], captions[1], captions[3], captions[4]}, captions[3]},
        {1, Spot::CloseButton, {captions[0], captions[2], captions[3], captions[4]}, captions[2]},
        {4, Spot::Text, {captions[0], captions[1], captions[2], captions[3]}, captions[3]},
        {4, Spot::CloseButton, {captions[0], captions[1], captions[2], captions[3]}, captions[3]},
    };
    for (const Case& test : cases) {
        // Labels failures with the target's caption and the spot's enum value (0 text, 1 right
        // part, 2 close button).
        SCOPED_TRACE(captions[test.tab].toStdString() + ", spot " + std::to_string(int(test.spot)));
        // A fresh window per case, given a catalogue over the fixture's store, so every case
        // starts from a single tab.
        window = std::make_unique<TFormMain>();
        window->SetCatalogue(Catalogue::Of(catalogue->store));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The first tab is renamed; the other four are bare TTabSheets with differing captions,
        // giving tabs of differing widths.
        pages().Pages().first()->Caption = captions[0];
        for (const QString& caption : captions.mid(1)) {
            auto* page = new TTabSheet;
            page->Caption = caption;
            pages().AddPage(page);
        }
        TTabSheet* const target = pages().Pages()[test.tab];
        const QRect tab = pages().TabRect(target);
        const QRect close = pages().CloseButtonRect(target);
        // Text is 12 px in from the tab's left edge; RightPart is 3 px left of the close button,
        // still inside the tab; CloseButton is the button's centre.
        const QPoint spot = test.spot == Spot::Text ? QPoint(tab.left() + 12, tab.center().y())
                            : test.spot == Spot::RightPart
                                ? QPoint(close.left() - 3, tab.center().y())
                                : close.center();
        // Sent to the window handle in window coordinates, so Qt's own hit testing decides which
        // widget and tab receive the presses.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                           pages().mapTo(window.get(), spot));
        QStringList visible;
        for (const TTabSheet* page : visiblePages())
            visible << page->Caption;
        EXPECT_EQ(visible, test.visibleAfter);
        ASSERT_NE(pages().ActivePage(), nullptr);
        // The newly active tab takes the closed tab's index among the four that remain, capped at
        // 3: closing tab 4 gives min(4, 3) = 3, the new last tab.
        EXPECT_EQ(pages().ActivePage(), visiblePages()[std::min<qsizetype>(test.tab, 3)]);
        EXPECT_EQ(pages().ActivePage()->Caption, test.activeAfter);
    }
}

// Fifty pages made back to back, plus the first page, must give 51 distinct names.
TEST_F(MainWindow, PagesMadeInQuickSuccessionGetDistinctNames) {
    QSet<QString> names;
    for (int i = 0; i < 50; ++i)
        window->mmSearch->trigger();
    for (TTabSheet* page : pages().Pages())
        names << page->objectName();
    EXPECT_EQ(names.size(), 51);
}

// A page takes longer to make than a tick of the clock; stamps taken at
// once show what two pages made within one tick would be named.
TEST(TabStamp, StampsTakenWithinOneTickStillRiseByAMillisecond) {
    // An invalid QDateTime results if a stamp does not match the 17-digit format, which the ASSERT
    // after the first call catches.
    const auto time = [](const QString& stamp) {
        return QDateTime::fromString(stamp, u"yyyyMMddHHmmsszzz"_s);
    };
    QDateTime previous = time(TakeTabStamp());
    ASSERT_TRUE(previous.isValid());
    for (int i = 0; i < 100; ++i) {
        const QDateTime next = time(TakeTabStamp());
        // Every stamp must be at least one millisecond later than the one before, even when the
        // clock has not ticked between calls.
        ASSERT_GE(previous.msecsTo(next), 1);
        previous = next;
    }
    // A hundred stamps take far less than a hundred milliseconds: the last
    // is ahead of the clock, so stamps in one tick did move on.
    EXPECT_GT(previous, QDateTime::currentDateTime());
}

TEST_F(MainWindow, ShortcutsRunTheirCommands) {
    // Ctrl is the default modifier because every shortcut tested here uses it.
    const auto press = [this](int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
    };
    // Shortcuts act in the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->mmSearch->shortcut(), QKeySequence(u"Ctrl+N"_s));
    EXPECT_EQ(window->mmInfo->shortcut(), QKeySequence(u"Ctrl+I"_s));
    EXPECT_EQ(window->mmPrint->shortcut(), QKeySequence(u"Ctrl+P"_s));
    EXPECT_EQ(window->mmExport->shortcut(), QKeySequence(u"Ctrl+E"_s));
    press(Qt::Key_N);
    press(Qt::Key_N);
    ASSERT_EQ(pages().Pages().size(), 3);
    const QList<TTabSheet*> all = pages().Pages();
    // Ctrl+Tab steps from the first page, still active after the two new searches, to the second.
    press(Qt::Key_Tab);
    EXPECT_EQ(pages().ActivePage(), all[1]);
    // Two steps back from the second page: the first goes to page one, the second wraps round to
    // the last page.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages().ActivePage(), all[2]);
    // Ctrl+W closes the active last page, so the new last visible page, the second, becomes
    // active.
    press(Qt::Key_W);
    EXPECT_FALSE(all[2]->TabVisible);
    EXPECT_EQ(pages().ActivePage(), all[1]);
}

// Searches by inner diameter 25, outer 52 and thickness 15, then waits until the grid has rows and
// the frame is enabled again after loading.
TEST_F(MainWindow, StatusShowsTheActiveSearchPagesRowCount) {
    auto* frame = qobject_cast<TFrameSearch*>(pages().ActivePage()->Frame());
    frame->txInnerDia->setText(u"25"_s);
    frame->txOuterDia->setText(u"52"_s);
    frame->txThickness->setText(u"15"_s);
    frame->btSearch->click();
    ASSERT_TRUE(
        waitFor([&] { return frame->DbGrid->ProductRowCount() > 0 && frame->isEnabled(); }));
    // The count panel shows the model's full row count.
    EXPECT_EQ(window->RowCountPanel->text(), u"共 %1 条"_s.arg(frame->DbGrid->model()->rowCount()));
    EXPECT_EQ(window->StatusPanel->text(), u"就绪"_s);
    window->mmSearch->trigger();
    // Switching to a fresh, empty search page resets the count to zero.
    pages().SetActivePage(pages().Pages().last());
    EXPECT_EQ(window->RowCountPanel->text(), u"共 0 条"_s);
}

TEST_F(MainWindow, ExitClosesTheWindow) {
    // Exit closes the window, and a closed window is no longer visible.
    window->mmExit->trigger();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
