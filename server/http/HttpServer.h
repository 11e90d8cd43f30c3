#pragma once

#include "service/ServedCatalogue.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// The HTTP side of catalogue-server, event-driven on Asio with Beast's
// request parser: one event loop per thread, the first of which accepts and
// hands each connection to the loop with the fewest; keep-alive with an idle time-out of 5 s, swept
// once a second; a request's head may hold 16 KiB, so a connection holds
// little memory however many are open. Each loop keeps the answers to GET
// requests of the catalogue it serves whole, head and body, and writes
// them as they stand with the Date of the second. The port is never shared
// with another process.
class HttpServer {
public:
    struct Options {
        // One line per request on standard error, and the cache's hits at
        // the end.
        bool log = true;
        // What the loops may keep of whole answers, together; 0 keeps none.
        std::size_t answerCacheBytes = std::size_t(64) << 20;
    };

    // Answers from the catalogue `served` holds as each request comes.
    HttpServer(const ServedCatalogue& served, const Options& options);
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
