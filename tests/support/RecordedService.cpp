#include "RecordedService.h"

#include "RecordedAnswers.h"

#include <QMutexLocker>
#include <QUrl>

RecordedService::RecordedService()
    : server_([this](const QByteArray& request, int) { return answer(request); }) {}

std::vector<QByteArray> RecordedService::takeUnrecorded() {
    const QMutexLocker lock(&mutex_);
    return std::exchange(unrecorded_, {});
}

ScriptedServer::Reply RecordedService::answer(const QByteArray& request) {
    const QByteArray recorded = RecordedAnswers::Recorded(request);
    if (const QByteArray live = qgetenv("VESZTA_RECORD_ANSWERS"); !live.isEmpty()) {
        RecordedAnswers::Record(recorded, RecordedAnswers::LiveAnswer(
                                              QUrl(QString::fromLatin1(live)).port(), recorded));
    }
    const QByteArray answer = RecordedAnswers::AnswerTo(recorded);
    if (answer.isEmpty()) {
        const QMutexLocker lock(&mutex_);
        unrecorded_.push_back(recorded);
        return {ScriptedServer::send(ScriptedServer::response(
            "HTTP/1.1 404 Not Found", "Connection: close\r\n", "no recorded answer"))};
    }
    const qsizetype lineEnd = answer.indexOf("\r\n") + 2;
    return {
        ScriptedServer::send(answer.left(lineEnd) + "Connection: close\r\n" + answer.mid(lineEnd))};
}
