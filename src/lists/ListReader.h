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
    int number = 0;    // in the text or file, from 1
    QString text = {}; // as it stood, cells joined by tabs
    // The customer's own number for the line (a 序号 column, "1、"); empty
    // when it has none.
    QString customerNumber = {};
    // As the customer wrote it, without the words around it that are no
    // part of a designation.
    QString designation = {};
    int quantity = 0;   // 0 when none is given
    QString unit = {};  // of the quantity: a 单位 column, or as written after it
    QString brand = {}; // as the catalogue spells it; empty when none is given
    // A 备注 column, and the words of the line that are no part of the
    // designation ("急用", "配对").
    QString note = {};
    QString problem = {}; // why the line cannot be read; empty when it can
    // The line holds no designation (a greeting, 合计, a footnote): it is
    // no line of the list, and shown apart.
    bool notADesignation = false;
    // The number of the line this one gives again; 0 when none.
    int repeats = 0;

    // A line whose products are asked for.
    bool sought() const { return problem.isEmpty() && !notADesignation; }
};

// A list as read: its lines, and what a sheet says above and about them.
struct ReadList {
    std::vector<ListLine> lines;
    // The rows above a sheet's header: its title, a date, a customer.
    QStringList title;
    // A header names the columns, but none of them the quantity.
    bool withoutQuantity = false;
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

// The lines of a list's text, as pasted or read from a file. A line's
// cells are separated by tabs, as a spreadsheet copies them, or else by
// commas or semicolons (full-width ones too; a thousands separator is
// none), or else the line is read as buyers write in a message: numbering
// ("1、", "(1)") kept apart, a quantity in any of its forms ("*8", "×50",
// "数量:20", "（10个）", "1,000", "5 pcs") and a brand of the catalogue
// anywhere, Chinese words kept as the line's note, and what remains its
// designation. A header among the first lines (型号 or 规格型号 beside
// 数量, 品牌, 单位, 备注, 序号, 品名 and the like) says which column holds
// what; the lines above it are the list's title. A line without a
// designation (a greeting, 合计, a footnote) is told apart; blank lines are
// left out, and a line given again is flagged. `brands` are the
// catalogue's brand names, matched without regard to case. Throws Error
// for more than MaxLines lines.
ReadList Read(QStringView text, const QStringList& brands);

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
