#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// catalogue-server started on 127.0.0.1 for one test or suite, on a free port
// unless one is given, with `environment` ("NAME=value") added to the test's,
// through `launcher` (a program and its arguments, as setpriv's) if one is
// given; stopped when this goes away.
class ServerProcess {
public:
    explicit ServerProcess(const QStringList& arguments = {}, int port = 0,
                           const QStringList& environment = {}, const QStringList& launcher = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return !pageUrl_.isEmpty(); }
    // "http://127.0.0.1:<port>/Parvik.html"
    QByteArray pageUrl() const { return pageUrl_; }
    QByteArray host() const { return "127.0.0.1"; }
    int port() const { return port_; }
    qint64 processId() const { return process_.processId(); }
    // Waits for the server to end by itself; its exit code, or -1 when it
    // is still running or crashed.
    int exitCode();
    // The line the server printed when it began to serve.
    QByteArray banner() const { return banner_; }
    // What the server has written to standard error so far, after waiting up
    // to `waitMs` for more.
    QByteArray errorOutput(int waitMs = 0);

private:
    QProcess process_;
    QByteArray banner_;
    QByteArray errors_;
    QByteArray pageUrl_;
    int port_ = 0;
};

// catalogue-server run to its end, as for an import or an export.
struct ServerRun {
    int exitCode = -1; // -1 when it crashed or did not end
    QByteArray output;
    QByteArray errors;
    qint64 peakKiB = -1; // its resident memory at the most, when measured
};
ServerRun RunCatalogueServer(const QStringList& arguments, const QStringList& launcher = {});
// The same, its memory measured by the system's time command.
ServerRun RunMeasuredCatalogueServer(const QStringList& arguments);
