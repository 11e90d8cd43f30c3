#pragma once

#include "app/Application.h"
#include "app/Catalogue.h"
#include "app/CodeList.h"
#include "net/ServiceAddress.h"
#include "net/T_httpgetthread.h"
#include "splash/F_splash.h"
#include "startup/Startup.h"

#include <QTest>

// The catalogue store as a successful start-up leaves it, filled from the
// service page in use, a recorded service's for page tests.
struct LoadedCatalogue {
    CatalogueStore store;
    CodeList brands;
    CodeList types;
    CodeList designationKinds;

    LoadedCatalogue() {
        AddDesignationKinds(store, designationKinds);
        store.Add(QStringLiteral("Brands=") + HttpGet(BrandsAddress(), {}));
        store.Add(QStringLiteral("Types=") + HttpGet(TypesAddress(), {}));
        store.Add(QStringLiteral("SearchParam=") + HttpGet(SearchParamAddress(), {}));
        AttachCodeLists(store, brands, types);
    }
};

inline bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
    return QTest::qWaitFor(condition, ms);
}
