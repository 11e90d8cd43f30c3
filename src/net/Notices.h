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

constexpr uint WM_USER = 0x0400;
// wParam 0; lParam 1 to 255: the splash's new alpha, 0: close the splash.
constexpr uint WM_FADE = WM_USER + 1;
// wParam 0: the request has started (lParam 0); wParam 1: data delivered,
// lParam the address of the sender's QString, valid until the send returns.
constexpr uint WM_TASK_DATA = WM_USER + 2;
// The request failed; wParam 0, lParam 0.
constexpr uint WM_TASK_FAILED = WM_USER + 3;

// Identifies a notice target for as long as it lives; never reused.
using NoticeHandle = quint64;

class NoticeTarget {
public:
    NoticeTarget();
    virtual ~NoticeTarget();
    NoticeTarget(const NoticeTarget&) = delete;
    NoticeTarget& operator=(const NoticeTarget&) = delete;

    NoticeHandle Handle() const { return handle_; }

    // Runs on the GUI thread while the sender waits.
    virtual void NoticeEvent(uint message, quintptr wParam, qintptr lParam) = 0;

private:
    const NoticeHandle handle_;
};

// Delivers the notice and returns when the target has handled it: true, or
// false when the notice was lost. From the GUI thread the target handles it
// at once.
bool SendNotice(NoticeHandle target, uint message, quintptr wParam, qintptr lParam);

// Shows a non-modal message box with an OK button and no icon from any thread,
// through the application's message service, and returns when the user has
// closed it, or at once when the application is quitting.
void ShowMessageAndWait(const QString& caption, const QString& text);

// The application begins to quit: every send and box that waits returns now,
// and every later one returns at once.
void ShutdownNotices();
