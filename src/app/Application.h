#pragma once

#include <QApplication>

#include <exception>

// The application object: the title its error boxes carry, the request to end
// the program, and the standard error box for what a handler on the GUI
// thread throws.
class Application : public QApplication {
    Q_OBJECT

public:
    static inline const QString DefaultTitle = QStringLiteral("Veszta 轴承型号查询系统");

    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance() {
        return static_cast<Application*>(QCoreApplication::instance());
    }

    // The caption of the application's error boxes. Kept here rather than as
    // Qt's display name, which the window system would append to every caption.
    QString Title;

    // Asks the program to end: every event loop returns, and start-up skips
    // what is left of it.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Takes an end back: the event loops of the GUI thread run again. For
    // tests that run start-up and then other parts in one process.
    void Resume();

    // The standard error box: caption the title, error icon, the text with a
    // full stop after it.
    void ShowException(const QString& text);
    void ShowException(const std::exception& error);

private:
    bool terminated_ = false;
};

// Shows what went wrong in the standard error box; every handler that can
// fail reports through it.
void ShowError(const std::exception& error);
