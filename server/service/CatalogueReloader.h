#pragma once

#include "ServedCatalogue.h"
#include "ServiceStatus.h"
#include "store/CatalogueDatabase.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Where a served catalogue comes from: a store, or the sample in memory.
struct CatalogueSource {
    // The catalogue as it stands; none when there is none. Throws
    // std::runtime_error.
    std::function<std::optional<CatalogueContents>()> read;
    // A feed of new catalogues, or null where the source cannot tell (then
    // only SIGHUP reloads); empty for a source that never changes by
    // itself. Throws std::runtime_error.
    std::function<std::unique_ptr<CatalogueDatabase::ChangeFeed>()> watch;
};

// The service's options as their files spell them, read again on SIGHUP.
// Throws std::runtime_error, on one line, for a file with problems.
using ServiceOptionsReader = std::function<ServiceOptions()>;

// Serves each new catalogue without a restart: on SIGHUP, and when the
// source's feed tells of one, reads it on a thread of its own and swaps it
// in once it is ready to serve; until then requests are answered from the
// one before. SIGHUP reads the designation tables' files again too; a file
// with problems is reported, and the tables before stay. A catalogue that
// cannot be read leaves the one before served, and is tried again after
// 1 s, 2 s, 4 s... up to a minute apart. A lost feed is opened again every
// second, then the catalogue read. Each load and failure is told to
// `status`.
class CatalogueReloader {
public:
    // Before any thread starts, so that SIGHUP reaches the reloader only
    // (and ends no process that has none).
    static void BlockHangUp();

    // `feed` was opened before the served catalogue was read, so that no
    // change falls between; it may be null.
    CatalogueReloader(CatalogueSource source, std::unique_ptr<CatalogueDatabase::ChangeFeed> feed,
                      ServedCatalogue& served, ServiceStatus& status,
                      ServiceOptionsReader readOptions, ServiceOptions options);
    ~CatalogueReloader();
    CatalogueReloader(const CatalogueReloader&) = delete;
    CatalogueReloader& operator=(const CatalogueReloader&) = delete;

private:
    void run();
    // False when the catalogue could not be read.
    bool reload(bool withOptions);

    const CatalogueSource source_;
    std::unique_ptr<CatalogueDatabase::ChangeFeed> feed_;
    const bool watched_;
    ServedCatalogue& served_;
    ServiceStatus& status_;
    const ServiceOptionsReader readOptions_;
    ServiceOptions options_;
    int hangUp_ = -1;
    int stop_ = -1;
    std::thread thread_;
};
