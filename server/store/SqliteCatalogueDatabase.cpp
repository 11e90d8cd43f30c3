#include "SqliteCatalogueDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

// The tables as earlier servers made them, so that their files serve on.
const char* const Schema = R"sql(
CREATE TABLE brand(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE product_type(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    kind TEXT NOT NULL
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

// Built after the rows go in, which is faster than keeping them up to date.
const char* const Indexes = R"sql(
CREATE INDEX product_size ON product(d, outer_d, width);
CREATE INDEX product_outer ON product(outer_d);
CREATE INDEX product_width ON product(width);
CREATE INDEX product_designation ON product(designation);
CREATE INDEX product_old_designation ON product(old_designation);
CREATE INDEX product_brand_designation ON product(brand_designation);
ANALYZE;
)sql";

// The highest IDs given, one row; files made before it get it on their next
// write.
const char* const HighestIds = R"sql(
CREATE TABLE IF NOT EXISTS highest_id(
    brand INTEGER NOT NULL,
    product_type INTEGER NOT NULL,
    product INTEGER NOT NULL
);
DELETE FROM highest_id;
)sql";

const char* const ClearedCatalogue = R"sql(
DROP INDEX IF EXISTS product_size;
DROP INDEX IF EXISTS product_outer;
DROP INDEX IF EXISTS product_width;
DROP INDEX IF EXISTS product_designation;
DROP INDEX IF EXISTS product_old_designation;
DROP INDEX IF EXISTS product_brand_designation;
DELETE FROM product;
DELETE FROM brand;
DELETE FROM product_type;
)sql";

// Types' kinds, which files made before them lack; such a file gets them on
// its next write, and until then its types are of the kinds their names say.
const char* const TypeKinds =
    "SELECT count(*) FROM pragma_table_info('product_type') WHERE name = 'kind'";
const char* const AddedTypeKinds =
    "ALTER TABLE product_type ADD COLUMN kind TEXT NOT NULL DEFAULT ''";

// How long a reader or writer waits for the other's lock.
constexpr int LockWaitMs = 60'000;

class Database {
public:
    // `name` is the file's path, or a URI naming it and how it is opened.
    Database(const std::string& path, const std::string& name, int flags)
        : path_(path) {
        if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::unique_ptr<sqlite3, int (*)(sqlite3*)> opened(db_, sqlite3_close);
            fail("cannot open");
        }
        sqlite3_busy_timeout(db_, LockWaitMs);
        sqlite3_extended_result_codes(db_, 1);
    }
    Database(const std::string& path, int flags)
        : Database(path, path, flags) {}
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file, what failed, and why, as SQLite and the system tell it:
    // "/srv/cat.sqlite: cannot open: unable to open database file (No such
    // file or directory)".
    [[noreturn]] void fail(const std::string& what = {}) const {
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        if (const int error = db_ ? sqlite3_system_errno(db_) : 0; error != 0)
            why += " (" + std::generic_category().message(error) + ")";
        if (db_ && sqlite3_errcode(db_) == SQLITE_NOTADB)
            why = "not a catalogue store: " + why;
        throw std::runtime_error(path_ + ": " + (what.empty() ? "" : what + ": ") + why);
    }

    void execute(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    bool holds(const char* table) {
        return counts("SELECT count(*) FROM sqlite_schema WHERE name = ?", table);
    }
    // Whether the count that `sql` asks for, with `text` for its one
    // parameter if it has one, is above 0.
    bool counts(const char* sql, const char* text = nullptr) {
        Statement query(*this, sql);
        if (text)
            sqlite3_bind_text(query.get(), 1, text, -1, SQLITE_STATIC);
        return query.step() && sqlite3_column_int(query.get(), 0) > 0;
    }

    class Statement {
    public:
        Statement(Database& database, const char* sql)
            : database_(database) {
            if (sqlite3_prepare_v2(database.db_, sql, -1, &statement_, nullptr) != SQLITE_OK)
                database.fail();
        }
        ~Statement() { sqlite3_finalize(statement_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        bool step() {
            const int result = sqlite3_step(statement_);
            if (result == SQLITE_ROW)
                return true;
            if (result != SQLITE_DONE)
                database_.fail();
            return false;
        }
        // Runs a statement that returns no rows, ready to run again.
        void run() {
            step();
            sqlite3_reset(statement_);
        }
        sqlite3_stmt* get() const { return statement_; }
        QString text(int column) const {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
            return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
        }
        void bind(int column, const QString& text) {
            const QByteArray utf8 = text.toUtf8();
            sqlite3_bind_text(statement_, column, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
        }

    private:
        Database& database_;
        sqlite3_stmt* statement_ = nullptr;
    };

    sqlite3* get() const { return db_; }

private:
    const std::string path_;
    sqlite3* db_ = nullptr;
};

// Rolled back unless committed.
class Transaction {
public:
    Transaction(Database& database, const char* begin)
        : database_(database) {
        database_.execute(begin);
    }
    ~Transaction() {
        // Fails only when SQLite has ended the transaction itself.
        if (!done_)
            sqlite3_exec(database_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        database_.execute("COMMIT");
        done_ = true;
    }

private:
    Database& database_;
    bool done_ = false;
};

template <typename Entry>
std::vector<Entry> codes(Database& database, const char* sql) {
    Database::Statement query(database, sql);
    std::vector<Entry> list;
    while (query.step())
        list.push_back({sqlite3_column_int(query.get(), 0), query.text(1)});
    return list;
}

std::vector<ProductType> types(Database& database) {
    const bool kinds = database.counts(TypeKinds);
    Database::Statement query(database, kinds
                                            ? "SELECT id, name, kind FROM product_type ORDER BY id"
                                            : "SELECT id, name FROM product_type ORDER BY id");
    std::vector<ProductType> list;
    while (query.step()) {
        const QString name = query.text(1);
        list.push_back({sqlite3_column_int(query.get(), 0), name,
                        BearingKinds::OfStoredType(kinds ? query.text(2) : QString(), name)});
    }
    return list;
}

CatalogueContents read(Database& database, bool withOrders) {
    CatalogueContents contents;
    contents.brands = codes<Brand>(database, "SELECT id, name FROM brand ORDER BY id");
    contents.types = types(database);
    Database::Statement query(
        database,
        "SELECT id, brand_id, type_id, designation, old_designation, brand_designation, d, "
        "outer_d, width, dynamic_load, static_load, limiting_speed, mass FROM product "
        "ORDER BY id");
    while (query.step()) {
        sqlite3_stmt* const row = query.get();
        Product& p = contents.products.emplace_back();
        p.id = sqlite3_column_int(row, 0);
        p.brandId = sqlite3_column_int(row, 1);
        p.typeId = sqlite3_column_int(row, 2);
        p.designation = query.text(3);
        p.oldDesignation = query.text(4);
        p.brandDesignation = query.text(5);
        p.d = sqlite3_column_double(row, 6);
        p.D = sqlite3_column_double(row, 7);
        p.B = sqlite3_column_double(row, 8);
        p.dynamicLoad = sqlite3_column_double(row, 9);
        p.staticLoad = sqlite3_column_double(row, 10);
        p.limitingSpeed = sqlite3_column_int(row, 11);
        p.mass = sqlite3_column_double(row, 12);
    }
    if (database.holds("highest_id")) {
        Database::Statement highest(database,
                                    "SELECT brand, product_type, product FROM highest_id");
        if (highest.step())
            contents.highestIds = {sqlite3_column_int(highest.get(), 0),
                                   sqlite3_column_int(highest.get(), 1),
                                   sqlite3_column_int(highest.get(), 2)};
    }
    if (!withOrders)
        return contents;
    // Each designation's NOCASE index gives its order without sorting.
    const char* const orders[] = {"SELECT id FROM product ORDER BY designation",
                                  "SELECT id FROM product ORDER BY old_designation",
                                  "SELECT id FROM product ORDER BY brand_designation"};
    for (std::size_t column = 0; column < std::size(orders); ++column) {
        Database::Statement order(database, orders[column]);
        while (order.step())
            contents.designationOrders[column].push_back(sqlite3_column_int64(order.get(), 0));
    }
    return contents;
}

void insertContents(Database& database, const CatalogueContents& contents,
                    const CatalogueContents::Ids& highest) {
    database.execute(HighestIds);
    Database::Statement ids(database, "INSERT INTO highest_id VALUES(?, ?, ?)");
    sqlite3_bind_int(ids.get(), 1, highest.brand);
    sqlite3_bind_int(ids.get(), 2, highest.type);
    sqlite3_bind_int(ids.get(), 3, highest.product);
    ids.run();
    Database::Statement brand(database, "INSERT INTO brand(id, name) VALUES(?, ?)");
    for (const Brand& entry : contents.brands) {
        sqlite3_bind_int(brand.get(), 1, entry.id);
        brand.bind(2, entry.name);
        brand.run();
    }
    Database::Statement type(database, "INSERT INTO product_type(id, name, kind) VALUES(?, ?, ?)");
    for (const ProductType& entry : contents.types) {
        sqlite3_bind_int(type.get(), 1, entry.id);
        type.bind(2, entry.name);
        type.bind(3, BearingKinds::Keyword(entry.kind));
        type.run();
    }
    Database::Statement product(
        database, "INSERT INTO product VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* const row = product.get();
    for (const Product& p : contents.products) {
        sqlite3_bind_int(row, 1, p.id);
        sqlite3_bind_int(row, 2, p.brandId);
        sqlite3_bind_int(row, 3, p.typeId);
        product.bind(4, p.designation);
        product.bind(5, p.oldDesignation);
        product.bind(6, p.brandDesignation);
        sqlite3_bind_double(row, 7, p.d);
        sqlite3_bind_double(row, 8, p.D);
        sqlite3_bind_double(row, 9, p.B);
        sqlite3_bind_double(row, 10, p.dynamicLoad);
        sqlite3_bind_double(row, 11, p.staticLoad);
        sqlite3_bind_int(row, 12, p.limitingSpeed);
        sqlite3_bind_double(row, 13, p.mass);
        product.run();
    }
}

// A URI that opens `path` as SQLite's URIs name files.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const char c : std::filesystem::absolute(path).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + '?' + query;
}

bool writable(const std::string& path) {
    const std::filesystem::path file(path);
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return access(path.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK) == 0;
}

// The store opened to be read. One this server may only write too, as a
// reader puts right what a writer that died left; one it may only read, as
// on a read-only disk or of another user, as it is where no writer has left
// a log to put right.
std::unique_ptr<Database> openedToRead(const std::string& path) {
    if (writable(path))
        return std::make_unique<Database>(path, SQLITE_OPEN_READWRITE);
    constexpr int ReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    try {
        auto database = std::make_unique<Database>(path, fileUri(path, "mode=ro"), ReadOnly);
        database->holds("product"); // where a log cannot be opened, this fails
        return database;
    } catch (const std::runtime_error&) {
        std::error_code ignored;
        if (std::filesystem::exists(path + "-wal", ignored))
            throw;
    }
    return std::make_unique<Database>(path, fileUri(path, "immutable=1"), ReadOnly);
}

// Writes what `update` makes of the catalogue in the file; false when it
// makes nothing.
bool writeInto(const std::string& path, const CatalogueDatabase::Update& update) {
    Database database(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Readers and the writer keep out of each other's way: a server reads
    // the catalogue before the write while it goes on. A file another
    // process holds open stays as it is.
    sqlite3_exec(database.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    // Takes the write lock at once, so that two writers never both read
    // the catalogue they replace.
    Transaction writing(database, "BEGIN IMMEDIATE");
    const bool existing = database.holds("product");
    const std::optional<CatalogueContents> current =
        existing ? std::optional(read(database, false)) : std::nullopt;
    const std::optional<CatalogueContents> next = update(current);
    if (!next)
        return false;
    database.execute(existing ? ClearedCatalogue : Schema);
    if (!database.counts(TypeKinds))
        database.execute(AddedTypeKinds);
    insertContents(database, *next, next->HighestIdsEver(current));
    database.execute(Indexes);
    writing.commit();
    return true;
}

} // namespace

SqliteCatalogueDatabase::SqliteCatalogueDatabase(std::string path, Access access)
    : path_(std::move(path)) {
    std::error_code error;
    if (access == Access::Existing && !std::filesystem::exists(path_, error))
        throw std::runtime_error(path_ + ": no such store; --import makes one");
}

std::optional<CatalogueContents> SqliteCatalogueDatabase::Read() {
    std::error_code ignored;
    if (!std::filesystem::exists(path_, ignored))
        return std::nullopt;
    const std::unique_ptr<Database> database = openedToRead(path_);
    Transaction reading(*database, "BEGIN");
    if (!database->holds("product"))
        return std::nullopt;
    CatalogueContents contents = read(*database, true);
    reading.commit();
    return contents;
}

void SqliteCatalogueDatabase::Backup(const std::string& file) {
    std::error_code error;
    if (std::filesystem::equivalent(path_, file, error))
        throw std::runtime_error(file + ": is the store itself");
    const std::unique_ptr<Database> source = openedToRead(path_);
    // Written beside the copy, which takes its name only when whole.
    const std::string partial = file + ".partial";
    std::filesystem::remove(partial, error);
    {
        Database copy(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
            sqlite3_backup_init(copy.get(), "main", source->get(), "main"), sqlite3_backup_finish);
        if (!backup)
            copy.fail("backup");
        // In one step, so that the copy is of one moment: servers go on
        // reading, and a writer waits for it.
        const int stepped = sqlite3_backup_step(backup.get(), -1);
        if (stepped != SQLITE_DONE) {
            std::filesystem::remove(partial, error);
            throw std::runtime_error(path_ + ": backup: " + sqlite3_errstr(stepped));
        }
    }
    std::filesystem::rename(partial, file, error);
    if (error)
        throw std::runtime_error(file + ": " + error.message());
}

void SqliteCatalogueDatabase::Write(const Update& update) {
    // Only a catalogue makes a store: a file this write makes and leaves
    // without one goes again.
    std::error_code ignored;
    const bool made = !std::filesystem::exists(path_, ignored);
    const auto unmake = [this] {
        std::error_code error;
        for (const char* end : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(path_ + end, error);
    };
    try {
        if (!writeInto(path_, update) && made)
            unmake();
    } catch (const std::runtime_error&) {
        if (made)
            unmake();
        throw;
    }
}
