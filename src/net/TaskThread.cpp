#include "TaskThread.h"

#include "T_httpgetthread.h"

#include <condition_variable>
#include <mutex>

namespace {

// Task threads whose run has not ended yet.
std::mutex liveMutex;
std::condition_variable liveChanged;
int live = 0;

} // namespace

TaskThread::TaskThread(NoticeHandle target)
    : TargetWindow(target) {
    {
        const std::lock_guard lock(liveMutex);
        ++live;
    }
    connect(
        this, &QThread::finished, this,
        [] {
            const std::lock_guard lock(liveMutex);
            --live;
            liveChanged.notify_all();
        },
        Qt::DirectConnection);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TaskThread::HGT_HttpError(QObject* /*sender*/, const QString& message) {
    ShowMessageAndWait(QStringLiteral("提示"), message);
    SendNotice(TargetWindow, WM_TASK_FAILED, 0, 0);
}

bool TaskThread::WaitForAll(std::chrono::milliseconds timeout) {
    std::unique_lock lock(liveMutex);
    return liveChanged.wait_for(lock, timeout, [] { return live == 0; });
}

bool QuitTasks(std::chrono::milliseconds grace) {
    ShutdownNotices();
    AbandonHttpRequests();
    return TaskThread::WaitForAll(grace);
}

FetchTask::FetchTask(NoticeHandle target, QByteArray address, StartNotice startNotice)
    : TaskThread(target)
    , address_(std::move(address))
    , startNotice_(startNotice) {
    if (startNotice_ == StartNotice::FromConstructor)
        SendNotice(TargetWindow, WM_TASK_DATA, 0, 0);
}

void FetchTask::run() {
    if (startNotice_ == StartNotice::FromRun)
        SendNotice(TargetWindow, WM_TASK_DATA, 0, 0);
    ResultText = HttpGet(address_, [this](QObject* sender, const QString& message) {
        HGT_HttpError(sender, message);
    });
    SendNotice(TargetWindow, WM_TASK_DATA, 1, reinterpret_cast<qintptr>(&ResultText));
}
