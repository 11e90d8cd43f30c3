#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// How the served catalogue stands, for an operator's health check and
// metrics: when it was loaded and in how long, how many reloads there were,
// how many failed, and why the last failed since the last good one. Written
// by the start and the reloads, read by a health check or a scrape; never on
// a request's path.
class ServiceStatus {
public:
    using WallClock = std::chrono::system_clock;

    struct Failure {
        WallClock::time_point at;
        std::string reason;
    };
    struct Snapshot {
        WallClock::time_point started;
        WallClock::time_point loaded;
        double loadSeconds = 0;
        qint64 products = 0;
        std::uint64_t reloads = 0;
        std::uint64_t reloadFailures = 0;
        std::optional<Failure> lastFailure; // since the last good load
    };

    ServiceStatus();

    // A catalogue of `products` is served, read and indexed in `seconds`;
    // a reload when it replaces one.
    void Loaded(qint64 products, double seconds, bool reload);
    void ReloadFailed(std::string reason);

    Snapshot Now() const;

private:
    mutable std::mutex mutex_;
    Snapshot snapshot_;
};
