#include "SampleResult.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "search/ResultGrid.h"

#include <QCoreApplication>
#include <QHeaderView>

#include <benchmark/benchmark.h>

namespace {

// Loading a result into a search page's grid as the page does: parse, model,
// sizing, and the first paint of the visible part.
void BM_LoadResultIntoGrid(benchmark::State& state) {
    const QString body = GridStream::Write(SampleResult(100000));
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

// A click on a column header of a loaded 100,000-row grid: sort, relayout and
// repaint, alternating the order as successive clicks do. Column 2 holds
// designations (natural order), column 5 the bore (numbers).
void BM_SortGridByHeaderClick(benchmark::State& state) {
    const int column = int(state.range(0));
    const QString body = GridStream::Write(SampleResult(100000));
    ResultGrid grid;
    grid.resize(890, 490);
    grid.show();
    grid.LoadResult(body);
    QHeaderView* header = grid.horizontalHeader();
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        header->setSortIndicator(column - 1, order);
        grid.repaint();
        QCoreApplication::processEvents();
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_SortGridByHeaderClick)
    ->ArgName("column")
    ->Arg(2)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->MinTime(2);

} // namespace
