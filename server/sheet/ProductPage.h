#pragma once

#include "model/CatalogueModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The data sheet of a product: a printable HTML page with a cross-section
// drawing by its kind, the same bearing under other brands, and a
// rating-life calculator, needing nothing from outside.
namespace ProductPage {

// A data sheet as it goes out: its bytes in the charset its content type
// names.
struct EncodedSheet {
    QByteArray contentType;
    QByteArray body;
};

// The sheet of a product, `same` listing its equivalents under other brands,
// in GB2312; a character that GB2312 lacks becomes a numeric character
// reference, so that nothing is lost. Where the system has no GB2312
// encoder, in UTF-8, and the sheet says so.
EncodedSheet Sheet(const ProductRecord& record, const std::vector<ProductRecord>& same);

} // namespace ProductPage
