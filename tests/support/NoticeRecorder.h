#pragma once

#include "Notices.h"
#include "QtPrinters.h"

#include <QString>
#include <QThread>

#include <functional>
#include <vector>

// A notice target that records what it receives, in order, with a copy of the
// text a data notice carries and the thread it was handled on.
class NoticeRecorder : public NoticeTarget {
public:
    struct Notice {
        uint message;
        quintptr wParam;
        QString text;
        QThread* thread;

        bool operator==(const Notice& other) const {
            return message == other.message && wParam == other.wParam && text == other.text;
        }
        friend void PrintTo(const Notice& n, std::ostream* os) {
            *os << "{" << n.message << ", " << n.wParam << ", ";
            PrintTo(n.text, os);
            *os << "}";
        }
    };

    void FadeNotice(int alpha) override { record(WM_FADE, quintptr(alpha), {}); }
    void TaskStartedNotice() override { record(WM_TASK_DATA, 0, {}); }
    void TaskDataNotice(const QString& text) override { record(WM_TASK_DATA, 1, text); }
    void TaskFailedNotice() override { record(WM_TASK_FAILED, 0, {}); }

    std::vector<Notice> notices;
    std::function<void()> onNotice;

private:
    void record(uint message, quintptr wParam, const QString& text) {
        notices.push_back({message, wParam, text, QThread::currentThread()});
        if (onNotice)
            onNotice();
    }
};

inline NoticeRecorder::Notice started() {
    return {WM_TASK_DATA, 0, {}, nullptr};
}
inline NoticeRecorder::Notice delivered(const QString& text) {
    return {WM_TASK_DATA, 1, text, nullptr};
}
inline NoticeRecorder::Notice failed() {
    return {WM_TASK_FAILED, 0, {}, nullptr};
}
