/*
 * Maps designation keys to catalogue positions in sorted order and answers exact and prefix
 * lookups by binary search. The constructor reads one column of each product through the
 * DesignationRule, stores each key behind a length byte in one string, records an Entry of that
 * offset and the product's position, and sorts the entries by key, then position. keyOf recovers a
 * key from its Entry; withPrefix and WithKey search that order, and Begun builds on both.
 */
#include "DesignationIndex.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// The most one length byte records; stored keys are cut to it, and Begun and WithKey cut typed
// keys the same way so a long key still matches its stored form.
constexpr std::size_t MaxKey = std::numeric_limits<unsigned char>::max();

} // namespace

DesignationIndex::DesignationIndex(const DesignationRule& rule,
                                   const std::vector<Product>& products, QString Product::*field) {
    entries_.reserve(products.size());
    DesignationRule::Keys keys;
    for (Position position = 0; position < products.size(); ++position) {
        rule.Read(products[position].*field, keys);
        for (std::size_t i = 0; i < keys.count; ++i) {
            const std::string_view key = std::string_view(keys[i]).substr(0, MaxKey);
            // Keeps every offset within a quint32: the next key's length byte and up to 255 bytes
            // after it must all lie at offsets a quint32 holds.
            if (keys_.size() > std::numeric_limits<quint32>::max() - MaxKey - 1)
                throw std::length_error("the designations are too many to index");
            entries_.push_back({quint32(keys_.size()), position});
            keys_ += char(key.size());
            keys_ += key;
        }
    }
    // Ties broken by position put equal keys in result order, which WithKey relies on to return
    // the first positions.
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
        const int order = keyOf(a).compare(keyOf(b));
        return order != 0 ? order < 0 : a.position < b.position;
    });
}

std::string_view DesignationIndex::keyOf(const Entry& entry) const {
    const auto length = std::size_t(static_cast<unsigned char>(keys_[entry.offset]));
    return std::string_view(keys_).substr(entry.offset + 1, length);
}

std::pair<std::vector<DesignationIndex::Entry>::const_iterator,
          std::vector<DesignationIndex::Entry>::const_iterator>
DesignationIndex::withPrefix(std::string_view prefix) const {
    const auto first = std::partition_point(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return keyOf(e) < prefix; });
    // In sorted order the keys starting with prefix follow straight after the first key not less
    // than it, so this second search finds the end of that run.
    const auto last = std::partition_point(
        first, entries_.end(), [&](const Entry& e) { return keyOf(e).starts_with(prefix); });
    return {first, last};
}

void DesignationIndex::Begun(std::string_view key, bool endsWithSuffix,
                             std::vector<Position>& positions, std::size_t limit) const {
    key = key.substr(0, MaxKey);
    const auto append = [&](std::string_view prefix) {
        const auto [first, last] = withPrefix(prefix);
        for (auto it = first; it != last && std::size_t(it - first) < limit; ++it)
            positions.push_back(it->position);
    };
    if (!endsWithSuffix) {
        append(key);
        return;
    }
    // The key itself, then the keys that go on with a suffix of their own.
    WithKey(key, positions, limit);
    // Reused per thread to spare an allocation per lookup; with the mark added, "6205-z" matches
    // "6205-z-c3" but not "6205-zx".
    thread_local std::string marked;
    marked.assign(key);
    marked += DesignationRule::SuffixMark;
    append(marked);
}

void DesignationIndex::WithKey(std::string_view key, std::vector<Position>& positions,
                               std::size_t limit) const {
    key = key.substr(0, MaxKey);
    const auto first = std::partition_point(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return keyOf(e) < key; });
    for (auto it = first; it != entries_.end() && keyOf(*it) == key && limit > 0; ++it, --limit)
        positions.push_back(it->position);
}
