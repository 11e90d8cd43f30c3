#include "AllocationMeter.h"
#include "SampleResult.h"
#include "protocol/GridStream.h"
#include "protocol/GridTable.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

const QString& body() {
    static const QString text = GridStream::Write(SampleResult(Rows));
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
