/*
 * Works out the highest IDs a catalogue has ever given by taking the largest of its recorded
 * highestIds, the IDs its lists hold, and those of the catalogue it replaces.
 */
#include "CatalogueContents.h"

#include <algorithm>

CatalogueContents::Ids
CatalogueContents::HighestIdsEver(const std::optional<CatalogueContents>& replaced) const {
    // The replaced catalogue's own call passes no replaced catalogue, so the chain stops after one
    // level.
    Ids ids = replaced ? replaced->HighestIdsEver() : Ids{};
    ids = {std::max(ids.brand, highestIds.brand), std::max(ids.type, highestIds.type),
           std::max(ids.product, highestIds.product)};
    for (const Brand& brand : brands)
        ids.brand = std::max(ids.brand, brand.id);
    for (const ProductType& type : types)
        ids.type = std::max(ids.type, type.id);
    for (const Product& product : products)
        ids.product = std::max(ids.product, product.id);
    return ids;
}
