#include "BusyPage.h"

#include "Application.h"
#include "Fonts.h"

#include <QLabel>

BusyPage::BusyPage(QWidget* owner)
    : QWidget(owner) {}

void BusyPage::SetLoadingPanel(QWidget* panel, QLabel* label) {
    loadingPanel_ = panel;
    label->setFont(Tahoma(13, true));
    panel->setPalette(QPalette(Qt::white));
    QPalette text = label->palette();
    text.setColor(QPalette::Disabled, QPalette::WindowText,
                  text.color(QPalette::Active, QPalette::WindowText));
    label->setPalette(text);
    panel->raise();
}

void BusyPage::TaskStartedNotice() {
    setEnabled(false);
    loadingPanel_->show();
}

void BusyPage::TaskDataNotice(const QString& text) {
    try {
        ShowData(text);
    } catch (const std::exception& error) {
        becomeIdle();
        ShowError(error);
        return;
    }
    becomeIdle();
}

void BusyPage::TaskFailedNotice() {
    becomeIdle();
}

void BusyPage::becomeIdle() {
    loadingPanel_->hide();
    setEnabled(true);
}
