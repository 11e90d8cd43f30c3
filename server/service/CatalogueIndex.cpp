#include "CatalogueIndex.h"

#include "model/AsciiFold.h"

#include <algorithm>
#include <tuple>

namespace {

// A UTF-16 unit as a key that orders like its code point, ASCII letters
// folded to lower case: the order of SQLite's NOCASE on UTF-8.
char32_t key(char16_t unit) {
    unit = FoldedAscii(unit);
    if (unit >= 0xD800)
        return unit >= 0xE000 ? unit - 0x800 : unit + 0x2000;
    return unit;
}

bool foldedLess(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char32_t ka = key(a[i].unicode());
        const char32_t kb = key(b[i].unicode());
        if (ka != kb)
            return ka < kb;
    }
    return a.size() < b.size();
}

bool foldedStartsWith(QStringView text, QStringView prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (key(text[i].unicode()) != key(prefix[i].unicode()))
            return false;
    }
    return true;
}

bool foldedEqual(QStringView a, QStringView b) {
    return a.size() == b.size() && foldedStartsWith(a, b);
}

// Positions gathered from several lookups, in result order, each once.
void sortedOnce(std::vector<quint32>& positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

} // namespace

CatalogueIndex::CatalogueIndex(CatalogueContents contents, DesignationRule rule)
    : brands_(std::move(contents.brands))
    , types_(std::move(contents.types))
    , brandNames_(NamesById(brands_))
    , typeNames_(NamesById(types_))
    , rule_(std::move(rule)) {
    for (const ProductType& type : types_)
        typeKinds_.insert(type.id, type.kind);
    // Stored in the order of their IDs: a table of the ID range finds one
    // at once where the IDs are dense, a binary search elsewhere.
    std::vector<Product>& stored = contents.products;
    const auto byId = [](const Product& a, const Product& b) { return a.id < b.id; };
    if (!std::is_sorted(stored.begin(), stored.end(), byId))
        std::sort(stored.begin(), stored.end(), byId);
    const qint64 firstId = stored.empty() ? 0 : stored.front().id;
    const qint64 span = stored.empty() ? 0 : stored.back().id - firstId + 1;
    std::vector<Position> storedAtId;
    if (span <= 4 * qint64(stored.size())) {
        storedAtId.resize(std::size_t(span));
        for (Position i = 0; i < stored.size(); ++i)
            storedAtId[std::size_t(stored[i].id - firstId)] = i;
    }
    const auto storedAt = [&](qint64 id) {
        if (!storedAtId.empty())
            return storedAtId[std::size_t(id - firstId)];
        return Position(std::lower_bound(stored.begin(), stored.end(), id,
                                         [](const Product& p, qint64 key) { return p.id < key; })
                        - stored.begin());
    };
    // Each designation's order as the store gives it, sorted here when it
    // gives none or one that is not this order.
    const auto orderOf = [&](CatalogueContents::Designation column) {
        static constexpr QString Product::*Fields[] = {
            &Product::designation, &Product::oldDesignation, &Product::brandDesignation};
        QString Product::*const field = Fields[int(column)];
        std::vector<qint64> ids = std::move(contents.designationOrders[int(column)]);
        const auto less = [&](qint64 a, qint64 b) {
            return foldedLess(stored[storedAt(a)].*field, stored[storedAt(b)].*field);
        };
        if (ids.size() != stored.size() || !std::is_sorted(ids.begin(), ids.end(), less)) {
            ids.resize(stored.size());
            for (std::size_t i = 0; i < stored.size(); ++i)
                ids[i] = stored[i].id;
            std::stable_sort(ids.begin(), ids.end(), less);
        }
        return ids;
    };

    // The result order: size, then designation (equal ones, ASCII case
    // ignored, share a rank), brand and ID. Ranking from the designation
    // order keeps strings out of the sort.
    const std::vector<qint64> designationOrder = orderOf(CatalogueContents::Designation::New);
    const std::vector<qint64> oldDesignationOrder = orderOf(CatalogueContents::Designation::Old);
    const std::vector<qint64> brandDesignationOrder =
        orderOf(CatalogueContents::Designation::Brand);
    std::vector<Position> designationRank(stored.size());
    const QString* previous = nullptr;
    Position rank = 0;
    for (const qint64 id : designationOrder) {
        const Position at = storedAt(id);
        if (previous && !foldedEqual(stored[at].designation, *previous))
            ++rank;
        designationRank[at] = rank;
        previous = &stored[at].designation;
    }
    std::vector<Position> order(stored.size());
    for (Position i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](Position a, Position b) {
        const Product& x = stored[a];
        const Product& y = stored[b];
        return std::tie(x.d, x.D, x.B, designationRank[a], x.brandId, x.id)
               < std::tie(y.d, y.D, y.B, designationRank[b], y.brandId, y.id);
    });

    products_.reserve(stored.size());
    std::vector<Position> positionOf(stored.size());
    for (const Position from : order) {
        const auto position = Position(products_.size());
        positionOf[from] = position;
        products_.push_back(std::move(stored[from]));
        const Product& product = products_.back();
        byId_.emplace_back(product.id, position);
        byBrand_[product.brandId].push_back(position);
        byType_[product.typeId].push_back(position);
        byBore_.emplace_back(product.d, position);
        byOutside_.emplace_back(product.D, position);
        byWidth_.emplace_back(product.B, position);
    }
    for (SizeIndex* index : {&byBore_, &byOutside_, &byWidth_})
        std::sort(index->begin(), index->end());
    std::sort(byId_.begin(), byId_.end());
    const auto fill = [&](const std::vector<qint64>& ids, Positions& positions) {
        positions.reserve(ids.size());
        for (const qint64 id : ids)
            positions.push_back(positionOf[storedAt(id)]);
    };
    fill(designationOrder, byDesignation_);
    fill(oldDesignationOrder, byOldDesignation_);
    fill(brandDesignationOrder, byBrandDesignation_);
    designationKeys_ = DesignationIndex(rule_, products_, &Product::designation);
    oldDesignationKeys_ = DesignationIndex(rule_, products_, &Product::oldDesignation);
    brandDesignationKeys_ = DesignationIndex(rule_, products_, &Product::brandDesignation);
}

ProductRecord CatalogueIndex::record(Position position) const {
    const Product& product = products_[position];
    return {product, brandNames_.value(product.brandId), typeNames_.value(product.typeId),
            typeKinds_.value(product.typeId, BearingKind::Other)};
}

std::vector<ProductRecord> CatalogueIndex::equivalents(const Product& product) const {
    Positions same;
    const DesignationRule::Keys keys = rule_.Read(product.designation);
    for (std::size_t i = 0; i < keys.count; ++i)
        designationKeys_.WithKey(keys[i], same);
    sortedOnce(same);
    std::vector<ProductRecord> records;
    for (const Position position : same) {
        const Product& other = products_[position];
        if (other.typeId == product.typeId && other.brandId != product.brandId)
            records.push_back(record(position));
    }
    return records;
}

std::optional<ProductRecord> CatalogueIndex::product(qint64 id) const {
    const auto found = std::lower_bound(byId_.begin(), byId_.end(), std::pair{id, Position(0)});
    if (found == byId_.end() || found->first != id)
        return std::nullopt;
    return record(found->second);
}

bool CatalogueIndex::matches(const Product& product, const SearchFilter& filter) const {
    return (!filter.brandId || product.brandId == *filter.brandId)
           && (!filter.typeId || product.typeId == *filter.typeId)
           && (filter.d == 0 || product.d == filter.d) && (filter.D == 0 || product.D == filter.D)
           && (filter.B == 0 || product.B == filter.B);
}

void CatalogueIndex::withPrefix(const Positions& byField, QString Product::*field,
                                QStringView prefix, Positions& positions) const {
    const auto text = [this, field](Position position) -> QStringView {
        return products_[position].*field;
    };
    const auto first = std::partition_point(
        byField.begin(), byField.end(), [&](Position p) { return foldedLess(text(p), prefix); });
    const auto last = std::partition_point(
        first, byField.end(), [&](Position p) { return foldedStartsWith(text(p), prefix); });
    positions.insert(positions.end(), first, last);
}

CatalogueIndex::Positions CatalogueIndex::designated(Protocol::DesignationKind kind,
                                                     QStringView model,
                                                     const DesignationRule::Keys& keys) const {
    using Kind = Protocol::DesignationKind;
    Positions positions;
    const auto add = [&](const Positions& byField, QString Product::*text,
                         const DesignationIndex& byKey) {
        withPrefix(byField, text, model, positions);
        for (std::size_t i = 0; i < keys.count; ++i)
            byKey.WithPrefix(keys[i], positions);
    };
    if (kind == Kind::Any || kind == Kind::New)
        add(byDesignation_, &Product::designation, designationKeys_);
    if (kind == Kind::Any || kind == Kind::Old)
        add(byOldDesignation_, &Product::oldDesignation, oldDesignationKeys_);
    if (kind == Kind::Any || kind == Kind::Brand)
        add(byBrandDesignation_, &Product::brandDesignation, brandDesignationKeys_);
    sortedOnce(positions);
    return positions;
}

CatalogueIndex::LineMatches CatalogueIndex::lineMatches(QStringView designation, int limit) const {
    LineMatches matches;
    const DesignationRule::Keys keys = rule_.Read(designation);
    if (keys[0].empty())
        return matches;
    for (const DesignationIndex* byKey :
         {&designationKeys_, &oldDesignationKeys_, &brandDesignationKeys_}) {
        for (std::size_t i = 0; i < keys.count; ++i)
            byKey->WithKey(keys[i], matches.positions);
    }
    matches.exact = !matches.positions.empty();
    if (matches.exact)
        sortedOnce(matches.positions);
    else
        matches.positions = designated(Protocol::DesignationKind::Any, designation, keys);
    if (int(matches.positions.size()) > limit)
        matches.positions.resize(std::size_t(limit));
    return matches;
}

CatalogueIndex::Positions CatalogueIndex::search(const SearchFilter& filter, int limit) const {
    // The candidates: the products of the criterion with the fewest, in
    // result order; every other criterion is checked on each of them.
    const Positions* candidates = nullptr;
    const auto consider = [&candidates](const Positions* positions) {
        if (!candidates || positions->size() < candidates->size())
            candidates = positions;
    };
    const Positions none;
    if (filter.brandId) {
        const auto found = byBrand_.find(*filter.brandId);
        consider(found == byBrand_.end() ? &none : &found->second);
    }
    if (filter.typeId) {
        const auto found = byType_.find(*filter.typeId);
        consider(found == byType_.end() ? &none : &found->second);
    }
    // A designation that reads as nothing, as a pasted space, asks for none.
    const DesignationRule::Keys keys = rule_.Read(filter.model);
    const bool designationAsked = !keys[0].empty();
    Positions designatedOnes;
    if (designationAsked) {
        designatedOnes = designated(filter.designationKind, filter.model, keys);
        consider(&designatedOnes);
    }

    // A size narrows by a range of its index, already in result order.
    const SizeIndex* sizeIndex = nullptr;
    std::pair<SizeIndex::const_iterator, SizeIndex::const_iterator> sized;
    for (const auto& [value, index] :
         {std::pair{filter.d, &byBore_}, std::pair{filter.D, &byOutside_},
          std::pair{filter.B, &byWidth_}}) {
        if (value == 0)
            continue;
        const auto range =
            std::equal_range(index->begin(), index->end(), std::pair{value, Position(0)},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!sizeIndex || range.second - range.first < sized.second - sized.first) {
            sizeIndex = index;
            sized = range;
        }
    }

    Positions rows;
    const auto take = [&](Position position) {
        if (int(rows.size()) < limit && matches(products_[position], filter)
            && (!designationAsked
                || std::binary_search(designatedOnes.begin(), designatedOnes.end(), position)))
            rows.push_back(position);
        return int(rows.size()) < limit;
    };
    if (sizeIndex
        && (!candidates || std::size_t(sized.second - sized.first) < candidates->size())) {
        for (auto it = sized.first; it != sized.second && take(it->second); ++it) {
        }
    } else if (candidates) {
        for (auto it = candidates->begin(); it != candidates->end() && take(*it); ++it) {
        }
    } else {
        for (Position position = 0; position < products_.size() && take(position); ++position) {
        }
    }
    return rows;
}
