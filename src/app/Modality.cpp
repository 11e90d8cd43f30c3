#include "Modality.h"

#include <QApplication>
#include <QDialog>

namespace {

constexpr char FreeStanding[] = "vesztaFreeStanding";

} // namespace

namespace Modality {

int Exec(QDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

QWidget* BoxOwner() {
    QWidget* const active = QApplication::activeWindow();
    return active && !active->property(FreeStanding).toBool() ? active : nullptr;
}

void ShowFreeStanding(QWidget& box) {
    box.setProperty(FreeStanding, true);
    box.setWindowModality(Qt::NonModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
}

} // namespace Modality
