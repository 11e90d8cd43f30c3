#include "CatalogueStore.h"

#include "PostgresCatalogueStore.h"
#include "SqliteCatalogueStore.h"

#include <regex>
#include <stdexcept>

std::unique_ptr<CatalogueStore> CatalogueStore::Open(const std::string& target) {
    if (target.starts_with("postgresql://") || target.starts_with("postgres://"))
        return std::make_unique<PostgresCatalogueStore>(target);
    // Not taken for file names: a connection string, or a URI of another kind.
    static const std::regex Other(R"(^\s*[A-Za-z_]+\s*=|^[A-Za-z][A-Za-z0-9+.-]*://)");
    if (std::regex_search(target, Other))
        throw std::runtime_error("a store is an SQLite file or a postgresql:// URI, not " + target);
    return std::make_unique<SqliteCatalogueStore>(target);
}
