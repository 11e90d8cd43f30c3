// catalogue-server: the catalogue service page with a sample catalogue.

#include "CatalogueDatabase.h"
#include "CatalogueService.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <httplib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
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

    // Signals go to one thread, which stops the server; the others never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    // A thread per open connection: enough that clients holding connections
    // idle cannot keep others waiting.
    server.new_task_queue = [] { return new httplib::ThreadPool(256); };
    // Accepted connections inherit TCP_NODELAY: a response leaves in two
    // writes, and Nagle's algorithm would hold the second for the peer's
    // delayed acknowledgement. The port is reused after a restart but never
    // shared with a second process (no SO_REUSEPORT, which the library's
    // defaults would set), so a taken port is an error.
    server.set_socket_options([](socket_t socket) {
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    });
    server.set_keep_alive_max_count(1000);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.Get(".*", [&service](const httplib::Request& request, httplib::Response& response) {
        ServiceResponse answer;
        try {
            answer = service.Handle(request.target);
        } catch (const std::exception&) {
            answer = {500, "text/plain; charset=utf-8", "internal error\n"};
        }
        response.status = answer.status;
        response.set_content(answer.body.constData(), std::size_t(answer.body.size()),
                             answer.contentType.constData());
    });
    if (!parser.isSet(QStringLiteral("quiet"))) {
        server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
            std::fprintf(stderr, "%s \"%s %s %s\" %d %zu\n", request.remote_addr.c_str(),
                         request.method.c_str(), request.target.c_str(), request.version.c_str(),
                         response.status, response.body.size());
        });
    }

    errno = 0;
    const int boundPort =
        port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (boundPort < 0) {
        const int reason = errno;
        std::fprintf(stderr, "catalogue-server: cannot listen on %s:%d: %s\n", host.c_str(), port,
                     reason ? std::strerror(reason) : "no usable address");
        return 1;
    }
    std::printf("catalogue-server: serving http://%s:%d%s (%lld products)\n", host.c_str(),
                boundPort, CatalogueService::PagePath.data(),
                static_cast<long long>(service.productCount()));
    std::fflush(stdout);

    std::thread stopper([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.listen_after_bind();
    // Wakes the signal thread when the server ended on its own.
    if (server.is_running() == false)
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
