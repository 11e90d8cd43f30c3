/*
 * Sorts a request target into an Operation and keeps one loop's counts of requests by operation
 * and status, a latency histogram and the total time taken. Every counter is an atomic with
 * relaxed order, so Count, the only writer, takes no lock, and each reader loads one counter at a
 * time.
 */
#include "RequestMetrics.h"

#include "protocol/Service.h"

#include <algorithm>

namespace {

// Indexed by Operation, so the order must follow the enum; the first six entries are the T= values
// the page's query is matched against.
constexpr std::array<std::string_view, std::size_t(Operation::Count)> Names = {
    "GetBrands", "GetTypes", "GetSearchParam", "Search", "Product",
    "FindList",  "health",   "metrics",        "other"};

} // namespace

Operation OperationOf(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/healthz")
        return Operation::Health;
    if (path == "/metrics")
        return Operation::Metrics;
    if (path != Protocol::PagePath)
        return Operation::Other;
    // With no '?' in the target, the path is the whole target and this query is empty.
    std::string_view query = target.substr(std::min(target.size(), path.size() + 1));
    // The first T= parameter decides: "?x=1&T=Search&T=Product" gives Search, while a value
    // outside the six names, or no T= at all, gives Other.
    while (!query.empty()) {
        const std::string_view parameter = query.substr(0, query.find('&'));
        if (parameter.starts_with("T=")) {
            const std::string_view name = parameter.substr(2);
            for (std::size_t i = 0; i < std::size_t(Operation::Health); ++i) {
                if (name == Names[i])
                    return Operation(i);
            }
            return Operation::Other;
        }
        query.remove_prefix(std::min(query.size(), parameter.size() + 1));
    }
    return Operation::Other;
}

std::string_view OperationName(Operation operation) {
    return Names[std::size_t(operation)];
}

void RequestMetrics::Count(Operation operation, int status, std::chrono::nanoseconds took) {
    const std::size_t op = std::size_t(operation);
    const auto known = std::find(Statuses.begin(), Statuses.end(), status);
    // A status outside Statuses makes find return end, whose index is the last slot, the one the
    // report labels "other".
    requests_[op][std::size_t(known - Statuses.begin())].fetch_add(1, std::memory_order_relaxed);
    const double seconds = std::chrono::duration<double>(took).count();
    // lower_bound picks the first bound not below the time, so exactly 0.001 s counts under 0.001
    // and anything over 10 s goes in the slot after the last bound.
    const auto bound = std::lower_bound(Bounds.begin(), Bounds.end(), seconds);
    buckets_[op][std::size_t(bound - Bounds.begin())].fetch_add(1, std::memory_order_relaxed);
    nanoseconds_[op].fetch_add(std::uint64_t(took.count()), std::memory_order_relaxed);
}

std::uint64_t RequestMetrics::Requests(Operation operation, std::size_t status) const {
    return requests_[std::size_t(operation)][status].load(std::memory_order_relaxed);
}

// Each bucket holds a disjoint count; summing up to `bucket` gives the cumulative count that
// Prometheus's le buckets expect.
std::uint64_t RequestMetrics::AtMost(Operation operation, std::size_t bucket) const {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i <= bucket; ++i)
        count += buckets_[std::size_t(operation)][i].load(std::memory_order_relaxed);
    return count;
}

std::uint64_t RequestMetrics::Nanoseconds(Operation operation) const {
    return nanoseconds_[std::size_t(operation)].load(std::memory_order_relaxed);
}
