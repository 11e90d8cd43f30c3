#include "PostgresProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace {

// The server's own programs, beside pg_config's answer.
QString serverPrograms() {
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    config.waitForFinished(10000);
    const QString reported = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
    if (QFileInfo::exists(reported + QStringLiteral("/initdb")))
        return reported;
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& version : versions) {
        const QString bin =
            QStringLiteral("/usr/lib/postgresql/") + version + QStringLiteral("/bin");
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

} // namespace

PostgresProcess::PostgresProcess()
    : bin_(serverPrograms()) {
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server programs (initdb) found");
        return;
    }
    if (geteuid() == 0) {
        // PostgreSQL refuses to run as root.
        const passwd* const user = getpwnam("postgres");
        if (!user
            || chown(QFile::encodeName(folder_.path()).constData(), user->pw_uid, user->pw_gid)
                   != 0) {
            error_ = QStringLiteral("running as root, and there is no user postgres to run as");
            return;
        }
    }
    if (run(QStringLiteral("initdb"),
            {QStringLiteral("--pgdata=") + dataFolder(), QStringLiteral("--username=catalogue"),
             QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"),
             QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
        Start();
}

bool PostgresProcess::Start() {
    running_ = run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("start"), QStringLiteral("--wait"),
                    QStringLiteral("--pgdata=") + dataFolder(),
                    QStringLiteral("--log=") + folder_.filePath(QStringLiteral("log")),
                    QStringLiteral("--options=-k ") + folder_.path()
                        + QStringLiteral(" -c listen_addresses= -c fsync=off")});
    return running_;
}

PostgresProcess::~PostgresProcess() {
    Kill();
}

bool PostgresProcess::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = bin_ + u'/' + program;
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), path}
                          + arguments);
    else
        process.start(path, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ")
                 + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

QString PostgresProcess::CreateDatabase(const QString& name) {
    if (!run(QStringLiteral("createdb"), {QStringLiteral("--host=") + folder_.path(),
                                          QStringLiteral("--username=catalogue"), name}))
        return {};
    return QStringLiteral("postgresql:///%1?host=%2&user=catalogue").arg(name, folder_.path());
}

void PostgresProcess::Kill() {
    if (running_)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("stop"), QStringLiteral("--mode=immediate"),
                                       QStringLiteral("--pgdata=") + dataFolder()});
    running_ = false;
}
