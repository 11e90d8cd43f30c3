#include "CatalogueService.h"

#include <benchmark/benchmark.h>

namespace {

// The service's own cost of a request, without HTTP: the sample catalogue.
const CatalogueService& service() {
    static const CatalogueService instance(CatalogueContents::Sample(), 0);
    return instance;
}

void BM_DimensionSearch(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(service().Handle(
            "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=&InnerDia=12"
            "&OuterDia=24&Thickness=6"));
    }
}
BENCHMARK(BM_DimensionSearch)->Unit(benchmark::kMicrosecond);

void BM_PrefixSearch(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(service().Handle(
            "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=2&Model=6205&InnerDia=0"
            "&OuterDia=0&Thickness=0"));
    }
}
BENCHMARK(BM_PrefixSearch)->Unit(benchmark::kMicrosecond);

void BM_ProductPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(service().Handle("/Parvik.html?T=Product&ID=100100"));
}
BENCHMARK(BM_ProductPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
