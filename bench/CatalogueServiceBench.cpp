#include "sample/SampleCatalogue.h"
#include "service/CatalogueService.h"

#include <benchmark/benchmark.h>

namespace {

// The service's own cost of a request, without HTTP: the sample catalogue.
const CatalogueService& service() {
    static const CatalogueService instance(SampleCatalogue::Contents(), {});
    return instance;
}

// A generated catalogue of a million products, whose designations carry
// clearance and tolerance suffixes.
const CatalogueService& million() {
    static const CatalogueService instance(SampleCatalogue::Contents(1'000'000), {});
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

// A designation search in any designation field of the million, spelt as
// the catalogue spells it, and as makers and buyers write the same bearing;
// each row graded by how it matched, the bearing typed first. A basic
// number alone begins many designations, a slash before the suffix is a
// buyer's spelling.
void BM_MillionDesignationSearch(benchmark::State& state, const char* model) {
    const std::string target = std::string("/Parvik.html?T=Search&BrandID=All&TypeID=All"
                                           "&ModelType=1&Model=")
                               + model + "&InnerDia=0&OuterDia=0&Thickness=0";
    // The rows found: each row's fixed cell, a line of its own.
    state.counters["rows"] = double(million().Handle(target).body.count("\r\n0,") - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(million().Handle(target));
}
BENCHMARK_CAPTURE(BM_MillionDesignationSearch, Exact, "6205-2RS%2FC3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MillionDesignationSearch, TwoContactSealsAsLLU, "6205LLU%20C3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MillionDesignationSearch, RunTogether, "62052RS1C3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MillionDesignationSearch, TwoShieldsAsZZ, "6205ZZ%2FC3")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MillionDesignationSearch, BasicNumber, "6205")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MillionDesignationSearch, SlashBeforeTheSuffix, "6205%2F2RS%20C3")
    ->Unit(benchmark::kMicrosecond);

// A list of designations at once, a third of them written as makers write
// them: the work grows with the rows the lines find.
void BM_FindList(benchmark::State& state) {
    std::string list;
    const char* suffixes[] = {"ZZ", " 2RS", "-RS", "-2Z", ""};
    for (int i = 0; i < state.range(0); ++i)
        list += std::to_string(60 + i % 3 * 2) + (i / 3 % 20 < 10 ? "0" : "")
                + std::to_string(i / 3 % 20) + suffixes[i % 5] + '\n';
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ServiceResponse answer = service().Handle("/Parvik.html?T=FindList", list);
        bytes = std::size_t(answer.body.size());
        benchmark::DoNotOptimize(answer);
    }
    state.counters["answer_bytes"] = double(bytes);
}
BENCHMARK(BM_FindList)->ArgName("lines")->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// 2,000 lines that are no designation, and one- or three-character lines a
// stranger could post, beside real ones: what a line costs is bounded by
// what it may list.
void BM_FindListOf(benchmark::State& state, const CatalogueService& service,
                   std::string (*line)(int)) {
    std::string list;
    for (int i = 0; i < 2000; ++i)
        list += line(i) + '\n';
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ServiceResponse answer = service.Handle("/Parvik.html?T=FindList", list);
        bytes = std::size_t(answer.body.size());
        benchmark::DoNotOptimize(answer);
    }
    state.counters["answer_bytes"] = double(bytes);
}
std::string designation(int i) {
    const char* suffixes[] = {"ZZ", " 2RS", "-RS", "-2Z", ""};
    return std::to_string(60 + i % 3 * 2) + (i / 3 % 20 < 10 ? "0" : "")
           + std::to_string(i / 3 % 20) + suffixes[i % 5];
}
std::string oneCharacter(int) {
    return "6";
}
std::string threeCharacters(int i) {
    return std::to_string(620 + i % 10);
}
BENCHMARK_CAPTURE(BM_FindListOf, Designations, service(), designation)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindListOf, OneCharacter, service(), oneCharacter)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindListOf, ThreeCharacters, service(), threeCharacters)
    ->Unit(benchmark::kMillisecond);

// The same real list read with a suffix table of 50,000 spellings.
const CatalogueService& manySuffixes() {
    static const CatalogueService instance = [] {
        QByteArray file;
        for (int i = 0; i < 50'000; ++i) {
            QByteArray spelling = "Q";
            for (int n = i; n > 0 || spelling.size() == 1; n /= 26)
                spelling += char('A' + n % 26);
            file += spelling + '\n';
        }
        SuffixTable table = SuffixTable::BuiltIn();
        if (!table.Read(file).empty())
            std::abort();
        return CatalogueService(SampleCatalogue::Contents(), {0, DesignationRule(table)});
    }();
    return instance;
}
BENCHMARK_CAPTURE(BM_FindListOf, DesignationsWith50000Suffixes, manySuffixes(), designation)
    ->Unit(benchmark::kMillisecond);

void BM_ProductPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(service().Handle("/Parvik.html?T=Product&ID=100100"));
}
BENCHMARK(BM_ProductPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
