#pragma once

#include "ServedCatalogue.h"
#include "store/CatalogueDatabase.h"

#include <memory>
#include <thread>

// Serves each new catalogue of a store without a restart: on SIGHUP, and
// when the store's feed tells of one, reads it on a thread of its own and
// swaps it in once it is ready to serve; until then requests are answered
// from the one before. A catalogue that cannot be read leaves the one before
// served, and is tried again after 1 s, 2 s, 4 s... up to a minute apart. A
// lost feed is opened again every second, then the store read.
class CatalogueReloader {
public:
    // Before any thread starts, so that SIGHUP reaches the reloader only
    // (and ends no process that has none).
    static void BlockHangUp();

    // `feed` was opened before the served catalogue was read, so that no
    // change falls between; it may be null.
    CatalogueReloader(CatalogueDatabase& store, std::unique_ptr<CatalogueDatabase::ChangeFeed> feed,
                      ServedCatalogue& served, ServiceOptions options);
    ~CatalogueReloader();
    CatalogueReloader(const CatalogueReloader&) = delete;
    CatalogueReloader& operator=(const CatalogueReloader&) = delete;

private:
    void run();
    // False when the store could not be read.
    bool reload();

    CatalogueDatabase& store_;
    std::unique_ptr<CatalogueDatabase::ChangeFeed> feed_;
    const bool watched_;
    ServedCatalogue& served_;
    const ServiceOptions options_;
    int hangUp_ = -1;
    int stop_ = -1;
    std::thread thread_;
};
