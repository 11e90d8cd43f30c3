// catalogue-server: the catalogue service page with a sample catalogue.

#include "CatalogueDatabase.h"
#include "CatalogueService.h"
#include "HttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

int positiveOption(const QCommandLineParser& parser, const QString& name, int fallback) {
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0) {
        std::fprintf(stderr, "catalogue-server: --%s needs a number of 0 or more\n",
                     qPrintable(name));
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("catalogue-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the bearing catalogue at GET /Parvik.html?T=GetBrands | GetTypes | "
                       "GetSearchParam | Search... | Product&ID=..."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"),
         QStringLiteral("Port to listen on; 0 picks a free one (default 8980)."),
         QStringLiteral("port"), QStringLiteral("8980")},
        {QStringLiteral("db"),
         QStringLiteral("SQLite catalogue file; a missing or empty one is filled first "
                        "(default: the built-in sample, in memory)."),
         QStringLiteral("file")},
        {QStringLiteral("generate"),
         QStringLiteral("Serve a synthetic catalogue of N products instead of the sample."),
         QStringLiteral("N")},
        {QStringLiteral("max-rows"),
         QStringLiteral("Cap every search result at N rows (default: no cap)."),
         QStringLiteral("N")},
        {QStringLiteral("quiet"), QStringLiteral("Write no access log.")},
    });
    parser.process(app);

    const int port = positiveOption(parser, QStringLiteral("port"), 8980);
    const int generated = positiveOption(parser, QStringLiteral("generate"), 0);
    const int maxRows = positiveOption(parser, QStringLiteral("max-rows"), 0);
    const std::string host = parser.value(QStringLiteral("host")).toStdString();

    std::unique_ptr<CatalogueDatabase> database;
    try {
        database = parser.isSet(QStringLiteral("db")) ? CatalogueDatabase::FromFile(
                       parser.value(QStringLiteral("db")).toStdString(), generated)
                                                      : CatalogueDatabase::InMemory(generated);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue-server: %s\n", e.what());
        return 1;
    }
    const CatalogueService service(*database, maxRows);

    HttpServer server(service, !parser.isSet(QStringLiteral("quiet")));
    int boundPort = 0;
    try {
        boundPort = server.Listen(host, port);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue-server: cannot listen on %s:%d: %s\n", host.c_str(), port,
                     error.what());
        return 1;
    }
    std::printf("catalogue-server: serving http://%s:%d%s (%lld products)\n", host.c_str(),
                boundPort, CatalogueService::PagePath.data(),
                static_cast<long long>(service.productCount()));
    std::fflush(stdout);
    server.Run(int(std::max(1U, std::thread::hardware_concurrency())));
    return 0;
}
