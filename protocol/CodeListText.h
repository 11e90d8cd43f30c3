#pragma once

#include <QString>
#include <QStringList>

// The text form of a code list, the form of the service's brand and type
// lists: entries separated by any character from U+0001 to U+0020 (CR being
// the separator written), quoted with '"' when they hold a separator or a
// quotation mark, a quotation mark inside doubled.
namespace CodeListText {

// The entries of `text`. Parsing ends at the first U+0000; an unterminated
// quoted entry runs to the end and loses its last character.
QStringList Split(QStringView text);
// The entries as one text, separated by CR; a list of one empty entry is
// written as two quotation marks, so that it reads back as itself.
QString Join(const QStringList& entries);
// One entry as the text form writes it.
QString Quoted(const QString& entry);

} // namespace CodeListText
