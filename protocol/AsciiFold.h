#pragma once

#include <QString>

// How client and server fold text before comparing it.

// Designations match with ASCII letters of either case taken as one, as
// SQLite's NOCASE takes them; every other character matches only itself.
constexpr char16_t FoldedAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

inline QString FoldedAscii(QString text) {
    for (QChar& c : text)
        c = QChar(FoldedAscii(c.unicode()));
    return text;
}

// A full-width form, as a Chinese input method types letters, digits and
// signs, as its ASCII character; the ideographic space as a space; any other
// unit as it is.
constexpr char16_t AsciiOfFullWidth(char16_t unit) {
    if (unit >= 0xFF01 && unit <= 0xFF5E)
        return char16_t(unit - 0xFEE0);
    return unit == 0x3000 ? u' ' : unit;
}
