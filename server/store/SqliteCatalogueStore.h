#pragma once

#include "CatalogueStore.h"

// The catalogue in an SQLite file. A reader holds the file's shared lock for
// the length of its read, and a writer's commit waits for it.
class SqliteCatalogueStore final : public CatalogueStore {
public:
    explicit SqliteCatalogueStore(std::string path);

    std::optional<CatalogueContents> Read() override;
    void Write(const Update& update) override;

private:
    const std::string path_;
};
