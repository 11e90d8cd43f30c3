#include "ServerProcess.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The program that runs the server, and its arguments before the server's.
std::pair<QString, QStringList> launched(const QStringList& launcher) {
    if (launcher.isEmpty())
        return {QStringLiteral(CATALOGUE_SERVER), {}};
    return {launcher.front(), launcher.mid(1) + QStringList{QStringLiteral(CATALOGUE_SERVER)}};
}

} // namespace

ServerProcess::ServerProcess(const QStringList& arguments, int port, const QStringList& environment,
                             const QStringList& launcher) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process_.setProcessEnvironment(variables);
    const auto [program, before] = launched(launcher);
    process_.start(program, before + QStringList{QStringLiteral("--port"), QString::number(port)}
                                + arguments);
    const QDeadlineTimer deadline(60000);
    while (!process_.canReadLine() && !deadline.hasExpired()
           && process_.state() != QProcess::NotRunning)
        process_.waitForReadyRead(int(deadline.remainingTime()));
    banner_ = process_.readLine().trimmed();
    const QRegularExpression served(
        QStringLiteral("serving (http://127\\.0\\.0\\.1:(\\d+)/Parvik\\.html)"));
    const QRegularExpressionMatch match = served.match(QString::fromUtf8(banner_));
    if (match.hasMatch()) {
        pageUrl_ = match.captured(1).toUtf8();
        port_ = match.captured(2).toInt();
    }
    // From now on waiting for output means waiting for the access log.
    process_.setReadChannel(QProcess::StandardError);
}

ServerProcess::~ServerProcess() {
    EndChild(process_);
}

int ServerProcess::exitCode() {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(30000))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QByteArray ServerProcess::errorOutput(int waitMs) {
    if (waitMs > 0)
        process_.waitForReadyRead(waitMs);
    errors_ += process_.readAllStandardError();
    return errors_;
}

namespace {

ServerRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ServerRun run;
    if (process.waitForFinished(240000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace

ServerRun RunCatalogueServer(const QStringList& arguments, const QStringList& launcher) {
    const auto [program, before] = launched(launcher);
    return run(program, before + arguments);
}

ServerRun RunMeasuredCatalogueServer(const QStringList& arguments) {
    QTemporaryDir dir;
    const QString measured = dir.filePath(QStringLiteral("peak"));
    ServerRun done =
        RunCatalogueServer(arguments, {QStringLiteral("/usr/bin/time"), QStringLiteral("-f"),
                                       QStringLiteral("%M"), QStringLiteral("-o"), measured});
    QFile peak(measured);
    if (peak.open(QIODevice::ReadOnly))
        done.peakKiB = peak.readAll().trimmed().split('\n').last().toLongLong();
    return done;
}
