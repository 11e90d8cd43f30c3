#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of a test's own: a new cluster in a temporary folder,
// reached only through a Unix socket in that folder, run as the unprivileged
// user "postgres" when the test runs as root. Stopped and removed when this
// goes away.
class PostgresProcess {
public:
    PostgresProcess();
    ~PostgresProcess();
    PostgresProcess(const PostgresProcess&) = delete;
    PostgresProcess& operator=(const PostgresProcess&) = delete;

    // Empty when the server runs; else what went wrong.
    const QString& error() const { return error_; }
    // A new, empty database: its connection URI.
    QString CreateDatabase(const QString& name);
    // Ends the server at once, as a crash would.
    void Kill();
    // Starts the server again on the same data; false when it does not start.
    bool Start();

private:
    bool run(const QString& program, const QStringList& arguments);
    QString dataFolder() const { return folder_.filePath(QStringLiteral("data")); }

    QTemporaryDir folder_;
    QString bin_;
    QString error_;
    bool running_ = false;
};
