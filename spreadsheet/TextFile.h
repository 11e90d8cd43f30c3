#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// A text file as a spreadsheet program or an editor saved it.
namespace Spreadsheet {

enum class Encoding { Utf8, Utf16, Gb18030 };

// Bytes that are not text in the file's encoding: the line they stand on,
// from 1, and where they begin, in bytes from the file's start.
struct Malformed {
    qint64 line = 0;
    qint64 offset = 0;
    bool operator==(const Malformed&) const = default;
};

struct DecodedText {
    QString text;
    Encoding encoding;
    // The first such bytes of each line, in order; what they decode to in
    // `text` is U+FFFD (or, for UTF-16, a lone surrogate).
    std::vector<Malformed> malformed;
};

// The text of `bytes`: UTF-16 with a byte order mark; UTF-8, with one or
// without, when the bytes are UTF-8 or mostly so; otherwise GB18030, which
// Chinese spreadsheet programs write by default. The mark is not part of
// the text.
DecodedText DecodeText(QByteArrayView bytes);

// "UTF-8", "UTF-16", "GB18030".
QString EncodingName(Encoding encoding);

} // namespace Spreadsheet
