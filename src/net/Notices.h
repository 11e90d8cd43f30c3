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
//
// The kinds of notice keep the numbers of the window messages they stand for.
constexpr uint WM_USER = 0x0400;
// The splash's new alpha, 1 to 255; 0 closes the splash.
constexpr uint WM_FADE = WM_USER + 1;
// Started: the request has begun. Data: the fetched text is delivered.
constexpr uint WM_TASK_DATA = WM_USER + 2;
// The request failed.
constexpr uint WM_TASK_FAILED = WM_USER + 3;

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

    // WM_FADE.
    virtual void FadeNotice(int /*alpha*/) {}
    // WM_TASK_DATA, started.
    virtual void TaskStartedNotice() {}
    // WM_TASK_DATA, data: the sender's text, which lives until the handler
    // returns; the handler copies what it keeps.
    virtual void TaskDataNotice(const QString& /*text*/) {}
    // WM_TASK_FAILED.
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
