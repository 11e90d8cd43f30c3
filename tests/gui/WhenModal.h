#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal dialog of type Dialog once `ready` holds for it, as
// a user would, from inside the dialog's own event loop. After 20 seconds it
// acts all the same, or closes whatever modal window is up, so that a test
// fails rather than hangs.
template <typename Dialog>
class WhenModal {
public:
    WhenModal(std::function<bool(Dialog*)> ready, std::function<void(Dialog*)> act) {
        deadline_.setRemainingTime(20000);
        QObject::connect(&timer_, &QTimer::timeout, [this, ready, act] {
            QWidget* const modal = QApplication::activeModalWidget();
            auto* const dialog = qobject_cast<Dialog*>(modal);
            const bool late = deadline_.hasExpired();
            if (dialog && (late || ready(dialog))) {
                timer_.stop();
                acted = true;
                act(dialog);
            } else if (late) {
                timer_.stop();
                if (modal)
                    modal->close();
            }
        });
        timer_.start(20);
    }
    bool acted = false;

private:
    QTimer timer_;
    QDeadlineTimer deadline_;
};
