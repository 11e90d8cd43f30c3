#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The catalogue-server's answers to the client's requests, recorded under
// tests/answers: each request's line, content type and body in NAME.request, the answer (without
// the headers that change by the hour or the connection) in NAME.answer, NAME being the request's
// digest.
namespace RecordedAnswers {

struct Recording {
    QString name;
    QByteArray request;
    QByteArray answer;
};

// The request as recorded: its line, its content type and length, its body;
// what a client adds besides does not change the service's answer.
QByteArray Recorded(const QByteArray& request);
// The answer as recorded: without Date, Connection and Keep-Alive.
QByteArray Comparable(const QByteArray& answer);
// The recorded answer to a request as Recorded() gives it; empty when none.
QByteArray AnswerTo(const QByteArray& recordedRequest);
// Records an answer as Comparable() gives it, overwriting an older one.
void Record(const QByteArray& recordedRequest, const QByteArray& answer);
std::vector<Recording> All();
// The answer of the catalogue-server on the loopback `port` to a request as
// Recorded() gives it, as Comparable() gives it.
QByteArray LiveAnswer(int port, const QByteArray& recordedRequest);

} // namespace RecordedAnswers
