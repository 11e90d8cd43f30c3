/*
 * Runs the built client as a separate process against a local test server and checks what it
 * prints and how it exits. Client starts the process with its own XDG_RUNTIME_DIR and an offscreen
 * Qt platform. waitForLine and finish append the process's standard output to output_, and the
 * destructor kills a process that is still running. The single-instance test depends on two
 * Clients built from the same QTemporaryDir sharing one runtime folder.
 */
#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The whole client as a process of its own, in a runtime folder of its own so
// that its single-instance claim meets only the instances of this test.
class Client {
public:
    Client(const QTemporaryDir& runtime, const QByteArray& pageUrl,
           const QStringList& options = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Two Clients given the same QTemporaryDir share this folder, and that is how the second
        // instance meets the first one's claim.
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, QStringLiteral(VESZTA_OFFSCREEN));
        process_.setProcessEnvironment(environment);
        // The page URL is always the first argument, and extra options such as --quit-when-shown
        // follow it.
        process_.start(QStringLiteral(CLIENT_PROBE),
                       QStringList{QString::fromUtf8(pageUrl)} + options);
    }
    ~Client() {
        // finish() leaves the process NotRunning, so this kill only applies to clients that a
        // failed assertion left running.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for a line of output; false when it never comes.
    bool waitForLine(const QByteArray& line) {
        const QDeadlineTimer deadline(30000);
        while (!output_.contains(line + '\n') && !deadline.hasExpired()) {
            // waitForReadyRead returns false both on a 100 ms timeout and on exit. Only exit ends
            // the loop early; otherwise it polls until the 30 s deadline.
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning)
                break;
            output_ += process_.readAllStandardOutput();
        }
        // Matching line plus '\n' demands the whole line, so a line that has only partly arrived
        // does not count.
        return output_.contains(line + '\n');
    }
    // Waits for the end; the exit code, or -1 when it did not end normally.
    int finish() {
        // A crash, or a process still running after 30 s, gives -1 and skips reading the remaining
        // output.
        if (!process_.waitForFinished(30000) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        output_ += process_.readAllStandardOutput();
        return process_.exitCode();
    }
    // Writes "q" and a newline to the client's standard input; the second-instance test then
    // expects the first client to end with 0.
    void quit() { process_.write("q\n"); }
    QByteArray output() const { return output_; }

private:
    QProcess process_;
    QByteArray output_;
};

TEST(ClientProcess, StartsShowsTheMainWindowAndEndsWithZero) {
    ServerProcess server({u"--quiet"_s});
    QTemporaryDir runtime;
    Client client(runtime, server.pageUrl(), {u"--quit-when-shown"_s});
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(client.output(), "main window shown\n");
}

TEST(ClientProcess, UnreachableServiceShowsOneBoxAndEndsWithZero) {
    quint16 closedPort = 0;
    {
        ServerProcess gone({u"--quiet"_s});
        // The server exists only to obtain a free port and is destroyed at the end of the block,
        // so nothing listens there when the client connects.
        closedPort = quint16(gone.port());
    }
    QTemporaryDir runtime;
    Client client(runtime, "http://127.0.0.1:" + QByteArray::number(closedPort) + "/Parvik.html");
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(client.output(), "box 提示|获取远程数据失败！|none\n");
}

TEST(ClientProcess, SecondInstanceIsRefused) {
    ServerProcess server({u"--quiet"_s});
    QTemporaryDir runtime;
    Client first(runtime, server.pageUrl());
    // The first instance must have shown its window before the second one is started.
    ASSERT_TRUE(first.waitForLine("main window shown")) << first.output().toStdString();
    Client second(runtime, server.pageUrl());
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(second.output(), "box 警告|程序已经运行！|stop\n");
    first.quit();
    EXPECT_EQ(first.finish(), 0);
}

} // namespace
