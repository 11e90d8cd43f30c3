#pragma once

#include "QtPrinters.h"
#include "net/Notices.h"

#include <QString>
#include <QThread>

#include <functional>
#include <vector>

// A notice target that records what it receives, in order, with a copy of the
// text a data notice carries and the thread it was handled on.
class NoticeRecorder : public NoticeTarget {
public:
    enum class Kind { Fade, Started, Data, Failed };
    struct Notice {
        Kind kind;
        int alpha; // of a fade
        QString text;
        QThread* thread;

        bool operator==(const Notice& other) const {
            return kind == other.kind && alpha == other.alpha && text == other.text;
        }
        friend void PrintTo(const Notice& n, std::ostream* os) {
            *os << "{" << int(n.kind) << ", " << n.alpha << ", ";
            PrintTo(n.text, os);
            *os << "}";
        }
    };

    void FadeNotice(int alpha) override { record(Kind::Fade, alpha, {}); }
    void TaskStartedNotice() override { record(Kind::Started, 0, {}); }
    void TaskDataNotice(const QString& text) override { record(Kind::Data, 0, text); }
    void TaskFailedNotice() override { record(Kind::Failed, 0, {}); }

    std::vector<Notice> notices;
    std::function<void()> onNotice;

private:
    void record(Kind kind, int alpha, const QString& text) {
        notices.push_back({kind, alpha, text, QThread::currentThread()});
        if (onNotice)
            onNotice();
    }
};

inline NoticeRecorder::Notice started() {
    return {NoticeRecorder::Kind::Started, 0, {}, nullptr};
}
inline NoticeRecorder::Notice delivered(const QString& text) {
    return {NoticeRecorder::Kind::Data, 0, text, nullptr};
}
inline NoticeRecorder::Notice failed() {
    return {NoticeRecorder::Kind::Failed, 0, {}, nullptr};
}
