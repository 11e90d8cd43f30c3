#include "NginxProcess.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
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

NginxProcess::NginxProcess(const std::vector<int>& serverPorts, const NginxTls& tls) {
    // The free port found may be taken before nginx listens on it: then
    // nginx ends, and another is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = tls.port > 0 ? tls.port : freePort();
        error_ = start(serverPorts, tls);
        if (error_.isEmpty())
            return;
    }
}

// The packaged example with the test's own servers, port and certificate.
QString NginxProcess::start(const std::vector<int>& serverPorts, const NginxTls& tls) {
    QFile example(QStringLiteral(NGINX_EXAMPLE));
    if (!example.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + example.fileName();
    QString site = QString::fromUtf8(example.readAll());
    const QRegularExpression upstreamServers(QStringLiteral("( *)server \\S+:\\d+( [^;]*)?;\\n"));
    const QRegularExpressionMatch first = upstreamServers.match(site);
    if (!first.hasMatch())
        return QStringLiteral("the nginx example names no server");
    QString servers;
    for (const int port : serverPorts)
        servers += first.captured(1)
                   + QStringLiteral("server 127.0.0.1:%1%2;\n").arg(port).arg(first.captured(2));
    site.replace(upstreamServers, QString());
    site.insert(first.capturedStart(), servers);
    site.replace(QRegularExpression(QStringLiteral(" *server_name [^;]*;\\n")), QString());
    site.replace(QRegularExpression(QStringLiteral("listen 443 ssl;")),
                 QStringLiteral("listen 127.0.0.1:%1%2;")
                     .arg(port_)
                     .arg(tls.port > 0 ? QStringLiteral(" ssl") : QString()));
    site.replace(QRegularExpression(QStringLiteral("ssl_certificate [^;]*;")),
                 tls.port > 0 ? QStringLiteral("ssl_certificate ") + tls.certificate + u';'
                              : QString());
    site.replace(QRegularExpression(QStringLiteral("ssl_certificate_key [^;]*;")),
                 tls.port > 0 ? QStringLiteral("ssl_certificate_key ") + tls.key + u';'
                              : QString());
    const QString dir = folder_.path();
    const QString config = QStringLiteral(R"(daemon off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1;
    uwsgi_temp_path %1; scgi_temp_path %1;
%2
}
)")
                               .arg(dir, site);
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
