/*
 * Runs HttpGet against a local ScriptedServer whose replies are scripted per connection. It checks
 * the exact request sent, which responses give a body and which give exactly one error event, and
 * how the body-size and idle limits, unusable addresses, error handlers and concurrent callers
 * behave. The fixture shortens the connect and idle timeouts so that silent servers fail within
 * seconds. After each test it restores the saved limits and service page address, because both are
 * set through global setters that later tests would see.
 */
#include "net/ServiceAddress.h"
#include "net/T_httpgetthread.h"
#include "support/QtPrinters.h"
#include "support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::Literals::StringLiterals;
using Server = ScriptedServer;

namespace {

class HttpGetTest : public testing::Test {
protected:
    // Starts from the saved limits so only the two timeouts change: 2 s to connect and 1 s of
    // silence.
    void SetUp() override {
        HttpLimits shortLimits = saved_;
        shortLimits.connectTimeout = std::chrono::milliseconds(2000);
        shortLimits.idleTimeout = std::chrono::seconds(1);
        SetHttpLimits(shortLimits);
    }
    void TearDown() override {
        SetHttpLimits(saved_);
        SetServicePageUrl(savedPage_);
    }

    // The body HttpGet returns, with the messages of its error events.
    struct Outcome {
        QString body;
        QStringList errors;
    };
    // Collects every error message rather than counting calls, so a test can check both how many
    // errors there were and their text.
    static Outcome get(const QByteArray& url) {
        Outcome outcome;
        outcome.body = HttpGet(
            url, [&outcome](QObject*, const QString& message) { outcome.errors << message; });
        return outcome;
    }

private:
    // Member initializers run before SetUp, so these hold the values from before this test changed
    // anything.
    HttpLimits saved_ = CurrentHttpLimits();
    QByteArray savedPage_ = ServicePageUrl();
};

TEST_F(HttpGetTest, SendsExactlyTheExpectedRequest) {
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "12=Alpha"))});
    SetServicePageUrl(server.url());
    // BrandsAddress is built from the service page address set just above, so the request reaches
    // this server.
    const Outcome outcome = get(BrandsAddress());
    EXPECT_EQ(outcome.body, u"12=Alpha"_s);
    ASSERT_EQ(server.requests().size(), 1u);
    // Compared byte for byte, including header order, the Host port and the identity encoding that
    // asks the server for an uncompressed body.
    EXPECT_EQ(server.requests()[0], "GET /Parvik.html?T=GetBrands HTTP/1.1\r\n"
                                    "Host: 127.0.0.1:"
                                        + QByteArray::number(server.port())
                                        + "\r\n"
                                          "Accept: text/html, */*\r\n"
                                          "Accept-Encoding: identity\r\n"
                                          "User-Agent: Http-Get-Tobrel\r\n"
                                          "\r\n");
}

TEST_F(HttpGetTest, ChineseInTheAddressReachesTheServerEncoded) {
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "x"))});
    SetServicePageUrl(server.url());
    get(ProductAddress(u"轴承 6205"));
    ASSERT_EQ(server.requests().size(), 1u);
    // The space becomes %20 and each Chinese character its percent-encoded UTF-8 bytes.
    EXPECT_TRUE(server.requests()[0].startsWith(
        "GET /Parvik.html?T=Product&ID=%E8%BD%B4%E6%89%BF%206205 HTTP/1.1\r\n"))
        << server.requests()[0].toStdString();
}

struct ResponseCase {
    const char* name;
    ScriptedServer::Reply reply;
    // Because an empty body means failure, a 200 with an empty body is also a failure case.
    QString body; // empty: the request fails
};

// gtest prints a parameter through this overload, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const ResponseCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpGetResponse : public HttpGetTest, public testing::WithParamInterface<ResponseCase> {};

// Every case must use exactly one connection: no retry after a failure and no second request for a
// redirect.
TEST_P(HttpGetResponse, GivesTheBodyOrOneError) {
    Server server(GetParam().reply);
    const Outcome outcome = get(server.url("/Parvik.html?T=Search"));
    EXPECT_EQ(outcome.body, GetParam().body);
    EXPECT_EQ(outcome.errors,
              GetParam().body.isEmpty() ? QStringList{u"获取远程数据失败！"_s} : QStringList{});
    EXPECT_EQ(server.connections(), 1);
}

// The 128 bytes 0x80 to 0xff. With no charset given, each is expected back as the code point of
// the same value.
const QByteArray AllHighBytes = [] {
    QByteArray bytes;
    for (int b = 0x80; b <= 0xff; ++b)
        bytes += char(b);
    return bytes;
}();

// A Location header fails a 200 but not a 201, and a gzip-coded body comes back undecoded. The
// last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Responses, HttpGetResponse,
    testing::Values(
        ResponseCase{
            "Ok", {Server::send(Server::response("HTTP/1.1 200 OK", "", "hello"))}, u"hello"_s},
        ResponseCase{"OkEmpty", {Server::send(Server::response("HTTP/1.1 200 OK", "", ""))}, {}},
        ResponseCase{"NotFound",
                     {Server::send(Server::response("HTTP/1.1 404 Not Found", "", "missing"))},
                     {}},
        ResponseCase{
            "ServerError", {Server::send(Server::response("HTTP/1.1 500 Oops", "", "oops"))}, {}},
        ResponseCase{"RedirectNotFollowed",
                     {Server::send(Server::response("HTTP/1.1 302 Found",
                                                    "Location: /elsewhere\r\n", "moved"))},
                     {}},
        ResponseCase{
            "OkWithLocation",
            {Server::send(Server::response("HTTP/1.1 200 OK", "Location: /elsewhere\r\n", "x"))},
            {}},
        ResponseCase{
            "CreatedWithLocation",
            {Server::send(Server::response("HTTP/1.1 201 Created", "Location: /new\r\n", "made"))},
            u"made"_s},
        ResponseCase{"Other2xx",
                     {Server::send(Server::response("HTTP/1.1 203 Non-Authoritative", "", "x"))},
                     u"x"_s},
        ResponseCase{"ContinueThenOk",
                     {Server::send("HTTP/1.1 100 Continue\r\n\r\n"
                                   + Server::response("HTTP/1.1 200 OK", "", "after"))},
                     u"after"_s},
        ResponseCase{"Chunked",
                     {Server::send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")},
                     u"hello world"_s},
        ResponseCase{"DelimitedByClose",
                     {Server::send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close"),
                      Server::close()},
                     u"until close"_s},
        ResponseCase{"ContentCodingNotUndone",
                     {Server::send(Server::response("HTTP/1.1 200 OK", "Content-Encoding: gzip\r\n",
                                                    "\x1f\x8b"))},
                     u"\x1f\u008b"_s},
        ResponseCase{"Gb2312",
                     {Server::send(Server::response("HTTP/1.1 200 OK",
                                                    "Content-Type: text/html; charset=gb2312\r\n",
                                                    "\xd6\xd0\xce\xc4 6205"))},
                     u"中文 6205"_s},
        ResponseCase{"HighBytesWithoutCharset",
                     {Server::send(Server::response("HTTP/1.1 200 OK", "", AllHighBytes))},
                     QString::fromLatin1(AllHighBytes)},
        ResponseCase{"UnknownCharset",
                     {Server::send(Server::response(
                         "HTTP/1.1 200 OK", "Content-Type: text/plain; charset=x-no-such-set\r\n",
                         "\xd6\xd0"))},
                     u"\u00d6\u00d0"_s},
        ResponseCase{"ResetInTheBody",
                     {Server::send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"),
                      Server::reset()},
                     {}},
        ResponseCase{"ClosedInTheBody",
                     {Server::send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"),
                      Server::close()},
                     {}},
        ResponseCase{"ClosedWithoutAnswer", {Server::close()}, {}},
        ResponseCase{"NotHttp", {Server::send("hello\r\n\r\n"), Server::close()}, {}},
        ResponseCase{"NeverAnswers", {Server::hang()}, {}},
        ResponseCase{
            "StopsInTheBody",
            {Server::send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"), Server::hang()},
            {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The cap is 1000 bytes. A declared body over it fails, a body streamed until close over it fails,
// and one of exactly 1000 bytes passes, so the limit is inclusive.
TEST_F(HttpGetTest, BodyOverTheLimitFails) {
    HttpLimits small = CurrentHttpLimits();
    small.maxBodyBytes = 1000;
    SetHttpLimits(small);
    const QByteArray big(2000, 'x');
    Server declared({Server::send(Server::response("HTTP/1.1 200 OK", "", big))});
    EXPECT_EQ(get(declared.url()).errors.size(), 1);
    // There is no Content-Length here, so the size is only known as the bytes arrive.
    Server streamed({Server::send("HTTP/1.1 200 OK\r\n\r\n" + big), Server::close()});
    EXPECT_EQ(get(streamed.url()).errors.size(), 1);
    Server fits({Server::send(Server::response("HTTP/1.1 200 OK", "", big.first(1000)))});
    EXPECT_EQ(get(fits.url()).body.size(), 1000);
}

TEST_F(HttpGetTest, BodyTrickledAByteASecondArrivesWhole) {
    // Each byte comes within the idle limit, so the transfer goes on.
    HttpLimits patient = CurrentHttpLimits();
    // Each gap of 1 s is under the 3 s idle limit. Only silence is timed, not the transfer as a
    // whole.
    patient.idleTimeout = std::chrono::seconds(3);
    SetHttpLimits(patient);
    Server server({Server::send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n"),
                   Server::trickle("abc", std::chrono::milliseconds(1000))});
    const Outcome outcome = get(server.url());
    EXPECT_EQ(outcome.body, u"abc"_s);
    EXPECT_TRUE(outcome.errors.isEmpty());
}

TEST_F(HttpGetTest, ThreeHundredMebibytesFailWithTheDefaultLimit) {
    HttpLimits defaults = CurrentHttpLimits();
    // A default-built HttpLimits supplies the default body cap; the shortened timeouts from SetUp
    // stay in place.
    defaults.maxBodyBytes = HttpLimits().maxBodyBytes;
    SetHttpLimits(defaults);
    Server server({Server::send("HTTP/1.1 200 OK\r\n\r\n"),
                   Server::repeat(QByteArray(1 << 20, 'x'), 300), Server::close()});
    const Outcome outcome = get(server.url());
    EXPECT_EQ(outcome.body, QString());
    EXPECT_EQ(outcome.errors.size(), 1);
}

TEST_F(HttpGetTest, BytesInvalidInTheDeclaredCharsetBecomeReplacementCharacters) {
    Server server({Server::send(Server::response(
        "HTTP/1.1 200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "3,2\xff\xfe\r\n"))});
    const Outcome outcome = get(server.url());
    EXPECT_EQ(outcome.body, u"3,2\ufffd\ufffd\r\n"_s);
    EXPECT_TRUE(outcome.errors.isEmpty());
}

TEST_F(HttpGetTest, UnusableAddressesFail) {
    quint16 closedPort = 0;
    {
        // Started and destroyed inside this block, so nothing listens on its port any more.
        Server gone(Server::Reply{});
        closedPort = gone.port();
    }
    // A closed port, https, ftp, an address with no host, and an empty string: each must give an
    // empty body and exactly one error.
    for (const QByteArray& url :
         {QByteArray("http://127.0.0.1:" + QByteArray::number(closedPort) + "/Parvik.html"),
          QByteArray("https://127.0.0.1:1/Parvik.html"), QByteArray("ftp://127.0.0.1/x"),
          QByteArray("http:///Parvik.html"), QByteArray("")}) {
        const Outcome outcome = get(url);
        EXPECT_EQ(outcome.body, QString()) << url.toStdString();
        EXPECT_EQ(outcome.errors.size(), 1) << url.toStdString();
    }
}

TEST_F(HttpGetTest, ThrowingErrorHandlerIsCalledOnce) {
    Server server({Server::send(Server::response("HTTP/1.1 404 Not Found", "", ""))});
    int calls = 0;
    // The handler throws, yet the call still returns an empty body and the handler is not called
    // again. The exception is expected to stay inside HttpGet.
    const QString body = HttpGet(server.url(), [&](QObject*, const QString&) {
        ++calls;
        throw std::runtime_error("error handler failed");
    });
    EXPECT_EQ(body, QString());
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpGetTest, FailureWithoutHandlersIsSilent) {
    Server server({Server::send(Server::response("HTTP/1.1 500 Oops", "", ""))});
    // An empty handler is allowed; the failure then shows only as an empty body.
    EXPECT_EQ(HttpGet(server.url(), {}), QString());
}

TEST_F(HttpGetTest, ConcurrentCallsGetTheirOwnBodies) {
    // Each request is answered with its own path.
    Server server([](const QByteArray& request, int) {
        // The server echoes each request's path as the body, so a body delivered to the wrong
        // caller shows up as a mismatch.
        const QByteArray path = request.split(' ').value(1);
        return ScriptedServer::Reply{Server::send(Server::response("HTTP/1.1 200 OK", "", path))};
    });
    constexpr int Callers = 8;
    std::vector<QString> bodies(Callers);
    std::vector<std::thread> callers;
    for (int i = 0; i < Callers; ++i) {
        callers.emplace_back([&, i] {
            // Each thread writes only its own slot, and the main thread reads the slots only after
            // join.
            bodies[std::size_t(i)] =
                HttpGet(server.url("/Parvik.html?T=Product&ID=" + QByteArray::number(i)), {});
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    for (int i = 0; i < Callers; ++i)
        EXPECT_EQ(bodies[std::size_t(i)], u"/Parvik.html?T=Product&ID=%1"_s.arg(i));
}

} // namespace
