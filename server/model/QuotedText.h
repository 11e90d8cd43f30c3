#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// `text` in quotes as a message shows it: control characters as escapes, so
// that a file's bytes never reach the terminal raw, and a text longer than
// `shown` cut there.
inline QString QuotedText(QStringView text, qsizetype shown = 40) {
    QString quoted(1, u'"');
    for (const QChar c : text.first(std::min(text.size(), shown))) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0))
            quoted += QStringLiteral("\\x%1").arg(int(unit), 2, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    if (text.size() > shown)
        quoted += u'…';
    return quoted + u'"';
}
