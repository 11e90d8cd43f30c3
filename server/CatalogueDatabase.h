#pragma once

#include "SampleCatalogue.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// What a search asks for. An absent brand or type, a dimension of 0 and an
// empty model text each mean "any".
struct SearchFilter {
    enum class ModelField { Any = 1, Designation = 2, OldDesignation = 3, BrandDesignation = 4 };

    std::optional<int> brandId;
    std::optional<int> typeId;
    ModelField modelField = ModelField::Any;
    QString modelPrefix; // matched case-insensitively at the start of the field
    double d = 0;
    double D = 0;
    double B = 0;
};

// A product with the names of its brand and type.
struct ProductRecord {
    Product product;
    QString brandName;
    QString typeName;
};

// One thread's connection to the catalogue, with its prepared statements.
class CatalogueConnection {
public:
    enum class Designation { New, Old, Brand };

    explicit CatalogueConnection(sqlite3* db);
    ~CatalogueConnection();
    CatalogueConnection(const CatalogueConnection&) = delete;
    CatalogueConnection& operator=(const CatalogueConnection&) = delete;

    std::vector<Brand> brands();
    std::vector<ProductType> types();
    // Every product, by ID.
    void forEachProduct(const std::function<void(const Product&)>& take);
    // The product IDs in the case-insensitive order of a designation.
    std::vector<qint64> idsByDesignation(Designation column);
    qint64 productCount();

private:
    class Statement;
    Statement& statement(const std::string& sql);

    sqlite3* db_;
    std::vector<std::pair<std::string, std::unique_ptr<Statement>>> statements_;
};

// The catalogue in SQLite. Each thread that asks gets a read-only connection
// of its own, so that requests never wait for each other.
class CatalogueDatabase {
public:
    // The sample, or `generated` synthetic products when it is above 0, in memory.
    static std::unique_ptr<CatalogueDatabase> InMemory(int generated = 0);
    // A catalogue file; a missing or empty one is first filled with the sample
    // or with `generated` synthetic products. Throws std::runtime_error.
    static std::unique_ptr<CatalogueDatabase> FromFile(const std::string& path, int generated = 0);

    ~CatalogueDatabase();

    // The calling thread's connection; throws std::runtime_error.
    CatalogueConnection& connection();

private:
    struct Image;
    CatalogueDatabase() = default;
    sqlite3* open() const;

    const std::uint64_t serial_ = nextSerial();
    std::string path_;             // a file, or empty for the in-memory image
    std::shared_ptr<Image> image_; // the serialised in-memory catalogue
    std::mutex mutex_;
    std::vector<std::unique_ptr<CatalogueConnection>> connections_;

    static std::uint64_t nextSerial();
};
