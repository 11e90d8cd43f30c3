#pragma once

#include "CatalogueModel.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// A whole catalogue as a store holds it: what a served catalogue is built
// from and what an import writes.
struct CatalogueContents {
    enum class Designation { New, Old, Brand };

    std::vector<Brand> brands;      // by ID
    std::vector<ProductType> types; // by ID
    std::vector<Product> products;  // by ID
    // The product IDs in the order of each designation, ASCII case ignored,
    // where the store keeps that order at hand; empty otherwise.
    std::array<std::vector<qint64>, 3> designationOrders;

    // The highest IDs a store has given, some perhaps to brands, types or
    // products since dropped: new ones are numbered above them, so that an
    // ID never comes to mean a second one.
    struct Ids {
        int brand = 0;
        int type = 0;
        int product = 0;
    };
    Ids highestIds;
    // highestIds, raised to the IDs the catalogue holds, and to those of
    // the catalogue it replaces.
    Ids HighestIdsEver(const std::optional<CatalogueContents>& replaced = std::nullopt) const;
};

// The names of brands or types by their IDs.
template <typename Entry>
QHash<int, QString> NamesById(const std::vector<Entry>& entries) {
    QHash<int, QString> names;
    names.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        names.insert(entry.id, entry.name);
    return names;
}
