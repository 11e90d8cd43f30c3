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

// Runs /usr/bin/python3 with `arguments`, for at most `waitMs`.
inline PythonRun RunPythonWith(const QStringList& arguments, int waitMs = 30000) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    PythonRun run;
    run.finished = python.waitForFinished(waitMs);
    run.exitCode = run.finished ? python.exitCode() : -1;
    run.output = python.readAllStandardOutput();
    run.errors = python.readAllStandardError();
    return run;
}

inline PythonRun RunPython(const QString& script, const QStringList& arguments) {
    return RunPythonWith(QStringList{QStringLiteral("-c"), script} + arguments);
}

#ifdef MAKE_WORKBOOKS
// The test workbooks, the sound and the hostile, made in `folder`.
inline PythonRun MakeWorkbooks(const QString& folder) {
    return RunPythonWith({QStringLiteral(MAKE_WORKBOOKS), folder}, 60000);
}
#endif
