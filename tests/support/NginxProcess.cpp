#include "NginxProcess.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

NginxProcess::NginxProcess(const std::vector<int>& serverPorts, int failTimeoutSeconds,
                           const NginxTls& tls) {
    // The free port found may be taken before nginx listens on it: then
    // nginx ends, and another is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = tls.port > 0 ? tls.port : freePort();
        error_ = start(serverPorts, failTimeoutSeconds, tls);
        if (error_.isEmpty())
            return;
    }
}

QString NginxProcess::start(const std::vector<int>& serverPorts, int failTimeoutSeconds,
                            const NginxTls& tls) {
    QString upstream;
    for (const int port : serverPorts)
        upstream += QStringLiteral("        server 127.0.0.1:%1 max_fails=1 fail_timeout=%2s;\n")
                        .arg(port)
                        .arg(failTimeoutSeconds);
    const QString dir = folder_.path();
    const QString config =
        QStringLiteral(R"(daemon off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1;
    uwsgi_temp_path %1; scgi_temp_path %1;
    upstream catalogue {
%2        keepalive 32;
    }
    server {
        listen 127.0.0.1:%3%4;
        location / {
            proxy_pass http://catalogue;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_next_upstream error timeout http_502 http_503;
        }
    }
}
)")
            .arg(dir, upstream)
            .arg(port_)
            .arg(tls.port > 0 ? QStringLiteral(" ssl;\n        ssl_certificate %1;\n"
                                               "        ssl_certificate_key %2")
                                    .arg(tls.certificate, tls.key)
                              : QString());
    QFile file(folder_.filePath(QStringLiteral("nginx.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return QStringLiteral("cannot write the nginx configuration");
    file.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("nginx"),
                   {QStringLiteral("-e"), folder_.filePath(QStringLiteral("error.log")),
                    QStringLiteral("-p"), dir, QStringLiteral("-c"), file.fileName()});
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port_));
        if (socket.waitForConnected(200))
            return {};
        QThread::msleep(50);
    }
    process_.kill();
    process_.waitForFinished(10000);
    return QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(process_.readAll())
           + QString::fromLocal8Bit(errorLog());
}

NginxProcess::~NginxProcess() {
    EndChild(process_);
}

QByteArray NginxProcess::errorLog() const {
    return WrittenFile(folder_.filePath(QStringLiteral("error.log")));
}
