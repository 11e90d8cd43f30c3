/*
 * Keeps the catalogue in PostgreSQL tables, and each call opens its own connection, which closes
 * when the call ends. Read uses a repeatable-read, read-only transaction: it checks that a product
 * table exists, then reads brands, types, products, the highest IDs and three designation orders.
 * Write takes an advisory lock inside its transaction and hands the current catalogue, read
 * without orders, to the update. When the update returns a catalogue, Write makes the tables or
 * empties them, streams every row in with COPY, and sends a NOTIFY that listeners receive at
 * commit. Watch gives a feed that holds a LISTEN connection of its own.
 */
#include "PostgresCatalogueDatabase.h"

#include "model/NumberText.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <libpq-fe.h>
#include <stdexcept>
#include <string_view>

namespace {

// Made only by a write that finds no product table; it has no indexes or foreign keys. The product
// table's column order is the order in which appendProduct writes fields, since its COPY names no
// columns.
const char* const Schema = R"sql(
CREATE TABLE brand(
    id integer PRIMARY KEY,
    name text NOT NULL
);
CREATE TABLE product_type(
    id integer PRIMARY KEY,
    name text NOT NULL,
    kind text NOT NULL
);
CREATE TABLE product(
    id integer PRIMARY KEY,
    brand_id integer NOT NULL,
    type_id integer NOT NULL,
    designation text NOT NULL,
    old_designation text NOT NULL,
    brand_designation text NOT NULL,
    d double precision NOT NULL,
    outer_d double precision NOT NULL,
    width double precision NOT NULL,
    dynamic_load double precision NOT NULL,
    static_load double precision NOT NULL,
    limiting_speed integer NOT NULL,
    mass double precision NOT NULL
)
)sql";

// The highest IDs given, one row; databases made before it get it on their
// next write.
const char* const HighestIds = R"sql(
CREATE TABLE IF NOT EXISTS highest_id(
    brand integer NOT NULL,
    product_type integer NOT NULL,
    product integer NOT NULL
);
DELETE FROM highest_id
)sql";

// Rows, not the table, are removed, so that a reader's snapshot still sees
// the catalogue it began with.
const char* const ClearedCatalogue =
    "DELETE FROM product; DELETE FROM brand; DELETE FROM product_type";

// Types' kinds, which databases made before them lack; such a database gets
// them on its next write, and until then its types are of the kinds their
// names say.
const char* const TypeKinds =
    "SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('product_type') "
    "AND attname = 'kind' AND NOT attisdropped";
// Run by every write after the tables are made or emptied; IF NOT EXISTS makes it do nothing where
// the column is already there.
const char* const AddedTypeKinds =
    "ALTER TABLE product_type ADD COLUMN IF NOT EXISTS kind text NOT NULL DEFAULT ''";

const char* const Channel = "catalogue_changed";

// Held by a writer for its transaction: one write at a time.
const char* const WriteLock = "SELECT pg_advisory_xact_lock(7461237)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A database that is unreachable is given up on after 10 s rather than
// waited for; a connection whose peer is gone without a word is found dead
// within about 25 s. The URI's own settings come last and win.
const char* const ConnectKeywords[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                                       "keepalives_count", "dbname",          nullptr};

// values lines up with ConnectKeywords by position. expand_dbname set to 1 makes libpq parse the
// dbname value as the whole URI, and since it comes last, its settings override the timeouts
// before it.
PGconn* connect(const std::string& uri) {
    const char* const values[] = {"10", "10", "5", "3", uri.c_str(), nullptr};
    return PQconnectdbParams(ConnectKeywords, values, 1);
}

class Connection {
public:
    explicit Connection(const std::string& uri)
        : connection_(connect(uri), PQfinish) {
        if (!connection_)
            throw std::runtime_error("PostgreSQL: out of memory");
        if (PQstatus(connection_.get()) != CONNECTION_OK)
            fail("cannot connect to PostgreSQL");
        // text() decodes every field as UTF-8, so each connection asks for UTF-8 whatever the
        // database's own encoding.
        execute("SET client_encoding TO 'UTF8'");
        // Notices ("already exists, skipping") are no news to a trader.
        execute("SET client_min_messages TO warning");
        // Text that reads back as the same double: the shortest such from
        // PostgreSQL 12 on.
        execute("SET extra_float_digits TO 3");
    }

    // libpq's message on one line, as a log line is: its lines (a
    // connection tried at each address, a DETAIL, a HINT) joined by "; ".
    [[noreturn]] void fail(const std::string& what) const {
        // A message "ERROR:  bad\nDETAIL:  more\n" gives the reason "ERROR:  bad; DETAIL:  more":
        // each line is trimmed at both ends, and lines that are only blanks are dropped.
        std::string reason;
        std::string_view message = PQerrorMessage(connection_.get());
        while (!message.empty()) {
            const std::string_view line = message.substr(0, message.find('\n'));
            message.remove_prefix(std::min(message.size(), line.size() + 1));
            const auto begin = line.find_first_not_of(" \t");
            if (begin == std::string_view::npos)
                continue;
            const std::string_view text =
                line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
            reason += (reason.empty() ? "" : "; ") + std::string(text);
        }
        throw std::runtime_error(what + ": " + reason);
    }

    // Result frees the result even when fail throws; a null from PQexec also counts as a wrong
    // status.
    Result query(const char* sql, ExecStatusType expected = PGRES_TUPLES_OK) {
        Result result(PQexec(connection_.get(), sql), PQclear);
        if (PQresultStatus(result.get()) != expected)
            fail("PostgreSQL");
        return result;
    }
    void execute(const char* sql) { query(sql, PGRES_COMMAND_OK); }

    // to_regclass gives null, not an error, for a missing table, so asking never aborts the open
    // transaction; the boolean comes back as text, with 't' for true.
    bool holds(const char* table) {
        const char* const values[] = {table};
        const Result found(PQexecParams(connection_.get(), "SELECT to_regclass($1) IS NOT NULL", 1,
                                        nullptr, values, nullptr, nullptr, 0),
                           PQclear);
        if (PQresultStatus(found.get()) != PGRES_TUPLES_OK)
            fail("PostgreSQL");
        return PQgetvalue(found.get(), 0, 0)[0] == 't';
    }

    // Calls `take` with each row of `sql`'s result, one row in memory at a time.
    template <typename Take>
    void forEachRow(const char* sql, Take take) {
        // Single-row mode must be set straight after sending. The loop drains every result until
        // null, even after an error, so that the connection is free for its next command; rows
        // after an error are not passed on.
        if (!PQsendQuery(connection_.get(), sql) || !PQsetSingleRowMode(connection_.get()))
            fail("PostgreSQL");
        bool failed = false;
        while (PGresult* const raw = PQgetResult(connection_.get())) {
            const Result result(raw, PQclear);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_SINGLE_TUPLE && !failed)
                take(raw);
            else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE)
                failed = true;
        }
        if (failed)
            fail("PostgreSQL");
    }

    // Runs `sql`, a COPY ... FROM STDIN, with a line of COPY's text format
    // for each of `rows`, sent as they are written, a MiB at a time.
    template <typename Rows, typename AppendRow>
    void copyIn(const char* sql, const Rows& rows, AppendRow appendRow) {
        // The command must answer PGRES_COPY_IN before data may be sent. Rows are sent each time
        // the buffer reaches 1 MiB; a bad row is reported only in the results after PQputCopyEnd,
        // which the loop drains in full.
        query(sql, PGRES_COPY_IN);
        constexpr qsizetype Chunk = 1 << 20;
        QByteArray lines;
        const auto send = [&] {
            if (PQputCopyData(connection_.get(), lines.constData(), int(lines.size())) != 1)
                fail("PostgreSQL");
            lines.clear();
        };
        for (const auto& row : rows) {
            appendRow(lines, row);
            lines += '\n';
            if (lines.size() >= Chunk)
                send();
        }
        if (!lines.isEmpty())
            send();
        if (PQputCopyEnd(connection_.get(), nullptr) != 1)
            fail("PostgreSQL");
        bool failed = false;
        while (PGresult* const raw = PQgetResult(connection_.get())) {
            const Result result(raw, PQclear);
            failed = failed || PQresultStatus(raw) != PGRES_COMMAND_OK;
        }
        if (failed)
            fail("PostgreSQL");
    }

    PGconn* get() const { return connection_.get(); }

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection_;
};

// Rolled back unless committed.
class Transaction {
public:
    Transaction(Connection& connection, const char* begin)
        : connection_(connection) {
        connection_.execute(begin);
    }
    // Rolls back when a step throws, or when Write returns without a new catalogue; the ROLLBACK's
    // own result is freed and not checked, since a destructor must not throw.
    ~Transaction() {
        if (!done_)
            PQclear(PQexec(connection_.get(), "ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // done_ is set only after COMMIT succeeds, so a failed commit still leaves the rollback to the
    // destructor.
    void commit() {
        connection_.execute("COMMIT");
        done_ = true;
    }

private:
    Connection& connection_;
    bool done_ = false;
};

QString text(const PGresult* row, int column) {
    return QString::fromUtf8(PQgetvalue(row, 0, column), PQgetlength(row, 0, column));
}

// The whole field must parse. "12.5" read as an int stops at the dot, so stop differs from end and
// it throws; an empty field, which libpq gives for NULL, fails too.
template <typename Number>
Number number(const PGresult* row, int column) {
    const char* const value = PQgetvalue(row, 0, column);
    const char* const end = value + PQgetlength(row, 0, column);
    Number parsed{};
    const auto [stop, error] = std::from_chars(value, end, parsed);
    if (error != std::errc() || stop != end)
        throw std::runtime_error("PostgreSQL: not a number in the catalogue: "
                                 + std::string(value, end));
    return parsed;
}

// Where the kind column is missing, the name is handed to OfStoredType with an empty kind.
std::vector<ProductType> types(Connection& connection) {
    bool kinds = false;
    connection.forEachRow(TypeKinds,
                          [&kinds](const PGresult* row) { kinds = number<int>(row, 0) > 0; });
    std::vector<ProductType> list;
    connection.forEachRow(
        kinds ? "SELECT id, name, kind FROM product_type ORDER BY id"
              : "SELECT id, name FROM product_type ORDER BY id",
        [&list, kinds](const PGresult* row) {
            const QString name = text(row, 1);
            list.push_back({number<int>(row, 0), name,
                            BearingKinds::OfStoredType(kinds ? text(row, 2) : QString(), name)});
        });
    return list;
}

template <typename Entry>
std::vector<Entry> codes(Connection& connection, const char* sql) {
    std::vector<Entry> list;
    connection.forEachRow(sql, [&list](const PGresult* row) {
        list.push_back({number<int>(row, 0), text(row, 1)});
    });
    return list;
}

// withOrders is false for Write, which needs only the rows to hand to its update. highestIds keeps
// its default where no highest_id table exists.
CatalogueContents read(Connection& connection, bool withOrders) {
    CatalogueContents contents;
    contents.brands = codes<Brand>(connection, "SELECT id, name FROM brand ORDER BY id");
    contents.types = types(connection);
    connection.forEachRow(
        "SELECT id, brand_id, type_id, designation, old_designation, brand_designation, d, "
        "outer_d, width, dynamic_load, static_load, limiting_speed, mass FROM product "
        "ORDER BY id",
        [&contents](const PGresult* row) {
            Product& p = contents.products.emplace_back();
            p.id = number<int>(row, 0);
            p.brandId = number<int>(row, 1);
            p.typeId = number<int>(row, 2);
            p.designation = text(row, 3);
            p.oldDesignation = text(row, 4);
            p.brandDesignation = text(row, 5);
            p.d = number<double>(row, 6);
            p.D = number<double>(row, 7);
            p.B = number<double>(row, 8);
            p.dynamicLoad = number<double>(row, 9);
            p.staticLoad = number<double>(row, 10);
            p.limitingSpeed = number<int>(row, 11);
            p.mass = number<double>(row, 12);
        });
    if (connection.holds("highest_id")) {
        connection.forEachRow("SELECT brand, product_type, product FROM highest_id",
                              [&contents](const PGresult* row) {
                                  contents.highestIds = {number<int>(row, 0), number<int>(row, 1),
                                                         number<int>(row, 2)};
                              });
    }
    if (!withOrders)
        return contents;
    // Byte order of the text with ASCII letters lowered: the index's own
    // order, which it checks.
    const char* const orders[] = {
        R"(SELECT id FROM product ORDER BY lower(designation COLLATE "C"), id)",
        R"(SELECT id FROM product ORDER BY lower(old_designation COLLATE "C"), id)",
        R"(SELECT id FROM product ORDER BY lower(brand_designation COLLATE "C"), id)"};
    // Orders 0, 1 and 2 are by designation, old designation and brand designation; each lists
    // every product ID once, hence the reserve.
    for (std::size_t column = 0; column < std::size(orders); ++column) {
        std::vector<qint64>& ids = contents.designationOrders[column];
        ids.reserve(contents.products.size());
        connection.forEachRow(
            orders[column], [&ids](const PGresult* row) { ids.push_back(number<qint64>(row, 0)); });
    }
    return contents;
}

// COPY's text format: backslash escapes for the characters it gives a meaning.
void appendText(QByteArray& line, const QString& value) {
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// Writes the id and then the name, the order that COPY brand(id, name) and product_type's first
// two listed columns expect.
template <typename Entry>
void appendCode(QByteArray& line, const Entry& entry) {
    AppendNumber(line, entry.id);
    line += '\t';
    appendText(line, entry.name);
}

void appendType(QByteArray& line, const ProductType& type) {
    appendCode(line, type);
    line += '\t';
    appendText(line, BearingKinds::Keyword(type.kind));
}

// Fields follow the product table's columns in order: the IDs, the three designations, d, outer_d,
// width, both loads, the limiting speed and the mass.
void appendProduct(QByteArray& line, const Product& p) {
    AppendNumber(line, p.id);
    line += '\t';
    AppendNumber(line, p.brandId);
    line += '\t';
    AppendNumber(line, p.typeId);
    for (const QString* field : {&p.designation, &p.oldDesignation, &p.brandDesignation}) {
        line += '\t';
        appendText(line, *field);
    }
    for (const double value : {p.d, p.D, p.B, p.dynamicLoad, p.staticLoad}) {
        line += '\t';
        AppendNumber(line, value);
    }
    line += '\t';
    AppendNumber(line, p.limitingSpeed);
    line += '\t';
    AppendNumber(line, p.mass);
}

void appendIds(QByteArray& line, const CatalogueContents::Ids& ids) {
    AppendNumber(line, ids.brand);
    line += '\t';
    AppendNumber(line, ids.type);
    line += '\t';
    AppendNumber(line, ids.product);
}

// Holds a connection of its own for as long as the feed lives, since a LISTEN lasts only while its
// session does. The caller waits on Descriptor's socket and then calls TakeChanges.
class Notifications final : public CatalogueDatabase::ChangeFeed {
public:
    explicit Notifications(const std::string& uri)
        : connection_(uri) {
        connection_.execute((std::string("LISTEN ") + Channel).c_str());
    }

    int Descriptor() const override { return PQsocket(connection_.get()); }

    bool TakeChanges() override {
        // PQconsumeInput gives 0 when reading fails, and a connection whose status is no longer OK
        // is treated as a lost feed too.
        if (!PQconsumeInput(connection_.get()) || PQstatus(connection_.get()) != CONNECTION_OK)
            connection_.fail("lost PostgreSQL");
        bool changed = false;
        // Every waiting notice is taken, so several writes since the last call are reported as one
        // change.
        while (PGnotify* const notice = PQnotifies(connection_.get())) {
            changed = true;
            PQfreemem(notice);
        }
        return changed;
    }

private:
    Connection connection_;
};

} // namespace

PostgresCatalogueDatabase::PostgresCatalogueDatabase(std::string uri)
    : uri_(std::move(uri)) {}

std::optional<CatalogueContents> PostgresCatalogueDatabase::Read() {
    Connection connection(uri_);
    Transaction reading(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    // A database without the product table has no catalogue; returning here rolls back the
    // read-only transaction, which changes nothing.
    if (!connection.holds("product"))
        return std::nullopt;
    CatalogueContents contents = read(connection, true);
    reading.commit();
    return contents;
}

void PostgresCatalogueDatabase::Write(const Update& update) {
    Connection connection(uri_);
    Transaction writing(connection, "BEGIN");
    // The lock is taken before looking for the tables, so a second writer sees the first writer's
    // catalogue once it commits, not the one before it.
    connection.query(WriteLock);
    const bool existing = connection.holds("product");
    const std::optional<CatalogueContents> current =
        existing ? std::optional(read(connection, false)) : std::nullopt;
    const std::optional<CatalogueContents> next = update(current);
    // With no new catalogue, Transaction's destructor rolls back and no notice goes out.
    if (!next)
        return;
    // An existing catalogue is emptied row by row inside this transaction; a database with no
    // product table gets its tables.
    connection.execute(existing ? ClearedCatalogue : Schema);
    connection.execute(AddedTypeKinds);
    connection.execute(HighestIds);
    // highest_id gets one row, from what HighestIdsEver makes of the new catalogue and the current
    // one.
    connection.copyIn("COPY highest_id FROM STDIN", std::array{next->HighestIdsEver(current)},
                      appendIds);
    connection.copyIn("COPY brand(id, name) FROM STDIN", next->brands, appendCode<Brand>);
    connection.copyIn("COPY product_type(id, name, kind) FROM STDIN", next->types, appendType);
    connection.copyIn("COPY product FROM STDIN", next->products, appendProduct);
    // Delivered to the listening servers as the transaction commits.
    connection.execute((std::string("NOTIFY ") + Channel).c_str());
    writing.commit();
}

std::unique_ptr<CatalogueDatabase::ChangeFeed> PostgresCatalogueDatabase::Watch() {
    return std::make_unique<Notifications>(uri_);
}

// Always throws; the file is never written.
void PostgresCatalogueDatabase::Backup(const std::string&) {
    throw std::runtime_error("a PostgreSQL store is backed up with pg_dump, and restored with "
                             "pg_restore (docs/deploy.md)");
}
