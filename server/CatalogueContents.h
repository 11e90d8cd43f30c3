#pragma once

#include "SampleCatalogue.h"

#include <array>
#include <vector>

// A whole catalogue as a store holds it: what a served catalogue is built
// from and what an import writes.
struct CatalogueContents {
    enum class Designation { New, Old, Brand };

    std::vector<Brand> brands;      // by ID
    std::vector<ProductType> types; // by ID
    std::vector<Product> products;  // by ID
    // The product IDs in the order of each designation, ASCII case ignored,
    // where the store keeps that order at hand; empty otherwise.
    std::array<std::vector<qint64>, 3> designationOrders;

    // The sample, or `generated` synthetic products when it is above 0.
    static CatalogueContents Sample(int generated = 0);
};
