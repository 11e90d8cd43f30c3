#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// What a request asks for, as its metrics and log count it: the page's
// operation (T=...), the health check or the metrics, or anything else.
enum class Operation {
    GetBrands,
    GetTypes,
    GetSearchParam,
    Search,
    Product,
    FindList,
    Health,
    Metrics,
    Other,
    Count
};

Operation OperationOf(std::string_view target);
std::string_view OperationName(Operation operation);

// One event loop's requests: how many of each operation and status, and how
// long they took, in a histogram of fixed bounds. Its loop counts without a
// lock; a scrape on another loop reads the counts as they stand.
class RequestMetrics {
public:
    // The statuses told apart; any other counts as the last.
    static constexpr std::array<int, 7> Statuses = {200, 400, 404, 405, 413, 500, 503};
    static constexpr std::size_t StatusCount = Statuses.size() + 1;
    // Upper bounds of the latency buckets, in seconds; +Inf after them.
    static constexpr std::array<double, 14> Bounds = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
    static constexpr std::size_t OperationCount = std::size_t(Operation::Count);

    void Count(Operation operation, int status, std::chrono::nanoseconds took);

    std::uint64_t Requests(Operation operation, std::size_t status) const;
    // Of the requests of `operation` that took up to Bounds[bucket], or all
    // of them for the bucket after the last bound.
    std::uint64_t AtMost(Operation operation, std::size_t bucket) const;
    std::uint64_t Nanoseconds(Operation operation) const;

private:
    using Counter = std::atomic<std::uint64_t>;
    std::array<std::array<Counter, StatusCount>, OperationCount> requests_{};
    std::array<std::array<Counter, Bounds.size() + 1>, OperationCount> buckets_{};
    std::array<Counter, OperationCount> nanoseconds_{};
};
