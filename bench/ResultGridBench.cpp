#include "GridStream.h"
#include "GridTable.h"
#include "ResultGrid.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// A result of 100,000 bearings in ten columns, as the service writes it.
QString hundredThousandRows() {
    const QString brands[] = {QStringLiteral("Korvin"), QStringLiteral("Hallberg"),
                              QStringLiteral("Taiyuan Precision"), QStringLiteral("Sakuma")};
    const QString types[] = {QStringLiteral("深沟球轴承"), QStringLiteral("圆锥滚子轴承"),
                             QStringLiteral("圆柱滚子轴承")};
    GridTable table;
    table.setColumnCount(10);
    table.setRowCount(100001);
    const char* headers[] = {"序号",      "产品编号",  "型号",      "品牌",   "类型",
                             "内径d(mm)", "外径D(mm)", "宽度B(mm)", "旧型号", "重量(kg)"};
    for (int column = 0; column < 10; ++column)
        table.setCell(column, 0, QString::fromUtf8(headers[column]));
    for (int row = 1; row <= 100000; ++row) {
        const int series = 6200 + row % 30;
        const QString cells[] = {QString::number(row),
                                 QString::number(100000 + row),
                                 QStringLiteral("%1-2RS").arg(series),
                                 brands[row % 4],
                                 types[row % 3],
                                 QString::number(10 + row % 90),
                                 QString::number(30 + row % 170),
                                 QString::number(9 + row % 40),
                                 QStringLiteral("18%1").arg(series % 1000),
                                 QString::number(0.05 + (row % 500) / 100.0)};
        for (int column = 0; column < 10; ++column)
            table.setCell(column, row, cells[column]);
    }
    return GridStream::Write(table);
}

// Loading a result into a search page's grid as the page does: parse, model,
// sizing, and the first paint of the visible part.
void BM_LoadResultIntoGrid(benchmark::State& state) {
    const QString body = hundredThousandRows();
    ResultGrid grid;
    grid.resize(890, 490);
    grid.show();
    for (auto _ : state) {
        grid.LoadResult(body);
        grid.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LoadResultIntoGrid)->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
