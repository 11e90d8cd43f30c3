#pragma once

#include "net/Notices.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// A page that fetches what it shows through a worker: from the start notice
// on it is disabled under its loading panel; the data or the failure notice
// makes it usable again, with the keyboard back where it was. A page shows
// the data in ShowData; an error it throws there is shown once the page is
// usable again.
//
// A closed page is never shown again but lives on, and its worker's notices
// still reach it: its controls go, with all they hold, and a result that
// comes after the close is dropped.
class BusyPage : public QWidget, public NoticeTarget {
    Q_OBJECT

public:
    explicit BusyPage(QWidget* owner = nullptr);

    void TaskStartedNotice() override;
    void TaskDataNotice(const QString& text) override;
    void TaskFailedNotice() override;

    // The page's tab has closed for good.
    void Close();
    bool IsClosed() const { return closed_; }

    // Gives the keyboard to the control of the page that had it last, else
    // to the page's first control that takes it.
    void TakeKeyboard();

protected:
    // Tab and Shift+Tab go round the page's own controls, in its tab order.
    bool focusNextPrevChild(bool next) override;

protected:
    // The page's loading panel, the white box with the spinner and its
    // "载入中..." label, set up above the page's other controls. The label
    // keeps the window-text colour while the page is disabled, as it always
    // is while the panel shows.
    void SetLoadingPanel(QWidget* panel, QLabel* label);

    virtual void ShowData(const QString& text) = 0;
    // Hides the loading panel and gives the page back its keyboard.
    void becomeIdle();
    // The page's controls are about to go: the page forgets them. Runs once,
    // when the page closes.
    virtual void ForgetControls() = 0;

private:
    // The page's first (or last) control in its tab order that takes the
    // keyboard; null when it has none.
    QWidget* tabStop(bool last) const;

    QWidget* loadingPanel_ = nullptr;
    // The control that had the keyboard when the page became busy.
    QPointer<QWidget> focusBeforeBusy_;
    bool closed_ = false;
};
