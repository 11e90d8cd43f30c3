#include "CatalogueChange.h"

#include "model/NumberText.h"
#include "model/QuotedText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// A field whole, as the catalogue holds it.
std::string quoted(const QString& text) {
    return QuotedText(text, text.size()).toStdString();
}

std::string number(double value) {
    QByteArray text;
    AppendNumber(text, value);
    return text.toStdString();
}

// The fields of two products that differ, as "width 15 → 16".
std::string fieldChanges(const Product& was, const QString& wasBrand, const QString& wasType,
                         const Product& is, const QString& isBrand, const QString& isType) {
    std::string changes;
    const auto add = [&changes](const char* field, const std::string& from, const std::string& to) {
        if (from != to)
            changes += (changes.empty() ? "" : ", ") + std::string(field) + ' ' + from + " → " + to;
    };
    add("brand", quoted(wasBrand), quoted(isBrand));
    add("type", quoted(wasType), quoted(isType));
    add("designation", quoted(was.designation), quoted(is.designation));
    add("old_designation", quoted(was.oldDesignation), quoted(is.oldDesignation));
    add("brand_designation", quoted(was.brandDesignation), quoted(is.brandDesignation));
    add("bore", number(was.d), number(is.d));
    add("outside_diameter", number(was.D), number(is.D));
    add("width", number(was.B), number(is.B));
    add("dynamic_load", number(was.dynamicLoad), number(is.dynamicLoad));
    add("static_load", number(was.staticLoad), number(is.staticLoad));
    add("limiting_speed", std::to_string(was.limitingSpeed), std::to_string(is.limitingSpeed));
    add("mass", number(was.mass), number(is.mass));
    return changes;
}

// Whether two products list the same, apart from their brand and type.
bool sameProduct(const Product& a, const Product& b) {
    return a.designation == b.designation && a.oldDesignation == b.oldDesignation
           && a.brandDesignation == b.brandDesignation && a.d == b.d && a.D == b.D && a.B == b.B
           && a.dynamicLoad == b.dynamicLoad && a.staticLoad == b.staticLoad
           && a.limitingSpeed == b.limitingSpeed && a.mass == b.mass;
}

// The edits that make one name of the other, or `most` + 1 when more.
int editDistance(const QString& a, const QString& b, int most) {
    if (std::abs(a.size() - b.size()) > most)
        return most + 1;
    std::vector<int> previous(std::size_t(b.size()) + 1);
    std::iota(previous.begin(), previous.end(), 0);
    std::vector<int> row(previous.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        row[0] = int(i) + 1;
        int least = row[0];
        for (qsizetype j = 0; j < b.size(); ++j) {
            const std::size_t k = std::size_t(j) + 1;
            row[k] = std::min(
                {previous[k] + 1, row[k - 1] + 1, previous[k - 1] + (a[i] == b[j] ? 0 : 1)});
            least = std::min(least, row[k]);
        }
        if (least > most)
            return most + 1;
        std::swap(previous, row);
    }
    return previous.back();
}

// Brands or types by name, with the products of each.
template <typename Entry>
QHash<QString, qsizetype> productsByName(const std::vector<Entry>& entries,
                                         const std::vector<Product>& products,
                                         int Product::*entryId) {
    const QHash<int, QString> names = NamesById(entries);
    QHash<QString, qsizetype> counts;
    for (const Entry& entry : entries)
        counts.insert(entry.name, 0);
    for (const Product& product : products)
        ++counts[names.value(product.*entryId)];
    return counts;
}

// A new name one or two letters from a name the catalogue had, or from one
// the new catalogue lists more often: a slip more likely than a new brand.
template <typename Entry>
void tellNearNames(const char* what, const std::vector<Entry>* current,
                   const std::vector<Entry>& next, const std::vector<Product>& products,
                   int Product::*entryId, std::vector<std::string>& notices) {
    // Beyond this many, names are a list of their own, not typed by hand.
    constexpr qsizetype MostCompared = 2000;
    const QHash<QString, qsizetype> counts = productsByName(next, products, entryId);
    QSet<QString> known;
    if (current) {
        for (const Entry& entry : *current)
            known.insert(entry.name);
    }
    if (counts.size() + known.size() > MostCompared)
        return;
    std::vector<std::pair<QString, qsizetype>> others;
    for (const auto& [name, listed] : counts.asKeyValueRange())
        others.emplace_back(name, listed);
    for (const QString& name : known) {
        if (!counts.contains(name))
            others.emplace_back(name, std::numeric_limits<qsizetype>::max());
    }
    std::sort(others.begin(), others.end());
    for (const Entry& entry : next) {
        if (known.contains(entry.name))
            continue;
        const qsizetype listed = counts.value(entry.name);
        const QString folded = entry.name.toCaseFolded();
        // Short names, as brands' initials, are all a letter or two apart.
        constexpr qsizetype Shortest = 4;
        if (folded.size() < Shortest)
            continue;
        const int most = folded.size() <= 5 ? 1 : 2;
        for (const auto& [other, otherListed] : others) {
            const bool otherKnown = known.contains(other);
            if (other == entry.name || (!otherKnown && otherListed <= listed))
                continue;
            // Two standard type names, as 圆锥 and 圆柱滚子轴承, are two types.
            if constexpr (std::is_same_v<Entry, ProductType>) {
                if (BearingKinds::FromTypeName(entry.name) != BearingKind::Other
                    && BearingKinds::FromTypeName(other) != BearingKind::Other)
                    continue;
            }
            const int distance = editDistance(folded, other.toCaseFolded(), most);
            if (distance > most)
                continue;
            notices.push_back(std::string(what) + ' ' + quoted(entry.name) + " ("
                              + std::to_string(listed) + " product" + (listed == 1 ? "" : "s")
                              + ") is new, " + (distance == 1 ? "one letter" : "two letters")
                              + " from " + quoted(other) + "; a slip?");
            break;
        }
    }
}

// What differs of brands or types by ID; the names of the new ones.
template <typename Entry>
std::vector<QString> compareEntries(const char* what, const std::vector<Entry>* current,
                                    const std::vector<Entry>& next,
                                    const CatalogueChange::Tell& tell) {
    QHash<QString, int> knownNames;
    QHash<int, const Entry*> byId;
    if (current) {
        for (const Entry& entry : *current) {
            knownNames.insert(entry.name, entry.id);
            byId.insert(entry.id, &entry);
        }
    }
    std::vector<QString> added;
    for (const Entry& entry : next) {
        const Entry* const was = byId.take(entry.id);
        if (!knownNames.contains(entry.name))
            added.push_back(entry.name);
        if (!tell)
            continue;
        const std::string id = std::string(what) + ' ' + std::to_string(entry.id);
        if (!was) {
            tell(id + " added: " + quoted(entry.name));
            continue;
        }
        if (was->name != entry.name)
            tell(id + " renamed: " + quoted(was->name) + " → " + quoted(entry.name));
        if constexpr (std::is_same_v<Entry, ProductType>) {
            if (was->kind != entry.kind)
                tell(id + " changed: " + quoted(entry.name) + ": kind "
                     + BearingKinds::Keyword(was->kind).toStdString() + " → "
                     + BearingKinds::Keyword(entry.kind).toStdString());
        }
    }
    if (tell) {
        std::vector<const Entry*> gone(byId.cbegin(), byId.cend());
        std::sort(gone.begin(), gone.end(),
                  [](const Entry* a, const Entry* b) { return a->id < b->id; });
        for (const Entry* entry : gone)
            tell(std::string(what) + ' ' + std::to_string(entry->id)
                 + " removed: " + quoted(entry->name));
    }
    return added;
}

std::string counted(qsizetype count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string names(const std::vector<QString>& list) {
    std::string text;
    for (const QString& name : list)
        text += (text.empty() ? "" : ", ") + name.toStdString();
    return text;
}

} // namespace

CatalogueChange CatalogueChange::Between(const std::optional<CatalogueContents>& current,
                                         const CatalogueContents& next, const Tell& tell) {
    CatalogueChange change;
    const std::vector<Product> none;
    const std::vector<Product>& was = current ? current->products : none;
    change.products = qsizetype(was.size());
    change.newBrands =
        compareEntries("brand", current ? &current->brands : nullptr, next.brands, tell);
    change.newTypes = compareEntries("type", current ? &current->types : nullptr, next.types, tell);
    tellNearNames("brand", current ? &current->brands : nullptr, next.brands, next.products,
                  &Product::brandId, change.nearNames);
    tellNearNames("type", current ? &current->types : nullptr, next.types, next.products,
                  &Product::typeId, change.nearNames);

    const QHash<int, QString> wasBrands =
        current ? NamesById(current->brands) : QHash<int, QString>();
    const QHash<int, QString> wasTypes =
        current ? NamesById(current->types) : QHash<int, QString>();
    const QHash<int, QString> isBrands = NamesById(next.brands);
    const QHash<int, QString> isTypes = NamesById(next.types);
    const auto named = [](const QString& brand, const Product& p) {
        return brand.toStdString() + ' ' + p.designation.toStdString();
    };
    // Both by ID.
    auto old = was.begin();
    auto now = next.products.begin();
    while (old != was.end() || now != next.products.end()) {
        if (now == next.products.end() || (old != was.end() && old->id < now->id)) {
            ++change.removed;
            if (tell)
                tell("product " + std::to_string(old->id)
                     + " removed: " + named(wasBrands.value(old->brandId), *old));
            ++old;
        } else if (old == was.end() || now->id < old->id) {
            ++change.added;
            if (tell)
                tell("product " + std::to_string(now->id)
                     + " added: " + named(isBrands.value(now->brandId), *now));
            ++now;
        } else {
            const QString wasBrand = wasBrands.value(old->brandId);
            const QString isBrand = isBrands.value(now->brandId);
            const QString wasType = wasTypes.value(old->typeId);
            const QString isType = isTypes.value(now->typeId);
            if (!sameProduct(*old, *now) || wasBrand != isBrand || wasType != isType) {
                ++change.changed;
                if (tell)
                    tell("product " + std::to_string(now->id) + " changed: " + named(isBrand, *now)
                         + ": " + fieldChanges(*old, wasBrand, wasType, *now, isBrand, isType));
            }
            ++old;
            ++now;
        }
    }
    return change;
}

std::string CatalogueChange::Summary() const {
    const qsizetype same = products - removed - changed;
    std::string text = counted(added, "product added", "products added") + ", "
                       + std::to_string(removed) + " removed, " + std::to_string(changed)
                       + " changed, " + std::to_string(same) + " the same";
    if (!newBrands.empty())
        text += "; new " + std::string(newBrands.size() == 1 ? "brand: " : "brands: ")
                + names(newBrands);
    if (!newTypes.empty())
        text +=
            "; new " + std::string(newTypes.size() == 1 ? "type: " : "types: ") + names(newTypes);
    return text;
}
