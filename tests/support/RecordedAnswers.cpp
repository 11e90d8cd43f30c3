#include "RecordedAnswers.h"

#include "RawConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>

namespace RecordedAnswers {

namespace {

QString nameOf(const QByteArray& request) {
    return QString::fromLatin1(
        QCryptographicHash::hash(request, QCryptographicHash::Sha256).toHex().left(16));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The message with its first line and only the header lines `keep` accepts
// by their names.
template <typename Keep>
QByteArray withHeaders(const QByteArray& message, Keep keep) {
    const qsizetype headEnd = message.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return message;
    const QList<QByteArray> lines = message.left(headEnd).split('\n');
    QByteArray kept = lines.front().trimmed() + "\r\n";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (keep(lines[i].left(lines[i].indexOf(':')).trimmed().toLower()))
            kept += lines[i].trimmed() + "\r\n";
    }
    return kept + message.mid(headEnd + 2);
}

} // namespace

QByteArray Recorded(const QByteArray& request) {
    return withHeaders(request, [](const QByteArray& name) {
        return name == "content-type" || name == "content-length";
    });
}

QByteArray Comparable(const QByteArray& answer) {
    return withHeaders(answer, [](const QByteArray& name) {
        return name != "date" && name != "connection" && name != "keep-alive";
    });
}

QByteArray AnswerTo(const QByteArray& recordedRequest) {
    return readFile(QStringLiteral(RECORDED_ANSWERS "/") + nameOf(recordedRequest)
                    + QStringLiteral(".answer"));
}

void Record(const QByteArray& recordedRequest, const QByteArray& answer) {
    const QString stem = QStringLiteral(RECORDED_ANSWERS "/") + nameOf(recordedRequest);
    writeFile(stem + QStringLiteral(".request"), recordedRequest);
    writeFile(stem + QStringLiteral(".answer"), answer);
}

std::vector<Recording> All() {
    std::vector<Recording> recordings;
    const QDir folder(QStringLiteral(RECORDED_ANSWERS));
    for (const QFileInfo& request :
         folder.entryInfoList({QStringLiteral("*.request")}, QDir::Files, QDir::Name)) {
        const QString stem = request.path() + u'/' + request.completeBaseName();
        recordings.push_back({request.completeBaseName(), readFile(request.filePath()),
                              readFile(stem + QStringLiteral(".answer"))});
    }
    return recordings;
}

QByteArray LiveAnswer(int port, const QByteArray& recordedRequest) {
    RawConnection connection(port);
    const qsizetype lineEnd = recordedRequest.indexOf("\r\n") + 2;
    connection.send(recordedRequest.left(lineEnd) + "Host: 127.0.0.1\r\nConnection: close\r\n"
                    + recordedRequest.mid(lineEnd));
    return Comparable(connection.readAll());
}

} // namespace RecordedAnswers
