#pragma once

#include <QByteArrayView>
#include <QString>

// A text file as a spreadsheet program or an editor saved it.
namespace Spreadsheet {

enum class Encoding { Utf8, Utf16, Gb18030 };

struct DecodedText {
    QString text;
    Encoding encoding;
};

// The text of `bytes`: UTF-16 with a byte order mark; UTF-8, with one or
// without, when the bytes are UTF-8 or mostly so (what is not becomes
// U+FFFD); otherwise GB18030, which Chinese spreadsheet programs write by
// default. The mark is not part of the text.
DecodedText DecodeText(QByteArrayView bytes);

// "UTF-8", "UTF-16", "GB18030".
QString EncodingName(Encoding encoding);

} // namespace Spreadsheet
