// The index in process: each search criterion alone and together, each
// designation kind, the result order and the row limit.

#include "service/CatalogueIndex.h"

#include "ListedCatalogue.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Protocol::DesignationKind;

namespace {

// Two brands and two types; sizes and designations chosen so that every
// criterion keeps a different set.
CatalogueContents twoBrands() {
    // Products get IDs 1 to 6 in this order. For the full order, product 3 (d 30) goes last. Among
    // the rest, all of bore 25, product 6 comes first with D 47. Product 5 comes after 1, 2 and 4
    // because B is 18. Products 1, 2 and 4 share every size, so "6205-2RS" puts 1 and 2 before
    // "NU205" (4), and brand 1 puts product 1 before product 2.
    return ListedCatalogue({{1, u"Korvin"_s}, {2, u"Nordal"_s}},
                           {{1, u"深沟球轴承"_s, BearingKind::DeepGrooveBall},
                            {2, u"圆柱滚子轴承"_s, BearingKind::CylindricalRoller}},
                           {
                               {1, 1, u"6205-2RS"_s, u"180205"_s, u"KRV-6205-2RS"_s, 25, 52, 15},
                               {2, 1, u"6205-2RS"_s, u"180205"_s, u"NDL 6205 2RS"_s, 25, 52, 15},
                               {1, 1, u"6206"_s, u"206"_s, u"KRV-6206"_s, 30, 62, 16},
                               {2, 2, u"NU205"_s, u"2205"_s, u"NDL-NU205"_s, 25, 52, 15},
                               {1, 2, u"NU2205"_s, u"32505"_s, u"KRV-NU2205"_s, 25, 52, 18},
                               {2, 1, u"6005"_s, u"105"_s, u"NDL-6005"_s, 25, 47, 12},
                           });
}

// Keeps the order the search returns, so the test checks ordering as well as membership. The
// default limit of 1000 is far above six products, so it cuts nothing.
std::vector<int> idsInOrder(const CatalogueIndex& index, const SearchFilter& filter,
                            int limit = 1000) {
    std::vector<int> ids;
    // A search hands back index positions, not products; record() maps each one to its product so
    // the ID can be compared.
    for (const CatalogueIndex::Position position : index.search(filter, limit).positions)
        ids.push_back(index.record(position).product.id);
    return ids;
}

TEST(CatalogueIndex, EachCriterionAloneAndTogetherKeepsItsProductsInResultOrder) {
    // One index serves every case; searching does not change it, since it is const.
    const CatalogueIndex index(twoBrands());
    // Result order: d, D, B, then designation, then brand.
    const struct {
        const char* what;
        SearchFilter filter;
        std::vector<int> ids;
    } cases[] = {
        {"nothing asked", {}, {6, 1, 2, 4, 5, 3}},
        {"a brand", {.brandId = 1}, {1, 5, 3}},
        {"the other brand", {.brandId = 2}, {6, 2, 4}},
        {"a brand with no products", {.brandId = 3}, {}},
        {"a type", {.typeId = 2}, {4, 5}},
        {"brand and type", {.brandId = 1, .typeId = 2}, {5}},
        {"bore", {.d = 25}, {6, 1, 2, 4, 5}},
        {"outside diameter", {.D = 52}, {1, 2, 4, 5}},
        {"width", {.B = 15}, {1, 2, 4}},
        {"all three sizes", {.d = 25, .D = 52, .B = 18}, {5}},
        {"a size no product has", {.d = 24.99}, {}},
        {"the beginning of a designation", {.model = u"6205"_s}, {1, 2}},
        {"ASCII case ignored", {.model = u"nu2"_s}, {4, 5}},
        {"spelled otherwise", {.model = u"6205 2rs"_s}, {1, 2}},
        {"old designation, any kind", {.model = u"1802"_s}, {1, 2}},
        {"old designation as old",
         {.designationKind = DesignationKind::Old, .model = u"1802"_s},
         {1, 2}},
        {"old designation as new",
         {.designationKind = DesignationKind::New, .model = u"1802"_s},
         {}},
        {"brand designation as brand",
         {.designationKind = DesignationKind::Brand, .model = u"KRV"_s},
         {1, 5, 3}},
        {"brand designation as new",
         {.designationKind = DesignationKind::New, .model = u"KRV"_s},
         {}},
        {"designation and brand", {.brandId = 2, .model = u"6205"_s}, {2}},
        {"designation and a size it lacks", {.model = u"6205"_s, .d = 30}, {}},
        {"designation, type and size", {.typeId = 2, .model = u"NU"_s, .d = 25, .B = 15}, {4}},
    };
    // The label goes with every failed case, so one run reports all the cases that differ.
    for (const auto& c : cases)
        EXPECT_EQ(idsInOrder(index, c.filter), c.ids) << c.what;
}

// The limit cuts after the order is applied, so it keeps a prefix of the unlimited result.
TEST(CatalogueIndex, ALimitKeepsTheFirstRowsOfTheOrder) {
    const CatalogueIndex index(twoBrands());
    // Nothing asked gives 6, 1, 2, 4, 5, 3, and a limit of 2 keeps 6 and 1.
    EXPECT_EQ(idsInOrder(index, {}, 2), (std::vector<int>{6, 1}));
    // Bore 25 keeps 6, 1, 2, 4 and 5, and the first three of those remain.
    EXPECT_EQ(idsInOrder(index, {.d = 25}, 3), (std::vector<int>{6, 1, 2}));
    EXPECT_EQ(idsInOrder(index, {.model = u"6"_s}, 1), (std::vector<int>{6}));
    // A limit of zero returns no rows, even though brand 1 has three products.
    EXPECT_EQ(idsInOrder(index, {.brandId = 1}, 0), (std::vector<int>{}));
}

} // namespace
