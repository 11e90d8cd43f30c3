#include "CatalogueContents.h"

CatalogueContents CatalogueContents::Sample(int generated) {
    CatalogueContents contents;
    contents.brands = SampleCatalogue::Brands();
    contents.types = SampleCatalogue::Types();
    const auto add = [&contents](const Product& product) { contents.products.push_back(product); };
    if (generated > 0)
        SampleCatalogue::ForEachGeneratedProduct(generated, add);
    else
        SampleCatalogue::ForEachProduct(add);
    return contents;
}
