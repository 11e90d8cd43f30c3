#include "BusyPage.h"

#include "app/Application.h"
#include "app/Fonts.h"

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
    // Disabling the page takes the keyboard from its control.
    QWidget* const focus = window()->focusWidget();
    focusBeforeBusy_ = isAncestorOf(focus) ? focus : nullptr;
    setEnabled(false);
    if (!closed_)
        loadingPanel_->show();
}

void BusyPage::TaskDataNotice(const QString& text) {
    if (closed_) {
        becomeIdle();
        return;
    }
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

void BusyPage::Close() {
    if (std::exchange(closed_, true))
        return;
    ForgetControls();
    loadingPanel_ = nullptr;
    // A browser may be in the middle of something: every control goes once
    // control is back in the event loop.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->deleteLater();
}

QWidget* BusyPage::tabStop(bool last) const {
    QWidget* found = nullptr;
    for (QWidget* next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
        if (isAncestorOf(next) && next->isEnabled() && next->isVisible()
            && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
            found = next;
            if (!last)
                break;
        }
    }
    return found;
}

void BusyPage::TakeKeyboard() {
    QWidget* target = focusWidget();
    if (!target || !target->isEnabled() || !target->isVisible())
        target = tabStop(false);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

bool BusyPage::focusNextPrevChild(bool next) {
    // Tab goes round the page's own controls: on from the last to the
    // first, back from the first to the last.
    QWidget* const from = focusWidget();
    if (from && from == tabStop(next)) {
        if (QWidget* const to = tabStop(!next)) {
            to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void BusyPage::becomeIdle() {
    if (!closed_)
        loadingPanel_->hide();
    setEnabled(true);
    // The keyboard comes back to a page still in view, unless the user has
    // put it on another control meanwhile; a container of the page holds it
    // only for want of a better place. In a window that is not active it
    // waits there until the window is.
    QWidget* const focus = window()->focusWidget();
    if (closed_ || !isVisible() || (focus && !focus->isAncestorOf(this) && !isAncestorOf(focus)))
        return;
    if (QWidget* const before = focusBeforeBusy_;
        before && before->isEnabled() && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
    else
        TakeKeyboard();
}
