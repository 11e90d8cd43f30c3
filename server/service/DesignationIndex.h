#pragma once

#include "DesignationRule.h"
#include "model/CatalogueModel.h"

#include <QtGlobal>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The keys of one designation column of a catalogue, by the designation
// rule, sorted: the products whose designation begins with a typed one, or
// is the same bearing, are a range found by binary search.
class DesignationIndex {
public:
    // A product's place in the catalogue's result order.
    using Position = quint32;

    DesignationIndex() = default;
    // The column `field` of `products`, each at its position.
    DesignationIndex(const DesignationRule& rule, const std::vector<Product>& products,
                     QString Product::*field);

    // No limit to what a lookup appends.
    static constexpr std::size_t All = std::numeric_limits<std::size_t>::max();

    // Appends the positions of the products with a key that the typed `key`
    // begins (DesignationRule::Begins), or with `key` itself; unsorted, and a
    // product may come twice. At most `limit` of each kind, the first by key.
    void Begun(std::string_view key, bool endsWithSuffix, std::vector<Position>& positions,
               std::size_t limit = All) const;
    // At most `limit`, the first in result order.
    void WithKey(std::string_view key, std::vector<Position>& positions,
                 std::size_t limit = All) const;

private:
    // A key's bytes begin at `offset` in keys_, after a byte with their
    // length; a longer key is cut to the length a byte holds.
    struct Entry {
        quint32 offset;
        Position position;
    };
    std::string_view keyOf(const Entry& entry) const;
    // The entries whose key begins with `prefix`.
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>
    withPrefix(std::string_view prefix) const;

    std::string keys_;
    std::vector<Entry> entries_; // by key, then position
};
