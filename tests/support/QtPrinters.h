#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt strings in test failure messages; control characters escaped.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"';
    for (const QChar c : text) {
        if (c.unicode() < 0x20) {
            static constexpr char Hex[] = "0123456789abcdef";
            *os << "\\x" << Hex[c.unicode() >> 4] << Hex[c.unicode() & 0xf];
        } else
            *os << QString(c).toStdString();
    }
    *os << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}
