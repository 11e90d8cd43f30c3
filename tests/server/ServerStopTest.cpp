// catalogue-server stopped as a service manager stops it: SIGTERM drains the
// server, so that a restart behind nginx loses no answer.

#include "CatalogueFixtures.h"
#include "Load.h"
#include "support/HttpFetch.h"
#include "support/NginxProcess.h"
#include "support/RawConnection.h"
#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray WholeCatalogue = "/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model="
                                  "&InnerDia=0&OuterDia=0&Thickness=0";

QByteArray get(const QByteArray& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: catalogue\r\n\r\n";
}

void signal(const ServerProcess& server, int number) {
    ::kill(pid_t(server.processId()), number);
}

// The length an answer's head announces; -1 without one.
qsizetype contentLength(const QByteArray& answer) {
    const qsizetype at = answer.indexOf("Content-Length: ");
    return at < 0 ? -1 : answer.mid(at + 16, answer.indexOf("\r\n", at) - at - 16).toLongLong();
}

// Whether `answer` holds a whole answer: its head and as many bytes of body
// as the head says.
bool whole(const QByteArray& answer) {
    const qsizetype body = answer.indexOf("\r\n\r\n");
    return body >= 0 && answer.size() - body - 4 >= contentLength(answer);
}

TEST(ServerStop, DrainsWhatHasComeAndClosesIdleConnections) {
    // A whole answer of some 16 MB, far beyond what a socket holds.
    ServerProcess server({u"--quiet"_s, u"--generate"_s, u"100000"_s});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    RawConnection idle(server.port());
    ASSERT_TRUE(idle.statusLineFor(get("/Parvik.html?T=GetBrands")).startsWith("HTTP/1.1 200"));
    idle.readUntil([](const QByteArray& got) { return whole(got); });
    // Two requests at once; the answer to the first waits for this side to
    // read it.
    RawConnection busy(server.port(), 64 * 1024);
    busy.send(get(WholeCatalogue) + get("/Parvik.html?T=GetTypes"));
    const QByteArray begun = busy.readUntil([](const QByteArray& got) { return got.size() > 0; });
    ASSERT_TRUE(begun.startsWith("HTTP/1.1 200"));

    signal(server, SIGTERM);
    // The idle connection is closed; the answer begun is finished, and the
    // request that came behind it answered, saying the connection closes.
    EXPECT_TRUE(idle.readAll().isEmpty());
    const QByteArray rest = begun + busy.readAll();
    const qsizetype first = rest.indexOf("\r\n\r\n") + 4 + contentLength(rest);
    EXPECT_GT(contentLength(rest), 15'000'000);
    ASSERT_LT(first, rest.size());
    const QByteArray second = rest.mid(first);
    EXPECT_TRUE(second.startsWith("HTTP/1.1 200 OK\r\nConnection: close\r\n"))
        << second.left(200).toStdString();
    EXPECT_TRUE(whole(second));
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(ServerStop, EndsAtTheDrainLimitOrASecondSignal) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "second signal" : "drain limit");
        // A second signal ends the drain long before a limit no loaded
        // machine reaches; the limit itself is short.
        ServerProcess server({u"--quiet"_s, u"--generate"_s, u"100000"_s, u"--drain-seconds"_s,
                              again ? u"120"_s : u"2"_s});
        ASSERT_TRUE(server.started()) << server.banner().toStdString();
        RawConnection stalled(server.port(), 64 * 1024);
        stalled.send(get(WholeCatalogue));
        ASSERT_FALSE(
            stalled.readUntil([](const QByteArray& got) { return got.size() > 0; }).isEmpty());
        QElapsedTimer clock;
        clock.start();
        signal(server, SIGTERM);
        if (again) {
            // Once the server drains, it takes no new connection.
            const QDeadlineTimer deadline(10000);
            while (RawConnection(server.port()).connected() && !deadline.hasExpired()) {
            }
            signal(server, SIGTERM);
        }
        EXPECT_EQ(server.exitCode(), 0);
        if (again)
            EXPECT_LT(clock.elapsed(), 60000);
        else
            EXPECT_GE(clock.elapsed(), 1900);
        EXPECT_EQ(server.errorOutput().contains("connection(s) cut"), !again)
            << server.errorOutput().toStdString();
    }
}

// A service manager's notification socket, as systemd gives a Type=notify
// service: what the service tells, a datagram a message.
class NotifySocket {
public:
    NotifySocket() {
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = dir_.filePath(u"notify"_s).toLocal8Bit();
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const timeval wait{30, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~NotifySocket() { ::close(socket_); }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    QString path() const { return dir_.filePath(u"notify"_s); }
    // The next message's first line; empty when none comes in 30 s.
    QByteArray next() {
        char buffer[4096];
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
        return got <= 0 ? QByteArray() : QByteArray(buffer, got).split('\n').constFirst();
    }

private:
    QTemporaryDir dir_;
    int socket_ = -1;
};

TEST(ServerStop, TellsTheServiceManagerHowItStands) {
    NotifySocket manager;
    QTemporaryDir dir;
    const QString store = dir.filePath(u"catalogue.sqlite"_s);
    ImportInto(store, GeneratedFile(dir, 100));
    ServerProcess server({u"--quiet"_s, u"--db"_s, store}, 0,
                         {u"NOTIFY_SOCKET="_s + manager.path()});
    ASSERT_TRUE(server.started()) << server.banner().toStdString();
    EXPECT_EQ(manager.next(), "READY=1");
    signal(server, SIGHUP);
    EXPECT_EQ(manager.next(), "RELOADING=1");
    EXPECT_EQ(manager.next(), "READY=1");
    signal(server, SIGTERM);
    EXPECT_EQ(manager.next(), "STOPPING=1");
    EXPECT_EQ(server.exitCode(), 0);
}

// A rolling restart, as an upgrade does it: each server stopped and started
// again in turn, the next as soon as the one before serves, behind nginx as
// the packaged example sets it.
TEST(ServerStop, RestartsBehindNginxUnderLoadLoseNoAnswer) {
    // The whole of a catalogue of 350,000 products, some 56 MB, with no cap
    // on rows, among the requests of every kind.
    const QStringList options = {u"--generate"_s, u"350000"_s};
    std::unique_ptr<ServerProcess> servers[] = {std::make_unique<ServerProcess>(options),
                                                std::make_unique<ServerProcess>(options)};
    for (const auto& server : servers)
        ASSERT_TRUE(server->started()) << server->banner().toStdString();
    const int ports[] = {servers[0]->port(), servers[1]->port()};
    NginxProcess nginx({ports[0], ports[1]});
    ASSERT_TRUE(nginx.error().isEmpty()) << nginx.error().toStdString();
    std::vector<std::string> targets = RequestsOfEveryKind();
    targets.push_back(WholeCatalogue.toStdString());
    std::vector<std::string> expected = AnswersToEveryKind(ports[0]);
    const Reply whole = Fetch("127.0.0.1", ports[0], targets.back());
    ASSERT_GT(whole.body.size(), 50'000'000);
    expected.push_back(
        AnswerText(whole.status, whole.contentType.toStdString(), whole.body.toStdString()));

    Load load(nginx.port(), targets, 6);
    for (std::size_t i = 0; i < std::size(servers); ++i) {
        ASSERT_TRUE(load.awaitMore(30));
        signal(*servers[i], SIGTERM);
        EXPECT_EQ(servers[i]->exitCode(), 0);
        servers[i] = std::make_unique<ServerProcess>(options, ports[i]);
        ASSERT_TRUE(servers[i]->started()) << servers[i]->banner().toStdString();
    }
    ASSERT_TRUE(load.awaitMore(30));
    load.stop();
    EXPECT_EQ(load.failures(), 0) << load.firstFailure() << '\n' << nginx.errorLog().toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(load.seen(i) == std::set<std::string>{expected[i]}) << targets[i];
}

} // namespace
