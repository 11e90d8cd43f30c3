#pragma once

#include "protocol/GridTable.h"

#include <QString>

// A search result of `rows` bearings in the ten columns a catalogue search
// returns, under a header row.
inline GridTable SampleResult(int rows) {
    static const QString brands[] = {QStringLiteral("Veszta"), QStringLiteral("Drumlane"),
                                     QStringLiteral("Korvin"), QStringLiteral("Taiyuan")};
    static const QString types[] = {QStringLiteral("深沟球轴承"), QStringLiteral("圆锥滚子轴承"),
                                    QStringLiteral("圆柱滚子轴承")};
    constexpr int Columns = 10;
    GridTable table;
    table.setColumnCount(Columns);
    table.setRowCount(rows + 1);
    const QString headers[Columns] = {QStringLiteral("序号"),   QStringLiteral("产品编号"),
                                      QStringLiteral("型号"),   QStringLiteral("品牌"),
                                      QStringLiteral("类型"),   QStringLiteral("内径d"),
                                      QStringLiteral("外径D"),  QStringLiteral("宽度B"),
                                      QStringLiteral("旧型号"), QStringLiteral("重量kg")};
    for (int column = 0; column < Columns; ++column)
        table.setCell(column, 0, headers[column]);
    for (int row = 1; row <= rows; ++row) {
        const int series = 6200 + row % 30;
        const QString cells[Columns] = {QString::number(row),
                                        QString::number(100000 + row),
                                        QStringLiteral("%1-2RS").arg(series),
                                        brands[row % 4],
                                        types[row % 3],
                                        QString::number(10 + row % 90),
                                        QString::number(30 + row % 170),
                                        QString::number(9 + row % 40),
                                        QStringLiteral("18%1").arg(series % 1000),
                                        QString::number(0.05 + (row % 500) / 100.0)};
        for (int column = 0; column < Columns; ++column)
            table.setCell(column, row, cells[column]);
    }
    return table;
}
