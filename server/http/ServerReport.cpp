/*
 * Turns a ServiceStatus snapshot and each event loop's figures into the two reports: a one-line
 * JSON object for the health check and Prometheus text for a scrape. Exposition collects HELP and
 * TYPE headers and sample lines into one string that take hands back at the end. MetricsText sums
 * every figure across the loops before writing it. It leaves out request and latency series whose
 * count is zero, and writes every other family once, unlabelled.
 */
#include "ServerReport.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

using WallClock = ServiceStatus::WallClock;

// Seconds since the wall clock's epoch, keeping the fraction of a second.
double secondsSinceEpoch(WallClock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// "2026-12-13T21:30:00Z"
std::string utc(WallClock::time_point at) {
    // to_time_t drops the fraction of a second, and gmtime_r fills the broken-down time in UTC
    // without shared state; the format's 20 characters fit in the 32-byte buffer.
    const std::time_t when = WallClock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Fixed notation with no precision given writes the shortest digits that read back as the same
// double and never an exponent, so 0.0005 prints as "0.0005", 1 as "1" and 7005 as "7005".
std::string number(double value) {
    char text[32];
    return std::string(
        text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

// A JSON string of `text`, which may hold anything a store's error says.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

class Exposition {
public:
    // Writes the HELP and TYPE lines; a caller writes these once for a metric name, before any
    // sample of that name.
    void family(const char* name, const char* type, const char* help) {
        out_ += "# HELP ";
        out_ += name;
        out_ += ' ';
        out_ += help;
        out_ += "\n# TYPE ";
        out_ += name;
        out_ += ' ';
        out_ += type;
        out_ += '\n';
    }
    // `labels` arrives as already formed name="value" pairs without braces; when it is empty, the
    // sample is written with no braces at all.
    void sample(const std::string& name, double value, const std::string& labels = {}) {
        out_ += name;
        if (!labels.empty())
            out_ += '{' + labels + '}';
        out_ += ' ';
        out_ += number(value);
        out_ += '\n';
    }
    // Moves the text out, leaving the object's string moved-from, so this is called once, after
    // the last sample.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

} // namespace

// Fields go in a fixed order; last_reload_failure is an object of when and why the last reload
// failed, or null when none has.
std::string HealthJson(const ServiceStatus::Snapshot& status, std::uint64_t generation,
                       bool draining) {
    std::string json = "{\"status\":";
    json += draining ? "\"draining\"" : "\"serving\"";
    json += ",\"generation\":" + std::to_string(generation);
    json += ",\"products\":" + std::to_string(status.products);
    json += ",\"loaded\":\"" + utc(status.loaded) + '"';
    json += ",\"load_seconds\":" + number(status.loadSeconds);
    json += ",\"reloads\":" + std::to_string(status.reloads);
    json += ",\"reload_failures\":" + std::to_string(status.reloadFailures);
    json += ",\"last_reload_failure\":";
    if (status.lastFailure)
        json += "{\"at\":\"" + utc(status.lastFailure->at)
                + "\",\"reason\":" + jsonString(status.lastFailure->reason) + '}';
    else
        json += "null";
    return json + "}\n";
}

std::string MetricsText(const std::vector<LoopFigures>& loops,
                        const ServiceStatus::Snapshot& status, std::uint64_t generation) {
    Exposition out;
    using Metrics = RequestMetrics;
    // The label pair naming an operation, such as operation="Search", shared by every request
    // series below.
    const auto operation = [](std::size_t op) {
        return "operation=\"" + std::string(OperationName(Operation(op))) + '"';
    };

    out.family("catalogue_requests_total", "counter",
               "Requests answered, by operation (T=...) and status.");
    // For each operation and status slot, the counts of all loops are summed; a pair no loop has
    // counted is skipped, so a series appears only after its first request. The slot past the last
    // known status is labelled "other".
    for (std::size_t op = 0; op < Metrics::OperationCount; ++op) {
        for (std::size_t answered = 0; answered < Metrics::StatusCount; ++answered) {
            std::uint64_t count = 0;
            for (const LoopFigures& loop : loops)
                count += loop.requests->Requests(Operation(op), answered);
            if (count == 0)
                continue;
            const std::string code = answered < Metrics::Statuses.size()
                                         ? std::to_string(Metrics::Statuses[answered])
                                         : std::string("other");
            out.sample("catalogue_requests_total", double(count),
                       operation(op) + ",status=\"" + code + '"');
        }
    }

    out.family("catalogue_request_duration_seconds", "histogram",
               "From a request's head to the end of its answer.");
    // AtMost at Bounds.size() covers the +Inf slot, so `all` counts every request of the
    // operation, and an operation with none writes no histogram. Because AtMost sums the buckets
    // below, two requests taking 0.0003 s and 0.002 s give le 0.0005 and le 0.001 a count of 1,
    // and le 0.0025 and every bucket above it a count of 2.
    for (std::size_t op = 0; op < Metrics::OperationCount; ++op) {
        std::uint64_t all = 0;
        for (const LoopFigures& loop : loops)
            all += loop.requests->AtMost(Operation(op), Metrics::Bounds.size());
        if (all == 0)
            continue;
        for (std::size_t bucket = 0; bucket <= Metrics::Bounds.size(); ++bucket) {
            std::uint64_t count = 0;
            for (const LoopFigures& loop : loops)
                count += loop.requests->AtMost(Operation(op), bucket);
            const std::string bound =
                bucket < Metrics::Bounds.size() ? number(Metrics::Bounds[bucket]) : "+Inf";
            out.sample("catalogue_request_duration_seconds_bucket", double(count),
                       operation(op) + ",le=\"" + bound + '"');
        }
        std::uint64_t nanoseconds = 0;
        for (const LoopFigures& loop : loops)
            nanoseconds += loop.requests->Nanoseconds(Operation(op));
        // The sum is kept in whole nanoseconds and is divided by 1e9 here to give seconds.
        out.sample("catalogue_request_duration_seconds_sum", double(nanoseconds) / 1e9,
                   operation(op));
        out.sample("catalogue_request_duration_seconds_count", double(all), operation(op));
    }

    // The cache and connection figures are plain values each loop has put in its LoopFigures; they
    // are added across loops and written without labels.
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::uint64_t evictions = 0;
    std::size_t bytes = 0;
    int open = 0;
    for (const LoopFigures& loop : loops) {
        hits += loop.cacheHits;
        misses += loop.cacheMisses;
        evictions += loop.cacheEvictions;
        bytes += loop.cacheBytes;
        open += loop.openConnections;
    }
    out.family("catalogue_answer_cache_hits_total", "counter",
               "GET requests answered from the answer cache.");
    out.sample("catalogue_answer_cache_hits_total", double(hits));
    out.family("catalogue_answer_cache_misses_total", "counter",
               "GET requests the answer cache did not hold.");
    out.sample("catalogue_answer_cache_misses_total", double(misses));
    out.family("catalogue_answer_cache_evictions_total", "counter",
               "Answers dropped from the cache to make room.");
    out.sample("catalogue_answer_cache_evictions_total", double(evictions));
    out.family("catalogue_answer_cache_bytes", "gauge", "Memory the kept answers take.");
    out.sample("catalogue_answer_cache_bytes", double(bytes));
    out.family("catalogue_open_connections", "gauge", "Client connections open.");
    out.sample("catalogue_open_connections", double(open));

    // The catalogue figures come from the one snapshot and the generation passed in, not from the
    // loops, so they are written once each.
    out.family("catalogue_products", "gauge", "Products of the catalogue served.");
    out.sample("catalogue_products", double(status.products));
    out.family("catalogue_generation", "gauge",
               "The catalogue served: 1 at start, one more for each reload.");
    out.sample("catalogue_generation", double(generation));
    out.family("catalogue_reloads_total", "counter", "Catalogues read again and served.");
    out.sample("catalogue_reloads_total", double(status.reloads));
    out.family("catalogue_reload_failures_total", "counter",
               "Reloads that failed, the catalogue before served on.");
    out.sample("catalogue_reload_failures_total", double(status.reloadFailures));
    out.family("catalogue_load_duration_seconds", "gauge",
               "How long the catalogue served took to read and index.");
    out.sample("catalogue_load_duration_seconds", status.loadSeconds);
    out.family("catalogue_last_load_timestamp_seconds", "gauge",
               "When the catalogue served was loaded, in seconds since the epoch.");
    out.sample("catalogue_last_load_timestamp_seconds", secondsSinceEpoch(status.loaded));
    out.family("process_start_time_seconds", "gauge",
               "Start time of the process since the epoch in seconds.");
    // The process start time comes from the snapshot's started field, in the wall clock's epoch
    // seconds like the load timestamp above.
    out.sample("process_start_time_seconds", secondsSinceEpoch(status.started));
    return out.take();
}
