#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>

// Notices from worker threads to windows. A window that takes notices is a
// NoticeTarget with a handle; a worker sends a notice to the handle and waits
// until the window has handled it on the GUI thread. A notice to a handle that
// is gone is lost at once, and so is every notice once the application has
// begun to quit.

// Identifies a notice target for as long as it lives; never reused.
using NoticeHandle = quint64;

// A window that takes notices, each kind in a handler of its own. Handlers
// run on the GUI thread while the sender waits; a target leaves alone the
// kinds it does not override.
class NoticeTarget {
public:
    NoticeTarget();
    virtual ~NoticeTarget();
    NoticeTarget(const NoticeTarget&) = delete;
    NoticeTarget& operator=(const NoticeTarget&) = delete;

    NoticeHandle Handle() const { return handle_; }

    // The splash's new alpha, 1 to 255; 0 closes the splash.
    virtual void FadeNotice(int /*alpha*/) {}
    // The request has begun.
    virtual void TaskStartedNotice() {}
    // The fetched text: the sender's, which lives until the handler returns;
    // the handler copies what it keeps.
    virtual void TaskDataNotice(const QString& /*text*/) {}
    // The request failed.
    virtual void TaskFailedNotice() {}

private:
    const NoticeHandle handle_;
};

// Each delivers its notice and returns when the target has handled it: true,
// or false when the notice was lost. From the GUI thread the target handles
// it at once.
bool SendFade(NoticeHandle target, int alpha);
bool SendTaskStarted(NoticeHandle target);
bool SendTaskData(NoticeHandle target, const QString& text);
bool SendTaskFailed(NoticeHandle target);

// Shows a non-modal message box with an OK button and no icon from any thread,
// through the application's message service, and returns when the user has
// closed it, or at once when the application is quitting.
void ShowMessageAndWait(const QString& caption, const QString& text);

// The application begins to quit: every send and box that waits returns now,
// and every later one returns at once.
void ShutdownNotices();
