#include "TextFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace Spreadsheet {

DecodedText DecodeText(QByteArrayView bytes) {
    // Spreadsheet programs save "Unicode text" as UTF-16 with its mark.
    if (const std::optional<QStringConverter::Encoding> marked =
            QStringConverter::encodingForData(bytes);
        marked == QStringConverter::Utf16LE || marked == QStringConverter::Utf16BE) {
        QStringDecoder utf16(*marked, QStringDecoder::Flag::Stateless);
        return {utf16(bytes), Encoding::Utf16};
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return {text, Encoding::Utf8};
    // GB18030 text is mostly malformed as UTF-8; a UTF-8 text with a stray
    // byte is mostly well-formed, and stays UTF-8 with the byte replaced.
    const auto replaced = text.count(QChar::ReplacementCharacter);
    const auto wellFormed = std::count_if(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x80 && c != QChar::ReplacementCharacter && !c.isLowSurrogate();
    });
    if (wellFormed > replaced)
        return {text, Encoding::Utf8};
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (!gb18030.isValid())
        throw std::runtime_error("this system has no GB18030 decoder");
    return {gb18030(bytes), Encoding::Gb18030};
}

QString EncodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16:
        return QStringLiteral("UTF-16");
    case Encoding::Gb18030:
        return QStringLiteral("GB18030");
    }
    return {};
}

} // namespace Spreadsheet
