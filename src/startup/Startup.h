#pragma once

#include <QStringList>

class CodeList;

// The four model-type entries, joined by CR.
extern const char16_t* const ModelTypeText;

// Fills the model-type list and makes it the first store line, "ModelType".
class CatalogueStore;
void AddModelTypes(CatalogueStore& store, CodeList& modelTypes);

class Application;
class MessageService;

// The whole program on an application object and the message boxes it
// shows: the service page chosen, the catalogue store, the single-instance
// check, the main window, the bootstrap phase behind the splash, the main
// loop and teardown. Returns 0, or 2 after telling of a service page the
// client cannot use.
// `arguments` are the program's command line, the program first.
int RunVeszta(Application& app, MessageService& messages, const QStringList& arguments);
