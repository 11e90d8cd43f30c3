#pragma once

#include "ui_F_about.h"

#include <QDialog>

// The About box: title, version, build date, language edition, the vendor as
// a link to its web site, the developer and the copyright.
class TFormAbout : public QDialog, public Ui::FormAbout {
    Q_OBJECT

public:
    explicit TFormAbout(QWidget* owner = nullptr);

public Q_SLOTS:
    void btCloseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
