#pragma once

#include "CatalogueIndex.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The data sheet of a product: a printable HTML page with a cross-section
// drawing by its kind, the same bearing under other brands, and a
// rating-life calculator, needing nothing from outside.
namespace ProductPage {

// `same` lists the product's equivalents under other brands.
QString Html(const ProductRecord& record, const std::vector<ProductRecord>& same);

// `html` in GB2312; a character that GB2312 lacks becomes a numeric character
// reference, so that nothing is lost.
QByteArray EncodeGb2312(const QString& html);

} // namespace ProductPage
