#pragma once

#include "ScriptedServer.h"

#include <QByteArray>
#include <QMutex>

#include <gtest/gtest.h>

#include <vector>

// The catalogue service as recorded (RecordedAnswers): each request is
// answered with what catalogue-server answered to it, and one without a
// recording with 404 and a note for takeUnrecorded(). With
// VESZTA_RECORD_ANSWERS set to a running catalogue-server's page address,
// every request is passed to it and its answer recorded first.
class RecordedService {
public:
    RecordedService();

    // "http://127.0.0.1:<port>/Parvik.html"
    QByteArray pageUrl() const { return server_.url(); }
    // The requests that had no recording since the last call, as recorded.
    std::vector<QByteArray> takeUnrecorded();

private:
    ScriptedServer::Reply answer(const QByteArray& request);

    QMutex mutex_;
    std::vector<QByteArray> unrecorded_;
    ScriptedServer server_;
};

// Fails the test with every request the service had no recorded answer to.
inline void ExpectEveryAnswerRecorded(RecordedService& service) {
    for (const QByteArray& request : service.takeUnrecorded())
        ADD_FAILURE() << "no recorded answer to\n"
                      << request.toStdString()
                      << "\nrecord it with VESZTA_RECORD_ANSWERS (docs/architecture.md)";
}
