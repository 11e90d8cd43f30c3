#include "HttpServer.h"

#include "AccessLog.h"
#include "AnswerCache.h"
#include "RequestMetrics.h"
#include "ServerReport.h"
#include "protocol/Service.h"
#include "service/ServiceManager.h"

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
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
using Clock = std::chrono::steady_clock;

constexpr std::size_t MaxHeadBytes = 16 * 1024;
// A list of designations is the largest body a request sends.
constexpr std::size_t MaxBodyBytes = std::size_t(Protocol::Lists::MaxBodyBytes);
constexpr auto IdleTimeout = std::chrono::seconds(5);
constexpr int MaxRequestsPerConnection = 1000;
// How often each loop sweeps its idle connections and renews its Date.
constexpr auto Tick = std::chrono::seconds(1);

// A socket's send buffer: room for any answer of a bounded search at once.
constexpr int SendBufferBytes = 4 << 20;

// Each write hands the system all that is left, not 64 KiB at a time: an
// answer leaves in one write while the send buffer has room for it, so a
// server that dies has sent it whole or not begun it, and a proxy in front
// can ask the next server for one it never began.
std::size_t allThatIsLeft(const beast::error_code& error, std::size_t) {
    return error ? 0 : std::numeric_limits<std::size_t>::max();
}

// "Date: Sun, 06 Nov 1994 08:49:37 GMT", the IMF-fixdate of RFC 9110, and
// the empty line that ends the head after it.
std::string dateLine(std::time_t when) {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&when, &utc);
    char line[64];
    std::snprintf(line, sizeof line, "Date: %s, %02d %s %04d %02d:%02d:%02d GMT\r\n\r\n",
                  Days[utc.tm_wday], utc.tm_mday, Months[utc.tm_mon], utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return line;
}

const SharedAnswer& badRequest() {
    static const SharedAnswer answer = std::make_shared<const Answer>(400, "", QByteArray());
    return answer;
}

// A body beyond the limit, which is not read.
const SharedAnswer& tooLarge() {
    static const SharedAnswer answer = std::make_shared<const Answer>(
        413, "text/plain; charset=utf-8",
        "a request's body is at most " + QByteArray::number(qsizetype(MaxBodyBytes >> 10))
            + " KiB\n");
    return answer;
}

const SharedAnswer& notFound() {
    static const SharedAnswer answer = std::make_shared<const Answer>(404, "", QByteArray());
    return answer;
}

// What a request is, as far as the service needs it: its method, target,
// version, whether it waits for a 100 Continue before its body, and its
// posted body, read by Beast's parser into buffers the connection keeps
// from one request to the next; the head's other fields are not kept.
class RequestParser : public http::basic_parser<true> {
public:
    struct Buffers {
        std::string method;
        std::string target;
        std::string body;
        // What the access log tells of a request.
        std::string userAgent;
        std::string referer;
        std::string forwardedFor;
    };

    explicit RequestParser(Buffers& buffers)
        : buffers_(buffers) {
        header_limit(MaxHeadBytes);
        body_limit(MaxBodyBytes);
        for (std::string* text : {&buffers_.method, &buffers_.target, &buffers_.body,
                                  &buffers_.userAgent, &buffers_.referer, &buffers_.forwardedFor})
            text->clear();
    }

    http::verb verb() const { return verb_; }
    int httpVersion() const { return version_; }
    bool expectsContinue() const { return expectsContinue_ && version_ == 11; }

private:
    void on_request_impl(http::verb method, beast::string_view methodText,
                         beast::string_view target, int version, beast::error_code&) override {
        verb_ = method;
        version_ = version;
        buffers_.method.assign(methodText.data(), methodText.size());
        buffers_.target.assign(target.data(), target.size());
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
    void on_field_impl(http::field name, beast::string_view fieldName, beast::string_view value,
                       beast::error_code&) override {
        if (name == http::field::expect)
            expectsContinue_ = beast::iequals(value, "100-continue");
        else if (name == http::field::user_agent)
            buffers_.userAgent.assign(value.data(), value.size());
        else if (name == http::field::referer)
            buffers_.referer.assign(value.data(), value.size());
        else if (name == http::field::unknown && beast::iequals(fieldName, "X-Forwarded-For"))
            buffers_.forwardedFor.append(buffers_.forwardedFor.empty() ? "" : ", ")
                .append(value.data(), value.size());
    }
    void on_header_impl(beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                           beast::error_code&) override {
        if (length)
            buffers_.body.reserve(std::size_t(*length));
    }
    std::size_t on_body_impl(beast::string_view piece, beast::error_code&) override {
        buffers_.body.append(piece.data(), piece.size());
        return piece.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view piece,
                                   beast::error_code&) override {
        buffers_.body.append(piece.data(), piece.size());
        return piece.size();
    }
    void on_finish_impl(beast::error_code&) override {}

    Buffers& buffers_;
    http::verb verb_ = http::verb::unknown;
    int version_ = 11;
    bool expectsContinue_ = false;
};

// What a client that waits before it sends its body is told to go on with.
constexpr std::string_view ContinueLine = "HTTP/1.1 100 Continue\r\n\r\n";
// A connection keeps buffers of up to this size for its next request.
constexpr std::size_t KeptBufferBytes = 64 * 1024;

// A data sheet may run its own inline script and style and show images of
// its own, and nothing else; no answer is read as another type than it says.
constexpr std::string_view SheetFields =
    "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; "
    "style-src 'unsafe-inline'; img-src data:; form-action 'none'; base-uri 'none'; "
    "frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n";
constexpr std::string_view AnswerFields = "X-Content-Type-Options: nosniff\r\n";
// The health check and the metrics are of the moment.
constexpr std::string_view ReportFields =
    "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";

// The answer of `service` to a request read whole.
SharedAnswer answer(const CatalogueService& service, const RequestParser& request,
                    const RequestParser::Buffers& read) {
    if (request.httpVersion() != 10 && request.httpVersion() != 11)
        return badRequest();
    const http::verb verb = request.verb();
    if (verb != http::verb::get && verb != http::verb::head && verb != http::verb::post)
        return notFound();
    ServiceResponse response;
    try {
        response = verb == http::verb::post ? service.Handle(read.target, read.body)
                                            : service.Handle(read.target);
    } catch (const std::exception&) {
        response = {500, "text/plain; charset=utf-8", "internal error\n"};
    }
    const std::string_view type(response.contentType.constData(),
                                std::size_t(response.contentType.size()));
    return std::make_shared<const Answer>(response.status, type, std::move(response.body),
                                          type.starts_with("text/html") ? SheetFields
                                                                        : AnswerFields);
}

bool isParseError(const beast::error_code& error) {
    return error.category() == http::make_error_code(http::error::bad_target).category()
           && error != http::error::end_of_stream;
}

class Session;

// What the connections share with the server as it stops: whether it
// drains, and how many are open; the last to close while it drains ends it.
struct Drain {
    std::atomic<bool> draining{false};
    std::atomic<int> open{0};
    std::function<void()> done;
};

// An event loop, the connections it serves, which only its thread touches,
// and what it keeps for them: the catalogue it serves from, its answers, the
// Date of this second. The connections go before the rest.
struct Loop {
    Loop(const ServedCatalogue& catalogue, std::size_t cacheBytes, asio::io_context& listWork,
         AccessLog* log)
        : served(catalogue)
        , cache(cacheBytes)
        , lists(listWork)
        , accessLog(log) {}

    // The catalogue served now, read without a lock: a new one is taken,
    // and the answers of the old one dropped, when the served catalogue's
    // generation moves on.
    const std::shared_ptr<const CatalogueService>& current() {
        if (const std::uint64_t now = served.Generation(); now != generation || !service) {
            service = served.Current();
            generation = now;
            cache.Clear();
        }
        return service;
    }

    asio::io_context context{1};
    asio::steady_timer tick{context};
    const ServedCatalogue& served;
    std::shared_ptr<const CatalogueService> service;
    std::uint64_t generation = 0;
    AnswerCache cache;
    std::string date;
    // Where posted lists are answered, apart from the loops: a long list
    // holds up no search.
    asio::io_context& lists;
    std::unordered_set<Session*> sessions;
    // Its connections, counted from when they are handed to it.
    std::atomic<int> open{0};
    RequestMetrics metrics;
    // The health check's or the metrics' answer, made as they are asked.
    std::function<SharedAnswer(Operation)> report;
    // Lines for the access log, written a second's worth at a time; none
    // without a log.
    AccessLog* const accessLog;
    std::string logLines;
    std::vector<asio::ip::address> trustedProxies;

    void flushLog() {
        if (accessLog && !logLines.empty())
            accessLog->Write(logLines);
    }
};

// A loop writes its lines when they come to this much, or at its tick.
constexpr std::size_t LogBufferBytes = 16 * 1024;

// Errors that end a connection in the ordinary way: the client closed or
// reset it, or the server cancelled what it waited for.
bool isOrdinaryEnd(const beast::error_code& error) {
    return error == http::error::end_of_stream || error == asio::error::eof
           || error == asio::error::operation_aborted || error == asio::error::connection_reset
           || error == asio::error::broken_pipe;
}

// One connection, in steps: read a request, answer it, read the next while
// the client keeps the connection. While the server drains, an answer says
// that it closes the connection, and a connection waiting for its next
// request closes. The loop's tick closes a connection idle too long. It is
// counted, in its loop and in the drain, by the acceptor that hands it over.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Loop& loop, Drain& drain)
        : socket_(std::move(socket))
        , loop_(loop)
        , drain_(drain) {}
    ~Session() {
        loop_.sessions.erase(this);
        --loop_.open;
        if (--drain_.open == 0 && drain_.draining)
            drain_.done();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() {
        loop_.sessions.insert(this);
        beast::error_code ignored;
        peer_ = socket_.remote_endpoint(ignored).address();
        if (loop_.accessLog)
            peerText_ = peer_.to_string();
        doRead();
    }

    // The server drains: a connection that waits for a request of which
    // nothing has come closes now.
    void closeIfIdle() {
        if (reading_ && buffer_.size() == 0 && !parser_->got_some())
            cancel();
    }
    // Closes a connection that has waited for a request, or for its client
    // to take an answer, longer than it may.
    void sweep(Clock::time_point now) {
        const auto allowed =
            reading_ ? IdleTimeout
                     : IdleTimeout + std::chrono::seconds(out_ ? out_->body.size() >> 20 : 0);
        if (now - since_ > allowed)
            cancel();
    }

private:
    // Reads a request's head, then its body: a client that waits to be
    // told to go on is told, once the head shows the body is welcome.
    void doRead() {
        parser_.emplace(read_);
        reading_ = true;
        since_ = Clock::now();
        begun_.reset();
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    self->onHead(error);
                                });
    }

    void onHead(const beast::error_code& error) {
        markBegun();
        if (error || parser_->is_done()) {
            onRead(error);
            return;
        }
        if (!parser_->expectsContinue()) {
            readBody();
            return;
        }
        asio::async_write(socket_, asio::buffer(ContinueLine),
                          [self = shared_from_this()](beast::error_code written, std::size_t) {
                              if (written)
                                  self->onRead(written);
                              else
                                  self->readBody();
                          });
    }

    void readBody() {
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->onRead(error);
                         });
    }

    // A request read whole is answered; one that breaks HTTP's rules or the
    // limits gets its error status; a connection that ended is closed.
    void onRead(const beast::error_code& error) {
        reading_ = false;
        if (error && !isParseError(error)) {
            if (!isOrdinaryEnd(error))
                logError("the request could not be read", error);
            close();
            return;
        }
        markBegun();
        operation_ = OperationOf(read_.target);
        if (error) {
            operation_ = Operation::Other;
            doAnswer(error == http::error::body_limit ? tooLarge() : badRequest(), false, true);
            return;
        }
        const bool keepAlive =
            parser_->keep_alive() && ++answered_ < MaxRequestsPerConnection && !drain_.draining;
        if ((operation_ == Operation::Health || operation_ == Operation::Metrics)
            && (parser_->verb() == http::verb::get || parser_->verb() == http::verb::head)) {
            onAnswerMade(loop_.report(operation_), keepAlive);
            return;
        }
        std::shared_ptr<const CatalogueService> service = loop_.current();
        if (parser_->verb() == http::verb::post) {
            // The request stays as it is until its answer comes back here;
            // the connection goes with its loop, never with the list thread.
            asio::post(loop_.lists, [self = shared_from_this(), service = std::move(service),
                                     keepAlive]() mutable {
                SharedAnswer made = answer(*service, *self->parser_, self->read_);
                asio::io_context& loop = self->loop_.context;
                asio::post(loop, [self = std::move(self), made = std::move(made), keepAlive] {
                    self->onAnswerMade(made, keepAlive);
                });
            });
            return;
        }
        onAnswerMade(answerFor(*service), keepAlive);
    }

    void onAnswerMade(const SharedAnswer& answer, bool keepAlive) {
        doAnswer(answer, keepAlive && answer != badRequest(), parser_->verb() != http::verb::head);
    }

    // A GET's answer kept from before, else the service's.
    SharedAnswer answerFor(const CatalogueService& service) {
        const http::verb verb = parser_->verb();
        const bool cacheable = verb == http::verb::get || verb == http::verb::head;
        if (cacheable) {
            if (SharedAnswer kept = loop_.cache.Find(read_.target))
                return kept;
        }
        SharedAnswer made = answer(service, *parser_, read_);
        if (cacheable && made->status == 200)
            loop_.cache.Keep(read_.target, made);
        return made;
    }

    void doAnswer(SharedAnswer answer, bool keepAlive, bool withBody) {
        out_ = std::move(answer);
        keepAlive_ = keepAlive;
        since_ = Clock::now();
        const std::string& head = keepAlive_ ? out_->keepAliveHead : out_->closeHead;
        // The Date of this second, copied: the loop renews its own between
        // the pieces of a long write.
        date_ = loop_.date;
        headBytes_ = head.size() + date_.size();
        const std::array<asio::const_buffer, 3> buffers{
            asio::buffer(head), asio::buffer(date_),
            asio::buffer(out_->body.constData(), withBody ? std::size_t(out_->body.size()) : 0)};
        asio::async_write(socket_, buffers, allThatIsLeft,
                          [self = shared_from_this()](beast::error_code error, std::size_t sent) {
                              self->onAnswered(error, sent);
                          });
    }

    // Draining, a request already come is answered; the connection waits
    // for no other.
    void onAnswered(const beast::error_code& error, std::size_t sent) {
        record(sent > headBytes_ ? sent - headBytes_ : 0);
        if (error && !isOrdinaryEnd(error))
            logError("the answer could not be sent", error);
        if (error || !keepAlive_ || (drain_.draining && buffer_.size() == 0)) {
            close();
            return;
        }
        // A list's body is not kept for the small requests that follow.
        if (read_.body.capacity() > KeptBufferBytes)
            std::string().swap(read_.body);
        if (buffer_.size() == 0 && buffer_.capacity() > KeptBufferBytes)
            buffer_.shrink_to_fit();
        doRead();
    }

    void markBegun() {
        if (!begun_) {
            begun_ = Clock::now();
            at_ = std::chrono::system_clock::now();
        }
    }

    // The answer sent, `bodyBytes` of its body: counted, and logged.
    void record(std::size_t bodyBytes) {
        const auto took = Clock::now() - *begun_;
        loop_.metrics.Count(operation_, out_->status, took);
        if (!loop_.accessLog)
            return;
        const std::string forwarded =
            read_.forwardedFor.empty() || loop_.trustedProxies.empty()
                ? std::string()
                : ClientOf(peer_, read_.forwardedFor, loop_.trustedProxies);
        AppendLogLine(loop_.logLines, {.client = forwarded.empty() ? peerText_ : forwarded,
                                       .at = at_,
                                       .method = read_.method,
                                       .target = read_.target,
                                       .version = parser_->httpVersion(),
                                       .status = out_->status,
                                       .bytes = bodyBytes,
                                       .referer = read_.referer,
                                       .userAgent = read_.userAgent,
                                       .took = took});
        if (loop_.logLines.size() >= LogBufferBytes)
            loop_.flushLog();
    }

    void logError(const char* what, const beast::error_code& error) const {
        if (loop_.accessLog)
            std::fprintf(stderr, "%s: %s: %s\n", peerText_.c_str(), what, error.message().c_str());
    }

    void cancel() {
        beast::error_code ignored;
        socket_.cancel(ignored);
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
    }

    tcp::socket socket_;
    beast::flat_buffer buffer_{MaxHeadBytes + MaxBodyBytes};
    RequestParser::Buffers read_;
    std::optional<RequestParser> parser_;
    Loop& loop_;
    Drain& drain_;
    asio::ip::address peer_;
    std::string peerText_; // for the log
    // The request being answered: what it asks, and since when.
    Operation operation_ = Operation::Other;
    std::optional<Clock::time_point> begun_;
    std::chrono::system_clock::time_point at_;
    SharedAnswer out_;
    std::string date_;
    std::size_t headBytes_ = 0;
    Clock::time_point since_ = Clock::now();
    int answered_ = 0;
    bool reading_ = false;
    bool keepAlive_ = false;
};

} // namespace

// The server in steps: listen; run the loops, the first of which accepts and
// hands each connection on; once a second, tick each loop; on the first
// signal, drain; at the drain's end, its limit or a second signal, stop.
class HttpServer::Impl {
public:
    Impl(const ServedCatalogue& served, const ServiceStatus& status, const Options& options)
        : served_(served)
        , status_(status)
        , options_(options) {
        for (const std::string& proxy : options.trustedProxies) {
            beast::error_code error;
            trustedProxies_.push_back(asio::ip::make_address(proxy, error));
            if (error)
                throw std::runtime_error("--trusted-proxy needs an IP address, not \"" + proxy
                                         + '"');
        }
        if (options.accessLog == "-") {
            accessLog_ = std::make_unique<AccessLog>(STDERR_FILENO, false);
        } else if (options.accessLog != "off") {
            const int file =
                ::open(options.accessLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
            if (file < 0)
                throw std::runtime_error("cannot open the access log " + options.accessLog + ": "
                                         + std::generic_category().message(errno));
            accessLog_ = std::make_unique<AccessLog>(file, true);
        }
    }

    int listen(const std::string& host, int port) {
        asio::io_context resolving;
        tcp::acceptor acceptor(resolving);
        beast::error_code error;
        asio::ip::address address = asio::ip::make_address(host, error);
        if (error) {
            tcp::resolver resolver(resolving);
            const auto found = resolver.resolve(host, std::to_string(port), error);
            if (error || found.empty())
                throw std::runtime_error(error ? error.message() : "no such host");
            address = found.begin()->endpoint().address();
        }
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        // Reused after a restart, never shared with a second process.
        if (acceptor.open(endpoint.protocol(), error)
            || acceptor.set_option(asio::socket_base::reuse_address(true), error)
            || acceptor.bind(endpoint, error)
            || acceptor.listen(asio::socket_base::max_listen_connections, error))
            throw std::runtime_error(error.message());
        const int bound = acceptor.local_endpoint().port();
        protocol_ = endpoint.protocol();
        listening_ = acceptor.release();
        return bound;
    }

    void run(int threads, std::chrono::seconds drainLimit) {
        drainLimit_ = drainLimit;
        const int count = std::max(threads, 1);
        for (int i = 0; i < count; ++i) {
            loops_.push_back(std::make_unique<Loop>(served_, options_.answerCacheBytes / count,
                                                    *lists_, accessLog_.get()));
            loops_.back()->date = dateLine(std::time(nullptr));
            loops_.back()->trustedProxies = trustedProxies_;
            loops_.back()->report = [this](Operation operation) { return report(operation); };
            busy_.push_back(asio::make_work_guard(loops_.back()->context));
        }
        // The first loop accepts, and hands each connection to the loop that
        // has the fewest: loops that accepted on their own took a burst of
        // connections unevenly, one loop busy while another idled.
        acceptor_.emplace(loops_.front()->context, protocol_, listening_);
        drain_.done = [this] { asio::post(control_, [this] { stop(); }); };
        signals_.emplace(control_, SIGINT, SIGTERM);
        signals_->async_wait([this](const beast::error_code& error, int) { onSignal(error); });
        doAccept();
        for (const auto& loop : loops_)
            doTick(*loop);
        std::vector<std::thread> running;
        for (const auto& loop : loops_)
            running.emplace_back([&loop] { runLogged(loop->context); });
        auto listsBusy = asio::make_work_guard(*lists_);
        std::thread listing([this] { runLogged(*lists_); });
        runLogged(control_);
        for (std::thread& thread : running)
            thread.join();
        listsBusy.reset();
        lists_->stop();
        listing.join();
        for (const auto& loop : loops_)
            loop->flushLog();
        if (accessLog_)
            reportCache();
        // The cancelled accept and the ticks end here, while the loops stand;
        // connections cut at the end go with their loops, and end nothing,
        // as do lists not yet answered.
        drain_.done = [] {};
        lists_.reset();
        beast::error_code ignored;
        acceptor_->close(ignored);
        for (const auto& loop : loops_) {
            loop->tick.cancel();
            loop->context.restart();
            loop->context.poll();
        }
        acceptor_.reset();
        loops_.clear();
        signals_.reset();
    }

private:
    // The first signal drains: no new connection, every request come
    // answered, every answer begun finished, idle connections closed, for
    // up to the drain limit. A second one ends it at once.
    void onSignal(const beast::error_code& error) {
        if (error)
            return;
        ServiceManager::Stopping();
        drain_.draining = true;
        asio::post(loops_.front()->context, [this] {
            beast::error_code ignored;
            acceptor_->close(ignored);
        });
        for (const auto& loop : loops_) {
            asio::post(loop->context, [&loop = *loop] {
                for (Session* session : std::vector(loop.sessions.begin(), loop.sessions.end()))
                    session->closeIfIdle();
            });
        }
        if (drain_.open == 0) {
            stop();
            return;
        }
        limit_.expires_after(drainLimit_);
        limit_.async_wait([this](const beast::error_code& cancelled) { onDrainLimit(cancelled); });
        signals_->async_wait([this](const beast::error_code& again, int) {
            if (!again)
                stop();
        });
    }

    void onDrainLimit(const beast::error_code& cancelled) {
        if (cancelled)
            return;
        std::fprintf(stderr, "catalogue-server: %d connection(s) cut after %llds\n",
                     int(drain_.open), static_cast<long long>(drainLimit_.count()));
        stop();
    }

    void stop() {
        busy_.clear();
        for (const auto& loop : loops_)
            loop->context.stop();
        control_.stop();
    }

    // Accepts the next connection into the loop with the fewest.
    void doAccept() {
        Loop& loop =
            **std::min_element(loops_.begin(), loops_.end(),
                               [](const auto& a, const auto& b) { return a->open < b->open; });
        acceptor_->async_accept(loop.context,
                                [this, &loop](beast::error_code error, tcp::socket socket) {
                                    onAccept(loop, error, std::move(socket));
                                });
    }

    void onAccept(Loop& loop, const beast::error_code& error, tcp::socket socket) {
        if (!acceptor_->is_open())
            return;
        if (error) {
            // Out of descriptors or memory: try again on the next tick rather
            // than spin.
            if (accessLog_)
                std::fprintf(stderr, "catalogue-server: cannot accept: %s\n",
                             error.message().c_str());
            acceptPaused_ = true;
            return;
        }
        // Responses leave in one write; no delay waiting for more.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::send_buffer_size(SendBufferBytes), ignored);
        ++loop.open;
        ++drain_.open;
        asio::post(loop.context, [this, &loop, socket = std::move(socket)]() mutable {
            std::make_shared<Session>(std::move(socket), loop, drain_)->start();
        });
        doAccept();
    }

    void doTick(Loop& loop) {
        loop.tick.expires_after(Tick);
        loop.tick.async_wait([this, &loop](const beast::error_code& cancelled) {
            if (!cancelled)
                onTick(loop);
        });
    }

    // The Date of the new second, the idle connections closed; on the
    // accepting loop, an accept that failed tried again.
    void onTick(Loop& loop) {
        loop.date = dateLine(std::time(nullptr));
        loop.flushLog();
        const Clock::time_point now = Clock::now();
        for (Session* session : std::vector(loop.sessions.begin(), loop.sessions.end()))
            session->sweep(now);
        if (acceptPaused_ && &loop == loops_.front().get() && acceptor_->is_open()) {
            acceptPaused_ = false;
            doAccept();
        }
        doTick(loop);
    }

    // The health check's answer, or the metrics', as they stand.
    SharedAnswer report(Operation operation) const {
        const ServiceStatus::Snapshot status = status_.Now();
        const std::uint64_t generation = served_.Generation();
        if (operation == Operation::Health)
            return std::make_shared<const Answer>(
                drain_.draining ? 503 : 200, "application/json",
                QByteArray::fromStdString(HealthJson(status, generation, drain_.draining)),
                ReportFields);
        std::vector<LoopFigures> figures;
        for (const auto& loop : loops_)
            figures.push_back({&loop->metrics, loop->cache.Hits(), loop->cache.Misses(),
                               loop->cache.Evictions(), loop->cache.Bytes(), loop->open.load()});
        return std::make_shared<const Answer>(
            200, "text/plain; version=0.0.4; charset=utf-8",
            QByteArray::fromStdString(MetricsText(figures, status, generation)), ReportFields);
    }

    void reportCache() const {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        for (const auto& loop : loops_) {
            hits += loop->cache.Hits();
            misses += loop->cache.Misses();
        }
        if (hits + misses > 0)
            std::fprintf(stderr,
                         "catalogue-server: %llu of %llu GET requests answered from the cache "
                         "(%.1f%%)\n",
                         static_cast<unsigned long long>(hits),
                         static_cast<unsigned long long>(hits + misses),
                         100.0 * double(hits) / double(hits + misses));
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
    const ServiceStatus& status_;
    const Options options_;
    std::vector<asio::ip::address> trustedProxies_;
    std::unique_ptr<AccessLog> accessLog_;
    tcp protocol_ = tcp::v4();
    int listening_ = -1;
    std::chrono::seconds drainLimit_{0};
    // The loops go after what their handlers reach: the acceptor, the drain.
    Drain drain_;
    std::optional<tcp::acceptor> acceptor_;
    // An accept failed; the accepting loop's tick tries again.
    bool acceptPaused_ = false;
    // Signals and the drain's limit wait on a loop of their own.
    asio::io_context control_{1};
    // Posted lists are answered on a thread of their own, one at a time.
    std::optional<asio::io_context> lists_{std::in_place, 1};
    std::optional<asio::signal_set> signals_;
    asio::steady_timer limit_{control_};
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy_;
};

HttpServer::HttpServer(const ServedCatalogue& served, const ServiceStatus& status,
                       const Options& options)
    : impl_(std::make_unique<Impl>(served, status, options)) {}

HttpServer::~HttpServer() = default;

int HttpServer::Listen(const std::string& host, int port) {
    return impl_->listen(host, port);
}

void HttpServer::Run(int threads, std::chrono::seconds drainLimit) {
    impl_->run(threads, drainLimit);
}

std::string AnswerRequest(const CatalogueService& service, std::string_view request) {
    RequestParser::Buffers read;
    RequestParser parser(read);
    parser.eager(true);
    beast::error_code error;
    std::size_t used = 0;
    while (!error && !parser.is_done() && used < request.size())
        used += parser.put(asio::buffer(request.substr(used)), error);
    if (error == http::error::need_more || (!error && !parser.is_done()))
        return {};
    const SharedAnswer made = error ? (error == http::error::body_limit ? tooLarge() : badRequest())
                                    : answer(service, parser, read);
    const bool keepAlive = !error && parser.keep_alive();
    const bool withBody = error || parser.verb() != http::verb::head;
    return (keepAlive ? made->keepAliveHead : made->closeHead) + dateLine(std::time(nullptr))
           + (withBody ? std::string(made->body.constData(), std::size_t(made->body.size()))
                       : std::string());
}
