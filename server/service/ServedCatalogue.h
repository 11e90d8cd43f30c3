#pragma once

#include "CatalogueService.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The catalogue being served, replaced whole when a new one is read: a
// request is answered from the catalogue that was current when it came, and
// sees nothing of the next. Its generation moves on with each replacement,
// so that a reader can hold on to the catalogue it has until then without a
// lock.
class ServedCatalogue {
public:
    explicit ServedCatalogue(std::shared_ptr<const CatalogueService> service)
        : current_(std::move(service)) {}

    std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

    std::shared_ptr<const CatalogueService> Current() const {
        const std::lock_guard lock(mutex_);
        return current_;
    }
    // The one served before.
    std::shared_ptr<const CatalogueService> Replace(std::shared_ptr<const CatalogueService> next) {
        const std::lock_guard lock(mutex_);
        std::swap(current_, next);
        generation_.fetch_add(1, std::memory_order_release);
        return next;
    }

private:
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> generation_{1};
    std::shared_ptr<const CatalogueService> current_;
};
