#pragma once

#include <QByteArray>

#include <string_view>

class CatalogueDatabase;

struct ServiceResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// The catalogue service page: answers GET /Parvik.html?T=... with the brand
// and type code lists, the search template, search results as a grid stream
// and product data sheets. Knows nothing of HTTP beyond the request target.
class CatalogueService {
public:
    static constexpr std::string_view PagePath = "/Parvik.html";
    static constexpr std::size_t MaxTargetLength = 2048;

    // `maxRows` caps a result; 0 means no cap.
    CatalogueService(CatalogueDatabase& database, int maxRows);

    // The answer to a GET of `target`, the path and query as sent. Safe to
    // call from several threads at once.
    ServiceResponse Handle(std::string_view target) const;

private:
    CatalogueDatabase& database_;
    int maxRows_;
};
