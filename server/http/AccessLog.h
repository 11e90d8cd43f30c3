#pragma once

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One answered request as the access log tells it.
struct LoggedRequest {
    std::string_view client;
    std::chrono::system_clock::time_point at; // when it came
    std::string_view method;                  // empty for a request that broke HTTP's rules
    std::string_view target;
    int version = 11; // 10 or 11
    int status = 0;
    std::size_t bytes = 0; // of the body sent
    std::string_view referer;
    std::string_view userAgent;
    std::chrono::nanoseconds took{0}; // from its head to the end of its answer
};

// Appends `request` as a line of nginx's combined format, the request time
// in seconds after it, so that the tools that read nginx's logs read it:
//   10.0.0.7 - - [13/Dec/2026:21:30:00 +0800] "GET /Parvik.html?T=GetBrands HTTP/1.1" 200 1082 "-"
//   "Veszta/1.0.1" 0.002
// What a client sent is escaped as nginx escapes it (\x22 for a quote), so
// that no request writes a line of its own.
void AppendLogLine(std::string& out, const LoggedRequest& request);

// The client a request is from: its peer, or, where the peer is a trusted
// proxy, the last address of X-Forwarded-For that is no trusted proxy.
std::string ClientOf(const boost::asio::ip::address& peer, std::string_view forwardedFor,
                     const std::vector<boost::asio::ip::address>& trustedProxies);

// Where the access log goes: a file or standard error, written whole lines
// at a time and at most a pipe's atomic size at once, so that lines written
// by several loops, and the server's own messages, never mix.
class AccessLog {
public:
    // `descriptor` is closed at the end when `owned`.
    AccessLog(int descriptor, bool owned);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Writes `lines`, whole lines each ending in a newline, and empties it.
    void Write(std::string& lines);

private:
    std::mutex mutex_;
    const int descriptor_;
    const bool owned_;
};
