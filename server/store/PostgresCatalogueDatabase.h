#pragma once

#include "CatalogueDatabase.h"

// The catalogue in a PostgreSQL database, for several servers on one
// catalogue. A reader reads in one repeatable-read transaction; a write
// announces the new catalogue to every listening server as it commits.
class PostgresCatalogueDatabase final : public CatalogueDatabase {
public:
    // `uri`: a libpq connection URI.
    explicit PostgresCatalogueDatabase(std::string uri);

    std::optional<CatalogueContents> Read() override;
    void Write(const Update& update) override;
    // pg_dump copies a PostgreSQL store.
    void Backup(const std::string& file) override;
    std::unique_ptr<ChangeFeed> Watch() override;

private:
    const std::string uri_;
};
