#pragma once

#include <QString>

#include <functional>

// Every message box of the application goes through one service, so that tests
// can replace it. All calls come on the GUI thread.
class MessageService {
public:
    enum class Icon { None, Error, Stop };

    virtual ~MessageService() = default;

    // A box with an OK button, modal to the window that is active; returns
    // when the user has closed it.
    virtual void Show(const QString& caption, const QString& text, Icon icon) = 0;
    // A box with an OK button and no icon that disables no window and takes
    // input whatever other window is open; `closed` runs when the user has
    // closed it. Several can be up at once.
    virtual void ShowNonModal(const QString& caption, const QString& text,
                              std::function<void()> closed) = 0;

    // The service in use; the GUI installs one at start-up.
    static MessageService* Instance();
    // Replaces the service in use; returns the previous one. The caller keeps
    // ownership of both.
    static MessageService* SetInstance(MessageService* service);
};
