// The real veszta binary on a private X display with a window manager, used
// through the X server as a person would: pointer clicks and keys. Each test
// runs in a network namespace of its own (see main), so the client's built-in
// service address 127.0.0.1:8980 is this test's alone.

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ServicePort = 8980;
constexpr int WaitMs = 30000;

const QString MainWindowName = u"^Veszta 进口轴承查询系统"_s;

// Runs an X tool to its end; its standard output.
QString runTool(const QString& display, const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    tool.waitForFinished(WaitMs);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Waits for `done` with a deadline, looking again every 50 ms.
template <typename Condition>
bool waitFor(Condition done, int timeoutMs = WaitMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A private X server, with openbox unless told otherwise, and what a user
// does on it.
class Desktop {
public:
    explicit Desktop(bool windowManager = true) {
        server_.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s,
                                  u"-nolisten"_s, u"tcp"_s});
        waitFor([this] {
            server_.waitForReadyRead(100);
            return server_.canReadLine() || server_.state() == QProcess::NotRunning;
        });
        display_ = u':' + QString::fromLatin1(server_.readLine().trimmed());
        if (!windowManager)
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, display_);
        manager_.setProcessEnvironment(environment);
        manager_.start(u"openbox"_s, {u"--sm-disable"_s});
        waitFor([this] {
            return tool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
                .contains(u"window id"_s);
        });
    }
    ~Desktop() {
        for (QProcess* process : {&manager_, &server_}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }

    QString display() const { return display_; }
    bool managed() const { return manager_.state() == QProcess::Running; }

    QString tool(const QString& program, const QStringList& arguments) const {
        return runTool(display_, program, arguments);
    }

    // The visible windows whose title matches `name`.
    QStringList windows(const QString& name) const {
        return tool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, name})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // The one visible window whose title matches `name`, once it is there.
    QString waitForWindow(const QString& name) const {
        QString found;
        waitFor([&] {
            const QStringList matches = windows(name);
            found = matches.size() == 1 ? matches.constFirst() : QString();
            return !found.isEmpty();
        });
        return found;
    }
    bool waitUntilGone(const QString& name) const {
        return waitFor([&] { return windows(name).isEmpty(); });
    }

    // The program windows from bottom to top, as the window manager stacks them.
    QStringList stacking() const {
        const QString list =
            tool(u"xprop"_s, {u"-root"_s, u"-notype"_s, u"_NET_CLIENT_LIST_STACKING"_s});
        QStringList ids;
        for (const QRegularExpressionMatch& id :
             QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(list))
            ids.append(QString::number(id.captured().toULongLong(nullptr, 16)));
        return ids;
    }
    QString topWindow() const {
        const QStringList ids = stacking();
        return ids.isEmpty() ? QString() : ids.constLast();
    }

    QSize size(const QString& window) const {
        const QString shell = tool(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, window});
        const auto value = [&](const QString& key) {
            return QRegularExpression(key + u"=(\\d+)"_s).match(shell).captured(1).toInt();
        };
        return {value(u"WIDTH"_s), value(u"HEIGHT"_s)};
    }
    // A left click at `at` inside the window; negative coordinates count from
    // its right and bottom edges.
    void click(const QString& window, QPoint at) const {
        const QSize extent = size(window);
        const int x = at.x() < 0 ? extent.width() + at.x() : at.x();
        const int y = at.y() < 0 ? extent.height() + at.y() : at.y();
        tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, QString::number(x),
                            QString::number(y), u"click"_s, u"1"_s});
    }
    // The OK button of a message box with one button sits in its bottom right
    // corner, inside the layout's margins.
    void clickOk(const QString& box) const { click(box, {-51, -23}); }
    void keys(const QStringList& sequence) const {
        tool(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"100"_s} + sequence);
    }
    void focus(const QString& window) const {
        tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window});
    }
    void screenshot(const QString& path) const {
        tool(u"import"_s, {u"-window"_s, u"root"_s, path});
    }

private:
    QProcess server_;
    QProcess manager_;
    QString display_;
};

// veszta itself on the desktop, with a runtime folder of its own for its
// single-instance claim.
class Veszta {
public:
    Veszta(const Desktop& desktop, const QTemporaryDir& runtime) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, desktop.display());
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(VESZTA_BINARY), {});
        process_.waitForStarted();
    }
    ~Veszta() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The exit code once the program has ended by itself, -1 if it has not
    // within `timeoutMs` or crashed.
    int exitCode(int timeoutMs = 10000) {
        if (!process_.waitForFinished(timeoutMs) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }
    bool running() {
        process_.waitForFinished(0);
        return process_.state() == QProcess::Running;
    }

private:
    QProcess process_;
};

void signal(const ServerProcess& server, int number) {
    ::kill(pid_t(server.processId()), number);
}

class RealProgram : public testing::TestWithParam<bool> {
protected:
    QTemporaryDir runtime_;
};

TEST_P(RealProgram, ServiceDownBoxIsOnTopAndItsOkEndsTheProgram) {
    const Desktop desktop(GetParam());
    Veszta veszta(desktop, runtime_);

    const QString box = desktop.waitForWindow(u"^提示$"_s);
    ASSERT_FALSE(box.isEmpty()) << "no failure box";
    if (desktop.managed()) {
        EXPECT_EQ(desktop.topWindow(), box);
    }
    // Without a window manager the click itself shows the box on top: it
    // lands on whichever window is uppermost there.
    desktop.clickOk(box);
    EXPECT_EQ(veszta.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, RealProgram, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& managed) {
                             return managed.param ? "Openbox" : "BareX";
                         });

// The catalogue service up on the client's address before the program starts.
class RealProgramWithService : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server->started()) << server->banner().toStdString(); }

    const Desktop desktop;
    QTemporaryDir runtime;
    std::unique_ptr<ServerProcess> server =
        std::make_unique<ServerProcess>(QStringList{u"--quiet"_s}, ServicePort);
};

TEST_F(RealProgramWithService, SearchFailingWhileTheAboutBoxIsOpen) {
    Veszta veszta(desktop, runtime);
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());

    // The 搜索 button of the first search page, where the main window lays it out.
    const QPoint searchButton(874, 94);
    // A stopped server takes the connection but never answers, so the search
    // hangs until the server is killed.
    signal(*server, SIGSTOP);
    desktop.click(main, searchButton);
    desktop.keys({u"alt+h"_s, u"a"_s});
    const QString about = desktop.waitForWindow(u"^关于\\.\\.\\.$"_s);
    ASSERT_FALSE(about.isEmpty()) << "no About box";
    signal(*server, SIGKILL);
    server.reset();

    const QString box = desktop.waitForWindow(u"^提示$"_s);
    ASSERT_FALSE(box.isEmpty()) << "no failure box";
    EXPECT_EQ(desktop.topWindow(), box);
    desktop.clickOk(box);
    EXPECT_TRUE(desktop.waitUntilGone(u"^提示$"_s));
    EXPECT_EQ(desktop.windows(u"^关于\\.\\.\\.$"_s), QStringList{about});

    desktop.focus(about);
    desktop.keys({u"Escape"_s});
    ASSERT_TRUE(desktop.waitUntilGone(u"^关于\\.\\.\\.$"_s));
    // The page takes a click again: its search reaches a new server.
    ServerProcess again({}, ServicePort); // with its access log
    ASSERT_TRUE(again.started());
    desktop.click(main, searchButton);
    EXPECT_TRUE(waitFor([&] { return again.errorOutput(100).contains("T=Search"); }))
        << again.errorOutput().toStdString();
    EXPECT_TRUE(veszta.running());
}

TEST_F(RealProgramWithService, EscapeOnTheSplashDoesNothing) {
    // The start waits on the first fetch while the server is stopped.
    signal(*server, SIGSTOP);
    Veszta veszta(desktop, runtime);
    const QString splash = desktop.waitForWindow(u"^FormSplash$"_s);
    ASSERT_FALSE(splash.isEmpty());

    desktop.focus(splash);
    desktop.keys({u"Escape"_s});
    signal(*server, SIGCONT);
    EXPECT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty()) << "the start did not go on";
    EXPECT_TRUE(veszta.running());
}

TEST_F(RealProgramWithService, SecondInstanceIsRefusedWithItsBox) {
    Veszta first(desktop, runtime);
    ASSERT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());

    Veszta second(desktop, runtime);
    const QString box = desktop.waitForWindow(u"^警告$"_s);
    ASSERT_FALSE(box.isEmpty()) << "no refusal box";
    EXPECT_EQ(desktop.topWindow(), box);
    desktop.clickOk(box);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(desktop.windows(MainWindowName).size(), 1);
}

// A network of this process's own, with only its loopback up: as root a new
// network namespace, otherwise one inside a new user namespace.
bool usePrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(socket, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ioctl(socket, SIOCSIFFLAGS, &request) == 0;
    close(socket);
    return up;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before any thread starts: a namespace is changed only by a process with
    // one thread.
    if (!testing::GTEST_FLAG(list_tests) && !usePrivateNetwork()) {
        std::fprintf(stderr, "cannot make a private network for the service's port %d\n",
                     ServicePort);
        return 1;
    }
    return RUN_ALL_TESTS();
}
