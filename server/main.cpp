// catalogue-server: the catalogue service page, its catalogue kept in an
// SQLite file or a PostgreSQL database; imports, checks and exports
// catalogues as CSV or workbooks, and backs up SQLite stores.

#include "exchange/CatalogueCsv.h"
#include "exchange/CatalogueImport.h"
#include "http/HttpServer.h"
#include "protocol/Service.h"
#include "sample/SampleCatalogue.h"
#include "service/CatalogueReloader.h"
#include "service/CatalogueService.h"
#include "service/ServedCatalogue.h"
#include "service/ServiceManager.h"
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
                        "connection URI (postgresql://...); only --import makes one "
                        "(default: the built-in sample, in memory)."),
         QStringLiteral("target")},
        {QStringLiteral("generate"),
         QStringLiteral("Use a synthetic catalogue of N products instead of the sample."),
         QStringLiteral("N")},
        {QStringLiteral("max-rows"),
         QStringLiteral("Cap every search result at N rows (default: no cap)."),
         QStringLiteral("N")},
        {QStringLiteral("import"),
         QStringLiteral("Replace the catalogue in --db with the products of a CSV file or an "
                        "XLSX workbook, then end. Every bad line is reported, and then nothing "
                        "is changed; so is a file that would remove more than a fifth of the "
                        "products."),
         QStringLiteral("file")},
        {QStringLiteral("allow-shrink"),
         QStringLiteral("Let --import remove more than a fifth of the products.")},
        {QStringLiteral("check"),
         QStringLiteral("Tell a file's problems, and every difference its import would make "
                        "to the catalogue in --db, then end; nothing is written."),
         QStringLiteral("file")},
        {QStringLiteral("export"),
         QStringLiteral("Write the catalogue as a CSV file that --import reads, IDs and all, "
                        "then end."),
         QStringLiteral("file.csv")},
        {QStringLiteral("backup"),
         QStringLiteral("Write a copy of the SQLite store in --db while servers read it, then "
                        "end."),
         QStringLiteral("file")},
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
    const QString target = parser.value(QStringLiteral("db"));
    const bool stored = parser.isSet(QStringLiteral("db"));
    const auto given = [&parser](const char* option) {
        return parser.isSet(QString::fromLatin1(option));
    };
    if (given("import") + given("check") + given("export") + given("backup") > 1)
        usageError("--import, --check, --export and --backup go one at a time");
    if ((given("import") || given("backup")) && !stored)
        usageError(given("import") ? "--import needs --db, the catalogue to replace"
                                   : "--backup needs --db, the store to copy");
    if (given("allow-shrink") && !given("import"))
        usageError("--allow-shrink goes with --import");
    if (stored && given("generate"))
        usageError("--generate serves a catalogue of its own, not --db's; --export it and "
                   "--import the file to keep it in a store");

    std::unique_ptr<CatalogueDatabase> store;
    std::unique_ptr<CatalogueDatabase::ChangeFeed> changes;
    std::optional<CatalogueContents> contents;
    try {
        if (given("import")) {
            store =
                CatalogueDatabase::Open(target.toStdString(), CatalogueDatabase::Access::MayCreate);
            return CatalogueImport::Import(*store, parser.value(QStringLiteral("import")),
                                           {.allowShrink = given("allow-shrink")});
        }
        if (stored)
            store = CatalogueDatabase::Open(target.toStdString());
        if (given("check"))
            return CatalogueImport::Check(store.get(), parser.value(QStringLiteral("check")));
        if (given("backup")) {
            const QString file = parser.value(QStringLiteral("backup"));
            store->Backup(file.toStdString());
            std::printf("catalogue-server: backed up %s to %s\n", qPrintable(target),
                        qPrintable(file));
            return 0;
        }
        if (store) {
            // Watched before it is read, so that no change falls between.
            if (!given("export"))
                changes = store->Watch();
            contents = store->Read();
            if (!contents)
                throw std::runtime_error(
                    qPrintable(target + QStringLiteral(" holds no catalogue; --import one")));
        } else {
            contents = SampleCatalogue::Contents(generated);
        }
        if (given("export"))
            return exportFile(*contents, parser.value(QStringLiteral("export")));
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
