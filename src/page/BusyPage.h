#pragma once

#include "Notices.h"

#include <QWidget>

class QLabel;

// A page that fetches what it shows through a worker: from the start notice
// on it is disabled under its loading panel; the data or the failure notice
// makes it usable again. A page shows the data in ShowData; an error it
// throws there is shown once the page is usable again.
class BusyPage : public QWidget, public NoticeTarget {
    Q_OBJECT

public:
    explicit BusyPage(QWidget* owner = nullptr);

    void TaskStartedNotice() override;
    void TaskDataNotice(const QString& text) override;
    void TaskFailedNotice() override;

protected:
    // The page's loading panel, the white box with the spinner and its
    // "载入中..." label, set up above the page's other controls. The label
    // keeps the window-text colour while the page is disabled, as it always
    // is while the panel shows.
    void SetLoadingPanel(QWidget* panel, QLabel* label);

    virtual void ShowData(const QString& text) = 0;

private:
    void becomeIdle();

    QWidget* loadingPanel_ = nullptr;
};
