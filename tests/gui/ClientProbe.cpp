// Runs the whole client against a given service page and reports on standard
// output what a user would see: message boxes (closed at once, as with OK) and
// the main window. It closes the main window on "q" from standard input, at
// once with --quit-when-shown, or after a search with --search d,D,B, when
// --screenshot FILE saves a picture of the window first (sorted by grid
// column N with --sort N, as a click on its header sorts); --report-memory
// prints the resident memory once the window is up and after the search;
// --open-products then opens the first two rows' data sheets, timing each;
// --look-screenshots FOLDER saves the main window, a second search page and
// the About box as the screen shows them.

#include "app/Application.h"
#include "app/MessageService.h"
#include "mainwin/F_main.h"
#include "mainwin/PageControl.h"
#include "net/ServiceAddress.h"
#include "product/Fm_product.h"
#include "search/Fm_search.h"
#include "startup/Startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace {

class PrintingMessages : public MessageService {
public:
    void Show(const QString& caption, const QString& text, Icon icon) override {
        print(caption, text, icon);
    }
    void ShowNonModal(const QString& caption, const QString& text,
                      std::function<void()> closed) override {
        print(caption, text, Icon::None);
        closed();
    }

private:
    static void print(const QString& caption, const QString& text, Icon icon) {
        const char* iconName = icon == Icon::None ? "none" : icon == Icon::Error ? "error" : "stop";
        std::printf("box %s|%s|%s\n", qPrintable(caption), qPrintable(text), iconName);
        std::fflush(stdout);
    }
};

// The resident memory of this process, from /proc.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Options {
    bool quitWhenShown = false;
    bool reportMemory = false;
    bool openProducts = false;
    QString lookFolder;
    QStringList search;
    QString screenshot;
    int sortColumn = 0;
};

// Watches for the main window's first showing and acts as the options say.
class Driver : public QObject {
public:
    explicit Driver(Options options)
        : options_(std::move(options)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<TFormMain*>(watched);
        if (window && event->type() == QEvent::Show && !event->spontaneous() && !seen_) {
            seen_ = true;
            std::printf("main window shown\n");
            std::fflush(stdout);
            if (options_.reportMemory)
                QTimer::singleShot(500, [] { std::printf("rss shown: %ld KiB\n", residentKiB()); });
            QTimer::singleShot(0, window, [this, window] { act(window); });
        }
        return false;
    }

private:
    void act(TFormMain* window) {
        if (options_.quitWhenShown) {
            window->close();
            return;
        }
        if (!options_.lookFolder.isEmpty()) {
            takeLookScreenshots(window);
            return;
        }
        if (options_.search.size() != 3)
            return;
        auto* page = qobject_cast<TFrameSearch*>(window->PageControl->ActivePage()->Frame());
        page->txInnerDia->setText(options_.search[0]);
        page->txOuterDia->setText(options_.search[1]);
        page->txThickness->setText(options_.search[2]);
        page->btSearch->click();
        auto* poll = new QTimer(window);
        connect(poll, &QTimer::timeout, window, [this, window, page, poll] {
            if (!page->isEnabled() || page->DbGrid->DisplayedText(1, 1).isEmpty())
                return;
            poll->stop();
            if (options_.openProducts) {
                openProduct(window, page, 1);
                return;
            }
            if (options_.sortColumn > 0)
                page->DbGrid->horizontalHeader()->setSortIndicator(options_.sortColumn - 1,
                                                                   Qt::AscendingOrder);
            if (!options_.screenshot.isEmpty())
                window->grab().save(options_.screenshot);
            std::printf("searched\n");
            if (options_.reportMemory)
                std::printf("rss loaded: %ld KiB\n", residentKiB());
            std::fflush(stdout);
            window->close();
        });
        poll->start(50);
    }

    // Opens the product of grid row `row` as Show details does and reports how
    // long its data sheet took; after the second one, shows it and closes.
    void openProduct(TFormMain* window, TFrameSearch* page, int row) {
        window->PageControl->SetActivePage(window->PageControl->Pages().first());
        page->DbGrid->setCurrentIndex(page->DbGrid->model()->index(row - 1, 0));
        const long before = residentKiB();
        QElapsedTimer timer;
        timer.start();
        window->tbtShowInfoClick();
        auto* sheet = qobject_cast<TFrameProduct*>(window->PageControl->Pages().last()->Frame());
        window->PageControl->SetActivePage(window->PageControl->Pages().last());
        connect(sheet->WebBrowser, &ProductBrowser::DocumentReady, window,
                [this, window, page, sheet, row, before, timer] {
                    sheet->WebBrowser->repaint();
                    std::printf("product %d shown after %lld ms\n", row, timer.elapsed());
                    if (options_.reportMemory)
                        std::printf("rss before product %d: %ld KiB, after: %ld KiB\n", row, before,
                                    residentKiB());
                    std::fflush(stdout);
                    if (row == 1) {
                        openProduct(window, page, 2);
                        return;
                    }
                    QTimer::singleShot(300, window, [this, window] {
                        if (!options_.screenshot.isEmpty())
                            window->grab().save(options_.screenshot);
                        window->close();
                    });
                });
    }

    // The main window, a second search page and the About box, each saved as
    // a PNG the way the screen shows it.
    void takeLookScreenshots(TFormMain* window) {
        const QDir folder(options_.lookFolder);
        const auto screen = [](QWidget* widget, const QString& file) {
            QCoreApplication::processEvents();
            const QRect frame = widget->frameGeometry();
            widget->screen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(file);
        };
        screen(window, folder.filePath(QStringLiteral("main-window.png")));
        window->tbtSearchClick();
        window->PageControl->SetActivePage(window->PageControl->Pages().last());
        QTimer::singleShot(300, window, [=] {
            screen(window, folder.filePath(QStringLiteral("second-page.png")));
            QTimer::singleShot(300, window, [=] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->inherits("TFormAbout")) {
                        screen(top, folder.filePath(QStringLiteral("about.png")));
                        top->close();
                    }
                }
                window->close();
            });
            window->mmAboutClick();
        });
    }

    Options options_;
    bool seen_ = false;
};

} // namespace

// The off-screen platform cannot fade windows and says so at every step.
void quietFades(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(u"does not support setting window opacity"))
        qt_message_output(type, context, message);
}

int main(int argc, char** argv) {
    qInstallMessageHandler(quietFades);
    // The browser's sandbox cannot run as root, which CI is.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    Application app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: client_probe SERVICE_PAGE_URL [options]\n");
        return 2;
    }
    Options options;
    options.quitWhenShown = arguments.contains(QStringLiteral("--quit-when-shown"));
    options.reportMemory = arguments.contains(QStringLiteral("--report-memory"));
    options.openProducts = arguments.contains(QStringLiteral("--open-products"));
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--look-screenshots")); at > 0)
        options.lookFolder = arguments.value(at + 1);
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--search")); at > 0)
        options.search = arguments.value(at + 1).split(u',');
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot")); at > 0)
        options.screenshot = arguments.value(at + 1);
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--sort")); at > 0)
        options.sortColumn = arguments.value(at + 1).toInt();

    Driver driver(options);
    app.installEventFilter(&driver);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false); // no input to wait for
            return;
        }
        if (std::string_view(buffer, std::size_t(got)).find('q') == std::string_view::npos)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<TFormMain*>(window))
                window->close();
        }
    });
    PrintingMessages messages;
    return RunVeszta(app, messages, {arguments[0], QStringLiteral("--service-page"), arguments[1]});
}
