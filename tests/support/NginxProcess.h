#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// Where nginx speaks TLS: its port and the files of its certificate and key
// (PEM).
struct NginxTls {
    int port = 0;
    QString certificate;
    QString key;
};

// nginx of a test's own on 127.0.0.1, in front of catalogue servers, set as
// the packaged example sets it: their ports as one upstream, a request that
// fails on one server passed to the next. Stopped when this goes away.
class NginxProcess {
public:
    // Plain HTTP on a free port, unless `tls` names a port.
    explicit NginxProcess(const std::vector<int>& serverPorts, const NginxTls& tls = {});
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // Empty when nginx serves; else what went wrong.
    const QString& error() const { return error_; }
    int port() const { return port_; }
    // What nginx has logged of its upstreams' failures.
    QByteArray errorLog() const;

private:
    // Empty when nginx serves; else why not.
    QString start(const std::vector<int>& serverPorts, const NginxTls& tls);

    QTemporaryDir folder_;
    QProcess process_;
    QString error_;
    int port_ = 0;
};
