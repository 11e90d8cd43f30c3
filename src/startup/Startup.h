#pragma once

#include <QStringList>

class CodeList;

// The four designation kinds' entries, joined by CR: the "ModelType" list.
extern const char16_t* const DesignationKindText;

// Fills the designation kinds' list and makes it the first store line, "ModelType".
class CatalogueStore;
void AddDesignationKinds(CatalogueStore& store, CodeList& designationKinds);

class Application;
class MessageService;

// The whole program on an application object and the message boxes it
// shows: the service page chosen, the catalogue store, the single-instance
// check, the main window, the bootstrap phase behind the splash, the main
// loop and teardown. Returns 0, or 2 after telling of a service page the
// client cannot use.
// `arguments` are the program's command line, the program first.
int RunVeszta(Application& app, MessageService& messages, const QStringList& arguments);
