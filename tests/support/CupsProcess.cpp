#include "CupsProcess.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Runs a CUPS tool against the scheduler; its errors, empty when it went well.
QString run(const QString& server, const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), server);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        return program + QStringLiteral(" failed: ")
               + QString::fromUtf8(tool.readAllStandardError());
    return {};
}

} // namespace

CupsProcess::CupsProcess() {
    error_ = start();
}

CupsProcess::~CupsProcess() {
    EndChild(process_);
}

QByteArray CupsProcess::log() const {
    return WrittenFile(folder_.filePath(QStringLiteral("error_log")));
}

QString CupsProcess::start() {
    if (!folder_.isValid())
        return QStringLiteral("no temporary folder");
    const QString root = folder_.path();
    const QDir dir(root);
    for (const char* sub : {"spool", "tmp", "cache", "state", "ppd"})
        dir.mkpath(QString::fromLatin1(sub));
    // Filters run as the scheduler's own user and keep their files here.
    QFile::setPermissions(dir.filePath(QStringLiteral("tmp")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::WriteOther | QFileDevice::ExeOther);
    // The scheduler runs filters as its own user, who must reach the folder.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                    | QFileDevice::ExeGroup);
    const bool written =
        writeFile(dir.filePath(QStringLiteral("cupsd.conf")),
                  QStringLiteral("LogLevel info\nListen %1\nWebInterface No\nBrowsing No\n"
                                 "DefaultAuthType None\n<Location />\nOrder allow,deny\n"
                                 "Allow all\n</Location>\n<Policy default>\n<Limit All>\n"
                                 "Order deny,allow\n</Limit>\n</Policy>\n")
                      .arg(server()))
        && writeFile(dir.filePath(QStringLiteral("cups-files.conf")),
                     QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                    "CacheDir %1/cache\nStateDir %1/state\n"
                                    "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                    "AccessLog %1/access_log\nErrorLog %1/error_log\n"
                                    "PageLog %1/page_log\nPrintcap %1/printcap\n"
                                    "SystemGroup root\n")
                         .arg(root));
    if (!written)
        return QStringLiteral("cannot write the scheduler's configuration");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"),
                    dir.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                    dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!process_.waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + process_.errorString();
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(server())) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return QStringLiteral("cupsd did not listen: ") + QString::fromUtf8(log());
        QThread::msleep(50);
    }
    const QString queue = QString::fromLatin1(Queue);
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                      QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")},
          // cups-pdf takes PostScript; the sheet's text stays text when
          // poppler's cairo renderer makes it.
          QStringList{QStringLiteral("-p"), queue, QStringLiteral("-o"),
                      QStringLiteral("pdftops-renderer-default=pdftocairo")},
          QStringList{QStringLiteral("-d"), queue}}) {
        if (const QString failed = run(server(), QStringLiteral("lpadmin"), arguments);
            !failed.isEmpty())
            return failed;
    }
    return {};
}
