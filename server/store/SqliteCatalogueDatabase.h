#pragma once

#include "CatalogueDatabase.h"

// The catalogue in an SQLite file, read in one transaction. A write turns
// the file to write-ahead logging, after which readers and the writer never
// wait for each other; a file still in rollback mode makes a writer's commit
// wait for the readers.
class SqliteCatalogueDatabase final : public CatalogueDatabase {
public:
    explicit SqliteCatalogueDatabase(std::string path);

    std::optional<CatalogueContents> Read() override;
    void Write(const Update& update) override;

private:
    const std::string path_;
};
