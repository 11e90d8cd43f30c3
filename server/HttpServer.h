#pragma once

#include "ServedCatalogue.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// The HTTP side of catalogue-server, event-driven on Asio with Beast's
// request parser: one thread per core, each running the connections it was
// given; keep-alive with an idle time-out of 5 s; a request's head may hold
// 16 KiB, so a connection holds little memory however many are open. The
// port is never shared with another process.
class HttpServer {
public:
    // Answers from the catalogue `served` holds as each request comes; logs
    // one line per request on standard error when `log` is set.
    HttpServer(const ServedCatalogue& served, bool log);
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
// as they came in; empty when the request is not complete. What every
// connection does with a request, for the fuzzer.
std::string AnswerRequest(const CatalogueService& service, std::string_view request);
