// Puts five requests in flight in every state a worker can be in, quits the
// way the client does, and reports on standard output what it saw.

#include "net/T_httpgetthread.h"
#include "net/TaskThread.h"
#include "support/FakeMessageService.h"
#include "support/NoticeRecorder.h"
#include "support/ScriptedServer.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

class ProbeTask : public FetchTask {
public:
    ProbeTask(NoticeHandle target, const QByteArray& address)
        : FetchTask(target, address, StartNotice::FromRun) {
        start();
    }
};

// Keeps every box up and says on standard output when one is shown.
class Boxes : public FakeMessageService {
public:
    void ShowNonModal(const QString& caption, const QString& text,
                      std::function<void()> closed) override {
        std::printf("box%s\n", quitting ? " after quit" : "");
        std::fflush(stdout);
        FakeMessageService::ShowNonModal(caption, text, std::move(closed));
    }
    bool quitting = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Boxes boxes;
    using Server = ScriptedServer;
    // Requests 0 and 1 never get an answer, 2 trickles, 3 fails with its box left up, 4 answers
    // only after the quit, when its notice can no longer be handled.
    Server server([](const QByteArray& request, int) -> Server::Reply {
        const QByteArray which = request.split(' ')[1].right(1);
        if (which == "2")
            return {Server::trickle("HTTP/1.1 200 OK\r\n\r\nslow", std::chrono::milliseconds(200))};
        if (which == "3")
            return {Server::send(Server::response("HTTP/1.1 500 Oops", "", ""))};
        if (which == "4")
            return {Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK", "", "late"))};
        return {Server::stall()};
    });

    std::vector<std::unique_ptr<NoticeRecorder>> pages;
    for (int i = 0; i < 5; ++i) {
        pages.push_back(std::make_unique<NoticeRecorder>());
        new ProbeTask(pages.back()->Handle(),
                      server.url("/Parvik.html?T=Search&n=" + QByteArray::number(i)));
    }
    const bool inFlight = QTest::qWaitFor(
        [&] { return server.requests().size() == 5 && boxes.openCount() == 1; }, 10000);
    std::printf("in flight: %s\n", inFlight ? "yes" : "no");

    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    boxes.quitting = true;
    server.release();
    const bool ended = QuitTasks(std::chrono::seconds(5));
    std::printf("quit, workers ended: %s\n", ended ? "yes" : "no");
    std::fflush(stdout);
    return 0;
}
