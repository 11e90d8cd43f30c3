#include "CatalogueStore.h"

#include "PostgresCatalogueStore.h"
#include "SqliteCatalogueStore.h"

std::unique_ptr<CatalogueStore> CatalogueStore::Open(const std::string& target) {
    if (target.starts_with("postgresql://") || target.starts_with("postgres://"))
        return std::make_unique<PostgresCatalogueStore>(target);
    return std::make_unique<SqliteCatalogueStore>(target);
}
