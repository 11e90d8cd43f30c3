#include "AllocationMeter.h"
#include "GridStream.h"
#include "GridTable.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 10;

// A result of Rows bearings with the columns a catalogue search returns.
GridTable makeResult() {
    static const QString brands[] = {QStringLiteral("Veszta"), QStringLiteral("Drumlane"),
                                     QStringLiteral("Korvin"), QStringLiteral("Taiyuan")};
    static const QString types[] = {QStringLiteral("深沟球轴承"), QStringLiteral("圆锥滚子轴承"),
                                    QStringLiteral("圆柱滚子轴承")};
    GridTable table;
    table.setColumnCount(Columns);
    table.setRowCount(Rows + 1);
    const QString headers[Columns] = {QStringLiteral("序号"),   QStringLiteral("产品编号"),
                                      QStringLiteral("型号"),   QStringLiteral("品牌"),
                                      QStringLiteral("类型"),   QStringLiteral("内径d"),
                                      QStringLiteral("外径D"),  QStringLiteral("宽度B"),
                                      QStringLiteral("旧型号"), QStringLiteral("重量kg")};
    for (int column = 0; column < Columns; ++column)
        table.setCell(column, 0, headers[column]);
    for (int row = 1; row <= Rows; ++row) {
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

const QString& body() {
    static const QString text = GridStream::Write(makeResult());
    return text;
}

void BM_ReadGridStream(benchmark::State& state) {
    const QString& text = body();
    const double bodyBytes = double(text.size()) * sizeof(QChar);
    double peakExtra = 0;
    for (auto _ : state) {
        AllocationMeter::resetPeak();
        const auto before = AllocationMeter::current();
        GridTable table;
        GridStream::Read(text, table);
        benchmark::DoNotOptimize(table.cell(9, Rows).size());
        peakExtra = std::max(peakExtra, double(AllocationMeter::peak() - before));
    }
    state.counters["body_MiB"] = bodyBytes / (1 << 20);
    state.counters["peak_extra_MiB"] = peakExtra / (1 << 20);
    state.counters["held_per_body"] = (bodyBytes + peakExtra) / bodyBytes;
}
BENCHMARK(BM_ReadGridStream)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);

void BM_WriteGridStream(benchmark::State& state) {
    GridTable table;
    GridStream::Read(body(), table);
    for (auto _ : state)
        benchmark::DoNotOptimize(GridStream::Write(table).size());
}
BENCHMARK(BM_WriteGridStream)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
