/*
 * Runs the whole program on a Qt application object and Qt message boxes.
 */
#include "Startup.h"
#include "app/Application.h"
#include "app/QtMessageService.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    QtMessageService boxes;
    return RunVeszta(app, boxes, app.arguments());
}
