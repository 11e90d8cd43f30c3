/*
 * Checks how notices reach a target through its handle and how message boxes block their caller. A
 * send from the GUI thread is handled at once. A send from a worker blocks until the GUI thread
 * has handled it. A send to a destroyed or zero handle returns false. NoticeRecorder records each
 * notice with the thread that handled it, and FakeMessageService takes the message boxes so a test
 * can count and close them.
 */
#include "net/Notices.h"

#include "support/FakeMessageService.h"
#include "support/NoticeRecorder.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Notices, FromTheGuiThreadTheTargetHandlesTheNoticeAtOnce) {
    NoticeRecorder target;
    // The handler has run by the time the send returns, so the notice is already recorded.
    EXPECT_TRUE(SendTaskStarted(target.Handle()));
    ASSERT_EQ(target.notices.size(), 1u);
    EXPECT_EQ(target.notices[0].thread, QThread::currentThread());
}

TEST(Notices, FromAWorkerTheSenderWaitsUntilTheGuiThreadHasHandledIt) {
    NoticeRecorder target;
    std::atomic<bool> returned{false};
    QString text = u"body"_s;
    std::thread worker([&] {
        EXPECT_TRUE(SendTaskData(target.Handle(), text));
        returned = true;
    });
    // The handler sees the sender still waiting.
    bool senderWaited = false;
    // Assigned after the worker starts. The handler runs only on this thread while qWaitFor
    // processes events, so it sees this assignment, and it records whether the worker had not yet
    // returned.
    target.onNotice = [&] { senderWaited = !returned; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    worker.join();
    ASSERT_EQ(target.notices.size(), 1u);
    EXPECT_EQ(target.notices[0], delivered(u"body"_s));
    EXPECT_EQ(target.notices[0].thread, QThread::currentThread());
    EXPECT_TRUE(senderWaited);
}

TEST(Notices, ANoticeToAHandleThatIsGoneIsLost) {
    NoticeHandle handle = 0;
    {
        NoticeRecorder target;
        handle = target.Handle();
    }
    EXPECT_FALSE(SendTaskStarted(handle));
    // Zero is never a valid handle.
    EXPECT_FALSE(SendTaskStarted(0));
    // A worker sending to the dead handle must also get false, not block.
    std::thread worker([handle] { EXPECT_FALSE(SendTaskStarted(handle)); });
    worker.join();
}

// The target goes away just before or while the send waits, as the threads
// happen to interleave; either way the sender is released and the notice lost.
TEST(Notices, ATargetDestroyedWhileASendWaitsReleasesTheSender) {
    // Fifty rounds vary how the reset and the send interleave.
    for (int round = 0; round < 50; ++round) {
        auto target = std::make_unique<NoticeRecorder>();
        std::atomic<bool> sending{false};
        std::atomic<int> result{-1};
        std::thread worker([&sending, &result, handle = target->Handle()] {
            sending = true;
            result = SendTaskStarted(handle) ? 1 : 0;
        });
        // Waits until the worker is about to send, so the reset lands just before the send or
        // while it waits.
        while (!sending)
            std::this_thread::yield();
        target.reset();
        worker.join();
        EXPECT_EQ(result, 0);
    }
    // Runs deliveries posted during the rounds; they must find no target.
    QCoreApplication::processEvents(); // deliveries posted meanwhile find no target
}

TEST(Notices, HandlesAreNeverReused) {
    NoticeHandle first = 0;
    {
        NoticeRecorder target;
        first = target.Handle();
    }
    NoticeRecorder second;
    // A new target must not get the old number, so a stale handle cannot reach it.
    EXPECT_NE(second.Handle(), first);
}

TEST(Notices, MessageFromAWorkerWaitsUntilTheBoxIsClosed) {
    FakeMessageService service;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ShowMessageAndWait(u"提示"_s, u"获取远程数据失败！"_s);
        returned = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.openCount() == 1; }, 5000));
    // A short wait to show that the worker stays blocked while the box is open.
    QTest::qWait(20);
    EXPECT_FALSE(returned);
    service.closeAll();
    worker.join();
    ASSERT_EQ(service.boxes.size(), 1u);
    EXPECT_EQ(service.boxes[0].caption, u"提示"_s);
    EXPECT_EQ(service.boxes[0].text, u"获取远程数据失败！"_s);
    // The box is shown non-modal, so it does not block the rest of the window.
    EXPECT_FALSE(service.boxes[0].modal);
}

TEST(Notices, SeveralBoxesCanBeUpAtOnce) {
    FakeMessageService service;
    std::thread first([] { ShowMessageAndWait(u"提示"_s, u"one"_s); });
    std::thread second([] { ShowMessageAndWait(u"提示"_s, u"two"_s); });
    // Both boxes must be open together, so one waiting worker does not hold up another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.openCount() == 2; }, 5000));
    service.closeAll();
    first.join();
    second.join();
}

} // namespace
