#pragma once

#include "model/CatalogueContents.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a new catalogue changes of the one it replaces: products added,
// removed and changed, by ID; brands and types new, gone, renamed or of
// another kind; and new names a slip away from another's, as "Korvn" from
// "Korvin".
struct CatalogueChange {
    qsizetype products = 0; // the catalogue it replaces lists these
    qsizetype added = 0;
    qsizetype removed = 0;
    qsizetype changed = 0;
    std::vector<QString> newBrands;
    std::vector<QString> newTypes;
    std::vector<std::string> nearNames; // a notice each

    // A difference a line, by ID: "product 7 changed: Korvin 6205: width 15 → 16".
    using Tell = std::function<void(const std::string& difference)>;
    static CatalogueChange Between(const std::optional<CatalogueContents>& current,
                                   const CatalogueContents& next, const Tell& tell = {});

    // More than a fifth of the products go: far likelier a file cut short
    // than a trader's wish.
    bool Shrinks() const { return removed * 5 > products; }
    // "12 products added, 3 removed, 1 changed, 7000 the same; new brands: X"
    std::string Summary() const;
};
