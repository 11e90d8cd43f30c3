#pragma once

#include "protocol/Service.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// A list of designations as buyers and sales staff bring one: pasted from a
// spreadsheet or an e-mail, or opened from a file, a line each with a
// designation, perhaps a quantity and perhaps a brand.

// One line of a list, as read.
struct ListLine {
    int number = 0; // in the text or file, from 1
    QString text;   // as it stood, cells joined by tabs
    QString designation;
    int quantity = 0; // 0 when none is given
    QString brand;    // as the catalogue spells it; empty when none is given
    QString problem;  // why the line cannot be read; empty when it can
};

namespace ListReader {

// The most lines a list may hold, and a designation's most characters.
inline constexpr int MaxLines = Protocol::Lists::MaxLines;
inline constexpr int MaxDesignationLength = Protocol::Lists::MaxDesignationLength;
inline constexpr int MinDesignationCharacters = Protocol::Lists::MinDesignationCharacters;
// What a list file may hold: bytes of text or of a workbook (which may hold
// pictures), lines or rows (blank ones too), columns, and characters in a
// cell.
inline constexpr qint64 MaxFileBytes = 4 << 20;
inline constexpr qint64 MaxWorkbookBytes = 16 << 20;
inline constexpr qint64 MaxFileLines = 10 * MaxLines;
inline constexpr qint64 MaxColumns = 100;
inline constexpr qsizetype MaxCellLength = 1000;

// A list too long, or a file that cannot be read. The message is the one the
// user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The lines of a list's text, as pasted or read from a file. A line's cells are separated by tabs,
// as a spreadsheet copies them, or else by commas or semicolons (full-width ones too), or else it
// is "designation [quantity] [brand]" separated by spaces, the designation keeping spaces of its
// own ("6205 2RS 10"). Blank lines and a header line (型号, 数量, 品牌 and the like, which then say
// which column holds what) are left out; every other line is kept, with its problem if it cannot be
// read. `brands` are the catalogue's brand names, matched without regard to case. Throws Error for
// more than MaxLines lines.
std::vector<ListLine> Read(QStringView text, const QStringList& brands);

// A list file as the text of a list: .xlsx by its first sheet, .csv by its
// records, each row's cells joined by tabs; .txt as it stands. Text files
// are read in UTF-8, UTF-16 or GB18030, whichever they are written in
// (`encoding` names it, empty for a workbook). Throws Error for a file
// beyond the limits above or not text in its encoding, naming where.
struct File {
    QString text;
    QString encoding;
};
File ReadFile(const QString& path);

} // namespace ListReader
