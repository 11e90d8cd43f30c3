/*
 * Keeps one snapshot under a mutex; each writer updates it in place, and Now returns a copy.
 */
#include "ServiceStatus.h"

ServiceStatus::ServiceStatus() {
    snapshot_.started = WallClock::now();
}

void ServiceStatus::Loaded(qint64 products, double seconds, bool reload) {
    const std::lock_guard lock(mutex_);
    snapshot_.loaded = WallClock::now();
    snapshot_.loadSeconds = seconds;
    snapshot_.products = products;
    // Adds 1 only for a reload, and a good load clears the last failure.
    snapshot_.reloads += reload;
    snapshot_.lastFailure.reset();
}

void ServiceStatus::ReloadFailed(std::string reason) {
    const std::lock_guard lock(mutex_);
    ++snapshot_.reloadFailures;
    snapshot_.lastFailure = Failure{WallClock::now(), std::move(reason)};
}

ServiceStatus::Snapshot ServiceStatus::Now() const {
    const std::lock_guard lock(mutex_);
    return snapshot_;
}
