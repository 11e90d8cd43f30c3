#include "TaskThread.h"

#include "T_httpgetthread.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

namespace {

// Task threads whose run has not ended yet. Never destroyed: a task thread
// may still end while the process exits.
struct Live {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};
Live& live() {
    static Live* const instance = new Live;
    return *instance;
}

} // namespace

TaskThread::TaskThread(NoticeHandle target)
    : TargetWindow(target) {
    // On the thread that makes the worker, before the worker runs.
    PrepareHttpRequests();
    {
        const std::lock_guard lock(live().mutex);
        ++live().count;
    }
    // Slots run in the order they were connected: the deletion is posted
    // before the thread counts as ended, so whoever sees none left can
    // delete them all by sending the posted events.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    connect(
        this, &QThread::finished, this,
        [] {
            const std::lock_guard lock(live().mutex);
            --live().count;
            live().changed.notify_all();
        },
        Qt::DirectConnection);
}

void TaskThread::HGT_HttpError(QObject* /*sender*/, const QString& message) {
    ShowMessageAndWait(QStringLiteral("提示"), message);
    SendTaskFailed(TargetWindow);
}

bool TaskThread::WaitForAll(std::chrono::milliseconds timeout) {
    std::unique_lock lock(live().mutex);
    return live().changed.wait_for(lock, timeout, [] { return live().count == 0; });
}

bool QuitTasks(std::chrono::milliseconds grace) {
    ShutdownNotices();
    AbandonHttpRequests();
    const bool ended = TaskThread::WaitForAll(grace);
    // Ended task threads asked to be deleted through the event loop, which
    // no longer runs; they are deleted here.
    const QCoreApplication* const app = QCoreApplication::instance();
    if (ended && app && QThread::currentThread() == app->thread()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return ended;
}

FetchTask::FetchTask(NoticeHandle target, QByteArray address, StartNotice startNotice,
                     std::optional<QByteArray> posted)
    : TaskThread(target)
    , address_(std::move(address))
    , startNotice_(startNotice)
    , posted_(std::move(posted)) {
    if (startNotice_ == StartNotice::FromConstructor)
        SendTaskStarted(TargetWindow);
}

void FetchTask::run() {
    if (startNotice_ == StartNotice::FromRun)
        SendTaskStarted(TargetWindow);
    const auto onError = [this](QObject* sender, const QString& message) {
        HGT_HttpError(sender, message);
    };
    ResultText = posted_ ? HttpPost(address_, *posted_, onError) : HttpGet(address_, onError);
    SendTaskData(TargetWindow, ResultText);
}
