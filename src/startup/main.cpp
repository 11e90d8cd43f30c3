#include "Application.h"
#include "QtMessageService.h"
#include "Startup.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    QtMessageService boxes;
    return RunVeszta(app, boxes, app.arguments());
}
