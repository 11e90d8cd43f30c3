#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A certificate authority of a test's own and a server certificate it signs
// for one name, as PEM files, made with the openssl tool.
class TestCertificates {
public:
    explicit TestCertificates(const QString& serverName) {
        const QString config = dir_.filePath(QStringLiteral("names.cnf"));
        const QString ca = certificateAuthority();
        const QString key = serverKey();
        error_ = run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                      QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                      QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=Veszta test authority"), QStringLiteral("-keyout"),
                      dir_.filePath(QStringLiteral("ca.key")), QStringLiteral("-out"), ca});
        if (error_.isEmpty())
            error_ =
                run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                     QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                     QStringLiteral("-nodes"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=") + serverName, QStringLiteral("-keyout"), key,
                     QStringLiteral("-out"), dir_.filePath(QStringLiteral("server.csr"))});
        if (error_.isEmpty())
            error_ = run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                          dir_.filePath(QStringLiteral("server.csr")), QStringLiteral("-CA"), ca,
                          QStringLiteral("-CAkey"), dir_.filePath(QStringLiteral("ca.key")),
                          QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                          QStringLiteral("2"), QStringLiteral("-extfile"), config,
                          QStringLiteral("-out"), serverCertificate()},
                         QStringLiteral("subjectAltName=DNS:") + serverName + u'\n', config);
    }

    // Empty when every file was made; else what went wrong.
    const QString& error() const { return error_; }
    QString certificateAuthority() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QString serverCertificate() const { return dir_.filePath(QStringLiteral("server.pem")); }
    QString serverKey() const { return dir_.filePath(QStringLiteral("server.key")); }

private:
    // Runs openssl, after writing `text` to `file` where one is given.
    QString run(const QStringList& arguments, const QString& text = {}, const QString& file = {}) {
        if (!file.isEmpty()) {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
                return QStringLiteral("cannot write ") + file;
        }
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return QStringLiteral("openssl ") + arguments.constFirst() + QStringLiteral(": ")
                   + QString::fromLocal8Bit(openssl.readAllStandardError());
        return {};
    }

    QTemporaryDir dir_;
    QString error_;
};
