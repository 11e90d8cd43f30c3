#pragma once

#include "Application.h"
#include "Catalogue.h"
#include "CodeList.h"
#include "F_splash.h"
#include "ServiceAddress.h"
#include "Startup.h"
#include "T_httpgetthread.h"

#include <QTest>

// The catalogue store as a successful start-up leaves it, filled from the
// service page in use.
struct LoadedCatalogue {
    CatalogueStore store;
    CodeList brands;
    CodeList types;
    CodeList modelTypes;

    LoadedCatalogue() {
        AddModelTypes(store, modelTypes);
        store.Add(QStringLiteral("Brands=") + HttpGet(BrandsAddress(), {}));
        store.Add(QStringLiteral("Types=") + HttpGet(TypesAddress(), {}));
        store.Add(QStringLiteral("SearchParam=") + HttpGet(SearchParamAddress(), {}));
        AttachCodeLists(store, brands, types);
    }
};

inline bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
    return QTest::qWaitFor(condition, ms);
}
