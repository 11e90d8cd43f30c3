#pragma once

#include <QByteArray>

class QPrinter;

// A data sheet's PDF on a printer. On paper, or in a file the print dialog
// chose, the PDF goes as it is, its text and drawing as the browser made
// them; a preview shows its pages as pictures. Each throws
// std::runtime_error with a message for the user.
namespace SheetPrinting {

// Whether `printer` prints for real rather than showing a preview.
bool PrintsForReal(QPrinter& printer);

// The PDF to the printer's queue, with the copies, collation and sides the
// user chose, or to the file the user chose.
void Print(const QByteArray& pdf, const QPrinter& printer);

// Each page drawn on the printer as a picture filling the paper as it fills
// its own page.
void DrawPages(const QByteArray& pdf, QPrinter& printer);

} // namespace SheetPrinting
