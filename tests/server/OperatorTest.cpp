#include "CatalogueFixtures.h"
#include "support/HttpFetch.h"
#include "support/RawConnection.h"
#include "support/ServerProcess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

const std::string Search6205 = "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&"
                               "Model=6205&InnerDia=0&OuterDia=0&Thickness=0";

struct Answered {
    int status = 0;
    httplib::Headers headers;
    std::string body;
};

Answered get(const ServerProcess& server, const std::string& target,
             const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Result result = client.Get(target, headers);
    if (!result)
        return {};
    return {result->status, result->headers, result->body};
}

std::string header(const Answered& answered, const char* name) {
    const auto found = answered.headers.find(name);
    return found == answered.headers.end() ? std::string() : found->second;
}

QJsonObject health(const ServerProcess& server, int* status = nullptr) {
    const Answered answered = get(server, "/healthz");
    if (status)
        *status = answered.status;
    return QJsonDocument::fromJson(QByteArray::fromStdString(answered.body)).object();
}

bool awaitMessage(ServerProcess& server, const QByteArray& message) {
    const QDeadlineTimer deadline(60000);
    while (!server.errorOutput(100).contains(message) && !deadline.hasExpired()) {
    }
    return server.errorOutput().contains(message);
}

// A scrape as Prometheus reads it: each sample by its name and labels, and
// the type each family declares.
struct Scrape {
    std::map<std::string, double> samples;
    std::map<std::string, std::string> types;
    double operator[](const std::string& sample) const {
        const auto found = samples.find(sample);
        return found == samples.end() ? -1 : found->second;
    }
};

Scrape scrape(const ServerProcess& server) {
    const Answered answered = get(server, "/metrics");
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(header(answered, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    Scrape parsed;
    const QRegularExpression sample(u"^([a-z_]+(?:\\{[^}]*\\})?) (\\S+)$"_s);
    for (const QString& line : QString::fromStdString(answered.body).split(u'\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(u"# TYPE "_s)) {
            const QStringList words = line.split(u' ');
            parsed.types[words.value(2).toStdString()] = words.value(3).toStdString();
            continue;
        }
        if (line.startsWith(u"# HELP "_s))
            continue;
        const QRegularExpressionMatch match = sample.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        bool number = false;
        parsed.samples[match.captured(1).toStdString()] = match.captured(2).toDouble(&number);
        EXPECT_TRUE(number) << line.toStdString();
    }
    return parsed;
}

TEST(Operator, TheVersionIsToldAndTheStartLineNamesIt) {
    const ServerRun run = RunCatalogueServer({u"--version"_s});
    EXPECT_EQ(run.exitCode, 0);
    const QRegularExpression version(u"^catalogue-server \\d+\\.\\d+\\.\\d+( \\(commit "
                                     u"[0-9a-f]+(\\+changes)?\\))?, Qt 6\\.\\d+\\.\\d+, "
                                     "Boost 1\\.\\d+\\n$"_s);
    EXPECT_TRUE(version.match(QString::fromUtf8(run.output)).hasMatch())
        << run.output.toStdString();
    const ServerProcess server({u"--quiet"_s});
    EXPECT_TRUE(server.banner().endsWith(run.output.trimmed())) << server.banner().toStdString();
}

TEST(Operator, HealthTellsServingDrainingAndAFailedReload) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, GeneratedFile(dir, 300));
    ServerProcess server({u"--quiet"_s, u"--db"_s, store});
    ASSERT_TRUE(server.started());

    int status = 0;
    QJsonObject told = health(server, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(told[u"status"_s].toString(), u"serving");
    EXPECT_EQ(told[u"generation"_s].toInt(), 1);
    EXPECT_EQ(told[u"products"_s].toInt(), 300);
    const QDateTime loaded = QDateTime::fromString(told[u"loaded"_s].toString(), Qt::ISODate);
    EXPECT_LE(std::abs(loaded.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_TRUE(told[u"last_reload_failure"_s].isNull());
    const Answered head = [&] {
        httplib::Client client("127.0.0.1", server.port());
        const httplib::Result result = client.Head("/healthz");
        return result ? Answered{result->status, result->headers, result->body} : Answered{};
    }();
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(header(head, "Cache-Control"), "no-store");

    // A store that cannot be read: the catalogue before stays served, and
    // the health check says why the reload failed.
    QFile::remove(store);
    WriteFile(dir, u"catalogue.sqlite"_s, QByteArray(4096, 'x'));
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(awaitMessage(server, "cannot read the new catalogue"));
    told = health(server, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(told[u"products"_s].toInt(), 300);
    EXPECT_GE(told[u"reload_failures"_s].toInt(), 1);
    EXPECT_TRUE(
        told[u"last_reload_failure"_s][u"reason"_s].toString().contains(u"not a catalogue store"_s))
        << QJsonDocument(told).toJson().toStdString();

    // A request begun before the server stops is answered while it drains.
    ImportInto(dir.filePath(u"other.sqlite"_s), GeneratedFile(dir, 300));
    RawConnection waiting(server.port());
    ASSERT_TRUE(waiting.connected());
    waiting.send("GET /healthz HTTP/1.1\r\nHost: catalogue\r\n");
    ASSERT_EQ(get(server, "/healthz").status, 200); // the request above is read
    ::kill(pid_t(server.processId()), SIGTERM);
    // Draining, it takes no new connection.
    const QDeadlineTimer deadline(10000);
    while (RawConnection(server.port()).connected() && !deadline.hasExpired()) {
    }
    waiting.send("\r\n");
    const QByteArray drained = waiting.readAll();
    EXPECT_TRUE(drained.startsWith("HTTP/1.1 503 ")) << drained.toStdString();
    EXPECT_TRUE(drained.contains("\"status\":\"draining\"")) << drained.toStdString();
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(Operator, AScrapeCountsTheRequestsMade) {
    const ServerProcess server({u"--quiet"_s});
    ASSERT_TRUE(server.started());
    {
        // One connection, so one loop and its cache.
        httplib::Client client("127.0.0.1", server.port());
        client.set_keep_alive(true);
        const auto status = [](const httplib::Result& result) {
            return result ? result->status : 0;
        };
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(status(client.Get("/Parvik.html?T=GetBrands")), 200);
        ASSERT_EQ(status(client.Get(Search6205)), 200);
        ASSERT_EQ(status(client.Get(Search6205)), 200);
        ASSERT_EQ(status(client.Get("/Parvik.html?T=Product&ID=1")), 404);
        ASSERT_EQ(status(client.Post("/Parvik.html?T=FindList", "6205\n6206\n", "text/plain")),
                  200);
    }

    const Scrape metrics = scrape(server);
    EXPECT_EQ(metrics[R"(catalogue_requests_total{operation="GetBrands",status="200"})"], 3);
    EXPECT_EQ(metrics[R"(catalogue_requests_total{operation="Search",status="200"})"], 2);
    EXPECT_EQ(metrics[R"(catalogue_requests_total{operation="Product",status="404"})"], 1);
    EXPECT_EQ(metrics[R"(catalogue_requests_total{operation="FindList",status="200"})"], 1);
    EXPECT_EQ(metrics.types.at("catalogue_requests_total"), "counter");
    EXPECT_EQ(metrics.types.at("catalogue_request_duration_seconds"), "histogram");
    // The histogram's buckets grow to its count, which is the requests'.
    double before = 0;
    for (const char* bound : {"0.0005", "0.001", "0.0025", "0.005", "0.01", "0.025", "0.05", "0.1",
                              "0.25", "0.5", "1", "2.5", "5", "10", "+Inf"}) {
        const double atMost =
            metrics[std::string(
                        R"(catalogue_request_duration_seconds_bucket{operation="Search",le=")")
                    + bound + "\"}"];
        EXPECT_GE(atMost, before) << bound;
        before = atMost;
    }
    EXPECT_EQ(before, 2);
    EXPECT_EQ(metrics[R"(catalogue_request_duration_seconds_count{operation="Search"})"], 2);
    EXPECT_GT(metrics[R"(catalogue_request_duration_seconds_sum{operation="Search"})"], 0);
    // The GETs asked twice or more were answered from the cache.
    EXPECT_EQ(metrics["catalogue_answer_cache_hits_total"], 3);
    EXPECT_EQ(metrics["catalogue_answer_cache_misses_total"], 3);
    EXPECT_GT(metrics["catalogue_answer_cache_bytes"], 0);
    EXPECT_EQ(metrics["catalogue_answer_cache_evictions_total"], 0);
    EXPECT_EQ(metrics["catalogue_open_connections"], 1); // the scrape's own
    EXPECT_EQ(metrics["catalogue_products"], 7005);
    EXPECT_EQ(metrics["catalogue_generation"], 1);
    EXPECT_EQ(metrics["catalogue_reloads_total"], 0);
    EXPECT_EQ(metrics["catalogue_reload_failures_total"], 0);
    EXPECT_GT(metrics["catalogue_load_duration_seconds"], 0);
    const double started = metrics["process_start_time_seconds"];
    EXPECT_LE(std::abs(started - double(QDateTime::currentSecsSinceEpoch())), 60);
    // The scrape is never kept.
    EXPECT_EQ(scrape(server)["catalogue_requests_total{operation=\"metrics\",status=\"200\"}"], 1);
}

// An access log line: nginx's combined format with the request time after.
const QRegularExpression
    Combined(u"^(\\S+) - - \\[(\\d{2}/[A-Z][a-z]{2}/\\d{4}:\\d{2}:\\d{2}:\\d{2} [+-]\\d{4})\\] "
             "\"([^\"]*)\" (\\d{3}) (\\d+) \"([^\"]*)\" \"([^\"]*)\" (\\d+\\.\\d{3})$"_s);

TEST(Operator, EachRequestIsALineOfTheCombinedFormat) {
    QTemporaryDir dir;
    const QString log = dir.filePath(u"access.log"_s);
    {
        ServerProcess server({u"--access-log"_s, log});
        ASSERT_TRUE(server.started());
        get(server, Search6205, {{"User-Agent", "Veszta/1.0.1"}, {"Referer", "http://x/\"y"}});
        Post("127.0.0.1", server.port(), "/Parvik.html?T=FindList", "6205\n");
        get(server, "/nowhere");
        {
            httplib::Client client("127.0.0.1", server.port());
            client.Head("/healthz");
        }
        RawConnection broken(server.port());
        EXPECT_EQ(broken.statusLineFor("GET /\x01 HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request");
        ::kill(pid_t(server.processId()), SIGTERM);
        EXPECT_EQ(server.exitCode(), 0);
        EXPECT_FALSE(server.errorOutput().contains("\"GET ")) << "the log is the file's";
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<std::string, QRegularExpressionMatch> lines; // by request
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = Combined.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        lines[match.captured(3).toStdString()] = match;
    }
    ASSERT_EQ(lines.size(), 5u);
    const auto& search = lines.at("GET " + Search6205 + " HTTP/1.1");
    EXPECT_EQ(search.captured(1), u"127.0.0.1");
    EXPECT_EQ(search.captured(4), u"200");
    EXPECT_GT(search.captured(5).toInt(), 0);
    EXPECT_EQ(search.captured(6), u"http://x/\\x22y");
    EXPECT_EQ(search.captured(7), u"Veszta/1.0.1");
    EXPECT_EQ(lines.at("POST /Parvik.html?T=FindList HTTP/1.1").captured(4), u"200");
    EXPECT_EQ(lines.at("GET /nowhere HTTP/1.1").captured(4), u"404");
    const auto& head = lines.at("HEAD /healthz HTTP/1.1");
    EXPECT_EQ(head.captured(4), u"200");
    EXPECT_EQ(head.captured(5), u"0");
    EXPECT_EQ(lines.at("-").captured(4), u"400");
}

TEST(Operator, AForwardedClientIsBelievedOnlyFromATrustedProxy) {
    const struct {
        QStringList options;
        const char* forwarded;
        const char* logged;
    } cases[] = {
        {{}, "203.0.113.9", "127.0.0.1"},
        {{u"--trusted-proxy"_s, u"127.0.0.1"_s}, "203.0.113.9", "203.0.113.9"},
        {{u"--trusted-proxy"_s, u"127.0.0.1"_s}, "198.51.100.7, 127.0.0.1", "198.51.100.7"},
        // What an untrusted hop claims of the hops before it is not believed.
        {{u"--trusted-proxy"_s, u"127.0.0.1"_s}, "192.0.2.1, 198.51.100.7", "198.51.100.7"},
    };
    for (const auto& c : cases) {
        ServerProcess server(c.options);
        ASSERT_TRUE(server.started());
        get(server, "/Parvik.html?T=GetTypes", {{"X-Forwarded-For", c.forwarded}});
        QByteArray log;
        const QDeadlineTimer deadline(10000);
        while (!log.contains("T=GetTypes") && !deadline.hasExpired())
            log = server.errorOutput(100);
        EXPECT_TRUE(log.startsWith(QByteArray(c.logged) + " - - [")) << log.toStdString();
    }
    ServerProcess refused({u"--trusted-proxy"_s, u"nginx.local"_s});
    EXPECT_FALSE(refused.started());
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.errorOutput().contains("--trusted-proxy needs an IP address"));
}

TEST(Operator, SheetsAndAnswersCarryTheirSafetyHeaders) {
    const ServerProcess server({u"--quiet"_s});
    ASSERT_TRUE(server.started());
    const Answered sheet = get(server, "/Parvik.html?T=Product&ID=100001");
    ASSERT_EQ(sheet.status, 200);
    EXPECT_EQ(header(sheet, "Content-Security-Policy"),
              "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
              "img-src data:; form-action 'none'; base-uri 'none'; frame-ancestors 'none'");
    EXPECT_EQ(header(sheet, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(sheet, "Referrer-Policy"), "no-referrer");
    for (const std::string& target : {Search6205, std::string("/Parvik.html?T=GetBrands")}) {
        const Answered answered = get(server, target);
        EXPECT_EQ(header(answered, "X-Content-Type-Options"), "nosniff") << target;
        EXPECT_EQ(header(answered, "Content-Security-Policy"), "") << target;
    }
}

TEST(Operator, HangUpReadsTheSuffixFileAgainAndKeepsTheTableBeforeABadOne) {
    QTemporaryDir dir;
    const QString suffixes = WriteFile(dir, u"suffixes.txt"_s, "# none of our own yet\n");
    ServerProcess server({u"--quiet"_s, u"--suffixes"_s, suffixes});
    ASSERT_TRUE(server.started());
    const std::string typed = "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&"
                              "Model=6205-2RSX&InnerDia=0&OuterDia=0&Thickness=0";
    // A designation cell of the answer, "column,row,6205-2RS" on a line.
    const auto found = [&] {
        const QString body = QString::fromStdString(get(server, typed).body);
        return body.contains(
            QRegularExpression(u"^2,\\d+,6205-2RS\r?$"_s, QRegularExpression::MultilineOption));
    };
    EXPECT_FALSE(found());

    WriteFile(dir, u"suffixes.txt"_s, "LLU 2RSX\n");
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(awaitMessage(server, "serving the new catalogue"));
    EXPECT_TRUE(found());

    WriteFile(dir, u"suffixes.txt"_s, "LLU 2RSX\n2-Z\n");
    ::kill(pid_t(server.processId()), SIGHUP);
    ASSERT_TRUE(awaitMessage(server, "the designation tables stay as they were"));
    EXPECT_TRUE(server.errorOutput().contains(
        suffixes.toUtf8() + ":2: \"2-Z\": a spelling holds only the letters A to Z and digits"))
        << server.errorOutput().toStdString();
    EXPECT_TRUE(found());
    // Told once the catalogue is read again with the table before.
    const QDeadlineTimer deadline(10000);
    QJsonObject told;
    while (told[u"last_reload_failure"_s].isNull() && !deadline.hasExpired())
        told = health(server);
    EXPECT_TRUE(told[u"last_reload_failure"_s][u"reason"_s].toString().contains(u"2-Z"_s));
}

} // namespace
