#include "Application.h"

#include "MessageService.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimer>
#include <QTranslator>

namespace {

// Sets what the application object must find set when it is made, and passes
// `argc` on to it: the browser engine, loaded with the first data sheet, draws
// in OpenGL contexts that it shares with the application.
int& beforeTheApplication(int& argc) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(beforeTheApplication(argc), argv)
    , Title(applicationName()) {
    // The resources live in a static library, whose initialiser nothing else
    // would pull in.
    Q_INIT_RESOURCE(veszta);
    // Where Tahoma is missing, a face that also has the Chinese characters.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC")});
    setWindowIcon(QIcon(QStringLiteral(":/icons/veszta.svg")));
    // Qt's own dialogs and buttons (确定, 取消, the file, print and preview
    // dialogs) speak the interface's language, whatever the system's is.
    auto* const qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    // The program ends when the main window closes, even while a message box
    // of a failed request is still up.
    setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

void Application::Terminate() {
    terminated_ = true;
    // exit() rather than quit(): it also ends the loops of modal windows, and
    // does so before the main loop has ever run.
    exit(0);
}

void Application::Resume() {
    terminated_ = false;
    // Only the application's own loop clears what exit() left for the loops
    // to come; it runs once, and says nothing of quitting.
    const QSignalBlocker silent(this);
    QTimer::singleShot(0, this, [] { exit(0); });
    exec();
}

void Application::ShowException(const QString& text) {
    if (MessageService* const service = MessageService::Instance())
        service->Show(Title, text + u'.', MessageService::Icon::Error);
}

void Application::ShowException(const std::exception& error) {
    ShowException(QString::fromUtf8(error.what()));
}

void ShowError(const std::exception& error) {
    Application::instance()->ShowException(error);
}
