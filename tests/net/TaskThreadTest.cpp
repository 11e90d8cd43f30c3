#include "net/TaskThread.h"

#include "support/FakeMessageService.h"
#include "support/NoticeRecorder.h"
#include "support/QtPrinters.h"
#include "support/ScriptedServer.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Server = ScriptedServer;

namespace {

class TestTask : public FetchTask {
public:
    TestTask(NoticeHandle target, const QByteArray& address, StartNotice startNotice)
        : FetchTask(target, address, startNotice) {
        start();
    }
};

bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 10000);
}

TEST(TaskThread, SuccessSendsStartThenData) {
    Server server({Server::send(Server::response("HTTP/1.1 200 OK", "", "3,2\r\n"))});
    NoticeRecorder page;
    QPointer<TestTask> task =
        new TestTask(page.Handle(), server.url(), FetchTask::StartNotice::FromRun);
    ASSERT_TRUE(waitFor([&] { return page.notices.size() == 2; }));
    EXPECT_EQ(page.notices, (std::vector{started(), delivered(u"3,2\r\n"_s)}));
    for (const auto& notice : page.notices)
        EXPECT_EQ(notice.thread, QThread::currentThread());
    // The worker frees itself once its run has ended.
    EXPECT_TRUE(waitFor([&] { return task.isNull(); }));
}

TEST(TaskThread, StartNoticeFromTheConstructorIsHandledBeforeItReturns) {
    Server server({Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK", "", "html"))});
    NoticeRecorder page;
    new TestTask(page.Handle(), server.url(), FetchTask::StartNotice::FromConstructor);
    ASSERT_EQ(page.notices.size(), 1u);
    EXPECT_EQ(page.notices[0], started());
    server.release();
    ASSERT_TRUE(waitFor([&] { return page.notices.size() == 2; }));
    EXPECT_EQ(page.notices[1], delivered(u"html"_s));
}

TEST(TaskThread, FailureShowsTheBoxThenSendsFailedThenEmptyData) {
    FakeMessageService boxes;
    Server server({Server::send(Server::response("HTTP/1.1 404 Not Found", "", "no"))});
    NoticeRecorder page;
    new TestTask(page.Handle(), server.url(), FetchTask::StartNotice::FromRun);
    ASSERT_TRUE(waitFor([&] { return boxes.openCount() == 1; }));
    EXPECT_EQ(page.notices, std::vector{started()});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"提示"_s);
    EXPECT_EQ(boxes.boxes[0].text, u"获取远程数据失败！"_s);
    EXPECT_EQ(boxes.boxes[0].icon, MessageService::Icon::None);
    EXPECT_FALSE(boxes.boxes[0].modal);

    boxes.closeAll();
    ASSERT_TRUE(waitFor([&] { return page.notices.size() == 3; }));
    EXPECT_EQ(page.notices, (std::vector{started(), failed(), delivered(QString())}));
}

TEST(TaskThread, ErrorHandlerWithEmptyTextStillShowsTheBoxAndFails) {
    FakeMessageService boxes(true);
    NoticeRecorder page;
    struct Handler : TaskThread {
        explicit Handler(NoticeHandle target)
            : TaskThread(target) {}
        void run() override { HGT_HttpError(nullptr, QString()); }
    };
    auto* handler = new Handler(page.Handle());
    handler->start();
    ASSERT_TRUE(waitFor([&] { return page.notices.size() == 1; }));
    EXPECT_EQ(page.notices[0], failed());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QString());
}

TEST(TaskThread, TwoWorkersAtOnceEachGetTheirOwnText) {
    // Both requests wait until both have arrived, then each gets its own path.
    Server server([](const QByteArray& request, int) {
        return Server::Reply{Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK", "",
                                                                           request.split(' ')[1]))};
    });
    NoticeRecorder first;
    NoticeRecorder second;
    new TestTask(first.Handle(), server.url("/Parvik.html?T=Search&a=1"),
                 FetchTask::StartNotice::FromRun);
    new TestTask(second.Handle(), server.url("/Parvik.html?T=Search&b=2"),
                 FetchTask::StartNotice::FromRun);
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2; }));
    server.release();
    ASSERT_TRUE(waitFor([&] { return first.notices.size() == 2 && second.notices.size() == 2; }));
    EXPECT_EQ(first.notices[1], delivered(u"/Parvik.html?T=Search&a=1"_s));
    EXPECT_EQ(second.notices[1], delivered(u"/Parvik.html?T=Search&b=2"_s));
}

TEST(TaskThread, TargetDestroyedWhileItsRequestRunsLosesTheNoticesOnly) {
    Server server({Server::hang(), Server::send(Server::response("HTTP/1.1 200 OK", "", "late"))});
    NoticeRecorder bystander;
    auto page = std::make_unique<NoticeRecorder>();
    QPointer<TestTask> task =
        new TestTask(page->Handle(), server.url(), FetchTask::StartNotice::FromRun);
    ASSERT_TRUE(waitFor([&] { return page->notices.size() == 1 && !server.requests().empty(); }));
    page.reset();
    server.release();
    EXPECT_TRUE(waitFor([&] { return task.isNull(); }));
    EXPECT_TRUE(bystander.notices.empty());
    EXPECT_TRUE(TaskThread::WaitForAll(std::chrono::seconds(5)));
}

} // namespace
