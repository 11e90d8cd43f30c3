#include "search/ResultTableModel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A grid stream of a header row and `rows` rows of designation and bore,
// the bores counting down so that sorting by them reverses the rows.
QString resultOf(int rows) {
    QString body = u"3,%1\r\n0,0,No.\r\n1,0,型号\r\n2,0,内径d\r\n"_s.arg(rows + 1);
    for (int row = 1; row <= rows; ++row)
        body += u"0,%1,%1\r\n1,%1,62%1\r\n2,%1,%2\r\n"_s.arg(row).arg(100 - row);
    return body;
}

} // namespace

// Loading, clearing, sorting and reloading under Qt's model tester, which
// fails the test on any signal or index that breaks the model contract.
TEST(ResultTableModel, KeepsTheModelContractThroughLoadSortAndReload) {
    ResultTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QItemSelectionModel selection(&model);

    model.load(resultOf(5));
    ASSERT_EQ(model.rowCount(), 5);
    const QPersistentModelIndex designationOf62_1 = model.index(0, 0);
    selection.select(designationOf62_1, QItemSelectionModel::Select);

    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"625"_s);
    EXPECT_EQ(designationOf62_1.row(), 4) << "a persistent index follows its row";
    EXPECT_TRUE(selection.isSelected(designationOf62_1));
    EXPECT_EQ(model.cellText(0, 1), u"1"_s) << "the fixed column keeps numbering the rows";

    model.sort(-1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"621"_s);
    EXPECT_EQ(designationOf62_1.row(), 0);

    model.sort(0, Qt::DescendingOrder);
    model.clearCells();
    model.load(resultOf(2));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowTexts(1), (QStringList{u"1"_s, u"621"_s, u"99"_s}))
        << "a new result stands in the order it was loaded";
}
