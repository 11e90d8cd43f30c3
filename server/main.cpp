// catalogue-server: the catalogue service page, its catalogue kept in an
// SQLite file or a PostgreSQL database; imports and exports catalogues as CSV.

#include "exchange/CatalogueCsv.h"
#include "http/HttpServer.h"
#include "protocol/Service.h"
#include "sample/SampleCatalogue.h"
#include "service/CatalogueReloader.h"
#include "service/CatalogueService.h"
#include "service/ServedCatalogue.h"
#include "service/ServiceManager.h"
#include "spreadsheet/XlsxReader.h"
#include "store/CatalogueDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>

namespace {

// A whole-number option from `lowest` to `highest`, or `fallback` when not
// given; anything else ends the program with exit code 2.
int numberOption(const QCommandLineParser& parser, const QString& name, int fallback, int lowest,
                 int highest) {
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < lowest || value > highest) {
        if (highest == std::numeric_limits<int>::max())
            std::fprintf(stderr,
                         "catalogue-server: --%s needs a whole number of %d or more, not \"%s\"\n",
                         qPrintable(name), lowest, qPrintable(parser.value(name)));
        else
            std::fprintf(stderr,
                         "catalogue-server: --%s needs a whole number from %d to %d, not \"%s\"\n",
                         qPrintable(name), lowest, highest, qPrintable(parser.value(name)));
        std::exit(2);
    }
    return value;
}

[[noreturn]] void usageError(const char* message) {
    std::fprintf(stderr, "catalogue-server: %s\n", message);
    std::exit(2);
}

// The store's catalogue; a store that holds none is first given the sample,
// or `generated` synthetic products.
CatalogueContents served(CatalogueDatabase& store, int generated) {
    if (std::optional<CatalogueContents> contents = store.Read())
        return std::move(*contents);
    store.Write([generated](const std::optional<CatalogueContents>& current)
                    -> std::optional<CatalogueContents> {
        if (current)
            return std::nullopt; // another server filled it first
        return SampleCatalogue::Contents(generated);
    });
    if (std::optional<CatalogueContents> contents = store.Read())
        return std::move(*contents);
    throw std::runtime_error("the store holds no catalogue");
}

// The products a file lists: an XLSX workbook's first sheet, or a CSV file.
std::optional<CatalogueCsv::Listing> listingOf(const QString& path) {
    // A catalogue's largest: its products by the fewest columns they need.
    constexpr qint64 MaxFileBytes = qint64(1) << 30;
    if (QFileInfo(path).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0) {
        Spreadsheet::ReadLimits limits;
        limits.maxFileBytes = MaxFileBytes;
        limits.maxPartBytes = qint64(4) << 30;
        limits.maxRows = CatalogueCsv::MaxProducts + 1;
        limits.maxCells = CatalogueCsv::MaxProducts * 16;
        try {
            return CatalogueCsv::ReadWorkbook(path, limits);
        } catch (const Spreadsheet::ReadError& error) {
            std::fprintf(stderr, "catalogue-server: cannot read %s: %s\n", qPrintable(path),
                         error.what());
            return std::nullopt;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "catalogue-server: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return std::nullopt;
    }
    if (file.size() > MaxFileBytes) {
        std::fprintf(stderr, "catalogue-server: cannot read %s: more than %lld MiB\n",
                     qPrintable(path), static_cast<long long>(MaxFileBytes >> 20));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return CatalogueCsv::Read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

int importFile(CatalogueDatabase& store, const QString& path) {
    const std::optional<CatalogueCsv::Listing> read = listingOf(path);
    if (!read)
        return 1;
    const CatalogueCsv::Listing& listing = *read;
    // A file in anything but UTF-8 says how it was read.
    const QString readAs = listing.encoding == u"UTF-8" ? QString() : listing.encoding;
    if (!listing.problems.empty()) {
        for (const CatalogueCsv::Problem& problem : listing.problems)
            std::fprintf(stderr, "%s:%lld: %s%s%s\n", qPrintable(path),
                         static_cast<long long>(problem.line), problem.column.c_str(),
                         problem.column.empty() ? "" : ": ", problem.reason.c_str());
        std::fprintf(stderr,
                     "catalogue-server: %zu problem%s in %s%s%s; the catalogue is unchanged\n",
                     listing.problems.size(), listing.problems.size() == 1 ? "" : "s",
                     qPrintable(path), readAs.isEmpty() ? "" : ", read as ", qPrintable(readAs));
        return 1;
    }
    for (const std::string& notice : listing.notices)
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), notice.c_str());
    std::size_t brands = 0;
    std::size_t types = 0;
    store.Write([&](const std::optional<CatalogueContents>& current) {
        CatalogueContents next = CatalogueCsv::Numbered(listing.products, current);
        brands = next.brands.size();
        types = next.types.size();
        return std::optional(std::move(next));
    });
    std::printf("catalogue-server: imported %zu products of %zu brands and %zu types from %s%s%s\n",
                listing.products.size(), brands, types, qPrintable(QFileInfo(path).fileName()),
                listing.encoding.isEmpty() ? "" : ", read as ", qPrintable(listing.encoding));
    return 0;
}

// A built-in table of spellings (suffixes, series) with a file's over it; a
// file that cannot be read, or has bad lines, ends the program with exit
// code 2.
template <typename Table>
Table tableOver(Table table, const QString& path) {
    if (path.isEmpty())
        return table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "catalogue-server: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        std::exit(2);
    }
    const std::vector<SuffixTable::Problem> problems = table.Read(file.readAll());
    if (!problems.empty()) {
        for (const SuffixTable::Problem& problem : problems)
            std::fprintf(stderr, "%s:%lld: %s\n", qPrintable(path),
                         static_cast<long long>(problem.line), qPrintable(problem.reason));
        std::fprintf(stderr, "catalogue-server: %zu problem%s in %s\n", problems.size(),
                     problems.size() == 1 ? "" : "s", qPrintable(path));
        std::exit(2);
    }
    return table;
}

int exportFile(const CatalogueContents& contents, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(CatalogueCsv::Write(contents)) < 0
        || !file.commit()) {
        std::fprintf(stderr, "catalogue-server: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 1;
    }
    std::printf("catalogue-server: exported %zu products\n", contents.products.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CatalogueReloader::BlockHangUp();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("catalogue-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves the bearing catalogue at GET /Parvik.html?T=GetBrands | GetTypes | "
        "GetSearchParam | Search... | Product&ID=...\n"
        "SIGHUP makes a running server read its catalogue again; with PostgreSQL it does so "
        "by itself after every import."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"),
         QStringLiteral("Port to listen on; 0 picks a free one (default 8980)."),
         QStringLiteral("port"), QStringLiteral("8980")},
        {QStringLiteral("db"),
         QStringLiteral("Where the catalogue is kept: an SQLite file, or a PostgreSQL "
                        "connection URI (postgresql://...). One without a catalogue is first "
                        "given the sample (default: the built-in sample, in memory)."),
         QStringLiteral("target")},
        {QStringLiteral("generate"),
         QStringLiteral("Use a synthetic catalogue of N products instead of the sample."),
         QStringLiteral("N")},
        {QStringLiteral("max-rows"),
         QStringLiteral("Cap every search result at N rows (default: no cap)."),
         QStringLiteral("N")},
        {QStringLiteral("import"),
         QStringLiteral("Replace the catalogue in --db with the products of a CSV file, then "
                        "end. Every bad line is reported, and then nothing is changed."),
         QStringLiteral("file.csv")},
        {QStringLiteral("export"),
         QStringLiteral("Write the catalogue as a CSV file that --import reads, then end."),
         QStringLiteral("file.csv")},
        {QStringLiteral("drain-seconds"),
         QStringLiteral("On SIGTERM or SIGINT, finish the answers begun for up to N seconds "
                        "before ending (default 30); a second signal ends at once."),
         QStringLiteral("N")},
        {QStringLiteral("suffixes"),
         QStringLiteral("Read designation suffixes as a file spells them, over the built-in "
                        "table: a suffix a line, its spellings separated by spaces (see "
                        "docs/deploy.md)."),
         QStringLiteral("file")},
        {QStringLiteral("series"),
         QStringLiteral("Read bearing series as a file spells them, over the built-in table "
                        "(68 for 618, 69 for 619): a series a line, then its spellings (see "
                        "docs/deploy.md)."),
         QStringLiteral("file")},
        {QStringLiteral("answer-cache-mib"),
         QStringLiteral("Keep up to N MiB of whole answers to searches and data sheets, "
                        "dropped with their catalogue (default 64; 0 keeps none)."),
         QStringLiteral("N")},
        {QStringLiteral("quiet"), QStringLiteral("Write no access log.")},
    });
    parser.process(app);

    constexpr int Unbounded = std::numeric_limits<int>::max();
    const int port = numberOption(parser, QStringLiteral("port"), 8980, 0, 65535);
    const int generated = numberOption(parser, QStringLiteral("generate"), 0, 0, Unbounded);
    const int maxRows = numberOption(parser, QStringLiteral("max-rows"), 0, 1, Unbounded);
    const int drainSeconds =
        numberOption(parser, QStringLiteral("drain-seconds"), 30, 1, Unbounded);
    const int cacheMiB = numberOption(parser, QStringLiteral("answer-cache-mib"), 64, 0, 65536);
    const std::string host = parser.value(QStringLiteral("host")).toStdString();
    const ServiceOptions options{
        maxRows,
        DesignationRule(tableOver(SuffixTable::BuiltIn(), parser.value(QStringLiteral("suffixes"))),
                        tableOver(SeriesTable::BuiltIn(), parser.value(QStringLiteral("series"))))};
    const bool importing = parser.isSet(QStringLiteral("import"));
    const bool exporting = parser.isSet(QStringLiteral("export"));
    const bool stored = parser.isSet(QStringLiteral("db"));
    if (importing && exporting)
        usageError("--import and --export go one at a time");
    if (importing && !stored)
        usageError("--import needs --db, the catalogue to replace");

    std::unique_ptr<CatalogueDatabase> store;
    std::unique_ptr<CatalogueDatabase::ChangeFeed> changes;
    std::optional<CatalogueContents> contents;
    try {
        if (stored)
            store = CatalogueDatabase::Open(parser.value(QStringLiteral("db")).toStdString());
        if (importing)
            return importFile(*store, parser.value(QStringLiteral("import")));
        if (exporting) {
            contents = store ? store->Read() : SampleCatalogue::Contents(generated);
            if (!contents)
                throw std::runtime_error(qPrintable(parser.value(QStringLiteral("db"))
                                                    + QStringLiteral(" holds no catalogue")));
            return exportFile(*contents, parser.value(QStringLiteral("export")));
        }
        if (store) {
            // Watched before it is read, so that no change falls between.
            changes = store->Watch();
            contents = served(*store, generated);
        } else {
            contents = SampleCatalogue::Contents(generated);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue-server: %s\n", e.what());
        return 1;
    }
    ServedCatalogue catalogue(
        std::make_shared<const CatalogueService>(std::move(*contents), options));
    std::optional<CatalogueReloader> reloader;
    try {
        if (store)
            reloader.emplace(*store, std::move(changes), catalogue, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue-server: %s\n", e.what());
        return 1;
    }

    HttpServer server(catalogue,
                      {!parser.isSet(QStringLiteral("quiet")), std::size_t(cacheMiB) << 20});
    int boundPort = 0;
    try {
        boundPort = server.Listen(host, port);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue-server: cannot listen on %s:%d: %s\n", host.c_str(), port,
                     error.what());
        return 1;
    }
    std::printf("catalogue-server: serving http://%s:%d%s (%lld products)\n", host.c_str(),
                boundPort, Protocol::PagePath.data(),
                static_cast<long long>(catalogue.Current()->productCount()));
    std::fflush(stdout);
    ServiceManager::Ready();
    server.Run(int(std::max(1U, std::thread::hardware_concurrency())),
               std::chrono::seconds(drainSeconds));
    return 0;
}
