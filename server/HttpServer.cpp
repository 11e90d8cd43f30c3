#include "HttpServer.h"

#include "ServiceManager.h"
#include "protocol/Service.h"

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr std::size_t MaxHeadBytes = 16 * 1024;
// A list of designations is the largest body a request sends.
constexpr std::size_t MaxBodyBytes = std::size_t(Protocol::Lists::MaxBodyBytes);
constexpr auto IdleTimeout = std::chrono::seconds(5);
constexpr int MaxRequestsPerConnection = 1000;

using Request = http::request<http::string_body>;

// A socket's send buffer: room for any answer of a bounded search at once.
constexpr int SendBufferBytes = 4 << 20;

// Each write hands the system all that is left, not 64 KiB at a time: an
// answer leaves in one write while the send buffer has room for it, so a
// server that dies has sent it whole or not begun it, and a proxy in front
// can ask the next server for one it never began.
std::size_t allThatIsLeft(const beast::error_code& error, std::size_t) {
    return error ? 0 : std::numeric_limits<std::size_t>::max();
}

// A response as it goes on the wire, its head and the service's body written
// one after the other without being copied together, with what the access
// log tells of it.
struct Reply {
    std::string head;
    QByteArray body;
    int status = 0;
    std::size_t bodySize = 0;
    bool keepAlive = false;

    std::string bytes() const { return head + std::string(body.constData(), body.size()); }
};

Reply reply(int status, std::string_view contentType, const QByteArray& body, bool withBody,
            bool keepAlive) {
    Reply answer{{}, withBody ? body : QByteArray(), status, std::size_t(body.size()), keepAlive};
    std::string& out = answer.head;
    out.reserve(160);
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    const beast::string_view phrase = http::obsolete_reason(http::int_to_status(unsigned(status)));
    out.append(phrase.data(), phrase.size());
    out += "\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    out += "Content-Length: ";
    out += std::to_string(answer.bodySize);
    out += "\r\n";
    if (!contentType.empty()) {
        out += "Content-Type: ";
        out += contentType;
        out += "\r\n";
    }
    if (keepAlive)
        out += "Keep-Alive: timeout=5, max=1000\r\n";
    out += "\r\n";
    return answer;
}

// A request that could not be read: the connection ends after the answer.
Reply badRequest() {
    return reply(400, {}, {}, true, false);
}

// A body beyond the limit, which is not read: the connection ends after the
// answer.
Reply tooLarge() {
    return reply(413, "text/plain; charset=utf-8",
                 "a request's body is at most " + QByteArray::number(qsizetype(MaxBodyBytes >> 10))
                     + " KiB\n",
                 true, false);
}

Reply answer(const CatalogueService& service, const Request& request, bool keepAlive) {
    if (request.version() != 10 && request.version() != 11)
        return badRequest();
    const bool head = request.method() == http::verb::head;
    const bool post = request.method() == http::verb::post;
    if (request.method() != http::verb::get && !head && !post)
        return reply(404, {}, {}, true, keepAlive);
    ServiceResponse response;
    try {
        const std::string_view target(request.target().data(), request.target().size());
        response = post ? service.Handle(target, request.body()) : service.Handle(target);
    } catch (const std::exception&) {
        response = {500, "text/plain; charset=utf-8", "internal error\n"};
    }
    return reply(response.status,
                 std::string_view(response.contentType.constData(),
                                  std::size_t(response.contentType.size())),
                 response.body, !head, keepAlive);
}

bool isParseError(const beast::error_code& error) {
    return error.category() == http::make_error_code(http::error::bad_target).category()
           && error != http::error::end_of_stream;
}

void prepare(http::request_parser<http::string_body>& parser) {
    parser.header_limit(MaxHeadBytes);
    parser.body_limit(MaxBodyBytes);
}

class Session;

// What the connections share with the server as it stops: whether it
// drains, and how many are open; the last to close while it drains ends it.
struct Drain {
    std::atomic<bool> draining{false};
    std::atomic<int> open{0};
    std::function<void()> done;
};

// An event loop and the connections that live on it, which only its thread
// touches. The connections go before the set that holds them.
struct Loop {
    std::unordered_set<Session*> sessions;
    asio::io_context context{1};
};

// One connection: reads a request, answers it, and reads the next while the
// client keeps the connection. While the server drains, an answer says that
// it closes the connection, and a connection waiting for its next request
// closes.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const ServedCatalogue& served, bool log, Loop& loop, Drain& drain)
        : stream_(std::move(socket))
        , served_(served)
        , log_(log)
        , loop_(loop)
        , drain_(drain) {
        ++drain_.open;
    }
    ~Session() {
        loop_.sessions.erase(this);
        if (--drain_.open == 0 && drain_.draining)
            drain_.done();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() {
        loop_.sessions.insert(this);
        if (log_) {
            beast::error_code ignored;
            remote_ = stream_.socket().remote_endpoint(ignored).address().to_string();
        }
        read();
    }

    // The server drains: a connection that waits for a request of which
    // nothing has come closes now.
    void closeIfIdle() {
        if (reading_ && buffer_.size() == 0 && !parser_->got_some())
            stream_.cancel();
    }

private:
    void read() {
        parser_.emplace();
        prepare(*parser_);
        reading_ = true;
        stream_.expires_after(IdleTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->onRead(error);
                         });
    }

    void onRead(const beast::error_code& error) {
        reading_ = false;
        if (error && !isParseError(error)) {
            close();
            return;
        }
        Reply answered = error == http::error::body_limit ? tooLarge() : badRequest();
        if (!error) {
            const Request& request = parser_->get();
            answered = answer(*served_.Current(), request,
                              request.keep_alive() && ++answered_ < MaxRequestsPerConnection
                                  && !drain_.draining);
            if (log_)
                std::fprintf(stderr, "%s \"%s %s HTTP/%u.%u\" %d %zu\n", remote_.c_str(),
                             std::string(request.method_string()).c_str(),
                             std::string(request.target()).c_str(), request.version() / 10,
                             request.version() % 10, answered.status, answered.bodySize);
        }
        out_ = std::move(answered);
        // The idle time-out, and a second more for every MiB of the answer.
        stream_.expires_after(IdleTimeout + std::chrono::seconds(out_.body.size() >> 20));
        const std::array<asio::const_buffer, 2> buffers{
            asio::buffer(out_.head),
            asio::buffer(out_.body.constData(), std::size_t(out_.body.size()))};
        asio::async_write(stream_, buffers, allThatIsLeft,
                          [self = shared_from_this()](beast::error_code written, std::size_t) {
                              // Draining, a request already come is answered;
                              // the connection waits for no other.
                              if (written || !self->out_.keepAlive
                                  || (self->drain_.draining && self->buffer_.size() == 0))
                                  self->close();
                              else
                                  self->read();
                          });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_{MaxHeadBytes + MaxBodyBytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    const ServedCatalogue& served_;
    const bool log_;
    Loop& loop_;
    Drain& drain_;
    std::string remote_;
    Reply out_;
    int answered_ = 0;
    bool reading_ = false;
};

} // namespace

class HttpServer::Impl {
public:
    Impl(const ServedCatalogue& served, bool log)
        : served_(served)
        , log_(log) {}

    int listen(const std::string& host, int port) {
        beast::error_code error;
        asio::ip::address address = asio::ip::make_address(host, error);
        if (error) {
            tcp::resolver resolver(acceptContext_);
            const auto found = resolver.resolve(host, std::to_string(port), error);
            if (error || found.empty())
                throw std::runtime_error(error ? error.message() : "no such host");
            address = found.begin()->endpoint().address();
        }
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        // Reused after a restart, never shared with a second process.
        if (acceptor_.open(endpoint.protocol(), error)
            || acceptor_.set_option(asio::socket_base::reuse_address(true), error)
            || acceptor_.bind(endpoint, error)
            || acceptor_.listen(asio::socket_base::max_listen_connections, error))
            throw std::runtime_error(error.message());
        return acceptor_.local_endpoint().port();
    }

    void run(int threads, std::chrono::seconds drainLimit) {
        // Every connection lives on one of the threads' own event loops.
        std::vector<std::unique_ptr<Loop>> loops;
        std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
        for (int i = 0; i < std::max(threads, 1); ++i) {
            loops.push_back(std::make_unique<Loop>());
            busy.push_back(asio::make_work_guard(loops.back()->context));
        }
        asio::signal_set signals(acceptContext_, SIGINT, SIGTERM);
        asio::steady_timer limit(acceptContext_);
        const auto stop = [&] {
            busy.clear();
            for (const auto& loop : loops)
                loop->context.stop();
            acceptContext_.stop();
        };
        drain_.done = [&] { asio::post(acceptContext_, stop); };
        // The first signal drains: no new connection, every request come
        // answered, every answer begun finished, idle connections closed, for
        // up to `drainLimit`. A second one ends it at once.
        signals.async_wait([&](const beast::error_code& error, int) {
            if (error)
                return;
            acceptor_.close();
            retry_.cancel();
            ServiceManager::Stopping();
            drain_.draining = true;
            if (drain_.open == 0) {
                stop();
                return;
            }
            for (const auto& loop : loops) {
                asio::post(loop->context, [&loop = *loop] {
                    for (Session* session : std::vector(loop.sessions.begin(), loop.sessions.end()))
                        session->closeIfIdle();
                });
            }
            limit.expires_after(drainLimit);
            limit.async_wait([&](const beast::error_code& expired) {
                if (!expired) {
                    std::fprintf(stderr, "catalogue-server: %d connection(s) cut after %llds\n",
                                 int(drain_.open), static_cast<long long>(drainLimit.count()));
                    stop();
                }
            });
            signals.async_wait([&](const beast::error_code& again, int) {
                if (!again)
                    stop();
            });
        });
        accept(loops);
        std::vector<std::thread> running;
        for (const auto& loop : loops)
            running.emplace_back([&loop] { runLogged(loop->context); });
        runLogged(acceptContext_);
        for (std::thread& thread : running)
            thread.join();
        // The cancelled accept holds a socket of one of the loops: it ends
        // here, while the loops stand.
        acceptor_.close();
        acceptContext_.restart();
        acceptContext_.poll();
        // Connections cut at the end go with their loops, and end nothing.
        drain_.done = [] {};
        loops.clear();
    }

private:
    void accept(const std::vector<std::unique_ptr<Loop>>& loops) {
        Loop& loop = *loops[next_++ % loops.size()];
        acceptor_.async_accept(
            loop.context, [this, &loops, &loop](beast::error_code error, tcp::socket socket) {
                if (!acceptor_.is_open())
                    return;
                if (error) {
                    // Out of descriptors or memory: try again a little later
                    // rather than spin.
                    retry_.expires_after(std::chrono::milliseconds(100));
                    retry_.async_wait([this, &loops](const beast::error_code&) {
                        if (acceptor_.is_open())
                            accept(loops);
                    });
                    return;
                }
                // Responses leave in one write; no delay waiting for more.
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                socket.set_option(asio::socket_base::send_buffer_size(SendBufferBytes), ignored);
                auto session =
                    std::make_shared<Session>(std::move(socket), served_, log_, loop, drain_);
                asio::post(loop.context, [session] { session->start(); });
                accept(loops);
            });
    }

    // Runs a loop to its end; a handler that throws is reported and the loop
    // goes on with the rest.
    static void runLogged(asio::io_context& loop) {
        for (;;) {
            try {
                loop.run();
                return;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "catalogue-server: %s\n", error.what());
            }
        }
    }

    const ServedCatalogue& served_;
    const bool log_;
    asio::io_context acceptContext_{1};
    tcp::acceptor acceptor_{acceptContext_};
    asio::steady_timer retry_{acceptContext_};
    std::size_t next_ = 0;
    Drain drain_;
};

HttpServer::HttpServer(const ServedCatalogue& served, bool log)
    : impl_(std::make_unique<Impl>(served, log)) {}

HttpServer::~HttpServer() = default;

int HttpServer::Listen(const std::string& host, int port) {
    return impl_->listen(host, port);
}

void HttpServer::Run(int threads, std::chrono::seconds drainLimit) {
    impl_->run(threads, drainLimit);
}

std::string AnswerRequest(const CatalogueService& service, std::string_view request) {
    http::request_parser<http::string_body> parser;
    prepare(parser);
    parser.eager(true);
    beast::error_code error;
    std::size_t used = 0;
    while (!error && !parser.is_done() && used < request.size())
        used += parser.put(asio::buffer(request.substr(used)), error);
    if (error == http::error::need_more || (!error && !parser.is_done()))
        return {};
    if (error)
        return (error == http::error::body_limit ? tooLarge() : badRequest()).bytes();
    return answer(service, parser.get(), parser.get().keep_alive()).bytes();
}
