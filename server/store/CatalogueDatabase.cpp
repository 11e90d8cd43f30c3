#include "CatalogueDatabase.h"

#include "PostgresCatalogueDatabase.h"
#include "SqliteCatalogueDatabase.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// A connection string ("dbname=... host=...") or a URI of another kind, which
// is never meant as a file name.
bool looksLikeConnection(std::string_view target) {
    // Takes the longest prefix whose bytes isPart accepts off the front of target, and returns it.
    const auto word = [&target](const auto& isPart) {
        const auto end = std::find_if_not(target.begin(), target.end(), [&](char c) {
            return isPart(static_cast<unsigned char>(c));
        });
        const std::string_view taken(target.begin(), end);
        target.remove_prefix(taken.size());
        return taken;
    };
    word([](unsigned char c) { return std::isspace(c); });
    const std::string_view name = word([](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '+' || c == '.' || c == '-';
    });
    // "dbname = x" gives the name "dbname" and then '=', so true; "cat.sqlite" leaves nothing
    // after its name, so false; "/srv/x" has no name, so false.
    if (name.empty())
        return false;
    if (target.starts_with("://"))
        return true;
    word([](unsigned char c) { return std::isspace(c); });
    return target.starts_with('=');
}

} // namespace

std::unique_ptr<CatalogueDatabase> CatalogueDatabase::Open(const std::string& target,
                                                           Access access) {
    if (target.starts_with("postgresql://") || target.starts_with("postgres://"))
        return std::make_unique<PostgresCatalogueDatabase>(target);
    if (looksLikeConnection(target))
        throw std::runtime_error("a store is an SQLite file or a postgresql:// URI, not " + target);
    return std::make_unique<SqliteCatalogueDatabase>(target, access);
}
