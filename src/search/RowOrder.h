#pragma once

#include "protocol/GridTable.h"

#include <QStringView>
#include <Qt>

#include <vector>

// The order in which a result's rows are shown when sorted by one column.
namespace RowOrder {

// Compares texts as people read designations: a run of digits by its value,
// anything else character by character without regard to ASCII case, so
// that 6205 < 6210 < 62205 and N205 < NU205. Texts that differ only in case
// or leading zeros are still ordered, so that the order is total.
int NaturalCompare(QStringView a, QStringView b);

// The rows below the fixed row, in their table numbers, sorted by `column`:
// by value when the column holds numbers and every other text in it holds no
// digit at all (a placeholder such as "-", which sorts as an empty cell),
// otherwise in natural order (names of brands and types among them); an
// empty cell comes before any text. Rows with equal texts
// keep their order. Rows without text in `productColumn` (notes such as "no
// match") are not products: they follow the sorted rows in their order.
std::vector<int> Sorted(const GridTable& table, int column, Qt::SortOrder order, int productColumn);

} // namespace RowOrder
