#pragma once

#include <QString>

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
