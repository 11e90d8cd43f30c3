/*
 * Claims the program for this user by an exclusive lock file. The holder also listens on a local
 * socket, and a refused process connects to it and writes a request that makes the holder raise
 * its main window.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {

QString claimName(const QString& caption) {
    // USER and USERNAME are concatenated, covering whichever one the platform sets.
    const QByteArray user = qgetenv("USER") + qgetenv("USERNAME");
    // The NUL keeps caption "ab" with user "c" apart from "a" with "bc"; the name uses 16 hex
    // digits of the hash.
    const QByteArray key =
        QCryptographicHash::hash(caption.toUtf8() + '\0' + user, QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("veszta-") + QString::fromLatin1(key);
}

// The lock and the socket of the claim live in the user's runtime folder.
QString runtimePath(const QString& file) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(file);
}

} // namespace

SingleInstance::SingleInstance(const QString& caption, QObject* parent)
    : QObject(parent)
    , name_(runtimePath(claimName(caption) + QStringLiteral(".socket")))
    , lock_(runtimePath(claimName(caption) + QStringLiteral(".lock"))) {
    // A lock left by a process that is gone is taken over; age alone never
    // makes a lock stale.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::activate);
}

bool SingleInstance::Claim() {
    if (!lock_.tryLock(0)) {
        QLocalSocket running;
        running.connectToServer(name_);
        if (running.waitForConnected(1000)) {
            running.write("activate");
            running.waitForBytesWritten(1000);
        }
        return false;
    }
    // Clears a socket left by an ended holder, which would otherwise make listen fail.
    QLocalServer::removeServer(name_);
    server_.listen(name_);
    return true;
}

void SingleInstance::activate() {
    while (QLocalSocket* other = server_.nextPendingConnection())
        other->deleteLater();
    // A window not yet shown, as during the splash, stays hidden.
    if (window_ && window_->isVisible()) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
}
