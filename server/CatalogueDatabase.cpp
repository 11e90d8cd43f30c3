#include "CatalogueDatabase.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <unordered_map>

namespace {

const char* const Schema = R"sql(
CREATE TABLE brand(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE product_type(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE product(
    id INTEGER PRIMARY KEY,
    brand_id INTEGER NOT NULL REFERENCES brand(id),
    type_id INTEGER NOT NULL REFERENCES product_type(id),
    designation TEXT NOT NULL COLLATE NOCASE,
    old_designation TEXT NOT NULL COLLATE NOCASE,
    brand_designation TEXT NOT NULL COLLATE NOCASE,
    d REAL NOT NULL,
    outer_d REAL NOT NULL,
    width REAL NOT NULL,
    dynamic_load REAL NOT NULL,
    static_load REAL NOT NULL,
    limiting_speed INTEGER NOT NULL,
    mass REAL NOT NULL
);
)sql";

const char* const Indexes = R"sql(
CREATE INDEX product_size ON product(d, outer_d, width);
CREATE INDEX product_outer ON product(outer_d);
CREATE INDEX product_width ON product(width);
CREATE INDEX product_designation ON product(designation);
CREATE INDEX product_old_designation ON product(old_designation);
CREATE INDEX product_brand_designation ON product(brand_designation);
ANALYZE;
)sql";

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, "catalogue");
}

QString textColumn(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

std::atomic<std::uint64_t> serials{0};

} // namespace

class CatalogueConnection::Statement {
public:
    Statement(sqlite3* db, const std::string& sql)
        : db_(db) {
        if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement_, nullptr)
            != SQLITE_OK)
            fail(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& reset() {
        sqlite3_reset(statement_);
        return *this;
    }
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            fail(db_, "query");
        return false;
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

CatalogueConnection::CatalogueConnection(sqlite3* db)
    : db_(db) {}

CatalogueConnection::~CatalogueConnection() {
    statements_.clear();
    sqlite3_close(db_);
}

CatalogueConnection::Statement& CatalogueConnection::statement(const std::string& sql) {
    for (auto& [text, prepared] : statements_) {
        if (text == sql)
            return prepared->reset();
    }
    statements_.emplace_back(sql, std::make_unique<Statement>(db_, sql));
    return statements_.back().second->reset();
}

std::vector<Brand> CatalogueConnection::brands() {
    Statement& query = statement("SELECT id, name FROM brand ORDER BY id");
    std::vector<Brand> list;
    while (query.step())
        list.push_back({sqlite3_column_int(query.get(), 0), textColumn(query.get(), 1)});
    return list;
}

std::vector<ProductType> CatalogueConnection::types() {
    Statement& query = statement("SELECT id, name FROM product_type ORDER BY id");
    std::vector<ProductType> list;
    while (query.step())
        list.push_back({sqlite3_column_int(query.get(), 0), textColumn(query.get(), 1)});
    return list;
}

void CatalogueConnection::forEachProduct(const std::function<void(const Product&)>& take) {
    Statement& query = statement(
        "SELECT id, brand_id, type_id, designation, old_designation, brand_designation, d, "
        "outer_d, width, dynamic_load, static_load, limiting_speed, mass FROM product "
        "ORDER BY id");
    while (query.step()) {
        sqlite3_stmt* const row = query.get();
        Product p;
        p.id = sqlite3_column_int(row, 0);
        p.brandId = sqlite3_column_int(row, 1);
        p.typeId = sqlite3_column_int(row, 2);
        p.designation = textColumn(row, 3);
        p.oldDesignation = textColumn(row, 4);
        p.brandDesignation = textColumn(row, 5);
        p.d = sqlite3_column_double(row, 6);
        p.D = sqlite3_column_double(row, 7);
        p.B = sqlite3_column_double(row, 8);
        p.dynamicLoad = sqlite3_column_double(row, 9);
        p.staticLoad = sqlite3_column_double(row, 10);
        p.limitingSpeed = sqlite3_column_int(row, 11);
        p.mass = sqlite3_column_double(row, 12);
        take(p);
    }
}

std::vector<qint64> CatalogueConnection::idsByDesignation(Designation column) {
    // Each column's NOCASE index gives its order without sorting.
    const char* const sql[] = {"SELECT id FROM product ORDER BY designation",
                               "SELECT id FROM product ORDER BY old_designation",
                               "SELECT id FROM product ORDER BY brand_designation"};
    Statement& query = statement(sql[int(column)]);
    std::vector<qint64> ids;
    while (query.step())
        ids.push_back(sqlite3_column_int64(query.get(), 0));
    return ids;
}

qint64 CatalogueConnection::productCount() {
    Statement& query = statement("SELECT count(*) FROM product");
    query.step();
    return sqlite3_column_int64(query.get(), 0);
}

// The serialised in-memory catalogue, shared read-only by every connection.
struct CatalogueDatabase::Image {
    unsigned char* data = nullptr;
    sqlite3_int64 size = 0;
    ~Image() { sqlite3_free(data); }
};

namespace {

void fill(sqlite3* db, int generated) {
    execute(db, Schema);
    execute(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    const auto prepare = [db, &insert](const char* sql) {
        sqlite3_finalize(insert);
        if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK)
            fail(db, "prepare");
    };
    const auto bindText = [&insert](int column, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(insert, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    const auto run = [db, &insert] {
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail(db, "insert");
        sqlite3_reset(insert);
    };

    prepare("INSERT INTO brand(id, name) VALUES(?, ?)");
    for (const Brand& brand : SampleCatalogue::Brands()) {
        sqlite3_bind_int(insert, 1, brand.id);
        bindText(2, brand.name);
        run();
    }
    prepare("INSERT INTO product_type(id, name) VALUES(?, ?)");
    for (const ProductType& type : SampleCatalogue::Types()) {
        sqlite3_bind_int(insert, 1, type.id);
        bindText(2, type.name);
        run();
    }
    prepare("INSERT INTO product VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto add = [&](const Product& p) {
        sqlite3_bind_int(insert, 1, p.id);
        sqlite3_bind_int(insert, 2, p.brandId);
        sqlite3_bind_int(insert, 3, p.typeId);
        bindText(4, p.designation);
        bindText(5, p.oldDesignation);
        bindText(6, p.brandDesignation);
        sqlite3_bind_double(insert, 7, p.d);
        sqlite3_bind_double(insert, 8, p.D);
        sqlite3_bind_double(insert, 9, p.B);
        sqlite3_bind_double(insert, 10, p.dynamicLoad);
        sqlite3_bind_double(insert, 11, p.staticLoad);
        sqlite3_bind_int(insert, 12, p.limitingSpeed);
        sqlite3_bind_double(insert, 13, p.mass);
        run();
    };
    if (generated > 0)
        SampleCatalogue::ForEachGeneratedProduct(generated, add);
    else
        SampleCatalogue::ForEachProduct(add);
    sqlite3_finalize(insert);
    execute(db, Indexes);
    execute(db, "COMMIT");
}

} // namespace

std::uint64_t CatalogueDatabase::nextSerial() {
    return ++serials;
}

std::unique_ptr<CatalogueDatabase> CatalogueDatabase::InMemory(int generated) {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        fail(db, "open");
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
    fill(db, generated);

    std::unique_ptr<CatalogueDatabase> database(new CatalogueDatabase);
    database->image_ = std::make_shared<Image>();
    database->image_->data = sqlite3_serialize(db, "main", &database->image_->size, 0);
    if (!database->image_->data)
        fail(db, "serialise");
    return database;
}

std::unique_ptr<CatalogueDatabase> CatalogueDatabase::FromFile(const std::string& path,
                                                               int generated) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
        fail(db, "open " + path);
    }
    {
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &count, nullptr);
        const bool empty =
            count && sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) == 0;
        sqlite3_finalize(count);
        if (empty)
            fill(db, generated);
    }
    std::unique_ptr<CatalogueDatabase> database(new CatalogueDatabase);
    database->path_ = path;
    // Fails here rather than on the first request when the file is no catalogue.
    database->connection().productCount();
    return database;
}

CatalogueDatabase::~CatalogueDatabase() = default;

sqlite3* CatalogueDatabase::open() const {
    sqlite3* db = nullptr;
    if (!path_.empty()) {
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path_);
        }
        return db;
    }
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK
        || sqlite3_deserialize(db, "main", image_->data, image_->size, image_->size,
                               SQLITE_DESERIALIZE_READONLY)
               != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the in-memory catalogue");
    }
    return db;
}

CatalogueConnection& CatalogueDatabase::connection() {
    // Keyed by serial rather than address: a later catalogue at the same
    // address never finds an earlier one's connection.
    thread_local std::unordered_map<std::uint64_t, CatalogueConnection*> mine;
    if (const auto found = mine.find(serial_); found != mine.end())
        return *found->second;
    auto connection = std::make_unique<CatalogueConnection>(open());
    CatalogueConnection* const raw = connection.get();
    {
        const std::lock_guard lock(mutex_);
        connections_.push_back(std::move(connection));
    }
    mine.emplace(serial_, raw);
    return *raw;
}
