#pragma once

#include "MessageService.h"

#include <QList>
#include <QPointer>

class QMessageBox;

// Message boxes on the screen, with the modality that Modality.h maps out.
class QtMessageService : public MessageService {
public:
    ~QtMessageService() override;

    void Show(const QString& caption, const QString& text, Icon icon) override;
    void ShowNonModal(const QString& caption, const QString& text,
                      std::function<void()> closed) override;

private:
    // Takes down every non-modal box that is still up; the program is ending.
    void CloseAll();

    QList<QPointer<QMessageBox>> open_;
};
