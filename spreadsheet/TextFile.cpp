/*
 * Works out how a text file's bytes are encoded, decodes them, and records where they are
 * malformed. DecodeText honours a UTF-16 byte order mark, then tries UTF-8, and falls back to
 * GB18030 when most non-ASCII text fails as UTF-8. Byte-level validators for UTF-8 and GB18030
 * feed malformedIn, which records the first bad sequence of each line. loneSurrogates does the
 * same for decoded UTF-16 text.
 */
#include "TextFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace Spreadsheet {

namespace {

// How many bytes the sequence at `at` takes if it is well-formed, else 0.
using SequenceLength = qsizetype (*)(QByteArrayView bytes, qsizetype at);

// Compares as unsigned, so the sign of char does not matter.
bool inRange(char byte, unsigned char low, unsigned char high) {
    const auto b = static_cast<unsigned char>(byte);
    return b >= low && b <= high;
}

// Lead bytes 0x80 to 0xC1 and 0xF5 up are never valid, and a sequence cut short by the end of the
// bytes gives 0.
qsizetype utf8Sequence(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    const auto continued = [&](qsizetype i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at + i < bytes.size() && inRange(bytes[at + i], low, high);
    };
    // Without overlong forms, surrogates, or code points beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continued(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the next byte must be A0 to BF, ruling out overlong forms; after ED it must be
        // 80 to 9F, ruling out surrogates.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continued(1, low, high) && continued(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 the next byte must be 90 to BF, ruling out overlong forms; after F4 it must be
        // 80 to 8F, capping at U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continued(1, low, high) && continued(2) && continued(3) ? 4 : 0;
    }
    return 0;
}

qsizetype gb18030Sequence(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    // 0x80 and 0xFF never lead, and a lead byte alone at the end is malformed.
    if (lead == 0x80 || lead == 0xFF || at + 1 >= bytes.size())
        return 0;
    const char second = bytes[at + 1];
    if (inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE))
        return 2;
    if (!inRange(second, 0x30, 0x39) || at + 3 >= bytes.size()
        || !inRange(bytes[at + 2], 0x81, 0xFE) || !inRange(bytes[at + 3], 0x30, 0x39))
        return 0;
    // Four bytes: a linear code, which maps the BMP from 0x81308130 and the
    // supplementary planes from 0x90308130 on.
    const auto linear = [&](unsigned char b1, unsigned char b2, unsigned char b3,
                            unsigned char b4) {
        // Raw byte values are weighted so the code grows by one per step in byte order:
        // linear(0x81,0x30,0xFE,0x39) is 1688477 and linear(0x81,0x31,0x81,0x30) is 1688478.
        return ((qint64(b1) * 10 + b2) * 126 + b3) * 10 + b4;
    };
    const qint64 code =
        linear(lead, static_cast<unsigned char>(second), static_cast<unsigned char>(bytes[at + 2]),
               static_cast<unsigned char>(bytes[at + 3]));
    const bool basic =
        code >= linear(0x81, 0x30, 0x81, 0x30) && code <= linear(0x84, 0x31, 0xA4, 0x39);
    const bool supplementary =
        code >= linear(0x90, 0x30, 0x81, 0x30) && code <= linear(0xE3, 0x32, 0x9A, 0x35);
    // A well-shaped four-byte sequence between the two ranges, or past the second, is rejected.
    return basic || supplementary ? 4 : 0;
}

// The first malformed sequence of each line.
std::vector<Malformed> malformedIn(QByteArrayView bytes, qsizetype from, SequenceLength length) {
    std::vector<Malformed> found;
    qint64 line = 1;
    bool lineTold = false;
    // Starts after any byte order mark but reports offsets from the file's start; lines are
    // counted by LF bytes only.
    for (qsizetype at = from; at < bytes.size();) {
        const qsizetype taken = length(bytes, at);
        if (taken == 0) {
            if (!lineTold)
                found.push_back({line, at});
            lineTold = true;
            // Steps one byte past a malformed sequence to resynchronise; further bad bytes on the
            // same line are passed over unreported.
            ++at;
            continue;
        }
        if (bytes[at] == '\n') {
            ++line;
            lineTold = false;
        }
        at += taken;
    }
    return found;
}

// Each line's first surrogate without its partner; `marked` bytes of byte
// order mark before the text.
std::vector<Malformed> loneSurrogates(const QString& text, qsizetype marked) {
    std::vector<Malformed> found;
    qint64 line = 1;
    bool lineTold = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            lineTold = false;
            continue;
        }
        const bool paired = c.isHighSurrogate()
                                ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                            : c.isLowSurrogate() ? i > 0 && text[i - 1].isHighSurrogate()
                                                 : true;
        if (!paired && !lineTold) {
            // Each UTF-16 unit takes two bytes, so unit 5 after a two-byte mark begins at byte 12.
            found.push_back({line, marked + 2 * i});
            lineTold = true;
        }
    }
    return found;
}

} // namespace

DecodedText DecodeText(QByteArrayView bytes) {
    // Spreadsheet programs save "Unicode text" as UTF-16 with its mark.
    if (const std::optional<QStringConverter::Encoding> marked =
            QStringConverter::encodingForData(bytes);
        marked == QStringConverter::Utf16LE || marked == QStringConverter::Utf16BE) {
        // Only a UTF-16 mark leads here; bytes with any other mark or none go on to the UTF-8
        // attempt.
        QStringDecoder utf16(*marked, QStringDecoder::Flag::Stateless);
        DecodedText decoded{utf16(bytes), Encoding::Utf16, {}};
        // Decoding UTF-16 reports no error for an unpaired surrogate, so these are found in the
        // decoded text.
        decoded.malformed = loneSurrogates(decoded.text, 2);
        return decoded;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Well-formed UTF-8 has nothing malformed to report.
    if (!utf8.hasError())
        return {std::move(text), Encoding::Utf8, {}};
    // GB18030 text is mostly malformed as UTF-8; a UTF-8 text with a stray
    // byte is mostly well-formed, and stays UTF-8 with the byte told.
    const auto replaced = text.count(QChar::ReplacementCharacter);
    const auto wellFormed = std::count_if(text.cbegin(), text.cend(), [](QChar c) {
        // Low surrogates are skipped, so a character beyond the BMP counts once.
        return c.unicode() >= 0x80 && c != QChar::ReplacementCharacter && !c.isLowSurrogate();
    });
    // The three bytes of a UTF-8 mark are skipped when looking for malformed bytes.
    const qsizetype marked = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Strictly more: 10 well-formed non-ASCII units against 1 replacement stay UTF-8, while a tie,
    // or text that is only replacements, goes to GB18030.
    if (wellFormed > replaced)
        return {std::move(text), Encoding::Utf8, malformedIn(bytes, marked, utf8Sequence)};
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    // Without a GB18030 decoder the bytes cannot be read at all.
    if (!gb18030.isValid())
        throw std::runtime_error("this system has no GB18030 decoder");
    // No mark is looked for here, so the scan starts at byte 0.
    return {gb18030(bytes), Encoding::Gb18030, malformedIn(bytes, 0, gb18030Sequence)};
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
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace Spreadsheet
