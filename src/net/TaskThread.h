#pragma once

#include "Notices.h"

#include <QByteArray>
#include <QThread>

#include <chrono>
#include <optional>

// A short-lived worker that belongs to one window: it runs one request and
// reports to the window with notices. It deletes itself when its run ends;
// nothing stops it, and only QuitTasks waits for it. The HTTP library is set
// up before its run begins.
class TaskThread : public QThread {
public:
    const NoticeHandle TargetWindow;

    // The error handler given to HttpGet: shows the message in a box ("提示",
    // OK, no icon) that disables no window, waits until the user has closed
    // it, then sends the failure notice.
    void HGT_HttpError(QObject* sender, const QString& message);

    // Waits until every task thread has ended or the timeout has passed; true
    // when none is left.
    static bool WaitForAll(std::chrono::milliseconds timeout);

protected:
    explicit TaskThread(NoticeHandle target);
};

// The application is quitting: notices and boxes that wait are dropped, and so
// are later ones; requests in flight fail at once. Waits up to `grace` for the
// task threads to end; false when some still run.
bool QuitTasks(std::chrono::milliseconds grace);

// A task that fetches one address, or posts a text to it, and delivers the
// body, empty after a failure, with the data notice. Subclasses start it as
// their constructor's last step.
class FetchTask : public TaskThread {
public:
    enum class StartNotice {
        FromRun,        // sent from the worker's thread when its run begins
        FromConstructor // sent on the creating thread before the thread starts
    };

protected:
    FetchTask(NoticeHandle target, QByteArray address, StartNotice startNotice,
              std::optional<QByteArray> posted = std::nullopt);
    void run() override;

    QString ResultText;

private:
    const QByteArray address_;
    const StartNotice startNotice_;
    const std::optional<QByteArray> posted_;
};
