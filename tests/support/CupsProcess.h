#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A CUPS scheduler of a test's own on a Unix socket in a temporary folder,
// with one queue, its default, that prints into PDF files through cups-pdf
// (which writes them to the PDF folder in the home of the job's user, named
// after the job's title). cups-pdf runs as root only, so the scheduler must
// too.
// Programs reach it through CUPS_SERVER. Stopped when this goes away.
class CupsProcess {
public:
    static constexpr const char* Queue = "veszta-pdf";

    CupsProcess();
    ~CupsProcess();
    CupsProcess(const CupsProcess&) = delete;
    CupsProcess& operator=(const CupsProcess&) = delete;

    // Empty when the scheduler serves its queue; else what went wrong.
    const QString& error() const { return error_; }
    // The value for CUPS_SERVER.
    QString server() const { return folder_.filePath(QStringLiteral("cups.sock")); }
    // What the scheduler has logged.
    QByteArray log() const;

private:
    QString start();

    QTemporaryDir folder_;
    QProcess process_;
    QString error_;
};
