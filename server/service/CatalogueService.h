#pragma once

#include "CatalogueIndex.h"
#include "SearchResultWriter.h"

#include <QByteArray>

#include <optional>
#include <string_view>

// How every catalogue is served.
struct ServiceOptions {
    int maxRows = 0; // caps a result; 0 means no cap
    DesignationRule designations;
};

struct ServiceResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// The catalogue service page: answers GET /Parvik.html?T=... with the brand
// and type code lists, the search template, search results as a grid stream
// and product data sheets, and a POST of T=FindList, a list of designations,
// with what each line finds. Knows nothing of HTTP beyond the request target
// and a posted body.
// Serves one catalogue for its whole life; a changed catalogue is served by
// a new service (see ServedCatalogue).
class CatalogueService {
public:
    static constexpr std::size_t MaxTargetLength = 2048;

    CatalogueService(CatalogueContents contents, const ServiceOptions& options);

    qint64 productCount() const { return index_.productCount(); }

    // The answer to a GET of `target`, the path and query as sent, or to a
    // POST of `posted` to it. Safe to call from several threads at once.
    ServiceResponse Handle(std::string_view target,
                           std::optional<std::string_view> posted = std::nullopt) const;

private:
    ServiceResponse findList(std::optional<std::string_view> posted) const;

    const CatalogueIndex index_;
    const SearchResultWriter writer_;
    const int maxRows_;
    // The answers that never change while the catalogue is served.
    const ServiceResponse brands_;
    const ServiceResponse types_;
    const ServiceResponse searchTemplate_;
};
