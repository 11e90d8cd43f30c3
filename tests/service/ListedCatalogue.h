/*
 * Builds in-memory catalogue contents for tests from short product listings. ListedProduct carries
 * the fields a test names and gives defaults to the rest. ListedCatalogue copies each listing into
 * a Product, numbering IDs from 1 in the order given, and passes the brands and types through as
 * they are.
 */
#pragma once

#include "model/CatalogueContents.h"

#include <vector>

// A product as a test lists it.
struct ListedProduct {
    int brand;
    int type;
    QString designation;
    // With no old or brand designation, a product is found only by its designation.
    QString old = {};
    QString own = {};
    // Every product left at these sizes matches a search for d 25, D 52 or B 15.
    double d = 25;
    double D = 52;
    double B = 15;
};

// A catalogue of `products`, with IDs from 1 in the order given.
inline CatalogueContents ListedCatalogue(std::vector<Brand> brands, std::vector<ProductType> types,
                                         const std::vector<ListedProduct>& products) {
    CatalogueContents contents;
    contents.brands = std::move(brands);
    contents.types = std::move(types);
    // Starts at 0 and is pre-incremented, so the first product listed gets ID 1.
    qint64 id = 0;
    for (const ListedProduct& listed : products) {
        Product product;
        product.id = ++id;
        product.brandId = listed.brand;
        product.typeId = listed.type;
        product.designation = listed.designation;
        product.oldDesignation = listed.old;
        product.brandDesignation = listed.own;
        product.d = listed.d;
        product.D = listed.D;
        product.B = listed.B;
        contents.products.push_back(product);
    }
    return contents;
}
