// The real veszta binary on a private X display with a window manager, used
// through the X server as a person would: pointer clicks and keys. Each test
// runs in a network namespace of its own (see main), so the client's built-in
// service address 127.0.0.1:8980 is this test's alone.

#include "support/CupsProcess.h"
#include "support/HttpFetch.h"
#include "support/NginxProcess.h"
#include "support/ServerProcess.h"
#include "support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <net/if.h>
#include <pwd.h>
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
    explicit Desktop(bool windowManager = true, const QString& screen = u"1280x800"_s) {
        // Without -noreset the server resets whenever its last client leaves,
        // as each probe below does; a window manager that connects during a
        // reset is lost, and a client may hang unanswered.
        server_.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, screen + u"x24"_s,
                                  u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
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
        managed_ = waitFor([this] {
            return tool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
                .contains(u"window id"_s);
        });
    }
    ~Desktop() {
        for (QProcess* process : {&clipboardOwner_, &manager_, &server_}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }

    QString display() const { return display_; }
    // Whether a window manager has taken the display.
    bool managed() const { return managed_; }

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

    QSize size(const QString& window) const { return geometry(window).size(); }
    // The window's client area on the screen.
    QRect geometry(const QString& window) const {
        const QString info = tool(u"xwininfo"_s, {u"-id"_s, window});
        const auto value = [&](const QString& key) {
            return QRegularExpression(key + u":\\s*(-?\\d+)"_s).match(info).captured(1).toInt();
        };
        return {value(u"Absolute upper-left X"_s), value(u"Absolute upper-left Y"_s),
                value(u"Width"_s), value(u"Height"_s)};
    }
    // The window with the frame the window manager has put round it.
    QRect frameGeometry(const QString& window) const {
        const QStringList extents =
            tool(u"xprop"_s, {u"-id"_s, window, u"-notype"_s, u"_NET_FRAME_EXTENTS"_s})
                .section(u'=', 1)
                .split(u',');
        if (extents.size() != 4)
            return {};
        return geometry(window).adjusted(
            -extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(),
            extents[1].trimmed().toInt(), extents[3].trimmed().toInt());
    }
    QRect screen() const {
        const QString shell = tool(u"xdotool"_s, {u"getdisplaygeometry"_s, u"--shell"_s});
        const auto value = [&](const QString& key) {
            return QRegularExpression(key + u"=(\\d+)"_s).match(shell).captured(1).toInt();
        };
        return {0, 0, value(u"WIDTH"_s), value(u"HEIGHT"_s)};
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
    void type(const QString& text) const {
        tool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"100"_s, text});
    }
    void focus(const QString& window) const {
        tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window});
    }
    void screenshot(const QString& path) const {
        tool(u"import"_s, {u"-window"_s, u"root"_s, path});
    }
    // The number of colours in an area of a window's client area.
    int colours(const QString& window, const QRect& area) const {
        QTemporaryDir folder;
        const QString shot = folder.filePath(u"window.png"_s);
        tool(u"import"_s, {u"-window"_s, window, shot});
        return runTool(display_, u"convert"_s,
                       {shot, u"-crop"_s,
                        u"%1x%2+%3+%4"_s.arg(area.width())
                            .arg(area.height())
                            .arg(area.x())
                            .arg(area.y()),
                        u"-format"_s, u"%k"_s, u"info:"_s})
            .toInt();
    }
    // The clipboard's text, and a text put on it by a program that holds it
    // while this desktop lives.
    QString clipboard() const {
        return tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s});
    }
    void setClipboard(const QString& text) {
        clipboardOwner_.setProcessEnvironment(environment());
        clipboardOwner_.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s});
        clipboardOwner_.waitForStarted();
        clipboardOwner_.write(text.toUtf8());
        clipboardOwner_.waitForBytesWritten();
        clipboardOwner_.closeWriteChannel();
        waitFor([&] { return clipboard() == text; });
    }

private:
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, display_);
        return environment;
    }

    QProcess server_;
    QProcess manager_;
    QProcess clipboardOwner_;
    QString display_;
    bool managed_ = false;
};

// veszta itself on the desktop, with a runtime folder of its own for its
// single-instance claim.
class Veszta {
public:
    // `settings` ("NAME=value") join the environment. The program's standard
    // error is kept for errors() when `keepErrors` is set.
    Veszta(const Desktop& desktop, const QTemporaryDir& runtime, const QStringList& settings = {},
           const QString& program = QStringLiteral(VESZTA_BINARY), bool keepErrors = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : settings)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        environment.insert(u"DISPLAY"_s, desktop.display());
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // The browser engine's sandbox cannot run as root, which CI is.
        if (geteuid() == 0)
            environment.insert(u"QTWEBENGINE_CHROMIUM_FLAGS"_s, u"--no-sandbox"_s);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(keepErrors ? QProcess::ForwardedOutputChannel
                                                  : QProcess::ForwardedChannels);
        process_.start(program, {});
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
    // What the program has written to standard error so far, after waiting
    // up to 100 ms for more.
    QByteArray errors() {
        process_.setReadChannel(QProcess::StandardError);
        process_.waitForReadyRead(100);
        errors_ += process_.readAllStandardError();
        return errors_;
    }
    // The program's processes: itself and every process it has started, as
    // the browser engine's helpers.
    int processCount() const {
        QMultiHash<qint64, qint64> children;
        for (const QFileInfo& entry : QDir(u"/proc"_s).entryInfoList(QDir::Dirs)) {
            QFile stat(entry.filePath() + u"/stat"_s);
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ppid ...; the name may hold spaces.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (after.size() > 1)
                children.insert(after[1].toLongLong(), entry.fileName().toLongLong());
        }
        int count = 0;
        QList<qint64> open{process_.processId()};
        while (!open.isEmpty()) {
            const qint64 pid = open.takeLast();
            ++count;
            open += children.values(pid);
        }
        return count;
    }

private:
    QProcess process_;
    QByteArray errors_;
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
    ASSERT_EQ(desktop.managed(), GetParam());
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
    void SetUp() override {
        ASSERT_TRUE(desktop.managed()) << "no window manager";
        ASSERT_TRUE(server->started()) << server->banner().toStdString();
    }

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

// Where the main window lays out what the tests click, in its client area at
// the design size.
const QPoint DesignationField(420, 94);
const QPoint SearchButton(874, 94);
const QPoint FirstResultRow(300, 143);
const QPoint SecondTab(150, 60);
// A list page's 打开文件... button.
const QPoint OpenFileButton(856, 143);
// A point on a data sheet's heading, clear of its text.
const QPoint SheetHeading(500, 100);

// A working day: the service with its access log on the client's address.
class RealProgramDay : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.managed()) << "no window manager";
        ASSERT_TRUE(server.started()) << server.banner().toStdString();
    }

    // How many requests of a kind the service has logged.
    qsizetype logged(const QByteArray& request) { return server.errorOutput(100).count(request); }
    // Does `act` once; true when the service then logs exactly one more
    // request of the kind. A key or click that is lost fails here: it is not
    // tried again.
    bool loggedOnceAfter(const QByteArray& request, const std::function<void()>& act) {
        const qsizetype before = logged(request);
        act();
        if (!waitFor([&] { return logged(request) > before; }))
            return false;
        // A second request of the kind would have come by now.
        QThread::msleep(300);
        return logged(request) == before + 1;
    }

    // Ctrl+P until the print dialog comes, the box that says the page is
    // still loading closed each time it comes first; then the dialog's
    // default, Print. False when no dialog came.
    bool printedThroughTheDialog() {
        const bool dialog = waitFor([&] {
            desktop.keys({u"ctrl+p"_s});
            return waitFor(
                [&] {
                    if (const QStringList boxes = desktop.windows(u"^提示$"_s); !boxes.isEmpty()) {
                        desktop.clickOk(boxes.constFirst());
                        return false;
                    }
                    return !desktop.windows(u"^打印$"_s).isEmpty();
                },
                3000);
        });
        if (!dialog)
            return false;
        desktop.focus(desktop.waitForWindow(u"^打印$"_s));
        desktop.keys({u"Return"_s});
        return true;
    }

    // Types `designation` in the main window's designation field and
    // presses Enter; true when the service is asked for it once.
    bool searchedFor(const QString& designation) {
        return loggedOnceAfter("&Model=" + designation.toUtf8() + '&', [&] {
            desktop.click(desktop.waitForWindow(MainWindowName), DesignationField);
            desktop.type(designation);
            desktop.keys({u"Return"_s});
        });
    }

    // The grid's lines as its export writes them, through the export dialog
    // from the first row.
    QStringList exportedLines(const QString& name) {
        const QString main = desktop.waitForWindow(MainWindowName);
        EXPECT_TRUE(waitFor([&] {
            desktop.click(main, FirstResultRow);
            desktop.keys({u"ctrl+e"_s});
            return waitFor([&] { return !desktop.windows(u"^导出$"_s).isEmpty(); }, 2000);
        }));
        const QString path = runtime.filePath(name);
        desktop.focus(desktop.waitForWindow(u"^导出$"_s));
        desktop.keys({u"ctrl+a"_s});
        desktop.type(path);
        desktop.keys({u"Return"_s});
        EXPECT_TRUE(waitFor([&] { return QFileInfo(path).size() > 0; }));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    // Searches for `designation` and shows the first product's data sheet
    // on its tab; the product's ID.
    QString showSheetOf(const QString& designation) {
        EXPECT_TRUE(searchedFor(designation));
        EXPECT_TRUE(loggedOnceAfter("T=Product", [&] { desktop.keys({u"ctrl+i"_s}); }));
        // The main window is made anew when the browser engine first joins it.
        desktop.click(desktop.waitForWindow(MainWindowName), SecondTab);
        const auto ids = QRegularExpression(u"T=Product&ID=(\\d+) "_s)
                             .globalMatch(QString::fromUtf8(server.errorOutput()));
        QString id;
        for (const QRegularExpressionMatch& match : ids)
            id = match.captured(1);
        return id;
    }

    Desktop desktop;
    QTemporaryDir runtime;
    ServerProcess server{{}, ServicePort};
};

TEST_F(RealProgramDay, KeyboardStaysInThePageAfterEachSearch) {
    Veszta veszta(desktop, runtime);
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());

    ASSERT_TRUE(searchedFor(u"6205"_s));
    // Keys typed while the page still loads are lost; once it has loaded
    // they reach the field again.
    EXPECT_TRUE(loggedOnceAfter("&Model=6305&", [&] {
        desktop.keys({u"ctrl+a"_s, u"6"_s, u"3"_s, u"0"_s, u"5"_s, u"Return"_s});
    }));
    // After a click on 搜索, Enter searches again; so does Enter in the grid,
    // twice.
    EXPECT_TRUE(loggedOnceAfter("T=Search", [&] { desktop.click(main, SearchButton); }));
    EXPECT_TRUE(loggedOnceAfter("T=Search", [&] { desktop.keys({u"Return"_s}); }));
    EXPECT_TRUE(loggedOnceAfter("T=Search", [&] {
        desktop.click(main, FirstResultRow);
        desktop.keys({u"Return"_s});
    }));
    EXPECT_TRUE(loggedOnceAfter("T=Search", [&] { desktop.keys({u"Return"_s}); }));
}

TEST_F(RealProgramDay, ADesignationAsPrintedOnTheBoxFindsItUnderEveryBrand) {
    Veszta veszta(desktop, runtime);
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(searchedFor(u"6205ZZ"_s));

    const QStringList lines = exportedLines(u"found.csv"_s);
    ASSERT_EQ(lines.size(), 7) << lines.join(u'\n').toStdString();
    for (const QString& brand : {u"Korvin"_s, u"Hallberg"_s, u"Taiyuan Precision"_s, u"Nordal"_s,
                                 u"Ostrava"_s, u"Sakuma"_s}) {
        EXPECT_EQ(lines.filter(u",6205-2Z,"_s + brand + u',').size(), 1) << brand.toStdString();
    }
}

TEST_F(RealProgramDay, TheBearingTypedStandsFirstAndEveryRowSaysHowItMatched) {
    Veszta veszta(desktop, runtime);
    ASSERT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());
    // NU205E, smaller, was 32205E once: it comes after the tapered 32205s.
    ASSERT_TRUE(searchedFor(u"32205"_s));
    const QStringList lines = exportedLines(u"32205.csv"_s);
    ASSERT_EQ(lines.size(), 9) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(u",匹配"_s)) << lines[0].toStdString();
    for (int line = 1; line <= 3; ++line) {
        EXPECT_TRUE(lines[line].contains(u",32205,"_s) && lines[line].endsWith(u",型号相同"_s))
            << lines[line].toStdString();
    }
    for (int line = 4; line <= 8; ++line) {
        EXPECT_TRUE(lines[line].contains(u",NU205E,"_s) && lines[line].endsWith(u",开头相同"_s))
            << lines[line].toStdString();
    }
}

TEST_F(RealProgramDay, AtTheCounterTheKeyboardAloneSearchesAgainFindsAndExports) {
    Veszta veszta(desktop, runtime);
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(searchedFor(u"6205"_s));
    // Into the grid by Tab, down a few rows; back by Shift+Tab to 搜索, whose
    // Space searches again.
    EXPECT_TRUE(loggedOnceAfter("&Model=6205&", [&] {
        desktop.keys({u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Down"_s, u"Down"_s,
                      u"shift+Tab"_s, u"space"_s});
    }));
    // Ctrl+F: the designation field, its text selected, so typing replaces it.
    EXPECT_TRUE(loggedOnceAfter("&Model=6206ZZ&", [&] {
        desktop.keys({u"ctrl+f"_s, u"6"_s, u"2"_s, u"0"_s, u"6"_s, u"Z"_s, u"Z"_s, u"Return"_s});
    }));
    // Ctrl+E from the designation field exports, rather than ending its line.
    EXPECT_TRUE(waitFor([&] {
        desktop.keys({u"ctrl+f"_s, u"ctrl+e"_s});
        return waitFor([&] { return !desktop.windows(u"^导出$"_s).isEmpty(); }, 2000);
    }));
    EXPECT_TRUE(veszta.running());
}

TEST_F(RealProgramDay, ACustomersSheetOpensThroughTheFileDialogAndKeepsItsTitle) {
    Veszta veszta(desktop, runtime);
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());
    // As the customer's spreadsheet program saves it: a title and a date
    // above the header, designations as numbers, a row of totals.
    const QString sheet = runtime.filePath(u"询价单.xlsx"_s);
    QProcess maker;
    maker.start(u"/usr/bin/python3"_s,
                {u"-c"_s,
                 u"import openpyxl,sys\nb=openpyxl.Workbook()\ns=b.active\n"
                 "s.append(['德隆轴承贸易有限公司询价单'])\ns.merge_cells('A1:F1')\n"
                 "s.append(['日期：2026年12月1日'])\n"
                 "s.append(['序号','品名','规格型号','品牌','采购数量','单位'])\n"
                 "s.append([1,'深沟球轴承',6205,'Korvin',10,'个'])\n"
                 "s.append([2,'圆锥滚子轴承',30205,'Nordal',2,'套'])\n"
                 "s.append(['合计',None,None,None,12])\n"
                 "b.save(sys.argv[1])"_s,
                 sheet});
    ASSERT_TRUE(maker.waitForFinished(60000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();

    desktop.keys({u"ctrl+l"_s, u"ctrl+Tab"_s});
    ASSERT_TRUE(loggedOnceAfter("T=FindList", [&] {
        desktop.click(desktop.waitForWindow(MainWindowName), OpenFileButton);
        const QString dialog = desktop.waitForWindow(u"^打开清单$"_s);
        desktop.focus(dialog);
        desktop.keys({u"ctrl+a"_s});
        desktop.type(sheet);
        desktop.keys({u"Return"_s});
    }));
    QStringList lines = exportedLines(u"inquiry.csv"_s);
    ASSERT_GE(lines.size(), 5) << lines.join(u'\n').toStdString();
    lines[0].remove(QChar(0xFEFF));
    EXPECT_EQ(lines[0], u"德隆轴承贸易有限公司询价单"_s);
    EXPECT_EQ(lines[1], u"日期：2026年12月1日"_s);
    EXPECT_EQ(lines.filter(u"1,6205,10,个,,Korvin,KRV-6205,6205,深沟球轴承,"_s).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"2,30205,2,套,,Nordal,"_s).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(u"合计"_s).isEmpty());
    EXPECT_TRUE(veszta.running());
}

TEST_F(RealProgramDay, ClosedDataSheetsGiveTheirBrowserProcessesBack) {
    Veszta veszta(desktop, runtime);
    ASSERT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());
    ASSERT_TRUE(loggedOnceAfter(
        "T=Search", [&] { desktop.click(desktop.waitForWindow(MainWindowName), SearchButton); }));

    int oneOpen = 0;
    for (int sheet = 0; sheet < 6; ++sheet) {
        // Show details for the current row, then the sheet's tab, then close it.
        ASSERT_TRUE(loggedOnceAfter("T=Product", [&] { desktop.keys({u"ctrl+i"_s}); }));
        // The main window is made anew when the browser engine first joins it.
        desktop.click(desktop.waitForWindow(MainWindowName), SecondTab);
        if (sheet == 0) {
            // The sheet's processes have all started once their count holds.
            ASSERT_TRUE(waitFor([&] {
                oneOpen = veszta.processCount();
                return oneOpen > 1
                       && !waitFor([&] { return veszta.processCount() != oneOpen; }, 2000);
            }));
        }
        desktop.keys({u"ctrl+w"_s});
    }
    EXPECT_TRUE(waitFor([&] { return veszta.processCount() <= oneOpen; }))
        << veszta.processCount() << " processes after six sheets closed, " << oneOpen
        << " with one open";
    EXPECT_TRUE(veszta.running());
}

TEST_F(RealProgramDay, GridWithoutTextHasNothingToCopyOrExportAndIsDrawnInOnePiece) {
    Veszta veszta(desktop, runtime);
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());
    // Below its header and its one empty row, the new page's grid is white
    // from side to side.
    EXPECT_EQ(desktop.colours(main, QRect(12, 170, 880, 300)), 1);

    desktop.setClipboard(u"kept"_s);
    desktop.click(main, FirstResultRow);
    // The box answers the export after the copy has been handled.
    desktop.keys({u"ctrl+c"_s, u"ctrl+e"_s});
    const QString box = desktop.waitForWindow(u"^提示$"_s);
    ASSERT_FALSE(box.isEmpty()) << "no box saying there is nothing to export";
    EXPECT_TRUE(desktop.windows(u"^导出$"_s).isEmpty());
    EXPECT_EQ(desktop.clipboard(), u"kept"_s);
    desktop.clickOk(box);
    EXPECT_TRUE(desktop.waitUntilGone(u"^提示$"_s));
}

TEST_F(RealProgramDay, EquivalentOnASheetOpensItsProductTab) {
    Veszta veszta(desktop, runtime);
    ASSERT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());
    const QString id = showSheetOf(u"6205"_s);
    ASSERT_FALSE(id.isEmpty());
    // The sheet's first equivalent, as the service lists it.
    const Reply sheet =
        Fetch("127.0.0.1", ServicePort, "/Parvik.html?T=Product&ID=" + id.toStdString());
    const QString other =
        QRegularExpression(u"href=\"Parvik\\.html\\?T=Product&amp;ID=(\\d+)&amp;Model=6205\""_s)
            .match(QString::fromUtf8(sheet.body))
            .captured(1);
    ASSERT_FALSE(other.isEmpty());
    // From the sheet's heading its first link is one Tab away.
    EXPECT_TRUE(loggedOnceAfter("T=Product&ID=" + other.toUtf8() + ' ', [&] {
        desktop.click(desktop.waitForWindow(MainWindowName), SheetHeading);
        desktop.keys({u"Tab"_s, u"Return"_s});
    }));
    EXPECT_TRUE(veszta.running());
}

TEST_F(RealProgramDay, PrintedSheetKeepsItsTextWithinItsMargins) {
    if (geteuid() != 0)
        GTEST_SKIP() << "cups-pdf prints only for a scheduler that runs as root";
    const CupsProcess cups;
    ASSERT_TRUE(cups.error().isEmpty()) << cups.error().toStdString();
    const QDir printed(QString::fromLocal8Bit(getpwuid(geteuid())->pw_dir) + u"/PDF"_s);
    const QStringList before = printed.entryList({u"*.pdf"_s}, QDir::Files);
    Veszta veszta(desktop, runtime, {u"CUPS_SERVER="_s + cups.server()});
    ASSERT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());
    ASSERT_FALSE(showSheetOf(u"6205"_s).isEmpty());

    // Before the sheet has loaded a box says so; then the print dialog comes.
    ASSERT_TRUE(printedThroughTheDialog()) << "no print dialog";
    QString file;
    ASSERT_TRUE(waitFor([&] {
        if (!cups.log().contains("Job completed."))
            return false;
        const QStringList now = printed.entryList({u"*.pdf"_s}, QDir::Files);
        for (const QString& name : now) {
            if (!before.contains(name))
                file = printed.filePath(name);
        }
        return !file.isEmpty();
    })) << cups.log().toStdString();
    const auto removeFile = qScopeGuard([&] { QFile::remove(file); });

    QProcess text;
    text.start(u"pdftotext"_s, {file, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(WaitMs));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected : {u"6205"_s, u"基本额定动载荷"_s, u"其他品牌的同一轴承"_s})
        EXPECT_TRUE(words.contains(expected))
            << expected.toStdString() << " not in: " << words.left(300).toStdString();
    // Everything inked lies within the 10 mm margins (150 dpi; half a
    // millimetre for the edges of letters).
    const QString image = runtime.filePath(u"page"_s);
    QProcess::execute(u"pdftoppm"_s,
                      {u"-r"_s, u"150"_s, u"-gray"_s, u"-singlefile"_s, file, image});
    QProcess trim;
    trim.start(u"convert"_s, {image + u".pgm"_s, u"-fuzz"_s, u"5%"_s, u"-trim"_s, u"info:"_s});
    ASSERT_TRUE(trim.waitForFinished(WaitMs));
    const QRegularExpressionMatch box =
        QRegularExpression(u" (\\d+)x(\\d+) (\\d+)x(\\d+)\\+(\\d+)\\+(\\d+) "_s)
            .match(QString::fromUtf8(trim.readAllStandardOutput()));
    ASSERT_TRUE(box.hasMatch());
    const auto at = [&](int n) { return box.captured(n).toInt(); };
    const int margin = int(9.5 / 25.4 * 150);
    EXPECT_GE(at(5), margin);
    EXPECT_GE(at(6), margin);
    EXPECT_LE(at(5) + at(1), at(3) - margin);
    EXPECT_LE(at(6) + at(2), at(4) - margin);
}

// The lines of a printed PDF file, as pdftotext lays them out, spaces run
// together.
QStringList printedLines(const QString& file) {
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    text.waitForFinished(WaitMs);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n'))
        lines.append(line.simplified());
    return lines;
}

// A printer of a CUPS of the test's own, which writes each job as a PDF
// file into the user's ~/PDF; the file of the job printed after the call.
class PdfPrinter {
public:
    PdfPrinter()
        : folder_(QString::fromLocal8Bit(getpwuid(geteuid())->pw_dir) + u"/PDF"_s)
        , before_(pdfs()) {}
    ~PdfPrinter() {
        if (!printed_.isEmpty())
            QFile::remove(printed_);
    }
    const CupsProcess& cups() const { return cups_; }
    QString printed() {
        waitFor([&] {
            if (!cups_.log().contains("Job completed."))
                return false;
            // cups-pdf names a file after the job's title and number, so a
            // file an earlier run left is overwritten rather than added.
            for (const auto& [path, written] : pdfs().asKeyValueRange()) {
                if (before_.value(path) != written)
                    printed_ = path;
            }
            return !printed_.isEmpty();
        });
        return printed_;
    }

private:
    // Each PDF's path and the time it was last written.
    QHash<QString, QDateTime> pdfs() const {
        QHash<QString, QDateTime> found;
        for (const QFileInfo& pdf : folder_.entryInfoList({u"*.pdf"_s}, QDir::Files))
            found.insert(pdf.filePath(), pdf.lastModified());
        return found;
    }

    const CupsProcess cups_;
    const QDir folder_;
    const QHash<QString, QDateTime> before_;
    QString printed_;
};

TEST_F(RealProgramDay, AnInquiryPastedFromASpreadsheetIsFoundAndPrinted) {
    if (geteuid() != 0)
        GTEST_SKIP() << "cups-pdf prints only for a scheduler that runs as root";
    PdfPrinter printer;
    ASSERT_TRUE(printer.cups().error().isEmpty()) << printer.cups().error().toStdString();
    Veszta veszta(desktop, runtime, {u"CUPS_SERVER="_s + printer.cups().server()});
    ASSERT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());

    // Thirty lines as a spreadsheet copies them: designations in the
    // spellings buyers use, quantities, most with a brand, two unknown.
    const QStringList inquiry = {u"6205 2RS\t4"_s,
                                 u"6205-2rs\t2\tHallberg"_s,
                                 u"180205\t6\tNordal"_s,
                                 u"6205.2RS\t1\tOstrava"_s,
                                 u"62052RS\t3\tSakuma"_s,
                                 u"6205ZZ\t10\tKorvin"_s,
                                 u"6205-ZZ\t5\tTaiyuan Precision"_s,
                                 u"6205 ZZ\t2\tNordal"_s,
                                 u"6205LLU\t8\tSakuma"_s,
                                 u"6205-DD\t4\tKorvin"_s,
                                 u"6205-2RS1\t2\tHallberg"_s,
                                 u"6205-2RSH\t1\tOstrava"_s,
                                 u" 6205 \t12\tKorvin"_s,
                                 u"6206-2RS\t6\tNordal"_s,
                                 u"6305ZZ\t3\tSakuma"_s,
                                 u"NU205E\t2\tKorvin"_s,
                                 u"30205\t4\tHallberg"_s,
                                 u"7205AC\t2\tOstrava"_s,
                                 u"22205CA\t1\tKorvin"_s,
                                 u"51205\t3\tNordal"_s,
                                 u"NA4905\t2\tKorvin"_s,
                                 u"6204LLU\t10\tSakuma"_s,
                                 u"6203-2Z\t6\tKorvin"_s,
                                 u"6310 2RS\t2\tHallberg"_s,
                                 u"1205\t1\tOstrava"_s,
                                 u"XYZ-123\t5"_s,
                                 u"2205\t3\tKorvin"_s,
                                 u"61905-2RS\t4"_s,
                                 u"16005\t2\tKorvin"_s,
                                 u"6205-2RSX9\t1"_s};
    desktop.setClipboard(inquiry.join(u'\n') + u'\n');

    // Keys only: a list page, the next tab, the list pasted and found.
    desktop.keys({u"ctrl+l"_s, u"ctrl+Tab"_s});
    ASSERT_TRUE(loggedOnceAfter("T=FindList", [&] {
        desktop.keys({u"ctrl+v"_s, u"ctrl+Return"_s});
    }));
    // The first line names no brand: in the grid, its first product chosen.
    desktop.keys({u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Down"_s, u"Up"_s, u"space"_s});

    // The inquiry through the print dialog, once the page has its answer.
    ASSERT_TRUE(printedThroughTheDialog()) << "no print dialog";
    const QString file = printer.printed();
    ASSERT_FALSE(file.isEmpty()) << printer.cups().log().toStdString();

    const QStringList lines = printedLines(file);
    const qsizetype apart = lines.indexOf(u"未找到或无法读取的行"_s);
    ASSERT_GT(apart, 0) << lines.join(u'\n').toStdString();
    // Every line found, once, on one page: the inquiry fits the paper.
    const QRegularExpression numbered(u"^(\\d+) "_s);
    QStringList found;
    for (qsizetype i = 0; i < apart; ++i) {
        if (numbered.match(lines[i]).hasMatch())
            found.append(lines[i]);
    }
    EXPECT_EQ(found.size(), 28) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"询价单"_s).size(), 1);
    for (const QString& row : {u"1 6205 2RS 4 Korvin KRV-6205-2RS 6205-2RS 深沟球轴承"_s,
                               u"6 6205ZZ 10 Korvin KRV-6205-2Z 6205-2Z 深沟球轴承"_s,
                               u"13 6205 12 Korvin KRV-6205 6205 深沟球轴承"_s,
                               u"14 6206-2RS 6 Nordal ND6206-DD 6206-2RS 深沟球轴承"_s,
                               u"22 6204LLU 10 Sakuma S6204LLU 6204-2RS 深沟球轴承"_s})
        EXPECT_EQ(found.filter(row).size(), 1) << row.toStdString();
    const QStringList notFound = lines.mid(apart).filter(u"未找到"_s);
    EXPECT_EQ(notFound.filter(u"26 XYZ-123 5 5 未找到"_s).size(), 1)
        << notFound.join(u'\n').toStdString();
    EXPECT_EQ(notFound.filter(u"30 6205-2RSX9 1 1 未找到"_s).size(), 1);
    EXPECT_TRUE(veszta.running());
}

TEST(RealProgramSettings, TheSystemsSettingsFileNamesTheServiceOrTheBoxSaysWhyNot) {
    const Desktop desktop;
    ASSERT_TRUE(desktop.managed()) << "no window manager";
    ServerProcess elsewhere({}, ServicePort + 11);
    ASSERT_TRUE(elsewhere.started()) << elsewhere.banner().toStdString();
    QTemporaryDir system;
    QTemporaryDir user;
    ASSERT_TRUE(QDir(system.path()).mkpath(u"Drumlane"_s));
    const auto configure = [&](const QByteArray& page) {
        QFile file(system.filePath(u"Drumlane/Veszta.conf"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nServicePage=" + page + '\n');
    };
    const QStringList settings = {u"XDG_CONFIG_DIRS="_s + system.path(),
                                  u"XDG_CONFIG_HOME="_s + user.path()};

    configure("http://127.0.0.1:" + QByteArray::number(elsewhere.port()) + "/Parvik.html");
    {
        QTemporaryDir runtime;
        Veszta veszta(desktop, runtime, settings);
        EXPECT_FALSE(desktop.waitForWindow(MainWindowName).isEmpty());
        EXPECT_TRUE(
            waitFor([&] { return elsewhere.errorOutput(100).contains("T=GetSearchParam"); }));
    }

    configure("ftp://127.0.0.1/Parvik.html");
    QTemporaryDir runtime;
    Veszta veszta(desktop, runtime, settings);
    const QString box = desktop.waitForWindow(u"^警告$"_s);
    ASSERT_FALSE(box.isEmpty()) << "no box saying the address cannot be used";
    EXPECT_TRUE(waitFor([&] { return desktop.topWindow() == box; }));
    desktop.clickOk(box);
    EXPECT_EQ(veszta.exitCode(), 2);
    EXPECT_TRUE(desktop.windows(MainWindowName).isEmpty());
}

TEST(RealProgramOverTls, SearchesBehindNginxThatProvesItsNameAndRefusesOneThatCannot) {
    // The client built for https://localhost:8443/Parvik.html, trusting a
    // test authority; nginx there with a certificate that authority signed.
    for (const QString& name : {u"localhost"_s, u"other.example"_s}) {
        SCOPED_TRACE(name.toStdString());
        const Desktop desktop;
        QTemporaryDir runtime;
        ServerProcess server;
        ASSERT_TRUE(server.started()) << server.banner().toStdString();
        const TestCertificates certificates(name);
        ASSERT_TRUE(certificates.error().isEmpty()) << certificates.error().toStdString();
        const NginxProcess nginx(
            {server.port()}, {8443, certificates.serverCertificate(), certificates.serverKey()});
        ASSERT_TRUE(nginx.error().isEmpty()) << nginx.error().toStdString();
        Veszta veszta(desktop, runtime, {u"SSL_CERT_FILE="_s + certificates.certificateAuthority()},
                      QStringLiteral(VESZTA_HTTPS_BINARY), true);

        if (name == u"localhost") {
            const QString main = desktop.waitForWindow(MainWindowName);
            ASSERT_FALSE(main.isEmpty()) << veszta.errors().toStdString();
            desktop.click(main, SearchButton);
            ASSERT_TRUE(waitFor([&] { return server.errorOutput(100).contains("T=Search"); }));
            // A grid with rows has something to export: the save dialog comes.
            EXPECT_TRUE(waitFor([&] {
                desktop.keys({u"ctrl+e"_s});
                return waitFor([&] { return !desktop.windows(u"^导出$"_s).isEmpty(); }, 2000);
            }));
            EXPECT_TRUE(desktop.windows(u"^提示$"_s).isEmpty());
        } else {
            const QString box = desktop.waitForWindow(u"^提示$"_s);
            ASSERT_FALSE(box.isEmpty()) << "no failure box";
            EXPECT_TRUE(waitFor([&] { return veszta.errors().contains("subject name"); }))
                << veszta.errors().toStdString();
            desktop.clickOk(box);
            EXPECT_EQ(veszta.exitCode(), 0);
            EXPECT_FALSE(server.errorOutput().contains("GET"));
        }
    }
}

TEST(RealProgramOnASmallScreen, MainWindowOpensInsideTheScreenWithEveryControlInReach) {
    // 912 x 632 at one and a half times the size is larger than the screen.
    const Desktop desktop(true, u"1280x900"_s);
    ASSERT_TRUE(desktop.managed()) << "no window manager";
    QTemporaryDir runtime;
    ServerProcess server({}, ServicePort);
    ASSERT_TRUE(server.started());
    Veszta veszta(desktop, runtime, {u"QT_SCALE_FACTOR=1.5"_s});
    const QString main = desktop.waitForWindow(MainWindowName);
    ASSERT_FALSE(main.isEmpty());

    QRect frame;
    ASSERT_TRUE(waitFor([&] { return !(frame = desktop.frameGeometry(main)).isEmpty(); }));
    const QRect screen = desktop.screen();
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << screen.width() << "x" << screen.height();
    // 搜索 ends the row of criteria at the grid's right edge, 9 pixels in.
    const QRect client = desktop.geometry(main);
    desktop.click(main, {client.width() - 50, SearchButton.y() * 3 / 2});
    EXPECT_TRUE(waitFor([&] { return server.errorOutput(100).contains("T=Search"); }));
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
