#pragma once

#include "model/CatalogueContents.h"

#include <functional>
#include <vector>

// The sample catalogue: boundary dimensions of the standard series (ISO 15,
// ISO 355, ISO 104) under brands of our own. Load ratings by ISO 281 and ISO
// 76, speeds and masses are sample values worked out from the dimensions.
namespace SampleCatalogue {

std::vector<Brand> Brands();
std::vector<ProductType> Types();
// Every designation of the standard series, once (brand 0, no ID).
std::vector<Product> Sizes();
// The sample: each brand carries a fixed share of the sizes.
void ForEachProduct(const std::function<void(const Product&)>& add);
// A synthetic catalogue of `count` products for load tests; the same count
// always gives the same catalogue.
void ForEachGeneratedProduct(int count, const std::function<void(const Product&)>& add);
// The sample as a whole catalogue, or `generated` synthetic products when it
// is above 0.
CatalogueContents Contents(int generated = 0);

} // namespace SampleCatalogue
