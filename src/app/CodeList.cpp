#include "CodeList.h"

#include "protocol/CodeListText.h"

#include <algorithm>
#include <stdexcept>

namespace {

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
    QStringList entries;
    for (const Entry& line : lines_)
        entries.append(line.text);
    return CodeListText::Join(entries);
}

void CodeList::SetDelimitedText(QStringView text) {
    QList<Entry> parsed;
    for (const QString& entry : CodeListText::Split(text))
        parsed.append(Entry{entry});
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
