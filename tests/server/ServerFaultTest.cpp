#include "support/RawConnection.h"
#include "support/ServerProcess.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

class ServerFaults : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<ServerProcess>(QStringList{u"--quiet"_s});
    }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<ServerProcess> server;
};

TEST_F(ServerFaults, IdleConnectionsDoNotKeepOthersWaiting) {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    // Answered well before the idle connections time out on the server (5 s).
    httplib::Client client(server->host().toStdString(), server->port());
    client.set_read_timeout(3, 0);
    const httplib::Result result = client.Get("/Parvik.html?T=GetTypes");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_F(ServerFaults, MalformedRequestsGetClientErrors) {
    const QByteArray hugeHeader = "X-Filler: " + QByteArray(100000, 'x') + "\r\n";
    const QByteArray requests[] = {
        "GARBAGE\r\n\r\n",
        "GET\r\n\r\n",
        "GET /Parvik.html?T=GetBrands HTTP/9.9\r\nHost: x\r\n\r\n",
        "GET /Parvik.html?T=GetBrands HTTP/1.1\r\nHost: x\r\n" + hugeHeader + "\r\n",
        "GET /Parvik.html?T=%G0 HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /Parvik.html?T=Search&Model=%FF HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /Parvik.html?T=Product&ID=%00 HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /" + QByteArray(10000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
    };
    for (const QByteArray& request : requests) {
        RawConnection connection(server->port());
        const QByteArray status = connection.statusLineFor(request);
        EXPECT_TRUE(status.startsWith("HTTP/1.1 4"))
            << status.toStdString() << " for " << request.left(60).toStdString();
    }
    // The server still serves.
    RawConnection after(server->port());
    EXPECT_EQ(after.statusLineFor("GET /Parvik.html?T=GetTypes HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 200 OK");
}

TEST_F(ServerFaults, ConcurrentSearchesGiveTheBodiesOfSequentialOnes) {
    std::vector<std::string> queries;
    for (const char* model : {"", "62", "nu2", "302", "7205", "krv-6", "180", "51"})
        for (const char* bore : {"0", "25", "40"})
            queries.push_back(
                std::string("/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=")
                + model + "&InnerDia=" + bore + "&OuterDia=0&Thickness=0");
    const auto fetch = [](const std::string& target) {
        httplib::Client client(server->host().toStdString(), server->port());
        client.set_read_timeout(30, 0);
        const httplib::Result result = client.Get(target);
        return result ? result->body : std::string("<failed>");
    };
    std::vector<std::string> sequential;
    for (const std::string& query : queries)
        sequential.push_back(fetch(query));

    constexpr int Threads = 8;
    std::vector<std::vector<std::string>> concurrent(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < queries.size(); ++i)
                concurrent[std::size_t(t)].push_back(
                    fetch(queries[(i + std::size_t(t)) % queries.size()]));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        for (std::size_t i = 0; i < queries.size(); ++i)
            ASSERT_EQ(concurrent[std::size_t(t)][i],
                      sequential[(i + std::size_t(t)) % queries.size()])
                << queries[(i + std::size_t(t)) % queries.size()];
    }
}

} // namespace
