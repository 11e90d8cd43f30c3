#pragma once

#include "CatalogueService.h"

#include <memory>
#include <mutex>

// The catalogue being served, replaced whole when a new one is read: a
// request is answered from the catalogue that was current when it came, and
// sees nothing of the next.
class ServedCatalogue {
public:
    explicit ServedCatalogue(std::shared_ptr<const CatalogueService> service)
        : current_(std::move(service)) {}

    std::shared_ptr<const CatalogueService> Current() const {
        const std::lock_guard lock(mutex_);
        return current_;
    }
    // The one served before.
    std::shared_ptr<const CatalogueService> Replace(std::shared_ptr<const CatalogueService> next) {
        const std::lock_guard lock(mutex_);
        std::swap(current_, next);
        return next;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const CatalogueService> current_;
};
