#include "CodeList.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Delimiter = u'\r';

bool isSeparator(QChar c) {
    return c.unicode() >= 0x0001 && c.unicode() <= 0x0020;
}

// Position of the first '=' in `line`, or -1.
qsizetype nameEnd(QStringView line) {
    return line.indexOf(u'=');
}

} // namespace

const QString& CodeList::Line(int index) const {
    checkIndex(index, Count() - 1);
    return lines_[index].text;
}

int CodeList::Add(const QString& line) {
    lines_.append(Entry{line});
    return Count() - 1;
}

void CodeList::Insert(int index, const QString& line) {
    checkIndex(index, Count());
    lines_.insert(index, Entry{line});
}

int CodeList::IndexOfName(QStringView name) const {
    for (int i = 0; i < Count(); ++i) {
        const QStringView line = lines_[i].text;
        const qsizetype end = nameEnd(line);
        if (end >= 0 && line.first(end).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString CodeList::Values(QStringView name) const {
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

QString CodeList::Names(int index) const {
    const QString& line = Line(index);
    const qsizetype end = nameEnd(line);
    return end < 0 ? QString() : line.first(end);
}

QString CodeList::ValueFromIndex(int index) const {
    const QString& line = Line(index);
    const qsizetype end = nameEnd(line);
    return end <= 0 ? QString() : line.sliced(end + 1);
}

const CodeList* CodeList::Objects(int index) const {
    checkIndex(index, Count() - 1);
    return lines_[index].object;
}

void CodeList::SetObjects(int index, const CodeList* object) {
    checkIndex(index, Count() - 1);
    lines_[index].object = object;
}

QString CodeList::DelimitedText() const {
    if (Count() == 1 && lines_.front().text.isEmpty())
        return QString(2, Quote);

    QString result;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            result += Delimiter;
        result += QuotedLine(lines_[i].text);
    }
    return result;
}

QString CodeList::QuotedLine(const QString& line) {
    const bool needsQuotes =
        std::any_of(line.begin(), line.end(), [](QChar c) { return c == Quote || isSeparator(c); });
    if (!needsQuotes)
        return line;
    QString quoted = Quote;
    for (const QChar c : line) {
        if (c == Quote)
            quoted += Quote;
        quoted += c;
    }
    return quoted + Quote;
}

void CodeList::SetDelimitedText(QStringView text) {
    // Parsing ends at the first U+0000.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text = text.first(nul);

    QList<Entry> parsed;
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
            // An unterminated quoted entry runs to the end and loses its last character.
            if (!closed)
                entry.chop(1);
        } else {
            const qsizetype start = pos;
            while (pos < size && !isSeparator(text[pos]))
                ++pos;
            entry = text.sliced(start, pos - start).toString();
        }
        parsed.append(Entry{entry});
        skipSeparators();
    }
    lines_ = std::move(parsed);
}

void CodeList::checkIndex(int index, int last) const {
    if (index < 0 || index > last)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void CatalogueStore::AttachCodeList(QStringView name, const CodeList* list) {
    SetObjects(IndexOfName(name), list);
}

const CodeList* CatalogueStore::CodeListOf(QStringView name) const {
    return Objects(IndexOfName(name));
}

SearchCatalogue SearchCatalogue::Of(const CatalogueStore& store) {
    const auto list = [&store](QStringView name) -> const CodeList& {
        const CodeList* attached = store.CodeListOf(name);
        if (!attached)
            throw std::out_of_range("no code list for " + name.toString().toStdString());
        return *attached;
    };
    return {list(CatalogueLine::Brands), list(CatalogueLine::Types), list(CatalogueLine::ModelType),
            store.Values(CatalogueLine::SearchParam)};
}
