#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

// Asks a child process to end and, if it does not within 10 s, ends it, so
// that no test leaves one behind.
inline void EndChild(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(10000);
}

// What a child wrote to a file of its own; nothing when it wrote none.
inline QByteArray WrittenFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
