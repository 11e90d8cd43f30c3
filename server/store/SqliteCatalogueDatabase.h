#pragma once

#include "CatalogueDatabase.h"

// The catalogue in an SQLite file, read in one transaction. A write turns
// the file to write-ahead logging, after which readers and the writer never
// wait for each other; a file still in rollback mode makes a writer's commit
// wait for the readers. A file this process may only read is served as it
// is.
class SqliteCatalogueDatabase final : public CatalogueDatabase {
public:
    // Throws std::runtime_error for a file that does not exist, unless it
    // may be made.
    SqliteCatalogueDatabase(std::string path, Access access);

    std::optional<CatalogueContents> Read() override;
    void Write(const Update& update) override;
    void Backup(const std::string& file) override;

private:
    const std::string path_;
};
