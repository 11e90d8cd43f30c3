#pragma once

#include "CodeList.h"

#include <QString>

// What a search page offers and fills: the brands, the product types and the
// designation kinds its choice boxes list (each code list's captions, its
// IDs going into a query), and the search template. A value, made once from
// the catalogue store when start-up has filled it.
struct Catalogue {
    CodeList brands;
    CodeList types;
    CodeList designationKinds;
    QString searchTemplate;

    // The lists attached to the store's "Brands", "Types" and "ModelType"
    // lines and the value of its "SearchParam" line (empty without one).
    // Throws std::out_of_range when a list is not attached.
    static Catalogue Of(const CatalogueStore& store);
};
