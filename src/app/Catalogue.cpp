#include "Catalogue.h"

#include <stdexcept>

Catalogue Catalogue::Of(const CatalogueStore& store) {
    const auto list = [&store](QStringView name) {
        const CodeList* attached = store.CodeListOf(name);
        if (!attached)
            throw std::out_of_range("no code list for " + name.toString().toStdString());
        return *attached;
    };
    return {list(CatalogueLine::Brands), list(CatalogueLine::Types), list(CatalogueLine::ModelType),
            store.Values(CatalogueLine::SearchParam)};
}
