#pragma once

#include "CatalogueIndex.h"

#include <QByteArray>
#include <QString>

// The data sheet of a product: a printable HTML page with a cross-section
// drawing, needing nothing from outside.
namespace ProductPage {

QString Html(const ProductRecord& record);

// `html` in GB2312; a character that GB2312 lacks becomes a numeric character
// reference, so that nothing is lost.
QByteArray EncodeGb2312(const QString& html);

} // namespace ProductPage
