#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A Python snippet run to its end with `arguments` as sys.argv[1:], as a
// spreadsheet program's writer or reader stands in for one: whether it
// ended within 30 s, its exit code, what it printed and its errors.
struct PythonRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

inline PythonRun RunPython(const QString& script, const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), script} + arguments);
    PythonRun run;
    run.finished = python.waitForFinished(30000);
    run.exitCode = run.finished ? python.exitCode() : -1;
    run.output = python.readAllStandardOutput();
    run.errors = python.readAllStandardError();
    return run;
}
