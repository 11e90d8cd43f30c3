/*
 * Builds a read-only, in-memory index of a catalogue's products and answers lookups by ID, by
 * filter and by designation. The constructor sorts the products once into result order (bore,
 * outside diameter, width, designation rank, brand, ID) and stores them in products_, so a
 * product's position is also its rank in any result. The lists by brand, type and size hold
 * positions in ascending order, so walking any of them yields results already in result order.
 * Designation lookups turn text into DesignationRule keys, look them up in the three
 * DesignationIndex members and sort the hits by grade in a Designated. search and lineMatches then
 * walk those grades in order, filtering and stopping at the limit.
 */
#include "CatalogueIndex.h"

#include "protocol/AsciiFold.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// A UTF-16 unit as a key that orders like its code point, ASCII letters
// folded to lower case: the order of SQLite's NOCASE on UTF-8.
char32_t key(char16_t unit) {
    unit = FoldedAscii(unit);
    // Units from 0xE000 up move down by 0x800 and surrogates move up by 0x2000, so 0xE000 keys as
    // 0xD800 and 0xD800 keys as 0xF800. A surrogate pair stands for a code point above 0xFFFF, so
    // it now sorts after every other unit, as its code point does.
    if (unit >= 0xD800)
        return unit >= 0xE000 ? unit - 0x800 : unit + 0x2000;
    return unit;
}

// Compares the folded keys unit by unit. When one string is a prefix of the other, the shorter
// sorts first: "6205" < "6205ZZ". "abc" and "ABC" are less than each other in neither direction.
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

// True when the first prefix.size() units of text have the same keys as prefix; an empty prefix
// begins every text.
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
    // Equal length plus a folded prefix match means every unit's key matches.
    return a.size() == b.size() && foldedStartsWith(a, b);
}

// Positions gathered from several lookups, in result order, each once.
void sortedOnce(std::vector<quint32>& positions) {
    // Positions are ranks in products_, so ascending order is result order.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

// Drops from `positions` those in `found`; both sorted.
void dropFound(std::vector<quint32>& positions, const std::vector<quint32>& found) {
    if (found.empty())
        return;
    // positions is sorted, so each lower_bound starts where the last one stopped and the scan of
    // found only moves forward. For example, positions {2, 5, 9} with found {5, 7} loses only 5.
    auto next = found.begin();
    std::erase_if(positions, [&](quint32 position) {
        next = std::lower_bound(next, found.end(), position);
        return next != found.end() && *next == position;
    });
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
    // A store that already hands over products in ID order skips the sort.
    if (!std::is_sorted(stored.begin(), stored.end(), byId))
        std::sort(stored.begin(), stored.end(), byId);
    // For example, 100 products with IDs 1 to 300 give a span of 300, which is within 4 × 100, so
    // a 300-entry table maps id − 1 to the stored index. An empty catalogue gives span 0 and an
    // empty table, which leaves the binary search.
    const qint64 firstId = stored.empty() ? 0 : stored.front().id;
    const qint64 span = stored.empty() ? 0 : stored.back().id - firstId + 1;
    std::vector<Position> storedAtId;
    if (span <= 4 * qint64(stored.size())) {
        storedAtId.resize(std::size_t(span));
        for (Position i = 0; i < stored.size(); ++i)
            storedAtId[std::size_t(stored[i].id - firstId)] = i;
    }
    // The id must belong to a stored product: the table lookup is unchecked, and the binary search
    // returns only the place where the id would go.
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
        // Fields[int(column)] picks the field for a column, so the array must list the fields in
        // the order of the Designation values.
        static constexpr QString Product::*Fields[] = {
            &Product::designation, &Product::oldDesignation, &Product::brandDesignation};
        QString Product::*const field = Fields[int(column)];
        std::vector<qint64> ids = std::move(contents.designationOrders[int(column)]);
        const auto less = [&](qint64 a, qint64 b) {
            return foldedLess(stored[storedAt(a)].*field, stored[storedAt(b)].*field);
        };
        // A store order is kept only if it names as many IDs as there are products and is already
        // in folded order. Otherwise it is rebuilt from the ID-sorted products, and the stable
        // sort leaves equal designations in ID order.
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
    // Walking the folded order, the rank rises only when a designation differs from the one before
    // it, ASCII case ignored. For example, "6205", "6205zz", "6205ZZ", "6206" get ranks 0, 1, 1,
    // 2.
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
    // Sorts stored indices rather than products. The rank stands in for the designation string,
    // and the ID last makes the order total.
    std::sort(order.begin(), order.end(), [&](Position a, Position b) {
        const Product& x = stored[a];
        const Product& y = stored[b];
        return std::tie(x.d, x.D, x.B, designationRank[a], x.brandId, x.id)
               < std::tie(y.d, y.D, y.B, designationRank[b], y.brandId, y.id);
    });

    products_.reserve(stored.size());
    std::vector<Position> positionOf(stored.size());
    // Moves each product to its result position. positionOf records where each stored index went,
    // so the designation orders can be translated afterwards. The brand and type lists fill in
    // result order and so stay ascending.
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
    // Pairs sort by value, then by position, so each run of one size stays in result order; search
    // relies on this when it walks a range.
    for (SizeIndex* index : {&byBore_, &byOutside_, &byWidth_})
        std::sort(index->begin(), index->end());
    // Sorted by ID for the binary search in product().
    std::sort(byId_.begin(), byId_.end());
    // Translates each designation order from IDs to final positions. These lists stay in folded
    // designation order, not result order, as withPrefix needs.
    const auto fill = [&](const std::vector<qint64>& ids, Positions& positions) {
        positions.reserve(ids.size());
        for (const qint64 id : ids)
            positions.push_back(positionOf[storedAt(id)]);
    };
    fill(designationOrder, byDesignation_);
    fill(oldDesignationOrder, byOldDesignation_);
    fill(brandDesignationOrder, byBrandDesignation_);
    // Built from products_ once it is final, so the keys refer to result positions.
    designationKeys_ = DesignationIndex(rule_, products_, &Product::designation);
    oldDesignationKeys_ = DesignationIndex(rule_, products_, &Product::oldDesignation);
    brandDesignationKeys_ = DesignationIndex(rule_, products_, &Product::brandDesignation);
}

// A type missing from typeKinds_ gives BearingKind::Other.
ProductRecord CatalogueIndex::record(Position position) const {
    const Product& product = products_[position];
    return {product, brandNames_.value(product.brandId), typeNames_.value(product.typeId),
            typeKinds_.value(product.typeId, BearingKind::Other)};
}

// Collects products whose designation shares any key read from this one's designation. It keeps
// those of the same type and another brand, which also leaves out the product itself; the records
// come in result order.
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
    // Searching for (id, 0) lands on the first pair with that id, because no position is below 0.
    const auto found = std::lower_bound(byId_.begin(), byId_.end(), std::pair{id, Position(0)});
    if (found == byId_.end() || found->first != id)
        return std::nullopt;
    return record(found->second);
}

bool CatalogueIndex::matches(const Product& product, const SearchFilter& filter) const {
    // An unset brand or type and a zero size each match anything.
    return (!filter.brandId || product.brandId == *filter.brandId)
           && (!filter.typeId || product.typeId == *filter.typeId)
           && (filter.d == 0 || product.d == filter.d) && (filter.D == 0 || product.D == filter.D)
           && (filter.B == 0 || product.B == filter.B);
}

void CatalogueIndex::withPrefix(const Positions& byField, QString Product::*field,
                                QStringView prefix, Positions& positions, std::size_t limit) const {
    const auto text = [this, field](Position position) -> QStringView {
        return products_[position].*field;
    };
    // byField is in folded order, so every text that begins with prefix lies in one run, starting
    // at the first text not below prefix. For example, prefix "620" in 6115, 6205, 6206, 6300
    // gives 6205 and 6206. At most limit of them are appended, in designation order, so callers
    // sort afterwards.
    const auto first = std::partition_point(
        byField.begin(), byField.end(), [&](Position p) { return foldedLess(text(p), prefix); });
    const auto last = std::partition_point(
        first, byField.end(), [&](Position p) { return foldedStartsWith(text(p), prefix); });
    positions.insert(positions.end(), first,
                     first + std::ptrdiff_t(std::min(std::size_t(last - first), limit)));
}

bool CatalogueIndex::Designated::empty() const {
    return std::all_of(std::begin(byGrade), std::end(byGrade),
                       [](const Positions& positions) { return positions.empty(); });
}

CatalogueIndex::Designated CatalogueIndex::readAs(Protocol::DesignationKind kind,
                                                  const DesignationRule::Keys& keys,
                                                  std::size_t limit) const {
    using Kind = Protocol::DesignationKind;
    // Exact key matches: new and brand designations count as Same, old ones as SameOld. The limit
    // caps each single lookup, not the total.
    Designated designated;
    Positions& same = designated.byGrade[int(Grade::Same)];
    Positions& sameOld = designated.byGrade[int(Grade::SameOld)];
    for (std::size_t i = 0; i < keys.count; ++i) {
        if (kind == Kind::Any || kind == Kind::New)
            designationKeys_.WithKey(keys[i], same, limit);
        if (kind == Kind::Any || kind == Kind::Brand)
            brandDesignationKeys_.WithKey(keys[i], same, limit);
        if (kind == Kind::Any || kind == Kind::Old)
            oldDesignationKeys_.WithKey(keys[i], sameOld, limit);
    }
    sortedOnce(same);
    sortedOnce(sameOld);
    // A product found both ways stays only in Same.
    dropFound(sameOld, same);
    return designated;
}

void CatalogueIndex::addBegun(Protocol::DesignationKind kind, QStringView model,
                              const DesignationRule::Keys& keys, Designated& designated,
                              std::size_t limit) const {
    using Kind = Protocol::DesignationKind;
    Positions& begun = designated.byGrade[int(Grade::Begins)];
    // A typed suffix is whole: text that begins a listed one only as it
    // stands ("6205Z" of "6205ZZ") is another bearing.
    const bool byText = !keys.anyEndsWithSuffix();
    const auto add = [&](const Positions& byField, QString Product::*text,
                         const DesignationIndex& byKey) {
        if (byText)
            withPrefix(byField, text, model, begun, limit);
        for (std::size_t i = 0; i < keys.count; ++i)
            byKey.Begun(keys[i], keys.endsWithSuffix[i], begun, limit);
    };
    if (kind == Kind::Any || kind == Kind::New)
        add(byDesignation_, &Product::designation, designationKeys_);
    if (kind == Kind::Any || kind == Kind::Old)
        add(byOldDesignation_, &Product::oldDesignation, oldDesignationKeys_);
    if (kind == Kind::Any || kind == Kind::Brand)
        add(byBrandDesignation_, &Product::brandDesignation, brandDesignationKeys_);
    // Prefix hits already found as Same or SameOld are dropped, so each position appears in one
    // grade only.
    sortedOnce(begun);
    dropFound(begun, designated.byGrade[int(Grade::Same)]);
    dropFound(begun, designated.byGrade[int(Grade::SameOld)]);
}

CatalogueIndex::Found CatalogueIndex::lineMatches(QStringView designation, int limit) const {
    Found found;
    found.graded = true;
    // An empty first key means the line reads as nothing, and the result is empty but still
    // graded.
    const DesignationRule::Keys keys = rule_.Read(designation);
    if (keys[0].empty())
        return found;
    // Each lookup stops at the limit: a line that begins half the catalogue
    // costs what one that names a bearing does.
    const auto most = std::size_t(std::max(limit, 0));
    Designated designated = readAs(Protocol::DesignationKind::Any, keys, most);
    if (designated.empty()) {
        // The bearing without a clearance or tolerance the catalogue lacks.
        if (const DesignationRule::Base base = rule_.ReadBase(designation); base.keys.count > 0) {
            // Base hits merge the Same and SameOld hits of the base keys; sorting puts them in
            // result order. unlisted reports the variants only when something was found.
            Designated asBase = readAs(Protocol::DesignationKind::Any, base.keys, most);
            Positions& basic = designated.byGrade[int(Grade::Base)];
            for (const Grade grade : {Grade::Same, Grade::SameOld}) {
                const Positions& same = asBase.byGrade[int(grade)];
                basic.insert(basic.end(), same.begin(), same.end());
            }
            std::sort(basic.begin(), basic.end());
            if (!basic.empty())
                found.unlisted = base.variants;
        }
    }
    // Prefix matches are tried only when neither an exact nor a base match was found.
    if (designated.empty())
        addBegun(Protocol::DesignationKind::Any, designation, keys, designated, most);
    // Flattens the grades in the order of their values, each one in result order, and stops once
    // limit positions are taken.
    for (int grade = 0; grade < Protocol::MatchGradeCount; ++grade) {
        for (const Position position : designated.byGrade[grade]) {
            if (int(found.positions.size()) >= limit)
                return found;
            found.positions.push_back(position);
            found.grades.push_back(Grade(grade));
        }
    }
    return found;
}

CatalogueIndex::Found CatalogueIndex::search(const SearchFilter& filter, int limit) const {
    // The products of the brand or type asked for, the fewer, in result
    // order; every other criterion is checked on each of them.
    const Positions* narrowest = nullptr;
    // An unknown brand or type narrows to this empty list, so the search finds nothing rather than
    // ignoring the criterion.
    const Positions none;
    const auto consider = [&narrowest](const Positions* positions) {
        if (!narrowest || positions->size() < narrowest->size())
            narrowest = positions;
    };
    if (filter.brandId) {
        const auto found = byBrand_.find(*filter.brandId);
        consider(found == byBrand_.end() ? &none : &found->second);
    }
    if (filter.typeId) {
        const auto found = byType_.find(*filter.typeId);
        consider(found == byType_.end() ? &none : &found->second);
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
        // Of the sizes given, the one with the shortest run is kept, the first one on a tie. For
        // example, d = 25 with 40 products and B = 15 with 12 walks the 12 width entries and
        // checks d on each.
        if (!sizeIndex || range.second - range.first < sized.second - sized.first) {
            sizeIndex = index;
            sized = range;
        }
    }

    Found found;
    // Appends the products of `within` (any, when null) that meet the
    // filter, walking the shortest list that holds them all; false once the
    // limit is reached.
    const auto collect = [&](const Positions* within, std::optional<Grade> grade) {
        // Appends a position that meets the filter and lies in within. known skips the membership
        // check when the walk is over within itself. Returns whether room is left.
        const auto take = [&](Position position, bool known) {
            if (int(found.positions.size()) < limit && matches(products_[position], filter)
                && (known || !within
                    || std::binary_search(within->begin(), within->end(), position))) {
                found.positions.push_back(position);
                if (grade)
                    found.grades.push_back(*grade);
            }
            return int(found.positions.size()) < limit;
        };
        // Picks the shortest of the brand or type list, within and the size range. All three are
        // ascending, so any walk yields results in result order.
        const Positions* list = narrowest;
        if (within && (!list || within->size() <= list->size()))
            list = within;
        if (sizeIndex && (!list || std::size_t(sized.second - sized.first) < list->size())) {
            for (auto it = sized.first; it != sized.second && take(it->second, false); ++it) {
            }
        } else if (list) {
            for (auto it = list->begin(); it != list->end() && take(*it, list == within); ++it) {
            }
        } else {
            // Nothing narrows the walk, so every product is checked in position order.
            for (Position position = 0; position < products_.size() && take(position, false);
                 ++position) {
            }
        }
        return int(found.positions.size()) < limit;
    };

    // A designation that reads as nothing, as a pasted space, asks for none.
    const DesignationRule::Keys keys = rule_.Read(filter.model);
    // Without a designation the results are ungraded and grades stays empty.
    if (keys[0].empty()) {
        collect(nullptr, std::nullopt);
        return found;
    }
    found.graded = true;
    // The search's own limit is applied only while collecting below.
    Designated designated = readAs(filter.designationKind, keys);
    addBegun(filter.designationKind, filter.model, keys, designated);
    // Each grade is filtered by the same criteria, and collection stops at the first grade that
    // fills the limit.
    for (int grade = 0; grade < Protocol::MatchGradeCount; ++grade) {
        if (!collect(&designated.byGrade[grade], Grade(grade)))
            break;
    }
    return found;
}
