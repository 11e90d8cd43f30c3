#pragma once

#include "service/ServedCatalogue.h"
#include "service/ServiceStatus.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The HTTP side of catalogue-server, event-driven on Asio with Beast's
// request parser: one event loop per thread, the first of which accepts and
// hands each connection to the loop with the fewest; keep-alive with an idle time-out of 5 s, swept
// once a second; a request's head may hold 16 KiB, so a connection holds
// little memory however many are open. Each loop keeps the answers to GET
// requests of the catalogue it serves whole, head and body, and writes
// them as they stand with the Date of the second. The port is never shared
// with another process. Beside the catalogue's page it answers GET /healthz
// (how the service stands, 503 while it drains) and GET /metrics (its
// counts in Prometheus's text format), never from the cache; each loop
// counts its requests without a lock, and a scrape sums them.
class HttpServer {
public:
    struct Options {
        // Where a line per request goes, in nginx's combined format with the
        // request time after it: a file, "-" for standard error, or "off".
        std::string accessLog = "-";
        // Peers whose X-Forwarded-For names the client a line is logged for.
        std::vector<std::string> trustedProxies;
        // What the loops may keep of whole answers, together; 0 keeps none.
        std::size_t answerCacheBytes = std::size_t(64) << 20;
    };

    // Answers from the catalogue `served` holds as each request comes, and
    // tells how it stands by `status`. Throws std::runtime_error for an
    // access log that cannot be opened, or a trusted proxy that is no
    // address.
    HttpServer(const ServedCatalogue& served, const ServiceStatus& status, const Options& options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on `host`:`port`, a free port for 0; returns the port. Throws
    // std::runtime_error with the system's reason.
    int Listen(const std::string& host, int port);
    // Serves on `threads` threads until SIGINT or SIGTERM; then drains for
    // up to `drainLimit`: takes no new connection, answers every request
    // that has come and finishes every answer begun, closes connections
    // waiting for their next request, and returns when none is left. A
    // second signal ends it at once.
    void Run(int threads, std::chrono::seconds drainLimit);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The bytes a connection sends back for `request`, the bytes of one request
// as they came in, without the cache; empty when the request is not
// complete. What every connection does with a request, for the fuzzer.
std::string AnswerRequest(const CatalogueService& service, std::string_view request);
