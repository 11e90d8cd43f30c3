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

#include <BuildCommit.h>
#include <algorithm>
#include <boost/version.hpp>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>

namespace {

// A whole-number option from `lowest` to `highest`, or `fallback` when not
// given; anything else ends the program with exit code 2.
int numberOption(const QCommandLineParser& parser, const QString& name, int fallback, int lowest,
                 int highest) {
    // An option not given returns its fallback unchecked against the range. max-rows relies on
    // this: its fallback 0 lies below its lowest 1.
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    // toInt leaves ok false for text that is not a whole number or does not fit an int. For
    // example, "70000" for --port parses but then fails value > 65535.
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < lowest || value > highest) {
        // With no upper bound (highest is the int maximum), the message names only the lower bound
        // instead of printing 2147483647.
        if (highest == std::numeric_limits<int>::max())
            std::fprintf(stderr,
                         "catalogue-server: --%s needs a whole number of %d or more, not \"%s\"\n",
                         qPrintable(name), lowest, qPrintable(parser.value(name)));
        else
            std::fprintf(stderr,
                         "catalogue-server: --%s needs a whole number from %d to %d, not \"%s\"\n",
                         qPrintable(name), lowest, highest, qPrintable(parser.value(name)));
        // Exit code 2 marks a usage error, as usageError and bad table files also give. main keeps
        // 1 for failures while running.
        std::exit(2);
    }
    return value;
}

// Prints the message after the program name and exits with 2. Being noreturn, its callers in main
// need no return after it.
[[noreturn]] void usageError(const char* message) {
    std::fprintf(stderr, "catalogue-server: %s\n", message);
    std::exit(2);
}

// What is wrong with the designation tables' files: a line for each bad
// line of a file ("suffixes.txt:3: ..."), then the server's own
// ("catalogue-server: 2 problems in suffixes.txt").
class TableProblems : public std::runtime_error {
public:
    // ofFile tells main whether the text already starts with its own "file:line:" or needs the
    // program name before it.
    struct Line {
        bool ofFile;
        std::string text;
    };
    // what() joins every line, so a caller catching a plain std::runtime_error still gets all of
    // them in one string.
    explicit TableProblems(std::vector<Line> lines)
        : std::runtime_error(joined(lines))
        , lines_(std::move(lines)) {}
    const std::vector<Line>& lines() const { return lines_; }

private:
    // For example, "a.txt:3: bad" and "1 problem in a.txt" join as "a.txt:3: bad; 1 problem in
    // a.txt". No lines give an empty string.
    static std::string joined(const std::vector<Line>& lines) {
        std::string text;
        for (const Line& line : lines)
            text += (text.empty() ? "" : "; ") + line.text;
        return text;
    }
    std::vector<Line> lines_;
};

// A built-in table of spellings (suffixes, series) with a file's over it;
// the file's problems added to `problems`.
template <typename Table>
Table tableOver(Table table, const QString& path, std::vector<TableProblems::Line>& problems) {
    // An empty path means the option was not given. The built-in table comes back unchanged and
    // nothing is added to problems.
    if (path.isEmpty())
        return table;
    QFile file(path);
    // An unreadable file adds one line with no line number, and the built-in table is returned so
    // that the other file is still read and its problems gathered.
    if (!file.open(QIODevice::ReadOnly)) {
        problems.push_back(
            {false, "cannot read " + path.toStdString() + ": " + file.errorString().toStdString()});
        return table;
    }
    // Read changes the table in place and returns its bad lines. The vector is typed as
    // SuffixTable::Problem whatever Table is.
    const std::vector<SuffixTable::Problem> found = table.Read(file.readAll());
    for (const SuffixTable::Problem& problem : found)
        problems.push_back({true, path.toStdString() + ':' + std::to_string(problem.line) + ": "
                                      + problem.reason.toStdString()});
    // After a file's own lines comes one summary: two bad lines in suffixes.txt add "2 problems in
    // suffixes.txt", and one bad line drops the "s".
    if (!found.empty())
        problems.push_back({false, std::to_string(found.size()) + " problem"
                                       + (found.size() == 1 ? "" : "s") + " in "
                                       + path.toStdString()});
    return table;
}

// The service's options, the designation tables read from their files over
// the built-in ones. Throws TableProblems.
ServiceOptions readOptions(int maxRows, const QString& suffixes, const QString& series) {
    // Both tables are read into one list before anything is thrown, so a single run reports the
    // problems of both files.
    std::vector<TableProblems::Line> problems;
    ServiceOptions options{maxRows,
                           DesignationRule(tableOver(SuffixTable::BuiltIn(), suffixes, problems),
                                           tableOver(SeriesTable::BuiltIn(), series, problems))};
    // Any problem at all, even one unreadable file, fails the whole read, so no options built on a
    // bad table are returned.
    if (!problems.empty())
        throw TableProblems(std::move(problems));
    return options;
}

// "catalogue-server 1.0.1 (commit 0123456789ab), Qt 6.4.2, Boost 1.74"
std::string versionText() {
    std::string text = "catalogue-server " CATALOGUE_SERVER_VERSION;
    // An empty commit macro leaves the commit part out.
    if (std::string_view(CATALOGUE_SERVER_COMMIT).size() > 0)
        text += " (commit " CATALOGUE_SERVER_COMMIT ")";
    text += ", Qt ";
    text += qVersion();
    // BOOST_VERSION is major × 100000 + minor × 100 + patch. For example, 107400 gives 1 and 74,
    // so "Boost 1.74", with the patch level dropped.
    text += ", Boost " + std::to_string(BOOST_VERSION / 100000) + '.'
            + std::to_string(BOOST_VERSION / 100 % 1000);
    return text;
}

int exportFile(const CatalogueContents& contents, const QString& path) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed export
    // leaves any earlier file at path as it was.
    QSaveFile file(path);
    // Short-circuiting means that after a failed open or write, commit is never reached and the
    // temporary is discarded. errorString then tells the step that failed.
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
    // Called before anything else in main, ahead of the application object and every thread the
    // server starts later.
    CatalogueReloader::BlockHangUp();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("catalogue-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves the bearing catalogue at GET /Parvik.html?T=GetBrands | GetTypes | "
        "GetSearchParam | Search... | Product&ID=..., and a list's lines POSTed to "
        "/Parvik.html?T=FindList; /healthz and /metrics for the operator.\n"
        "SIGHUP makes a running server read its catalogue again; with PostgreSQL it does so "
        "by itself after every import."));
    parser.addHelpOption();
    // host and port have default values, so value() returns them when absent while isSet stays
    // false. numberOption tests isSet, so port's default really comes from its fallback 8980.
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
        {QStringLiteral("quiet"), QStringLiteral("Write no access log (as --access-log off).")},
        {QStringLiteral("access-log"),
         QStringLiteral("Where a line per request goes, in nginx's combined format with the "
                        "request time after it: a file, - for standard error (default), or off."),
         QStringLiteral("file")},
        {QStringLiteral("trusted-proxy"),
         QStringLiteral("A proxy's address (nginx's) whose X-Forwarded-For names the client "
                        "the access log tells of; may be given again."),
         QStringLiteral("address")},
        {QStringLiteral("version"), QStringLiteral("Print the version and end.")},
    });
    // For --help, and for an unknown option or a missing value, Qt's process prints and ends the
    // program here.
    parser.process(app);
    // --version is answered before any other option is checked, so it works even beside
    // contradictory or out-of-range options.
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s\n", versionText().c_str());
        return 0;
    }

    constexpr int Unbounded = std::numeric_limits<int>::max();
    const int port = numberOption(parser, QStringLiteral("port"), 8980, 0, 65535);
    const int generated = numberOption(parser, QStringLiteral("generate"), 0, 0, Unbounded);
    // 0 is out of range when given, so no cap can only be had by leaving --max-rows out.
    const int maxRows = numberOption(parser, QStringLiteral("max-rows"), 0, 1, Unbounded);
    const int drainSeconds =
        numberOption(parser, QStringLiteral("drain-seconds"), 30, 1, Unbounded);
    // At most 65536 MiB, which is 64 GiB once shifted into bytes below.
    const int cacheMiB = numberOption(parser, QStringLiteral("answer-cache-mib"), 64, 0, 65536);
    const std::string host = parser.value(QStringLiteral("host")).toStdString();
    const QString suffixes = parser.value(QStringLiteral("suffixes"));
    const QString series = parser.value(QStringLiteral("series"));
    // Captures copies, so readOptions can run again later with the same arguments. It is handed to
    // the reloader below.
    const auto optionsRead = [maxRows, suffixes, series] {
        return readOptions(maxRows, suffixes, series);
    };
    std::optional<ServiceOptions> options;
    // Bad table files are reported, with exit 2, before any store is opened or any file is
    // imported.
    try {
        options = optionsRead();
    } catch (const TableProblems& problems) {
        // File lines are printed as they are, and the rest get the program name, giving the two
        // kinds of line TableProblems describes.
        for (const TableProblems::Line& line : problems.lines())
            std::fprintf(stderr, "%s%s\n",
                         line.ofFile ? "" : "catalogue-server: ", line.text.c_str());
        return 2;
    }
    const QString target = parser.value(QStringLiteral("db"));
    // isSet, not an empty value, decides that a store is used. Without --db the sample or the
    // generated catalogue is served from memory.
    const bool stored = parser.isSet(QStringLiteral("db"));
    const auto given = [&parser](const char* option) {
        return parser.isSet(QString::fromLatin1(option));
    };
    // Each bool adds as 0 or 1, so the sum counts how many of the four one-shot actions were asked
    // for.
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

    // Declared outside the try, so serving after it can use what the try filled in.
    std::unique_ptr<CatalogueDatabase> store;
    std::unique_ptr<CatalogueDatabase::ChangeFeed> changes;
    std::optional<CatalogueContents> contents;
    // The catalogue served: the store's, or the sample in memory.
    const auto read = [&store, generated]() -> std::optional<CatalogueContents> {
        return store ? store->Read() : std::optional(SampleCatalogue::Contents(generated));
    };
    // Measured before the store is opened, so the load time reported counts opening as well as
    // reading.
    const auto loadBegun = std::chrono::steady_clock::now();
    try {
        if (given("import")) {
            // Only import opens with MayCreate; the other actions open with the default access.
            store =
                CatalogueDatabase::Open(target.toStdString(), CatalogueDatabase::Access::MayCreate);
            // Import's result becomes the exit code, and nothing is served afterwards.
            return CatalogueImport::Import(*store, parser.value(QStringLiteral("import")),
                                           {.allowShrink = given("allow-shrink")});
        }
        if (stored)
            store = CatalogueDatabase::Open(target.toStdString());
        // Without --db, store.get() is null, and Check receives it as it is.
        if (given("check"))
            return CatalogueImport::Check(store.get(), parser.value(QStringLiteral("check")));
        if (given("backup")) {
            const QString file = parser.value(QStringLiteral("backup"));
            // --backup without --db was refused above, so store is set here. A failure arrives as
            // an exception and ends with exit 1 below.
            store->Backup(file.toStdString());
            std::printf("catalogue-server: backed up %s to %s\n", qPrintable(target),
                        qPrintable(file));
            return 0;
        }
        // Export reads once and ends, so no change feed is opened for it.
        if (store && !given("export"))
            // Watched before it is read, so that no change falls between.
            changes = store->Watch();
        contents = read();
        // Only a store's Read can come back empty, since the sample branch always holds a value.
        // That is why the message names target.
        if (!contents)
            throw std::runtime_error(
                qPrintable(target + QStringLiteral(" holds no catalogue; --import one")));
        // Export comes after the empty check, so exporting a store with no catalogue fails with
        // that message.
        if (given("export"))
            return exportFile(*contents, parser.value(QStringLiteral("export")));
    } catch (const std::exception& e) {
        // Every failure from opening to exporting ends with 1, apart from the usage errors' 2.
        std::fprintf(stderr, "catalogue-server: %s\n", e.what());
        return 1;
    }
    // The contents are moved into the service and are not used again. options holds the first
    // readOptions result.
    ServedCatalogue catalogue(
        std::make_shared<const CatalogueService>(std::move(*contents), *options));
    ServiceStatus status;
    status.Loaded(
        catalogue.Current()->productCount(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadBegun).count(), false);
    std::optional<CatalogueReloader> reloader;
    try {
        // Without a store, watch stays empty; with one, each call opens a new feed on the same
        // store.
        CatalogueSource source{read, {}};
        // store is declared before reloader, so it is destroyed after it and outlives this
        // capture.
        if (store)
            source.watch = [&store] { return store->Watch(); };
        // The feed opened before the first read is passed on, so no change made since that read is
        // lost.
        reloader.emplace(std::move(source), std::move(changes), catalogue, status, optionsRead,
                         *options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue-server: %s\n", e.what());
        return 1;
    }

    HttpServer::Options serving;
    // --quiet wins over --access-log and gives "off".
    serving.accessLog = parser.isSet(QStringLiteral("quiet"))
                            ? std::string("off")
                            : parser.value(QStringLiteral("access-log")).toStdString();
    // --access-log has no default value, so when absent it is empty and becomes "-", standard
    // error.
    if (serving.accessLog.empty())
        serving.accessLog = "-";
    for (const QString& proxy : parser.values(QStringLiteral("trusted-proxy")))
        serving.trustedProxies.push_back(proxy.toStdString());
    // MiB to bytes: the default 64 << 20 gives 67108864, and 0 gives 0.
    serving.answerCacheBytes = std::size_t(cacheMiB) << 20;
    std::optional<HttpServer> server;
    try {
        server.emplace(catalogue, status, serving);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue-server: %s\n", error.what());
        // A server that cannot be built exits with 2, while a failure to listen below gives 1.
        return 2;
    }
    int boundPort = 0;
    try {
        // Listen returns the port actually bound. With --port 0 that is the one picked, which the
        // banner shows.
        boundPort = server->Listen(host, port);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue-server: cannot listen on %s:%d: %s\n", host.c_str(), port,
                     error.what());
        return 1;
    }
    std::printf("catalogue-server: serving http://%s:%d%s (%lld products); %s\n", host.c_str(),
                boundPort, Protocol::PagePath.data(),
                static_cast<long long>(catalogue.Current()->productCount()), versionText().c_str());
    // Flushed so the banner is written out before ready is signalled, even when stdout is a fully
    // buffered pipe.
    std::fflush(stdout);
    // Signalled only after Listen succeeded, so it comes once connections can be accepted.
    ServiceManager::Ready();
    // hardware_concurrency may return 0 when unknown, and max makes that one thread. Run returns
    // after draining, and main ends with 0.
    server->Run(int(std::max(1U, std::thread::hardware_concurrency())),
                std::chrono::seconds(drainSeconds));
    return 0;
}
