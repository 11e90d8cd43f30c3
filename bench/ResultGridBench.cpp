#include "GridStream.h"
#include "GridTable.h"
#include "ResultGrid.h"
#include "SampleResult.h"

#include <QApplication>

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
