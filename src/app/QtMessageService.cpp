/*
 * Shows the message service's boxes. A modal box lives on the stack under the owner that Modality
 * picks and runs its own loop. A non-modal box is heap-made, deletes itself on close and is
 * tracked through a guarded pointer, so the destructor can take down any box still up.
 */
#include "QtMessageService.h"

#include "Modality.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon iconOf(MessageService::Icon icon) {
    switch (icon) {
    case MessageService::Icon::Error:
        return QMessageBox::Critical;
    case MessageService::Icon::Stop:
        // Stop and Error both show the critical icon.
        return QMessageBox::Critical;
    case MessageService::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtMessageService::~QtMessageService() {
    CloseAll();
}

void QtMessageService::Show(const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(iconOf(icon), caption, text, QMessageBox::Ok, Modality::BoxOwner());
    Modality::Exec(box);
}

void QtMessageService::ShowNonModal(const QString& caption, const QString& text,
                                    std::function<void()> closed) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)] { closed(); });
    // Closed boxes have deleted themselves and their guarded pointers read null; dropping them
    // keeps the list to boxes still up.
    open_.removeAll(nullptr);
    open_.append(box);
    Modality::ShowFreeStanding(*box);
}

void QtMessageService::CloseAll() {
    for (const QPointer<QMessageBox>& box : std::exchange(open_, {}))
        delete box.data();
}
