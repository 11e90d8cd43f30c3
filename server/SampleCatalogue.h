#pragma once

#include "BearingKind.h"

#include <QString>

#include <functional>
#include <vector>

// A bearing as the catalogue lists it.
struct Product {
    int id = 0;
    int brandId = 0;
    int typeId = 0;
    QString designation;      // GB/T 272, e.g. "6205-2RS"
    QString oldDesignation;   // the old Chinese designation, e.g. "180205"; may be empty
    QString brandDesignation; // the brand's own, e.g. "KRV-6205-2RS"
    double d = 0;             // bore, mm
    double D = 0;             // outside diameter, mm
    double B = 0;             // width, mm (total width T for tapered roller bearings)
    double dynamicLoad = 0;   // basic dynamic load rating C, kN
    double staticLoad = 0;    // basic static load rating C0, kN
    int limitingSpeed = 0;    // r/min
    double mass = 0;          // kg
};

struct Brand {
    int id;
    QString name;
};

struct ProductType {
    int id;
    QString name;
    BearingKind kind = BearingKind::Other;
};

// The sample catalogue: boundary dimensions of the standard series (ISO 15,
// ISO 355, ISO 104) under brands of our own. Load ratings, speeds and masses
// are sample values worked out from the dimensions.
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

} // namespace SampleCatalogue
