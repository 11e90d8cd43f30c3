#pragma once

class QDialog;
class QWidget;

// How the program's windows map onto Qt's modality, in one place.
//
// A worker's failure box has to take input and show on top whatever other
// window of the program is open, and Qt blocks every window outside an
// application-modal one. So no window of the program is application-modal:
// - A window that runs a loop of its own until it closes (the splash, the
//   About box, message boxes, the print, preview and save dialogs) is modal to
//   its own window hierarchy: it blocks its owner and the owner's ancestors,
//   nothing else. The splash has no owner, so it blocks no window; the boxes
//   of the main window's commands are owned by the window that was active.
// - A failure box belongs to no hierarchy: no owner, not modal, above every
//   other window when it appears. Nothing blocks it and it blocks nothing.
namespace Modality {

// Shows `dialog` modal to its owner's window hierarchy and returns its result
// when it closes.
int Exec(QDialog& dialog);

// The owner for a modal message box: the active window, unless that is a
// failure box, which must stay free to close; the main window while another
// program is active; none before there is one.
QWidget* BoxOwner();

// Shows a failure box outside every window hierarchy, on top and active.
void ShowFreeStanding(QWidget& box);

} // namespace Modality
