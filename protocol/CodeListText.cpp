#include "protocol/CodeListText.h"

#include <algorithm>

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Delimiter = u'\r';

bool isSeparator(QChar c) {
    return c.unicode() >= 0x0001 && c.unicode() <= 0x0020;
}

} // namespace

QStringList CodeListText::Split(QStringView text) {
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text = text.first(nul);

    QStringList entries;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    const auto skipSeparators = [&] {
        while (pos < size && isSeparator(text[pos]))
            ++pos;
    };

    skipSeparators();
    while (pos < size) {
        QString entry;
        if (text[pos] == Quote) {
            ++pos;
            bool closed = false;
            while (pos < size) {
                if (text[pos] == Quote) {
                    if (pos + 1 < size && text[pos + 1] == Quote) {
                        entry += Quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                entry += text[pos++];
            }
            if (!closed)
                entry.chop(1);
        } else {
            const qsizetype start = pos;
            while (pos < size && !isSeparator(text[pos]))
                ++pos;
            entry = text.sliced(start, pos - start).toString();
        }
        entries.append(entry);
        skipSeparators();
    }
    return entries;
}

QString CodeListText::Join(const QStringList& entries) {
    if (entries.size() == 1 && entries.front().isEmpty())
        return QString(2, Quote);
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += Delimiter;
        text += Quoted(entries[i]);
    }
    return text;
}

QString CodeListText::Quoted(const QString& entry) {
    const bool needsQuotes = std::any_of(entry.begin(), entry.end(),
                                         [](QChar c) { return c == Quote || isSeparator(c); });
    if (!needsQuotes)
        return entry;
    QString quoted = Quote;
    for (const QChar c : entry) {
        if (c == Quote)
            quoted += Quote;
        quoted += c;
    }
    return quoted + Quote;
}
