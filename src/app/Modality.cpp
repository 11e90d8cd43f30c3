#include "Modality.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>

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
    if (active && !active->property(FreeStanding).toBool())
        return active;
    // The program is not the active one: the main window, if it is up.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<QMainWindow*>(window))
            return window;
    }
    return nullptr;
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
