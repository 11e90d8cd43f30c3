#pragma once

#include "DesignationIndex.h"
#include "DesignationRule.h"
#include "model/CatalogueContents.h"
#include "protocol/Service.h"

#include <QHash>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// What a search asks for. An absent brand or type, a dimension of 0 and an
// empty model text each mean "any".
struct SearchFilter {
    std::optional<int> brandId = {};
    std::optional<int> typeId = {};
    Protocol::DesignationKind designationKind = Protocol::DesignationKind::Any;
    // The designation typed: a product's field matches when it reads as the
    // typed text by the designation rule, or the typed text begins it, by
    // the rule or exactly as listed (ASCII case ignored).
    QString model = {};
    double d = 0;
    double D = 0;
    double B = 0;
};

// The catalogue held ready for searching while it is served. Every product
// stands in the order of a search result (size, then designation without
// regard to ASCII case, then brand), and each criterion has the positions of
// its products, so that a search walks only the products of its most
// selective criterion and costs by the rows it returns, not by the
// catalogue's size. Never changed once built, so any number of threads may
// search at once.
class CatalogueIndex {
public:
    explicit CatalogueIndex(CatalogueContents contents, DesignationRule rule = DesignationRule());

    // A product's place in result order, from 0.
    using Position = quint32;
    using Positions = std::vector<Position>;
    using Grade = Protocol::MatchGrade;

    // The products found, and for a designation how each answers it.
    struct Found {
        Positions positions;
        bool graded = false;       // a designation was asked for
        std::vector<Grade> grades; // when graded, one a position
        // The variant suffixes that the products of grade Base lack.
        QStringList unlisted;
    };

    const std::vector<Brand>& brands() const { return brands_; }
    const std::vector<ProductType>& types() const { return types_; }
    // At most `limit` products: for a designation by grade, the best first,
    // and within a grade, as without one, by size, then designation and
    // brand.
    Found search(const SearchFilter& filter, int limit) const;
    // The products a list's line finds: those whose designation, old or
    // brand designation reads as `designation` by the designation rule, by
    // grade, else those that do without its variant suffixes (grade Base),
    // else those that a search for it in any designation finds; at most
    // `limit`, found without gathering more. Where more begin with it, those
    // listed are the first of each designation field's order, not of the
    // result's.
    Found lineMatches(QStringView designation, int limit) const;
    std::optional<ProductRecord> product(qint64 id) const;
    // The same bearing under the catalogue's other brands: the products of
    // the same type and designation, read by the designation rule, but
    // another brand, in result order.
    std::vector<ProductRecord> equivalents(const Product& product) const;
    ProductRecord record(Position position) const;
    qint64 productCount() const { return qint64(products_.size()); }

private:
    // A size and the position of a product of that size; sorted, so the
    // products of one size stand together in result order.
    using SizeIndex = std::vector<std::pair<double, Position>>;

    // The products a typed designation finds, a list a grade, each in
    // result order; a product stands in one, its best.
    struct Designated {
        Positions byGrade[Protocol::MatchGradeCount];
        bool empty() const;
    };

    // Whether `product` meets the filter's brand, type and sizes.
    bool matches(const Product& product, const SearchFilter& filter) const;
    // The products whose designation field of `kind` reads as `keys`; at
    // most `limit` of each field and key, the first in result order.
    Designated readAs(Protocol::DesignationKind kind, const DesignationRule::Keys& keys,
                      std::size_t limit = DesignationIndex::All) const;
    // Adds the products whose designation field of `kind` the typed
    // `model`, which reads as `keys`, begins, but for those found already;
    // at most `limit` of each lookup.
    void addBegun(Protocol::DesignationKind kind, QStringView model,
                  const DesignationRule::Keys& keys, Designated& designated,
                  std::size_t limit = DesignationIndex::All) const;
    // The positions whose field starts with `prefix`, ASCII case ignored,
    // appended in the field's order; at most `limit`.
    void withPrefix(const Positions& byField, QString Product::*field, QStringView prefix,
                    Positions& positions, std::size_t limit) const;

    std::vector<Brand> brands_;
    std::vector<ProductType> types_;
    QHash<int, QString> brandNames_;
    QHash<int, QString> typeNames_;
    QHash<int, BearingKind> typeKinds_;
    std::vector<Product> products_;
    std::vector<std::pair<qint64, Position>> byId_; // sorted
    std::unordered_map<int, Positions> byBrand_;
    std::unordered_map<int, Positions> byType_;
    SizeIndex byBore_;
    SizeIndex byOutside_;
    SizeIndex byWidth_;
    // Positions in the case-insensitive order of each designation.
    Positions byDesignation_;
    Positions byOldDesignation_;
    Positions byBrandDesignation_;
    // Each designation read by the rule.
    DesignationRule rule_;
    DesignationIndex designationKeys_;
    DesignationIndex oldDesignationKeys_;
    DesignationIndex brandDesignationKeys_;
};
