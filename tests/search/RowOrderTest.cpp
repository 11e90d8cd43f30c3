#include "search/RowOrder.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(NaturalCompare, ReadsDigitRunsAsNumbersAndIgnoresCase) {
    // Each text sorts before the next one.
    const QString ascending[] = {u""_s,       u"6205"_s,  u"6205-2RS"_s, u"6205-Z"_s, u"6210"_s,
                                 u"22205"_s,  u"62205"_s, u"N205"_s,     u"nu205"_s,  u"NU205E"_s,
                                 u"NU1005"_s, u"轴承2"_s, u"轴承10"_s};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i].toStdString() + " < " + ascending[i + 1].toStdString());
        EXPECT_LT(RowOrder::NaturalCompare(ascending[i], ascending[i + 1]), 0);
        EXPECT_GT(RowOrder::NaturalCompare(ascending[i + 1], ascending[i]), 0);
    }
    // Equal by value and letters, still ordered, so that sorting is total.
    EXPECT_NE(RowOrder::NaturalCompare(u"6205a", u"6205A"), 0);
    EXPECT_NE(RowOrder::NaturalCompare(u"0205", u"205"), 0);
    EXPECT_EQ(RowOrder::NaturalCompare(u"0205", u"205"),
              -RowOrder::NaturalCompare(u"205", u"0205"));
    EXPECT_EQ(RowOrder::NaturalCompare(u"6205", u"6205"), 0);
    // A run far longer than any integer type still compares by value.
    EXPECT_LT(RowOrder::NaturalCompare(u"x99999999999999999999999", u"x100000000000000000000000"),
              0);
}

// A table of a row-number column, an ID, a designation and a width, from
// rows of {ID, designation, width}; an empty ID makes a note row.
GridTable tableOf(std::initializer_list<std::array<QString, 3>> rows) {
    GridTable table;
    table.setColumnCount(4);
    table.setRowCount(int(rows.size()) + 1);
    int row = 1;
    for (const auto& cells : rows) {
        table.setCell(0, row, QString::number(row));
        for (int column = 1; column <= 3; ++column)
            table.setCell(column, row, cells[std::size_t(column - 1)]);
        ++row;
    }
    return table;
}

std::vector<int> sorted(const GridTable& table, int column, Qt::SortOrder order) {
    return RowOrder::Sorted(table, column, order, 1);
}

TEST(RowOrder, SortsDesignationsNaturallyAndNumbersByValue) {
    const GridTable table = tableOf({{u"11"_s, u"62205"_s, u"15"_s},
                                     {u"12"_s, u"6210"_s, u"9.5"_s},
                                     {u"13"_s, u"6205"_s, u"100"_s},
                                     {u"14"_s, u"6205"_s, u""_s},
                                     {u""_s, u"没有更多结果"_s, u""_s}});
    EXPECT_EQ(sorted(table, 2, Qt::AscendingOrder), (std::vector{3, 4, 2, 1, 5}));
    // Reversed, equal texts keep their order and the note stays last.
    EXPECT_EQ(sorted(table, 2, Qt::DescendingOrder), (std::vector{1, 2, 3, 4, 5}));
    // As text, "100" < "15" < "9.5"; as numbers the empty cell comes first.
    EXPECT_EQ(sorted(table, 3, Qt::AscendingOrder), (std::vector{4, 2, 1, 3, 5}));
    EXPECT_EQ(sorted(table, 3, Qt::DescendingOrder), (std::vector{3, 1, 2, 4, 5}));
}

TEST(RowOrder, NumbersBesideTextsWithoutDigitsStillSortByValue) {
    // By value 9.25 < 9.5; in natural order "9.5" < "9.25". A text without
    // digits holds no value and sorts as an empty cell; one with digits that
    // is no number makes the column text.
    const std::pair<QString, std::vector<int>> cases[] = {
        {u"-"_s, {2, 3, 1}},       {u"n/a"_s, {2, 3, 1}},   {u"inf"_s, {2, 3, 1}},
        {u"nan"_s, {2, 3, 1}},     {u"25 mm"_s, {1, 3, 2}}, {u"1e999"_s, {2, 1, 3}},
        {u"6205-2RS"_s, {1, 3, 2}}};
    for (const auto& [odd, expected] : cases) {
        SCOPED_TRACE(odd.toStdString());
        const GridTable table = tableOf(
            {{u"1"_s, u"a"_s, u"9.5"_s}, {u"2"_s, u"b"_s, odd}, {u"3"_s, u"c"_s, u"9.25"_s}});
        EXPECT_EQ(sorted(table, 3, Qt::AscendingOrder), expected);
    }
}

TEST(RowOrder, ColumnsWithoutNumbersSortByText) {
    // Brands and types hold no digits; placeholders alone are no numbers either.
    const std::pair<std::array<QString, 3>, std::vector<int>> cases[] = {
        {{u"Sakuma"_s, u"Hallberg"_s, u"Korvin"_s}, {2, 3, 1}},
        {{u"圆锥滚子轴承"_s, u"深沟球轴承"_s, u"调心球轴承"_s}, {1, 2, 3}},
        {{u"n/a"_s, u"-"_s, u"—"_s}, {2, 1, 3}},
        {{u"b"_s, u""_s, u"a"_s}, {2, 3, 1}}};
    for (const auto& [names, expected] : cases) {
        SCOPED_TRACE(names[0].toStdString());
        const GridTable table = tableOf(
            {{u"1"_s, names[0], u"1"_s}, {u"2"_s, names[1], u"2"_s}, {u"3"_s, names[2], u"3"_s}});
        EXPECT_EQ(sorted(table, 2, Qt::AscendingOrder), expected);
        EXPECT_EQ(sorted(table, 2, Qt::DescendingOrder),
                  (std::vector(expected.rbegin(), expected.rend())));
    }
}

TEST(RowOrder, SortingAgreesWithTheNaturalComparison) {
    // Texts built from pieces that meet at every boundary the comparison
    // knows: digit runs with and without leading zeros, case, characters on
    // either side of the digits, letters beyond ASCII.
    const QString pieces[] = {u"0"_s,   u"00"_s, u"7"_s,  u"62"_s, u"05"_s, u"2RS"_s,
                              u"2rs"_s, u"Z"_s,  u"z"_s,  u"-"_s,  u"/"_s,  u":"_s,
                              u"."_s,   u" "_s,  u"轴"_s, u"E"_s,  u""_s};
    std::mt19937 random(31);
    GridTable table;
    table.setColumnCount(3);
    table.setRowCount(2001);
    std::vector<QString> texts;
    for (int row = 1; row < table.rowCount(); ++row) {
        QString text;
        for (int piece = int(random() % 5); piece >= 0; --piece)
            text += pieces[random() % std::size(pieces)];
        table.setCell(1, row, QString::number(row));
        table.setCell(2, row, row == 1 ? u"x1"_s : text);
        texts.push_back(table.cell(2, row).toString());
    }
    std::vector<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 1);
    std::stable_sort(expected.begin(), expected.end(), [&texts](int a, int b) {
        return RowOrder::NaturalCompare(texts[std::size_t(a - 1)], texts[std::size_t(b - 1)]) < 0;
    });
    EXPECT_EQ(sorted(table, 2, Qt::AscendingOrder), expected);
}

TEST(RowOrder, TablesWithoutRowsOrWithoutAHeaderRow) {
    GridTable empty;
    EXPECT_EQ(sorted(empty, 1, Qt::AscendingOrder), (std::vector{1}));
    GridTable headless;
    headless.setRowCount(1);
    headless.setRowCount(3);
    headless.setColumnCount(3);
    headless.setCell(1, 0, u"9"_s);
    headless.setCell(1, 1, u"10"_s);
    headless.setCell(1, 2, u"8"_s);
    EXPECT_EQ(sorted(headless, 1, Qt::AscendingOrder), (std::vector{2, 0, 1}));
}

} // namespace
